// A temporary data folder with its own settings file, for the tests that create databases.
#pragma once

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Db.h"
#include "platform/Settings.h"

namespace schematest {

class SchemaTestFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::Settings::useFile(dir.filePath("settings.ini"));
        db.setDataFolder(dir.filePath("data"));
    }
    // Bytes of a closed database file, to prove that nothing touched it.
    QByteArray fingerprint(const QString& name) const {
        QFile f(db.fileFor(name));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    QTemporaryDir dir;
    platform::db::Connection db{"schematest"};
};

}  // namespace schematest
