// "Manifiesto DFacture": the taxpayer's certificate, key and password sign DFACTURE's service
// agreement; the signed PDF is saved and opened, and the operator confirms having read it.
#pragma once

#include <QWidget>

#include "shell/Servicios.h"

class QLabel;
class QLineEdit;
class QPushButton;

class frmManifiestoDfacture : public QWidget {
    Q_OBJECT

public:
    // `servicios`: the waiting window of its requests.
    explicit frmManifiestoDfacture(const shell::Servicios& servicios, QWidget* parent = nullptr);

    // The one window: created and loaded on first use with the values set before, then shown.
    static frmManifiestoDfacture* Muestra(const shell::Servicios& servicios);
    static frmManifiestoDfacture* Abierta();

    // Set before the load; FirmoManifiesto is the outcome, readable once the window is hidden.
    QString SRfcCliente, SNombreContribuyente;
    int NVeces = 0;
    bool FirmoManifiesto = false;

    // True when something is missing or wrong; each box's check says what.
    bool validainformacion();

public Q_SLOTS:
    void Form_Load();
    void Form_Activate() {}
    void cmdArchivoCer_Click();
    void cmdArchivoLlave_Click();
    void cmdFirmar_Click();
    void cmdAceptar_Click();
    void cmdCancelar_Click();

private:
    shell::Servicios servicios_;
    void vacia();
    // Hands the signed agreement to the desktop's viewer.
    void muestraManifiesto();
    QString numeroCertificado(const QString& ruta) const;

    QString rutaCertificado_, rutaLlave_;
    QLabel* lblRFC;
    QLabel* lblContribuyente;
    QLabel* Label1;
    QLineEdit* TxtArchiCerti;
    QLineEdit* txtllave;
    QLineEdit* txtContrasena;
    QLineEdit* TxtCertificado;
    QPushButton* cmdArchivoCer;
    QPushButton* cmdArchivoLlave;
    QPushButton* cmdFirmar;
    QPushButton* cmdAceptar;
    QPushButton* cmdCancelar;
};
