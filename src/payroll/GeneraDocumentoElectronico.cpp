// The road of one saved payroll receipt.
#include "payroll/GeneraDocumentoElectronico.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "payroll/GeneraArchivoXML40.h"
#include "payroll/NombreBaseDocumento.h"
#include "platform/FilesEntries.h"
#include "seal/ContextoSello.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "shell/ModEstandarArchivos.h"
#include "shell/ModEstandarBorraNomina.h"
#include "stamping/TimbrePac.h"
#include "stamping/TurnoTimbrado.h"

namespace payroll {

namespace db = platform::db;
using Desenlace = ResultadoGeneracion::Desenlace;

namespace {

QString documento(const QString& serie, long long folio) { return serie + QString::number(folio); }

// The stamp or the pending mark a document may carry: either keeps it.
struct Conservacion {
    QString uuid, pacPendiente;
    bool conserva() const { return !uuid.isEmpty() || !pacPendiente.isEmpty(); }
};

Conservacion conservacion(db::Connection& cn, const QString& serie, long long folio) {
    Conservacion c;
    auto t =
        cn.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    if (t.ok() && t.next()) c.uuid = t.text(0).trimmed();
    if (const auto pac = ModEstandar::PacPendiente(cn, serie, folio))
        c.pacPendiente = pac->isEmpty() ? QStringLiteral("PAC") : *pac;
    return c;
}

QString unir(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return a + QLatin1Char('\n') + b;
}

// A document that did not come out stamped: its rows out of every table, so its folio is free
// again, then its files out of the series' folder. Paths come only from the checked base name.
// When its rows cannot be removed it is kept as it is, files included, and the outcome says why.
// With `turno`, the document's turn of dispatch must still be this process's: no request of
// another can then be at a PAC without its mark, which the removal checks.
ResultadoGeneracion retira(db::Connection& cn, const QString& carpetaPrograma, const QString& serie,
                           long long folio, const QString& motivo,
                           stamping::TurnoTimbrado* turno = nullptr) {
    ResultadoGeneracion r;
    r.mensaje = motivo;
    const auto sinTurno = [&] {
        r.desenlace = Desenlace::ConservadoSinTimbre;
        r.mensaje =
            unir(motivo, QStringLiteral("El documento %1 no se timbró en esta sesión y no se "
                                        "elimina desde ella: otra sesión pudo tomarlo y decide "
                                        "si se timbra o se elimina.")
                             .arg(documento(serie, folio)));
        return r;
    };
    // Lost with a server session or its lock file: taken again, its rows are read afresh below.
    if (turno && !turno->sigue()) return sinTurno();
    const Conservacion c = conservacion(cn, serie, folio);
    if (c.conserva()) {
        // Never reached through this road; kept all the same rather than lose a stamp.
        r.desenlace = c.uuid.isEmpty() ? Desenlace::Pendiente : Desenlace::ConservadoConError;
        return r;
    }
    // Its files are named from its rows: found before the rows go.
    QString pdf, xml, base;
    auto fila =
        cn.query(QStringLiteral("SELECT n.RFC, n.FECHAPAGO FROM NOMINAS n JOIN DATOSELECTRONICA d "
                                "ON n.FOLIO = d.FOLIO AND n.SERIE = d.SERIE "
                                "WHERE d.SERIE = ? AND d.FOLIO = ?"),
                 {serie, folio});
    if (fila.ok() && fila.next()) {
        const auto nombre = NombreBase(serie, folio, fila.text(0), fila.text(1));
        const auto carpeta = CarpetaDocumento(cn, serie, {});
        if (nombre && carpeta) {
            base = *nombre;
            pdf = RutaDocumento(*carpeta, base, QStringLiteral(".pdf"));
            xml = RutaDocumento(*carpeta, base, QStringLiteral(".xml"));
        }
    }
    fila = {};
    QString error;
    // The turn is asked again inside the deletes' transaction, whose session (on the server) is
    // the one that must hold it: lost between here and there, another process may have marked
    // and sent the document meanwhile.
    bool turnoPerdido = false;
    ModEstandar::Permiso conTurno;
    if (turno)
        conTurno = [&](QString*) {
            turnoPerdido = !turno->vigente();
            return !turnoPerdido;
        };
    if (!ModEstandar::BorraNomina(cn, serie, QString::number(folio), &error, conTurno)) {
        if (turnoPerdido) return sinTurno();
        r.desenlace = Desenlace::ConservadoSinTimbre;
        r.mensaje =
            unir(motivo, QStringLiteral("El documento %1 no se timbró y no se pudo eliminar: "
                                        "%2\nSe conserva sin timbrar, con su folio; "
                                        "cancélelo o vuelva a timbrarlo desde los "
                                        "documentos guardados.")
                             .arg(documento(serie, folio), error));
        return r;
    }
    r.desenlace = Desenlace::Eliminado;
    // A PDF of any size goes: an empty one is what an interrupted export leaves.
    if (!pdf.isEmpty() && QFileInfo::exists(pdf) && !platform::files::removeEntry(pdf))
        r.mensaje = unir(r.mensaje, QStringLiteral("No se pudo borrar ") + pdf);
    const QFileInfo enCarpeta(xml);
    if (!xml.isEmpty() && (enCarpeta.isSymLink() || enCarpeta.size() > 0)) {
        QString motivoCopia;
        const auto copia = ModEstandar::CopiaArchivoConsecutivo(
            xml, QDir(carpetaPrograma).filePath(QStringLiteral("XmlErrores")), base,
            QStringLiteral(".xml"), &motivoCopia);
        // Without its copy the XML stays where it is.
        if (copia)
            platform::files::removeEntry(xml);
        else
            r.mensaje = unir(r.mensaje, QStringLiteral("No se pudo copiar ") + xml +
                                            QStringLiteral(" a XmlErrores; se deja en su "
                                                           "carpeta. ") +
                                            motivoCopia);
    }
    return r;
}

ResultadoGeneracion vistaPrevia(db::Connection& cn, const QString& carpetaPrograma,
                                const QString& serie, long long folio,
                                const ServiciosGeneracion& s) {
    ResultadoGeneracion r;
    r.desenlace = Desenlace::VistaPrevia;
    seal::Resultado paso = seal::GeneraCadenaOriginal40(cn, serie, folio, s.autoria);
    if (paso.ok) {
        seal::ContextoSello contexto(cn, carpetaPrograma, serie, s.autoria);
        paso = seal::GeneraSello(contexto, folio);
        r.cajas = contexto.tomaCajas();
    }
    if (!paso.ok)
        r.mensaje = paso.mensaje;
    else if (s.imprime)
        r.mensaje = s.imprime(serie, folio, true);
    // The viewer removes what it showed; whatever happened, nothing of the preview stays.
    QString error;
    if (!ModEstandar::BorraNomina(cn, serie, QString::number(folio), &error))
        r.mensaje = unir(r.mensaje, error);
    return r;
}

}  // namespace

QString MensajeCancelado(const QString& serie, long long folio) {
    return QStringLiteral(
               "El documento %1 está cancelado internamente; no se sella, no se escribe "
               "ni se timbra.")
        .arg(documento(serie, folio));
}

ResultadoGeneracion GeneraDocumentoElectronico(db::Connection& cn, const QString& carpetaPrograma,
                                               const QString& serie, long long folio,
                                               int ModoOperacion, const ServiciosGeneracion& s) {
    // A stored name that would lead out of the series' folder stops before any file is touched.
    QString error;
    const auto base = NombreBaseDocumentoNuevo(cn, serie, folio, &error);
    if (!base) {
        if (ModoOperacion != 1) {
            QString borrado;
            ModEstandar::BorraNomina(cn, serie, QString::number(folio), &borrado);
            ResultadoGeneracion r;
            r.desenlace = Desenlace::VistaPrevia;
            r.mensaje = unir(error, borrado);
            return r;
        }
        return retira(cn, carpetaPrograma, serie, folio, error);
    }
    if (ModoOperacion != 1) return vistaPrevia(cn, carpetaPrograma, serie, folio, s);
    seal::ContextoSello contexto(cn, carpetaPrograma, serie, s.autoria);
    return GeneraDocumentoElectronico(contexto, folio, s);
}

namespace {

// The road over an open context; `cajasTimbrado` gets the stamping's boxes.
ResultadoGeneracion generaConContexto(seal::ContextoSello& contexto, long long folio,
                                      const ServiciosGeneracion& s,
                                      platform::Cajas& cajasTimbrado) {
    auto& cn = contexto.db();
    const QString& serie = contexto.serie();
    const QString& carpetaPrograma = contexto.carpetaPrograma();
    // Held from before the seal until the receipt is stamped, kept or removed: no other process
    // sends it meanwhile, so a refusal's removal loses no stamp of theirs.
    std::optional<stamping::TurnoTimbrado> turno(std::in_place, cn, serie, folio);
    if (!turno->tomado()) {
        ResultadoGeneracion r;
        r.desenlace = Desenlace::ConservadoSinTimbre;
        r.mensaje = turno->mensaje();
        return r;
    }
    const auto cancelado = [&] {
        ResultadoGeneracion r;
        r.desenlace = Desenlace::Cancelado;
        r.mensaje = MensajeCancelado(serie, folio);
        return r;
    };
    if (stamping::CanceladoInternamente(cn, serie, folio)) return cancelado();
    // Nothing of it went to a PAC: kept when the caller asks.
    const auto conserva = [&s](const QString& motivo) -> std::optional<ResultadoGeneracion> {
        if (!s.conservaSinEnviar || !s.conservaSinEnviar(motivo)) return std::nullopt;
        ResultadoGeneracion r;
        r.desenlace = Desenlace::ConservadoSinTimbre;
        r.mensaje = motivo;
        return r;
    };
    QString error;
    const auto base = NombreBaseDocumentoNuevo(cn, serie, folio, &error);
    if (!base) {
        if (auto r = conserva(error)) return *r;
        return retira(cn, carpetaPrograma, serie, folio, error, &*turno);
    }

    ResultadoTimbrado timbrado;
    Timbrador timbrador;
    if (s.timbra)
        timbrador = [&s, &serie, folio](const QString& ruta) {
            return s.timbra(ruta, serie, folio);
        };
    const seal::Resultado escrito = GeneraReciboSellado(contexto, folio, {}, timbrador, &timbrado);
    cajasTimbrado = timbrado.cajas;

    ResultadoGeneracion r;
    const auto carpeta = CarpetaDocumento(cn, serie, {});
    if (carpeta) r.xml = RutaDocumento(*carpeta, *base, QStringLiteral(".xml"));
    switch (timbrado.estado) {
        case ResultadoTimbrado::Estado::Timbrado:
            break;
        case ResultadoTimbrado::Estado::Pendiente:
            r.desenlace = Desenlace::Pendiente;
            // The dispatcher's message says at which PAC and why; without one, ours.
            r.mensaje = !timbrado.mensaje.isEmpty()
                            ? timbrado.mensaje
                            : QStringLiteral(
                                  "No se sabe si el PAC timbró el documento %1. El documento se "
                                  "conserva con su XML y su folio; su timbrado queda pendiente.")
                                  .arg(documento(serie, folio));
            // The doubt is an earlier request's, not one of this attempt.
            if (timbrado.peticiones == 0)
                r.mensaje = unir(r.mensaje, QStringLiteral("En este intento no se envió nada al "
                                                           "PAC."));
            return r;
        case ResultadoTimbrado::Estado::Rechazado:
        case ResultadoTimbrado::Estado::NoEnviado: {
            // Stopped before stamping: its own reason; otherwise the PAC's message.
            QString motivo = !escrito.ok ? escrito.mensaje : timbrado.mensaje;
            if (motivo.isEmpty() && !s.timbra)
                motivo = QStringLiteral("No hay un servicio de timbrado disponible.");
            // Cancelled internally by another session meanwhile: kept as it is.
            if (stamping::CanceladoInternamente(cn, serie, folio)) {
                ResultadoGeneracion r = cancelado();
                if (timbrado.estado == ResultadoTimbrado::Estado::NoEnviado && !motivo.isEmpty())
                    r.mensaje = motivo;
                else
                    r.mensaje = unir(motivo, QStringLiteral("El documento %1 está cancelado "
                                                            "internamente; no se timbra.")
                                                 .arg(documento(serie, folio)));
                return r;
            }
            if (timbrado.estado == ResultadoTimbrado::Estado::NoEnviado) {
                // Its XML's name made a link in the series' folder: the place's fault, never
                // paid for by the document, kept as it is with its folio.
                if (timbrado.faltaDelLugar) {
                    ResultadoGeneracion r;
                    r.desenlace = Desenlace::ConservadoSinTimbre;
                    r.mensaje = unir(motivo, QStringLiteral("El documento %1 se conserva sin "
                                                            "timbrar, con su folio; no se envió "
                                                            "a ningún PAC.")
                                                 .arg(documento(serie, folio)));
                    return r;
                }
                if (auto r = conserva(motivo)) return *r;
            }
            return retira(cn, carpetaPrograma, serie, folio, motivo, &*turno);
        }
    }
    // Stamped: nothing of it is removed from here on, and another session may take it.
    turno.reset();

    // Stamped: the document is never removed from here on.
    r.desenlace = Desenlace::ConservadoConError;
    if (!escrito.ok) {
        r.mensaje = QStringLiteral(
                        "El documento %1 fue timbrado (UUID %2), pero su XML no se pudo "
                        "escribir con el timbre: %3\nEl documento se conserva; genere "
                        "de nuevo su XML desde los documentos guardados.")
                        .arg(documento(serie, folio), timbrado.uuid, escrito.mensaje);
        cn.exec(QStringLiteral("UPDATE NOMINAS SET GENNOMINA = 'A' WHERE SERIE = ? AND FOLIO = ?"),
                {serie, folio});
        return r;
    }
    if (!cn.exec(QStringLiteral("UPDATE NOMINAS SET GENNOMINA = 'A' WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio})) {
        r.mensaje = QStringLiteral(
                        "El documento %1 fue timbrado, pero no se pudo marcar como "
                        "generado: %2")
                        .arg(documento(serie, folio), cn.lastError());
        return r;
    }
    r.desenlace = Desenlace::Generado;
    if (!s.imprime) return r;
    const QString impresion = s.imprime(serie, folio, false);
    if (!impresion.isEmpty()) {
        // Without its PDF there is nothing whole to mail.
        r.mensaje = QStringLiteral(
                        "El documento %1 fue timbrado, pero su recibo impreso no se pudo "
                        "exportar: %2")
                        .arg(documento(serie, folio), impresion);
        return r;
    }
    if (carpeta) r.pdf = RutaDocumento(*carpeta, *base, QStringLiteral(".pdf"));
    if (s.ofreceCorreo) {
        if (s.presentaCajas) {
            platform::Cajas antes = contexto.tomaCajas();
            platform::AgregaCajas(antes, cajasTimbrado);
            cajasTimbrado.clear();
            if (!antes.empty()) s.presentaCajas(antes);
        }
        s.ofreceCorreo(serie, folio);
    }
    return r;
}

}  // namespace

ResultadoGeneracion GeneraDocumentoElectronico(seal::ContextoSello& contexto, long long folio,
                                               const ServiciosGeneracion& s) {
    platform::Cajas timbrado;
    ResultadoGeneracion r = generaConContexto(contexto, folio, s, timbrado);
    // The sealing comes before the stamping: its boxes first, as they arose.
    r.cajas = contexto.tomaCajas();
    platform::AgregaCajas(r.cajas, timbrado);
    return r;
}

}  // namespace payroll
