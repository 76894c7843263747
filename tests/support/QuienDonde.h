// Who seals and where, and who counts the stamps, for tests that do not look at them: the
// records get them empty.
#pragma once

#include "seal/Autoria.h"
#include "stamping/RegistraConsumoTimbrado.h"

namespace test {

inline const seal::Autoria kAutoria{};
inline const stamping::Estacion kEstacion{};

}  // namespace test
