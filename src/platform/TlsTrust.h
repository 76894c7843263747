// Certificate authorities trusted besides the system's own, for every TLS peer of the program
// (a company's own mail server, a test's CA): a PEM file named by a setting.
#pragma once

#include <QString>

namespace platform::tls {

// The setting "VELSARIO/ExtraCaFile"; empty when none is configured.
QString extraCaFile();
void setExtraCaFile(const QString& path);

}  // namespace platform::tls
