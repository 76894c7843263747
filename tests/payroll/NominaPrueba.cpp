// The payroll tests' company database: built once by the application's own schema steps, then
// copied for each test.
#include "NominaPrueba.h"

#include <QDir>
#include <QFile>
#include <memory>

#include "SatTools.h"
#include "platform/PkiCertificate.h"
#include "platform/Settings.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "seal/Base64SinRelleno.h"
#include "shell/Session.h"
#include "support/MotorPrueba.h"
#include "support/ScriptedPrompt.h"

namespace nominaprueba {

namespace {

// The template company database for the suite: created in SetUpTestSuite, removed in
// TearDownTestSuite, and copied by every test's SetUp in between.
std::unique_ptr<QTemporaryDir> plantilla;

// First value stored under the column name, as text; an empty QString when the row lacks that
// column.
QString valor(const Fila& fila, const QString& columna) {
    for (const auto& [c, v] : fila)
        if (c == columna) return v.toString();
    return {};
}

}  // namespace

void BaseNomina::SetUpTestSuite() {
    plantilla = std::make_unique<QTemporaryDir>();
    // Settings go to a file inside the template folder, so the schema steps write their settings
    // nowhere outside it.
    platform::Settings::useFile(QDir(plantilla->path()).filePath(QStringLiteral("ajustes.ini")));
    platform::db::Connection c(QStringLiteral("nominaplantilla"));
    c.setDataFolder(plantilla->path());
    const auto creada = schema::CreaBaseDeDatos(c);
    ASSERT_TRUE(creada.ok()) << creada.error.toStdString();
    ASSERT_TRUE(c.open(schema::kMasterDatabase)) << c.lastError().toStdString();
    {
        // The update runs under a scripted prompt and must show nothing; whatever it did show is
        // listed in the failure.
        test::ScriptedPrompt callado;
        schema::ActualizaBaseDatosEmpresa(c, {});
        ASSERT_TRUE(callado.shown().empty()) << callado.messages().join('\n').toStdString();
    }
    // The issuer: the SAT's test legal person, its name typed in lower case with signs.
    ASSERT_TRUE(c.exec(
        QStringLiteral("INSERT INTO VARSIS (EMPRESA, RFC, CP, Denominacion) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("Escuela"), QStringLiteral("EKU9003173C9"), QStringLiteral("42501"),
         QStringLiteral("Escuela Kemper  Urgate & Hijos <Ñandú> \"Ávila\" O’Neil")}))
        << c.lastError().toStdString();
    // Closed so the file is complete before each SetUp copies it.
    c.close();
}

void BaseNomina::TearDownTestSuite() { plantilla.reset(); }

void BaseNomina::SetUp() {
    ASSERT_TRUE(dir.isValid());
    datos = dir.filePath(QStringLiteral("datos"));
    salida = dir.filePath(QStringLiteral("salida"));
    ASSERT_TRUE(QDir().mkpath(datos) && QDir().mkpath(salida));
    QString error;
    ASSERT_TRUE(test::copiaBase(plantilla->path(), schema::kMasterDatabase, datos,
                                schema::kMasterDatabase, &error))
        << error.toStdString();
    // The certificate and key are copied into each test's data folder, where the CLAFIEL rows name
    // them by file name alone.
    for (const char* archivo : {"EKU9003173C9.cer", "EKU9003173C9.key"})
        ASSERT_TRUE(QFile::copy(satprueba::rutaCsd(archivo), QDir(datos).filePath(archivo)));
    db.setDataFolder(datos);
    ASSERT_TRUE(db.open(schema::kMasterDatabase)) << db.lastError().toStdString();
    // Fixed user and machine names in the session, for code that reads them from there.
    shell::session().sUsuario = QStringLiteral("PRUEBAS");
    shell::session().sNombrePc = QStringLiteral("EQUIPO1");
}

void BaseNomina::TearDown() { db.close(); }

void BaseNomina::ejecuta(const QString& sql, const platform::db::Params& params) {
    // A failed ASSERT here ends only this helper; the test that called it goes on.
    ASSERT_TRUE(db.exec(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
}

// Columns and placeholders follow the row's order, e.g. {{"A", 1}, {"B", 2}} into T gives "INSERT
// INTO T (A, B) VALUES (?, ?)" with 1 and 2 bound; table and column names go into the text itself.
void BaseNomina::inserta(const QString& tabla, const Fila& fila) {
    QStringList columnas, marcas;
    platform::db::Params params;
    for (const auto& [c, v] : fila) {
        columnas << c;
        marcas << QStringLiteral("?");
        params.emplace_back(v);
    }
    ejecuta(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(tabla, columnas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
            params);
}

QString BaseNomina::uno(const QString& sql, const platform::db::Params& params) {
    auto c = db.query(sql, params);
    EXPECT_TRUE(c.ok()) << sql.toStdString() << ": " << c.error().toStdString();
    return c.next() ? c.text(0) : QStringLiteral("<none>");
}

void BaseNomina::registraSerie(const QString& serie, const QString& sucursal) {
    // The certificate number stored in CLAFIEL is read from the same .cer file the row names, so
    // the two agree.
    const auto certificado = platform::pki::readCertificateFile(
        QDir(datos).filePath(QStringLiteral("EKU9003173C9.cer")));
    ASSERT_TRUE(certificado);
    // The password is stored as unpadded Base64, and ruta points at salida, the folder where
    // rutaXml looks for the XML.
    inserta(QStringLiteral("CLAFIEL"), {{"archivo", "EKU9003173C9.key"},
                                        {"archivocer", "EKU9003173C9.cer"},
                                        {"clave", seal::CodificaBase64SinRelleno(kPassword)},
                                        {"ruta", salida},
                                        {"serie", serie},
                                        {"TIPO_DOCUMENTO", "NOMINA"},
                                        {"SUCURSAL", sucursal},
                                        {"CERTIFICADO", certificado->number}});
}

void BaseNomina::guarda(const Recibo& r) {
    Fila nomina = r.nomina;
    // Every row gets the receipt's series and folio, overriding whatever the Recibo's rows held,
    // so all of them belong to one document.
    pon(nomina, "SERIE", r.serie);
    pon(nomina, "FOLIO", r.folio);
    inserta(QStringLiteral("NOMINAS"), nomina);
    Fila concepto = r.concepto;
    pon(concepto, "SERIE", r.serie);
    pon(concepto, "FOLIO", r.folio);
    inserta(QStringLiteral("DETNOMINA"), concepto);
    for (const auto& [tabla, fila] : r.detalles) {
        Fila f = fila;
        pon(f, "SERIE", r.serie);
        pon(f, "FOLIO", r.folio);
        inserta(tabla, f);
    }
    // Each related UUID becomes one COMP_RELACIONADOS row with relation type "04".
    for (const QString& uuid : r.relacionados)
        inserta(QStringLiteral("COMP_RELACIONADOS"),
                {{"FOLIO", r.folio}, {"SERIE", r.serie}, {"TIPORELACION", "04"}, {"UUID", uuid}});
}

QString BaseNomina::rutaXml(const Recibo& r) const {
    // E.g. series "NOM", folio 1 gives "NOM1_<RFC>_<FECHAPAGO>.xml" in salida; an empty series
    // gives a name starting "1_".
    return QDir(salida).filePath(r.serie + QString::number(r.folio) + '_' + valor(r.nomina, "RFC") +
                                 '_' + valor(r.nomina, "FECHAPAGO") + QStringLiteral(".xml"));
}

}  // namespace nominaprueba
