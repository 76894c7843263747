// The accounting voucher layouts.
#include "reports/PolizasReporte.h"

#include "platform/NumberFormat.h"
#include "platform/Prompt.h"

namespace reports {

namespace {

using platform::report::Align;
using platform::report::Control;
using platform::report::SectionType;

// Totals carry the currency sign, while detail lines use "#,##0.00" without it.
const QString kMoneda = QStringLiteral("$#,##0.00");

// A null amount adds a default-constructed `Decimal` instead of being parsed.
platform::Decimal importe(const QVariant& v) {
    return v.isNull() ? platform::Decimal() : platform::Decimal::fromText(v.toString());
}

// Field5 and Field6 sit under the CARGO (5000) and ABONO (6800) columns. The footer's format fills
// them from the running sums.
void totales(platform::report::Section& s) {
    s.height = 600;
    s.controls.push_back(Control::label(QStringLiteral("LblTotalPoliza"), 360, 120, 2500, 240,
                                        QStringLiteral("TOTAL POLIZA"), 9, true));
    s.controls.push_back(Control::field(QStringLiteral("Field5"), 5000, 120, 1600, 240, QString(),
                                        9, true, Align::Right));
    s.controls.push_back(Control::field(QStringLiteral("Field6"), 6800, 120, 1600, 240, QString(),
                                        9, true, Align::Right));
    s.controls.push_back(Control::line(QStringLiteral("LineaTotal"), 5000, 60, 8400, 60));
}

}  // namespace

// Without a group, the date is a field in the page header and the totals go in the report footer.
rpPoliza::rpPoliza() : rpPoliza(false) {}

rpPoliza::rpPoliza(bool grupo) {
    caption = QStringLiteral("POLIZA");
    construye(grupo);
}

void rpPoliza::construye(bool grupo) {
    auto& ph = section(SectionType::PageHeader);
    ph.height = 1300;
    ph.controls.push_back(Control::label(QStringLiteral("Label1"), 0, 0, 9360, 330, QString(), 14,
                                         true, Align::Center));
    ph.controls.push_back(Control::label(QStringLiteral("Label2"), 0, 360, 9360, 270, QString(), 10,
                                         false, Align::Center));
    // In grouped mode the date label Label3 is filled by the group header. That also keeps the
    // name Field7 free for the group header's series field.
    if (grupo) {
        ph.controls.push_back(Control::label(QStringLiteral("Label3"), 0, 660, 9360, 240, QString(),
                                             9, false, Align::Right));
    } else {
        Control fecha = Control::field(QStringLiteral("Field7"), 6000, 660, 3360, 240, QString(), 9,
                                       false, Align::Right);
        fecha.format = QStringLiteral("dd/mm/yyyy hh:nn:ss");
        ph.controls.push_back(fecha);
    }
    ph.controls.push_back(Control::label(QStringLiteral("LblConcepto"), 360, 1000, 4500, 240,
                                         QStringLiteral("CONCEPTO"), 9, true));
    ph.controls.push_back(Control::label(QStringLiteral("LblCargo"), 5000, 1000, 1600, 240,
                                         QStringLiteral("CARGO"), 9, true, Align::Right));
    ph.controls.push_back(Control::label(QStringLiteral("LblAbono"), 6800, 1000, 1600, 240,
                                         QStringLiteral("ABONO"), 9, true, Align::Right));
    ph.controls.push_back(Control::line(QStringLiteral("LineaTitulos"), 360, 1270, 8400, 1270));

    auto& det = section(SectionType::Detail);
    det.height = 260;
    det.controls.push_back(
        Control::field(QStringLiteral("Field1"), 360, 0, 4500, 240, QStringLiteral("campo"), 9));
    det.controls.push_back(Control::field(QStringLiteral("Field2"), 5000, 0, 1600, 240,
                                          QStringLiteral("cargo"), 9, false, Align::Right,
                                          QStringLiteral("#,##0.00")));
    det.controls.push_back(Control::field(QStringLiteral("Field3"), 6800, 0, 1600, 240,
                                          QStringLiteral("abono"), 9, false, Align::Right,
                                          QStringLiteral("#,##0.00")));
    // This field is hidden and only drives the concept's indentation.
    Control tipo =
        Control::field(QStringLiteral("Field4"), 8500, 0, 500, 240, QStringLiteral("tipo"), 9);
    tipo.visible = false;
    det.controls.push_back(tipo);
    // The detail format runs once per row. The left edge is set on every row, because the same
    // control is reused, and the cargo and abono sums grow by each row's amounts.
    det.format = [this](Report&) {
        // Lines of kind 1 at the concept's left edge, the others indented.
        control(QStringLiteral("Field1"))->left =
            value(QStringLiteral("tipo")).toInt() == 1 ? 360 : 1200;
        cargo_ += importe(value(QStringLiteral("cargo")));
        abono_ += importe(value(QStringLiteral("abono")));
    };

    auto& pf = section(SectionType::PageFooter);
    pf.height = 300;
    pf.controls.push_back(Control::label(QStringLiteral("Label8"), 0, 30, 9360, 240, QString(), 8,
                                         false, Align::Center));

    auto& pie = section(grupo ? SectionType::GroupFooter : SectionType::ReportFooter);
    totales(pie);
    // The footer shows whatever has been summed since the last reset: the whole report, or one
    // group.
    pie.format = [this](Report&) {
        control(QStringLiteral("Field5"))->text = platform::formatNumber(cargo_, kMoneda);
        control(QStringLiteral("Field6"))->text = platform::formatNumber(abono_, kMoneda);
    };
    // The totals are reset at the start of each run. An empty data set only prompts, and the
    // report still runs.
    onReportStart = [this](Report&) {
        cargo_ = abono_ = {};
        if (data.rows.empty())
            platform::prompt().message(QStringLiteral("No existe información"),
                                       QStringLiteral("TOLVEXFAC"), platform::Icon::Information);
    };
}

rpPolizagral::rpPolizagral() : rpPoliza(true) {
    caption = QStringLiteral("POLIZAS");
    // Rows are grouped by serie, so each group is one document's voucher.
    groupField = QStringLiteral("serie");
    auto& gh = section(SectionType::GroupHeader);
    // The zero-height, invisible header exists only to carry SERIE and FECHA into the page labels.
    gh.height = 0;
    Control serie =
        Control::field(QStringLiteral("Field7"), 0, 0, 2000, 0, QStringLiteral("SERIE"), 8);
    serie.visible = false;
    Control fecha =
        Control::field(QStringLiteral("Field8"), 2000, 0, 2000, 0, QStringLiteral("FECHA"), 8);
    fecha.format = QStringLiteral("dd/mm/yyyy hh:nn");
    fecha.visible = false;
    gh.controls.push_back(serie);
    gh.controls.push_back(fecha);
    // Each document's voucher totals its own lines and ends its page.
    gh.format = [this](Report&) {
        const QString clave = control(QStringLiteral("Field7"))->text;
        control(QStringLiteral("Label1"))->text = QStringLiteral("POLIZA FOLIO ") + clave;
        control(QStringLiteral("Label3"))->text = control(QStringLiteral("Field8"))->text;
        control(QStringLiteral("Label8"))->text = QStringLiteral("POLIZA DE DOCUMENTO ") + clave;
        // Resetting here makes each group footer total only its own document's lines.
        cargo_ = abono_ = {};
    };
    // Each document's voucher ends its page, so the next one starts on a fresh page.
    section(SectionType::GroupFooter).newPageAfter = true;
}

}  // namespace reports
