// The cancellation's hooks, on the session's connection.
#include "cancellation/forms/RegistraCancelacion.h"

#include "cancellation/ConsultaEstatusSAT.h"
#include "cancellation/GanchosCancelacion.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "cancellation/forms/frmManifiestoDfacture.h"
#include "shell/Ventanas.h"
#include "shell/Session.h"

namespace cancellation::forms {

void RegistraCancelacion() {
    auto& g = ganchos();
    g.ConsultaEstatusSAT = [](const QString& serie, long long folio, const QString& modo) {
        return ConsultaEstatusSAT(shell::session().cnBaseDatos, serie, folio, modo);
    };
    g.frmCancelacionMotivoV20 = [](const ValoresCancelacion& v) { frmCancelacionMotivoV20::Muestra(v); };
    // Opened by name only: no toolbar or menu entry leads to it.
    shell::Ventanas::registra(QStringLiteral("frmManifiestoDfacture"), shell::Ventanas::Tipo::Hija,
                              [] { return frmManifiestoDfacture::Muestra(); });
}

}  // namespace cancellation::forms
