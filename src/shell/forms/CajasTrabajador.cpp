// The worker boxes: completion, blanking, look-ups and the opened list.
#include "shell/forms/CajasTrabajador.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

#include "shell/ModEstandarFiltros.h"
#include "shell/forms/CajaMayusculas.h"

namespace shell::forms {

namespace {

// NoInsert keeps Enter from adding the typed text to the list. Up to 15 entries show at once.
QComboBox* comboEditable(const QString& nombre, QWidget* padre) {
    auto* c = new QComboBox(padre);
    c->setObjectName(nombre);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(15);
    return c;
}

// Both the main Return key and the keypad's Enter count.
bool esEnter(const QKeyEvent* tecla) {
    return tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
}

}  // namespace

CajasTrabajador::CajasTrabajador(QWidget* padre, Opciones opciones)
    : QObject(padre), op_(std::move(opciones)) {
    nombre_ = comboEditable(QStringLiteral("txtNombreCliente"), padre);
    nombre_->setToolTip(QStringLiteral("Escriba y Busque a su Cliente por su Nombre"));
    rfc_ = comboEditable(QStringLiteral("txtRFC"), padre);
    rfc_->setToolTip(QStringLiteral("Escriba y Busque a su Cliente por su RFC"));
    // The opened list is a popup over the box; typing stays in the box.
    for (QComboBox* caja : {nombre_, rfc_}) {
        // Each box gets its own string model, parented to the box. UnfilteredPopupCompletion shows
        // the whole list rather than only the matches. The filter on the popup lets keys typed
        // while it is open be passed to the box.
        auto* c = new QCompleter(new QStringListModel(caja), caja);
        c->setCaseSensitivity(Qt::CaseInsensitive);
        c->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        c->setMaxVisibleItems(15);
        caja->setCompleter(c);
        c->popup()->installEventFilter(this);
        // Picking an entry from the list puts it in the box and looks it up, unless it is blank or
        // the boxes are disabled.
        connect(c, qOverload<const QString&>(&QCompleter::activated), this,
                [this, caja](const QString& t) {
                    caja->lineEdit()->setText(t);
                    if (!t.trimmed().isEmpty() && habilitada(true)) busca(caja);
                });
        connect(caja, qOverload<int>(&QComboBox::activated), this, [this, caja] {
            if (habilitada(true) && !caja->currentText().trimmed().isEmpty()) busca(caja);
        });
    }
    // Both boxes turn input to capitals: the name box through SoloCaracteresValidos, the RFC box
    // through SoloCaracteresRFC.
    AplicaFiltroTeclas(nombre_->lineEdit(), ModEstandar::SoloCaracteresValidos, true);
    AplicaFiltroTeclas(rfc_->lineEdit(), ModEstandar::SoloCaracteresRFC, true);
    // Installed after the filters, so it sees each key first.
    for (QComboBox* caja : {nombre_, rfc_}) caja->lineEdit()->installEventFilter(this);
    // The RFC box always completes as it changes; the name box only when completaNombre is set.
    connect(rfc_->lineEdit(), &QLineEdit::textChanged, this, [this] { cambio(rfc_); });
    if (op_.completaNombre)
        connect(nombre_->lineEdit(), &QLineEdit::textChanged, this, [this] { cambio(nombre_); });
}

// Without a callback the boxes are always enabled. `avisa` is passed on so the callback can warn
// the operator.
bool CajasTrabajador::habilitada(bool avisa) const {
    return !op_.habilitada || op_.habilitada(avisa);
}

// Clearing and refilling a combo would change its text and start a completion, so completando_ is
// held. Index -1 selects no entry, and the typed text is put back. The completer gets the same
// list.
void CajasTrabajador::PonListas(const QStringList& rfcs, const QStringList& nombres) {
    for (auto [caja, lista] : {std::pair{rfc_, &rfcs}, std::pair{nombre_, &nombres}}) {
        const QString texto = caja->currentText();
        completando_ = true;
        caja->clear();
        caja->addItems(*lista);
        caja->setCurrentIndex(-1);
        caja->setEditText(texto);
        completando_ = false;
        static_cast<QStringListModel*>(caja->completer()->model())->setStringList(*lista);
    }
}

// The RFC is looked up first, then the first name. Each look-up sets both boxes, so the name's
// result is the one left showing.
void CajasTrabajador::EligePrimeros() {
    if (rfc_->count() > 0) {
        rfc_->setCurrentIndex(0);
        LlenarCampos_txtRFC();
    }
    if (nombre_->count() > 0) {
        nombre_->setCurrentIndex(0);
        LlenarCampos_txtNombreCliente();
    }
}

// The boxes and their completer lists are emptied under completando_, so no completion or partner
// clearing runs.
void CajasTrabajador::Vacia() {
    completando_ = true;
    for (QComboBox* caja : {nombre_, rfc_}) {
        caja->clear();
        caja->setEditText(QString());
        static_cast<QStringListModel*>(caja->completer()->model())->setStringList({});
    }
    completando_ = false;
}

// rfc_ uses porRFC and the name box porNombre. A failure with an empty error text shows nothing,
// and the message goes out only when an error callback exists. A hit writes the found RFC and name
// into both boxes.
void CajasTrabajador::busca(QComboBox* caja) {
    const Busqueda& b = caja == rfc_ ? op_.porRFC : op_.porNombre;
    if (!b) return;
    QString error;
    const auto r = b(caja->currentText().trimmed(), &error);
    if (!r) {
        if (!error.isEmpty() && op_.error) op_.error(error);
        return;
    }
    // The look-up's own change of the texts completes nothing.
    completando_ = true;
    rfc_->setEditText(r->rfc);
    nombre_->setEditText(r->nombre);
    completando_ = false;
}

void CajasTrabajador::LlenarCampos_txtRFC() {
    if (habilitada(true)) busca(rfc_);
}

void CajasTrabajador::LlenarCampos_txtNombreCliente() {
    if (habilitada(true)) busca(nombre_);
}

// Acts only when the box is blank or whitespace. Whitespace is cleared and the partner box is
// emptied too, so erasing one box erases the pair. cambio's guard keeps these changes from
// recursing.
void CajasTrabajador::BorrarAutoCompletar(QComboBox* caja) {
    if (!caja->currentText().trimmed().isEmpty()) return;
    QComboBox* otra = caja == rfc_ ? nombre_ : rfc_;
    if (!caja->currentText().isEmpty()) caja->setEditText(QString());
    otra->setEditText(QString());
}

// bBorrando comes from Backspace or Delete and skips exactly one completion, so a deletion is not
// filled back in. With the cursor at 2 after typing "GA", the entry "GARCIA" replaces the text in
// its own case, and "RCIA" is selected, so the next key overwrites it.
void CajasTrabajador::AutoCompletar(QComboBox* combo) {
    QLineEdit* caja = combo->lineEdit();
    const QString texto = caja->text();
    if (texto.isEmpty() || bBorrando) {
        bBorrando = false;
        return;
    }
    for (int i = 0; i < combo->count(); ++i) {
        const QString entrada = combo->itemText(i);
        if (!entrada.startsWith(texto, Qt::CaseInsensitive)) continue;
        const int cursor = caja->cursorPosition();
        caja->setText(entrada);
        caja->setSelection(cursor, static_cast<int>(entrada.size()) - cursor);
        return;
    }
}

void CajasTrabajador::cambio(QComboBox* caja) {
    // The completion's own change starts none of its own.
    if (completando_) return;
    completando_ = true;
    BorrarAutoCompletar(caja);
    AutoCompletar(caja);
    completando_ = false;
}

// An empty prefix shows the whole list; an empty list opens nothing.
void CajasTrabajador::muestraLista(QComboBox* caja) {
    QCompleter* c = caja->completer();
    if (!c || c->model()->rowCount() == 0) return;
    c->setCompletionPrefix(QString());
    c->complete();
}

// Enter closes the list and looks up the typed text when enabled and not blank. Backspace or
// Delete on a non-empty box marks the next text change as a deletion.
void CajasTrabajador::teclaEnCaja(QComboBox* caja, QKeyEvent* tecla) {
    if (esEnter(tecla)) {
        caja->completer()->popup()->hide();
        if (!habilitada(true)) return;
        if (caja->currentText().trimmed().isEmpty()) return;
        busca(caja);
        return;
    }
    if ((tecla->key() == Qt::Key_Backspace || tecla->key() == Qt::Key_Delete) &&
        !caja->currentText().isEmpty())
        bBorrando = true;
}

bool CajasTrabajador::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        for (QComboBox* caja : {nombre_, rfc_}) {
            QLineEdit* linea = caja->lineEdit();
            // Navigation keys stay with the popup. Any other key is copied and sent to the box's
            // line edit, where this filter and the character filter see it. Answering true keeps
            // the popup from also taking it.
            if (objeto == caja->completer()->popup()) {
                // Typing while the list is open goes on in the box, through its filter.
                switch (tecla->key()) {
                    case Qt::Key_Up:
                    case Qt::Key_Down:
                    case Qt::Key_PageUp:
                    case Qt::Key_PageDown:
                    case Qt::Key_Escape:
                    case Qt::Key_Tab:
                    case Qt::Key_Backtab:
                        return false;
                    case Qt::Key_Return:
                    case Qt::Key_Enter:
                        // A highlighted entry is the choice; otherwise the typed text.
                        if (caja->completer()->popup()->currentIndex().isValid()) return false;
                        break;
                    default:
                        break;
                }
                QKeyEvent copia(tecla->type(), tecla->key(), tecla->modifiers(), tecla->text(),
                                tecla->isAutoRepeat(), tecla->count());
                QCoreApplication::sendEvent(linea, &copia);
                return true;
            }
            if (objeto == linea) {
                // While disabled every key is swallowed, and habilitada(true) may warn on each
                // one.
                if (!habilitada(true)) return true;
                teclaEnCaja(caja, tecla);
                // Enter is consumed after the look-up, so the combo box does not act on it as
                // well.
                if (esEnter(tecla)) return true;
                // Keys with no text, such as arrows, Home or bare modifiers, do not open the list.
                // The call is queued so the list opens only after the key has changed the box's
                // text.
                const bool navegacion = tecla->text().isEmpty() &&
                                        tecla->key() != Qt::Key_Backspace &&
                                        tecla->key() != Qt::Key_Delete;
                if (!navegacion) {
                    // The list opens once the key has reached the box.
                    QMetaObject::invokeMethod(
                        this, [this, caja] { muestraLista(caja); }, Qt::QueuedConnection);
                }
                return false;
            }
        }
    } else if (evento->type() == QEvent::FocusOut) {
        // While the box's own list is visible the focus has gone to that list, so nothing is
        // looked up. Otherwise a non-blank box is looked up with habilitada(false), which does not
        // warn.
        for (QComboBox* caja : {nombre_, rfc_}) {
            if (objeto != caja->lineEdit()) continue;
            // Validate: the focus leaves the box (not for its own list).
            if (caja->completer()->popup()->isVisible()) return false;
            if (!caja->currentText().trimmed().isEmpty() && habilitada(false)) busca(caja);
        }
    }
    return QObject::eventFilter(objeto, evento);
}

}  // namespace shell::forms
