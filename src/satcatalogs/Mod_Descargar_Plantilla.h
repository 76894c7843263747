// The start-up reminders that send a new company to the CFDI 4.0 catalogue import and to the
// company data window, and the address of the catalogue template workbook.
#pragma once

#include <QUrl>
#include <functional>

#include "platform/Db.h"

namespace Mod_Descargar_Plantilla {

// Opens a window by its registered name; empty: shell::Ventanas::abre at once.
using Abridor = std::function<void(const QString& ventana)>;

// When CAT_EXPORTACION has no row: the warning, then the catalogue import window for a user
// holding its menu entry's right. A failing query ends it silently.
void VerificaCatalogos40(platform::db::Connection& db, const Abridor& abre = {});

// Reloads the user's rights; when VARSIS's first row has an empty DENOMINACION: the warning,
// then the company data window for a user holding its toolbar right, and false. True otherwise
// (no row, a name, blanks, or a failing query).
bool VerificaDenominacion(platform::db::Connection& db, const Abridor& abre = {});

// The template workbook's address on the host of the setting `PlantillaCatalogosServidor`;
// invalid when the setting is empty.
QUrl DireccionPlantilla();
// `ruta` on the host of that setting; invalid when the setting is empty.
QUrl DireccionEnServidorPlantillas(const QString& ruta);
inline constexpr const char* kAjustePlantilla = "PlantillaCatalogosServidor";

}  // namespace Mod_Descargar_Plantilla
