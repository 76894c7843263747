// The window that migrates the older payroll database into a current one of the same taxpayer.
#pragma once

#include <QWidget>

// Declares a Qt widget form with slots for a database combo change, a migrate button and a close
// button. Private helpers fill the combo, look up the origin database, and add or replace status
// messages. Public strings hold the database name, RFC and taxpayer name of both the origin and
// the destination.
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

class frmMigracion33 : public QWidget {
    Q_OBJECT

public:
    explicit frmMigracion33(QWidget* parent = nullptr);
    static frmMigracion33* Muestra();

    void Form_Load();
    // The body is empty inline, so activating the form runs nothing beyond what QWidget itself
    // does.
    void Form_Activate() {}

    QString sBaseDatosOrigen, sBaseDatosDestino, sRFCOrigen, sContribuyenteOrigen, sRFCDestino,
        sContribuyenteDestino;

public Q_SLOTS:
    void cmbDatabaseR_Change();
    void cmdMigrarDB33_Click();
    void cmdCerrar_Click();

private:
    bool BuscaBaseDatosOrigen();
    void LlenaComboBasesDatos();
    void AgregaMensaje(const QString& texto);
    void ReemplazaMensaje(const QString& texto);

    QGroupBox* frameDatabaseF = nullptr;
    QLabel *lblRFCF = nullptr, *lblContribuyenteF = nullptr, *lblDireccionF = nullptr,
           *lblColoniaF = nullptr, *lblCiudadF = nullptr, *lblDelegacionF = nullptr,
           *lblEstadoF = nullptr, *lblPaisF = nullptr, *lblCodigoPostalF = nullptr,
           *lblRFC = nullptr, *lblContribuyente = nullptr;
    QTableWidget* DataGridSeriesF = nullptr;
    QComboBox* cmbDatabaseR = nullptr;
    QListWidget* listStatus = nullptr;
    QPushButton *cmdMigrarDB33 = nullptr, *cmdCerrar = nullptr;
};
