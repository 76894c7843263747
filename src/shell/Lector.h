// A short-lived connection of its own on one database where the session's connection works,
// for reads and writes that must not move the shared connection off the company in use.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace shell {

class Lector {
public:
    // Opens `base` where the session's connection works: its data folder, or its server with
    // the same login.
    explicit Lector(const QString& base);
    Lector(const Lector&) = delete;
    Lector& operator=(const Lector&) = delete;

    bool ok() const { return ok_; }
    // Why it did not open.
    QString error() const { return cn_.lastError(); }
    platform::db::Connection& cn() { return cn_; }

private:
    platform::db::Connection cn_;
    bool ok_ = false;
};

}  // namespace shell
