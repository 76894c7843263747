// The deduction line dialog: catalogue pick, checks, and the hand-over of the line to the
// capture window.
#include "payroll/forms/FrmDetalleDeduccion.h"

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

FrmDetalleDeduccion::FrmDetalleDeduccion(FrmNomina* nomina, int modo, int id)
    : QDialog(nomina, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      nomina_(nomina),
      modo_(modo),
      id_(id) {
    setObjectName(QStringLiteral("FrmDetalleDeduccion"));
    setWindowTitle(QStringLiteral("Detalle Deduccion"));
    // `construye` must run first: it creates `buscador_`, which the next line fills.
    construye();
    buscador_->CargaConceptos();
    LimpiaPartida();
    if (modo_ != 1) {
        // An id not found in the capture leaves the just-cleared fields empty.
        const int i = nomina->captura.IndiceDeduccion(id_);
        if (i >= 0) {
            const auto& d = nomina->captura.ArregloDeducciones[size_t(i)];
            // The stored type text is parsed into the numeric box.
            TDBTipoDeduccion->setValue(Decimal::fromText(d.TIPO));
            TxtClaveDeduccion->setText(d.CLAVE);
            TxtConceptoDeduccion->setText(d.CONCEPTO);
            TDBImporteGravadoDeduccion->setValue(d.IMPORTEGRAVADO);
            TDBImporteExentoDeduccion->setValue(d.IMPORTEEXENTO);
        }
    }
}

void FrmDetalleDeduccion::construye() {
    auto* v = new QVBoxLayout(this);
    buscador_ =
        new payroll::forms::BuscadorConceptos(payroll::CatalogoConceptos::Deducciones,
                                              QStringLiteral("DESCRIPCION DE LA DEDUCCION"), this);
    buscador_->setMinimumHeight(220);
    v->addWidget(buscador_);
    auto* l = new QGridLayout;
    // Builds a numeric box with the given decimal places, name and tooltip, owned by the dialog.
    auto caja = [this](const QString& nombre, int decimales, const QString& ayuda) {
        auto* n = new NumberBox(decimales, this);
        n->setObjectName(nombre);
        n->setToolTip(ayuda);
        return n;
    };
    TDBTipoDeduccion = caja(QStringLiteral("TDBTipoDeduccion"), 0,
                            QStringLiteral("Clave agrupadora. Clasifica la deducción conforme al "
                                           "catálogo publicado en el portal del SAT en internet"));
    TxtClaveDeduccion = new QLineEdit(this);
    TxtClaveDeduccion->setObjectName(QStringLiteral("TxtClaveDeduccion"));
    TxtClaveDeduccion->setMaxLength(15);
    TxtClaveDeduccion->setToolTip(QStringLiteral(
        "Dato requerido para la clave de deducción de nómina propia de la contabilidad de cada "
        "patrón, puede conformarse desde 3 hasta 15 caracteres"));
    TxtConceptoDeduccion = new QLineEdit(this);
    TxtConceptoDeduccion->setObjectName(QStringLiteral("TxtConceptoDeduccion"));
    TxtConceptoDeduccion->setMaxLength(100);
    TxtConceptoDeduccion->setToolTip(
        QStringLiteral("Dato requerido para la descripción del concepto de deducción"));
    // Amounts take 4 decimal places, while the type box above takes none.
    TDBImporteGravadoDeduccion =
        caja(QStringLiteral("TDBImporteGravadoDeduccion"), 4,
             QStringLiteral(
                 "Monto requerido, representa el importe gravado de un concepto de deducción"));
    TDBImporteExentoDeduccion =
        caja(QStringLiteral("TDBImporteExentoDeduccion"), 4,
             QStringLiteral(
                 "Monto requerido, representa el importe exento de un concepto de deducción"));
    TDBImporteExentoDeduccion->hide();
    l->addWidget(new QLabel(QStringLiteral("Tipo De Deduccion:")), 0, 0);
    l->addWidget(TDBTipoDeduccion, 0, 1);
    l->addWidget(new QLabel(QStringLiteral("Clave:")), 0, 2);
    l->addWidget(TxtClaveDeduccion, 0, 3);
    l->addWidget(new QLabel(QStringLiteral("Concepto:")), 1, 0);
    l->addWidget(TxtConceptoDeduccion, 1, 1, 1, 3);
    l->addWidget(new QLabel(QStringLiteral("Importe:")), 2, 0);
    l->addWidget(TDBImporteGravadoDeduccion, 2, 1);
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
    connect(aceptar, &QPushButton::clicked, this, &FrmDetalleDeduccion::cmdAceptar_Click);
    connect(cancelar, &QPushButton::clicked, this, &FrmDetalleDeduccion::cmdCancelar_Click);
    connect(buscador_, &payroll::forms::BuscadorConceptos::elegido, this,
            &FrmDetalleDeduccion::elige);
    // Typing a new search clears a half-filled line, so a stale catalogue pick is not accepted
    // with new text.
    connect(buscador_, &payroll::forms::BuscadorConceptos::buscado, this,
            &FrmDetalleDeduccion::LimpiaPartida);
}

// Clears the line fields only; the search text and grid stay as they are.
void FrmDetalleDeduccion::LimpiaPartida() {
    TDBTipoDeduccion->setValue(Decimal());
    TxtClaveDeduccion->clear();
    TxtConceptoDeduccion->clear();
    TDBImporteGravadoDeduccion->setValue(Decimal());
    TDBImporteExentoDeduccion->setValue(Decimal());
}

void FrmDetalleDeduccion::LimpiarCampos() {
    // Clearing non-empty search text fires `textChanged`, which reruns the search and clears the
    // line through `buscado` as well.
    buscador_->TxtBusqueda()->clear();
    LimpiaPartida();
}

void FrmDetalleDeduccion::elige(const QString& tipo, const QString& clave,
                                const QString& concepto) {
    TDBTipoDeduccion->setValue(Decimal::fromText(tipo));
    TxtClaveDeduccion->setText(clave);
    TxtConceptoDeduccion->setText(concepto);
    // Focus moves to the amount, the only field the catalogue row does not fill.
    TDBImporteGravadoDeduccion->setFocus();
}

// Checks run type, key, concept in turn. The first failure shows its message, focuses its field
// and stops.
void FrmDetalleDeduccion::cmdAceptar_Click() {
    // An empty type box reads as 0 before the three-character check.
    const long long tipo = TDBTipoDeduccion->value().value_or(Decimal()).integerPart();
    if (payroll::FormatoTipo(tipo).size() != 3) {
        avisa(QStringLiteral("Tipo Deduccion debe ser de 3 dígitos"));
        return TDBTipoDeduccion->setFocus();
    }
    const QString clave = TxtClaveDeduccion->text().trimmed();
    // Length is taken after trimming: " AB " trims to "AB", length 2, and is refused.
    if (clave.size() < 3 || clave.size() > 15) {
        avisa(QStringLiteral(
            "Clave Deduccion debe contener Minimo 3 Caracteres y Maximo de 15 Caracteres"));
        return TxtClaveDeduccion->setFocus();
    }
    const QString concepto = TxtConceptoDeduccion->text().trimmed();
    if (concepto.isEmpty() || concepto.size() > 100) {
        avisa(QStringLiteral(
            "Concepto Deduccion debe contener Minimo 1 Caracter y Maximo de 100 Caracteres"));
        return TxtConceptoDeduccion->setFocus();
    }
    // Without the capture window there is nowhere to put the line, so the dialog closes as
    // rejected.
    if (!nomina_) return reject();
    const auto d = payroll::CapturaNomina::NuevaDeduccion(
        tipo, TxtClaveDeduccion->text(), concepto,
        TDBImporteGravadoDeduccion->value().value_or(Decimal()));
    if (modo_ == 1) {
        // In add mode the dialog stays open, with the search and line cleared, ready for the next
        // deduction.
        nomina_->AgregaDeduccion(d);
        LimpiarCampos();
        TDBTipoDeduccion->setFocus();
        return;
    }
    // In edit mode the line `id_` is replaced and the dialog closes.
    nomina_->ModificaDeduccion(id_, d);
    accept();
}
