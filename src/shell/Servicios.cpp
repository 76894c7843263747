// The calls into other subsystems that the start-up and the main window's load make.
#include "shell/Servicios.h"

namespace shell {

Servicios& servicios() {
    static Servicios s;
    return s;
}

}  // namespace shell
