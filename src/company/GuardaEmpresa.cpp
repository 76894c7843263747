// The save of the company data as one unit.
#include "company/GuardaEmpresa.h"

#include <QStringList>
#include <utility>
#include <vector>

#include "company/ColumnasEmpresa.h"
#include "platform/DbWiden.h"
#include "platform/Settings.h"
#include "shell/modEncriptar.h"

namespace company {

namespace {

using platform::db::Connection;
using platform::db::Params;

// Builds an INSERT with one "?" per column and appends the values to `valores` in the same order.
// For example, columns NOMBRE="A" and RFC="B" give "INSERT INTO T (NOMBRE, RFC) VALUES (?, ?)" and
// add "A" then "B". It appends rather than replaces, so the caller clears `valores` between
// statements.
QString inserta(const QString& tabla, const Columnas& c, Params& valores) {
    QStringList nombres, marcas;
    for (const auto& [columna, valor] : c) {
        nombres << columna;
        marcas << QStringLiteral("?");
        valores.push_back(valor);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(tabla, nombres.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
}

// Builds "UPDATE t SET c1 = ?, c2 = ?" with no WHERE and appends the values in column order. On
// VARSIS that touches every row. For SUCURSALES the caller adds the WHERE and pushes its value
// last, so it lines up with the final "?".
QString actualiza(const QString& tabla, const Columnas& c, Params& valores) {
    QStringList asignaciones;
    for (const auto& [columna, valor] : c) {
        asignaciones << columna + QStringLiteral(" = ?");
        valores.push_back(valor);
    }
    return QStringLiteral("UPDATE %1 SET %2").arg(tabla, asignaciones.join(QStringLiteral(", ")));
}

// A scalar that yields no value comes back as nullopt, and each caller turns that into a failure
// carrying the connection's last error.
std::optional<long long> cuenta(Connection& cn, const QString& sql, const Params& p = {}) {
    const auto v = cn.scalar(sql, p);
    if (!v) return std::nullopt;
    return v->toLongLong();
}

// The settings-store copy of the master company's address, with what it replaced, so that a
// save that cannot be completed puts the old values back.
class CopiaAjustes {
public:
    // For each of the eight keys it first records whether the key existed and what it held, then
    // writes the new text encrypted with the settings key, so deshaz can restore each key exactly.
    bool escribe(const CapturaEmpresa& d, QString* error) {
        const QString clave = modEncriptar::ClaveAjustes();
        const std::pair<const char*, QString> valores[] = {{"sDireccion", d.Direccion},
                                                           {"sColonia", d.Colonia},
                                                           {"sCiudad", d.Ciudad},
                                                           {"sDelegacion", d.Delegacion},
                                                           {"sEstado", d.Estado},
                                                           {"sPais", d.Pais},
                                                           {"sCP", d.CP},
                                                           {"sEmail", d.Remitente}};
        for (const auto& [nombre, texto] : valores) {
            const QString n = QString::fromLatin1(nombre);
            anteriores_.push_back({n, platform::Settings::contains(kSeccion(), n),
                                   platform::Settings::value(kSeccion(), n)});
            platform::Settings::setValue(kSeccion(), n, modEncriptar::Encriptar(texto, clave));
        }
        // Set before the sync, so a failed sync is still undone by deshaz.
        escrito_ = true;
        if (platform::Settings::sync()) return true;
        if (error) *error = QStringLiteral("No se pudo escribir la configuración del usuario.");
        return false;
    }
    // Puts back each recorded value, or removes a key that did not exist before, so no new empty
    // key is left behind. Clearing escrito_ makes a second call, or a call when escribe never ran,
    // do nothing.
    void deshaz() {
        if (!escrito_) return;
        for (const Anterior& a : anteriores_) {
            if (a.existia)
                platform::Settings::setValue(kSeccion(), a.nombre, a.valor);
            else
                platform::Settings::remove(kSeccion(), a.nombre);
        }
        platform::Settings::sync();
        escrito_ = false;
    }

private:
    static QString kSeccion() { return modEncriptar::kSeccionAjustes; }
    struct Anterior {
        QString nombre;
        bool existia;
        QString valor;
    };
    std::vector<Anterior> anteriores_;
    bool escrito_ = false;
};

// An empty message falls back to the connection's last error, so database failures are reported
// without passing any text.
ResultadoGuardado falla(Connection& cn, QString mensaje = {}) {
    ResultadoGuardado r;
    r.error = mensaje.isEmpty() ? cn.lastError() : std::move(mensaje);
    return r;
}

// The passwords are stored encrypted, longer than the plain text their columns were sized
// for: a column is widened before a value that does not fit, so no engine refuses or cuts it.
bool anchaSecretos(Connection& cn, const Columnas& columnas) {
    // Only PASSWORDCORREO and PASSWORDPAC are checked; the value's length in characters is what
    // the column must hold, and a failed widening aborts the save.
    for (const auto& [nombre, valor] : columnas) {
        if (nombre != QLatin1String("PASSWORDCORREO") && nombre != QLatin1String("PASSWORDPAC"))
            continue;
        if (!platform::db::widenToHold(cn, QStringLiteral("VARSIS"), nombre,
                                       valor.value().toString().size(), 200))
            return false;
    }
    return true;
}

}  // namespace

ResultadoGuardado GuardaEmpresa(Connection& cn, const CapturaEmpresa& datos,
                                const QString& sucursal, const Auditoria& auditoria,
                                bool copiaAjustes) {
    platform::db::Transaction t(cn);
    if (!t.ok()) return falla(cn);
    ResultadoGuardado r;

    // An empty VARSIS means this is the first save: the row is inserted instead of updated, and
    // ColumnasVarsis is told which of the two it builds for.
    const auto filasVarsis = cuenta(cn, QStringLiteral("SELECT COUNT(*) FROM VARSIS"));
    if (!filasVarsis) return falla(cn);
    r.empresaInsertada = *filasVarsis == 0;
    QString error;
    const auto columnas = ColumnasVarsis(datos, !r.empresaInsertada, auditoria, &error);
    if (!columnas) return falla(cn, error);
    if (!anchaSecretos(cn, *columnas)) return falla(cn);
    Params valores;
    const QString sqlVarsis = r.empresaInsertada
                                  ? inserta(QStringLiteral("VARSIS"), *columnas, valores)
                                  : actualiza(QStringLiteral("VARSIS"), *columnas, valores);
    if (!cn.exec(sqlVarsis, valores)) return falla(cn);

    // An empty `sucursal` counts as zero matches. For example, with branch "2" shown and present,
    // it is updated in place; with no branches at all, one is inserted; with "2" gone while others
    // remain, the save is refused.
    const auto mostrada =
        sucursal.isEmpty()
            ? std::optional<long long>(0)
            : cuenta(cn, QStringLiteral("SELECT COUNT(*) FROM SUCURSALES WHERE SUCURSAL = ?"),
                     {sucursal});
    const auto filasSucursal = cuenta(cn, QStringLiteral("SELECT COUNT(*) FROM SUCURSALES"));
    if (!mostrada || !filasSucursal) return falla(cn);
    // `valores` still holds the VARSIS parameters at this point.
    valores.clear();
    if (*mostrada > 0) {
        const QString sql = actualiza(QStringLiteral("SUCURSALES"),
                                      ColumnasSucursal(datos, true, auditoria), valores) +
                            QStringLiteral(" WHERE SUCURSAL = ?");
        valores.push_back(sucursal);
        if (!cn.exec(sql, valores)) return falla(cn);
    } else if (*filasSucursal == 0) {
        r.sucursalInsertada = true;
        if (!cn.exec(inserta(QStringLiteral("SUCURSALES"),
                             ColumnasSucursal(datos, false, auditoria), valores),
                     valores))
            return falla(cn);
    } else {
        // Another workstation changed the branches since the window was opened.
        return falla(cn,
                     QStringLiteral("La sucursal que muestra la ventana ya no existe. Cierre la "
                                    "ventana y vuelva a abrirla."));
    }

    // The settings copy comes after both table writes, so a database failure never touches it. It
    // comes before the commit, so a failed copy can still abandon the transaction.
    CopiaAjustes ajustes;
    if (copiaAjustes && !ajustes.escribe(datos, &error)) {
        ajustes.deshaz();
        return falla(cn, error);
    }
    if (!t.commit()) {
        // Read before the rollback, so the reason reported is the commit's own.
        const QString motivo = cn.lastError();
        // A failed COMMIT leaves the transaction open; end it so nothing of it stays.
        if (cn.inTransaction()) cn.rollback();
        // Also undoes the settings copy; when copiaAjustes was false this does nothing, since
        // escribe never ran.
        ajustes.deshaz();
        return falla(cn, motivo);
    }
    r.ok = true;
    return r;
}

}  // namespace company
