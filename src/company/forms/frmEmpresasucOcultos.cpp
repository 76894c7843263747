// The company data window's controls that this program keeps out of sight.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "company/forms/frmEmpresasuc.h"
#include "company/forms/frmEmpresasucControles.h"

using namespace frmEmpresasucControles;

// Invoicing controls this program never shows: the load fills them and the save writes them back,
// so their stored values pass through. Only the missing-file marks may appear.
void frmEmpresasuc::creaOcultos(QWidget* pestana) {
    // `pestana` must already have a QVBoxLayout, because static_cast does not check the type. The
    // grid is added below what that layout holds.
    auto* g = new QGridLayout;
    static_cast<QVBoxLayout*>(pestana->layout())->addLayout(g);
    QList<QWidget*> ocultos;
    // Records each widget for the hide loop at the end and returns it with its concrete type, so
    // the member assignments need no cast.
    const auto oculta = [&ocultos](auto* w) {
        ocultos << w;
        return w;
    };

    txtnotadecredito = oculta(caja(pestana, "txtnotadecredito", 10));
    txtSerieNCA = oculta(caja(pestana, "txtSerieNCA", 10));
    txtSerieNDesc = oculta(caja(pestana, "txtSerieNDesc", 10));
    txtSerieTraslado = oculta(caja(pestana, "txtSerieTraslado", 10));
    Option2 =
        oculta(nombrado(new QRadioButton(QStringLiteral("Nota de Crédito"), pestana), "Option2"));
    Option3 =
        oculta(nombrado(new QRadioButton(QStringLiteral("Nota de Cargo"), pestana), "Option3"));
    Option4 =
        oculta(nombrado(new QRadioButton(QStringLiteral("Nota Descuento"), pestana), "Option4"));
    // Makes Option1 and the three hidden note options mutually exclusive. Option1 must already
    // exist when this runs.
    opcionesSerie = new QButtonGroup(this);
    for (QRadioButton* o : {Option1, Option2, Option3, Option4}) opcionesSerie->addButton(o);

    TDBNImpuesto = oculta(nombrado(new QSpinBox(pestana), "TDBNImpuesto"));
    // The full int range means a stored rate loads without QSpinBox clamping it to its default
    // range of 0 to 99.
    TDBNImpuesto->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    chckDesgloce = oculta(nombrado(
        new QCheckBox(QStringLiteral("Desglose de I.V.A. para Contribuyente Genérico"), pestana),
        "chckDesgloce"));
    // Checked until the load sets the stored value.
    chckDesgloce->setChecked(true);

    chckPagare = oculta(nombrado(new QCheckBox(QStringLiteral("Pagaré:"), pestana), "chckPagare"));
    txtPinteres = oculta(caja(pestana, "txtPinteres", 6));
    cboPlazo = oculta(lista(pestana, "cboPlazo", false));
    cboPlazo->addItems({QStringLiteral("Ninguno"), QStringLiteral("Semanal"),
                        QStringLiteral("Quincenal"), QStringLiteral("Mensual"),
                        QStringLiteral("Bimestral"), QStringLiteral("Trimestral"),
                        QStringLiteral("Anual")});
    // No term is selected until the load, or an unchecked note in `revisaCasillas`, sets one.
    cboPlazo->setCurrentIndex(-1);
    // `chckPagare_Click` enables and disables these six together. The rate box and term list are
    // already recorded for hiding, so they are not passed to `oculta` again.
    controlesInteres = {oculta(etiqueta(pestana, QStringLiteral("Porcentaje"))),
                        oculta(etiqueta(pestana, QStringLiteral("de interes:"))),
                        txtPinteres,
                        oculta(etiqueta(pestana, QStringLiteral("%"))),
                        oculta(etiqueta(pestana, QStringLiteral("Plazo de interes:"))),
                        cboPlazo};

    chckPromociones = oculta(nombrado(
        new QCheckBox(QStringLiteral("Imagen de Promociones:"), pestana), "chckPromociones"));
    txtPromociones = oculta(caja(pestana, "txtPromociones", 250));
    txtPromociones->setReadOnly(true);
    CmdBuscarPromociones =
        oculta(nombrado(new QPushButton(QStringLiteral("..."), pestana), "CmdBuscarPromociones"));
    Image3 = oculta(guia(pestana, "Image3"));
    // The missing-file marks are built with `marcaFaltante` rather than passed to `oculta`. They
    // stay out of the hide loop and can be shown later; their builder already starts them hidden.
    lblErrorPromociones =
        marcaFaltante(pestana, "lblErrorPromociones",
                      QStringLiteral("No se encuentra la imagen de Promoción especificada..."));
    imgErrorPromo = iconoFaltante(pestana, "imgErrorPromo");

    chckCupones = oculta(
        nombrado(new QCheckBox(QStringLiteral("Imagen de Cupones:"), pestana), "chckCupones"));
    txtCupones = oculta(caja(pestana, "txtCupones", 250));
    txtCupones->setReadOnly(true);
    CmdBuscarCupones =
        oculta(nombrado(new QPushButton(QStringLiteral("..."), pestana), "CmdBuscarCupones"));
    Image4 = oculta(guia(pestana, "Image4"));
    lblErrorCupones =
        marcaFaltante(pestana, "lblErrorCupones",
                      QStringLiteral("No se encuentra la imagen de Cupon especificada..."));
    imgErrorCupones = iconoFaltante(pestana, "imgErrorCupones");

    chckServicio =
        oculta(nombrado(new QCheckBox(QStringLiteral("Servicio:"), pestana), "chckServicio"));
    txtServicio = oculta(caja(pestana, "txtServicio", 2000));
    chckGarantia =
        oculta(nombrado(new QCheckBox(QStringLiteral("Garantía:"), pestana), "chckGarantia"));
    txtGarantia = oculta(caja(pestana, "txtGarantia", 2000));
    txtLimiteDiaFolio = oculta(caja(pestana, "txtLimiteDiaFolio", 3));
    txtMensajeFolio = oculta(caja(pestana, "txtMensajeFolio", 150));

    int renglon = 0;
    // Lays the recorded widgets out six to a row, so widget 6 lands at row 1, column 0. With the
    // 30 widgets recorded above, they fill rows 0 to 4.
    for (QWidget* w : ocultos) {
        g->addWidget(w, renglon / 6, renglon % 6);
        ++renglon;
        w->hide();
    }
    // Starts one row past the last row used. With 30 widgets, `base` is 6, row 5 stays empty, and
    // the marks go in rows 6 and 7.
    const int base = renglon / 6 + 1;
    g->addWidget(imgErrorPromo, base, 0);
    g->addWidget(lblErrorPromociones, base, 1, 1, 5);
    g->addWidget(imgErrorCupones, base + 1, 0);
    g->addWidget(lblErrorCupones, base + 1, 1, 1, 5);
}
