// The stored-documents browser's tests: the mail fixture's company with two branches, a user
// with every right, the real printing with a recording viewer, and the browser opened on it.
#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <memory>

#include "CorreoPrueba.h"
#include "documents/forms/ModeloDocumentos.h"
#include "documents/forms/frmDocumentos.h"
#include "platform/Clock.h"
#include "platform/Report.h"
#include "platform/Settings.h"
#include "printing/ImprimeReciboNomina.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/Servicios.h"
#include "shell/Session.h"
#include "support/Controles.h"
#include "support/ScriptedPrompt.h"

namespace documentosprueba {

using platform::Answer;

// The browser's rights the test user gets; with "p_todo" these are the only permission columns set
// to 1.
inline const QStringList kDerechosDocumentos = {
    "p_VISUALIZAR_documentos", "p_visualizarpdf_documentos", "p_duplicadoxml_documentos",
    "p_enviar_documentos",     "p_statussat_documentos",     "p_cancelar_documentos"};

class BaseDocumentos : public correoprueba::BaseCorreo {
protected:
    // BaseCorreo first, since it makes dir; the settings file then lives inside it, so no test
    // sees another's settings.
    void SetUp() override {
        BaseCorreo::SetUp();
        platform::Settings::useFile(dir.filePath(QStringLiteral("ajustes.ini")));
        // Two branches, kSucursal and NORTE, so branch filters have something to tell apart.
        inserta("SUCURSALES", {{"SUCURSAL", nominaprueba::kSucursal},
                               {"CIUDAD", "TOLUCA"},
                               {"ESTADO", "MEXICO"},
                               {"REGIMEN", "601"}});
        inserta("SUCURSALES", {{"SUCURSAL", "NORTE"},
                               {"CIUDAD", "MONTERREY"},
                               {"ESTADO", "NUEVO LEON"},
                               {"REGIMEN", "601"}});
        nominaprueba::Fila usuario{{"LOGIN", "PRUEBAS"},
                                   {"PASSWORD", "!"},
                                   {"NOMBRE", "Pruebas"},
                                   {"SUCURSAL", 1},
                                   {"ACTIVADO", 1}};
        // Each permission column gets 1 when it is "p_todo" or listed in kDerechosDocumentos, and
        // 0 otherwise; all are appended before the single insert.
        for (const QString& d : shell::ColumnasPermisos())
            usuario.push_back({d, d == "p_todo" || kDerechosDocumentos.contains(d) ? 1 : 0});
        inserta("USUARIOS", usuario);
        shell::session().sRFCRegistrado = QStringLiteral("EKU9003173C9");
        // Reports go into vistos instead of a viewer; a test later opens one with
        // FrmVisorReporte::Muestra to export it.
        servicios.MuestraVisor = [this](std::shared_ptr<platform::report::Report> r) {
            vistos.push_back(std::move(r));
        };
        // Records the waiting window's legend, then runs the request at once, so the PAC call has
        // finished when the click that caused it returns.
        servicios.EsperaPac = [this](const QString& leyenda,
                                     const std::function<void()>& peticion) {
            esperas << leyenda;
            peticion();
        };
        // A fixed clock, so lists and stamps that depend on today read the same in every run.
        platform::Clock::set(QDateTime(QDate(2024, 3, 17), QTime(12, 0)));
    }

    void TearDown() override {
        // Deleted before the clock reset and BaseCorreo's teardown; null when abre was never
        // called, and deleting null does nothing.
        delete ventana;
        platform::Clock::reset();
        BaseCorreo::TearDown();
    }

    // A stored document of the list: its NOMINAS row and its electronic data.
    void documento(const QString& serie, long long folio, const QString& sucursal,
                   const QString& nombre, const QString& rfc, const QString& fecha,
                   const QVariant& cancelada = 0, const QVariant& uuid = QString(),
                   const QVariant& codigo = QVariant(), const QString& correo = {}) {
        // Three rows per document: NOMINAS, one perception of 100.5 matching TOTAL, and
        // DATOSELECTRONICA. By default it is not cancelled, has an empty UUID and a null
        // cancellation code.
        inserta("NOMINAS", {{"SERIE", serie},
                            {"FOLIO", folio},
                            {"SUCURSAL", sucursal},
                            {"NOMBRE", nombre},
                            {"RFC", rfc},
                            {"FECHA", fecha},
                            {"CANCELADA", cancelada},
                            {"CORREO", correo},
                            {"TOTAL", "100.5"},
                            {"VERSIONCFDI", "4.0"}});
        // The line its total is added from.
        inserta("DETNOMINAPERCEPCIONES", {{"SERIE", serie},
                                          {"FOLIO", folio},
                                          {"PARTIDA", 1},
                                          {"TIPO", "001"},
                                          {"CLAVE", "001"},
                                          {"IMPORTEGRAVADO", "100.5"},
                                          {"IMPORTEEXENTO", "0"}});
        inserta(
            "DATOSELECTRONICA",
            {{"SERIE", serie}, {"FOLIO", folio}, {"UUID", uuid}, {"CODIGOCANCELACION", codigo}});
    }

    // A payroll series of the branch as the browser reads it.
    void seriePropia(const QString& serie, const QString& sucursal = nominaprueba::kSucursal) {
        // Registers the series only when CLAFIEL lacks it (COUNT comes back as the text "0"); the
        // update below runs either way, so a second call only moves the branch.
        if (uno("SELECT COUNT(*) FROM CLAFIEL WHERE SERIE = ?", {serie}) == "0")
            registraSerie(serie, sucursal);
        ejecuta("UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'Nominas', SUCURSAL = ? WHERE SERIE = ?",
                {sucursal, serie});
    }

    // Opens the browser as the toolbar does; the load's prompts are the script's.
    frmDocumentos* abre() {
        ventana = new frmDocumentos(servicios);
        // Form_Load runs here, not in the constructor, as the toolbar's opening does.
        ventana->Form_Load();
        // The re-query offer comes once the event loop runs.
        QCoreApplication::processEvents();
        return ventana;
    }

    QString texto(const QString& nombre) { return test::control<QLabel>(ventana, nombre)->text(); }

    // The listed documents as "series folio status".
    QStringList lista() {
        QStringList l;
        const auto& m = ventana->Modelo();
        for (int i = 0; i < m.rowCount(); ++i)
            l << (m.celda(i, 0) + ' ' + m.celda(i, 1) + ' ' + m.celda(i, 6)).trimmed();
        return l;
    }

    QStringList busca() {
        // Clicks the search button and returns the list as it stands after the query.
        test::pulsa(ventana, "cmdbuscar");
        return lista();
    }

    // Selects the list's row of the document.
    void selecciona(const QString& serie, long long folio) {
        // Matches column 0 as the series and column 1 as the folio, and selects the first row that
        // matches; ADD_FAILURE does not stop the test.
        const auto& filas = ventana->Modelo().filas();
        for (size_t i = 0; i < filas.size(); ++i)
            if (filas[i][0].toString() == serie && filas[i][1].toLongLong() == folio) {
                test::control<QTableView>(ventana, "GridDocumentos")
                    ->selectRow(static_cast<int>(i));
                return;
            }
        ADD_FAILURE() << "no row " << serie.toStdString() << folio;
    }

    frmDocumentos* ventana = nullptr;
    std::vector<std::shared_ptr<platform::report::Report>> vistos;
    // The viewer and the waiting window above record what they are handed.
    shell::Servicios servicios;
    // The legends handed to EsperaPac, in the order they came.
    QStringList esperas;
};

}  // namespace documentosprueba
