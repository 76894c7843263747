// Key material and lock files beside the databases open to the database file's owner and group
// and never to others, whatever bits a database file copied in, or opened with chmod, brings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <optional>

#include "company/InstalacionArchivos.h"
#include "platform/CollectingPrompt.h"
#include "platform/DbLock.h"
#include "platform/PkiCertificate.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/CreaTablasCFDI33.h"
#include "seal/ClaveLlave.h"
#include "seal/GeneraSello.h"
#include "seal/PruebaSat.h"
#include "support/MotorPrueba.h"

namespace {

namespace db = platform::db;

const QString kEmpresa = QStringLiteral("CFDIKESTA1");
const QStringList kCopias{QStringLiteral("EKU9003173C9.key"), QStringLiteral("EKU9003173C9.cer")};

mode_t modo(const QString& ruta) {
    struct stat st {};
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

bool ponModo(const QString& ruta, mode_t bits) {
    return ::chmod(QFile::encodeName(ruta).constData(), bits) == 0;
}

class ArchivosJuntoBase : public pruebasat::EmpresaPrueba {
protected:
    void SetUp() override {
        EmpresaPrueba::SetUp();
        if (HasFatalFailure()) return;
        SOLO_MOTOR_EMBEBIDO(
            "la clave, las copias y los bloqueos son archivos de la carpeta de datos");
        platform::secrets::forgetSharedKeys();
        schema::CreaTablasCFDI33(cn());
        const auto certificado =
            platform::pki::readCertificateFile(pruebasat::csd(QStringLiteral("EKU9003173C9.cer")));
        ASSERT_TRUE(certificado);
        ejecuta(
            QStringLiteral("INSERT INTO CLAFIEL (SERIE, ARCHIVO, ARCHIVOCER) VALUES ('NOM', ?, ?)"),
            {kCopias[0], kCopias[1]});
        ejecuta(
            QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, CADENAORIG, "
                           "NOCERTIFICADO) VALUES ('NOM', 1, '||4.0|NOM|1|2024-01-15T10:00:00||', "
                           "?)"),
            {certificado->number});
        // The company in a database of its own beside the master, as a second company is.
        cn().close();
        ASSERT_TRUE(QFile::copy(cn().fileFor(schema::kMasterDatabase), cn().fileFor(kEmpresa)));
        ASSERT_TRUE(cn().open(schema::kMasterDatabase)) << cn().lastError().toStdString();
        ASSERT_TRUE(cn().use(kEmpresa)) << cn().lastError().toStdString();
    }
    void TearDown() override {
        platform::secrets::forgetSharedKeys();
        EmpresaPrueba::TearDown();
    }
    QString en(const QString& nombre) const { return QDir(datos).filePath(nombre); }
};

// Under umask 022, as an office's machine has it. The folder key follows the master database, the
// series' copies and the company's lock files the company's, each master's lock file the master;
// each takes the owner's and group's bits only: made so, and narrowed by its owner at the next
// sign-in (the key), seal (the copies) or lock (the lock files) when an earlier build left it
// open to others. A folder of one user stays owner-only.
TEST_F(ArchivosJuntoBase, KeyMaterialAndLockFilesNeverTakeTheDatabasesBitsForOthers) {
    struct Caso {
        const char* nombre;
        mode_t maestra, empresa;  // the database files' bits
        bool abiertos;            // key, copies and lock files left 0644 by an earlier build
        mode_t clave, deMaestra, deEmpresa;  // expected: the key, the master's and company's files
    };
    const Caso casos[] = {
        {"master 0644, company 0644", 0644, 0644, false, 0640, 0640, 0640},
        {"master 0664, company 0666", 0664, 0666, false, 0660, 0660, 0660},
        {"master 0666, company 0644", 0666, 0644, false, 0660, 0660, 0640},
        {"left 0644, master 0644, company 0666", 0644, 0666, true, 0640, 0640, 0660},
        {"left 0644 in a folder of one user", 0600, 0600, true, 0600, 0600, 0600},
    };
    const mode_t mascara = ::umask(022);
    const QString clave = platform::secrets::folderKeyFile(datos);
    const QString maestra = cn().fileFor(schema::kMasterDatabase);
    const QString empresa = cn().fileFor(kEmpresa);
    const QStringList bloqueos{maestra + ".importacion.lock", empresa + ".importacion.lock",
                               empresa + ".timbrado.lock", empresa + ".esquema.lock"};
    const QStringList copias{en(kCopias[0]), en(kCopias[1])};
    const QStringList todos = QStringList(bloqueos) << clave << copias;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        for (const QString& f : todos) QFile::remove(f);
        ASSERT_TRUE(ponModo(maestra, c.maestra));
        ASSERT_TRUE(ponModo(empresa, c.empresa));
        if (c.abiertos) {
            // What the earlier build left: a key, copies and lock files open to everybody's
            // reading.
            ASSERT_TRUE(pruebasat::escribe(clave, QByteArray(32, 'k')));
            for (const QString& f : bloqueos) ASSERT_TRUE(pruebasat::escribe(f, {}));
            for (const QString& f : kCopias) ASSERT_TRUE(QFile::copy(pruebasat::csd(f), en(f)));
            for (const QString& f : todos) ASSERT_TRUE(ponModo(f, 0644));
        }

        // The sign-in: the key made or read, the company's schema turn taken.
        platform::secrets::forgetSharedKeys();
        platform::CollectingPrompt cajas;
        platform::installPrompt(&cajas);
        schema::ActualizaBaseDatosEmpresa(cn(), {});
        platform::installPrompt(nullptr);
        for (const auto& caja : cajas.take()) ADD_FAILURE() << caja.text.toStdString();
        EXPECT_EQ(modo(clave), c.clave);

        // "Sellos Digitales" saves the series' files and password; the series seals.
        if (!c.abiertos) {
            company::InstalacionArchivos copias(datos, empresa);
            for (const QString& f : kCopias) ASSERT_TRUE(copias.prepara(pruebasat::csd(f), f));
            ASSERT_TRUE(copias.coloca());
            copias.confirma();
        }
        ejecuta(QStringLiteral("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = 'NOM'"),
                {seal::GuardaClaveLlave(pruebasat::kPassword)});
        const seal::Resultado sello = seal::GeneraSello(cn(), datos, QStringLiteral("NOM"), 1);
        EXPECT_TRUE(sello.ok) << sello.mensaje.toStdString();
        for (const QString& f : copias) EXPECT_EQ(modo(f), c.deEmpresa) << f.toStdString();

        // The locks of a run, of the master's and the company's.
        db::Connection deMaestra(QStringLiteral("archivos-junto-maestra"));
        deMaestra.setDataFolder(datos);
        ASSERT_TRUE(deMaestra.open(schema::kMasterDatabase)) << deMaestra.lastError().toStdString();
        db::DatabaseLock importacionMaestra(deMaestra, QStringLiteral("importacion"));
        db::DatabaseLock importacion(cn(), QStringLiteral("importacion"));
        db::ItemLock timbrado(cn(), QStringLiteral("timbrado"), QStringLiteral("NOM:1"));
        EXPECT_TRUE(importacionMaestra.tryLock()) << importacionMaestra.error().toStdString();
        EXPECT_TRUE(importacion.tryLock()) << importacion.error().toStdString();
        EXPECT_TRUE(timbrado.tryLock()) << timbrado.error().toStdString();
        for (const QString& f : bloqueos)
            EXPECT_EQ(modo(f), f.startsWith(maestra + '.') ? c.deMaestra : c.deEmpresa)
                << f.toStdString();
    }
    ::umask(mascara);
}

}  // namespace
