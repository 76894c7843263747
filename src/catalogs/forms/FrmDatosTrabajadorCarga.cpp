// The employee editor's load in each mode, the copy of a list row into it, and the two rules
// that run when a box is left.
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QStringList>

#include "catalogs/AntiguedadSemanas.h"
#include "catalogs/ModeloTrabajadores.h"
#include "catalogs/forms/CamposDatosTrabajador.h"
#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/FrmDatosTrabajador.h"
#include "catalogs/forms/Mod_Catalogos_NominaCombos.h"
#include "catalogs/forms/NumberBox.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/ModEstandarControles.h"

using catalogs::forms::CajasTrabajador;
using catalogs::forms::CheckableDateEdit;
using catalogs::forms::NumberBox;
using catalogs::forms::TipoCaja;

namespace {

// The lists and the catalogue that fills each, in the order they are filled.
const std::pair<const char*, const char*> kListas[] = {
    {"TIPOREGIMEN", "TIPOREGIMEN"},   {"BANCO", "BANCO"},
    {"TIPOJORNADA", "TIPOJORNADA"},   {"PERIODICIDADPAGO", "PERIODICIDADPAGO"},
    {"TIPOCONTRATO", "TIPOCONTRATO"}, {"RIESGOPUESTO", "RIESGOPUESTO"},
    {"CLAVEENTFED", "ESTADOS"},       {"METODOPAGO", "FORMAPAGO"},
};

// The value is read as text, so a stored number and its string form give the same result; a null
// or invalid value gives no number, which shows as an empty box.
std::optional<platform::Decimal> numero(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return std::nullopt;
    return platform::Decimal::parse(v.toString());
}

}  // namespace

// Only text and list boxes get a length limit; dates and numbers keep their own rules.
void FrmDatosTrabajador::limitaTextos() {
    const QMap<QString, int> anchos = catalogs::AnchosTrabajadores(shell::session().cnBaseDatos);
    for (const auto& c : CajasTrabajador()) {
        if (c.tipo != TipoCaja::Texto && c.tipo != TipoCaja::Lista) continue;
        // A box with no limit of its own starts at 32767. When the database reports a width for
        // its column, the smaller of the two wins: a limit of 0 and a width of 13 give 13.
        int limite = c.limite > 0 ? c.limite : 32767;
        // Nothing longer than the column is taken: the database would cut it or refuse it.
        if (anchos.contains(c.columna)) limite = std::min(limite, anchos.value(c.columna));
        QWidget* caja = cajas_.value(c.columna);
        if (auto* lista = qobject_cast<QComboBox*>(caja))
            lista->lineEdit()->setMaxLength(limite);
        else if (auto* texto = qobject_cast<QLineEdit*>(caja))
            texto->setMaxLength(limite);
    }
}

// Accion must already be set here, because the choice between the two modes is made from it
// further down.
void FrmDatosTrabajador::Form_Load() {
    limitaTextos();
    // Each failure is gathered, so a run where several catalogues fail ends in one message listing
    // them all rather than stopping at the first.
    QStringList fallas;
    for (const auto& [columna, catalogo] : kListas) {
        auto* lista = qobject_cast<QComboBox*>(cajas_.value(QString::fromLatin1(columna)));
        // Filling appends to the list, so it is cleared first; a second load would otherwise show
        // every entry twice.
        lista->clear();
        QString error;
        if (!Mod_Catalogos_Nomina::LlenaComboCatalogoNomina(QString::fromLatin1(catalogo), lista,
                                                            &error))
            fallas << QString::fromLatin1(catalogo) + QStringLiteral(": ") + error;
    }
    if (!fallas.isEmpty())
        platform::prompt().message(
            QStringLiteral("No se pudieron leer los catálogos:\n") + fallas.join(u'\n'),
            QStringLiteral("VELSARIO"), platform::Icon::Critical, platform::Buttons::Ok);
    // A filled list shows its first entry; these start empty in both modes.
    for (const char* columna : {"SINDICALIZADO", "CLAVEENTFED", "METODOPAGO"}) {
        auto* lista = qobject_cast<QComboBox*>(cajas_.value(QString::fromLatin1(columna)));
        lista->setCurrentIndex(-1);
        lista->clearEditText();
    }
    // In add mode the dates start at today and six lists show their first entry. In modify mode
    // all of this is left to CopiaRenglon, which the opener calls after this load.
    if (Accion == 1) {
        const QDate hoy = platform::Clock::today();
        for (const char* columna : {"FECHAINICIALPAGO", "FECHAFINALPAGO", "FECHAPAGO"})
            qobject_cast<QDateEdit*>(cajas_.value(QString::fromLatin1(columna)))->setDate(hoy);
        DTPFechaInicioRelLaboral->setDate(hoy);
        for (const char* columna : {"TIPOREGIMEN", "BANCO", "TIPOCONTRATO", "TIPOJORNADA",
                                    "PERIODICIDADPAGO", "RIESGOPUESTO"}) {
            auto* lista = qobject_cast<QComboBox*>(cajas_.value(QString::fromLatin1(columna)));
            // A catalogue that could not be read leaves its list empty, and that list then stays
            // without a choice.
            if (lista->count() > 0) lista->setCurrentIndex(0);
        }
        // The hidden days-paid box is never seen: a new employee starts with none.
        qobject_cast<NumberBox*>(cajas_.value(QStringLiteral("NUMDIASPAGADOS")))
            ->setValue(platform::Decimal(0));
        // The seniority is worked out only when the start date is left, so a new employee starts
        // with none shown.
        TxtAntiguedad->clear();
        setWindowTitle(QStringLiteral("Agregando un Trabajador"));
        // The entries chosen above are shown from their keys.
        for (const char* columna : {"TIPOREGIMEN", "BANCO", "TIPOCONTRATO", "TIPOJORNADA",
                                    "PERIODICIDADPAGO", "RIESGOPUESTO"})
            if (QLineEdit* editor =
                    qobject_cast<QComboBox*>(cajas_.value(QString::fromLatin1(columna)))
                        ->lineEdit())
                editor->setCursorPosition(0);
    } else {
        setWindowTitle(QStringLiteral("Modificando un Trabajador"));
    }
    ModEstandar::DeshabilitaControles(this, 0, 0);
}

// Form_Load must run first: it clears and fills the lists, which would wipe the texts written
// here.
void FrmDatosTrabajador::CopiaRenglon(const catalogs::ModeloTrabajadores& modelo, int fila) {
    // The row's ID goes to tdbCliente, which the modify save later reads to pick the row to
    // update.
    tdbCliente->setValue(numero(modelo.valor(fila, QStringLiteral("ID"))));
    for (const auto& c : CajasTrabajador()) {
        const QVariant v = modelo.valor(fila, c.columna);
        QWidget* caja = cajas_.value(c.columna);
        switch (c.tipo) {
            case TipoCaja::Texto:
            case TipoCaja::Lista:
                escribeTexto(c.columna, v.toString());
                break;
            case TipoCaja::Fecha: {
                const QDate d = catalogs::LeeFechaTrabajador(v.toString());
                // A plain date that cannot be read falls back to today, because these boxes cannot
                // be empty.
                qobject_cast<QDateEdit*>(caja)->setDate(d.isValid() ? d : platform::Clock::today());
                break;
            }
            case TipoCaja::FechaConCasilla:
                // A date that can be unchecked gets the date as it was read, with no fallback to
                // today.
                qobject_cast<CheckableDateEdit*>(caja)->setDate(
                    catalogs::LeeFechaTrabajador(v.toString()));
                break;
            case TipoCaja::Numero:
                qobject_cast<NumberBox*>(caja)->setValue(numero(v));
                break;
        }
    }
    // Only these two lists hold a bare key that must be matched to a full catalogue entry; the
    // other lists show the stored text as it is.
    igualaEntrada(TxtRiesgoPuesto);
    igualaEntrada(TxtBanco);
    // The stored texts are shown from their keys.
    for (const auto& c : CajasTrabajador())
        if (c.tipo == TipoCaja::Lista)
            if (QLineEdit* editor = qobject_cast<QComboBox*>(cajas_.value(c.columna))->lineEdit())
                editor->setCursorPosition(0);
}

void FrmDatosTrabajador::igualaEntrada(QComboBox* lista) {
    const QString clave = lista->currentText();
    // An empty box stays empty: it names no entry.
    if (clave.isEmpty()) return;
    for (int i = 0; i < lista->count(); ++i) {
        // An entry matches when the part before its first space equals the box's text. A box
        // holding "12" selects "12 Some name" but not "120 Other".
        if (lista->itemText(i).section(u' ', 0, 0).trimmed() == clave) {
            // The first match wins, and it puts the entry's full text in the box. With no match
            // the box keeps its key.
            lista->setCurrentIndex(i);
            return;
        }
    }
}

void FrmDatosTrabajador::DTPFechaInicioRelLaboral_LostFocus() {
    const QDate inicio = DTPFechaInicioRelLaboral->date();
    // An invalid start date clears the seniority. A valid one shows the AntiguedadSemanas result
    // counted from that date to today.
    TxtAntiguedad->setText(inicio.isValid() ? QString::number(catalogs::AntiguedadSemanas(
                                                  inicio, platform::Clock::today()))
                                            : QString());
}

void FrmDatosTrabajador::txtNumCtaPag_LostFocus() {
    const qsizetype largo = txtNumCtaPag->text().trimmed().size();
    // Only a length of 1 to 3 after trimming is refused. An empty box passes, so the account stays
    // optional. "123" is refused, "1234" passes.
    if (largo >= 1 && largo <= 3) {
        pinta(txtNumCtaPag, true);
        platform::prompt().message(
            QStringLiteral("La longitud minima para esta campo es de 4 digitos"),
            QStringLiteral("TOLVEXFAC"), platform::Icon::Information, platform::Buttons::Ok);
        // The focus goes back to the box so the user fixes it before moving on.
        enfoca(txtNumCtaPag);
    } else {
        // Painting white on a pass clears the yellow left by an earlier refusal.
        pinta(txtNumCtaPag, false);
    }
}
