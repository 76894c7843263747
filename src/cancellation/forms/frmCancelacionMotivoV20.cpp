// The cancellation request form.
#include "cancellation/forms/frmCancelacionMotivoV20.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "cancellation/CancelaMultiPac.h"
#include "cancellation/EnvioSolicitud.h"
#include "cancellation/SolicitudCancelacion.h"
#include "cancellation/TablaDocumento.h"
#include "cancellation/ValidacionPatrones.h"
#include "cancellation/forms/MuestraCajas.h"
#include "documents/RefrescaDocumentos.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/CajaMayusculas.h"

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

// Turns twips into the pixel sizes Qt takes, by integer division by 15: twips(6930) is 462 and
// twips(5745) is 383.
constexpr int twips(int t) { return t / 15; }
const QString kNombre = QStringLiteral("frmCancelacionMotivoV20");
// Marks a field whose text failed its check. An empty style sheet removes the mark.
const QString kAmarillo = QStringLiteral("background-color: rgb(255, 255, 128);");
const QString kPatronUUIDTexto = QStringLiteral(
    "El Folio Fiscal que esta Ingresando, No cuenta con el Patrón recomendado por el SAT.");

// One reason in the combo. The item text starts with its two-digit key and a space, which
// ObtenClaveCombo and cmbMotivoCancelacion_Click rely on. sustituye says whether the reason takes
// a substitute UUID.
struct Motivo {
    QString item, descripcion, accion;
    bool sustituye;
};
const std::vector<Motivo>& motivos() {
    // The order here is the combo's order. Only "01" has sustituye true, which enables the
    // substitute box and the search frame.
    static const std::vector<Motivo> m = {
        {QStringLiteral("01 Comprobante emitido con errores con relación."),
         QStringLiteral(
             "Aplica cuando la factura generada contiene un error en la clave del producto, "
             "valor unitario, descuento o cualquier otro dato, por lo que se debe reexpedir."),
         QStringLiteral(
             "Primero se Genera un Nuevo Documento, y a este se le tiene que Relacionar el "
             "Folio Fiscal de la Factura que se desea Cancelar. Una vez Generado el Documento, "
             "se utiliza el Nuevo Folio Fiscal y se coloca en Folio Fiscal Sustitucion."),
         true},
        {QStringLiteral("02 Comprobante emitido con errores sin relación."),
         QStringLiteral(
             "Aplica cuando la factura generada contiene un error en la clave del producto, "
             "valor unitario, descuento o cualquier otro dato y no se requiera relacionar con "
             "otra factura generada."),
         QStringLiteral("No hay acción adicional requerida."), false},
        {QStringLiteral("03 No se llevó a cabo la operación."),
         QStringLiteral("Aplica cuando se facturó una operación que no se concreta."),
         QStringLiteral("No hay acción adicional requerida."), false},
        {QStringLiteral("04 Operación nominativa relacionada en la factura global."),
         QStringLiteral(
             "Aplica cuando se incluye una venta en la factura global de operaciones con el "
             "público en general y, posterior a ello, el cliente solicita su factura "
             "nominativa; es decir, a su nombre y RFC."),
         QStringLiteral(
             "Se cancela la factura global, se reexpide sin incluir la operación por la que se "
             "solicita factura. Se expide la factura nominativa."),
         false},
    };
    return m;
}

// The one open request window. The QPointer turns null once that window is destroyed, which
// WA_DeleteOnClose does after it closes.
QPointer<frmCancelacionMotivoV20>& abierta() {
    static QPointer<frmCancelacionMotivoV20> unica;
    return unica;
}
// pendientes and serviciosPendientes hold the values of the latest Muestra call. The window
// factory registered with Ventanas is made once and reads them whenever it runs, so each opening
// uses the latest document.
cancellation::ValoresCancelacion& pendientes() {
    static cancellation::ValoresCancelacion v;
    return v;
}
shell::Servicios& serviciosPendientes() {
    static shell::Servicios s;
    return s;
}

// Every query of the form uses the session's database connection; servicios_ serves only the send.
platform::db::Connection& cn() { return shell::session().cnBaseDatos; }

// A line edit made with activa false is disabled, as for the fields that only show the document.
QLineEdit* caja(QWidget* padre, const char* nombre, bool activa = true) {
    auto* c = new QLineEdit(padre);
    c->setObjectName(QLatin1String(nombre));
    c->setEnabled(activa);
    return c;
}

QLabel* etiqueta(QWidget* padre, const QString& texto) { return new QLabel(texto, padre); }

// Bold, wrapped, top-left text for the description and the action of the chosen reason.
QLabel* explicacion(QWidget* padre, const char* nombre) {
    auto* l = new QLabel(padre);
    l->setObjectName(QLatin1String(nombre));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: rgb(0, 0, 128);"));
    return l;
}

}  // namespace

frmCancelacionMotivoV20::frmCancelacionMotivoV20(const shell::Servicios& servicios, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      servicios_(servicios) {
    setObjectName(kNombre);
    setWindowTitle(QStringLiteral("Cancelación Motivo V2.0"));

    // The document's fields are disabled: the operator picks only the reason and, for 01, the
    // substitute.
    txtSucursal = caja(this, "txtSucursal", false);
    txtSerie = caja(this, "txtSerie", false);
    // Shown only: the request records the document's own folio and stored total.
    TDBFolio = caja(this, "TDBFolio", false);
    TDBFolio->setReadOnly(true);
    TDBFolio->setAlignment(Qt::AlignRight);
    TDBTotalFac = caja(this, "TDBTotalFac", false);
    TDBTotalFac->setReadOnly(true);
    TDBTotalFac->setAlignment(Qt::AlignRight);
    txtUUID = caja(this, "txtUUID", false);
    cmbMotivoCancelacion = new QComboBox(this);
    cmbMotivoCancelacion->setObjectName(QStringLiteral("cmbMotivoCancelacion"));
    for (const Motivo& m : motivos()) cmbMotivoCancelacion->addItem(m.item);
    // No reason is chosen at first, so the operator must pick one; ValidaDatosCancelacion rejects
    // the empty key.
    cmbMotivoCancelacion->setCurrentIndex(-1);
    lblDescripcion = explicacion(this, "lblDescripcion");
    lblAccion = explicacion(this, "lblAccion");

    frameBuscador = new QGroupBox(QStringLiteral("Buscador de Folios Fiscales:"), this);
    frameBuscador->setObjectName(QStringLiteral("frameBuscador"));
    // The search frame stays disabled until a reason that takes a substitute is chosen.
    frameBuscador->setEnabled(false);
    txtSerieBuscar = caja(frameBuscador, "txtSerieBuscar");
    txtSerieBuscar->setMaxLength(20);
    shell::forms::AplicaMayusculas(txtSerieBuscar);
    TDBNFolioBuscar = new QSpinBox(frameBuscador);
    TDBNFolioBuscar->setObjectName(QStringLiteral("TDBNFolioBuscar"));
    // The value 0 shows as a blank through the special value text, and ValidaFolioBusqueda treats
    // it as no folio.
    TDBNFolioBuscar->setRange(0, 2147483647);
    TDBNFolioBuscar->setSpecialValueText(QStringLiteral(" "));
    TDBNFolioBuscar->setButtonSymbols(QAbstractSpinBox::NoButtons);
    TDBNFolioBuscar->setAlignment(Qt::AlignRight);
    cmdbuscar = new QPushButton(QStringLiteral("Buscar"), frameBuscador);
    cmdbuscar->setObjectName(QStringLiteral("cmdbuscar"));
    auto* buscador = new QHBoxLayout(frameBuscador);
    buscador->addWidget(etiqueta(frameBuscador, QStringLiteral("Serie:")));
    buscador->addWidget(txtSerieBuscar, 1);
    buscador->addWidget(etiqueta(frameBuscador, QStringLiteral("Folio:")));
    buscador->addWidget(TDBNFolioBuscar, 1);
    buscador->addWidget(cmdbuscar);

    // Disabled until reason 01 is chosen. The event filter watches its clicks and its loss of
    // focus.
    txtUUIDSustituye = caja(this, "txtUUIDSustituye", false);
    txtUUIDSustituye->setMaxLength(36);
    shell::forms::AplicaMayusculas(txtUUIDSustituye);
    txtUUIDSustituye->installEventFilter(this);
    cmdEnviarCancelacion = new QPushButton(QStringLiteral("&Envíar a Cancelar Documento"), this);
    cmdEnviarCancelacion->setObjectName(QStringLiteral("cmdEnviarCancelacion"));
    cmdSalir = new QPushButton(QStringLiteral("&Salir"), this);
    cmdSalir->setObjectName(QStringLiteral("cmdSalir"));

    auto* rejilla = new QGridLayout;
    int fila = 0;
    rejilla->addWidget(etiqueta(this, QStringLiteral("Sucursal:")), fila, 0);
    rejilla->addWidget(txtSucursal, fila++, 1, 1, 3);
    rejilla->addWidget(etiqueta(this, QStringLiteral("Serie:")), fila, 0);
    rejilla->addWidget(txtSerie, fila, 1);
    rejilla->addWidget(etiqueta(this, QStringLiteral("Folio:")), fila, 2, Qt::AlignRight);
    rejilla->addWidget(TDBFolio, fila++, 3);
    rejilla->addWidget(etiqueta(this, QStringLiteral("Total Factura:")), fila, 0);
    rejilla->addWidget(TDBTotalFac, fila++, 1);
    rejilla->addWidget(etiqueta(this, QStringLiteral("Folio Fiscal a Cancelar:")), fila, 0);
    rejilla->addWidget(txtUUID, fila++, 1, 1, 3);
    rejilla->addWidget(etiqueta(this, QStringLiteral("Motivo Cancelación:")), fila, 0);
    rejilla->addWidget(cmbMotivoCancelacion, fila++, 1, 1, 3);
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(3, 1);

    auto* textos = new QHBoxLayout;
    textos->addWidget(lblDescripcion, 1);
    textos->addWidget(lblAccion, 1);

    auto* sustituto = new QHBoxLayout;
    sustituto->addWidget(etiqueta(this, QStringLiteral("Folio Fiscal Sustitución:")));
    sustituto->addWidget(txtUUIDSustituye, 1);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(cmdEnviarCancelacion);
    botones->addWidget(cmdSalir);

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(rejilla);
    raiz->addLayout(textos, 1);
    raiz->addWidget(frameBuscador);
    raiz->addLayout(sustituto);
    raiz->addLayout(botones);
    // The explanations wrap within the window's width.
    lblDescripcion->setMinimumHeight(fontMetrics().height() * 7);
    // The window is fixed at its layout's size hint, grown to at least 462 by 383 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(twips(6930), twips(5745))));

    // Every change of the combo's index, whether from the user or from SeleccionaClaveCombo, runs
    // cmbMotivoCancelacion_Click.
    connect(cmbMotivoCancelacion, &QComboBox::currentIndexChanged, this,
            &frmCancelacionMotivoV20::cmbMotivoCancelacion_Click);
    connect(cmdbuscar, &QPushButton::clicked, this, &frmCancelacionMotivoV20::cmdbuscar_Click);
    connect(cmdEnviarCancelacion, &QPushButton::clicked, this,
            &frmCancelacionMotivoV20::cmdEnviarCancelacion_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &frmCancelacionMotivoV20::cmdSalir_Click);
}

frmCancelacionMotivoV20* frmCancelacionMotivoV20::Abierta() { return abierta(); }

frmCancelacionMotivoV20* frmCancelacionMotivoV20::Muestra(
    const cancellation::ValoresCancelacion& valores, const shell::Servicios& servicios) {
    // Stored before crea runs, because the registered factory may run later inside Ventanas::abre
    // and takes no arguments.
    pendientes() = valores;
    serviciosPendientes() = servicios;
    const auto crea = [](QWidget* padre) {
        // Another document's window gives way to the new one.
        if (abierta()) abierta()->close();
        auto* f = new frmCancelacionMotivoV20(serviciosPendientes(), padre);
        f->setAttribute(Qt::WA_DeleteOnClose);
        const auto& v = pendientes();
        f->SucursalCan = v.SucursalCan;
        f->SerieCan = v.SerieCan;
        f->FolioCan = v.FolioCan;
        f->TotalFacCan = v.TotalFacCan;
        f->UUIDCan = v.UUIDCan;
        f->TipoDocumentoCan = v.TipoDocumentoCan;
        f->RFCReceptorCan = v.RFCReceptorCan;
        // Stored before Form_Load, so Abierta() already returns this window while it loads.
        abierta() = f;
        // Form_Load needs the fields copied above; it reads the document and any CANCELACION row
        // it has.
        f->Form_Load();
        return f;
    };
    // Asked from a window: its own window over that one, centred on it, so that it is not left
    // behind the window that asked once the question box closes.
    if (QWidget* padre = valores.padre) {
        auto* f = crea(padre);
        f->adjustSize();
        const QRect sobre = padre->window()->geometry();
        f->move(sobre.center() - QPoint(f->width() / 2, f->height() / 2));
        f->show();
        f->raise();
        f->activateWindow();
        return f;
    }
    // Without a parent, the window opens through Ventanas as a child of the main window. The
    // factory is registered only on the first call, which is why crea reads pendientes() rather
    // than captured values.
    if (!shell::Ventanas::registrada(kNombre))
        shell::Ventanas::registra(kNombre, shell::Ventanas::Tipo::Hija, [crea] {
            auto* f = crea(shell::session().frmPrincipal);
            f->show();
            f->raise();
            f->activateWindow();
            return f;
        });
    shell::Ventanas::abre(kNombre);
    // Returns whatever window abierta() holds after Ventanas::abre.
    return abierta();
}

QString frmCancelacionMotivoV20::ObtenClaveCombo(const QComboBox* combo, int) {
    // The key is the text before the first space: "01 Comprobante emitido con errores con
    // relación." gives "01". With no item chosen, the empty text splits into one part and the key
    // is empty.
    const QStringList partes = combo->currentText().split(u' ');
    return partes.size() >= 2 ? partes.first() : QString();
}

void frmCancelacionMotivoV20::SeleccionaClaveCombo(QComboBox* combo, const QString& clave, int) {
    // An empty combo takes the key as its edit text instead.
    if (combo->count() == 0) {
        combo->setEditText(clave);
        return;
    }
    for (int i = 0; i < combo->count(); ++i) {
        const QStringList partes = combo->itemText(i).split(u' ');
        // The key is matched without case against the first word of each item; a key found in no
        // item changes nothing.
        if (partes.size() >= 2 && partes.first().compare(clave, Qt::CaseInsensitive) == 0) {
            if (combo->currentIndex() == i) {
                // Choosing the same item again still runs its handler.
                Q_EMIT combo->currentIndexChanged(i);
            } else {
                combo->setCurrentIndex(i);
            }
            return;
        }
    }
}

void frmCancelacionMotivoV20::errorBaseDatos(const QString& error) {
    // Database and send errors use a critical box titled VELSARIO.
    platform::prompt().message(error, QStringLiteral("VELSARIO"), Icon::Critical);
}

void frmCancelacionMotivoV20::Form_Load() {
    // Fills PatronesValidacion before the checks on the substitute read it.
    cancellation::InicializaExpresiones();
    txtSucursal->setText(SucursalCan);
    txtSerie->setText(SerieCan);
    TDBFolio->setText(QString::number(FolioCan));
    // The total as the document stores it; the browser's copy only when the row is gone.
    const auto datos = cancellation::DatosDocumento(
        cn(), SerieCan.trimmed(), FolioCan,
        cancellation::TablaValida(TipoDocumentoCan) ? TipoDocumentoCan : QStringLiteral("NOMINAS"));
    // The document's stored total is preferred. With no document row, TotalFacCan becomes a
    // decimal through six-decimal text, e.g. 1160.5 gives "1160.500000".
    const platform::Decimal total =
        datos.documento ? datos.total
                        : platform::Decimal::fromText(QString::number(TotalFacCan, 'f', 6));
    // totalGuardado_ keeps the unformatted text that cmdEnviarCancelacion_Click sends as the
    // request's total; the box shows the total as money.
    totalGuardado_ = total.toString();
    TDBTotalFac->setText(platform::formatMoney(total));
    txtUUID->setText(UUIDCan);
    // A read error is shown only after the fields are filled, so the window still shows the values
    // it was given.
    if (!datos.error.isEmpty()) errorBaseDatos(datos.error);

    // PartidaCancelacion stays 0 when the document has no CANCELACION row; otherwise it takes that
    // row's PARTIDA.
    PartidaCancelacion = 0;
    auto c =
        cn().query(QStringLiteral("SELECT PARTIDA FROM CANCELACION WHERE SERIE = ? AND FOLIO = ?"),
                   {SerieCan.trimmed(), FolioCan});
    if (!c.ok()) return errorBaseDatos(c.error());
    if (c.next()) PartidaCancelacion = static_cast<int>(c.integer(0));
    // The cursor is replaced by an empty one before CargaCancelacionExistente queries the same
    // connection.
    c = platform::db::Cursor();
    if (PartidaCancelacion != 0) {
        // A document with a recorded request shows "Cancelada" on the button, along with its
        // stored reason. The button stays usable, and cmdEnviarCancelacion_Click still judges any
        // new send.
        cmdEnviarCancelacion->setText(QStringLiteral("Cancelada"));
        CargaCancelacionExistente();
    }
}

void frmCancelacionMotivoV20::CargaCancelacionExistente() {
    auto c =
        cn().query(QStringLiteral("SELECT MOTIVO, UUIDSUSTITUYE FROM CANCELACION WHERE SERIE = ? "
                                  "AND FOLIO = ?"),
                   {SerieCan.trimmed(), FolioCan});
    if (!c.ok()) return errorBaseDatos(c.error());
    if (!c.next()) return;
    const QString motivo = c.text(0), sustituye = c.text(1);
    c = platform::db::Cursor();
    // The reason is selected before the substitute is set, because selecting it runs
    // cmbMotivoCancelacion_Click, which clears the substitute box. In the other order the stored
    // UUID would be lost.
    SeleccionaClaveCombo(cmbMotivoCancelacion, motivo);
    txtUUIDSustituye->setText(sustituye);
}

void frmCancelacionMotivoV20::cmbMotivoCancelacion_Click() {
    // Every change of reason starts with an empty substitute.
    txtUUIDSustituye->clear();
    const QString clave = ObtenClaveCombo(cmbMotivoCancelacion);
    const Motivo* m = nullptr;
    for (const Motivo& x : motivos())
        if (x.item.startsWith(clave + u' ') && !clave.isEmpty()) m = &x;
    // With no matching reason the labels are cleared, but the substitute box and the search frame
    // keep their state.
    if (!m) {
        lblDescripcion->clear();
        lblAccion->clear();
        return;
    }
    lblDescripcion->setText(m->descripcion);
    lblAccion->setText(m->accion);
    txtUUIDSustituye->setEnabled(m->sustituye);
    frameBuscador->setEnabled(m->sustituye);
    // A reason without a substitute also clears the search values, so a later 01 starts from
    // blank.
    if (!m->sustituye) {
        txtSerieBuscar->clear();
        TDBNFolioBuscar->setValue(0);
    }
}

bool frmCancelacionMotivoV20::ValidaFolioBusqueda() {
    // Only the folio is required; an empty serie is searched as it stands.
    if (TDBNFolioBuscar->value() != 0) return true;
    platform::prompt().message(
        QStringLiteral("Debe Ingresar Serie y Folio Interno del Documento al que "
                       "desea Traerse su Folio Fiscal."),
        QStringLiteral("VELSARIO"));
    return false;
}

void frmCancelacionMotivoV20::cmdbuscar_Click() {
    if (!ValidaFolioBusqueda()) return;
    // Only a row whose CODIGOCANCELACION is empty is found, so a document with a cancellation code
    // is reported as missing or in process.
    auto c =
        cn().query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ? "
                                  "AND CODIGOCANCELACION = ''"),
                   {txtSerieBuscar->text().trimmed(), TDBNFolioBuscar->value()});
    if (!c.ok()) return errorBaseDatos(c.error());
    if (!c.next()) {
        platform::prompt().message(
            QStringLiteral("Es posible que el Documento no Exista o que sea un "
                           "Documento en Proceso de Cancelación."),
            QStringLiteral("VELSARIO"));
        txtUUIDSustituye->clear();
        return;
    }
    const QString uuid = c.text(0).trimmed();
    if (uuid.isEmpty()) {
        platform::prompt().message(
            QStringLiteral("El Documento que Consultó, No cuenta con un Folio Fiscal. (UUID)"),
            QStringLiteral("VELSARIO"));
        txtUUIDSustituye->clear();
        return;
    }
    txtUUIDSustituye->setText(uuid);
    // A found UUID removes any earlier yellow mark.
    txtUUIDSustituye->setStyleSheet(QString());
}

bool frmCancelacionMotivoV20::ValidaCampoExpresion(QLineEdit* campo, const QString& patron) {
    // Empty text passes, so an empty box is never marked.
    const bool ok = cancellation::EvaluaExpresion(patron, campo->text());
    campo->setStyleSheet(ok ? QString() : kAmarillo);
    return ok;
}

void frmCancelacionMotivoV20::txtUUIDSustituye_Click() {
    txtUUIDSustituye->setStyleSheet(QString());
}

void frmCancelacionMotivoV20::txtUUIDSustituye_LostFocus() {
    // Warns when the box holds a non-empty text that is not a whole UUID. The mark stays until the
    // next click in the box or a successful search.
    if (!ValidaCampoExpresion(txtUUIDSustituye,
                              cancellation::PatronesValidacion.value(cancellation::kPatronUUID)))
        platform::prompt().message(kPatronUUIDTexto, QStringLiteral("VELSARIO"));
}

bool frmCancelacionMotivoV20::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == txtUUIDSustituye) {
        if (evento->type() == QEvent::MouseButtonPress) txtUUIDSustituye_Click();
        // Leaving the box for another window (a message box) is not leaving it for the form.
        if (evento->type() == QEvent::FocusOut && isActiveWindow() && txtUUIDSustituye->isEnabled())
            txtUUIDSustituye_LostFocus();
    }
    // The filter only observes: the base call lets every event reach the box.
    return QWidget::eventFilter(objeto, evento);
}

bool frmCancelacionMotivoV20::ValidaDatosCancelacion() {
    const QString clave = ObtenClaveCombo(cmbMotivoCancelacion);
    if (clave.isEmpty()) {
        platform::prompt().message(
            QStringLiteral("Seleccione un Tipo de Motivo para realizar la Cancelación."),
            QStringLiteral("VELSARIO"), Icon::Warning);
        return false;
    }
    // For 01, an empty substitute is refused here, since the pattern check below passes empty
    // text.
    if (clave == QStringLiteral("01") && txtUUIDSustituye->text().trimmed().isEmpty()) {
        txtUUIDSustituye->setStyleSheet(kAmarillo);
        platform::prompt().message(
            QStringLiteral("Debe Ingresar un Folio Fiscal que va a Sustituir el "
                           "Documento que Cancelara."),
            QStringLiteral("VELSARIO"), Icon::Warning);
        txtUUIDSustituye->setFocus();
        return false;
    }
    // Runs for every reason. An empty box passes, so the check bites only where a substitute was
    // entered.
    if (!ValidaCampoExpresion(txtUUIDSustituye,
                              cancellation::PatronesValidacion.value(cancellation::kPatronUUID))) {
        platform::prompt().message(kPatronUUIDTexto, QStringLiteral("VELSARIO"));
        return false;
    }
    // A document cannot be replaced by itself.
    if (clave == QStringLiteral("01") && txtUUIDSustituye->text().trimmed().compare(
                                             txtUUID->text().trimmed(), Qt::CaseInsensitive) == 0) {
        txtUUIDSustituye->setStyleSheet(kAmarillo);
        platform::prompt().message(
            QStringLiteral("El Folio Fiscal de sustitución es el del mismo documento que "
                           "se cancela; ingrese el Folio Fiscal del documento que lo "
                           "sustituye."),
            QStringLiteral("VELSARIO"), Icon::Warning);
        txtUUIDSustituye->setFocus();
        return false;
    }
    return true;
}

bool frmCancelacionMotivoV20::ConfirmaSinMotivo(const QString& pac) {
    // Only DFACTURE asks; any other PAC returns true without a question.
    if (pac != QStringLiteral("DFACTURE")) return true;
    const QString motivo = cmbMotivoCancelacion->currentText();
    // For 01 the question also names the substitute, which DFACTURE's request leaves out as well.
    const QString sustituto = ObtenClaveCombo(cmbMotivoCancelacion) == QStringLiteral("01")
                                  ? QStringLiteral(" ni el Folio Fiscal de sustitución")
                                  : QString();
    // No is the default answer, so pressing Enter does not send.
    return platform::prompt().message(
               QStringLiteral(
                   "La solicitud de cancelación de DFACTURE no lleva el motivo (%1)%2: el SAT la "
                   "recibirá sin ellos y puede rechazarla.\n¿Desea enviarla de todos modos?")
                   .arg(motivo, sustituto),
               QStringLiteral("Confirmación"), Icon::Warning,
               Buttons::YesNoDefaultNo) == Answer::Yes;
}

void frmCancelacionMotivoV20::yaCancelado() {
    platform::prompt().message(QStringLiteral("El Documento ya ha sido Cancelado."),
                               shell::session().sAplicacion, Icon::None, Buttons::Ok);
    // The document lists are refreshed so they show the cancellation before this window closes.
    documents::RefrescaDocumentos();
    close();
}

void frmCancelacionMotivoV20::cmdEnviarCancelacion_Click() {
    if (!ValidaDatosCancelacion()) return;
    auto& db = cn();
    const QString serie = SerieCan.trimmed();
    // The list that opened this window may be older than another workstation's cancellation.
    QString error;
    // Each check returns no value on a read error; the error is shown and the send ends.
    const auto cancelado = cancellation::DocumentoCancelado(db, serie, FolioCan, &error);
    if (!cancelado) return errorBaseDatos(error);
    // A stored 201 or 202 without CANCELADA goes on: the send asks the SAT whether it holds.
    const auto sinAsentar = cancellation::CancelacionSinAsentar(db, serie, FolioCan, &error);
    if (!sinAsentar) return errorBaseDatos(error);
    // Only a cancellation that is already settled stops here: cancelado true with sinAsentar true
    // goes on to the send.
    if (*cancelado && !*sinAsentar) return yaCancelado();
    // A document without UUID, or still pending at a PAC, has nothing to cancel before the SAT.
    if (const QString motivo = cancellation::MotivoSinEnvio(db, serie, FolioCan);
        !motivo.isEmpty()) {
        platform::prompt().message(motivo, QStringLiteral("VELSARIO"), Icon::Warning);
        return;
    }
    const auto& s = shell::session();
    cancellation::DatosSolicitud datos;
    datos.sucursal = txtSucursal->text().trimmed();
    datos.serie = serie;
    datos.folio = FolioCan;
    datos.rfcReceptor = RFCReceptorCan.trimmed();
    // The reason's key, e.g. "02", and the trimmed substitute go into the request. The total is
    // the stored text read at load, not the formatted box.
    datos.motivo = ObtenClaveCombo(cmbMotivoCancelacion);
    datos.uuid = txtUUID->text().trimmed();
    datos.sustituye = txtUUIDSustituye->text().trimmed();
    datos.total = totalGuardado_;
    datos.quien = s.sUsuario;
    datos.donde = s.sNombrePc;
    // The request is dated when the button is pressed.
    datos.cuando = platform::Clock::now();
    // An earlier request whose answer never came may be the one the SAT took: asked first, so that
    // nothing goes out over it and its row goes on saying why the document was cancelled.
    // DFACTURE's request has no place for the reason: the operator decides before anything is kept.
    auto envio =
        cancellation::EnviaSolicitud(db, datos, TipoDocumentoCan, servicios_.EsperaPac,
                                     [this](const cancellation::Cajas& cajas, const QString& pac) {
                                         // The callback shows the boxes gathered so far, then asks
                                         // ConfirmaSinMotivo before a DFACTURE request goes out.
                                         cancellation::forms::MuestraCajas(cajas);
                                         return ConfirmaSinMotivo(pac);
                                     });
    // The send's boxes are shown before its state is handled, whatever that state is.
    cancellation::forms::MuestraCajas(envio.cajas);
    using E = cancellation::EnvioSolicitud::Estado;
    switch (envio.estado) {
        // Desistida ends the send with no further message and leaves the window open.
        case E::Desistida:
            return;
        case E::Error:
            return errorBaseDatos(envio.texto);
        case E::YaCancelada:
            return yaCancelado();
        // These two warn and leave the window open.
        case E::OtraEstacion:
        case E::SinSat:
            platform::prompt().message(envio.texto, QStringLiteral("VELSARIO"), Icon::Warning);
            return;
        // These warn, refresh the lists and close the window.
        case E::EnProceso:
        case E::SatNoCancelado:
            platform::prompt().message(envio.texto, QStringLiteral("VELSARIO"), Icon::Warning);
            documents::RefrescaDocumentos();
            close();
            return;
        case E::Enviada:
            break;
    }
    // From here on, the request went out. Its warnings come first, then one box with the outcome.
    PartidaCancelacion = 1;
    auto& r = envio.resultado;
    cancellation::forms::MuestraCajas(r.avisos);
    // One box tells the outcome.
    using cancellation::Desenlace;
    const bool bien = r.desenlace == Desenlace::Cancelada || r.desenlace == Desenlace::Recibida;
    // Cancelada gives an information icon; Recibida, SinRespuesta and OtraEstacion give a warning;
    // any other outcome gives a critical one. The title names the document type only for Cancelada
    // and Recibida, e.g. "Cancelación de NOMINAS".
    const Icon icono = r.desenlace == Desenlace::Cancelada ? Icon::Information
                       : r.desenlace == Desenlace::Recibida ||
                               r.desenlace == Desenlace::SinRespuesta ||
                               r.desenlace == Desenlace::OtraEstacion
                           ? Icon::Warning
                           : Icon::Critical;
    platform::prompt().message(
        r.texto,
        bien ? QStringLiteral("Cancelación de ") + TipoDocumentoCan : QStringLiteral("VELSARIO"),
        icono);
    // Every request that went out ends with refreshed lists and a closed window, whatever its
    // outcome.
    documents::RefrescaDocumentos();
    close();
}

void frmCancelacionMotivoV20::cmdSalir_Click() { close(); }
