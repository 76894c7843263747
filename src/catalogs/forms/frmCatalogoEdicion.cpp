// The modal edit dialog of one payroll catalogue.
#include "catalogs/forms/frmCatalogoEdicion.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "catalogs/EdicionCatalogos.h"
#include "catalogs/forms/NumberBox.h"
#include "catalogs/forms/Twips.h"
#include "platform/Prompt.h"
#include "shell/ModEstandarTexto.h"
#include "shell/Session.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/ModEstandarCampos.h"
#include "shell/forms/ModEstandarControles.h"
#include "shell/forms/ModEstandarFiltroCaja.h"

using catalogs::forms::twips;

namespace {

// True for catalogues whose dialog is the save kind. That kind cleans each text before writing it
// and, in delete mode, relabels its save button "Eliminar".
bool guarda(catalogs::Catalogo c) {
    return catalogs::Configuracion(c).tipo == catalogs::TipoDialogo::Guardar;
}

}  // namespace

// Builds every control from the catalogue's configuration once. The mode is not known yet, so the
// caption and the locks wait for Form_Load, which the caller runs after setting Accion.
frmCatalogoEdicion::frmCatalogoEdicion(catalogs::Catalogo catalogo, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      catalogo_(catalogo) {
    const auto& c = catalogs::Configuracion(catalogo);
    setObjectName(c.dialogo);
    setWindowTitle(c.tituloDialogo);
    setModal(true);

    // Created in tab order: the ID box, the fields, the two buttons.
    auto* formulario = new QFormLayout;
    // Zero decimals make the ID box take whole numbers only, and cmdGuardar reads its integer part
    // as the row key.
    TDBNID = new catalogs::forms::NumberBox(0, this);
    TDBNID->setObjectName(QStringLiteral("TDBNID"));
    formulario->addRow(QStringLiteral("ID:"), TDBNID);
    auto* datos = new QFormLayout;
    for (const auto& campo : c.campos) {
        auto* caja = new QLineEdit(this);
        caja->setObjectName(campo.control);
        caja->setMaxLength(campo.longitud);
        // Large fields get a minimum height: 40 pixels for the name box (600 twips / 15) and 80
        // for any other field (1200 / 15).
        if (campo.grande) caja->setMinimumHeight(twips(campo.control == "txtnombre" ? 600 : 1200));
        // The Aceptar kind turns every field to capitals. Only the other kinds filter their
        // integer fields to digits, so an integer field of an Aceptar catalogue gets no digit
        // filter.
        if (c.tipo == catalogs::TipoDialogo::Aceptar)
            shell::forms::AplicaMayusculas(caja);
        else if (campo.entero)
            ModEstandar::AplicaFiltro(caja, &ModEstandar::SoloNumeros);
        datos->addRow(campo.etiqueta, caja);
        campos_ << caja;
    }
    // The save kind uses captions without accelerator keys and its own object names. Every other
    // kind gets "&Aceptar" and "&Salir".
    const bool kindGuardar = c.tipo == catalogs::TipoDialogo::Guardar;
    guardar_ =
        new QPushButton(kindGuardar ? QStringLiteral("Guardar") : QStringLiteral("&Aceptar"), this);
    guardar_->setObjectName(kindGuardar ? QStringLiteral("cmdGuardar")
                                        : QStringLiteral("cmdAceptar"));
    salir_ =
        new QPushButton(kindGuardar ? QStringLiteral("Salir") : QStringLiteral("&Salir"), this);
    salir_->setObjectName(kindGuardar ? QStringLiteral("cmdSalir") : QStringLiteral("Command2"));

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(formulario);
    // An empty frame caption puts the fields straight under the ID row. Otherwise they sit inside
    // a group box with that caption.
    if (c.marco.isEmpty()) {
        raiz->addLayout(datos);
    } else {
        auto* grupo = new QGroupBox(c.marco, this);
        grupo->setLayout(datos);
        raiz->addWidget(grupo);
    }
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(guardar_);
    botones->addWidget(salir_);
    raiz->addLayout(botones);
    resize(twips(c.anchoDialogo), twips(c.altoDialogo));

    connect(guardar_, &QPushButton::clicked, this, &frmCatalogoEdicion::cmdGuardar_Click);
    connect(salir_, &QPushButton::clicked, this, &frmCatalogoEdicion::cmdSalir_Click);
}

void frmCatalogoEdicion::Form_Load() {
    const auto& c = catalogs::Configuracion(catalogo_);
    // Add and modify pass 0 for both bounds. Delete passes the number of configured fields as the
    // second bound, so the lock reaches over the fields. Any other Accion leaves the title and the
    // controls as built.
    switch (Accion) {
        case 1:
        case 2:
            setWindowTitle(Accion == 1 ? c.tituloAgregar : c.tituloModificar);
            ModEstandar::DeshabilitaControles(this, 0, 0);
            break;
        case 3:
            setWindowTitle(c.tituloEliminar);
            ModEstandar::DeshabilitaControles(this, 0, static_cast<int>(c.campos.size()));
            if (guarda(catalogo_)) guardar_->setText(QStringLiteral("Eliminar"));
            break;
        default:
            break;
    }
}

void frmCatalogoEdicion::CopiaFila(const QList<QVariant>& celdas) {
    const auto& c = catalogs::Configuracion(catalogo_);
    // An empty row or a null first cell leaves the ID box as it was, which is empty on a fresh
    // dialog.
    if (!celdas.isEmpty() && !celdas[0].isNull())
        TDBNID->setValue(platform::Decimal(celdas[0].toLongLong()));
    for (qsizetype i = 0; i < c.campos.size(); ++i) {
        const int celda = c.campos[i].celda;
        // Each field reads the cell its configuration names. A cell index past the row's end gives
        // an empty text; for example, celda 4 on a 3-cell row.
        campos_[i]->setText(celda < celdas.size() ? celdas[celda].toString() : QString());
    }
}

// Returns true when every field passes. Fields are checked in ascending order of their requerido
// value, and ties keep catalogue order because the sort is stable. The first field that
// CampoRequerido reports stops the check, so only that field's complaint is given.
bool frmCatalogoEdicion::requeridos() {
    const auto& c = catalogs::Configuracion(catalogo_);
    QList<qsizetype> orden;
    for (qsizetype i = 0; i < c.campos.size(); ++i) orden << i;
    std::stable_sort(orden.begin(), orden.end(), [&](qsizetype a, qsizetype b) {
        return c.campos[a].requerido < c.campos[b].requerido;
    });
    for (qsizetype i : orden)
        if (ModEstandar::CampoRequerido(campos_[i])) return false;
    return true;
}

void frmCatalogoEdicion::cmdGuardar_Click() {
    // Outside modes 1 to 3 nothing is written and the dialog just closes as accepted. This also
    // keeps the cast to AccionCatalogo below to those three values.
    if (Accion < 1 || Accion > 3) {
        accept();
        return;
    }
    if (!requeridos()) return;
    QStringList valores;
    for (QLineEdit* caja : std::as_const(campos_)) {
        // The save kind stores the cleaned text and shows it before closing.
        if (guarda(catalogo_)) caja->setText(ModEstandar::LimpiaCadena(caja->text()));
        valores << caja->text();
    }
    // An empty ID box gives key 0, as on a new row.
    const long long id = TDBNID->value() ? TDBNID->value()->integerPart() : 0;
    QString error;
    if (!catalogs::GuardaCatalogo(shell::session().cnBaseDatos, catalogo_,
                                  static_cast<catalogs::AccionCatalogo>(Accion), id, valores,
                                  &error)) {
        // On failure the dialog stays open with its texts, so the user can correct them and press
        // again. Only a successful write closes it as accepted.
        platform::prompt().message(QStringLiteral("No se pudo guardar el registro: ") + error,
                                   windowTitle(), platform::Icon::Critical, platform::Buttons::Ok);
        return;
    }
    accept();
}

// reject() leaves the list's modal loop without writing; the list reloads afterwards either way.
void frmCatalogoEdicion::cmdSalir_Click() { reject(); }
