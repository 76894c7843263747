// Import of the SAT's sixteen payroll catalogues from a catalogue workbook into BANCOS, the
// TIPO* tables, REGIMENDECONTRATACION, RIESGOPUESTO and nine CAT_ tables.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/Db.h"
#include "platform/RowTable.h"
#include "platform/Workbook.h"
#include "satcatalogs/CatalogoExcel.h"

namespace Mod_Catalogos_Nomina {

// One payroll catalogue: its reader and writer as data for the shared engine.
struct CatalogoNomina {
    satcatalogs::Catalogo catalogo;
    // The SAT sheet's column names the workbook must hold; empty: every column of the
    // catalogue's CAT_ table, read at each import.
    QStringList columnasFijas;
    // Title of "No Existen registros ".
    QString tituloVacio;
};

// The sixteen catalogues in the window's list order.
const std::vector<CatalogoNomina>& CatalogosNomina();
const QStringList& ListaCatalogosNomina();
// The catalogue of that exact name (case included), or nullptr.
const CatalogoNomina* BuscaCatalogoNomina(const QString& nombre);

// Checks the file, the provider, the sheet and the required columns, reads the sheet (reader)
// and replaces the table's rows in one transaction (writer). Shows its boxes; true when the
// table was replaced. A name that is none of the sixteen does nothing and gives false.
bool ImportaCatalogoNomina(platform::db::Connection& db, const QString& rutaLibro,
                           const QString& nombre);

// The reader and writer of a catalogue by its name; false when the name is unknown or the step
// failed (after its box).
bool LeeCatalogoNomina(platform::workbook::Workbook& libro, const QString& nombre,
                       platform::RowTable& tabla);
bool GuardaCatalogoNomina(platform::db::Connection& db, const QString& nombre,
                          const platform::RowTable& tabla);

}  // namespace Mod_Catalogos_Nomina
