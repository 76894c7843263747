// The date picker with a tick box.
#include "catalogs/forms/CheckableDateEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

#include "shell/forms/TecleoFecha.h"

namespace catalogs::forms {

// The date field starts disabled and then follows the tick through toggled. The focusChanged
// connection uses this widget as its context, so Qt drops it when the widget is destroyed.
CheckableDateEdit::CheckableDateEdit(QWidget* parent) : QWidget(parent) {
    check_ = new QCheckBox(this);
    check_->setObjectName(QStringLiteral("chkFecha"));
    edit_ = new QDateEdit(this);
    shell::forms::TecleoDeFecha(edit_);
    edit_->setObjectName(QStringLiteral("dteFecha"));
    edit_->setCalendarPopup(true);
    edit_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit_->setEnabled(false);
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->addWidget(check_);
    fila->addWidget(edit_, 1);
    connect(check_, &QCheckBox::toggled, edit_, &QWidget::setEnabled);
    connect(qApp, &QApplication::focusChanged, this, &CheckableDateEdit::focusMoved);
}

// Unticked gives a null QDate, which the record reads as no date. The date shown is kept, so
// ticking the box again brings it back.
QDate CheckableDateEdit::date() const { return check_->isChecked() ? edit_->date() : QDate(); }

void CheckableDateEdit::setDate(const QDate& date) {
    // An invalid date leaves the previous date in the editor and only clears the tick.
    if (date.isValid()) edit_->setDate(date);
    check_->setChecked(date.isValid());
}

bool CheckableDateEdit::isChecked() const { return check_->isChecked(); }

void CheckableDateEdit::setChecked(bool checked) { check_->setChecked(checked); }

void CheckableDateEdit::focusMoved(QWidget* old, QWidget* now) {
    // A message box or another window taking the focus is no leaving: `now` is then null or
    // elsewhere than this window.
    if (!old || !now || !isAncestorOf(old) || isAncestorOf(now)) return;
    // The new focus must also be in this widget's own top-level window.
    if (now->window() != window()) return;
    Q_EMIT left();
}

}  // namespace catalogs::forms
