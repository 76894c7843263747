// Reading a saved payroll receipt into the CFDI 3.3 model.
#include "cfdi/CargaComprobante33.h"

#include "cfdi/CargaNomina12.h"
#include "cfdi/CfdiValores.h"
#include "cfdi/NombreArchivo.h"
#include "cfdi/TotalesNomina.h"

namespace cfdi {

namespace db = platform::db;
using platform::Decimal;

namespace {

// Returns nullopt only for exactly empty text, so an optional attribute is left out rather than
// written empty. Its callers pass text that has already been through values::cleaned.
std::optional<QString> siNoVacio(const QString& texto) {
    if (texto.isEmpty()) return std::nullopt;
    return texto;
}

// Stores the message only when the caller gave an error pointer. It always returns false, so a
// check can end with `return falla(...)`.
bool falla(QString* error, const QString& mensaje) {
    if (error) *error = mensaje;
    return false;
}

// One group: the first row's relation type (its key, the first two characters) and every UUID,
// in the order the rows were stored.
bool leeRelacionados(db::Connection& db, const QString& serie, long long folio,
                     std::optional<v33::CfdiRelacionados>& destino, QString* error) {
    // ORDER BY rowid keeps the rows in the order they were stored. The group exists only once a
    // row is read, so a receipt without rows leaves `destino` unset and still returns true.
    auto c = db.query(QStringLiteral("SELECT TIPORELACION, UUID FROM COMP_RELACIONADOS "
                                     "WHERE SERIE = ? AND FOLIO = ? ORDER BY rowid"),
                      {serie, folio});
    if (!c.ok())
        return falla(error, QStringLiteral("No se pudo leer COMP_RELACIONADOS: ") + c.error());
    while (c.next()) {
        // Only the first row decides the relation type; later rows add their UUIDs under it
        // whatever type they carry. For example, a stored "04 Sustitución" becomes "04".
        if (!destino)
            destino = v33::CfdiRelacionados{
                values::text(c.text(QStringLiteral("TIPORELACION")).trimmed().left(2)), {}};
        destino->relacionados.push_back({values::text(c.text(QStringLiteral("UUID")))});
    }
    return true;
}

// Its value, amount and discount come from the complement's totals (SumaTotalesComprobante).
bool leeConceptos(db::Connection& db, const QString& serie, long long folio,
                  v33::Conceptos& destino, QString* error) {
    // Rows come in PARTIDA order. Each row fills only the key, quantity, unit and description; the
    // amounts are set later from the complement's totals.
    auto c = db.query(QStringLiteral("SELECT ARTICULO, CANTIDAD, UNIDAD, DESCRIPCION, PRECIO, "
                                     "IMPORTE FROM DETNOMINA WHERE SERIE = ? AND FOLIO = ? "
                                     "ORDER BY PARTIDA"),
                      {serie, folio});
    if (!c.ok()) return falla(error, QStringLiteral("No se pudo leer DETNOMINA: ") + c.error());
    while (c.next()) {
        v33::Concepto concepto;
        concepto.ClaveProdServ = values::text(c.text(QStringLiteral("ARTICULO")));
        concepto.Cantidad = values::plainNumber(c.decimal(QStringLiteral("CANTIDAD")));
        concepto.ClaveUnidad = values::cleaned(c.text(QStringLiteral("UNIDAD")));
        concepto.Descripcion = values::cleaned(c.text(QStringLiteral("DESCRIPCION")));
        destino.conceptos.push_back(concepto);
    }
    // A receipt without concept rows fails here, before the complement is read.
    if (destino.conceptos.empty())
        return falla(error, QStringLiteral("El recibo no tiene concepto en DETNOMINA."));
    return true;
}

// Retirement and severance data stand inside the perceptions: a receipt that has them but no
// perception row cannot carry them, and is not written without them.
bool sinJubilacionNiSeparacion(db::Connection& db, const QString& serie, long long folio,
                               QString* error) {
    // Both counts come back as one sum. The parameters are bound in placeholder order, so serie
    // and folio appear once for each subquery.
    const auto filas = db.scalar(
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM DETNOMINAPERCEPCIONESJUBILACION WHERE SERIE = ? "
            "AND FOLIO = ?) + (SELECT COUNT(*) FROM "
            "DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION WHERE SERIE = ? AND FOLIO = ?)"),
        {serie, folio, serie, folio});
    // No scalar value means the statement failed, and the message takes the connection's last
    // error.
    if (!filas)
        return falla(error, QStringLiteral("No se pudieron leer los datos de jubilación y "
                                           "separación: ") +
                                db.lastError());
    // A single row in either table is enough to refuse. The caller asks only when the complement
    // came back without perceptions.
    if (filas->toLongLong() > 0)
        return falla(error, QStringLiteral("El recibo tiene datos de jubilación o de separación "
                                           "pero ninguna percepción; no se puede escribir."));
    return true;
}

// An other payment stored without a key (NULL, or blank once cleaned, which the schema refuses
// as well) is left out of the document, as a 3.3 receipt was written; one with an amount cannot
// be, since the receipt's totals would lose it, nor can a wage earner's (regime 02) last one: the
// receipt would state their total without any of them.
bool sinOtrosPagosSinClave(db::Connection& db, const QString& serie, long long folio,
                           bool asalariado, nomina12::Nomina& nomina, QString* error) {
    // Without an other-payments node there is nothing to filter, and the node stays absent.
    if (!nomina.otrosPagos) return true;
    // This reads the same table in the same PARTIDA order that CargaNomina12 used to fill
    // `otrosPagos`, so row i is matched with model element i.
    auto c = db.query(QStringLiteral("SELECT CLAVE, IMPORTE FROM DETNOMINAPERCEPCIONESOTROSPAGOS "
                                     "WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                      {serie, folio});
    if (!c.ok())
        return falla(
            error, QStringLiteral("No se pudo leer DETNOMINAPERCEPCIONESOTROSPAGOS: ") + c.error());
    std::vector<nomina12::OtroPago> quedan;
    size_t i = 0;
    // The loop stops when either the rows or the model's payments run out. `i` counts the matched
    // pairs.
    for (; c.next() && i < nomina.otrosPagos->otrosPagos.size(); ++i) {
        nomina12::OtroPago& pago = nomina.otrosPagos->otrosPagos[i];
        // A payment is kept only when the stored CLAVE is not NULL and the model's cleaned key is
        // not empty. A kept payment is moved out, but the vector is replaced at the end, or the
        // whole load fails.
        if (!c.isNull(QStringLiteral("CLAVE")) && !pago.Clave.isEmpty()) {
            quedan.push_back(std::move(pago));
            continue;
        }
        // A keyless payment whose amount rounds to 0.00 is dropped without a message. One with a
        // non-zero amount fails, and the message names its type and its amount as formatted in the
        // model.
        if (c.decimal(QStringLiteral("IMPORTE")).rounded(2) != Decimal())
            return falla(error,
                         QStringLiteral("El otro pago %1 del recibo no tiene clave y su importe "
                                        "(%2) cuenta en los totales; capture su clave.")
                             .arg(pago.TipoOtroPago, pago.Importe));
    }
    // A mismatch here means the table returned fewer rows than the model holds. Extra rows are not
    // detected, because the loop stops at the model's size.
    if (i != nomina.otrosPagos->otrosPagos.size())
        return falla(error,
                     QStringLiteral("Los otros pagos del recibo cambiaron mientras se leían."));
    // `front()` exists because CargaNomina12 sets the node only with at least one payment, and
    // nothing was moved out when `quedan` is empty.
    if (quedan.empty() && asalariado)
        return falla(error, QStringLiteral(
                                "El otro pago %1 del recibo no tiene clave y sin él este recibo de "
                                "régimen 02 no tendría otros pagos, que debe declarar; "
                                "capture su clave.")
                                .arg(nomina.otrosPagos->otrosPagos.front().TipoOtroPago));
    // When every payment was dropped for a receipt outside regime 02, the whole node goes, so no
    // empty OtrosPagos element is written.
    if (quedan.empty())
        nomina.otrosPagos.reset();
    else
        nomina.otrosPagos->otrosPagos = std::move(quedan);
    return true;
}

}  // namespace

QString Moneda33(const QString& almacenada, const Decimal& tipoCambio,
                 std::optional<QString>& destinoTipoCambio) {
    const QString m = almacenada.trimmed();
    // The rate is formatted with two decimals before the currency is known, and it is cleared only
    // on the pesos branch. For example, "D" with a rate of 17.5 gives "USD" and "17.50".
    destinoTipoCambio = values::amount(tipoCambio, values::kTwoDecimals);
    // The capture stores "MXN" for pesos, as the 4.0 receipts do.
    if (m == QLatin1String("P") || m == QLatin1String("PESOS") || m == QLatin1String("MXN")) {
        destinoTipoCambio.reset();
        return QStringLiteral("MXN");
    }
    if (m == QLatin1String("D") || m == QLatin1String("U") || m == QLatin1String("DOLARES"))
        return QStringLiteral("USD");
    if (m == QLatin1String("E") || m == QLatin1String("EUROS")) return QStringLiteral("EUR");
    // Any unrecognised code, including a lowercase "p", is passed on through values::text from the
    // untrimmed stored value.
    return values::text(almacenada);
}

std::optional<Recibo33> CargaComprobante33(db::Connection& db, const QString& serie,
                                           long long folio, QString* error) {
    // One statement reads the whole NOMINAS row together with the first VARSIS row. Because
    // NOMINAS.* brings no HAY_ columns, CargaNomina12 reads every detail table for this receipt.
    auto n = db.query(QStringLiteral("SELECT NOMINAS.*, "
                                     "EXISTS (SELECT 1 FROM VARSIS) AS HAY_EMPRESA, "
                                     "(SELECT RFC FROM VARSIS LIMIT 1) AS EMPRESA_RFC, "
                                     "(SELECT CP FROM VARSIS LIMIT 1) AS EMPRESA_CP, "
                                     "(SELECT CONTRIBUYENTE FROM VARSIS LIMIT 1) AS EMPRESA_NOMBRE "
                                     "FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?"),
                      {serie, folio});
    if (!n.ok()) {
        falla(error, QStringLiteral("No se pudo leer NOMINAS: ") + n.error());
        return std::nullopt;
    }
    if (!n.next()) {
        // Series and folio are joined without a separator, so series "A" and folio 15 read "A15".
        falla(error, QStringLiteral("No existe el recibo de nómina %1%2.").arg(serie).arg(folio));
        return std::nullopt;
    }
    // HAY_EMPRESA tells an empty VARSIS apart from a company row whose columns are NULL.
    if (n.integer("HAY_EMPRESA") == 0) {
        falla(error, QStringLiteral("No se pudieron leer los datos de la empresa (VARSIS)."));
        return std::nullopt;
    }

    Recibo33 recibo;
    // Both fields keep the stored, uncleaned text used to name the files. The receiver's RFC in
    // the document is cleaned separately below.
    recibo.rfc = n.text(QStringLiteral("RFC"));
    recibo.fechaPago = n.text(QStringLiteral("FECHAPAGO"));
    // An empty reason means the receiver's RFC and name can be sealed. Any other reason stops the
    // load before anything is built.
    if (const QString motivo =
            MotivoReceptorNoSellable(serie, folio, recibo.rfc, n.text(QStringLiteral("NOMBRE")));
        !motivo.isEmpty()) {
        falla(error, motivo);
        return std::nullopt;
    }
    v33::Comprobante& c = recibo.comprobante;
    // A blank series leaves Serie unset, so the attribute is omitted.
    if (!serie.trimmed().isEmpty()) c.Serie = values::text(serie);
    c.Folio = QString::number(folio);
    const QDateTime fecha = n.dateTime(QStringLiteral("FECHA"));
    if (!fecha.isValid()) {
        falla(error, QStringLiteral("El recibo no tiene una fecha válida."));
        return std::nullopt;
    }
    c.Fecha = values::dateTime(fecha);
    // Moneda33 also writes or clears c.TipoCambio through its reference parameter.
    c.Moneda = Moneda33(n.text(QStringLiteral("MONEDA")), n.decimal(QStringLiteral("TIPOCAMBIO")),
                        c.TipoCambio);
    c.LugarExpedicion = values::cleaned(n.text("EMPRESA_CP"));

    // Related documents are read only when the flag equals exactly 1.
    if (n.integer(QStringLiteral("COMP_RELACIONADOS")) == 1 &&
        !leeRelacionados(db, serie, folio, c.cfdiRelacionados, error))
        return std::nullopt;

    const QString rfcEmpresa = n.text("EMPRESA_RFC");
    c.emisor.Rfc = values::text(rfcEmpresa);
    c.emisor.Nombre = siNoVacio(values::cleaned(n.text("EMPRESA_NOMBRE")));
    c.emisor.RegimenFiscal = values::key(n.text(QStringLiteral("REGIMEN")));

    c.receptor.Rfc = values::cleaned(n.text(QStringLiteral("RFC")));
    c.receptor.Nombre = siNoVacio(values::cleaned(n.text(QStringLiteral("NOMBRE"))));
    // UsoCFDI keeps the first three characters of the stored text, for example "G03" from "G03
    // Gastos en general".
    c.receptor.UsoCFDI = values::text(n.text(QStringLiteral("USOCFDI")).left(3));

    if (!leeConceptos(db, serie, folio, c.conceptos, error)) return std::nullopt;

    // The complement is read from the same cursor `n`, which is still positioned on the receipt's
    // row.
    auto nomina = CargaNomina12(db, n, serie, folio, rfcEmpresa, error);
    if (!nomina) return std::nullopt;
    if (!nomina->percepciones && !sinJubilacionNiSeparacion(db, serie, folio, error))
        return std::nullopt;
    const bool asalariado = values::key(n.text("TIPOREGIMEN")) == QLatin1String("02");
    // Keyless payments are filtered after CargaNomina12 has already summed its totals. The totals
    // are therefore summed again on the next line so that dropped payments no longer count.
    if (!sinOtrosPagosSinClave(db, serie, folio, asalariado, *nomina, error)) return std::nullopt;
    SumaTotalesNomina(*nomina, asalariado);
    c.complemento = cfdi::Complemento{std::move(*nomina)};
    // The document's amounts and its concept follow the complement's totals, as the 4.0
    // document's do.
    SumaTotalesComprobante(c);
    return recibo;
}

}  // namespace cfdi
