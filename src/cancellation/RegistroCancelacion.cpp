// Storing a PAC's cancellation answer.
#include "cancellation/RegistroCancelacion.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <functional>

#include "cancellation/SolicitudCancelacion.h"
#include "platform/Clock.h"
#include "platform/FilesEntries.h"
#include "platform/SharedFolderFile.h"
#include "stamping/TimbrePac.h"

namespace cancellation {

namespace {

// How many names one instant's refusals of one document may take.
constexpr int kNombresRechazo = 1000;

}  // namespace

QByteArray DesdePrimerMenor(const QByteArray& acuse) {
    const qsizetype i = acuse.indexOf('<');
    return i < 0 ? acuse : acuse.mid(i);
}

namespace {

// `noTomada`: the answer of a request the PAC did not take, whose acknowledgement is written only
// where neither table holds one (`conservado` then true).
bool guardaCodigo(platform::db::Connection& db, const QString& serie, long long folio,
                  const QString& codigo, std::optional<QByteArray> acuse, bool cancelacion,
                  QString* error, const platform::db::ItemLock* turno, CodigoGuardado* guardado,
                  bool noTomada, bool* conservado) {
    if (guardado) *guardado = CodigoGuardado::Escrito;
    if (conservado) *conservado = false;
    // An empty text is stored as such, never as Null.
    const QString valor = codigo.isNull() ? QStringLiteral("") : codigo;
    // A code wider than its column is refused here, the same on every engine, rather than
    // stored whole by one and refused by the other.
    if (const auto columna =
            db.columnInfo(QStringLiteral("DATOSELECTRONICA"), QStringLiteral("CODIGOCANCELACION"));
        columna && columna->charLength > 0 && valor.size() > columna->charLength) {
        if (error)
            *error = QStringLiteral("el código de cancelación \"%1\" pasa de %2 caracteres.")
                         .arg(valor)
                         .arg(columna->charLength);
        return false;
    }
    QString texto = acuse ? QString::fromUtf8(*acuse) : QString();
    if (texto.isNull()) texto = QStringLiteral("");
    // Only a cancellation's code may stand over a stored cancellation: an answer of in process, a
    // refusal or a failure that arrives after the document was settled (another workstation's
    // status query) leaves it settled, decided by each statement against the row as it stands
    // then, whatever was read before. A request taken in process still brings the SAT's
    // acknowledgement: kept where the settled row has none.
    const bool asienta = valor == QStringLiteral("201") || valor == QStringLiteral("202");
    const bool recibida = valor == QStringLiteral("211") || valor == QStringLiteral("214");
    const QString cancelado = QStringLiteral("COALESCE(CODIGOCANCELACION, '') IN ('201', '202')");
    platform::db::Transaction tx(db, true);
    const auto actualiza = [&](const QString& tabla) {
        if (asienta && acuse)
            return db.exec(
                QStringLiteral("UPDATE %1 SET CODIGOCANCELACION = ?, ACUSECANCELACION = ? "
                               "WHERE SERIE = ? AND FOLIO = ?")
                    .arg(tabla),
                {valor, texto, serie, folio});
        if (asienta)
            return db.exec(
                QStringLiteral("UPDATE %1 SET CODIGOCANCELACION = ? WHERE SERIE = ? AND FOLIO = ?")
                    .arg(tabla),
                {valor, serie, folio});
        if (recibida && acuse)
            return db.exec(
                QStringLiteral("UPDATE %1 SET ACUSECANCELACION = CASE WHEN %2 AND "
                               "COALESCE(ACUSECANCELACION, '') <> '' THEN ACUSECANCELACION ELSE ? "
                               "END, CODIGOCANCELACION = CASE WHEN %2 THEN CODIGOCANCELACION ELSE "
                               "? END WHERE SERIE = ? AND FOLIO = ?")
                    .arg(tabla, cancelado),
                {texto, valor, serie, folio});
        if (acuse)
            return db.exec(
                QStringLiteral("UPDATE %1 SET CODIGOCANCELACION = ?, ACUSECANCELACION = ? "
                               "WHERE SERIE = ? AND FOLIO = ? AND NOT %2")
                    .arg(tabla, cancelado),
                {valor, texto, serie, folio});
        return db.exec(QStringLiteral("UPDATE %1 SET CODIGOCANCELACION = ? WHERE SERIE = ? AND "
                                      "FOLIO = ? AND NOT %2")
                           .arg(tabla, cancelado),
                       {valor, serie, folio});
    };
    if (!tx.ok()) {
        if (error) *error = db.lastError();
        return false;
    }
    // Asked inside the transaction: another workstation that took the turn wrote what stands.
    if (turno && !turno->held()) {
        if (error) *error = TurnoPerdido(serie, folio);
        if (guardado) *guardado = CodigoGuardado::SinTurno;
        return false;
    }
    // Whether a settled code stays over this one, read with the row held until the commit, as
    // each statement below decides it.
    bool queda = false;
    if (!asienta) {
        if (!platform::db::lockRows(db, QStringLiteral("DATOSELECTRONICA"),
                                    QStringLiteral("SERIE = ? AND FOLIO = ?"), {serie, folio})) {
            if (error) *error = db.lastError();
            return false;
        }
        auto c = db.query(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? "
                                         "AND FOLIO = ? AND ") +
                              cancelado,
                          {serie, folio});
        if (!c.next()) {
            if (error) *error = c.ok() ? db.lastError() : c.error();
            return false;
        }
        queda = c.integer(0) > 0;
    }
    // An acknowledgement already kept, in either table, is the one of a request the SAT may hold:
    // an answer that took nothing leaves it whole, read with the row held as above (over a
    // settled document nothing of it is written anyway).
    if (noTomada && acuse && !queda) {
        const QString lleno = QStringLiteral("COALESCE(ACUSECANCELACION, '') <> ''");
        auto a = db.query(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND "
                           "FOLIO = ? AND %1) + (SELECT COUNT(*) FROM CANCELACION WHERE SERIE = ? "
                           "AND FOLIO = ? AND %1)")
                .arg(lleno),
            {serie, folio, serie, folio});
        if (!a.next()) {
            if (error) *error = a.ok() ? db.lastError() : a.error();
            return false;
        }
        if (a.integer(0) > 0) {
            acuse.reset();
            if (conservado) *conservado = true;
        }
    }
    if (!actualiza(QStringLiteral("DATOSELECTRONICA")) ||
        (cancelacion && !actualiza(QStringLiteral("CANCELACION"))) || !tx.commit()) {
        if (error) *error = db.lastError();
        return false;
    }
    if (guardado && queda) *guardado = CodigoGuardado::Asentado;
    return true;
}

}  // namespace

bool GuardaCodigoCancelacion(platform::db::Connection& db, const QString& serie, long long folio,
                             const QString& codigo, const std::optional<QByteArray>& acuse,
                             bool cancelacion, QString* error, const platform::db::ItemLock* turno,
                             CodigoGuardado* guardado) {
    return guardaCodigo(db, serie, folio, codigo, acuse, cancelacion, error, turno, guardado, false,
                        nullptr);
}

bool GuardaCodigoNoTomada(platform::db::Connection& db, const QString& serie, long long folio,
                          const QString& codigo, const std::optional<QByteArray>& acuse,
                          QString* error, const platform::db::ItemLock* turno,
                          CodigoGuardado* guardado, bool* conservado) {
    return guardaCodigo(db, serie, folio, codigo, acuse, true, error, turno, guardado, true,
                        conservado);
}

bool GuardaAcuseCancelacion(const QString& ruta, const QByteArray& acuse, Cajas& cajas) {
    // Renamed over its name: a link planted there is replaced, never written through.
    if (platform::files::writeFileSharedWithGroup(ruta, acuse, nullptr)) return true;
    AgregaCaja(cajas, QStringLiteral("Fallo la Creacion del Archivo de Acuse de Cancelacion"),
               Tono::Error);
    return false;
}

QString RutaAcuse(const QString& carpeta, const QString& serie, long long folio) {
    return QDir(carpeta).filePath(QStringLiteral("CancelXMLAcuse") + serie +
                                  QString::number(folio) + QStringLiteral(".xml"));
}

Caja ConservaRespuesta(platform::db::Connection& db, const QString& pac, const QString& serie,
                       long long folio, const QByteArray& respuesta, const QString& error,
                       QString* guardada) {
    QString porQue;
    const QString archivo =
        stamping::GuardaRespuestaSinTimbre(db, pac, serie, folio, respuesta, &porQue);
    if (guardada) *guardada = archivo;
    const QString donde =
        archivo.isEmpty()
            ? QStringLiteral("La respuesta tampoco se pudo guardar en XmlErrores (%1).").arg(porQue)
            : QStringLiteral("La respuesta se guardó en %1.").arg(archivo);
    return Caja{QStringLiteral(
                    "%1 respondió a la cancelación del documento %2%3, pero su respuesta no se "
                    "pudo guardar: %4\n%5 No vuelva a enviar la cancelación; consulte el estatus "
                    "en el SAT.")
                    .arg(pac, serie, QString::number(folio), error, donde),
                QStringLiteral("TOLVEXFAC"), Tono::Error};
}

namespace {

// `base` + serie + folio + "_" + the time + ".xml" in `carpeta`, at a free name; empty, with
// `falla` of the path in `cajas`, when it could not be written.
QString guardaAparte(const QString& carpeta, const QString& base, const QString& serie,
                     long long folio, const QByteArray& respuesta, Cajas& cajas,
                     const std::function<QString(const QString& ruta)>& falla) {
    const QString nombre =
        base + QStringLiteral("%1%2_%3").arg(serie).arg(folio).arg(
                   platform::Clock::now().toString(QStringLiteral("yyyyMMddHHmmsszzz")));
    // Two answers kept within one millisecond share the time: the second takes the next free
    // numbered name. The name itself is taken exclusively, never over another's file nor through
    // a link found there, and written there; one not written whole is removed again.
    QString ruta;
    for (int n = 1; n <= kNombresRechazo; ++n) {
        ruta = QDir(carpeta).filePath(nombre + (n > 1 ? QStringLiteral("_%1").arg(n) : QString()) +
                                      QStringLiteral(".xml"));
        platform::files::SafeFile archivo(ruta, platform::files::SafeFile::Mode::New);
        archivo.shareWithFolderGroup();
        if (archivo.open() && archivo.write(respuesta) && archivo.commit()) return ruta;
        if (archivo.errorNumber() == EEXIST) continue;
        break;
    }
    AgregaCaja(cajas, falla(ruta), Tono::Error);
    return {};
}

}  // namespace

QString GuardaRechazoAparte(const QString& carpeta, const QString& serie, long long folio,
                            const QByteArray& respuesta, const QString& pac, const QString& dicho,
                            Cajas& cajas) {
    // What the PAC answered, as it answered it: not every answer kept apart is a refusal.
    const QString documento = serie + QString::number(folio);
    return guardaAparte(
        carpeta, QStringLiteral("CancelXMLRechazo"), serie, folio, respuesta, cajas,
        [&](const QString& ruta) {
            return QStringLiteral("El PAC ") + pac +
                   QStringLiteral(" respondió a la solicitud de cancelación del documento ") +
                   documento + (dicho.isEmpty() ? QString() : u' ' + dicho) +
                   QStringLiteral(", pero su respuesta no se pudo guardar en ") + ruta +
                   QStringLiteral(".");
        });
}

QString GuardaRespuestaAparte(const QString& carpeta, const QString& serie, long long folio,
                              const QByteArray& respuesta, Cajas& cajas) {
    const QString documento = serie + QString::number(folio);
    return guardaAparte(carpeta, QStringLiteral("CancelXMLRespuesta"), serie, folio, respuesta,
                        cajas, [&](const QString& ruta) {
                            return QStringLiteral(
                                       "No se pudo guardar la respuesta del PAC a la solicitud "
                                       "de cancelación del documento %1 en %2.")
                                .arg(documento, ruta);
                        });
}

QString DichoPac(const QString& codigo, const QString& texto) {
    const QString t = texto.simplified();
    return t.isEmpty() ? QStringLiteral("con el código %1").arg(codigo.trimmed())
                       : QStringLiteral("con el código %1 (%2)").arg(codigo.trimmed(), t);
}

void BorraSolicitud(const QString& ruta) {
    // Only the request this user wrote: a link or another's file put at its name stays.
    if (!ruta.isEmpty()) platform::files::removeOwnFile(ruta);
}

bool HayMarcaSinRespuesta(platform::db::Connection& db) {
    return db.columnExists(QStringLiteral("DATOSELECTRONICA"),
                           QStringLiteral("CANCELACIONSINRESPUESTA"));
}

bool PonMarcaSinRespuesta(platform::db::Connection& db, const QString& serie, long long folio,
                          bool marca, QString* error) {
    if (!HayMarcaSinRespuesta(db)) return true;
    if (db.exec(QStringLiteral(
                    "UPDATE DATOSELECTRONICA SET CANCELACIONSINRESPUESTA = ? WHERE SERIE = ? "
                    "AND FOLIO = ?"),
                {marca ? 1 : 0, serie, folio}))
        return true;
    if (error) *error = db.lastError();
    return false;
}

bool TieneMarcaSinRespuesta(platform::db::Connection& db, const QString& serie, long long folio) {
    if (!HayMarcaSinRespuesta(db)) return false;
    auto c =
        db.query(QStringLiteral("SELECT COALESCE(CANCELACIONSINRESPUESTA, 0) FROM DATOSELECTRONICA "
                                "WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    return c.next() && c.integer(0) == 1;
}

bool AcuseFaltante(platform::db::Connection& db, const QString& serie, long long folio) {
    auto c =
        db.query(QStringLiteral("SELECT COALESCE(ACUSECANCELACION, '') FROM DATOSELECTRONICA WHERE "
                                "SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    return c.next() && c.text(0).trimmed().isEmpty();
}

}  // namespace cancellation
