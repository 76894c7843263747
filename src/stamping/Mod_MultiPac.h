// The stamping dispatcher: the active PACs in the directory's order, tried with fail-over.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

#include "platform/Db.h"
#include "stamping/ResultadoTimbrado.h"
#include "stamping/TimbrePac.h"

namespace stamping {

// The active PACs, "ATEB", "DFACTURE" or "PRODIGIA". With the vendor's directory configured
// (DirectorioDireccion), those of TOLVEX_MULTIPAC in ascending PRINCIPAL; when none is listed (or
// the table cannot be read) the list is DFACTURE, ATEB, PRODIGIA and only the first is used.
// Without it, the PACs whose settings are complete, in the order of the setting PacsActivos; when
// none is, all of that order, so that each is named with what it lacks. Each thread loads its own.
extern thread_local QStringList ListaPacsActivos;
extern thread_local int NumPacsActivos;
void CargaPacsActivos(platform::db::Connection& db);

// A PAC's client: one attempt with that PAC's own account and address.
using ClientePac =
    std::function<IntentoPac(platform::db::Connection& db, const QString& rutaXml,
                             const QString& serie, long long folio, const CuentaPac& cuenta)>;
// A PAC's account from its PACS row's SOAP action and address (empty when absent); nullopt with
// the reason (naming the PAC) when the PAC cannot be used.
using CuentaDePac =
    std::function<std::optional<CuentaPac>(platform::db::Connection& db, const QString& soapAction,
                                           const QString& direccion, QString* faltante)>;
// Why the PAC's own stored password does not open in this session, in words that name it, say
// why and what to do; empty when it opens or none is stored. An account left out for that is the
// place's fault, never paid for with a document.
using ContrasenaDePac = std::function<QString(platform::db::Connection& db)>;
struct Pac {
    CuentaDePac cuenta;
    ClientePac cliente;
    ContrasenaDePac contrasenaIlegible = {};
};
// The clients known, by name; a PAC without one is skipped as not configured.
std::map<QString, Pac>& ClientesPac();

// Stamps the sealed document at `rutaXml`: at most four attempts over the active PACs. One
// process at a time dispatches a document (TurnoTimbrado): while another session holds it,
// nothing is sent and the result says so (NoEnviado). The turn is asked inside each mark's
// transaction and each clearing's: lost (a server session, its lock file), it is taken again and
// the mark read afresh, or nothing more is sent or written and the result says that the document
// is in another session's hands; no mark is cleared on its strength. A doubt's mark is written
// only where the receipt is and no stamp is stored: a stamp another session stored meanwhile is
// the result (Timbrado), with nothing written over it. Nothing is
// sent for a receipt cancelled internally, one without a stored seal, or a file whose Sello is not
// the stored seal. Before each request the PAC and the pending mark
// (DATOS_RESPONSE.TIMBRADOPENDIENTE 1) are committed durably, as one compare-and-set: set only
// where no other PAC's mark is, no stamp is stored and the receipt is not cancelled internally; a
// mark of another PAC found then sends the document to that PAC alone. Nothing is sent when the
// mark cannot be made sure, nor while the connection has a transaction open. A stored stamp, or a
// request that certainly did not reach the PAC, clears the mark; so does a refusal the PAC answered
// (HTTP 200), but only when no earlier request of the document may have reached that PAC (no mark
// of it found, no doubtful attempt before in this dispatch, the turn held without a break).
// Anything else leaves the document pending at that PAC, which alone is asked from then on (it
// answers the same sealed document with its earlier stamp), whatever the order of the PACs; its
// retries in one dispatch share one overall limit, the total time-out. Only a PAC that was
// certainly not reached gives way to the next. A document whose stamp is stored is never sent
// again. Each attempt is recorded in DATOS_RESPONSE. A stamp counts for `estacion`
// (RegistraConsumoTimbrado): the program's windows give the signed-in computer and company, a run
// the values its calling thread read. The clients' boxes for the operator travel in the result, in
// the order of the attempts: this runs on worker threads too and shows nothing.
stamping::ResultadoTimbrado TimbraMultiPac(platform::db::Connection& db, const QString& rutaXml,
                                           const QString& serie, long long folio,
                                           const Estacion& estacion);

// Why no active PAC's account can be used from this session for a stored password that does not
// open here, with the active list and the accounts TimbraMultiPac reads: the words of each PAC so
// left out. Empty when an active PAC's account can be used, and when none can only for what the
// accounts lack (each document then says it).
QString SinCuentaLegible(platform::db::Connection& db);

// Called, when set, after the dispatcher has read the document's mark and before it takes it:
// for tests that commit another mark in between.
std::function<void()>& AntesDeMarcarPendiente();
// Called, when set, inside the mark's transaction once the receipt's rows are held and before
// they are read: for tests that start an internal cancellation meanwhile.
std::function<void()>& DentroDeLaMarca();

// The hook for payroll::GeneraArchivoXML40.
inline auto Timbrador(platform::db::Connection& db, const QString& serie, long long folio,
                      const Estacion& estacion) {
    return [&db, serie, folio, estacion](const QString& rutaXml) {
        return TimbraMultiPac(db, rutaXml, serie, folio, estacion);
    };
}

}  // namespace stamping
