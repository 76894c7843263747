/*
 * Gives the one process-wide Ganchos, built on first call and shared by every caller.
 */
#include "cfdi33/GanchosCfdi33.h"

namespace cfdi33 {

Ganchos& ganchos() {
    static Ganchos g;
    return g;
}

}  // namespace cfdi33
