// The PAC account editor.
#include "stamping/forms/frmUsuariosPacs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/ModEstandarControles.h"

namespace {

// Integer division by 15 that drops any remainder: 8085 gives 539 and 2520 gives 168, so the
// window is at least 539 wide and 168 high.
constexpr int twips(int t) { return t / 15; }
const QString kTitulo = QStringLiteral("VELSARIO");

// The pointer lives in a function-local static, so it exists from the first call on. Being a
// QPointer, it turns null once the editor is deleted, which WA_DeleteOnClose in Abre makes happen
// on close. Abierto then gives nullptr and the next Abre builds a new window.
QPointer<frmUsuariosPacs>& abierto() {
    static QPointer<frmUsuariosPacs> unico;
    return unico;
}

// Parented to the form, so Qt deletes the label with it; the object name lets it be found by name.
QLabel* etiqueta(QWidget* padre, const char* nombre, const QString& texto) {
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QLatin1String(nombre));
    return l;
}

// The maximum length limits both what the user types and what setText keeps; an omitted tooltip
// leaves an empty one, which Qt does not show.
QLineEdit* caja(QWidget* padre, const char* nombre, int largo, const QString& ayuda = {}) {
    auto* c = new QLineEdit(padre);
    c->setObjectName(QLatin1String(nombre));
    c->setMaxLength(largo);
    c->setToolTip(ayuda);
    return c;
}

// A value longer than the box takes is shown whole: the box never cuts a stored value.
void ponTexto(QLineEdit* c, const QString& texto, int largo) {
    // QLineEdit::setText cuts text to maxLength, so the limit is raised first. With largo 20, a
    // 25-character stored value raises it to 25. A later 10-character value brings it back to 20,
    // so each call undoes any earlier raise.
    c->setMaxLength(std::max<int>(largo, static_cast<int>(texto.size())));
    c->setText(texto);
}

}  // namespace

// CustomizeWindowHint with only the title and close hints gives a top-level window without
// minimize or maximize buttons.
frmUsuariosPacs::frmUsuariosPacs(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmUsuariosPacs"));
    setWindowTitle(QStringLiteral("Configuración de Usuarios Pacs"));

    auto* titulo = new QLabel(QStringLiteral("Configuración de Usuarios PACS"), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont grande = titulo->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.5);
    titulo->setFont(grande);
    titulo->setForegroundRole(QPalette::Highlight);

    cmbPac = new QComboBox(this);
    cmbPac->setObjectName(QStringLiteral("cmbPac"));
    // Editable so setEditText can show a PAC name although no items are ever added; the name is
    // only displayed, since the save takes the PAC from cuenta_ and not from this box.
    cmbPac->setEditable(true);
    cmbPac->setEditText(QStringLiteral("Seleccione Pac"));
    txtUserPac = caja(this, "txtUserPac", stamping::kLargoUsuarioPac,
                      QStringLiteral("Nombre de usuario para servicio de Timbrado"));
    txtPasswordPac = caja(this, "txtPasswordPac", stamping::kLargoPasswordPac,
                          QStringLiteral("Pasword de Usuario para servicion de Timbrado"));
    // Password echo hides what is typed; the placeholder shows only while the box is empty, which
    // PonCuenta makes the starting state for every account.
    txtPasswordPac->setEchoMode(QLineEdit::Password);
    txtPasswordPac->setPlaceholderText(QStringLiteral("(sin cambio)"));
    txtContrato = caja(this, "txtContrato", stamping::kLargoContratoPac);
    CmdGuardar = new QPushButton(QStringLiteral("&Guardar"), this);
    CmdGuardar->setObjectName(QStringLiteral("CmdGuardar"));
    cmdCancelar = new QPushButton(QStringLiteral("Salir"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));

    auto* rejilla = new QGridLayout;
    rejilla->addWidget(etiqueta(this, "lblPac", QStringLiteral("Nombre Pac:")), 0, 0);
    rejilla->addWidget(cmbPac, 0, 1);
    rejilla->addWidget(etiqueta(this, "lblUserPac", QStringLiteral("Usuario:")), 0, 2);
    rejilla->addWidget(txtUserPac, 0, 3);
    rejilla->addWidget(etiqueta(this, "lblPasswordPac", QStringLiteral("Contraseña:")), 1, 0);
    rejilla->addWidget(txtPasswordPac, 1, 1);
    rejilla->addWidget(etiqueta(this, "lblContrato", QStringLiteral("Contrato:")), 2, 0);
    rejilla->addWidget(txtContrato, 2, 1, 1, 3);
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(3, 1);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(CmdGuardar);
    botones->addWidget(cmdCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(titulo);
    raiz->addLayout(rejilla);
    raiz->addStretch(1);
    raiz->addLayout(botones);
    // Each call puts the second widget right after the first, giving the order PAC, user,
    // password, contract, save, exit.
    setTabOrder(cmbPac, txtUserPac);
    setTabOrder(txtUserPac, txtPasswordPac);
    setTabOrder(txtPasswordPac, txtContrato);
    setTabOrder(txtContrato, CmdGuardar);
    setTabOrder(CmdGuardar, cmdCancelar);
    // Its own size, grown where the fonts need more room so every caption reads whole.
    setFixedSize(sizeHint().expandedTo(QSize(twips(8085), twips(2520))));

    // Both slots can also be called directly; the save does nothing unless Accion is 2.
    connect(CmdGuardar, &QPushButton::clicked, this, &frmUsuariosPacs::cmdGuardar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmUsuariosPacs::cmdCancelar_Click);
}

// Converts the QPointer to a raw pointer, which is nullptr when no editor was opened or the last
// one was deleted on close.
frmUsuariosPacs* frmUsuariosPacs::Abierto() { return abierto(); }

namespace {
// The account named by Siguiente, default-constructed until the first call. AbreSiguiente reads it
// without clearing it, so a second AbreSiguiente with no new Siguiente opens the same account
// again.
stamping::CuentaUsuarioPac& siguiente() {
    static stamping::CuentaUsuarioPac cuenta;
    return cuenta;
}
}  // namespace

void frmUsuariosPacs::Siguiente(const stamping::CuentaUsuarioPac& cuenta) { siguiente() = cuenta; }

frmUsuariosPacs* frmUsuariosPacs::AbreSiguiente() { return Abre(siguiente()); }

// Only the first call builds the window. Accion must be 2 before Form_Load, which otherwise
// returns without disabling anything. Later calls skip both steps and only reload the account and
// bring the window forward.
frmUsuariosPacs* frmUsuariosPacs::Abre(const stamping::CuentaUsuarioPac& cuenta) {
    QPointer<frmUsuariosPacs>& editor = abierto();
    if (!editor) {
        editor = new frmUsuariosPacs(shell::session().frmPrincipal);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->Accion = 2;
        editor->Form_Load();
    }
    // Runs on every call, so Abre on an open editor replaces its account and empties the password
    // box, discarding anything typed there.
    editor->PonCuenta(cuenta);
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

void frmUsuariosPacs::Form_Load() {
    // Any Accion other than 2 leaves the title and the controls as they were built.
    if (Accion != 2) return;
    setWindowTitle(QStringLiteral("Modificando un Pac"));
    // Only the password and the contract change.
    ModEstandar::DeshabilitaControles(this, 0, 1);
}

void frmUsuariosPacs::PonCuenta(const stamping::CuentaUsuarioPac& cuenta) {
    // Kept whole because the save takes the RFC and the PAC from here; the boxes only display the
    // account.
    cuenta_ = cuenta;
    cmbPac->setEditText(cuenta.pac);
    ponTexto(txtUserPac, cuenta.usuario, stamping::kLargoUsuarioPac);
    txtPasswordPac->clear();
    ponTexto(txtContrato, cuenta.contrato, stamping::kLargoContratoPac);
}

void frmUsuariosPacs::cmdGuardar_Click() {
    // The RFC and PAC come from cuenta_, the password and contract from the boxes, so an untouched
    // password box is passed as an empty string.
    if (Accion != 2) return;
    QString error;
    if (!stamping::ModificaUsuarioPac(shell::session().cnBaseDatos, cuenta_.rfc, cuenta_.pac,
                                      txtPasswordPac->text(), txtContrato->text(), &error)) {
        // On failure the error text follows the fixed prefix, and the window stays open with what
        // was typed.
        platform::prompt().message(QStringLiteral("No se pudieron guardar los datos: ") + error,
                                   kTitulo, platform::Icon::Critical);
        return;
    }
    platform::prompt().message(QStringLiteral("Datos Modificados Correctamente."), kTitulo,
                               platform::Icon::None, platform::Buttons::Ok);
    // close() comes after the success box, so closeEvent emits cerrado and WA_DeleteOnClose then
    // deletes the window.
    close();
}

void frmUsuariosPacs::cmdCancelar_Click() { close(); }

void frmUsuariosPacs::closeEvent(QCloseEvent* event) {
    // The base handler runs first; cerrado is emitted only when the event is still accepted
    // afterwards, so a refused close emits nothing.
    QWidget::closeEvent(event);
    if (event->isAccepted()) Q_EMIT cerrado();
}
