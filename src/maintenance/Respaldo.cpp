// The backup and restore steps over the database layer.
#include "maintenance/Respaldo.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <memory>
#include <utility>

#include "maintenance/Adjunta.h"
#include "platform/DbFileMode.h"
#include "platform/DbServerBackup.h"
#include "platform/FilesEntries.h"
#include "platform/SharedFolderFile.h"
#include "schema/BaseSchema.h"

namespace maintenance {

namespace {

using platform::db::BackupContents;
using platform::db::Connection;

Resultado falla(const QString& error) { return {false, error}; }

// The tables every database this program creates holds from its first day. Later tables come
// with the schema upgrade, which a restored older backup gets at the next start.
QStringList tablasDeTodaBase() {
    QStringList t;
    for (const schema::TableDef& d : schema::baseSchemaTables())
        if (d.scope == schema::Scope::EveryDatabase) t << d.name.toUpper();
    return t;
}

// The document tables whose CANCELADA a stamp's cancellation state includes.
const char* const kDocumentos[] = {"NOMINAS", "FACTURAS", "NOTASCRED", "NOTASCARGO", "NOTASDESC"};

// What the SAT or a PAC may hold of one document, as the database records it.
struct Timbre {
    QString uuid, codigo, pac;
    bool pendiente = false, cancelada = false;
};
using Timbres = QMap<QPair<QString, QString>, Timbre>;  // by series and folio

QPair<QString, QString> clave(const QString& serie, const QString& folio) {
    return {serie.trimmed().toUpper(), folio.trimmed()};
}
bool uno(const QString& v) {
    const QString t = v.trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("t") || t == QLatin1String("true");
}

// Reads a table's rows from either side: the live database or the backup.
using Lector = std::function<std::optional<std::vector<QStringList>>(
    const QString& tabla, const QStringList& columnas, const QString& condicion, QString* error)>;

bool leeTimbres(const Lector& lee, const QStringList& tablas, Timbres* timbres, QString* error) {
    if (tablas.contains(QStringLiteral("DATOSELECTRONICA"))) {
        const auto filas = lee(QStringLiteral("DATOSELECTRONICA"),
                               {QStringLiteral("SERIE"), QStringLiteral("FOLIO"),
                                QStringLiteral("UUID"), QStringLiteral("CODIGOCANCELACION")},
                               QString(), error);
        if (!filas) return false;
        for (const QStringList& f : *filas) {
            Timbre& t = (*timbres)[clave(f[0], f[1])];
            t.uuid = f[2].trimmed().toUpper();
            t.codigo = f[3].trimmed();
        }
    }
    if (tablas.contains(QStringLiteral("DATOS_RESPONSE"))) {
        const auto filas =
            lee(QStringLiteral("DATOS_RESPONSE"),
                {QStringLiteral("SERIE"), QStringLiteral("FOLIO"),
                 QStringLiteral("TIMBRADOPENDIENTE"), QStringLiteral("PROVEEDORTIMBRADO")},
                QStringLiteral("TIMBRADOPENDIENTE = 1"), error);
        if (!filas) return false;
        for (const QStringList& f : *filas) {
            if (!uno(f[2])) continue;
            Timbre& t = (*timbres)[clave(f[0], f[1])];
            t.pendiente = true;
            t.pac = f[3].trimmed();
        }
    }
    for (const char* documento : kDocumentos) {
        const QString tabla = QLatin1String(documento);
        if (!tablas.contains(tabla)) continue;
        const auto filas = lee(
            tabla, {QStringLiteral("SERIE"), QStringLiteral("FOLIO"), QStringLiteral("CANCELADA")},
            QStringLiteral("CANCELADA = 1"), error);
        if (!filas) return false;
        for (const QStringList& f : *filas)
            if (uno(f[2])) (*timbres)[clave(f[0], f[1])].cancelada = true;
    }
    return true;
}

// The live database's side: only the columns it has, so an older schema reads too.
Lector lectorVivo(Connection& cn) {
    return [&cn](const QString& tabla, const QStringList& columnas, const QString& condicion,
                 QString* error) -> std::optional<std::vector<QStringList>> {
        // A condition on a column the table lacks (an older schema) holds for no row.
        if (!condicion.isEmpty() && !cn.columnExists(tabla, condicion.section(u' ', 0, 0)))
            return std::vector<QStringList>{};
        QStringList select;
        for (const QString& c : columnas)
            select << (cn.columnExists(tabla, c) ? c : QStringLiteral("NULL"));
        auto cursor = cn.query(
            QStringLiteral("SELECT %1 FROM %2%3")
                .arg(select.join(u','), tabla,
                     condicion.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicion));
        if (!cursor.ok()) {
            *error = cursor.error();
            return std::nullopt;
        }
        std::vector<QStringList> filas;
        while (cursor.next()) {
            QStringList f;
            for (int i = 0; i < columnas.size(); ++i)
                f << (cursor.value(i).isNull() ? QString() : cursor.text(i));
            filas.push_back(f);
        }
        return filas;
    };
}

Lector lectorRespaldo(BackupContents& respaldo) {
    return [&respaldo](const QString& tabla, const QStringList& columnas, const QString&,
                       QString* error) { return respaldo.rows(tabla, columnas, error); };
}

// This company's RFC as the master database's registry names it; its own VARSIS where the
// registry has no row for it.
std::optional<QString> rfcDeLaEmpresa(Connection& cn, const QString& db, QString* error) {
    if (cn.databaseExists(schema::kMasterDatabase)) {
        const Adjunta maestra(cn, schema::kMasterDatabase);
        const QString empresas = schema::kMasterDatabase + QStringLiteral(".EMPRESAS");
        if (maestra.ok() && cn.tableExists(empresas)) {
            auto c = cn.query(
                QStringLiteral("SELECT RFC FROM %1 WHERE UPPER(TRIM(DBASE)) = ?").arg(empresas),
                {db.toUpper()});
            if (!c.ok()) {
                *error = c.error();
                return std::nullopt;
            }
            if (c.next()) return c.text(0).trimmed().toUpper();
        }
    }
    auto c = cn.query(QStringLiteral("SELECT RFC FROM VARSIS"));
    if (!c.ok()) {
        *error = c.error();
        return std::nullopt;
    }
    return c.next() ? c.text(0).trimmed().toUpper() : QString();
}

QString nombreDe(const QPair<QString, QString>& k) {
    return k.first + QStringLiteral(" ") + k.second;
}

// What the restore would take away from the SAT's record of this company: each document the
// live database holds stamped, pending at a PAC, or cancelled, that the backup does not hold
// the same way.
QStringList timbresQueSePerderian(const Timbres& vivos, const Timbres& respaldados) {
    QStringList perdidos;
    for (auto it = vivos.cbegin(); it != vivos.cend(); ++it) {
        const Timbre& v = it.value();
        const Timbre r = respaldados.value(it.key());
        if (!v.uuid.isEmpty()) {
            if (r.uuid != v.uuid)
                perdidos << QStringLiteral("%1 UUID %2").arg(nombreDe(it.key()), v.uuid);
            else if (r.codigo != v.codigo || r.cancelada != v.cancelada)
                perdidos
                    << QStringLiteral("%1 UUID %2 (cancelación)").arg(nombreDe(it.key()), v.uuid);
        } else if (v.pendiente && !r.pendiente) {
            perdidos << (v.pac.isEmpty() ? QStringLiteral("%1 pendiente de timbrar en un PAC")
                                               .arg(nombreDe(it.key()))
                                         : QStringLiteral("%1 pendiente de timbrar en %2")
                                               .arg(nombreDe(it.key()), v.pac));
        }
    }
    return perdidos;
}

}  // namespace

QString CarpetaRespaldoSQL(const platform::db::Connection& cn) {
    return QDir(cn.dataFolder()).filePath(QStringLiteral("Backup"));
}

QString RutaRespaldoSQL(const platform::db::Connection& cn, const QString& db) {
    return QDir(CarpetaRespaldoSQL(cn)).filePath(db + QStringLiteral(".bak"));
}

Resultado CreaRespaldo(platform::db::Connection& cn, const QString& db) {
    if (db.isEmpty() || !cn.databaseExists(db))
        return falla(QStringLiteral("No existe la base de datos %1").arg(db));
    if (cn.databaseName().compare(db, Qt::CaseInsensitive) != 0 && !cn.use(db))
        return falla(cn.lastError());
    const QString carpeta = CarpetaRespaldoSQL(cn);
    // Made owner-only; another user of a shared folder may make it at the same moment.
    if (!QFileInfo(carpeta).isDir() &&
        (!platform::files::makeFolderPath(cn.dataFolder(), 0777) ||
         (!platform::files::makeFolderEntry(carpeta, S_IRWXU) && !QFileInfo(carpeta).isDir())))
        return falla(QStringLiteral("No se pudo crear la carpeta %1").arg(carpeta));
    // Open to the data folder's group where that folder is shared with it, so that any of its
    // users may replace another's backup; each backup file has its database's bits.
    platform::db::matchDataFolderModeAndGroup(carpeta, cn.dataFolder());
    // The layer writes beside the file and renames: an older backup stays until a new one is whole.
    if (!cn.backup(RutaRespaldoSQL(cn, db))) return falla(cn.lastError());
    return {true, {}};
}

Resultado CopiaRespaldo(const QString& origen, const QString& destino) {
    if (!QFileInfo(origen).isSymLink() && !QFileInfo::exists(origen))
        return falla(QStringLiteral("No existe el archivo %1").arg(origen));
    // The backup lives in the data folder, which others may write: a link there is not read.
    QFile entrada;
    QString error;
    if (!platform::files::openEntryToRead(entrada, origen, &error)) return falla(error);
    // Written under a name taken here and renamed over the target's: an older copy stays until
    // the new one is whole, and a link at the name is replaced, never written through.
    platform::files::SafeFile copia(destino);
    copia.setGive([](int fd) { ::fchmod(fd, S_IRUSR | S_IWUSR); });
    // The words of a link refused name it; any other failure keeps the copy's own words.
    const auto noSeEscribio = [&] {
        return falla(copia.errorNumber() == ELOOP
                         ? copia.errorString()
                         : QStringLiteral("No se pudo escribir el archivo %1").arg(destino));
    };
    if (!copia.open()) return noSeEscribio();
    qint64 copiados = 0;
    while (!entrada.atEnd()) {
        const QByteArray trozo = entrada.read(1 << 20);
        if (entrada.error() != QFileDevice::NoError)
            return falla(QStringLiteral("No se pudo leer el archivo %1").arg(origen));
        if (!copia.write(trozo)) return noSeEscribio();
        copiados += trozo.size();
    }
    if (copiados != entrada.size())
        return falla(QStringLiteral("La copia de %1 quedó incompleta").arg(origen));
    if (!copia.commit()) return noSeEscribio();
    return {true, {}};
}

namespace {
// The backup chosen, read once into a copy of this process's own before anything looks at it:
// a link at its name is refused, a pipe is not waited on, and what is checked is what is
// restored, whatever is put at the name meanwhile.
class Origen {
public:
    explicit Origen(QString archivo) : archivo_(std::move(archivo)) {}
    // The copy; false with the reason, naming the file chosen.
    bool toma(Resultado* r) {
        if (!QFileInfo(archivo_).isSymLink() && !QFileInfo::exists(archivo_)) {
            *r = falla(QStringLiteral("No existe el archivo %1").arg(archivo_));
            return false;
        }
        if (!carpeta_.isValid()) {
            *r = falla(QStringLiteral("No se pudo leer el archivo %1").arg(archivo_));
            return false;
        }
        copia_ = carpeta_.filePath(QStringLiteral("respaldo"));
        QString error;
        if (!platform::files::copyToNew(archivo_, copia_, &error)) {
            copia_.clear();
            *r = falla(error);
            return false;
        }
        *r = {true, {}};
        return true;
    }
    const QString& copia() const { return copia_; }
    // Words of a step that read the copy, naming the file chosen instead.
    QString palabras(QString texto) const {
        return copia_.isEmpty() ? texto : texto.replace(copia_, archivo_);
    }

private:
    QString archivo_;
    QTemporaryDir carpeta_;  // owner-only
    QString copia_;
};

// The backup's contents when it is a database of this system, else null with the reason.
// `archivo` names the file chosen; `copia` is what is read.
std::unique_ptr<BackupContents> leeRespaldo(const Connection& cn, const QString& archivo,
                                            const QString& copia, Resultado* r) {
    QString error;
    auto respaldo = BackupContents::read(cn, copia, &error);
    if (!respaldo) {
        *r = falla(QStringLiteral("El archivo %1 no es un respaldo de este sistema").arg(archivo));
        return nullptr;
    }
    for (const QString& t : tablasDeTodaBase())
        if (!respaldo->tables().contains(t)) {
            *r = falla(QStringLiteral(
                           "El archivo %1 no es un respaldo de este sistema (no tiene la tabla %2)")
                           .arg(archivo, t));
            return nullptr;
        }
    *r = {true, {}};
    return respaldo;
}
}  // namespace

Resultado RevisaArchivoRespaldo(const platform::db::Connection& cn, const QString& archivo) {
    Resultado r;
    Origen origen(archivo);
    if (!origen.toma(&r)) return r;
    leeRespaldo(cn, archivo, origen.copia(), &r);
    return r;
}

Resultado RestauraRespaldo(platform::db::Connection& cn, const QString& db,
                           const QString& archivo) {
    if (db.isEmpty() || !cn.databaseExists(db))
        return falla(QStringLiteral("No existe la base de datos %1").arg(db));
    Resultado revisado;
    Origen origen(archivo);
    if (!origen.toma(&revisado)) return revisado;
    // The layer's restore checks the whole file's integrity before it replaces anything.
    const auto respaldo = leeRespaldo(cn, archivo, origen.copia(), &revisado);
    if (!respaldo) return revisado;
    QString error;
    // Only this company's own backup: another's would put its RFC and documents under this name.
    const auto rfc = rfcDeLaEmpresa(cn, db, &error);
    if (!rfc) return falla(error);
    const auto varsis = respaldo->rows(QStringLiteral("VARSIS"), {QStringLiteral("RFC")}, &error);
    if (!varsis) return falla(error);
    const QString rfcRespaldo =
        varsis->empty() ? QString() : varsis->front().value(0).trimmed().toUpper();
    const bool otraBase = !respaldo->database().isEmpty() &&
                          respaldo->database().compare(db, Qt::CaseInsensitive) != 0;
    const QString deOtraBase =
        QStringLiteral("El archivo %1 es el respaldo de la base de datos %2, no de %3")
            .arg(archivo, respaldo->database(), db);
    // A backup taken before this company's RFC was changed is refused too: it would bring back
    // the old RFC under the registry's new one.
    if (rfcRespaldo != *rfc)
        return falla(
            QStringLiteral(
                "El respaldo es de la empresa con RFC %1 y esta empresa tiene el RFC %2; "
                "solo se restaura un respaldo de la misma empresa")
                .arg(rfcRespaldo.isEmpty() ? QStringLiteral("(ninguno)") : rfcRespaldo, *rfc) +
            (otraBase ? QStringLiteral(". ") + deOtraBase : QString()));
    if (otraBase) return falla(deOtraBase);

    // The SAT keeps what was stamped or cancelled after the backup: the restore must not forget it
    // nor free those folios.
    Timbres respaldados;
    if (!leeTimbres(lectorRespaldo(*respaldo), respaldo->tables(), &respaldados, &error))
        return falla(error);
    const auto sinPerdidas = [&](QString* por) {
        QStringList tablas;
        for (const QString& t : cn.tables()) tablas << t.toUpper();
        Timbres vivos;
        if (!leeTimbres(lectorVivo(cn), tablas, &vivos, por)) return false;
        const QStringList perdidos = timbresQueSePerderian(vivos, respaldados);
        if (perdidos.isEmpty()) return true;
        constexpr int kMostrados = 20;
        QString lista = perdidos.mid(0, kMostrados).join(QStringLiteral(", "));
        if (perdidos.size() > kMostrados)
            lista += QStringLiteral(" y %1 más").arg(perdidos.size() - kMostrados);
        *por = QStringLiteral(
                   "El respaldo no tiene lo que se timbró, canceló o quedó pendiente en un PAC "
                   "después de hacerlo, y se perdería: %1. Haga un respaldo nuevo de la base de "
                   "datos antes de restaurar")
                   .arg(lista);
        return false;
    };
    if (!sinPerdidas(&error)) return falla(error);
    // Checked again once no other connection can write, for what was stamped meanwhile.
    QStringList guardadas{QStringLiteral("DATOSELECTRONICA"), QStringLiteral("DATOS_RESPONSE")};
    for (const char* documento : kDocumentos) guardadas << QLatin1String(documento);
    if (!platform::db::restoreChecked(cn, db, origen.copia(), sinPerdidas, &error, guardadas))
        return falla(origen.palabras(error));
    return {true, {}};
}

}  // namespace maintenance
