// Fills the CFDI 3.3 writers that other subsystems call (GanchosCfdi33.h); done at start-up.
#pragma once

namespace cfdi33 {

void RegistraCfdi33();

}  // namespace cfdi33
