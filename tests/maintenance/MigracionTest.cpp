// Migration of an older payroll database (CFDIKEST) through frmMigracion33, on a small fixture
// of the older layout.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

#include "MantenimientoPrueba.h"
#include "cfdi33/Cfdi33Prueba.h"
#include "cfdi33/GeneraXMLTimbrado33.h"
#include "maintenance/forms/frmMigracion33.h"
#include "platform/Secrets.h"
#include "schema/ActualizaTablaUsuarios.h"
#include "schema/BaseSchemaCreation.h"
#include "schema/CreaBaseDeDatos.h"
#include "seal/ClaveLlave.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/InicioSesion.h"
#include "support/QuienDonde.h"

namespace {

using platform::Answer;

// Each test starts with three databases: the master CFDIKESTA as the session's company, brought to
// the current schema; an empty company database of the same taxpayer as the target; and CFDIKEST
// as the source. The source is built from the base schema steps plus rows and tables in the older
// layout.
class MigracionTest : public mantenimientoprueba::MantenimientoPrueba {
protected:
    // The base SetUp must run first, so the session connection is open on the upgraded master
    // before another company is registered in it. The source is built last, once the target's name
    // is known.
    void SetUp() override {
        MantenimientoPrueba::SetUp();
        // The target: a company of the same taxpayer, created before its first load.
        empresa(sesionprueba::kPrincipal, sesionprueba::kRfcPrincipal, 2);
        // The target's name comes from the company number passed to empresa, so it is derived the
        // same way the registry derives it.
        destino = schema::companyDatabaseName(2);
        // A fatal assertion inside creaOrigen leaves a fatal failure on the test, so googletest
        // skips the test body instead of running it against a half-built source.
        creaOrigen();
    }
    // The window is deleted before the base TearDown runs. Tests that never open it leave the
    // pointer null, and deleting a null pointer does nothing.
    void TearDown() override {
        delete ventana;
        MantenimientoPrueba::TearDown();
    }

    // The source is built through its own named connection, so the session's connection stays on
    // CFDIKESTA throughout.
    void creaOrigen() {
        platform::db::Connection c{"migracion-origen"};
        c.setDataFolder(datos);
        QString error;
        // The source gets the base schema with no data, and error receives the reason when
        // creation fails.
        ASSERT_TRUE(schema::createDatabaseWith(c, QStringLiteral("CFDIKEST"),
                                               schema::baseSchemaSteps(false), QString(), &error))
            << error.toStdString();
        // The statements run in order, and each one must succeed. The CREATE TABLE statements can
        // only name tables the base schema steps leave out, or setup stops there.
        const char* sentencias[] = {
            "INSERT INTO VARSIS (EMPRESA, CONTRIBUYENTE, RFC, DIRECCION, CIUDAD, PASSWORDCORREO) "
            "VALUES "
            "('ACME SA', 'ACME SA', 'ACM010101AB1', 'AV JUAREZ 12', 'MONTERREY', 'correo123')",
            // Users of the older rights layout: an administrator, and a user who may only back up.
            "INSERT INTO USUARIOS (LOGIN, PASSWORD, NOMBRE, ACTIVADO, PTODOS, PRESPALDO, "
            "PDOCUMENTOS) VALUES "
            "('JEFE', 'secreta', 'El jefe', 1, 1, 0, 0)",
            "INSERT INTO USUARIOS (LOGIN, PASSWORD, NOMBRE, ACTIVADO, PTODOS, PRESPALDO, "
            "PDOCUMENTOS) VALUES "
            "('RESPALDOS', 'otra', 'Quien respalda', 1, 0, 1, 0)",
            "INSERT INTO SUCURSALES (SUCURSAL, SERIEFACTURA) VALUES (1, 'NOM')",
            // The key password as the older program kept it: unpadded Base64 of "12345678a".
            "INSERT INTO CLAFIEL (archivo, archivocer, clave, ruta, serie) VALUES ('csd.key', "
            "'csd.cer', "
            "'MTIzNDU2Nzhh', '/tmp/nomina', 'NOM')",
            "INSERT INTO APROBACION (SERIE, ANIOAPROB, NOAPROB, CERTIFICADO, ACTIVO) VALUES "
            "('NOM', 2018, '1', "
            "'30001000000300023708', 1)",
            // The payroll receipts, with a column the target lacks and a name wider than the
            // target's.
            "CREATE TABLE NOMINAS (SUCURSAL int, SERIE varchar(100), FOLIO int, RFC varchar(15), "
            "NOMBRE varchar(300), "
            "FECHA datetime, TOTAL money, CAMPOVIEJO varchar(10))",
            "INSERT INTO NOMINAS (SUCURSAL, SERIE, FOLIO, RFC, NOMBRE, FECHA, TOTAL, CAMPOVIEJO) "
            "VALUES (1, 'NOM', 7, "
            "'XAXX010101000', 'TRABAJADOR DE PRUEBA', '2019-05-31T00:00:00', '1234.50', 'X')",
            "INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, UUID, CADENAORIG) VALUES (7, 'NOM', "
            "'5FB2822E-396D-4725-8521-CDC4BDD20CCF', '||3.3|NOM|7|2019-05-31T12:00:00||')",
            // A catalogue with its own IDs.
            "CREATE TABLE BANCOS (ID int, CLAVE varchar(3), DESCRIPCION varchar(100))",
            "INSERT INTO BANCOS (ID, CLAVE, DESCRIPCION) VALUES (40, '002', 'BANAMEX'), (41, "
            "'012', 'BBVA')",
            // A table the target lacks, and the older registry, which is never copied.
            "CREATE TABLE VIEJATABLA (CLAVE varchar(20), VALOR decimal(12,4))",
            "INSERT INTO VIEJATABLA (CLAVE, VALOR) VALUES ('A', 1.5)",
            "CREATE TABLE EMPRESAS (CONTRIBUYENTE varchar(200), RFC varchar(15), DBASE "
            "varchar(50))",
            "INSERT INTO EMPRESAS (CONTRIBUYENTE, RFC, DBASE) VALUES ('VIEJA', 'VIE010101AB1', "
            "'VIEJA')",
        };
        // The database is created closed, so it is opened by name before the rows go in.
        ASSERT_TRUE(c.open(QStringLiteral("CFDIKEST")));
        for (const char* s : sentencias)
            ASSERT_TRUE(c.exec(QLatin1String(s))) << s << ": " << c.lastError().toStdString();
        // Closing releases the source before the form opens it by itself.
        c.close();
    }

    // Form_Load runs before the form is shown. It looks for CFDIKEST and fills the source frame's
    // title and the status list, which the tests read straight after opening.
    void abreVentana() {
        ventana = new frmMigracion33;
        ventana->Form_Load();
        ventana->show();
    }
    // Setting the combo box's edit text is enough for the form to look up the typed database. It
    // fills sContribuyenteDestino, or writes an error line to the status list when the name names
    // no database.
    void eligeDestino(const QString& base) {
        ventana->findChild<QComboBox*>(QStringLiteral("cmbDatabaseR"))->setEditText(base);
    }
    // Clicking runs the whole migration at once. Every message box it raises is answered by the
    // ScriptedPrompt alive at that moment, so answers must be queued before the click.
    void migra() { ventana->findChild<QPushButton*>(QStringLiteral("cmdMigrarDB33"))->click(); }
    // Returns the status list's lines in the order the form wrote them.
    QStringList lineas() {
        QStringList l;
        auto* lista = ventana->findChild<QListWidget*>(QStringLiteral("listStatus"));
        for (int i = 0; i < lista->count(); ++i) l << lista->item(i)->text();
        return l;
    }
    // Returns the target's rows as filas formats them, one string per row with columns joined by
    // '|', for example "TRABAJADOR DE PRUEBA|X".
    QStringList de(const QString& sql) { return filas(destino, sql); }
    // A database's tables with their columns and indexes, as the catalogue probes read them.
    QStringList catalogo(const QString& base) {
        // A database that cannot be opened yields the single line "<no abre>", so before-and-after
        // comparisons still differ if one side opens and the other does not. Tables are sorted by
        // name, so the output does not depend on the order in which the engine lists them.
        platform::db::Connection c{"migracion-catalogo"};
        c.setDataFolder(datos);
        if (!c.open(base)) return {QStringLiteral("<no abre>")};
        QStringList l;
        QStringList tablas = c.tables();
        tablas.sort();
        for (const QString& t : tablas) {
            for (const auto& col : c.columns(t))
                l << QStringLiteral("%1.%2 %3(%4)").arg(t, col.name, col.dataType).arg(col.length);
            for (const auto& i : c.indexes(t))
                l << QStringLiteral("%1 (%2)").arg(t, i.columns.join(QLatin1Char(',')));
        }
        return l;
    }

    // The window stays null until abreVentana and is owned by the fixture.
    frmMigracion33* ventana = nullptr;
    QString destino;
};

TEST_F(MigracionTest, ARunCopiesEveryTableAddsAndWidensColumnsAndConvertsSecrets) {
    abreVentana();
    // This frame title is how the form reports that it found the source while loading.
    EXPECT_EQ(ventana->findChild<QGroupBox*>(QStringLiteral("frameDatabaseF"))->title(),
              QStringLiteral("Se ha encontrado una Base de Datos CFDIKEST"));
    // Choosing the target reads its taxpayer, which must match the source's for the run to go
    // ahead.
    eligeDestino(destino);
    EXPECT_EQ(ventana->sContribuyenteDestino, sesionprueba::kPrincipal);
    // A single Ok is queued because the target was never loaded and holds no documents. No
    // overwrite question comes before the closing message.
    test::ScriptedPrompt p;
    p.answer(Answer::Ok);  // the closing message
    migra();
    EXPECT_EQ(p.last().title, QStringLiteral("Migración finalizada"));
    EXPECT_EQ(p.last().text,
              QStringLiteral("Se ha migrado la información de la Base de Datos CFDIKEST\r\ndel "
                             "contribuyente ACME SA\r\na la Base de Datos %1.")
                  .arg(destino));
    // Every table of the source is reported as imported under its own name, including VIEJATABLA,
    // which the target did not have. No line is left at the in-progress wording.
    const QStringList l = lineas();
    for (const char* tabla : {"NOMINAS", "USUARIOS", "CLAFIEL", "BANCOS", "VIEJATABLA", "VARSIS",
                              "APROBACION", "DATOSELECTRONICA"})
        EXPECT_TRUE(
            l.contains(QStringLiteral("%1 importada correctamente.").arg(QLatin1String(tabla))))
            << tabla << l.join('\n').toStdString();
    EXPECT_FALSE(l.join('\n').contains(QStringLiteral("Importando Tabla")));
    // EMPRESAS is reported as skipped rather than imported or failed.
    EXPECT_TRUE(l.contains(
        QStringLiteral("EMPRESAS no se importa: el registro de empresas es de esta instalación.")));
    EXPECT_EQ(l.last(), QStringLiteral("Proceso de Migración finalizado."));

    // The older-only column CAMPOVIEJO arrives with its value, so the run added the column to the
    // target before copying.
    EXPECT_EQ(de("SELECT NOMBRE, CAMPOVIEJO FROM NOMINAS"), QStringList{"TRABAJADOR DE PRUEBA|X"});
    auto& cn = shell::session().cnBaseDatos;
    // The migration works on its own connections and leaves the session on the master.
    EXPECT_EQ(cn.databaseName(), QStringLiteral("CFDIKESTA"));
    {
        platform::db::Connection c{"migracion-revisa"};
        c.setDataFolder(datos);
        ASSERT_TRUE(c.open(destino));
        // The target's NOMBRE was widened to the source's 300 characters, and VALOR kept the
        // source's scale of 4.
        EXPECT_EQ(c.columnInfo("NOMINAS", "NOMBRE")->charLength, 300);
        EXPECT_TRUE(c.columnExists("NOMINAS", "CAMPOVIEJO"));
        EXPECT_EQ(c.columnInfo("VIEJATABLA", "VALOR")->scale, 4);
        // The catalogue keeps its IDs and its counter never falls behind them.
        EXPECT_EQ(filas(destino, "SELECT ID, DESCRIPCION FROM BANCOS ORDER BY ID"),
                  (QStringList{"40|BANAMEX", "41|BBVA"}));
        // Inserting without an ID must get a value above 41, the highest copied ID, so the copied
        // rows cannot be overwritten by new ones.
        ASSERT_TRUE(c.exec("INSERT INTO BANCOS (CLAVE, DESCRIPCION) VALUES ('014', 'SANTANDER')"));
        EXPECT_GT(c.lastInsertId(), 41);
        // Secrets are kept as this system keeps them.
        const QString clave = c.scalar("SELECT clave FROM CLAFIEL WHERE serie = 'NOM'")->toString();
        EXPECT_TRUE(platform::secrets::isEncrypted(clave));
        EXPECT_EQ(seal::LeeClaveLlave(clave), QStringLiteral("12345678a"));
        // The mail password, stored in plain text in the source, comes out encrypted and decrypts
        // to the original.
        const QString correo = c.scalar("SELECT PASSWORDCORREO FROM VARSIS")->toString();
        EXPECT_EQ(platform::secrets::decrypt(correo), QStringLiteral("correo123"));
        // The column holds the whole ciphertext on either engine, not only where lengths are loose.
        EXPECT_GE(c.columnInfo("VARSIS", "PASSWORDCORREO")->charLength, correo.size());
        c.close();
    }
    // The master's registry now lists the target beside itself. The source's registry row, VIEJA,
    // was not copied into it.
    EXPECT_EQ(filas("CFDIKESTA", "SELECT DBASE FROM EMPRESAS ORDER BY DBASE"),
              (QStringList{"CFDIKESTA", destino}));
    // A second run is refused: the target now holds 3.3 documents.
    p.answer(Answer::Ok);
    // The first run left 3.3 documents in the target, so the second run is refused before anything
    // is copied.
    migra();
    EXPECT_EQ(p.last().title, QStringLiteral("Imposible Migrar"));
}

// A stamped 3.3 receipt of the older database, sealed with the SAT's test certificate: once
// migrated, the 3.3 writer writes it again from the target's rows and the SAT's checks pass.
TEST_F(MigracionTest, AMigrated33ReceiptWrittenAgainPassesTheSatChecks) {
    namespace cp = cfdi33prueba;
    // This is a full 3.3 payroll receipt of series N33 and folio 8, whose rows the test writes
    // into the source.
    const cp::Recibo r = cp::rico33(QStringLiteral("N33"), 8);
    const QString salida = QDir(datos).filePath(QStringLiteral("salida33"));
    ASSERT_TRUE(QDir().mkpath(salida));
    // The test CSD files go into the data folder because CLAFIEL names them by file name, and
    // GeneraSello reads them from there.
    for (const char* archivo : {"EKU9003173C9.cer", "EKU9003173C9.key"})
        ASSERT_TRUE(QFile::copy(satprueba::rutaCsd(archivo), QDir(datos).filePath(archivo)));
    QString cadena;
    {
        platform::db::Connection c{"migracion-sella"};
        c.setDataFolder(datos);
        ASSERT_TRUE(c.open(QStringLiteral("CFDIKEST")));
        // The payroll tables as the older program's last version left them.
        ASSERT_TRUE(c.exec(QStringLiteral("DROP TABLE NOMINAS")));
        {
            // The upgrade's prompts are swallowed by this ScriptedPrompt, which ends with its
            // block.
            test::ScriptedPrompt callado;
            schema::ActualizaBaseDatosEmpresa(c, {});
        }
        ASSERT_TRUE(c.exec(QStringLiteral("UPDATE VARSIS SET CP = '42501'")));
        // The row is taken by value, so adding SERIE and FOLIO touches only this copy. Columns
        // bind positionally with one placeholder each: a row {A:1, B:2} becomes "INSERT INTO T
        // (A,B) VALUES (?,?)" with params 1 and 2.
        auto inserta = [&c](const QString& tabla, cp::Fila fila, const QVariant& serie = {},
                            const QVariant& folio = {}) {
            if (serie.isValid()) {
                cp::pon(fila, QStringLiteral("SERIE"), serie);
                cp::pon(fila, QStringLiteral("FOLIO"), folio);
            }
            QStringList columnas, marcas;
            platform::db::Params params;
            for (const auto& [col, v] : fila) {
                columnas << col;
                marcas << QStringLiteral("?");
                params.emplace_back(v);
            }
            ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(tabla, columnas.join(','), marcas.join(',')),
                               params))
                << tabla.toStdString() << ": " << c.lastError().toStdString();
        };
        // This is the sealing data as the older program kept it. The key password is the same
        // unpadded Base64 as in the fixture, and the output folder is the test's own.
        inserta(QStringLiteral("CLAFIEL"), {{"archivo", "EKU9003173C9.key"},
                                            {"archivocer", "EKU9003173C9.cer"},
                                            {"clave", "MTIzNDU2Nzhh"},
                                            {"ruta", salida},
                                            {"serie", r.serie},
                                            {"TIPO_DOCUMENTO", "NOMINA"},
                                            {"SUCURSAL", cp::kSucursal},
                                            {"CERTIFICADO", cp::numeroCertificadoPrueba()}});
        inserta(QStringLiteral("APROBACION"), cp::filaAprobacion(r.serie));
        inserta(QStringLiteral("NOMINAS"), r.nomina, r.serie, r.folio);
        inserta(QStringLiteral("DETNOMINA"), r.concepto, r.serie, r.folio);
        for (const auto& [tabla, fila] : r.detalles) inserta(tabla, fila, r.serie, r.folio);
        // Each related UUID becomes its own COMP_RELACIONADOS row for the receipt.
        for (const QString& uuid : r.relacionados)
            inserta(
                QStringLiteral("COMP_RELACIONADOS"),
                {{"FOLIO", r.folio}, {"SERIE", r.serie}, {"TIPORELACION", "04"}, {"UUID", uuid}});
        // The original string is built from the source's rows, and the seal is made from it with
        // the copied CSD. Both must succeed before a stamp can be attached.
        const auto hecha = cfdi33::GeneraCadenaOriginal33(c, r.serie, r.folio, test::kAutoria);
        ASSERT_TRUE(hecha.ok) << hecha.mensaje.toStdString();
        const auto sello = seal::GeneraSello(c, datos, r.serie, r.folio);
        ASSERT_TRUE(sello.ok) << sello.mensaje.toStdString();
        const auto guardado = c.scalar(
            QStringLiteral("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
            {r.serie, r.folio});
        ASSERT_TRUE(guardado);
        // The stamp is built around the seal just stored, so the stamp's seal and the receipt's
        // seal agree.
        const cp::Timbre t = cp::timbrePrueba(cp::kUuid, guardado->toString());
        ASSERT_TRUE(c.exec(
            QStringLiteral(
                "UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"),
            {cp::kUuid, t.xml, r.serie, r.folio}));
        // The source's original string is kept so it can be compared with the one recomputed from
        // the written XML.
        cadena =
            c.scalar(QStringLiteral(
                         "SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                     {r.serie, r.folio})
                ->toString();
        // The source is closed before the form opens it for the migration.
        c.close();
    }
    abreVentana();
    eligeDestino(destino);
    test::ScriptedPrompt p;
    p.answer(Answer::Ok);
    migra();
    // On failure, the status lines show which table went wrong.
    ASSERT_EQ(p.last().title, QStringLiteral("Migración finalizada"))
        << lineas().join('\n').toStdString();

    // The XML is written only from the target's rows, so every check below tests what the
    // migration carried over.
    platform::db::Connection c{"migracion-escribe"};
    c.setDataFolder(datos);
    ASSERT_TRUE(c.open(destino));
    const QString xml = QDir(salida).filePath(QStringLiteral("MigradoN33_8.xml"));
    const auto escrito = cfdi33::GeneraXMLTimbrado33(c, datos, r.serie, r.folio, xml);
    c.close();
    ASSERT_TRUE(escrito.ok) << escrito.mensaje.toStdString();
    // A code of 0 means the schema validation passed, and the recomputed original string must
    // match the source's exactly.
    const auto validacion = satprueba::valida(xml);
    EXPECT_EQ(validacion.codigo, 0) << validacion.texto.toStdString();
    EXPECT_EQ(satprueba::cadena(xml), cadena);
    // The seal must verify against the certificate in the XML. The stamp's UUID must survive the
    // migration unchanged.
    const auto sello = satprueba::verificaSello(xml);
    EXPECT_EQ(sello.codigo, 0) << sello.texto.toStdString();
    EXPECT_TRUE(sello.texto.contains(QStringLiteral("Verified OK"))) << sello.texto.toStdString();
    EXPECT_EQ(
        cp::Documento::attr(
            cp::Documento(xml).raiz().child("cfdi:Complemento").child("tfd:TimbreFiscalDigital"),
            "UUID"),
        cp::kUuid);
    // A copy of the XML is kept only when VELSARIO_SAMPLE_DIR is set. The old copy is removed
    // first because QFile::copy does not overwrite an existing file.
    const QString muestras = qEnvironmentVariable("VELSARIO_SAMPLE_DIR");
    if (!muestras.isEmpty()) {
        const QString carpeta = QDir(muestras).filePath(QStringLiteral("cfdi33"));
        QDir().mkpath(carpeta);
        const QString copia = QDir(carpeta).filePath(QStringLiteral("Migrado_N33_8.xml"));
        QFile::remove(copia);
        QFile::copy(xml, copia);
    }
}

// The migrated users must still sign in and hold their old rights once the target is loaded as a
// company.
TEST_F(MigracionTest, MigratedUsersSignInWithTheirFormerRights) {
    // A second user with the administrator's very password.
    ejecuta(QStringLiteral("CFDIKEST"),
            "INSERT INTO USUARIOS (LOGIN, PASSWORD, NOMBRE, ACTIVADO, PTODOS, PRESPALDO, "
            "PDOCUMENTOS) VALUES "
            "('CAJA', 'secreta', 'La caja', 1, 0, 0, 1)");
    abreVentana();
    eligeDestino(destino);
    test::ScriptedPrompt p;
    p.answer(Answer::Ok);
    migra();
    auto& s = shell::session();
    // The session is switched to the target, because the user lookups and permission loading below
    // read the session's connection.
    ASSERT_TRUE(s.cnBaseDatos.use(destino));
    // The target's first load as a company brings its users to the rights layout.
    schema::ActualizaTablaUsuarios(s.cnBaseDatos);
    const auto jefe = shell::BuscaUsuarioActivo(QStringLiteral("JEFE"));
    ASSERT_EQ(jefe.estado, shell::EstadoBusqueda::Encontrado) << jefe.error.toStdString();
    // For JEFE, both "SECRETA" here and "secreta" below are accepted against the stored password.
    EXPECT_TRUE(shell::PasswordValida(QStringLiteral("SECRETA"), jefe.usuario.password));
    s.sUsuario = QStringLiteral("JEFE");
    // CargaPermisosUsuario works from sUsuario, so the login is set first.
    shell::CargaPermisosUsuario();
    // PTODOS = 1 in the older layout becomes full rights.
    EXPECT_TRUE(s.PermisosUsuario.todo());
    const auto otro = shell::BuscaUsuarioActivo(QStringLiteral("RESPALDOS"));
    ASSERT_EQ(otro.estado, shell::EstadoBusqueda::Encontrado);
    EXPECT_TRUE(shell::PasswordValida(QStringLiteral("otra"), otro.usuario.password));
    // RESPALDOS's password checks against its own value only, not the other user's.
    EXPECT_FALSE(shell::PasswordValida(QStringLiteral("secreta"), otro.usuario.password));
    s.sUsuario = QStringLiteral("RESPALDOS");
    shell::CargaPermisosUsuario();
    EXPECT_FALSE(s.PermisosUsuario.todo());
    // PRESPALDO = 1 grants the backup right, and PDOCUMENTOS = 0 leaves document generation
    // denied.
    EXPECT_TRUE(s.PermisosUsuario.granted(QStringLiteral("p_respaldo_info")));
    EXPECT_FALSE(s.PermisosUsuario.granted(QStringLiteral("p_generar_documentos")));
    // One password, two users: each row has its own salt, and both verify.
    const auto caja = shell::BuscaUsuarioActivo(QStringLiteral("CAJA"));
    ASSERT_EQ(caja.estado, shell::EstadoBusqueda::Encontrado);
    // CAJA and JEFE share a password, yet their stored values differ, while both still verify.
    EXPECT_NE(caja.usuario.password, jefe.usuario.password);
    EXPECT_TRUE(shell::PasswordValida(QStringLiteral("secreta"), caja.usuario.password));
    EXPECT_TRUE(shell::PasswordValida(QStringLiteral("secreta"), jefe.usuario.password));
}

// A table that fails to import must not take the target's own rows with it, and must not stop the
// other tables.
TEST_F(MigracionTest, AFailedInsertKeepsThatTablesRows) {
    // Two banks with one ID: the target's key refuses the second.
    ejecuta("CFDIKEST",
            "INSERT INTO BANCOS (ID, CLAVE, DESCRIPCION) VALUES (40, '999', 'REPETIDO')");
    abreVentana();
    eligeDestino(destino);
    // The target's upgrade fills its banks; they are what must survive.
    test::ScriptedPrompt p;
    p.answer(Answer::Ok);
    migra();
    const QStringList l = lineas();
    // The failure is reported under the table's name, and NOMINAS still reports success.
    EXPECT_TRUE(l.contains(QStringLiteral("Error al importar Tabla BANCOS.")))
        << l.join('\n').toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("NOMINAS importada correctamente.")));
    // The banks the target's upgrade wrote are still there, and the source's duplicate '999' never
    // arrived.
    const QStringList bancos = de("SELECT CLAVE FROM BANCOS");
    EXPECT_FALSE(bancos.isEmpty());
    EXPECT_FALSE(bancos.contains(QStringLiteral("999")));
}

// Every refusal leaves the targets' schemas and documents, and the source's schema, as they were.
TEST_F(MigracionTest, RefusalsChangeNothing) {
    // A target of another taxpayer.
    empresa(QStringLiteral("OTRO SA"), QStringLiteral("OTR010101AB1"), 3);
    const QString ajena = schema::companyDatabaseName(3);
    // A target that already holds a stamped 4.0 receipt, and one holding 3.3 documents.
    empresa(sesionprueba::kPrincipal, sesionprueba::kRfcPrincipal, 4);
    const QString timbrada = schema::companyDatabaseName(4);
    ejecuta(timbrada,
            "INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, UUID, CADENAORIG) VALUES (1, 'A', "
            "'6FB2822E-396D-4725-8521-CDC4BDD20CCF', '||4.0|A|1||')");
    empresa(sesionprueba::kPrincipal, sesionprueba::kRfcPrincipal, 5);
    const QString con33 = schema::companyDatabaseName(5);
    ejecuta(
        con33,
        "INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, CADENAORIG) VALUES (1, 'A', '||3.3|A|1||')");
    // A target with an unstamped document: the question, declined.
    ejecuta(
        destino,
        "INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, CADENAORIG) VALUES (1, 'A', '||4.0|A|1||')");
    // One window serves every case in turn, each choosing a new target.
    abreVentana();
    struct Caso {
        QString base, mensaje;
        Answer respuesta;
    };
    const QString imposible = QStringLiteral("No es posible realizar el proceso de Migración.\r\n");
    // The cases cover an empty choice, an unknown name, another taxpayer, the source itself, a
    // target with 3.3 data, a target with stamped 4.0 documents, and a target with data. Only the
    // last one reaches the overwrite question, which is answered No.
    const Caso casos[] = {
        {QString(), QStringLiteral("Seleccione una Base de Datos."), Answer::Ok},
        {QStringLiteral("NOEXISTE"),
         QStringLiteral("No se encontraron los datos del Contribuyente en NOEXISTE."), Answer::Ok},
        {ajena,
         QStringLiteral("Los contribuyentes son diferentes.\r\nSeleccione la BD del Sistema del "
                        "mismo Contribuyente."),
         Answer::Ok},
        {QStringLiteral("CFDIKEST"),
         QStringLiteral(
             "La Base de Datos Seleccionada es la misma Base de Datos de origen CFDIKEST."),
         Answer::Ok},
        {con33,
         imposible +
             QStringLiteral(
                 "La Base de Datos Seleccionada ya contiene Información de Facturación 3.3."),
         Answer::Ok},
        {timbrada,
         imposible +
             QStringLiteral("La Base de Datos Seleccionada ya contiene documentos timbrados o "
                            "pendientes de timbrar, que se perderían."),
         Answer::Ok},
        {destino,
         QStringLiteral("La Base de Datos Seleccionada ya contiene Información. Los datos se "
                        "sobreescribirán.\r\n"
                        "¿Desea continuar con el proceso de Migración?"),
         Answer::No},
    };
    // Each target's snapshot is its catalogue plus its DATOSELECTRONICA rows, taken before any
    // attempt.
    QMap<QString, QStringList> antes;
    for (const QString& b : {ajena, timbrada, con33, destino})
        antes[b] = catalogo(b) + filas(b, "SELECT * FROM DATOSELECTRONICA");
    const QStringList origen = catalogo(QStringLiteral("CFDIKEST"));
    // More than 20 lines shows the source's catalogue was really read, not reduced to "<no abre>".
    ASSERT_GT(origen.size(), 20) << origen.join('\n').toStdString();
    for (const Caso& c : casos) {
        // The trace names the target of a failing case.
        SCOPED_TRACE(c.base.toStdString());
        eligeDestino(c.base);
        test::ScriptedPrompt p;
        p.answer(c.respuesta);
        // For the unknown name, the check is the lookup's error line written at selection and the
        // refusal message that follows, not the message listed for this case.
        if (c.base == QLatin1String("NOEXISTE")) {
            // The typed name names no database: its lookup says so, "Migrar" then refuses.
            EXPECT_TRUE(lineas().last().endsWith(
                QStringLiteral("Error al leer la tabla NOEXISTE..VARSIS.")));
            migra();
            EXPECT_EQ(p.last().text,
                      QStringLiteral("No se ha encontrado la Base de Datos NOEXISTE."));
            continue;
        }
        migra();
        EXPECT_EQ(p.last().text, c.mensaje);
    }
    // No refusal changed any target's schema or documents.
    for (const QString& b : {ajena, timbrada, con33, destino})
        EXPECT_EQ(catalogo(b) + filas(b, "SELECT * FROM DATOSELECTRONICA"), antes[b])
            << b.toStdString();
    // The source's schema is also unchanged, and no table was reported as imported.
    EXPECT_EQ(catalogo(QStringLiteral("CFDIKEST")), origen);
    EXPECT_FALSE(lineas().join('\n').contains(QStringLiteral("importada")));
}

// Without the source, the form must say so at load, and refuse to migrate.
TEST_F(MigracionTest, NoSourceDatabase) {
    {
        platform::db::Connection c{"migracion-quita"};
        c.setDataFolder(datos);
        // The drop is checked on both sides, so the form really finds no CFDIKEST.
        ASSERT_TRUE(c.databaseExists(QStringLiteral("CFDIKEST")));
        ASSERT_TRUE(c.dropDatabase(QStringLiteral("CFDIKEST"))) << c.lastError().toStdString();
        ASSERT_FALSE(c.databaseExists(QStringLiteral("CFDIKEST")));
    }
    abreVentana();
    // The frame title and the first status line both report the missing source.
    EXPECT_EQ(ventana->findChild<QGroupBox*>(QStringLiteral("frameDatabaseF"))->title(),
              QStringLiteral("No existe la Base de Datos CFDIKEST"));
    EXPECT_EQ(lineas().first(), QStringLiteral("No se ha encontrado la Base de Datos CFDIKEST."));
    eligeDestino(destino);
    test::ScriptedPrompt p;
    p.answer(Answer::Ok);
    // Even with a valid target chosen, the run stops at the missing source, under the generic
    // "Mensaje" title.
    migra();
    EXPECT_EQ(p.last().text, QStringLiteral("No existe la Base de Datos CFDIKEST"));
    EXPECT_EQ(p.last().title, QStringLiteral("Mensaje"));
}

}  // namespace
