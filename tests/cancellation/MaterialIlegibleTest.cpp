// What this session cannot open stops a cancellation before anything of it is written, in words
// that say why: the series' signing material (its password under the folder's key, its copies)
// and ATEB's password, which never goes out empty. And the box of an answer kept apart says what
// the PAC answered.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "CancelacionPrueba.h"
#include "cancellation/CancelaMultiPac.h"
#include "cancellation/EnvioSolicitud.h"
#include "cancellation/ServiciosAteb.h"
#include "payroll/SatTools.h"
#include "platform/Clock.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "seal/Base64SinRelleno.h"
#include "seal/ClaveLlave.h"
#include "stamping/AjustesPac.h"
#include "stamping/TimbraProdigia.h"
#include "support/EnlacePlantado.h"
#include "support/TuboVigilado.h"

namespace {

using namespace pruebacancelacion;
namespace secrets = platform::secrets;

// An ATEB password with a quote and an ampersand, both special in XML.
const QString kPasswordAteb = QStringLiteral("Clave'Ateb&1");

// A PAC's name and the operation whose request files count its sends.
struct Pac {
    const char* nombre;
    const char* operacion;
};
const Pac kPacs[] = {
    {"ATEB", "CancelaCFDIs"}, {"DFACTURE", "CancelarCFDI"}, {"PRODIGIA", "cancelar"}};

// Why a stored value does not open for this session.
enum class Causa {
    ClaveCarpetaIlegible,  // the folder's key cannot be read
    ClaveCarpetaCorta,     // the folder's key file left short (a first sign-in cut in its write)
    ClaveDeOtraCarpeta,    // sealed under another folder's key (a backup from elsewhere)
    ClaveDeOtroUsuario,    // sealed under another OS user's own key
};

class MaterialIlegible : public BaseCancelacion {
protected:
    // Builds three key folders beside the session's: one with a usable key, one whose key path is
    // a directory, and one whose key file holds 10 bytes. It then adopts the usable folder's key,
    // as at sign-in.
    void SetUp() override {
        BaseCancelacion::SetUp();
        // If the base setup failed, nothing below can run meaningfully.
        if (HasFatalFailure()) return;
        carpetaClave = dir.filePath(QStringLiteral("carpeta-clave"));
        sinClave = dir.filePath(QStringLiteral("carpeta-sin-clave"));
        claveCorta = dir.filePath(QStringLiteral("carpeta-clave-corta"));
        ASSERT_TRUE(QDir().mkpath(carpetaClave) && QDir().mkpath(sinClave) &&
                    QDir().mkpath(claveCorta));
        // A key path no user can read as a key, root included.
        ASSERT_TRUE(QDir().mkdir(secrets::folderKeyFile(sinClave)));
        QFile corta(secrets::folderKeyFile(claveCorta));
        ASSERT_TRUE(corta.open(QIODevice::WriteOnly));
        // Ten bytes make a key file too short to be the key.
        ASSERT_EQ(corta.write(QByteArray(10, 'k')), 10);
        // An empty reference file, passed to adoptFolderKey along with the folder.
        referencia = QDir(carpetaClave).filePath(QStringLiteral("base"));
        QFile base(referencia);
        ASSERT_TRUE(base.open(QIODevice::WriteOnly));
        base.close();
        adoptaClave();
    }
    void TearDown() override {
        // Shared keys are forgotten so that no key adopted here outlives the test.
        secrets::forgetSharedKeys();
        BaseCancelacion::TearDown();
    }

    // The folder's key, as at a sign-in.
    void adoptaClave() {
        // Forgetting first leaves the adopted folder key as the only shared key.
        secrets::forgetSharedKeys();
        // An empty message means the key was adopted.
        ASSERT_EQ(secrets::adoptFolderKey(carpetaClave, referencia), QString());
    }
    // This session's keys as `causa` leaves them; the words that must name the cause.
    QString rompe(Causa causa) {
        secrets::forgetSharedKeys();
        switch (causa) {
            case Causa::ClaveCarpetaIlegible:
                // Adoption must fail and say something.
                EXPECT_NE(secrets::adoptFolderKey(sinClave, referencia), QString());
                return secrets::folderKeyFile(sinClave);
            case Causa::ClaveCarpetaCorta:
                EXPECT_NE(secrets::adoptFolderKey(claveCorta, referencia), QString());
                return secrets::folderKeyFile(claveCorta);
            case Causa::ClaveDeOtraCarpeta:
                secrets::adoptSharedKey(secrets::newSharedKey());
                return QStringLiteral("otra carpeta de datos");
            case Causa::ClaveDeOtroUsuario:
                return QStringLiteral("otro usuario del sistema");
        }
        // Reached only for a value outside the enum.
        return {};
    }
    // `valor` sealed as `causa` needs: under the folder's key, or another user's own key.
    QString sella(Causa causa, const QString& valor) {
        if (causa == Causa::ClaveDeOtroUsuario) {
            secrets::setKeyFile(dir.filePath(QStringLiteral("clave-de-otro")));
            const QString sellado = secrets::encrypt(valor);
            secrets::setKeyFile(dir.filePath(QStringLiteral("clave")));
            return sellado;
        }
        return secrets::encryptStored(valor);
    }

    std::unique_ptr<pruebapac::ServidorPac> serviciosDe(const Pac& pac) {
        // One fake server holds all three PACs' expectations with an empty script. Only the PAC
        // under test is configured, and the SAT status query points at the same server.
        auto s = servicios(
            {{"ateb", esperadoAteb(kUuid)},
             {"dfacture", esperadoDfacture(kUuid, "1500")},
             {"prodigia", esperadoProdigia(kUuid + "|NUPJ800101AB1|EKU9003173C9|1500.00|02")},
             {"guion", QJsonObject{}}});
        if (QString(pac.nombre) == "ATEB") configuraAteb(*s);
        if (QString(pac.nombre) == "DFACTURE") configuraDfacture(*s);
        if (QString(pac.nombre) == "PRODIGIA") configuraProdigia(*s);
        apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
        return s;
    }
    // Builds the request for the folio under reason 02 and sends it; the confirmation callback
    // only records that it was asked, and always confirms.
    cancellation::EnvioSolicitud envia(long long folio, bool* preguntado) {
        cancellation::DatosSolicitud d;
        d.sucursal = nominaprueba::kSucursal;
        d.serie = "NOM";
        d.folio = folio;
        d.rfcReceptor = kRfcTrabajador;
        d.motivo = "02";
        d.uuid = kUuid;
        d.total = "1500";
        d.quien = "PRUEBAS";
        d.donde = "EQUIPO1";
        d.cuando = platform::Clock::now();
        return cancellation::EnviaSolicitud(db, d, "NOMINAS", {},
                                            [&](const platform::Cajas&, const QString&) {
                                                *preguntado = true;
                                                return true;
                                            });
    }
    // Counts the request files the server wrote for the operation, named operation_*.peticion.
    static int cuenta(const pruebapac::ServidorPac& s, const QString& operacion) {
        return static_cast<int>(
            QDir(s.carpeta()).entryList({operacion + QStringLiteral("_*.peticion")}).size());
    }
    // Rows of the CANCELACION table for NOM and the folio.
    int filas(long long folio) {
        return uno("SELECT COUNT(*) FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?", {folio})
            .toInt();
    }

    QString carpetaClave, sinClave, claveCorta, referencia;
};

// A first request whose series' password does not open here (the folder's key unreadable, or the
// value sealed under another folder's key), whose key copy cannot be read, or whose ATEB password
// does not open: nothing goes to the PAC, no row is written, and the box says why and what to do,
// never to type again a password that would be refused. Each PAC.
TEST_F(MaterialIlegible, ACancellationThatCannotOpenItsMaterialWritesNoRow) {
    // CopiaLlaveTubo and CopiaCertificadoEnlace: a pipe, or a live link to the writer's own
    // copy elsewhere, in place of the series' copy; access does not mend those.
    enum class Falla {
        PasswordSerie,
        CopiaLlave,
        CopiaLlaveTubo,
        CopiaCertificadoEnlace,
        PasswordAteb,
        PasswordAjuste
    };
    const struct {
        const char* nombre;
        Falla falla;
        Causa causa;
        QStringList dice;    // in the box
        QStringList noDice;  // never in it
    } casos[] = {
        {"series' password, folder key unreadable",
         Falla::PasswordSerie,
         Causa::ClaveCarpetaIlegible,
         {"no puede leer la clave de las contraseñas de la carpeta de datos",
          "pida a quien administra la carpeta de datos"},
         {"vuelva a capturarla", "clave de este usuario"}},
        {"series' password, folder key left short",
         Falla::PasswordSerie,
         Causa::ClaveCarpetaCorta,
         {"el archivo de la clave de las contraseñas de la carpeta de datos está incompleto",
          "Pida a quien administra la carpeta de datos que quite ese archivo"},
         {"no puede leer la clave", "vuelva a capturarla", "acceso"}},
        {"series' password, another folder's key",
         Falla::PasswordSerie,
         Causa::ClaveDeOtraCarpeta,
         {"vuelva a capturarla en \"Sellos Digitales\""},
         {"clave de este usuario"}},
        {"key copy unreadable",
         Falla::CopiaLlave,
         Causa::ClaveDeOtraCarpeta,
         // the path filled in below
         {"Pida a quien administra la carpeta de datos que le dé acceso a ese archivo"},
         {"vuelva a capturarla"}},
        {"key copy a pipe",
         Falla::CopiaLlaveTubo,
         Causa::ClaveDeOtraCarpeta,
         {"tubería con nombre", "Quítelo",
          "guarde de nuevo la serie en \"Sellos Digitales\", que vuelve a escribir esa copia"},
         {"acceso", "vuelva a capturarla"}},
        {"certificate copy a link",
         Falla::CopiaCertificadoEnlace,
         Causa::ClaveDeOtraCarpeta,
         {"enlace simbólico", "Quítelo",
          "guarde de nuevo la serie en \"Sellos Digitales\", que vuelve a escribir esa copia"},
         {"acceso", "vuelva a capturarla"}},
        {"ATEB's password, folder key unreadable",
         Falla::PasswordAteb,
         Causa::ClaveCarpetaIlegible,
         {"La contraseña de timbrado de la empresa no se puede leer"},
         {"vuelva a capturarla"}},
        {"ATEB's password, another folder's key",
         Falla::PasswordAteb,
         Causa::ClaveDeOtraCarpeta,
         {"La contraseña de timbrado de la empresa no se puede leer",
          "vuelva a capturarla en \"Datos de Contribuyente\" ▸ \"Variables del Sistema\""},
         {}},
        // DFACTURE's and PRODIGIA's: this user's settings, under a key it does not have; the
        // file named with its folder.
        {"the PAC's password of this user's settings, another key",
         Falla::PasswordAjuste,
         Causa::ClaveDeOtroUsuario,
         {QStringLiteral("de la configuración de este usuario (%1, sección [VELSARIO]) no abre "
                         "con su clave")
              .arg(platform::Settings::fileName())},
         {}},
    };
    // The series' copies in the data folder, which the cases break and then restore.
    const QString llave = QDir(datos).filePath(QStringLiteral("EKU9003173C9.key"));
    const QString certificado = QDir(datos).filePath(QStringLiteral("EKU9003173C9.cer"));
    QTemporaryDir lejos;
    // A live link target in a temporary folder outside the data folder, holding the real
    // certificate bytes.
    const test::EnlacePlantado propio(lejos.path(), QStringLiteral("propio.cer"), true, -1,
                                      lee(satprueba::rutaCsd("EKU9003173C9.cer")));
    // A new folio for each run, starting at 30, so that no run meets another run's document.
    long long folio = 30;
    for (const Pac& pac : kPacs) {
        for (const auto& c : casos) {
            // Skips ATEB's password cases for the other PACs, and the settings password cases for
            // ATEB. Worked: PasswordAjuste with ATEB gives false versus true, which differ, and
            // the second test holds, so the case is skipped; with DFACTURE both sides are false,
            // so it runs. Faults other than these two are never skipped.
            if ((c.falla == Falla::PasswordAteb) != (QString(pac.nombre) == "ATEB") &&
                (c.falla == Falla::PasswordAteb || c.falla == Falla::PasswordAjuste))
                continue;
            SCOPED_TRACE(std::string(pac.nombre) + ", " + c.nombre);
            // Each run starts from the usable folder key.
            adoptaClave();
            auto s = serviciosDe(pac);
            timbrado("NOM", folio, kUuid);
            // Only the series-password case stores the password through GuardaClaveLlave; the
            // others store the unpadded Base64 form used elsewhere in these files.
            ejecuta("UPDATE CLAFIEL SET CLAVE = ?",
                    {c.falla == Falla::PasswordSerie
                         ? seal::GuardaClaveLlave(nominaprueba::kPassword)
                         : seal::CodificaBase64SinRelleno(nominaprueba::kPassword)});
            // Sealed before rompe runs below, while the usable key is still held.
            if (c.falla == Falla::PasswordAteb)
                ejecuta("UPDATE VARSIS SET PASSWORDPAC = ?", {sella(c.causa, kPasswordAteb)});
            QStringList dice = c.dice;
            std::unique_ptr<test::TuboVigilado> tubo;
            // The PAC's password goes into this user's settings, sealed under another user's key;
            // the message must also name the setting.
            if (c.falla == Falla::PasswordAjuste) {
                const QString clave = QString(pac.nombre) == "DFACTURE"
                                          ? stamping::kAjusteDfacturePassword
                                          : stamping::kAjusteProdigiaPassword;
                platform::Settings::setValue(stamping::kSeccionAjustes, clave,
                                             sella(c.causa, QStringLiteral("Clave&Pac<1")));
                dice << clave;
            } else if (c.falla == Falla::CopiaLlave) {
                ASSERT_TRUE(QFile::remove(llave));
                // A directory in place of the key copy.
                ASSERT_TRUE(QDir().mkdir(llave));  // there, and unreadable for root too
                dice << llave;
            } else if (c.falla == Falla::CopiaLlaveTubo) {
                ASSERT_TRUE(QFile::remove(llave));
                // A named pipe in place of the key copy.
                tubo = std::make_unique<test::TuboVigilado>(llave);
                ASSERT_TRUE(tubo->plantado());
                dice << llave;
            } else if (c.falla == Falla::CopiaCertificadoEnlace) {
                ASSERT_TRUE(QFile::remove(certificado));
                // A live link in place of the certificate copy.
                ASSERT_TRUE(propio.planta(certificado));
                dice << certificado;
            } else {
                // The password cases break the session's keys now, after sealing, and take rompe's
                // words.
                dice << rompe(c.causa);
            }

            bool preguntado = false;
            const auto e = envia(folio, &preguntado);
            // The send fails, asks nothing, writes no row and reaches no PAC.
            EXPECT_EQ(e.estado, cancellation::EnvioSolicitud::Estado::Error);
            EXPECT_FALSE(preguntado) << "nothing to confirm: the send cannot go out";
            EXPECT_EQ(filas(folio), 0) << "no request row for a request never sent";
            EXPECT_TRUE(s->peticiones().empty()) << "nothing reached the PAC";
            // Every expected fragment is present.
            for (const QString& d : dice) EXPECT_TRUE(e.texto.contains(d)) << e.texto.toStdString();
            // The advice to type the password again appears at most once, in either letter case.
            EXPECT_LE(e.texto.count(QStringLiteral("vuelva a capturar"), Qt::CaseInsensitive), 1)
                << e.texto.toStdString();
            for (const QString& d : c.noDice)
                EXPECT_FALSE(e.texto.contains(d)) << e.texto.toStdString();
            // Each box closes by saying that the request was neither recorded nor sent. Worked:
            // the first run reads '...documento NOM30.'
            EXPECT_TRUE(e.texto.contains(
                QStringLiteral("No se registró ni se envió la solicitud de cancelación del "
                               "documento NOM%1.")
                    .arg(folio)))
                << e.texto.toStdString();
            // No cancellation code was recorded for the document.
            EXPECT_EQ(codigo("NOM", folio), "");

            // Each broken copy is put back for the next run; for the link case, its far target
            // must be untouched.
            if (c.falla == Falla::CopiaLlave) {
                ASSERT_TRUE(QDir().rmdir(llave));
                ASSERT_TRUE(QFile::copy(satprueba::rutaCsd("EKU9003173C9.key"), llave));
            }
            if (tubo) {
                // The pipe must not be reported soltado; it is then removed and the key copy
                // restored.
                EXPECT_FALSE(tubo->soltado()) << "nothing waited on the pipe";
                tubo.reset();
                ASSERT_TRUE(QFile::copy(satprueba::rutaCsd("EKU9003173C9.key"), llave));
            }
            if (c.falla == Falla::CopiaCertificadoEnlace) {
                ASSERT_TRUE(QFile::remove(certificado));
                ASSERT_TRUE(QFile::copy(satprueba::rutaCsd("EKU9003173C9.cer"), certificado));
                EXPECT_EQ(propio.estado(), propio.antes());
            }
            ++folio;
        }
    }
}

// With the material open again the same send goes out and records its row: the stop above is
// the material's, not the document's.
TEST_F(MaterialIlegible, OnceTheKeyOpensTheSameSendGoesOutWithItsRow) {
    // DFACTURE, the second entry.
    const Pac& pac = kPacs[1];
    const QJsonObject sat{{"CodigoEstatus", "S - Comprobante obtenido satisfactoriamente."},
                          {"Estado", "Vigente"},
                          {"EstatusCancelacion", "En proceso"}};
    // The cancel operation answers 211 once; then come the acknowledgement and a SAT status query
    // answering 'En proceso'.
    auto s = servicios(
        {{"dfacture", esperadoDfacture(kUuid, "1500")},
         {"guion", QJsonObject{{pac.operacion, QJsonArray{QJsonObject{{"codigo", "211"}}}},
                               {"AcuseCancelacion", QJsonArray{QJsonObject{}}},
                               {"Consulta", QJsonArray{sat}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    timbrado("NOM", 40, kUuid);
    // The series' password is sealed through GuardaClaveLlave, so the broken folder key stops the
    // first send.
    ejecuta("UPDATE CLAFIEL SET CLAVE = ?", {seal::GuardaClaveLlave(nominaprueba::kPassword)});
    rompe(Causa::ClaveCarpetaIlegible);
    bool preguntado = false;
    // While the folder key cannot be read, the send fails without writing a row.
    EXPECT_EQ(envia(40, &preguntado).estado, cancellation::EnvioSolicitud::Estado::Error);
    EXPECT_EQ(filas(40), 0);
    // Adopting the usable key again lets the very same send through: it is confirmed, writes one
    // row and makes one request.
    adoptaClave();
    const auto e = envia(40, &preguntado);
    EXPECT_EQ(e.estado, cancellation::EnvioSolicitud::Estado::Enviada) << e.texto.toStdString();
    EXPECT_TRUE(preguntado);
    EXPECT_EQ(filas(40), 1);
    EXPECT_EQ(cuenta(*s, pac.operacion), 1);
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
}

// ATEB's password that does not open is never sent empty: not by the cancellation client, nor by
// its queries. The PAC receives nothing and the words say why, by the cause.
TEST_F(MaterialIlegible, AtebNeverReceivesAPasswordThatDoesNotOpen) {
    // The three causes that leave ATEB's sealed password unopened.
    const Causa causas[] = {Causa::ClaveCarpetaIlegible, Causa::ClaveDeOtraCarpeta,
                            Causa::ClaveDeOtroUsuario};
    long long folio = 50;
    for (const Causa causa : causas) {
        SCOPED_TRACE(static_cast<int>(causa));
        adoptaClave();
        QJsonObject esperado = esperadoAteb(kUuid);
        // The PAC's RFC that the fake server expects.
        esperado["rfcPac"] = "PAC010101AB1";
        auto s = servicios({{"ateb", esperado}, {"guion", QJsonObject{}}});
        configuraAteb(*s);
        // The cancellation client's address, pointed at the fake server.
        ajuste("AtebDireccionServiciosCancelacion",
               s->direccion("/CancelacionServices/CancelacionServices.asmx"));
        apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
        timbrado("NOM", folio, kUuid);
        solicitud("NOM", folio, "02");
        // Sealed while the usable key is held, then broken by cause; porQue holds the words that
        // name the cause.
        ejecuta("UPDATE VARSIS SET PASSWORDPAC = ?", {sella(causa, kPasswordAteb)});
        const QString porQue = rompe(causa);
        const QString noAbre =
            QStringLiteral("La contraseña de timbrado de la empresa no se puede leer");

        // The client itself, past the send's own check.
        const auto r = cancellation::CancelaMultiPac(
            db, QDir(salida).filePath(QStringLiteral("CancelXMLNOM%1.xml").arg(folio)), "NOM",
            folio, "NOMINAS", {});
        // The client reports the request as not sent and says why.
        EXPECT_EQ(r.desenlace, cancellation::Desenlace::NoEnviada) << r.texto.toStdString();
        EXPECT_TRUE(r.texto.contains(noAbre)) << r.texto.toStdString();
        EXPECT_TRUE(r.texto.contains(porQue)) << r.texto.toStdString();

        // The pending-requests query.
        prompt->clear();
        prompt->answer(platform::Answer::Ok);
        // The pending-requests query also fails before sending, with the same reason in its box.
        EXPECT_FALSE(muestra(cancellation::PeticionesPendientesAteb(db, "EKU9003173C9", {})).ok());
        const QString caja = prompt->messages().join('\n');
        EXPECT_TRUE(caja.contains(noAbre)) << caja.toStdString();
        EXPECT_TRUE(caja.contains(porQue)) << caja.toStdString();

        EXPECT_TRUE(s->peticiones().empty()) << "nothing reached ATEB";
        // When the folder's key cannot be read, typing the password again would not help, so
        // neither text asks for it.
        if (causa == Causa::ClaveCarpetaIlegible) {
            EXPECT_FALSE(r.texto.contains("vuelva a capturarla")) << r.texto.toStdString();
            EXPECT_FALSE(caja.contains("vuelva a capturarla")) << caja.toStdString();
        }
        ++folio;
    }
}

// An answer kept apart that could not be written: its box says what the PAC answered, a refusal
// or "already in process" (214), never that a 214 refused the request.
TEST_F(MaterialIlegible, TheBoxOfAnAnswerKeptApartSaysWhatThePacAnswered) {
    // An instant with milliseconds, fixed below so that the name of the kept-apart file is
    // predictable.
    const QDateTime instante(QDate(2024, 3, 17), QTime(12, 0, 5, 250));
    const struct {
        // For each PAC, the answer it is scripted to give and the words the box must use for it:
        // ATEB and DFACTURE refuse with 300, and PRODIGIA answers 214.
        Pac pac;
        QJsonObject respuesta;
        QString dicho;
    } casos[] = {
        {kPacs[0],
         {{"CodigoError", "300"}, {"Mensaje", "Usuario no válido"}},
         "con el código 300 (Usuario no válido)"},
        {kPacs[1],
         {{"codigo", "300"}, {"mensaje", "Usuario no válido"}},
         "con el código 300 (Usuario no válido)"},
        {kPacs[2], {{"statusOk", "true"}, {"codigo", "214"}}, "con el código 214"},
    };
    long long folio = 60;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pac.nombre);
        platform::Clock::set(instante);
        // PRODIGIA's expectation, without its UUID array.
        QJsonObject prodigia = esperadoProdigia({});
        prodigia.remove("arregloUUID");
        auto s = servicios(
            {{"ateb", esperadoAteb(kUuid)},
             {"dfacture", esperadoDfacture(kUuid, "1500")},
             {"prodigia", prodigia},
             {"guion", QJsonObject{{c.pac.operacion, QJsonArray{c.respuesta}},
                                   {"AcuseCancelacion", QJsonArray{QJsonObject{}}},
                                   {"Consulta", QJsonArray{QJsonObject{
                                                    {"CodigoEstatus",
                                                     "S - Comprobante obtenido "
                                                     "satisfactoriamente."},
                                                    {"Estado", "Vigente"},
                                                    {"EstatusCancelacion", "En proceso"}}}}}}});
        if (QString(c.pac.nombre) == "ATEB") configuraAteb(*s);
        if (QString(c.pac.nombre) == "DFACTURE") configuraDfacture(*s);
        if (QString(c.pac.nombre) == "PRODIGIA") configuraProdigia(*s);
        apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
        timbrado("NOM", folio, kUuid);
        solicitud("NOM", folio, "02");
        // An earlier request in process, its acknowledgement kept: this answer goes apart.
        ejecuta(
            "UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211', ACUSECANCELACION = "
            "'<Acuse/>' WHERE SERIE = 'NOM' AND FOLIO = ?",
            {folio});
        // Every name this instant may take is taken.
        const QString nombre = QStringLiteral("CancelXMLRechazoNOM%1_%2")
                                   .arg(folio)
                                   .arg(instante.toString(QStringLiteral("yyyyMMddHHmmsszzz")));
        // Creates the base name and its suffixes _2 to _1000. Worked: folio 60 gives
        // CancelXMLRechazoNOM60_20240317120005250.xml, then ..._2.xml through ..._1000.xml.
        for (int n = 1; n <= 1000; ++n) {
            QFile f(QDir(salida).filePath(
                nombre + (n > 1 ? QStringLiteral("_%1").arg(n) : QString()) + ".xml"));
            // Opening for writing creates each file empty.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const auto r = cancellation::CancelaMultiPac(
            db, QDir(salida).filePath(QStringLiteral("CancelXMLNOM%1.xml").arg(folio)), "NOM",
            folio, "NOMINAS", {});
        // The PAC was asked exactly once; the box is about its answer.
        ASSERT_EQ(cuenta(*s, c.pac.operacion), 1);
        QStringList cajas;
        // All the boxes' texts, joined so they can be searched at once.
        for (const auto& caja : r.avisos) cajas << caja.texto;
        const QString todas = cajas.join('\n');
        // The box names the PAC, the document and what it answered, then says that the answer
        // could not be saved.
        EXPECT_TRUE(todas.contains(QStringLiteral("El PAC %1 respondió a la solicitud de "
                                                  "cancelación del documento NOM%2 %3, pero su "
                                                  "respuesta no se pudo guardar en ")
                                       .arg(c.pac.nombre)
                                       .arg(folio)
                                       .arg(c.dicho)))
            << todas.toStdString();
        // Even the 214 answer is never worded as a refusal.
        EXPECT_FALSE(todas.contains("rechazó")) << todas.toStdString();
        // The clock is reset after each run, so each case fixes it anew.
        platform::Clock::reset();
        ++folio;
    }
}

}  // namespace
