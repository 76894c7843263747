// The service agreement window: its load from the branches' series, NVeces, a signing that opens
// a private copy of the PDF, a refusal's box, and a wrong key password or a pipe or link at the
// key that stops before any request.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "CancelacionPrueba.h"
#include "CapturaUrl.h"
#include "cancellation/forms/frmManifiestoDfacture.h"
#include "platform/Clock.h"
#include "support/Controles.h"
#include "support/EnlacePlantado.h"
#include "support/Lectores.h"
#include "support/OtroUsuario.h"
#include "support/TuboVigilado.h"

namespace {

using namespace pruebacancelacion;
using platform::Answer;
using test::control;

// Each test builds its window through abre; TearDown deletes what frmManifiestoDfacture::Abierta()
// returns before the base teardown.
class FormaManifiesto : public BaseCancelacion {
protected:
    void TearDown() override {
        delete frmManifiestoDfacture::Abierta();
        BaseCancelacion::TearDown();
    }
    // The client RFC, the name and NVeces are set before Form_Load, which reads them; NVeces 0
    // hides cmdCancelar and 1 shows it, as the tests check.
    frmManifiestoDfacture* abre(int veces) {
        auto* f = new frmManifiestoDfacture(serviciosVentanas);
        f->SRfcCliente = "EKU9003173C9";
        f->SNombreContribuyente = "ESCUELA KEMPER URGATE";
        f->NVeces = veces;
        f->Form_Load();
        f->show();
        ventana = f;
        etapa();
        return f;
    }
    frmManifiestoDfacture* ventana = nullptr;
};

TEST_F(FormaManifiesto, SigningSavesAndOpensTheAgreementAndOnlyThenItCanBeAccepted) {
    platform::Clock::set(QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
    QJsonObject esperado = esperadoDfacture(kUuid, "1500");
    esperado["nombre"] = "ESCUELA KEMPER URGATE";
    // The first FirmaManifiesto answer carries an error text; the second, empty, is a success.
    auto s = servicios({{"dfacture", esperado},
                        {"guion", QJsonObject{{"FirmaManifiesto",
                                               QJsonArray{QJsonObject{{"texto", "error: sello"}},
                                                          QJsonObject{}}}}}});
    configuraDfacture(*s);
    auto* f = abre(0);
    EXPECT_EQ(control<QLabel>(f, "lblRFC")->text(), "EKU9003173C9");
    // The certificate and key names come from the branch's series, both named after the RFC.
    EXPECT_EQ(control<QLineEdit>(f, "TxtArchiCerti")->text(), "EKU9003173C9.cer")
        << "from the branch's series";
    EXPECT_EQ(control<QLineEdit>(f, "txtllave")->text(), "EKU9003173C9.key");
    EXPECT_EQ(control<QLineEdit>(f, "txtContraseña")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(control<QPushButton>(f, "cmdCancelar")->isVisible()) << "NVeces 0 hides Más tarde";
    EXPECT_FALSE(control<QPushButton>(f, "cmdAceptar")->isEnabled());

    // Ok queued for the error box the first signing raises.
    prompt->answer(Answer::Ok);
    test::pulsa(f, "cmdFirmar");
    EXPECT_EQ(prompt->last().text, "error: sello");
    EXPECT_EQ(prompt->last().title, "Error al Firmar acuerdo");
    // A failed signing leaves the accept button disabled.
    EXPECT_FALSE(control<QPushButton>(f, "cmdAceptar")->isEnabled());

    // File URLs are captured instead of opening a viewer; the handler is removed right after the
    // press.
    CapturaUrlCancelacion captura;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &captura, "abre");
    test::pulsa(f, "cmdFirmar");
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The PDF is saved in the data folder under a name with the RFC and holds the bytes the
    // service sent.
    const QString pdf = QDir(datos).filePath("ManifiestoDfactureEKU9003173C9.pdf");
    EXPECT_EQ(lee(pdf), recibido(*s, "FirmaManifiesto_1.pdf"));
    // The viewer gets a copy of the process's own, read once from the data folder, that stays
    // for it after the window.
    ASSERT_EQ(captura.abiertas.size(), 1);
    const QString copia = captura.abiertas.front();
    EXPECT_FALSE(copia.startsWith(datos)) << copia.toStdString();
    EXPECT_EQ(lee(copia), recibido(*s, "FirmaManifiesto_1.pdf"));
    const QFileInfo carpetaCopia(QFileInfo(copia).absolutePath());
    EXPECT_EQ(carpetaCopia.ownerId(), ::geteuid());
    // The mask 0x0077 covers the group and other bits, so the copy's folder must give them
    // nothing.
    EXPECT_EQ(carpetaCopia.permissions() & 0x0077, QFileDevice::Permissions{})
        << "no one else may enter the copy's folder";
    // The copy's folder outlives the window, so the test removes it.
    QDir(carpetaCopia.absoluteFilePath()).removeRecursively();
    EXPECT_TRUE(f->FirmoManifiesto);
    EXPECT_TRUE(control<QPushButton>(f, "cmdAceptar")->isEnabled());
    etapa();
    // Accepting after a signing hides the window and keeps FirmoManifiesto set.
    test::pulsa(f, "cmdAceptar");
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->FirmoManifiesto);
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    delete f;
    platform::Clock::reset();
}

// The agreement signed in a data folder the office's group may write, under umask 077: its PDF
// there takes the group's bits, so another user of the group can open it.
TEST_F(FormaManifiesto, TheSignedAgreementInAGroupsFolderOpensToTheGroup) {
    platform::Clock::set(QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
    QJsonObject esperado = esperadoDfacture(kUuid, "1500");
    esperado["nombre"] = "ESCUELA KEMPER URGATE";
    auto s = servicios({{"dfacture", esperado}});
    configuraDfacture(*s);
    // The data folder is handed to a group the user can give files to and set to 02770,
    // group-writable with the setgid bit.
    const gid_t grupo = test::grupoQuePuedeDar();
    const QByteArray carpeta = QFile::encodeName(datos);
    ASSERT_EQ(::chown(carpeta.constData(), static_cast<uid_t>(-1), grupo), 0);
    ASSERT_EQ(::chmod(carpeta.constData(), 02770), 0);
    auto* f = abre(0);
    CapturaUrlCancelacion captura;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &captura, "abre");
    // umask 077 holds only for the press and is restored right after.
    const mode_t antes = ::umask(077);
    test::pulsa(f, "cmdFirmar");
    ::umask(antes);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_TRUE(prompt->shown().empty()) << prompt->messages().join('\n').toStdString();
    const QString pdf = QDir(datos).filePath("ManifiestoDfactureEKU9003173C9.pdf");
    // Despite the umask, the saved PDF ends up 0660 and owned by that group.
    EXPECT_EQ(test::entrada(pdf), test::archivo(0660, grupo));
    lectores::copiaMuestra(pdf, QStringLiteral("manifiesto"));
    ASSERT_EQ(captura.abiertas.size(), 1);
    // The viewer's copy holds the same bytes; its folder is removed afterwards.
    EXPECT_EQ(lee(captura.abiertas.front()), lee(pdf));
    QDir(QFileInfo(captura.abiertas.front()).absolutePath()).removeRecursively();
    delete f;
    platform::Clock::reset();
}

// A pipe or a link at the series' key: one box, in the words that name it, and no request.
TEST_F(FormaManifiesto, APipeOrALinkAtTheKeyIsToldInOneBox) {
    platform::Clock::set(QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
    auto s = servicios({{"dfacture", esperadoDfacture(kUuid, "1500")}});
    configuraDfacture(*s);
    // The real key is moved aside so a pipe or a link can take its path.
    const QString llave = QDir(datos).filePath("EKU9003173C9.key");
    const QString aparte = QDir(datos).filePath("aparte.key");
    ASSERT_TRUE(QFile::rename(llave, aparte));
    // A pipe first, then a link; each pass removes what it planted before the next.
    for (const bool tubo : {true, false}) {
        SCOPED_TRACE(tubo ? "a pipe" : "a link");
        std::optional<test::TuboVigilado> vigilado;
        if (tubo) {
            vigilado.emplace(llave);
            ASSERT_TRUE(vigilado->plantado());
        } else {
            ASSERT_TRUE(QFile::link(aparte, llave));
        }
        auto* f = abre(1);
        prompt->clear();
        prompt->answer(Answer::Ok);
        QElapsedTimer reloj;
        reloj.start();
        test::pulsa(f, "cmdFirmar");
        // The press returns within 5 seconds, so the window did not block on the key.
        EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
        if (vigilado) {
            EXPECT_FALSE(vigilado->soltado());
        }
        ASSERT_EQ(prompt->shown().size(), 1u) << prompt->messages().join('\n').toStdString();
        const QString caja = prompt->last().text;
        // The one box names the key's path and the kind of file found there.
        EXPECT_TRUE(caja.contains(llave)) << caja.toStdString();
        EXPECT_TRUE(caja.contains(tubo ? QStringLiteral("tubería con nombre")
                                       : QStringLiteral("enlace simbólico")))
            << caja.toStdString();
        EXPECT_FALSE(f->FirmoManifiesto);
        EXPECT_FALSE(control<QPushButton>(f, "cmdAceptar")->isEnabled());
        // No request was sent, and the agreement stays unsigned.
        EXPECT_TRUE(s->peticiones().empty());
        delete f;
        // The watched pipe is released before its path is removed.
        vigilado.reset();
        QFile::remove(llave);
    }
    // The real key goes back for the tests that follow.
    ASSERT_TRUE(QFile::rename(aparte, llave));
    platform::Clock::reset();
}

TEST_F(FormaManifiesto, AWrongKeyPasswordStopsBeforeAnyRequestAndLaterLeaves) {
    platform::Clock::set(QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
    auto s = servicios({{"dfacture", esperadoDfacture(kUuid, "1500")}});
    configuraDfacture(*s);
    auto* f = abre(1);
    // NVeces 1 shows the later button.
    EXPECT_TRUE(control<QPushButton>(f, "cmdCancelar")->isVisible());
    control<QLineEdit>(f, "txtContraseña")->setText("equivocada");
    // Two Oks are queued for the boxes this press may raise; only the first message is checked.
    prompt->answer(Answer::Ok).answer(Answer::Ok);
    test::pulsa(f, "cmdFirmar");
    EXPECT_EQ(prompt->messages().first(), "La contraseña no corresponde al archivo key");
    EXPECT_TRUE(s->peticiones().empty());
    // An empty password is refused with its own message.
    control<QLineEdit>(f, "txtContraseña")->clear();
    prompt->answer(Answer::Ok);
    test::pulsa(f, "cmdFirmar");
    EXPECT_EQ(prompt->last().text, "El campo Contraseña es requerido");
    // Leaving through cmdCancelar hides the window without a signing.
    test::pulsa(f, "cmdCancelar");
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->FirmoManifiesto);
    delete f;
    platform::Clock::reset();
}

}  // namespace
