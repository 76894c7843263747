// "Cancelación de Documentos V20": finds a stored payroll document by worker, series, folio and
// dates, shows its cancellation status, and on a double click asks the SAT again, cancels an
// unstamped one in the database alone, or hands a stamped one to the cancellation request form.
#pragma once

#include <QWidget>

#include "shell/Servicios.h"

class ModeloCancelacionV20;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QModelIndex;
class QPushButton;
class QSpinBox;
class QTableView;
namespace shell::forms {
class CajasTrabajador;
}

class frmCancelacionV20 : public QWidget {
    Q_OBJECT

public:
    // `servicios`: the waiting window of its requests.
    explicit frmCancelacionV20(const shell::Servicios& servicios, QWidget* parent = nullptr);

    // The one window, a child of the main window, created and loaded on first use.
    static frmCancelacionV20* Muestra(const shell::Servicios& servicios);
    static frmCancelacionV20* Abierta();

    // The document table of the chosen type: "NOMINAS" from the load on.
    QString TablaDocumento;

    const ModeloCancelacionV20& Modelo() const { return *modelo_; }
    shell::forms::CajasTrabajador& Cajas() const { return *cajas_; }

public Q_SLOTS:
    void Form_Load();
    void Form_Activate() {}
    void cmbDocumento_Click();
    void cmdbuscar_Click();
    void cmdSalir_Click();
    void GridDocumentos_DblClick(const QModelIndex& celda);

    void LlenarCampos_txtNombreCliente();
    void LlenarCampos_txtRFC();

private:
    shell::Servicios servicios_;
    void construye();
    void InicializaGridDocumentos();
    void ajustaColumnas();
    void LlenaCombosTrabajadores();
    void LlenaComboSeries();
    void ofreceReconsulta();
    bool ValidaBusqueda();
    bool pregunta(const QString& texto);
    void errorBaseDatos(const QString& texto);

    ModeloCancelacionV20* modelo_;
    shell::forms::CajasTrabajador* cajas_ = nullptr;

    QLabel* LblBusquedaPor;
    QComboBox* cmbDocumento;
    QComboBox* txtNombreCliente;
    QComboBox* txtRFC;
    QComboBox* txtSerie;
    QSpinBox* TDBFolio;
    QCheckBox* CHKFECHA;
    QDateEdit* dtpfecha;
    QDateEdit* dtpfechafin;
    QPushButton* cmdbuscar;
    QPushButton* cmdSalir;
    QLabel* lblTitulo;
    QTableView* GridDocumentos;
    QLabel* lblNota;
    QLabel* lblNota2;
};
