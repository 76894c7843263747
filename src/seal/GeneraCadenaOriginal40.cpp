// Building and storing the CFDI 4.0 original string of a payroll receipt.
#include "seal/GeneraCadenaOriginal40.h"

#include "cfdi/CargaComprobanteNomina.h"
#include "platform/Clock.h"
#include "seal/CadenaOriginal.h"

namespace seal {

namespace db = platform::db;

namespace {

// The row of the series in the registry: its certificate number, trimmed.
std::optional<QString> numeroCertificadoSerie(db::Connection& db, const QString& serie,
                                              QString* error) {
    // Only the first CLAFIEL row of the series is used.
    auto c = db.query(QStringLiteral("SELECT CERTIFICADO FROM CLAFIEL WHERE SERIE = ?"), {serie});
    if (!c.ok()) {
        *error = QStringLiteral("No se pudo leer CLAFIEL: ") + c.error();
        return std::nullopt;
    }
    if (!c.next()) {
        *error = QStringLiteral("La serie \"%1\" no está registrada en los Datos de Contribuyente.")
                     .arg(serie);
        return std::nullopt;
    }
    const QString numero = c.text(QStringLiteral("CERTIFICADO")).trimmed();
    // A blank number is refused, so no row is stored without a certificate number.
    if (numero.isEmpty()) {
        *error = QStringLiteral("La serie \"%1\" no tiene número de certificado.").arg(serie);
        return std::nullopt;
    }
    return numero;
}

}  // namespace

Resultado GeneraCadenaOriginal40(db::Connection& db, const QString& serie, long long folio,
                                 const Autoria& autoria) {
    // The existence check comes first, so a receipt that already has its row succeeds even when
    // its series is wider than allowed. An empty scalar means the query itself failed.
    const auto existe = db.scalar(
        QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
        {serie, folio});
    if (!existe)
        return Resultado::falla(QStringLiteral("No se pudo leer DATOSELECTRONICA: ") +
                                db.lastError());
    // A document gets its string once: the stored string, seal and stamp stay.
    if (existe->toLongLong() > 0) return Resultado::exito();
    // The series width is checked before anything is loaded, because a longer series could not be
    // stored in DATOSELECTRONICA.SERIE.
    if (serie.size() > kLargoMaximoSerie)
        return Resultado::falla(QStringLiteral("La serie \"%1\" tiene más de %2 caracteres.")
                                    .arg(serie)
                                    .arg(kLargoMaximoSerie));

    QString error;
    // The payroll receipt is loaded first, and a missing receipt stops the run with the loader's
    // reason.
    auto comprobante = cfdi::CargaComprobanteNomina(db, serie, folio, &error);
    if (!comprobante) return Resultado::falla(error);
    const auto numero = numeroCertificadoSerie(db, serie, &error);
    if (!numero) return Resultado::falla(error);
    // The number is set before the string is rendered, so that it enters the string like every
    // other attribute of the model.
    comprobante->NoCertificado = *numero;

    const QString cadena = CadenaOriginal(*comprobante);
    // The length is counted in QString characters: a string of 8001 characters fails, and one of
    // exactly 8000 passes.
    if (cadena.size() > kLargoMaximoCadena)
        return Resultado::falla(
            QStringLiteral("La cadena original del documento excede %1 caracteres.")
                .arg(kLargoMaximoCadena));

    // No seal or digest exists yet, so both are passed empty.
    const Resultado guardado =
        GuardaCadenaOriginal(db, serie, folio, cadena, *numero, {}, {}, autoria);
    if (guardado.ok) return guardado;
    // Stored meanwhile by another workstation: the row stays as it is, as when found above.
    const auto ahora = db.scalar(
        QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
        {serie, folio});
    // When the recount itself fails or finds nothing, the save's own reason is returned.
    return ahora && ahora->toLongLong() > 0 ? Resultado::exito() : guardado;
}

Resultado GuardaCadenaOriginal(db::Connection& db, const QString& serie, long long folio,
                               const QString& cadena, const QString& numeroCertificado,
                               const QString& sello, const QString& digesto,
                               const Autoria& autoria) {
    db::Transaction tx(db);
    // If the transaction cannot start, nothing is inserted. The commit is attempted only after
    // both inserts succeed.
    const bool guardado = tx.ok() &&
                          InsertaCadenaOriginal(db, serie, folio, cadena, numeroCertificado, sello,
                                                digesto, autoria) &&
                          tx.commit();
    if (guardado) return Resultado::exito();
    // Refused without a database error: the row was there already.
    if (db.lastError().isEmpty())
        return Resultado::falla(
            QStringLiteral("El documento %1%2 ya tiene su cadena original guardada "
                           "(otra estación pudo sellarlo al mismo tiempo); no se "
                           "guarda otra.")
                .arg(serie, QString::number(folio)));
    // Any other failure carries the database's own error text.
    return Resultado::falla(QStringLiteral("No se pudo guardar la cadena original: ") +
                            db.lastError());
}

bool InsertaCadenaOriginal(db::Connection& db, const QString& serie, long long folio,
                           const QString& cadena, const QString& numeroCertificado,
                           const QString& sello, const QString& digesto, const Autoria& autoria) {
    // One row per document, even when two workstations seal the same receipt at once: the row
    // is written only where none is, in the same statement, and a row already there fails.
    return db.exec(
               QStringLiteral(
                   "INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, ANIOAPROB, NOAPROB, CADENAORIG, "
                   "SELLO, CERTIFICADO, SERIECERTIFICADO, QUE, QUIEN, CUANDO, DONDE, POLIZA, "
                   "NOCERTIFICADO, FACELEC, NOFOLIOS, GENERADOS, TIMBRADO, SELLOSAT, "
                   "CERTIFICADOSAT, FECHATIMBRADO, UUID, IMGCBBPAC, ACUSECANCELACION, "
                   "CODIGOCANCELACION) SELECT ?, ?, 0, '', ?, COALESCE(?, ''), COALESCE(?, ''), "
                   "'', 'A', ?, ?, ?, 0, ?, 0, 0, 0, '', '', '', '', '', NULL, '', '' "
                   "WHERE NOT EXISTS (SELECT 1 FROM "
                   "DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?)"),
               {folio, serie, cadena, sello, digesto, autoria.quien, platform::Clock::now(),
                autoria.donde, numeroCertificado, serie, folio}) &&
           db.rowsAffected() == 1 &&
           db.exec(QStringLiteral(
                       "INSERT INTO DATOS_RESPONSE (SERIE, FOLIO) SELECT ?, ? WHERE NOT "
                       "EXISTS (SELECT 1 FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?)"),
                   {serie, folio, serie, folio});
}

}  // namespace seal
