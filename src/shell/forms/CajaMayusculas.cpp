// Makes a text box take what is typed or pasted into it in capitals, through a character filter.
#include "shell/forms/CajaMayusculas.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace shell::forms {

namespace {

// Lives as a child of its box: a typed key is converted before the box takes it, and an edit
// that brought in other text (paste, drop) is converted as a whole.
class FiltroCaja final : public QObject {
public:
    // `alPegar`: a paste shortcut is converted before the box's length limit cuts it, and a
    // disabled or read-only box is not touched.
    FiltroCaja(QLineEdit* caja, ModEstandar::FiltroTecla filtro, bool mayusculas, bool alPegar)
        : QObject(caja), caja_(caja), filtro_(filtro), mayusculas_(mayusculas), alPegar_(alPegar) {
        caja->installEventFilter(this);
        connect(caja, &QLineEdit::textEdited, this,
                [this](const QString& t) { convierteEdicion(t); });
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (obj == caja_ && ev->type() == QEvent::KeyPress && editable()) {
            auto* tecla = static_cast<QKeyEvent*>(ev);
            // Filtered before the box's length limit cuts it, so no wanted character is lost.
            if (alPegar_ && tecla->matches(QKeySequence::Paste)) {
                caja_->insert(convierte(QGuiApplication::clipboard()->text()));
                return true;
            }
            const QString t = tecla->text();
            if (esImprimible(t)) {
                const QString nuevo = convierte(t);
                if (nuevo != t) {
                    if (!nuevo.isEmpty()) caja_->insert(nuevo);
                    return true;
                }
            }
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    bool editable() const { return !alPegar_ || (caja_->isEnabled() && !caja_->isReadOnly()); }

    // Shortcuts (Ctrl+V gives a control character) and navigation keys pass.
    static bool esImprimible(const QString& t) {
        if (t.isEmpty()) return false;
        for (const QChar c : t)
            if (!c.isPrint()) return false;
        return true;
    }

    QString convierte(const QString& t) const {
        const QString texto = mayusculas_ ? t.toUpper() : t;
        return filtro_ ? ModEstandar::FiltraTexto(texto, filtro_) : texto;
    }

    void convierteEdicion(const QString& texto) {
        const QString nuevo = convierte(texto);
        if (nuevo == texto) return;
        // The cursor keeps its place among the characters that stay.
        const int cursor = static_cast<int>(convierte(texto.left(caja_->cursorPosition())).size());
        caja_->setText(nuevo);
        caja_->setCursorPosition(cursor);
    }

    QLineEdit* caja_;
    ModEstandar::FiltroTecla filtro_;
    bool mayusculas_;
    bool alPegar_;
};

}  // namespace

void AplicaMayusculas(QLineEdit* caja, ModEstandar::FiltroTecla filtro) {
    new FiltroCaja(caja, filtro, true, false);
}

void AplicaFiltroTeclas(QLineEdit* caja, ModEstandar::FiltroTecla filtro, bool mayusculas) {
    new FiltroCaja(caja, filtro, mayusculas, true);
}

}  // namespace shell::forms
