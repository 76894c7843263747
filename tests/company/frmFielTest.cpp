// The series certificate dialog: its checks, the key test on the chosen files before anything
// is copied, the shared certificate of the company's series, and its reload per request.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <memory>

#include "PruebaVentanas.h"
#include "company/SerieCertificado.h"
#include "platform/SharedFolderFile.h"
#include "support/EnlacePlantado.h"
#include "support/TuboVigilado.h"

namespace {

using platform::Answer;
using platform::Icon;
using pruebasat::csd;
using pruebasat::kPassword;
using namespace pruebaseries;

// Dialog tests on the Ventanas fixture. Each save scripts one OK per expected message and then
// compares every message shown, in order.
class Dialogo : public Ventanas {
protected:
    // Saves expecting these messages, each answered with OK; whether the dialog closed.
    bool guarda(const QStringList& mensajes) {
        test::ScriptedPrompt prompt;
        for (int i = 0; i < mensajes.size(); ++i) prompt.answer(Answer::Ok);
        pulsa(dialogo(), QStringLiteral("cmdGuardar"));
        EXPECT_EQ(prompt.messages(), mensajes);
        // A dialog that is no longer visible means the save went through and the dialog closed; a
        // visible one means a check stopped it.
        return !dialogo()->isVisible();
    }
    QStringList programa() const {
        // The .cer and .key files in the data folder `datos`, sorted by name. An empty list means
        // nothing was copied there.
        return QDir(datos).entryList({QStringLiteral("*.cer"), QStringLiteral("*.key")},
                                     QDir::Files, QDir::Name);
    }
};

TEST_F(Dialogo, WrongPasswordStoresAndCopiesNothing) {
    test::ScriptedPrompt prompt;
    abreAlta();
    // Certificate, key and output folder are all picked through the dialog's buttons, as an
    // operator picks them.
    eligeArchivos(prompt, csd("EKU9003173C9.cer"), csd("EKU9003173C9.key"), salida);
    escribe(QStringLiteral("Txtserie"), QStringLiteral("A"));
    // A password the key does not accept gives two messages in order, the key mismatch and then
    // the general error. No series row is stored and no file is copied.
    escribe(QStringLiteral("txtContraseña"), QStringLiteral("12345678"));
    EXPECT_FALSE(guarda(
        {QStringLiteral("La contraseña no corresponde al archivo key"),
         QStringLiteral("A ocurrido un error en su certificado, archivo key o contraseña")}));
    EXPECT_EQ(series(), 0);
    EXPECT_TRUE(programa().isEmpty());
    EXPECT_EQ(texto(dialogo(), QStringLiteral("Txtserie")), QStringLiteral("A"))
        << "what was typed stays";
}

TEST_F(Dialogo, KeyOfAnotherCertificateLeavesTheInstalledFilesUntouched) {
    // NOM is installed with the EKU9003173C9 files already copied into the data folder.
    serieGuardada(QStringLiteral("NOM"));
    // Another taxpayer's key under the installed key's name.
    const QString carpeta = ruta(QStringLiteral("usb"));
    QDir().mkpath(carpeta);
    // The other taxpayer's key carries the installed key's exact file name, so only its contents
    // differ from the copy already in place.
    ASSERT_TRUE(QFile::copy(csd("AAA010101AAA.key"), QDir(carpeta).filePath("EKU9003173C9.key")));
    test::ScriptedPrompt prompt;
    abreModificacion(QStringLiteral("NOM"));
    // Only the key is chosen anew, and the certificate stays the installed one.
    eligeArchivos(prompt, {}, QDir(carpeta).filePath("EKU9003173C9.key"), {});
    escribe(QStringLiteral("txtContraseña"), kPassword);
    EXPECT_FALSE(
        guarda({QStringLiteral("A ocurrido un error en su certificado,archivo key o contraseña")}));
    // A byte comparison shows the installed key is still the original, and no other file appeared.
    EXPECT_EQ(pruebasat::lee(QDir(datos).filePath("EKU9003173C9.key")),
              pruebasat::lee(csd("EKU9003173C9.key")));
    EXPECT_EQ(programa(), (QStringList{"EKU9003173C9.cer", "EKU9003173C9.key"}));
}

TEST_F(Dialogo, RefusedCertificateKeepsTheBoxesAndIsNotCopied) {
    serieGuardada(QStringLiteral("NOM"));
    test::ScriptedPrompt prompt;
    abreAlta();
    // A new series shows the certificate file name already saved for NOM before anything is
    // chosen.
    EXPECT_EQ(texto(dialogo(), QStringLiteral("TxtArchiCerti")),
              QStringLiteral("EKU9003173C9.cer"));
    prompt.answerFile(csd("JES900109Q90-expired.cer"));
    // One OK for each of the expired certificate's three refusals, which must come in this order.
    // Afterwards the file and number boxes still show the previous certificate.
    for (int i = 0; i < 3; ++i) prompt.answer(Answer::Ok);
    pulsa(dialogo(), QStringLiteral("Command2"));
    EXPECT_EQ(
        prompt.messages(),
        (QStringList{"EL CERTIFICADO YA EXPIRO", "EL CERTIFICADO NO PERTENECE AL CONTRIBUYENTE",
                     "EL CERTIFICADO NO PERTENECE AL RFC DEL CONTRIBUYENTE"}));
    EXPECT_EQ(texto(dialogo(), QStringLiteral("TxtArchiCerti")),
              QStringLiteral("EKU9003173C9.cer"));
    EXPECT_EQ(texto(dialogo(), QStringLiteral("TxtCertificado")),
              QStringLiteral("30001000000500003416"));
    // A cancelled choice changes nothing either.
    prompt.answerFile(QString());
    pulsa(dialogo(), QStringLiteral("Command1"));
    EXPECT_EQ(texto(dialogo(), QStringLiteral("txtllave")), QStringLiteral("EKU9003173C9.key"));
}

// A copy of the certificate or key that this session cannot read is the place's fault: the save
// says it cannot be read from this session and what to do, never that the files do not match (a
// clerk would ask the SAT for a new certificate), and stores nothing.
TEST_F(Dialogo, ACopyThisSessionCannotReadIsToldAsSuchNeverAsAMismatch) {
    const QString usb = ruta(QStringLiteral("usb"));
    const struct {
        const char* caso;
        QStringList ilegibles;  // made unreadable for any user, root too: a folder in its place
        bool eligeLlave;        // the key chosen anew from the USB drive
        QStringList dice;
        QStringList noDice;
    } casos[] = {
        {"the certificate copy",
         {QDir(datos).filePath("EKU9003173C9.cer")},
         false,
         {"El certificado " + QDir(datos).filePath("EKU9003173C9.cer") +
              " no se puede leer desde esta sesión (",
          "Pida a quien administra la carpeta de datos que le dé acceso a ese archivo."},
         {"Elija"}},
        {"the key copy",
         {QDir(datos).filePath("EKU9003173C9.key")},
         false,
         {"El archivo key " + QDir(datos).filePath("EKU9003173C9.key") +
              " no se puede leer desde esta sesión (",
          "acceso a ese archivo"},
         {"Elija"}},
        {"both copies",
         {QDir(datos).filePath("EKU9003173C9.cer"), QDir(datos).filePath("EKU9003173C9.key")},
         false,
         {"El certificado ", "El archivo key ", "acceso a esos archivos"},
         {"Elija"}},
        {"a key chosen from elsewhere",
         {QDir(usb).filePath("EKU9003173C9.key")},
         true,
         {"El archivo key " + QDir(usb).filePath("EKU9003173C9.key"),
          "Elija una copia que esta sesión pueda leer."},
         {"quien administra"}},
    };
    // Each case saves NOM anew and records its CLAVE. Each listed path is replaced by a folder,
    // which cannot be read as a file whatever the permissions. After the save, the folders are
    // removed and CLAFIEL is emptied so the next case starts over.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        serieGuardada(QStringLiteral("NOM"));
        const QString clave = valor("CLAVE", "NOM");
        for (const QString& ruta : c.ilegibles) {
            QFile::remove(ruta);
            ASSERT_TRUE(QDir().mkpath(ruta));
        }
        test::ScriptedPrompt prompt;
        abreModificacion(QStringLiteral("NOM"));
        // Only in the last case is the key chosen through its button, pointing at the folder made
        // on the USB path.
        if (c.eligeLlave) eligeArchivos(prompt, {}, c.ilegibles.front(), {});
        escribe(QStringLiteral("txtContraseña"), kPassword);
        prompt.answer(Answer::Ok);
        pulsa(dialogo(), QStringLiteral("cmdGuardar"));
        // Exactly one message is allowed. It must contain every phrase of `dice` and none of
        // `noDice`, nor the mismatch wording used when the key and password disagree.
        ASSERT_EQ(prompt.messages().size(), 1) << prompt.messages().join('\n').toStdString();
        const QString caja = prompt.messages().front();
        for (const QString& parte : c.dice)
            EXPECT_TRUE(caja.contains(parte)) << parte.toStdString() << "\n" << caja.toStdString();
        for (const QString& parte : c.noDice + QStringList{"no corresponde", "A ocurrido"})
            EXPECT_FALSE(caja.contains(parte)) << parte.toStdString() << "\n" << caja.toStdString();
        EXPECT_TRUE(dialogo()->isVisible());
        // CLAVE is compared with its value from before the save, so an unchanged value means
        // nothing was written.
        EXPECT_EQ(valor("CLAVE", "NOM"), clave) << "nothing stored";
        dialogo()->hide();
        for (const QString& ruta : c.ilegibles) ASSERT_TRUE(QDir().rmdir(ruta));
        ejecuta(QStringLiteral("DELETE FROM CLAFIEL"));
    }
}

// A pipe put at the name of the series' certificate or key copy in the data folder (any account
// of the office's group may make one there) is never waited on: the save answers at once in words
// naming it, and stores nothing.
TEST_F(Dialogo, APipeAtACopysNameIsToldAtOnceAndNothingWaits) {
    for (const char* copia : {"EKU9003173C9.cer", "EKU9003173C9.key"}) {
        SCOPED_TRACE(copia);
        serieGuardada(QStringLiteral("NOM"));
        const QString clave = valor("CLAVE", "NOM");
        const QString ruta = QDir(datos).filePath(QLatin1String(copia));
        // The copy is moved aside so the pipe can take its name. It is renamed back only after the
        // block ends and the pipe object is gone.
        ASSERT_TRUE(QFile::rename(ruta, ruta + ".aparte"));
        {
            // The pipe exists only for this block. The test checks that it stays unreleased and
            // that the save answers within five seconds.
            const test::TuboVigilado tubo(ruta);
            ASSERT_TRUE(tubo.plantado());
            test::ScriptedPrompt prompt;
            abreModificacion(QStringLiteral("NOM"));
            escribe(QStringLiteral("txtContraseña"), kPassword);
            prompt.answer(Answer::Ok);
            QElapsedTimer reloj;
            reloj.start();
            pulsa(dialogo(), QStringLiteral("cmdGuardar"));
            EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
            EXPECT_FALSE(tubo.soltado());
            ASSERT_EQ(prompt.messages().size(), 1) << prompt.messages().join('\n').toStdString();
            const QString caja = prompt.messages().front();
            // The one message must name the pipe's path and say "tubería con nombre", never the
            // key mismatch.
            EXPECT_TRUE(caja.contains(ruta)) << caja.toStdString();
            EXPECT_TRUE(caja.contains(QStringLiteral("tubería con nombre"))) << caja.toStdString();
            EXPECT_FALSE(caja.contains(QStringLiteral("no corresponde"))) << caja.toStdString();
            EXPECT_EQ(valor("CLAVE", "NOM"), clave) << "nothing stored";
            dialogo()->hide();
        }
        ASSERT_TRUE(QFile::rename(ruta + ".aparte", ruta));
        ejecuta(QStringLiteral("DELETE FROM CLAFIEL"));
    }
}

// A certificate chosen through a link, or one that cannot be read (a pipe in its place), is told
// in a box with the reader's reason, naming the file; the boxes keep what they showed.
TEST_F(Dialogo, ACertificateThatCannotBeReadIsToldWithItsReason) {
    serieGuardada(QStringLiteral("NOM"));
    const QString usb = ruta(QStringLiteral("usb"));
    ASSERT_TRUE(QDir().mkpath(usb));
    const QString lejos = ruta(QStringLiteral("lejos"));
    ASSERT_TRUE(QDir().mkpath(lejos));
    // A live link holding the certificate's bytes and a dangling link, both in "lejos". Each case
    // plants its object at the same chosen path on the USB folder.
    const test::EnlacePlantado vivo(lejos, QStringLiteral("propio.cer"), true, -1,
                                    pruebasat::lee(csd("EKU9003173C9.cer")));
    const test::EnlacePlantado colgante(lejos, QStringLiteral("nada.cer"), false);
    const QString elegido = QDir(usb).filePath(QStringLiteral("EKU9003173C9.cer"));
    for (const char* caso : {"a live link", "a dangling link", "a pipe"}) {
        SCOPED_TRACE(caso);
        std::unique_ptr<test::TuboVigilado> tubo;
        QString dice;
        // The case is told by its third character: 'l' in "a live link", 'd' in "a dangling link",
        // and otherwise the pipe.
        if (caso[2] == 'l') {
            ASSERT_TRUE(vivo.planta(elegido));
            // For both links the expected wording is whatever linkRefusal gives for that path; for
            // the pipe it is the phrase about a named pipe.
            dice = platform::files::linkRefusal(elegido);
        } else if (caso[2] == 'd') {
            ASSERT_TRUE(colgante.planta(elegido));
            dice = platform::files::linkRefusal(elegido);
        } else {
            tubo = std::make_unique<test::TuboVigilado>(elegido);
            ASSERT_TRUE(tubo->plantado());
            dice = QStringLiteral("tubería con nombre");
        }
        test::ScriptedPrompt prompt;
        abreModificacion(QStringLiteral("NOM"));
        prompt.answerFile(elegido);
        prompt.answer(Answer::Ok);
        QElapsedTimer reloj;
        reloj.start();
        pulsa(dialogo(), QStringLiteral("Command2"));
        EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
        ASSERT_EQ(prompt.messages().size(), 1) << prompt.messages().join('\n').toStdString();
        EXPECT_TRUE(prompt.messages().front().contains(dice))
            << prompt.messages().front().toStdString();
        EXPECT_TRUE(prompt.messages().front().contains(elegido))
            << prompt.messages().front().toStdString();
        EXPECT_EQ(texto(dialogo(), QStringLiteral("TxtArchiCerti")),
                  QStringLiteral("EKU9003173C9.cer"));
        EXPECT_EQ(texto(dialogo(), QStringLiteral("TxtCertificado")),
                  QStringLiteral("30001000000500003416"));
        if (tubo) EXPECT_FALSE(tubo->soltado());
        // The pipe is destroyed and the path removed before the next case plants something at the
        // same name.
        tubo.reset();
        QFile::remove(elegido);
        dialogo()->hide();
    }
    // The live link's target must be unchanged and the dangling link's target must still not
    // exist, so the dialog wrote nothing through either link.
    EXPECT_EQ(vivo.estado(), vivo.antes());
    EXPECT_EQ(colgante.estado(), QStringLiteral("no existe"));
}

TEST_F(Dialogo, NewSeriesStartsWithTheFirstSeriesCertificateAndPassword) {
    serieGuardada(QStringLiteral("NOM"));
    test::ScriptedPrompt prompt;
    abreAlta();
    // The key name and certificate number come from the saved NOM series, but the password box
    // stays empty.
    EXPECT_EQ(texto(dialogo(), QStringLiteral("txtllave")), QStringLiteral("EKU9003173C9.key"));
    EXPECT_EQ(texto(dialogo(), QStringLiteral("TxtCertificado")),
              QStringLiteral("30001000000500003416"));
    EXPECT_TRUE(texto(dialogo(), QStringLiteral("txtContraseña")).isEmpty()) << "never put back";
    eligeArchivos(prompt, {}, {}, salida);
    escribe(QStringLiteral("Txtserie"), QStringLiteral("b"));
    // Only the folder is chosen and the password box is left empty, yet the save closes the
    // dialog. The series typed as "b" is stored as "B", and its CLAVE reads back as the shared
    // password.
    EXPECT_TRUE(guarda({}));
    EXPECT_EQ(valor("ARCHIVOCER", "B"), QStringLiteral("EKU9003173C9.cer"));
    EXPECT_EQ(seal::LeeClaveLlave(valor("CLAVE", "B")), std::optional<QString>(kPassword));
}

TEST_F(Dialogo, ModifyingOneSeriesGivesEverySeriesTheNewCertificate) {
    const QString otra = ruta(QStringLiteral("otra"));
    QDir().mkpath(otra);
    // NOM is saved in its own folder "otra", and NOM2 in the default output folder.
    serieGuardada(QStringLiteral("NOM"), otra);
    serieGuardada(QStringLiteral("NOM2"));
    // The company's name and RFC become those of the new certificate's owner, so its ownership
    // checks pass.
    ejecuta(QStringLiteral(
        "UPDATE VARSIS SET CONTRIBUYENTE = 'ACCEM SERVICIOS', RFC = 'AAA010101AAA'"));
    test::ScriptedPrompt prompt;
    abreModificacion(QStringLiteral("NOM2"));
    EXPECT_TRUE(control<QCheckBox>(dialogo(), QStringLiteral("Chkactivar"))->isChecked());
    eligeArchivos(prompt, csd("AAA010101AAA.cer"), csd("AAA010101AAA.key"), {});
    escribe(QStringLiteral("txtContraseña"), kPassword);
    EXPECT_TRUE(guarda({}));
    // Saving NOM2 alone gives both series the new certificate number and key file name, while each
    // keeps its own RUTA.
    for (const char* serie : {"NOM", "NOM2"}) {
        EXPECT_EQ(valor("CERTIFICADO", serie), QStringLiteral("30001000000300023708")) << serie;
        EXPECT_EQ(valor("ARCHIVO", serie), QStringLiteral("AAA010101AAA.key")) << serie;
    }
    EXPECT_EQ(valor("RUTA", "NOM"), otra) << "the other series keeps its folder";
    // The new files are copied next to the old ones, and neither pair is removed.
    EXPECT_EQ(programa(), (QStringList{"AAA010101AAA.cer", "AAA010101AAA.key", "EKU9003173C9.cer",
                                       "EKU9003173C9.key"}));
}

TEST_F(Dialogo, ChecksOfASaveStopAtTheFirstFailure) {
    const struct {
        const char* caso;
        const char* caja;
        QString valor;
        QString mensaje;
        QString titulo;
    } casos[] = {
        {"no folder", "txtUbicacion", QString(), "El campo Ubicacion es requerido",
         "TOLVEXFAC (Validando  el campo Ubicacion)"},
        {"folder that does not exist", "txtUbicacion", "/no/existe/",
         "Especifique una úbicacion valida", "TOLVEXFAC (validando úbicacion)"},
        {"relative folder", "txtUbicacion", "xml", "Especifique una úbicacion valida",
         "TOLVEXFAC (validando úbicacion)"},
        {"no password", "txtContraseña", QString(), "El campo Contraseña es requerido",
         "TOLVEXFAC (Validando  el campo Contraseña)"},
        {"key name with a folder", "txtllave", "../EKU9003173C9.key",
         "El nombre de archivo ../EKU9003173C9.key no es válido: escriba solo el nombre, sin "
         "carpeta",
         "TOLVEXFAC (validando archivos)"},
        {"series too long", "Txtserie", "NOMINA", "La serie no puede tener más de 5 caracteres",
         "TOLVEXCFDI (validando folios)"},
        {"series that climbs out of the folder", "Txtserie", "../..", company::kSerieNoAdmitida,
         "TOLVEXCFDI (validando folios)"},
        {"series with a separator", "Txtserie", "A\\B", company::kSerieNoAdmitida,
         "TOLVEXCFDI (validando folios)"},
        {"series with a control character", "Txtserie", "A\tB", company::kSerieNoAdmitida,
         "TOLVEXCFDI (validando folios)"},
    };
    // Each case starts from a valid, filled form and then breaks a single box. The last message
    // must be that check's warning with its title. The dialog stays open, no row is stored and no
    // file is copied.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        test::ScriptedPrompt prompt;
        abreAlta();
        eligeArchivos(prompt, csd("EKU9003173C9.cer"), csd("EKU9003173C9.key"), salida);
        escribe(QStringLiteral("Txtserie"), QStringLiteral("A"));
        escribe(QStringLiteral("txtContraseña"), kPassword);
        auto* caja = control<QLineEdit>(dialogo(), QString::fromUtf8(c.caja));
        // setText puts the value in exactly as given, tab and backslash included, without going
        // through typing.
        caja->setText(c.valor);
        prompt.answer(Answer::Ok);
        pulsa(dialogo(), QStringLiteral("cmdGuardar"));
        EXPECT_EQ(prompt.last().text, c.mensaje);
        EXPECT_EQ(prompt.last().title, c.titulo);
        EXPECT_EQ(prompt.last().icon, Icon::Warning);
        EXPECT_TRUE(dialogo()->isVisible());
        EXPECT_EQ(series(), 0);
        EXPECT_TRUE(programa().isEmpty());
    }
}

TEST_F(Dialogo, ExistingSeriesIsNotAddedTwice) {
    serieGuardada(QStringLiteral("NOM"));
    test::ScriptedPrompt prompt;
    abreAlta();
    eligeArchivos(prompt, {}, {}, salida);
    // The name typed in lower case still collides with the saved NOM, and the refusal names it in
    // upper case.
    escribe(QStringLiteral("Txtserie"), QStringLiteral("nom"));
    prompt.answer(Answer::Ok);
    pulsa(dialogo(), QStringLiteral("cmdGuardar"));
    EXPECT_EQ(prompt.last().text, QStringLiteral("Ya existe una Serie NOM"));
    EXPECT_EQ(prompt.last().title, QStringLiteral("TOLVEXCFDI (validando folios)"));
    EXPECT_EQ(series(), 1);
    EXPECT_TRUE(dialogo()->isVisible());
}

TEST_F(Dialogo, ReloadsForEachRequestAndLocksTheSeriesWhenModifying) {
    serieGuardada(QStringLiteral("NOM"));
    const QString otra = ruta(QStringLiteral("otra"));
    QDir().mkpath(otra);
    serieGuardada(QStringLiteral("B"), otra);
    abreModificacion(QStringLiteral("NOM"));
    // Asked again while open, for another series.
    abreModificacion(QStringLiteral("B"));
    EXPECT_EQ(texto(dialogo(), QStringLiteral("Txtserie")), QStringLiteral("B"));
    EXPECT_EQ(texto(dialogo(), QStringLiteral("txtUbicacion")), otra);
    EXPECT_TRUE(control<QLineEdit>(dialogo(), QStringLiteral("Txtserie"))->isReadOnly());
    EXPECT_TRUE(guarda({}));
    // Saving B leaves NOM's folder at `salida`.
    EXPECT_EQ(valor("RUTA", "NOM"), salida);
    EXPECT_EQ(valor("RUTA", "B"), otra);

    // Opening for a new series afterwards resets the title, makes the series box editable and
    // empty, and unchecks activation.
    abreAlta();
    EXPECT_EQ(dialogo()->windowTitle(), QStringLiteral("Insertando Datos Hacienda"));
    EXPECT_FALSE(control<QLineEdit>(dialogo(), QStringLiteral("Txtserie"))->isReadOnly());
    EXPECT_TRUE(texto(dialogo(), QStringLiteral("Txtserie")).isEmpty());
    EXPECT_FALSE(control<QCheckBox>(dialogo(), QStringLiteral("Chkactivar"))->isChecked());
}

TEST_F(Dialogo, WithoutBranchesTheDialogOpensEmpty) {
    serieGuardada(QStringLiteral("NOM"));
    // With no branches, opening shows the request to add one first and leaves the dialog empty
    // under its plain title.
    ejecuta(QStringLiteral("DELETE FROM SUCURSALES"));
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Ok);
    abreModificacion(QStringLiteral("NOM"));
    EXPECT_EQ(prompt.last().text, QStringLiteral("Necesita primero dar de Alta una Sucursal"));
    EXPECT_EQ(dialogo()->windowTitle(), QStringLiteral("CSD Certificados Sellos Digitales"));
    EXPECT_TRUE(texto(dialogo(), QStringLiteral("Txtserie")).isEmpty());
    EXPECT_TRUE(texto(dialogo(), QStringLiteral("txtllave")).isEmpty());
}

}  // namespace
