// "Datos Personales": the worker and labour data of one staged payroll receipt and the CFDI it
// relates to.
#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace catalogs::forms {
class NumberBox;
}

class FrmMasivoPersonales : public QDialog {
    Q_OBJECT

public:
    explicit FrmMasivoPersonales(QWidget* parent = nullptr);

    // Opens the one editor on the staged receipt of `serie` and `folio`.
    static FrmMasivoPersonales* Muestra(const QString& serie = {}, int folio = 0);

    // The staged receipt, handed over by the opener before Form_Load.
    QString serie;
    int folio = 0;

public Q_SLOTS:
    void Form_Load();
    void Form_Activate() {}
    void cmdGuardar_Click();
    void cmdSalir_Click() { close(); }
    void ChkRelacionados_Click();
    void cmdBuscaRelacionado_Click();
    void cmdAgregaRelacionado_Click();
    void cmdModificaRelacionado_Click();
    void cmdEliminaRelacionado_Click();

private:
    void construye();
    void llenaCombos();
    void muestraPestana(bool visible);
    // Takes the selected grid row out and answers its UUID; the message when the grid had one
    // row or none.
    QString quitaSeleccionada();

    QTabWidget* SSTab1;
    QWidget* pestanaRelacionados_;
    QLineEdit *TxtNombre, *TxtRFC, *TxtDire, *Txtcolonia, *Txtciudad, *Txtdelegacion, *Txtestado,
        *Txtpais, *Txtcp, *Txtcorreo, *Txtempleado, *Txtcurp, *Txtseguro, *TxtDepartamento,
        *TxtAntiguedad, *TxtPuesto, *txtRLabora, *TxtCLAVE;
    catalogs::forms::NumberBox *TDBDPagados, *TDBSBase, *TDBSDIntegrado, *TDBPTiempo;
    QComboBox *CmbSindicalizado, *Cmbmetodo, *CmbJornada, *CmbContrato, *Cmbperiodicidad,
        *CmbRiesgo, *CmbBANCO, *CmbEntFed, *CmbUCfdi, *Cmbregimen;
    QDateEdit* fechalabora;
    QCheckBox* ChkRelacionados;
    QLineEdit *txtSerieRelacionado, *txtFolioRelacionado, *txtUUID;
    QPushButton *cmdBuscaRelacionado, *cmdAgregaRelacionado, *cmdModificaRelacionado,
        *cmdEliminaRelacionado;
    QTableWidget* MSFGrelacionados;
    QPushButton *cmdGuardar, *cmdSalir;

    int modo_ = 1;  // 2 after "Modificar": the next "Agregar" replaces the UUID taken
    QString uuidCambiado_;
};
