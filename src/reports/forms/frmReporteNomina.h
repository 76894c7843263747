// The payroll report window: one worker or all, optionally a range of receipt dates, the
// columns ticked in five pick-lists, and "Reporte" writes the workbook.
#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTableWidget;

namespace shell::forms {
class CajasTrabajador;
}

class frmReporteNomina : public QWidget {
    Q_OBJECT

public:
    explicit frmReporteNomina(QWidget* parent = nullptr);

    // The toolbar's "Reportes": the one window of the run, a child of the main window.
    static frmReporteNomina* Muestra();

    shell::forms::CajasTrabajador& Cajas() { return *cajas_; }

public Q_SLOTS:
    void Form_Load();
    void Form_Activate() {}
    void InicializarGrid();
    void CmdExportarPDF_Click();
    void CmdSalirReporte_Click();

public:
    void LlenaCombosReporte();
    void ConfiguraGridsReporte();
    void CambiaMarcaCelda(int fila, int columna, QTableWidget* grid);
    QString SeleccionaArchivoReporte();
    void LlenaArreglosReporte();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void construye();
    void marcaTodos(QTableWidget* grid, QCheckBox* caja);
    void error(const QString& texto);

    shell::forms::CajasTrabajador* cajas_ = nullptr;
    QComboBox* txtRFC;
    QComboBox* txtNombreCliente;
    QComboBox* TXTSERIE;
    QCheckBox* chkConsiderarFecha;
    QDateEdit* dtpfecha;
    QDateEdit* dtpfechafin;
    QTableWidget* MSFGDatosGenerales;
    QTableWidget* MSFGPercepciones;
    QTableWidget* MSFGDeducciones;
    QTableWidget* MSFGIncapacidad;
    QTableWidget* MSFGOtrosPagos;
    QCheckBox* chkDatosGenerales;
    QCheckBox* chkPercepcion;
    QCheckBox* chkDeduccion;
    QCheckBox* chkIncapacidad;
    QCheckBox* ChkOtrosPagos;
    QPushButton* CmdExportarPDF;
    QPushButton* CmdSalirReporte;
    QString ruta_;
};
