// Building and storing the CFDI 3.3 original string of a payroll receipt.
#include "cfdi33/GeneraCadenaOriginal33.h"

#include "cfdi/CargaComprobante33.h"
#include "cfdi33/CadenaOriginal33.h"
#include "seal/GeneraCadenaOriginal40.h"

namespace cfdi33 {

namespace db = platform::db;
using seal::Resultado;

namespace {

// Counts the document's DATOSELECTRONICA rows; nullopt only when the query itself fails, so a read
// error is kept apart from zero rows.
std::optional<long long> filasDatos(db::Connection& db, const QString& serie, long long folio) {
    const auto n = db.scalar(
        QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
        {serie, folio});
    if (!n) return std::nullopt;
    return n->toLongLong();
}

// The certificate number a 3.3 document carries: that of the series' first approval row.
std::optional<QString> numeroAprobacion(db::Connection& db, const QString& serie, QString* error) {
    // ORDER BY rowid makes "first" the earliest stored row, so a series with several approval rows
    // always yields the same number.
    auto c = db.query(
        QStringLiteral("SELECT CERTIFICADO FROM APROBACION WHERE SERIE = ? ORDER BY rowid LIMIT 1"),
        {serie});
    if (!c.ok()) {
        *error = QStringLiteral("No se pudo leer APROBACION: ") + c.error();
        return std::nullopt;
    }
    // No row at all and a blank certificate end in the same missing-number failure.
    const QString numero = c.next() ? c.text(0).trimmed() : QString();
    if (numero.isEmpty()) {
        *error = QStringLiteral("La serie \"%1\" no tiene número de certificado en APROBACION.")
                     .arg(serie);
        return std::nullopt;
    }
    return numero;
}

}  // namespace

Resultado GeneraCadenaOriginal33(db::Connection& db, const QString& serie, long long folio,
                                 const seal::Autoria& autoria) {
    const auto existe = filasDatos(db, serie, folio);
    if (!existe)
        return Resultado::falla(QStringLiteral("No se pudo leer DATOSELECTRONICA: ") +
                                db.lastError());
    // A document gets its string once: the stored string, seal and stamp stay.
    if (*existe > 0) return Resultado::exito();
    // Checked before the approval row or the receipt is read, so an over-long series fails without
    // further queries.
    if (serie.size() > seal::kLargoMaximoSerie)
        return Resultado::falla(QStringLiteral("La serie \"%1\" tiene más de %2 caracteres.")
                                    .arg(serie)
                                    .arg(seal::kLargoMaximoSerie));

    QString error;
    const auto numero = numeroAprobacion(db, serie, &error);
    if (!numero) return Resultado::falla(error);
    auto recibo = cfdi::CargaComprobante33(db, serie, folio, &error);
    if (!recibo) return Resultado::falla(error);
    // The number is set on the loaded receipt before the string is built from it.
    recibo->comprobante.NoCertificado = *numero;

    const QString cadena = CadenaOriginal33(recibo->comprobante);
    // A string over the limit is refused here, before GuardaCadenaOriginal, so nothing is stored
    // for it.
    if (cadena.size() > seal::kLargoMaximoCadena)
        return Resultado::falla(
            QStringLiteral("La cadena original del documento excede %1 caracteres.")
                .arg(seal::kLargoMaximoCadena));

    const Resultado guardado =
        seal::GuardaCadenaOriginal(db, serie, folio, cadena, *numero, {}, {}, autoria);
    if (guardado.ok) return guardado;
    // Stored meanwhile by another workstation: that row stays, as when found above.
    const auto ahora = filasDatos(db, serie, folio);
    return ahora && *ahora > 0 ? Resultado::exito() : guardado;
}

}  // namespace cfdi33
