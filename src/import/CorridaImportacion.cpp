// The run state of a payroll workbook import and the checks of its two sheets.
#include "import/CorridaImportacion.h"

#include "import/CargaHoja.h"
#include "import/ColumnasImportacion.h"
#include "platform/Prompt.h"
#include "satcatalogs/CatalogoExcel.h"
#include "shell/Session.h"

namespace import {

// Opens the workbook and checks `hoja` and its columns; the open workbook, or null after the
// check's boxes (none when the path names no file, or when an earlier check of the run found
// the workbook damaged and said so).
std::unique_ptr<platform::workbook::Workbook> CorridaImportacion::revisaHoja(
    const QString& ruta, const QString& hoja, const QStringList& columnas) {
    using namespace satcatalogs::pasos;
    if (libroDanado_) return nullptr;
    bool negado = false;
    if (!existeArchivo(ruta, &negado)) {
        // A link or a pipe at the name has been told; the run's other checks stay quiet.
        libroDanado_ = negado;
        return nullptr;
    }
    const QString titulo = shell::session().sAplicacion;
    const QChar ultima = ruta.back().toUpper();
    std::unique_ptr<platform::workbook::Workbook> libro;
    if (ultima == QLatin1Char('S') || ultima == QLatin1Char('X')) {
        QString error;
        libro = platform::workbook::Workbook::open(ruta, &error);
        if (!libro) {
            libroDanado_ = true;
            carga::muestraLibroIlegible(error);
            return nullptr;
        }
    } else {
        // Not a workbook by its name: the provider's two boxes.
        libro = abreLibro(ruta, QStringLiteral("No se encontro el proveedor de servicios"),
                          QStringLiteral("VELSARIO"));
        if (!libro) return nullptr;
    }
    if (!hojasPresentes(*libro, {hoja}, titulo,
                        QStringLiteral("No existe la hoja de NOMINA en el archivo"),
                        Qt::CaseSensitive, platform::Icon::None))
        return nullptr;
    QString error;
    libro->columns(&error);
    if (!error.isEmpty()) {
        libroDanado_ = true;
        carga::muestraLibroIlegible(error);
        return nullptr;
    }
    if (!columnasPresentes(*libro, columnas, titulo,
                           QStringLiteral("El archivo no contiene la estructura solicitada"),
                           Qt::CaseSensitive, platform::Icon::None))
        return nullptr;
    return libro;
}

CorridaImportacion::CorridaImportacion() { REGERRORES.dimension(137); }

void CorridaImportacion::IniciaCorrida() {
    totalregistros = totalduplicados = totalmalregistrados = totalregistrados = 0;
    Mensaje.clear();
    Entradas.clear();
    opi = 0;
    libroDanado_ = false;
}

void CorridaImportacion::AgregaEntrada(const QString& entrada) {
    Mensaje += entrada;
    // Each phrase ends in a comma, which only parts it from the next one in Mensaje.
    QString linea = entrada.trimmed();
    while (linea.endsWith(QLatin1Char(','))) linea = linea.chopped(1).trimmed();
    Entradas << linea;
}

const std::vector<int>& CorridaImportacion::banderasContadas() {
    static const std::vector<int> b = {4,  8,  11, 33, 35, 36, 37, 38, 42, 43, 44, 45,
                                       46, 47, 48, 50, 52, 53, 54, 55, 56, 57, 59, 61};
    return b;
}

void CorridaImportacion::ValidaHojaExporta(platform::db::Connection& db, const QString& ruta,
                                           const QString& sucursal, const QString& serie) {
    libroDanado_ = false;  // the first check of a run
    if (auto libro = revisaHoja(ruta, kHojaExporta, ColumnasExporta()))
        CargarDatos3(db, *libro, sucursal, serie);
}

void CorridaImportacion::ValidaHojaExporta2(platform::db::Connection& db, const QString& ruta) {
    if (auto libro = revisaHoja(ruta, kHojaExporta2, ColumnasExporta2())) CargarDatos4(db, *libro);
}

}  // namespace import
