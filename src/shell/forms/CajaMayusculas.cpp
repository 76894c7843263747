// Makes a text box take what is typed or pasted into it in capitals.
#include "shell/forms/CajaMayusculas.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace shell::forms {

namespace {

// Lives as a child of its box: a typed key is replaced by its capital before the box takes
// it, and an edit that brought in other text (paste, drop) is converted as a whole.
class Mayusculas final : public QObject {
public:
    Mayusculas(QLineEdit* caja, ModEstandar::FiltroTecla filtro)
        : QObject(caja), caja_(caja), filtro_(filtro) {
        caja->installEventFilter(this);
        connect(caja, &QLineEdit::textEdited, this,
                [this](const QString& t) { convierteEdicion(t); });
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (obj == caja_ && ev->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent*>(ev)->text();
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
    static bool esImprimible(const QString& t) {
        if (t.isEmpty()) return false;
        for (const QChar c : t)
            if (!c.isPrint()) return false;
        return true;
    }

    QString convierte(const QString& t) const {
        const QString mayusculas = t.toUpper();
        return filtro_ ? ModEstandar::FiltraTexto(mayusculas, filtro_) : mayusculas;
    }

    void convierteEdicion(const QString& texto) {
        const QString nuevo = convierte(texto);
        if (nuevo == texto) return;
        const int cursor = static_cast<int>(convierte(texto.left(caja_->cursorPosition())).size());
        caja_->setText(nuevo);
        caja_->setCursorPosition(cursor);
    }

    QLineEdit* caja_;
    ModEstandar::FiltroTecla filtro_;
};

}  // namespace

void AplicaMayusculas(QLineEdit* caja, ModEstandar::FiltroTecla filtro) {
    new Mayusculas(caja, filtro);
}

}  // namespace shell::forms
