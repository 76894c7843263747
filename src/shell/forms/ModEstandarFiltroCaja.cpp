// Binds a keystroke filter to a text box.
#include "shell/forms/ModEstandarFiltroCaja.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ModEstandar {

namespace {

// Lives as a child of its box. Key presses are checked before insertion; textEdited
// catches everything else the operator brings in (paste, drag and drop, input methods).
class FiltroCaja final : public QObject {
public:
    FiltroCaja(QLineEdit* caja, FiltroTecla filtro) : QObject(caja), caja_(caja), filtro_(filtro) {
        caja->installEventFilter(this);
        connect(caja, &QLineEdit::textEdited, this, [this](const QString& t) { filtraEdicion(t); });
    }
    void setFiltro(FiltroTecla filtro) { filtro_ = filtro; }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (obj == caja_ && ev->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent*>(ev)->text();
            // Shortcuts (Ctrl+V gives a control character) and navigation keys pass.
            if (esTextoImprimible(t) && FiltraTexto(t, filtro_) != t) return true;
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    static bool esTextoImprimible(const QString& t) {
        if (t.isEmpty()) return false;
        for (const QChar c : t)
            if (!c.isPrint()) return false;
        return true;
    }

    void filtraEdicion(const QString& texto) {
        const QString limpio = FiltraTexto(texto, filtro_);
        if (limpio == texto) return;
        // The cursor keeps its place among the characters that stay.
        const int cursor =
            static_cast<int>(FiltraTexto(texto.left(caja_->cursorPosition()), filtro_).size());
        caja_->setText(limpio);
        caja_->setCursorPosition(cursor);
    }

    QLineEdit* caja_;
    FiltroTecla filtro_;
};

}  // namespace

void AplicaFiltro(QLineEdit* caja, FiltroTecla filtro) {
    for (QObject* hijo : caja->children()) {
        if (auto* actual = dynamic_cast<FiltroCaja*>(hijo)) {
            actual->setFiltro(filtro);
            return;
        }
    }
    new FiltroCaja(caja, filtro);
}

}  // namespace ModEstandar
