// Typing a whole date over a date box replaces it.
#include "shell/forms/TecleoFecha.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace shell::forms {

namespace {

class Tecleo : public QObject {
public:
    explicit Tecleo(QDateTimeEdit* caja) : QObject(caja), caja_(caja) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) {
            // After the box has placed its own cursor: the whole date is typed from its start.
            QTimer::singleShot(0, caja_, [c = caja_] {
                if (c->hasFocus()) c->setSelectedSection(c->sectionAt(0));
            });
            digito_ = false;
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        const QString t = static_cast<QKeyEvent*>(e)->text();
        const QChar c = t.size() == 1 ? t.front() : QChar();
        if (c.isDigit()) {
            digito_ = true;
            seccion_ = caja_->currentSectionIndex();
            return false;
        }
        const bool separador =
            c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.');
        // The part just filled moved on by itself: this separator is that move, not another.
        const bool sobra = separador && digito_ && caja_->currentSectionIndex() != seccion_;
        digito_ = false;
        return sobra;
    }

private:
    QDateTimeEdit* caja_;
    bool digito_ = false;
    int seccion_ = 0;
};

}  // namespace

void TecleoDeFecha(QDateTimeEdit* caja) { caja->installEventFilter(new Tecleo(caja)); }

QDateEdit* CajaFecha(QWidget* padre, const QString& nombre) {
    auto* d = new QDateEdit(padre);
    d->setObjectName(nombre);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    TecleoDeFecha(d);
    return d;
}

}  // namespace shell::forms
