// "Importación de Datos": the operator picks a branch, one of its payroll series and a payroll
// workbook; "Generar" checks the series and its certificate, stages both sheets, joins them and
// hands the receipts to the bulk generation, one status line per document, then offers the
// mailing of the day's receipts.
#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "import/CorridaImportacion.h"
#include "import/GeneraNominasImportadas.h"
#include "shell/Servicios.h"

class QComboBox;
class QFrame;
class QPlainTextEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollBar;

namespace platform::db {
class Connection;
}

class frmImportacionDatos : public QWidget {
    Q_OBJECT

public:
    // `servicios`: the day's mailing after a run, and the waiting window of the stamping done on
    // this thread.
    explicit frmImportacionDatos(const shell::Servicios& servicios, QWidget* parent = nullptr);
    ~frmImportacionDatos() override;

    // The one window, created and loaded on first use.
    static frmImportacionDatos* Muestra(const shell::Servicios& servicios);
    static frmImportacionDatos* Abierta();

    // The bulk generation the run hands its receipts to; the program's own unless replaced.
    using Generacion = std::function<importacion::ResultadoCorrida(
        platform::db::Connection& cn, const importacion::ServiciosCorrida& servicios,
        schema::StagingTablesLock* candado)>;
    Generacion generacion;

    // The run state the sheet loads keep.
    import::CorridaImportacion corrida;
    // The last run's stamped documents, for the mailing offer; emptied by the closing steps.
    importacion::ResultadoCorrida resultado;
    // Whether a run is going on (every control disabled, the window stays open).
    bool corriendo() const { return corriendo_; }

    QLabel* lblsucursal;
    QComboBox* cmbsucursal;
    QLabel* Label5;
    QComboBox* txtSerie;
    QLabel* lbldocumento;
    QComboBox* cmbDocumento;
    QLabel* lblarchivo;
    QLineEdit* txtNomArchivo;
    QPushButton* cmdArchivo;
    QPushButton* cmdDescargarPlantillas;
    QFrame* frameList;
    QListWidget* ListStatus;
    QScrollBar* FlatScrollBar1;
    QPushButton* CmdGenerar;
    QPushButton* Command2;
    QPushButton* CmdEnviarDocumentos;
    QLabel* lblStatus;
    QListWidget* lstStatus;
    QLabel* lblProgress;
    QPushButton* Command1;
    // Documents done of the total, shown while the generation runs.
    QProgressBar* barraAvance;

    // The characters after the last `caracter` of `ruta`; empty when it does not occur.
    static QString Extraer(const QString& ruta, QChar caracter);
    // Appends a status line and selects it.
    void AgregaEstatus(const QString& linea);
    // Refills the series list with the payroll series of the branch shown.
    void LlenaSeriesImportacion();
    // True when a branch and a series are chosen; otherwise marks the missing one and says so.
    bool ValidaSucursalSerie();
    // The series check: true, after its message, when the run must stop.
    bool ValidaCampoDocumento();
    // An unfinished run is offered to be finished or abandoned, or told to be running in another
    // session; run when the window opens.
    void OfreceCorridaPendiente();

public Q_SLOTS:
    void Form_Load();
    void Form_Activate();
    void CmdGenerar_Click();
    void cmdArchivo_Click();
    void cmdDescargarPlantillas_Click();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    shell::Servicios servicios_;
    void ImportaNominasExcel();
    // An unfinished run is finished or abandoned before a new import; false when the operator
    // chose neither (or it failed), so nothing new is read.
    bool atiendeCorridaPendiente();
    importacion::ServiciosCorrida servicios();
    void totales();
    void muestraReporte();
    // A line of the run's own for the report, kept in Mensaje and as an entry of its own.
    void agregaAlReporte(const QString& linea);
    // After a run: its count, its report, then the day's mailing when anything was stamped.
    void finDeCorrida(int conErrores);
    void habilita(bool si);
    void cierre(bool limpiaArchivo);

    QString serieGuardada_;
    bool corriendo_ = false;
};

// The run report's size for its text: wide enough for its longest line and tall enough for all
// its lines, with room for the buttons, but never beyond nine tenths of `pantalla` (the screen's
// free area; an empty size sets no limit).
QSize TamanoReporte(const QPlainTextEdit& texto, const QSize& pantalla);
