/*
 * Describes the ten foreign-trade and address catalogues for the shared satcatalogs engine, shaped
 * like the CFDI module. col and desc build columns, de builds a catalogue with its duplicate rule,
 * construye assembles them once behind Modulo, and ImportaCatalogoCE passes one name to
 * satcatalogs::importaCatalogo. LimpiaTextoCE is the module's cleaner. Unlike LimpiaTexto it
 * replaces accents and quotes instead of removing them, and it counts apostrophes twice in its
 * length guard.
 */
#include "satcatalogs/Mod_Tablas_Complemento_CE.h"

#include <stdexcept>

namespace Mod_Tablas_Complemento_CE {

using satcatalogs::Catalogo;
using satcatalogs::Columna;
using satcatalogs::Escritura;
using satcatalogs::Lectura;

QString LimpiaTextoCE(const QString& texto) {
    QString s = texto;
    while (s.startsWith(QLatin1Char(' '))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
    QString r;
    r.reserve(s.size());
    // Counts every apostrophe written, so the length check can weigh each one twice.
    qsizetype apostrofes = 0;
    for (const QChar ch : s) {
        // The first group is dropped, the vowel and quote groups are replaced by the characters
        // appended, and anything else is copied.
        switch (ch.unicode()) {
            case 0x0D:
            case 0x0A:
            case 0x09:
            case 0x0B:
            case 0xF8:
            case 0x08:
            case 0x60:
                break;  // deleted
            case 0xC1:
            case 0xC0:
                r += QChar(0xE1);
                break;
            case 0xC9:
            case 0xC8:
                r += QChar(0xE9);
                break;
            case 0xCD:
            case 0xCC:
                r += QChar(0xED);
                break;
            case 0xD3:
            case 0xD2:
                r += QChar(0xF3);
                break;
            case 0xDA:
            case 0xD9:
                r += QChar(0xFA);
                break;
            case 0xB0:
            case 0xBA:
                r += QLatin1Char('o');
                break;
            case 0xAA:
                r += QLatin1Char('a');
                break;
            case 0x27:
            case 0xB4:
            case 0x2019:
                r += QLatin1Char('\'');
                ++apostrofes;
                break;
            case 0x201C:
            case 0x201D:
                r += QLatin1Char('"');
                break;
            default:
                r += ch;
        }
    }
    // Checked before blanks collapse. Example: 32,760 characters holding six apostrophes sum to
    // 32,766 and pass; with seven they reach 32,767 and throw.
    if (r.size() + apostrofes >= 32767)
        throw std::overflow_error("LimpiaTextoCE: texto demasiado largo");
    QString out;
    out.reserve(r.size());
    for (const QChar ch : r)
        if (!(ch == QLatin1Char(' ') && out.endsWith(QLatin1Char(' ')))) out += ch;
    while (out.startsWith(QLatin1Char(' '))) out.remove(0, 1);
    while (out.endsWith(QLatin1Char(' '))) out.chop(1);
    return out;
}

namespace {

// Header and table column share one name. A mask makes the column a masked key; without one it is
// plain text.
Columna col(const char* nombre, bool compara = false, const char* mascara = nullptr) {
    return {QLatin1String(nombre),
            QLatin1String(nombre),
            Lectura::Crudo,
            mascara ? Escritura::Clave : Escritura::Texto,
            mascara ? QLatin1String(mascara) : QString(),
            compara};
}
// A description: read through the cleaner, written as text and never compared.
Columna desc(const char* encabezado, const char* columna) {
    return {QLatin1String(encabezado),
            QLatin1String(columna),
            Lectura::Limpio,
            Escritura::Texto,
            {},
            false};
}

Catalogo de(const char* nombre, std::vector<Columna> columnas, bool sinRepetidos = true) {
    const QString n = QLatin1String(nombre);
    Catalogo c{
        n, {QStringLiteral("c_") + n}, QStringLiteral("CAT_") + n.toUpper(), std::move(columnas)};
    // sinRepetidos defaults to true; only Colonia, Localidad and Municipio turn it off.
    c.sinRepetidos = sinRepetidos;
    return c;
}

satcatalogs::Modulo construye() {
    satcatalogs::Modulo m;
    auto& c = m.catalogos;
    c.push_back(de("ClavePedimento",
                   {col("C_CLAVEPEDIMENTO", true), desc("C_DESCRIPCION", "C_DESCRIPCION")}));
    // Both keys are masked but neither is compared, and the rows come from three sheets set just
    // below.
    Catalogo colonia = de("Colonia",
                          {col("CLAVECOLONIA", false, "0000"), col("CLAVECP", false, "00000"),
                           desc("DESCOLONIA", "DESCOLONIA")},
                          false);
    colonia.hojas = {QStringLiteral("c_Colonia_Parte_1"), QStringLiteral("c_Colonia_Parte_2"),
                     QStringLiteral("c_Colonia_Parte_3")};
    c.push_back(colonia);
    c.push_back(de("Estados",
                   {col("C_ESTADO", true), col("C_PAIS"), desc("C_DESCRIPCION", "C_DESCRIPCION")}));
    c.push_back(
        de("FraccionArancelaria",
           {col("C_FRACCIONARANCELARIA", true, "00000000"), desc("C_DESCRIPCION", "C_DESCRIPCION"),
            col("C_CRITERIO"), col("C_UNIDAD", false, "00"), col("C_IMPUESTO"), col("C_EXP")}));
    c.push_back(de("INCOTERM", {col("C_INCOTERM", true), desc("Descripcion", "DESCRIPCION")}));
    c.push_back(de(
        "Localidad",
        {col("C_LOCALIDAD", false, "00"), col("C_ESTADO"), desc("C_DESCRIPCION", "C_DESCRIPCION")},
        false));
    c.push_back(de("MotivoTraslado",
                   {col("C_MOTIVOTRASLADO", true, "00"), desc("C_DESCRIPCION", "C_DESCRIPCION")}));
    c.push_back(de(
        "Municipio",
        {col("C_MUNICIPIO", false, "000"), col("C_ESTADO"), desc("C_DESCRIPCION", "C_DESCRIPCION")},
        false));
    c.push_back(de("TipoOperacion",
                   {col("C_TIPOOPERACION", true), desc("C_DESCRIPCION", "C_DESCRIPCION")}));
    c.push_back(
        de("UnidadAduana", {col("C_UNIDADMEDIDA", true), desc("C_DESCRIPCION", "C_DESCRIPCION")}));

    // Colonia's sheets are fixed names whatever the case of the name passed, while every other
    // sheet name is built from the name as given.
    m.hojasRequeridas = [](const QString& nombre) {
        if (nombre.toUpper() == QLatin1String("COLONIA"))
            return QStringList{QStringLiteral("c_Colonia_Parte_1"),
                               QStringLiteral("c_Colonia_Parte_2"),
                               QStringLiteral("c_Colonia_Parte_3")};
        return QStringList{QStringLiteral("c_") + nombre};
    };
    m.limpia = LimpiaTextoCE;
    return m;
}

}  // namespace

const satcatalogs::Modulo& Modulo() {
    static const satcatalogs::Modulo m = construye();
    return m;
}

bool ImportaCatalogoCE(platform::db::Connection& db, const QString& rutaLibro,
                       const QString& catalogo) {
    return satcatalogs::importaCatalogo(db, Modulo(), rutaLibro, catalogo);
}

}  // namespace Mod_Tablas_Complemento_CE
