// The CFDI 4.0 payroll receipt layout.
#include "printing/ARPDFNOMINA40.h"

#include "printing/ObtenDescripcionCatalogo.h"

namespace printing {

using platform::report::Align;
using platform::report::Control;
using platform::report::Report;
using platform::report::Section;
using platform::report::SectionType;
using platform::report::Summary;

using namespace controles;

namespace {
// A mid grey given only to the captions of the concept row's code pairs.
const QColor kGrisTexto(0x60, 0x60, 0x60);
}  // namespace

ARPDFNOMINA40::ARPDFNOMINA40(platform::db::Connection& cn, bool cliente) : LayoutRecibo(cn) {
    caption = QStringLiteral("Documento Electrónico");
    // The sides keep 200 twips, about a seventh of an inch, as in the 3.3 layout.
    marginLeft = marginRight = 200;
    // The receipt fits one page with top and bottom margins of a quarter inch.
    marginTop = marginBottom = 360;
    // `cliente` reaches only construye and is not stored here.
    construye(cliente);
}

void ARPDFNOMINA40::construye(bool cliente) {
    // Unlike the 3.3 layout, this header's height is not fixed; it is taken from alto once the
    // last header control is in place.
    Section& rh = section(SectionType::ReportHeader);
    auto& c = rh.controls;
    Control logo = Control::image(QStringLiteral("Image2"), 135, 30, 2340, 1440);
    c.push_back(logo);
    if (cliente) {
        // Both bands end at 975 twips (240 + 735, 495 + 480). Here the title labels take the
        // band's own left edge at 8700 and its width of 2985.
        banda(rh, "Label6", 8700, 240, 2985, 735, nullptr);
        Control t = lbl("Label6", 8700, 330, 2985, "ANTICIPO A CUENTA DE UTILIDADES", 12, true,
                        Align::Center, 555);
        t.foreColor = Qt::white;
        c.push_back(t);
    } else {
        banda(rh, "Label6", 8700, 495, 2985, 480, nullptr);
        Control t =
            lbl("Label6", 8700, 570, 2985, "RECIBO DE NÓMINA", 12, true, Align::Center, 270);
        t.foreColor = Qt::white;
        c.push_back(t);
    }
    // Both variants get the version row in this layout.
    c.push_back(lbl("lblVersion", 9045, 1300, 1100, "Versión:"));
    c.push_back(fld("txtVersion", 10155, 1300, 1500, ""));
    c.push_back(lbl("lblRegimen", 135, 1500, 1300, "Regimen fiscal:"));
    // Only the customer layout binds REGIMEN. rh.format then replaces the key with its catalogue
    // description.
    c.push_back(fld("txtRegimen", 1470, 1500, 7500, cliente ? "REGIMEN" : ""));
    c.push_back(lbl("lblTiNomi", 9045, 1500, 1100, "Tipo Nomina:"));
    // The customer's field starts 15 twips further right, at 10170.
    c.push_back(fld("txtTiNomi", cliente ? 10170 : 10155, 1500, 1500, "TIPONOMINA"));
    c.push_back(lbl("lblExpedido", 135, 1695, 1800, "Lugar de Expedicion:"));
    c.push_back(fld("txtExpedidoEn", 1935, 1695, 3000, "LUGAREXPEDICION"));
    c.push_back(lbl("lblUsoCFDI", 4995, 1680, 1200, "Uso del CFDI:"));
    c.push_back(fld("txtUsoCFDI", 6195, 1680, 2650, "USOCFDI"));
    c.push_back(lbl("lblFecha", 8880, 1680, 1250, "Fecha Emisión"));
    c.push_back(fld("Field11", 10155, 1680, 1550, "FECHA", 7, false, Align::Left,
                    QStringLiteral("yyyy-mm-ddThh:mm:ss")));

    // Issuer.
    caja(rh, "shpEmpresa", 120, 2010, 5700, 2050);
    // The box runs from 2010 to 4060 (2010 + 2050). The issuer lines, from 2150 down to 3680 (3480
    // + 200), fit inside it.
    banda(rh, "lblEmpresa", 120, 1905, 5700, 210, "Empresa");
    c.push_back(lbl("Label15", 200, 2150, 5550, "", 9, true, Align::Left, 440));
    c.push_back(lbl("Label39", 200, 2600, 5550, "", 8, false, Align::Left, 200));
    c.push_back(lbl("Label16", 200, 2830, 5550, "", 8, false, Align::Left, 400));
    c.push_back(lbl("Label17", 200, 3250, 5550, "", 8, false, Align::Left, 200));
    c.push_back(lbl("Label33", 200, 3480, 5550, "", 8, true, Align::Left, 200));

    // Worker.
    caja(rh, "shpTrabajador", 5985, 1980, 5685, 2050);
    // The box runs from 1980 to 4030, and the receptor's regime row at 3790 ends inside it.
    banda(rh, "lblTrabajador", 5985, 1905, 5685, 210, "Datos Personales del Trabajador");
    c.push_back(lbl("lblNombre", 6075, 2235, 840, "NOMBRE:"));
    c.push_back(fld("txtNombre", 6915, 2235, 4700, "NOMBRE", 7, false, Align::Left, {}, 330));
    c.push_back(lbl("lblDireccion", 6075, 2580, 840, "DIRECCION:"));
    c.push_back(fld("txtDireccion", 6915, 2580, 4700, "DIRECCION", 7, false, Align::Left, {}, 330));
    c.push_back(lbl("lblColonia", 6075, 2925, 840, "COLONIA:"));
    c.push_back(fld("txtColonia", 6915, 2925, 4700, "COLONIA"));
    c.push_back(lbl("lblCiudad", 6075, 3090, 840, "CIUDAD:"));
    c.push_back(fld("txtCiudad", 6915, 3090, 4700, "CIUDAD"));
    c.push_back(fld("txtDelegacion", 6915, 3255, 4700, "DELEGACION"));
    // This caption labels the postal code: it ends at 7875 (6075 + 1800), 15 twips before the code
    // at 7890.
    c.push_back(lbl("lblDomicilio", 6075, 3420, 1800, "DomicilioFiscalReceptor:"));
    c.push_back(fld("txtCP", 7890, 3420, 800, "CP"));
    c.push_back(fld("txtEstado", 8730, 3420, 1450, "ESTADO"));
    c.push_back(lbl("lblPais", 10215, 3420, 600, "PAIS:"));
    // The country field is narrowed to 800 twips and ends at 11630.
    c.push_back(fld("txtPais", 10830, 3420, 800, "PAIS"));
    c.push_back(lbl("lblRfc", 6075, 3585, 840, "RFC:"));
    c.push_back(fld("txtRFC", 6915, 3585, 4700, "RFC"));
    c.push_back(lbl("lblRegimenReceptor", 6075, 3790, 1800, "RégimenFiscalReceptor:"));
    // rh.format looks this key up in the same fiscal-regime catalogue as txtRegimen.
    c.push_back(fld("txtRegimenFiscalReceptor", 7890, 3790, 3750, "REGIMENFISCALRECEPTOR"));

    // Labour data.
    caja(rh, "shpLaborales", 120, 4125, 11580, 1890);
    // The box runs from 4125 to 6015, 270 twips lower than in the 3.3 layout and below the worker
    // box that ends at 4030.
    banda(rh, "lblLaborales", 120, 4080, 11580, 210, "Datos Laborales del Trabajador");
    struct Par {
        int top;
        const char* caption;
        const char* column;
        int capLeft, valLeft, valWidth;
        bool bold;
        QString format;
    };
    const QString numero = kNumeroSimple;
    // Rows step 165 twips, from 4320 to 5805; each top is 270 below its row in the 3.3 layout.
    const Par pares[] = {
        {4320, "Registro Patronal", "REGISTROPATRONAL", 240, 1755, 4300, false, {}},
        {4320, "Banco", "BANCO", 6165, 7680, 3900, false, {}},
        {4485, "Num Empleado", "NUMEMPLEADO", 240, 1755, 1150, false, {}},
        {4485, "Ent. Fed. del Servicio:", "CLAVEENTFED", 2955, 4440, 1600, false, {}},
        {4485, "FechaInicioRelLaboral", "FECHAINICIORELLABORAL", 6165, 7680, 3900, false, {}},
        {4650, "CURP:", "CURP", 240, 1755, 4300, true, {}},
        {4650, "Antigüedad", "ANTIGUEDAD", 6165, 7680, 3900, false, {}},
        {4815, "TipoRegimen", "TIPOREGIMEN", 240, 1755, 4300, false, {}},
        {4815, "Puesto", "PUESTO", 6165, 7680, 3900, false, {}},
        {4980, "Num Seguridad Social", "NUMSEGURIDADSOCIAL", 240, 1755, 4300, false, {}},
        {4980, "TipoContrato", "TIPOCONTRATO", 6165, 7680, 3900, false, {}},
        {5145, "FechaPago", "FECHAPAGO", 240, 1755, 4300, false, {}},
        {5145, "TipoJornada", "TIPOJORNADA", 6165, 7680, 1600, false, {}},
        {5145, "Sindicalizado", "SINDICALIZADO", 9315, 10335, 1300, false, {}},
        {5310, "Fecha Inicial Pago", "FECHAINICIALPAGO", 240, 1755, 1050, true, {}},
        {5310, "Fecha Final Pago", "FECHAFINALPAGO", 2865, 4290, 1600, true, {}},
        {5310, "PeriodicidadPago", "PERIODICIDADPAGO", 6165, 7680, 1300, false, {}},
        {5310, "RFC Labora:", "RFCLABORA", 9015, 9900, 1750, false, {}},
        {5475, "Num Dias Pagados", "NUMDIASPAGADOS", 240, 1755, 4300, true, numero},
        {5475, "SalarioBaseCotApor", "SALARIOBASECOTAPOR", 6165, 7680, 1400, false, numero},
        {5475, "Porcentaje Tiempo", "PORCENTAJETIEMPO", 9120, 10515, 1150, false, numero},
        {5640, "Departamento", "DEPARTAMENTO", 240, 1755, 4300, true, {}},
        {5640, "RiesgoPuesto", "RIESGOPUESTO", 6165, 7680, 3900, false, {}},
        {5805, "CLABE", "CLABE", 240, 1755, 4300, false, {}},
        {5805, "SalarioDiarioIntegrado", "SALARIODIARIOINTEGRADO", 6165, 7680, 3900, false, numero},
    };
    for (const Par& p : pares) {
        const QString col = QString::fromLatin1(p.column);
        // In the customer layout every caption prints plain; bold applies only to the standard
        // one.
        c.push_back(Control::label(QStringLiteral("lbl") + col, p.capLeft, p.top,
                                   p.valLeft - p.capLeft - 30, kLinea7,
                                   QString::fromUtf8(p.caption), 7, p.bold && !cliente));
        // Only the numeric rows pass a number format; the other rows pass an empty QString.
        c.push_back(Control::field(QStringLiteral("txt") + col, p.valLeft, p.top, p.valWidth,
                                   kLinea7, col, 7, false, Align::Left, p.format));
        // The rows stand 165 twips apart: a long text (the regime's SAT wording) stays in its row.
        c.back().canGrow = false;
    }

    // Concept titles.
    banda(rh, "lblConceptos", 165, 6075, 11490, 330, nullptr);
    // Each entry holds a control name, a caption, a left edge, a width and an alignment. All the
    // titles sit at 6175, inside the band that starts at 6075 and is 330 high.
    const std::tuple<const char*, const char*, int, int, Align> titulos[] = {
        {"lblCantidad", "CANTIDAD", 270, 750, Align::Left},
        {"lblUnidad", "UNIDAD", 1050, 600, Align::Center},
        {"lblClave", "CLAVE", 1800, 900, Align::Left},
        {"lblDescripcion", "DESCRIPCION", 2850, 5000, Align::Left},
        {"lblPrecio", "PRECIO UNIT.", 8430, 1000, Align::Left},
        {"lblDescuento", "DESCUENTO", 9525, 900, Align::Right},
        {"lblImporte", "IMPORTE", 10530, 1070, Align::Right}};
    for (const auto& [name, text, left, width, align] : titulos) {
        // Each title is 7-point bold in white over the band.
        Control t = lbl(name, left, 6175, width, text, 7, true, align);
        t.foreColor = Qt::white;
        c.push_back(t);
    }
    // Set only after the last header control is pushed, so that alto receives the full band.
    rh.height = alto(rh);

    // One band per concept row.
    Section& d = section(SectionType::Detail);
    // A starting value that alto(d) + 30 replaces below, once both rows are placed.
    d.height = 480;
    auto& dc = d.controls;
    // The first row sits at top 0 and is 160 high: quantity, unit, key, description, price,
    // discount and amount, left to right.
    dc.push_back(fld("txtCantidad", 165, 0, 700, "CANTIDAD", 6, false, Align::Right, {}, 160));
    dc.push_back(fld("txtUnidad", 915, 0, 700, "", 6, false, Align::Left, {}, 160));
    dc.push_back(fld("txtClave", 1665, 0, 1000, "", 6, false, Align::Left, {}, 160));
    dc.push_back(
        fld("txtDescripcion", 2715, 0, 5415, "DESCRIPCION", 6, false, Align::Left, {}, 160));
    // The price format allows up to two more decimals than the amount's #,##0.00.
    dc.push_back(fld("txtPrecio", 8205, 0, 1200, "PRECIO", 6, false, Align::Right,
                     QStringLiteral("#,##0.00##"), 160));
    dc.push_back(fld("txtDescuentoArt", 9480, 0, 900, "DESCUENTOART", 6, false, Align::Right,
                     kNumeroSimple, 160));
    dc.push_back(fld("txtImporte", 10500, 0, 1100, "IMPORTE", 6, false, Align::Right,
                     QStringLiteral("#,##0.00"), 160));
    // The second row, at 285, holds three code pairs. Caption widths are fleft - lleft - 30: 1335
    // - 150 - 30 = 1155, 4860 - 3300 - 30 = 1530, and 8520 - 7320 - 30 = 1170.
    const std::tuple<const char*, const char*, int, const char*, int, const char*, int> claves[] = {
        {"lblClaveUnidad", "CLAVE UNIDAD", 150, "txtClaveUnidad", 1335, "UNIDAD", 1900},
        {"lblClaveProdServ", "CLAVE PROD SERV", 3300, "txtClaveProdServ", 4860, "ARTICULO", 2400},
        {"lblObjetoImp", "OBJETO IMP:", 7320, "txtObjetoImp", 8520, "OBJETOIMP", 3100}};
    for (const auto& [lname, ltext, lleft, fname, fleft, column, width] : claves) {
        Control l = lbl(lname, lleft, 285, fleft - lleft - 30, ltext, 6, false, Align::Left, 160);
        // Only the captions take kGrisTexto; the values keep the default colour.
        l.foreColor = kGrisTexto;
        dc.push_back(l);
        // txtClaveUnidad binds UNIDAD and txtClaveProdServ binds ARTICULO. d.format then replaces
        // each key with its catalogue description.
        dc.push_back(fld(fname, fleft, 285, width, column, 6, false, Align::Left, {}, 160));
    }
    // The second row ends at 445 (285 + 160), and alto's result gets 30 twips of spacing added.
    d.height = alto(d) + 30;

    // The lists and the totals.
    Section& gf = section(SectionType::GroupFooter);
    // Equals 2130 + 1110, the bottom edge of the totals box.
    gf.height = 3240;
    // Each entry holds a heading left and top, a caption, a subreport name, and the subreport's
    // left, top and width. Here the heading reuses the subreport's width.
    const std::tuple<int, int, const char*, const char*, int, int, int> listas[] = {
        {105, 0, "P  E  R  C  E  P  C  I  O  N  E  S", "SubReport1", 105, 230, 3675},
        {4005, 0, "D  E  D  U  C  C  I  O  N  E  S", "SubReport2", 4005, 230, 3855},
        {8025, 0, "O T R O S  P A G O S", "SubReport3", 8025, 230, 3630},
        {105, 480, "H O R A S  E X T R A", "SubReport4", 105, 735, 3675},
        {4005, 465, "I N C A P A C I D A D E S", "SubReport5", 4005, 735, 3855},
        {8025, 465, "S U B S I D I O  A L  E M P L E O", "SubReport6", 8025, 735, 3630},
        {105, 1080, "A C C I O N E S  O  T I T U  L O S", "SubReport7", 105, 1335, 3675},
        {4005, 1080, "J U B I L A C I O N", "SubReport9", 4005, 1335, 3930},
        {8025, 1080, "C .  S A L D O  A  F A V O R", "SubReport8", 8025, 1335, 3630},
        {105, 1605, "I N D E M N I Z AC I O N", "SubReport10", 105, 1845, 3630}};
    int n = 0;
    for (const auto& [hl, ht, caption, sub, sl, st, sw] : listas) {
        // Headings are 230 high. For example, the retirement heading is 3930 wide, matching its
        // list.
        banda(gf, qPrintable(QStringLiteral("lblLista%1").arg(++n)), hl, ht, sw, 230, caption);
        gf.controls.push_back(Control::sub(QString::fromLatin1(sub), sl, st, sw, 210, nullptr));
    }
    // SubReport11 at 1635 spans 4005 to 11655, beside the last list's heading at 1605.
    gf.controls.push_back(
        Control::sub(QStringLiteral("SubReport11"), 4005, 1635, 7650, 210, nullptr));
    caja(gf, "shpTotales", 60, 2130, 11655, 1110);
    // The totals rows sit at 2190, 2460, 2640 and 2895, inside the box from 2130 to 3240.
    const std::tuple<int, const char*, const char*, const char*, const char*> totales[] = {
        {2190, "TOTAL PERCEPCIONES:", "TOTALPERCEPCIONES",
         "TOTAL DEDUCCIONES:", "TOTALDEDUCCIONES"},
        {2460, "TOTAL EXENTO PERCEPCIONES:", "TOTALEXENTOPERCEPCIONES",
         "TOTAL OTRASDEDUCCIONES:", "TOTALOTRASDEDUCCIONES"},
        {2640, "TOTAL GRAVADO PERCEPCIONES:", "TOTALGRAVADOPERCEPCIONES",
         "TOTAL IMPUESTOS RETENIDOS:", "TOTALIMPRETENIDOS"},
        {2895, "TOTAL OTROS PAGOS:", "TOTALOTROSPAGOS", nullptr, nullptr}};
    for (const auto& [top, c1, f1, c2, f2] : totales) {
        // Names are built the same way as in the 3.3 layout, giving for example
        // lblTOTALPERCEPCIONES, but no total here is bold.
        gf.controls.push_back(lbl(qPrintable(QStringLiteral("lbl%1").arg(QString::fromLatin1(f1))),
                                  915, top, 2500, c1));
        // Left amounts run from 3480 to 4980; the right ones, below, are wider, from 9700 to
        // 11600.
        gf.controls.push_back(fld(qPrintable(QStringLiteral("txt%1").arg(QString::fromLatin1(f1))),
                                  3480, top, 1500, f1, 7, false, Align::Right, kMoneda));
        if (c2) {
            gf.controls.push_back(
                lbl(qPrintable(QStringLiteral("lbl%1").arg(QString::fromLatin1(f2))), 6690, top,
                    2500, c2));
            gf.controls.push_back(
                fld(qPrintable(QStringLiteral("txt%1").arg(QString::fromLatin1(f2))), 9700, top,
                    1900, f2, 7, false, Align::Right, kMoneda));
        }
    }

    // Every page.
    Section& pf = section(SectionType::PageFooter);
    // The page footer repeats the 3.3 layout: page number, slash and page count, all at top 60 and
    // 220 high.
    pf.height = 330;
    pf.controls.push_back(lbl("lblLeyenda", 120, 60, 9540,
                              "ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI", 8.5, true,
                              Align::Center, 220));
    Control pagina = fld("txtPagina", 9675, 60, 600, "", 8.5, false, Align::Right, {}, 220);
    pagina.summary = Summary::PageNumber;
    pf.controls.push_back(pagina);
    pf.controls.push_back(lbl("lblDiagonal", 10320, 60, 150, "/", 8.5, false, Align::Left, 220));
    Control paginas = fld("txtPaginas", 10545, 60, 600, "", 8.5, false, Align::Left, {}, 220);
    paginas.summary = Summary::PageCount;
    pf.controls.push_back(paginas);

    // Amounts, stamp and seals.
    Section& rf = section(SectionType::ReportFooter);
    auto& f = rf.controls;
    // Footer controls are placed from the top of the footer, with the closing box running from 40
    // to 4180.
    caja(rf, "shpPie", 45, 40, 11685, 4140);
    // Unlike the 3.3 layout, this caption has no grey background.
    f.push_back(lbl("lblConLetra", 90, 75, 2500, " TOTAL CON LETRA", 8, true));
    f.push_back(lbl("lblLetra", 135, 285, 6855, "", 7, false, Align::Left, 315));
    f.push_back(lbl("lblNeto", 8310, 180, 1700, "NETO A PAGAR:", 8.5, true, Align::Right, 220));
    f.push_back(fld("txtTotal", 10050, 180, 1600, "TOTAL", 8.5, true, Align::Right, kMoneda, 220));
    f.push_back(fld("txtObservaciones", 9030, 480, 720, "OBSERVACIONES"));
    // Both variants share this row; rf.format later replaces the type and currency keys with their
    // descriptions.
    f.push_back(lbl("lblComprobante", 150, 645, 1000, "Comprobante"));
    f.push_back(fld("txtTipoDeComprobante", 1170, 645, 1200, "TIPOCOMPROBANTE"));
    f.push_back(lbl("lblMoneda", 2385, 645, 680, "Moneda"));
    f.push_back(fld("txtMoneda", 3075, 645, 2000, "MONEDA"));
    f.push_back(lbl("lblTipoCambio", 5100, 645, 1050, "Tipo Cambio"));
    f.push_back(fld("txtTipoCambio", 6180, 645, 1000, "TIPOCAMBIO"));
    f.push_back(lbl("lblMetodoPago", 150, 840, 1650, "Metodo de Pago:"));
    f.push_back(fld("txtMetodoPago", 1815, 840, 5000, "METODOPAGO"));
    f.push_back(lbl("lblNumCta", 150, 1065, 950, "Num. Cta."));
    f.push_back(
        fld("txtNumCtaPag", 1110, 1065, 3000, "NUMCTAPAG", 8.5, false, Align::Left, {}, 220));
    // This statement is the footer's only text that depends on the variant; the signature caption
    // is the same for both.
    f.push_back(lbl("LblRecibi", 8325, 810, 3345,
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
    f.push_back(Control::line(QStringLiteral("linFirma"), 9090, 1890, 11085, 1890));
    f.push_back(lbl("lblFirma", 9180, 1935, 1800, "Firma del Trabajador", 7, true, Align::Center));
    f.push_back(lbl("lblFolioFiscal", 2055, 1590, 1050, "Folio Fiscal"));
    f.push_back(fld("txtUUID", 3150, 1590, 3600, "UUID", 7, true));
    f.push_back(lbl("lblCertificacion", 2055, 1800, 1100, "Certificación"));
    f.push_back(fld("txtFechaTimbrado", 3210, 1800, 1850, "FECHATIMBRADO"));
    f.push_back(lbl("lblNoCertificado", 5085, 1800, 1250, "No. Certificado"));
    f.push_back(fld("txtCertificado", 6360, 1800, 1900, "CERTIFICADO"));
    f.push_back(lbl("lblSerieCertSat", 2055, 2025, 1300, "Serie Cert. SAT"));
    f.push_back(fld("txtCertificadoSat", 3405, 2025, 1650, "CERTIFICADOSAT"));
    f.push_back(lbl("lblFolioInterno", 5100, 2025, 1200, "Folio Interno"));
    f.push_back(fld("txtSerie", 6315, 2025, 650, "SERIE", 7, false, Align::Right));
    f.push_back(fld("txtFolio", 7020, 2025, 1200, "FOLIO"));
    // The QR square is 1845 twips a side, and smoothing is off so its edges are not blended when
    // scaled.
    Control qr = Control::image(QStringLiteral("imgCBB"), 150, 1830, 1845, 1845);
    qr.smooth = false;
    f.push_back(qr);
    f.push_back(lbl("lblSelloEmisor", 2040, 2250, 4000, "SELLO DIGITAL DEL EMISOR", 7, true));
    f.push_back(fld("txtSello", 2040, 2430, 9660, "SELLO", 5, false, Align::Left, {}, 390));
    f.push_back(lbl("lblSelloSat", 2040, 2865, 4000, "SELLO DIGITAL DEL SAT", 7, true));
    f.push_back(fld("txtSelloSat", 2040, 3045, 9660, "SELLOSAT", 5, false, Align::Left, {}, 390));
    f.push_back(lbl("lblCadena", 2055, 3450, 6000,
                    "CADENA ORIGINAL DEL COMPLEMENTO DE CERTIFICACION", 7, true));
    f.push_back(
        fld("txtCadenaTimbre", 2055, 3660, 9660, "CADENATIMBRE", 5, false, Align::Left, {}, 360));
    // Pushed last, the line runs across the box's top edge at 40, from 45 to 11730.
    f.push_back(Control::line(QStringLiteral("linPie"), 45, 40, 11730, 40));
    // alto runs after the final control is added, with 20 twips of spacing on top.
    rf.height = alto(rf) + 20;

    // Events.
    rh.format = [this](Report&) {
        // Rewrites the stored key: "O" becomes "Nómina ordinaria", and any other text becomes
        // "Nómina extraordinaria".
        Control* tipo = control(QStringLiteral("txtTiNomi"));
        tipo->text = tipo->text == QLatin1String("O") ? QStringLiteral("Nómina ordinaria")
                                                      : QStringLiteral("Nómina extraordinaria");
        // Both regime fields and the use of the CFDI are looked up here, all with errors ignored.
        ponDescripcion("txtRegimen", "CAT_REGIMENFISCAL", true);
        ponDescripcion("txtRegimenFiscalReceptor", "CAT_REGIMENFISCAL", true);
        ponDescripcion("txtUsoCFDI", "CAT_USOCFDI", true);
    };
    d.format = [this](Report&) {
        // Runs for each concept row, so the unit and product keys are looked up once per row.
        ponDescripcion("txtClaveUnidad", "CAT_CLAVEUNIDAD", true);
        ponDescripcion("txtClaveProdServ", "CAT_CLAVEPRODSERV", true);
        // Tests the row's OBJETOIMP value rather than the control's text; a row without it skips
        // the tax-object lookup.
        if (value(QStringLiteral("OBJETOIMP")).toString().isEmpty()) return;
        ponDescripcion("txtObjetoImp", "CAT_OBJETOIMP", true);
    };
    // All eleven lists are bound here, once for each time the group footer is formatted, with
    // false as the second argument.
    gf.format = [this](Report&) {
        ligaListas({{Lista::Percepciones, "SubReport1"},
                    {Lista::Deducciones, "SubReport2"},
                    {Lista::OtrosPagos, "SubReport3"},
                    {Lista::HorasExtra, "SubReport4"},
                    {Lista::Incapacidad, "SubReport5"},
                    {Lista::SubsidioEmpleo, "SubReport6"},
                    {Lista::AccionesTitulos, "SubReport7"},
                    {Lista::Jubilacion, "SubReport9"},
                    {Lista::Compensaciones, "SubReport8"},
                    {Lista::Indemnizacion, "SubReport10"},
                    {Lista::DocRelacionados, "SubReport11"}},
                   false);
    };
    rf.format = [this](Report&) {
        // The three descriptions are set before the QR is placed.
        ponDescripcion("txtMetodoPago", "CAT_METODOPAGO", true);
        ponDescripcion("txtMoneda", "CAT_MONEDA", true);
        ponDescripcion("txtTipoDeComprobante", "CAT_TIPODECOMPROBANTE", true);
        ponQr();
    };
    // terminaCorrida is called once the report has ended.
    onReportEnd = [this](Report&) { terminaCorrida(); };
}

// Replaces a control's text with the catalogue description of the key it currently holds. For
// example, a txtMoneda holding a currency key becomes that key's description when the catalogue
// returns a non-empty one.
void ARPDFNOMINA40::ponDescripcion(const char* nombre, const char* catalogo, bool ignoraErrores) {
    Control* c = control(QString::fromLatin1(nombre));
    // A missing control, or one with empty text, is left untouched and no lookup runs.
    if (!c || c->text.isEmpty()) return;
    // When the lookup returns no value and errors are not ignored, falla_ keeps only the first
    // error. Every call in this file passes true, so none of them sets it.
    QString error;
    // The key is matched against the catalogue's Clave column.
    const auto d = ObtenDescripcionCatalogo(cn_, QString::fromLatin1(catalogo),
                                            QStringLiteral("Clave"), c->text, &error);
    // A key the catalogue does not hold is printed as the document carries it.
    if (d && !d->isEmpty())
        c->text = *d;
    else if (!d && !ignoraErrores && falla_.isEmpty())
        falla_ = error;
}

}  // namespace printing
