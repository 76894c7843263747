#include "documents/forms/VentanaCorreo.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

VentanaCorreo::VentanaCorreo(QWidget* parent) : QDialog(parent) {
    lstStatus = new QListWidget(this);
    lstStatus->setObjectName(QStringLiteral("lstStatus"));
    lstStatus->setSelectionMode(QAbstractItemView::SingleSelection);
}

void VentanaCorreo::agregaLinea(const QString& linea) {
    lstStatus->addItem(linea);
    lstStatus->setCurrentRow(lstStatus->count() - 1);
    lstStatus->scrollToBottom();
    lstStatus->clearSelection();
}

void VentanaCorreo::cierraDespues() {
    QTimer::singleShot(0, this, [this] {
        enviando_ = false;
        done(QDialog::Accepted);
    });
}

void VentanaCorreo::closeEvent(QCloseEvent* event) {
    if (enviando_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void VentanaCorreo::reject() {
    if (!enviando_) QDialog::reject();
}

QLabel* VentanaCorreo::etiqueta(const QString& texto, bool negrita, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    if (negrita) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}
