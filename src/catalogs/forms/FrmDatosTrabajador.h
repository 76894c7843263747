// The modal editor of one employee of the catalogue: two tabs of boxes, filled from the payroll
// catalogues, checked and written by "Guardar".
#pragma once

#include <QDialog>
#include <QMap>

#include "catalogs/RegistroTrabajador.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace catalogs {
class ModeloTrabajadores;
}

namespace catalogs::forms {
class CheckableDateEdit;
class NumberBox;
}  // namespace catalogs::forms

class FrmDatosTrabajador : public QDialog {
    Q_OBJECT

public:
    explicit FrmDatosTrabajador(QWidget* parent = nullptr);

    // 1 add, 2 modify; set by the opener before Form_Load and fixed from then on.
    int Accion = 1;

    // The record checks of the worker's RFC and of the RFC of the firm it works for: true when
    // the text was refused (message shown, box painted and focused), false when accepted (box
    // painted white).
    bool ConfiguraRFC(const QString& texto);
    bool ConfiguraRFCLabora(const QString& texto);

    // Copies row `fila` of the list into the boxes, after Form_Load in mode 2. PLAZO and
    // RegimenFiscalReceptor are not copied.
    void CopiaRenglon(const catalogs::ModeloTrabajadores& modelo, int fila);

    // The boxes' values by column, as the save reads them.
    catalogs::RegistroTrabajador Registro() const;

public Q_SLOTS:
    // Fills the lists and prepares the boxes for the mode in `Accion`.
    void Form_Load();
    void cmdGuardarCliente_Click();
    void cmdSalir_Click();
    // Leaving the start date works the seniority out again.
    void DTPFechaInicioRelLaboral_LostFocus();
    // Leaving the account number checks its least length.
    void txtNumCtaPag_LostFocus();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void construye();
    QWidget* creaCaja(const QString& columna, QWidget* padre);
    void aplicaFiltros();
    void limitaTextos();
    // Writes the record's texts back into their boxes, where a step changed them.
    void muestraTextos(const catalogs::RegistroTrabajador& r);
    // The first list entry whose first word is the box's text, shown whole.
    void igualaEntrada(QComboBox* lista);
    bool revisaRFC(QWidget* caja, const QString& texto);
    // Light yellow for a refused box, white for one that passed.
    static void pinta(QWidget* caja, bool rechazada);
    // Brings the box's tab forward and puts the focus on the box.
    void enfoca(QWidget* caja);
    void escribeTexto(const QString& columna, const QString& texto);
    QString leeTexto(const QString& columna) const;

    QMap<QString, QWidget*> cajas_;  // by column
    QTabWidget* SSTab1;
    catalogs::forms::NumberBox* tdbCliente;
    catalogs::forms::NumberBox* tdbPlazo;
    QLineEdit* txtRFC;
    QLineEdit* txtRfcLabora;
    QLineEdit* txtNumCtaPag;
    QLineEdit* TxtAntiguedad;
    QComboBox* TxtBanco;
    QComboBox* TxtRiesgoPuesto;
    catalogs::forms::CheckableDateEdit* DTPFechaInicioRelLaboral;
    QPushButton* cmdGuardarCliente;
    QPushButton* cmdSalir;
};
