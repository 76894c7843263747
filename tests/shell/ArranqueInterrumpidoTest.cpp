// Starts that were killed half-way, and starts that cannot get a connection: the next start
// finds whole databases, and a start that must end says why first.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cerrno>
#include <cstring>

#include "ConexionPrueba.h"
#include "ProcesoHijo.h"
#include "schema/CreaBaseDeDatos.h"
#include "shell/AltaContribuyente.h"
#include "shell/ConfiguraConexionInicial.h"
#include "shell/InicioSesion.h"
#include "shell/forms/frmAltaAteb.h"
#include "support/MotorPrueba.h"
#include "support/ProcesoPropio.h"
#include "support/ScriptedPrompt.h"

namespace {

using conexionprueba::kAcme;
using ModValidaAltaAteb::ResultadoConexion;

const QString kCierre =
    QStringLiteral("No hay conección con la Base de Datos TOLVEX, intente nuevamente.");

shell::DatosAltaContribuyente empresa(const QString& clave) {
    return {clave + "010101AB1", "EMPRESA " + clave, "CALLE",      "1",      "",      "CENTRO",
            "MONTERREY",         "MONTERREY",        "NUEVO LEON", "MEXICO", "64000", "a@b.com.mx"};
}

class ArranqueInterrumpido : public conexionprueba::ConexionPrueba {
protected:
    // One start as the program makes it: the stored settings, or the dialog, which is expected
    // when `dialogo` says so, accepted with ACME.
    ResultadoConexion arranca(test::ScriptedPrompt& prompt, bool dialogo) {
        reiniciaSesion();
        shell::session().sCarpetaDatosLocal = datos;
        if (dialogo)
            prompt.onModal([](QWidget* w) {
                conexionprueba::llena(w, kAcme);
                return conexionprueba::clic(w, "lblAceptar");
            });
        return ModValidaAltaAteb::ConfiguraConexionInicial(&frmAltaAteb::crea);
    }
    // A start that goes on with nothing to tell.
    void arrancaBien(bool dialogo) {
        test::ScriptedPrompt prompt;
        ASSERT_EQ(arranca(prompt, dialogo), ResultadoConexion::Continua);
        EXPECT_EQ(prompt.messages(), QStringList{});
    }
    int tablasMaestra() {
        const int n = int(abre().tables().size());
        lector.close();
        return n;
    }
    QStringList sobrantes() { return QDir(datos).entryList({"*.creating*"}, QDir::Files); }
    // Registers a company as the new-company window does; the orphans it was told of.
    QStringList registra(const QString& clave) {
        QString error;
        QStringList huerfanas;
        const auto numero = shell::RegistraContribuyente(empresa(clave), &error, &huerfanas);
        EXPECT_TRUE(numero.has_value()) << error.toStdString();
        return huerfanas;
    }
    // Where `pasos` kills land: spread over the measured length of the work, and a little past.
    static std::vector<std::chrono::microseconds> momentos(qint64 nanos, int pasos) {
        std::vector<std::chrono::microseconds> m;
        for (int i = 0; i < pasos; ++i)
            m.emplace_back(nanos / 1000 * (2 * i + 1) * 6 / (10 * pasos));
        return m;
    }
};

TEST_F(ArranqueInterrumpido, AKillWhileTheMasterIsCreatedLeavesTheNextStartWhole) {
    // How long a creation takes here.
    QElapsedTimer reloj;
    {
        platform::db::Connection cn{"medida"};
        cn.setDataFolder(dir.filePath("medida"));
        reloj.start();
        ASSERT_TRUE(schema::CreaBaseDeDatos(cn).ok());
    }
    const qint64 duracion = reloj.nsecsElapsed();

    int muertos = 0;
    int n = 0;
    for (const auto espera : momentos(duracion, 14)) {
        SCOPED_TRACE(espera.count());
        datos = dir.filePath(QStringLiteral("inicio%1/datos").arg(++n));
        platform::Settings::useFile(dir.filePath(QStringLiteral("inicio%1/ajustes.ini").arg(n)));
        const QString carpeta = datos;
        muertos += procesohijo::mataTras(
            [carpeta] {
                platform::db::Connection cn{"hijo"};
                cn.setDataFolder(carpeta);
                schema::CreaBaseDeDatos(cn);
            },
            espera);

        arrancaBien(true);
        shell::session().cnBaseDatos.close();
        EXPECT_EQ(tablasMaestra(), 48);
        EXPECT_EQ(shell::EmpresasDisponibles(), QStringList{"ACME SA"});
        EXPECT_EQ(registra("NUE"), QStringList{});
        EXPECT_EQ(shell::EmpresasDisponibles(), (QStringList{"ACME SA", "EMPRESA NUE"}));
        EXPECT_EQ(sobrantes(), QStringList{});
    }
    EXPECT_GT(muertos, 0) << "no kill came before the creation ended";
}

TEST_F(ArranqueInterrumpido, AKillWhileACompanyIsCreatedNeverBlocksTheNextOne) {
    arrancaBien(true);
    QElapsedTimer reloj;
    reloj.start();
    registra("BAS");
    const qint64 duracion = reloj.nsecsElapsed();
    QStringList lista = {"ACME SA", "EMPRESA BAS"};
    ASSERT_EQ(shell::EmpresasDisponibles(), lista);

    int n = 0;
    int muertos = 0;
    QStringList huerfanasVistas;
    for (const auto espera : momentos(duracion, 14)) {
        SCOPED_TRACE(espera.count());
        const QString matada = QStringLiteral("K%1").arg(++n, 2, 10, QLatin1Char('0'));
        muertos += procesohijo::mataTras(
            [matada] { shell::RegistraContribuyente(empresa(matada)); }, espera);

        arrancaBien(false);
        const QStringList tras = shell::EmpresasDisponibles();
        if (tras.size() > lista.size()) lista << "EMPRESA " + matada;
        EXPECT_EQ(tras, lista) << "as before, or with the new company";
        huerfanasVistas << registra(QStringLiteral("R%1").arg(n, 2, 10, QLatin1Char('0')));
        lista << QStringLiteral("EMPRESA R%1").arg(n, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(shell::EmpresasDisponibles(), lista);
        EXPECT_EQ(sobrantes(), QStringList{});
    }
    EXPECT_GT(muertos, 0) << "no kill came before the registration ended";
    // An orphan is named each time and never taken over.
    for (const QString& huerfana : huerfanasVistas)
        EXPECT_TRUE(existeBase(huerfana)) << huerfana.toStdString();
}

// A start made in a process of its own, under the limit the input names; what it showed and
// whether it ended the program.
const bool kArranqueRegistrado = test::registraTrabajoPropio("arranque", [](const QByteArray& e) {
    const QJsonObject entrada = QJsonDocument::fromJson(e).object();
    const QString limite = entrada["limite"].toString();
    if (limite == "tamano") {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit tope{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &tope);
    }
    // Root writes anywhere: the start is made as an ordinary user.
    if (limite == "usuario" && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return QByteArray();
    platform::Settings::useFile(entrada["ajustes"].toString());
    auto& s = shell::session();
    s.sCarpetaDatosLocal = entrada["datos"].toString();
    test::ScriptedPrompt prompt;
    // How many messages were shown before the dialog.
    int antes = -1;
    if (entrada["antes"].toBool()) prompt.answer(platform::Answer::Ok);
    prompt.onModal([&](QWidget* w) {
        if (antes < 0) antes = int(prompt.messages().size());
        conexionprueba::llena(w, kAcme);
        return conexionprueba::clic(w, "lblAceptar");
    });
    if (entrada["falla"].toBool()) prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    QJsonObject r;
    r["termina"] = ModValidaAltaAteb::ConfiguraConexionInicial(&frmAltaAteb::crea) ==
                   ResultadoConexion::TerminaPrograma;
    r["mensajes"] = QJsonArray::fromStringList(prompt.messages());
    r["antesDelDialogo"] = antes;
    s.cnBaseDatos.close();
    return QJsonDocument(r).toJson();
});

TEST_F(ArranqueInterrumpido, AStartThatCannotConnectSaysWhyBeforeItEnds) {
    // Stand for the case's master database file and data folder in the causes expected.
    const QString kArchivo = QStringLiteral("@archivo"), kCarpeta = QStringLiteral("@carpeta");
    const auto primerInicio = [this] {
        arrancaBien(true);
        shell::session().cnBaseDatos.close();
    };
    struct Caso {
        const char* nombre;
        std::function<void()> prepara;
        const char* limite;     // what the start in its own process is held to
        QStringList causa;      // what the first message holds; empty: the start goes on
        bool archivos = false;  // about the embedded engine's own files
        bool antes = false;  // told before the dialog: nothing goes on there until it is acted on
    };
    const Caso casos[] = {
        {"damaged master database",
         [&] {
             primerInicio();
             QFile f(maestra());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(16384, 'x'));
         },
         "",
         {kArchivo, kCarpeta, "file is not a database"},
         true},
        {"truncated master database",
         [&] {
             primerInicio();
             QFile f(maestra());
             ASSERT_TRUE(f.resize(f.size() / 2));
         },
         "",
         {kArchivo, kCarpeta, "malformed"},
         true},
        {"full disk at the first start", [] {}, "tamano", {kArchivo, kCarpeta, "disk"}, true},
        {"read-only data folder",
         [this] {
             ASSERT_TRUE(QDir().mkpath(datos));
             for (const QString& d : {dir.path(), datos})
                 QFile::setPermissions(d, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
         },
         "usuario",
         {kCarpeta, QString::fromLocal8Bit(std::strerror(EACCES))}},
        {"a link leading nowhere at the master's name",
         [this] {
             ASSERT_TRUE(QDir().mkpath(datos));
             ASSERT_EQ(::symlink("/nada/aqui", QFile::encodeName(maestra()).constData()), 0);
         },
         "",
         {kArchivo, "enlace simbólico", "quitarlo"},
         true,
         true},
        {"master without tables left by an older crash",
         [this] {
             platform::db::Connection cn{"vacia"};
             cn.setDataFolder(datos);
             ASSERT_TRUE(cn.createDatabase(schema::kMasterDatabase));
         },
         "",
         {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The server keeps its databases in files of its own, out of the start's reach.
        if (caso.archivos && test::enServidor()) continue;
        const QString raiz = dir.filePath(QString::fromLatin1(caso.nombre).replace(' ', '_'));
        datos = raiz + "/datos";
        platform::Settings::useFile(raiz + "/ajustes.ini");
        ASSERT_TRUE(QDir().mkpath(raiz));
        caso.prepara();
        platform::Settings::sync();
        shell::session().cnBaseDatos.close();
        const auto foto = [&] {
            QStringList f;
            for (const QString& a : QDir(datos).entryList(QDir::Files))
                f << a + ":" + huella(QDir(datos).filePath(a)).toHex();
            return f << huella(raiz + "/ajustes.ini").toHex();
        };
        const QStringList antes = foto();

        QJsonObject entrada;
        entrada["datos"] = datos;
        entrada["ajustes"] = raiz + "/ajustes.ini";
        entrada["limite"] = caso.limite;
        entrada["falla"] = !caso.causa.isEmpty();
        entrada["antes"] = caso.antes;
        const auto salida = test::correEnProcesoPropio("arranque", QJsonDocument(entrada).toJson());
        for (const QString& d : {dir.path(), datos})
            QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(salida.has_value());
        const QJsonObject r = QJsonDocument::fromJson(*salida).object();
        QStringList mensajes;
        for (const auto& m : r["mensajes"].toArray()) mensajes << m.toString();

        if (caso.causa.isEmpty()) {
            EXPECT_FALSE(r["termina"].toBool());
            EXPECT_EQ(mensajes, QStringList{});
            EXPECT_EQ(tablasMaestra(), 48) << "completed";
            continue;
        }
        EXPECT_TRUE(r["termina"].toBool());
        // Told before the dialog, the cause comes again with the connection's own at its close.
        ASSERT_EQ(mensajes.size(), caso.antes ? 3 : 2) << mensajes.join("\n|").toStdString();
        EXPECT_EQ(r["antesDelDialogo"].toInt(), caso.antes ? 1 : 0)
            << "told before the dialog only what holds the folder until someone acts there";
        for (QString parte : caso.causa) {
            if (parte == kArchivo) parte = maestra();
            if (parte == kCarpeta) parte = datos;
            EXPECT_TRUE(mensajes[0].contains(parte, Qt::CaseInsensitive))
                << parte.toStdString() << " in: " << mensajes[0].toStdString();
        }
        EXPECT_EQ(mensajes.back(), kCierre);
        EXPECT_EQ(foto(), antes) << "nothing is written meanwhile";
    }
}

// A start in a process of its own on a data folder whose file system refuses hard links and the
// rename that does not replace (exFAT through FUSE, vfat, some shares), then the registration of
// the company the input names, if any; what each said. The process is killed where the test
// has a creation cut short.
const bool kSinEnlacesRegistrado =
    test::registraTrabajoPropio("arranque-y-alta", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        platform::Settings::useFile(entrada["ajustes"].toString());
        auto& s = shell::session();
        s.sCarpetaDatosLocal = entrada["datos"].toString();
        test::ScriptedPrompt prompt;
        prompt.onModal([](QWidget* w) {
            conexionprueba::llena(w, kAcme);
            return conexionprueba::clic(w, "lblAceptar");
        });
        QJsonObject r;
        r["termina"] = ModValidaAltaAteb::ConfiguraConexionInicial(&frmAltaAteb::crea) ==
                       ResultadoConexion::TerminaPrograma;
        r["mensajes"] = QJsonArray::fromStringList(prompt.messages());
        if (const QString clave = entrada["alta"].toString();
            !clave.isEmpty() && !r["termina"].toBool()) {
            QString error;
            QStringList huerfanas;
            r["numero"] =
                shell::RegistraContribuyente(empresa(clave), &error, &huerfanas).value_or(-1);
            r["error"] = error;
            r["huerfanas"] = QJsonArray::fromStringList(huerfanas);
        }
        r["empresas"] = QJsonArray::fromStringList(shell::EmpresasDisponibles());
        s.cnBaseDatos.close();
        return QJsonDocument(r).toJson();
    });

class SinEnlaces : public ArranqueInterrumpido {
protected:
    // Runs "arranque-y-alta" where hard links and the rename that does not replace are refused in
    // the data folder, cut at `corte` when it names a moment; its output, or nullopt when it did
    // not end by itself.
    std::optional<QJsonObject> corre(const QString& alta = {}, const QString& corte = {}) {
        QMap<QString, QString> entorno{{"LD_PRELOAD", VELSARIO_TEST_SIN_ENLACES},
                                       {"VELSARIO_TEST_SIN_RENOMBRE_EXCLUSIVO", "1"},
                                       {"VELSARIO_TEST_SIN_ENLACES_EN", datos}};
        if (!corte.isEmpty()) entorno["VELSARIO_CORTE_CREACION"] = corte;
        const QJsonObject entrada{{"datos", datos}, {"ajustes", ajustes}, {"alta", alta}};
        const auto p =
            test::arrancaProcesoPropio("arranque-y-alta", QJsonDocument(entrada).toJson(), entorno);
        EXPECT_TRUE(p->waitForFinished(120000));
        if (p->exitStatus() != QProcess::NormalExit) return std::nullopt;
        const auto salida = test::leeProcesoPropio(*p);
        EXPECT_TRUE(salida.has_value());
        return QJsonDocument::fromJson(salida.value_or(QByteArray())).object();
    }
    static QStringList lista(const QJsonValue& v) {
        QStringList l;
        for (const auto& x : v.toArray()) l << x.toString();
        return l;
    }
    int tablas(const QString& base) {
        const int n = int(abre(base).tables().size());
        lector.close();
        return n;
    }
    // Empty files at a database's name: what a creation leaves while it takes the name.
    QStringList vacias() const {
        QStringList v;
        for (const QFileInfo& f : QDir(datos).entryInfoList({"*.sqlite3"}, QDir::Files))
            if (f.size() == 0) v << f.fileName();
        return v;
    }
};

// The first start makes the master whole and the first registration the company's database;
// a later start and registration find them and add the next.
TEST_F(SinEnlaces, TheFirstStartAndARegistrationMakeWholeDatabases) {
    const auto primero = corre("NUE");
    ASSERT_TRUE(primero.has_value());
    EXPECT_FALSE((*primero)["termina"].toBool());
    EXPECT_EQ(lista((*primero)["mensajes"]).join("\n").toStdString(), "");
    EXPECT_EQ((*primero)["error"].toString().toStdString(), "");
    EXPECT_EQ((*primero)["numero"].toInt(), 1);
    EXPECT_EQ(lista((*primero)["empresas"]), (QStringList{"ACME SA", "EMPRESA NUE"}));

    const auto segundo = corre("OTR");
    ASSERT_TRUE(segundo.has_value());
    EXPECT_EQ(lista((*segundo)["mensajes"]).join("\n").toStdString(), "");
    EXPECT_EQ((*segundo)["error"].toString().toStdString(), "");
    EXPECT_EQ((*segundo)["numero"].toInt(), 2);
    EXPECT_EQ(lista((*segundo)["empresas"]),
              (QStringList{"ACME SA", "EMPRESA NUE", "EMPRESA OTR"}));

    EXPECT_EQ(tablasMaestra(), 48);
    EXPECT_EQ(tablas("CFDIKESTA1"), 47);
    EXPECT_EQ(tablas("CFDIKESTA2"), 47);
    EXPECT_EQ(sobrantes(), QStringList{});
    EXPECT_EQ(vacias(), QStringList{});
}

// A creation killed at each moment of taking its database's name there: what it left is never
// taken as a database, and the next start removes it and goes on; a database that had its name
// is kept (a company's without its registry row, as after any registration cut short).
TEST_F(SinEnlaces, ACreationKilledWhileItTakesItsNameIsSweptAtTheNextStart) {
    SOLO_MOTOR_EMBEBIDO("los archivos de una creación interrumpida son del motor embebido");
    const char* const momentos[] = {"antes-del-marcador", "marcador-creado", "marcador-bloqueado",
                                    "nombre-tomado"};
    int n = 0;
    for (const bool deEmpresa : {false, true}) {
        for (const QString momento : momentos) {
            SCOPED_TRACE((momento + (deEmpresa ? " (empresa)" : " (maestra)")).toStdString());
            const QString raiz = dir.filePath(QStringLiteral("caso%1").arg(++n));
            datos = raiz + "/datos";
            ajustes = raiz + "/ajustes.ini";
            if (deEmpresa) {
                ASSERT_TRUE(corre().has_value());
            }
            EXPECT_FALSE(corre(deEmpresa ? "MUE" : "", momento).has_value()) << "killed there";

            const QString base = deEmpresa ? "CFDIKESTA1" : schema::kMasterDatabase;
            const QString archivo = QDir(datos).filePath(base + ".sqlite3");
            const bool tomado = momento == "nombre-tomado";
            const bool marcador = momento.startsWith("marcador");
            EXPECT_EQ(QFileInfo::exists(archivo + ".creating"), !tomado);
            EXPECT_EQ(QFileInfo::exists(archivo), tomado || marcador);
            EXPECT_EQ(existeBase(base), tomado) << "a leftover is never taken as a database";
            if (!tomado) {
                platform::db::Connection cn{"dejada"};
                cn.setDataFolder(datos);
                EXPECT_FALSE(cn.open(base));
                EXPECT_EQ(cn.databases().contains(base), false);
                EXPECT_EQ(vacias(), marcador ? QStringList{base + ".sqlite3"} : QStringList{})
                    << "left empty";
            }

            const auto siguiente = corre("SIG");
            ASSERT_TRUE(siguiente.has_value());
            EXPECT_FALSE((*siguiente)["termina"].toBool());
            EXPECT_EQ(lista((*siguiente)["mensajes"]).join("\n").toStdString(), "");
            EXPECT_EQ((*siguiente)["error"].toString().toStdString(), "");
            const int numero = deEmpresa && tomado ? 2 : 1;
            EXPECT_EQ((*siguiente)["numero"].toInt(), numero);
            EXPECT_EQ(lista((*siguiente)["huerfanas"]),
                      deEmpresa && tomado ? QStringList{base} : QStringList{});
            EXPECT_EQ(lista((*siguiente)["empresas"]), (QStringList{"ACME SA", "EMPRESA SIG"}));
            EXPECT_EQ(sobrantes(), QStringList{});
            EXPECT_EQ(vacias(), QStringList{});
            EXPECT_EQ(tablasMaestra(), 48);
            EXPECT_EQ(tablas(schema::companyDatabaseName(numero)), 47);
            if (deEmpresa && tomado) {
                EXPECT_EQ(tablas(base), 47) << "kept whole";
            }
        }
    }
}

}  // namespace
