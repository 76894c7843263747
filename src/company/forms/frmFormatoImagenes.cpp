// The image format guide.
#include "company/forms/frmFormatoImagenes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/Session.h"

namespace {

// 15 twips make one pixel on a 96 dots-per-inch screen.
constexpr int twips(int t) { return t / 15; }

// The logo and the banners, in pixels: the sizes the guide asks for.
constexpr int kLogoAncho = 115, kLogoAlto = 72;
// The banner shares the logo's 72 pixel height; EjemploPromocion adds 50 pixels to this width for
// its height mark.
constexpr int kPromocionAncho = 576, kPromocionAlto = 72;

// A label in the widget's own font, bold only when asked, used for the captions and values of the
// right-hand grid.
QLabel* texto(QWidget* padre, const QString& t, bool negrita = false) {
    auto* l = new QLabel(t, padre);
    QFont f = l->font();
    f.setBold(negrita);
    l->setFont(f);
    return l;
}

// A section heading in bold 9.75 point Arial, set regardless of the widget's font, unlike texto.
QLabel* encabezado(QWidget* padre, const QString& t) {
    auto* l = new QLabel(t, padre);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Caption and value lines of one set of dimensions.
void dimensiones(QGridLayout* g, int& fila, QWidget* padre, const QStringList& valores) {
    // valores must hold at least four entries, paired with these captions in order; fila ends four
    // rows further down, so the next widget goes beneath them.
    const QStringList titulos = {QStringLiteral("Ancho:"), QStringLiteral("Alto:"),
                                 QStringLiteral("Resolución:"), QStringLiteral("Tamaño Maximo:")};
    for (int i = 0; i < titulos.size(); ++i, ++fila) {
        g->addWidget(texto(padre, titulos[i], true), fila, 0);
        g->addWidget(texto(padre, valores[i]), fila, 1);
    }
}

// Marks r as a measured area: a dashed red outline, the width caption in a 14 pixel band two
// pixels below r and the height caption in a 60 pixel band four pixels to its right. The painter's
// pen is left dark red.
void cota(QPainter& p, const QRect& r, const QString& ancho, const QString& alto) {
    p.setPen(QPen(Qt::red, 1, Qt::DashLine));
    // Shrinking by one pixel keeps the 1 pixel outline inside r; drawing r itself would paint one
    // pixel past its right and bottom edges.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::darkRed);
    p.drawText(QRect(r.left(), r.bottom() + 2, r.width(), 14), Qt::AlignCenter, ancho);
    p.drawText(QRect(r.right() + 4, r.top(), 60, r.height()), Qt::AlignVCenter, alto);
}

}  // namespace

// Builds a fixed layout: the logo heading and example on the left, the accepted formats and both
// sets of dimensions on the right, then the banner heading, the banner example and a right-aligned
// close button across the bottom.
frmFormatoImagenes::frmFormatoImagenes(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmFormatoImagenes"));
    setWindowTitle(QStringLiteral("Guía de Imagenes"));
    // At 15 twips per pixel this is 9720 / 15 = 648 by 6510 / 15 = 434 pixels, and the user cannot
    // resize it.
    setFixedSize(twips(9720), twips(6510));

    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(
        encabezado(this, QStringLiteral("Dimensiones para la Imagen de Logotipo:")));
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogotipo"));
    logo->setPixmap(EjemploLogotipo());
    izquierda->addWidget(logo);
    // The stretch keeps the logo example at the top of the left column when the grid on the right
    // is taller.
    izquierda->addStretch(1);

    auto* derecha = new QGridLayout;
    int fila = 0;
    // This caption spans both columns, while the format list below sits only in the value column.
    derecha->addWidget(texto(this, QStringLiteral("Los Formatos de Imagenes aceptadas son:"), true),
                       fila++, 0, 1, 2);
    derecha->addWidget(texto(this, QStringLiteral("JPG y Gif"), true), fila++, 1);
    derecha->addWidget(texto(this, QStringLiteral("Las Dimensiones para el Logotipo son:")), fila++,
                       0, 1, 2);
    dimensiones(derecha, fila, this,
                {QStringLiteral("115 Pixeles (4.06cm)"), QStringLiteral("72 Pixeles (2.54cm)"),
                 QStringLiteral("72 Pixeles/Pulgada"), QStringLiteral("50 Kbytes")});
    auto* promociones = texto(
        this, QStringLiteral("Las Dimensiones para las imagenes de Promomociones y Cupones son:"));
    promociones->setWordWrap(true);
    promociones->setAlignment(Qt::AlignCenter);
    derecha->addWidget(promociones, fila++, 0, 1, 2);
    // fila carries on from the first call, so the second set starts right after the promotions
    // caption.
    dimensiones(derecha, fila, this,
                {QStringLiteral("576 Pixeles (20.32cm)"), QStringLiteral("72 Pixeles (2.54cm)"),
                 QStringLiteral("72 Pixeles/Pulgada"), QStringLiteral("100 Kbytes")});

    auto* arriba = new QHBoxLayout;
    // Equal stretch factors split the width evenly between the two columns.
    arriba->addLayout(izquierda, 1);
    arriba->addLayout(derecha, 1);

    auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("cmdCerrar"));
    connect(cerrar, &QPushButton::clicked, this, &frmFormatoImagenes::cmdCerrar_Click);
    auto* banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("imgPromocion"));
    banner->setPixmap(EjemploPromocion());

    auto* raiz = new QVBoxLayout(this);
    // Only the top part stretches, so the banner heading, the banner and the close button keep
    // their natural heights at the bottom.
    raiz->addLayout(arriba, 1);
    raiz->addWidget(encabezado(
        this,
        QStringLiteral("Dimensiones para la Imagen de Promoción y para la imagen de  Cupones:")));
    raiz->addWidget(banner);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch(1);
    abajo->addWidget(cerrar);
    raiz->addLayout(abajo);
}

frmFormatoImagenes* frmFormatoImagenes::Muestra() {
    // The QPointer clears itself when the window is deleted, which WA_DeleteOnClose makes happen
    // on close; the next call then builds a new window.
    static QPointer<frmFormatoImagenes> unica;
    if (!unica) {
        unica = new frmFormatoImagenes(shell::session().frmPrincipal);
        unica->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Showing, raising and activating on every call brings an already open guide to the front.
    unica->show();
    unica->raise();
    unica->activateWindow();
    return unica;
}

QPixmap frmFormatoImagenes::EjemploLogotipo() {
    // The top of a printed document: the logo's place at the left of the header.
    QPixmap hoja(260, 130);
    hoja.fill(Qt::white);
    QPainter p(&hoja);
    p.setPen(Qt::gray);
    p.drawRect(hoja.rect().adjusted(0, 0, -1, -1));
    // The place starts at (8, 8), so it spans x 8 to 122 and y 8 to 79; cota puts the width
    // caption at y 81 to 94 and the height caption at x 126 to 185, clear of the header lines that
    // start at x 190.
    const QRect lugar(8, 8, kLogoAncho, kLogoAlto);
    p.fillRect(lugar, QColor(225, 235, 250));
    p.setPen(Qt::darkBlue);
    p.drawText(lugar, Qt::AlignCenter, QStringLiteral("LOGOTIPO"));
    cota(p, lugar, QStringLiteral("115 px"), QStringLiteral("72 px"));
    p.setPen(Qt::darkGray);
    // Five short lines at y 14, 26, 38, 50 and 62 stand for header text beside the logo.
    for (int y = 14; y < 70; y += 12) p.drawLine(190, y, 250, y);
    // Three full-width lines at y 104, 112 and 120 stand for the document body.
    for (int y = 104; y < 126; y += 8) p.drawLine(8, y, 250, y);
    return hoja;
}

QPixmap frmFormatoImagenes::EjemploPromocion() {
    // The banner at its size, with its height marked at the right.
    QPixmap banda(kPromocionAncho + 50, kPromocionAlto);
    // Transparent, so the 50 pixel strip holding the height mark shows whatever is painted behind
    // the label.
    banda.fill(Qt::transparent);
    QPainter p(&banda);
    const QRect r(0, 0, kPromocionAncho, kPromocionAlto);
    // Both points lie on the top edge, so the colour changes only from left to right.
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, QColor(255, 220, 120));
    g.setColorAt(1, QColor(255, 160, 80));
    p.fillRect(r, g);
    p.setPen(Qt::darkRed);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("PROMOCIÓN / CUPÓN"));
    p.setPen(Qt::black);
    // r.right() is 575 (a QRect's right is left + width - 1), so the mark sits at x 581 and its
    // caption spans x 585 to 624, inside the 626 pixel wide pixmap.
    p.drawLine(r.right() + 6, r.top(), r.right() + 6, r.bottom());
    p.drawText(QRect(r.right() + 10, r.top(), 40, r.height()), Qt::AlignVCenter,
               QStringLiteral("72 px"));
    return banda;
}

void frmFormatoImagenes::paintEvent(QPaintEvent*) {
    // Grey at the top left fading to pale green at the bottom right.
    QPainter p(this);
    // The whole widget is filled on each paint; child labels do not fill their own backgrounds by
    // default, so the gradient shows behind them.
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(210, 210, 210));
    g.setColorAt(1, QColor(215, 245, 215));
    p.fillRect(rect(), g);
}

// When the guide was opened through Muestra, closing it also deletes it through WA_DeleteOnClose.
void frmFormatoImagenes::cmdCerrar_Click() { close(); }
