// The road of one saved payroll receipt: original string and seal, XML, stamp, stamped rewrite,
// printed receipt and mail offer; or, for a preview, the receipt shown and removed again.
#pragma once

#include <QString>
#include <functional>

#include "platform/Cajas.h"
#include "platform/Db.h"
#include "seal/ContextoSello.h"
#include "stamping/ResultadoTimbrado.h"

namespace payroll {

using stamping::ResultadoTimbrado;

// What the road needs of the subsystems that stand on this one. An empty one is skipped.
struct ServiciosGeneracion {
    // The stamping dispatcher for the written XML of (serie, folio).
    std::function<ResultadoTimbrado(const QString& rutaXml, const QString& serie, long long folio)>
        timbra;
    // The printed receipt: its PDF beside the XML (`vista` false) or shown in the viewer (true).
    // The reason when it failed, empty otherwise.
    std::function<QString(const QString& serie, long long folio, bool vista)> imprime;
    // The offer to mail the XML and the PDF; returns when it has closed.
    std::function<void(const QString& serie, long long folio)> ofreceCorreo;
    // Shows the boxes of the sealing and the stamping before the mail offer opens, as they
    // arose; those shown leave the result's boxes. Empty: they all travel in the result.
    std::function<void(const platform::Cajas& cajas)> presentaCajas;
    // Who and where, for the electronic record of a receipt sealed by the one-receipt road (a
    // run's context carries its own).
    seal::Autoria autoria;
    // Asked, with the reason, before a document that reached no PAC is removed: true keeps it
    // as it is, rows, folio and files (ConservadoSinTimbre), for a caller that tries it again.
    std::function<bool(const QString& motivo)> conservaSinEnviar;
};

struct ResultadoGeneracion {
    enum class Desenlace {
        Generado,   // stamped, XML rewritten with the stamp, GENNOMINA 'A'
        Eliminado,  // certainly not stamped: rows removed, folio free, XML under XmlErrores
        Pendiente,  // a PAC may have stamped it: kept with its XML and folio
        ConservadoConError,  // stamped, but a later step failed: kept, never removed
        // Not stamped, kept with its folio: its rows could not be removed, its XML at its name
        // was a link (refused, nothing sent), or the caller asked to keep it.
        ConservadoSinTimbre,
        VistaPrevia,  // shown (when a viewer is registered) and removed again
        Cancelado,    // cancelled internally: never sealed, written or stamped; kept as it is
    };
    Desenlace desenlace = Desenlace::Eliminado;
    // What to tell the operator: the reason of a failure, the pending notice, the error of a
    // kept document, or a warning of a generated one (its PDF could not be written). Empty when
    // all went well.
    QString mensaje;
    QString xml, pdf;  // the document's files, when written
    // The boxes its steps have for the operator (the sealer's, then the PAC clients'), in the
    // order they arose: the road shows none, its caller does (it may run on a worker thread).
    platform::Cajas cajas;
    bool existe() const {
        return desenlace == Desenlace::Generado || desenlace == Desenlace::Pendiente ||
               desenlace == Desenlace::ConservadoConError ||
               desenlace == Desenlace::ConservadoSinTimbre || desenlace == Desenlace::Cancelado;
    }
};

// What the road says of a receipt cancelled internally.
QString MensajeCancelado(const QString& serie, long long folio);

// Runs the road of the receipt (serie, folio) just saved. `ModoOperacion` 1 generates; any other
// value previews. The outcome is decided on this document's own results alone. Only a document
// certainly not stamped, or stopped before stamping, is removed: its rows removed (its folio free),
// then its PDF deleted and its XML copied to `carpetaPrograma`/XmlErrores/<base>_n.xml and deleted.
// When its rows cannot be removed nothing of it is touched and the outcome says so. A preview never
// keeps rows, whatever happens.
ResultadoGeneracion GeneraDocumentoElectronico(platform::db::Connection& db,
                                               const QString& carpetaPrograma, const QString& serie,
                                               long long folio, int ModoOperacion,
                                               const ServiciosGeneracion& servicios);
// The same road, generating, for a run over the documents of the context's series: the key is
// opened once for all of them, on the context's connection. A receipt cancelled internally is
// left as it is (Cancelado).
ResultadoGeneracion GeneraDocumentoElectronico(seal::ContextoSello& contexto, long long folio,
                                               const ServiciosGeneracion& servicios);

}  // namespace payroll
