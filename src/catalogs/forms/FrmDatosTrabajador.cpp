// The employee editor's window: its tabs, frames, boxes and buttons.
#include "catalogs/forms/FrmDatosTrabajador.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogs/forms/CamposDatosTrabajador.h"
#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/NumberBox.h"
#include "shell/ModEstandarFiltros.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/ModEstandarFiltroCaja.h"
#include "shell/forms/TecleoFecha.h"

using catalogs::forms::CajasTrabajador;
using catalogs::forms::CajaTrabajador;
using catalogs::forms::CheckableDateEdit;
using catalogs::forms::NumberBox;
using catalogs::forms::TipoCaja;

// construye must run before aplicaFiltros and the connections. Those look boxes up in cajas_ and
// use the member pointers that construye sets.
FrmDatosTrabajador::FrmDatosTrabajador(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FrmDatosTrabajador"));
    setWindowTitle(QStringLiteral("Trabajadores"));
    construye();
    aplicaFiltros();
    connect(cmdGuardarCliente, &QPushButton::clicked, this,
            &FrmDatosTrabajador::cmdGuardarCliente_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &FrmDatosTrabajador::cmdSalir_Click);
    connect(DTPFechaInicioRelLaboral, &CheckableDateEdit::left, this,
            &FrmDatosTrabajador::DTPFechaInicioRelLaboral_LostFocus);
    // Installed after construye has set txtNumCtaPag, so eventFilter sees the focus-out of the
    // account box.
    txtNumCtaPag->installEventFilter(this);
}

namespace {
// A list's text longer than its box is shown from its start.
void muestraInicio(QComboBox* lista) {
    // lineEdit() is null for a list that is not editable; every Lista box here is made editable.
    if (QLineEdit* editor = lista->lineEdit()) editor->setCursorPosition(0);
}
}  // namespace

// CajaDeColumna's result is used unchecked, so columna must be in the table; construye passes only
// the table's own names.
QWidget* FrmDatosTrabajador::creaCaja(const QString& columna, QWidget* padre) {
    const CajaTrabajador* c = catalogs::forms::CajaDeColumna(columna);
    QWidget* caja = nullptr;
    switch (c->tipo) {
        case TipoCaja::Texto:
            caja = new QLineEdit(padre);
            break;
        case TipoCaja::Lista: {
            auto* lista = new QComboBox(padre);
            lista->setEditable(true);
            // Typing is allowed, but typed text is not added as a new entry.
            lista->setInsertPolicy(QComboBox::NoInsert);
            // A long catalogue entry (the SAT's wording of a regime) must not widen its column
            // and squeeze the boxes of the other one.
            lista->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            // A minimum of 34 characters sets the width, whatever the entries hold.
            lista->setMinimumContentsLength(34);
            // An entry chosen shows its start (the catalogue's key), not its end.
            connect(lista, &QComboBox::currentIndexChanged, lista,
                    [lista] { muestraInicio(lista); });
            caja = lista;
            break;
        }
        case TipoCaja::Fecha: {
            auto* fecha = new QDateEdit(padre);
            shell::forms::TecleoDeFecha(fecha);
            fecha->setCalendarPopup(true);
            fecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            caja = fecha;
            break;
        }
        case TipoCaja::FechaConCasilla:
            caja = new CheckableDateEdit(padre);
            break;
        case TipoCaja::Numero:
            // Uses the table's decimals for the number box.
            caja = new NumberBox(c->decimales, padre);
            break;
    }
    caja->setObjectName(c->caja);
    caja->setToolTip(c->ayuda);
    // Keyed by the table's spelling of the column, which later lookups use too.
    cajas_.insert(c->columna, caja);
    return caja;
}

void FrmDatosTrabajador::construye() {
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // The tabs are changed with the mouse or Ctrl+Tab; the first control of the tab order is
    // the ID box.
    SSTab1->tabBar()->setFocusPolicy(Qt::NoFocus);
    for (auto* flecha : SSTab1->tabBar()->findChildren<QToolButton*>())
        flecha->setFocusPolicy(Qt::NoFocus);
    auto* generales = new QWidget;
    auto* laborables = new QWidget;
    SSTab1->addTab(generales, QStringLiteral("  Datos Generales"));
    SSTab1->addTab(laborables, QStringLiteral(" Datos Laborables"));

    auto* Frame1 = new QGroupBox(QStringLiteral("Datos Generales"), generales);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    (new QVBoxLayout(generales))->addWidget(Frame1);
    auto* rejilla1 = new QGridLayout(Frame1);
    tdbCliente = new NumberBox(0, Frame1);
    tdbCliente->setObjectName(QStringLiteral("tdbCliente"));
    rejilla1->addWidget(new QLabel(QStringLiteral("Cliente:"), Frame1), 0, 0);
    rejilla1->addWidget(tdbCliente, 0, 1);
    rejilla1->addWidget(new QLabel(QStringLiteral("(?\?\?*######?\?\?)"), Frame1), 0, 3);
    auto* Frame3 = new QGroupBox(QStringLiteral("Datos Nomina"), laborables);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    (new QVBoxLayout(laborables))->addWidget(Frame3);
    auto* rejilla2 = new QGridLayout(Frame3);

    // Two label-and-box pairs a row; the boxes are made in the order of the table, which is
    // their tab order.
    int celda1 = 2, celda2 = 0;
    for (const CajaTrabajador& c : CajasTrabajador()) {
        QGroupBox* marco = c.pestana == 1 ? Frame1 : Frame3;
        QGridLayout* rejilla = c.pestana == 1 ? rejilla1 : rejilla2;
        // A reference, so the increment below goes to this tab's counter.
        int& celda = c.pestana == 1 ? celda1 : celda2;
        auto* etiqueta = new QLabel(c.titulo, marco);
        QWidget* caja = creaCaja(c.columna, marco);
        etiqueta->setBuddy(caja);
        // A hidden box is still created and registered in cajas_, but it takes no cell and does
        // not move the counter.
        if (c.oculta) {
            etiqueta->hide();
            caja->hide();
            continue;
        }
        rejilla->addWidget(etiqueta, celda / 2, (celda % 2) * 2);
        rejilla->addWidget(caja, celda / 2, (celda % 2) * 2 + 1);
        ++celda;
    }
    // Columns 1 and 3 hold the boxes; stretching them gives the spare width to the boxes, not the
    // labels.
    for (QGridLayout* rejilla : {rejilla1, rejilla2}) {
        rejilla->setColumnStretch(1, 1);
        rejilla->setColumnStretch(3, 1);
    }
    // Kept for the layout of older rows; neither the load nor the save uses it.
    tdbPlazo = new NumberBox(0, Frame1);
    tdbPlazo->setObjectName(QStringLiteral("tdbPlazo"));
    tdbPlazo->hide();

    // qobject_cast gives null when the kind differs; the table gives these columns matching kinds.
    txtRFC = qobject_cast<QLineEdit*>(cajas_.value(QStringLiteral("RFC")));
    txtRfcLabora = qobject_cast<QLineEdit*>(cajas_.value(QStringLiteral("RFCLABORA")));
    txtNumCtaPag = qobject_cast<QLineEdit*>(cajas_.value(QStringLiteral("NUMCTAPAG")));
    TxtAntiguedad = qobject_cast<QLineEdit*>(cajas_.value(QStringLiteral("ANTIGUEDAD")));
    TxtBanco = qobject_cast<QComboBox*>(cajas_.value(QStringLiteral("BANCO")));
    TxtRiesgoPuesto = qobject_cast<QComboBox*>(cajas_.value(QStringLiteral("RIESGOPUESTO")));
    DTPFechaInicioRelLaboral =
        qobject_cast<CheckableDateEdit*>(cajas_.value(QStringLiteral("FECHAINICIORELLABORAL")));
    // Both entries are two characters long, as the SINDICALIZADO check demands.
    qobject_cast<QComboBox*>(cajas_.value(QStringLiteral("SINDICALIZADO")))
        ->addItems({QStringLiteral("Sí"), QStringLiteral("No")});
    // A new record starts with this country already filled in.
    qobject_cast<QLineEdit*>(cajas_.value(QStringLiteral("PAIS")))
        ->setText(QStringLiteral("MEXICO"));

    cmdGuardarCliente = new QPushButton(QStringLiteral("Guardar"), this);
    cmdGuardarCliente->setObjectName(QStringLiteral("cmdGuardarCliente"));
    // With autoDefault off, Enter in a box presses neither button.
    cmdGuardarCliente->setAutoDefault(false);
    cmdSalir = new QPushButton(QStringLiteral("Salir"), this);
    cmdSalir->setObjectName(QStringLiteral("cmdSalir"));
    cmdSalir->setAutoDefault(false);
    auto* pie = new QHBoxLayout;
    pie->addWidget(new QLabel(QStringLiteral(" * Campos Obligatorios"), this), 1);
    pie->addWidget(cmdGuardarCliente);
    pie->addWidget(cmdSalir);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(SSTab1);
    raiz->addLayout(pie);
    // SetFixedSize holds the dialog at its layout's size hint.
    raiz->setSizeConstraint(QLayout::SetFixedSize);
}

void FrmDatosTrabajador::aplicaFiltros() {
    // Gives null for a column whose box is not a QLineEdit.
    const auto caja = [this](const char* columna) {
        return qobject_cast<QLineEdit*>(cajas_.value(QString::fromLatin1(columna)));
    };
    for (const char* c :
         {"NOMBRE", "DIRECCION", "COLONIA", "CIUDAD", "DELEGACION", "ESTADO", "PAIS"})
        shell::forms::AplicaMayusculas(caja(c), ModEstandar::SoloCaracteresValidos);
    for (const char* c : {"RFC", "RFCLABORA"})
        shell::forms::AplicaMayusculas(caja(c), ModEstandar::SoloCaracteresRFC);
    for (const char* c : {"CP", "ANTIGUEDAD"})
        ModEstandar::AplicaFiltro(caja(c), ModEstandar::SoloNumeros);
    // The CLAVEENTFED list's editor is upper-cased, with no character filter.
    shell::forms::AplicaMayusculas(
        qobject_cast<QComboBox*>(cajas_.value(QStringLiteral("CLAVEENTFED")))->lineEdit());
}

bool FrmDatosTrabajador::eventFilter(QObject* obj, QEvent* ev) {
    // Acts only on the account box, and only on losing focus.
    if (obj == txtNumCtaPag && ev->type() == QEvent::FocusOut) {
        // A message box or another window taking the focus is no leaving of the box.
        const Qt::FocusReason razon = static_cast<QFocusEvent*>(ev)->reason();
        // Activation changes and popups are excluded, so only a move to another control counts.
        if (razon != Qt::ActiveWindowFocusReason && razon != Qt::PopupFocusReason)
            txtNumCtaPag_LostFocus();
    }
    // The event goes on to QDialog; this filter does not consume it.
    return QDialog::eventFilter(obj, ev);
}

// Closes with Rejected; nothing is saved.
void FrmDatosTrabajador::cmdSalir_Click() { reject(); }
