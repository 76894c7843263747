// Reading a saved payroll receipt into the CFDI 4.0 model.
#include "cfdi/CargaComprobanteNomina.h"

#include <algorithm>

#include "cfdi/CargaNomina12.h"
#include "cfdi/CfdiValores.h"
#include "cfdi/NombreArchivo.h"
#include "cfdi/TotalesNomina.h"

namespace cfdi {

namespace db = platform::db;
using platform::Decimal;

namespace {

// Sets the message only when the caller gave an error pointer, and always returns false.
bool falla(QString* error, const QString& mensaje) {
    if (error) *error = mensaje;
    return false;
}

// Related documents grouped by relation type, types in the order they first appear.
bool leeRelacionados(db::Connection& db, const QString& serie, long long folio,
                     std::vector<cfdi::CfdiRelacionados>& destino, QString* error) {
    // Each row joins the group whose type text matches exactly, and a new type adds a group at the
    // end. For example, rows 04:a, 01:b and 04:c give [04:{a,c}, 01:{b}].
    auto c = db.query(QStringLiteral("SELECT TIPORELACION, UUID FROM COMP_RELACIONADOS "
                                     "WHERE SERIE = ? AND FOLIO = ? ORDER BY rowid"),
                      {serie, folio});
    // If the read fails, `destino` keeps whatever groups it already held, but the caller drops the
    // whole document.
    if (!c.ok())
        return falla(error, QStringLiteral("No se pudo leer COMP_RELACIONADOS: ") + c.error());
    while (c.next()) {
        const QString tipo = values::text(c.text(QStringLiteral("TIPORELACION")));
        auto grupo =
            std::find_if(destino.begin(), destino.end(),
                         [&](const cfdi::CfdiRelacionados& g) { return g.TipoRelacion == tipo; });
        if (grupo == destino.end())
            grupo = destino.insert(destino.end(), cfdi::CfdiRelacionados{tipo, {}});
        grupo->relacionados.push_back({values::text(c.text(QStringLiteral("UUID")))});
    }
    return true;
}

// The concept rows; their amounts are the receipt's totals (SumaTotalesComprobante).
bool leeConceptos(db::Connection& db, const QString& serie, long long folio,
                  cfdi::Conceptos& destino, QString* error) {
    // Only PARTIDA is read: each row adds one empty Concepto, whose fields are all filled later by
    // SumaTotalesComprobante.
    auto c = db.query(QStringLiteral("SELECT PARTIDA FROM DETNOMINA "
                                     "WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                      {serie, folio});
    if (!c.ok()) return falla(error, QStringLiteral("No se pudo leer DETNOMINA: ") + c.error());
    while (c.next()) destino.conceptos.push_back(cfdi::Concepto{});
    if (destino.conceptos.empty())
        return falla(error, QStringLiteral("El recibo no tiene concepto en DETNOMINA."));
    return true;
}

}  // namespace

// Returns only the document. The stored RFC, payment date and DATOSELECTRONICA flag of the loaded
// receipt are discarded.
std::optional<cfdi::Comprobante> CargaComprobanteNomina(db::Connection& db, const QString& serie,
                                                        long long folio, QString* error,
                                                        bool revisaReceptor) {
    auto recibo = CargaReciboNomina(db, serie, folio, error, revisaReceptor);
    if (!recibo) return std::nullopt;
    return std::move(recibo->comprobante);
}

// The 16 bound values follow the placeholder order: one serie/folio pair for each of the seven
// EXISTS subqueries, then the pair for NOMINAS itself. The HAY_ columns let CargaNomina12 skip
// tables that hold no rows for this receipt.
std::optional<ReciboNomina> CargaReciboNomina(db::Connection& db, const QString& serie,
                                              long long folio, QString* error,
                                              bool revisaReceptor) {
    // The columns the document takes, and whether each detail table that has no parent line
    // holds rows of the receipt, so that empty ones are not read.
    auto n = db.query(
        QStringLiteral(
            "SELECT RFC, FECHAPAGO, FECHA, MONEDA, TIPOCAMBIO, "
            "COMP_RELACIONADOS, REGIMEN, NOMBRE, CP, TIPONOMINA, FECHAINICIALPAGO, "
            "FECHAFINALPAGO, NUMDIASPAGADOS, "
            "TIPOREGIMEN, TIPOCONTRATO, CURPEMI, REGISTROPATRONAL, RFCPORIEMI, "
            "ORIRECEMI, MOREPREMI, CURP, NUMSEGURIDADSOCIAL, FECHAINICIORELLABORAL, ANTIGUEDAD, "
            "SINDICALIZADO, TIPOJORNADA, NUMEMPLEADO, DEPARTAMENTO, PUESTO, RIESGOPUESTO, "
            "PERIODICIDADPAGO, CLABE, BANCO, SALARIOBASECOTAPOR, SALARIODIARIOINTEGRADO, "
            "CLAVEENTFED, RFCLABORA, PORCENTAJETIEMPO, "
            "EXISTS (SELECT 1 FROM DETNOMINAPERCEPCIONES WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_PERCEPCIONES, "
            "EXISTS (SELECT 1 FROM DETNOMINAPERCEPCIONESJUBILACION WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_JUBILACION, "
            "EXISTS (SELECT 1 FROM DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION "
            "WHERE SERIE = ? AND FOLIO = ?) AS HAY_SEPARACION, "
            "EXISTS (SELECT 1 FROM DETNOMINADEDUCCIONES WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_DEDUCCIONES, "
            "EXISTS (SELECT 1 FROM DETNOMINAPERCEPCIONESOTROSPAGOS WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_OTROSPAGOS, "
            "EXISTS (SELECT 1 FROM DETNOMINAINCAPACIDAD WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_INCAPACIDADES, "
            "EXISTS (SELECT 1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?) AS HAY_DATOS, "
            // The company's row, read with the receipt's.
            "EXISTS (SELECT 1 FROM VARSIS) AS HAY_EMPRESA, "
            "(SELECT RFC FROM VARSIS LIMIT 1) AS EMPRESA_RFC, "
            "(SELECT CP FROM VARSIS LIMIT 1) AS EMPRESA_CP, "
            "(SELECT Denominacion FROM VARSIS LIMIT 1) AS EMPRESA_DENOMINACION "
            "FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?"),
        {serie, folio, serie, folio, serie, folio, serie, folio, serie, folio, serie, folio, serie,
         folio, serie, folio});
    if (!n.ok()) {
        falla(error, QStringLiteral("No se pudo leer NOMINAS: ") + n.error());
        return std::nullopt;
    }
    if (!n.next()) {
        // Series and folio are joined without a separator, for example "A15".
        falla(error, QStringLiteral("No existe el recibo de nómina %1%2.").arg(serie).arg(folio));
        return std::nullopt;
    }
    if (n.integer("HAY_EMPRESA") == 0) {
        falla(error, QStringLiteral("No se pudieron leer los datos de la empresa (VARSIS). "));
        return std::nullopt;
    }

    ReciboNomina recibo;
    // The flag reflects the moment of the read and is not rechecked afterwards.
    recibo.tieneDatosElectronicos = n.integer("HAY_DATOS") != 0;
    recibo.rfc = n.text(QStringLiteral("RFC"));
    recibo.fechaPago = n.text(QStringLiteral("FECHAPAGO"));
    // With `revisaReceptor` false the reason is an empty string, so the check always passes.
    if (const QString motivo = revisaReceptor
                                   ? MotivoReceptorNoSellable(serie, folio, recibo.rfc,
                                                              n.text(QStringLiteral("NOMBRE")))
                                   : QString();
        !motivo.isEmpty()) {
        falla(error, motivo);
        return std::nullopt;
    }
    cfdi::Comprobante& c = recibo.comprobante;
    if (!serie.trimmed().isEmpty()) c.Serie = values::text(serie);
    c.Folio = QString::number(folio);
    const QDateTime fecha = n.dateTime(QStringLiteral("FECHA"));
    if (!fecha.isValid()) {
        falla(error, QStringLiteral("El recibo no tiene una fecha válida."));
        return std::nullopt;
    }
    c.Fecha = values::dateTime(fecha);
    // An empty stored currency becomes "MXN". The stored code is taken as it stands, with no
    // mapping of letter codes as Moneda33 does.
    c.Moneda = values::text(n.text(QStringLiteral("MONEDA")));
    if (c.Moneda.isEmpty()) c.Moneda = QStringLiteral("MXN");
    // The exchange rate is written only for a currency other than MXN, formatted with two
    // decimals.
    if (c.Moneda != QLatin1String("MXN"))
        c.TipoCambio =
            values::amount(n.decimal(QStringLiteral("TIPOCAMBIO")), values::kTwoDecimals);
    // Unlike the receiver's RFC, the place of issue goes through values::text, not
    // values::cleaned.
    c.LugarExpedicion = values::text(n.text("EMPRESA_CP"));

    // Related documents are read only when the flag equals exactly 1.
    if (n.integer(QStringLiteral("COMP_RELACIONADOS")) == 1 &&
        !leeRelacionados(db, serie, folio, c.cfdiRelacionados, error))
        return std::nullopt;

    const QString rfcEmpresa = n.text("EMPRESA_RFC");
    c.emisor.Rfc = values::text(rfcEmpresa);
    // The issuer's name in capitals, the same in the XML and in the original string.
    c.emisor.Nombre = values::text(n.text("EMPRESA_DENOMINACION")).toUpper();
    // The regime is taken as the leading code of the stored REGIMEN text.
    c.emisor.RegimenFiscal = values::leadingCode(n.text(QStringLiteral("REGIMEN")));

    c.receptor.Rfc = values::cleaned(n.text(QStringLiteral("RFC")));
    c.receptor.Nombre = values::text(n.text(QStringLiteral("NOMBRE")));
    c.receptor.DomicilioFiscalReceptor = values::text(n.text(QStringLiteral("CP")));

    if (!leeConceptos(db, serie, folio, c.conceptos, error)) return std::nullopt;

    // The cursor passed on still holds the HAY_ columns, which CargaNomina12 uses to skip empty
    // tables.
    auto nomina = CargaNomina12(db, n, serie, folio, rfcEmpresa, error);
    if (!nomina) return std::nullopt;
    // A blank key would be written as Clave="", which the SAT's schema refuses.
    if (const QString motivo =
            revisaReceptor ? MotivoOtroPagoSinClave(*nomina, serie, folio) : QString();
        !motivo.isEmpty()) {
        falla(error, motivo);
        return std::nullopt;
    }
    // The complement is moved in before the totals are summed, because SumaTotalesComprobante
    // reads them from the complement.
    c.complemento.nomina = std::move(*nomina);
    // The document's amounts follow the complement's totals, so every rendering of the receipt
    // (XML, original string, QR, print) shows the same figures.
    SumaTotalesComprobante(c);
    return recibo;
}

}  // namespace cfdi
