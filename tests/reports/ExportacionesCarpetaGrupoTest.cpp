// The exports a user writes into a folder the office's group shares (2770): the viewer's RTF and
// Excel, the payroll report's workbook and the monthly file. Another user of the group may put a
// link at the export's name beforehand, or replace every new entry by a link while the export is
// written: no file of the writer's own elsewhere is written through, and at the export's name
// stands the export, the group's, or nothing and the refusal in words, never a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "ReportesPrueba.h"
#include "platform/Report.h"
#include "printing/DestinoExportar.h"
#include "reports/ArchivoMensual.h"
#include "reports/ExportaReporteExcel.h"
#include "support/EnlacePlantado.h"
#include "support/OtroUsuario.h"
#include "support/VigiaEnlaces.h"

namespace {

using namespace reportesprueba;
using platform::workbook::Cell;

constexpr int kFilas = 3000;

// A report of kFilas rows as the viewer holds it.
std::shared_ptr<platform::report::Report> reporteLargo() {
    using namespace platform::report;
    auto r = std::make_shared<Report>();
    r->data.columns = {QStringLiteral("NOMBRE"), QStringLiteral("IMPORTE")};
    for (int i = 1; i <= kFilas; ++i)
        r->data.rows.push_back(
            {QStringLiteral("Empleado %1").arg(i), QStringLiteral("%1.50").arg(i)});
    Section& d = r->section(SectionType::Detail);
    d.height = 280;
    d.controls.push_back(Control::field("txtNombre", 0, 0, 4000, 250, "NOMBRE"));
    d.controls.push_back(Control::field("txtImporte", 4200, 0, 2000, 250, "IMPORTE"));
    return r;
}

// The payroll report's table of kFilas receipts.
reports::TablaReporte tablaLarga() {
    reports::TablaReporte t;
    t.columnas = {QStringLiteral("RFC"), QStringLiteral("FOLIO"), QStringLiteral("P001")};
    for (int i = 1; i <= kFilas; ++i)
        t.filas.push_back({Cell::ofText(QStringLiteral("OEAA800101AB1")), Cell::ofNumber(i),
                           Cell::ofNumber(i * 10.5)});
    return t;
}

struct Exportacion {
    const char* nombre;
    QString archivo;  // the file name, its extension the export's
    std::function<bool(const QString& ruta, QString* error)> escribe;
    // Empty when the file at `ruta`, read by a reader of its kind, holds the whole export.
    std::function<QString(const QString& ruta)> revisa;
};

class ExportacionesCarpetaGrupoTest : public BaseReportes {
protected:
    void SetUp() override {
        BaseReportes::SetUp();
        dosTrabajadores();
        grupo = test::grupoQuePuedeDar();
        carpeta = dir.filePath(QStringLiteral("compartida"));
        lejos = dir.filePath(QStringLiteral("propia"));
        ASSERT_TRUE(QDir().mkpath(carpeta) && QDir().mkpath(lejos));
        const QByteArray n = QFile::encodeName(carpeta);
        ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
        ASSERT_EQ(::chmod(n.constData(), 02770), 0);
        reporte = reporteLargo();
        ASSERT_TRUE(reporte->run());
        QString error;
        const auto m =
            reports::ContenidoArchivoMensual(shell::session().cnBaseDatos, 3, 2024, &error);
        ASSERT_TRUE(m && m->count("\r\n") == 4) << error.toStdString();
        mensual = *m;
        umask_ = ::umask(077);
    }
    void TearDown() override {
        ::umask(umask_);
        BaseReportes::TearDown();
    }

    std::vector<Exportacion> exportaciones() const {
        const auto visor = [this](printing::FormatoExportar formato) {
            return [this, formato](const QString& ruta, QString* error) {
                return printing::ExportaPaginas(*reporte->pages(), formato, ruta, {}, error);
            };
        };
        const auto ultimaFila = QStringLiteral("Empleado %1").arg(kFilas);
        return {
            {"the viewer's RTF", QStringLiteral("Reporte.rtf"),
             visor(printing::FormatoExportar::Rtf),
             [ultimaFila](const QString& ruta) {
                 const QString texto =
                     QString::fromLatin1(lectores::bytes("unrtf", {"--text", ruta}));
                 return texto.contains(ultimaFila) && texto.contains(QStringLiteral("3000.50"))
                            ? QString()
                            : QStringLiteral("unrtf: ") + texto.right(200);
             }},
            {"the viewer's Excel", QStringLiteral("Reporte.xlsx"),
             visor(printing::FormatoExportar::Excel),
             [ultimaFila](const QString& ruta) {
                 const QString hojas = lectores::salida("xlsx2csv", {"-a", ruta});
                 return hojas.contains(ultimaFila + QStringLiteral(","))
                            ? QString()
                            : QStringLiteral("xlsx2csv: ") + hojas.right(200);
             }},
            {"the payroll report's workbook", QStringLiteral("ReporteNomina.xlsx"),
             [](const QString& ruta, QString* error) {
                 return reports::EscribeLibroReporte(tablaLarga(), QStringLiteral("Escuela"), ruta,
                                                     error);
             },
             [](const QString& ruta) {
                 const auto filas = leeLibro(ruta);
                 const QStringList ultima{"OEAA800101AB1", QString::number(kFilas), "31500"};
                 return filas.size() == 7u + kFilas && filas.back() == ultima
                            ? QString()
                            : QStringLiteral("%1 filas, la última %2")
                                  .arg(filas.size())
                                  .arg(filas.empty() ? QString() : filas.back().join(u','));
             }},
            {"the monthly file", reports::NombreArchivoMensual("XAXX010101000", 3, 2024),
             [](const QString& ruta, QString* error) {
                 return reports::GeneraArchivoMensual(shell::session().cnBaseDatos, ruta, 3, 2024,
                                                      error);
             },
             [this](const QString& ruta) {
                 QFile f(ruta);
                 const QByteArray leido = f.open(QIODevice::ReadOnly) ? f.readAll() : "?";
                 return leido == mensual ? QString() : QString::fromLatin1(leido.left(200));
             }},
        };
    }

    gid_t grupo = 0;
    QString carpeta, lejos;
    std::shared_ptr<platform::report::Report> reporte;
    QByteArray mensual;
    mode_t umask_ = 0;
};

// A link at the export's name, to a file of the writer's own (0600) or to nowhere: the link is
// replaced by the export, the group's, and its target stays as it was (nothing is made there).
TEST_F(ExportacionesCarpetaGrupoTest, ALinkAtTheNameIsReplacedByTheExport) {
    int i = 0;
    for (const Exportacion& e : exportaciones())
        for (const bool vivo : {true, false}) {
            SCOPED_TRACE(std::string(e.nombre) + (vivo ? ", live link" : ", dangling link"));
            const test::EnlacePlantado enlace(lejos, QStringLiteral("secreto%1").arg(++i), vivo);
            const QString ruta =
                QDir(carpeta).filePath(QStringLiteral("%1-%2").arg(i).arg(e.archivo));
            ASSERT_TRUE(enlace.planta(ruta));
            QString error;
            ASSERT_TRUE(e.escribe(ruta, &error)) << error.toStdString();
            EXPECT_EQ(enlace.cambios(), QString());
            EXPECT_EQ(test::entrada(ruta), test::archivo(0660, grupo));
            EXPECT_EQ(e.revisa(ruta), QString());
            if (vivo) lectores::copiaMuestra(ruta, QStringLiteral("exportaciones"));
        }
    // The exports alone, each a file of the group: nothing of the writer's work left beside them.
    const QStringList hay = QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot);
    EXPECT_EQ(hay.size(), i) << hay.join(u' ').toStdString();
    for (const QString& h : hay)
        EXPECT_EQ(test::entrada(QDir(carpeta).filePath(h)), test::archivo(0660, grupo))
            << h.toStdString();
}

// Another user replaces every new entry of the folder by a link to a file of the writer's own
// while the export is written (each export again until the watcher has replaced one of its
// entries): that file stays as it was, and at the export's name stands the export or nothing,
// with the refusal naming it.
TEST_F(ExportacionesCarpetaGrupoTest, EntriesReplacedWhileWritingLeadNowhere) {
    const test::EnlacePlantado propio(lejos, QStringLiteral("propio"), true);
    for (const Exportacion& e : exportaciones()) {
        SCOPED_TRACE(e.nombre);
        int reemplazados = 0;
        for (int intento = 1; intento <= 40 && reemplazados == 0; ++intento) {
            const QString nombre = QStringLiteral("%1-%2").arg(intento).arg(e.archivo);
            const QString ruta = QDir(carpeta).filePath(nombre);
            QString error;
            bool escrito = false;
            {
                // Its own final name is left alone: replacing it would be the watcher's doing.
                test::VigiaEnlaces vigia({carpeta}, propio.destino(), {nombre});
                ASSERT_EQ(vigia.error(), QString());
                escrito = e.escribe(ruta, &error);
                vigia.detiene();
                reemplazados = vigia.reemplazados();
            }
            ASSERT_EQ(propio.cambios(), QString()) << "attempt " << intento;
            const QString entrada = test::entrada(ruta);
            if (escrito) {
                EXPECT_EQ(entrada, test::archivo(0660, grupo)) << "attempt " << intento;
                EXPECT_EQ(e.revisa(ruta), QString()) << "attempt " << intento;
            } else {
                EXPECT_EQ(entrada, QStringLiteral("no existe")) << "attempt " << intento;
                EXPECT_TRUE(error.contains(QDir::toNativeSeparators(ruta))) << error.toStdString();
            }
        }
        EXPECT_GE(reemplazados, 1) << "the watcher never caught an entry of this export";
    }
}

}  // namespace
