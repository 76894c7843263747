// OpenSSL's error queue read as text for the PKI layer's error reports.
#pragma once

#include <QString>

namespace platform::pki {

struct OpenSslErrors {
    QString text;              // the queued errors joined by "; "; empty when none
    bool unsupported = false;  // one of them says an algorithm is not available
};

// Empties the queue and says what it held.
OpenSslErrors takeOpenSslErrors();
inline QString lastOpenSslError() { return takeOpenSslErrors().text; }

}  // namespace platform::pki
