// Backup and restore of the company database through FrmRespaldoTolvex.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <csignal>

#include "MantenimientoPrueba.h"
#include "maintenance/Respaldo.h"
#include "maintenance/forms/FrmRespaldoTolvex.h"
#include "platform/SharedFolderFile.h"
#include "schema/CreaBaseDeDatos.h"
#include "support/EnlacePlantado.h"
#include "support/MotorPrueba.h"
#include "support/OtroUsuario.h"
#include "support/TuboVigilado.h"

namespace {

using platform::Answer;

class RespaldoTest : public mantenimientoprueba::MantenimientoPrueba {
protected:
    void SetUp() override {
        MantenimientoPrueba::SetUp();
        ASSERT_TRUE(cn().exec(QStringLiteral(
            "INSERT INTO NOMINAS (SUCURSAL, SERIE, FOLIO, RFC, NOMBRE) VALUES (1, 'A', 1, "
            "'XAXX010101000', 'ANTES')")));
        ventana = new FrmRespaldoTolvex;
        ventana->Form_Load();
        ventana->show();
        destino = QDir(dir.path()).filePath(QStringLiteral("copia.bak"));
    }
    void TearDown() override {
        delete ventana;
        MantenimientoPrueba::TearDown();
    }
    template <class T>
    T* control(const char* nombre) {
        auto* c = ventana->findChild<T*>(QLatin1String(nombre));
        EXPECT_NE(c, nullptr) << nombre;
        return c;
    }
    QString nombre() {
        return valor(QStringLiteral("SELECT NOMBRE FROM NOMINAS WHERE SERIE = 'A' AND FOLIO = 1"));
    }

    void respalda(test::ScriptedPrompt& p) {
        p.answerFile(destino).answer(Answer::Ok);
        control<QPushButton>("CmdRespaldar")->click();
    }
    void eligeRestaurar() {
        control<QRadioButton>("OptRestaurar")->click();
        control<QCheckBox>("ChkAcepto")->setChecked(true);
    }

    FrmRespaldoTolvex* ventana = nullptr;
    QString destino;
};

TEST_F(RespaldoTest, BackupThenRestoreBringsBackTheBackedUpDataAndEndsTheProgram) {
    test::ScriptedPrompt p;
    respalda(p);
    EXPECT_EQ(p.last().text,
              QStringLiteral("Se Copio y Almaceno el Respaldo en %1 Exitosamente").arg(destino));
    ASSERT_TRUE(QFile::exists(destino));
    ASSERT_TRUE(cn().exec(QStringLiteral("UPDATE NOMINAS SET NOMBRE = 'DESPUES'")));

    eligeRestaurar();
    p.clear();
    p.answerFile(destino).answer(Answer::Ok);
    control<QPushButton>("CmdRestaurar")->click();
    EXPECT_EQ(p.last().text,
              QStringLiteral("Restauracion completa, la aplicación se cerrará, Vuelva a Abrir la "
                             "aplicacion y revise su información"));
    EXPECT_EQ(finales, 1);
    // What the next start finds.
    EXPECT_EQ(filas(QStringLiteral("CFDIKESTA"), QStringLiteral("SELECT NOMBRE FROM NOMINAS")),
              QStringList{QStringLiteral("ANTES")});
}

TEST_F(RespaldoTest, DamagedOrForeignFilesChangeNothing) {
    const QString basura = QDir(dir.path()).filePath(QStringLiteral("basura.bak"));
    QFile b(basura);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(QByteArray(8192, 'x'));
    b.close();
    // A sound database that is not one of this system's.
    const QString ajena = QDir(dir.path()).filePath(QStringLiteral("ajena"));
    {
        platform::db::Connection c(QStringLiteral("ajena"));
        c.setDataFolder(ajena);
        ASSERT_TRUE(c.ensureDataFolder());
        ASSERT_TRUE(c.createDatabase(QStringLiteral("OTRA")));
        ASSERT_TRUE(c.open(QStringLiteral("OTRA")));
        ASSERT_TRUE(c.exec(QStringLiteral("CREATE TABLE CLIENTES (ID int)")));
        c.close();
    }
    // A backup of this system cut short.
    test::ScriptedPrompt p;
    respalda(p);
    const QString cortado = QDir(dir.path()).filePath(QStringLiteral("cortado.bak"));
    QFile::copy(destino, cortado);
    QFile c(cortado);
    ASSERT_TRUE(c.resize(c.size() / 2));
    ASSERT_TRUE(cn().exec(QStringLiteral("UPDATE NOMINAS SET NOMBRE = 'DESPUES'")));

    eligeRestaurar();
    for (const QString& archivo :
         {basura, QDir(ajena).filePath(QStringLiteral("OTRA.sqlite3")), cortado}) {
        SCOPED_TRACE(archivo.toStdString());
        p.clear();
        p.answerFile(archivo).answer(Answer::Ok);
        control<QPushButton>("CmdRestaurar")->click();
        EXPECT_TRUE(p.last().text.startsWith(
            QStringLiteral("Ocurrio un Error al Restaurar la BD, Error: ")))
            << p.last().text.toStdString();
        EXPECT_EQ(finales, 0);
        EXPECT_EQ(nombre(), QStringLiteral("DESPUES"));
    }
}

// A pipe chosen as the restore's source (anyone of the group may make one in the data folder) is
// never waited on: the restore answers within seconds, and the database stays as it was.
TEST_F(RespaldoTest, APipeAsTheSourceIsNeverWaitedOn) {
    const QString tuboRuta = QDir(dir.path()).filePath(QStringLiteral("tubo.bak"));
    const test::TuboVigilado tubo(tuboRuta);
    ASSERT_TRUE(tubo.plantado());
    ASSERT_TRUE(cn().exec(QStringLiteral("UPDATE NOMINAS SET NOMBRE = 'DESPUES'")));
    eligeRestaurar();
    test::ScriptedPrompt p;
    p.answerFile(tuboRuta).answer(Answer::Ok);
    QElapsedTimer reloj;
    reloj.start();
    control<QPushButton>("CmdRestaurar")->click();
    EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
    EXPECT_FALSE(tubo.soltado());
    EXPECT_TRUE(p.last().text.contains(tuboRuta)) << p.last().text.toStdString();
    EXPECT_EQ(finales, 0);
    EXPECT_EQ(nombre(), QStringLiteral("DESPUES"));
}

TEST_F(RespaldoTest, RefusalsAndCancelledDialogsDoNothing) {
    test::ScriptedPrompt p;
    // The restore's option is not chosen.
    p.answer(Answer::Ok);
    control<QPushButton>("CmdRestaurar")->click();
    EXPECT_EQ(p.last().text, QStringLiteral("Seleccione la Opcion Restaurar Base de Datos"));
    EXPECT_FALSE(control<QCheckBox>("ChkAcepto")->isEnabled());
    // "Acepto Restaurar" not ticked.
    control<QRadioButton>("OptRestaurar")->click();
    EXPECT_TRUE(control<QCheckBox>("ChkAcepto")->isEnabled());
    p.answer(Answer::Ok);
    control<QPushButton>("CmdRestaurar")->click();
    EXPECT_EQ(p.last().text,
              QStringLiteral(
                  "Seleccione la opcion de < Acepto Restaurar > para restaurar la Base de Datos"));
    // The backup's option is not chosen.
    p.answer(Answer::Ok);
    control<QPushButton>("CmdRespaldar")->click();
    EXPECT_EQ(p.last().text, QStringLiteral("Seleccione la Opcion Respaldar Base de Datos"));
    // Cancelled dialogs: the backup file is made, nothing is copied nor restored.
    control<QRadioButton>("OptRespaldo")->click();
    p.clear();
    p.answerFile(QString());
    control<QPushButton>("CmdRespaldar")->click();
    EXPECT_EQ(p.shown().size(), 1u);
    EXPECT_EQ(p.last().filter, QStringLiteral("Respaldo *.bak (*.bak)"));
    EXPECT_EQ(p.last().directory, QDir::home().filePath(QStringLiteral("CFDIKESTA")));
    EXPECT_TRUE(QFile::exists(maintenance::RutaRespaldoSQL(cn(), QStringLiteral("CFDIKESTA"))));
    eligeRestaurar();
    p.clear();
    p.answerFile(QString());
    control<QPushButton>("CmdRestaurar")->click();
    EXPECT_EQ(p.shown().size(), 1u);
    EXPECT_EQ(p.last().filter, QStringLiteral("Archivo de Llave *.bak (*.bak)"));
    EXPECT_EQ(finales, 0);
}

TEST_F(RespaldoTest, AFailedBackupKeepsTheOlderFileAndSaysSo) {
    test::ScriptedPrompt p;
    respalda(p);
    const QString bak = maintenance::RutaRespaldoSQL(cn(), QStringLiteral("CFDIKESTA"));
    const QByteArray antes = huella(bak);
    ASSERT_FALSE(antes.isEmpty());
    ASSERT_TRUE(cn().exec(QStringLiteral("UPDATE NOMINAS SET NOMBRE = 'DESPUES'")));
    p.clear();
    p.answer(Answer::Ok).answer(Answer::Ok);
    {
        // The new backup cannot be written whole: a file may not grow past a few pages.
        const auto senal = ::signal(SIGXFSZ, SIG_IGN);
        rlimit antes{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
        const rlimit tope{8192, antes.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tope), 0);
        control<QPushButton>("CmdRespaldar")->click();
        ::setrlimit(RLIMIT_FSIZE, &antes);
        ::signal(SIGXFSZ, senal);
    }
    ASSERT_EQ(p.shown().size(), 2u);
    EXPECT_TRUE(p.shown()[0].text.startsWith(QStringLiteral(
        "No se pudo Generar el Respaldo .bak desde SQL a la carpeta Backup, Error: ")));
    EXPECT_EQ(p.shown()[1].text,
              QStringLiteral("No se pudo generar el Respaldo .bak en la carpeta backup de SQL "));
    // The description follows "Error: " directly: no number stands before it.
    EXPECT_FALSE(p.shown()[0].text.contains(QStringLiteral("Error: 0 :")))
        << p.shown()[0].text.toStdString();
    EXPECT_EQ(huella(bak), antes);
    EXPECT_EQ(QDir(QFileInfo(bak).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(bak).fileName()})
        << "nothing of the failed backup is left";
}

TEST_F(RespaldoTest, AFailedCopySaysWhyWithoutANumber) {
    test::ScriptedPrompt p;
    // The chosen file cannot be written: its folder does not exist.
    const QString inalcanzable = QDir(dir.path()).filePath(QStringLiteral("no-existe/copia.bak"));
    p.answerFile(inalcanzable).answer(Answer::Ok);
    control<QPushButton>("CmdRespaldar")->click();
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_EQ(
        p.messages()[0],
        QStringLiteral("Ocurrio un Error al Copiar el Respaldo, Error: No se pudo escribir el "
                       "archivo %1 ")
            .arg(inalcanzable));
    EXPECT_FALSE(QFile::exists(inalcanzable));
}

TEST_F(RespaldoTest, AMissingCompanyDatabaseIsReported) {
    shell::session().sBaseDatosEmpresa = QStringLiteral("CFDIKESTA9");
    test::ScriptedPrompt p;
    p.answer(Answer::Ok).answer(Answer::Ok);
    control<QPushButton>("CmdRespaldar")->click();
    ASSERT_EQ(p.shown().size(), 2u);
    EXPECT_TRUE(p.shown()[0].text.contains(QStringLiteral("CFDIKESTA9")));
    eligeRestaurar();
    p.clear();
    p.answerFile(destino).answer(Answer::Ok);
    control<QPushButton>("CmdRestaurar")->click();
    EXPECT_TRUE(
        p.last().text.startsWith(QStringLiteral("Ocurrio un Error al Restaurar la BD, Error: ")));
    EXPECT_EQ(finales, 0);
}

// What the SAT or a PAC holds of this company outlives a restore of an older backup: each
// document stamped, pending at a PAC or cancelled since the backup makes it refuse, naming it.
TEST_F(RespaldoTest, WhatWasStampedOrCancelledAfterTheBackupMakesTheRestoreRefuse) {
    // The pending mark's column, as the stamping adds it.
    if (!cn().columnExists(QStringLiteral("DATOS_RESPONSE"), QStringLiteral("TIMBRADOPENDIENTE")))
        ASSERT_TRUE(
            cn().exec(QStringLiteral("ALTER TABLE DATOS_RESPONSE ADD TIMBRADOPENDIENTE int")));
    const QString uuid1 = QStringLiteral("11111111-2222-4333-8444-555555555555");
    const QString uuid2 = QStringLiteral("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    ASSERT_TRUE(cn().exec(
        QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, UUID) VALUES ('A', 1, ?)"),
        {uuid1}));
    test::ScriptedPrompt p;
    respalda(p);
    ASSERT_TRUE(QFile::exists(destino));
    const auto nomina = [](int folio) {
        return QStringLiteral(
                   "INSERT INTO NOMINAS (SUCURSAL, SERIE, FOLIO, RFC, NOMBRE) VALUES (1, 'A', %1, "
                   "'XAXX010101000', 'DESPUES')")
            .arg(folio);
    };
    struct Caso {
        const char* nombre;
        QStringList despues;  // what happens after the backup
        QString nombrado;     // how the refusal names it
    };
    const Caso casos[] = {
        {"timbrado después",
         {nomina(2),
          QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, UUID) VALUES ('A', 2, '%1')")
              .arg(uuid2)},
         QStringLiteral("A 2 UUID ") + uuid2},
        {"pendiente en un PAC",
         {nomina(3),
          QStringLiteral(
              "INSERT INTO DATOS_RESPONSE (SERIE, FOLIO, PROVEEDORTIMBRADO, TIMBRADOPENDIENTE) "
              "VALUES ('A', 3, 'FACTURADOR', 1)")},
         QStringLiteral("A 3 pendiente de timbrar en FACTURADOR")},
        {"cancelado después",
         {QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '201' WHERE SERIE = 'A' "
                         "AND FOLIO = 1"),
          QStringLiteral("UPDATE NOMINAS SET CANCELADA = 1 WHERE SERIE = 'A' AND FOLIO = 1")},
         QStringLiteral("A 1 UUID ") + uuid1 + QStringLiteral(" (cancelación)")},
        {"timbre cambiado",
         {QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = '%1' WHERE FOLIO = 1").arg(uuid2)},
         QStringLiteral("A 1 UUID ") + uuid2},
    };
    eligeRestaurar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(cn().begin());
        for (const QString& sql : c.despues)
            ASSERT_TRUE(cn().exec(sql)) << cn().lastError().toStdString();
        ASSERT_TRUE(cn().commit());
        const QStringList antes =
            filas(QStringLiteral("CFDIKESTA"),
                  QStringLiteral("SELECT N.SERIE, N.FOLIO, N.CANCELADA, D.UUID FROM NOMINAS N "
                                 "LEFT JOIN DATOSELECTRONICA D ON D.SERIE = N.SERIE AND "
                                 "D.FOLIO = N.FOLIO ORDER BY N.FOLIO"));
        p.clear();
        p.answerFile(destino).answer(Answer::Ok);
        control<QPushButton>("CmdRestaurar")->click();
        ASSERT_EQ(p.messages().size(), 1);
        EXPECT_TRUE(p.messages()[0].startsWith(
            QStringLiteral("Ocurrio un Error al Restaurar la BD, Error: ")))
            << p.messages()[0].toStdString();
        EXPECT_TRUE(p.messages()[0].contains(c.nombrado)) << p.messages()[0].toStdString();
        EXPECT_EQ(finales, 0);
        // Nothing changed: the documents and their folios stay as they were.
        EXPECT_EQ(filas(QStringLiteral("CFDIKESTA"),
                        QStringLiteral(
                            "SELECT N.SERIE, N.FOLIO, N.CANCELADA, D.UUID FROM NOMINAS N LEFT JOIN "
                            "DATOSELECTRONICA D ON D.SERIE = N.SERIE AND D.FOLIO = N.FOLIO ORDER "
                            "BY N.FOLIO")),
                  antes);
        // Undone for the next case (what the SAT holds is not the point here).
        ASSERT_TRUE(cn().exec(QStringLiteral("DELETE FROM NOMINAS WHERE FOLIO > 1")));
        ASSERT_TRUE(cn().exec(QStringLiteral("DELETE FROM DATOS_RESPONSE")));
        ASSERT_TRUE(cn().exec(QStringLiteral("DELETE FROM DATOSELECTRONICA WHERE FOLIO > 1")));
        ASSERT_TRUE(cn().exec(
            QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = ?, CODIGOCANCELACION = NULL"),
            {uuid1}));
        ASSERT_TRUE(cn().exec(QStringLiteral("UPDATE NOMINAS SET CANCELADA = NULL")));
    }
    // A backup taken after them restores: what it lacks is only what no PAC holds.
    ASSERT_TRUE(cn().exec(nomina(2)));
    ASSERT_TRUE(cn().exec(
        QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, UUID) VALUES ('A', 2, ?)"),
        {uuid2}));
    control<QRadioButton>("OptRespaldo")->click();
    p.clear();
    respalda(p);
    ASSERT_TRUE(cn().exec(nomina(4)));
    eligeRestaurar();
    p.clear();
    p.answerFile(destino).answer(Answer::Ok);
    control<QPushButton>("CmdRestaurar")->click();
    EXPECT_EQ(finales, 1) << p.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(filas(QStringLiteral("CFDIKESTA"),
                    QStringLiteral("SELECT FOLIO, UUID FROM DATOSELECTRONICA ORDER BY FOLIO")),
              (QStringList{"1|" + uuid1, "2|" + uuid2}));
    EXPECT_EQ(filas(QStringLiteral("CFDIKESTA"),
                    QStringLiteral("SELECT COUNT(*) FROM NOMINAS WHERE FOLIO = 4")),
              QStringList{"0"});
}

// Only this company's own backup is taken: another company's, or this one's from before its
// RFC was changed, names both RFCs and changes nothing.
TEST_F(RespaldoTest, AnotherCompanysBackupOrOneOfAFormerRfcIsRefused) {
    empresa(QStringLiteral("OTRA SA"), QStringLiteral("OTR010101AB1"), 1);
    const QString otra = QDir(dir.path()).filePath(QStringLiteral("otra.bak"));
    {
        platform::db::Connection c(QStringLiteral("respaldo-otra"));
        c.setDataFolder(datos);
        ASSERT_TRUE(c.open(schema::companyDatabaseName(1)));
        ASSERT_TRUE(c.backup(otra)) << c.lastError().toStdString();
    }
    test::ScriptedPrompt p;
    respalda(p);
    // The principal's RFC changed after its backup, as the identity window changes it.
    ASSERT_TRUE(cn().exec(QStringLiteral("UPDATE VARSIS SET RFC = 'NUE010101AB1'")));
    ASSERT_TRUE(cn().exec(
        QStringLiteral("UPDATE EMPRESAS SET RFC = 'NUE010101AB1' WHERE DBASE = 'CFDIKESTA'")));
    ASSERT_TRUE(cn().exec(QStringLiteral("UPDATE NOMINAS SET NOMBRE = 'DESPUES'")));
    const struct {
        QString archivo, suyo, nuestro;
    } casos[] = {{otra, "OTR010101AB1", "NUE010101AB1"},
                 {destino, sesionprueba::kRfcPrincipal, "NUE010101AB1"}};
    eligeRestaurar();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.archivo.toStdString());
        p.clear();
        p.answerFile(c.archivo).answer(Answer::Ok);
        control<QPushButton>("CmdRestaurar")->click();
        ASSERT_EQ(p.messages().size(), 1);
        EXPECT_TRUE(
            p.messages()[0].startsWith(QStringLiteral("Ocurrio un Error al Restaurar la BD, Error: "
                                                      "El respaldo es de la empresa con RFC %1 y "
                                                      "esta empresa tiene el RFC %2")
                                           .arg(c.suyo, c.nuestro)))
            << p.messages()[0].toStdString();
        EXPECT_EQ(finales, 0);
        EXPECT_EQ(nombre(), QStringLiteral("DESPUES"));
        EXPECT_EQ(valor(QStringLiteral("SELECT RFC FROM VARSIS")), QStringLiteral("NUE010101AB1"));
    }
}

// A sound database whose only table is VARSIS, even with this company's RFC, is no backup of
// this system.
TEST_F(RespaldoTest, AFileWithOnlyVarsisIsRefused) {
    const QString solo = QDir(dir.path()).filePath(QStringLiteral("solo.bak"));
    {
        platform::db::Connection c(QStringLiteral("respaldo-solo"));
        c.setDataFolder(QDir(dir.path()).filePath(QStringLiteral("solo")));
        ASSERT_TRUE(c.ensureDataFolder());
        ASSERT_TRUE(c.createDatabase(QStringLiteral("CFDIKESTA")));
        ASSERT_TRUE(c.open(QStringLiteral("CFDIKESTA")));
        ASSERT_TRUE(c.exec(QStringLiteral(
            "CREATE TABLE VARSIS (EMPRESA varchar(250), CONTRIBUYENTE varchar(250), RFC "
            "varchar(13))")));
        ASSERT_TRUE(c.exec(
            QStringLiteral("INSERT INTO VARSIS (EMPRESA, CONTRIBUYENTE, RFC) VALUES (?, ?, ?)"),
            {sesionprueba::kPrincipal, sesionprueba::kPrincipal, sesionprueba::kRfcPrincipal}));
        ASSERT_TRUE(c.backup(solo)) << c.lastError().toStdString();
    }
    ASSERT_TRUE(cn().exec(QStringLiteral("UPDATE NOMINAS SET NOMBRE = 'DESPUES'")));
    eligeRestaurar();
    test::ScriptedPrompt p;
    p.answerFile(solo).answer(Answer::Ok);
    control<QPushButton>("CmdRestaurar")->click();
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_TRUE(p.messages()[0].contains(
        QStringLiteral("no es un respaldo de este sistema (no tiene la tabla ")))
        << p.messages()[0].toStdString();
    EXPECT_EQ(finales, 0);
    EXPECT_EQ(nombre(), QStringLiteral("DESPUES"));
}

// The restore writes into the live database in place: another connection that has the company
// open sees the restored data, and what it writes afterwards is still there at the next start.
TEST_F(RespaldoTest, AnotherConnectionsLaterWriteSurvivesTheRestore) {
    test::ScriptedPrompt p;
    respalda(p);
    ASSERT_TRUE(cn().exec(QStringLiteral("UPDATE NOMINAS SET NOMBRE = 'DESPUES'")));
    platform::db::Connection otra(QStringLiteral("respaldo-otra-instancia"));
    otra.setDataFolder(datos);
    ASSERT_TRUE(otra.open(QStringLiteral("CFDIKESTA")));
    ASSERT_EQ(otra.scalar(QStringLiteral("SELECT NOMBRE FROM NOMINAS WHERE FOLIO = 1"))->toString(),
              "DESPUES");

    eligeRestaurar();
    p.clear();
    p.answerFile(destino).answer(Answer::Ok);
    control<QPushButton>("CmdRestaurar")->click();
    ASSERT_EQ(finales, 1) << p.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(otra.scalar(QStringLiteral("SELECT NOMBRE FROM NOMINAS WHERE FOLIO = 1"))->toString(),
              "ANTES");
    ASSERT_TRUE(otra.exec(QStringLiteral(
        "INSERT INTO NOMINAS (SUCURSAL, SERIE, FOLIO, RFC, NOMBRE) VALUES (1, 'A', 2, "
        "'XAXX010101000', 'DE LA OTRA')")))
        << otra.lastError().toStdString();
    otra.close();
    cn().close();
    // The next start.
    EXPECT_EQ(filas(QStringLiteral("CFDIKESTA"),
                    QStringLiteral("SELECT FOLIO, NOMBRE FROM NOMINAS ORDER BY FOLIO")),
              (QStringList{"1|ANTES", "2|DE LA OTRA"}));
}

// A restore that fails once the copy is staged (here another program keeps writing in the
// company's database past the wait) leaves the live database as it was, the other program's
// write included.
TEST_F(RespaldoTest, ARestoreThatFailsAfterStagingLeavesTheLiveDatabase) {
    SOLO_MOTOR_EMBEBIDO("the server's own transaction is tried in the server's tests");
    test::ScriptedPrompt p;
    respalda(p);
    ASSERT_TRUE(cn().exec(QStringLiteral("UPDATE NOMINAS SET NOMBRE = 'DESPUES'")));
    platform::db::Connection otra(QStringLiteral("respaldo-escritor"));
    otra.setDataFolder(datos);
    ASSERT_TRUE(otra.open(QStringLiteral("CFDIKESTA")));
    ASSERT_TRUE(otra.begin());
    ASSERT_TRUE(otra.exec(QStringLiteral(
        "INSERT INTO NOMINAS (SUCURSAL, SERIE, FOLIO, RFC, NOMBRE) VALUES (1, 'A', 2, "
        "'XAXX010101000', 'EN CURSO')")));
    eligeRestaurar();
    p.clear();
    p.answerFile(destino).answer(Answer::Ok);
    control<QPushButton>("CmdRestaurar")->click();
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_TRUE(p.messages()[0].startsWith(
        QStringLiteral("Ocurrio un Error al Restaurar la BD, Error: Otra conexión "
                       "está escribiendo en la base de datos")))
        << p.messages()[0].toStdString();
    EXPECT_EQ(finales, 0);
    ASSERT_TRUE(otra.commit()) << otra.lastError().toStdString();
    otra.close();
    EXPECT_EQ(nombre(), QStringLiteral("DESPUES"));
    EXPECT_TRUE(QDir(datos).entryList({QStringLiteral("*.restoring")}).isEmpty());
    cn().close();
    EXPECT_EQ(filas(QStringLiteral("CFDIKESTA"),
                    QStringLiteral("SELECT FOLIO, NOMBRE FROM NOMINAS ORDER BY FOLIO")),
              (QStringList{"1|DESPUES", "2|EN CURSO"}));
}

// In a data folder of a group (2770), a link at a name of the backup's, to a file of the writer's
// own elsewhere or to nowhere, is never followed: at the backup's name and at the copy's it is
// replaced by the new file; the backup read for a copy, or the Backup folder itself, is refused
// in words naming the link. The target keeps content, mode and group.
TEST_F(RespaldoTest, ALinkAtABackupsNameIsReplacedOrRefusedNeverFollowed) {
    const QByteArray carpetaDatos = QFile::encodeName(datos);
    ASSERT_EQ(::chown(carpetaDatos.constData(), static_cast<uid_t>(-1), test::grupoQuePuedeDar()),
              0);
    ASSERT_EQ(::chmod(carpetaDatos.constData(), 02770), 0);
    const QString bak = maintenance::RutaRespaldoSQL(cn(), QStringLiteral("CFDIKESTA"));
    ASSERT_TRUE(maintenance::CreaRespaldo(cn(), QStringLiteral("CFDIKESTA")).ok);
    enum class Donde { Respaldo, Copia, LeidoParaCopia };
    struct Caso {
        const char* nombre;
        Donde donde;
    };
    const Caso casos[] = {{"the backup's name", Donde::Respaldo},
                          {"the copy's name", Donde::Copia},
                          {"the backup read for a copy", Donde::LeidoParaCopia}};
    for (const Caso& c : casos)
        for (const bool vivo : {true, false}) {
            SCOPED_TRACE(std::string(c.nombre) + (vivo ? ", live" : ", dangling"));
            const test::EnlacePlantado enlace(vivo);
            QFile::remove(destino);
            const QString donde = c.donde == Donde::Copia ? destino : bak;
            if (c.donde == Donde::LeidoParaCopia)
                ASSERT_TRUE(QFile::rename(bak, bak + ".aparte"));
            else
                QFile::remove(donde);
            ASSERT_TRUE(enlace.planta(donde));
            const maintenance::Resultado r = c.donde == Donde::Respaldo
                                                 ? maintenance::CreaRespaldo(cn(), "CFDIKESTA")
                                                 : maintenance::CopiaRespaldo(bak, destino);
            if (c.donde == Donde::LeidoParaCopia) {
                EXPECT_FALSE(r.ok);
                EXPECT_EQ(r.error.toStdString(), platform::files::linkRefusal(bak).toStdString());
                EXPECT_FALSE(QFileInfo::exists(destino));
                ASSERT_TRUE(QFile::remove(bak));
                ASSERT_TRUE(QFile::rename(bak + ".aparte", bak));
            } else {
                EXPECT_TRUE(r.ok) << r.error.toStdString();
                EXPECT_FALSE(test::EnlacePlantado::esEnlace(donde));
                EXPECT_TRUE(maintenance::RevisaArchivoRespaldo(cn(), donde).ok);
            }
            EXPECT_EQ(enlace.cambios().toStdString(), "");
        }
    // The Backup folder itself a link to a folder of the writer's own elsewhere.
    QTemporaryDir otra;
    const QString carpeta = maintenance::CarpetaRespaldoSQL(cn());
    ASSERT_TRUE(QDir().rename(carpeta, carpeta + ".aparte"));
    ASSERT_EQ(::symlink(QFile::encodeName(otra.path()).constData(),
                        QFile::encodeName(carpeta).constData()),
              0);
    const maintenance::Resultado r = maintenance::CreaRespaldo(cn(), "CFDIKESTA");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.toStdString(), platform::files::linkRefusal(carpeta).toStdString());
    EXPECT_EQ(QDir(otra.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    ASSERT_TRUE(QFile::remove(carpeta));
    ASSERT_TRUE(QDir().rename(carpeta + ".aparte", carpeta));
}

// The source chosen for a restore may stand in a folder others write: a link there is named as
// one before anything of what it leads to is read (a file that is no backup, a backup that lacks
// what was stamped after it, a current one, nothing), and a pipe is not waited on. Nothing is
// restored and the words say why.
TEST_F(RespaldoTest, ARestoresSourceThatIsALinkOrAPipeIsNamedBeforeAnythingIsRead) {
    test::ScriptedPrompt p;
    respalda(p);
    ASSERT_TRUE(QFile::exists(destino));
    QFile leido(destino);
    ASSERT_TRUE(leido.open(QIODevice::ReadOnly));
    const QByteArray respaldo = leido.readAll();
    leido.close();
    QTemporaryDir lejos;
    const QString origen = QDir(dir.path()).filePath(QStringLiteral("elegido.bak"));
    const struct {
        const char* nombre;
        bool vivo;
        QByteArray contenido;
        QString despues;  // written after the backup
    } casos[] = {
        {"a un archivo que no es respaldo", true, "no es una base de datos", {}},
        {"a un respaldo vigente", true, respaldo, {}},
        {"a un respaldo al que le falta lo timbrado después", true, respaldo,
         QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, UUID) VALUES ('A', 1, "
                        "'11111111-2222-4333-8444-555555555555')")},
        {"a nada", false, {}, {}},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (!c.despues.isEmpty()) ASSERT_TRUE(cn().exec(c.despues));
        const test::EnlacePlantado enlace(lejos.path(), QString::number(++n), c.vivo,
                                          static_cast<uid_t>(-1), c.contenido);
        ASSERT_TRUE(enlace.planta(origen));
        for (const bool solo : {true, false}) {
            const maintenance::Resultado r =
                solo ? maintenance::RevisaArchivoRespaldo(cn(), origen)
                     : maintenance::RestauraRespaldo(cn(), QStringLiteral("CFDIKESTA"), origen);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error.toStdString(), platform::files::linkRefusal(origen).toStdString());
        }
        EXPECT_EQ(enlace.estado(), enlace.antes());
        EXPECT_EQ(nombre(), QStringLiteral("ANTES"));
        ASSERT_TRUE(QFile::remove(origen));
    }

    // A pipe: answered at once. After ten seconds its watchdog opens the other end for every
    // reader that waits, however many times it is read, so a read that waited ends, late.
    const test::TuboVigilado tubo(origen);
    ASSERT_TRUE(tubo.plantado());
    QElapsedTimer reloj;
    reloj.start();
    for (const bool solo : {true, false}) {
        const maintenance::Resultado r =
            solo ? maintenance::RevisaArchivoRespaldo(cn(), origen)
                 : maintenance::RestauraRespaldo(cn(), QStringLiteral("CFDIKESTA"), origen);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(origen))) << r.error.toStdString();
    }
    EXPECT_LT(reloj.elapsed(), 5000);
    EXPECT_FALSE(tubo.soltado()) << "nothing waited on the pipe";
    EXPECT_EQ(nombre(), QStringLiteral("ANTES"));
}

}  // namespace
