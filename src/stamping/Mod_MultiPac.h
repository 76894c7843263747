// The stamping dispatcher: the active PACs in the directory's order, tried with fail-over.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

#include "stamping/ResultadoTimbrado.h"
#include "platform/Db.h"
#include "stamping/TimbrePac.h"

namespace stamping {

// The active PACs: "ATEB", "DFACTURE" or "PRODIGIA" in ascending TOLVEX_MULTIPAC.PRINCIPAL. When
// none is listed (or the table cannot be read) the list is DFACTURE, ATEB, PRODIGIA and only the
// first is used.
extern QStringList ListaPacsActivos;
extern int NumPacsActivos;
void CargaPacsActivos(platform::db::Connection& db);

// A PAC's client: one attempt with that PAC's own account and address.
using ClientePac = std::function<IntentoPac(platform::db::Connection& db, const QString& rutaXml,
                                            const QString& serie, long long folio,
                                            const CuentaPac& cuenta)>;
// A PAC's account from its PACS row's SOAP action and address (empty when absent); nullopt with
// the reason (naming the PAC) when the PAC cannot be used.
using CuentaDePac = std::function<std::optional<CuentaPac>(
    platform::db::Connection& db, const QString& soapAction, const QString& direccion,
    QString* faltante)>;
struct Pac {
    CuentaDePac cuenta;
    ClientePac cliente;
};
// The clients known, by name; a PAC without one is skipped as not configured.
std::map<QString, Pac>& ClientesPac();

// Stamps the sealed document at `rutaXml`: at most four attempts over the active PACs. A PAC
// that was certainly not reached gives way to the next; one that may have received the document
// (a time-out, another HTTP status, an answer that cannot be read) is asked again, and when it
// still cannot be told the document is pending at that PAC, which is asked first next time. An
// answer with HTTP 200 settles it. Each attempt is recorded in DATOS_RESPONSE.
stamping::ResultadoTimbrado TimbraMultiPac(platform::db::Connection& db, const QString& rutaXml,
                                          const QString& serie, long long folio);

// The hook for payroll::GeneraArchivoXML40.
inline auto Timbrador(platform::db::Connection& db, const QString& serie, long long folio) {
    return [&db, serie, folio](const QString& rutaXml) {
        return TimbraMultiPac(db, rutaXml, serie, folio);
    };
}

}  // namespace stamping
