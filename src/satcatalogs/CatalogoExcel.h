// One catalogue import from a workbook, shared by the CFDI, foreign-trade, payroll and payment
// catalogue modules: the file, provider, sheet and column checks, the sheet reader into a row
// table, and the writer that replaces the table's rows in one transaction.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Db.h"
#include "platform/Prompt.h"
#include "platform/RowTable.h"
#include "platform/Workbook.h"

namespace satcatalogs {

// How a sheet column is read into the row table.
enum class Lectura {
    Crudo,       // the cell as the workbook holds it: a number stays a number
    Limpio,      // the cell's text through the module's normaliser, then trimmed
    Porcentaje,  // a variation percentage: fractions below 1 times 100, halves to even
};

// How a row-table value is written.
enum class Escritura {
    Texto,   // as text (a number in its plain notation)
    Clave,   // a whole number filled with leading zeros to the mask's width
    Numero,  // a bare number
};

struct Columna {
    QString encabezado;  // the sheet header read (matched case-blind)
    QString columna;     // the table column written
    Lectura lectura = Lectura::Crudo;
    Escritura escritura = Escritura::Texto;
    QString mascara;       // for Clave: "00", "000", ...
    bool compara = false;  // part of the repeat check
};

struct Catalogo {
    QString nombre;     // as the dispatch compares it, case included
    QStringList hojas;  // sheet names without "$", read in order into one table
    QString tabla;
    std::vector<Columna> columnas;
    QString tituloError = QStringLiteral("Importaciòn de Catálogo");
    bool sinRepetidos = true;  // false: every row is written, repeats included
};

// What differs between the modules that share the import.
struct Modulo {
    std::vector<Catalogo> catalogos;
    // The sheets the sheet check requires for a name (compared in upper case).
    std::function<QStringList(const QString& nombre)> hojasRequeridas;
    // The text normaliser of the cleaned columns; throws std::overflow_error on a too long text.
    std::function<QString(const QString&)> limpia;
};

// Checks, reads and writes one catalogue; shows the module's boxes and returns whether the
// table was replaced. On any failure the table keeps its rows.
bool importaCatalogo(platform::db::Connection& db, const Modulo& modulo, const QString& ruta,
                     const QString& nombre);

// The steps, for the importers with their own reader or writer.
namespace pasos {

// The file check: a regular file at the name. A link or what is no regular file there (a pipe)
// is told in a box naming it, and `negado`, when given, says so; nothing there, or a folder,
// answers false without one.
bool existeArchivo(const QString& ruta, bool* negado = nullptr);
// The provider step: a path ending in S or X that opens as a workbook; otherwise the two
// provider boxes (the second one `sinProveedor`) and nullptr.
std::unique_ptr<platform::workbook::Workbook> abreLibro(
    const QString& ruta,
    const QString& sinProveedor = QStringLiteral("No se encontro el proveedor de servicios"),
    const QString& tituloSinProveedor = QStringLiteral("TOLVEXCFDI"));
// Whether every sheet is among the workbook's tables (case-blind unless `mayusculas` says
// otherwise); the box, naming the missing sheets, when not.
bool hojasPresentes(
    const platform::workbook::Workbook& libro, const QStringList& hojas,
    const QString& titulo = QStringLiteral("TOLVEXCFDI"),
    const QString& texto = QStringLiteral("No se encontró el Catalogo en el archivo Excel."),
    Qt::CaseSensitivity mayusculas = Qt::CaseInsensitive,
    platform::Icon icono = platform::Icon::Information);
// Whether every column of `columnas` is among the headers of some sheet (blanks around a
// header ignored; case-blind unless `mayusculas` says otherwise); a box titled `titulo` naming
// each missing column (and a header that looks like its misspelling), the provider's failure
// as a box.
bool columnasPresentes(
    platform::workbook::Workbook& libro, const QStringList& columnas,
    const QString& titulo = QStringLiteral("TOLVEXCFDI"),
    const QString& texto = QStringLiteral("El archivo Excel no tiene las columnas del Catálogo."),
    Qt::CaseSensitivity mayusculas = Qt::CaseInsensitive,
    platform::Icon icono = platform::Icon::Information);
// The table's columns in upper case; the box "No se encontró el Catálogo en la Base de Datos."
// and nullopt when the table does not exist.
std::optional<QStringList> columnasTabla(platform::db::Connection& db, const QString& tabla);

// Reads the catalogue's sheets into `tabla`; false after the reader's box. A sheet without data
// rows shows "No Existen registros " naming it and ends the read: a catalogue in parts is read
// only when every part has rows. A cell that cannot be read fails with its sheet, row and
// column. What the rows kept take (with the writer's copy of them) counts against the bound of
// the workbook's read, also while a later part is read; past it the read fails in words.
// `leido` tells whether every sheet was read.
bool leeHojas(platform::workbook::Workbook& libro, const Catalogo& catalogo,
              const std::function<QString(const QString&)>& limpia, platform::RowTable& tabla,
              bool* leido, const QString& tituloVacio = QStringLiteral("TOLVEXCFDI"));

// Replaces the table's rows with `tabla`'s in one transaction: every value is checked against
// its column first, repeats are dropped in memory. False after an error box, shown once the
// transaction has been rolled back.
bool guardaTabla(platform::db::Connection& db, const Catalogo& catalogo,
                 const platform::RowTable& tabla);

// A value checked against its column as the database declares it, which SQLite alone would not
// refuse: a text within the column's width, a number (a cell's number or a text in the plain
// notation) that fits a decimal column, a whole number for an integer one. The value to bind,
// or nullopt with the reason in `razon` ("\"12a\" no es un número."); `llave` receives the
// value's text as it is compared (a number in its canonical form).
std::optional<platform::db::Param> valorDeColumna(const platform::db::ColumnInfo& columna,
                                                  const QVariant& valor, QString* razon,
                                                  QString* llave = nullptr);

// A whole number with at least the mask's digits ("00": 1 -> "01"); other text as it is.
QString conMascara(const QVariant& valor, const QString& mascara);
// The percentage form of a cell; nullopt when it is not a number or beyond 16 bits.
std::optional<int> porcentaje(const platform::workbook::Cell& celda);

}  // namespace pasos

}  // namespace satcatalogs
