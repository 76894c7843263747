// The cancellation's hooks, on the session's connection.
#include "cancellation/forms/RegistraCancelacion.h"

#include "cancellation/ConsultaEstatusSAT.h"
#include "cancellation/GanchosCancelacion.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "shell/Session.h"

namespace cancellation::forms {

void RegistraCancelacion() {
    auto& g = ganchos();
    g.ConsultaEstatusSAT = [](const QString& serie, long long folio, const QString& modo) {
        return ConsultaEstatusSAT(shell::session().cnBaseDatos, serie, folio, modo);
    };
    g.frmCancelacionMotivoV20 = [](const ValoresCancelacion& v) { frmCancelacionMotivoV20::Muestra(v); };
}

}  // namespace cancellation::forms
