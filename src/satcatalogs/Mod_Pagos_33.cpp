/*
 * Imports the payment-chain-type catalogue with the shared satcatalogs step functions instead of
 * the Modulo engine. Each step returns false at its first failure, the sheet is read into a
 * RowTable, and guardaTabla writes it using the static catalogue description.
 */
#include "satcatalogs/Mod_Pagos_33.h"

#include "satcatalogs/CatalogoExcel.h"
#include "satcatalogs/Mod_Tablas_Catalogos_33.h"

namespace Mod_Pagos_33 {

namespace {

const satcatalogs::Catalogo& TipoCadenaPago() {
    using satcatalogs::Columna;
    // Built on the first call and shared afterwards. The key is read raw, written through the "00"
    // mask and compared. The description is read through the cleaner and written as text.
    static const satcatalogs::Catalogo c{
        QStringLiteral("TipoCadenaPago"),
        {QStringLiteral("c_TipoCadenaPago")},
        QStringLiteral("CAT_TIPOCADENAPAGO"),
        {Columna{QStringLiteral("C_TIPOCADENA"), QStringLiteral("C_TIPOCADENA"),
                 satcatalogs::Lectura::Crudo, satcatalogs::Escritura::Clave, QStringLiteral("00"),
                 true},
         Columna{QStringLiteral("Descripcion"),
                 QStringLiteral("DESCRIPCION"),
                 satcatalogs::Lectura::Limpio,
                 satcatalogs::Escritura::Texto,
                 {},
                 false}}};
    return c;
}

}  // namespace

bool ImportaCatalogoPagos(platform::db::Connection& db, const QString& rutaLibro,
                          const QString& nombre) {
    using namespace satcatalogs::pasos;
    const satcatalogs::Catalogo& catalogo = TipoCadenaPago();
    if (!existeArchivo(rutaLibro)) return false;
    platform::RowTable tabla;
    {
        // The workbook lives only in this block, so it is destroyed before the table is written.
        auto libro = abreLibro(rutaLibro);
        if (!libro) return false;
        if (!hojasPresentes(*libro, catalogo.hojas)) return false;
        // The name only picks the table whose columns the workbook must hold.
        const auto columnas = columnasTabla(db, QStringLiteral("CAT_") + nombre.toUpper());
        if (!columnas) return false;
        if (!columnasPresentes(*libro, *columnas)) return false;
        bool leido = false;
        // Both the call and its `leido` flag must be true. A read that succeeds but leaves the
        // flag false also stops the import.
        if (!leeHojas(*libro, catalogo, Mod_Tablas_Catalogos_33::LimpiaTexto, tabla, &leido) ||
            !leido)
            return false;
    }
    return guardaTabla(db, catalogo, tabla);
}

}  // namespace Mod_Pagos_33
