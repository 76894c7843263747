// The ordered schema steps of the main window's load.
#include "schema/ActualizaBaseDatosEmpresa.h"

#include "platform/Prompt.h"
#include "schema/ActualizaCertificadoClaFiel.h"
#include "schema/ActualizaEstructuraBD.h"
#include "schema/ActualizaRegimenSucursales.h"
#include "schema/ActualizaTablaUsuarios.h"
#include "schema/ActualizaTablasCFDI33.h"
#include "schema/AmpliaMaximosComprobante.h"
#include "schema/AnchaPasswordsEmpresa.h"
#include "schema/ActualizaTipoDocumentoClaFiel.h"
#include "schema/AgregaColumnas40.h"
#include "schema/CreaTablaCancelacion.h"
#include "schema/CreaTablaTrabajadores.h"
#include "schema/CreaTablasCFDI33.h"
#include "schema/CreaTablasCatalogos40.h"
#include "schema/CreaTablasCatalogosNomina.h"
#include "schema/CreaTablasComercioExterior.h"
#include "schema/CreaTablasConsultaCancelacion.h"
#include "schema/CreaTablasMultiPac.h"
#include "schema/CreaTablasTemporales.h"
#include "schema/DepuraTablasConsultaCancelacion.h"
#include "schema/IndicesSerieFolio.h"
#include "schema/IndiceUnicoUuid.h"
#include "schema/MarcaCancelacionSinRespuesta.h"

namespace schema {

namespace {
void run(const std::function<void()>& hook) {
    if (hook) hook();
}
}  // namespace

void ActualizaBaseDatosEmpresa(platform::db::Connection& db, const LoadHooks& hooks) {
    CreaTablaTrabajadores(db);
    ActualizaEstructuraBD(db);
    CreaTablasTemporales(db);
    run(hooks.loadCompanyRow);
    CreaTablasCFDI33(db);
    ActualizaTablasCFDI33(db);
    AmpliaMaximosComprobante(db);
    AnchaPasswordsEmpresa(db);
    // Only the foreign-trade step's failures lead to this box.
    if (CreaTablasComercioExterior(db))
        platform::prompt().message(kForeignTradeFailed, QStringLiteral("VELSARIO"),
                                   platform::Icon::Critical, platform::Buttons::Ok);
    run(hooks.showCompany);
    run(hooks.ReportaActualizacion);
    run(hooks.AsignaFormatoCliente);
    // The PAC refreshes fill the tables this step makes.
    CreaTablasMultiPac(db);
    run(hooks.ActualizaListaPacs);
    run(hooks.ActualizaUrlsPacs);
    CreaTablasCatalogosNomina(db);
    run(hooks.ActualizaUsuariosPacs);
    DepuraTablasConsultaCancelacion(db);
    CreaTablasConsultaCancelacion(db);
    CreaTablaCancelacion(db);
    AgregaMarcaCancelacionSinRespuesta(db);
    CreaTablasCatalogos40(db);
    ActualizaTablaUsuarios(db);
    AgregaColumnas40(db);
    ActualizaTipoDocumentoClaFiel(db);
    // The series' files are named relative to the data folder unless the shell says otherwise.
    ActualizaCertificadoClaFiel(
        db, hooks.programFolder.isEmpty() ? db.dataFolder() : hooks.programFolder);
    ActualizaRegimenSucursales(db);
    CreaIndicesSerieFolio(db);
    CreaIndiceUnicoUuid(db);
    run(hooks.VerificaCatalogos40);
    run(hooks.VerificaDenominacion);
}

}  // namespace schema
