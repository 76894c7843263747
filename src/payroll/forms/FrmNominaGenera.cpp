// "Generar Documento" and "Vista Previa": the chain of checks of the capture, the save, and the
// road of the saved receipt.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/NumberBox.h"
#include "cfdi/CfdiValores.h"
#include "payroll/GuardaNomina.h"
#include "payroll/ValidacionCaptura.h"
#include "payroll/forms/CajaImporte.h"
#include "payroll/forms/FrmNomina.h"
#include "platform/Cajas.h"
#include "platform/Prompt.h"
#include "printing/ArmaConsultaRecibo.h"
#include "printing/ImprimeReciboNomina.h"
#include "seal/CarpetaPrograma.h"
#include "seal/MaterialSerie.h"
#include "seal/VigenciaCertificado.h"
#include "shell/ModEstandarErrores.h"
#include "shell/ModEstandarTexto.h"
#include "shell/Session.h"
#include "shell/forms/ModEstandarCampos.h"
#include "stamping/Mod_MultiPac.h"

using catalogs::forms::NumberBox;
using platform::Decimal;

namespace {

// Titles of the warnings; each step uses one or the other as its wording asks.
const QString kTolvex = QStringLiteral("TOLVEXFAC");
const QString kVelsario = QStringLiteral("VELSARIO");

// Paints a refused box pale yellow on both its text base and its button colour so it stands out
// until blanca resets it.
void marca(QWidget* caja) {
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 128));
    p.setColor(QPalette::Button, QColor(255, 255, 128));
    caja->setPalette(p);
}

// Only the base goes back to white; the button colour set by marca stays.
void blanca(QWidget* caja) {
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, Qt::white);
    caja->setPalette(p);
}

void avisa(const QString& mensaje, const QString& titulo) {
    platform::prompt().message(mensaje, titulo, platform::Icon::Warning, platform::Buttons::Ok);
}

// Any widget other than a line edit or a combo, or a null pointer, reads as empty text.
QString textoDe(const QWidget* w) {
    if (auto* l = qobject_cast<const QLineEdit*>(w)) return l->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    return {};
}

// An absent value counts as zero, so an empty number box fails every required test built on these
// two.
bool cero(const std::optional<Decimal>& v) { return !v || v->isZero(); }
bool ceroOMenos(const std::optional<Decimal>& v) { return !v || *v <= Decimal(); }

}  // namespace

// Looks a child up by object name; a name with no such child gives null.
QWidget* FrmNomina::control(const QString& nombre) const { return findChild<QWidget*>(nombre); }

// Writes only when the text differs, so an unchanged box fires no change signal; other widget
// types are left alone.
void FrmNomina::ponTextoControl(QWidget* w, const QString& texto) {
    if (auto* l = qobject_cast<QLineEdit*>(w)) {
        if (l->text() != texto) l->setText(texto);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->currentText() != texto) c->setEditText(texto);
    }
}

// Replaces the box's text by the form LimpiaCadena makes of it.
void FrmNomina::limpiaControl(const QString& nombre) {
    QWidget* w = control(nombre);
    // The program's own clean-up of the worker's name must not look for another worker.
    const QSignalBlocker bloqueo(w == txtNombreCliente ? w : nullptr);
    ponTextoControl(w, ModEstandar::LimpiaCadena(textoDe(w)));
}

// Every refusal marks the box, warns, then puts the focus on the box, in that order.
void FrmNomina::rechazaPaso(QWidget* caja, const QString& mensaje, const QString& titulo) {
    marca(caja);
    avisa(mensaje, titulo);
    caja->setFocus();
}

// True means the check failed, the sense every Valida and paso method here keeps; false lets the
// chain go on.
bool FrmNomina::ValidaFechasRelacionLaboral() {
    auto* final = static_cast<QDateEdit*>(DTPFechaFinalPago);
    if (!final->date().isValid()) {
        avisa(QStringLiteral("Debe llenar el campo Fecha Final de Pago "), kTolvex);
        final->setFocus();
        // An empty or invalid final payment date stops here, before the comparison with the start
        // date.
        return true;
    }
    // A start of the labour relation after the final payment date is refused without marking any
    // box.
    if (DTPFechaInicioRelLaboral->date() > final->date()) {
        avisa(QStringLiteral(
                  "Verifique los datos del campo Fecha Inicio Rel Labora y la fecha final de pago"),
              kTolvex);
        return true;
    }
    return false;
}

QString FrmNomina::CalculaAntiguedad(const QDate& inicio, const QDate& final) {
    return payroll::CalculaAntiguedad(inicio, final);
}

// Shared by both RFC checks: a valid form clears the mark left by an earlier refusal and passes.
bool FrmNomina::configuraRfc(QWidget* caja, const QString& rfc, const QString& mensaje,
                             const QString& titulo) {
    if (payroll::FormaRfcValida(rfc)) {
        blanca(caja);
        return false;
    }
    rechazaPaso(caja, mensaje, titulo);
    return true;
}

bool FrmNomina::ConfiguraRFC(const QString& rfc) {
    return configuraRfc(txtRFC, rfc, QStringLiteral("Configuracíon del RFC no valida"),
                        QStringLiteral("TOLVEXFAC (validando RFC)"));
}

bool FrmNomina::ConfiguraRFCLab(const QString& rfc) {
    return configuraRfc(control(QStringLiteral("txtRfcLabora")), rfc,
                        QStringLiteral("Configuracíon del RFC Labora no valida"),
                        QStringLiteral("TOLVEXFAC (validando RFC Labora)"));
}

// Two checks in turn: rows of extra hours linked to no 019 line, then a 019 key with no hours row
// at all.
bool FrmNomina::ValidaHorasExtra(const QString& clave) {
    // A row linked to no 019 line (one left by a removal) would be dropped from the document.
    const std::vector<int> sueltas = captura.HorasExtraSinPercepcion();
    if (!sueltas.empty()) {
        QStringList filas;
        // The row numbers come from the capture as given and are joined with commas, so rows 2 and
        // 5 give "La fila 2, 5".
        for (int f : sueltas) filas << QString::number(f);
        avisa(QStringLiteral("La fila %1 de Horas Extra no corresponde a ninguna percepción 019; "
                             "bórrela o capture la percepción 019 de su importe.")
                  .arg(filas.join(QStringLiteral(", "))),
              kTolvex);
        return true;
    }
    // Only key 019 needs hours; any other key, or at least one hours row, passes.
    if (clave != QLatin1String("019") || captura.partidaHorasExtra() > 0) return false;
    avisa(QStringLiteral("Debes indicar las horas extra ya que hay una clave de Horas Extra"),
          kTolvex);
    return true;
}

bool FrmNomina::ValidaIncapacidad(const QString& clave) {
    // Same pattern as the extra hours: only key 014 with no incapacity row fails; the checks for
    // 002 and 004 below follow it.
    if (clave != QLatin1String("014") || captura.partidaIncapacidad() > 0) return false;
    avisa(QStringLiteral("Debes indicar las incapacidades, ya que hay una clave de Incapacidades"),
          kTolvex);
    return true;
}

bool FrmNomina::ValidaSubsidio(const QString& clave) {
    if (clave != QLatin1String("002") || captura.partidaSubCausado() > 0) return false;
    avisa(QStringLiteral("Debes indicar Subsidios Causados ya que se registro una clave con "
                         "Subsidios al Empleo"),
          kTolvex);
    return true;
}

bool FrmNomina::ValidaCompensacion(const QString& clave) {
    if (clave != QLatin1String("004") || captura.partidaCSF() > 0) return false;
    avisa(QStringLiteral(
              "Debes indicar Compensaciones Saldos a Favor ya que se registro una clave con "
              "Compensaciones de Saldos a Favor"),
          kTolvex);
    return true;
}

bool FrmNomina::ValidaLigadas() {
    // Each 002, 004 and 045 line carries its own row; the PAC refuses a line without it.
    const auto falta = captura.RevisaLigadas();
    // No missing text means every linked line has its row.
    if (!falta) return false;
    avisa(*falta, kTolvex);
    return true;
}

// Only keys 039 and 044 are checked; any other key passes at once.
bool FrmNomina::ValidaJubilacion(const QString& clave) {
    // The five boxes are taken by index in the order the receipt load fills them.
    NumberBox* totExhib = cajasJubilacion[0];
    NumberBox* totParcial = cajasJubilacion[1];
    NumberBox* montDiario = cajasJubilacion[2];
    NumberBox* acum = cajasJubilacion[3];
    NumberBox* noAcum = cajasJubilacion[4];
    std::vector<std::pair<NumberBox*, QString>> pruebas;
    if (clave == QLatin1String("039")) {
        // One exhibition has no instalments.
        for (NumberBox* caja : {totParcial, montDiario})
            if (!ceroOMenos(caja->value())) caja->setValue(Decimal());
        pruebas = {
            {totExhib, QStringLiteral("Debes indicar el Total de Exhibicion ya que se indico una "
                                      "clave con sin parcialidades")}};
    } else if (clave == QLatin1String("044")) {
        // For 044 a positive total in one exhibition is reset to 0; a negative one is kept as it
        // is.
        if (!ceroOMenos(totExhib->value())) totExhib->setValue(Decimal());
        pruebas = {
            {totParcial, QStringLiteral("Debes indicar el Total Parcial ya que se indico una clave "
                                        "con parcialidades")},
            {montDiario, QStringLiteral("Debes Indicar el Monto Diario ya que se indico una clave "
                                        "con parcialidades")}};
    } else {
        return false;
    }
    // Both income boxes are required for either key and are tested after the key's own boxes.
    pruebas.emplace_back(acum, QStringLiteral("Debes Indicar el Ingreso Acumulable"));
    pruebas.emplace_back(noAcum, QStringLiteral("Debes Indicar el Ingreso no Acumulable"));
    // The first box that is empty, zero or negative is refused, so 039 with an empty total in one
    // exhibition stops before the income boxes are looked at.
    for (const auto& [caja, mensaje] : pruebas)
        if (ceroOMenos(caja->value())) {
            rechazaPaso(caja, mensaje, kTolvex);
            return true;
        }
    return false;
}

bool FrmNomina::ValidaSeparacion(const QString& clave) {
    // EsSeparacion decides which keys need the five separation boxes.
    if (!payroll::Claves::EsSeparacion(clave)) return false;
    const QString sufijo =
        QStringLiteral(" ya que se indico la una clave de tipo Separación Indemnización");
    const std::optional<Decimal> v[5] = {
        cajasIndemnizacion[0]->value(), cajasIndemnizacion[1]->value(),
        cajasIndemnizacion[2]->value(), cajasIndemnizacion[3]->value(),
        cajasIndemnizacion[4]->value()};
    // Years of service and non-accumulable income may be 0 or empty; only a negative value fails
    // them, while the other three must be above 0.
    const auto negativo = [](const std::optional<Decimal>& x) { return x && x->isNegative(); };
    const std::pair<bool, QString> pruebas[] = {
        {ceroOMenos(v[0]), QStringLiteral("Debes indicar el Total Pagado") + sufijo},
        {negativo(v[1]), QStringLiteral("Debes indicar los Años de Servicio") + sufijo},
        {ceroOMenos(v[2]),
         QStringLiteral("Debes indicar el Ultimo Sueldo Mensual Ordinario") + sufijo},
        {ceroOMenos(v[3]), QStringLiteral("Debes Indicar el Ingreso Acumulable ") + sufijo},
        {negativo(v[4]), QStringLiteral("Debes Indicar el Ingreso no Acumulable ") + sufijo}};
    // Test i refuses box i, so the tests must stay in the boxes' order.
    for (int i = 0; i < 5; ++i)
        if (pruebas[i].first) {
            rechazaPaso(cajasIndemnizacion[i], pruebas[i].second, kTolvex);
            return true;
        }
    return false;
}

// One check of the chain by its number; true stops the command. `vista` gives the preview's
// wording where it differs.
bool FrmNomina::pasoCadena(int n, bool vista) {
    auto caja = [this](const char* nombre) { return control(QLatin1String(nombre)); };
    auto linea = [this](const char* nombre) {
        return findChild<QLineEdit*>(QLatin1String(nombre));
    };
    // A missing box, or one that is not a number box, gives no value, which cero and ceroOMenos
    // treat as 0.
    auto valor = [this](const char* nombre) -> std::optional<Decimal> {
        auto* b = findChild<NumberBox*>(QLatin1String(nombre));
        return b ? b->value() : std::nullopt;
    };
    // Blank means empty after trimming; a null widget also reads blank.
    auto blanco = [](QWidget* w) { return textoDe(w).trimmed().isEmpty(); };
    // Clean a box; a blank one is left empty; a text longer than `maximo` is refused.
    auto limpiaLargo = [&](const char* nombre, int maximo, const QString& mensaje) {
        // The box is cleaned first, so the blank test and the length are measured on the cleaned
        // text; a `maximo` of 0 turns the length test off and the step only cleans.
        limpiaControl(QLatin1String(nombre));
        QWidget* w = caja(nombre);
        if (blanco(w)) {
            // Text of spaces only is replaced by an empty string.
            ponTextoControl(w, QString());
            return false;
        }
        if (maximo > 0 && textoDe(w).trimmed().size() > maximo) {
            rechazaPaso(w, mensaje, kVelsario);
            return true;
        }
        return false;
    };
    // The key at the start of a box must be one of the catalogue's.
    auto enCatalogo = [&](QWidget* w, const QString& tabla, const QString& clave,
                          const QString& mensaje) {
        // The table name is written into the SQL while the key is bound; only the literal names
        // below are passed as tables.
        auto c = shell::session().cnBaseDatos.query(
            QStringLiteral("SELECT CLAVE FROM %1 WHERE CLAVE = ?").arg(tabla), {clave});
        // A failed query shows its error and counts as not found, so the calling step stops, but
        // without marking any box.
        if (!c.ok()) {
            platform::prompt().message(c.error(), kVelsario, platform::Icon::Critical);
            return false;
        }
        if (c.next()) return true;
        rechazaPaso(w, mensaje, kVelsario);
        return false;
    };

    // Each case returns true to stop the command; numbers below 3 and above 41 fall to the default
    // and pass.
    switch (n) {
        case 3:
            if (cmbSucursal->currentText().isEmpty()) {
                // mid(3) drops the first three characters of the object name, so "cmbSucursal"
                // gives "Sucursal" in both the message and the title.
                const QString campo = cmbSucursal->objectName().mid(3);
                rechazaPaso(cmbSucursal,
                            QStringLiteral("El campo ") + campo + QStringLiteral(" es requerido"),
                            QStringLiteral("TOLVEXFAC (Validando  el campo ") + campo +
                                QStringLiteral(")"));
                return true;
            }
            return false;
        case 4:
            return ValidaCampoDocumento();
        case 5:
            // The first box CampoRequerido refuses stops the step; later boxes are not looked at.
            for (const char* nombre :
                 {"txtLugarExpedicion", "txtRegimen", "txtDireccion", "txtColonia", "txtCiudad",
                  "txtEstado", "txtCodigoPostal", "txtPais"})
                if (ModEstandar::CampoRequerido(linea(nombre))) return true;
            return false;
        case 6:
            if (!blanco(txtNombreCliente)) return false;
            rechazaPaso(txtNombreCliente, QStringLiteral("El Nombre/Razón Social es requerido,"),
                        vista ? kVelsario : kTolvex);
            return true;
        case 7:
            if (!blanco(txtRFC)) return false;
            rechazaPaso(txtRFC, QStringLiteral("El RFC es requerido,"),
                        vista ? kVelsario : kTolvex);
            return true;
        case 8:
            return ConfiguraRFC(txtRFC->currentText());
        case 9:
            if (!blanco(txtMetodoPago)) return false;
            rechazaPaso(txtMetodoPago,
                        vista ? QStringLiteral("El Metodo de Pago es requerido,")
                              : QStringLiteral("El Metodo de PAgo es requerido,"),
                        kTolvex);
            return true;
        case 10:
            // A rate is needed only away from MXN: USD or EUR with an empty or zero rate stops
            // here, without marking the box.
            if (cmbTipoMoneda->currentText() == QLatin1String("MXN") ||
                !cero(tdbTipoCambio->value()))
                return false;
            platform::prompt().message(
                QStringLiteral(
                    "Si Factura en Moneda Diferente a Pesos debe de Ingresar el Tipo de Cambio"),
                shell::session().sAplicacion);
            return true;
        case 11:
            if (!CmbUCfdi->currentText().isEmpty()) return false;
            rechazaPaso(CmbUCfdi, QStringLiteral("Es requerido el Uso del CFDI"), kTolvex);
            return true;
        case 12:
            // Cleans these boxes without refusing anything; in generation order it runs after the
            // required tests of steps 5 to 9.
            for (const char* nombre :
                 {"txtMetodoPago", "txtNumCtaPag", "txtLugarExpedicion", "txtRegimen",
                  "txtNombreCliente", "txtDireccion", "txtColonia", "txtCiudad", "txtEstado",
                  "txtCodigoPostal", "txtPais"})
                limpiaControl(QLatin1String(nombre));
            return false;
        case 13:
            return ModEstandar::CampoRequerido(linea("TxtNumEmpleado")) ||
                   ModEstandar::CampoRequerido(linea("TxtCURP"));
        case 14:
            if (!blanco(CmbTipoRegimen)) return false;
            rechazaPaso(CmbTipoRegimen, QStringLiteral("El Tipo de Regimen es requerido,"),
                        kVelsario);
            return true;
        case 15:
            if (!cero(valor("TDBNumDiasPagados"))) return false;
            rechazaPaso(caja("TDBNumDiasPagados"),
                        vista ? QStringLiteral("Numero de Dias Pagados es requerido,")
                              : QStringLiteral("Num de Dias Pagados es requerido,"),
                        kVelsario);
            return true;
        case 16:
            if (CmbTNomi->currentText() == QLatin1String("Ordinaria") ||
                CmbTNomi->currentText() == QLatin1String("Extraordinaria"))
                return false;
            rechazaPaso(CmbTNomi,
                        QStringLiteral(
                            "Debe indicar 'Ordinaria' si es un pago Ordinario o 'Extraordinaria' "
                            "si es Extraordinario,"),
                        kVelsario);
            return true;
        case 17: {
            // Only a present RFC labora is checked: its form first, then a percentage of time
            // above 0.
            const QString rfcLabora = textoDe(caja("txtRfcLabora"));
            if (rfcLabora.isEmpty()) return false;
            if (ConfiguraRFCLab(rfcLabora)) return true;
            if (!ceroOMenos(valor("TDBPorTiempo"))) return false;
            rechazaPaso(caja("TDBPorTiempo"), QStringLiteral("Debe ingresar el PorcentajeTiempo,"),
                        kTolvex);
            return true;
        }
        case 18:
            // Exactly two characters pass, as "Sí" or "No"; any other length, empty included, is
            // refused.
            if (textoDe(caja("CmbSindicalizado")).size() == 2) return false;
            rechazaPaso(caja("CmbSindicalizado"),
                        QStringLiteral("Solo es aceptable \"Sí o No\" caracteres,"), kTolvex);
            return true;
        case 19: {
            const auto largo = CmbEntFed->currentText().size();
            // Two or three characters pass; an empty or longer entity key is refused.
            if (largo >= 2 && largo <= 3) return false;
            rechazaPaso(CmbEntFed, QStringLiteral("Solo es aceptable 3 caracteres,"), kTolvex);
            return true;
        }
        case 20:
            if (!blanco(CmbPeriodicidadPago)) return false;
            rechazaPaso(CmbPeriodicidadPago, QStringLiteral("Periodicidad de Pago es requerido,"),
                        kVelsario);
            return true;
        case 21:
            return limpiaLargo(
                "TxtRegistroPatronal", 20,
                QStringLiteral("Registro Patronal No debe ser Mayor a 20 Caracteres,"));
        case 22:
            return limpiaLargo("TxtNumEmpleado", 15,
                               QStringLiteral("NumEmpleado No debe ser Mayor a 15 Caracteres,"));
        case 23:
            if (vista)
                ponTextoControl(CmbTipoRegimen, CmbTipoRegimen->currentText().trimmed());
            else
                limpiaControl(QStringLiteral("CmbTipoRegimen"));
            if (!blanco(CmbTipoRegimen)) return false;
            rechazaPaso(CmbTipoRegimen, QStringLiteral("Tipo Regimen es Requerido,"), kVelsario);
            return true;
        case 24:
            return !enCatalogo(
                CmbTipoRegimen, QStringLiteral("REGIMENDECONTRATACION"),
                cfdi::values::key(CmbTipoRegimen->currentText()),
                QStringLiteral("No Corresponde TIPOREGIMEN con el Catalogo del SAT,"));
        case 25:
            return limpiaLargo(
                "TxtNumSeguridadSocial", 15,
                QStringLiteral("Numero Seguridad Social No debe ser Mayor a 15 Caracteres,"));
        case 26:
            return limpiaLargo("TxtDepartamento", 100,
                               QStringLiteral("Departamento No debe ser Mayor a 100 Caracteres,"));
        case 27: {
            // With a `maximo` of 0 this only cleans; the length rules follow below.
            if (limpiaLargo("TxtCLABE", 0, {})) return true;
            const auto largo = textoDe(caja("TxtCLABE")).size();
            // An empty CLABE passes; otherwise only 10, 11, 16 or 18 characters do, so a
            // 17-character one is refused.
            if (largo == 0 || largo == 10 || largo == 11 || largo == 16 || largo == 18)
                return false;
            rechazaPaso(caja("TxtCLABE"),
                        QStringLiteral("El tamaño de la CLABE acepta solo 10,11,16 o 18 digitos"),
                        kVelsario);
            return true;
        }
        case 28: {
            limpiaLargo("TxtBanco", 0, {});
            if (blanco(TxtBanco)) return false;
            // Only the first three characters are looked up in BANCOS; on a match the box keeps
            // just them, so a text starting with "012 " becomes "012".
            const QString clave = TxtBanco->currentText().trimmed().left(3);
            if (!enCatalogo(
                    TxtBanco, QStringLiteral("BANCOS"), clave,
                    QStringLiteral("No Corresponde la Clave de BANCO con el Catalogo del SAT,")))
                return true;
            ponTextoControl(TxtBanco, clave);
            return false;
        }
        case 29:
            return limpiaLargo("TxtAntiguedad", 0, {});
        case 30:
            return limpiaLargo("TxtPuesto", 0, {});
        case 31:
            limpiaControl(QStringLiteral("CmbTipoContrato"));
            if (!blanco(CmbTipoContrato)) return false;
            rechazaPaso(CmbTipoContrato,
                        vista
                            ? QStringLiteral("Debe Indicar el tipo de contrato para el trabajador,")
                            : QStringLiteral("Debe Indicar el tipo de contrato del trabajador,"),
                        kVelsario);
            return true;
        case 32:
            return limpiaLargo("CmbTipoJornada", 0, {});
        case 33:
            limpiaControl(QStringLiteral("CmbPeriodicidadPago"));
            if (blanco(CmbPeriodicidadPago)) {
                rechazaPaso(CmbPeriodicidadPago,
                            QStringLiteral("Debe Ingresar la Periodicidad de Pago,"), kVelsario);
                return true;
            }
            // After the required test, a text of more than 100 characters is refused.
            if (CmbPeriodicidadPago->currentText().trimmed().size() <= 100) return false;
            rechazaPaso(
                CmbPeriodicidadPago,
                QStringLiteral("Periodicidad de Pago de Nobe de Ser Mayor a 100 Caracteres,"),
                kVelsario);
            return true;
        case 34: {
            limpiaLargo("TxtRiesgoPuesto", 0, {});
            if (blanco(TxtRiesgoPuesto)) return false;
            // Only the first character is looked up in RIESGOPUESTO; on a match the box keeps just
            // that character.
            const QString clave = TxtRiesgoPuesto->currentText().trimmed().left(1);
            if (!enCatalogo(
                    TxtRiesgoPuesto, QStringLiteral("RIESGOPUESTO"), clave,
                    QStringLiteral(
                        "No Corresponde la Clave de RIESGOPUESTO con el Catalogo del SAT,")))
                return true;
            ponTextoControl(TxtRiesgoPuesto, clave);
            return false;
        }
        case 35:
            // Related receipts are required only while the box is checked; one row is enough.
            if (!ChkRelacionados->isChecked() || partidaRelacionados() >= 1) return false;
            avisa(vista ? QStringLiteral("Debes agregar el UUID del documento")
                        : QStringLiteral("Debes ingresar el UUID del recibo relacionados"),
                  kVelsario);
            return true;
        case 36:
            if (captura.partidaPercepciones() >= 1) return false;
            avisa(vista ? QStringLiteral("Debe insertar partidas en Percepciones")
                        : QStringLiteral("Debe insertar partidas en la Percepciones"),
                  QStringLiteral("VELSARIO (validando partidas)"));
            return true;
        case 37:
            if (captura.partidaDeducciones() >= 1) return false;
            // Missing deductions only ask: No stops the command, Yes lets the chain go on.
            return platform::prompt().message(
                       QStringLiteral("No ha ingresado Deducciones. ¿Desea continuar?"),
                       QStringLiteral("VELSARIO (validando partidas)"), platform::Icon::None,
                       platform::Buttons::YesNo) == platform::Answer::No;
        case 38:
            // Regime key 02 needs at least one other-payment line here, and step 39 needs one of
            // them to carry 002, 007 or 008 after trimming.
            if (cfdi::values::key(CmbTipoRegimen->currentText()) != QLatin1String("02") ||
                captura.partidaOtrosPagos() >= 1)
                return false;
            platform::prompt().message(
                QStringLiteral("Debe existir el campo TipoOtroPago con la Clave 002."),
                shell::session().sAplicacion);
            return true;
        case 39: {
            if (cfdi::values::key(CmbTipoRegimen->currentText()) != QLatin1String("02"))
                return false;
            for (const auto& o : captura.ArregloOtrosPagos) {
                const QString clave = o.CLAVE.trimmed();
                if (clave == QLatin1String("002") || clave == QLatin1String("007") ||
                    clave == QLatin1String("008"))
                    return false;
            }
            platform::prompt().message(QStringLiteral("Para el Tipo de Regimen 02 Sueldos, debe "
                                                      "existir una Clave ya sea 002, 007 o 008 "
                                                      "en Otros Pagos."),
                                       shell::session().sAplicacion);
            return true;
        }
        case 40:
            // Checked in this order and stopping at the first failure, so a problem with extra
            // hours hides the later ones until it is corrected.
            return ValidaHorasExtra(captura.valhrs()) || ValidaIncapacidad(captura.valinca()) ||
                   ValidaSubsidio(captura.valorSub()) || ValidaCompensacion(captura.valorCSF()) ||
                   ValidaLigadas() || ValidaJubilacion(captura.valjubila()) ||
                   ValidaSeparacion(captura.valindem());
        case 41:
            // What this session cannot open stops here, before the receipt is saved with a folio
            // that its failed seal would only free again.
            return seal::VerificaVigenciaCertificado(captura.SerieNomina) ||
                   seal::VerificaMaterialSerie(captura.SerieNomina);
        default:
            return false;
    }
}

// Returns true only when every step passed, the opposite sense of pasoCadena.
bool FrmNomina::revisaCaptura(bool vista) {
    // Step 2: the labour-relation dates, and the seniority they give.
    if (DTPFechaInicioRelLaboral->date().isValid()) {
        // The date check runs only with a valid start date; an empty one skips it and leaves the
        // seniority box as it is.
        if (ValidaFechasRelacionLaboral()) return false;
        // Seniority runs from the start date to the final payment date and is written over
        // whatever the box held.
        ponTextoControl(control(QStringLiteral("TxtAntiguedad")),
                        CalculaAntiguedad(DTPFechaInicioRelLaboral->date(),
                                          static_cast<QDateEdit*>(DTPFechaFinalPago)->date()));
    }
    // Built once on first call: generation runs steps 3 to 41 in order.
    static const std::vector<int> generar = [] {
        std::vector<int> v;
        for (int i = 3; i <= 41; ++i) v.push_back(i);
        return v;
    }();
    // The preview asks the worker's labour data before the payment method, and the CFDI use
    // before the currency.
    static const std::vector<int> previa = [] {
        // Apart from the order, the preview runs the same steps 3 to 41, each exactly once.
        std::vector<int> v = {3, 4,  5,  6,  7,  8,  16, 17, 18, 19,
                              9, 11, 10, 12, 13, 14, 15, 20, 21, 22};
        for (int i = 23; i <= 41; ++i) v.push_back(i);
        return v;
    }();
    // The first step that returns true ends the checks and the command.
    for (int paso : vista ? previa : generar)
        if (pasoCadena(paso, vista)) return false;
    return true;
}

// Copies the form into the header the save takes; it runs after the checks, so it reads the
// cleaned and shortened texts.
payroll::EncabezadoCaptura FrmNomina::encabezado() const {
    payroll::EncabezadoCaptura e;
    // A box missing under its name gives empty text or no value rather than failing.
    auto t = [this](const char* nombre) { return textoDe(control(QLatin1String(nombre))); };
    auto v = [this](const char* nombre) -> std::optional<Decimal> {
        auto* b = findChild<NumberBox*>(QLatin1String(nombre));
        return b ? b->value() : std::nullopt;
    };
    auto fecha = [](QWidget* w) { return static_cast<QDateEdit*>(w)->date(); };
    e.Documento = cmbDocumento->currentText();
    e.SUCURSAL = cmbSucursal->currentText();
    e.NOMBRE = txtNombreCliente->currentText();
    e.RFC = txtRFC->currentText();
    e.DIRECCION = t("txtDireccion");
    e.COLONIA = t("txtColonia");
    e.CIUDAD = t("txtCiudad");
    e.DELEGACION = t("txtDelegacion");
    e.CP = t("txtCodigoPostal");
    e.ESTADO = t("txtEstado");
    e.PAIS = t("txtPais");
    e.CORREO = t("txtCorreoElectronico");
    e.OBSERVACIONES = t("txtObservaciones");
    e.MONEDA = cmbTipoMoneda->currentText();
    e.TIPOCAMBIO = tdbTipoCambio->value();
    e.TOTAL = tdbTotal->numero();
    e.TotalPercepciones = TDBNTotalPercepciones->numero();
    e.TotalOtrosPagos = TDBTOPagos->numero();
    e.TotalDeducciones = TDBNTotalDeducciones->numero();
    e.MOTIVODESCUENTO = txtMotDesctoDeducciones->text();
    e.TOTALGRAVADOPERCEPCIONES = TDBTotalGravadoPercepciones->numero();
    e.TOTALEXENTOPERCEPCIONES = TDBTotalExentoPercepciones->numero();
    e.IMPORTERETISR = TDBNImporteISR->numero();
    e.CONCEPTORETISR = txtconceptoisr->text();
    e.TOTALCONLETRA = txtImporteLetra->text();
    e.LUGAREXPEDICION = txtLugarExpedicion->text();
    e.REGIMEN = txtRegimen->text();
    e.NUMCTAPAG = txtNumCtaPag->text();
    e.REGISTROPATRONAL = t("TxtRegistroPatronal");
    e.NUMEMPLEADO = t("TxtNumEmpleado");
    e.CURP = t("TxtCURP");
    e.TIPOREGIMEN = CmbTipoRegimen->currentText();
    e.NUMSEGURIDADSOCIAL = t("TxtNumSeguridadSocial");
    e.FECHAPAGO = fecha(DTPFechaPago);
    e.FECHAINICIALPAGO = fecha(DTPFechaInicialPago);
    e.FECHAFINALPAGO = fecha(DTPFechaFinalPago);
    e.NUMDIASPAGADOS = v("TDBNumDiasPagados");
    e.DEPARTAMENTO = t("TxtDepartamento");
    e.CLABE = t("TxtCLABE");
    e.BANCO = TxtBanco->currentText();
    // An invalid start date leaves the field at its default.
    if (DTPFechaInicioRelLaboral->date().isValid())
        e.FECHAINICIORELLABORAL = DTPFechaInicioRelLaboral->date();
    e.ANTIGUEDAD = t("TxtAntiguedad");
    e.PUESTO = t("TxtPuesto");
    e.TIPOCONTRATO = CmbTipoContrato->currentText();
    e.TIPOJORNADA = CmbTipoJornada->currentText();
    e.PERIODICIDADPAGO = CmbPeriodicidadPago->currentText();
    e.SALARIOBASECOTAPOR = v("TDBSalarioBaseCotApor");
    e.RIESGOPUESTO = TxtRiesgoPuesto->currentText();
    e.SALARIODIARIOINTEGRADO = v("TDBSalarioDiarioIntegrado");
    e.TipoNomina = CmbTNomi->currentText();
    e.SINDICALIZADO = t("CmbSindicalizado");
    e.CLAVEENTFED = CmbEntFed->currentText();
    e.RFCLABORA = t("txtRfcLabora");
    e.PORCENTAJETIEMPO = v("TDBPorTiempo");
    e.UsoCfdi = CmbUCfdi->currentText();
    e.COMP_RELACIONADOS = ChkRelacionados->isChecked();
    // Index i of each array matches box i, the order the receipt load and the checks use.
    for (int i = 0; i < 5; ++i) {
        e.Jubilacion[i] = cajasJubilacion[i]->value();
        e.Indemnizacion[i] = cajasIndemnizacion[i]->value();
    }
    return e;
}

// Builds the callbacks GeneraDocumentoElectronico is given to stamp, print, offer mail and show
// boxes, from the session and the given services.
payroll::ServiciosGeneracion FrmNomina::ServiciosDeGeneracion(const shell::Servicios& servicios) {
    payroll::ServiciosGeneracion s;
    const auto& sesion = shell::session();
    // The station values are copied into the callback when the services are built; the database is
    // taken from the session at each call.
    s.timbra = [estacion = stamping::Estacion{sesion.sRFCRegistrado, sesion.sNombrePc,
                                              servicios.EsperaPac}](
                   const QString& ruta, const QString& serie, long long folio) {
        return stamping::TimbraMultiPac(shell::session().cnBaseDatos, ruta, serie, folio, estacion);
    };
    s.autoria = {sesion.sUsuario, sesion.sNombrePc};
    // Returns an empty string on success and the print call's error otherwise; `vista` fills both
    // of the print call's preview flags.
    s.imprime = [visor = servicios.MuestraVisor](const QString& serie, long long folio,
                                                 bool vista) {
        const auto consulta =
            printing::ArmaConsultaRecibo(shell::session().cnBaseDatos, serie, folio,
                                         QStringLiteral("NOMINAS"), QStringLiteral("DETNOMINA"));
        const auto r = printing::ImprimeReciboNomina(consulta.texto, QStringLiteral("4.0"), serie,
                                                     folio, 1, {}, {}, vista, vista, visor);
        return r.ok ? QString() : r.error;
    };
    s.ofreceCorreo = servicios.OfreceCorreo;
    s.presentaCajas = [](const platform::Cajas& cajas) { platform::PresentaCajas(cajas); };
    return s;
}

// Saves the capture as a new receipt, then generates its electronic document; true only when a
// generated document exists.
bool FrmNomina::GuardaNomina() {
    auto& sesion = shell::session();
    auto& cn = sesion.cnBaseDatos;
    // Cleared first, so after a failed save no earlier generation is left on the form.
    UltimaGeneracion.reset();
    const auto guardado = payroll::GuardaNomina(cn, captura.SerieNomina, encabezado(), captura,
                                                sesion.sUsuario, sesion.sNombrePc);
    // A failed save leaves the folio at 0.
    FolioNomina = guardado.ok ? guardado.folio : 0;
    if (!guardado.ok) {
        // Nothing of it was kept; a folio of 0 has been told by traefolio. A save whose commit's
        // answer was lost says itself whether to capture it again.
        if (cn.commitUnknown() && !guardado.error.isEmpty())
            platform::prompt().message(guardado.error, kVelsario, platform::Icon::Warning);
        else if (!guardado.error.isEmpty())
            ModEstandar::ManejaError(QString(), QStringLiteral("0"), guardado.error);
        return false;
    }
    // The tables the save reports are kept on the form with the folio.
    TablaDocumento = guardado.tablas.TablaDocumento;
    TablaDetalle = guardado.tablas.TablaDetalle;
    // Generation gets the saved folio and the mode the calling command set, 1 for Generar and 2
    // for Vista Previa.
    UltimaGeneracion = payroll::GeneraDocumentoElectronico(
        cn, seal::CarpetaPrograma(), captura.SerieNomina, FolioNomina, captura.ModoOperacion,
        ServiciosDeGeneracion(servicios_));
    // The result's boxes are shown, and its message warned if any, before its existence decides
    // the answer.
    platform::PresentaCajas(UltimaGeneracion->cajas);
    if (!UltimaGeneracion->mensaje.isEmpty()) avisa(UltimaGeneracion->mensaje, kVelsario);
    return UltimaGeneracion->existe();
}

// Full clearing after a generated receipt: unlike BorraDatosNomina it also empties every form
// control, the related-receipt grid, the jubilation boxes and the amount in words.
void FrmNomina::LimpiaCapturaGenerada() {
    LimpiaControlesFormulario(this);
    BorraPartidas();
    InicializarGrids();
    InicializaGridRelacionados();
    captura.Limpia();
    valper.clear();
    valOpago.clear();
    LimpiaIndemnizacion();
    LimpiaJubilacion();
    ChkRelacionados->setChecked(false);
    ChkRelacionados_Click();
    LlenaCombosNomina();
    PintaPartidas();
    txtImporteLetra->clear();
    // The session's insertion error text is cleared with the form.
    shell::session().sErrorInsercion.clear();
}

void FrmNomina::cmdGenerar_Click() {
    // The button stays off for the whole command, so it cannot be pressed again while the checks
    // and the save run.
    auto* boton = findChild<QPushButton*>(QStringLiteral("cmdGenerar"));
    boton->setEnabled(false);
    captura.ModoOperacion = 1;
    // The form is emptied only when the receipt exists; otherwise its capture stays to correct.
    if (revisaCaptura(false) && GuardaNomina()) LimpiaCapturaGenerada();
    // Cleared whether the command went through or stopped at a check.
    shell::session().sErrorInsercion.clear();
    boton->setEnabled(true);
}

void FrmNomina::cmdPreview_Click() {
    // Mode 2 travels to the save and the generation; a preview that passes its checks saves a
    // receipt too.
    captura.ModoOperacion = 2;
    // The capture stays for the generation that follows, whatever the preview came to.
    if (revisaCaptura(true)) GuardaNomina();
    shell::session().sErrorInsercion.clear();
}
