// The calls that go up, filled by main.
#include "shell/Servicios.h"

namespace shell {

Servicios& servicios() {
    static Servicios s;
    return s;
}

}  // namespace shell
