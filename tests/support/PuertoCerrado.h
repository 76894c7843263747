// A loopback port nobody answers on, for tests of a peer that cannot be reached.
#pragma once

namespace pruebas {

// Always the same port in one process: it stays bound without listening, so a connection is
// refused and the system never hands it to another test's server running meanwhile.
int puertoCerrado();

}  // namespace pruebas
