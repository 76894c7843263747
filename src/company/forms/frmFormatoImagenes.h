// The guide that tells which formats and dimensions the company's logo and the promotion and
// coupon images must have, with an example of each.
#pragma once

#include <QPixmap>
#include <QWidget>

class frmFormatoImagenes : public QWidget {
    Q_OBJECT

public:
    explicit frmFormatoImagenes(QWidget* parent = nullptr);

    // Shows the one guide of the run, brought forward when it is already open.
    static frmFormatoImagenes* Muestra();

    // The examples: the top of a printed document with the logo's 115 x 72 pixel place, and
    // a 576 x 72 pixel banner with its height marked.
    static QPixmap EjemploLogotipo();
    static QPixmap EjemploPromocion();

public Q_SLOTS:
    void cmdCerrar_Click();

protected:
    void paintEvent(QPaintEvent* e) override;
};
