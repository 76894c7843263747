// The capture window's line sections: perceptions, deductions, incapacities and overtime, the
// grids that show them and the totals with the amount in words.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QTableWidget>

#include "catalogs/forms/NumberBox.h"
#include "payroll/forms/CajaImporte.h"
#include "payroll/forms/FrmDetalleDeduccion.h"
#include "payroll/forms/FrmDetallePercepcion.h"
#include "payroll/forms/FrmNomina.h"
#include "platform/Prompt.h"
#include "shell/IniciaProyectoImporte.h"
#include "shell/ModEstandarTexto.h"

using payroll::FormatoImporteGrid;
using platform::Decimal;

namespace {

const QString kTolvex = QStringLiteral("TOLVEXFAC");
// A total above this limit gets no amount in words; ActualizaTotales and ActualizaImporteLetra
// both clear the text instead.
const Decimal kLimiteLetra = Decimal::fromText(QStringLiteral("999999999.99"));

QString entero(long long n) { return QString::number(n); }

}  // namespace

// The selected row survives a refill, clamped to the new last row. For example, row 4 selected
// with 3 lines left ends on row 2. With no lines, the selection falls on the one empty row.
void FrmNomina::llenaGrid(QTableWidget* grid, const std::vector<QStringList>& filas) {
    const int actual = grid->currentRow();
    grid->clearContents();
    // A section without lines keeps one empty line under its header.
    grid->setRowCount(std::max<int>(1, int(filas.size())));
    for (int f = 0; f < int(filas.size()); ++f)
        for (int c = 0; c < filas[size_t(f)].size() && c < grid->columnCount(); ++c)
            grid->setItem(f, c, new QTableWidgetItem(filas[size_t(f)][c]));
    if (actual >= 0) grid->setCurrentCell(std::min(actual, grid->rowCount() - 1), 0);
    // Amounts are read whole: a column never shows less than its widest cell.
    for (int c = 0; c < grid->columnCount(); ++c) {
        // Hidden columns keep their width untouched.
        if (grid->isColumnHidden(c)) continue;
        const int ancho = grid->columnWidth(c);
        grid->resizeColumnToContents(c);
        // Columns only widen: resizing to contents can shrink a column, so the wider of the old
        // and new widths is kept.
        grid->setColumnWidth(c, std::max(ancho, grid->columnWidth(c)));
    }
}

// Rebuilds all seven grids from the capture's arrays in a fixed order, then the related grid, and
// only then the totals, so totals always follow the lines just drawn.
void FrmNomina::PintaPartidas() {
    std::vector<QStringList> filas;
    for (const auto& p : captura.ArregloPercepciones)
        filas.push_back({p.TIPO, p.CLAVE, p.CONCEPTO, FormatoImporteGrid(p.IMPORTEGRAVADO),
                         FormatoImporteGrid(p.IMPORTEEXENTO)});
    llenaGrid(MSFlexGridPercepciones, filas);
    filas.clear();
    for (const auto& d : captura.ArregloDeducciones)
        filas.push_back({d.TIPO, d.CLAVE, d.CONCEPTO, FormatoImporteGrid(d.IMPORTEGRAVADO),
                         d.IMPORTEEXENTO.toString()});
    llenaGrid(MSFlexGridDeducciones, filas);
    filas.clear();
    for (const auto& i : captura.ArregloIncapacidades)
        filas.push_back({entero(i.DIASINCAPACIDAD), i.TIPOINCAPACIDAD, i.DESCUENTO.toString()});
    llenaGrid(MSFlexGridIncapacidad, filas);
    filas.clear();
    for (const auto& h : captura.ArregloHorasExtra)
        filas.push_back({entero(h.DIAS), h.TIPOHORAS, entero(h.HORASEXTRA),
                         h.IMPORTEPAGADO.toString(),
                         h.PARTIDAPADRE ? entero(*h.PARTIDAPADRE) : QString()});
    llenaGrid(MSFlexGridHorasExtra, filas);
    filas.clear();
    for (const auto& o : captura.ArregloOtrosPagos)
        filas.push_back({o.TIPOOTROPAGO, o.CLAVE, o.CONCEPTO, FormatoImporteGrid(o.IMPORTE)});
    llenaGrid(MSFlexGridOtrosPagos, filas);
    filas.clear();
    for (const auto& s : captura.ArregloSubsidioCausado)
        filas.push_back({s.TIPOOTROPAGO, s.SUBSIDIOCAUSADO.toFixed(2)});
    llenaGrid(MSFlexGridSubCausado, filas);
    filas.clear();
    for (const auto& c : captura.ArregloCompensaciones)
        filas.push_back({c.TIPOOTROPAGO, FormatoImporteGrid(c.SALDOAFAVOR),
                         c.ANIO ? entero(*c.ANIO) : QString(),
                         FormatoImporteGrid(c.REMANENTESALFAV)});
    llenaGrid(MSFlexGridCSF, filas);
    pintaRelacionados();
    ActualizaTotales();
}

void FrmNomina::ActualizaTotales() {
    const auto& c = captura;
    // The figures the document will state: each line rounded to two, the totals their sums.
    const auto n = c.NominaEscrita();
    const auto valor = [](const std::optional<QString>& t) { return cfdi::ValorEscrito(t); };
    const auto& p = n.percepciones;
    const auto& d = n.deducciones;
    // A payroll without a perceptions section passes no value for both of its boxes.
    TDBTotalGravadoPercepciones->setValue(
        valor(p ? std::optional<QString>(p->TotalGravado) : std::nullopt));
    TDBTotalExentoPercepciones->setValue(
        valor(p ? std::optional<QString>(p->TotalExento) : std::nullopt));
    TDBNTotalPercepciones->setValue(valor(n.TotalPercepciones));
    // The deductions boxes labelled taxable and exempt show the withheld taxes and the other
    // deductions totals.
    TDBTotalGravadoDeducciones->setValue(valor(d ? d->TotalImpuestosRetenidos : std::nullopt));
    TDBTotalExentoDeducciones->setValue(valor(d ? d->TotalOtrasDeducciones : std::nullopt));
    TDBNTotalDeducciones->setValue(valor(n.TotalDeducciones));
    TDBTOPagos->setValue(valor(n.TotalOtrosPagos));
    // When there is no ISR deduction these three boxes keep what they showed before; only
    // CmdBorrarDeduccion resets them.
    if (const auto isr = c.DeduccionIsr()) {
        txtconceptoisr->setText(isr->CONCEPTO);
        TDBNImporteISR->setValue(isr->IMPORTEGRAVADO.rounded(2));
        txtMotDesctoDeducciones->setText(QStringLiteral("Deducciones nómina"));
    }
    tdbTotal->setValue(cfdi::ValorEscrito(cfdi::ImportesDeNomina(n).Total));
    // After a change of lines the currency word goes by the currency's first letter.
    const QString moneda = cmbTipoMoneda->currentText();
    QString palabra = QStringLiteral("PESOS");
    // The MXN test here is not trimmed, and the other codes are chosen by first letter only. For
    // example, "usd" gives USD, "EUR" gives EUROS, and any other code gives PESOS.
    if (moneda != QLatin1String("MXN")) {
        const QString inicial = moneda.trimmed().left(1).toUpper();
        if (inicial == QLatin1String("U"))
            palabra = QStringLiteral("USD");
        else if (inicial == QLatin1String("E"))
            palabra = QStringLiteral("EUROS");
    }
    // The words come from the total box's own number, which was just set above.
    if (tdbTotal->numero() > kLimiteLetra)
        txtImporteLetra->clear();
    else
        txtImporteLetra->setText(IniciaProyecto::ImporteConLetra(tdbTotal->numero(), palabra));
}

// Only the words are rebuilt here; totals are not recomputed. The codes must match exactly after
// trimming. Unlike ActualizaTotales, USD gives DOLARES, and any other code leaves the word empty.
void FrmNomina::ActualizaImporteLetra() {
    if (tdbTotal->numero() > kLimiteLetra) return txtImporteLetra->clear();
    const QString moneda = cmbTipoMoneda->currentText().trimmed();
    QString palabra;
    if (moneda == QLatin1String("MXN"))
        palabra = QStringLiteral("PESOS");
    else if (moneda == QLatin1String("USD"))
        palabra = QStringLiteral("DOLARES");
    else if (moneda == QLatin1String("EUR"))
        palabra = QStringLiteral("EUROS");
    txtImporteLetra->setText(IniciaProyecto::ImporteConLetra(tdbTotal->numero(), palabra));
}

// Like the flexible grid, a grid whose row the operator never chose has its first line selected.
int FrmNomina::seleccion(const QTableWidget* grid) { return std::max(0, grid->currentRow()); }

// The message shows when the section had at most one line before the action, so deleting the last
// line also reports the section as empty.
void FrmNomina::avisaVacio(int antes, const QString& mensaje, const QString& titulo) {
    if (antes <= 1) platform::prompt().message(mensaje, titulo, platform::Icon::Information);
}

// The yellow background is applied to the box's palette and is not reset here; focus moves to the
// box after the warning is closed.
void FrmNomina::rechaza(QWidget* caja, const QString& mensaje) {
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 128));
    caja->setPalette(p);
    platform::prompt().message(mensaje, QStringLiteral("VELSARIO"), platform::Icon::Warning);
    caja->setFocus();
}

// Perceptions.

void FrmNomina::CmdAgregarPercepcion_Click() {
    // Adds through a modal dialog that is deleted after it returns, as with other payments.
    captura.ModoOperacion = 1;
    auto* dialogo = new FrmDetallePercepcion(this, 1, 0);
    platform::prompt().showModal(dialogo);
    delete dialogo;
}

void FrmNomina::CmdModificarPercepcion_Click() {
    captura.ModoOperacion = 2;
    // Mode 2 is set even when there are no lines and the method returns early.
    if (captura.partidaPercepciones() < 1) return;
    const int r = seleccion(MSFlexGridPercepciones);
    if (r < 0 || r >= captura.partidaPercepciones()) return;
    const auto& p = captura.ArregloPercepciones[size_t(r)];
    valper = p.CLAVE;
    // For a stock line, PosAT records the line's position among matching lines via
    // PosicionEntreIguales before the dialog opens.
    if (valper == payroll::Claves::Acciones) PosAT = captura.PosicionEntreIguales(r);
    auto* dialogo = new FrmDetallePercepcion(this, 2, p.id);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->show();
}

// The order is fixed: indemnity boxes are cleared, then retirement boxes, then the deletion notice
// when any stock lines were removed, then the effect's own notice if it is not empty.
void FrmNomina::aplicaEfecto(const payroll::EfectoPercepcion& e) {
    if (e.limpiaIndemnizacion) LimpiaIndemnizacion();
    if (e.limpiaJubilacion) LimpiaJubilacion();
    if (e.accionesBorradas > 0)
        platform::prompt().message(QStringLiteral("Borrado Exitosamente"), kTolvex,
                                   platform::Icon::Information);
    if (!e.aviso.isEmpty())
        platform::prompt().message(e.aviso, kTolvex, platform::Icon::Information);
}

void FrmNomina::AgregaPercepcion(const payroll::PartidaPercepcion& p,
                                 const std::vector<payroll::PartidaAccionTitulo>& accionesAntes,
                                 const std::vector<payroll::PartidaAccionTitulo>& acciones) {
    // Both the earlier and the new stock lists go to the capture, which reconciles them.
    captura.AgregaPercepcion(p, accionesAntes, acciones);
    PintaPartidas();
}

bool FrmNomina::ModificaPercepcion(int id, const payroll::PartidaPercepcion& p,
                                   const std::vector<payroll::PartidaAccionTitulo>& accionesAntes,
                                   const std::vector<payroll::PartidaAccionTitulo>& acciones) {
    // Unlike other payments, a line deleted while the dialog was open makes this return false.
    if (captura.IndicePercepcion(id) < 0) {
        platform::prompt().message(
            QStringLiteral(
                "La percepción que se modificaba ya fue borrada; no se hizo ningún cambio."),
            kTolvex, platform::Icon::Warning);
        return false;
    }
    const auto efecto = captura.ModificaPercepcion(id, p, accionesAntes, acciones);
    PintaPartidas();
    // The effect is applied after the redraw, so cleared boxes and messages follow the updated
    // grids.
    if (efecto) aplicaEfecto(*efecto);
    return true;
}

void FrmNomina::CmdBorrarPercepcion_Click() {
    const int antes = captura.partidaPercepciones();
    const int r = seleccion(MSFlexGridPercepciones);
    payroll::EfectoPercepcion e;
    // When nothing is deleted, a default-constructed effect is still applied.
    if (antes >= 1 && r >= 0 && r < antes) e = captura.BorraPercepcion(r);
    PintaPartidas();
    aplicaEfecto(e);
    avisaVacio(antes, QStringLiteral("No existen Percepciones Agregadas"),
               QStringLiteral("TOLVEXFAC (validando partidaPercepciones)"));
}

void FrmNomina::LimpiaIndemnizacion() {
    // Every indemnity box is set to no value.
    for (auto* caja : cajasIndemnizacion) caja->setValue(std::nullopt);
}

void FrmNomina::LimpiaJubilacion() {
    // Every retirement box is set to no value.
    for (auto* caja : cajasJubilacion) caja->setValue(std::nullopt);
}

// Deductions.

void FrmNomina::CmdAgregarDeduccion_Click() {
    // Opens the deduction dialog modally in mode 1, then deletes it.
    captura.ModoOperacion = 1;
    auto* dialogo = new FrmDetalleDeduccion(this, 1, 0);
    platform::prompt().showModal(dialogo);
    delete dialogo;
}

void FrmNomina::CmdModificarDeduccion_Click() {
    captura.ModoOperacion = 2;
    if (captura.partidaDeducciones() < 1) return;
    const int r = seleccion(MSFlexGridDeducciones);
    if (r < 0 || r >= captura.partidaDeducciones()) return;
    // The dialog gets the line's id and deletes itself when closed.
    auto* dialogo = new FrmDetalleDeduccion(this, 2, captura.ArregloDeducciones[size_t(r)].id);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->show();
}

void FrmNomina::AgregaDeduccion(const payroll::PartidaDeduccion& d) {
    captura.AgregaDeduccion(d);
    PintaPartidas();
}

bool FrmNomina::ModificaDeduccion(int id, const payroll::PartidaDeduccion& d) {
    // A false result from the capture means the id is gone; the grids are then not redrawn.
    if (!captura.ModificaDeduccion(id, d)) {
        platform::prompt().message(
            QStringLiteral(
                "La deducción que se modificaba ya fue borrada; no se hizo ningún cambio."),
            kTolvex, platform::Icon::Warning);
        return false;
    }
    PintaPartidas();
    return true;
}

void FrmNomina::CmdBorrarDeduccion_Click() {
    const int antes = captura.partidaDeducciones();
    // Any current cell whose text equals the ISR key resets the ISR boxes before the row is
    // deleted. In an empty grid there is no current item, so nothing is reset.
    if (const auto* celda = MSFlexGridDeducciones->currentItem();
        celda && celda->text() == payroll::Claves::Isr) {
        txtconceptoisr->setText(QStringLiteral("ISR"));
        txtMotDesctoDeducciones->setText(QStringLiteral("Deducciones Nomina"));
        TDBNImporteISR->setValue(Decimal());
    }
    const int r = seleccion(MSFlexGridDeducciones);
    if (antes >= 1 && r >= 0) captura.BorraDeduccion(r);
    PintaPartidas();
    avisaVacio(antes, QStringLiteral("No existen Deducciones Agregadas"),
               QStringLiteral("TOLVEXFAC (validando partidaDeduccion)"));
}

// Incapacities.

void FrmNomina::CmdAgregarIncapacidad_Click() {
    const auto dias = TDBDiasIncapacidad->value();
    // Checks run days first, then discount; the first empty or non-positive box is highlighted and
    // focused, and nothing is added.
    if (!dias || *dias <= Decimal())
        return rechaza(TDBDiasIncapacidad,
                       QStringLiteral("Dias Incapacidad debe de ser Mayor a 0"));
    const auto descuento = TDBDescuentoIncapacidad->value();
    if (!descuento || *descuento <= Decimal())
        return rechaza(TDBDescuentoIncapacidad,
                       QStringLiteral("Descuento Incapacidad debe de ser Mayor a 0"));
    payroll::PartidaIncapacidad i;
    // Days keep only their integer part, so 2.5 becomes 2.
    i.DIASINCAPACIDAD = dias->integerPart();
    // The incapacity type stored is the numeric key taken from the combo's text.
    i.TIPOINCAPACIDAD = ModEstandar::ObtenClaveNumerica(CmbTipoIncapacidad->currentText());
    i.DESCUENTO = *descuento;
    captura.AgregaIncapacidad(i);
    PintaPartidas();
}

void FrmNomina::CmdBorrarIncapacidad_Click() {
    const int antes = captura.partidaIncapacidad();
    const int r = seleccion(MSFlexGridIncapacidad);
    if (antes >= 1 && r >= 0) captura.BorraIncapacidad(r);
    PintaPartidas();
    avisaVacio(antes, QStringLiteral("No existen Incapacidades Agregadas"),
               QStringLiteral("TOLVEXFAC (validando partidaIncapacidad)"));
}

// Overtime.

void FrmNomina::CmdAgregarHorasExtra_Click() {
    // Checks run in box order: days, type, hours, amount. The first failure stops the add.
    const auto dias = TDBDiasExtras->value();
    if (!dias || *dias <= Decimal())
        return rechaza(TDBDiasExtras,
                       QStringLiteral("Debe ingresar el Número de días en que el "
                                      "trabajador realizó horas extra en el periodo"));
    const QString tipo = CmbTipoHorasExtra->currentText().trimmed();
    // After trimming, the type must match one of these three texts exactly.
    if (tipo != QLatin1String("01 Dobles") && tipo != QLatin1String("02 Triples") &&
        tipo != QLatin1String("03 Simples"))
        return rechaza(CmbTipoHorasExtra,
                       QStringLiteral("Ingrese solo texto: 01 Dobles, 02 Triples o 03 Simples"));
    const auto horas = TDBHorasExtra->value();
    if (!horas || *horas <= Decimal())
        return rechaza(TDBHorasExtra,
                       QStringLiteral("El Numero de Horas Extra debe de ser Mayor a 0"));
    const auto monto = TDBImportePagadoHorasExtras->value();
    if (!monto || *monto <= Decimal())
        return rechaza(TDBImportePagadoHorasExtras,
                       QStringLiteral("Monto Horas Extra debe de ser Mayor a 0"));
    payroll::PartidaHorasExtra h;
    h.DIAS = dias->integerPart();
    h.TIPOHORAS = ModEstandar::ObtenClaveNumerica(tipo);
    // Hours keep only their integer part, while the amount keeps its decimals.
    h.HORASEXTRA = horas->integerPart();
    h.IMPORTEPAGADO = *monto;
    // Refused, what was typed stays in the boxes.
    if (const auto rechazo = captura.AgregaHorasExtra(h))
        return rechaza(control(rechazo->caja), rechazo->mensaje);
    PintaPartidas();
}

void FrmNomina::CmdBorrarHorasExtra_Click() {
    // Deletes the selected overtime row, then redraws and reports as the other sections do.
    const int antes = captura.partidaHorasExtra();
    const int r = seleccion(MSFlexGridHorasExtra);
    if (antes >= 1 && r >= 0) captura.BorraHorasExtra(r);
    PintaPartidas();
    avisaVacio(antes, QStringLiteral("No existen Horas Extras Agregadas"),
               QStringLiteral("TOLVEXFAC (validando partidaHorasExtra)"));
}

// Retirement options: exactly one frame shows, its boxes empty.

void FrmNomina::muestraFrameJubilacion(bool contado, bool mostrar) {
    // The lump-sum option uses Frame14 and the first retirement box; the partial option uses
    // Frame13 and the second and third boxes.
    QGroupBox* marco = contado ? Frame14 : Frame13;
    // The option's boxes are emptied whether the frame is being shown or hidden.
    if (contado)
        cajasJubilacion[0]->setValue(std::nullopt);
    else {
        cajasJubilacion[1]->setValue(std::nullopt);
        cajasJubilacion[2]->setValue(std::nullopt);
    }
    marco->setVisible(mostrar);
    QGroupBox* otro = contado ? Frame13 : Frame14;
    // Showing one frame hides the other if it is visible, which also empties its boxes. That inner
    // call passes false, so the recursion stops after one level.
    if (mostrar && !otro->isHidden()) muestraFrameJubilacion(!contado, false);
}

// The frame follows the radio button's checked state after the click.
void FrmNomina::OpContado_Click() { muestraFrameJubilacion(true, OpContado->isChecked()); }

// The partial frame follows the radio button's checked state after the click.
void FrmNomina::OpParcial_Click() { muestraFrameJubilacion(false, OpParcial->isChecked()); }
