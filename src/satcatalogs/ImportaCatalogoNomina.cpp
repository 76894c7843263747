/*
 * Defines the payroll catalogues that the shared workbook import knows, and runs their import.
 * Each entry pairs a sheet-to-column mapping with the headers the column check demands and the
 * title of the empty-sheet box. The list is built once and looked up by exact name.
 * ImportaCatalogoNomina chains the shared steps (file, provider, sheets, columns, read) and writes
 * the table only once the workbook is closed. The reader and the writer can also be called on
 * their own, and each resolves the name again through the same list.
 */
#include "satcatalogs/ImportaCatalogoNomina.h"

#include "satcatalogs/Mod_Tablas_Catalogos_33.h"

namespace Mod_Catalogos_Nomina {

using satcatalogs::Catalogo;
using satcatalogs::Columna;
using satcatalogs::Escritura;
using satcatalogs::Lectura;

namespace {

// Box titles: VELSARIO for the checks and most empty-sheet boxes, TOLVEXCFDI only for the
// postal-code catalogue's empty-sheet box.
const QString kVelsario = QStringLiteral("VELSARIO");
const QString kTolvex = QStringLiteral("TOLVEXCFDI");

// A column copied as the cell holds it and written as text; `compara` puts it in the repeat check.
Columna tal(const char* encabezado, const char* columna, bool compara = false) {
    return {QLatin1String(encabezado),
            QLatin1String(columna),
            Lectura::Crudo,
            Escritura::Texto,
            {},
            compara};
}
// A key column written zero-filled to the mask's width ("000": 7 -> "007"); unlike tal, it joins
// the repeat check unless told otherwise.
Columna clave(const char* encabezado, const char* columna, const char* mascara,
              bool compara = true) {
    return {QLatin1String(encabezado), QLatin1String(columna), Lectura::Crudo,
            Escritura::Clave,          QLatin1String(mascara), compara};
}
// The sheet's Descripcion header, passed through the normaliser, kept out of the repeat check and
// written into `columna`.
Columna limpia(const char* columna) {
    return {QStringLiteral("Descripcion"),
            QLatin1String(columna),
            Lectura::Limpio,
            Escritura::Texto,
            {},
            false};
}

// One sheet, named c_ plus the catalogue's name ("Banco" -> "c_Banco"); `fijas` are the headers
// the column check demands, and when left empty the import asks the CAT_ table for its columns
// instead.
CatalogoNomina de(const char* nombre, const char* tabla, std::vector<Columna> columnas,
                  QStringList fijas = {}) {
    const QString n = QLatin1String(nombre);
    return {Catalogo{n, {QStringLiteral("c_") + n}, QLatin1String(tabla), std::move(columnas)},
            std::move(fijas), kVelsario};
}

// A CAT_ table of key and description; its required columns are the table's.
CatalogoNomina sat(const char* nombre, const char* llave, const char* mascara = nullptr) {
    // "TipoHoras" -> CAT_TIPOHORAS, the same table the import reads its required columns from, so
    // every column of that table must appear as a header; the byte array keeps the Latin-1 text
    // alive while de copies it.
    const QString tabla = QStringLiteral("CAT_") + QString::fromLatin1(nombre).toUpper();
    const QByteArray t = tabla.toLatin1();
    return de(
        nombre, t.constData(),
        {mascara ? clave(llave, llave, mascara) : tal(llave, llave, true), limpia("DESCRIPCION")});
}

// A payroll table whose SAT key goes into TIPO and CLAVE.
CatalogoNomina tipoYClave(const char* nombre, const char* tabla, const char* llave) {
    // The one SAT key fills two columns: TIPO, which the repeat check ignores, and CLAVE, which
    // drives it; both are zero-filled to three digits.
    return de(
        nombre, tabla,
        {clave(llave, "TIPO", "000", false), clave(llave, "CLAVE", "000"), limpia("CONCEPTO")},
        {QLatin1String(llave), QStringLiteral("DESCRIPCION")});
}

// Without a mask the key stays as the cell holds it but is still compared for repeats.
CatalogoNomina claveDescripcion(const char* nombre, const char* tabla, const char* llave,
                                const char* mascara) {
    return de(nombre, tabla,
              {mascara ? clave(llave, "CLAVE", mascara) : tal(llave, "CLAVE", true),
               limpia("DESCRIPCION")},
              {QLatin1String(llave), QStringLiteral("DESCRIPCION")});
}

std::vector<CatalogoNomina> construye() {
    std::vector<CatalogoNomina> c;
    // The description header becomes the short name and the legal name goes to NOMBRE, so the
    // three headers are required explicitly rather than taken from a table.
    c.push_back(de("Banco", "BANCOS",
                   {clave("C_BANCO", "CLAVE", "000"), limpia("NOMBRECORTO"),
                    tal("NOMBREORAZONSOCIAL", "NOMBRE")},
                   {"C_BANCO", "DESCRIPCION", "NOMBREORAZONSOCIAL"}));
    // The mask "00000" turns a cell of 1000 into "01000".
    CatalogoNomina cp =
        de("CodigoPostal", "CAT_CODIGOPOSTAL",
           {clave("C_CODIGOPOSTAL", "C_CODIGOPOSTAL", "00000"), tal("C_ESTADO", "C_ESTADO", true),
            tal("C_MUNICIPIO", "C_MUNICIPIO", true), tal("C_LOCALIDAD", "C_LOCALIDAD", true)});
    // Two parts read in order into one table; when either part has no rows, the whole read fails.
    cp.catalogo.hojas = {QStringLiteral("c_CodigoPostal_Parte_1"),
                         QStringLiteral("c_CodigoPostal_Parte_2")};
    cp.tituloVacio = kTolvex;
    c.push_back(cp);
    // C_PAIS is normalised like a description and C_DESCRIPCION is not compared, so repeats are
    // judged on C_ESTADO alone.
    c.push_back(de("Estados", "CAT_ESTADOS",
                   {tal("C_ESTADO", "C_ESTADO", true),
                    {QStringLiteral("C_PAIS"),
                     QStringLiteral("C_PAIS"),
                     Lectura::Limpio,
                     Escritura::Texto,
                     {},
                     false},
                    tal("C_DESCRIPCION", "C_DESCRIPCION")}));
    c.push_back(sat("OrigenRecurso", "C_ORIGENRECURSO"));
    c.push_back(sat("PeriodicidadPago", "C_PERIODICIDADPAGO", "00"));
    c.push_back(sat("RegimenFiscal", "C_REGIMENFISCAL", "000"));
    c.push_back(sat("TipoContrato", "C_TIPOCONTRATO", "00"));
    c.push_back(tipoYClave("TipoDeduccion", "TIPODEDUCCION", "C_TIPODEDUCCION"));
    c.push_back(sat("TipoHoras", "C_TIPOHORAS", "00"));
    c.push_back(claveDescripcion("TipoIncapacidad", "TIPOINCAPACIDAD", "C_TIPOINCAPACIDAD", "00"));
    c.push_back(sat("TipoJornada", "C_TIPOJORNADA", "00"));
    c.push_back(sat("TipoNomina", "C_TIPONOMINA"));
    c.push_back(claveDescripcion("TipoOtroPago", "TIPOOTROPAGO", "C_TIPOOTROPAGO", "000"));
    c.push_back(tipoYClave("TipoPercepcion", "TIPOPERCEPCION", "C_TIPOPERCEPCION"));
    c.push_back(claveDescripcion("TipoRegimen", "REGIMENDECONTRATACION", "C_TIPOREGIMEN", "00"));
    // No mask here, so CLAVE stays as read.
    c.push_back(claveDescripcion("RiesgoPuesto", "RIESGOPUESTO", "C_RIESGOPUESTO", nullptr));
    return c;
}

}  // namespace

const std::vector<CatalogoNomina>& CatalogosNomina() {
    // Built on the first call and never changed afterwards, so the pointers BuscaCatalogoNomina
    // hands out stay valid for the program's life.
    static const std::vector<CatalogoNomina> c = construye();
    return c;
}

const QStringList& ListaCatalogosNomina() {
    static const QStringList l = [] {
        QStringList r;
        // Names in construction order.
        for (const auto& c : CatalogosNomina()) r << c.catalogo.nombre;
        return r;
    }();
    return l;
}

const CatalogoNomina* BuscaCatalogoNomina(const QString& nombre) {
    for (const auto& c : CatalogosNomina())
        if (c.catalogo.nombre == nombre) return &c;
    return nullptr;
}

bool LeeCatalogoNomina(platform::workbook::Workbook& libro, const QString& nombre,
                       platform::RowTable& tabla) {
    const CatalogoNomina* c = BuscaCatalogoNomina(nombre);
    if (!c) return false;
    bool leido = false;
    // Succeeds only when the reader succeeds and also reports every sheet read, so a read cut
    // short by an empty sheet fails here.
    return satcatalogs::pasos::leeHojas(libro, c->catalogo, Mod_Tablas_Catalogos_33::LimpiaTexto,
                                        tabla, &leido, c->tituloVacio) &&
           leido;
}

bool GuardaCatalogoNomina(platform::db::Connection& db, const QString& nombre,
                          const platform::RowTable& tabla) {
    const CatalogoNomina* c = BuscaCatalogoNomina(nombre);
    // An unknown name fails without a box.
    return c && satcatalogs::pasos::guardaTabla(db, c->catalogo, tabla);
}

bool ImportaCatalogoNomina(platform::db::Connection& db, const QString& rutaLibro,
                           const QString& nombre) {
    using namespace satcatalogs::pasos;
    const CatalogoNomina* c = BuscaCatalogoNomina(nombre);
    // An unknown name fails silently, before any file is touched.
    if (!c) return false;
    if (!existeArchivo(rutaLibro)) return false;
    platform::RowTable tabla;
    {
        auto libro =
            abreLibro(rutaLibro, QStringLiteral("No se encontró el proveedor de servicios"));
        if (!libro) return false;
        if (!hojasPresentes(*libro, c->catalogo.hojas, kVelsario,
                            QStringLiteral("No se encontró el Catálogo en el archivo Excel.")))
            return false;
        // Fixed headers are used when given; otherwise every column of CAT_ plus the upper-cased
        // name is required, and a missing table fails with its own box.
        QStringList requeridas = c->columnasFijas;
        if (requeridas.isEmpty()) {
            const auto deTabla = columnasTabla(db, QStringLiteral("CAT_") + nombre.toUpper());
            if (!deTabla) return false;
            requeridas = *deTabla;
        }
        if (!columnasPresentes(*libro, requeridas, kVelsario)) return false;
        if (!LeeCatalogoNomina(*libro, nombre, tabla)) return false;
    }  // the workbook is closed before the table is written
    return GuardaCatalogoNomina(db, nombre, tabla);
}

}  // namespace Mod_Catalogos_Nomina
