// Series without a certificate number get the one of their own certificate file; the shared
// number serves only when the file cannot be read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "CompanyLoadDatabase.h"
#include "schema/ActualizaCertificadoClaFiel.h"

namespace {

// Folder of sample certificate files. Test rows point into it by absolute path, or use relative
// paths that resolve against the copy made in SetUp.
const QString kCsd = QStringLiteral(VELSARIO_TEST_DATA_DIR "/sat/csd/");

class ActualizaCertificadoClaFielTest : public loadtest::CompanyLoadDatabase {
protected:
    // The company is loaded before the extra column and the certificados folder are added.
    // Relative archivocer values such as "certificados/EKU9003173C9.cer" resolve only against
    // dir.path(), which the tests pass to the function.
    void SetUp() override {
        CompanyLoadDatabase::SetUp();
        loadQuietly();
        // The order the series were added in, kept apart from the rows' place in storage,
        // which an update may change.
        exec("ALTER TABLE CLAFIEL ADD COLUMN ORDEN_PRUEBA int");
        ASSERT_TRUE(QDir(dir.path()).mkpath("certificados"));
        ASSERT_TRUE(
            QFile::copy(kCsd + "EKU9003173C9.cer", dir.filePath("certificados/EKU9003173C9.cer")));
    }
    // ORDEN_PRUEBA takes the row count before the insert, so the first series gets 0, the second
    // 1, and so on.
    void addSerie(const QString& serie, const QString& archivo, const QVariant& certificado) {
        exec(
            "INSERT INTO CLAFIEL (serie, archivocer, CERTIFICADO, ORDEN_PRUEBA) "
            "VALUES (?, ?, ?, (SELECT COUNT(*) FROM CLAFIEL))",
            {serie, archivo, certificado});
    }
    // Every approval is for series 'A' of 2010; only its number, certificate, active flag and time
    // vary.
    void approve(const QString& noaprob, const QString& certificado, int activo,
                 const QString& cuando) {
        exec(
            "INSERT INTO APROBACION (SERIE, ANIOAPROB, NOAPROB, CERTIFICADO, ACTIVO, CUANDO) "
            "VALUES ('A', 2010, ?, ?, ?, ?)",
            {noaprob, certificado, activo, cuando});
    }
    // Gives each row as "serie|CERTIFICADO" in insertion order; NULL shows as "<null>".
    QStringList numbers() {
        return rows("SELECT serie, CERTIFICADO FROM CLAFIEL ORDER BY ORDEN_PRUEBA");
    }
};

// M names a missing file and takes 222, the active approval with the latest CUANDO; 333 is newer
// but inactive. E's backslash path still reads, A's empty number counts as missing, and X keeps
// its own 99999.
TEST_F(ActualizaCertificadoClaFielTest, EachSeriesReadsItsOwnCertificate) {
    approve("1", "222", 1, "2020-05-01T00:00:00");
    approve("2", "111", 1, "2019-05-01T00:00:00");
    approve("3", "333", 0, "2021-05-01T00:00:00");
    addSerie("M", "noexiste.cer", QVariant());
    addSerie("E", "certificados\\EKU9003173C9.cer", QVariant());
    addSerie("A", kCsd + "AAA010101AAA.cer", "");
    addSerie("X", "certificados/EKU9003173C9.cer", "99999");

    schema::ActualizaCertificadoClaFiel(db, dir.path());

    EXPECT_EQ(numbers(), (QStringList{"M|222", "E|30001000000500003416", "A|30001000000300023708",
                                      "X|99999"}));
}

// No approvals here, so Q's unreadable file takes the number already stored on series P.
TEST_F(ActualizaCertificadoClaFielTest, UnreadableFilesTakeTheSharedNumberWhenItFits) {
    addSerie("P", "certificados/EKU9003173C9.cer", "30001000000400002436");
    addSerie("Q", "otro.cer", QVariant());
    schema::ActualizaCertificadoClaFiel(db, dir.path());
    EXPECT_EQ(numbers(), (QStringList{"P|30001000000400002436", "Q|30001000000400002436"}))
        << "the registry's first number comes before the approvals";

    // The new company's CLAFIEL lacks the ORDEN_PRUEBA column that SetUp added to the first one,
    // so it is added again.
    newCompany("OTRA");
    loadQuietly();
    exec("ALTER TABLE CLAFIEL ADD COLUMN ORDEN_PRUEBA int");
    // The 25-character number is wider than the column, so R stays NULL.
    approve("1", "1234567890123456789012345", 1, "2020-05-01T00:00:00");
    addSerie("R", "otro.cer", QVariant());
    schema::ActualizaCertificadoClaFiel(db, dir.path());
    EXPECT_EQ(numbers(), QStringList{"R|<null>"})
        << "a number wider than the column is not written";
}

}  // namespace
