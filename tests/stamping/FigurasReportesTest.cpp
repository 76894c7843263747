// The payroll reports show the stamped document's figures to the cent: a receipt typed with two
// decimals and one typed with four are stamped at the test PAC, and every figure of the
// workbook (read by xlsx2csv), the monthly file and the summary (read by pdftotext) is compared
// with the one of its stamped XML.
#include <QJsonArray>
#include <map>
#include <pugixml.hpp>

#include "TimbradoPrueba.h"
#include "platform/Decimal.h"
#include "platform/NumberFormat.h"
#include "platform/Report.h"
#include "reports/ArchivoMensual.h"
#include "reports/ExportaReporteExcel.h"
#include "reports/ResumenNomina.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "support/Lectores.h"
#include "support/QuienDonde.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;
using platform::Decimal;
using Estado = stamping::ResultadoTimbrado::Estado;

// Text that does not parse, including the empty value of a missing attribute, becomes a
// default-constructed Decimal, so such lines add nothing to a sum.
Decimal numero(const QString& texto) { return Decimal::parse(texto.trimmed()).value_or(Decimal()); }

// The figures of a stamped file, as the SAT reads them.
struct Xml {
    // Nodes handed out by nodo point into this tree, so they are valid only while this Xml lives;
    // the test keeps each one behind a unique_ptr for the whole test.
    pugi::xml_document doc;
    explicit Xml(const QString& ruta) {
        // A load failure is non-fatal and leaves the tree empty, so later lookups give null nodes
        // and attr answers "0.00".
        EXPECT_TRUE(doc.load_file(ruta.toLocal8Bit().constData())) << ruta.toStdString();
    }
    // Element names separated by '/', walked from the document root; a missing step gives a null
    // node.
    pugi::xml_node nodo(const char* ruta) const { return doc.first_element_by_path(ruta); }
    pugi::xml_node nomina() const {
        return nodo("cfdi:Comprobante/cfdi:Complemento/nomina12:Nomina");
    }
    // An attribute; an absent one is "0.00", as an absent total adds nothing.
    static QString attr(const pugi::xml_node& n, const char* nombre) {
        return n.attribute(nombre) ? QString::fromUtf8(n.attribute(nombre).value())
                                   : QStringLiteral("0.00");
    }
    QString comprobante(const char* nombre) const { return attr(nodo("cfdi:Comprobante"), nombre); }
    QString total(const char* grupo, const char* nombre) const {
        // A null group reads the attribute from the Nomina element itself, as for TotalOtrosPagos,
        // TotalPercepciones and TotalDeducciones.
        return attr(grupo ? nomina().child(grupo) : nomina(), nombre);
    }
    // The lines of a group added by key.
    std::map<QString, Decimal> porClave(const char* grupo, const char* linea, const char* clave,
                                        std::initializer_list<const char*> importes) const {
        std::map<QString, Decimal> sumas;
        // A group the document lacks is a null node with no children, so the map comes back empty.
        for (const auto& l : nomina().child(grupo).children(linea)) {
            Decimal suma;
            for (const char* i : importes)
                suma += numero(QString::fromUtf8(l.attribute(i).value()));
            // Lines sharing a key accumulate: two Percepcion lines keyed 001, one with 100 taxed
            // and 20 exempt and one with 50 taxed, give 001 → 170.
            sumas[QString::fromUtf8(l.attribute(clave).value())] += suma;
        }
        return sumas;
    }
    std::map<QString, Decimal> percepciones() const {
        return porClave("nomina12:Percepciones", "nomina12:Percepcion", "Clave",
                        {"ImporteGravado", "ImporteExento"});
    }
    std::map<QString, Decimal> deducciones() const {
        return porClave("nomina12:Deducciones", "nomina12:Deduccion", "Clave", {"Importe"});
    }
    std::map<QString, Decimal> otrosPagos() const {
        return porClave("nomina12:OtrosPagos", "nomina12:OtroPago", "TipoOtroPago", {"Importe"});
    }
    std::map<QString, Decimal> incapacidades() const {
        return porClave("nomina12:Incapacidades", "nomina12:Incapacidad", "TipoIncapacidad",
                        {"ImporteMonetario"});
    }
};

// Before every test the DFACTURE PAC is active and the NOM series is registered, as timbrado and
// the report calls below expect.
class FigurasReportesTest : public BaseTimbrado {
protected:
    void SetUp() override {
        BaseTimbrado::SetUp();
        activa({"DFACTURE"});
        registraSerie("NOM");
    }

    // Saved, sealed and stamped at the PAC; the stamped file.
    QString timbrado(const Recibo& r) {
        guarda(r);
        // Chain, seal and stamp run in this order; each step is a non-fatal EXPECT, so the test
        // goes on and the report comparisons show what went wrong.
        EXPECT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio, test::kAutoria).ok);
        EXPECT_TRUE(seal::GeneraSello(db, datos, r.serie, r.folio).ok);
        // The test server lives only for this call, so each receipt is stamped against a server of
        // its own.
        ServidorPac pac("DFACTURE", esperadoDfacture(r), QJsonArray{QJsonObject{{"tipo", "100"}}},
                        carpetaCa());
        configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
        const auto resultado = timbra(r);
        EXPECT_EQ(resultado.estado, Estado::Timbrado) << resultado.mensaje.toStdString();
        juzgaTimbrado(rutaXml(r));
        return rutaXml(r);
    }

    static void mismo(const QString& leido, const Decimal& esperado, const std::string& que) {
        // A cell that does not parse gives an empty optional and fails, rather than being compared
        // as zero.
        const auto valor = Decimal::parse(leido.trimmed());
        EXPECT_TRUE(valor && *valor == esperado)
            << que << ": leído " << leido.toStdString() << ", el XML dice "
            << esperado.toString().toStdString();
    }
};

TEST_F(FigurasReportesTest, EveryReportFigureIsTheStampedXmlsToTheCent) {
    const std::vector<Recibo> recibos = {nominaprueba::reciboRico("NOM", 1),
                                         nominaprueba::reciboCentavos("NOM", 2)};
    std::vector<std::unique_ptr<Xml>> xmls;
    for (const Recibo& r : recibos) {
        const QString ruta = timbrado(r);
        copiaMuestra(ruta, QStringLiteral("reportes"));
        xmls.push_back(std::make_unique<Xml>(ruta));
    }
    // A fatal failure inside a helper only leaves that helper, so the test stops here instead of
    // reading reports built from documents that were not stamped.
    if (HasFatalFailure()) return;
    // The stored figures of the four-decimal receipt are not the document's.
    ASSERT_EQ(uno("SELECT TOTAL FROM NOMINAS WHERE FOLIO = 2").toDouble(), 803.69);
    ASSERT_EQ(xmls[1]->comprobante("Total"), "803.72");

    // The workbook: the complement's totals and every key of every group.
    struct General {
        const char* columna;
        const char* grupo;
        const char* atributo;
    };
    // Each entry gives a workbook column, the complement group holding the total (null for Nomina
    // itself) and the attribute; this order fixes the column order after FOLIO.
    const General generales[] = {
        {"TOTALGRAVADOPERCEPCIONES", "nomina12:Percepciones", "TotalGravado"},
        {"TOTALEXENTOPERCEPCIONES", "nomina12:Percepciones", "TotalExento"},
        {"TOTALSUELDOS", "nomina12:Percepciones", "TotalSueldos"},
        {"TOTALSEPARACIONINDEM", "nomina12:Percepciones", "TotalSeparacionIndemnizacion"},
        {"TOTALJUBILACIONRET", "nomina12:Percepciones", "TotalJubilacionPensionRetiro"},
        {"TOTALOTRASDEDUCCIONES", "nomina12:Deducciones", "TotalOtrasDeducciones"},
        {"TOTALIMPRETENIDOS", "nomina12:Deducciones", "TotalImpuestosRetenidos"},
        {"TOTALOTROSPAGOS", nullptr, "TotalOtrosPagos"},
    };
    reports::ArreglosReporte a;
    a.ArregloRepDatosGenerales.push_back({"FOLIO", "FOLIO"});
    for (const auto& g : generales) a.ArregloRepDatosGenerales.push_back({g.columna, g.columna});
    using Mapa = std::map<QString, Decimal> (Xml::*)() const;
    const std::pair<std::vector<reports::ColumnaReporte>*, Mapa> grupos[] = {
        {&a.ArregloRepPercepciones, &Xml::percepciones},
        {&a.ArregloRepDeducciones, &Xml::deducciones},
        {&a.ArregloRepIncapacidades, &Xml::incapacidades},
        {&a.ArregloRepOtrosPagos, &Xml::otrosPagos},
    };
    for (const auto& [claves, mapa] : grupos) {
        std::map<QString, Decimal> todas;
        // merge moves only the keys not yet present, so the values in todas are not sums; only the
        // union of keys over both receipts is used.
        for (const auto& x : xmls) todas.merge(((*x).*mapa)());
        // std::map keeps the keys sorted, so each group's columns follow key order, and the row
        // walk below goes through the same claves vector in the same order.
        for (const auto& [clave, suma] : todas) claves->push_back({clave, clave});
        // A group with no key in either receipt would leave its checks with nothing to test.
        EXPECT_FALSE(claves->empty());
    }
    const QString libro = dir.filePath(QStringLiteral("figuras.xlsx"));
    {
        // The export asks a question during its run; the scripted prompt answers Ok so that it
        // finishes unattended.
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        ASSERT_EQ(reports::ExportaReporteExcel(
                      db, libro, reports::ConsultaRecibos({"Todos", false, {}, {}}), a, "E"),
                  reports::ResultadoExportacion::Exportado);
    }
    lectores::copiaMuestra(libro, QStringLiteral("reportes"));
    QString error;
    const QString csv = lectores::salida(QStringLiteral("xlsx2csv"), {libro}, &error);
    ASSERT_FALSE(csv.isEmpty()) << error.toStdString();
    QStringList lineas = csv.split(u'\n');
    // Carriage returns are stripped so that CRLF output splits into the same cells.
    for (QString& l : lineas) l.remove(u'\r');
    ASSERT_GE(lineas.size(), 9);
    // The test expects the header on the seventh line and one row per receipt after it, in
    // stamping order.
    const QStringList encabezado = lineas[6].split(u',');
    for (size_t i = 0; i < xmls.size(); ++i) {
        const Xml& x = *xmls[i];
        const QStringList celdas = lineas[7 + static_cast<int>(i)].split(u',');
        // A plain comma split holds only while no cell contains a comma; the count check catches a
        // cell that does.
        ASSERT_EQ(celdas.size(), encabezado.size());
        EXPECT_EQ(celdas[0], QString::number(recibos[i].folio));
        // Column 0 is FOLIO; col then moves through the general totals and each group's keys in
        // the order they were pushed.
        int col = 1;
        for (const auto& g : generales) {
            // A total the document leaves out is an empty cell.
            const auto nodo = g.grupo ? x.nomina().child(g.grupo) : x.nomina();
            if (!nodo.attribute(g.atributo))
                EXPECT_EQ(celdas[col], QString()) << g.columna;
            else
                mismo(celdas[col], numero(x.total(g.grupo, g.atributo)), g.columna);
            ++col;
        }
        for (const auto& [claves, mapa] : grupos) {
            const auto sumas = (x.*mapa)();
            for (const auto& k : *claves) {
                const auto it = sumas.find(k.clave);
                const std::string que = encabezado[col].toStdString() + " del folio " +
                                        std::to_string(recibos[i].folio);
                // A key that only the other receipt has must show as an empty cell in this row.
                if (it == sumas.end())
                    EXPECT_EQ(celdas[col], QString()) << que;
                else
                    mismo(celdas[col], it->second, que);
                ++col;
            }
        }
    }
    // The figures of the four-decimal receipt that the stored amounts got wrong.
    const QStringList cuatro = lineas[8].split(u',');
    EXPECT_EQ(cuatro[encabezado.indexOf("P001")], "1000.15");
    EXPECT_EQ(cuatro[encabezado.indexOf("TOTALGRAVADOPERCEPCIONES")], "1002.82");
    EXPECT_EQ(cuatro[encabezado.indexOf("TOTALSUELDOS")], "1003.84");

    // The monthly file.
    const auto mensual = reports::ContenidoArchivoMensual(db, 3, 2024, &error);
    ASSERT_TRUE(mensual) << error.toStdString();
    const QStringList filas =
        QString::fromLatin1(*mensual).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One leading line and one line per receipt, with CRLF endings and empty pieces dropped.
    ASSERT_EQ(filas.size(), 3);
    for (size_t i = 0; i < xmls.size(); ++i) {
        const Xml& x = *xmls[i];
        const QStringList campos = filas[1 + static_cast<int>(i)].split(u',');
        ASSERT_EQ(campos.size(), 14);
        EXPECT_EQ(campos[2], QString::number(recibos[i].folio));
        // Fields 7 to 11 are compared as text with the XML's own attribute strings, so the file
        // must keep the document's formatting exactly.
        EXPECT_EQ(campos.mid(7, 5),
                  (QStringList{x.total(nullptr, "TotalPercepciones"),
                               x.total(nullptr, "TotalDeducciones"), x.comprobante("SubTotal"),
                               x.total("nomina12:Deducciones", "TotalImpuestosRetenidos"),
                               x.comprobante("Total")}))
            << filas[1 + static_cast<int>(i)].toStdString();
    }
    // The same row as literal figures: perceptions, deductions, subtotal, retained taxes and total
    // for the four-decimal receipt.
    EXPECT_TRUE(filas[2].contains(",1003.84,200.12,1003.84,100.13,803.72,"))
        << filas[2].toStdString();

    // The summary, every box ticked: each row's figures and the footer's sums.
    reports::FiltroResumen f{"Todos", false, {}, {}, {}};
    // With every box ticked, every column checked below is present in the summary's data.
    for (const auto& c : reports::CajasResumen()) f.marcadas.insert(QString::fromLatin1(c.nombre));
    auto resumen = reports::ConstruyeResumen(db, f, dir.path(), &error);
    ASSERT_TRUE(resumen) << error.toStdString();
    ASSERT_TRUE(resumen->run(&error)) << error.toStdString();
    const QString pdf = dir.filePath(QStringLiteral("resumen.pdf"));
    ASSERT_TRUE(platform::report::writePdf(*resumen->pages(), pdf, &error)) << error.toStdString();
    lectores::copiaMuestra(pdf, QStringLiteral("reportes"));
    const QString texto = lectores::sinEspacios(lectores::textoPdf(pdf));
    // A key the receipt does not have counts as a default Decimal, just as the summary shows
    // nothing owed under it.
    const auto clave = [](const std::map<QString, Decimal>& m, const char* k) {
        const auto it = m.find(QString::fromLatin1(k));
        return it == m.end() ? Decimal() : it->second;
    };
    std::map<QString, Decimal> pie;
    const auto& datos = resumen->data;
    ASSERT_EQ(datos.rows.size(), 2u);
    for (size_t i = 0; i < xmls.size(); ++i) {
        const Xml& x = *xmls[i];
        const std::pair<const char*, Decimal> esperados[] = {
            {"NETOPAGADO", numero(x.comprobante("Total"))},
            {"TOTALPERCEPCIONES", numero(x.total(nullptr, "TotalPercepciones"))},
            {"TOTALDEDUCCIONES", numero(x.total(nullptr, "TotalDeducciones"))},
            {"ISR", clave(x.deducciones(), "002")},
            {"PERCEPCION_SUELDO", clave(x.percepciones(), "001")},
            {"IMSS", clave(x.deducciones(), "001")},
            {"INFONAVIT", clave(x.deducciones(), "005")},
        };
        // Rows are found by folio, so the check does not rely on the order of the summary's rows.
        const int folio = datos.indexOf(QStringLiteral("FOLIO"));
        size_t fila = 0;
        while (fila < datos.rows.size() && datos.rows[fila][folio].toLongLong() != recibos[i].folio)
            ++fila;
        ASSERT_LT(fila, datos.rows.size());
        for (const auto& [columna, valor] : esperados) {
            mismo(datos.rows[fila][datos.indexOf(QString::fromLatin1(columna))].toString(), valor,
                  columna);
            // Each row figure must also appear in the PDF text with thousands separators and two
            // decimals.
            EXPECT_TRUE(texto.contains(platform::formatNumber(valor, QStringLiteral("#,##0.00"))))
                << columna << " " << valor.toString().toStdString();
            // pie collects the expected footer total of each column over both receipts.
            pie[QString::fromLatin1(columna)] += valor;
        }
    }
    for (const auto& [columna, suma] : pie) {
        EXPECT_EQ(resumen->total(columna), suma) << columna.toStdString();
        // The footer's sums are printed with a dollar sign, unlike the row figures.
        EXPECT_TRUE(texto.contains(platform::formatNumber(suma, QStringLiteral("$#,##0.00"))))
            << columna.toStdString();
    }
    // The stored, wrong total of the four-decimal receipt must not appear anywhere in the summary.
    EXPECT_FALSE(texto.contains(QStringLiteral("803.69")));
}

}  // namespace
