// The expiry check of a series' certificate and its warning, on a fixed clock.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

#include "PruebaSat.h"
#include "platform/Clock.h"
#include "seal/VigenciaCertificado.h"
#include "support/ScriptedPrompt.h"

namespace {

using platform::Icon;

// Leading text of the expired box; the tests append the certificate's end date as dd/MM/yyyy, for
// example 18/05/2027.
const QString kCaduco = QStringLiteral(
    "El Certificado ya ha caducado, Ingrese un Certificado y Archivo Llave Renovados; Vigencia del "
    "Certificado Actual: ");
// Begins with a space because it follows the lead text from MENSAJECERTIFICADO, or a default when
// that is NULL; the end date is appended after it.
const QString kPorCaducar = QStringLiteral(" Certificado de Sellos por Caducar; Válido hasta: ");

// While it lives, this thread reads `archivo` as a user it does not let read (mode 0000); as
// root, whom no mode stops, as nobody's files' user, whom the folders from `raiz` down to the
// file let pass.
class SinLectura {
public:
    SinLectura(const QString& archivo, const QString& raiz) : archivo_(QFile::encodeName(archivo)) {
        // Saves the file's permission bits, then clears them all; for a non-root process that
        // alone refuses the read, so nothing else is changed.
        modoArchivo_ = modo(archivo_);
        ::chmod(archivo_.constData(), 0);
        if (::geteuid() != 0) return;
        // Walks up from the file's folder, stopping at raiz or at the file system root. It saves
        // each folder's mode and adds execute for group and others so another user can reach the
        // file.
        for (QDir d = QFileInfo(archivo).dir();; d.cdUp()) {
            const QByteArray carpeta = QFile::encodeName(d.absolutePath());
            carpetas_.emplace_back(carpeta, modo(carpeta));
            // Its group too: root's groups stay this thread's.
            ::chmod(carpeta.constData(), carpetas_.back().second | S_IXGRP | S_IXOTH);
            if (d.absolutePath() == QDir(raiz).absolutePath() || d.isRoot()) break;
        }
        ::setfsuid(65534);
    }
    ~SinLectura() {
        // Restores the access user first, so the chmod calls run with the original rights, then
        // every saved folder mode and the file's.
        if (::geteuid() == 0) ::setfsuid(0);
        for (const auto& [carpeta, m] : carpetas_) ::chmod(carpeta.constData(), m);
        ::chmod(archivo_.constData(), modoArchivo_);
    }
    // Not copyable, since each copy's destructor would restore the same modes again.
    SinLectura(const SinLectura&) = delete;
    SinLectura& operator=(const SinLectura&) = delete;

private:
    // Keeps the permission, setuid, setgid and sticky bits; st starts zeroed, so a failed stat
    // gives 0.
    static mode_t modo(const QByteArray& ruta) {
        struct stat st {};
        ::stat(ruta.constData(), &st);
        return st.st_mode & 07777;
    }
    QByteArray archivo_;
    mode_t modoArchivo_ = 0;
    // Each folder path with its mode before the change, for the destructor.
    std::vector<std::pair<QByteArray, mode_t>> carpetas_;
};

// Company fixture with the test certificate installed under series NOM and one VARSIS row, whose
// warning settings each test sets through aviso.
class Vigencia : public pruebasat::EmpresaPrueba {
protected:
    void SetUp() override {
        EmpresaPrueba::SetUp();
        instala(QStringLiteral("EKU9003173C9.cer"));
        ejecuta(QStringLiteral(
            "INSERT INTO CLAFIEL (SERIE, ARCHIVOCER) VALUES ('NOM', 'EKU9003173C9.cer')"));
        ejecuta(QStringLiteral("INSERT INTO VARSIS (CONTRIBUYENTE) VALUES ('ESCUELA KEMPER')"));
    }
    // Writes the lead days and lead text of the warning; a null QVariant stores NULL.
    void aviso(const QVariant& dias, const QVariant& mensaje) {
        ejecuta(QStringLiteral("UPDATE VARSIS SET LIMITEDIAARCHIVO = ?, MENSAJECERTIFICADO = ?"),
                {dias, mensaje});
    }
    // Checks the series on the given day; the messages shown, answered with OK.
    std::pair<bool, QStringList> verifica(const QDate& hoy, int mensajes,
                                          const QString& serie = "NOM") {
        // The clock is set to 09:00 local time on the chosen day.
        platform::Clock::set(QDateTime(hoy, QTime(9, 0)));
        test::ScriptedPrompt prompt;
        for (int i = 0; i < mensajes; ++i) prompt.answer(platform::Answer::Ok);
        // true tells the caller to stop (expired or unreadable certificate); false lets it go on.
        const bool r = seal::VerificaVigenciaCertificado(serie);
        return {r, prompt.messages()};
    }
};

TEST_F(Vigencia, WarningPeriodEndsOnTheExpiryDate) {
    const QString avisoEku =
        QStringLiteral("REVISE SU CSD") + kPorCaducar + QStringLiteral("18/05/2027");
    // With the expiry on 18/05/2027: 10 days warns from 08/05 through 18/05 but not on 07/05, and
    // 1 day warns on 17/05 but not on 16/05. 0, -4 and NULL all warn on 13/05 but not on 12/05. On
    // 19/05 the expired box stops the caller.
    const struct {
        QVariant dias;
        QDate hoy;
        bool detiene;
        QStringList mensajes;
    } casos[] = {
        {10, QDate(2027, 5, 18), false, {avisoEku}},
        {10, QDate(2027, 5, 8), false, {avisoEku}},
        {10, QDate(2027, 5, 7), false, {}},
        {1, QDate(2027, 5, 17), false, {avisoEku}},
        {1, QDate(2027, 5, 16), false, {}},
        {150, QDate(2026, 12, 20), false, {avisoEku}},
        // Below 1 or NULL: the last six days.
        {0, QDate(2027, 5, 13), false, {avisoEku}},
        {0, QDate(2027, 5, 12), false, {}},
        {-4, QDate(2027, 5, 13), false, {avisoEku}},
        {QVariant(), QDate(2027, 5, 13), false, {avisoEku}},
        {QVariant(), QDate(2027, 5, 12), false, {}},
        {10, QDate(2027, 5, 19), true, {kCaduco + QStringLiteral("18/05/2027")}},
    };
    for (const auto& c : casos) {
        // The lead text stays the same across cases; only the days and the date vary.
        aviso(c.dias, QStringLiteral("REVISE SU CSD"));
        const auto r = verifica(c.hoy, int(c.mensajes.size()));
        const std::string caso =
            c.dias.toString().toStdString() + " " + c.hoy.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(r.first, c.detiene) << caso;
        EXPECT_EQ(r.second, c.mensajes) << caso;
    }
}

TEST_F(Vigencia, WarningWithoutLeadTextUsesTheDefault) {
    aviso(10, QVariant());
    // Eight days before expiry, inside the ten-day period, with the lead text NULL.
    platform::Clock::set(QDateTime(QDate(2027, 5, 10), QTime(9, 0)));
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    // A warning never stops the caller; the box uses the default lead, no icon and no title.
    EXPECT_FALSE(seal::VerificaVigenciaCertificado(QStringLiteral("NOM")));
    EXPECT_EQ(prompt.last().text, QStringLiteral("CERTIFICADO POR CADUCAR") + kPorCaducar +
                                      QStringLiteral("18/05/2027"));
    EXPECT_EQ(prompt.last().icon, Icon::None);
    EXPECT_EQ(prompt.last().title, QString());
}

TEST_F(Vigencia, MissingSeriesRowLetsTheCallerGoOnSilently) {
    // A series without a CLAFIEL row returns false and shows nothing.
    EXPECT_EQ(verifica(QDate(2027, 5, 18), 0, QStringLiteral("OTRA")),
              std::make_pair(false, QStringList()));
}

TEST_F(Vigencia, MissingCertificateFileStopsTheCaller) {
    // One row names a file absent from the data folder, and one has NULL, which leaves the path in
    // the message empty.
    ejecuta(QStringLiteral("INSERT INTO CLAFIEL (SERIE, ARCHIVOCER) VALUES ('B', 'NOEXISTE.cer')"));
    ejecuta(QStringLiteral("INSERT INTO CLAFIEL (SERIE, ARCHIVOCER) VALUES ('C', NULL)"));
    platform::Clock::set(QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    // The missing file stops the caller with a critical box that gives the full path in the data
    // folder.
    EXPECT_TRUE(seal::VerificaVigenciaCertificado(QStringLiteral("B")));
    EXPECT_EQ(prompt.last().text, QStringLiteral("El Certificado Especificado en: ") +
                                      QDir(datos).filePath(QStringLiteral("NOEXISTE.cer")) +
                                      QStringLiteral(" No Existe "));
    EXPECT_EQ(prompt.last().icon, Icon::Critical);
    EXPECT_EQ(prompt.last().title, QStringLiteral("TOLVEXFAC"));
    EXPECT_TRUE(seal::VerificaVigenciaCertificado(QStringLiteral("C")));
    EXPECT_EQ(prompt.last().text, QStringLiteral("El Certificado Especificado en:  No Existe "));
}

TEST_F(Vigencia, FileThatIsNoCertificateIsReportedAndRefusedAsExpired) {
    // The key file is installed under the certificate's name, so the file exists but does not
    // parse as a certificate.
    instala(QStringLiteral("EKU9003173C9.key"), QStringLiteral("EKU9003173C9.cer"));
    const auto r = verifica(QDate(2025, 1, 1), 2);
    EXPECT_TRUE(r.first);
    ASSERT_EQ(r.second.size(), 2);
    EXPECT_TRUE(r.second[0].startsWith(QStringLiteral("Ocurrio el Siguiente Error: ")))
        << r.second[0].toStdString();
    // After the error report, the unparsable file is treated as expired and shown with the zero
    // date.
    EXPECT_EQ(r.second[1], kCaduco + QStringLiteral("30/12/1899"));
}

// A certificate there that this session cannot read stops the caller after the failure report
// with its path and reason, not with the expired box on the zero date: nobody is sent for a new
// certificate for a permission. One that really expired keeps that box.
TEST_F(Vigencia, ACertificateThatCannotBeReadIsNotToldAsExpired) {
    const QString ruta = QDir(datos).filePath(QStringLiteral("EKU9003173C9.cer"));
    const struct {
        const char* nombre;
        bool legible;
        QDate hoy;
    } casos[] = {
        {"unreadable, in force", false, QDate(2025, 1, 1)},
        {"unreadable, past its expiry", false, QDate(2027, 5, 19)},
        {"readable, expired", true, QDate(2027, 5, 19)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The guard lives only around the check, so the later expectations and cases find the file
        // readable again.
        std::optional<SinLectura> veda;
        if (!c.legible) veda.emplace(ruta, dir.path());
        const auto r = verifica(c.hoy, 1);
        veda.reset();
        EXPECT_TRUE(r.first) << "the caller stops";
        ASSERT_EQ(r.second.size(), 1) << r.second.join('\n').toStdString();
        if (c.legible) {
            EXPECT_EQ(r.second[0], kCaduco + QStringLiteral("18/05/2027"));
            continue;
        }
        // The report gives the certificate's path and then a reason after the colon, and it never
        // mentions the zero date.
        EXPECT_TRUE(r.second[0].startsWith(
            QStringLiteral("Ocurrio el Siguiente Error: 2 No se puede leer el certificado ") +
            ruta + QStringLiteral(": ")))
            << r.second[0].toStdString();
        EXPECT_FALSE(r.second[0].contains(QStringLiteral("30/12/1899")));
    }
}

TEST_F(Vigencia, DatabaseFailureIsReportedAndLetsTheCallerGoOn) {
    // Without VARSIS the check's query fails; one error box naming the table shows, and the caller
    // goes on.
    ejecuta(QStringLiteral("DROP TABLE VARSIS"));
    const auto r = verifica(QDate(2025, 1, 1), 1);
    EXPECT_FALSE(r.first);
    ASSERT_EQ(r.second.size(), 1);
    EXPECT_TRUE(r.second[0].startsWith(QStringLiteral("Ocurrio el Siguiente Error: ")));
    EXPECT_TRUE(r.second[0].contains(QStringLiteral("VARSIS"), Qt::CaseInsensitive))
        << r.second[0].toStdString();
}

TEST(FechaDeTexto, ReadsTheFirstTenCharactersOrGivesTheZeroDate) {
    // Leading spaces are skipped and the first ten characters are read, in ISO or dd/MM/yyyy form;
    // text that is no date gives kFechaCero after an information box.
    EXPECT_EQ(seal::FechaDeTexto(QStringLiteral("  2027-05-18 11:43:51Z")), QDate(2027, 5, 18));
    EXPECT_EQ(seal::FechaDeTexto(QStringLiteral("18/05/2027")), QDate(2027, 5, 18));
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    EXPECT_EQ(seal::FechaDeTexto(QStringLiteral("mañana")), seal::kFechaCero);
    EXPECT_EQ(prompt.last().title, QStringLiteral("TOLVEXFAC"));
    EXPECT_EQ(prompt.last().icon, Icon::Information);
}

}  // namespace
