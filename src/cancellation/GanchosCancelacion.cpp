/*
 * Holds the single process-wide Ganchos, built on first use and shared by every caller.
 */
#include "cancellation/GanchosCancelacion.h"

namespace cancellation {

Ganchos& ganchos() {
    static Ganchos g;
    return g;
}

}  // namespace cancellation
