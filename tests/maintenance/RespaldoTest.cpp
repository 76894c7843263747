// Backup and restore of the company database through FrmRespaldoTolvex.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

#include "MantenimientoPrueba.h"
#include "maintenance/Respaldo.h"
#include "maintenance/forms/FrmRespaldoTolvex.h"

namespace {

using platform::Answer;

class RespaldoTest : public mantenimientoprueba::MantenimientoPrueba {
protected:
    void SetUp() override {
        MantenimientoPrueba::SetUp();
        ASSERT_TRUE(cn().exec(QStringLiteral("INSERT INTO NOMINAS (SUCURSAL, SERIE, FOLIO, RFC, NOMBRE) VALUES (1, 'A', 1, "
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
    QString nombre() { return valor(QStringLiteral("SELECT NOMBRE FROM NOMINAS WHERE SERIE = 'A' AND FOLIO = 1")); }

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
    EXPECT_EQ(p.last().text, QStringLiteral("Se Copio y Almaceno el Respaldo en %1 Exitosamente").arg(destino));
    ASSERT_TRUE(QFile::exists(destino));
    ASSERT_TRUE(cn().exec(QStringLiteral("UPDATE NOMINAS SET NOMBRE = 'DESPUES'")));

    eligeRestaurar();
    p.clear();
    p.answerFile(destino).answer(Answer::Ok);
    control<QPushButton>("CmdRestaurar")->click();
    EXPECT_EQ(p.last().text, QStringLiteral("Restauracion completa, la aplicación se cerrará, Vuelva a Abrir la "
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
    for (const QString& archivo : {basura, QDir(ajena).filePath(QStringLiteral("OTRA.sqlite3")), cortado}) {
        SCOPED_TRACE(archivo.toStdString());
        p.clear();
        p.answerFile(archivo).answer(Answer::Ok);
        control<QPushButton>("CmdRestaurar")->click();
        EXPECT_TRUE(p.last().text.startsWith(QStringLiteral("Ocurrio un Error al Restaurar la BD, Error: ")))
            << p.last().text.toStdString();
        EXPECT_EQ(finales, 0);
        EXPECT_EQ(nombre(), QStringLiteral("DESPUES"));
    }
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
              QStringLiteral("Seleccione la opcion de < Acepto Restaurar > para restaurar la Base de Datos"));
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
    // Something stands where the new backup is written first: it cannot be made.
    ASSERT_TRUE(QDir().mkpath(bak + QStringLiteral(".partial/ocupado")));
    ASSERT_TRUE(cn().exec(QStringLiteral("UPDATE NOMINAS SET NOMBRE = 'DESPUES'")));
    p.clear();
    p.answer(Answer::Ok).answer(Answer::Ok);
    control<QPushButton>("CmdRespaldar")->click();
    ASSERT_EQ(p.shown().size(), 2u);
    EXPECT_TRUE(p.shown()[0].text.startsWith(
        QStringLiteral("No se pudo Generar el Respaldo .bak desde SQL a la carpeta Backup, Error: ")));
    EXPECT_EQ(p.shown()[1].text, QStringLiteral("No se pudo generar el Respaldo .bak en la carpeta backup de SQL "));
    EXPECT_EQ(huella(bak), antes);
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
    EXPECT_TRUE(p.last().text.startsWith(QStringLiteral("Ocurrio un Error al Restaurar la BD, Error: ")));
    EXPECT_EQ(finales, 0);
}

}  // namespace
