// Tests of the new-company window: field checks, duplicates, and a registration that is all or
// nothing: the database with its settings row, then the registry row, or none of them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <utility>

#include "EventosPrueba.h"
#include "SesionPrueba.h"
#include "shell/AltaContribuyente.h"
#include "shell/InicioSesion.h"
#include "shell/forms/frmAltaAtebNuevoContribuyente.h"
#include "support/EnlacePlantado.h"
#include "support/FallaPrueba.h"
#include "support/MotorPrueba.h"
#include "support/OtroUsuario.h"
#include "support/ProcesoPropio.h"
#include "support/ScriptedPrompt.h"

namespace {

// A company whose RFC and name come from a three-letter key.
shell::DatosAltaContribuyente alta(const QString& clave) {
    // Given "BET", this yields RFC "BET010101AB1" and name "EMPRESA BET"; the remaining fields are
    // the same for every company.
    return {clave + "010101AB1", "EMPRESA " + clave, "CALLE",      "1",      "",      "CENTRO",
            "MONTERREY",         "MONTERREY",        "NUEVO LEON", "MEXICO", "64000", "a@b.com.mx"};
}

const QString kExito = QStringLiteral(
    "Para trabajar con este Contribuyente debera\nCerrar la aplicacion y abrirla nuevamente ");

// The fixture's master already registers "ACME SA" in CFDIKESTA, and the session is signed in
// there, so every expected registry listing starts with that row.
class NuevoContribuyente : public sesionprueba::SesionPrueba {
protected:
    // A box name that is not found is reported as a failure that names the box.
    QLineEdit* caja(const char* nombre) {
        auto* c = w.findChild<QLineEdit*>(QLatin1String(nombre));
        EXPECT_NE(c, nullptr) << nombre;
        return c;
    }
    // The defaults hold characters that the clean-up removes: the apostrophe in "JUAREZ'S" and the
    // parentheses in "CENTRO (NORTE)". The stored rows show them gone, while the apostrophe in the
    // name "O'HARA SA" is kept.
    void llena(const QString& rfc = "OHA010101AB1", const QString& nombre = "O'HARA SA") {
        const std::pair<const char*, QString> valores[] = {{"txtRFC", rfc},
                                                           {"txtanombrede", nombre},
                                                           {"txtDireccion", "AV. JUAREZ'S"},
                                                           {"txtNumExterior", "12"},
                                                           {"txtNumInterior", "B"},
                                                           {"txtColonia", "CENTRO (NORTE)"},
                                                           {"txtCiudad", "MONTERREY"},
                                                           {"txtDelegacion", "MTY"},
                                                           {"txtEstado", "NUEVO LEON"},
                                                           {"txtPais", "MEXICO"},
                                                           {"txtCodigoPostal", "64000"},
                                                           {"txtEmail", "ventas@ohara.com.mx"}};
        for (const auto& [n, v] : valores) caja(n)->setText(v);
    }
    void acepta() { eventosprueba::clic(w.findChild<QLabel*>("lblAceptar")); }
    // The database files of the data folder, companions included; the schemas on the server.
    QStringList archivos() {
        // On the embedded engine, the files that start with CFDIKESTA, including the -shm and -wal
        // companions; on the server, the list of databases.
        if (!test::enServidor())
            return QDir(datos).entryList({"CFDIKESTA*"}, QDir::Files, QDir::Name);
        platform::db::Connection cn{"nuevocontribuyente-bases"};
        cn.setDataFolder(datos);
        return cn.databases();
    }
    QStringList empresas() {
        return filas("CFDIKESTA", "SELECT CONTRIBUYENTE, RFC, DBASE FROM EMPRESAS ORDER BY DBASE");
    }
    // Database `base` is whole and holds the settings row of the company of key `clave`.
    void esSuya(const QString& base, const QString& clave) {
        SCOPED_TRACE(base.toStdString());
        // A whole company database has exactly one VARSIS row with that RFC, only the ADMIN user,
        // and 47 tables.
        EXPECT_EQ(filas(base, "SELECT RFC FROM VARSIS"), QStringList{clave + "010101AB1"});
        EXPECT_EQ(filas(base, "SELECT LOGIN FROM USUARIOS"), QStringList{"ADMIN"});
        EXPECT_EQ(abre(base).tables().size(), 47);
        lector.close();
    }

    frmAltaAtebNuevoContribuyente w;
};

// A full registration shows the success message, takes number 1 and closes the window. VARSIS
// stores the address composed into one text, while EMPRESAS keeps the street, the exterior and
// interior numbers, and the delegation as MUNICIPIO in separate columns.
TEST_F(NuevoContribuyente, RegistersTheCompanyInItsOwnDatabaseAndInTheRegistry) {
    w.show();
    llena();
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    acepta();
    EXPECT_EQ(prompt.messages(), QStringList{kExito});
    EXPECT_EQ(prompt.last().title, "VELSARIO");
    EXPECT_EQ(prompt.last().icon, platform::Icon::Information);
    EXPECT_EQ(w.NumeroEmpresa, "1");
    EXPECT_FALSE(w.isVisible()) << "the window closes";

    EXPECT_EQ(filas("CFDIKESTA1",
                    "SELECT EMPRESA, CONTRIBUYENTE, RFC, DIRECCION, COLONIA, CIUDAD, DELEGACION, "
                    "ESTADO, PAIS, CP FROM VARSIS"),
              QStringList{"O'HARA SA|O'HARA SA|OHA010101AB1|AV. JUAREZS Num. Ext. 12 Num. Int.B|"
                          "CENTRO NORTE|MONTERREY|MTY|NUEVO LEON|MEXICO|64000"});
    EXPECT_EQ(filas("CFDIKESTA",
                    "SELECT CONTRIBUYENTE, RFC, DBASE, CALLE, NOEXT, NOINT, COLONIA, MUNICIPIO, "
                    "CP, CIUDAD, ESTADO, PAIS, CORREO FROM EMPRESAS WHERE DBASE = 'CFDIKESTA1'"),
              QStringList{"O'HARA SA|OHA010101AB1|CFDIKESTA1|AV. JUAREZS|12|B|CENTRO NORTE|MTY|"
                          "64000|MONTERREY|NUEVO LEON|MEXICO|ventas@ohara.com.mx"});
    EXPECT_EQ(filas("CFDIKESTA1", "SELECT LOGIN FROM USUARIOS"), QStringList{"ADMIN"})
        << "the new database has its default user";
    EXPECT_EQ(shell::session().cnBaseDatos.databaseName(), "CFDIKESTA")
        << "the session stays on its company";
    EXPECT_EQ(shell::EmpresasDisponibles(), (QStringList{"ACME SA", "O'HARA SA"}))
        << "listed at the next sign-in";

    // A second window with no street numbers takes number 2, and its VARSIS address is the bare
    // street.
    frmAltaAtebNuevoContribuyente otra;
    const std::pair<const char*, QString> segunda[] = {
        {"txtRFC", "BET010101AB1"}, {"txtanombrede", "BETA SA"}, {"txtDireccion", "CALLE 1"},
        {"txtColonia", "C"},        {"txtCiudad", "C"},          {"txtDelegacion", "C"},
        {"txtEstado", "C"},         {"txtPais", "MEXICO"},       {"txtCodigoPostal", "1"},
        {"txtEmail", "a@b.mx"}};
    for (const auto& [n, v] : segunda) otra.findChild<QLineEdit*>(n)->setText(v);
    prompt.answer(platform::Answer::Ok);
    eventosprueba::clic(otra.findChild<QLabel*>("lblAceptar"));
    EXPECT_EQ(otra.NumeroEmpresa, "2");
    EXPECT_EQ(filas("CFDIKESTA2", "SELECT DIRECCION FROM VARSIS"), QStringList{"CALLE 1"});
}

// An RFC that is already registered, or a name that is already registered (compared trimmed and
// without case), is refused with a critical message. Afterwards only the master's files and its
// one registry row remain.
TEST_F(NuevoContribuyente, ARegisteredRfcOrNameStopsBeforeAnythingIsWritten) {
    const struct {
        const char* rfc;
        const char* nombre;
        const char* mensaje;
    } casos[] = {
        {"ACM010101AB1", "OTRA SA", "El RFC del contribuyente ya existe"},
        {"OTR010101AB1", "ACME SA", "El nombre del contribuyente ya existe"},
        {"OTR010101AB1", "  acme sa ", "El nombre del contribuyente ya existe"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        llena(c.rfc, c.nombre);
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        acepta();
        EXPECT_EQ(prompt.messages(), QStringList{c.mensaje});
        EXPECT_EQ(prompt.last().title, "VELSARIO");
        EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
    }
    EXPECT_EQ(archivos(), test::enServidor()
                              ? QStringList{"CFDIKESTA"}
                              : QStringList({"CFDIKESTA.sqlite3", "CFDIKESTA.sqlite3-shm",
                                             "CFDIKESTA.sqlite3-wal"}));
    EXPECT_EQ(empresas(), QStringList{"ACME SA|ACM010101AB1|CFDIKESTA"});
}

// The fault makes the INSERT into EMPRESAS fail after the company database has already been built.
// The database must then be removed, the registry left unchanged, the window kept open, and no
// number given.
TEST_F(NuevoContribuyente, AFailureHalfWayLeavesNoFileAndNoRowAndTheWindowOpen) {
    const QStringList antes = archivos();
    platform::db::Connection maestra{"nuevocontribuyente-falla"};
    maestra.setDataFolder(datos);
    ASSERT_TRUE(maestra.open("CFDIKESTA")) << maestra.lastError().toStdString();
    QString error;
    ASSERT_TRUE(
        test::creaFalla(maestra, "bloquea", "INSERT", "EMPRESAS", "registro bloqueado", &error))
        << error.toStdString();
    w.show();
    llena();
    {
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        acepta();
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_TRUE(prompt.last().text.contains("registro bloqueado"))
            << prompt.last().text.toStdString();
        EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
        EXPECT_EQ(prompt.last().title, "VELSARIO");
    }
    EXPECT_EQ(archivos(), antes) << "the new database is gone";
    EXPECT_EQ(empresas(), QStringList{"ACME SA|ACM010101AB1|CFDIKESTA"});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.NumeroEmpresa, "");

    // Nothing was left to get in the way of the next attempt.
    ASSERT_TRUE(test::quitaFalla(maestra, "bloquea", "EMPRESAS", &error)) << error.toStdString();
    maestra.close();
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    acepta();
    EXPECT_EQ(prompt.messages(), QStringList{kExito});
    EXPECT_EQ(w.NumeroEmpresa, "1");
}

TEST_F(NuevoContribuyente, AnUnregisteredDatabaseIsNamedAndPassedOverNeverOverwritten) {
    // Another installation's data under the next company's name: on the embedded engine a file
    // that is not even a database, on the server a schema with a table of its own.
    const QString archivo = QDir(datos).filePath("CFDIKESTA1.sqlite3");
    // Fingerprints the foreign data: the OTRA table's contents on the server, the file itself on
    // the embedded engine.
    const auto huellaAjena = [&] {
        return test::enServidor() ? filas("CFDIKESTA1", "SELECT DATO FROM OTRA").join('\n').toUtf8()
                                  : huella(archivo);
    };
    if (test::enServidor()) {
        platform::db::Connection cn{"nuevocontribuyente-ajena"};
        cn.setDataFolder(datos);
        ASSERT_TRUE(cn.createDatabase("CFDIKESTA1")) << cn.lastError().toStdString();
        ejecuta("CFDIKESTA1", "CREATE TABLE OTRA (DATO varchar(40))");
        ejecuta("CFDIKESTA1", "INSERT INTO OTRA (DATO) VALUES (?)",
                {QStringLiteral("datos de otra instalación")});
    } else {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("datos de otra instalación");
    }
    const QByteArray antes = huellaAjena();
    ASSERT_FALSE(antes.isEmpty());
    llena();
    test::ScriptedPrompt prompt;
    // Two answers are queued, one for the warning that names CFDIKESTA1 and one for the success
    // message that follows it.
    prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    acepta();
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_TRUE(prompt.shown()[0].text.contains("CFDIKESTA1"))
        << prompt.shown()[0].text.toStdString();
    EXPECT_EQ(prompt.shown()[0].icon, platform::Icon::Warning);
    EXPECT_EQ(prompt.shown()[1].text, kExito);
    // The foreign data is byte for byte unchanged, and the company is registered under number 2.
    EXPECT_EQ(huellaAjena(), antes);
    EXPECT_EQ(empresas(),
              (QStringList{"ACME SA|ACM010101AB1|CFDIKESTA", "O'HARA SA|OHA010101AB1|CFDIKESTA2"}));
    EXPECT_EQ(w.NumeroEmpresa, "2");
}

// Each bad field stops the registration before anything is written. A required field or a bad
// e-mail shows a warning, and some of those warnings carry a title that names the field.
TEST_F(NuevoContribuyente, FieldChecksComeFirstAndWriteNothing) {
    struct Caso {
        const char* caja;
        const char* valor;
        QStringList mensajes;
        QString titulo;
    };
    const Caso casos[] = {
        {"txtRFC", " ", {"El campo RFC es requerido"}, "VELSARIO (Validando  el campo RFC)"},
        {"txtRFC", "12345", {}, ""},  // its shape was reported when the box was left
        {"txtColonia",
         "",
         {"El campo Colonia es requerido"},
         "VELSARIO (Validando  el campo Colonia)"},
        {"txtCodigoPostal",
         "",
         {"El campo CodigoPostal es requerido"},
         "VELSARIO (Validando  el campo CodigoPostal)"},
        {"txtEmail", "", {"El campo Email es requerido"}, ""},
        {"txtEmail", "ventas@ohara", {"El campo Email esta mal escrito o es incorrecto"}, ""},
    };
    const QStringList antes = archivos();
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.caja) + "=" + c.valor);
        llena();
        caja(c.caja)->setText(QString::fromUtf8(c.valor));
        test::ScriptedPrompt prompt;
        // One Ok is queued for each expected message, so the prompt has exactly the answers that
        // the case needs.
        for (int i = 0; i < c.mensajes.size(); ++i) prompt.answer(platform::Answer::Ok);
        acepta();
        EXPECT_EQ(prompt.messages(), c.mensajes);
        if (!c.mensajes.isEmpty()) {
            EXPECT_EQ(prompt.last().title, c.titulo);
            EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
        }
    }
    EXPECT_EQ(archivos(), antes);
    EXPECT_EQ(empresas(), QStringList{"ACME SA|ACM010101AB1|CFDIKESTA"});
}

// The RFC box upper-cases what is typed. Return fills the name, postal code and e-mail from the
// registered company's VARSIS row, with no message and no new registration.
TEST_F(NuevoContribuyente, EnterLooksTheRfcUpAndNeverRegisters) {
    // Fills in ACME's VARSIS address columns, so the lookup has values to copy into the boxes.
    ejecuta("CFDIKESTA",
            "UPDATE VARSIS SET DIRECCION = 'AV 1', COLONIA = 'CENTRO', CIUDAD = "
            "'MTY', DELEGACION = 'MTY', ESTADO = 'NL', PAIS = 'MEXICO', CP = "
            "'64000', LADA = '', TELEFONO = '', TELEFONO2 = '', FAX = '', REMITENTE "
            "= 'a@acme.mx'");
    w.show();
    eventosprueba::teclea(caja("txtRFC"), "acm010101ab1");
    EXPECT_EQ(caja("txtRFC")->text(), "ACM010101AB1");
    test::ScriptedPrompt prompt;
    eventosprueba::tecla(caja("txtRFC"), Qt::Key_Return);
    EXPECT_EQ(caja("txtanombrede")->text(), "ACME SA");
    EXPECT_EQ(caja("txtCodigoPostal")->text(), "64000");
    EXPECT_EQ(caja("txtEmail")->text(), "a@acme.mx");
    EXPECT_TRUE(prompt.shown().empty());
    EXPECT_EQ(empresas(), QStringList{"ACME SA|ACM010101AB1|CFDIKESTA"});
}

// Another workstation registers its company under the number this registration chose, before
// this one creates the database: that company keeps its database and registry row, and this one
// is registered under the next number.
TEST_F(NuevoContribuyente, ANumberTakenMeanwhileStaysTheOthersAndTheNextOneIsTaken) {
    // Clears the hook when the scope ends, even if an ASSERT returns early, so that later tests
    // never run it.
    struct Quita {
        ~Quita() { shell::AntesDeCrearLaBase() = nullptr; }
    } quita;
    std::vector<int> elegidos;
    bool otraHecha = false;
    std::optional<int> otra;
    QString errorOtra;
    // The hook runs before each database is created, with the number chosen. The first call
    // registers BET, which also picks 1 and calls the hook again; the exchange makes that call
    // return, so BET takes 1. OHA then finds 1 taken and picks 2, which gives {1, 1, 2}.
    shell::AntesDeCrearLaBase() = [&](int numero) {
        elegidos.push_back(numero);
        if (std::exchange(otraHecha, true)) return;
        otra = shell::RegistraContribuyente(alta("BET"), &errorOtra);
    };
    QString error;
    QStringList sinRegistro;
    const auto numero = shell::RegistraContribuyente(alta("OHA"), &error, &sinRegistro);
    ASSERT_EQ(otra, std::optional<int>(1)) << errorOtra.toStdString();
    EXPECT_EQ(numero, std::optional<int>(2)) << error.toStdString();
    EXPECT_EQ(elegidos, (std::vector<int>{1, 1, 2})) << "both chose 1; the second took 2";
    EXPECT_EQ(sinRegistro, QStringList{});
    EXPECT_EQ(empresas(),
              (QStringList{"ACME SA|ACM010101AB1|CFDIKESTA", "EMPRESA BET|BET010101AB1|CFDIKESTA1",
                           "EMPRESA OHA|OHA010101AB1|CFDIKESTA2"}));
    esSuya("CFDIKESTA1", "BET");
    esSuya("CFDIKESTA2", "OHA");
    // Neither registration leaves a creation file behind.
    EXPECT_EQ(QDir(datos).entryList({"*.creating*"}, QDir::Files), QStringList{});
}

// A link another account put in the shared data folder at the next company's names, leading
// nowhere too, takes that number as a database or a creation would: the registration goes on
// with the next one and leaves the link and what it leads to alone.
TEST_F(NuevoContribuyente, ALinkAtTheNextCompanysNamesTakesItsNumberAndTheNextOneIsUsed) {
    SOLO_MOTOR_EMBEBIDO("los nombres de las bases son archivos de la carpeta de datos");
    QTemporaryDir lejos;
    // Three plantings: a dangling link at the creation name, a link to a real file at the creation
    // name, and a dangling link at the database name.
    const struct {
        const char* nombre;
        const char* clave;
        const char* sufijo;
        bool vivo;
    } casos[] = {{"la creación, un enlace a nada", "UNO", ".sqlite3.creating", false},
                 {"la creación, un enlace a un archivo propio", "DOS", ".sqlite3.creating", true},
                 {"la base, un enlace a nada", "TRE", ".sqlite3", false}};
    // Each case plants a link at tomado and registers at tomado + 1, so the number steps by 2:
    // links at 1, 3, 5 and registrations at 2, 4, 6.
    int tomado = 1;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString enlace =
            QDir(datos).filePath(schema::companyDatabaseName(tomado) + QLatin1String(c.sufijo));
        const test::EnlacePlantado plantado(lejos.path(), QString::number(tomado), c.vivo);
        ASSERT_TRUE(plantado.planta(enlace));
        QString error;
        const auto numero = shell::RegistraContribuyente(alta(c.clave), &error);
        EXPECT_EQ(numero, std::optional<int>(tomado + 1)) << error.toStdString();
        // The link is still a link, and what it points to is unchanged, so the registration went
        // past it without following or replacing it.
        EXPECT_EQ(test::entrada(enlace), QStringLiteral("enlace"));
        EXPECT_EQ(plantado.estado(), plantado.antes());
        esSuya(schema::companyDatabaseName(tomado + 1), c.clave);
        tomado += 2;
    }
}

// A registration in a process of its own, as at another workstation: once it has chosen its
// number it leaves a file named after its company in `cita` and waits for the other's there, so
// that both create their databases at once; the numbers it chose and what it registered.
const bool kAltaALaVez = test::registraTrabajoPropio("alta-a-la-vez", [](const QByteArray& e) {
    // The input names the settings file, an optional umask, the company key, the meeting folder
    // and the data folder. If the master cannot be opened, the worker returns an empty array,
    // which the callers read as "did not open".
    const QJsonObject entrada = QJsonDocument::fromJson(e).object();
    platform::Settings::useFile(entrada["ajustes"].toString());
    if (entrada.contains("umask")) ::umask(mode_t(entrada["umask"].toInt()));
    const QString clave = entrada["clave"].toString();
    const QDir cita(entrada["cita"].toString());
    if (!TOLVEX::AbreConexionBaseDatos(entrada["datos"].toString(), {}, {}, "CFDIKESTA"))
        return QByteArray();
    QJsonArray elegidos;
    // Only the first choice waits. It leaves its file, then polls every 2 ms until two files are
    // present or 60 s have passed. A second choice, after losing the number, goes straight on.
    shell::AntesDeCrearLaBase() = [&](int numero) {
        elegidos.append(numero);
        if (elegidos.size() > 1) return;
        QFile(cita.filePath(clave)).open(QIODevice::WriteOnly);
        QElapsedTimer reloj;
        reloj.start();
        while (cita.entryList(QDir::Files).size() < 2 && reloj.elapsed() < 60000)
            QThread::msleep(2);
    };
    QString error;
    const auto numero = shell::RegistraContribuyente(alta(clave), &error);
    shell::session().cnBaseDatos.close();
    // A registration that failed reports -1 as its number.
    return QJsonDocument(QJsonObject{{"numero", numero.value_or(-1)},
                                     {"error", error},
                                     {"elegidos", elegidos}})
        .toJson();
});

// Two workstations register two companies at the same moment: both choose the same number and
// build their databases at once (on the server, two sessions). The one that loses the name
// never touches the other's database, and is registered under the next number.
TEST_F(NuevoContribuyente, TwoRegistrationsAtOnceBothEndRegisteredEachInItsOwnDatabase) {
    const QString cita = dir.filePath("cita");
    ASSERT_TRUE(QDir().mkpath(cita));
    // The settings are flushed before the children start, because they read the same settings
    // file.
    platform::Settings::sync();
    const QString claves[] = {"UNO", "DOS"};
    std::unique_ptr<QProcess> procesos[2];
    for (int i = 0; i < 2; ++i) {
        const QJsonObject entrada{
            {"datos", datos}, {"ajustes", ajustes}, {"clave", claves[i]}, {"cita", cita}};
        procesos[i] = test::arrancaProcesoPropio("alta-a-la-vez", QJsonDocument(entrada).toJson());
    }
    QMap<int, QString> porNumero;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(claves[i].toStdString());
        // The 120 s wait is longer than the worker's 60 s meeting timeout.
        ASSERT_TRUE(procesos[i]->waitForFinished(120000));
        const auto salida = test::leeProcesoPropio(*procesos[i]);
        ASSERT_TRUE(salida.has_value());
        const QJsonObject r = QJsonDocument::fromJson(*salida).object();
        EXPECT_EQ(r["error"].toString().toStdString(), "");
        EXPECT_EQ(r["elegidos"].toArray().first().toInt(), 1) << "both chose the same number";
        porNumero.insert(r["numero"].toInt(), claves[i]);
    }
    // Exactly numbers 1 and 2 were registered, one for each key, whichever process won.
    ASSERT_EQ(porNumero.keys(), (QList<int>{1, 2}));
    QStringList esperadas{"ACME SA|ACM010101AB1|CFDIKESTA"};
    // The expected rows follow DBASE order, which is also number order for 1 and 2, matching the
    // ORDER BY in empresas().
    for (int n : {1, 2})
        esperadas << "EMPRESA " + porNumero[n] + "|" + porNumero[n] + "010101AB1|" +
                         schema::companyDatabaseName(n);
    EXPECT_EQ(empresas(), esperadas);
    for (int n : {1, 2}) esSuya(schema::companyDatabaseName(n), porNumero[n]);
    EXPECT_EQ(QDir(datos).entryList({"*.creating*"}, QDir::Files), QStringList{});
    // No database name containing "velsario_building" is left in the list.
    EXPECT_EQ(archivos().filter(QStringLiteral("velsario_building"), Qt::CaseInsensitive),
              QStringList{});
}

// Two users of the office's group register a company each at the same moment, again and again,
// one of them at umask 077: each opens the master while the other's engine may be making its
// -wal and -shm, and neither is refused. A guard: the registrations already came through.
TEST_F(NuevoContribuyente, TwoUsersRegisteringAtOnceOneAtUmask077AreNeverRefused) {
    // Both office accounts must be usable; otherwise the test is skipped and the reason is given.
    SOLO_MOTOR_EMBEBIDO("el -wal y el -shm son archivos del motor embebido");
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    for (const test::OtroUsuario* u : {&a, &b})
        if (const QString motivo = u->motivoParaOmitir(); !motivo.isEmpty())
            GTEST_SKIP() << motivo.toStdString();
    const test::CarpetaDeGrupo carpeta(test::kGrupoOficina);
    ASSERT_TRUE(carpeta.isValid()) << carpeta.error().toStdString();
    // Each folder is created with owner root and the office group, and mode 02770: the setgid bit
    // makes new files inherit the group, and others get no access.
    const auto delGrupo = [](const QString& d) {
        ASSERT_TRUE(QDir().mkdir(d));
        const QByteArray n = QFile::encodeName(d);
        ASSERT_EQ(::chown(n.constData(), 0, test::kGrupoOficina), 0);
        ASSERT_EQ(::chmod(n.constData(), 02770), 0);
    };
    const QString oficina = QDir(carpeta.path()).filePath("datos");
    delGrupo(oficina);
    {
        platform::db::Connection cn{"nuevocontribuyente-oficina"};
        cn.setDataFolder(oficina);
        const auto creada = schema::CreaBaseDeDatos(cn);
        ASSERT_TRUE(creada.ok()) << creada.error.toStdString();
    }
    int rechazos = 0;
    // Up to 20 rounds, stopping after the first round that reports a refusal.
    for (int ronda = 0; ronda < 20 && rechazos == 0; ++ronda) {
        SCOPED_TRACE(ronda);
        const QString cita = QDir(carpeta.path()).filePath(QStringLiteral("cita%1").arg(ronda));
        delGrupo(cita);
        // The key changes each round: round 0 uses "UAX" and "DAX", round 1 "UBX" and "DBX".
        const QChar letra(QLatin1Char(char('A' + ronda)));
        std::unique_ptr<QProcess> procesos[2];
        const test::OtroUsuario* usuarios[] = {&a, &b};
        for (int i = 0; i < 2; ++i) {
            const QJsonObject entrada{
                {"datos", oficina},
                {"ajustes", QDir(usuarios[i]->home()).filePath("ajustes.ini")},
                {"clave", QString(i == 0 ? "U" : "D") + letra + "X"},
                {"cita", cita},
                {"umask", i == 0 ? 077 : 022}};
            procesos[i] = usuarios[i]->arranca("alta-a-la-vez", QJsonDocument(entrada).toJson());
        }
        QList<int> numeros;
        for (auto& p : procesos) {
            ASSERT_TRUE(p->waitForFinished(120000));
            const auto salida = test::leeProcesoPropio(*p);
            // An empty output means the worker could not open the master.
            ASSERT_TRUE(salida.has_value() && !salida->isEmpty()) << "the master opened";
            const QJsonObject r = QJsonDocument::fromJson(*salida).object();
            const QString error = r["error"].toString();
            EXPECT_EQ(error.toStdString(), "");
            rechazos += error.isEmpty() ? 0 : 1;
            numeros << r["numero"].toInt();
        }
        std::sort(numeros.begin(), numeros.end());
        // Each round adds two companies, so round r takes numbers 2r+1 and 2r+2; round 3, for
        // example, takes 7 and 8.
        EXPECT_EQ(numeros, (QList<int>{2 * ronda + 1, 2 * ronda + 2}));
    }
}

}  // namespace
