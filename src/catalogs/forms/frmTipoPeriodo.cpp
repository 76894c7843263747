// The modal dialog of one payroll period.
#include "catalogs/forms/frmTipoPeriodo.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogs/forms/NumberBox.h"
#include "catalogs/forms/Twips.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/ModEstandarCampos.h"
#include "shell/forms/TecleoFecha.h"

using catalogs::forms::NumberBox;

namespace {

// Every date box starts on today's date; CopiaFila replaces it for a shown row.
QDateEdit* fecha(QWidget* padre, const QString& nombre) {
    auto* d = shell::forms::CajaFecha(padre, nombre);
    d->setDate(platform::Clock::today());
    return d;
}

// An empty box, or one holding only "-", counts as 0; taking the integer part drops any fraction.
int entero(const NumberBox* caja) {
    const auto v = caja->value();
    return v ? static_cast<int>(v->integerPart()) : 0;
}

}  // namespace

frmTipoPeriodo::frmTipoPeriodo(QWidget* parent)
    : DialogoFoliado(catalogs::TablaFoliada::Periodos, parent) {
    setObjectName(QStringLiteral("frmTipoPeriodo"));
    setWindowTitle(QStringLiteral("Periodos"));
    // Created in tab order after the folio box: the modes lock fields by tab index.
    txtTipo = new QLineEdit(this);
    txtTipo->setObjectName(QStringLiteral("txtTipo"));
    txtTipo->setMaxLength(50);
    DTPInEje = fecha(this, QStringLiteral("DTPInEje"));
    DTPFiEje = fecha(this, QStringLiteral("DTPFiEje"));
    TxtTipoNomi = new QLineEdit(this);
    TxtTipoNomi->setObjectName(QStringLiteral("TxtTipoNomi"));
    TxtTipoNomi->setMaxLength(catalogs::kLargoTexto);
    DTPPerIni = fecha(this, QStringLiteral("DTPPerIni"));
    DTPPerFin = fecha(this, QStringLiteral("DTPPerFin"));
    TDBDBase = new NumberBox(0, this);
    TDBDBase->setObjectName(QStringLiteral("TDBDBase"));
    TDBAsueto = new NumberBox(0, this);
    TDBAsueto->setObjectName(QStringLiteral("TDBAsueto"));
    cmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    CmdSalir = new QPushButton(QStringLiteral("&Salir"), this);
    CmdSalir->setObjectName(QStringLiteral("CmdSalir"));
    // Both text fields are kept in capitals.
    shell::forms::AplicaMayusculas(txtTipo);
    shell::forms::AplicaMayusculas(TxtTipoNomi);

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("ID:"), TDBNID);
    campos->addRow(QStringLiteral("Tipo Pago:"), txtTipo);
    campos->addRow(QStringLiteral("Inicio Ejercicio:"), DTPInEje);
    campos->addRow(QStringLiteral("Fin Ejercicio"), DTPFiEje);
    campos->addRow(QStringLiteral("Tipo Nomina:"), TxtTipoNomi);
    campos->addRow(QStringLiteral("Perdiodo Inicial:"), DTPPerIni);
    campos->addRow(QStringLiteral("Periodo Final:"), DTPPerFin);
    campos->addRow(QStringLiteral("Días Base:"), TDBDBase);
    campos->addRow(QStringLiteral("Asuetos:"), TDBAsueto);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(cmdAceptar);
    botones->addWidget(CmdSalir);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(campos);
    raiz->addLayout(botones);

    connect(cmdAceptar, &QPushButton::clicked, this, &frmTipoPeriodo::cmdAceptar_Click);
    connect(CmdSalir, &QPushButton::clicked, this, &frmTipoPeriodo::CmdSalir_Click);
}

void frmTipoPeriodo::CopiaFila(const QList<QVariant>& celdas) {
    // A missing cell reads as a null QVariant, so a short row gives 0, empty text or an invalid
    // date instead of an out-of-range access.
    const auto celda = [&](int i) { return i < celdas.size() ? celdas[i] : QVariant(); };
    const auto dia = [&](int i) {
        // Dates must come as yyyy-MM-dd text; any other form gives an invalid QDate.
        return QDate::fromString(celda(i).toString(), QStringLiteral("yyyy-MM-dd"));
    };
    TDBNID->setValue(platform::Decimal(celda(0).toLongLong()));
    txtTipo->setText(celda(1).toString());
    DTPInEje->setDate(dia(2));
    DTPFiEje->setDate(dia(3));
    TxtTipoNomi->setText(celda(4).toString());
    DTPPerIni->setDate(dia(5));
    DTPPerFin->setDate(dia(6));
    TDBDBase->setValue(platform::Decimal(celda(7).toLongLong()));
    TDBAsueto->setValue(platform::Decimal(celda(8).toLongLong()));
    // Cells 9 and 10 are the branch and series the list hides; together with the folio they key
    // the delete.
    sucursal_ = celda(9).toString();
    serie_ = celda(10).toString();
}

// Returns true to mean the pair is wrong. A start on the same day as the end passes; a start one
// day after it is refused.
bool frmTipoPeriodo::Validafecha(QDateEdit* inicio, QDateEdit* fin) {
    if (inicio->date() <= fin->date()) return false;
    platform::prompt().message(QStringLiteral("La fecha Inicial no debe ser mayor a la final"),
                               QStringLiteral("VELSARIO"), platform::Icon::Warning,
                               platform::Buttons::Ok);
    inicio->setFocus();
    return true;
}

void frmTipoPeriodo::cmdAceptar_Click() {
    // Checks run in form order and stop at the first failure, so only one message is shown: the
    // payment type, the year's dates, the payroll type, then the period's dates. They also run in
    // delete mode, on the values copied from the row.
    if (ModEstandar::CampoRequerido(txtTipo) || Validafecha(DTPInEje, DTPFiEje) ||
        ModEstandar::CampoRequerido(TxtTipoNomi) || Validafecha(DTPPerIni, DTPPerFin))
        return;
    auto& cn = shell::session().cnBaseDatos;
    // An empty folio box gives folio 0.
    const int folio = TDBNID->value() ? static_cast<int>(TDBNID->value()->integerPart()) : 0;
    QString error;
    // Mode 1 writes a new period from every box. Mode 2 deletes the row copied in by CopiaFila,
    // keyed by branch, series and folio. Both pass their outcome and error text to concluye.
    if (Accion == 1) {
        catalogs::Periodo p;
        p.sucursal = sucursal_, p.serie = serie_, p.folio = folio;
        p.tipo = txtTipo->text();
        p.inicioEjercicio = DTPInEje->date(), p.finEjercicio = DTPFiEje->date();
        p.tipoNomina = TxtTipoNomi->text();
        p.periodoInicial = DTPPerIni->date(), p.periodoFinal = DTPPerFin->date();
        p.diasBase = entero(TDBDBase), p.asuetos = entero(TDBAsueto);
        concluye(catalogs::AgregaPeriodo(cn, p, &error), error);
    } else if (Accion == 2) {
        concluye(catalogs::EliminaFoliado(cn, tabla_, sucursal_, serie_, folio, &error), error);
    } else {
        // Any other mode writes nothing and closes as accepted.
        accept();
    }
}
