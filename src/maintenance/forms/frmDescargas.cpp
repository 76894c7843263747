// The downloads window.
#include "maintenance/forms/frmDescargas.h"

#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include "maintenance/ServicioActualizacion.h"
#include "maintenance/forms/FrmActualizacion.h"
#include "shell/Session.h"
#include "shell/forms/VentanaUnica.h"

namespace {
// Recomputed on every call, so a setting changed after Form_Load is picked up at click time; an
// empty result means no address is configured.
QString direccionSoporte() {
    return maintenance::DireccionEn(maintenance::kAjusteSoporte,
                                    QStringLiteral("/exes/Supremo.exe"));
}
}  // namespace

frmDescargas::frmDescargas(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmDescargas"));
    setWindowTitle(QStringLiteral("Descargas"));
    // 3225 by 1425 twips.
    setFixedSize(215, 95);
    // Absolute geometry inside the 215 by 95 window: this button spans x 8 to 209, and Salir at x
    // 138 to 209, y 48 to 90 shares the same right edge.
    cmdDescargar = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown),
                                   QStringLiteral("Descargar Supremo"), this);
    cmdDescargar->setObjectName(QStringLiteral("cmdDescargar"));
    cmdDescargar->setGeometry(8, 8, 201, 33);
    cmdSalir = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                               QStringLiteral("&Salir"), this);
    cmdSalir->setObjectName(QStringLiteral("cmdSalir"));
    cmdSalir->setGeometry(138, 48, 71, 42);
    connect(cmdDescargar, &QPushButton::clicked, this, &frmDescargas::cmdDescargar_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &frmDescargas::cmdSalir_Click);
}

frmDescargas* frmDescargas::Muestra() {
    static QPointer<frmDescargas> unica;
    return shell::forms::MuestraUnica(
        unica, [] { return new frmDescargas(shell::session().frmPrincipal); });
}

void frmDescargas::Form_Load() {
    // Without a configured address there is nothing to open.
    cmdDescargar->setEnabled(!direccionSoporte().isEmpty());
}

void frmDescargas::cmdDescargar_Click() {
    const QString direccion = direccionSoporte();
    // The empty check is repeated because the address may have changed since Form_Load;
    // AbreDireccion() returns a callable that is then invoked with the URL.
    if (!direccion.isEmpty()) FrmActualizacion::AbreDireccion()(QUrl(direccion));
}

void frmDescargas::cmdSalir_Click() { close(); }
