// The one injectable "now" of the application.
#include "platform/Clock.h"

namespace platform {

namespace {
QDateTime& fixedNow() {
    static QDateTime value;
    return value;
}
}  // namespace

QDateTime Clock::now() {
    const QDateTime& fixed = fixedNow();
    return fixed.isValid() ? fixed : QDateTime::currentDateTime();
}

void Clock::set(const QDateTime& fixed) { fixedNow() = fixed; }

}  // namespace platform
