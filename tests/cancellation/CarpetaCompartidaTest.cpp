// The administrator's steps of the README, run as written on a data folder its first user has
// already used: afterwards another user of the office's group signs in, seals, stamps, cancels
// and backs up there, and the first user's own key stays its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "CancelacionPrueba.h"
#include "cancellation/EnvioSolicitud.h"
#include "maintenance/Respaldo.h"
#include "payroll/GeneraArchivoXML40.h"
#include "payroll/SatTools.h"
#include "platform/CollectingPrompt.h"
#include "platform/Settings.h"
#include "platform/TlsTrust.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "seal/ClaveLlave.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/DirectorioPacs.h"
#include "stamping/Mod_MultiPac.h"
#include "support/EnlacePlantado.h"
#include "support/MotorPrueba.h"
#include "support/OtroUsuario.h"
#include "support/ProcesoPropio.h"
#include "support/QuienDonde.h"

namespace {

namespace db = platform::db;
using namespace pruebacancelacion;

const QString kDfactureUsuario = QStringLiteral("REVENDEDOR1");
const QString kDfacturePassword = QStringLiteral("Secreta'1&<");

// The commands of the README's block marked for the shared data folder; empty when there is none.
QString pasosDelReadme() {
    QFile f(QStringLiteral(VELSARIO_TEST_DATA_DIR "/../../README.md"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString texto = QString::fromUtf8(f.readAll());
    const QRegularExpression bloque(
        QStringLiteral("<!-- shared-data-folder-steps -->\\s*\\n```sh\\n(.*?)\\n```"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto hallado = bloque.match(texto);
    return hallado.hasMatch() ? hallado.captured(1) : QString();
}

QString entreComillas(const QString& ruta) { return u'\'' + ruta + u'\''; }

struct Estado {
    mode_t modo = 07777;
    gid_t grupo = 0;
};

Estado estadoDe(const QString& ruta) {
    struct stat st {};
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0) return {};
    return {st.st_mode & 07777, st.st_gid};
}

// One user's turn at the program on the data folder: its own settings (the PAC's account under its
// own key), the sign-in, the series' password saved in "Sellos Digitales" when asked, the receipt
// sealed, stamped and cancelled, and the company backed up. What each step said.
const bool kTurnoRegistrado =
    test::registraTrabajoPropio("carpeta-compartida-turno", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        const QString datos = entrada["datos"].toString();
        const long long folio = entrada["folio"].toInteger();
        QJsonObject r;
        r["porOmision"] = db::Connection::defaultDataFolder();
        platform::Settings::useFile(QDir::home().filePath(QStringLiteral("ajustes.ini")));
        platform::tls::setExtraCaFile(entrada["ca"].toString());
        const auto ajuste = [](const QString& clave, const QString& valor) {
            platform::Settings::setValue(stamping::kSeccionAjustes, clave, valor);
        };
        ajuste(stamping::kAjusteDirectorio, QStringLiteral("https://directorio.invalid"));
        ajuste(QStringLiteral("RedTiempoTotal"), QStringLiteral("30"));
        ajuste(QStringLiteral("CancelacionIntentos"), QStringLiteral("2"));
        ajuste(QStringLiteral("SatConsultaDireccion"), entrada["sat"].toString());
        ajuste(stamping::kAjusteDfactureEspacio, QStringLiteral("http://tempuri.org/"));
        ajuste(stamping::kAjusteDfactureUsuario, kDfactureUsuario);
        if (!stamping::GuardaAjusteSecreto(stamping::kAjusteDfacturePassword, kDfacturePassword))
            r["ajustes"] = QStringLiteral("no se guardó la contraseña de DFACTURE");
        auto& sesion = shell::session();
        sesion.sRFCRegistrado = QStringLiteral("EKU9003173C9");
        sesion.sUsuario = entrada["usuario"].toString();
        sesion.sNombrePc = entrada["equipo"].toString();
        db::Connection& cn = sesion.cnBaseDatos;
        cn.setDataFolder(datos);
        if (!cn.open(schema::kMasterDatabase)) {
            r["cajas"] = QStringLiteral("sin base: ") + cn.lastError();
            return QJsonDocument(r).toJson();
        }

        platform::CollectingPrompt cajas;
        platform::installPrompt(&cajas);
        schema::ActualizaBaseDatosEmpresa(cn, {});
        platform::installPrompt(nullptr);
        QStringList textos;
        for (const auto& c : cajas.take()) textos << c.text;
        r["cajas"] = textos.join(u'\n');
        if (entrada["guardaClave"].toBool() &&
            !cn.exec(QStringLiteral("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = 'NOM'"),
                     {seal::GuardaClaveLlave(nominaprueba::kPassword)}))
            r["cajas"] = cn.lastError();

        const QString serie = QStringLiteral("NOM");
        seal::Resultado sello = seal::GeneraCadenaOriginal40(cn, serie, folio, test::kAutoria);
        if (sello.ok) sello = seal::GeneraSello(cn, datos, serie, folio);
        r["sello"] = sello.ok ? QStringLiteral("ok") : sello.mensaje;

        ajuste(stamping::kAjusteDfactureDireccion, entrada["timbrado"].toString());
        stamping::ResultadoTimbrado timbrado;
        const auto escrito = payroll::GeneraArchivoXML40(
            cn, datos, serie, folio, {},
            stamping::Timbrador(cn, serie, folio, {sesion.sRFCRegistrado, sesion.sNombrePc, {}}),
            &timbrado);
        r["timbre"] = escrito.ok && timbrado.timbrado() ? QStringLiteral("ok")
                                                        : escrito.mensaje + timbrado.mensaje;

        ajuste(stamping::kAjusteDfactureDireccion, entrada["cancelacion"].toString());
        cancellation::DatosSolicitud d;
        d.sucursal = nominaprueba::kSucursal;
        d.serie = serie;
        d.folio = folio;
        d.motivo = QStringLiteral("02");
        d.quien = sesion.sUsuario;
        d.donde = sesion.sNombrePc;
        d.cuando = QDateTime::currentDateTime();
        {
            db::Cursor c = cn.query(
                QStringLiteral("SELECT N.RFC, N.TOTAL, D.UUID FROM NOMINAS N JOIN DATOSELECTRONICA "
                               "D ON D.SERIE = N.SERIE AND D.FOLIO = N.FOLIO WHERE N.SERIE = ? AND "
                               "N.FOLIO = ?"),
                {serie, folio});
            if (c.next()) {
                d.rfcReceptor = c.text(0);
                d.total = c.text(1);
                d.uuid = c.text(2);
            }
        }
        const auto envio = cancellation::EnviaSolicitud(cn, d, QStringLiteral("NOMINAS"), {}, {});
        r["cancela"] = envio.estado == cancellation::EnvioSolicitud::Estado::Enviada &&
                               envio.resultado.cancelada
                           ? QStringLiteral("ok")
                           : envio.texto + envio.resultado.texto;

        const maintenance::Resultado respaldo =
            maintenance::CreaRespaldo(cn, schema::kMasterDatabase);
        r["respaldo"] = respaldo.ok ? QStringLiteral("ok") : respaldo.error;
        cn.close();
        return QJsonDocument(r).toJson();
    });

// Links a user of the group puts in the folders: each pair of the input, a link at the first name
// to the second. Answers the names it could not make.
const bool kEnlacesRegistrado =
    test::registraTrabajoPropio("planta-enlaces", [](const QByteArray& e) {
        QStringList fallidos;
        for (const QJsonValue& par : QJsonDocument::fromJson(e).array()) {
            const QFileInfo destino(par[1].toString());
            const test::EnlacePlantado enlace(destino.path(), destino.fileName(), false);
            if (!QDir().mkpath(QFileInfo(par[0].toString()).path()) ||
                !enlace.planta(par[0].toString()))
                fallidos << par[0].toString();
        }
        return fallidos.join(u'\n').toUtf8();
    });

class CarpetaCompartida : public BaseCancelacion {};

// The first user's data folder is its default one, where its own key lives too, with the series'
// output folder elsewhere. It signed in, saved the series' password, sealed, stamped, cancelled
// and backed up there, each file made owner-only. The administrator then runs the README's
// commands; the second user does it all with no box, and the first user's key stays its own.
TEST_F(CarpetaCompartida, TheReadmesStepsOpenAUsedFolderToAnotherUserOfTheGroup) {
    SOLO_MOTOR_EMBEBIDO("la carpeta de datos guarda las bases");
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    for (const test::OtroUsuario* u : {&a, &b})
        if (const QString motivo = u->motivoParaOmitir(); !motivo.isEmpty())
            GTEST_SKIP() << motivo.toStdString();
    const QString pasos = pasosDelReadme();
    ASSERT_FALSE(pasos.isEmpty()) << "README.md has no block marked shared-data-folder-steps";

    // The PAC's stamping and cancellation services, and the SAT's status.
    pruebapac::ServidorPac timbrado(
        QStringLiteral("DFACTURE"),
        {{"soapAction", "http://tempuri.org/IWSTimbradoSOAP/TimbrarCFDI33"},
         {"espacio", "http://tempuri.org/"},
         {"usuario", kDfactureUsuario},
         {"password", kDfacturePassword}},
        QJsonArray{QJsonObject{{"tipo", "100"}}}, pruebapac::carpetaCa());
    const auto cancelacion = servicios(
        {{"dfacture", QJsonObject{{"espacio", "http://tempuri.org/"},
                                  {"usuario", kDfactureUsuario},
                                  {"password", kDfacturePassword},
                                  {"rfcEmisor", "EKU9003173C9"},
                                  {"certificado", satprueba::rutaCsd("EKU9003173C9.cer")},
                                  {"llave", satprueba::rutaCsd("EKU9003173C9.key")},
                                  {"password_llave", nominaprueba::kPassword}}},
         {"guion",
          QJsonObject{
              {"CancelarCFDI", QJsonArray{QJsonObject{{"codigo", "201"}}}},
              {"AcuseCancelacion", QJsonArray{QJsonObject{}}},
              {"Consulta", QJsonArray{QJsonObject{
                               {"CodigoEstatus", "S - Comprobante obtenido satisfactoriamente."},
                               {"Estado", "Cancelado"},
                               {"EstatusCancelacion", "Cancelado sin aceptación"}}}}}}});

    // Beside the users' homes: the series' output folder and the CA they trust.
    QTemporaryDir lugar;
    ASSERT_TRUE(lugar.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(lugar.path()).constData(), 0711), 0);
    const QString ca = lugar.filePath(QStringLiteral("ca.pem"));
    ASSERT_TRUE(QFile::copy(pruebapac::carpetaCa() + QStringLiteral("/ca.pem"), ca));
    ASSERT_EQ(::chmod(QFile::encodeName(ca).constData(), 0644), 0);
    const QString salidaOficina = lugar.filePath(QStringLiteral("salida"));

    // The company with two receipts, DFACTURE active, its series' password not saved yet.
    for (const long long folio : {1, 2}) guarda(nominaprueba::reciboRico("NOM", folio));
    activa({QStringLiteral("DFACTURE")});
    ejecuta("UPDATE CLAFIEL SET RUTA = ?, CLAVE = '' WHERE SERIE = 'NOM'", {salidaOficina});
    db.close();
    shell::session().cnBaseDatos.close();

    // The first user's default data folder, its files as its program makes them: its own and
    // owner-only.
    const QString local = QDir(a.home()).filePath(QStringLiteral(".local/share"));
    const QString carpeta = QDir(local).filePath(QStringLiteral("TOLVEX-TEST/VELSARIO-TEST"));
    const auto suyo = [&](const QString& ruta, mode_t bits) {
        const QByteArray n = QFile::encodeName(ruta);
        return ::chown(n.constData(), test::kUsuarioA, test::kUsuarioA) == 0 &&
               ::chmod(n.constData(), bits) == 0;
    };
    ASSERT_TRUE(QDir().mkpath(carpeta) && QDir().mkpath(salidaOficina));
    ASSERT_TRUE(suyo(QFileInfo(carpeta).absolutePath(), 0700) && suyo(carpeta, 0700) &&
                suyo(salidaOficina, 0700));
    for (const QString& archivo :
         {QStringLiteral("CFDIKESTA.sqlite3"), QStringLiteral("EKU9003173C9.cer"),
          QStringLiteral("EKU9003173C9.key")}) {
        const QString destino = QDir(carpeta).filePath(archivo);
        ASSERT_TRUE(QFile::copy(QDir(datos).filePath(archivo), destino)) << archivo.toStdString();
        ASSERT_TRUE(suyo(destino, 0600));
    }

    (void)kTurnoRegistrado;
    const auto turno = [&](const test::OtroUsuario& u, const char* nombre, long long folio) {
        QJsonObject pide{
            {"datos", carpeta},
            {"folio", folio},
            {"usuario", nombre},
            {"equipo", QStringLiteral("EQUIPO-%1").arg(QLatin1String(nombre))},
            {"guardaClave", &u == &a},
            {"ca", ca},
            {"timbrado", timbrado.direccion(QStringLiteral("/WSTimbradoSOAP.svc"))},
            {"cancelacion", cancelacion->direccion(QStringLiteral("/WSTimbradoSOAP.svc"))},
            {"sat", cancelacion->direccion(QStringLiteral("/ConsultaCFDIService.svc?wsdl"))}};
        const auto salida = u.corre("carpeta-compartida-turno", QJsonDocument(pide).toJson());
        EXPECT_TRUE(salida.has_value()) << nombre;
        return salida ? QJsonDocument::fromJson(*salida).object() : QJsonObject();
    };
    const QJsonObject todoBien{
        {"cajas", ""}, {"sello", "ok"}, {"timbre", "ok"}, {"cancela", "ok"}, {"respaldo", "ok"}};

    QJsonObject primero = turno(a, "PRIMERO", 1);
    EXPECT_EQ(primero.take(QStringLiteral("porOmision")).toString(), carpeta);
    EXPECT_EQ(primero, todoBien) << QJsonDocument(primero).toJson().toStdString();
    const QString propia = QDir(carpeta).filePath(QStringLiteral("secret.key"));
    const Estado antes = estadoDe(propia);
    ASSERT_EQ(antes.modo, 0600u) << "the first user's own key lives in its data folder";

    // Links the first user put in the data folder, in a folder inside it and in the output folder
    // before the administrator comes: to a root-owned 0640 file outside (as a shadow file is), to
    // a folder outside, and to nothing. The administrator's commands follow none of them.
    (void)kEnlacesRegistrado;
    const test::EnlacePlantado sombra(lugar.path(), QStringLiteral("sombra"), true, 0);
    ASSERT_EQ(::chmod(QFile::encodeName(sombra.destino()).constData(), 0640), 0);
    const QString sombraAntes = sombra.estado();
    const QString ajena = lugar.filePath(QStringLiteral("ajena"));
    ASSERT_TRUE(QDir().mkdir(ajena));
    ASSERT_EQ(::chmod(QFile::encodeName(ajena).constData(), 0750), 0);
    const Estado carpetaAjena = estadoDe(ajena);
    const test::EnlacePlantado roto(lugar.path(), QStringLiteral("no-esta"), false);
    const QString imagenes = QDir(carpeta).filePath(QStringLiteral("imagenes"));
    QJsonArray enlaces;
    QStringList plantados;
    for (const QString& donde : {carpeta, imagenes, salidaOficina})
        for (const auto& [nombre, destino] :
             {std::pair{QStringLiteral("enlace-sombra"), sombra.destino()},
              std::pair{QStringLiteral("enlace-carpeta"), ajena},
              std::pair{QStringLiteral("enlace-roto"), roto.destino()}}) {
            plantados << QDir(donde).filePath(nombre);
            enlaces.append(QJsonArray{plantados.last(), destino});
        }
    const auto noPlantados = a.corre("planta-enlaces", QJsonDocument(enlaces).toJson());
    ASSERT_TRUE(noPlantados.has_value());
    ASSERT_TRUE(noPlantados->isEmpty()) << noPlantados->toStdString();
    for (const QString& enlace : plantados)
        ASSERT_EQ(test::entrada(enlace), QStringLiteral("enlace")) << enlace.toStdString();

    // The README's way to the folder inside a home, then its commands for the group.
    for (const QString& paso : {a.home(), QDir(a.home()).filePath(QStringLiteral(".local")), local,
                                QFileInfo(carpeta).absolutePath()})
        ASSERT_EQ(::chmod(QFile::encodeName(paso).constData(), estadoDe(paso).modo | 0001), 0);
    QString comandos = pasos;
    comandos.replace(QRegularExpression(QStringLiteral("\\boffice\\b")),
                     QString::number(test::kGrupoOficina));
    comandos.replace(QRegularExpression(QStringLiteral("\\bDIR\\b")), entreComillas(carpeta));
    comandos.replace(QRegularExpression(QStringLiteral("\\bOUTPUT\\b")),
                     entreComillas(salidaOficina));
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-e"), QStringLiteral("-c"), comandos});
    ASSERT_TRUE(sh.waitForFinished(60000));
    EXPECT_EQ(sh.exitCode(), 0) << comandos.toStdString() << '\n'
                                << sh.readAllStandardError().toStdString();

    // What the links point at is as it was; the links themselves, the folders and the files are
    // the group's.
    EXPECT_EQ(sombra.estado(), sombraAntes);
    const Estado sombraDespues = estadoDe(sombra.destino());
    EXPECT_EQ(sombraDespues.modo, 0640u);
    EXPECT_EQ(sombraDespues.grupo, 0u);
    const Estado ajenaDespues = estadoDe(ajena);
    EXPECT_EQ(ajenaDespues.modo, carpetaAjena.modo);
    EXPECT_EQ(ajenaDespues.grupo, carpetaAjena.grupo);
    EXPECT_EQ(roto.estado(), QStringLiteral("no existe"));
    for (const QString& enlace : plantados) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(enlace).constData(), &st), 0) << enlace.toStdString();
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << enlace.toStdString();
        EXPECT_EQ(st.st_gid, test::kGrupoOficina) << enlace.toStdString();
    }
    for (const QString& c : {carpeta, imagenes, salidaOficina}) {
        const Estado e = estadoDe(c);
        EXPECT_EQ(e.modo, 02770u) << c.toStdString();
        EXPECT_EQ(e.grupo, test::kGrupoOficina) << c.toStdString();
    }
    for (const QString& f : {QDir(carpeta).filePath(QStringLiteral("CFDIKESTA.sqlite3")),
                             QDir(carpeta).filePath(QStringLiteral("EKU9003173C9.key"))}) {
        const Estado e = estadoDe(f);
        EXPECT_EQ(e.modo, 0660u) << f.toStdString();
        EXPECT_EQ(e.grupo, test::kGrupoOficina) << f.toStdString();
    }

    QJsonObject segundo = turno(b, "SEGUNDO", 2);
    segundo.remove(QStringLiteral("porOmision"));
    EXPECT_EQ(segundo, todoBien) << QJsonDocument(segundo).toJson().toStdString();
    const Estado despues = estadoDe(propia);
    EXPECT_EQ(despues.modo, 0600u);
    EXPECT_EQ(despues.grupo, antes.grupo) << "the first user's own key is left as it was";
    for (const auto* servicio : {&timbrado, cancelacion.get()})
        for (const auto& p : servicio->peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    EXPECT_EQ(timbrado.emitidos(), 2);
}

}  // namespace
