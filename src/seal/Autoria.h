// Who seals and where: the QUIEN and DONDE of the electronic record a sealing writes.
#pragma once

#include <QString>

namespace seal {

// The signed-in user and the computer, given by whoever starts the sealing: the code that seals
// runs on worker threads too and reads no session.
struct Autoria {
    QString quien, donde;
};

}  // namespace seal
