// The one injectable "now" of the application, so tests can fix the date.
#pragma once

#include <QDate>
#include <QDateTime>
#include <functional>

namespace platform {

class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Fixes "now" to the given moment (tests); an invalid value restores the system clock.
    static void set(const QDateTime& fixed);
    static void reset() { set(QDateTime()); }
};

}  // namespace platform
