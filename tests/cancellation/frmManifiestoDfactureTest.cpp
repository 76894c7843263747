// The service agreement window: its load from the branches' series, NVeces, a signing that opens
// the PDF, a refusal's box, and a wrong key password that stops before any request.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CancelacionPrueba.h"
#include "CapturaUrl.h"
#include "cancellation/forms/frmManifiestoDfacture.h"
#include "platform/Clock.h"
#include "support/Controles.h"

namespace {

using namespace pruebacancelacion;
using platform::Answer;
using test::control;

class FormaManifiesto : public BaseCancelacion {
protected:
    void TearDown() override {
        delete frmManifiestoDfacture::Abierta();
        BaseCancelacion::TearDown();
    }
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
    auto s = servicios({{"dfacture", esperado},
                        {"guion", QJsonObject{{"FirmaManifiesto",
                                               QJsonArray{QJsonObject{{"texto", "error: sello"}},
                                                          QJsonObject{}}}}}});
    configuraDfacture(*s);
    auto* f = abre(0);
    EXPECT_EQ(control<QLabel>(f, "lblRFC")->text(), "EKU9003173C9");
    EXPECT_EQ(control<QLineEdit>(f, "TxtArchiCerti")->text(), "EKU9003173C9.cer")
        << "from the branch's series";
    EXPECT_EQ(control<QLineEdit>(f, "txtllave")->text(), "EKU9003173C9.key");
    EXPECT_EQ(control<QLineEdit>(f, "txtContraseña")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(control<QPushButton>(f, "cmdCancelar")->isVisible()) << "NVeces 0 hides Más tarde";
    EXPECT_FALSE(control<QPushButton>(f, "cmdAceptar")->isEnabled());

    prompt->answer(Answer::Ok);
    test::pulsa(f, "cmdFirmar");
    EXPECT_EQ(prompt->last().text, "error: sello");
    EXPECT_EQ(prompt->last().title, "Error al Firmar acuerdo");
    EXPECT_FALSE(control<QPushButton>(f, "cmdAceptar")->isEnabled());

    CapturaUrlCancelacion captura;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &captura, "abre");
    test::pulsa(f, "cmdFirmar");
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QString pdf = QDir(datos).filePath("ManifiestoDfactureEKU9003173C9.pdf");
    EXPECT_EQ(captura.abiertas, QStringList{pdf});
    EXPECT_EQ(lee(pdf), recibido(*s, "FirmaManifiesto_1.pdf"));
    EXPECT_TRUE(f->FirmoManifiesto);
    EXPECT_TRUE(control<QPushButton>(f, "cmdAceptar")->isEnabled());
    etapa();
    test::pulsa(f, "cmdAceptar");
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->FirmoManifiesto);
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    delete f;
    platform::Clock::reset();
}

TEST_F(FormaManifiesto, AWrongKeyPasswordStopsBeforeAnyRequestAndLaterLeaves) {
    platform::Clock::set(QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
    auto s = servicios({{"dfacture", esperadoDfacture(kUuid, "1500")}});
    configuraDfacture(*s);
    auto* f = abre(1);
    EXPECT_TRUE(control<QPushButton>(f, "cmdCancelar")->isVisible());
    control<QLineEdit>(f, "txtContraseña")->setText("equivocada");
    prompt->answer(Answer::Ok).answer(Answer::Ok);
    test::pulsa(f, "cmdFirmar");
    EXPECT_EQ(prompt->messages().first(), "La contraseña no corresponde al archivo key");
    EXPECT_TRUE(s->peticiones().empty());
    control<QLineEdit>(f, "txtContraseña")->clear();
    prompt->answer(Answer::Ok);
    test::pulsa(f, "cmdFirmar");
    EXPECT_EQ(prompt->last().text, "El campo Contraseña es requerido");
    test::pulsa(f, "cmdCancelar");
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->FirmoManifiesto);
    delete f;
    platform::Clock::reset();
}

}  // namespace
