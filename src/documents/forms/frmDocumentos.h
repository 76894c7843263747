// The browser of stored payroll documents: search a branch's receipts by worker, series, folio
// and dates, see each one's status, and act on the selected one (view, duplicate its XML, mail
// it, ask the SAT, cancel it); correct a receipt's mail address.
#pragma once

#include <QPointer>
#include <QWidget>

#include "shell/Servicios.h"

class QCheckBox;
class QComboBox;
class QCompleter;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class ModeloDocumentos;
namespace shell::forms {
class CajasTrabajador;
}

class frmDocumentos : public QWidget {
    Q_OBJECT

public:
    // `servicios`: the viewer, and the waiting window of its PAC and SAT requests.
    explicit frmDocumentos(const shell::Servicios& servicios, QWidget* parent = nullptr);
    ~frmDocumentos() override;

    // The toolbar's "Documentos": the one window of the run, a child of the main window.
    static frmDocumentos* Muestra(const shell::Servicios& servicios);
    // The open browser, if any.
    static frmDocumentos* Abierta();

    const ModeloDocumentos& Modelo() const { return *modelo_; }
    QString sTablaDocumento;

public Q_SLOTS:
    void Form_Load();
    void Form_Activate() {}
    void cmdbuscar_Click();
    void cmdSalir_Click();
    void cmbDocumento_Click();
    void cmbSucursal_Click();
    void TXTSERIE_Click();
    void cmdVisualizarPDF_Click();
    void cmdDuplicadoXML_Click();
    void cmdEnviarDocto_Click();
    void cmdStatusXML_Click();
    void cmdCancelarXML_Click();
    void cmdActCorreo_Click();

    // Name and RFC boxes.
    void LlenarCampos_txtNombreCliente();
    void LlenarCampos_txtRFC();
    void AutoCompletar_txtRFC();
    void BorrarAutoCompletar_txtRFC();

public:
    // True, with the box yellow, its message shown and the focus on it, when it is blank.
    bool ValidaCampoCorreo(QLineEdit* caja);
    void LimpiaCamposCorreo();

private:
    shell::Servicios servicios_;
    void construye();
    void InicializaGridDocumentos();
    void LlenaComboSucursales();
    void LlenaComboSeries();
    void LlenaListasNombreRFC();
    bool ValidaBusqueda();
    void ofreceReconsulta();
    void muestraTotalTimbrados();
    // The refusal when the user lacks p_todo or the action's own right; false then.
    bool permiso(const QString& derecho, const QString& refusal);
    // The selected row of a list that holds documents; -1 when empty or none selected.
    bool gridVacio() const;
    int filaSeleccionada() const;
    bool tipoElegido();
    // Asks the SAT for the document's status and records it; "PASIVA" shows the answer,
    // "MASIVO" none.
    void consultaEstatusSat(const QString& serie, long long folio, const QString& modo);
    void errorBaseDatos(const QString& texto);
    void pintaAmarillo(QWidget* caja, bool amarillo);

    ModeloDocumentos* modelo_;
    shell::forms::CajasTrabajador* cajas_ = nullptr;

    QLabel* LblBusquedaPor;
    QComboBox* cmbSucursal;
    QComboBox* cmbDocumento;
    QGroupBox* Frame1;
    QComboBox* txtNombreCliente;
    QComboBox* txtRFC;
    QGroupBox* Frame2;
    QComboBox* TXTSERIE;
    QLineEdit* TDBFolio;
    QGroupBox* Frame3;
    QCheckBox* CHKFECHA;
    QDateEdit* dtpfecha;
    QDateEdit* dtpfechafin;
    QPushButton* cmdbuscar;
    QPushButton* cmdSalir;
    QPushButton* cmdVisualizarPDF;
    QPushButton* cmdDuplicadoXML;
    QPushButton* cmdEnviarDocto;
    QPushButton* cmdStatusXML;
    QPushButton* cmdCancelarXML;
    QLabel* lblTitulo;
    QTableView* GridDocumentos;
    QGroupBox* Frame4;
    QLineEdit* txtSerieCorreo;
    QLineEdit* txtFolioCorreo;
    QPlainTextEdit* txtCorreo;
    QPushButton* cmdActCorreo;
    QLabel* lblTotalDocumentos;
};
