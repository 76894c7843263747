/*
 * Base dialog for the mailing windows: it creates the progress list and refuses both the close
 * button and Escape while enviando_ is true. A subclass builds its head with armaPregunta, which
 * names and titles the window and adds the success line and a Yes/No choice, then adds its own
 * widgets to the layout it gets back. Progress goes through agregaLinea, and cierraDespues ends
 * the dialog as Accepted after clearing enviando_.
 */
#include "documents/forms/VentanaCorreo.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>

// The list is only created and configured here; it is not put into any layout, so a subclass must
// place it.
VentanaCorreo::VentanaCorreo(QWidget* parent) : QDialog(parent) {
    lstStatus = new QListWidget(this);
    lstStatus->setObjectName(QStringLiteral("lstStatus"));
    lstStatus->setSelectionMode(QAbstractItemView::SingleSelection);
}

void VentanaCorreo::agregaLinea(const QString& linea) {
    lstStatus->addItem(linea);
    // Making the new last row current and then clearing the selection scrolls to it without
    // leaving a highlight behind.
    lstStatus->setCurrentRow(lstStatus->count() - 1);
    lstStatus->scrollToBottom();
    lstStatus->clearSelection();
}

void VentanaCorreo::cierraDespues() {
    // A zero-delay timer runs once control is back in the event loop. enviando_ is cleared first
    // so the window can later be closed by the normal paths that closeEvent and reject guard.
    QTimer::singleShot(0, this, [this] {
        enviando_ = false;
        done(QDialog::Accepted);
    });
}

void VentanaCorreo::closeEvent(QCloseEvent* event) {
    // While mail is being sent, the title-bar close is ignored and the window stays open.
    if (enviando_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void VentanaCorreo::reject() {
    // Escape reaches reject; it is swallowed during sending so the dialog cannot be dismissed
    // partway through.
    if (!enviando_) QDialog::reject();
}

QLabel* VentanaCorreo::etiqueta(const QString& texto, bool negrita, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    if (negrita) {
        // The label's own font is copied and only its weight is changed, so family and size stay
        // those of the widget.
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QVBoxLayout* VentanaCorreo::armaPregunta(const QString& nombre, const QString& titulo) {
    setObjectName(nombre);
    setWindowTitle(titulo);
    // A tool window whose custom hint keeps only the title and the close button, without minimize
    // or maximize.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // The layout is installed on the dialog itself; callers append their own rows below the
    // question.
    auto* capas = new QVBoxLayout(this);
    lblGenerados = etiqueta(QStringLiteral("Documento(s) Generado(s) Exitosamente"), true, this);
    lblGenerados->setObjectName(QStringLiteral("lblGenerados"));
    lblGenerados->setAlignment(Qt::AlignCenter);
    lblGenerados->setWordWrap(true);
    capas->addWidget(lblGenerados);
    capas->addWidget(
        etiqueta(QStringLiteral("¿Enviar los Documentos Electrónicos por Correo?"), true, this));
    Option1 = new QRadioButton(QStringLiteral("Si"), this);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("No"), this);
    Option2->setObjectName(QStringLiteral("Option2"));
    // Yes is preselected, so the window offers to send unless the user picks No.
    Option1->setChecked(true);
    auto* opciones = new QHBoxLayout;
    opciones->addWidget(Option1);
    opciones->addWidget(Option2);
    opciones->addStretch();
    capas->addLayout(opciones);
    return capas;
}
