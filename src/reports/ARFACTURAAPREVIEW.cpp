// The note preview's layout and events.
#include "reports/ARFACTURAAPREVIEW.h"

#include "printing/LayoutRecibo.h"

namespace reports {

namespace {

using platform::report::Align;
using platform::report::Control;
using platform::report::SectionType;
using printing::controles::fld;
using printing::controles::lbl;

// kMoneda prints with a dollar sign and kImporte without one. The subtotal and tax amounts use
// kMoneda, and the discount and the total use kImporte.
const QString kMoneda = QStringLiteral("$#,##0.00");
const QString kImporte = QStringLiteral("#,##0.00");

// What the footers of the later pages leave out.
const QStringList kSoloPrimeraPagina = {"Label34", "Label30", "lblLetra", "Label28",
                                        "Label23", "Label18", "Label19",  "Label20",
                                        "txtIva",  "Label5",  "Field18",  "Field17"};

}  // namespace

// Everything below the rows lives in the page footer, so every page repeats it, and its format
// event hides the first-page-only part from page 2 on. The report footer holds only the addenda.
ARFACTURAAPREVIEW::ARFACTURAAPREVIEW(platform::db::Connection& cn) : VistaPreviaDocumento(cn) {
    caption = QStringLiteral("Documento Electronico");
    marginLeft = marginRight = 400;
    printWidth = pageWidth - marginLeft - marginRight;
    construyeEncabezado(false);
    construyeTitulosYDetalle(false, 300);
    section(SectionType::Detail).format = [this](Report&) { Detail_Format(); };

    auto& pf = section(SectionType::PageFooter);
    pf.height = 4200;
    auto& x = pf.controls;
    // The page number is never printed. PageFooter_Format reads its text to tell page 1 from the
    // rest, so it must stay a PageNumber summary.
    Control numero = fld("Field20", 10800, 0, 600, "", 7, false, Align::Right, {}, 200);
    numero.summary = platform::report::Summary::PageNumber;
    numero.visible = false;
    x.push_back(numero);
    x.push_back(lbl("Label34", 0, 0, 10700,
                    "ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI", 8, true,
                    Align::Center, 220));
    x.push_back(lbl("Label28", 0, 260, 7800, " IMPORTE CON LETRA", 7, true, Align::Left, 200));
    x.push_back(lbl("lblLetra", 0, 460, 7800, "", 7, false, Align::Left, 400));
    x.push_back(lbl("Label36", 0, 900, 1100, "Comprobante", 7, true));
    x.push_back(fld("txtTipoComprobante", 1100, 900, 1500, "TipoComprobante", 7));
    x.push_back(lbl("Label37", 2700, 900, 800, "Moneda", 7, true));
    x.push_back(fld("txtMoneda", 3500, 900, 900, "MONEDA", 7));
    x.push_back(lbl("Label38", 4500, 900, 1000, "Tipo Cambio", 7, true));
    x.push_back(fld("txtTipoCambio", 5500, 900, 1000, "TipoCambio", 7));
    x.push_back(lbl("Label41", 0, 1120, 1300, "Método de pago:", 7, true));
    x.push_back(fld("txtMetodoPago", 1300, 1120, 3000, "MetodoPago", 7));
    x.push_back(lbl("Label42", 4400, 1120, 900, "Num. Cta.", 7, true));
    x.push_back(fld("txtNumCtaPag", 5300, 1120, 2500, "NumCtaPag", 7));
    // Fixed at 360 so that long observations end at 1700 and cannot grow into the caption at 1720
    // below.
    Control obs =
        fld("txtObservaciones", 0, 1340, 7800, "OBSERVACIONES", 7, false, Align::Left, {}, 360);
    obs.canGrow = false;
    x.push_back(obs);
    x.push_back(lbl("Label23", 0, 1720, 7800, "EL PAGO SE HARA EN UNA SOLA EXHIBICION", 7, true));
    // The totals.
    x.push_back(lbl("Label18", 8000, 260, 1400, "Subtotal:", 8, true, Align::Left, 220));
    // From page 2 on, the subtotal, the tax row, their captions and the Total caption are hidden.
    // The discount row and the total amount keep printing on every page.
    x.push_back(fld("Field18", 9400, 260, 2040, "subtotal", 8, false, Align::Right, kMoneda, 220));
    x.push_back(lbl("Label31", 8000, 500, 1400, "Descuento:", 8, true, Align::Left, 220));
    x.push_back(
        fld("Field21", 9400, 500, 2040, "descuento", 8, false, Align::Right, kImporte, 220));
    x.push_back(lbl("Label19", 8000, 740, 500, "IVA:", 8, true, Align::Left, 220));
    x.push_back(fld("txtIva", 8500, 740, 400, "PORCENTAJEIva", 8, false, Align::Right,
                    QStringLiteral("##0"), 220));
    x.push_back(lbl("Label5", 8900, 740, 200, "%", 8, true, Align::Left, 220));
    x.push_back(
        fld("Field17", 9400, 740, 2040, "totalimpuesto", 8, false, Align::Right, kMoneda, 220));
    x.push_back(lbl("Label20", 8000, 980, 1400, "Total:", 8, true, Align::Left, 220));
    x.push_back(fld("Field22", 9400, 980, 2040, "TOTAL", 8, true, Align::Right, kImporte, 220));
    // These are three captions at the same spot, kept hidden, and nothing in this file shows them.
    for (const auto& [nombre, texto] :
         {std::pair{"Label43", "SubTotal"}, {"Label44", "IVA"}, {"Label45", "USD"}}) {
        Control l = lbl(nombre, 8000, 1300, 1000, texto, 7);
        l.visible = false;
        x.push_back(l);
    }
    // The stamp.
    x.push_back(Control::image(QStringLiteral("imgCBB"), 0, 2000, 1800, 1800));
    // Each seal is a bold title with its text 190 below it, fixed in height. For example, Field9
    // spans 2190 to 2610, just above the next title at 2640, and Field16 ends at 3470 + 620 =
    // 4090, inside the 4200 footer.
    const auto sello = [&](const char* titulo, const char* nombreTitulo, const char* nombre,
                           const char* columna, int top, int alto) {
        x.push_back(lbl(nombreTitulo, 1900, top, 9540, titulo, 7, true));
        Control f = fld(nombre, 1900, top + 190, 9540, columna, 6, false, Align::Left, {}, alto);
        f.canGrow = false;
        x.push_back(f);
    };
    sello("SELLO DIGITAL DEL EMISOR", "Label30", "Field9", "SELLO", 2000, 420);
    sello("SELLO DIGITAL DEL SAT", "Label32", "Field10", "SELLOSAT", 2640, 420);
    sello("CADENA ORIGINAL DEL COMPLEMENTO DE CERTIFICACION", "Label35", "Field16", "CADENATIMBRE",
          3280, 620);
    pf.format = [this](Report&) { PageFooter_Format(); };

    // The break sits at the top so that a non-empty addenda starts a new page. Its text then ends
    // at 60 + 240 = 300, within the 360 footer.
    auto& rf = section(SectionType::ReportFooter);
    rf.height = 360;
    Control salto = Control::pageBreak(QStringLiteral("PageBreak1"), 0);
    salto.width = printWidth;
    rf.controls.push_back(salto);
    rf.controls.push_back(
        fld("Field19", 0, 60, printWidth, "ADDENDA", 8, false, Align::Left, {}, 240));
    rf.format = [this](Report&) { ReportFooter_Format(); };

    // Receives every control whose visibility, height or text the format events below change: the
    // first-page-only set (Label34 and lblLetra among them), plus the addenda's break and field.
    recuerdaDiseno(kSoloPrimeraPagina + QStringList{"PageBreak1", "Field19"});
}

// Tabla picks the header and line tables by index, followed by the four tables that all note kinds
// share; for example, Tabla 2 gives NOTASCARGO and DETNCARGO. The range check keeps the arrays
// from being read out of bounds.
QStringList ARFACTURAAPREVIEW::tablasBorrado() const {
    static const char* const kEncabezados[] = {"NOTASCRED", "NOTASCARGO", "NOTASDESC"};
    static const char* const kLineas[] = {"DETNCRED", "DETNCARGO", "DETNDESC"};
    if (Tabla < 1 || Tabla > 3) return {};
    return {QString::fromLatin1(kEncabezados[Tabla - 1]),
            QString::fromLatin1(kLineas[Tabla - 1]),
            QStringLiteral("DATOSELECTRONICA"),
            QStringLiteral("ADDENDA"),
            QStringLiteral("datosaduanales"),
            QStringLiteral("CADENAS")};
}

// Hiding the break and zeroing the addenda's height keeps the report footer from opening an empty
// page. LETRA is copied only where that column exists; otherwise lblLetra keeps its blank design
// text.
void ARFACTURAAPREVIEW::Detail_Format() {
    // A missing addenda column counts as an empty addenda.
    if (texto(QStringLiteral("ADDENDA")).isEmpty()) {
        control(QStringLiteral("PageBreak1"))->visible = false;
        Control* addenda = control(QStringLiteral("Field19"));
        addenda->visible = false;
        addenda->height = 0;
    }
    if (!falta(QStringLiteral("LETRA")))
        control(QStringLiteral("lblLetra"))->text = texto(QStringLiteral("LETRA"));
}

// ponQr runs on every page, ahead of the page-1 early return.
void ARFACTURAAPREVIEW::PageFooter_Format() {
    ponQr();
    // Field20's text is the page number as printed. On page 1 the notice is shown and nothing is
    // hidden.
    if (control(QStringLiteral("Field20"))->text == QStringLiteral("1")) {
        control(QStringLiteral("Label34"))->visible = true;
        return;
    }
    // On later pages the whole first-page-only set is hidden. This handler makes only Label34
    // visible again, and only on page 1.
    for (const QString& nombre : kSoloPrimeraPagina) control(nombre)->visible = false;
}

// PageBreak1 is still visible only when no row had an empty ADDENDA, since Detail_Format hides it
// and nothing in this file shows it again.
void ARFACTURAAPREVIEW::ReportFooter_Format() {
    // The addenda's page prints without the column titles.
    if (control(QStringLiteral("PageBreak1"))->visible)
        section(SectionType::PageHeader).visible = false;
}

}  // namespace reports
