// What the three mailing windows share: the progress list and the rule that a window does not
// close while its mail is on the way.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QRadioButton;
class QVBoxLayout;

class VentanaCorreo : public QDialog {
    Q_OBJECT

public:
    explicit VentanaCorreo(QWidget* parent = nullptr);

protected:
    // Adds the line, shows it and leaves nothing selected, so the newest line is in view.
    void agregaLinea(const QString& linea);
    // Closes once the current event has been handled (the sender may still be on the stack).
    void cierraDespues();
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    static QLabel* etiqueta(const QString& texto, bool negrita, QWidget* padre);
    // The head both offers share: name, title, the success line and the Yes/No question
    // (Option1 "Si", chosen; Option2 "No"). Returns the window's layout for the rest.
    QVBoxLayout* armaPregunta(const QString& nombre, const QString& titulo);

    QLabel* lblGenerados = nullptr;  // the success line
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;

    QListWidget* lstStatus;
    bool enviando_ = false;
};
