// The bulk generation tests' fixture.
#include "CorridaPrueba.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "NominasEstacionadas.h"
#include "payroll/NombreBaseDocumento.h"
#include "payroll/SatTools.h"
#include "platform/Decimal.h"
#include "platform/Settings.h"
#include "stamping/AjustesPac.h"

namespace pruebaimportacion {

using platform::Decimal;

// The base fixture is set up first; then series NOM is registered, and the collected lines and
// progress start empty.
void BaseCorrida::SetUp() {
    BaseTimbrado::SetUp();
    registraSerie(QStringLiteral("NOM"));
    lineas.clear();
    avances.clear();
}

// The ASSERT returns only from this helper, so a test that must stop on a failed insert has to
// check for fatal failure itself.
void BaseCorrida::estaciona(long long folio, const Fila& valores, const QString& serie) {
    QString error;
    ASSERT_TRUE(estacionada::inserta(db, estacionada::fila(serie, folio, valores), &error))
        << error.toStdString();
}

void BaseCorrida::estacionaValido(long long folio) {
    QString error;
    ASSERT_TRUE(estacionada::inserta(db, estacionada::valida(QStringLiteral("NOM"), folio), &error))
        << error.toStdString();
}

// The SOAP action, namespace and credentials that the local PAC service checks each request
// against.
QJsonObject BaseCorrida::esperado() const {
    return {{"soapAction", "http://tempuri.org/IWSTimbradoSOAP/TimbrarCFDI33"},
            {"espacio", "http://tempuri.org/"},
            {"usuario", "REVENDEDOR1"},
            {"password", "Secreta'1&<"}};
}

// Appends the service path to the base address, makes DFACTURE the only active PAC, and syncs the
// settings. The settings file is what a child run is given.
void BaseCorrida::apunta(const QString& direccion) {
    configuraDfacture(direccion + QStringLiteral("/WSTimbradoSOAP.svc"));
    activa({QStringLiteral("DFACTURE")});
    platform::Settings::sync();
}

// The callbacks capture this, so the services are valid only while the fixture lives. Progress is
// kept as "done/total", e.g. the third of four documents as "3/4".
importacion::ServiciosCorrida BaseCorrida::servicios() {
    importacion::ServiciosCorrida s;
    s.carpetaPrograma = datos;
    s.limpiaEstatus = [this] { lineas.clear(); };
    s.agregaEstatus = [this](const QString& linea) { lineas << linea; };
    s.avance = [this](int hechos, int total) {
        avances << QStringLiteral("%1/%2").arg(hechos).arg(total);
    };
    return s;
}

// The first value of the first row, read as a number; text that is not a number reads as 0.
int BaseCorrida::cuenta(const QString& sql, const platform::db::Params& params) {
    return uno(sql, params).toInt();
}

// A failed query is recorded as a non-fatal failure and yields no rows. For example, a row with 1
// and NOM becomes "1|NOM".
QStringList BaseCorrida::filas(const QString& sql, const platform::db::Params& params) {
    QStringList r;
    auto c = db.query(sql, params);
    EXPECT_TRUE(c.ok()) << sql.toStdString() << ": " << c.error().toStdString();
    while (c.next()) {
        QStringList v;
        for (int i = 0; i < c.columnCount(); ++i) v << c.text(i);
        r << v.join(QLatin1Char('|'));
    }
    return r;
}

QString BaseCorrida::fila(const QString& sql, const platform::db::Params& params) {
    const QStringList r = filas(sql, params);
    return r.isEmpty() ? QStringLiteral("<none>") : r.first();
}

// The stored rows give the base name. With no base name the path is empty, so a later open fails
// and shows an empty path.
QString BaseCorrida::xmlDe(long long folio, const QString& serie) {
    const auto base = payroll::NombreBaseDocumento(db, serie, folio);
    return base ? QDir(salida).filePath(*base + QStringLiteral(".xml")) : QString();
}

QString BaseCorrida::pdfDe(long long folio, const QString& serie) {
    const auto base = payroll::NombreBaseDocumento(db, serie, folio);
    return base ? QDir(salida).filePath(*base + QStringLiteral(".pdf")) : QString();
}

// Each header total and each sum of lines is rounded to 2 decimals before comparing. COALESCE
// makes a receipt without lines sum to 0.
void BaseCorrida::revisaTotales(long long folio) {
    SCOPED_TRACE(QStringLiteral("totals of folio %1").arg(folio).toStdString());
    const platform::db::Params p = {QStringLiteral("NOM"), folio};
    const auto suma = [&](const QString& expresion, const QString& tabla) {
        // The expression and table go into the SQL by `arg`; only literal names are passed here.
        return Decimal::fromText(
                   uno(QStringLiteral(
                           "SELECT COALESCE(SUM(%1), 0) FROM %2 WHERE SERIE = ? AND FOLIO = ?")
                           .arg(expresion, tabla),
                       p))
            .rounded(2);
    };
    const auto total = [&](const QString& columna) {
        return Decimal::fromText(
                   uno(QStringLiteral("SELECT %1 FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?")
                           .arg(columna),
                       p))
            .rounded(2);
    };
    const QString per = QStringLiteral("DETNOMINAPERCEPCIONES"),
                  ded = QStringLiteral("DETNOMINADEDUCCIONES");
    const QString otros = QStringLiteral("DETNOMINAPERCEPCIONESOTROSPAGOS");
    EXPECT_EQ(total("TOTALPERCEPCIONES"), suma("IMPORTEGRAVADO + IMPORTEEXENTO", per));
    EXPECT_EQ(total("TOTALGRAVADOPERCEPCIONES"), suma("IMPORTEGRAVADO", per));
    EXPECT_EQ(total("TOTALEXENTOPERCEPCIONES"), suma("IMPORTEEXENTO", per));
    EXPECT_EQ(total("TOTALSUELDOS"), suma("TOTALSUELDOS", per));
    EXPECT_EQ(total("TOTALSEPARACIONINDEM"), suma("TOTALSEPARACIONINDEMNIZACION", per));
    EXPECT_EQ(total("TOTALJUBILACIONRET"), suma("TOTALJUBILACIONPENSIONRETIRO", per));
    EXPECT_EQ(total("TOTALDEDUCCIONES"), suma("IMPORTEGRAVADO", ded));
    EXPECT_EQ(total("TOTALOTRASDEDUCCIONES"), suma("TOTALOTRASDEDUCCIONES", ded));
    EXPECT_EQ(total("TOTALIMPRETENIDOS"), suma("TOTALIMPUESTOSRETENIDOS", ded));
    EXPECT_EQ(total("TOTALOTROSPAGOS"), suma("IMPORTE", otros));
    // For example, perceptions of 100.00 and other payments of 10.00 give a subtotal of 110.00;
    // with deductions of 15.00 as the discount, the total is 95.00.
    EXPECT_EQ(total("SUBTOTAL"), total("TOTALPERCEPCIONES") + total("TOTALOTROSPAGOS"));
    EXPECT_EQ(total("DESCUENTO"), total("TOTALDEDUCCIONES"));
    EXPECT_EQ(total("TOTAL"), total("SUBTOTAL") - total("DESCUENTO"));
    EXPECT_EQ(total("SUBTOTAL"), suma("IMPORTE", QStringLiteral("DETNOMINA")));
}

// Exactly one row with a non-empty UUID is required. Its UUID must appear in the XML inside the
// only TimbreFiscalDigital and in the PDF's text.
void BaseCorrida::revisaTimbrado(long long folio) {
    SCOPED_TRACE(QStringLiteral("stamped folio %1").arg(folio).toStdString());
    const platform::db::Params p = {QStringLiteral("NOM"), folio};
    EXPECT_EQ(
        cuenta("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ? AND UUID <> ''",
               p),
        1);
    const QString uuid = uno("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?", p);
    EXPECT_EQ(uno("SELECT GENNOMINA FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?", p), "A");
    revisaTotales(folio);
    const QString xml = xmlDe(folio);
    QFile f(xml);
    // A missing XML ends this helper here, so the SAT checks and the PDF checks are skipped.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << xml.toStdString();
    const QString texto = QString::fromUtf8(f.readAll());
    EXPECT_EQ(texto.count(QStringLiteral("<tfd:TimbreFiscalDigital")), 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("UUID=\"") + uuid + QLatin1Char('"')));
    juzgaTimbrado(xml);
    const auto reglas = satprueba::reglasNomina(xml);
    EXPECT_EQ(reglas.codigo, 0) << reglas.texto.toStdString();
    copiaMuestra(xml, QStringLiteral("DFACTURE"));
    // The printed receipt names the worker and carries the stamp's UUID.
    QProcess pdf;
    // "-" sends the text to standard output; -layout keeps the printed receipt's layout.
    pdf.start(QStringLiteral("pdftotext"),
              {QStringLiteral("-layout"), pdfDe(folio), QStringLiteral("-")});
    ASSERT_TRUE(pdf.waitForFinished(60000));
    const QString impreso = QString::fromUtf8(pdf.readAllStandardOutput());
    // Compared ignoring case, because the printed text's capitals may differ from the stored name.
    EXPECT_TRUE(impreso.contains(uno("SELECT NOMBRE FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?", p),
                                 Qt::CaseInsensitive))
        << impreso.toStdString();
    EXPECT_TRUE(impreso.contains(uuid, Qt::CaseInsensitive)) << impreso.toStdString();
}

}  // namespace pruebaimportacion
