// The ordered checks and clean-ups that run before an employee record is written.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "catalogs/RegistroTrabajador.h"
#include "platform/Db.h"

namespace catalogs {

// Why the record cannot be written, and which column's box must show it.
struct Rechazo {
    QString columna;
    // A required value is missing: the box shows the editor's required-field message.
    bool requerido = false;
    QString mensaje;
    QString titulo;
};

struct Revision {
    std::optional<Rechazo> rechazo;
    // Columns whose box a passing required-field or RFC check turns white again, in order.
    QStringList aprobadas;
};

inline const QString kMensajeFormaRFC = QStringLiteral("Configuracíon del RFC no valida");
inline const QString kTituloFormaRFC = QStringLiteral("TOLVEXFAC (validando RFC)");

// Runs the checks in their order on `r`, cleaning its texts as it goes, and stops at the first
// refusal; what a step cleaned stays cleaned in `r` even then. The bank and the job risk are
// reduced to their keys. The catalogue lookups run on `cn`.
Revision RevisaTrabajador(platform::db::Connection& cn, RegistroTrabajador& r);

}  // namespace catalogs
