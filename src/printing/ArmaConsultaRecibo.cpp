// The receipt's statement.
#include "printing/ArmaConsultaRecibo.h"

#include <QRegularExpression>

#include "cfdi/ObtenRfcProvCertif.h"

namespace printing {

Consulta ArmaConsultaRecibo(platform::db::Connection& db, const QString& serie, long long folio,
                            const QString& tablaEncabezado, const QString& tablaDetalle) {
    // The two table names are pasted into the text rather than bound, so each must be a plain
    // identifier: a letter or underscore, then letters, digits or underscores. "DETNOMINA" passes,
    // while "DET NOMINA" or "A;B" returns an empty Consulta with no values.
    static const QRegularExpression nombre(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!nombre.match(tablaEncabezado).hasMatch() || !nombre.match(tablaDetalle).hasMatch())
        return {};
    // The PAC's RFC feeds the stamp string below. When none is found, a default QString is bound
    // in its place, so the statement is still built.
    const QString rfcPac = cfdi::ObtenRfcProvCertif(db, serie, folio).value_or(QString());
    QString t;
    t += QStringLiteral(
        "SELECT B.SUCURSAL,B.FOLIO,B.SERIE,B.FECHA,B.TIPOCAMBIO,'N' AS TIPOCOMPROBANTE,B.COLONIA , "
        "B.CIUDAD, B.ESTADO, B.CP, B.RFC,  B.NOMBRE ");
    t += QStringLiteral(",B.DIRECCION,B.PAIS, B.SUBTOTAL, B.TOTALIMPUESTO ");
    t += QStringLiteral(",B.MONEDA ");
    // The length of the right-trimmed text, as the server measured it.
    t += QStringLiteral(
        ",B.PORCENTAJEIVA ,CASE WHEN LENGTH(RTRIM(B.DELEGACION))=0 THEN '' ELSE 'DELEG. ' || "
        "B.DELEGACION END AS DELEGACION ");
    t += QStringLiteral(",B.OBSERVACIONES, 'ADDENDA' AS ADDENDA ");
    t += QStringLiteral(
        ",B.TOTALSUELDOS,B.TOTALSEPARACIONINDEM,B.TOTALJUBILACIONRET,B.TOTALGRAVADOPERCEPCIONES,B."
        "TOTALEXENTOPERCEPCIONES,B.TOTALGRAVADODEDUCCIONES ");
    t += QStringLiteral(
        ",B.TOTALEXENTODEDUCCIONES,B.CONCEPTORETISR,B.MOTIVODESCUENTO,B.DESCUENTO,B.IMPORTERETISR,"
        "B.TOTALCONLETRA,B.METODOPAGO,B.LUGAREXPEDICION ");
    t += QStringLiteral(
        ",B.REGIMEN,B.NUMCTAPAG,B.REGISTROPATRONAL,B.NUMEMPLEADO,B.CURP,B.TIPOREGIMEN,B."
        "NUMSEGURIDADSOCIAL,B.TIPONOMINA,B.FECHAPAGO,B.FECHAINICIALPAGO ");
    t += QStringLiteral(
        ",B.FECHAFINALPAGO,B.NUMDIASPAGADOS,B.TOTALPERCEPCIONES,B.TOTALDEDUCCIONES,B."
        "TOTALOTROSPAGOS,B.CURPEMI,B.RFCPORIEMI,B.ORIRECEMI,B.MOREPREMI ");
    t += QStringLiteral(
        ",B.TOTALOTRASDEDUCCIONES,B.TOTALIMPRETENIDOS,B.DEPARTAMENTO,B.CLABE,B.BANCO,B."
        "FECHAINICIORELLABORAL,B.ANTIGUEDAD,B.PUESTO,B.TIPOCONTRATO ");
    t += QStringLiteral(
        ",B.SINDICALIZADO,B.TIPOJORNADA,B.PERIODICIDADPAGO,B.SALARIOBASECOTAPOR,B.RIESGOPUESTO,B."
        "SALARIODIARIOINTEGRADO,B.CLAVEENTFED,B.RFCLABORA ");
    // ANIONO joins the first four characters of ANIOAPROB as text, a slash and NOAPROB, so 1234
    // and 55 give "1234/55".
    t += QStringLiteral(
        ",B.PORCENTAJETIEMPO,B.USOCFDI,B.COMP_RELACIONADOS,A.IMGCBBPAC,A.SELLOSAT,A.UUID,A."
        "FECHATIMBRADO,A.ANIOAPROB,A.NOAPROB,(SUBSTR(CAST(A.ANIOAPROB AS "
        "TEXT),1,4)||'/'||A.NOAPROB) AS ANIONO ");
    t += QStringLiteral(
        ",A.SELLO,A.CERTIFICADO AS CERTI,A.CERTIFICADOSAT,A.NOCERTIFICADO AS CERTIFICADO ");
    // The server joins CADENATIMBRE from "||1.1|", the UUID, the stamp time, the bound PAC RFC,
    // the seal and the SAT certificate, closed by "||". This "?" is the first placeholder, so the
    // RFC comes first among the bound values.
    t += QStringLiteral(",'||1.1|' || A.UUID || '|' || A.FECHATIMBRADO || '|' || ? ");
    t += QStringLiteral(
        "|| '|' || A.SELLO || '|' || A.CERTIFICADOSAT || '||' AS CADENATIMBRE,A.CADENAORIG ");
    t += QStringLiteral(
        ",C.CANTIDAD,C.ARTICULO,C.DESCRIPCION AS "
        "DESCRIPCION,C.PRECIO,C.IMPUESTO,C.IMPORTE,B.TOTAL, C.UNIDAD,C.DESCUENTOART, ");
    t += QStringLiteral(
        " B.EXPORTACION AS EXPORTACION,B.REGIMENFISCALRECEPTOR AS "
        "REGIMENFISCALRECEPTOR,C.OBJETOIMP AS OBJETOIMP,B.VERSIONCFDI AS VERSIONCFDI,B.CANCELADA "
        "AS CANCELADA ");
    t += QStringLiteral("FROM  DATOSELECTRONICA AS A ");
    // Every join is inner: a receipt lacking its electronic data, every concept row, or a branch
    // listed in SUCURSALES returns no rows at all. D adds no column and only filters.
    t += QStringLiteral("INNER JOIN ") + tablaEncabezado +
         QStringLiteral(" AS B ON A.SERIE=B.SERIE AND A.FOLIO=B.FOLIO ");
    t += QStringLiteral("INNER JOIN ") + tablaDetalle +
         QStringLiteral(" AS C ON B.FOLIO=C.FOLIO AND B.SERIE=C.SERIE ");
    t += QStringLiteral("INNER JOIN SUCURSALES AS D ON D.SUCURSAL=B.SUCURSAL ");
    // The series is compared exactly as passed, untrimmed. PARTIDA keeps the concepts in their
    // entry order.
    t += QStringLiteral(" WHERE A.FOLIO=? AND A.SERIE=? ORDER BY C.PARTIDA");
    // The values follow the three placeholders in order: PAC RFC, folio, series.
    return {t, {rfcPac, folio, serie}};
}

}  // namespace printing
