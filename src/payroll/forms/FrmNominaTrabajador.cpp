// The capture window's worker pickers: completion while typing, clearing when emptied, and the
// fill of the worker's data from the employee catalogue.
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/NumberBox.h"
#include "payroll/ListasCaptura.h"
#include "payroll/forms/FrmNomina.h"
#include "platform/Prompt.h"
#include "shell/ModEstandarFiltros.h"
#include "shell/Session.h"
#include "shell/forms/CajaMayusculas.h"

using platform::Decimal;

namespace {

// What emptying either picker clears: text boxes and editable combos get an empty text,
// numeric boxes 0.
const char* const kDatosTrabajador[] = {"txtRFC",
                                        "txtNombreCliente",
                                        "txtDireccion",
                                        "txtColonia",
                                        "txtCiudad",
                                        "txtEstado",
                                        "txtDelegacion",
                                        "txtCodigoPostal",
                                        "txtPais",
                                        "txtCorreoElectronico",
                                        "txtMetodoPago",
                                        "txtNumCtaPag",
                                        "TxtRegistroPatronal",
                                        "TxtNumEmpleado",
                                        "TxtCURP",
                                        "CmbTipoRegimen",
                                        "TxtNumSeguridadSocial",
                                        "TDBNumDiasPagados",
                                        "TxtDepartamento",
                                        "TxtCLABE",
                                        "TxtBanco",
                                        "TxtAntiguedad",
                                        "TxtPuesto",
                                        "CmbTipoContrato",
                                        "CmbTipoJornada",
                                        "CmbPeriodicidadPago",
                                        "TDBSalarioBaseCotApor",
                                        "TxtRiesgoPuesto",
                                        "TDBSalarioDiarioIntegrado",
                                        "txtRfcLabora",
                                        "TDBPorTiempo",
                                        "CmbEntFed",
                                        "CmbUCfdi",
                                        "CmbSindicalizado"};

// Column of TRABAJADORES, the control it fills, and the text for NULL.
struct Campo {
    const char* columna;
    const char* control;
    // Only text controls use this fallback: CP shows "0" and PAIS shows "MEXICO" when NULL.
    // Numeric boxes get no value and the date gets an invalid date.
    const char* siNulo;
};
// Fill order of llenaTrabajador. txtObservaciones and DTPFechaInicioRelLaboral are filled here but
// are not in kDatosTrabajador, so emptying a picker leaves them as they were.
const Campo kCampos[] = {{"NOMBRE", "txtNombreCliente", ""},
                         {"RFC", "txtRFC", ""},
                         {"DIRECCION", "txtDireccion", ""},
                         {"COLONIA", "txtColonia", ""},
                         {"CIUDAD", "txtCiudad", ""},
                         {"DELEGACION", "txtDelegacion", ""},
                         {"ESTADO", "txtEstado", ""},
                         {"CP", "txtCodigoPostal", "0"},
                         {"PAIS", "txtPais", "MEXICO"},
                         {"CORREO", "txtCorreoElectronico", ""},
                         {"OBSERVACIONES", "txtObservaciones", ""},
                         {"METODOPAGO", "txtMetodoPago", ""},
                         {"NUMCTAPAG", "txtNumCtaPag", ""},
                         {"REGISTROPATRONAL", "TxtRegistroPatronal", ""},
                         {"NUMEMPLEADO", "TxtNumEmpleado", ""},
                         {"CURP", "TxtCURP", ""},
                         {"TIPOREGIMEN", "CmbTipoRegimen", ""},
                         {"NUMSEGURIDADSOCIAL", "TxtNumSeguridadSocial", ""},
                         {"DEPARTAMENTO", "TxtDepartamento", ""},
                         {"CLABE", "TxtCLABE", ""},
                         {"BANCO", "TxtBanco", ""},
                         {"FECHAINICIORELLABORAL", "DTPFechaInicioRelLaboral", ""},
                         {"PUESTO", "TxtPuesto", ""},
                         {"TIPOCONTRATO", "CmbTipoContrato", ""},
                         {"TIPOJORNADA", "CmbTipoJornada", ""},
                         {"PERIODICIDADPAGO", "CmbPeriodicidadPago", ""},
                         {"SALARIOBASECOTAPOR", "TDBSalarioBaseCotApor", ""},
                         {"RIESGOPUESTO", "TxtRiesgoPuesto", ""},
                         {"SALARIODIARIOINTEGRADO", "TDBSalarioDiarioIntegrado", ""},
                         {"SINDICALIZADO", "CmbSindicalizado", ""},
                         {"CLAVEENTFED", "CmbEntFed", ""},
                         {"RFCLABORA", "txtRfcLabora", ""},
                         {"PORCENTAJETIEMPO", "TDBPorTiempo", ""}};

// Tries each format on a prefix as long as the format string, so "2020-03-15 08:00:00" matches the
// first format through its first ten characters. "15/03/2020" fails yyyy-MM-dd and matches
// dd/MM/yyyy. Text matching no format gives an invalid date.
QDate fechaDeTexto(const QString& texto) {
    const QString t = texto.trimmed();
    for (const char* formato :
         {"yyyy-MM-dd", "dd/MM/yyyy", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss"}) {
        const QDate d =
            QDate::fromString(t.left(QString::fromLatin1(formato).size()), QLatin1String(formato));
        if (d.isValid()) return d;
    }
    return {};
}

}  // namespace

// Writes only when the text differs, so an identical value neither fires editTextChanged, and with
// it the completion, nor moves the caret.
void FrmNomina::ponTexto(QComboBox* combo, const QString& texto) {
    if (combo->currentText() != texto) combo->setEditText(texto);
}

// Finds the control by object name. A non-editable combo selects the item with that exact text, or
// no item (index -1) when none matches. Names of other widget types or of no widget are ignored.
void FrmNomina::ponTexto(const QString& caja, const QString& texto) {
    QWidget* w = findChild<QWidget*>(caja);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable())
            ponTexto(combo, texto);
        else
            combo->setCurrentIndex(combo->findText(texto));
    } else if (auto* linea = qobject_cast<QLineEdit*>(w)) {
        if (linea->text() != texto) linea->setText(texto);
    }
}

void FrmNomina::ponNumero(const QString& caja, const std::optional<Decimal>& valor) {
    // Names that are not a NumberBox are ignored.
    if (auto* n = findChild<catalogs::forms::NumberBox*>(caja)) n->setValue(valor);
}

void FrmNomina::conectaTrabajador() {
    // Both pickers get the same wiring; only the tooltip, the key filter and the searched column
    // differ.
    for (QComboBox* combo : {txtRFC, txtNombreCliente}) {
        // Completion is this window's own: the combo's default one would fight it.
        combo->setCompleter(nullptr);
        combo->setToolTip(combo == txtRFC
                              ? QStringLiteral("Escriba/Busque al Trabajador por su RFC")
                              : QStringLiteral("Escriba/Busque al Trabajador por su Nombre"));
        shell::forms::AplicaFiltroTeclas(
            combo->lineEdit(),
            combo == txtRFC ? ModEstandar::SoloCaracteresRFC : ModEstandar::SoloCaracteresValidos,
            true);
        // Lets eventFilter see Backspace/Delete, Enter and focus loss on the typed text.
        combo->lineEdit()->installEventFilter(this);
        // Every text change runs the clearing first and then the completion, through
        // cambioTrabajador.
        connect(combo, &QComboBox::editTextChanged, this,
                [this, combo] { cambioTrabajador(combo); });
        // Picking an item from the list fills the worker's data; a blank text is ignored.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            if (combo->currentText().trimmed().isEmpty()) return;
            llenaTrabajador(combo,
                            combo == txtRFC ? QStringLiteral("RFC") : QStringLiteral("NOMBRE"));
        });
    }
}

// Only the two pickers' line edits are handled. The event is always passed on to QWidget, so
// typing itself is never swallowed.
bool FrmNomina::eventFilter(QObject* obj, QEvent* ev) {
    for (QComboBox* combo : {txtRFC, txtNombreCliente}) {
        if (obj != combo->lineEdit()) continue;
        if (ev->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(ev)->key();
            // Marks that the user is deleting, so the completion triggered by this key's text
            // change does not put back the part just removed.
            if ((tecla == Qt::Key_Backspace || tecla == Qt::Key_Delete) &&
                !combo->currentText().isEmpty())
                BorrandoTexto = true;
            if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) &&
                !combo->currentText().trimmed().isEmpty())
                llenaTrabajador(combo,
                                combo == txtRFC ? QStringLiteral("RFC") : QStringLiteral("NOMBRE"));
        } else if (ev->type() == QEvent::FocusOut) {
            dejaTrabajador(combo);
        }
    }
    return QWidget::eventFilter(obj, ev);
}

void FrmNomina::cambioTrabajador(QComboBox* combo) {
    BorrarAutoCompletar(combo);
    AutoCompletar(combo);
}

// Acts only when the picker is blank. Each listed control is emptied, including the other picker,
// whose own change signal then runs this same clearing for that combo.
void FrmNomina::BorrarAutoCompletar(QComboBox* combo) {
    if (!combo->currentText().trimmed().isEmpty()) return;
    for (const char* nombre : kDatosTrabajador) {
        const QString caja = QLatin1String(nombre);
        if (auto* n = findChild<catalogs::forms::NumberBox*>(caja))
            n->setValue(Decimal());
        else
            ponTexto(caja, QString());
    }
}

// After a deletion key the flag is consumed and this one change is skipped. Otherwise the first
// item starting with the typed text, ignoring case, replaces it, and the part not typed yet is
// selected so further typing overwrites it. Example: "gar" with the caret at 3 and item "GARCIA
// LOPEZ JUAN" (17 characters) gives that text with a selection from 3, 14 characters long.
void FrmNomina::AutoCompletar(QComboBox* combo) {
    const QString texto = combo->currentText();
    if (texto.isEmpty() || BorrandoTexto) {
        BorrandoTexto = false;
        return;
    }
    for (int i = 0; i < combo->count(); ++i) {
        const QString elemento = combo->itemText(i);
        if (!elemento.startsWith(texto, Qt::CaseInsensitive)) continue;
        QLineEdit* linea = combo->lineEdit();
        const int p = linea->hasSelectedText() ? linea->selectionStart() : linea->cursorPosition();
        // Setting the text re-enters this method through editTextChanged. The inner pass finds the
        // text unchanged, and the outer setSelection below runs last.
        ponTexto(combo, elemento);
        linea->setSelection(p, int(elemento.size()) - p);
        return;
    }
}

// The combo argument is unused; these always fill from their own picker by its fixed column.
void FrmNomina::LlenarCampos_txtRFC(QComboBox*) { llenaTrabajador(txtRFC, QStringLiteral("RFC")); }

void FrmNomina::LlenarCampos_txtNombreCliente(QComboBox*) {
    llenaTrabajador(txtNombreCliente, QStringLiteral("NOMBRE"));
}

// Looks the worker up by RFC or by name, ordered by that column. When the picker's current item
// has exactly the typed text, its item data is passed as the worker id as well.
void FrmNomina::llenaTrabajador(QComboBox* combo, const QString& columna) {
    const QString texto = combo->currentText().trimmed();
    // The worker of the chosen item, when the text is that item's.
    std::optional<long long> id;
    const int i = combo->currentIndex();
    if (i >= 0 && combo->itemText(i) == texto) id = combo->itemData(i).toLongLong();
    QString error;
    const auto filas = payroll::BuscaTrabajador(shell::session().cnBaseDatos,
                                                columna == QLatin1String("RFC")
                                                    ? payroll::OrdenTrabajadores::PorRFC
                                                    : payroll::OrdenTrabajadores::PorNombre,
                                                texto, id, &error);
    // An empty result means the query failed; the controls keep their values.
    if (!filas) {
        platform::prompt().message(error, shell::session().sAplicacion, platform::Icon::Critical);
        return;
    }
    // Every returned row writes all controls in turn, so with several matches the last row's
    // values remain. With no rows nothing changes.
    for (const auto& fila : *filas) {
        // A column missing from the row reads as a null QVariant, so it is handled like a NULL.
        auto valor = [&](const QString& c) {
            for (const auto& [nombre, v] : fila)
                if (nombre == c) return v;
            return QVariant();
        };
        for (const Campo& campo : kCampos) {
            const QString control = QLatin1String(campo.control);
            const QVariant v = valor(QLatin1String(campo.columna));
            if (control == QLatin1String("DTPFechaInicioRelLaboral")) {
                DTPFechaInicioRelLaboral->setDate(v.isNull() ? QDate()
                                                             : fechaDeTexto(v.toString()));
            } else if (findChild<catalogs::forms::NumberBox*>(control)) {
                // NULL or an unparsable value is passed as "no value" rather than the siNulo text.
                ponNumero(control, v.isNull() ? std::nullopt : Decimal::parse(v.toString()));
            } else {
                ponTexto(control, v.isNull() ? QString::fromLatin1(campo.siNulo) : v.toString());
            }
        }
        // A stored bare key shows as the whole entry that begins with it.
        for (QComboBox* lista : {TxtRiesgoPuesto, TxtBanco})
            for (int k = 0; k < lista->count(); ++k)
                if (lista->itemText(k).section(QLatin1Char(' '), 0, 0).trimmed() ==
                    lista->currentText())
                    ponTexto(lista, lista->itemText(k));
    }
}

// Runs on focus loss. A blank picker is ignored; otherwise the worker is filled as on Enter.
void FrmNomina::dejaTrabajador(QComboBox* combo) {
    if (combo->currentText().trimmed().isEmpty()) return;
    llenaTrabajador(combo, combo == txtRFC ? QStringLiteral("RFC") : QStringLiteral("NOMBRE"));
    if (combo != txtRFC) return;
    const QString rfc = txtRFC->currentText();
    // For these two RFCs the nacional/extranjero choice is kept. Any other RFC clears both
    // options.
    if (rfc == QLatin1String("XAXX010101000") || rfc == QLatin1String("XEXX010101000")) return;
    for (QRadioButton* opcion : {optNacional, optExtranjero}) {
        // A checked auto-exclusive radio button cannot be unchecked by setChecked(false), so
        // exclusivity is switched off around the uncheck.
        opcion->setAutoExclusive(false);
        opcion->setChecked(false);
        opcion->setAutoExclusive(true);
    }
}
