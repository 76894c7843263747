/*
 * Reads and stores, under the VELSARIO section of the program's settings, the path of the extra CA
 * file; the read trims surrounding blanks, so a value of only blanks reads as empty.
 */
#include "platform/TlsTrust.h"

#include "platform/Settings.h"

namespace platform::tls {

namespace {
const QString kSection = QStringLiteral("VELSARIO");
const QString kKey = QStringLiteral("ExtraCaFile");
}  // namespace

QString extraCaFile() { return Settings::value(kSection, kKey).trimmed(); }

void setExtraCaFile(const QString& path) { Settings::setValue(kSection, kKey, path); }

}  // namespace platform::tls
