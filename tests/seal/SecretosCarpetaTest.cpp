// The company's secrets (a series' key password, the mail and PAC accounts) open for every user
// who may open the company: sealed with a key kept beside the databases, whoever stored them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include "../support/MotorPrueba.h"
#include "../support/OtroUsuario.h"
#include "../support/ProcesoPropio.h"
#include "PruebaSat.h"
#include "platform/CollectingPrompt.h"
#include "platform/PkiCertificate.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/AnchaPasswordsEmpresa.h"
#include "schema/CreaTablasCFDI33.h"
#include "seal/ClaveLlave.h"
#include "seal/GeneraSello.h"
#include "seal/MaterialSerie.h"

namespace {

namespace db = platform::db;
namespace secrets = platform::secrets;

struct Secretos {
    QString clave, correo, pac, usuarioPac;
};

// The secret columns and how each is read back.
const char* const kLecturas[][2] = {{"correo", "SELECT PASSWORDCORREO FROM VARSIS"},
                                    {"pac", "SELECT PASSWORDPAC FROM VARSIS"},
                                    {"usuarioPac", "SELECT PASSWORDPAC FROM USUARIOSPACS"},
                                    {"pacs", "SELECT PASSWORDPAC FROM PACS"},
                                    {"clave", "SELECT CLAVE FROM CLAFIEL WHERE SERIE = 'NOM'"}};

// The company's sign-in: what its boxes said.
QStringList entra(db::Connection& cn) {
    // The server's key is adopted when its session opens, as at a workstation's sign-in.
    if (cn.isServer()) {
        const QString base = cn.databaseName();
        cn.close();
        if (!cn.open(base)) return {QStringLiteral("sin base: ") + cn.lastError()};
    }
    platform::CollectingPrompt cajas;
    platform::installPrompt(&cajas);
    schema::ActualizaBaseDatosEmpresa(cn, {});
    platform::installPrompt(nullptr);
    QStringList textos;
    for (const auto& c : cajas.take()) textos << c.text;
    return textos;
}

// Stores the secrets as the program does, or under the OS user's own key as the earlier build
// did (`propia`); the refusal's words when they could not be stored.
QString guarda(db::Connection& cn, const Secretos& s, bool propia) {
    try {
        const auto cifra = [propia](const QString& v) {
            return propia ? secrets::encrypt(v) : secrets::encryptStored(v);
        };
        const QString clave = propia ? secrets::encrypt(s.clave) : seal::GuardaClaveLlave(s.clave);
        const QString usuarioPac = cifra(s.usuarioPac);
        if (!cn.exec(QStringLiteral("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = 'NOM'"), {clave}) ||
            !cn.exec(QStringLiteral("UPDATE VARSIS SET PASSWORDCORREO = ?, PASSWORDPAC = ?"),
                     {cifra(s.correo), cifra(s.pac)}) ||
            !cn.exec(QStringLiteral("UPDATE USUARIOSPACS SET PASSWORDPAC = ?"), {usuarioPac}) ||
            !cn.exec(QStringLiteral("UPDATE PACS SET PASSWORDPAC = ?"), {usuarioPac}))
            return cn.lastError();
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// What this user reads: each secret in the clear (or "<no abre>"), and the receipt NOM1 sealed
// with the series ("sello": "ok" or the seal's reason).
QJsonObject lee(db::Connection& cn, const QString& carpeta) {
    QJsonObject r;
    for (const auto& [nombre, sql] : kLecturas) {
        db::Cursor c = cn.query(QLatin1String(sql));
        const QString guardado = c.next() ? c.text(0) : QStringLiteral("<sin fila>");
        const auto claro = QLatin1String(nombre) == QLatin1String("clave")
                               ? seal::LeeClaveLlave(guardado)
                               : secrets::decrypt(guardado);
        r[QLatin1String(nombre)] = claro.value_or(QStringLiteral("<no abre>"));
    }
    cn.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = NULL"));
    const seal::Resultado sello = seal::GeneraSello(cn, carpeta, QStringLiteral("NOM"), 1);
    db::Cursor c = cn.query(QStringLiteral("SELECT SELLO FROM DATOSELECTRONICA"));
    const bool guardado = c.next() && !c.text(0).isEmpty();
    r["sello"] = sello.ok && guardado ? QStringLiteral("ok") : sello.mensaje;
    return r;
}

QJsonObject esperado(const Secretos& s) {
    return {{"clave", s.clave},           {"correo", s.correo},   {"pac", s.pac},
            {"usuarioPac", s.usuarioPac}, {"pacs", s.usuarioPac}, {"sello", "ok"}};
}

// The company ready for its secrets: the series NOM with the SAT's test CSD, its receipt NOM1 to
// seal, the mail and PAC rows.
void preparaEmpresa(db::Connection& cn, const QString& datos) {
    schema::CreaTablasCFDI33(cn);
    // Wide enough for a sealed value, as the program makes them before it stores one.
    schema::AnchaPasswordsEmpresa(cn);
    for (const char* tabla : {"PACS", "USUARIOSPACS"})
        ASSERT_TRUE(cn.alterColumnType(QLatin1String(tabla), QStringLiteral("PASSWORDPAC"),
                                       QStringLiteral("varchar(200)")))
            << cn.lastError().toStdString();
    const auto certificado =
        platform::pki::readCertificateFile(pruebasat::csd(QStringLiteral("EKU9003173C9.cer")));
    ASSERT_TRUE(certificado);
    for (const auto& [sql, params] : std::vector<std::pair<QString, db::Params>>{
             {"INSERT INTO CLAFIEL (SERIE, ARCHIVO, ARCHIVOCER) VALUES ('NOM', ?, ?)",
              {QStringLiteral("EKU9003173C9.key"), QStringLiteral("EKU9003173C9.cer")}},
             {"INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, CADENAORIG, NOCERTIFICADO) VALUES "
              "('NOM', 1, '||4.0|NOM|1|2024-01-15T10:00:00||', ?)",
              {certificado->number}},
             {"INSERT INTO VARSIS (EMPRESA) VALUES ('KEMPER')", {}},
             {"INSERT INTO PACS (ID, PAC) VALUES (1, 'ATEB')", {}},
             {"INSERT INTO USUARIOSPACS (RFC, PAC, USUARIOPAC) VALUES ('EKU9003173C9', 'ATEB', "
              "'usuario')",
              {}}})
        ASSERT_TRUE(cn.exec(sql, params)) << cn.lastError().toStdString();
    for (const char* archivo : {"EKU9003173C9.key", "EKU9003173C9.cer"}) {
        const QString destino = QDir(datos).filePath(QLatin1String(archivo));
        ASSERT_TRUE(QFile::copy(pruebasat::csd(QLatin1String(archivo)), destino));
        ASSERT_EQ(::chmod(QFile::encodeName(destino).constData(), 0640), 0);
    }
}

class SecretosCarpeta : public pruebasat::EmpresaPrueba {
protected:
    void SetUp() override {
        EmpresaPrueba::SetUp();
        if (HasFatalFailure()) return;
        secrets::forgetSharedKeys();
        preparaEmpresa(cn(), datos);
    }
    void TearDown() override {
        secrets::forgetSharedKeys();
        EmpresaPrueba::TearDown();
    }
    // Another OS user of this workstation: a key of their own, nothing adopted yet.
    void comoUsuario(const char* nombre) {
        secrets::setKeyFile(ruta(QStringLiteral("%1/secret.key").arg(QLatin1String(nombre))));
        secrets::forgetSharedKeys();
    }
    QString archivoClave() const { return secrets::folderKeyFile(datos); }

    const Secretos primeros{"12345678a", "correo-1", "pac-1", "usuario-pac-1"};
    const Secretos segundos{"12345678a", "correo-2", "pac-2", "usuario-pac-2"};
};

// Two OS users, each with a key of their own: what one stores the other reads and seals with, and
// the other way round, on either engine.
TEST_F(SecretosCarpeta, WhatOneUserStoresOpensForTheOther) {
    comoUsuario("a");
    entra(cn());
    ASSERT_EQ(guarda(cn(), primeros, false), QString());
    comoUsuario("b");
    EXPECT_EQ(entra(cn()), QStringList());
    EXPECT_EQ(lee(cn(), datos), esperado(primeros));
    ASSERT_EQ(guarda(cn(), segundos, false), QString());
    comoUsuario("a");
    entra(cn());
    EXPECT_EQ(lee(cn(), datos), esperado(segundos));
}

// A value an earlier build stored under its user's own key keeps opening for that user, and for
// the others once that user has signed in; the others' sign-ins change nothing of it.
TEST_F(SecretosCarpeta, AValueUnderAUsersOwnKeyOpensForAllAfterThatUsersSignIn) {
    comoUsuario("a");
    ASSERT_EQ(guarda(cn(), primeros, true), QString());
    EXPECT_EQ(lee(cn(), datos), esperado(primeros));
    comoUsuario("b");
    entra(cn());
    const QJsonObject antes = lee(cn(), datos);
    for (const char* nombre : {"correo", "pac", "usuarioPac", "pacs", "clave"})
        EXPECT_EQ(antes[nombre].toString(), QStringLiteral("<no abre>")) << nombre;
    EXPECT_TRUE(antes["sello"].toString().contains(QStringLiteral("otro usuario del sistema")))
        << antes["sello"].toString().toStdString();
    comoUsuario("a");
    entra(cn());
    comoUsuario("b");
    entra(cn());
    EXPECT_EQ(lee(cn(), datos), esperado(primeros));
}

// On the embedded engine the key is a file of the data folder, beside the databases and not one
// of them, with the permission bits of the databases whatever the umask (not the per-user
// key's owner-only rule): made so, and put right by its owner.
TEST_F(SecretosCarpeta, TheFolderKeyHasTheDatabasesPermissionBits) {
    SOLO_MOTOR_EMBEBIDO("la clave de los secretos es un archivo de la carpeta de datos");
    struct Caso {
        const char* nombre;
        mode_t base;
        std::optional<mode_t> previa;  // the key file as found, nullopt: none yet
        mode_t queda;
    };
    const Caso casos[] = {{"de un solo usuario", 0600, std::nullopt, 0600},
                          {"compartida", 0660, std::nullopt, 0660},
                          {"hecha solo para su dueño", 0660, 0600, 0660},
                          {"más abierta que la base", 0660, 0664, 0660},
                          {"de un solo usuario, hecha abierta", 0600, 0660, 0600}};
    const mode_t umask = ::umask(022);
    const QString base = cn().fileFor(schema::kMasterDatabase);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        comoUsuario("a");
        QFile::remove(archivoClave());
        entra(cn());
        ASSERT_EQ(guarda(cn(), primeros, false), QString());
        ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), c.base), 0);
        if (c.previa)
            ASSERT_EQ(::chmod(QFile::encodeName(archivoClave()).constData(), *c.previa), 0);
        else
            QFile::remove(archivoClave());
        comoUsuario("b");
        entra(cn());
        if (!c.previa) ASSERT_EQ(guarda(cn(), primeros, false), QString());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(archivoClave()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.queda);
        EXPECT_EQ(lee(cn(), datos), esperado(primeros));
    }
    ::umask(umask);
    EXPECT_EQ(QFileInfo(archivoClave()).absolutePath(), QFileInfo(base).absolutePath());
    EXPECT_FALSE(cn().databases().join(',').contains(QFileInfo(archivoClave()).baseName()));
}

// A key this user cannot read refuses in words naming the file: at the sign-in, where a value
// is read and where one is stored, which never falls back to the user's own key. A value sealed
// under another folder's key (a backup brought from elsewhere) is refused in words too, and the
// clerk types it again.
TEST_F(SecretosCarpeta, AKeyThatCannotBeReadOrIsAnotherFoldersIsRefusedInWords) {
    SOLO_MOTOR_EMBEBIDO("la clave de los secretos es un archivo de la carpeta de datos");
    comoUsuario("a");
    entra(cn());
    ASSERT_EQ(guarda(cn(), primeros, false), QString());
    const QString clave = archivoClave();
    ASSERT_TRUE(QFile::rename(clave, clave + ".aparte"));
    ASSERT_TRUE(QDir().mkdir(clave));  // unreadable as a key for any user, root too

    comoUsuario("b");
    const QStringList cajas = entra(cn());
    ASSERT_EQ(cajas.size(), 1) << cajas.join('\n').toStdString();
    EXPECT_TRUE(cajas.front().contains(clave)) << cajas.front().toStdString();
    // The system's reason in the words the copies' boxes use.
    EXPECT_TRUE(cajas.front().contains(": Es una carpeta.")) << cajas.front().toStdString();
    EXPECT_FALSE(cajas.front().contains(QString::fromLocal8Bit(std::strerror(EISDIR))))
        << cajas.front().toStdString();
    const QJsonObject leido = lee(cn(), datos);
    EXPECT_TRUE(leido["sello"].toString().contains(clave))
        << leido["sello"].toString().toStdString();
    EXPECT_EQ(leido["correo"].toString(), QStringLiteral("<no abre>"));
    db::Cursor antes = cn().query(QStringLiteral("SELECT PASSWORDCORREO FROM VARSIS"));
    ASSERT_TRUE(antes.next());
    const QString guardado = antes.text(0);
    antes = {};
    EXPECT_TRUE(guarda(cn(), segundos, false).contains(clave));
    db::Cursor despues = cn().query(QStringLiteral("SELECT PASSWORDCORREO FROM VARSIS"));
    ASSERT_TRUE(despues.next());
    EXPECT_EQ(despues.text(0), guardado) << "nothing stored under this user's own key";
    despues = {};

    // Another folder's key: the values stay sealed, the words say to type them again.
    ASSERT_TRUE(QDir().rmdir(clave));
    comoUsuario("b");
    EXPECT_EQ(entra(cn()), QStringList());
    const QJsonObject ajeno = lee(cn(), datos);
    EXPECT_EQ(ajeno["pac"].toString(), QStringLiteral("<no abre>"));
    EXPECT_TRUE(ajeno["sello"].toString().contains(QStringLiteral("otra carpeta de datos")))
        << ajeno["sello"].toString().toStdString();
    ASSERT_EQ(guarda(cn(), segundos, false), QString());
    comoUsuario("a");
    entra(cn());
    EXPECT_EQ(lee(cn(), datos), esperado(segundos));
}

// A session refused the folder key at its sign-in sees the administrator's fix without a restart:
// while the key still cannot be taken (unreadable, gone, or left short) each value is refused,
// no key is made or replaced, and a run of several receipts is not held at each one; once the key
// is back, the series' check passes, the stored values open and seal, also on the run's worker
// threads, and a new one is stored that the other user opens.
TEST_F(SecretosCarpeta, ASessionRefusedTheFolderKeySeesTheFixWithoutRestarting) {
    SOLO_MOTOR_EMBEBIDO("la clave de los secretos es un archivo de la carpeta de datos");
    comoUsuario("a");
    entra(cn());
    ASSERT_EQ(guarda(cn(), primeros, false), QString());
    for (long long folio = 2; folio <= 5; ++folio)
        ASSERT_TRUE(cn().exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, "
                                             "CADENAORIG, NOCERTIFICADO) SELECT SERIE, ?, "
                                             "CADENAORIG, NOCERTIFICADO FROM DATOSELECTRONICA "
                                             "WHERE FOLIO = 1"),
                              {folio}))
            << cn().lastError().toStdString();
    const QString clave = archivoClave();
    const QString aparte = clave + QStringLiteral(".aparte");
    ASSERT_TRUE(QFile::rename(clave, aparte));
    ASSERT_TRUE(QDir().mkdir(clave));  // unreadable as a key for any user, root too
    comoUsuario("b");
    ASSERT_EQ(entra(cn()).size(), 1);
    db::Cursor c = cn().query(QStringLiteral("SELECT PASSWORDCORREO FROM VARSIS"));
    ASSERT_TRUE(c.next());
    const QString correo = c.text(0);
    c = {};

    const auto sellaCorrida = [&] {
        QStringList motivos;
        for (long long folio = 1; folio <= 5; ++folio) {
            const auto r = seal::GeneraSello(cn(), datos, QStringLiteral("NOM"), folio);
            if (!r.ok) motivos << r.mensaje;
        }
        return motivos;
    };
    const struct {
        const char* nombre;
        std::function<void()> pon;
        qint64 tamano;  // the key file's size afterwards; -1: none
    } todaviaNo[] = {
        {"unreadable", [] {}, -1},
        {"gone", [&] { ASSERT_TRUE(QDir().rmdir(clave)); }, -1},
        {"left short",
         [&] {
             QFile corta(clave);
             ASSERT_TRUE(corta.open(QIODevice::WriteOnly));
             ASSERT_EQ(corta.write(QByteArray(10, 'k')), 10);
         },
         10},
    };
    for (const auto& t : todaviaNo) {
        SCOPED_TRACE(t.nombre);
        t.pon();
        const QString serie = seal::MaterialQueNoAbre(cn(), datos, QStringLiteral("NOM"));
        EXPECT_TRUE(serie.contains(clave)) << serie.toStdString();
        EXPECT_FALSE(secrets::decrypt(correo).has_value());
        EXPECT_EQ(secrets::whyNotOpenedKind(correo), secrets::NotOpened::SharedKeyRefused);
        EXPECT_TRUE(guarda(cn(), segundos, false).contains(clave));
        QElapsedTimer reloj;
        reloj.start();
        const QStringList motivos = sellaCorrida();
        EXPECT_LT(reloj.elapsed(), 2000) << "held at each receipt";
        ASSERT_EQ(motivos.size(), 5);
        EXPECT_TRUE(motivos.front().contains(clave)) << motivos.front().toStdString();
        const QFileInfo archivo(clave);
        if (t.tamano < 0)
            EXPECT_FALSE(archivo.isFile()) << "no key is made";
        else
            EXPECT_EQ(archivo.size(), t.tamano) << "a short key is never replaced";
    }

    // The key back while the run's workers keep opening the value: each of them gets it.
    std::atomic<bool> listos{false};
    std::vector<std::optional<QString>> abiertos(4);
    std::vector<std::thread> hilos;
    for (auto& abierto : abiertos)
        hilos.emplace_back([&listos, &abierto, &correo] {
            while (!listos) abierto = secrets::decrypt(correo);
            abierto = secrets::decrypt(correo);
        });
    ASSERT_TRUE(QFile::remove(clave));
    ASSERT_TRUE(QFile::rename(aparte, clave));
    listos = true;
    for (auto& h : hilos) h.join();
    for (const auto& abierto : abiertos) EXPECT_EQ(abierto, primeros.correo);

    EXPECT_EQ(seal::MaterialQueNoAbre(cn(), datos, QStringLiteral("NOM")), QString());
    EXPECT_EQ(sellaCorrida(), QStringList());
    EXPECT_EQ(lee(cn(), datos), esperado(primeros));
    ASSERT_EQ(guarda(cn(), segundos, false), QString());
    comoUsuario("a");
    EXPECT_EQ(entra(cn()), QStringList());
    EXPECT_EQ(lee(cn(), datos), esperado(segundos));
}

// A data folder whose file system refuses hard links (vfat, exFAT, a share without them), in a
// process of its own: a temporary of the key left by an earlier process with this process's id,
// then the sign-in, the passwords stored and the receipt sealed. With the temporary of another
// process's id too, which is not this one's to remove.
const bool kSinEnlacesRegistrado =
    test::registraTrabajoPropio("secretos-sin-enlaces", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        const QString datos = entrada["datos"].toString();
        secrets::setKeyFile(entrada["clavePropia"].toString());
        platform::Settings::useFile(entrada["ajustes"].toString());
        const QString resto = secrets::folderKeyFile(datos) +
                              QStringLiteral(".%1.nueva").arg(static_cast<long long>(::getpid()));
        if (entrada["restoCarpeta"].toBool()) {
            // A temporary this process cannot make, nor remove.
            if (!QDir().mkdir(resto)) return QByteArray();
        } else {
            QFile dejado(resto);
            if (!dejado.open(QIODevice::WriteOnly) || dejado.write("mitad") != 5)
                return QByteArray();
            dejado.close();
        }
        db::Connection cn{QStringLiteral("sin-enlaces")};
        cn.setDataFolder(datos);
        if (!cn.open(schema::kMasterDatabase))
            return QByteArray("sin base: ") + cn.lastError().toUtf8();
        QJsonObject r;
        r["cajas"] = entra(cn).join('\n');
        if (!entrada["restoCarpeta"].toBool()) {
            r["guarda"] = guarda(cn, {"12345678a", "correo-1", "pac-1", "usuario-pac-1"}, false);
            r["lee"] = lee(cn, datos);
        }
        r["resto"] = QFileInfo::exists(resto);
        r["rutaResto"] = resto;
        cn.close();
        return QJsonDocument(r).toJson();
    });

// The ways a file system may refuse to give a whole file its name without replacing another.
struct SinEnlaces {
    const char* nombre;
    QMap<QString, QString> entorno;
};

const SinEnlaces kFormas[] = {
    {"con enlaces", {}},
    {"sin enlaces", {{"LD_PRELOAD", VELSARIO_TEST_SIN_ENLACES}}},
    {"sin enlaces ni renombre que no reemplace",
     {{"LD_PRELOAD", VELSARIO_TEST_SIN_ENLACES}, {"VELSARIO_TEST_SIN_RENOMBRE_EXCLUSIVO", "1"}}}};

// Where hard links are refused the first sign-in still makes the key, whole and once: a password
// is stored and the series seals, and the other users open them. A temporary left over by a
// process that had this one's id blocks nothing, with hard links or without.
TEST_F(SecretosCarpeta, TheFirstSignInMakesTheKeyWhereHardLinksAreRefused) {
    SOLO_MOTOR_EMBEBIDO("la clave de los secretos es un archivo de la carpeta de datos");
    for (const SinEnlaces& c : kFormas) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(archivoClave());
        const QJsonObject pide{{"datos", datos},
                               {"clavePropia", ruta(QStringLiteral("hijo/secret.key"))},
                               {"ajustes", ruta(QStringLiteral("hijo/ajustes.ini"))}};
        const auto p = test::arrancaProcesoPropio("secretos-sin-enlaces",
                                                  QJsonDocument(pide).toJson(), c.entorno);
        ASSERT_TRUE(p->waitForFinished(120000));
        const auto salida = test::leeProcesoPropio(*p);
        ASSERT_TRUE(salida.has_value());
        const QJsonObject r = QJsonDocument::fromJson(*salida).object();
        EXPECT_EQ(r["cajas"].toString().toStdString(), "");
        EXPECT_EQ(r["guarda"].toString().toStdString(), "");
        EXPECT_EQ(r["lee"].toObject(), esperado(primeros));
        EXPECT_FALSE(r["resto"].toBool()) << "the temporary left over stays";
        EXPECT_EQ(QFileInfo(archivoClave()).size(), 32);
        EXPECT_EQ(QDir(datos).entryList({QStringLiteral("*.nueva")}), QStringList());
        comoUsuario("b");
        EXPECT_EQ(entra(cn()), QStringList());
        EXPECT_EQ(lee(cn(), datos), esperado(primeros));
    }
}

// A temporary that cannot be made is the one the words name, not the key that is not there.
TEST_F(SecretosCarpeta, TheWordsNameTheTemporaryThatCouldNotBeMade) {
    SOLO_MOTOR_EMBEBIDO("la clave de los secretos es un archivo de la carpeta de datos");
    QFile::remove(archivoClave());
    const QJsonObject pide{{"datos", datos},
                           {"clavePropia", ruta(QStringLiteral("hijo/secret.key"))},
                           {"ajustes", ruta(QStringLiteral("hijo/ajustes.ini"))},
                           {"restoCarpeta", true}};
    const auto salida =
        test::correEnProcesoPropio("secretos-sin-enlaces", QJsonDocument(pide).toJson());
    ASSERT_TRUE(salida.has_value());
    const QJsonObject r = QJsonDocument::fromJson(*salida).object();
    const QString cajas = r["cajas"].toString();
    EXPECT_TRUE(cajas.contains(r["rutaResto"].toString() + QLatin1Char(',')))
        << cajas.toStdString();
    EXPECT_FALSE(QFileInfo::exists(archivoClave()));
    QDir().rmdir(r["rutaResto"].toString());
}

// Where the key is written in place (no hard link, no rename that does not replace), a sign-in
// that finds it short waits for its maker to write the rest; one that stays short is refused in
// words naming it, and is not replaced.
TEST_F(SecretosCarpeta, AKeyStillBeingWrittenIsWaitedForAndAShortOneRefused) {
    SOLO_MOTOR_EMBEBIDO("la clave de los secretos es un archivo de la carpeta de datos");
    const QString base = cn().fileFor(schema::kMasterDatabase);
    const QByteArray clave(32, 'k');
    QFile archivo(archivoClave());
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    ASSERT_EQ(archivo.write(clave.left(10)), 10);
    ASSERT_TRUE(archivo.flush());
    std::thread resto([&archivo, &clave] {
        ::usleep(300000);
        archivo.write(clave.mid(10));
        archivo.close();
    });
    const QString error = secrets::adoptFolderKey(datos, base);
    resto.join();
    ASSERT_EQ(error, QString()) << error.toStdString();
    const QString sellado = secrets::encryptStored(QStringLiteral("de la clave entera"));
    secrets::forgetSharedKeys();
    ASSERT_EQ(secrets::adoptFolderKey(datos, base), QString());
    EXPECT_EQ(secrets::decrypt(sellado), QStringLiteral("de la clave entera"));

    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(archivo.write(clave.left(10)), 10);
    archivo.close();
    secrets::forgetSharedKeys();
    const QString corta = secrets::adoptFolderKey(datos, base);
    EXPECT_TRUE(corta.contains(archivoClave())) << corta.toStdString();
    EXPECT_EQ(QFileInfo(archivoClave()).size(), 10) << "a short key is never replaced";
}

// What the sign-in's box and the seal say to do depends on why the key was refused: a key left
// short (a first sign-in cut inside its write) is mended by removing it, which lets the next
// sign-in make a new one, and never by access; a key this session cannot read, by access. Each
// says whom to ask. Removing the short key as told, the passwords are typed again and open for
// the other user.
TEST_F(SecretosCarpeta, TheWordsOfARefusedKeySayWhatMendsItAndWhomToAsk) {
    SOLO_MOTOR_EMBEBIDO("la clave de los secretos es un archivo de la carpeta de datos");
    const struct {
        const char* nombre;
        bool corta;
        QStringList dice;
        QStringList noDice;
    } casos[] = {
        {"left short",
         true,
         {"quite ese archivo", "el siguiente inicio de sesión crea una clave nueva",
          "las contraseñas guardadas con la anterior", "se vuelven a capturar",
          "quien administra la carpeta de datos"},
         {"acceso"}},
        {"cannot be read",
         false,
         {"quien administra la carpeta de datos que le dé acceso a ese archivo"},
         {"quite ese archivo"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(archivoClave());
        comoUsuario("a");
        entra(cn());
        ASSERT_EQ(guarda(cn(), primeros, false), QString());
        const QString clave = archivoClave();
        ASSERT_TRUE(QFile::remove(clave));
        if (c.corta) {
            QFile archivo(clave);
            ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
            ASSERT_EQ(archivo.write(QByteArray(10, 'k')), 10);
            archivo.close();
        } else {
            ASSERT_TRUE(QDir().mkdir(clave));
        }
        comoUsuario("b");
        const QStringList cajas = entra(cn());
        ASSERT_EQ(cajas.size(), 1) << cajas.join('\n').toStdString();
        const QString sello = lee(cn(), datos)["sello"].toString();
        for (const QString& texto : {cajas.front(), sello}) {
            EXPECT_TRUE(texto.contains(clave)) << texto.toStdString();
            for (const QString& parte : c.dice)
                EXPECT_TRUE(texto.contains(parte)) << parte.toStdString() << "\n"
                                                   << texto.toStdString();
            for (const QString& parte : c.noDice)
                EXPECT_FALSE(texto.contains(parte)) << parte.toStdString() << "\n"
                                                    << texto.toStdString();
        }
        if (!c.corta) {
            ASSERT_TRUE(QDir().rmdir(clave));
            continue;
        }
        // As told: the file removed, the next sign-in makes a key and the passwords are typed
        // again. Until then the series' box tells a value under the key that was removed, and
        // where to type it again, once.
        ASSERT_TRUE(QFile::remove(clave));
        comoUsuario("b");
        EXPECT_EQ(entra(cn()), QStringList());
        const QString serie = seal::MaterialQueNoAbre(cn(), datos, QStringLiteral("NOM"));
        for (const char* parte :
             {"una clave que esta carpeta de datos o este servidor ya no tiene",
              "una anterior que se quitó o se reemplazó",
              "Vuelva a capturar la contraseña de la serie en \"Sellos Digitales\""})
            EXPECT_TRUE(serie.contains(parte)) << parte << "\n" << serie.toStdString();
        EXPECT_FALSE(serie.contains("la clave de otra carpeta de datos")) << serie.toStdString();
        EXPECT_EQ(serie.count("capturar", Qt::CaseInsensitive), 1) << serie.toStdString();
        ASSERT_EQ(guarda(cn(), segundos, false), QString());
        comoUsuario("a");
        EXPECT_EQ(entra(cn()), QStringList());
        EXPECT_EQ(lee(cn(), datos), esperado(segundos));
    }
}

// Many first sign-ins at once, each in a process of its own: one key, which opens what each of
// them sealed; with hard links and without.
const bool kClaveARegistrado =
    test::registraTrabajoPropio("clave-de-carpeta", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        const QString datos = entrada["datos"].toString();
        secrets::setKeyFile(entrada["clavePropia"].toString());
        QFile listo(QDir(datos).filePath(QStringLiteral("listo.%1").arg(::getpid())));
        if (!listo.open(QIODevice::WriteOnly)) return QByteArray();
        listo.close();
        const QString ya = QDir(datos).filePath(QStringLiteral("ya"));
        for (int i = 0; i < 60000 && !QFileInfo::exists(ya); ++i) ::usleep(1000);
        const QString error = secrets::adoptFolderKey(datos, entrada["base"].toString());
        QJsonObject r{{"error", error}};
        if (error.isEmpty()) r["sellado"] = secrets::encryptStored(QStringLiteral("de cada uno"));
        return QJsonDocument(r).toJson();
    });

TEST_F(SecretosCarpeta, ManyFirstSignInsAtOnceLeaveOneKey) {
    SOLO_MOTOR_EMBEBIDO("la clave de los secretos es un archivo de la carpeta de datos");
    constexpr int kProcesos = 8;
    for (const SinEnlaces& c : kFormas) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(archivoClave());
        QFile::remove(QDir(datos).filePath(QStringLiteral("ya")));
        for (const QString& f : QDir(datos).entryList({QStringLiteral("listo.*")}))
            QFile::remove(QDir(datos).filePath(f));
        const QJsonObject pide{{"datos", datos},
                               {"base", cn().fileFor(schema::kMasterDatabase)},
                               {"clavePropia", ruta(QStringLiteral("hijo/secret.key"))}};
        std::vector<std::unique_ptr<QProcess>> procesos;
        for (int i = 0; i < kProcesos; ++i)
            procesos.push_back(test::arrancaProcesoPropio("clave-de-carpeta",
                                                          QJsonDocument(pide).toJson(), c.entorno));
        // All of them ready before any starts, so that they race.
        for (int i = 0; i < 60000; ++i) {
            if (QDir(datos).entryList({QStringLiteral("listo.*")}).size() == kProcesos) break;
            ::usleep(1000);
        }
        QFile ya(QDir(datos).filePath(QStringLiteral("ya")));
        ASSERT_TRUE(ya.open(QIODevice::WriteOnly));
        ya.close();
        std::vector<QJsonObject> salidas;
        for (auto& p : procesos) {
            ASSERT_TRUE(p->waitForFinished(120000));
            const auto salida = test::leeProcesoPropio(*p);
            ASSERT_TRUE(salida.has_value());
            salidas.push_back(QJsonDocument::fromJson(*salida).object());
        }
        comoUsuario("b");
        ASSERT_EQ(secrets::adoptFolderKey(datos, cn().fileFor(schema::kMasterDatabase)), QString());
        for (const QJsonObject& r : salidas) {
            EXPECT_EQ(r["error"].toString().toStdString(), "");
            EXPECT_EQ(secrets::decrypt(r["sellado"].toString()), QStringLiteral("de cada uno"));
        }
        EXPECT_EQ(QFileInfo(archivoClave()).size(), 32);
        EXPECT_EQ(QDir(datos).entryList({QStringLiteral("*.nueva")}), QStringList());
    }
}

// The same between two OS users of one group, each with a home of their own, on a folder an
// administrator opened to the group without the set-group-ID bit.
const bool kUsuarioRegistrado =
    test::registraTrabajoPropio("secretos-usuario", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        const QString datos = entrada["datos"].toString();
        platform::Settings::useFile(QDir::home().filePath(QStringLiteral("ajustes.ini")));
        db::Connection cn{QStringLiteral("usuario")};
        cn.setDataFolder(datos);
        if (!cn.open(schema::kMasterDatabase))
            return QByteArray("sin base: ") + cn.lastError().toUtf8();
        QJsonObject r;
        const auto secretos = [&](const char* nombre) {
            const QJsonObject s = entrada[nombre].toObject();
            return Secretos{s["clave"].toString(), s["correo"].toString(), s["pac"].toString(),
                            s["usuarioPac"].toString()};
        };
        if (entrada.contains("propia")) r["guarda"] = guarda(cn, secretos("propia"), true);
        if (entrada["entra"].toBool()) r["cajas"] = entra(cn).join('\n');
        if (entrada.contains("guarda")) r["guarda"] = guarda(cn, secretos("guarda"), false);
        if (entrada["lee"].toBool()) r["lee"] = lee(cn, datos);
        cn.close();
        return QJsonDocument(r).toJson();
    });

// The administrator's company: the databases the first user's, group-writable.
void empresaDeGrupo(const QString& datos) {
    db::Connection cn{QStringLiteral("administrador")};
    cn.setDataFolder(datos);
    ASSERT_TRUE(schema::CreaBaseDeDatos(cn).ok());
    ASSERT_TRUE(cn.open(schema::kMasterDatabase)) << cn.lastError().toStdString();
    schema::AgregaColumnas40(cn);
    preparaEmpresa(cn, datos);
    if (::testing::Test::HasFatalFailure()) return;
    cn.close();
    for (const QFileInfo& f : QDir(datos).entryInfoList(QDir::Files)) {
        const QByteArray n = QFile::encodeName(f.absoluteFilePath());
        ASSERT_EQ(::chown(n.constData(), test::kUsuarioA, test::kGrupoOficina), 0);
        ASSERT_EQ(::chmod(n.constData(), f.suffix() == "sqlite3" ? 0660 : 0640), 0);
    }
}

QJsonObject comoJson(const Secretos& s) {
    return {{"clave", s.clave}, {"correo", s.correo}, {"pac", s.pac}, {"usuarioPac", s.usuarioPac}};
}

TEST(SecretosCarpetaDeGrupo, TwoOsUsersOfOneGroupOpenTheCompanysSecrets) {
    SOLO_MOTOR_EMBEBIDO("la clave de los secretos es un archivo de la carpeta de datos");
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    for (const test::OtroUsuario* u : {&a, &b})
        if (const QString por = u->motivoParaOmitir(); !por.isEmpty())
            GTEST_SKIP() << por.toStdString();
    const test::CarpetaDeGrupo carpeta(test::kGrupoOficina);
    ASSERT_TRUE(carpeta.isValid()) << carpeta.error().toStdString();
    const QString datos = carpeta.path();
    empresaDeGrupo(datos);
    if (::testing::Test::HasFatalFailure()) return;
    const auto corre = [&](const test::OtroUsuario& u, QJsonObject pide) {
        pide["datos"] = datos;
        const auto salida = u.corre("secretos-usuario", QJsonDocument(pide).toJson());
        EXPECT_TRUE(salida.has_value());
        return salida ? QJsonDocument::fromJson(*salida).object() : QJsonObject();
    };
    const Secretos primeros{"12345678a", "correo-1", "pac-1", "usuario-pac-1"};
    const Secretos segundos{"12345678a", "correo-2", "pac-2", "usuario-pac-2"};

    // Stored by one, sealed with and read by the other; stored again by the other, read by the
    // first.
    EXPECT_EQ(corre(a, {{"entra", true}, {"guarda", comoJson(primeros)}})["guarda"], "");
    EXPECT_EQ(corre(b, {{"entra", true}, {"lee", true}})["lee"].toObject(), esperado(primeros));
    EXPECT_EQ(corre(b, {{"entra", true}, {"guarda", comoJson(segundos)}})["guarda"], "");
    EXPECT_EQ(corre(a, {{"entra", true}, {"lee", true}})["lee"].toObject(), esperado(segundos));

    // Under the first user's own key, as the earlier build stored it: the other reads it once
    // its owner has signed in.
    EXPECT_EQ(corre(a, {{"propia", comoJson(primeros)}})["guarda"], "");
    EXPECT_EQ(corre(b, {{"entra", true}, {"lee", true}})["lee"].toObject()["correo"], "<no abre>");
    corre(a, {{"entra", true}});
    EXPECT_EQ(corre(b, {{"entra", true}, {"lee", true}})["lee"].toObject(), esperado(primeros));

    // A key the other cannot read (left owner-only): refused in words naming it, nothing stored,
    // until its owner's sign-in opens it to the databases' group again.
    const QString clave = secrets::folderKeyFile(datos);
    ASSERT_EQ(::chmod(QFile::encodeName(clave).constData(), 0600), 0);
    const QJsonObject negado =
        corre(b, {{"entra", true}, {"lee", true}, {"guarda", comoJson(segundos)}});
    EXPECT_TRUE(negado["cajas"].toString().contains(clave))
        << negado["cajas"].toString().toStdString();
    EXPECT_TRUE(negado["cajas"].toString().contains(": Permiso denegado."))
        << negado["cajas"].toString().toStdString();
    EXPECT_TRUE(negado["guarda"].toString().contains(clave))
        << negado["guarda"].toString().toStdString();
    EXPECT_TRUE(negado["lee"].toObject()["sello"].toString().contains(clave));
    corre(a, {{"entra", true}});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(clave).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_gid, test::kGrupoOficina);
    EXPECT_EQ(corre(b, {{"entra", true}, {"lee", true}})["lee"].toObject(), esperado(primeros));
}

// One user's session kept open across the administrator's fix: signed in while the folder key
// is closed to it, then, once the test says so, the series' check, the values and a new one
// stored, without signing in again.
const bool kAccesoDadoRegistrado =
    test::registraTrabajoPropio("secretos-acceso-dado", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        const QString datos = entrada["datos"].toString();
        const QJsonObject s = entrada["guarda"].toObject();
        const Secretos nuevos{s["clave"].toString(), s["correo"].toString(), s["pac"].toString(),
                              s["usuarioPac"].toString()};
        platform::Settings::useFile(QDir::home().filePath(QStringLiteral("ajustes.ini")));
        db::Connection cn{QStringLiteral("usuario")};
        cn.setDataFolder(datos);
        if (!cn.open(schema::kMasterDatabase))
            return QByteArray("sin base: ") + cn.lastError().toUtf8();
        const QString serie = QStringLiteral("NOM");
        QJsonObject r;
        r["cajas"] = entra(cn).join('\n');
        r["serieAntes"] = seal::MaterialQueNoAbre(cn, datos, serie);
        r["guardaAntes"] = guarda(cn, nuevos, false);
        QFile listo(QDir(datos).filePath(QStringLiteral("listo")));
        if (!listo.open(QIODevice::WriteOnly)) return QByteArray();
        listo.close();
        const QString ya = QDir(datos).filePath(QStringLiteral("ya"));
        for (int i = 0; i < 60000 && !QFileInfo::exists(ya); ++i) ::usleep(1000);
        r["serie"] = seal::MaterialQueNoAbre(cn, datos, serie);
        r["lee"] = lee(cn, datos);
        r["guarda"] = guarda(cn, nuevos, false);
        cn.close();
        return QJsonDocument(r).toJson();
    });

// The README's fix of a key the group cannot read ("chmod g+r") reaches the other user's session
// already open: it checks the series, opens and seals with the stored values and stores one that
// the first user opens, while the key stays the first user's as it was.
TEST(SecretosCarpetaDeGrupo, TheAdministratorsFixReachesASessionAlreadyOpen) {
    SOLO_MOTOR_EMBEBIDO("la clave de los secretos es un archivo de la carpeta de datos");
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    for (const test::OtroUsuario* u : {&a, &b})
        if (const QString por = u->motivoParaOmitir(); !por.isEmpty())
            GTEST_SKIP() << por.toStdString();
    const test::CarpetaDeGrupo carpeta(test::kGrupoOficina);
    ASSERT_TRUE(carpeta.isValid()) << carpeta.error().toStdString();
    const QString datos = carpeta.path();
    empresaDeGrupo(datos);
    if (::testing::Test::HasFatalFailure()) return;
    const Secretos primeros{"12345678a", "correo-1", "pac-1", "usuario-pac-1"};
    const Secretos segundos{"12345678a", "correo-2", "pac-2", "usuario-pac-2"};
    const auto pide = [&datos](QJsonObject p) {
        p["datos"] = datos;
        return QJsonDocument(p).toJson();
    };
    const auto corre = [&pide](const test::OtroUsuario& u, const QJsonObject& p) {
        const auto salida = u.corre("secretos-usuario", pide(p));
        EXPECT_TRUE(salida.has_value());
        return salida ? QJsonDocument::fromJson(*salida).object() : QJsonObject();
    };
    EXPECT_EQ(corre(a, {{"entra", true}, {"guarda", comoJson(primeros)}})["guarda"], "");

    const QString clave = secrets::folderKeyFile(datos);
    const QByteArray nativa = QFile::encodeName(clave);
    struct stat antes {};
    ASSERT_EQ(::stat(nativa.constData(), &antes), 0);
    ASSERT_EQ(::chmod(nativa.constData(), (antes.st_mode & 07777) & ~S_IRGRP), 0);
    const auto sesion = b.arranca("secretos-acceso-dado", pide({{"guarda", comoJson(segundos)}}));
    const QString listo = QDir(datos).filePath(QStringLiteral("listo"));
    for (int i = 0;
         i < 60000 && !QFileInfo::exists(listo) && sesion->state() != QProcess::NotRunning; ++i)
        ::usleep(1000);
    ASSERT_TRUE(QFileInfo::exists(listo)) << sesion->readAllStandardError().toStdString();
    ASSERT_EQ(::chmod(nativa.constData(), antes.st_mode & 07777), 0);
    QFile ya(QDir(datos).filePath(QStringLiteral("ya")));
    ASSERT_TRUE(ya.open(QIODevice::WriteOnly));
    ya.close();
    ASSERT_TRUE(sesion->waitForFinished(120000));
    const auto salida = test::leeProcesoPropio(*sesion);
    ASSERT_TRUE(salida.has_value());
    const QJsonObject r = QJsonDocument::fromJson(*salida).object();

    // Refused at the sign-in and until the fix, in words naming the key.
    for (const char* paso : {"cajas", "serieAntes", "guardaAntes"})
        EXPECT_TRUE(r[paso].toString().contains(clave))
            << paso << ": " << r[paso].toString().toStdString();
    EXPECT_EQ(r["serie"].toString().toStdString(), "");
    EXPECT_EQ(r["lee"].toObject(), esperado(primeros));
    EXPECT_EQ(r["guarda"].toString().toStdString(), "");
    struct stat despues {};
    ASSERT_EQ(::stat(nativa.constData(), &despues), 0);
    EXPECT_EQ(despues.st_uid, test::kUsuarioA);
    EXPECT_EQ(despues.st_mode & 07777, antes.st_mode & 07777);
    EXPECT_EQ(despues.st_size, 32);
    EXPECT_EQ(corre(a, {{"entra", true}, {"lee", true}})["lee"].toObject(), esperado(segundos));
}

}  // namespace
