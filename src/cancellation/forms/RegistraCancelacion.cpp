// The cancellation's hooks, on the session's connection.
#include "cancellation/forms/RegistraCancelacion.h"

#include "cancellation/ConsultaEstatusSAT.h"
#include "cancellation/GanchosCancelacion.h"
#include "cancellation/forms/MuestraCajas.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "cancellation/forms/frmCancelacionV20.h"
#include "cancellation/forms/frmConsultaCancelacion.h"
#include "cancellation/forms/frmManifiestoDfacture.h"
#include "shell/Ventanas.h"
#include "shell/Session.h"

namespace cancellation::forms {

void RegistraCancelacion() {
    auto& g = ganchos();
    g.ConsultaEstatusSAT = [](const QString& serie, long long folio, const QString& modo) {
        return Muestra(ConsultaEstatusSAT(shell::session().cnBaseDatos, serie, folio, modo)).respondio();
    };
    g.frmCancelacionMotivoV20 = [](const ValoresCancelacion& v) { frmCancelacionMotivoV20::Muestra(v); };
    // Opened by name only: no toolbar or menu entry leads to them.
    shell::Ventanas::registra(QStringLiteral("frmManifiestoDfacture"), shell::Ventanas::Tipo::Hija,
                              [] { return frmManifiestoDfacture::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("frmConsultaCancelacion"), shell::Ventanas::Tipo::Superior,
                              [] { return frmConsultaCancelacion::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("frmCancelacionV20"), shell::Ventanas::Tipo::Hija,
                              [] { return frmCancelacionV20::Muestra(); });
}

}  // namespace cancellation::forms
