// The taxpayer identity window.
#include "maintenance/forms/FrmReinicializarSistema.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/Prompt.h"
#include "shell/ModEstandarFiltros.h"
#include "shell/Session.h"
#include "shell/TOLVEXRfc.h"
#include "shell/Ventanas.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/ModEstandarCampos.h"
#include "shell/forms/ModEstandarSistema.h"
#include "shell/forms/VentanaUnica.h"

namespace {

// Title of the error boxes, of both warnings and of both confirmations.
const QString kTitulo = QStringLiteral("Reinicilizar Sistema...");
// Marks a box whose RFC validaRFC rejected; a later passing check clears the style.
const QString kAmarillo = QStringLiteral("background-color: #FFFF80;");
const QString kHint =
    QStringLiteral("escriba los datos como aparece en su Certificado de Sello Digital");

// Parented to padre, so Qt deletes the box along with its frame; the object name matches the
// member it is stored in.
QLineEdit* caja(const char* nombre, QWidget* padre) {
    auto* c = new QLineEdit(padre);
    c->setObjectName(QLatin1String(nombre));
    return c;
}

// Renaming a taxpayer changes what every document is sealed under: the administrator's alone.
bool conDerecho() {
    const auto& s = shell::session();
    if (s.PermisosUsuario.todo()) return true;
    platform::prompt().message(s.sUsuario + QStringLiteral(" no tiene permisos para este modulo"),
                               QStringLiteral("TOLVEXCFDI"), platform::Icon::Information,
                               platform::Buttons::Ok);
    return false;
}

// An italic hint placed under each contribuyente box, one per section.
QLabel* pista(QWidget* padre) {
    auto* l = new QLabel(kHint, padre);
    QFont f = l->font();
    f.setItalic(true);
    l->setFont(f);
    return l;
}

}  // namespace

// Builds two sections: Frame1 edits the principal razón social, and Frame2 lists the registered
// companies and edits the one chosen by double click. Nothing is read here; Form_Load fills both
// sections.
FrmReinicializarSistema::FrmReinicializarSistema(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FrmReinicializarSistema"));
    setWindowTitle(QStringLiteral(" Reinicializar Sistema"));
    setProperty(shell::Ventanas::kPropiedadColocacion, shell::Ventanas::kEsquina);

    auto* encabezado = new QLabel(
        QStringLiteral("Modifique los Datos de Registro de su Sistema y Base de Datos"), this);
    encabezado->setObjectName(QStringLiteral("CmdReinicializar"));
    QFont negrita = encabezado->font();
    negrita.setBold(true);
    encabezado->setFont(negrita);

    Frame1 = new QGroupBox(QStringLiteral("Modificar Datos de Razon Social Principal"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    txtContribuyente = caja("txtContribuyente", Frame1);
    txtRFC = caja("txtRFC", Frame1);
    CmdActualizarContribuyente = new QPushButton(QStringLiteral("Actualizar"), Frame1);
    CmdActualizarContribuyente->setObjectName(QStringLiteral("CmdActualizarContribuyente"));
    CmdActualizarContribuyente->setToolTip(QStringLiteral("Actualiza los Datos de Razon Social"));
    auto* f1 = new QFormLayout(Frame1);
    f1->addRow(QStringLiteral("*Contribuyente:"), txtContribuyente);
    f1->addRow(QString(), pista(Frame1));
    f1->addRow(QStringLiteral("*RFC:"), txtRFC);
    f1->addRow(QString(), CmdActualizarContribuyente);

    Frame2 = new QGroupBox(
        QStringLiteral("Modificar Datos de Razon Social de Empresas Registradas."), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    // Starts empty with three columns, read-only, with one whole row selected at a time, so
    // currentRow in DGEmpresas_DblClick names a single row.
    DGEmpresas = new QTableWidget(0, 3, Frame2);
    DGEmpresas->setObjectName(QStringLiteral("DGEmpresas"));
    DGEmpresas->setHorizontalHeaderLabels(
        {QStringLiteral("CONTRIBUYENTE"), QStringLiteral("RFC"), QStringLiteral("BD")});
    DGEmpresas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DGEmpresas->setSelectionBehavior(QAbstractItemView::SelectRows);
    DGEmpresas->setSelectionMode(QAbstractItemView::SingleSelection);
    DGEmpresas->verticalHeader()->hide();
    DGEmpresas->setMinimumHeight(140);
    auto* titulo = new QLabel(QStringLiteral("EMPRESAS"), Frame2);
    txtContribuyenteMultiContribuyente = caja("txtContribuyenteMultiContribuyente", Frame2);
    txtRFCMultiContribuyente = caja("txtRFCMultiContribuyente", Frame2);
    TxtDB = caja("TxtDB", Frame2);
    // Holds the database of the row chosen in the grid. Only DGEmpresas_DblClick fills it and
    // MostrarBD clears it, and CmdActualizarMultiContribuyente refuses to run while it is empty.
    TxtDB->hide();
    CmdActualizarMultiContribuyente = new QPushButton(QStringLiteral("Actualizar"), Frame2);
    CmdActualizarMultiContribuyente->setObjectName(
        QStringLiteral("CmdActualizarMultiContribuyente"));
    CmdActualizarMultiContribuyente->setToolTip(
        QStringLiteral("Actualiza los Datos de Razon Social de la Empresa Seleccionada"));
    auto* f2 = new QFormLayout(Frame2);
    f2->addRow(titulo);
    f2->addRow(DGEmpresas);
    f2->addRow(
        new QLabel(QStringLiteral("Presione doble clic en la Empresa a Modificar..."), Frame2));
    f2->addRow(QStringLiteral("*Contribuyente"), txtContribuyenteMultiContribuyente);
    f2->addRow(QString(), pista(Frame2));
    f2->addRow(QStringLiteral("*RFC"), txtRFCMultiContribuyente);
    f2->addRow(QString(), CmdActualizarMultiContribuyente);

    auto* todo = new QVBoxLayout(this);
    todo->addWidget(encabezado);
    todo->addWidget(Frame1);
    todo->addWidget(Frame2);
    todo->addStretch();
    setMinimumWidth(640);

    // Both contribuyente boxes are uppercased and filtered through SoloCaracteresValidos. The RFC
    // boxes are only uppercased, and validaRFC checks them.
    shell::forms::AplicaMayusculas(txtContribuyente, &ModEstandar::SoloCaracteresValidos);
    shell::forms::AplicaMayusculas(txtContribuyenteMultiContribuyente,
                                   &ModEstandar::SoloCaracteresValidos);
    shell::forms::AplicaMayusculas(txtRFC);
    shell::forms::AplicaMayusculas(txtRFCMultiContribuyente);
    // editingFinished fires when Return is pressed or the box loses focus, so a rejected RFC is
    // reported as the box is left.
    connect(txtRFC, &QLineEdit::editingFinished, this, &FrmReinicializarSistema::txtRFC_Validate);
    connect(txtRFCMultiContribuyente, &QLineEdit::editingFinished, this,
            &FrmReinicializarSistema::txtRFCMultiContribuyente_Validate);
    // The slot ignores the row and column it is passed and reads currentRow instead.
    connect(DGEmpresas, &QTableWidget::cellDoubleClicked, this,
            &FrmReinicializarSistema::DGEmpresas_DblClick);
    connect(CmdActualizarContribuyente, &QPushButton::clicked, this,
            &FrmReinicializarSistema::CmdActualizarContribuyente_Click);
    connect(CmdActualizarMultiContribuyente, &QPushButton::clicked, this,
            &FrmReinicializarSistema::CmdActualizarMultiContribuyente_Click);
}

// Refuses without the right before anything is built, returning nullptr. Otherwise the static
// QPointer goes to MuestraUnica with a factory that parents a new window to the main form; a
// QPointer turns null once its window is deleted.
FrmReinicializarSistema* FrmReinicializarSistema::Muestra() {
    static QPointer<FrmReinicializarSistema> unica;
    if (!conDerecho()) return nullptr;
    return shell::forms::MuestraUnica(
        unica, [] { return new FrmReinicializarSistema(shell::session().frmPrincipal); });
}

// Joins rutina, descripcion and a retry request: error("ActualizaBD: Ocurrio un error: ", "x")
// shows "ActualizaBD: Ocurrio un error: x, intentelo nuevamente".
void FrmReinicializarSistema::error(const QString& rutina, const QString& descripcion) {
    platform::prompt().message(rutina + descripcion + QStringLiteral(", intentelo nuevamente"),
                               kTitulo, platform::Icon::Information, platform::Buttons::Ok);
}

void FrmReinicializarSistema::Form_Load() {
    // Gets the family of the session's company database, with the previous familia_ as second
    // argument. dbPadre and dbHijo are kept because both update buttons and the reload after an
    // update use them.
    familia_ = maintenance::FamiliaDeBase(shell::session().sBaseDatosEmpresa, familia_);
    dbPadre = familia_.dbPadre;
    dbHijo = familia_.dbHijo;
    MostrarBD(dbPadre, dbHijo);
    configuraGrid();
}

// Reads a copy of familia_ with dbPadre replaced by padre; the second argument is not used. Frame2
// shows only when the family is not vistaCorta.
void FrmReinicializarSistema::MostrarBD(const QString& padre, const QString&) {
    maintenance::Familia f = familia_;
    f.dbPadre = padre;
    Frame2->setVisible(!f.vistaCorta);
    maintenance::DatosFamilia datos;
    QString e;
    // On a failed read the error is shown, and the boxes and grid are still filled from datos as
    // LeeFamilia left it.
    if (!maintenance::LeeFamilia(shell::session().cnBaseDatos, f, &datos, &e)) {
        error(QStringLiteral("MostrarBD Ocurrio un error: "), e);
    }
    txtContribuyente->setText(datos.contribuyente);
    txtRFC->setText(datos.rfc);
    // Emptied first, so a reload after an update does not add the same companies again.
    DGEmpresas->setRowCount(0);
    for (const auto& emp : datos.empresas) {
        const int fila = DGEmpresas->rowCount();
        DGEmpresas->insertRow(fila);
        // Rows follow datos.empresas in order; DGEmpresas_DblClick treats row 0 as the principal
        // razón social.
        DGEmpresas->setItem(fila, 0, new QTableWidgetItem(emp.CONTRIBUYENTE));
        DGEmpresas->setItem(fila, 1, new QTableWidgetItem(emp.RFC));
        DGEmpresas->setItem(fila, 2, new QTableWidgetItem(emp.BD));
    }
    configuraGrid();
    // TxtDB is cleared with the boxes, so a company chosen before the reload cannot be updated
    // until it is double-clicked again.
    txtContribuyenteMultiContribuyente->clear();
    txtRFCMultiContribuyente->clear();
    TxtDB->clear();
    // Resizes the window to its content, which is shorter when Frame2 is hidden.
    adjustSize();
}

void FrmReinicializarSistema::configuraGrid() {
    // 4700, 1500 and 1300 twips.
    const int anchos[] = {313, 100, 87};
    for (int i = 0; i < 3; ++i) DGEmpresas->setColumnWidth(i, anchos[i]);
    DGEmpresas->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A twelve- or thirteen-letter RFC is wider than its twips at this font: the column follows
    // its contents and the database's column takes the rest of the grid.
    DGEmpresas->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    DGEmpresas->horizontalHeader()->setStretchLastSection(true);
}

// A true answer from ValidaConfiguracionRFC counts as a rejection: the box turns yellow, a warning
// is shown, focus goes back to the box and false is returned. Otherwise the yellow is cleared and
// true is returned.
bool FrmReinicializarSistema::validaRFC(QLineEdit* c) {
    if (TOLVEX::ValidaConfiguracionRFC(c->text())) {
        c->setStyleSheet(kAmarillo);
        platform::prompt().message(QStringLiteral("Configuracíon del RFC no valida"),
                                   QStringLiteral("TOLVEXFAC (validando RFC)"),
                                   platform::Icon::Warning, platform::Buttons::Ok);
        c->setFocus();
        return false;
    }
    c->setStyleSheet(QString());
    return true;
}

bool FrmReinicializarSistema::txtRFC_Validate() { return validaRFC(txtRFC); }
bool FrmReinicializarSistema::txtRFCMultiContribuyente_Validate() {
    return validaRFC(txtRFCMultiContribuyente);
}

void FrmReinicializarSistema::DGEmpresas_DblClick() {
    const int fila = DGEmpresas->currentRow();
    if (fila < 0) return;
    const auto texto = [&](int col) {
        // A missing cell reads as empty text.
        return DGEmpresas->item(fila, col) ? DGEmpresas->item(fila, col)->text() : QString();
    };
    // Rows whose contribuyente and RFC are both empty are ignored.
    if (texto(0).isEmpty() && texto(1).isEmpty()) return;
    // Row 0 holds the principal, which Frame1 edits. The boxes and TxtDB are cleared so that an
    // earlier selection cannot be sent after this refusal.
    if (fila == 0) {
        platform::prompt().message(QStringLiteral("Para Modificar la Razon Social Principal "
                                                  "Modifique los datos en la Parte Superior."),
                                   kTitulo, platform::Icon::Warning, platform::Buttons::Ok);
        txtContribuyenteMultiContribuyente->clear();
        txtRFCMultiContribuyente->clear();
        TxtDB->clear();
        return;
    }
    // The database name goes to the hidden TxtDB, which names the target of the update.
    txtContribuyenteMultiContribuyente->setText(texto(0));
    txtRFCMultiContribuyente->setText(texto(1));
    TxtDB->setText(texto(2));
}

// The steps run in order: right, required fields, RFC check, confirmation, then the duplicate
// check only when the family has a registry, the update, and the closing of the system.
// ExisteContribuyente gets dbPadre both as the registry's database and as the one being changed.
void FrmReinicializarSistema::CmdActualizarContribuyente_Click() {
    // The right may have been taken away since the window opened.
    if (!conDerecho()) return;
    // A true answer from CampoRequerido stops the click; because of ||, the RFC box is tested only
    // when the contribuyente box passes.
    if (ModEstandar::CampoRequerido(txtContribuyente) || ModEstandar::CampoRequerido(txtRFC))
        return;
    if (!validaRFC(txtRFC)) return;
    if (platform::prompt().message(
            QStringLiteral("¡ADVERTENCIA!: A elegido Actualizar los Datos de Razon Social "
                           "Principal en su base de datos ¿Desea continuar?"),
            kTitulo, platform::Icon::None, platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    auto& cn = shell::session().cnBaseDatos;
    if (familia_.conRegistro) {
        QStringList mensajes;
        QString e;
        const bool existe = maintenance::ExisteContribuyente(
            cn, dbPadre, dbPadre, txtContribuyente->text().trimmed(), txtRFC->text().trimmed(),
            &mensajes, &e);
        // Every message is shown as a critical box. An error text alone does not stop the update;
        // only existe does.
        for (const QString& m : mensajes)
            platform::prompt().message(m, QStringLiteral("VELSARIO"), platform::Icon::Critical,
                                       platform::Buttons::Ok);
        if (!e.isEmpty())
            error(QStringLiteral("ActualizarMultiContribuyente: Ocurrio un error: "), e);
        if (existe) return;
    }
    QString e;
    QStringList hechos;
    // An empty database name targets the principal. On failure, hechos lists what was already
    // changed and is appended to the reason: e "x" with hechos {"A", "B"} gives "x. Ya se
    // actualizó: A, B".
    if (!maintenance::ActualizaBD(cn, familia_, QString(), txtContribuyente->text(), txtRFC->text(),
                                  &e, &hechos)) {
        error(QStringLiteral("ActualizaBD: Ocurrio un error: "),
              e + (hechos.isEmpty() ? QString()
                                    : QStringLiteral(". Ya se actualizó: ") +
                                          hechos.join(QStringLiteral(", "))));
        return;
    }
    platform::prompt().message(
        QStringLiteral(
            "En este momento se cerrara el Sistema, ingrese nuevamente para ver los Cambios..."),
        QString(), platform::Icon::None, platform::Buttons::Ok);
    // The system is closed after the message, so the change shows only once the operator starts it
    // again.
    ModEstandar::TerminaSistema();
}

// Runs the same steps as the principal's update, and also needs a company chosen in the grid. Here
// ExisteContribuyente always runs, with dbPadre and the chosen database, and success reloads the
// window instead of closing the system.
void FrmReinicializarSistema::CmdActualizarMultiContribuyente_Click() {
    if (!conDerecho()) return;
    if (ModEstandar::CampoRequerido(txtContribuyenteMultiContribuyente)) return;
    if (ModEstandar::CampoRequerido(txtRFCMultiContribuyente)) return;
    if (!validaRFC(txtRFCMultiContribuyente)) return;
    // Only a company chosen from the list is changed here; the principal has its own section.
    if (TxtDB->text().trimmed().isEmpty()) {
        platform::prompt().message(
            QStringLiteral("Presione doble clic en la Empresa a Modificar..."), kTitulo,
            platform::Icon::Warning, platform::Buttons::Ok);
        return;
    }
    if (platform::prompt().message(
            QStringLiteral("¡ADVERTENCIA!: A elegido Actualizar los Datos de la Empresa ") +
                txtContribuyenteMultiContribuyente->text() +
                QStringLiteral(" en su base de datos ") + TxtDB->text() +
                QStringLiteral(" ¿Desea continuar?"),
            kTitulo, platform::Icon::None, platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    auto& cn = shell::session().cnBaseDatos;
    QStringList mensajes;
    QString e;
    const bool existe = maintenance::ExisteContribuyente(
        cn, dbPadre, TxtDB->text().trimmed(), txtContribuyenteMultiContribuyente->text().trimmed(),
        txtRFCMultiContribuyente->text().trimmed(), &mensajes, &e);
    for (const QString& m : mensajes)
        platform::prompt().message(m, QStringLiteral("VELSARIO"), platform::Icon::Critical,
                                   platform::Buttons::Ok);
    if (!e.isEmpty()) error(QStringLiteral("ActualizarMultiContribuyente: Ocurrio un error: "), e);
    if (existe) return;
    QStringList hechos;
    if (!maintenance::ActualizaBD(cn, familia_, TxtDB->text().trimmed(),
                                  txtContribuyenteMultiContribuyente->text(),
                                  txtRFCMultiContribuyente->text(), &e, &hechos)) {
        error(QStringLiteral("ActualizaBD: Ocurrio un error: "),
              e + (hechos.isEmpty() ? QString()
                                    : QStringLiteral(". Ya se actualizó: ") +
                                          hechos.join(QStringLiteral(", "))));
        return;
    }
    platform::prompt().message(QStringLiteral("Para trabajar con los cambios efectuados en ésta "
                                              "empresa, necesita Reiniciar el Sistema..."),
                               QString(), platform::Icon::None, platform::Buttons::Ok);
    // Reloads the family, which refills the grid with the new data and clears the boxes and TxtDB.
    MostrarBD(dbPadre, dbHijo);
}
