// A date picker with a tick box: without its tick it holds no date.
#pragma once

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

namespace catalogs::forms {

class CheckableDateEdit : public QWidget {
    Q_OBJECT

public:
    explicit CheckableDateEdit(QWidget* parent = nullptr);

    // The date while ticked; an invalid date otherwise.
    QDate date() const;
    // A valid date ticks the box and shows the date; an invalid one removes the tick.
    void setDate(const QDate& date);
    bool isChecked() const;
    void setChecked(bool checked);

    QCheckBox* checkBox() const { return check_; }
    QDateEdit* dateEdit() const { return edit_; }

Q_SIGNALS:
    // The focus went from the picker to another control of the window.
    void left();

private:
    void focusMoved(QWidget* old, QWidget* now);

    QCheckBox* check_;
    QDateEdit* edit_;
};

}  // namespace catalogs::forms
