// The older payroll reports window: the monthly payroll file of a month and the payroll
// summary of a worker or of all, with the columns ticked in its boxes.
#pragma once

#include <QPointer>
#include <QWidget>

#include "shell/Servicios.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace shell::forms {
class CajasTrabajador;
}

class FRMREPORTES : public QWidget {
    Q_OBJECT

public:
    // `servicios`: the viewer of its reports.
    explicit FRMREPORTES(const shell::Servicios& servicios, QWidget* parent = nullptr);

    // Its one instance, a child of the main window.
    static FRMREPORTES* Muestra(const shell::Servicios& servicios);

    shell::forms::CajasTrabajador& Cajas() { return *cajas_; }

public Q_SLOTS:
    void Form_Load();
    void Form_Activate() {}
    void CmdSHP_Click();
    void cmdSalir_Click();
    void CmdSalirReporte_Click();
    void CmdExportarPDF_Click();

public:
    void LlenaCombosReporte();
    void SeleccionaArchivoMensual();

private:
    shell::Servicios servicios_;
    void construye();
    QWidget* pestanaMensual();
    QWidget* pestanaDetallada();
    void error(const QString& texto);

    shell::forms::CajasTrabajador* cajas_ = nullptr;
    QTabWidget* tabs_;
    QComboBox* CmbPeriodo;
    QDateEdit* dtpAnio;
    QPushButton* CmdSHP;
    QPushButton* cmdsalir;
    QComboBox* txtRFC;
    QComboBox* txtNombreCliente;
    QComboBox* TXTSERIE;
    QCheckBox* chkConsiderarFecha;
    QDateEdit* dtpfecha;
    QDateEdit* dtpfechafin;
    QPushButton* CmdExportarPDF;
    QPushButton* CmdSalirReporte;
    QLabel* lbldireccion;
    QLabel* lbladis;
};
