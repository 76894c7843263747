// The invoice preview's layout and events.
#include "reports/ARFACTURAMODBPREVIEW.h"

#include <cmath>
#include <optional>

#include "platform/Decimal.h"
#include "printing/LayoutRecibo.h"

namespace reports {

namespace {

using platform::report::Align;
using platform::report::Control;
using platform::report::SectionType;
using printing::controles::fld;
using printing::controles::lbl;

// kRfcGenericos holds the two RFCs for which totalesRfcGenerico prints the subtotal, discount and
// tax as 0.00 when DESGLOCE is 0.
const QString kMoneda = QStringLiteral("$#,##0.00");
const QStringList kRfcGenericos = {QStringLiteral("XEXX010101000"),
                                   QStringLiteral("XAXX010101000")};

// Made visible again on the last page.
const QStringList kUltimaPagina = {"Label28", "lblLetra", "Label23", "Field9",
                                   "Label35", "Field16",  "Label18", "Label40",
                                   "Label19", "Label20",  "txtIva",  "Label5"};
// What the rows' formatting moves or hides in the totals column.
const QStringList kColumnaTotales = {"Label20", "Field28", "Label69",
                                     "Field31", "Label70", "Field32"};

}  // namespace

// Unlike the note preview, everything below the rows lives in the report footer. The totals,
// seals, addenda and promissory note therefore print once after the last row, and the page footer
// carries only the notice and "n / m".
ARFACTURAMODBPREVIEW::ARFACTURAMODBPREVIEW(platform::db::Connection& cn)
    : VistaPreviaDocumento(cn) {
    caption = QStringLiteral("Documento Electrónico");
    marginLeft = marginRight = 200;
    printWidth = pageWidth - marginLeft - marginRight;
    construyeEncabezado(true);
    // Sixteen rows fill the first page under the report header.
    construyeTitulosYDetalle(true, 520);
    section(SectionType::Detail).format = [this](Report&) { Detail_Format(); };

    auto& pf = section(SectionType::PageFooter);
    pf.height = 360;
    pf.controls.push_back(lbl("Label34", 0, 60, 9000,
                              "ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI", 8, true,
                              Align::Left, 220));
    // Field20 and Field24 print as "n / m". PageFooter_Format parses Field20's text as a number
    // and compares it with paginas.
    Control numero = fld("Field20", 10300, 60, 600, "", 8, false, Align::Right, {}, 220);
    numero.summary = platform::report::Summary::PageNumber;
    pf.controls.push_back(numero);
    pf.controls.push_back(lbl("Label64", 10900, 60, 240, "/", 8, false, Align::Center, 220));
    Control cuenta = fld("Field24", 11140, 60, 700, "", 8, false, Align::Left, {}, 220);
    cuenta.summary = platform::report::Summary::PageCount;
    pf.controls.push_back(cuenta);
    pf.format = [this](Report&) { PageFooter_Format(); };

    auto& rf = section(SectionType::ReportFooter);
    auto& x = rf.controls;
    x.push_back(lbl("Label28", 0, 0, 8300, " IMPORTE CON LETRA", 7, true, Align::Left, 200));
    // Fixed at 400 so that a long amount in words ends at 600 and cannot push down the row at 640.
    Control letra = lbl("lblLetra", 0, 200, 8300, "", 7, false, Align::Left, 400);
    letra.canGrow = false;
    x.push_back(letra);
    x.push_back(lbl("Label36", 0, 640, 1100, "Comprobante", 7, true));
    x.push_back(fld("txtTipoComprobante", 1100, 640, 1500, "TipoComprobante", 7));
    x.push_back(lbl("Label37", 2700, 640, 800, "Moneda", 7, true));
    x.push_back(fld("txtMoneda", 3500, 640, 900, "MONEDA", 7));
    x.push_back(lbl("Label38", 4500, 640, 1000, "Tipo Cambio", 7, true));
    x.push_back(fld("txtTipoCambio", 5500, 640, 1000, "TipoCambio", 7));
    x.push_back(lbl("Label41", 0, 860, 1300, "Método de pago:", 7, true));
    x.push_back(fld("txtMetodoPago", 1300, 860, 3000, "MetodoPago", 7));
    x.push_back(lbl("Label42", 4400, 860, 900, "Num. Cta.", 7, true));
    x.push_back(fld("txtNumCtaPag", 5300, 860, 3000, "NumCtaPag", 7));
    Control obs =
        fld("txtObservaciones", 0, 1080, 8300, "OBSERVACIONES", 7, false, Align::Left, {}, 360);
    obs.canGrow = false;
    x.push_back(obs);
    x.push_back(lbl("Label23", 0, 1460, 8300, "EL PAGO SE HARA EN UNA SOLA EXHIBICION", 7, true));
    // The totals column, each caption beside its amount.
    const auto total = [&](const char* nombreEtiqueta, const char* etiqueta, const char* nombre,
                           const char* columna, const QString& formato, int top) {
        // The caption sits at 8500 and is 1400 wide, so the amount starts right after it at 9900
        // and ends at 11840, the same right edge as the stamp string below.
        x.push_back(lbl(nombreEtiqueta, 8500, top, 1400, etiqueta, 8, true, Align::Left, 220));
        x.push_back(fld(nombre, 9900, top, 1940, columna, 8, false, Align::Right, formato, 220));
    };
    // Rows step roughly 240 to 270 down, from 270 to the total at 2100. Detail_Format moves the
    // total up to 1270 or 1620 when the lower rows do not apply.
    total("Label18", "SUBTOTAL:", "Field18", "subtotal", kMoneda, 270);
    total("Label40", "DESCUENTO:", "Field21", "descuento", QStringLiteral("$ #,##0.00"), 525);
    x.push_back(lbl("Label19", 8500, 780, 450, "IVA", 8, true, Align::Left, 220));
    x.push_back(fld("txtIva", 8950, 780, 400, "porcentajeiva", 8, true, Align::Right,
                    QStringLiteral("##0"), 220));
    x.push_back(lbl("Label5", 9350, 780, 300, "%:", 8, true, Align::Left, 220));
    x.push_back(
        fld("Field17", 9900, 780, 1940, "totalimpuesto", 8, false, Align::Right, kMoneda, 220));
    total("Label71", "RET. ISR:", "Field29", "RETISR", kMoneda, 1050);
    // Label68, Label69 and Label70 start with blank or placeholder captions. Detail_Format
    // overwrites them from DESCRIPRET1, DESCRIPRET2 and PORIEPS when those columns hold a value.
    total("Label68", "", "Field30", "RETENCION1", kMoneda, 1320);
    total("Label69", "", "Field31", "RETENCION2", kMoneda, 1590);
    total("Label70", "IEPS:", "Field32", "IEPS", kMoneda, 1830);
    total("Label20", "TOTAL:", "Field28", "total", kMoneda, 2100);
    control(QStringLiteral("Field28"))->bold = true;
    // The stamp.
    x.push_back(Control::image(QStringLiteral("imgCBB"), 0, 1760, 1700, 1700));
    // Each seal is a title with its text 190 below it, at a fixed height. Field9 runs 1950 to
    // 2350, under Label32 at 2360. Field16 is 10040 wide, so it ends at 1800 + 10040 = 11840, the
    // totals' right edge, and its text stops at 3150 + 420 = 3570, just above Field33 at 3580.
    const auto sello = [&](const char* titulo, const char* nombreTitulo, const char* nombre,
                           const char* columna, int top, int ancho, int alto) {
        x.push_back(lbl(nombreTitulo, 1800, top, ancho, titulo, 7, true));
        Control f = fld(nombre, 1800, top + 190, ancho, columna, 6, false, Align::Left, {}, alto);
        f.canGrow = false;
        x.push_back(f);
    };
    sello("SELLO DIGITAL DEL EMISOR", "Label30", "Field9", "SELLO", 1760, 6600, 400);
    sello("SELLO DIGITAL DEL SAT", "Label32", "Field10", "SELLOSAT", 2360, 6600, 400);
    sello("CADENA ORIGINAL DEL COMPLEMENTO DE CERTIFICACION", "Label35", "Field16", "CADENATIMBRE",
          2960, 10040, 420);
    x.push_back(fld("Field33", 1800, 3580, 6600, "", 6, false, Align::Left, {}, 200));
    // The break sits after the seals so that a non-empty addenda begins at the top of a new page,
    // with Field19 right under it at 3870.
    Control salto = Control::pageBreak(QStringLiteral("PageBreak1"), 3810);
    salto.width = printWidth;
    x.push_back(salto);
    x.push_back(fld("Field19", 0, 3870, printWidth, "ADDENDA", 8, false, Align::Left, {}, 240));
    // The promissory note; the opener fills its labels.
    const int p = 4120;
    x.push_back(Control::shape(QStringLiteral("Shape3"), 0, p, printWidth, 2580));
    x.push_back(lbl("Label46", 8600, p + 60, 1100, "BUENO POR", 8, true));
    x.push_back(lbl("LBLBUENOPOR", 9700, p + 60, 2040, "", 8, true, Align::Right));
    x.push_back(lbl("LBLLUGAR", 120, p + 60, 3500, "", 7));
    x.push_back(lbl("FECHAPAGA", 3700, p + 60, 2000, "", 7));
    x.push_back(lbl("Label47", 5750, p + 60, 300, "DE", 7));
    x.push_back(lbl("ANIPAGA", 6100, p + 60, 800, "", 7));
    x.push_back(lbl("Label48", 120, p + 300, 6000,
                    "DEBO (EMOS) Y PAGARE (MOS) INCONDICIONALMENTE A LA ORDEN DE ", 7));
    x.push_back(lbl("LBLEMISOR", 6100, p + 300, 5600, "", 7, true));
    x.push_back(lbl("Label50", 120, p + 500, 1300, "EN LA CIUDAD DE", 7));
    x.push_back(lbl("LBLCIUDAD", 1450, p + 500, 2400, "", 7));
    x.push_back(lbl("Label51", 3900, p + 500, 5800,
                    "O EN CUALQUIER OTRA QUE SE ME (NOS) REQUIERA EL PAGO, EL DIA", 7));
    x.push_back(lbl("LBLDIA", 9700, p + 500, 2000, "", 7));
    x.push_back(lbl("Label52", 120, p + 700, 1500, "LA CANTIDAD DE:", 7));
    x.push_back(lbl("LBLCANTIDAD", 1650, p + 700, 1800, "", 7, true));
    x.push_back(lbl("Label49", 3500, p + 700, 8200, "", 7));
    x.push_back(lbl("Label53", 120, p + 920, 11600,
                    "VALOR RECIBIDO  A MI (NUESTRA) ENTERA SATISFACCION, ESTE PAGARE ES MERCANTIL "
                    "Y SE ENCUENTRA "
                    "REGIDO POR LA LEY GENERAL DE TITULOS Y OPERACIONES",
                    6));
    x.push_back(lbl("Label54", 120, p + 1100, 11600,
                    "OPERACIONES DE CREDITO EN CASO DE NO SER PAGADA LA CANTIDAD ESTIPULADA EN EL "
                    "PAGARE EN LA FECHA "
                    "DE SU VENCIMIENTO ESTE",
                    6));
    x.push_back(lbl("Label55", 120, p + 1280, 5400,
                    "TITULO DE CREDITO CAUSARA INTERESES MORATORIOS A RAZON DEL ", 6));
    x.push_back(lbl("LBLPORINT", 5550, p + 1280, 800, "", 6));
    x.push_back(lbl("LBLPPLAZO", 6400, p + 1280, 2000, "", 6));
    x.push_back(lbl("Label56", 120, p + 1500, 900, "NOMBRE:", 7, true));
    x.push_back(lbl("LBLNOMBRE1", 1050, p + 1500, 3500, "", 7));
    x.push_back(lbl("LBLNOMBRE2", 4600, p + 1500, 3500, "", 7));
    x.push_back(lbl("Label57", 120, p + 1680, 900, "DOMICILIO:", 7, true));
    x.push_back(lbl("LBLDOMICILIO", 1050, p + 1680, 7000, "", 7));
    x.push_back(lbl("Label58", 120, p + 1860, 900, "COLONIA:", 7, true));
    x.push_back(lbl("LBLCOLONIA", 1050, p + 1860, 7000, "", 7));
    // Two signature blocks sit at x 600 and 6500, each 4800 wide. LineaFirma0 runs from 600 to
    // 5400 and LineaFirma1 from 6500 to 11300, both at p + 2340, under their ACEPTO captions.
    for (int i = 0; i < 2; ++i) {
        const int l = i == 0 ? 600 : 6500;
        const QString n = QString::number(i);
        x.push_back(lbl(i == 0 ? "Label59" : "Label60", l, p + 2120, 4800, "ACEPTO (AMOS)", 7, true,
                        Align::Center));
        x.push_back(
            Control::line(QStringLiteral("LineaFirma") + n, l, p + 2340, l + 4800, p + 2340));
    }
    x.push_back(lbl("Label61", 600, p + 2360, 4800,
                    "FIRMA DE LAS PERSONA FISICA O DE QUIEN FIRMA EN SU RUEGO O EN SU NOMBRE O DEL "
                    "REPRESENTANTE "
                    "LEGAL QUE SE OBLIGA",
                    5, false, Align::Center, 220));
    x.push_back(
        lbl("Label62", 6500, p + 2360, 4800, "F I R M A   A V A L", 6, false, Align::Center));
    x.push_back(lbl("LBLGARANTIA", 0, p + 2620, printWidth, "", 7));
    x.push_back(Control::image(QStringLiteral("IMGCUPON"), 0, p + 2820, 3000, 240));
    x.push_back(lbl("LBLSERVICIO", 3100, p + 2820, 4000, "", 7));
    x.push_back(Control::image(QStringLiteral("ImgPromocion"), 7200, p + 2820, 4640, 240));
    rf.height = p + 3060;
    rf.format = [this](Report&) { ReportFooter_Format(); };

    // Receives the controls the format events hide, move, show again or retitle: the last-page
    // set, the totals column that Detail_Format moves, Label30, the three amounts, and the
    // addenda's break and field.
    recuerdaDiseno(
        kUltimaPagina + kColumnaTotales +
        QStringList{"Label30", "Field18", "Field21", "Field17", "PageBreak1", "Field19"});
}

// Returns the same six tables whatever the rows hold.
QStringList ARFACTURAMODBPREVIEW::tablasBorrado() const {
    return {QStringLiteral("FACTURAS"), QStringLiteral("DETFAC"),
            QStringLiteral("CADENAS"),  QStringLiteral("DATOSELECTRONICA"),
            QStringLiteral("ADDENDA"),  QStringLiteral("datosaduanales")};
}

namespace {

// A row's number; nullopt for NULL, a missing column or a text that is not one.
std::optional<platform::Decimal> numero(const QVariant& v) {
    // The value is turned into text with no format pattern and trimmed, so the printed digits are
    // what gets parsed, whatever the column's type.
    return platform::Decimal::parse(platform::report::formatValue(v, {}).trimmed());
}

}  // namespace

void ARFACTURAMODBPREVIEW::Detail_Format() {
    // paginas is recomputed on every row from registros. PageFooter_Format treats the page whose
    // number equals paginas as the last one.
    paginas = registros > kRenglonesPorPagina ? std::ceil(registros / kRenglonesPorPagina) : 1;

    // A test on a column the rows lack counts as met; NULL counts 0.
    const auto cero = [&](const char* columna) {
        const auto n = numero(value(QString::fromLatin1(columna)));
        return falta(QString::fromLatin1(columna)) || !n || n->isZero();
    };
    const auto blancos = [&](std::initializer_list<const char*> nombres) {
        for (const char* n : nombres) control(QString::fromLatin1(n))->text.clear();
    };
    // Both tests blank the quantity, tax and amount fields, but only a zero price also blanks
    // txtPrecio. With CANTIDAD 0, PRECIO 5 and importe 0, only the second test holds, so the price
    // of 5 still prints.
    if (cero("CANTIDAD") && cero("PRECIO"))
        blancos({"Field27", "txtPrecio", "FLDIMPUESTO", "Field25"});
    if (cero("CANTIDAD") && cero("importe")) blancos({"Field27", "FLDIMPUESTO", "Field25"});

    // Each caption is overwritten only when its column exists and is not NULL. Otherwise the
    // control keeps the text it already has, such as "DESCUENTO:" or "IEPS:" from the design.
    for (const auto& [nombre, columna] : {std::pair{"Label68", "DESCRIPRET1"},
                                          {"Label69", "DESCRIPRET2"},
                                          {"Label40", "DESCRIPDESCUENTO"},
                                          {"lblLetra", "LETRA"},
                                          {"Label70", "PORIEPS"}}) {
        const QVariant v = value(QString::fromLatin1(columna));
        if (!falta(QString::fromLatin1(columna)) && !v.isNull())
            control(QString::fromLatin1(nombre))->text = v.toString();
    }

    const QString ret2 = texto(QStringLiteral("DESCRIPRET2"));
    const bool faltaAlguna = falta(QStringLiteral("DESCRIPRET2")) ||
                             falta(QStringLiteral("RETENCION2")) || falta(QStringLiteral("IEPS"));
    const auto ieps = numero(value(QStringLiteral("IEPS")));
    const auto pasaTotal = [&](int top) {
        control(QStringLiteral("Label20"))->top = top;
        control(QStringLiteral("Field28"))->top = top;
    };
    // When no second retention and no IEPS apply, the total moves up to 1270 and both lower rows
    // are hidden. When a column is missing, both tests hold and run in order, so the rows end up
    // hidden and the total ends at 1620.
    if (faltaAlguna || ((ret2 == QStringLiteral("Otras Retenciones") || ret2.isEmpty()) &&
                        cero("RETENCION2") && (!ieps || ieps->isZero()))) {
        pasaTotal(1270);
        for (const char* n : {"Label69", "Field31", "Label70", "Field32"})
            control(QString::fromLatin1(n))->visible = false;
    }
    // With a positive IEPS but no second retention, the total goes to 1620 and the rows stay
    // visible. If neither test holds, this method leaves the total's top as it is.
    if (faltaAlguna || ((ret2 == QStringLiteral("Otras Retenciones") || ret2.isEmpty()) &&
                        cero("RETENCION2") && ieps && *ieps > platform::Decimal())) {
        pasaTotal(1620);
    }

    // The addenda starts a page of its own; without one the run goes on without a break.
    Control* salto = control(QStringLiteral("PageBreak1"));
    Control* addenda = control(QStringLiteral("Field19"));
    if (texto(QStringLiteral("ADDENDA")).isEmpty()) {
        salto->visible = false;
        addenda->visible = false;
        addenda->height = 0;
    } else {
        salto->visible = true;
    }
    // Label49, on the amount line of the promissory note, gets the amount in words only while
    // ANIPAGA is visible and the LETRA column exists.
    if (control(QStringLiteral("ANIPAGA"))->visible && !falta(QStringLiteral("LETRA")))
        control(QStringLiteral("Label49"))->text = texto(QStringLiteral("LETRA"));
}

void ARFACTURAMODBPREVIEW::PageFooter_Format() {
    const double n = control(QStringLiteral("Field20"))->text.toDouble();
    // On the last page, the last-page set is shown again, the generic-RFC zeroing is applied and
    // the three amounts are shown. Before the last page only Label30 is hidden, and pages past
    // paginas are left alone.
    if (n == paginas) {
        for (const QString& nombre : kUltimaPagina) control(nombre)->visible = true;
        totalesRfcGenerico();
        for (const char* nombre : {"Field18", "Field21", "Field17"})
            control(QString::fromLatin1(nombre))->visible = true;
    } else if (n < paginas) {
        control(QStringLiteral("Label30"))->visible = false;
    }
}

// Overwrites the formatted amounts with the literal 0.00, without the dollar sign, only when
// txtRFC's text equals one of kRfcGenericos and DESGLOCE is 0. Otherwise it returns without
// changing anything.
void ARFACTURAMODBPREVIEW::totalesRfcGenerico() {
    if (!kRfcGenericos.contains(control(QStringLiteral("txtRFC"))->text) || DESGLOCE != 0) return;
    for (const char* nombre : {"Field18", "Field21", "Field17"})
        control(QString::fromLatin1(nombre))->text = QStringLiteral("0.00");
}

void ARFACTURAMODBPREVIEW::ReportFooter_Format() {
    // ponQr runs as the report footer formats, once, rather than on each page as in the note
    // preview.
    ponQr();
    // The totals print once, on the document's last page, where the generic RFC hides them.
    totalesRfcGenerico();
    // The addenda's page and those after it print without the column titles.
    if (control(QStringLiteral("PageBreak1"))->visible)
        section(SectionType::PageHeader).visible = false;
}

}  // namespace reports
