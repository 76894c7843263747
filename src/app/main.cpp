// Starts the application: the prompt service, the windows the main window opens by name, and
// the sign-in window.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "cancellation/forms/RegistraCancelacion.h"
#include "catalogs/forms/FrmGridTrabajadores.h"
#include "catalogs/forms/frmGridCatalogo.h"
#include "catalogs/forms/frmGridFoliado.h"
#include "company/forms/brwusuarios.h"
#include "company/forms/frmEmpresasuc.h"
#include "company/forms/frmfoliacion.h"
#include "documents/forms/FrmEnvioAutomatico.h"
#include "documents/forms/Mail.h"
#include "documents/forms/frmDocumentos.h"
#include "documents/forms/frmEMailAutomatico.h"
#include "documents/forms/frmMail.h"
#include "import/forms/FrmMasivoLinea.h"
#include "import/forms/FrmMasivoPersonales.h"
#include "import/forms/frmImportacionDatos.h"
#include "maintenance/ModRegistroActualizacion.h"
#include "maintenance/forms/FrmActualizacion.h"
#include "maintenance/forms/RegistraMantenimiento.h"
#include "payroll/forms/FrmNomina.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/QtPrompt.h"
#include "printing/ImprimeReciboNomina.h"
#include "printing/forms/FrmVisorReporte.h"
#include "reports/forms/FRMREPORTES.h"
#include "reports/forms/frmReporteNomina.h"
#include "reports/forms/frmResultadoCancelaciones.h"
#include "satcatalogs/Mod_Descargar_Plantilla.h"
#include "satcatalogs/forms/AbreTrasCarga.h"
#include "satcatalogs/forms/frmImportaCatalogos33.h"
#include "satcatalogs/forms/frmImportaCatalogos40.h"
#include "satcatalogs/forms/frmImportacionCatNomina.h"
#include "shell/Servicios.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/ModEstandarSistema.h"
#include "shell/forms/frmSplash.h"
#include "stamping/DirectorioPacs.h"
#include "stamping/forms/ClsOnReadyStateHttp.h"
#include "stamping/forms/VentanasPac.h"

namespace {

// The windows of the other subsystems that the toolbar and its menus open; those that call up
// get `servicios`, which lives as long as the program.
void registraVentanas(const shell::Servicios& servicios) {
    using shell::Ventanas::Tipo;
    shell::Ventanas::registra(QStringLiteral("frmfoliacion"), Tipo::Hija,
                              [] { return frmfoliacion::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("FrmGridTrabajadores"), Tipo::Hija,
                              [] { return FrmGridTrabajadores::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("frmEmpresasuc"), Tipo::Hija,
                              [] { return frmEmpresasuc::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("brwusuarios"), Tipo::Hija,
                              [] { return brwusuarios::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("FrmNomina"), Tipo::Superior,
                              [&servicios] { return FrmNomina::Muestra(servicios); });
    shell::Ventanas::registra(QStringLiteral("frmImportaCatalogos40"), Tipo::Hija,
                              [] { return frmImportaCatalogos40::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("frmImportaCatalogos33"), Tipo::Hija,
                              [] { return frmImportaCatalogos33::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("frmImportacionCatNomina"), Tipo::Hija,
                              [] { return frmImportacionCatNomina::Muestra(); });
    stamping::forms::RegistraVentanasPac();

    using catalogs::Catalogo;
    const std::pair<const char*, Catalogo> listas[] = {
        {"frmGridRegimenDeContratacion", Catalogo::RegimenDeContratacion},
        {"frmGridBancos", Catalogo::Bancos},
        {"frmGridRiesgoPuesto", Catalogo::RiesgoPuesto},
        {"frmGridTipoPercepcion", Catalogo::TipoPercepcion},
        {"frmGridTipoDeduccion", Catalogo::TipoDeduccion},
        {"frmGridTipoIncapacidad", Catalogo::TipoIncapacidad},
        {"frmGridOtrosPagos", Catalogo::OtrosPagos}};
    for (const auto& [nombre, catalogo] : listas)
        shell::Ventanas::registra(QString::fromLatin1(nombre), Tipo::Superior,
                                  [catalogo] { return frmGridCatalogo::Muestra(catalogo); });
    shell::Ventanas::registra(QStringLiteral("frmGridPeriodos"), Tipo::Superior, [] {
        return frmGridFoliado::Muestra(catalogs::TablaFoliada::Periodos);
    });
    shell::Ventanas::registra(QStringLiteral("frmGridTarifa"), Tipo::Superior, [] {
        return frmGridFoliado::Muestra(catalogs::TablaFoliada::Tarifas);
    });

    shell::Ventanas::registra(QStringLiteral("frmDocumentos"), Tipo::Hija,
                              [&servicios] { return frmDocumentos::Muestra(servicios); });
    shell::Ventanas::registra(QStringLiteral("frmImportacionDatos"), Tipo::Hija,
                              [&servicios] { return frmImportacionDatos::Muestra(servicios); });
    shell::Ventanas::registra(QStringLiteral("frmReporteNomina"), Tipo::Hija,
                              [] { return frmReporteNomina::Muestra(); });
    // Opened by name only: no menu entry leads to it.
    shell::Ventanas::registra(QStringLiteral("FRMREPORTES"), Tipo::Hija,
                              [&servicios] { return FRMREPORTES::Muestra(servicios); });
    // The staged-receipt editors, also opened by name only; an opener that knows the staged
    // receipt calls their Muestra with its series and folio.
    shell::Ventanas::registra(QStringLiteral("FrmMasivoPersonales"), Tipo::Superior,
                              [] { return FrmMasivoPersonales::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("FrmMasivoPercepcion"), Tipo::Superior,
                              [] { return FrmMasivoPercepcion::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("FrmMasivoDeduccion"), Tipo::Superior,
                              [] { return FrmMasivoDeduccion::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("FrmMasivoOtrosPagos"), Tipo::Superior,
                              [] { return FrmMasivoOtrosPagos::Muestra(); });
    // Opened by name only, by whoever sets their values first.
    shell::Ventanas::registra(QStringLiteral("Mail"), Tipo::Superior,
                              [] { return Mail::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("frmMail"), Tipo::Superior,
                              [] { return frmMail::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("frmResultadoCancelaciones"), Tipo::Hija,
                              [] { return frmResultadoCancelaciones::Muestra(); });
    // The cancellation windows opened by name.
    cancellation::forms::RegistraCancelacion(servicios);
}

// The calls that go up from a library to a window or service above it, all filled here.
shell::Servicios llenaServicios(stamping::EsperaVentana& esperaPac) {
    shell::Servicios servicios;
    // The update check of the sign-in and the update report of the main window's load.
    servicios.VerificaActualizacion = [] { FrmActualizacion::VerificaActualizacion(); };
    servicios.ReportaActualizacion = [] {
        maintenance::ModRegistroActualizacion::ReportaActualizacion();
    };
    // The customer-layout flag of the main window's load.
    servicios.AsignaFormatoCliente = [] { printing::AsignaFormatoCliente(); };
    // The PAC directory, addresses and accounts from the vendor's directory service.
    servicios.ActualizaListaPacs = [] {
        stamping::ActualizaMultipac(shell::session().cnBaseDatos);
    };
    servicios.ActualizaUrlsPacs = [] {
        stamping::ActualizaURLMultipac(shell::session().cnBaseDatos);
    };
    servicios.ActualizaUsuariosPacs = [] {
        stamping::ActualizaUsuariosPacs(shell::session().cnBaseDatos,
                                        shell::session().sRFCRegistrado);
    };
    // The reminders that send a new company to the catalogue import and the company data.
    servicios.VerificaCatalogos40 = [] {
        Mod_Descargar_Plantilla::VerificaCatalogos40(shell::session().cnBaseDatos, &AbreTrasCarga);
    };
    servicios.VerificaDenominacion = [] {
        Mod_Descargar_Plantilla::VerificaDenominacion(shell::session().cnBaseDatos, &AbreTrasCarga);
    };
    // The mail windows that generation and the import open.
    servicios.OfreceCorreo = &frmEMailAutomatico::Muestra;
    servicios.AbreEnvioDelDia = &FrmEnvioAutomatico::Muestra;
    // The viewer of printed receipts and reports.
    servicios.MuestraVisor = [](std::shared_ptr<platform::report::Report> reporte) {
        FrmVisorReporte::Muestra(std::move(reporte));
    };
    // PAC requests run off the user-interface thread under the stamping status window.
    servicios.EsperaPac = [&esperaPac](const QString& leyenda,
                                       const std::function<void()>& peticion) {
        esperaPac.espera(leyenda, peticion);
    };
    return servicios;
}

}  // namespace

int main(int argc, char** argv) {
    // An exception that escapes an event handler is shown and the window stays.
    platform::ui::GuardedApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("TOLVEX"));
    QApplication::setApplicationName(QStringLiteral("VELSARIO"));
    QApplication::setApplicationVersion(QStringLiteral(VELSARIO_VERSION));
    // Qt's own buttons and dialogs in Spanish, as the rest of the program ("Sí", "No").
    QTranslator qtEspanol;
    if (qtEspanol.load(QStringLiteral("qtbase_es"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtEspanol);
    // The sign-in window is hidden, not closed, while the main window opens: the program ends
    // only through its own ways out.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::ui::QtPrompt prompt;
    platform::installPrompt(&prompt);
    QObject::connect(&app, &QCoreApplication::aboutToQuit,
                     [] { shell::session().cnBaseDatos.close(); });
    stamping::EsperaVentana esperaPac;
    const shell::Servicios servicios = llenaServicios(esperaPac);
    registraVentanas(servicios);
    // Backup, identity, migration and downloads.
    maintenance::forms::RegistraMantenimiento();

    frmSplash splash(servicios);
    if (!splash.Form_Load() || ModEstandar::ProgramaTerminado()) return 0;
    splash.show();
    splash.activateWindow();
    const int resultado = app.exec();
    platform::installPrompt(nullptr);
    return resultado;
}
