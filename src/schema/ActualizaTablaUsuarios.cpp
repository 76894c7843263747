// The users step: rebuild of an older USUARIOS that carries its users over.
#include "schema/ActualizaTablaUsuarios.h"

#include <QHash>
#include <exception>
#include <optional>
#include <vector>

#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "schema/BaseSchemaCreation.h"
#include "schema/Upgrade.h"
#include "schema/UsuariosTable.h"

namespace schema {

namespace {

struct User {
    QVariant login;
    QString password;
    QVariant nombre;
    int sucursal = 0;
    int activado = 0;
    std::vector<int> rights;
    QVariant pimportacat;
};

// The older layout's flag that grants what a current right column grants.
const QHash<QString, QString>& formerRights() {
    static const QHash<QString, QString> former = [] {
        QHash<QString, QString> h;
        h.insert("p_todo", "PTODOS");
        const auto all = [&](const char* object, const char* flag) {
            for (const char* action : {"agregar", "modificar", "eliminar", "visualizar"})
                h.insert(
                    QStringLiteral("p_%1_%2").arg(QLatin1String(action), QLatin1String(object)),
                    flag);
        };
        all("contribuyente", "PCONTRIBUYENTE");
        all("sucursales", "PSUCURSAL");
        all("series", "PFOLIACION");
        all("usuarios", "PUSUARIOS");
        h.insert("p_generar_documentos", "PDOCUMENTO");
        h.insert("p_visualizar_documentos", "PDOCUMENTOS");
        h.insert("p_duplicadoxml_documentos", "PXML");
        h.insert("p_enviar_documentos", "PMAIL");
        h.insert("p_cancelar_documentos", "PCANCELAR");
        h.insert("p_importar_documentos", "PIMPORTAR");
        h.insert("p_respaldo_info", "PRESPALDO");
        h.insert("p_reportes", "PREPORTES");
        return h;
    }();
    return former;
}

QString hashed(const QString& password) {
    return platform::secrets::isPasswordHash(password) ? password
                                                       : platform::secrets::hashPassword(password);
}

// The users of the table being replaced; the cursor is gone before the table is dropped.
std::optional<std::vector<User>> readUsers(Upgrade& up) {
    platform::db::Cursor c = up.db().query(QStringLiteral("SELECT * FROM USUARIOS"));
    if (!c.ok()) {
        up.fail(c.error());
        return std::nullopt;
    }
    // A column of the same name wins over its older counterpart; missing or NULL reads 0.
    const auto flag = [&](const QString& column, const QString& former = {}) {
        int i = c.indexOf(column);
        if (i < 0 && !former.isEmpty()) i = c.indexOf(former);
        return i < 0 ? 0 : int(c.integer(i));
    };
    std::vector<User> users;
    while (c.next()) {
        User u;
        u.login = c.value(QStringLiteral("login"));
        // PASSWORD is NOT NULL now: a user who had none gets a value nothing matches, rather
        // than the hash of an empty password.
        u.password = c.isNull(QStringLiteral("password"))
                         ? platform::secrets::kNoPassword
                         : hashed(c.text(QStringLiteral("password")));
        u.nombre = c.value(QStringLiteral("nombre"));
        u.sucursal = flag(QStringLiteral("sucursal"));
        u.activado = flag(QStringLiteral("Activado"), QStringLiteral("ACTIVO"));
        // The all-rights flag meant every right, also those the older layout had no column for
        // (the default administrator of a new database would otherwise be refused them).
        const bool todo =
            flag(QStringLiteral("p_todo"), formerRights().value(QStringLiteral("p_todo"))) == 1;
        for (const QString& right : userRightColumns())
            u.rights.push_back(todo ? 1 : flag(right, formerRights().value(right)));
        if (c.indexOf(QStringLiteral("PIMPORTACAT")) >= 0)
            u.pimportacat = c.value(QStringLiteral("PIMPORTACAT"));
        users.push_back(u);
    }
    return users;
}

User administrator() {
    User u;
    u.login = QStringLiteral("ADMIN");
    u.password = platform::secrets::hashPassword(platform::Settings::value(
        kSettingsSection, kRightsAdminPasswordKey, kRightsAdminPasswordDefault));
    u.nombre = QStringLiteral("Administrador");
    u.sucursal = 1;
    u.activado = 1;
    u.rights.assign(size_t(userRightColumns().size()), 1);
    return u;
}

bool insert(Upgrade& up, const User& u) {
    QStringList columns = {"login", "password", "nombre", "sucursal", "Activado"};
    columns << userRightColumns() << QStringLiteral("PIMPORTACAT");
    platform::db::Params values = {u.login, u.password, u.nombre, u.sucursal, u.activado};
    for (int right : u.rights) values.push_back(right);
    values.push_back(u.pimportacat);
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    return up.run(QStringLiteral("INSERT INTO USUARIOS (%1) VALUES (%2)")
                      .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                  values);
}

void rebuild(Upgrade& up) {
    const auto exists = up.table(QStringLiteral("USUARIOS"));
    if (!exists) return;
    std::vector<User> users;
    if (*exists) {
        auto read = readUsers(up);
        if (!read || !up.dropTable(QStringLiteral("USUARIOS"))) return;
        users = std::move(*read);
    }
    if (!up.run(createStatement(usuariosTable()))) return;
    if (users.empty()) users.push_back(administrator());
    for (const User& u : users)
        if (!insert(up, u)) return;
}

}  // namespace

QString formerRightOf(const QString& right) { return formerRights().value(right); }

void ActualizaTablaUsuarios(platform::db::Connection& db) {
    Upgrade up(db);
    const auto current =
        up.column(QStringLiteral("USUARIOS"), QStringLiteral("p_visualizar_documentos"));
    if (!current || *current) return;
    // Read, drop, create and fill commit together: no moment without a users table.
    up.step([&] {
        try {
            rebuild(up);
        } catch (const std::exception& e) {
            up.fail(QString::fromUtf8(e.what()));
        }
    });
}

}  // namespace schema
