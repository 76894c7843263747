// Which importer the CFDI catalogue windows hand a catalogue name to, and their lists.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/Db.h"

namespace satcatalogs {

enum class Importador {
    Catalogo33,  // Mod_Tablas_Catalogos_33::ImportaCatalogo33
    Pagos,       // Mod_Pagos_33::ImportaCatalogoPagos
    Ninguno,     // no importer: the catalogue counts as not imported
    CE,          // Mod_Tablas_Complemento_CE::ImportaCatalogoCE
};

// The CFDI 4.0 window's routing: names compared exactly, case included; an unknown name goes
// to the foreign-trade importer.
Importador RutaCatalogo40(const QString& nombre);
// The CFDI 3.3 window's routing (17 CFDI names; no name is left without importer).
Importador RutaCatalogo33(const QString& nombre);

// Calls the importer with the workbook's path and the name; false for Ninguno.
bool ImportaPorRuta(platform::db::Connection& db, Importador importador, const QString& rutaLibro,
                    const QString& nombre);

// The catalogue lists of the two windows, in their order.
const QStringList& ListaCatalogos40();
const QStringList& ListaCatalogos33();

}  // namespace satcatalogs
