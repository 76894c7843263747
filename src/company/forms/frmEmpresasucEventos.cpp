// The company data window's handlers: check boxes, provider presets, series options, image
// choice, the image guide and Cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "company/ProveedoresCorreo.h"
#include "company/forms/frmEmpresasuc.h"
#include "company/forms/frmFormatoImagenes.h"
#include "platform/Prompt.h"

namespace {

// A box that a check box enables is white; one it disables is grey.
void habilita(QWidget* w, bool si) {
    w->setEnabled(si);
    QPalette p = w->palette();
    p.setColor(QPalette::Base,
               si ? QColor(Qt::white) : p.color(QPalette::Disabled, QPalette::Window));
    w->setPalette(p);
}

}  // namespace

void frmEmpresasuc::chckip_Click() {
    const bool si = chckip->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(lblServer), static_cast<QWidget*>(lblEmail),
                       static_cast<QWidget*>(lblPuerto), static_cast<QWidget*>(ChkSSL)})
        w->setEnabled(si);
    for (QWidget* w : {static_cast<QWidget*>(txtServer), static_cast<QWidget*>(txtEmail),
                       static_cast<QWidget*>(txtPuerto), static_cast<QWidget*>(CmbProveedor),
                       static_cast<QWidget*>(txtMensajeCorreo)})
        habilita(w, si);
    if (!si) txtPuerto->clear();
}

void frmEmpresasuc::chckAutenticacion_Click() {
    const bool si = chckAutenticacion->isChecked();
    lblUsuarioCorreo->setEnabled(si);
    lblPasswordCorreo->setEnabled(si);
    habilita(txtUsuarioCorreo, si);
    habilita(txtPasswordCorreo, si);
}

void frmEmpresasuc::Chcklogo_Click() {
    const bool si = Chcklogo->isChecked();
    lblLogo->setEnabled(si);
    habilita(txtlogo, si);
    CmdBuscarLogo->setEnabled(si);
}

void frmEmpresasuc::chckPagare_Click() {
    for (QWidget* w : controlesInteres) w->setEnabled(chckPagare->isChecked());
}

void frmEmpresasuc::chckPromociones_Click() {
    habilita(txtPromociones, chckPromociones->isChecked());
    CmdBuscarPromociones->setEnabled(chckPromociones->isChecked());
}

void frmEmpresasuc::chckCupones_Click() {
    habilita(txtCupones, chckCupones->isChecked());
    CmdBuscarCupones->setEnabled(chckCupones->isChecked());
}

void frmEmpresasuc::chckServicio_Click() { habilita(txtServicio, chckServicio->isChecked()); }

void frmEmpresasuc::chckGarantia_Click() { habilita(txtGarantia, chckGarantia->isChecked()); }

// Only the exact name of a provider applies its preset; any other text leaves everything.
void frmEmpresasuc::CmbProveedor_Change() {
    const auto preset = company::PresetProveedor(CmbProveedor->currentText());
    if (!preset) return;
    txtServer->setText(preset->servidor);
    txtPuerto->setText(preset->puerto);
    chckAutenticacion->setChecked(preset->autenticacion);
    ChkSSL->setChecked(preset->ssl);
}

void frmEmpresasuc::buscaImagen(QLineEdit* caja, QString& ruta) {
    const QString archivo = platform::prompt().openFile(
        QString(), QString(), QStringLiteral("Archivos de Imagenes (*.jpg *.png *.gif *.bmp)"));
    // Cancelling keeps the image the window had.
    if (archivo.isEmpty()) return;
    caja->setText(QFileInfo(archivo).fileName());
    ruta = QFileInfo(archivo).absoluteFilePath();
    // A file chosen is read at the save, even the images folder's own entry.
    imagenGuardada_.remove(caja);
}

void frmEmpresasuc::CmdBuscarLogo_Click() { buscaImagen(txtlogo, sRutaLogo); }
void frmEmpresasuc::CmdBuscarPromociones_Click() { buscaImagen(txtPromociones, sRutaPromociones); }
void frmEmpresasuc::CmdBuscarCupones_Click() { buscaImagen(txtCupones, sRutaCupones); }

void frmEmpresasuc::Image_Click() { frmFormatoImagenes::Muestra(); }

void frmEmpresasuc::txtSerieFactura_Change() {
    selecciona(Option1, txtSerieFactura->text().trimmed().isEmpty());
}

// A note series that is typed clears its option; emptying it never selects the option.
void frmEmpresasuc::txtSeriesNotas_Change() {
    const std::pair<QLineEdit*, QRadioButton*> pares[] = {
        {txtnotadecredito, Option2}, {txtSerieNCA, Option3}, {txtSerieNDesc, Option4}};
    for (const auto& [caja, opcion] : pares)
        if (caja == sender() && !caja->text().trimmed().isEmpty()) selecciona(opcion, false);
}

void frmEmpresasuc::CmdCancelar_Click() { close(); }
