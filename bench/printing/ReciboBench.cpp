// Receipts per second: a stored stamped receipt to its PDF on disk, beside a bare writer that
// draws the same page's texts and images with no query and no layout.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "cfdi/CargaComprobanteNomina.h"
#include "cfdi/NombreBaseDocumento.h"
#include "payroll/EscritorXmlCfdi.h"
#include "payroll/GeneraXMLTimbrado40.h"
#include "platform/Db.h"
#include "platform/PkiCertificate.h"
#include "platform/PkiEncoding.h"
#include "platform/PkiKey.h"
#include "platform/PkiSign.h"
#include "platform/Qr.h"
#include "platform/Report.h"
#include "platform/ReportText.h"
#include "printing/ARPDFNOMINA40.h"
#include "printing/ImprimeReciboNomina.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "seal/CadenaOriginal.h"

namespace {

using platform::db::Connection;
namespace pki = platform::pki;

// Builds a company database in a temporary folder that holds one payroll receipt, series A folio
// 7. It includes the receipt's detail rows, catalogue entries, seal, stamp, QR image and stamped
// XML, so both benchmarks print from the same stored state. A failure is reported on stderr rather
// than thrown.
struct Fixture {
    // The connection's data folder, the output folder and every file written here live inside this
    // temporary folder, which goes away with the fixture.
    QTemporaryDir dir;
    Connection db{QStringLiteral("bench")};
    // Output folder, stored as the series' path in CLAFIEL; the stamped XML and bare.pdf are
    // written here.
    QString salida;

    Fixture() {
        salida = dir.filePath(QStringLiteral("salida"));
        QDir().mkpath(salida);
        // Points the connection at the temporary folder before any database is created, so the
        // schema steps write their files there.
        db.setDataFolder(dir.path());
        schema::CreaBaseDeDatos(db);
        // The master database is opened before the company schema update and every insert run on
        // it.
        db.open(schema::kMasterDatabase);
        schema::ActualizaBaseDatosEmpresa(db, {});
        // A failed statement is only printed with the connection's last error, so the remaining
        // inserts still run.
        const auto exec = [&](const char* sql, const platform::db::Params& p = {}) {
            if (!db.exec(QString::fromUtf8(sql), p))
                std::fprintf(stderr, "%s: %s\n", sql, qPrintable(db.lastError()));
        };
        exec(
            "INSERT INTO VARSIS (EMPRESA, RFC, CP, DENOMINACION, DIRECCION, COLONIA, CIUDAD, "
            "ESTADO, LADA, "
            "TELEFONO, LOGOTIPO) VALUES ('Escuela Kemper Urgate', 'EKU9003173C9', '42501', "
            "'ESCUELA KEMPER URGATE', 'AV. JUAREZ 10', 'CENTRO', 'TOLUCA', 'MEXICO', '722', "
            "'2150000', '')");
        exec(
            "INSERT INTO SUCURSALES (SUCURSAL, CIUDAD, ESTADO, REGIMEN) VALUES ('MATRIZ', "
            "'TOLUCA', 'MEXICO', '601')");
        // The output folder is bound as the only parameter, so the series' files land inside the
        // temporary folder.
        exec(
            "INSERT INTO CLAFIEL (SERIE, RUTA, SUCURSAL, TIPO_DOCUMENTO) VALUES ('A', ?, 'MATRIZ', "
            "'NOMINA')",
            {salida});
        // The header's totals agree with the detail rows: perceptions 5000 + 300 + 200 = 5500,
        // other payments 150, subtotal 5500 + 150 = 5650, and deductions 450.5 + 600.25 + 100 =
        // 1150.75, leaving a total of 5650 − 1150.75 = 4499.25.
        exec(
            "INSERT INTO NOMINAS (SERIE, FOLIO, SUCURSAL, CANCELADA, NOMBRE, RFC, CP, MONEDA, "
            "TIPOCAMBIO, "
            "TIPONOMINA, FECHA, FECHAPAGO, FECHAINICIALPAGO, FECHAFINALPAGO, NUMDIASPAGADOS, CURP, "
            "NUMSEGURIDADSOCIAL, REGISTROPATRONAL, NUMEMPLEADO, TIPOREGIMEN, PERIODICIDADPAGO, "
            "TIPOCONTRATO, TIPOJORNADA, SALARIOBASECOTAPOR, SALARIODIARIOINTEGRADO, RIESGOPUESTO, "
            "CLAVEENTFED, BANCO, CLABE, ANTIGUEDAD, FECHAINICIORELLABORAL, USOCFDI, METODOPAGO, "
            "LUGAREXPEDICION, REGIMENFISCALRECEPTOR, SUBTOTAL, DESCUENTO, TOTAL, "
            "TOTALPERCEPCIONES, "
            "TOTALDEDUCCIONES, TOTALOTROSPAGOS, TOTALGRAVADOPERCEPCIONES, TOTALEXENTOPERCEPCIONES, "
            "TOTALOTRASDEDUCCIONES, TOTALIMPRETENIDOS, COMP_RELACIONADOS) VALUES ('A', 7, "
            "'MATRIZ', 0, "
            "'Ana Pérez', 'PEAA800101AB1', '06600', 'MXN', '1', 'O', '2024-03-15 10:05:00', "
            "'2024-03-15', "
            "'2024-03-01', '2024-03-15', 15, 'PEAA800101MDFRNN09', '12345678901', 'B5510768108', "
            "'0042', "
            "'02 Sueldos', '04 Quincenal', '01 Contrato de trabajo por tiempo indeterminado', '01 "
            "Diurna', "
            "350.5, 365.1234, '1', 'DIF', '002', '002180700123456789', 'P458W', '2015-06-01', "
            "'CN01', 'PUE', "
            "'42501', '605', 5650, 1150.75, 4499.25, 5500, 1150.75, 150, 5300, 200, 550.5, 600.25, "
            "0)");
        // A single concept line whose amount equals the subtotal, 5650.
        exec(
            "INSERT INTO DETNOMINA (SERIE, FOLIO, PARTIDA, CANTIDAD, UNIDAD, ARTICULO, "
            "DESCRIPCION, PRECIO, "
            "IMPORTE, OBJETOIMP) VALUES ('A', 7, 1, 1, 'ACT', '84111505', 'Pago de nómina', 5650, "
            "5650, '01')");
        // Three perceptions, three deductions, an employment subsidy of 200 with its other payment
        // of 150, and a catalogue row for each code the receipt uses.
        const char* lineas[] = {
            "INSERT INTO DETNOMINAPERCEPCIONES (SERIE, FOLIO, PARTIDA, TIPO, CLAVE, CONCEPTO, "
            "IMPORTEGRAVADO, IMPORTEEXENTO) VALUES ('A', 7, 1, '001', '001', 'Sueldo', 5000, 0)",
            "INSERT INTO DETNOMINAPERCEPCIONES (SERIE, FOLIO, PARTIDA, TIPO, CLAVE, CONCEPTO, "
            "IMPORTEGRAVADO, IMPORTEEXENTO) VALUES ('A', 7, 2, '010', '010', 'Premios por "
            "puntualidad', 300, 0)",
            "INSERT INTO DETNOMINAPERCEPCIONES (SERIE, FOLIO, PARTIDA, TIPO, CLAVE, CONCEPTO, "
            "IMPORTEGRAVADO, IMPORTEEXENTO) VALUES ('A', 7, 3, '049', '049', 'Premios por "
            "asistencia', 0, 200)",
            "INSERT INTO DETNOMINADEDUCCIONES (SERIE, FOLIO, PARTIDA, TIPO, CLAVE, CONCEPTO, "
            "IMPORTEGRAVADO, IMPORTEEXENTO) VALUES ('A', 7, 1, '001', '001', 'Seguridad social', "
            "450.5, 0)",
            "INSERT INTO DETNOMINADEDUCCIONES (SERIE, FOLIO, PARTIDA, TIPO, CLAVE, CONCEPTO, "
            "IMPORTEGRAVADO, IMPORTEEXENTO) VALUES ('A', 7, 2, '002', '002', 'ISR', 600.25, 0)",
            "INSERT INTO DETNOMINADEDUCCIONES (SERIE, FOLIO, PARTIDA, TIPO, CLAVE, CONCEPTO, "
            "IMPORTEGRAVADO, IMPORTEEXENTO) VALUES ('A', 7, 3, '004', '004', 'Otros', 100, 0)",
            "INSERT INTO DETNOMINASUBSIDIOALEMPLEO (SERIE, FOLIO, PARTIDA, PARTIDAPADRE, "
            "TIPOOTROPAGO, SUBSIDIOCAUSADO) VALUES ('A', 7, 1, 1, '002', 200)",
            "INSERT INTO DETNOMINAPERCEPCIONESOTROSPAGOS (SERIE, FOLIO, PARTIDA, TIPOOTROPAGO, "
            "CLAVE, CONCEPTO, IMPORTE) VALUES ('A', 7, 1, '002', '002', 'Subsidio para el empleo', "
            "150)",
            "INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) VALUES ('601', 'General "
            "de Ley Personas Morales')",
            "INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) VALUES ('605', 'Sueldos "
            "y Salarios e Ingresos Asimilados a Salarios')",
            "INSERT INTO CAT_USOCFDI (C_USOCFDI, DESCRIPCION) VALUES ('CN01', 'Nómina')",
            "INSERT INTO CAT_METODOPAGO (C_METODOPAGO, DESCRIPCION) VALUES ('PUE', 'Pago en una "
            "sola exhibición')",
            "INSERT INTO CAT_MONEDA (C_MONEDA, DESCRIPCION) VALUES ('MXN', 'Peso Mexicano')",
            "INSERT INTO CAT_OBJETOIMP (C_OBJETOIMP, DESCRIPCION) VALUES ('01', 'No objeto de "
            "impuesto.')",
            "INSERT INTO CAT_TIPODECOMPROBANTE (C_TIPODECOMPROBANTE, DESCRIPCION) VALUES ('N', "
            "'Nómina')",
            "INSERT INTO CAT_CLAVEUNIDAD (C_CLAVEUNIDAD, NOMBRE) VALUES ('ACT', 'Actividad')",
            "INSERT INTO CAT_CLAVEPRODSERV (C_CLAVEPRODSERV, DESCRIPCION) VALUES ('84111505', "
            "'Servicios de contabilidad de sueldos y salarios')",
        };
        // Each statement runs on its own, so one failed row does not keep the rest out.
        for (const char* l : lineas) exec(l);
        // What stamping leaves of a receipt: the original string as sealed with the SAT's test
        // certificate, its seal, the PAC's stamp of that seal with the stored QR, and the stamped
        // XML in the series' folder, from which the paper takes its issuer.
        QString error;
        // Reads the stored receipt back; error receives the reason if this load or the certificate
        // read fails.
        auto recibo = cfdi::CargaReciboNomina(db, QStringLiteral("A"), 7, &error);
        const auto certificado = pki::readCertificateFile(rutaCsd("EKU9003173C9.cer"), &error);
        const auto llave =
            pki::readPrivateKeyFile(rutaCsd("EKU9003173C9.key"), QStringLiteral("12345678a"));
        // On any failure setup stops here, so no seal, no electronic row and no XML are stored.
        if (!recibo || !certificado || !llave) {
            std::fprintf(stderr, "the stamped receipt cannot be made: %s\n", qPrintable(error));
            return;
        }
        cfdi::Comprobante& comprobante = recibo->comprobante;
        // The certificate number is set on the comprobante before the original string is built
        // from it.
        comprobante.NoCertificado = certificado->number;
        const QString cadena = seal::CadenaOriginal(comprobante);
        // The seal is an RSA SHA-256 signature over the UTF-8 bytes of the original string, kept
        // as base64 in both Sello and the stored row.
        const auto firma = pki::signSha256(*llave, pki::toUtf8(cadena));
        if (!firma) {
            std::fprintf(stderr, "the receipt cannot be sealed\n");
            return;
        }
        const QString sello = pki::toBase64(*firma);
        comprobante.Sello = sello;
        comprobante.Certificado = certificado->base64();
        // A fixed UUID and stamping time give every run the same stamp and QR.
        const QString uuid = QStringLiteral("6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5B");
        const QString fecha = QStringLiteral("2024-03-15T10:06:00");
        const QString selloSat = sello;  // as long as the PAC's
        // The stamp element, carrying the receipt's own seal as SelloCFD; it is stored as the
        // TIMBRADO value.
        const QString timbre =
            QStringLiteral(
                "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                "Version=\"1.1\" UUID=\"%1\" FechaTimbrado=\"%2\" RfcProvCertif=\"AAA010101AAA\" "
                "SelloCFD=\"%3\" NoCertificadoSAT=\"30001000000300023708\" SelloSAT=\"%4\"/>")
                .arg(uuid, fecha, sello, selloSat);
        // The QR image is written into memory as BMP and stored in the IMGCBBPAC column.
        QByteArray bmp;
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        // The URL carries the UUID, both RFCs, the total 4499.25 and the seal's last eight
        // characters; the code is scaled to 250 by 250 pixels.
        platform::qr::encode(
            QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=%1"
                           "&re=EKU9003173C9&rr=PEAA800101AB1&tt=4499.25&fe=%2")
                .arg(uuid, sello.right(8))
                .toUtf8())
            .scaled(250, 250)
            .save(&b, "BMP");
        // The seven values bind the seven placeholders in order; only the SAT certificate number
        // is a literal.
        exec(
            "INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, CADENAORIG, SELLO, NOCERTIFICADO, UUID, "
            "SELLOSAT, "
            "CERTIFICADOSAT, FECHATIMBRADO, TIMBRADO, IMGCBBPAC) VALUES (7, 'A', ?, ?, ?, ?, ?, "
            "'30001000000300023708', ?, ?, ?)",
            {cadena, sello, certificado->number, uuid, selloSat, fecha, timbre, bmp});
        pugi::xml_document documento;
        // Writes the sealed comprobante into the XML document. The stamped version is then written
        // to the path built from the receipt's base name in the output folder.
        payroll::EscribeComprobante(comprobante, documento);
        const auto nombre = cfdi::NombreBaseDocumento(db, QStringLiteral("A"), 7, &error);
        // A missing base name becomes a failed Resultado, so both failures reach the same message
        // below.
        const auto escrito = nombre
                                 ? payroll::EscribeXMLTimbrado40(
                                       db, QStringLiteral("A"), 7, documento,
                                       cfdi::RutaDocumento(salida, *nombre, QStringLiteral(".xml")))
                                 : seal::Resultado::falla(error);
        if (!escrito.ok)
            std::fprintf(stderr, "the stamped XML cannot be written: %s\n",
                         qPrintable(escrito.mensaje));
    }

    // Test certificate and key files under the test data folder fixed at compile time.
    static QString rutaCsd(const char* archivo) {
        return QStringLiteral(VELSARIO_TEST_DATA_DIR "/sat/csd/") + QLatin1String(archivo);
    }
};

// Function-local static, built on the first call from a benchmark, before its timed loop.
// QGuiApplication already exists in main by then.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Times the whole path, from stored rows to a PDF on disk, with one ImprimeReciboNomina call per
// iteration. Its arguments differ from BM_BarePdf's only in the seventh.
void BM_ReceiptPdf(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto r = printing::ImprimeReciboNomina(f.db, false, QStringLiteral("4.0"),
                                                     QStringLiteral("A"), 7, false, false, {});
        // The first failure ends the run, with the printing error as the skip reason.
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error));
            break;
        }
    }
    // One item per iteration, so items_per_second is receipts per second, the figure the Reporter
    // collects.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiptPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The same on the wall clock, to set beside the other stages' wall-clock rates.
BENCHMARK(BM_ReceiptPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same page's texts and images drawn straight onto a PDF writer.
void BM_BarePdf(benchmark::State& state) {
    Fixture& f = fixture();
    const auto r = printing::ImprimeReciboNomina(f.db, false, QStringLiteral("4.0"),
                                                 QStringLiteral("A"), 7, false, true, {});
    if (!r.ok) {
        state.SkipWithError(qPrintable(r.error));
        return;
    }
    // The laid-out pages are taken once, outside the loop, so each iteration measures only drawing
    // and writing the PDF.
    const auto doc = r.reporte->pages();
    const QString archivo = QDir(f.salida).filePath(QStringLiteral("bare.pdf"));
    for (auto _ : state) {
        // A new writer in each iteration overwrites bare.pdf.
        QPdfWriter writer(archivo);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // Zero margins make writer.width() and writer.height() span the whole page, which the
        // scaling below depends on.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        QPainter p(&writer);
        p.setRenderHint(QPainter::LosslessImageRendering);
        // Maps report units onto device pixels so that item coordinates are used unchanged. For
        // example, Letter's 8.5 inches at 1200 dpi give 10200 pixels across, divided by
        // doc->width.
        p.scale(writer.width() / double(doc->width), writer.height() / double(doc->height));
        // Only the first page is drawn, and items that are neither text nor image are skipped.
        for (const auto& it : doc->pages[0].items) {
            if (it.type == platform::report::Item::Type::Text) {
                p.setFont(platform::report::reportFont(it.fontSize, it.bold));
                // Each line is drawn at its x offset and baseline, relative to the item's top-left
                // corner.
                for (const auto& l : it.lines)
                    p.drawText(QPointF(it.left + l.x, it.top + l.baseline), l.text);
            } else if (it.type == platform::report::Item::Type::Image) {
                p.drawImage(QRectF(it.left, it.top, it.width, it.height), it.picture);
            }
        }
        // Ending the painter finishes the file before the next iteration opens a writer on the
        // same path.
        p.end();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints each run and, when both ran, the receipt's rate as a share of the bare writer's.
class Reporter : public benchmark::ConsoleReporter {
public:
    // Prints each run as usual, then keeps its items_per_second under the run's full name. A later
    // run with the same name replaces the earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rates[r.benchmark_name()] = it->second.value;
        }
    }
    // Keyed by the run name and sorted by std::map, which decides which run the prefix lookup in
    // main finds first.
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform so that painting needs no display, unless the environment
    // already chooses a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application is created before any benchmark runs, since the fixture and the painting
    // both run inside it.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Returns the rate of the first stored name that starts with name, in the map's sorted order,
    // or 0 when no such run reported a rate.
    const auto rate = [&](const std::string& name) {
        for (const auto& [k, v] : reporter.rates)
            if (k.rfind(name, 0) == 0) return v;
        return 0.0;
    };
    const double recibo = rate("BM_ReceiptPdf"), bare = rate("BM_BarePdf");
    // Printed only when both rates are positive. For example, 50 receipts/s against 200 PDFs/s
    // prints a ratio of 25.0 %.
    if (recibo > 0 && bare > 0)
        std::printf("BM_ReceiptPdf: %.1f receipts/s, BM_BarePdf: %.1f PDFs/s, ratio %.1f %%\n",
                    recibo, bare, 100.0 * recibo / bare);
    benchmark::Shutdown();
    return 0;
}
