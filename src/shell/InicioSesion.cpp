// The sign-in's work on the databases: company list, company choice and user lookup.
#include "shell/InicioSesion.h"

#include "platform/Secrets.h"
#include "schema/BaseSchema.h"
#include "shell/Lector.h"
#include "shell/Session.h"
#include "shell/TOLVEXConexion.h"

namespace shell {

namespace {

// One EMPRESAS row. nombreNulo marks a Null CONTRIBUYENTE so that EmpresasDisponibles can skip it.
struct Empresa {
    QString nombre;
    QString base;
    bool nombreNulo = false;
};

// The master's registry in the order it returns its rows.
std::optional<QList<Empresa>> registro(QString* error) {
    // A separate Lector reads the master, so the shared connection stays on the company in use.
    Lector maestra(schema::kMasterDatabase);
    if (!maestra.ok()) {
        if (error) *error = maestra.error();
        return std::nullopt;
    }
    platform::db::Cursor c = maestra.cn().query(
        QStringLiteral("SELECT CONTRIBUYENTE, DBASE FROM EMPRESAS ORDER BY rowid"));
    // On failure the reason goes to `error` (when given), and the caller lists no company at all.
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    QList<Empresa> empresas;
    while (c.next())
        empresas.append(
            {c.text("CONTRIBUYENTE"), c.text("DBASE").trimmed(), c.isNull("CONTRIBUYENTE")});
    return empresas;
}

// The name in the company's own VARSIS; nullopt when it is Null, has no row or cannot be read,
// and then `causa` says why when the database could not be opened or read.
std::optional<QString> nombreEnVarsis(const QString& base, QString* causa) {
    const QString carpeta = session().cnBaseDatos.dataFolder();
    // Writes through `causa` without a null check, so callers must pass a string;
    // EmpresasDisponibles always does.
    const auto falla = [&](const QString& que, const QString& texto) -> std::optional<QString> {
        *causa = TOLVEX::DescribeFalla(que, carpeta, base, texto);
        return std::nullopt;
    };
    // A missing file counts as unreadable and carries a cause, unlike a VARSIS with no row.
    if (!session().cnBaseDatos.databaseExists(base))
        return falla(QStringLiteral("No existe la base de datos"),
                     QStringLiteral("El archivo no está en la carpeta de datos."));
    Lector empresa(base);
    if (!empresa.ok())
        return falla(QStringLiteral("No se pudo abrir la base de datos"), empresa.error());
    platform::db::Cursor c =
        empresa.cn().query(QStringLiteral("SELECT CONTRIBUYENTE FROM VARSIS LIMIT 1"));
    const bool hay = c.next();
    // ok() is checked after next() because a failed read also yields no row.
    if (!c.ok()) return falla(QStringLiteral("No se pudo leer la base de datos"), c.error());
    // An empty VARSIS or a Null name gives nullopt with `causa` left empty, so the company is
    // dropped without being reported.
    if (!hay || c.isNull("CONTRIBUYENTE")) return std::nullopt;
    return c.text("CONTRIBUYENTE");
}

}  // namespace

QStringList EmpresasDisponibles(QList<EmpresaNoLegible>* noLegibles, QString* error) {
    QStringList nombres;
    const auto empresas = registro(error);
    if (!empresas) return nombres;
    for (const Empresa& e : *empresas) {
        // Companies registered with a Null name are never opened.
        if (e.nombreNulo) continue;
        QString causa;
        const auto propio = nombreEnVarsis(e.base, &causa);
        // The registry's own spelling is listed, even when VARSIS differs only in case.
        if (propio && propio->compare(e.nombre, Qt::CaseInsensitive) == 0) nombres << e.nombre;
        // Only companies with a cause are reported; ones that were simply dropped are not.
        if (!causa.isEmpty() && noLegibles) noLegibles->append({e.nombre, e.base, causa});
    }
    return nombres;
}

bool EligeEmpresa(const QString& nombre, QString* error) {
    Session& s = session();
    // Clearing comes first, so each failure below leaves the session with no company.
    s.sBaseDatosEmpresa.clear();
    s.sNombreEmpresa.clear();
    const auto falla = [&](const QString& motivo) {
        if (error) *error = motivo;
        return false;
    };
    QString base;
    {
        // The block ends the master Lector before the shared connection switches databases.
        Lector maestra(schema::kMasterDatabase);
        if (!maestra.ok()) return falla(maestra.error());
        platform::db::Cursor c = maestra.cn().query(
            QStringLiteral("SELECT DBASE FROM EMPRESAS WHERE CONTRIBUYENTE = ? ORDER BY rowid "
                           "LIMIT 1"),
            {nombre});
        if (!c.ok()) return falla(c.error());
        if (!c.next()) return falla(QStringLiteral("La empresa %1 no está registrada").arg(nombre));
        base = c.text("DBASE").trimmed();
    }
    if (!s.cnBaseDatos.use(base)) return falla(s.cnBaseDatos.lastError());
    // The session takes the company only after the switch succeeded.
    s.sBaseDatosEmpresa = base;
    s.sNombreEmpresa = nombre;
    return true;
}

BusquedaUsuario BuscaUsuarioActivo(const QString& login) {
    BusquedaUsuario r;
    auto& cn = session().cnBaseDatos;
    if (!cn.isOpen()) {
        r.error = QStringLiteral("No hay conexión abierta");
        return r;
    }
    // Older users tables flag an active user in ACTIVADO.
    const QString activo = cn.columnExists(QStringLiteral("USUARIOS"), QStringLiteral("ACTIVO"))
                               ? QStringLiteral("ACTIVO")
                               : QStringLiteral("ACTIVADO");
    platform::db::Cursor c = cn.query(
        QStringLiteral("SELECT LOGIN, NOMBRE, PASSWORD FROM USUARIOS WHERE %1 = 1 AND LOGIN = ?")
            .arg(activo),
        {login});
    if (!c.ok()) {
        r.error = c.error();
        return r;
    }
    if (!c.next()) {
        // No row with a healthy cursor means no such active user; otherwise the read failed.
        r.estado = c.ok() ? EstadoBusqueda::NoExiste : EstadoBusqueda::Falla;
        r.error = c.error();
        return r;
    }
    r.estado = EstadoBusqueda::Encontrado;
    r.usuario.login = c.text("LOGIN");
    r.usuario.nombre = c.text("NOMBRE");
    // A Null password stays nullopt, so PasswordValida refuses any typed password.
    if (!c.isNull("PASSWORD")) r.usuario.password = c.text("PASSWORD");
    return r;
}

bool PasswordValida(const QString& tecleado, const std::optional<QString>& guardado) {
    // With no stored hash, verifyPassword is never called.
    return guardado && platform::secrets::verifyPassword(tecleado, *guardado);
}

}  // namespace shell
