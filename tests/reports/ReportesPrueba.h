// The report tests' company: the payroll tests' database, the shared connection open on it,
// and stored receipts of two workers with their detail lines.
#pragma once

#include <QDir>
#include <QFile>

#include "../payroll/NominaPrueba.h"
#include "platform/Clock.h"
#include "schema/BaseSchema.h"
#include "shell/Session.h"
#include "support/Lectores.h"

namespace reportesprueba {

// Adds the shared session connection, the company and application names, and a frozen clock to the
// payroll fixture. It also adds helpers that store receipts and their detail lines, and that read
// a workbook back.
class BaseReportes : public nominaprueba::BaseNomina {
protected:
    // The base runs first, so `datos` is ready before it becomes the session's data folder.
    void SetUp() override {
        BaseNomina::SetUp();
        auto& sesion = shell::session().cnBaseDatos;
        sesion.setDataFolder(datos);
        // If the session connection fails to open, the test stops with the driver's error.
        ASSERT_TRUE(sesion.open(schema::kMasterDatabase)) << sesion.lastError().toStdString();
        shell::session().sNombreEmpresa = QStringLiteral("Escuela Kemper Urgate");
        shell::session().sAplicacion = QStringLiteral("VELSARIO");
        // The clock is fixed at 17 March 2024 12:00, so any code that reads Clock sees a day
        // inside the fixtures' March.
        platform::Clock::set(QDateTime(QDate(2024, 3, 17), QTime(12, 0)));
    }

    void TearDown() override {
        // Tear-down runs in reverse: the clock is restored and the connection closed before the
        // base tears down.
        platform::Clock::reset();
        shell::session().cnBaseDatos.close();
        BaseNomina::TearDown();
    }

    // A stored receipt; `uuid` empty leaves it unstamped.
    void recibo(const QString& serie, long long folio, const QString& rfc, const QString& nombre,
                const QString& fecha, const QVariant& uuid = QString(), int cancelada = 0,
                const QVariant& total = "1000.00") {
        // Stores the receipt with version 4.0. Later UPDATEs replace TOTAL, which defaults to
        // "1000.00"; CANCELADA is 1 for a cancelled one.
        inserta("NOMINAS", {{"SERIE", serie},
                            {"FOLIO", folio},
                            {"SUCURSAL", nominaprueba::kSucursal},
                            {"NOMBRE", nombre},
                            {"RFC", rfc},
                            {"FECHA", fecha},
                            {"CANCELADA", cancelada},
                            {"TOTAL", total},
                            {"VERSIONCFDI", "4.0"}});
        // The electronic-data row is written only when a UUID is given. Its stamp date equals the
        // receipt date, which the monthly file prints for stamped receipts only.
        if (!uuid.toString().isEmpty())
            inserta("DATOSELECTRONICA",
                    {{"SERIE", serie}, {"FOLIO", folio}, {"UUID", uuid}, {"FECHATIMBRADO", fecha}});
    }
    // Detail lines as the capture saves them: the SAT's type with the key.
    void percepcion(const QString& serie, long long folio, const QString& clave,
                    const QVariant& gravado, const QVariant& exento) {
        // Both TIPO and CLAVE get `clave`.
        inserta("DETNOMINAPERCEPCIONES", {{"SERIE", serie},
                                          {"FOLIO", folio},
                                          {"TIPO", clave},
                                          {"CLAVE", clave},
                                          {"IMPORTEGRAVADO", gravado},
                                          {"IMPORTEEXENTO", exento}});
    }
    void deduccion(const QString& serie, long long folio, const QString& clave,
                   const QVariant& gravado, const QVariant& exento) {
        // Uses the same shape as perceptions; the key goes into both TIPO and CLAVE.
        inserta("DETNOMINADEDUCCIONES", {{"SERIE", serie},
                                         {"FOLIO", folio},
                                         {"TIPO", clave},
                                         {"CLAVE", clave},
                                         {"IMPORTEGRAVADO", gravado},
                                         {"IMPORTEEXENTO", exento}});
    }
    void incapacidad(const QString& serie, long long folio, const QString& tipo,
                     const QVariant& descuento) {
        // Each disability line counts one day. `descuento` may be NULL.
        inserta("DETNOMINAINCAPACIDAD", {{"SERIE", serie},
                                         {"FOLIO", folio},
                                         {"DIASINCAPACIDAD", 1},
                                         {"TIPOINCAPACIDAD", tipo},
                                         {"DESCUENTO", descuento}});
    }
    void otroPago(const QString& serie, long long folio, const QString& tipo,
                  const QVariant& importe) {
        // An other-payment line carries its type and amount; the amount may be NULL.
        inserta("DETNOMINAPERCEPCIONESOTROSPAGOS",
                {{"SERIE", serie}, {"FOLIO", folio}, {"TIPOOTROPAGO", tipo}, {"IMPORTE", importe}});
    }

    // Two workers, one with an apostrophe in the name; three receipts in March, one in April.
    void dosTrabajadores() {
        // Folio 2 is inserted before folio 1, so readers must sort for themselves rather than rely
        // on insertion order.
        recibo("N", 2, "OEAA800101AB1", "Ana O'Neil", "2024-03-11 00:00:00", "U-2");
        recibo("N", 1, "NUPJ800101AB1", "José Ñúñez", "2024-03-10 08:00:00", "U-1");
        recibo("N", 3, "OEAA800101AB1", "Ana O'Neil", "2024-03-12 23:59:59", "U-3");
        // The April receipt has no UUID and so stays unstamped.
        recibo("N", 4, "NUPJ800101AB1", "José Ñúñez", "2024-04-01 00:00:00");
        percepcion("N", 1, "001", "1000.50", "0");
        percepcion("N", 2, "001", "2000", "0");
        percepcion("N", 2, "001", "150", "50");  // two lines of one key are summed
        // The exempt part is NULL, stored as is.
        percepcion("N", 2, "019", "300", QVariant());
        deduccion("N", 1, "002", "100.25", QVariant());
        deduccion("N", 2, "002", "200", "0");
        deduccion("N", 2, "006", "10", "0");
        deduccion("N", 2, "006", "15", "0");
        deduccion("N", 3, "1", "99", "0");  // the key "1" is not "001" nor "002"
        incapacidad("N", 2, "2", "40");
        incapacidad("N", 2, "2", QVariant());  // NULL counts 0
        otroPago("N", 1, "002", "125.10");
        otroPago("N", 3, "002", QVariant());
    }

    // The workbook as the independent reader sees it, one list of cells per row.
    static std::vector<QStringList> leeLibro(const QString& archivo) {
        QString error;
        // Converts the workbook with the external xlsx2csv tool. An empty output is flagged with
        // the tool's error.
        const QString csv = lectores::salida(QStringLiteral("xlsx2csv"), {archivo}, &error);
        EXPECT_FALSE(csv.isEmpty()) << error.toStdString();
        std::vector<QStringList> filas;
        // Each line loses its '\r' and is split on every comma into cells.
        for (const QString& linea : csv.split(u'\n')) {
            QString l = linea;
            l.remove(u'\r');
            filas.push_back(l.split(u','));
        }
        while (!filas.empty() && filas.back().join(QString()).isEmpty()) filas.pop_back();
        return filas;
    }
};

}  // namespace reportesprueba
