// The cancellation windows that are opened by name.
#include "cancellation/forms/RegistraCancelacion.h"

#include "cancellation/forms/frmCancelacionV20.h"
#include "cancellation/forms/frmConsultaCancelacion.h"
#include "cancellation/forms/frmManifiestoDfacture.h"
#include "shell/Ventanas.h"

namespace cancellation::forms {

void RegistraCancelacion() {
    // Opened by name only: no toolbar or menu entry leads to them.
    shell::Ventanas::registra(QStringLiteral("frmManifiestoDfacture"), shell::Ventanas::Tipo::Hija,
                              [] { return frmManifiestoDfacture::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("frmConsultaCancelacion"), shell::Ventanas::Tipo::Superior,
                              [] { return frmConsultaCancelacion::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("frmCancelacionV20"), shell::Ventanas::Tipo::Hija,
                              [] { return frmCancelacionV20::Muestra(); });
}

}  // namespace cancellation::forms
