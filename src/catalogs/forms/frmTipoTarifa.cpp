// The modal dialog of one tax tariff.
#include "catalogs/forms/frmTipoTarifa.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogs/forms/NumberBox.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/CajaMayusculas.h"

using catalogs::forms::NumberBox;

namespace {

// Money columns keep four decimals.
constexpr int kDecimales = 4;

// Every amount box takes up to four decimals.
NumberBox* importe(QWidget* padre, const QString& nombre) {
    auto* caja = new NumberBox(kDecimales, padre);
    caja->setObjectName(nombre);
    return caja;
}

// Colours only the box's background (the Base role); the other palette colours stay.
void pinta(QLineEdit* caja, const QColor& color) {
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, color);
    caja->setPalette(p);
}

// An empty box is stored as 0, as the server took an empty value.
platform::Decimal valor(const NumberBox* caja) {
    // A box holding nothing, or no number yet ("-"), gives the default Decimal.
    return caja->value().value_or(platform::Decimal());
}

// The required-field check with the name the tariff type's message gives.
bool requerido(QLineEdit* caja, const QString& campo) {
    // Whitespace alone counts as empty. A filled box is painted white again, clearing the yellow
    // left by an earlier failed check.
    if (!caja->text().trimmed().isEmpty()) {
        pinta(caja, Qt::white);
        return false;
    }
    pinta(caja, QColor(255, 255, 128));
    // The field's name appears both in the message and in the caption.
    platform::prompt().message(
        QStringLiteral("El campo ") + campo + QStringLiteral(" es requerido"),
        QStringLiteral("TOLVEXFAC (Validando  el campo ") + campo + QStringLiteral(")"),
        platform::Icon::Warning, platform::Buttons::Ok);
    // Focus returns to the box so the user can type at once; returning true tells the caller to
    // stop.
    caja->setFocus();
    return true;
}

std::optional<platform::Decimal> numero(const QVariant& celda) {
    // A null cell leaves the box empty rather than showing 0.
    if (celda.isNull()) return std::nullopt;
    return platform::Decimal::parse(celda.toString());
}

}  // namespace

frmTipoTarifa::frmTipoTarifa(QWidget* parent)
    : DialogoFoliado(catalogs::TablaFoliada::Tarifas, parent) {
    setObjectName(QStringLiteral("frmTipoTarifa"));
    setWindowTitle(QStringLiteral("Tarifas"));
    // Created in tab order after the folio box: the modes lock fields by tab index.
    TDBLIn = importe(this, QStringLiteral("TDBLIn"));
    TDBLSup = importe(this, QStringLiteral("TDBLSup"));
    TDBCFija = importe(this, QStringLiteral("TDBCFija"));
    TDBPor = importe(this, QStringLiteral("TDBPor"));
    TDBSub = importe(this, QStringLiteral("TDBSub"));
    txTipoTarifa = new QLineEdit(this);
    txTipoTarifa->setObjectName(QStringLiteral("txTipoTarifa"));
    txTipoTarifa->setMaxLength(catalogs::kLargoTexto);
    cmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    CmdSalir = new QPushButton(QStringLiteral("&Salir"), this);
    CmdSalir->setObjectName(QStringLiteral("CmdSalir"));
    shell::forms::AplicaMayusculas(txTipoTarifa);

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("ID:"), TDBNID);
    campos->addRow(QStringLiteral("Limite Inferior:"), TDBLIn);
    campos->addRow(QStringLiteral("Limite Superior:"), TDBLSup);
    campos->addRow(QStringLiteral("Cuota Fija:"), TDBCFija);
    campos->addRow(QStringLiteral("Porcentaje:"), TDBPor);
    campos->addRow(QStringLiteral("Subsidio:"), TDBSub);
    campos->addRow(QStringLiteral("Tipo Tarifa:"), txTipoTarifa);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(cmdAceptar);
    botones->addWidget(CmdSalir);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(campos);
    raiz->addLayout(botones);

    connect(cmdAceptar, &QPushButton::clicked, this, &frmTipoTarifa::cmdAceptar_Click);
    connect(CmdSalir, &QPushButton::clicked, this, &frmTipoTarifa::CmdSalir_Click);
}

void frmTipoTarifa::CopiaFila(const QList<QVariant>& celdas) {
    const auto celda = [&](int i) { return i < celdas.size() ? celdas[i] : QVariant(); };
    TDBNID->setValue(platform::Decimal(celda(0).toLongLong()));
    // Cells 1 to 5 go in order to the lower limit, upper limit, fixed fee, percentage and subsidy,
    // matching the amount columns the list marks.
    NumberBox* cajas[] = {TDBLIn, TDBLSup, TDBCFija, TDBPor, TDBSub};
    for (int i = 0; i < 5; ++i) cajas[i]->setValue(numero(celda(i + 1)));
    txTipoTarifa->setText(celda(6).toString());
    // Cells 7 and 8 are the hidden branch and series that key a delete.
    sucursal_ = celda(7).toString();
    serie_ = celda(8).toString();
}

bool frmTipoTarifa::Validavalor(NumberBox* caja) {
    // An empty limit would be stored as 0, which typed is refused: it is refused the same way.
    const auto v = caja->value();
    // Only a value above zero passes. Zero, a negative number, an empty box and a lone "-" are all
    // refused with the same message.
    if (v && *v > platform::Decimal()) {
        pinta(caja, Qt::white);
        return false;
    }
    platform::prompt().message(QStringLiteral("Debe ingresar algun dígito"),
                               QStringLiteral("VELSARIO"), platform::Icon::Warning,
                               platform::Buttons::Ok);
    pinta(caja, QColor(255, 255, 128));
    caja->setFocus();
    return true;
}

void frmTipoTarifa::cmdAceptar_Click() {
    // Only the two limits and the type are checked, stopping at the first failure, and in delete
    // mode too, on the copied row. The fixed fee, percentage and subsidy may stay empty and are
    // then written as 0.
    if (Validavalor(TDBLIn) || Validavalor(TDBLSup) ||
        requerido(txTipoTarifa, QStringLiteral("TipoTarifa")))
        return;
    auto& cn = shell::session().cnBaseDatos;
    // An empty folio box gives folio 0.
    const int folio = TDBNID->value() ? static_cast<int>(TDBNID->value()->integerPart()) : 0;
    QString error;
    // Mode 1 writes a new tariff; mode 2 deletes the shown row by branch, series and folio.
    if (Accion == 1) {
        catalogs::Tarifa t;
        t.sucursal = sucursal_, t.serie = serie_, t.folio = folio;
        t.limiteInferior = valor(TDBLIn), t.limiteSuperior = valor(TDBLSup);
        t.cuotaFija = valor(TDBCFija), t.porcentaje = valor(TDBPor), t.subsidio = valor(TDBSub);
        t.tipoTarifa = txTipoTarifa->text();
        concluye(catalogs::AgregaTarifa(cn, t, &error), error);
    } else if (Accion == 2) {
        concluye(catalogs::EliminaFoliado(cn, tabla_, sucursal_, serie_, folio, &error), error);
    } else {
        // Any other mode writes nothing and closes as accepted.
        accept();
    }
}
