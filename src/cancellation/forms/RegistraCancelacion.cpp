// The cancellation windows that are opened by name.
#include "cancellation/forms/RegistraCancelacion.h"

#include "cancellation/forms/frmCancelacionV20.h"
#include "cancellation/forms/frmConsultaCancelacion.h"
#include "cancellation/forms/frmManifiestoDfacture.h"
#include "shell/Ventanas.h"

namespace cancellation::forms {

void RegistraCancelacion(const shell::Servicios& servicios) {
    // Opened by name only: no toolbar or menu entry leads to them.
    shell::Ventanas::registra(QStringLiteral("frmManifiestoDfacture"), shell::Ventanas::Tipo::Hija,
                              [&servicios] { return frmManifiestoDfacture::Muestra(servicios); });
    shell::Ventanas::registra(QStringLiteral("frmConsultaCancelacion"),
                              shell::Ventanas::Tipo::Superior,
                              [&servicios] { return frmConsultaCancelacion::Muestra(servicios); });
    shell::Ventanas::registra(QStringLiteral("frmCancelacionV20"), shell::Ventanas::Tipo::Hija,
                              [&servicios] { return frmCancelacionV20::Muestra(servicios); });
}

}  // namespace cancellation::forms
