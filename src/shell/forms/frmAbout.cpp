// The about box.
#include "shell/forms/frmAbout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/VersionPrograma.h"

namespace {

// The labels can be selected with the mouse, so the operator can copy the version or the
// registered name; they cannot be edited.
QLabel* etiqueta(const char* nombre, QWidget* padre) {
    auto* l = new QLabel(padre);
    l->setObjectName(QLatin1String(nombre));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QPushButton* boton(const char* nombre, const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    return b;
}

}  // namespace

frmAbout::frmAbout(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    // The same standard information icon serves as the window icon and, at 48 by 48 pixels, as the
    // picture beside the texts.
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));

    auto* icono = new QLabel(this);
    icono->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    lblTitle = etiqueta("lblTitle", this);
    QFont grande = lblTitle->font();
    grande.setBold(true);
    // The title is bold and 1.5 times the label's default point size: 9 pt becomes 13.5 pt.
    grande.setPointSizeF(grande.pointSizeF() * 1.5);
    lblTitle->setFont(grande);
    lblDescription = etiqueta("lblDescription", this);
    lblVersion = etiqueta("lblVersion", this);
    lblFechaVersion = etiqueta("lblFechaVersion", this);
    lblCopyRegC = etiqueta("lblCopyRegC", this);
    auto* aviso = new QLabel(
        QStringLiteral("Nómina electrónica CFDI 4.0 con el complemento de nómina 1.2."), this);
    aviso->setWordWrap(true);

    cmdOK = boton("cmdOK", QStringLiteral("Aceptar"), this);
    cmdOK->setDefault(true);
    cmdSysInfo = boton("cmdSysInfo", QStringLiteral("&Info. del sistema..."), this);
    cmdReinicia = boton("cmdReinicia", QStringLiteral("R&einicializar"), this);

    auto* datos = new QVBoxLayout;
    // The order of this list is the top-to-bottom order of the texts.
    for (QLabel* l : {lblTitle, lblDescription, lblVersion, lblFechaVersion, lblCopyRegC, aviso})
        datos->addWidget(l);
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(icono, 0, Qt::AlignTop);
    arriba->addLayout(datos, 1);
    auto* botones = new QVBoxLayout;
    botones->addWidget(cmdOK);
    botones->addWidget(cmdSysInfo);
    botones->addWidget(cmdReinicia);
    // The stretch keeps the three buttons together at the top of their column.
    botones->addStretch();
    auto* todo = new QHBoxLayout(this);
    todo->addLayout(arriba, 1);
    todo->addLayout(botones);
    // With SetFixedSize the window takes its layout's size hint and cannot be resized. The texts
    // set later in Form_Load therefore size it.
    todo->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    connect(cmdReinicia, &QPushButton::clicked, this, &frmAbout::cmdReinicia_Click);
}

// The QPointer becomes null once the closed window is deleted, because of WA_DeleteOnClose. The
// next call then builds and loads a new one. While a window is alive, later calls return it
// without loading it again, and none of them shows it.
frmAbout* frmAbout::Muestra() {
    static QPointer<frmAbout> unico;
    if (!unico) {
        // The main window from the session is the parent, so the about box belongs to it.
        unico = new frmAbout(shell::session().frmPrincipal);
        unico->setAttribute(Qt::WA_DeleteOnClose);
        unico->Form_Load();
    }
    return unico;
}

void frmAbout::Form_Load() {
    // Every text is filled at load time. A change to the session's registered name shows only when
    // the box is next created.
    lblFechaVersion->setText(shell::FechaVersion());
    setWindowTitle(QStringLiteral("Acerca de ") + shell::kTituloAplicacion);
    lblVersion->setText(shell::TextoVersion(QStringLiteral(VELSARIO_VERSION)));
    lblTitle->setText(shell::kTituloAplicacion);
    lblDescription->setText(QStringLiteral("Facturación Electrónica"));
    lblCopyRegC->setText(shell::session().sNombreRegistrado);
}

void frmAbout::StartSysInfo() {
    const QString info = shell::InformacionSistema();
    // An empty answer gets a general notice with no title and no icon instead of the facts.
    if (info.isEmpty()) {
        platform::prompt().message(
            QStringLiteral("La información del sistema no está disponible en este momento"),
            QString(), platform::Icon::None, platform::Buttons::Ok);
        return;
    }
    platform::prompt().message(info, QStringLiteral("Info. del sistema"),
                               platform::Icon::Information, platform::Buttons::Ok);
}

// Closing deletes the window (WA_DeleteOnClose), which clears the pointer held by Muestra.
void frmAbout::cmdOK_Click() { close(); }

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

// The reset window belongs to the maintenance windows; nothing opens while it is missing.
void frmAbout::cmdReinicia_Click() {
    // The reset window is looked up by its registered name; the about box stays open.
    shell::Ventanas::abre(QStringLiteral("FrmReinicializarSistema"));
}
