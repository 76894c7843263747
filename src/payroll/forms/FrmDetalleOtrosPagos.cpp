// The other-payment line dialog: catalogue pick, checks, the receipt's rules, and the hand-over
// of the line to the capture window.
#include "payroll/forms/FrmDetalleOtrosPagos.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogs/forms/NumberBox.h"
#include "payroll/forms/BuscadorConceptos.h"
#include "payroll/forms/FrmNomina.h"
#include "platform/Prompt.h"
#include "shell/Session.h"

using catalogs::forms::NumberBox;
using payroll::Decimal;

namespace {

void avisa(const QString& texto) {
    // The message uses the session's application name and `prompt()`'s default icon.
    platform::prompt().message(texto, shell::session().sAplicacion);
}

}  // namespace

FrmDetalleOtrosPagos::FrmDetalleOtrosPagos(FrmNomina* nomina, int modo, int id)
    : QDialog(nomina, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      nomina_(nomina),
      modo_(modo),
      id_(id) {
    setObjectName(QStringLiteral("FrmDetalleOtrosPagos"));
    setWindowTitle(QStringLiteral("Detalle Otros Pagos"));
    // `construye` must run before `CargaConceptos` because it creates `buscador_`.
    construye();
    buscador_->CargaConceptos();
    LimpiaPartida();
    if (modo_ != 1) {
        // An id not found in the capture leaves the cleared fields empty.
        const int i = nomina->captura.IndiceOtroPago(id_);
        if (i >= 0) {
            const auto& o = nomina->captura.ArregloOtrosPagos[size_t(i)];
            // The stored type text is parsed into the numeric box.
            TDBTipoOpago->setValue(Decimal::fromText(o.TIPOOTROPAGO));
            TxtClaveOpago->setText(o.CLAVE);
            TxtConceptoOpago->setText(o.CONCEPTO);
            TDBImporteOpago->setValue(o.IMPORTE);
        }
    }
}

void FrmDetalleOtrosPagos::construye() {
    auto* v = new QVBoxLayout(this);
    buscador_ = new payroll::forms::BuscadorConceptos(
        payroll::CatalogoConceptos::OtrosPagos, QStringLiteral("DESCRIPCION DE OTROS PAGOS"), this);
    buscador_->setMinimumHeight(220);
    v->addWidget(buscador_);
    auto* l = new QGridLayout;
    // The type box takes no decimals; the amount box below takes 2.
    TDBTipoOpago = new NumberBox(0, this);
    TDBTipoOpago->setObjectName(QStringLiteral("TDBTipoOpago"));
    TxtClaveOpago = new QLineEdit(this);
    TxtClaveOpago->setObjectName(QStringLiteral("TxtClaveOpago"));
    TxtClaveOpago->setMaxLength(15);
    TxtConceptoOpago = new QLineEdit(this);
    TxtConceptoOpago->setObjectName(QStringLiteral("TxtConceptoOpago"));
    TxtConceptoOpago->setMaxLength(100);
    TDBImporteOpago = new NumberBox(2, this);
    TDBImporteOpago->setObjectName(QStringLiteral("TDBImporteOpago"));
    l->addWidget(new QLabel(QStringLiteral("Tipo De Otro Pago:")), 0, 0);
    l->addWidget(TDBTipoOpago, 0, 1);
    l->addWidget(new QLabel(QStringLiteral("Clave:")), 0, 2);
    l->addWidget(TxtClaveOpago, 0, 3);
    l->addWidget(new QLabel(QStringLiteral("Concepto:")), 1, 0);
    l->addWidget(TxtConceptoOpago, 1, 1, 1, 3);
    l->addWidget(new QLabel(QStringLiteral("Importe:")), 2, 0);
    l->addWidget(TDBImporteOpago, 2, 1);
    v->addLayout(l);
    auto* botones = new QHBoxLayout;
    auto* aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("cmdAceptar"));
    // Auto-default is off so Enter in a field does not press either button.
    aceptar->setAutoDefault(false);
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cancelar->setAutoDefault(false);
    botones->addStretch();
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    v->addLayout(botones);
    resize(560, 380);
    connect(aceptar, &QPushButton::clicked, this, &FrmDetalleOtrosPagos::cmdAceptar_Click);
    connect(cancelar, &QPushButton::clicked, this, &FrmDetalleOtrosPagos::cmdCancelar_Click);
    connect(buscador_, &payroll::forms::BuscadorConceptos::elegido, this,
            &FrmDetalleOtrosPagos::elige);
    // Typing a new search clears the line fields so a stale pick is not kept.
    connect(buscador_, &payroll::forms::BuscadorConceptos::buscado, this,
            &FrmDetalleOtrosPagos::LimpiaPartida);
}

void FrmDetalleOtrosPagos::LimpiaPartida() {
    TDBTipoOpago->setValue(Decimal());
    TxtClaveOpago->clear();
    TxtConceptoOpago->clear();
    TDBImporteOpago->setValue(Decimal());
}

void FrmDetalleOtrosPagos::elige(const QString& tipo, const QString& clave,
                                 const QString& concepto) {
    TDBTipoOpago->setValue(Decimal::fromText(tipo));
    TxtClaveOpago->setText(clave);
    TxtConceptoOpago->setText(concepto);
    // Focus moves to the amount, the only field the catalogue row does not fill.
    TDBImporteOpago->setFocus();
}

void FrmDetalleOtrosPagos::cmdAceptar_Click() {
    // An empty type box reads as 0 before the three-character check.
    const long long tipo = TDBTipoOpago->value().value_or(Decimal()).integerPart();
    if (payroll::FormatoTipo(tipo).size() != 3) {
        avisa(QStringLiteral("Tipo Otro Pago debe ser de 3 dígitos"));
        return TDBTipoOpago->setFocus();
    }
    // Checked and stored as the document will carry it: without surrounding blanks.
    const QString clave = TxtClaveOpago->text().trimmed();
    // Length is counted after trimming, so surrounding blanks do not count toward 3–15.
    if (clave.size() < 3 || clave.size() > 15) {
        avisa(QStringLiteral(
            "Clave Otro Pago debe contener Minimo 3 Caracteres y Maximo de 15 Caracteres"));
        return TxtClaveOpago->setFocus();
    }
    const QString concepto = TxtConceptoOpago->text().trimmed();
    if (concepto.isEmpty() || concepto.size() > 100) {
        avisa(QStringLiteral(
            "Concepto Otro Pago debe contener Minimo 1 Caracter y Maximo de 100 Caracteres"));
        return TxtConceptoOpago->setFocus();
    }
    const auto importe = TDBImporteOpago->value();
    // An empty amount, or one of zero or less, is refused unless the key equals
    // `Claves::Subsidio`. With that key, 0 passes; with any other key, 0 is refused.
    if (clave != payroll::Claves::Subsidio && (!importe || *importe <= Decimal())) {
        avisa(QStringLiteral("El Importe del elemento OtroPago deber ser mayor que cero."));
        return TDBImporteOpago->setFocus();
    }
    if (!nomina_) return reject();
    const auto o =
        payroll::CapturaNomina::NuevoOtroPago(tipo, clave, concepto, importe.value_or(Decimal()));
    if (modo_ == 1) {
        // When the window refuses the line, the dialog keeps every field so it can be corrected.
        // On success the search and line are cleared for the next entry.
        if (!nomina_->AgregaOtroPago(o)) return;
        buscador_->TxtBusqueda()->clear();
        LimpiaPartida();
        TDBTipoOpago->setFocus();
        return;
    }
    // The dialog closes only when the window accepts the change; otherwise it stays open with the
    // entered values.
    if (nomina_->ModificaOtroPago(id_, o)) accept();
}
