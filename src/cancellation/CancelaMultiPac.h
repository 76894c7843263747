// The cancellation dispatch: the document to the principal PAC (the first of the active list),
// then the SAT's status, then CANCELADA when the stored code says cancelled.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace cancellation {

struct ResultadoCancelacion {
    bool cancelada = false;  // the stored code is "201" or "202" and CANCELADA is 1
    QString codigo;          // the code stored at the end
    bool enProceso() const {
        return codigo == QStringLiteral("211") || codigo == QStringLiteral("214");
    }
};

// Why the document may not go to a PAC: it has no UUID, or its stamping is pending at a PAC.
// Empty when it may; a database failure is named as well.
QString MotivoSinEnvio(platform::db::Connection& db, const QString& serie, long long folio);

// Cancels the document of `tabla` ("NOMINAS") through the principal PAC, its addresses from its
// PACS row (URLSOAPCAN, URLPOSTCAN) or else from the settings. Nothing is sent, and the reason is
// shown, for a document MotivoSinEnvio refuses or a PAC without addresses. ATEB signs the request
// written at `rutaSolicitud` first; DFACTURE's failure skips the status query.
ResultadoCancelacion CancelaMultiPac(platform::db::Connection& db, const QString& rutaSolicitud,
                                     const QString& serie, long long folio, const QString& tabla);

}  // namespace cancellation
