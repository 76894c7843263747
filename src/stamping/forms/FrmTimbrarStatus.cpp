// The stamping status window.
#include "stamping/forms/FrmTimbrarStatus.h"

#include <QPainter>
#include <QPointer>

namespace stamping {

// A tool window with only a title bar, kept above others; the width is at least 220 pixels or the
// longest line's advance plus 16, so an advance of 300 gives 316.
FrmTimbrarStatus::FrmTimbrarStatus(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FrmTimbrarStatus"));
    setWindowTitle(QStringLiteral("Form1"));
    // The window is shared through instancia, so closing it must only hide it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // 3300 by 285 twips of client area, widened so the longest caption fits.
    setFixedSize(qMax(220, fontMetrics().horizontalAdvance(
                               QStringLiteral("      Enviando petición, espere un momento... ")) +
                               16),
                 qMax(19, fontMetrics().height() + 8));
}

// The QPointer turns null if the window is ever destroyed, and the next call builds a new one.
FrmTimbrarStatus* FrmTimbrarStatus::instancia() {
    static QPointer<FrmTimbrarStatus> ventana;
    if (!ventana) ventana = new FrmTimbrarStatus;
    return ventana;
}

void FrmTimbrarStatus::setLinea(const QString& linea) {
    linea_ = linea;
    update();
}

void FrmTimbrarStatus::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!linea_.isEmpty())
        p.drawText(rect().adjusted(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, linea_);
}

}  // namespace stamping
