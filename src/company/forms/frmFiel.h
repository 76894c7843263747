// The series certificate dialog: one series of CLAFIEL with its branch, document type, output
// folder, key, certificate, certificate number and key password, added, modified or deleted.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class frmFiel : public QWidget {
    Q_OBJECT

public:
    explicit frmFiel(QWidget* parent = nullptr);

    // The one dialog of the run, created on first use.
    static frmFiel* Instancia();

    // Set by the opener before Form_Load: 1 add, 2 modify, 3 delete; the series for 2 and 3.
    int ACTION = 0;
    QString serie;

    // Shows the stored series `serie`; false when it was not found or could not be read.
    bool DespliegaCampos();
    // The checks of a save; true when the save must stop (a message has been shown).
    bool validainformacion();
    // True, after its message, when the typed series already exists.
    bool ValidaSerie();
    // True, after its message, when the series exists with the certificate number shown.
    bool ValidaExisteSerie();

Q_SIGNALS:
    // The dialog closed, saved or not: the registry lists the change.
    void cerrado();

public Q_SLOTS:
    // Opening: runs again for every request, so the dialog always shows the mode and series
    // it was opened for.
    void Form_Load();
    void cmdGuardar_Click();
    void cmdCancel_Click();
    void Command1_Click();
    void Command2_Click();
    void cmdBrowser_Click();
    void cmbTipoDocumento_Change();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void limpia();
    bool LlenaSucursales();
    void CargaCSDExistente();
    // Where the key and certificate named in the boxes are read from: the file chosen in this
    // dialog while its box still shows its name, otherwise the program folder's file.
    QString origenLlave() const;
    QString origenCertificado() const;
    // The typed password, or the stored one when the box is left empty.
    std::optional<QString> password() const;
    bool nombresYLargosValidos();
    bool guarda();
    void error(const QString& texto);

    QComboBox* cmbSucursal;
    QComboBox* cmbTipoDocumento;
    QLineEdit* Txtserie;
    QDateEdit* DTPFecha;
    QLineEdit* txtUbicacion;
    QPushButton* cmdBrowser;
    QLineEdit* txtllave;
    QPushButton* Command1;
    QLineEdit* TxtArchiCerti;
    QPushButton* Command2;
    QLineEdit* TxtCertificado;
    QLineEdit* txtContrasena;
    QCheckBox* Chkactivar;
    QPushButton* cmdGuardar;
    QPushButton* cmdCancel;

    QString tipoDocumento_;
    QString llaveElegida_;
    QString certificadoElegido_;
    // The password stored with the series shown (or the first series, for a new one); it is
    // never put back into the box.
    std::optional<QString> claveGuardada_;
};
