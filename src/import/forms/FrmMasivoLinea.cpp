// The line dialogs of a staged payroll receipt.
#include "import/forms/FrmMasivoLinea.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogs/forms/NumberBox.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/VentanaUnica.h"

using catalogs::forms::NumberBox;
namespace masivo = import::masivo;
using masivo::Linea;

namespace {

// Every query and write of these dialogs goes through the session's cnBaseDatos connection; no
// dialog opens a connection of its own.
platform::db::Connection& db() { return shell::session().cnBaseDatos; }

// The three incapacity types shared by the incapacity frames of the perception and the deduction
// dialogs; each item begins with its two-digit key.
const QStringList kIncapacidades = {QStringLiteral("01 - Riesgo de Trabajo"),
                                    QStringLiteral("02 - Enfermedad en General"),
                                    QStringLiteral("03 - Maternidad")};

}  // namespace

// Builds the skeleton that every subclass shares. Row 0 of the main grid holds the type label and
// the type combo, which spans three columns. Subclass constructors then add amount rows below it
// through importe and sub-record frames into marcos_ through marco. The linea_ stored here decides
// which catalogue sqlTipos reads and how habilita switches the frames.
FrmMasivoLinea::FrmMasivoLinea(Linea linea, const QString& nombre, const QString& titulo,
                               const char* comboTipo, const char* etiquetaTipo, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      linea_(linea) {
    setObjectName(nombre);
    setWindowTitle(titulo);
    auto* v = new QVBoxLayout(this);
    principal_ = new QGridLayout;
    v->addLayout(principal_);
    principal_->addWidget(new QLabel(QString::fromUtf8(etiquetaTipo), this), 0, 0, Qt::AlignRight);
    tipo_ = new QComboBox(this);
    tipo_->setObjectName(QString::fromLatin1(comboTipo));
    // The combo is editable, so a key can be typed. Typing emits editTextChanged and reaches
    // tipo_Change, while picking from the list emits activated and reaches tipo_Click. Both call
    // habilita and differ only in its eleccion flag.
    tipo_->setEditable(true);
    tipo_->setMinimumContentsLength(48);
    tipo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    principal_->addWidget(tipo_, 0, 1, 1, 3);
    marcos_ = new QWidget(this);
    rejillaMarcos_ = new QGridLayout(marcos_);
    rejillaMarcos_->setContentsMargins(0, 0, 0, 0);
    v->addWidget(marcos_);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("cmdAceptar"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    // Only the perception dialog gives its cancel button a capital C. Anything that finds the
    // button by object name must use the spelling of that dialog.
    cancelar->setObjectName(linea == Linea::Percepcion ? QStringLiteral("CmdCancelar")
                                                       : QStringLiteral("cmdCancelar"));
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    v->addLayout(botones);
    connect(aceptar, &QPushButton::clicked, this, &FrmMasivoLinea::cmdAceptar_Click);
    connect(cancelar, &QPushButton::clicked, this, &FrmMasivoLinea::cmdCancelar_Click);
    connect(tipo_, &QComboBox::editTextChanged, this, &FrmMasivoLinea::tipo_Change);
    connect(tipo_, qOverload<int>(&QComboBox::activated), this, &FrmMasivoLinea::tipo_Click);
    // With SetFixedSize the dialog takes its layout's size hint and cannot be resized by hand.
    // Together with the fixed-size window hint, the frames always show at their natural size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Each call appends a label and a NumberBox on the next row of either the main grid (enMarco null)
// or the frame's grid, so the order of calls in a subclass constructor is the order on screen.
// valor later finds the box by this object name, so it must match the name that datos reads. Day
// and year counts pass 0 decimals.
NumberBox* FrmMasivoLinea::importe(const char* nombre, const char* etiqueta, QGroupBox* enMarco,
                                   int decimales) {
    auto* n = new NumberBox(decimales, enMarco ? static_cast<QWidget*>(enMarco) : this);
    n->setObjectName(QString::fromLatin1(nombre));
    n->setAlignment(Qt::AlignRight);
    auto* etq = new QLabel(QString::fromUtf8(etiqueta), n->parentWidget());
    if (enMarco) {
        // The cast depends on marco() having given the frame a QGridLayout. A frame made any other
        // way must not be passed here.
        auto* g = static_cast<QGridLayout*>(enMarco->layout());
        // rowCount is past the last row in use, so every call lands below the earlier ones.
        const int r = g->rowCount();
        g->addWidget(etq, r, 0, Qt::AlignRight);
        g->addWidget(n, r, 1);
    } else {
        const int r = principal_->rowCount();
        principal_->addWidget(etq, r, 0, Qt::AlignRight);
        principal_->addWidget(n, r, 1);
    }
    return n;
}

// Builds an editable combo with fixed items in a frame's grid, appended the same way importe does
// it. It starts with no selection, so until the user picks or types, texto returns empty. Unlike
// importe, marco must not be null here.
QComboBox* FrmMasivoLinea::lista(const char* nombre, const char* etiqueta, QGroupBox* marco,
                                 const QStringList& items) {
    auto* c = new QComboBox(marco);
    c->setObjectName(QString::fromLatin1(nombre));
    c->setEditable(true);
    c->addItems(items);
    c->setCurrentIndex(-1);
    auto* g = static_cast<QGridLayout*>(marco->layout());
    const int r = g->rowCount();
    g->addWidget(new QLabel(QString::fromUtf8(etiqueta), marco), r, 0, Qt::AlignRight);
    g->addWidget(c, r, 1);
    return c;
}

// Frames go into the grid below the main one, two per row, in call order. The perception dialog's
// five frames fall at (0,0) incapacity, (0,1) overtime, (1,0) separation, (1,1) retirement and
// (2,0) actions.
QGroupBox* FrmMasivoLinea::marco(const char* nombre, const char* titulo) {
    auto* m = new QGroupBox(QString::fromUtf8(titulo), marcos_);
    m->setObjectName(QString::fromLatin1(nombre));
    // This is the grid that importe and lista reach through enMarco->layout().
    new QGridLayout(m);
    // Two frames side by side per row.
    rejillaMarcos_->addWidget(m, filaMarco_ / 2, filaMarco_ % 2, Qt::AlignTop);
    ++filaMarco_;
    // Frames are keyed by object name, so habilita can switch them by the names it asks for and
    // Form_Load can disable them all.
    porNombre_.insert(m->objectName(), m);
    return m;
}

// findChild searches every descendant, including boxes inside frames, and reads a box even when
// its frame is disabled. A name with no box also yields a default Decimal.
platform::Decimal FrmMasivoLinea::valor(const char* nombre) const {
    const auto* n = findChild<NumberBox*>(QString::fromLatin1(nombre));
    return n ? n->value().value_or(platform::Decimal()) : platform::Decimal();
}

// Gives the combo's current text, whether typed or chosen, or an empty string when no combo has
// that name.
QString FrmMasivoLinea::texto(const char* nombre) const {
    const auto* c = findChild<QComboBox*>(QString::fromLatin1(nombre));
    return c ? c->currentText() : QString();
}

// Only the perception catalogue is ordered by key; deduction and other-payment types come in the
// server's order. OtroPago breaks out to the final return, so every enum value yields a query.
QString FrmMasivoLinea::sqlTipos() const {
    switch (linea_) {
        case Linea::Percepcion:
            return QStringLiteral(
                "SELECT CLAVE, CONCEPTO AS TEXTO FROM TIPOPERCEPCION ORDER BY CLAVE");
        case Linea::Deduccion:
            return QStringLiteral("SELECT CLAVE, CONCEPTO AS TEXTO FROM TIPODEDUCCION");
        case Linea::OtroPago:
            break;
    }
    return QStringLiteral("SELECT CLAVE, DESCRIPCION AS TEXTO FROM TIPOOTROPAGO");
}

void FrmMasivoLinea::Form_Load() {
    // Signals stay blocked while the list is rebuilt, so clearing it and adding items do not run
    // habilita on a half-filled combo.
    tipo_->blockSignals(true);
    tipo_->clear();
    auto q = db().query(sqlTipos());
    // Each item reads "CLAVE TEXTO", and habilita reads the key back from its first three
    // characters.
    while (q.next())
        tipo_->addItem(q.text(QStringLiteral("CLAVE")) + QLatin1Char(' ') +
                       q.text(QStringLiteral("TEXTO")));
    tipo_->setCurrentIndex(-1);
    tipo_->blockSignals(false);
    // After loading, no type is selected and every frame is disabled until a type is typed or
    // chosen.
    for (QGroupBox* m : std::as_const(porNombre_)) m->setEnabled(false);
}

void FrmMasivoLinea::habilita(bool eleccion) {
    // The key is the first three characters of the combo text: "014 ..." gives "014".
    // MarcosDeCodigo turns that key and eleccion into one flag per frame.
    const auto m = masivo::MarcosDeCodigo(linea_, tipo_->currentText().left(3), eleccion);
    // Names missing from porNombre_ are skipped, so each dialog only touches its own frames. The
    // deduction dialog has just Frameincapacidad, and the other-payment dialog has Framesubsidio
    // and FrameSAldo.
    const auto pon = [&](const char* nombre, bool activo) {
        if (QGroupBox* g = porNombre_.value(QString::fromLatin1(nombre))) {
            // The deduction's frame follows the code; the others, once enabled, stay so.
            if (linea_ == Linea::Deduccion)
                g->setEnabled(activo);
            else if (activo)
                g->setEnabled(true);
        }
    };
    pon("Frameincapacidad", m.incapacidad);
    pon("FrameHoras", m.horas);
    pon("FrameSeparacion", m.separacion);
    pon("FrameJubilacion", m.jubilacion);
    pon("Frameaccion", m.accion);
    pon("Framesubsidio", m.subsidio);
    pon("FrameSAldo", m.saldo);
}

void FrmMasivoLinea::tipo_Change() { habilita(false); }
void FrmMasivoLinea::tipo_Click() { habilita(true); }

// These forward to the masivo functions on the session connection. elimina adds this dialog's
// linea_ and serie to the call.
int FrmMasivoLinea::traepartida(const QString& Tabla, int Folios) {
    return masivo::traepartida(db(), Tabla, Folios);
}

void FrmMasivoLinea::elimina(int partida, int FOLIO) {
    masivo::elimina(db(), linea_, partida, FOLIO, serie);
}

void FrmMasivoLinea::cmdAceptar_Click() {
    // The series found here is stored in the member, so a second Aceptar in the same dialog does
    // not query again. If TEMPNOMINAS has no row for the folio, serie stays empty and GuardaLinea
    // receives it empty.
    if (serie.isEmpty()) {
        // Without a series from the opener, the receipt's own staged row tells it.
        auto q =
            db().query(QStringLiteral("SELECT SERIE FROM TEMPNOMINAS WHERE FOLIO = ?"), {folio});
        if (q.next()) serie = q.text(0);
    }
    // GuardaLinea returns a message when it refuses the line and an empty string when the line is
    // stored; the current calendar year goes with it.
    const QString r =
        masivo::GuardaLinea(db(), linea_, serie, folio, datos(), platform::Clock::today().year());
    if (!r.isEmpty()) {
        // On a message the dialog stays open with its values, so the user can correct them and
        // press Aceptar again.
        platform::prompt().message(r, QStringLiteral("VELSARIO"), platform::Icon::Warning);
        return;
    }
    accept();
}

FrmMasivoPercepcion::FrmMasivoPercepcion(QWidget* parent)
    : FrmMasivoLinea(Linea::Percepcion, QStringLiteral("FrmMasivoPercepcion"),
                     QStringLiteral("Captura de Percepción"), "CmbPercepcion",
                     "Percepción:", parent) {
    importe("TDBPGravado", "Importe Gravado:");
    importe("TDBPExento", "Importe Exento:");
    auto* inc = marco("Frameincapacidad", "Incapacidad");
    importe("TDBIDInca", "Días de Incapacidad:", inc, 0);
    lista("Cmbtipoincap", "Tipo Incapacidad:", inc, kIncapacidades);
    importe("TDBIIMonetario", "Importe:", inc);
    auto* horas = marco("FrameHoras", "Horas Extra");
    importe("TDBHEdias", "Días:", horas, 0);
    lista("CmbHORAS", "Tipo Horas:", horas, {"01 Dobles", "02 Triple", "03 Simples"});
    importe("TDBHEHoras", "Num. Horas:", horas, 0);
    importe("TDBHEImporte", "Importe:", horas);
    auto* sep = marco("FrameSeparacion", "Separación Indemnización");
    importe("TDBITPagado", "Total Pagado:", sep);
    importe("TDBINAServicio", "Años de Servicio:", sep, 0);
    importe("TDBIUSueldo", "Ultimo Sueldo Mensual Ordinario:", sep);
    importe("TDBIIAcum", "Ingreso Acumulable:", sep);
    importe("TDBINAcum", "Ingreso No Acumulable:", sep);
    auto* jub = marco("FrameJubilacion", "Jubilacion Pension");
    importe("TDBJTUExhibicion", "Total una Exhibición:", jub);
    importe("TDBJParcialidad", "Total Parcialidad:", jub);
    importe("TDBJMDiario", "Monto Diario:", jub);
    importe("TDBJIAcum", "Ingreso Acumulable:", jub);
    importe("TDBJINAcum", "Ingreso No Acumulable:", jub);
    auto* acc = marco("Frameaccion", "Acciones o Titulos");
    importe("TDBATVMercado", "Valor Mercado:", acc);
    importe("TDBATPOrtorgarse", "Precio al Otorgarse:", acc);
}

// Code "014" reads the incapacity frame into dias, tipoSub and importeSub. Every other code fills
// the same fields from the overtime frame, plus horas, so only one of the two frames ever reaches
// the writer. In the same way, "039" and "044" take the retirement frame and all other codes take
// the separation frame, and both write acumulable and noAcumulable. The action values are read for
// every code.
masivo::DatosLinea FrmMasivoPercepcion::datos() const {
    masivo::DatosLinea d;
    d.tipo = tipo_->currentText();
    d.gravado = valor("TDBPGravado");
    d.exento = valor("TDBPExento");
    const QString codigo = d.tipo.left(3);
    if (codigo == QLatin1String("014")) {
        d.dias = valor("TDBIDInca");
        d.tipoSub = texto("Cmbtipoincap");
        d.importeSub = valor("TDBIIMonetario");
    } else {
        d.dias = valor("TDBHEdias");
        d.tipoSub = texto("CmbHORAS");
        d.horas = valor("TDBHEHoras");
        d.importeSub = valor("TDBHEImporte");
    }
    if (codigo == QLatin1String("039") || codigo == QLatin1String("044")) {
        d.unaExhibicion = valor("TDBJTUExhibicion");
        d.parcialidad = valor("TDBJParcialidad");
        d.montoDiario = valor("TDBJMDiario");
        d.acumulable = valor("TDBJIAcum");
        d.noAcumulable = valor("TDBJINAcum");
    } else {
        d.totalPagado = valor("TDBITPagado");
        d.anios = valor("TDBINAServicio");
        d.ultimoSueldo = valor("TDBIUSueldo");
        d.acumulable = valor("TDBIIAcum");
        d.noAcumulable = valor("TDBINAcum");
    }
    d.valorMercado = valor("TDBATVMercado");
    d.precioOtorgarse = valor("TDBATPOrtorgarse");
    return d;
}

FrmMasivoDeduccion::FrmMasivoDeduccion(QWidget* parent)
    : FrmMasivoLinea(Linea::Deduccion, QStringLiteral("FrmMasivoDeduccion"),
                     QStringLiteral("Deducciones"), "Cmbdeduccion", "Deduccion:", parent) {
    importe("TDBImporte", "Importe:");
    auto* inc = marco("Frameincapacidad", "Incapacidad");
    importe("TDBINDias", "Días Incapacidad:", inc, 0);
    lista("Cmbtipoincap", "Tipo Incapacidad:", inc, kIncapacidades);
    importe("TDBINImporte", "Importe:", inc);
}

// Every box is read whatever the type, so the incapacity fields are sent even while their frame is
// disabled.
masivo::DatosLinea FrmMasivoDeduccion::datos() const {
    masivo::DatosLinea d;
    d.tipo = tipo_->currentText();
    d.importe = valor("TDBImporte");
    d.dias = valor("TDBINDias");
    d.tipoSub = texto("Cmbtipoincap");
    d.importeSub = valor("TDBINImporte");
    return d;
}

FrmMasivoOtrosPagos::FrmMasivoOtrosPagos(QWidget* parent)
    : FrmMasivoLinea(Linea::OtroPago, QStringLiteral("FrmMasivoOtrosPagos"),
                     QStringLiteral("Otros Pagos"), "Cmbotropago", "Tipo Otro Pago:", parent) {
    importe("TDBImporte", "Importe:");
    auto* sub = marco("Framesubsidio", "Subsidio al Empleo");
    importe("TDBSCausado", "Subsidio Causado:", sub);
    auto* saldo = marco("FrameSAldo", "Compensacion Saldo a Favor");
    importe("TDBSFavor", "Saldo a Favor:", saldo);
    importe("TDBAnio", "Año:", saldo, 0);
    importe("TDBRSFavor", "Rem. Saldo a Favor:", saldo);
}

// The year keeps only its integer part, and an empty year box gives 0.
masivo::DatosLinea FrmMasivoOtrosPagos::datos() const {
    masivo::DatosLinea d;
    d.tipo = tipo_->currentText();
    d.importe = valor("TDBImporte");
    d.subsidio = valor("TDBSCausado");
    d.saldoFavor = valor("TDBSFavor");
    d.anio = static_cast<int>(valor("TDBAnio").integerPart());
    d.remanente = valor("TDBRSFavor");
    return d;
}

namespace {

// Keeps one window per dialog class. A window open for another series or folio is deleted first,
// which nulls the QPointer, so MuestraUnica builds a new one for the requested receipt. For the
// same receipt, the open window is reused. serie and folio are set as soon as a window is built.
template <class Ventana>
Ventana* muestra(QPointer<Ventana>& unica, const QString& serie, int folio) {
    if (unica && (unica->serie != serie || unica->folio != folio)) delete unica.data();
    return shell::forms::MuestraUnica(unica, [&] {
        auto* v = new Ventana;
        v->serie = serie;
        v->folio = folio;
        return v;
    });
}

// One guard per class; each becomes null when its window is destroyed.
QPointer<FrmMasivoPercepcion> percepcion;
QPointer<FrmMasivoDeduccion> deduccion;
QPointer<FrmMasivoOtrosPagos> otroPago;

}  // namespace

// With the default arguments, an open window is reused only if it also has an empty series and
// folio 0.
FrmMasivoPercepcion* FrmMasivoPercepcion::Muestra(const QString& serie, int folio) {
    return muestra(percepcion, serie, folio);
}
FrmMasivoDeduccion* FrmMasivoDeduccion::Muestra(const QString& serie, int folio) {
    return muestra(deduccion, serie, folio);
}
FrmMasivoOtrosPagos* FrmMasivoOtrosPagos::Muestra(const QString& serie, int folio) {
    return muestra(otroPago, serie, folio);
}
