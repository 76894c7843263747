// The invoice and note previews over fixture documents: the rows the opener's query gives,
// rendered to PDF and read back with poppler; the document's rows removed when the run ends.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <cmath>

#include "ReportesPrueba.h"
#include "platform/Decimal.h"
#include "printing/forms/FrmVisorReporte.h"
#include "reports/ARFACTURAAPREVIEW.h"
#include "reports/ARFACTURAMODBPREVIEW.h"
#include "support/FallaPrueba.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace reportesprueba;
using platform::report::Rows;

// Gives the column order of each preview row; `documento` fills columns by these names.
// QVariantMap lookup is case-sensitive, so map keys not in this list, such as CANTIDAD or PRECIO,
// never reach the rows.
const char* const kColumnas[] = {"UUID",
                                 "SERIE",
                                 "Folio",
                                 "certificado",
                                 "certificadoSAT",
                                 "FECHATIMBRADO",
                                 "Regimen",
                                 "LugarExpedicion",
                                 "FECHA",
                                 "Nombre",
                                 "Direccion",
                                 "Colonia",
                                 "CP",
                                 "Ciudad",
                                 "Estado",
                                 "delegacion",
                                 "RFC",
                                 "PAIS",
                                 "aniono",
                                 "cantidad",
                                 "UNIDAD",
                                 "ARTICULO",
                                 "DESCRIPCION",
                                 "IMPUESTO",
                                 "Precio",
                                 "importe",
                                 "subtotal",
                                 "totalimpuesto",
                                 "descuento",
                                 "TOTAL",
                                 "PORCENTAJEIva",
                                 "RETISR",
                                 "RETENCION1",
                                 "RETENCION2",
                                 "IEPS",
                                 "TipoComprobante",
                                 "MONEDA",
                                 "TipoCambio",
                                 "MetodoPago",
                                 "NumCtaPag",
                                 "OBSERVACIONES",
                                 "SELLO",
                                 "SELLOSAT",
                                 "CADENATIMBRE",
                                 "IMGCBBPAC",
                                 "ADDENDA",
                                 "LETRA",
                                 "DESCRIPRET1",
                                 "DESCRIPRET2",
                                 "DESCRIPDESCUENTO",
                                 "PORIEPS"};

// One document's rows, one per line item, its header repeated; `cambia` adjusts each row.
Rows documento(int renglones, const std::function<void(QVariantMap&)>& cambia = {}) {
    // Builds `renglones` rows that share one header. Rows differ only in ARTICULO and DESCRIPCION,
    // numbered from 1. Asking for zero rows gives columns and no rows.
    Rows r;
    for (const char* c : kColumnas) r.columns << QString::fromLatin1(c);
    for (int i = 1; i <= renglones; ++i) {
        // The amounts agree with each other: 1234.50 - 10.00 + 197.52 = 1422.02. Columns without a
        // default, such as UUID or the certificates, stay as invalid QVariants.
        QVariantMap v{{"SERIE", "A"},
                      {"Folio", 7},
                      {"FECHA", "2024-03-15 10:30:00"},
                      {"Regimen", "601 General de Ley Personas Morales"},
                      {"LugarExpedicion", "06000"},
                      {"Nombre", "Comercial Ñandú S.A. de C.V."},
                      {"Direccion", "Av. Reforma 10"},
                      {"Colonia", "Centro"},
                      {"CP", "06000"},
                      {"Ciudad", "Ciudad de México"},
                      {"RFC", "CNA800101AB1"},
                      {"PAIS", "México"},
                      {"cantidad", 2},
                      {"CANTIDAD", 2},
                      {"UNIDAD", "PZA"},
                      {"ARTICULO", QStringLiteral("ART%1").arg(i)},
                      {"DESCRIPCION", QStringLiteral("Artículo de prueba %1").arg(i)},
                      {"IMPUESTO", "16"},
                      {"Precio", "50.125"},
                      {"importe", "100.25"},
                      {"subtotal", "1234.50"},
                      {"totalimpuesto", "197.52"},
                      {"descuento", "10.00"},
                      {"TOTAL", "1422.02"},
                      {"PORCENTAJEIva", 16},
                      {"RETISR", 0},
                      {"RETENCION1", 0},
                      {"RETENCION2", 0},
                      {"IEPS", QVariant()},
                      {"TipoComprobante", "INGRESO"},
                      {"MONEDA", "MXN"},
                      {"TipoCambio", 1},
                      {"MetodoPago", "PUE"},
                      {"SELLO", "SELLOEMISOR"},
                      {"SELLOSAT", "SELLOSATPRUEBA"},
                      {"CADENATIMBRE", "||1.1|CADENA|PRUEBA||"},
                      {"ADDENDA", ""},
                      {"LETRA", "MIL CUATROCIENTOS VEINTIDOS PESOS 02/100 M.N."},
                      {"DESCRIPRET1", "RET. IVA:"},
                      {"DESCRIPRET2", "Otras Retenciones"},
                      {"DESCRIPDESCUENTO", "DESCUENTO:"},
                      {"PORIEPS", "IEPS:"}};
        // `cambia` runs after the defaults, once per row, so it can overwrite any field or set it
        // differently row by row.
        if (cambia) cambia(v);
        QVariantList fila;
        // Values are taken in column order, which keeps each row aligned with `r.columns`.
        for (const QString& c : r.columns) fila << v.value(c);
        r.rows.push_back(fila);
    }
    return r;
}

class VistasPreviasTest : public BaseReportes {
protected:
    // Runs the layout and exports its pages as the opener would, into the test's folder.
    QString corre(reports::VistaPreviaDocumento& r, const QString& nombre) {
        // The layout is rendered first. RUTA is set only afterwards and used by esporto, so the
        // same object can be exported again under another name.
        QString error;
        EXPECT_TRUE(r.run(&error)) << error.toStdString();
        r.RUTA = dir.filePath(nombre);
        EXPECT_TRUE(r.esporto(&error)) << error.toStdString();
        // Returns the exported path: RUTA followed by series, folio and ".PDF".
        lectores::copiaMuestra(r.archivoPdf(), QStringLiteral("reportes"));
        return r.archivoPdf();
    }
    static int paginasPdf(const QString& pdf) {
        // Reads "Pages: N" from the PDF info text. It returns -1 when the line is missing, so a
        // wrong count shows up as a mismatch rather than a crash.
        const auto m =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(lectores::infoPdf(pdf));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    static QString pagina(const QString& pdf, int n) {
        // Pages are numbered from 1. Spaces are removed, so the checks look for strings such as
        // "SELLODIGITALDELEMISOR".
        return lectores::sinEspacios(lectores::textoPdf(pdf, n));
    }

    // The stored rows of a sales document in every table the previews remove it from.
    void guardaDocumento(const QString& encabezado, const QString& lineas, const QString& serie,
                         int folio) {
        // The header row gets branch '1', the fixed date, and a total of 116.
        ejecuta(
            QStringLiteral(
                "INSERT INTO %1 (SUCURSAL, SERIE, FOLIO, FECHA, TOTAL) VALUES ('1', ?, ?, ?, ?)")
                .arg(encabezado),
            {serie, folio, QDateTime(QDate(2024, 3, 15), QTime(10, 30)),
             platform::Decimal::fromText("116")});
        // One row of the document goes into its lines table and into each side table, so every
        // table has something the removal can delete.
        for (const QString& t : {lineas, QStringLiteral("CADENAS"), QStringLiteral("ADDENDA"),
                                 QStringLiteral("DATOSADUANALES")})
            ejecuta(QStringLiteral("INSERT INTO %1 (SERIE, FOLIO) VALUES (?, ?)").arg(t),
                    {serie, folio});
        // The electronic-data row is stored without a UUID, so the document counts as unstamped
        // unless a test sets one.
        ejecuta(QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO) VALUES (?, ?)"),
                {serie, folio});
    }
    // Rows of the document left in each table, joined: "FACTURAS=1,DETFAC=1,...".
    QString quedan(const QStringList& tablas, const QString& serie, int folio) {
        // Counts the document's rows in each table, in the order given, so the expected strings
        // depend on that order.
        QStringList out;
        for (const QString& t : tablas)
            out << t + u'=' +
                       uno(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SERIE = ? AND FOLIO = ?")
                               .arg(t),
                           {serie, folio});
        return out.join(u',');
    }
    static QStringList tablasFactura() {
        // These are the six invoice tables, in the order the expected strings use.
        return {"FACTURAS", "DETFAC", "CADENAS", "DATOSELECTRONICA", "ADDENDA", "DATOSADUANALES"};
    }
};

TEST_F(VistasPreviasTest,
       InvoicePagesAtSixteenRowsAndTheSellerSealCaptionOnlyWhenTheFooterReachesTheLastPage) {
    struct Caso {
        int registros;
        // `paginas` is what the layout itself computes; `hojas` is the number of pages the PDF
        // ends up with.
        double paginas;
        int hojas;         // pages the PDF has
        bool tituloSello;  // "SELLO DIGITAL DEL EMISOR" prints
    };
    // 16 rows fill the first page: the report footer spills to a second one that counts past
    // `paginas`, so the caption prints. From 17 rows on, the pages before `paginas` hide it
    // before the footer prints; 32 rows leave the footer no room on the second page.
    for (const Caso& c : {Caso{0, 1, 1, true}, Caso{16, 1, 2, true}, Caso{17, 2, 2, false},
                          Caso{32, 2, 3, false}, Caso{33, 3, 3, false}}) {
        // The trace prints the row count, so a failing case can be identified.
        SCOPED_TRACE(c.registros);
        reports::ARFACTURAMODBPREVIEW r(db);
        r.sSerie = "A";
        r.lFolio = 7;
        // The layout computes `paginas` from `registros`, not from the number of data rows.
        r.registros = c.registros;
        // With zero `registros` the data still has one row, so there is a line to render.
        r.data = documento(std::max(1, c.registros));
        const QString pdf = corre(r, QStringLiteral("factura%1_").arg(c.registros));
        // The figures match 16 rows per page, rounded up, with at least one: 0→1, 16→1, 17→2,
        // 32→2, 33→3.
        EXPECT_EQ(r.paginas, c.paginas);
        EXPECT_EQ(paginasPdf(pdf), c.hojas);
        // Text is read from the PDF's last page, where the footer finishes.
        const QString ultima = pagina(pdf, c.hojas);
        EXPECT_EQ(ultima.contains("SELLODIGITALDELEMISOR"), c.tituloSello) << ultima.toStdString();
        // The page counter reads n/n on the last page; for example, 3/3 with 33 rows.
        EXPECT_TRUE(ultima.contains(QStringLiteral("%1/%1").arg(c.hojas))) << ultima.toStdString();
        // The total prints on the last page in every case.
        EXPECT_TRUE(ultima.contains("TOTAL:$1,422.02"));
    }
}

TEST_F(VistasPreviasTest, GenericCustomerRfcPrintsZeroSubtotalDiscountAndTaxUnlessBrokenDown) {
    struct Caso {
        const char* rfc;
        int desglose;
        const char* subtotal;
        const char* descuento;
        const char* iva;
    };
    // Both RFCs the test treats as generic print 0.00, without "$", for subtotal, discount and IVA
    // unless DESGLOCE is 1. An ordinary RFC always prints the amounts.
    for (const Caso& c : {Caso{"XAXX010101000", 0, "0.00", "0.00", "0.00"},
                          Caso{"XEXX010101000", 0, "0.00", "0.00", "0.00"},
                          Caso{"XAXX010101000", 1, "$1,234.50", "$ 10.00", "$197.52"},
                          Caso{"CNA800101AB1", 0, "$1,234.50", "$ 10.00", "$197.52"}}) {
        SCOPED_TRACE(std::string(c.rfc) + " " + std::to_string(c.desglose));
        reports::ARFACTURAMODBPREVIEW r(db);
        r.sSerie = "A";
        r.lFolio = 7;
        r.registros = 2;
        r.DESGLOCE = c.desglose;
        // Every row of the document gets the case's RFC.
        r.data = documento(2, [&](QVariantMap& v) { v["RFC"] = c.rfc; });
        const QString pdf = corre(r, QStringLiteral("generico"));
        ASSERT_EQ(paginasPdf(pdf), 1);
        const QString texto = pagina(pdf, 1);
        EXPECT_TRUE(texto.contains(QStringLiteral("SUBTOTAL:") + c.subtotal))
            << texto.toStdString();
        // The expected discount "$ 10.00" contains a space. The page text has its spaces removed,
        // so the space is removed here too.
        EXPECT_TRUE(
            texto.contains(QStringLiteral("DESCUENTO:") + QString(c.descuento).remove(u' ')))
            << texto.toStdString();
        // The IVA amount follows the "%:" at the end of its caption.
        EXPECT_TRUE(texto.contains(QStringLiteral("%:") + c.iva)) << texto.toStdString();
        // The total always prints.
        EXPECT_TRUE(texto.contains("TOTAL:$1,422.02"));
    }
}

TEST_F(VistasPreviasTest, InvoiceTotalsColumnFollowsTheSecondRetentionAndIeps) {
    using platform::report::Control;
    {
        reports::ARFACTURAMODBPREVIEW r(db);
        // With the default row, Label20 and Field28 move up to 1270, and the IEPS and
        // second-retention rows are hidden.
        r.data = documento(1);  // "Otras Retenciones", RETENCION2 0, IEPS null
        ASSERT_TRUE(r.run());
        EXPECT_EQ(r.control("Label20")->top, 1270);
        EXPECT_EQ(r.control("Field28")->top, 1270);
        for (const char* n : {"Label69", "Field31", "Label70", "Field32"})
            EXPECT_FALSE(r.control(n)->visible) << n;
    }
    {
        reports::ARFACTURAMODBPREVIEW r(db);
        // With an empty second-retention caption and an IEPS of 3, Field28 sits at 1620, the IEPS
        // field shows, and Label69's text is emptied.
        r.data = documento(1, [](QVariantMap& v) {
            v["DESCRIPRET2"] = "";
            v["IEPS"] = 3;
        });
        ASSERT_TRUE(r.run());
        // Compare the three cases: 1270 with neither row, 1620 with IEPS alone, 2100 with both
        // rows.
        EXPECT_EQ(r.control("Field28")->top, 1620);
        EXPECT_TRUE(r.control("Field31")->visible);
        EXPECT_EQ(r.control("Label69")->text, "");
    }
    {
        // A real second retention and IEPS keep the design's places and rows.
        reports::ARFACTURAMODBPREVIEW r(db);
        r.data = documento(1, [](QVariantMap& v) {
            v["DESCRIPRET2"] = "RET. IEPS:";
            v["RETENCION2"] = "5.00";
            v["IEPS"] = 3;
        });
        // The PDF is needed to read the printed amounts, so this case goes through `corre` rather
        // than a bare run.
        const QString texto = pagina(corre(r, "retenciones"), 1);
        EXPECT_EQ(r.control("Field28")->top, 2100);
        EXPECT_TRUE(texto.contains("RET.IEPS:$5.00")) << texto.toStdString();
        EXPECT_TRUE(texto.contains("IEPS:$3.00"));
    }
}

TEST_F(VistasPreviasTest, InvoiceLinesWithoutQuantityPrintBlank) {
    reports::ARFACTURAMODBPREVIEW r(db);
    // The layout is given the same count as the two data rows.
    r.registros = 2;
    int n = 0;
    // `n` numbers the rows as the lambda visits them. Row 1 gets price "0" and "SOLO TEXTO", row 2
    // price "5" and "CON PRECIO"; quantity and amount are 0 in both.
    r.data = documento(2, [&](QVariantMap& v) {
        v["cantidad"] = v["CANTIDAD"] = 0;
        v["importe"] = 0;
        v["PRECIO"] = v["Precio"] = ++n == 1 ? "0" : "5";
        v["DESCRIPCION"] = n == 1 ? "SOLO TEXTO" : "CON PRECIO";
    });
    std::vector<QStringList> renglones;
    // Replaces the Detail section's format hook with one that first calls the layout's own hook.
    // The old hook is copied into `previo` when the lambda is built, before the assignment, so the
    // layout's formatting still runs. The new hook then records the seven controls' texts for each
    // detail row.
    r.section(platform::report::SectionType::Detail).format =
        [&, previo = r.section(platform::report::SectionType::Detail).format](
            platform::report::Report& rep) {
            previo(rep);
            QStringList t;
            for (const char* c : {"Field27", "txtUnidad", "txtArticulo", "txtDescripcion",
                                  "txtPrecio", "FLDIMPUESTO", "Field25"})
                t << rep.control(c)->text;
            renglones.push_back(t);
        };
    const QString texto = pagina(corre(r, "sincantidad"), 1);
    ASSERT_EQ(renglones.size(), 2u);
    // With zero quantity, every figure is blank, including the "0" price.
    EXPECT_EQ(renglones[0].join('|'), "|PZA|ART1|SOLO TEXTO|||");
    // A nonzero price still prints as 5.00, while the quantity, tax and amount stay blank.
    EXPECT_EQ(renglones[1].join('|'), "|PZA|ART2|CON PRECIO|5.00||");
    // The recorded texts also appear, with spaces removed, in the exported page.
    EXPECT_TRUE(texto.contains("PZAART2CONPRECIO5.00")) << texto.toStdString();
}

TEST_F(VistasPreviasTest, AFilledAddendaStartsAPageWithoutColumnTitlesAnEmptyOneKeepsThem) {
    for (const bool factura : {true, false}) {
        for (const bool conAddenda : {true, false}) {
            SCOPED_TRACE(std::string(factura ? "factura " : "nota ") +
                         (conAddenda ? "con addenda" : "sin addenda"));
            // Both layouts are held through their common base so they go through the same `corre`.
            std::unique_ptr<reports::VistaPreviaDocumento> r;
            if (factura) {
                auto f = std::make_unique<reports::ARFACTURAMODBPREVIEW>(db);
                // Only the invoice layout is given `registros`.
                f->registros = 2;
                r = std::move(f);
            } else {
                r = std::make_unique<reports::ARFACTURAAPREVIEW>(db);
            }
            r->sSerie = "A";
            r->lFolio = 7;
            // Only the case with an addenda fills ADDENDA; otherwise it stays "".
            r->data = documento(2, [&](QVariantMap& v) {
                if (conAddenda) v["ADDENDA"] = "ORDEN DE COMPRA 4500012345";
            });
            const QString pdf =
                corre(*r, QStringLiteral("addenda%1%2_").arg(factura).arg(conAddenda));
            const int hojas = paginasPdf(pdf);
            // A filled addenda adds one page; an empty one keeps the document on one page.
            EXPECT_EQ(hojas, conAddenda ? 2 : 1);
            const QString uno = pagina(pdf, 1), ultima = pagina(pdf, hojas);
            // The first page always holds the column titles and both items.
            EXPECT_TRUE(uno.contains("PRECIOUNIT.") && uno.contains("ART2"));
            if (conAddenda) {
                EXPECT_TRUE(ultima.contains("ORDENDECOMPRA4500012345")) << ultima.toStdString();
                // The addenda page prints without the "PRECIO UNIT." column titles, and the
                // addenda never reaches page 1.
                EXPECT_FALSE(ultima.contains("PRECIOUNIT.")) << ultima.toStdString();
                EXPECT_FALSE(uno.contains("ORDENDECOMPRA"));
                if (factura) {
                    // For the invoice, the promissory legend still reaches the last page after the
                    // addenda.
                    EXPECT_TRUE(ultima.contains("DEBO(EMOS)YPAGARE(MOS)"));
                }
                // The next run starts with the column titles the last one hid.
                const QString otra = corre(*r, QStringLiteral("addenda%1otra_").arg(factura));
                EXPECT_TRUE(pagina(otra, 1).contains("PRECIOUNIT."));
                EXPECT_FALSE(pagina(otra, paginasPdf(otra)).contains("PRECIOUNIT."));
            } else {
                EXPECT_FALSE(uno.contains("ORDENDECOMPRA"));
            }
        }
    }
}

TEST_F(VistasPreviasTest, NoteOnTwoPagesShowsTotalsCaptionsSubtotalTaxAndLegendOnTheFirstOnly) {
    // The note layout is used here without `registros`.
    reports::ARFACTURAAPREVIEW r(db);
    r.sSerie = "NC";
    r.lFolio = 15;
    // 24 rows make two pages.
    r.data = documento(24);
    for (int corrida = 1; corrida <= 2; ++corrida) {
        SCOPED_TRACE(corrida);  // what the events hid is back at the next run
        // Each run gets its own file name, and the object is reused, so anything an event hid on
        // page 2 must be shown again on page 1 of the next run.
        const QString pdf = corre(r, QStringLiteral("nota%1_").arg(corrida));
        ASSERT_EQ(paginasPdf(pdf), 2);
        const QString uno = pagina(pdf, 1), dos = pagina(pdf, 2);
        for (const char* t :
             {"ESTEDOCUMENTOESUNAREPRESENTACIONIMPRESADEUNCFDI", "Subtotal:$1,234.50",
              "IVA:16%$197.52", "Total:1,422.02", "IMPORTECONLETRA", "MILCUATROCIENTOSVEINTIDOS",
              "SELLODIGITALDELEMISOR", "ELPAGOSEHARAENUNASOLAEXHIBICION"})
            EXPECT_TRUE(uno.contains(QString::fromLatin1(t))) << t << " in " << uno.toStdString();
        // None of these first-page-only texts may print on page 2.
        for (const char* t : {"ESTEDOCUMENTO", "Subtotal", "IVA:", "Total:", "1,234.50", "197.52",
                              "IMPORTECONLETRA", "SELLODIGITALDELEMISOR", "UNASOLAEXHIBICION"})
            EXPECT_FALSE(dos.contains(QString::fromLatin1(t))) << t << " in " << dos.toStdString();
        // What prints on every page.
        for (const char* t : {"1,422.02", "Descuento:10.00", "SELLODIGITALDELSAT", "SELLOSATPRUEBA",
                              "||1.1|CADENA|PRUEBA||", "PRECIOUNIT."})
            EXPECT_TRUE(dos.contains(QString::fromLatin1(t))) << t << " in " << dos.toStdString();
        // The watermark text prints on the first page.
        EXPECT_TRUE(uno.contains("VISTAPREVIA") && uno.contains("SinValorFiscal"));
    }
    // The name comes from the second run's RUTA, "nota2_", followed by NC and 15.
    EXPECT_TRUE(r.archivoPdf().endsWith("nota2_NC15.PDF")) << r.archivoPdf().toStdString();
}

TEST_F(VistasPreviasTest, ThePdfIsTheFolderTextSeriesAndFolioAndEveryPageCarriesTheWatermark) {
    reports::ARFACTURAMODBPREVIEW r(db);
    r.sSerie = "A";
    r.lFolio = 7;
    r.data = documento(1);
    // esporto before any run succeeds without writing anything, and `archivoPdf` stays empty.
    EXPECT_TRUE(r.esporto());  // nothing rendered: nothing written
    EXPECT_TRUE(r.archivoPdf().isEmpty());
    const QString pdf = corre(r, QStringLiteral("Doc"));
    // The name is the folder text "Doc" + A + 7 + ".PDF".
    EXPECT_EQ(pdf, dir.filePath("DocA7.PDF"));
    EXPECT_TRUE(QFileInfo::exists(pdf));
    // The watermark image is 372 by 225 pixels.
    EXPECT_EQ(r.watermark.size(), QSize(372, 225));
    // More than 500 red pixels on the rendered first page show that the watermark printed.
    EXPECT_GT(lectores::pixelesRojos(lectores::imagenPdf(pdf, 1)), 500);
    // The invoice caption carries the accent; the note's caption has none.
    EXPECT_EQ(r.caption, "Documento Electrónico");
    EXPECT_EQ(reports::ARFACTURAAPREVIEW(db).caption, "Documento Electronico");
    // The opener may take the watermark away.
    r.watermark = QImage();
    const QString sin = corre(r, QStringLiteral("Sin"));
    EXPECT_EQ(lectores::pixelesRojos(lectores::imagenPdf(sin, 1)), 0);
}

TEST_F(VistasPreviasTest, ReportEndRemovesADraftKeepsAStampedOrPendingDocumentAndPayrollRows) {
    // The prompt is scripted with no answers. The last check expects it never to be shown.
    test::ScriptedPrompt prompt;
    // A draft invoice, with a series that carries an apostrophe: every table loses its rows.
    guardaDocumento("FACTURAS", "DETFAC", "A'1", 7);
    // The removal is keyed by series and folio together, so folio 8 keeps all six of its rows.
    guardaDocumento("FACTURAS", "DETFAC", "A'1", 8);  // another folio stays
    {
        reports::ARFACTURAMODBPREVIEW r(db);
        r.sSerie = "A'1";
        r.lFolio = 7;
        r.data = documento(1);
        corre(r, "borrador");
        // The run removes the draft. If it does not, the reason text is printed.
        EXPECT_EQ(r.borrado(), reports::BorradoPrevio::Hecho) << r.motivoBorrado().toStdString();
    }
    EXPECT_EQ(quedan(tablasFactura(), "A'1", 7),
              "FACTURAS=0,DETFAC=0,CADENAS=0,DATOSELECTRONICA=0,ADDENDA=0,DATOSADUANALES=0");
    EXPECT_EQ(quedan(tablasFactura(), "A'1", 8),
              "FACTURAS=1,DETFAC=1,CADENAS=1,DATOSELECTRONICA=1,ADDENDA=1,DATOSADUANALES=1");

    // A stamped invoice stays whole.
    guardaDocumento("FACTURAS", "DETFAC", "A", 9);
    // Giving the electronic data a UUID makes the document stamped.
    ejecuta(
        "UPDATE DATOSELECTRONICA SET UUID = 'AAAAAAAA-1111-2222-3333-444444444444' WHERE SERIE = "
        "'A' AND FOLIO = 9");
    {
        reports::ARFACTURAMODBPREVIEW r(db);
        r.sSerie = "A";
        r.lFolio = 9;
        r.data = documento(1);
        corre(r, "timbrada");
        // The stamped document is kept, and the reason mentions "timbrado".
        EXPECT_EQ(r.borrado(), reports::BorradoPrevio::Conservado);
        EXPECT_TRUE(r.motivoBorrado().contains("timbrado"));
    }
    EXPECT_EQ(quedan(tablasFactura(), "A", 9),
              "FACTURAS=1,DETFAC=1,CADENAS=1,DATOSELECTRONICA=1,ADDENDA=1,DATOSADUANALES=1");

    // One whose stamping a PAC may have done stays as well.
    guardaDocumento("FACTURAS", "DETFAC", "A", 10);
    // The two columns are added only if DATOS_RESPONSE lacks them; the column name is the text
    // before the first space.
    for (const char* columna : {"PROVEEDORTIMBRADO varchar(50)", "TIMBRADOPENDIENTE int"})
        if (!db.columnExists("DATOS_RESPONSE", QString::fromLatin1(columna).section(u' ', 0, 0)))
            ejecuta(QStringLiteral("ALTER TABLE DATOS_RESPONSE ADD ") +
                    QString::fromLatin1(columna));
    // A pending stamp with a provider, even without a UUID, keeps the document.
    ejecuta(
        "INSERT INTO DATOS_RESPONSE (SERIE, FOLIO, PROVEEDORTIMBRADO, TIMBRADOPENDIENTE) VALUES "
        "('A', 10, 'PRODIGIA', 1)");
    // The removal can also be called directly, with the list of tables to clear.
    EXPECT_EQ(reports::BorraDocumentoPrevio(db, tablasFactura(), "A", 10),
              reports::BorradoPrevio::Conservado);
    EXPECT_EQ(quedan(tablasFactura(), "A", 10),
              "FACTURAS=1,DETFAC=1,CADENAS=1,DATOSELECTRONICA=1,ADDENDA=1,DATOSADUANALES=1");

    // A payroll receipt of the same series and folio keeps its electronic data.
    recibo("A", 11, "OEAA800101AB1", "Ana O'Neil", "2024-03-11 00:00:00");
    guardaDocumento("FACTURAS", "DETFAC", "A", 11);
    EXPECT_EQ(reports::BorraDocumentoPrevio(db, tablasFactura(), "A", 11),
              reports::BorradoPrevio::Hecho);
    EXPECT_EQ(quedan(tablasFactura(), "A", 11),
              "FACTURAS=0,DETFAC=0,CADENAS=0,DATOSELECTRONICA=1,ADDENDA=0,DATOSADUANALES=0");
    // None of these cases shows a message.
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(VistasPreviasTest, NoteKindChoosesItsTablesAnyOtherKindRemovesNothing) {
    const QStringList todas = {"NOTASCRED", "DETNCRED",  "NOTASCARGO",
                               "DETNCARGO", "NOTASDESC", "DETNDESC"};
    struct Caso {
        // `tabla` picks the pair to clear: 1 credit notes, 2 charge notes, 3 discount notes. 4
        // picks nothing, and then even CADENAS keeps its row.
        int tabla;
        const char* quedan;
    };
    for (const Caso& c :
         {Caso{1,
               "NOTASCRED=0,DETNCRED=0,NOTASCARGO=1,DETNCARGO=1,NOTASDESC=1,DETNDESC=1,CADENAS=0"},
          Caso{2,
               "NOTASCRED=1,DETNCRED=1,NOTASCARGO=0,DETNCARGO=0,NOTASDESC=1,DETNDESC=1,CADENAS=0"},
          Caso{3,
               "NOTASCRED=1,DETNCRED=1,NOTASCARGO=1,DETNCARGO=1,NOTASDESC=0,DETNDESC=0,CADENAS=0"},
          Caso{4,
               "NOTASCRED=1,DETNCRED=1,NOTASCARGO=1,DETNCARGO=1,NOTASDESC=1,DETNDESC=1,CADENAS="
               "1"}}) {
        SCOPED_TRACE(c.tabla);
        // Each case uses its own folio, 21 to 24, so rows left by one case do not count in
        // another.
        const int folio = 20 + c.tabla;
        // Besides the credit-note tables, the same folio goes into the charge and discount tables,
        // so each case shows which pair was cleared.
        guardaDocumento("NOTASCRED", "DETNCRED", "NC", folio);
        for (const char* t : {"NOTASCARGO", "NOTASDESC"})
            ejecuta(QStringLiteral("INSERT INTO %1 (SUCURSAL, SERIE, FOLIO) VALUES ('1', 'NC', ?)")
                        .arg(t),
                    {folio});
        for (const char* t : {"DETNCARGO", "DETNDESC"})
            ejecuta(QStringLiteral("INSERT INTO %1 (SERIE, FOLIO) VALUES ('NC', ?)").arg(t),
                    {folio});
        reports::ARFACTURAAPREVIEW r(db);
        r.sSerie = "NC";
        r.lFolio = folio;
        // `Tabla` alone tells the layout which tables to clear.
        r.Tabla = c.tabla;
        r.data = documento(1);
        corre(r, QStringLiteral("tipo%1_").arg(c.tabla));
        EXPECT_EQ(quedan(todas + QStringList{"CADENAS"}, "NC", folio), c.quedan);
    }
}

TEST_F(VistasPreviasTest, AFailedRemovalRemovesNothingAndSaysSo) {
    guardaDocumento("NOTASCRED", "DETNCRED", "NC", 30);
    // The last table refuses: the earlier deletes are rolled back with it.
    ASSERT_TRUE(test::creaFalla(db, "no_borra", "DELETE", "CADENAS", "cadenas protegidas"));
    test::ScriptedPrompt prompt;
    // Answers the single error message with Ok.
    prompt.answer(platform::Answer::Ok);
    reports::ARFACTURAAPREVIEW r(db);
    r.sSerie = "NC";
    r.lFolio = 30;
    r.data = documento(1);
    const QString pdf = corre(r, "falla");
    EXPECT_EQ(paginasPdf(pdf), 1);  // the preview itself stays
    EXPECT_EQ(r.borrado(), reports::BorradoPrevio::Falla);
    // Every table still holds its row.
    EXPECT_EQ(quedan({"NOTASCRED", "DETNCRED", "DATOSELECTRONICA", "ADDENDA", "DATOSADUANALES",
                      "CADENAS"},
                     "NC", 30),
              "NOTASCRED=1,DETNCRED=1,DATOSELECTRONICA=1,ADDENDA=1,DATOSADUANALES=1,CADENAS=1");
    // One message reports the failure: its text starts with the series and folio and then carries
    // the database's error text.
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_TRUE(
        prompt.last().text.startsWith("No se pudo borrar el documento NC 30 de la vista previa: "));
    EXPECT_TRUE(prompt.last().text.contains("cadenas protegidas"))
        << prompt.last().text.toStdString();
    // The message title is the note's caption and the icon is Critical.
    EXPECT_EQ(prompt.last().title, "Documento Electronico");
    EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
}

TEST_F(VistasPreviasTest, AnOpenerShowsTheInvoiceInTheViewerWithItsToolsAndEscClosesIt) {
    guardaDocumento("FACTURAS", "DETFAC", "A", 40);
    // Held in a shared_ptr because the viewer keeps the report.
    auto r = std::make_shared<reports::ARFACTURAMODBPREVIEW>(db);
    r->sSerie = "A";
    r->lFolio = 40;
    // 20 rows with an addenda give 16 rows on page 1, 4 on page 2, and the addenda on page 3.
    r->registros = 20;
    r->data = documento(20, [](QVariantMap& v) { v["ADDENDA"] = "ORDEN 77"; });
    // The viewer runs the report before this call returns, since pages exist right after it. The
    // QPointer becomes null when the window is deleted.
    QPointer<FrmVisorReporte> visor = FrmVisorReporte::Muestra(r);
    ASSERT_TRUE(visor);
    EXPECT_EQ(visor->windowTitle(), "Documento Electrónico");
    // Rows on two pages, the addenda on a third.
    ASSERT_EQ(r->pages()->pages.size(), 3u);
    QList<int> ids;
    for (const auto& h : visor->herramientas().tools()) ids << h.id;
    // The viewer offers export, ruler, first-page and last-page tools.
    for (const int id : {printing::kExportar, printing::kRegla, printing::kInicio, printing::kFin})
        EXPECT_TRUE(ids.contains(id)) << id;
    // Pages count from zero, so the last of three is 2.
    visor->ActiveReport_ToolbarClick(printing::kFin);
    EXPECT_EQ(visor->paginaActual(), 2);
    visor->ActiveReport_ToolbarClick(printing::kInicio);
    EXPECT_EQ(visor->paginaActual(), 0);
    // The run removed the draft while the viewer keeps its pages; they still export.
    EXPECT_EQ(quedan(tablasFactura(), "A", 40),
              "FACTURAS=0,DETFAC=0,CADENAS=0,DATOSELECTRONICA=0,ADDENDA=0,DATOSADUANALES=0");
    // Exporting uses the pages the viewer already holds, with no second run, and gives all three
    // pages.
    r->RUTA = dir.filePath("visor");
    ASSERT_TRUE(r->esporto());
    EXPECT_EQ(paginasPdf(r->archivoPdf()), 3);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc closes the viewer.
    QApplication::sendEvent(visor, &esc);
    // Processing the deferred deletes lets the QPointer see the window gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(visor);
}

}  // namespace
