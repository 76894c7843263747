// The ordered schema steps of the main window's load.
#include "schema/ActualizaBaseDatosEmpresa.h"

#include <QThread>

#include "platform/DbLock.h"
#include "platform/Prompt.h"
#include "schema/ActualizaCertificadoClaFiel.h"
#include "schema/ActualizaEstructuraBD.h"
#include "schema/ActualizaRegimenSucursales.h"
#include "schema/ActualizaTablaUsuarios.h"
#include "schema/ActualizaTablasCFDI33.h"
#include "schema/ActualizaTipoDocumentoClaFiel.h"
#include "schema/AgregaColumnas40.h"
#include "schema/AmpliaMaximosComprobante.h"
#include "schema/AnchaPasswordsEmpresa.h"
#include "schema/AnchaQuienDonde.h"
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
#include "schema/IndiceUnicoUuid.h"
#include "schema/IndicesSerieFolio.h"
#include "schema/MarcaCancelacionSinRespuesta.h"
#include "schema/SecretosEmpresa.h"

namespace schema {

namespace {

// How long a sign-in waits for another workstation's upgrade of the same database.
constexpr int kEsperaTurnoMs = 120000;

// The upgrade's turn: one workstation at a time runs the steps, in their order, so that two
// sign-ins never change one table at once. The other subsystems' hooks run outside it (they may
// ask the operator or a PAC's directory service).
class Turno {
public:
    explicit Turno(platform::db::Connection& db) : lock_(db, QStringLiteral("esquema")) { toma(); }
    void run(const std::function<void()>& hook) {
        if (!hook) return;
        lock_.unlock();
        hook();
        toma();
    }
    // Whether this session runs the steps. Not once the turn could not be taken with no holder
    // seen: another workstation may be running them unseen, and two at once fail each other's.
    bool pasos() const { return pasos_; }

private:
    void toma() {
        if (!pasos_) return;
        // A holder that never lets go (a box left open at its sign-in) does not keep this one
        // out for good: after the wait the steps run anyway, each checking what is due.
        for (int ms = 0; !lock_.tryLock() && lock_.heldElsewhere() && ms < kEsperaTurnoMs; ms += 50)
            QThread::msleep(50);
        if (lock_.isLocked() || lock_.heldElsewhere()) return;
        pasos_ = false;
        platform::prompt().message(
            QStringLiteral("No se actualizó la estructura de la base de datos desde esta sesión: "
                           "no se pudo tomar el turno de actualización (%1).")
                .arg(lock_.error()),
            QStringLiteral("VELSARIO"), platform::Icon::Warning, platform::Buttons::Ok);
    }
    platform::db::DatabaseLock lock_;
    bool pasos_ = true;
};

}  // namespace

void ActualizaBaseDatosEmpresa(platform::db::Connection& db, const LoadHooks& hooks) {
    // Before the turn: its box must not keep the other workstations waiting.
    const bool secretos = AdoptaClaveSecretos(db);
    Turno turno(db);
    const auto run = [&turno](const std::function<void()>& hook) { turno.run(hook); };
    // The steps run only in the turn; the hooks run all the same, as the load needs them.
    const auto paso = [&turno](const auto& step) {
        if (turno.pasos()) step();
    };
    paso([&] { CreaTablaTrabajadores(db); });
    paso([&] { ActualizaEstructuraBD(db); });
    paso([&] { CreaTablasTemporales(db); });
    run(hooks.loadCompanyRow);
    paso([&] {
        CreaTablasCFDI33(db);
        ActualizaTablasCFDI33(db);
        AmpliaMaximosComprobante(db);
        AnchaPasswordsEmpresa(db);
        // Only the foreign-trade step's failures lead to this box.
        if (CreaTablasComercioExterior(db))
            platform::prompt().message(kForeignTradeFailed, QStringLiteral("VELSARIO"),
                                       platform::Icon::Critical, platform::Buttons::Ok);
    });
    run(hooks.showCompany);
    run(hooks.ReportaActualizacion);
    run(hooks.AsignaFormatoCliente);
    // The PAC refreshes fill the tables this step makes.
    paso([&] { CreaTablasMultiPac(db); });
    run(hooks.ActualizaListaPacs);
    run(hooks.ActualizaUrlsPacs);
    paso([&] { CreaTablasCatalogosNomina(db); });
    run(hooks.ActualizaUsuariosPacs);
    paso([&] {
        DepuraTablasConsultaCancelacion(db);
        CreaTablasConsultaCancelacion(db);
        CreaTablaCancelacion(db);
        AgregaMarcaCancelacionSinRespuesta(db);
        CreaTablasCatalogos40(db);
        ActualizaTablaUsuarios(db);
        AgregaColumnas40(db);
        ActualizaTipoDocumentoClaFiel(db);
        // The series' files are named relative to the data folder unless the shell says
        // otherwise.
        ActualizaCertificadoClaFiel(
            db, hooks.programFolder.isEmpty() ? db.dataFolder() : hooks.programFolder);
        ActualizaRegimenSucursales(db);
        AnchaQuienDonde(db);
        CreaIndicesSerieFolio(db);
        CreaIndiceUnicoUuid(db);
        if (secretos) ResellaSecretosEmpresa(db);
    });
    run(hooks.VerificaCatalogos40);
    run(hooks.VerificaDenominacion);
}

}  // namespace schema
