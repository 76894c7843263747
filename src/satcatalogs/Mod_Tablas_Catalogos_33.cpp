/*
 * Describes the 21 CFDI catalogues as satcatalogs::Modulo data and hands each import to
 * satcatalogs::importaCatalogo. The helpers crudo, clave, numero and limpio fill a Columna: sheet
 * header, table column, read mode, write mode, mask and compare flag. de turns a catalogue name
 * into its sheet and table, and construye assembles the list once behind Modulo's static.
 * LimpiaTexto is the module's cleaner and is also passed to the reader by Mod_Pagos_33.
 */
#include "satcatalogs/Mod_Tablas_Catalogos_33.h"

#include <stdexcept>

namespace Mod_Tablas_Catalogos_33 {

using satcatalogs::Catalogo;
using satcatalogs::Columna;
using satcatalogs::Escritura;
using satcatalogs::Lectura;

// Works in three passes: trim blanks, map or drop each character, then collapse runs of blanks and
// trim again. The second trim matters: a leading control character followed by a blank survives
// the first trim, is dropped in the map, and leaves a blank in front that only the last trim
// removes.
QString LimpiaTexto(const QString& texto) {
    QString s = texto;
    while (s.startsWith(QLatin1Char(' '))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
    QString r;
    r.reserve(s.size());
    for (const QChar ch : s) {
        // The first group of code points is dropped. Each following group folds to the one letter
        // appended, and any other character is copied unchanged.
        switch (ch.unicode()) {
            case 0x0D:
            case 0x09:
            case 0x0B:
            case 0xF8:
            case 0x08:
            case 0x60:
            case 0x0A:
            case 0x27:
            case 0xB4:
            case 0x2019:
            case 0x201C:
            case 0x201D:
                break;  // deleted
            case 0xC1:
            case 0xC0:
                r += QLatin1Char('A');
                break;
            case 0xC9:
            case 0xC8:
                r += QLatin1Char('E');
                break;
            case 0xCD:
            case 0xCC:
                r += QLatin1Char('I');
                break;
            case 0xD3:
            case 0xD2:
                r += QLatin1Char('O');
                break;
            case 0xDA:
            case 0xD9:
                r += QLatin1Char('U');
                break;
            case 0xB0:
            case 0xBA:
                r += QLatin1Char('o');
                break;
            case 0xAA:
                r += QLatin1Char('a');
                break;
            default:
                r += ch;
        }
    }
    // The limit is checked after removals but before blanks collapse. So 32,766 characters pass
    // and 32,767 throw, even when doubled blanks would later shrink the text.
    if (r.size() > 32766) throw std::overflow_error("LimpiaTexto: texto demasiado largo");
    QString out;
    out.reserve(r.size());
    for (const QChar ch : r)
        if (!(ch == QLatin1Char(' ') && out.endsWith(QLatin1Char(' ')))) out += ch;
    while (out.startsWith(QLatin1Char(' '))) out.remove(0, 1);
    while (out.endsWith(QLatin1Char(' '))) out.chop(1);
    return out;
}

namespace {

// A raw text column whose compare flag stays off unless asked for.
Columna crudo(const char* encabezado, const char* columna, bool compara = false) {
    return {QLatin1String(encabezado),
            QLatin1String(columna),
            Lectura::Crudo,
            Escritura::Texto,
            {},
            compara};
}
// A raw-read key written through its mask, such as "00000" for postal codes.
Columna clave(const char* encabezado, const char* columna, const char* mascara, bool compara) {
    return {QLatin1String(encabezado), QLatin1String(columna), Lectura::Crudo,
            Escritura::Clave,          QLatin1String(mascara), compara};
}
// Reads raw unless told otherwise; Moneda's variation uses Lectura::Porcentaje.
Columna numero(const char* encabezado, const char* columna, Lectura l = Lectura::Crudo,
               bool compara = false) {
    return {QLatin1String(encabezado), QLatin1String(columna), l, Escritura::Numero, {}, compara};
}
Columna limpio(const char* encabezado, const char* columna, bool compara = false) {
    return {QLatin1String(encabezado),
            QLatin1String(columna),
            Lectura::Limpio,
            Escritura::Texto,
            {},
            compara};
}

// A catalogue on one sheet "c_" + name, table "CAT_" + NAME.
Catalogo de(const char* nombre, std::vector<Columna> columnas) {
    // Example: "ClaveProdServ" gives sheet "c_ClaveProdServ" and table "CAT_CLAVEPRODSERV", while
    // the catalogue name keeps its case.
    const QString n = QLatin1String(nombre);
    return {
        n, {QStringLiteral("c_") + n}, QStringLiteral("CAT_") + n.toUpper(), std::move(columnas)};
}
// A key column compared, plus its description.
Catalogo conDescripcion(const char* nombre, const char* columnaClave,
                        const char* mascara = nullptr) {
    // With a mask the key is written as a masked key, without one as raw text. Either way the key
    // is compared and the description is not.
    return de(nombre, {mascara ? clave(columnaClave, columnaClave, mascara, true)
                               : crudo(columnaClave, columnaClave, true),
                       limpio("Descripcion", "DESCRIPCION")});
}

satcatalogs::Modulo construye() {
    satcatalogs::Modulo m;
    auto& c = m.catalogos;
    c.push_back(de("Aduana", {clave("c_aduana", "C_ADUANA", "00", true),
                              limpio("Descripcion", "DESCRIPCION")}));
    // Product keys are judged by key: distinct SAT keys may share a description.
    Catalogo prodServ =
        de("ClaveProdServ", {clave("C_CLAVEPRODSERV", "C_CLAVEPRODSERV", "00000000", true),
                             limpio("Descripcion", "DESCRIPCION")});
    // Only this catalogue sets its own error title.
    prodServ.tituloError = QStringLiteral("Importación de Catálogo");
    c.push_back(prodServ);
    c.push_back(de("ClaveUnidad",
                   {crudo("C_CLAVEUNIDAD", "C_CLAVEUNIDAD", true), limpio("Nombre", "NOMBRE")}));
    Catalogo cp = de("CodigoPostal", {clave("C_CODIGOPOSTAL", "C_CODIGOPOSTAL", "00000", true),
                                      crudo("C_ESTADO", "C_ESTADO", true),
                                      crudo("C_MUNICIPIO", "C_MUNICIPIO", true),
                                      crudo("C_LOCALIDAD", "C_LOCALIDAD", true)});
    // Replaces the single sheet that de gave, because this table spans two sheets; it must agree
    // with hojasRequeridas below.
    cp.hojas = {QStringLiteral("c_CodigoPostal_Parte_1"), QStringLiteral("c_CodigoPostal_Parte_2")};
    c.push_back(cp);
    c.push_back(conDescripcion("FormaPago", "C_FORMAPAGO", "00"));
    c.push_back(de("Impuesto", {clave("C_IMPUESTO", "C_IMPUESTO", "000", true),
                                limpio("Descripcion", "DESCRIPCION", true)}));
    c.push_back(conDescripcion("MetodoPago", "C_METODOPAGO"));
    c.push_back(
        de("Moneda", {crudo("C_MONEDA", "C_MONEDA", true), limpio("Descripcion", "DESCRIPCION"),
                      numero("DECIMALES", "DECIMALES"),
                      numero("PORCENTAJEVARIACION", "PORCENTAJEVARIACION", Lectura::Porcentaje)}));
    c.push_back(
        de("NumPedimentoAduana",
           {clave("c_aduana", "C_ADUANA", "00", true), clave("PATENTE", "PATENTE", "0000", true),
            crudo("Ejercicio", "EJERCICIO", true), clave("cantidad", "CANTIDAD", "000000", true)}));
    c.push_back(conDescripcion("Pais", "C_PAIS"));
    c.push_back(de("PatenteAduanal", {crudo("C_PATENTEADUANAL", "C_PATENTEADUANAL", true)}));
    c.push_back(conDescripcion("RegimenFiscal", "C_REGIMENFISCAL"));
    c.push_back(
        de("TasaOCuota",
           {crudo("RANGOOFIJO", "RANGOOFIJO", true),
            crudo("C_TASAOCUOTA_VALORMINIMO", "C_TASAOCUOTA_VALORMINIMO", true),
            numero("C_TASAOCUOTA_VALORMAXIMO", "C_TASAOCUOTA_VALORMAXIMO", Lectura::Crudo, true),
            crudo("impuesto", "IMPUESTO", true), crudo("FACTOR", "FACTOR", true),
            crudo("TRASLADO", "TRASLADO", true), crudo("RETENCION", "RETENCION", true)}));
    c.push_back(de("TipoDeComprobante",
                   {crudo("C_TIPODECOMPROBANTE", "C_TIPODECOMPROBANTE", true),
                    limpio("Descripcion", "DESCRIPCION"), crudo("VALORMAXIMO", "VALORMAXIMO"),
                    crudo("VALORMAXIMONDS", "VALORMAXIMONDS")}));
    c.push_back(de("TipoFactor", {crudo("C_TIPOFACTOR", "C_TIPOFACTOR", true)}));
    c.push_back(conDescripcion("TipoRelacion", "C_TIPORELACION", "00"));
    c.push_back(
        de("UsoCFDI", {crudo("C_USOCFDI", "C_USOCFDI", true), limpio("Descripcion", "DESCRIPCION"),
                       limpio("C_REGIMENFISCALRECEPTOR", "C_REGIMENFISCALRECEPTOR")}));
    c.push_back(conDescripcion("Exportacion", "C_EXPORTACION", "00"));
    c.push_back(conDescripcion("Periodicidad", "C_PERIODICIDAD", "00"));
    c.push_back(conDescripcion("Meses", "C_MESES", "00"));
    // The sheet header "C_ObjetoImp" differs in case from the table column "C_OBJETOIMP".
    c.push_back(de("ObjetoImp", {crudo("C_ObjetoImp", "C_OBJETOIMP", true),
                                 limpio("Descripcion", "DESCRIPCION")}));

    // The name is upper-cased only for the test; the sheet names are built from the name as given.
    // So "codigopostal" would ask for "c_codigopostal_Parte_1" and "c_codigopostal_Parte_2".
    m.hojasRequeridas = [](const QString& nombre) {
        if (nombre.toUpper() == QLatin1String("CODIGOPOSTAL"))
            return QStringList{QStringLiteral("c_") + nombre + QStringLiteral("_Parte_1"),
                               QStringLiteral("c_") + nombre + QStringLiteral("_Parte_2")};
        return QStringList{QStringLiteral("c_") + nombre};
    };
    m.limpia = LimpiaTexto;
    return m;
}

}  // namespace

const satcatalogs::Modulo& Modulo() {
    // A function-local static, built on the first call and then shared by every import.
    static const satcatalogs::Modulo m = construye();
    return m;
}

bool ImportaCatalogo33(platform::db::Connection& db, const QString& rutaLibro,
                       const QString& nombre) {
    return satcatalogs::importaCatalogo(db, Modulo(), rutaLibro, nombre);
}

}  // namespace Mod_Tablas_Catalogos_33
