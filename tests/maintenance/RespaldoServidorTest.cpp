// Backup and restore of the company database on a database server through FrmRespaldoTolvex:
// the server's own dump of the company's schema, taken and loaded by PostgreSQL's programs
// with the password in their environment. They run when VELSARIO_TEST_PG names a server.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

#include "maintenance/Respaldo.h"
#include "maintenance/forms/FrmRespaldoTolvex.h"
#include "platform/Secrets.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/BaseSchemaCreation.h"
#include "shell/ConexionPrueba.h"
#include "shell/ServidorPrueba.h"
#include "shell/TOLVEXConexion.h"
#include "shell/forms/ModEstandarSistema.h"
#include "stamping/GeneraCodigoQR.h"
#include "support/ScriptedPrompt.h"

namespace {

using platform::Answer;

// The whole text the form shows after a restore succeeds; tests compare the message list to it
// exactly, so any change in the form's wording fails them.
const QString kRestaurado = QStringLiteral(
    "Restauracion completa, la aplicación se cerrará, Vuelva a Abrir la aplicacion y revise su "
    "información");
// Every refused or failed restore starts with this prefix and carries its cause after it; the
// tests check the prefix with startsWith and the cause with contains.
const QString kErrorRestaurar = QStringLiteral("Ocurrio un Error al Restaurar la BD, Error: ");

// Each test gets a company database on the server with one VARSIS row whose CONTRIBUYENTE is
// "ANTES", the session connected to it, the form loaded and shown, and a counter of program ends.
class RespaldoServidor : public conexionprueba::ConexionPrueba {
protected:
    void SetUp() override {
        ConexionPrueba::SetUp();
        platform::secrets::setKeyFile(dir.filePath("llave"));
        VELSARIO_REQUIERE_SERVIDOR(servidor);
        ASSERT_TRUE(QDir().mkpath(datos));
        // The program's end is replaced by a counter, so a restore that would close the
        // application only bumps finales and the test can go on reading the database.
        ModEstandar::PonFinPrograma([this] { ++finales; });
        // crea leaves the session connection on this database, so the VARSIS insert below lands in
        // it.
        crea(schema::kMasterDatabase);
        ASSERT_TRUE(cn().exec("INSERT INTO VARSIS (EMPRESA, CONTRIBUYENTE, RFC) VALUES (?, ?, ?)",
                              {"ACME SA", "ANTES", "ACM010101AB1"}))
            << cn().lastError().toStdString();
        // The session names the company database before the form is built and loaded.
        shell::session().sBaseDatosEmpresa = schema::kMasterDatabase;
        ventana = new FrmRespaldoTolvex;
        ventana->Form_Load();
        ventana->show();
        // The file the backup's save dialog is answered with, inside the test's temporary folder.
        destino = dir.filePath("copia.bak");
    }
    // The hook still points at this fixture's counter, so it is cleared here; the session's
    // database name and connection are reset so the next test starts from none.
    void TearDown() override {
        delete ventana;
        ModEstandar::PonFinPrograma(nullptr);
        shell::session().sBaseDatosEmpresa.clear();
        shell::session().cnBaseDatos.close();
        platform::secrets::setKeyFile(QString());
        ConexionPrueba::TearDown();
    }
    // Every query of these tests goes through the session's connection, the same one the form
    // uses.
    static platform::db::Connection& cn() { return shell::session().cnBaseDatos; }

    // A company database of the server as the program makes it; the session's connection left
    // on it.
    void crea(const QString& base) {
        QString error;
        {
            // A separate connection, closed at the end of this block, creates the database before
            // the session's connection opens it.
            platform::db::Connection c(QStringLiteral("respaldo-servidor-crea"));
            ASSERT_TRUE(c.connectServer(servidor.direccion())) << c.lastError().toStdString();
            ASSERT_TRUE(schema::createDatabaseWith(c, base, schema::baseSchemaSteps(false),
                                                   QString(), &error))
                << error.toStdString();
        }
        QString causa;
        // causa receives why the session's connection could not open, for the assertion's message.
        ASSERT_TRUE(TOLVEX::AbreConexionBaseDatos(servidor.caja(), servidor.usuario,
                                                  servidor.password, base, &causa))
            << causa.toStdString();
    }
    // A missing row or a failed query gives "<nada>", which no test expects, rather than an empty
    // string.
    QString contribuyente() {
        const auto v = cn().scalar("SELECT CONTRIBUYENTE FROM VARSIS");
        return v ? v->toString() : QStringLiteral("<nada>");
    }
    template <class T>
    T* control(const char* nombre) {
        // A missing child records a failure but still returns nullptr, so the click that follows
        // crashes; the name must match the widget's object name in the form.
        auto* c = ventana->findChild<T*>(QLatin1String(nombre));
        EXPECT_NE(c, nullptr) << nombre;
        return c;
    }
    void respalda(test::ScriptedPrompt& p) {
        // Answers are consumed in order: the save dialog gets destino, then Ok closes the message
        // that reports the outcome.
        p.answerFile(destino).answer(Answer::Ok);
        control<QPushButton>("CmdRespaldar")->click();
    }
    void restaura(test::ScriptedPrompt& p, const QString& archivo) {
        control<QRadioButton>("OptRestaurar")->click();
        control<QCheckBox>("ChkAcepto")->setChecked(true);
        // Earlier answers and messages are dropped, so messages() afterwards holds only what this
        // restore showed.
        p.clear();
        p.answerFile(archivo).answer(Answer::Ok);
        control<QPushButton>("CmdRestaurar")->click();
    }

    servidorprueba::ServidorPrueba servidor;
    FrmRespaldoTolvex* ventana = nullptr;
    QString destino;
    int finales = 0;
};

TEST_F(RespaldoServidor, BackupThenRestoreBringsBackTheBackedUpDataAndEndsTheProgram) {
    test::ScriptedPrompt p;
    respalda(p);
    // Exactly one message, the success one naming the chosen file; any warning before it fails the
    // test.
    ASSERT_EQ(
        p.messages(),
        QStringList{
            QStringLiteral("Se Copio y Almaceno el Respaldo en %1 Exitosamente").arg(destino)});
    // The server's custom format, written on this computer beside the data folder.
    QFile copia(destino);
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    // "PGDMP" is the signature that starts pg_dump's custom format.
    EXPECT_EQ(copia.read(5), "PGDMP");
    EXPECT_EQ(maintenance::RutaRespaldoSQL(cn(), "CFDIKESTA"),
              QDir(datos).filePath("Backup/CFDIKESTA.bak"));
    EXPECT_TRUE(QFile::exists(QDir(datos).filePath("Backup/CFDIKESTA.bak")));
    // Neither group nor others may read the chosen copy: both bits must come out zero.
    EXPECT_EQ(QFile::permissions(destino) & (QFile::ReadOther | QFile::ReadGroup), 0);

    // Two changes after the backup, an update and a new row; the restore must undo both.
    ASSERT_TRUE(cn().exec("UPDATE VARSIS SET CONTRIBUYENTE = 'DESPUES'"));
    ASSERT_TRUE(cn().exec("INSERT INTO SUCURSALES (SUCURSAL, DESCRIPCION) VALUES ('7', 'NUEVA')"))
        << cn().lastError().toStdString();
    restaura(p, destino);
    EXPECT_EQ(p.messages(), QStringList{kRestaurado});
    EXPECT_EQ(finales, 1);
    // What the next start finds: the backed-up rows only, and no schema set aside.
    EXPECT_EQ(contribuyente(), "ANTES");
    QStringList sucursales;
    // Counted through the server's own query rather than the session, as a fresh connection would
    // see the table.
    ASSERT_TRUE(servidor.consulta("SELECT count(*) FROM cfdikesta.sucursales WHERE sucursal = '7'",
                                  &sucursales));
    EXPECT_EQ(sucursales, QStringList{"0"});
    EXPECT_EQ(servidor.esquemas(), QStringList{"cfdikesta"});
}

TEST_F(RespaldoServidor, FilesThatAreNotThisDatabasesDumpChangeNothing) {
    const QString basura = dir.filePath("basura.bak");
    QFile b(basura);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x': a file of plausible size that is no dump at all.
    b.write(QByteArray(8192, 'x'));
    b.close();
    // A dump of another company of the same server.
    crea("CFDIKESTA1");
    ASSERT_TRUE(cn().exec("INSERT INTO VARSIS (EMPRESA, CONTRIBUYENTE) VALUES ('OTRA', 'OTRA')"));
    const QString otra = dir.filePath("otra.bak");
    ASSERT_TRUE(cn().backup(otra)) << cn().lastError().toStdString();
    // The session goes back to the company under test after dumping the other one.
    ASSERT_TRUE(cn().use(schema::kMasterDatabase));
    // A backup of this one cut short.
    test::ScriptedPrompt p;
    respalda(p);
    const QString cortado = dir.filePath("cortado.bak");
    ASSERT_TRUE(QFile::copy(destino, cortado));
    QFile c(cortado);
    // Keeps the first half, e.g. a 40000-byte dump keeps 20000 bytes.
    ASSERT_TRUE(c.resize(c.size() / 2));
    ASSERT_TRUE(cn().exec("UPDATE VARSIS SET CONTRIBUYENTE = 'DESPUES'"));

    const struct {
        QString archivo, causa;
    } casos[] = {
        {basura, "no es un respaldo de este sistema"},
        {otra, "es el respaldo de la base de datos CFDIKESTA1, no de CFDIKESTA"},
        {cortado, ""},  // refused by the listing or by the loading, as far as it got
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.archivo.toStdString());
        restaura(p, caso.archivo);
        // Asserted first because last() on an empty list would be undefined.
        ASSERT_FALSE(p.messages().isEmpty());
        EXPECT_TRUE(p.messages().last().startsWith(kErrorRestaurar))
            << p.messages().last().toStdString();
        EXPECT_TRUE(p.messages().last().contains(caso.causa)) << p.messages().last().toStdString();
        EXPECT_EQ(finales, 0);
        EXPECT_EQ(contribuyente(), "DESPUES");
        // Both schemas survive every refusal: nothing of CFDIKESTA1 is dropped and no extra schema
        // is left.
        EXPECT_EQ(servidor.esquemas(), (QStringList{"cfdikesta", "cfdikesta1"}));
    }
}

TEST_F(RespaldoServidor, ThePasswordTravelsInTheEnvironmentNeverOnTheCommandLine) {
    // A pg_dump of the test's own records how it was called, and fails.
    const QString bin = dir.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString registro = dir.filePath("llamada.txt");
    QFile guion(QDir(bin).filePath("pg_dump"));
    ASSERT_TRUE(guion.open(QIODevice::WriteOnly));
    // The script writes its arguments and the two variables to registro, prints "sin servicio" on
    // stderr and exits with 3, which the form's first message must quote.
    guion.write(
        QStringLiteral("#!/bin/sh\n{ echo \"ARGS $*\"; echo \"PGPASSWORD=$PGPASSWORD\"; "
                       "echo \"PGUSER=$PGUSER\"; } > '%1'\necho 'sin servicio' >&2\nexit 3\n")
            .arg(registro)
            .toUtf8());
    guion.close();
    QFile::setPermissions(guion.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // bin goes first in PATH so this script is found before the real pg_dump; PATH is put back
    // right after the click so later steps use the real programs.
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);

    test::ScriptedPrompt p;
    // Two Ok answers, one for each of the two messages a failed backup shows.
    p.answer(Answer::Ok).answer(Answer::Ok);
    control<QPushButton>("CmdRespaldar")->click();
    qputenv("PATH", path);

    ASSERT_EQ(p.messages().size(), 2);
    EXPECT_EQ(p.messages()[0],
              "No se pudo Generar el Respaldo .bak desde SQL a la carpeta Backup, Error: pg_dump "
              "terminó con error 3: sin servicio ");
    EXPECT_EQ(p.messages()[1], "No se pudo generar el Respaldo .bak en la carpeta backup de SQL ");
    QFile llamada(registro);
    ASSERT_TRUE(llamada.open(QIODevice::ReadOnly));
    const QStringList lineas = QString::fromUtf8(llamada.readAll()).split('\n');
    ASSERT_GE(lineas.size(), 3);
    EXPECT_TRUE(lineas[0].startsWith("ARGS --format=custom")) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[0].contains("--schema=cfdikesta")) << lineas[0].toStdString();
    // The password must not appear among the arguments, only in PGPASSWORD.
    EXPECT_FALSE(lineas[0].contains(servidor.password));
    EXPECT_EQ(lineas[1], "PGPASSWORD=" + servidor.password);
    EXPECT_EQ(lineas[2], "PGUSER=" + servidor.usuario);
    // Hidden entries included, no file with the backup's name in it stays in the Backup folder
    // after the failure.
    EXPECT_EQ(QDir(QDir(datos).filePath("Backup"))
                  .entryList({"*CFDIKESTA.bak*"}, QDir::AllEntries | QDir::Hidden),
              QStringList())
        << "nothing of the failed backup is left";
}

// A company that has stamped: its receipts' stamps and QR images (bytea on the server, read in
// the program's session and in the restore's own) restore when nothing was written meanwhile;
// a receipt changed by another workstation while the restore checks the backup, after the
// guard's digest, makes it refuse in the program's words, nothing changed.
TEST_F(RespaldoServidor, AStampedCompanyRestoresAndAWriteDuringTheCheckIsRefused) {
    const QStringList uuids{QStringLiteral("11111111-2222-4333-8444-555555555555"),
                            QStringLiteral("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE")};
    // The document tables, as the main window's load brings the company to the current schema.
    schema::ActualizaBaseDatosEmpresa(cn(), {});
    for (int folio = 1; folio <= 2; ++folio) {
        const QString uuid = uuids[folio - 1];
        ASSERT_TRUE(
            cn().exec("INSERT INTO NOMINAS (SUCURSAL, SERIE, FOLIO, RFC, NOMBRE, TOTAL) VALUES "
                      "(1, 'A', ?, 'XAXX010101000', 'ANTES', 803.72)",
                      {folio}))
            << cn().lastError().toStdString();
        ASSERT_TRUE(
            cn().exec("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, UUID, FECHATIMBRADO, "
                      "CERTIFICADOSAT, SELLOSAT) VALUES ('A', ?, ?, '2024-03-15T10:06:01', "
                      "'30001000000300023708', 'c2VsbG8gZGVsIFNBVA==')",
                      {folio, uuid}))
            << cn().lastError().toStdString();
        QString error;
        ASSERT_TRUE(stamping::GeneraCodigoQR(
            cn(),
            QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=%1"
                           "&re=ACM010101AB1&rr=XAXX010101000&tt=803.72&fe=bGVsIFNBVA==")
                .arg(uuid),
            "A", folio, &error))
            << error.toStdString();
    }
    // One "folio|uuid|image-hex" string per receipt, so images can be compared byte for byte
    // before and after a restore.
    const auto imagenes = [] {
        QStringList filas;
        auto c = cn().query("SELECT FOLIO, UUID, IMGCBBPAC FROM DATOSELECTRONICA ORDER BY FOLIO");
        while (c.next())
            filas << c.text(0) + "|" + c.text(1) + "|" +
                         QString::fromLatin1(c.blob(QStringLiteral("IMGCBBPAC")).toHex());
        return filas;
    };
    const QStringList timbrados = imagenes();
    ASSERT_EQ(timbrados.size(), 2);
    for (const QString& fila : timbrados)
        ASSERT_GT(fila.section('|', 2).size(), 100) << "no QR image stored";

    test::ScriptedPrompt p;
    respalda(p);
    ASSERT_TRUE(QFile::exists(destino));
    ASSERT_TRUE(cn().exec("UPDATE VARSIS SET CONTRIBUYENTE = 'DESPUES'"));
    restaura(p, destino);
    EXPECT_EQ(p.messages(), QStringList{kRestaurado});
    EXPECT_EQ(finales, 1);
    EXPECT_EQ(contribuyente(), "ANTES");
    EXPECT_EQ(imagenes(), timbrados);

    // Another workstation edits a receipt once the restore has taken its digest and is checking
    // the backup.
    ASSERT_TRUE(cn().exec("UPDATE VARSIS SET CONTRIBUYENTE = 'DESPUES'"));
    platform::db::Connection otra(QStringLiteral("respaldo-servidor-otra"));
    // A second connection at the session's own place stands for another workstation.
    ASSERT_TRUE(otra.openLike(cn().place())) << otra.lastError().toStdString();
    bool digerido = false, escrito = false;
    // Called for each statement the session runs: the first one holding md5(concat_ws sets
    // digerido, and the next statement after it makes otra write once.
    cn().setStatementObserver([&](const QString& sql, const platform::db::Params&) {
        if (sql.contains(QLatin1String("md5(concat_ws")))
            digerido = true;
        else if (digerido && !escrito)
            escrito = otra.exec(
                "UPDATE NOMINAS SET NOMBRE = 'OTRA ESTACION' WHERE SERIE = 'A' AND FOLIO = 2");
    });
    restaura(p, destino);
    // Removed before the checks, so their own queries trigger no further writes.
    cn().setStatementObserver(nullptr);
    EXPECT_TRUE(escrito);
    EXPECT_EQ(
        p.messages(),
        QStringList{kErrorRestaurar +
                    "Se escribio en la base de datos mientras se revisaba el respaldo; intente "
                    "restaurar de nuevo "});
    // Still 1 from the earlier restore in this test: the refused one ended nothing.
    EXPECT_EQ(finales, 1);
    EXPECT_EQ(contribuyente(), "DESPUES");
    // The other workstation's write survives the refusal.
    EXPECT_EQ(cn().scalar("SELECT NOMBRE FROM NOMINAS WHERE SERIE = 'A' AND FOLIO = 2")->toString(),
              "OTRA ESTACION");
    EXPECT_EQ(imagenes(), timbrados);
    EXPECT_EQ(servidor.esquemas(), QStringList{"cfdikesta"});
}

// A restore that fails inside the server's transaction, after the new copy is loaded and the
// old one dropped (a psql that adds a failing statement at its end), leaves the database as it was.
TEST_F(RespaldoServidor, ARestoreThatFailsAfterLoadingLeavesTheDatabase) {
    test::ScriptedPrompt p;
    respalda(p);
    ASSERT_TRUE(cn().exec("UPDATE VARSIS SET CONTRIBUYENTE = 'DESPUES'"));
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    ASSERT_FALSE(psql.isEmpty());
    const QString bin = dir.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile guion(QDir(bin).filePath("psql"));
    ASSERT_TRUE(guion.open(QIODevice::WriteOnly));
    guion.write(
        QStringLiteral("#!/bin/sh\nexec '%1' \"$@\" '--command=SELECT 1/0'\n").arg(psql).toUtf8());
    guion.close();
    QFile::setPermissions(guion.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    restaura(p, destino);
    qputenv("PATH", path);
    // One message only: the failure, with psql's exit and the server's own error text.
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_TRUE(p.messages()[0].startsWith(kErrorRestaurar + "psql terminó con error"))
        << p.messages()[0].toStdString();
    EXPECT_TRUE(p.messages()[0].contains("division by zero")) << p.messages()[0].toStdString();
    EXPECT_EQ(finales, 0);
    EXPECT_EQ(contribuyente(), "DESPUES");
    // Only the original schema remains, so neither the loaded copy nor a set-aside schema is left
    // behind.
    EXPECT_EQ(servidor.esquemas(), QStringList{"cfdikesta"});
}

}  // namespace
