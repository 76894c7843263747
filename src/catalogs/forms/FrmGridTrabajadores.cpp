// The employee catalogue's window.
#include "catalogs/forms/FrmGridTrabajadores.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "catalogs/ImportaTrabajadores.h"
#include "catalogs/ModeloTrabajadores.h"
#include "catalogs/forms/FrmDatosTrabajador.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/ModeloRejilla.h"

namespace {

// The title shared by this window's permission refusals and error messages.
const QString kVelsario = QStringLiteral("VELSARIO");

QPushButton* boton(QWidget* padre, const QString& nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    // With auto-default off, a button does not turn into the default one when it gets the focus.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

FrmGridTrabajadores::FrmGridTrabajadores(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmGridTrabajadores"));
    setWindowTitle(QStringLiteral("Trabajadores"));
    // The model is owned by this window. The grid is given vista_, which shows the model's data,
    // only after a load succeeds.
    modelo_ = new catalogs::ModeloTrabajadores(this);
    vista_ = new shell::forms::FormatoRejilla(this);
    vista_->setSourceModel(modelo_);

    auto* pestanas = new QTabWidget(this);
    pestanas->setObjectName(QStringLiteral("SSTab1"));
    auto* hoja = new QWidget;
    pestanas->addTab(hoja, QStringLiteral("Catalago de Trabajadores"));
    auto* marco =
        new QGroupBox(QStringLiteral("C A T A L O G O     D E    T R A B A J A D O R E S"), hoja);
    DataGridTrabajadores = new QTableView(marco);
    DataGridTrabajadores->setObjectName(QStringLiteral("DataGridTrabajadores"));
    DataGridTrabajadores->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows with a single selection make the current index name one employee, which Command2
    // reads.
    DataGridTrabajadores->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGridTrabajadores->setSelectionMode(QAbstractItemView::SingleSelection);
    (new QVBoxLayout(marco))->addWidget(DataGridTrabajadores);
    LblCargaDeTrabajadores = new QLabel(hoja);
    LblCargaDeTrabajadores->setObjectName(QStringLiteral("LblCargaDeTrabajadores"));
    CmdImportarTrabajadores = boton(hoja, QStringLiteral("CmdImportarTrabajadores"),
                                    QStringLiteral("Importar Datos de Nominas Generadas"));
    Command1 = boton(hoja, QStringLiteral("Command1"), QStringLiteral("Agregar"));
    Command2 = boton(hoja, QStringLiteral("Command2"), QStringLiteral("Actualizar"));
    Command4 = boton(hoja, QStringLiteral("Command4"), QStringLiteral("Salir"));
    auto* botones = new QHBoxLayout;
    botones->addWidget(CmdImportarTrabajadores);
    botones->addWidget(LblCargaDeTrabajadores, 1);
    for (QPushButton* b : {Command1, Command2, Command4}) botones->addWidget(b);
    auto* capa = new QVBoxLayout(hoja);
    capa->addWidget(marco, 1);
    capa->addLayout(botones);
    (new QVBoxLayout(this))->addWidget(pestanas);
    setFixedSize(900, 520);

    connect(CmdImportarTrabajadores, &QPushButton::clicked, this,
            &FrmGridTrabajadores::CmdImportarTrabajadores_Click);
    connect(Command1, &QPushButton::clicked, this, &FrmGridTrabajadores::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmGridTrabajadores::Command2_Click);
    connect(Command4, &QPushButton::clicked, this, &FrmGridTrabajadores::Command4_Click);
}

FrmGridTrabajadores* FrmGridTrabajadores::Muestra() {
    // The pointer becomes null once the window is deleted on close, so the next call builds a new
    // window.
    static QPointer<FrmGridTrabajadores> unico;
    if (unico) {
        // Inside the MDI area the frame to bring forward is the sub-window around this window, not
        // the window itself.
        QWidget* marco = unico->parentWidget() ? unico->parentWidget() : unico.data();
        marco->show();
        marco->raise();
        marco->activateWindow();
        return unico;
    }
    unico = new FrmGridTrabajadores;
    unico->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* principal = shell::session().frmPrincipal;
    // With no main window, or no MDI area in it, the catalogue opens as a separate window owned by
    // the main window.
    QMdiArea* mdi = principal ? principal->findChild<QMdiArea*>() : nullptr;
    if (mdi) {
        QMdiSubWindow* marco =
            mdi->addSubWindow(unico, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        marco->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        unico->setParent(principal, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    }
    // The list is read before the window is first shown.
    unico->Form_Load();
    QWidget* ventana = mdi ? unico->parentWidget() : unico.data();
    unico->show();
    ventana->show();
    ventana->raise();
    ventana->activateWindow();
    return unico;
}

void FrmGridTrabajadores::Form_Load() { VisualizarGridTrabajadores(); }

void FrmGridTrabajadores::VisualizarGridTrabajadores() {
    // The grid is taken off the view before the reload. A failed or empty load then leaves it
    // blank instead of showing old rows.
    DataGridTrabajadores->setModel(nullptr);
    QString falla;
    if (!modelo_->carga(shell::session().cnBaseDatos, &falla)) {
        error(QStringLiteral("No se pudo leer el catálogo de trabajadores: ") + falla);
        return;
    }
    // An empty catalogue leaves the grid without data.
    if (modelo_->rowCount() == 0) return;
    // Shown through the grid's reading: dates dd/mm/yyyy, salaries with their two decimals.
    QList<int> importes;
    // Column names are compared in upper case, so any case in the catalogue's headers finds the
    // two salary columns as money columns.
    for (int c = 0; c < modelo_->columnas().size(); ++c) {
        const QString nombre = modelo_->columnas()[c].toUpper();
        if (nombre == QLatin1String("SALARIOBASECOTAPOR") ||
            nombre == QLatin1String("SALARIODIARIOINTEGRADO"))
            importes << c;
    }
    vista_->ponColumnasImporte(importes);
    DataGridTrabajadores->setModel(vista_);
    shell::forms::AjustaColumnas(DataGridTrabajadores);
    // Selecting the first cell gives Command2 a row even when the user has clicked nothing.
    DataGridTrabajadores->setCurrentIndex(vista_->index(0, 0));
}

bool FrmGridTrabajadores::tienePermiso(const QString& derecho) {
    const auto& s = shell::session();
    // When the right is granted nothing is shown. Otherwise the user's name is shown in the
    // refusal.
    if (s.PermisosUsuario.granted(derecho)) return true;
    platform::prompt().message(s.sUsuario + QStringLiteral(" no tiene permisos para este modulo"),
                               kVelsario, platform::Icon::Information, platform::Buttons::Ok);
    return false;
}

void FrmGridTrabajadores::error(const QString& texto) {
    platform::prompt().message(texto, kVelsario, platform::Icon::Critical, platform::Buttons::Ok);
}

void FrmGridTrabajadores::CmdImportarTrabajadores_Click() {
    if (!tienePermiso(QStringLiteral("p_agregar_clientes"))) return;
    const catalogs::ResultadoImportacion r =
        catalogs::ImportaTrabajadores(shell::session().cnBaseDatos, platform::Clock::today());
    if (!r.ok()) {
        error(QStringLiteral("No se pudieron copiar los trabajadores: ") + r.error);
        return;
    }
    // When nothing new was copied the grid is not read again and the label keeps its old text.
    if (r.copiados < 1) {
        platform::prompt().message(
            QStringLiteral("No se encontraron registros nuevos por almacenar"), kVelsario,
            platform::Icon::Warning, platform::Buttons::Ok);
        return;
    }
    VisualizarGridTrabajadores();
    // For 5 copied workers the label reads "Se Copiaron: 5 Trabajadores".
    LblCargaDeTrabajadores->setText(QStringLiteral("Se Copiaron: ") + QString::number(r.copiados) +
                                    QStringLiteral(" Trabajadores"));
}

void FrmGridTrabajadores::Command1_Click() {
    if (!tienePermiso(QStringLiteral("p_agregar_clientes"))) return;
    auto* editor = new FrmDatosTrabajador(this);
    // Accion is set before Form_Load, because Form_Load picks the add or modify setup from it.
    editor->Accion = 1;
    editor->Form_Load();
    platform::prompt().showModal(editor);
    delete editor;
    // The list is read again after every close of the editor, saved or cancelled, so a new
    // employee appears at once.
    VisualizarGridTrabajadores();
}

void FrmGridTrabajadores::Command2_Click() {
    // An empty catalogue is refused before the permission check, so no permission message appears
    // then.
    if (modelo_->rowCount() < 1) {
        platform::prompt().message(QStringLiteral("No existen Registros que Modificar"),
                                   QStringLiteral("Actualización de Registros de Trabajadores"),
                                   platform::Icon::Warning, platform::Buttons::Ok);
        return;
    }
    if (!tienePermiso(QStringLiteral("p_modificar_clientes"))) return;
    const QModelIndex actual = DataGridTrabajadores->currentIndex();
    // With no current cell the first row is edited.
    const int fila = actual.isValid() ? actual.row() : 0;
    auto* editor = new FrmDatosTrabajador(this);
    editor->Accion = 2;
    editor->Form_Load();
    // The row is copied after Form_Load so the filled lists are already there to match the stored
    // keys against.
    editor->CopiaRenglon(*modelo_, fila);
    platform::prompt().showModal(editor);
    delete editor;
    VisualizarGridTrabajadores();
}

void FrmGridTrabajadores::Command4_Click() {
    // Inside the MDI area the sub-window frame is closed, and with it this window; otherwise the
    // window closes itself.
    if (auto* marco = qobject_cast<QMdiSubWindow*>(parentWidget()))
        marco->close();
    else
        close();
}
