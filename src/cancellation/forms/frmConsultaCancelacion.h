// "Servicios De Cancelación": the company, as the receiver of other issuers' CFDI, asks the PAC
// for the cancellation requests waiting for its answer, accepts or rejects the ticked ones,
// reviews the answers given, and asks for the documents related to a UUID.
#pragma once

#include <QWidget>

#include "cancellation/ConsultaCancelacion.h"
#include "shell/Servicios.h"

class ModeloConsulta;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

class frmConsultaCancelacion : public QWidget {
    Q_OBJECT

public:
    // `servicios`: the waiting window of its requests.
    explicit frmConsultaCancelacion(const shell::Servicios& servicios, QWidget* parent = nullptr);

    // The one window, created and loaded on first use.
    static frmConsultaCancelacion* Muestra(const shell::Servicios& servicios);
    static frmConsultaCancelacion* Abierta();

    // How many rows of each grid hold loaded data.
    int partidaPeticiones = 0;
    int partidaAR = 0;
    int partidaDR = 0;

    const ModeloConsulta& Peticiones() const { return *peticiones_; }
    const ModeloConsulta& Respuestas() const { return *respuestas_; }
    const ModeloConsulta& Relacionados() const { return *relacionados_; }

public Q_SLOTS:
    void Form_Load();
    void Form_Activate() {}
    void CmbCon_Click();
    void CmdConsultar_Click();
    void cmdAceptar_Click();
    void cmdCerrar_Click();
    // A click on a cell of the pending grid.
    void MSFPeticiones_Click(const QModelIndex& celda);

public:
    void LlenaCombosEmpresa();
    void InicializarGrids();
    void LimpiarGridPeticiones();
    void LimpiarGridAR();
    void LimpiarGridDR();
    void VisualizarGridDBPeticiones();
    void TraerConsultaARechazo();
    void TraerARechazo(const QString& uuid);
    void TraerRelacionados(const QString& uuid);
    // Toggles the box of a data row (0-based); nothing while the grid holds no request.
    void CambiaMarcaPeticion(int fila);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    shell::Servicios servicios_;
    void construye();
    void habilitaAccion(bool si);
    void ajustaColumnas(QTableView* rejilla, ModeloConsulta* modelo, const QList<int>& anchos);
    void cargaRespuestas(const cancellation::FiltrosRespuestas& filtros);
    QString rfcEmpresa() const;
    bool hayRfcEmpresa();
    void aviso(const QString& texto);
    void errorBaseDatos(const QString& texto);

    // The caption of the option chosen at the last "&Aceptar".
    QString accion_;

    ModeloConsulta* peticiones_;
    ModeloConsulta* respuestas_;
    ModeloConsulta* relacionados_;

    QComboBox* CmbCon;
    QComboBox* cmbStatus;
    QLineEdit* TxtUuid;
    QComboBox* CmbConPor;
    QGroupBox* Frame1;
    QRadioButton* Opt1;
    QRadioButton* Opt2;
    QPushButton* cmdAceptar;
    QCheckBox* CHKFECHA;
    QDateEdit* dtpfecha;
    QDateEdit* dtpfechafin;
    QPushButton* CmdConsultar;
    QTabWidget* SSTDOCUMENTO;
    QTableView* MSFPeticiones;
    QTableView* MSFAR;
    QTableView* MSFDR;
    QComboBox* CmbRSocial;
    QComboBox* CmbRfc;
    QPushButton* cmdCerrar;
};
