// The user list window.
#include "company/forms/brwusuarios.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include "company/UsuariosSistema.h"
#include "company/forms/FrmUsuarios.h"
#include "platform/Prompt.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/ModeloRejilla.h"
#include "shell/forms/VentanaUnica.h"

namespace {

// Converts twips to pixels by whole division by 15, so 3600 becomes 240 and 5535 becomes 369; any
// remainder is dropped.
constexpr int twips(int t) { return t / 15; }

// The button is parented to padre, so the widget tree deletes it. The object name lets code find
// it with findChild.
QPushButton* boton(QWidget* padre, const QString& nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    return b;
}

// Runs the listing with its bound values and reads it whole, so no statement stays open.
bool llena(QSqlQueryModel* modelo, const company::ConsultaUsuarios& c, QString* error) {
    // Every listing runs on the one connection kept in the session.
    auto& cn = shell::session().cnBaseDatos;
    // Asked of the connection first: a lost session is opened again, a server out of reach told.
    if (!cn.scalar(QStringLiteral("SELECT 1"))) {
        *error = cn.lastError();
        // Emptying the model on failure means the grid shows no stale rows and rowCount is 0.
        // Command2_Click and Command3_Click then do nothing.
        modelo->clear();
        return false;
    }
    // The query is bound to the session connection's handle, not to Qt's default connection.
    QSqlQuery q(cn.handle());
    // The && short-circuits, so prepare is never tried on a closed connection. The SQL text is
    // first rewritten for the connection's engine.
    bool ok = cn.isOpen() && q.prepare(platform::db::translateStatement(c.sql, cn.engine()));
    if (ok) {
        // Values are bound by position, in the order of c.params, one for each placeholder of the
        // statement.
        for (const auto& p : c.params) q.addBindValue(p.value());
        ok = q.exec();
    }
    if (!ok) {
        *error = cn.isOpen() ? q.lastError().text() : QStringLiteral("No hay conexión abierta");
        modelo->clear();
        return false;
    }
    // The executed query is moved into the model, which then owns it.
    modelo->setQuery(std::move(q));
    while (modelo->canFetchMore()) modelo->fetchMore();
    return true;
}

}  // namespace

// The constructor only builds and wires the window and runs no query. Rows come from Form_Load,
// Form_Activate, Combo1_Click or Text1_Change.
brwusuarios::brwusuarios(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("brwusuarios"));
    // It opens at the top left corner of the main window's client area.
    setProperty(shell::Ventanas::kPropiedadColocacion, shell::Ventanas::kEsquina);
    setWindowTitle(QStringLiteral("Usuarios"));

    auto* etiqueta = new QLabel(QStringLiteral("Búsqueda"), this);
    QFont negrita = etiqueta->font();
    negrita.setBold(true);
    etiqueta->setFont(negrita);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFixedWidth(twips(3600));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // The combo is editable so it can show free text, but NoInsert stops typed text from becoming
    // a new entry.
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->addItems({QStringLiteral("Login"), QStringLiteral("Nombre")});
    // The combo starts with no entry and an empty text, so the first filter built from it gets an
    // empty field name.
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
    Combo1->setFixedWidth(twips(1650));
    DGRIDCLIENTE = new QTableView(this);
    DGRIDCLIENTE->setObjectName(QStringLiteral("DGRIDCLIENTE"));
    // The grid is read-only, selects whole rows and holds one selection, so a current row always
    // means one login.
    DGRIDCLIENTE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DGRIDCLIENTE->setSelectionBehavior(QAbstractItemView::SelectRows);
    DGRIDCLIENTE->setSelectionMode(QAbstractItemView::SingleSelection);
    // modelo_ is a ModeloRejilla held through its QSqlQueryModel base; llena fills it.
    modelo_ = new shell::forms::ModeloRejilla(this);
    DGRIDCLIENTE->setModel(modelo_);
    Command1 = boton(this, QStringLiteral("Command1"), QStringLiteral("&Agregar"));
    Command2 = boton(this, QStringLiteral("Command2"), QStringLiteral("&Modificar"));
    Command3 = boton(this, QStringLiteral("Command3"), QStringLiteral("&Eliminar"));
    Command4 = boton(this, QStringLiteral("Command4"), QStringLiteral("&Salir"));

    auto* busqueda = new QHBoxLayout;
    busqueda->addWidget(Text1);
    busqueda->addWidget(Combo1);
    busqueda->addStretch(1);
    auto* marco = new QGroupBox(QStringLiteral("U S U A R I O S   R E G I S T R A D O S"), this);
    (new QVBoxLayout(marco))->addWidget(DGRIDCLIENTE);
    auto* botones = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command3}) botones->addWidget(b);
    botones->addStretch(1);
    botones->addWidget(Command4);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(etiqueta);
    raiz->addLayout(busqueda);
    raiz->addWidget(marco, 1);
    raiz->addLayout(botones);
    // Fixed at 5535 by 4845 twips, which is 369 by 323 pixels.
    setFixedSize(twips(5535), twips(4845));

    shell::forms::AplicaMayusculas(Text1);
    // Each change of the search text, typed or set by code, runs a new query.
    connect(Text1, &QLineEdit::textChanged, this, &brwusuarios::Text1_Change);
    // activated is emitted only on the operator's choice, not on setCurrentIndex. Form_Activate
    // therefore calls Combo1_Click itself.
    connect(Combo1, &QComboBox::activated, this, &brwusuarios::Combo1_Click);
    connect(Command1, &QPushButton::clicked, this, &brwusuarios::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &brwusuarios::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &brwusuarios::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &brwusuarios::Command4_Click);
    // The editor closing makes the list current again.
    connect(FrmUsuarios::Instancia(), &FrmUsuarios::cerrado, this, &brwusuarios::Form_Activate);
}

// QPointer becomes null once the window is destroyed, so the next call builds a new one, parented
// to the main window.
brwusuarios* brwusuarios::Muestra() {
    static QPointer<brwusuarios> unica;
    return shell::forms::MuestraUnica(
        unica, [&] { return new brwusuarios(shell::session().frmPrincipal); });
}

// The base handler runs first and its result is returned unchanged. Only WindowActivate adds a
// requery.
bool brwusuarios::event(QEvent* e) {
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return r;
}

void brwusuarios::Form_Load() {
    move(0, 0);
    consulta(company::FiltroUsuarios::OrdenNombre);
}

// Two queries run here. The first uses the current field and text; then the combo is forced to
// "Nombre" and Combo1_Click queries again, so the list ends up filtered by name.
void brwusuarios::Form_Activate() {
    consulta(company::FiltroSegunCampo(Combo1->currentText(), Text1->text(), true));
    Combo1->setCurrentIndex(Combo1->findText(QStringLiteral("Nombre")));
    Combo1_Click();
}

// Only the exact texts "Nombre" and "Login" query. Any other typed text leaves the rows as they
// were, but the columns are still adjusted.
void brwusuarios::Combo1_Click() {
    const QString campo = Combo1->currentText();
    if (campo == QLatin1String("Nombre")) consulta(company::FiltroUsuarios::PorNombre);
    if (campo == QLatin1String("Login")) consulta(company::FiltroUsuarios::PorLogin);
    shell::forms::AjustaColumnas(DGRIDCLIENTE, {0, 4800});
}

void brwusuarios::Text1_Change() {
    consulta(company::FiltroSegunCampo(Combo1->currentText(), Text1->text(), false));
}

// Headers and the first-row selection are set on every call, even after a failed fill. The error
// box comes last, over a list that is already updated.
void brwusuarios::consulta(company::FiltroUsuarios filtro) {
    QString error;
    const bool ok = llena(modelo_, company::ConsultaListaUsuarios(filtro, Text1->text()), &error);
    modelo_->setHeaderData(0, Qt::Horizontal, QStringLiteral("Login"));
    modelo_->setHeaderData(1, Qt::Horizontal, QStringLiteral("Nombre"));
    // Making the first row current lets Modify and Delete act without a click.
    if (modelo_->rowCount() > 0) DGRIDCLIENTE->setCurrentIndex(modelo_->index(0, 0));
    if (!ok)
        platform::prompt().message(QStringLiteral("No se pudo consultar los usuarios: ") + error,
                                   QStringLiteral("TOLVEXCFDI"), platform::Icon::Critical,
                                   platform::Buttons::Ok);
}

// With rows present but no current index, the login of row 0 is returned.
QString brwusuarios::LoginSeleccionado() const {
    if (modelo_->rowCount() == 0) return {};
    const QModelIndex actual = DGRIDCLIENTE->currentIndex();
    return modelo_->index(actual.isValid() ? actual.row() : 0, 0).data().toString();
}

// Rights are reloaded just before the check. A refused right shows the session user's name and
// gives false.
bool brwusuarios::tienePermiso(const QString& derecho) {
    shell::CargaPermisosUsuario();
    const auto& s = shell::session();
    if (s.PermisosUsuario.granted(derecho)) return true;
    platform::prompt().message(s.sUsuario + QStringLiteral(" no tiene permisos para este modulo"),
                               QStringLiteral("VELSARIO"), platform::Icon::Information,
                               platform::Buttons::Ok);
    return false;
}

// The action number selects the right to check: 1 add, 2 modify, 3 delete, as the buttons pass
// them. Without the right, no editor opens.
void brwusuarios::abreEditor(int accion, const QString& usuario) {
    if (!tienePermiso(company::DerechoAccionUsuarios(accion))) return;
    FrmUsuarios* editor = FrmUsuarios::Abre(accion, usuario);
    // A user deleted meanwhile elsewhere: the list drops it.
    if (editor->isHidden()) Form_Activate();
}

void brwusuarios::Command1_Click() { abreEditor(1, QString()); }

void brwusuarios::Command2_Click() {
    // With an empty list, Modify and Delete ask for no permission and open nothing.
    if (modelo_->rowCount() == 0) return;
    abreEditor(2, LoginSeleccionado());
}

void brwusuarios::Command3_Click() {
    if (modelo_->rowCount() == 0) return;
    abreEditor(3, LoginSeleccionado());
}

void brwusuarios::Command4_Click() { close(); }
