// The system users of USUARIOS.
#include "company/UsuariosSistema.h"

#include "platform/Secrets.h"
#include "platform/Text.h"
#include "schema/UsuariosTable.h"

namespace company {

namespace {

// This right is left out of the editor's list and is written 0 on every insert and update.
const QString kImportarDocumentos = QStringLiteral("p_importar_documentos");

ResultadoUsuario falla(QString* error, const QString& texto) {
    if (error) *error = texto;
    return ResultadoUsuario::Falla;
}

// Builds one comma-separated placeholder per column, so n = 3 gives "?, ?, ?".
QString marcas(qsizetype n) {
    QStringList m;
    for (qsizetype i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// The login as SQL Server compared it: trailing blanks do not count, and none is stored.
QString clave(const QString& login) { return platform::text::trimRight(login); }

// Sets `hay` to whether any row has that login. It returns false only when the query itself fails,
// and `hay` is then left untouched.
bool existe(platform::db::Connection& cn, const QString& login, QString* error, bool* hay) {
    auto c = cn.query(QStringLiteral("SELECT 1 FROM USUARIOS WHERE login = ?"), {clave(login)});
    if (!c.ok()) {
        if (error) *error = c.error();
        return false;
    }
    *hay = c.next();
    return true;
}

}  // namespace

const QStringList& DerechosUsuario() {
    // Built once on the first call from the schema's right columns, keeping their order but
    // dropping the import right.
    static const QStringList derechos = [] {
        QStringList d = schema::userRightColumns();
        d.removeAll(kImportarDocumentos);
        return d;
    }();
    return derechos;
}

std::optional<DatosUsuario> LeeUsuario(platform::db::Connection& cn, const QString& login,
                                       QString* error) {
    // Ordering by id picks the first row when a login is stored twice. nullopt comes back whenever
    // no row is read, and `error` is filled only when the query failed.
    auto c = cn.query(QStringLiteral("SELECT * FROM USUARIOS WHERE login = ? ORDER BY id"),
                      {clave(login)});
    if (!c.ok() && error) *error = c.error();
    if (!c.next()) return std::nullopt;
    DatosUsuario d;
    d.login = c.text(QStringLiteral("login"));
    d.nombre = c.text(QStringLiteral("nombre"));
    d.activado = static_cast<int>(c.integer(QStringLiteral("activado")));
    for (const QString& derecho : DerechosUsuario())
        d.derechos.insert(derecho, static_cast<int>(c.integer(derecho)));
    return d;
}

ResultadoUsuario AgregaUsuario(platform::db::Connection& cn, const DatosUsuario& datos,
                               QString* error) {
    const QString login = clave(datos.login);
    // A login made only of blanks is refused before any transaction opens, because clave has
    // already dropped the trailing blanks.
    if (login.trimmed().isEmpty()) return ResultadoUsuario::SinLogin;
    // The existence check and the insert share this transaction, and an early return skips the
    // commit.
    platform::db::Transaction t(cn);
    bool hay = false;
    if (!existe(cn, login, error, &hay)) return ResultadoUsuario::Falla;
    if (hay) return ResultadoUsuario::LoginExistente;
    // sucursal is always written 0. Columns and values must stay paired one to one, which is why
    // the loop below appends each right to both lists.
    QStringList columnas = {"login", "password", "nombre", "sucursal", "activado"};
    platform::db::Params valores = {login, platform::secrets::hashPassword(datos.password),
                                    datos.nombre, 0, datos.activado};
    for (const QString& derecho : schema::userRightColumns()) {
        columnas << derecho;
        // Every other right takes datos.derecho, which is 0 when the right is absent from the map.
        valores.push_back(derecho == kImportarDocumentos ? 0 : datos.derecho(derecho));
    }
    if (!cn.exec(QStringLiteral("INSERT INTO USUARIOS (%1) VALUES (%2)")
                     .arg(columnas.join(QStringLiteral(", ")), marcas(columnas.size())),
                 valores) ||
        !t.commit())
        return falla(error, cn.lastError());
    return ResultadoUsuario::Hecho;
}

ResultadoUsuario ModificaUsuario(platform::db::Connection& cn, const QString& loginCargado,
                                 const DatosUsuario& datos, QString* error) {
    // A hash is written only when a password was typed, and its value is put at the front of the
    // params so that it lines up with the prepended assignment. With a password, the values run
    // hash, nombre, activado, the rights, and then the login.
    QStringList asignaciones = {"nombre = ?", "sucursal = 0", "activado = ?"};
    platform::db::Params valores = {datos.nombre, datos.activado};
    if (!datos.password.isEmpty()) {
        asignaciones.prepend(QStringLiteral("password = ?"));
        valores.insert(valores.begin(), platform::secrets::hashPassword(datos.password));
    }
    for (const QString& derecho : schema::userRightColumns()) {
        asignaciones << derecho + QStringLiteral(" = ?");
        valores.push_back(derecho == kImportarDocumentos ? 0 : datos.derecho(derecho));
    }
    // The login of the WHERE clause is the last placeholder, so its value must be pushed after
    // every assignment value.
    valores.push_back(clave(loginCargado));
    if (!cn.exec(QStringLiteral("UPDATE USUARIOS SET %1 WHERE login = ?")
                     .arg(asignaciones.join(QStringLiteral(", "))),
                 valores))
        return falla(error, cn.lastError());
    // Zero affected rows means the loaded login is gone, which is reported as NoExiste and not as
    // Falla.
    return cn.rowsAffected() > 0 ? ResultadoUsuario::Hecho : ResultadoUsuario::NoExiste;
}

ResultadoUsuario EliminaUsuario(platform::db::Connection& cn, const QString& loginCargado,
                                const QString& usuarioEnSesion, QString* error) {
    const QString login = clave(loginCargado);
    // The comparison ignores case and trailing blanks, so "ADMIN " and "admin" count as the same
    // signed-in user.
    if (login.compare(clave(usuarioEnSesion), Qt::CaseInsensitive) == 0)
        return ResultadoUsuario::UsuarioEnSesion;
    platform::db::Transaction t(cn);
    // Another active user with every right must remain when this one holds them.
    {
        // Returns one row holding three numbers: the rows with this login, how many of them are
        // active with p_todo, and how many other active users have p_todo. Deleting the only
        // active p_todo user gives 1, 1, 0 and is refused; with a second such user it gives 1, 1,
        // 1 and is allowed.
        auto c = cn.query(
            QStringLiteral("SELECT COUNT(*), "
                           "SUM(CASE WHEN activado = 1 AND p_todo = 1 THEN 1 ELSE 0 END), "
                           "(SELECT COUNT(*) FROM USUARIOS WHERE activado = 1 AND p_todo = 1 "
                           "AND login <> ?) "
                           "FROM USUARIOS WHERE login = ?"),
            {login, login});
        if (!c.next()) return falla(error, c.error());
        if (c.integer(0) == 0) return ResultadoUsuario::NoExiste;
        if (c.integer(1) > 0 && c.integer(2) == 0) return ResultadoUsuario::UltimoAdministrador;
    }
    // The delete runs in the check's transaction and lasts only through the commit. A failure in
    // either step reports the connection's last error.
    if (!cn.exec(QStringLiteral("DELETE FROM USUARIOS WHERE login = ?"), {login}) || !t.commit())
        return falla(error, cn.lastError());
    return ResultadoUsuario::Hecho;
}

QString DerechoAccionUsuarios(int accion) {
    switch (accion) {
        case 1:
            return QStringLiteral("p_agregar_usuarios");
        case 2:
            return QStringLiteral("p_modificar_usuarios");
        case 3:
            return QStringLiteral("p_eliminar_usuarios");
        default:
            return {};
    }
}

}  // namespace company
