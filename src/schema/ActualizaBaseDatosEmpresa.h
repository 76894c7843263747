// The schema side of the main window's load: every upgrade step of the company database, in
// order, with the other subsystems' steps of the load as hooks.
#pragma once

#include <QString>
#include <functional>

#include "platform/Db.h"

namespace schema {

// What the load does besides the schema steps. The shell fills them; an empty hook is skipped.
struct LoadHooks {
    // Loads the chosen company's EMPRESAS row (RFC, name, application code).
    std::function<void()> loadCompanyRow;
    // Shows "Contribuyente: " and the company name in the status bar.
    std::function<void()> showCompany;
    std::function<void()> ReportaActualizacion;
    std::function<void()> AsignaFormatoCliente;
    std::function<void()> ActualizaListaPacs;
    std::function<void()> ActualizaUrlsPacs;
    std::function<void()> ActualizaUsuariosPacs;
    std::function<void()> VerificaCatalogos40;
    std::function<void()> VerificaDenominacion;
    // Where the series' certificate files are; empty: the connection's data folder.
    QString programFolder;
};

// The box shown when a statement of the foreign-trade step failed.
inline const QString kForeignTradeFailed =
    QStringLiteral("Hubo un error al crear el AlterTable, Consulte con Soporte Tenico por favor");

// Runs on the company database the connection is using (the caller has switched to it). No
// failure stops the run: each step reports its own, and the load goes on.
void ActualizaBaseDatosEmpresa(platform::db::Connection& db, const LoadHooks& hooks);

}  // namespace schema
