// The employee editor's "Guardar": the record's checks, then its one INSERT or UPDATE; and the
// RFC shape checks of its two RFC boxes.
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPalette>
#include <QTabWidget>

#include "catalogs/FormaRFCTrabajador.h"
#include "catalogs/GuardaTrabajador.h"
#include "catalogs/RevisaTrabajador.h"
#include "catalogs/forms/CamposDatosTrabajador.h"
#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/FrmDatosTrabajador.h"
#include "catalogs/forms/NumberBox.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/ModEstandarCampos.h"

using catalogs::forms::CajasTrabajador;
using catalogs::forms::CheckableDateEdit;
using catalogs::forms::NumberBox;
using catalogs::forms::TipoCaja;

// Only the Base role changes, which is the colour behind the text, so the rest of the box's
// palette is kept.
void FrmDatosTrabajador::pinta(QWidget* caja, bool rechazada) {
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, rechazada ? QColor(255, 255, 128) : QColor(Qt::white));
    caja->setPalette(p);
}

void FrmDatosTrabajador::enfoca(QWidget* caja) {
    // Every tab is checked, and the one holding the box is brought forward before the focus is
    // set, because a box on a hidden tab could not be seen.
    for (int i = 0; i < SSTab1->count(); ++i)
        if (SSTab1->widget(i)->isAncestorOf(caja)) SSTab1->setCurrentIndex(i);
    caja->setFocus();
}

QString FrmDatosTrabajador::leeTexto(const QString& columna) const {
    QWidget* caja = cajas_.value(columna);
    if (auto* lista = qobject_cast<QComboBox*>(caja)) return lista->currentText();
    if (auto* texto = qobject_cast<QLineEdit*>(caja)) return texto->text();
    // A column with no text or list box reads as empty text.
    return {};
}

void FrmDatosTrabajador::escribeTexto(const QString& columna, const QString& texto) {
    QWidget* caja = cajas_.value(columna);
    if (auto* lista = qobject_cast<QComboBox*>(caja)) {
        lista->setEditText(texto);
        // A long catalogue entry is shown from its key.
        if (QLineEdit* editor = lista->lineEdit()) editor->setCursorPosition(0);
    } else if (auto* caja_texto = qobject_cast<QLineEdit*>(caja))
        caja_texto->setText(texto);
}

// A number box left empty gives no value here, which is not the same as zero.
catalogs::RegistroTrabajador FrmDatosTrabajador::Registro() const {
    catalogs::RegistroTrabajador r;
    for (const auto& c : CajasTrabajador()) {
        QWidget* caja = cajas_.value(c.columna);
        switch (c.tipo) {
            case TipoCaja::Texto:
            case TipoCaja::Lista:
                r.texto(c.columna) = leeTexto(c.columna);
                break;
            case TipoCaja::Fecha:
                r.fechas.insert(c.columna, qobject_cast<QDateEdit*>(caja)->date());
                break;
            case TipoCaja::FechaConCasilla:
                r.fechas.insert(c.columna, qobject_cast<CheckableDateEdit*>(caja)->date());
                break;
            case TipoCaja::Numero:
                r.numeros.insert(c.columna, qobject_cast<NumberBox*>(caja)->value());
                break;
        }
    }
    return r;
}

void FrmDatosTrabajador::muestraTextos(const catalogs::RegistroTrabajador& r) {
    for (const auto& c : CajasTrabajador()) {
        if (c.tipo != TipoCaja::Texto && c.tipo != TipoCaja::Lista) continue;
        // Only boxes whose text differs are rewritten, so the others keep their cursor and
        // selection.
        if (leeTexto(c.columna) != r.texto(c.columna)) escribeTexto(c.columna, r.texto(c.columna));
    }
}

// The result is inverted: true means the text was refused.
bool FrmDatosTrabajador::revisaRFC(QWidget* caja, const QString& texto) {
    if (catalogs::FormaRFCValida(texto)) {
        pinta(caja, false);
        return false;
    }
    pinta(caja, true);
    platform::prompt().message(catalogs::kMensajeFormaRFC, catalogs::kTituloFormaRFC,
                               platform::Icon::Warning, platform::Buttons::Ok);
    enfoca(caja);
    return true;
}

bool FrmDatosTrabajador::ConfiguraRFC(const QString& texto) { return revisaRFC(txtRFC, texto); }

bool FrmDatosTrabajador::ConfiguraRFCLabora(const QString& texto) {
    return revisaRFC(txtRfcLabora, texto);
}

void FrmDatosTrabajador::cmdGuardarCliente_Click() {
    auto& cn = shell::session().cnBaseDatos;
    catalogs::RegistroTrabajador r = Registro();
    // The checks may change the record's texts, for example to clean them, so those texts are
    // shown again right after, whether the record is refused or not.
    const catalogs::Revision revision = catalogs::RevisaTrabajador(cn, r);
    // What a step cleaned stays cleaned in its box, refused or not.
    muestraTextos(r);
    // Boxes that passed are painted white before any refusal is shown, so a box fixed since the
    // last try loses its yellow.
    for (const QString& columna : revision.aprobadas) pinta(cajas_.value(columna), false);
    if (const auto& rechazo = revision.rechazo) {
        QWidget* caja = cajas_.value(rechazo->columna);
        // A required field that is empty goes through CampoRequerido instead of the yellow paint
        // and the message.
        if (rechazo->requerido) {
            enfoca(caja);
            ModEstandar::CampoRequerido(qobject_cast<QLineEdit*>(caja));
            return;
        }
        pinta(caja, true);
        platform::prompt().message(rechazo->mensaje, rechazo->titulo, platform::Icon::Warning,
                                   platform::Buttons::Ok);
        enfoca(caja);
        return;
    }
    QString error;
    const bool escrito =
        Accion == 1
            ? catalogs::InsertaTrabajador(cn, r, &error)
            : catalogs::ActualizaTrabajador(
                  cn, tdbCliente->value().value_or(platform::Decimal()).integerPart(), r, &error);
    // On a failed write the dialog stays open with what was typed, so the user can try again.
    if (!escrito) {
        platform::prompt().message(QStringLiteral("No se pudo guardar el trabajador: ") + error,
                                   QStringLiteral("VELSARIO"), platform::Icon::Critical,
                                   platform::Buttons::Ok);
        return;
    }
    accept();
}
