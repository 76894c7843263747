// The CFDI 3.3 payroll receipt layout.
#include "printing/ARPDFNOMINA.h"

namespace printing {

using platform::report::Align;
using platform::report::Control;
using platform::report::Report;
using platform::report::Section;
using platform::report::SectionType;
using platform::report::Summary;

using namespace controles;

ARPDFNOMINA::ARPDFNOMINA(platform::db::Connection& cn, bool cliente) : LayoutRecibo(cn) {
    caption = QStringLiteral("Documento Electrónico");
    // Margins are in twips, 1440 to the inch: 200 at the sides is about a seventh of an inch, and
    // 600 above and below is about 0.42 inch.
    marginLeft = marginRight = 200;
    marginTop = marginBottom = 600;
    // `cliente` goes only to construye and is not stored here, so one layout object prints one
    // variant for its whole life.
    construye(cliente);
}

void ARPDFNOMINA::construye(bool cliente) {
    constexpr double kTitulo = 8.5;  // captions of the heading, payment and stamp data

    Section& rh = section(SectionType::ReportHeader);
    // Fixed at 6015 twips, enough for the lowest header controls: the list headings at 5775 are
    // 210 high and end at 5985. A control placed lower needs this raised.
    rh.height = 6015;
    auto& c = rh.controls;
    // The logo box is 2340 by 1440 twips, and no picture is given to it in this file.
    c.push_back(Control::image(QStringLiteral("Image2"), 135, 30, 2340, 1440));
    // Both title bands end at 975 twips. The customer's starts at 240 and is 735 high (240 + 735),
    // and the standard one starts at 495 and is 480 high (495 + 480). Each title label is inset 60
    // twips from the band's left edge at 8700.
    if (cliente) {
        banda(rh, "Label6", 8700, 240, 2985, 735, nullptr);
        // The band gets no caption (nullptr). The white label pushed right after it carries the
        // title: 555 twips high for the longer customer text, against 270 for the standard one.
        Control t = lbl("Label6", 8760, 330, 2865, "ANTICIPO A CUENTA DE UTILIDADES", 12, true,
                        Align::Center, 555);
        t.foreColor = Qt::white;
        c.push_back(t);
    } else {
        banda(rh, "Label6", 8700, 495, 2985, 480, nullptr);
        Control t =
            lbl("Label6", 8760, 570, 2865, "RECIBO DE NÓMINA", 12, true, Align::Center, 270);
        t.foreColor = Qt::white;
        c.push_back(t);
        // Only the standard layout gets the version row at 1300; the customer's header leaves that
        // row empty.
        c.push_back(
            lbl("lblVersion", 9045, 1300, 1080, "Versión:", kTitulo, true, Align::Left, 200));
        c.push_back(fld("txtVersion", 10155, 1300, 1500, ""));
    }
    c.push_back(
        lbl("lblRegimen", 135, 1500, 1320, "Regimen fiscal:", kTitulo, true, Align::Left, 200));
    c.push_back(fld("txtRegimen", 1470, 1500, 7500, ""));
    // The customer's caption is right-aligned in 1080 twips and ends at 10125 (9045 + 1080), 30
    // short of the value at 10155. The standard caption is left-aligned in 1100.
    if (cliente)
        c.push_back(lbl("lblTiNomi", 9045, 1500, 1080, "Tipo:", kTitulo, true, Align::Right, 200));
    else
        c.push_back(
            lbl("lblTiNomi", 9045, 1500, 1100, "Tipo Nomina:", kTitulo, true, Align::Left, 200));
    // No event in this file rewrites this field, so the payroll type is printed without any
    // translation.
    c.push_back(fld("txtTiNomi", 10155, 1500, 1500, ""));
    c.push_back(lbl("lblExpedido", 135, 1695, 1800, "Lugar de Expedicion:", kTitulo, true,
                    Align::Left, 200));
    c.push_back(fld("txtExpedidoEn", 1935, 1695, 3000, "LUGAREXPEDICION"));
    c.push_back(
        lbl("lblUsoCFDI", 4995, 1680, 1200, "Uso del CFDI:", kTitulo, true, Align::Left, 200));
    // The use row sits at 1680, 15 twips above the place row at 1695. It fits between the place
    // field ending at 4935 and the date caption at 8880, since 6195 + 2650 = 8845.
    c.push_back(fld("txtUsoCFDI", 6195, 1680, 2650, "USOCFDI"));
    c.push_back(
        lbl("lblFecha", 8880, 1680, 1270, "Fecha Emisión", kTitulo, true, Align::Left, 200));
    // The display format is handed over as written; the field runs from 10155 to 11705.
    c.push_back(fld("Field11", 10155, 1680, 1550, "FECHA", 7, false, Align::Left,
                    QStringLiteral("yyyy-mm-ddThh:mm:ss")));

    // Issuer: the printing routine fills the five lines.
    caja(rh, "shpEmpresa", 120, 2010, 5700, 1755);
    // The band starts 105 twips above the box at 2010, so its 210-twip height ends 105 twips
    // inside the box.
    banda(rh, "lblEmpresa", 120, 1905, 5700, 210, "Empresa");
    // The five issuer lines run from 2205 to 3725 (3525 + 200), inside the box that ends at 3765
    // (2010 + 1755). The first line is 9-point bold and 430 twips high.
    c.push_back(lbl("Label15", 195, 2205, 5595, "", 9, true, Align::Left, 430));
    c.push_back(lbl("Label39", 195, 2640, 5595, "", 7, true));
    c.push_back(lbl("Label16", 195, 2985, 5595, "", 7));
    c.push_back(lbl("Label17", 195, 3330, 5595, "", 7));
    c.push_back(lbl("Label33", 195, 3525, 5595, "", 8, true, Align::Left, 200));

    // Worker.
    caja(rh, "shpTrabajador", 5985, 1980, 5685, 1800);
    // The box spans 1980 to 3780 (1980 + 1800), and the last worker row, the RFC at 3585, falls
    // inside it.
    banda(rh, "lblTrabajador", 5985, 1920, 5685, 210, "Datos Personales del Trabajador");
    // Captions are 840 wide from 6075, so each value starts at 6915 (6075 + 840). Name and address
    // get 330 twips of height each, and the later rows step 165 from 2925.
    c.push_back(lbl("lblNombre", 6075, 2235, 840, "NOMBRE:", 7, true));
    c.push_back(fld("txtNombre", 6915, 2235, 4700, "NOMBRE", 7, false, Align::Left, {}, 330));
    c.push_back(lbl("lblDireccion", 6075, 2580, 840, "DIRECCION:", 7, true));
    c.push_back(fld("txtDireccion", 6915, 2580, 4700, "DIRECCION", 7, false, Align::Left, {}, 330));
    c.push_back(lbl("lblColonia", 6075, 2925, 840, "COLONIA:", 7, true));
    c.push_back(fld("txtColonia", 6915, 2925, 4700, "COLONIA"));
    c.push_back(lbl("lblCiudad", 6075, 3090, 840, "CIUDAD:", 7, true));
    c.push_back(fld("txtCiudad", 6915, 3090, 4700, "CIUDAD"));
    // The borough field has no caption and takes the row between city (3090) and postal code
    // (3420).
    c.push_back(fld("txtDelegacion", 6915, 3255, 4700, "DELEGACION"));
    c.push_back(lbl("lblCP", 6075, 3420, 840, "C.P.:", 7, true));
    // Postal code, state and country share row 3420. The code ends at 7890 (6915 + 975), 30 before
    // the state at 7920, and the state ends at 9370, just before the country caption at 9405.
    c.push_back(fld("txtCP", 6915, 3420, 975, "CP"));
    c.push_back(fld("txtEstado", 7920, 3420, 1450, "ESTADO"));
    c.push_back(lbl("lblPais", 9405, 3420, 600, "PAIS:", 7, true));
    c.push_back(fld("txtPais", 10020, 3420, 1600, "PAIS"));
    c.push_back(lbl("lblRfc", 6075, 3585, 840, "RFC:", 7, true));
    c.push_back(fld("txtRFC", 6915, 3585, 4700, "RFC"));

    // Labour data.
    caja(rh, "shpLaborales", 120, 3855, 11580, 1890);
    // The band at 3810 starts 45 twips above the box at 3855, and the box ends at 5745 (3855 +
    // 1890).
    banda(rh, "lblLaborales", 120, 3810, 11580, 210, "Datos Laborales del Trabajador");
    // A caption and value pair holds: its row; a UTF-8 caption; the column that feeds the value
    // and names both controls; the caption's and value's left edges; the value width; whether the
    // caption is bold; and an optional number format.
    struct Par {
        int top;
        const char* caption;
        const char* column;
        int capLeft, valLeft, valWidth;
        bool bold;
        QString format;
    };
    // Copied into a QString so the numeric rows can fill their format member; the other rows leave
    // it empty.
    const QString numero = kNumeroSimple;
    // Rows step 165 twips, from 4050 down to 5535. Pairs sharing a top share a row, with left
    // captions at 240 and right ones at 6165. The customer variant changes only the
    // employee-number caption.
    const Par pares[] = {
        {4050, "Registro Patronal", "REGISTROPATRONAL", 240, 1755, 4300, false, {}},
        {4050, "Banco", "BANCO", 6165, 7680, 3900, false, {}},
        {4215, cliente ? "Núm." : "Num Empleado", "NUMEMPLEADO", 240, 1755, 1150, false, {}},
        {4215, "Ent. Fed. del Servicio:", "CLAVEENTFED", 2955, 4440, 1600, false, {}},
        {4215, "FechaInicioRelLaboral", "FECHAINICIORELLABORAL", 6165, 7680, 3900, false, {}},
        {4380, "CURP:", "CURP", 240, 1755, 4300, true, {}},
        {4380, "Antigüedad", "ANTIGUEDAD", 6165, 7680, 3900, false, {}},
        {4545, "TipoRegimen", "TIPOREGIMEN", 240, 1755, 4300, false, {}},
        {4545, "Puesto", "PUESTO", 6165, 7680, 3900, false, {}},
        {4710, "Num Seguridad Social", "NUMSEGURIDADSOCIAL", 240, 1755, 4300, false, {}},
        {4710, "TipoContrato", "TIPOCONTRATO", 6165, 7680, 3900, false, {}},
        {4875, "FechaPago", "FECHAPAGO", 240, 1755, 4300, false, {}},
        {4875, "TipoJornada", "TIPOJORNADA", 6165, 7680, 1600, false, {}},
        {4875, "Sindicalizado", "SINDICALIZADO", 9315, 10335, 1300, false, {}},
        {5040, "Fecha Inicial Pago", "FECHAINICIALPAGO", 240, 1755, 1050, true, {}},
        {5040, "Fecha Final Pago", "FECHAFINALPAGO", 2865, 4290, 1600, true, {}},
        {5040, "PeriodicidadPago", "PERIODICIDADPAGO", 6165, 7680, 1300, false, {}},
        {5040, "RFC Labora:", "RFCLABORA", 9015, 9900, 1750, false, {}},
        {5205, "Num Dias Pagados", "NUMDIASPAGADOS", 240, 1755, 4300, true, numero},
        {5205, "SalarioBaseCotApor", "SALARIOBASECOTAPOR", 6165, 7680, 1400, false, numero},
        {5205, "Porcentaje Tiempo", "PORCENTAJETIEMPO", 9120, 10515, 1150, false, numero},
        {5370, "Departamento", "DEPARTAMENTO", 240, 1755, 4300, true, {}},
        {5370, "RiesgoPuesto", "RIESGOPUESTO", 6165, 7680, 3900, false, {}},
        {5535, "CLABE", "CLABE", 240, 1755, 4300, false, {}},
        {5535, "SalarioDiarioIntegrado", "SALARIODIARIOINTEGRADO", 6165, 7680, 3900, false, numero},
    };
    for (const Par& p : pares) {
        // The column builds both names. For example, REGISTROPATRONAL gives lblREGISTROPATRONAL
        // and txtREGISTROPATRONAL, and it is also the field's bound column.
        const QString col = QString::fromLatin1(p.column);
        // Each caption stops 30 twips short of its value: 1755 - 240 - 30 = 1485 in the left
        // column, and 4440 - 2955 - 30 = 1455 for the federal entity.
        c.push_back(Control::label(QStringLiteral("lbl") + col, p.capLeft, p.top,
                                   p.valLeft - p.capLeft - 30, kLinea7,
                                   QString::fromUtf8(p.caption), 7, p.bold));
        c.push_back(Control::field(QStringLiteral("txt") + col, p.valLeft, p.top, p.valWidth,
                                   kLinea7, col, 7, false, Align::Left, p.format));
        c.back().canGrow = false;  // a long text stays in its row
    }
    // Headings of the three lists of the detail band.
    banda(rh, "lblPercepciones", 105, 5775, 3645, 210, "P  E  R  C  E  P  C  I  O  N  E  S");
    // Each heading sits at the left edge of the detail subreport below it (105, 4005 and 8025) and
    // ends at 5985, inside the header's 6015.
    banda(rh, "lblDeducciones", 4005, 5775, 3885, 210, "D  E  D  U  C  C  I  O  N  E  S");
    banda(rh, "lblOtrosPagos", 8025, 5775, 3600, 210, "O T R O S  P A G O S");

    // Perceptions, deductions and other payments side by side, once per row.
    Section& d = section(SectionType::Detail);
    // The three subreports start at top 45 and are 210 high, so they end at 255, inside this
    // 270-twip band.
    d.height = 270;
    // No source is given here (nullptr); d.format binds each subreport to its list when the detail
    // is formatted.
    d.controls.push_back(Control::sub(QStringLiteral("SubReport1"), 105, 45, 3675, 210, nullptr));
    d.controls.push_back(Control::sub(QStringLiteral("SubReport2"), 4005, 45, 3855, 210, nullptr));
    d.controls.push_back(Control::sub(QStringLiteral("SubReport3"), 8025, 45, 3630, 210, nullptr));

    // Every page.
    Section& pf = section(SectionType::PageFooter);
    // Every footer control sits at top 60 and is 220 high, so it ends at 280 inside the 330-twip
    // band.
    pf.height = 330;
    pf.controls.push_back(lbl("lblLeyenda", 120, 60, 9540,
                              "ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI", 8.5, true,
                              Align::Center, 220));
    // The page number ends at 10275 (9675 + 600), right-aligned against the slash at 10320. The
    // count starts at 10545 left-aligned, so the pair reads like "2 / 3".
    Control pagina = fld("txtPagina", 9675, 60, 600, "", 8.5, false, Align::Right, {}, 220);
    pagina.summary = Summary::PageNumber;
    pf.controls.push_back(pagina);
    pf.controls.push_back(lbl("lblDiagonal", 10320, 60, 150, "/", 8.5, false, Align::Left, 220));
    Control paginas = fld("txtPaginas", 10545, 60, 600, "", 8.5, false, Align::Left, {}, 220);
    paginas.summary = Summary::PageCount;
    pf.controls.push_back(paginas);

    // The other lists, totals, amounts, stamp and seals.
    Section& rf = section(SectionType::ReportFooter);
    // The closing box ends at 7060 (2920 + 4140); the footer's height, 7080 or 7095 by variant,
    // stays below that.
    rf.height = cliente ? 7080 : 7095;
    auto& f = rf.controls;
    // Each entry holds the heading's left, top and width, its caption, the subreport name, and the
    // subreport's left, top and width. Headings are 210 high, and each subreport starts 240 to 270
    // twips below its heading's top.
    const std::tuple<int, int, int, const char*, const char*, int, int, int> listas[] = {
        {105, 75, 3675, "H O R A S  E X T R A", "SubReport4", 105, 330, 3675},
        {4005, 60, 3855, "I N C A P A C I D A D E S", "SubReport5", 4005, 330, 3855},
        {8025, 60, 3630, "S U B S I D I O  A L  E M P L E O", "SubReport6", 8025, 330, 3630},
        {105, 675, 3675, "A C C I O N E S  O  T I T U  L O S", "SubReport7", 105, 930, 3675},
        {4005, 675, 3855, "J U B I L A C I O N", "SubReport9", 4005, 930, 3930},
        {8025, 675, 3630, "C .  S A L D O  A  F A V O R", "SubReport8", 8025, 930, 3630},
        {105, 1200, 3630, "I N D E M N I Z AC I O N", "SubReport10", 105, 1440, 3630}};
    // Pre-increment numbers the headings lblLista1 to lblLista7, in table order.
    int n = 0;
    for (const auto& [hl, ht, hw, caption, sub, sl, st, sw] : listas) {
        // qPrintable's pointer lasts only until the end of this statement, which covers the call
        // to banda.
        banda(rf, qPrintable(QStringLiteral("lblLista%1").arg(++n)), hl, ht, hw, 210, caption);
        f.push_back(Control::sub(QString::fromLatin1(sub), sl, st, sw, 210, nullptr));
    }
    // SubReport11 spans 7650 twips, from 4005 to 11655, across the middle and right columns beside
    // the last list. rf.format binds it to the related-documents list.
    f.push_back(Control::sub(QStringLiteral("SubReport11"), 4005, 1230, 7650, 210, nullptr));

    // Totals: amounts keep the right edge of their 915-twip boxes, with room for millions.
    caja(rf, "shpTotales", 60, 1725, 11655, 1110);
    // Each row holds a top, a left caption and column, and an optional right pair; a null right
    // caption gives the row one pair only.
    const std::tuple<int, const char*, const char*, const char*, const char*> totales[] = {
        {1785, "TOTAL PERCEPCIONES:", "TOTALPERCEPCIONES",
         "TOTAL DEDUCCIONES:", "TOTALDEDUCCIONES"},
        {2055, "TOTAL EXENTO PERCEPCIONES:", "TOTALEXENTOPERCEPCIONES",
         "TOTAL OTRASDEDUCCIONES:", "TOTALOTRASDEDUCCIONES"},
        {2235, "TOTAL GRAVADO PERCEPCIONES:", "TOTALGRAVADOPERCEPCIONES",
         "TOTAL IMPUESTOS RETENIDOS:", "TOTALIMPRETENIDOS"},
        {2490, "TOTAL OTROS PAGOS:", "TOTALOTROSPAGOS", nullptr, nullptr}};
    // Every amount box is 1500 twips wide, and its left edge is found back from its right edge.
    constexpr int kImporte = 1500;
    for (const auto& [top, c1, f1, c2, f2] : totales) {
        // Rows with a right pair are bold: the first three are, and the other-payments row is not.
        const bool negritas = c2 != nullptr;
        // Right edges are 4980 + 915 = 5895 for paired rows and 4995 + 915 = 5910 for the last
        // row, so their boxes start at 4395 and 4410.
        const int derecha1 = (c2 ? 4980 : 4995) + 915;
        f.push_back(lbl(qPrintable(QStringLiteral("lbl") + QString::fromLatin1(f1)), 915, top, 2900,
                        c1, 7, negritas));
        f.push_back(fld(qPrintable(QStringLiteral("txt") + QString::fromLatin1(f1)),
                        derecha1 - kImporte, top, kImporte, f1, 7, negritas, Align::Right,
                        kMoneda));
        if (c2) {
            f.push_back(lbl(qPrintable(QStringLiteral("lbl") + QString::fromLatin1(f2)), 6690, top,
                            2900, c2, 7, true));
            // The right amounts start at 10755 + 915 - 1500 = 10170 and end at 11670, inside the
            // totals box that ends at 11715 (60 + 11655).
            f.push_back(fld(qPrintable(QStringLiteral("txt") + QString::fromLatin1(f2)),
                            10755 + 915 - kImporte, top, kImporte, f2, 7, true, Align::Right,
                            kMoneda));
        }
    }

    // Amount in words, payment, statement and signature, stamp data, seals and QR.
    f.push_back(Control::line(QStringLiteral("linPie"), 60, 2880, 11700, 2880));
    // The closing box runs from 2920 to 7060, 40 twips below the line at 2880.
    caja(rf, "shpPie", 45, 2920, 11685, 4140);
    // The leading space is part of the caption, which prints white on kGris.
    Control conLetra =
        lbl("lblConLetra", 90, 2955, 1900, " TOTAL CON LETRA", 8, true, Align::Left, 200);
    conLetra.backColor = kGris;
    conLetra.foreColor = Qt::white;
    f.push_back(conLetra);
    f.push_back(lbl("lblLetra", 135, 3165, 6855, "", 7, false, Align::Left, 315));
    // The net-pay caption ends at 10010, 40 twips before the amount at 10050.
    f.push_back(lbl("lblNeto", 8310, 3060, 1700, "NETO A PAGAR:", 8.5, true, Align::Right, 220));
    f.push_back(fld("txtTotal", 10050, 3060, 1600, "TOTAL", 8.5, true, Align::Right, kMoneda, 220));
    f.push_back(fld("txtObservaciones", 9030, 3360, 720, "OBSERVACIONES"));
    // The customer row has no document-type field. Its long caption takes 2745 twips and moves the
    // currency and exchange-rate pairs 675 to the right (3060 - 2385).
    if (cliente) {
        f.push_back(lbl("lblComprobante", 150, 3525, 2745,
                        "Comprobante Antpo. a cta. de utilidades", 7, true));
        f.push_back(lbl("lblMoneda", 3060, 3525, 680, "Moneda", 7, true));
        f.push_back(fld("txtMoneda", 3750, 3525, 1200, "MONEDA"));
        f.push_back(lbl("lblTipoCambio", 4965, 3525, 980, "Tipo Cambio", 7, true));
        f.push_back(fld("txtTipoCambio", 5955, 3525, 1000, "TIPOCAMBIO"));
    } else {
        f.push_back(lbl("lblComprobante", 150, 3525, 1000, "Comprobante", 7, true));
        f.push_back(fld("txtTipoDeComprobante", 1170, 3525, 1200, "TIPOCOMPROBANTE"));
        f.push_back(lbl("lblMoneda", 2385, 3525, 680, "Moneda", 7, true));
        f.push_back(fld("txtMoneda", 3075, 3525, 1200, "MONEDA"));
        f.push_back(lbl("lblTipoCambio", 4290, 3525, 980, "Tipo Cambio", 7, true));
        f.push_back(fld("txtTipoCambio", 5280, 3525, 1000, "TIPOCAMBIO"));
    }
    f.push_back(
        lbl("lblFormaPago", 150, 3720, 1275, "Forma de pago:", kTitulo, true, Align::Left, 200));
    // The caption reads payment form, while the field binds METODOPAGO.
    f.push_back(fld("txtMetodoPago", 1425, 3720, 5280, "METODOPAGO"));
    f.push_back(lbl("lblNumCta", 150, 3945, 945, "Num. Cta.", kTitulo, true, Align::Left, 200));
    f.push_back(
        fld("txtNumCtaPag", 1110, 3945, 6150, "NUMCTAPAG", 8.5, false, Align::Left, {}, 220));
    // The statement is 6-point bold, centred in 3345 by 795 twips, and ends at 4485, above the
    // signature line at 4770.
    f.push_back(lbl("LblRecibi", 8325, 3690, 3345,
                    cliente
                        ? "Recibí la cantidad indicada correspondiente al pago a cuenta de "
                          "utilidades según el art. 94 "
                          "fracc. II y la retención se efectúa de acuerdo a los artículos 96 y 97 "
                          "de la ley de ISR "
                          "vigentes."
                        : "Recibi de la Empresa Arriba Mencionada la Cantidad indicada que cubre a "
                          "la fecha del importe "
                          "de mi salario, tiempo extra, séptimo dia y todas las percepciones y "
                          "prestaciones a que "
                          "tengo derecho sin que se me adeude alguna cantidad por otro concepto.",
                    6, true, Align::Center, 795));
    // The signature line runs 1995 twips, from 9090 to 11085, with its caption just below at 4815.
    f.push_back(Control::line(QStringLiteral("linFirma"), 9090, 4770, 11085, 4770));
    f.push_back(lbl("lblFirma", 9180, 4815, 1815, cliente ? "Firma" : "Firma del Trabajador", 7,
                    true, Align::Center));
    f.push_back(
        lbl("lblFolioFiscal", 2055, 4470, 1080, "Folio Fiscal", kTitulo, true, Align::Left, 200));
    f.push_back(fld("txtUUID", 3150, 4470, 3600, "UUID", 7, true));
    f.push_back(lbl("lblCertificacion", 2055, 4680, 1140, "Certificación", kTitulo, true,
                    Align::Left, 200));
    f.push_back(fld("txtFechaTimbrado", 3210, 4680, 1850, "FECHATIMBRADO"));
    f.push_back(lbl("lblNoCertificado", 5085, 4680, 1260, "No. Certificado", kTitulo, true,
                    Align::Left, 200));
    f.push_back(fld("txtCertificado", 6360, 4680, 1900, "CERTIFICADO"));
    f.push_back(lbl("lblSerieCertSat", 2055, 4905, 1340, "Serie Cert. SAT", kTitulo, true,
                    Align::Left, 200));
    f.push_back(fld("txtCertificadoSat", 3405, 4905, 1650, "CERTIFICADOSAT"));
    f.push_back(
        lbl("lblFolioInterno", 5100, 4905, 1200, "Folio Interno", kTitulo, true, Align::Left, 200));
    f.push_back(fld("txtSerie", 6315, 4905, 650, "SERIE", 7, true, Align::Right));
    f.push_back(fld("txtFolio", 7020, 4905, 1200, "FOLIO"));
    // The QR square, 1845 twips a side, sits left of the stamp data that start at 2040. Smoothing
    // is off so its edges are not blended when scaled.
    Control qr = Control::image(QStringLiteral("imgCBB"), 150, 4710, 1845, 1845);
    qr.smooth = false;
    f.push_back(qr);
    f.push_back(lbl("lblSelloEmisor", 2040, 5130, 4000, "SELLO DIGITAL DEL EMISOR", 7, true));
    // Both seals print in 5-point type across 9660 twips, from 2040 to 11700, each 390 high.
    f.push_back(fld("txtSello", 2040, 5310, 9660, "SELLO", 5, false, Align::Left, {}, 390));
    f.push_back(lbl("lblSelloSat", 2040, 5745, 4000, "SELLO DIGITAL DEL SAT", 7, true));
    f.push_back(fld("txtSelloSat", 2040, 5925, 9660, "SELLOSAT", 5, false, Align::Left, {}, 390));
    f.push_back(lbl("lblCadena", 2055, 6330, 6000,
                    "CADENA ORIGINAL DEL COMPLEMENTO DE CERTIFICACION", 7, true));
    // The chain ends at 6900 (6540 + 360), inside the closing box that ends at 7060.
    f.push_back(
        fld("txtCadenaTimbre", 2055, 6540, 9660, "CADENATIMBRE", 5, false, Align::Left, {}, 360));

    // Events: keys print as stored; the Detail's lists ignore errors, the footer's do not.
    d.format = [this](Report&) {
        // Runs each time the Detail is formatted, so the three side-by-side lists are bound again
        // for every detail row.
        ligaListas({{Lista::Percepciones, "SubReport1"},
                    {Lista::Deducciones, "SubReport2"},
                    {Lista::OtrosPagos, "SubReport3"}},
                   true);
    };
    rf.format = [this](Report&) {
        // Binds the seven footer lists and SubReport11 in one call, before the QR is placed.
        ligaListas({{Lista::HorasExtra, "SubReport4"},
                    {Lista::Incapacidad, "SubReport5"},
                    {Lista::SubsidioEmpleo, "SubReport6"},
                    {Lista::AccionesTitulos, "SubReport7"},
                    {Lista::Jubilacion, "SubReport9"},
                    {Lista::Compensaciones, "SubReport8"},
                    {Lista::Indemnizacion, "SubReport10"},
                    {Lista::DocRelacionados, "SubReport11"}},
                   false);
        // Runs after the lists are bound, once for each time the footer is formatted.
        ponQr();
    };
    // terminaCorrida is called once the report has ended.
    onReportEnd = [this](Report&) { terminaCorrida(); };
}

}  // namespace printing
