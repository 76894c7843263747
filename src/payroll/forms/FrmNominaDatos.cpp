// The capture window's clearing, its CFDI-use list, and the reload of a worker's last receipt.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/NumberBox.h"
#include "payroll/UltimoRecibo.h"
#include "payroll/forms/CajaImporte.h"
#include "payroll/forms/FrmNomina.h"
#include "platform/Prompt.h"
#include "shell/Session.h"

using platform::Decimal;

// Fills the combo with the CN01 row of CAT_USOCFDI only, each item written as the key, a space and
// its description; a failed query shows its error and returns with the combo as it was.
void FrmNomina::LlenaComboUsoCFDI(QComboBox* combo) {
    auto c = shell::session().cnBaseDatos.query(
        QStringLiteral("SELECT C_USOCFDI, DESCRIPCION FROM CAT_USOCFDI WHERE C_USOCFDI = 'CN01'"));
    if (!c.ok()) {
        platform::prompt().message(c.error(), shell::session().sAplicacion,
                                   platform::Icon::Critical);
        return;
    }
    while (c.next()) combo->addItem(c.text(0) + QLatin1Char(' ') + c.text(1));
    // The first row is selected only when there is one, so an empty result leaves the combo with
    // no selection.
    if (combo->count() > 0) combo->setCurrentIndex(0);
}

// Empties the capture's grids, recorded rows and value lists but keeps the amount in words; the
// load of a last receipt calls it before writing the receipt's data over the form.
void FrmNomina::BorraDatosNomina() {
    // The words keep what they said while the totals show 0.
    const QString letra = txtImporteLetra->text();
    LlenaCombosNomina();
    BorraPartidas();
    LimpiaIndemnizacion();
    InicializarGrids();
    captura.Limpia();
    valper.clear();
    valOpago.clear();
    ChkRelacionados->setChecked(false);
    // setChecked does not emit clicked in Qt, so the click handler is called by hand to apply the
    // unchecked state.
    ChkRelacionados_Click();
    PintaPartidas();
    txtImporteLetra->setText(letra);
}

// Loads the last receipt saved for the chosen RFC; a failed read shows its error and stops before
// anything on the form is cleared.
void FrmNomina::CmdCargarDatosNomina_Click() {
    if (txtRFC->currentText().isEmpty()) {
        platform::prompt().message(QStringLiteral("Seleccione el RFC de un Trabajador"),
                                   shell::session().sAplicacion);
        return;
    }
    // Mode 1 is the value cmdGenerar_Click also sets, so the loaded capture is in the mode a later
    // generation uses.
    captura.ModoOperacion = 1;
    const QString rfc = txtRFC->currentText().trimmed();
    QString error;
    const auto recibo = payroll::LeeUltimoRecibo(shell::session().cnBaseDatos, rfc, &error);
    if (!recibo) {
        platform::prompt().message(error, shell::session().sAplicacion, platform::Icon::Critical);
        return;
    }
    // The clearing comes only after a successful read, so a failed read keeps the current capture
    // untouched.
    BorraDatosNomina();
    {
        // The typed RFC is written back after the clearing with the picker's signals blocked, so
        // its look-up does not run.
        const QSignalBlocker bloqueo(txtRFC);
        txtRFC->setEditText(rfc);
    }
    // A folio of 0 leaves the cleared form holding only the RFC.
    if (recibo->folio == 0) return;
    const auto& e = recibo->encabezado;
    auto valor = [&](const char* columna) { return payroll::ValorDe(e, QLatin1String(columna)); };
    // A null column gives `siNulo`, empty unless a default is passed, as the postal code's "0" and
    // the country's "MEXICO" below.
    auto texto = [&](const char* columna, const QString& siNulo = {}) {
        const QVariant v = valor(columna);
        return v.isNull() ? siNulo : v.toString();
    };
    // A null column gives no value, so its number box is left empty rather than set to 0; the
    // percentage and the exchange rate pick their own defaults below.
    auto numero = [&](const char* columna) -> std::optional<Decimal> {
        const QVariant v = valor(columna);
        return v.isNull() ? std::nullopt : Decimal::parse(v.toString());
    };
    // The pickers take their texts without running their look-up: the receipt's data stands.
    {
        const QSignalBlocker b1(txtRFC), b2(txtNombreCliente);
        txtNombreCliente->setEditText(texto("NOMBRE"));
        txtRFC->setEditText(texto("RFC").trimmed());
    }
    // Pairs of receipt column and the name of the box that takes its text, filled in this order by
    // the loop below.
    const std::pair<const char*, const char*> textos[] = {
        {"DIRECCION", "txtDireccion"},
        {"COLONIA", "txtColonia"},
        {"CIUDAD", "txtCiudad"},
        {"DELEGACION", "txtDelegacion"},
        {"ESTADO", "txtEstado"},
        {"CORREO", "txtCorreoElectronico"},
        {"OBSERVACIONES", "txtObservaciones"},
        {"NUMCTAPAG", "txtNumCtaPag"},
        {"REGISTROPATRONAL", "TxtRegistroPatronal"},
        {"NUMEMPLEADO", "TxtNumEmpleado"},
        {"CURP", "TxtCURP"},
        {"TIPOREGIMEN", "CmbTipoRegimen"},
        {"NUMSEGURIDADSOCIAL", "TxtNumSeguridadSocial"},
        {"DEPARTAMENTO", "TxtDepartamento"},
        {"CLABE", "TxtCLABE"},
        {"BANCO", "TxtBanco"},
        {"SINDICALIZADO", "CmbSindicalizado"},
        {"CLAVEENTFED", "CmbEntFed"},
        {"RFCLABORA", "txtRfcLabora"},
        {"ANTIGUEDAD", "TxtAntiguedad"},
        {"PUESTO", "TxtPuesto"},
        {"TIPOCONTRATO", "CmbTipoContrato"},
        {"TIPOJORNADA", "CmbTipoJornada"},
        {"PERIODICIDADPAGO", "CmbPeriodicidadPago"},
        {"RIESGOPUESTO", "TxtRiesgoPuesto"}};
    for (const auto& [columna, caja] : textos) ponTexto(QLatin1String(caja), texto(columna));
    ponTexto(QStringLiteral("txtCodigoPostal"), texto("CP", QStringLiteral("0")));
    ponTexto(QStringLiteral("txtPais"), texto("PAIS", QStringLiteral("MEXICO")));
    // Any non-null METODOPAGO is shown as PUE whatever it holds; a null one leaves the box empty.
    ponTexto(QStringLiteral("txtMetodoPago"),
             valor("METODOPAGO").isNull() ? QString() : QStringLiteral("PUE"));
    // With a saved use and a filled list the first entry is selected; otherwise the text is CN01,
    // or empty when the receipt has no use.
    if (!valor("USOCFDI").isNull() && CmbUCfdi->count() > 0)
        CmbUCfdi->setCurrentIndex(0);
    else
        ponTexto(CmbUCfdi, valor("USOCFDI").isNull() ? QString() : QStringLiteral("CN01"));
    const QString tipoNomina = texto("TIPONOMINA");
    // O and E map to the list's words; any other value leaves the payroll type as the clearing
    // left it.
    if (tipoNomina == QLatin1String("O"))
        ponTexto(CmbTNomi, QStringLiteral("Ordinaria"));
    else if (tipoNomina == QLatin1String("E"))
        ponTexto(CmbTNomi, QStringLiteral("Extraordinaria"));
    ponNumero(QStringLiteral("TDBNumDiasPagados"), numero("NUMDIASPAGADOS"));
    ponNumero(QStringLiteral("TDBPorTiempo"), numero("PORCENTAJETIEMPO").value_or(Decimal()));
    ponNumero(QStringLiteral("TDBSalarioBaseCotApor"), numero("SALARIOBASECOTAPOR"));
    ponNumero(QStringLiteral("TDBSalarioDiarioIntegrado"), numero("SALARIODIARIOINTEGRADO"));
    // Only the first ten characters are parsed as yyyy-MM-dd, so a value with a time after the
    // date still reads; a null or differently written value gives an invalid date.
    const QString inicio = texto("FECHAINICIORELLABORAL").trimmed();
    DTPFechaInicioRelLaboral->setDate(
        QDate::fromString(inicio.left(10), QStringLiteral("yyyy-MM-dd")));
    const QString moneda = texto("MONEDA");
    // P is taken as MXN; a currency other than MXN, P, USD or EUR leaves the currency list
    // untouched.
    if (moneda == QLatin1String("MXN") || moneda == QLatin1String("P"))
        cmbTipoMoneda->setCurrentText(QStringLiteral("MXN"));
    else if (moneda == QLatin1String("USD") || moneda == QLatin1String("EUR"))
        cmbTipoMoneda->setCurrentText(moneda);
    // A null exchange rate is shown as 1.
    tdbTipoCambio->setValue(numero("TIPOCAMBIO").value_or(Decimal(1)));

    // The capture takes the receipt's recorded rows before the repaint below shows them.
    payroll::CapturaDeRecibo(*recibo, captura);
    // A null or any value other than 1 leaves the box unchecked, as the clearing set it, and tab 2
    // as it was.
    if (valor("COMP_RELACIONADOS").toInt() == 1) {
        ChkRelacionados->setChecked(true);
        SSTab1->setTabVisible(2, true);
    }
    const auto& detalles = recibo->detalles;
    // Gives the last saved row of a detail table, or null when the table is absent or empty, so
    // only one jubilation and one separation row reach the boxes.
    auto ultima = [&](const char* tabla) -> const payroll::FilaGuardada* {
        const auto it = detalles.find(QLatin1String(tabla));
        return it == detalles.end() || it->second.empty() ? nullptr : &it->second.back();
    };
    auto caja = [&](const payroll::FilaGuardada& f, const char* columna) -> std::optional<Decimal> {
        return Decimal::fromText(payroll::ValorDe(f, QLatin1String(columna)).toString());
    };
    if (const auto* j = ultima("DETNOMINAPERCEPCIONESJUBILACION")) {
        // The columns follow the boxes' order: total in one exhibition, instalment total, daily
        // amount, accumulable and non-accumulable income, as ValidaJubilacion reads them.
        const char* columnas[] = {"TOTALUNAEXHIBICION", "TOTALPARCIALIDAD", "MONTODIARIO",
                                  "INGRESOACUMULABLE", "INGRESONOACUMULABLE"};
        for (int i = 0; i < 5; ++i) cajasJubilacion[i]->setValue(caja(*j, columnas[i]));
    }
    if (const auto* s = ultima("DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION")) {
        // Same order as the boxes ValidaSeparacion tests: total paid, years of service, last
        // monthly wage, accumulable and non-accumulable income.
        const char* columnas[] = {"TOTALPAGADO", "NUMANIOSSERVICIO", "ULTIMOSUELDOMENSORD",
                                  "INGRESOACUMULABLE", "INGRESONOACUMULABLE"};
        for (int i = 0; i < 5; ++i) cajasIndemnizacion[i]->setValue(caja(*s, columnas[i]));
    }
    PintaPartidas();
    // The totals are the document's, added from its lines as written (PintaPartidas); the ISR
    // box and the amount in words are shown as they were saved.
    TDBNImporteISR->setValue(numero("IMPORTERETISR").value_or(Decimal()));
    txtImporteLetra->setText(texto("TOTALCONLETRA"));
    txtconceptoisr->setText(texto("CONCEPTORETISR"));
    // The texts set above left their lists showing their ends.
    muestraInicioListas();
}
