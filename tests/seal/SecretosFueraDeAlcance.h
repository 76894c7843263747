// The company's stored passwords out of this session's reach, as an office meets it: the data
// folder's key that this user cannot read (embedded engine only), or values sealed under a key
// the folder or server does not have (a backup brought from elsewhere, before they are typed
// again). Values sealed with sella() between the start and aplica() are the ones out of reach.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include "platform/Db.h"
#include "platform/Secrets.h"
#include "schema/BaseSchema.h"

namespace test {

enum class Alcance { CarpetaIlegible, OtraClave };

class SecretosFueraDeAlcance {
public:
    SecretosFueraDeAlcance(platform::db::Connection& cn, Alcance alcance)
        : cn_(cn), alcance_(alcance) {
        platform::secrets::forgetSharedKeys();
        if (alcance_ == Alcance::OtraClave)
            platform::secrets::adoptSharedKey(platform::secrets::newSharedKey());
        else
            adoptaLaDeLaEmpresa();
    }
    ~SecretosFueraDeAlcance() {
        deshace();
        platform::secrets::forgetSharedKeys();
    }
    SecretosFueraDeAlcance(const SecretosFueraDeAlcance&) = delete;
    SecretosFueraDeAlcance& operator=(const SecretosFueraDeAlcance&) = delete;

    QString sella(const QString& claro) const { return platform::secrets::encryptStored(claro); }

    // The folder key made unreadable for any user, root too (a folder in its place), and refused
    // as at a sign-in; or the company's own key adopted again, which does not open those values.
    void aplica() {
        platform::secrets::forgetSharedKeys();
        if (alcance_ == Alcance::CarpetaIlegible) {
            const QString clave = archivoClave();
            QFile::rename(clave, clave + QStringLiteral(".aparte"));
            QDir().mkdir(clave);
            aplicada_ = true;
        }
        adoptaLaDeLaEmpresa();
    }
    // The folder key readable again and adopted: the values open (those of another key do not).
    void deshace() {
        if (!aplicada_) return;
        const QString clave = archivoClave();
        QDir().rmdir(clave);
        QFile::rename(clave + QStringLiteral(".aparte"), clave);
        aplicada_ = false;
        platform::secrets::forgetSharedKeys();
        adoptaLaDeLaEmpresa();
    }

    QString archivoClave() const { return platform::secrets::folderKeyFile(cn_.dataFolder()); }

private:
    // As a sign-in does: the server's key with its session, the folder's beside the databases.
    void adoptaLaDeLaEmpresa() {
        if (cn_.isServer()) {
            const QString base = cn_.databaseName();
            cn_.close();
            cn_.open(base);
            return;
        }
        platform::secrets::adoptFolderKey(cn_.dataFolder(), cn_.fileFor(schema::kMasterDatabase));
    }

    platform::db::Connection& cn_;
    Alcance alcance_;
    bool aplicada_ = false;
};

}  // namespace test
