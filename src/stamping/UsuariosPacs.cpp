// Listing and correcting the company's PAC accounts.
#include "stamping/UsuariosPacs.h"

#include <stdexcept>

#include "platform/Secrets.h"
#include "stamping/DirectorioPacs.h"

namespace stamping {

// Builds one SELECT over USUARIOSPACS, adding a WHERE only when a search column is given, and maps
// each row to a CuentaUsuarioPac; a read error at any point discards the rows gathered so far and
// returns nullopt.
std::optional<std::vector<CuentaUsuarioPac>> ListaUsuariosPacs(platform::db::Connection& db,
                                                               const QString& columna,
                                                               const QString& texto,
                                                               QString* error) {
    // Checked before any SQL is built, since the column name is spliced into the statement text
    // rather than bound; an empty column means no filter at all.
    if (!columna.isEmpty() && !kColumnasBusquedaPac.contains(columna)) {
        if (error) *error = QStringLiteral("No se puede buscar por la columna %1.").arg(columna);
        return std::nullopt;
    }
    // A prefix match: texto "ABC" gives the pattern "ABC%"; an empty texto gives "%", which
    // matches every row whose column is not Null.
    const QString patron = texto + u'%';
    const bool enSql = !columna.isEmpty();
    // The column comes from the fixed list above; the pattern is bound.
    QString sql =
        QStringLiteral("SELECT RFC, PAC, USUARIOPAC, PASSWORDPAC, CONTRATO FROM USUARIOSPACS");
    platform::db::Params valores;
    if (enSql) {
        sql += QStringLiteral(" WHERE %1 LIKE ?").arg(columna);
        valores.push_back(patron);
    }
    sql += QStringLiteral(" ORDER BY PAC ASC, RFC ASC");
    auto c = db.query(sql, valores);
    std::vector<CuentaUsuarioPac> cuentas;
    while (c.ok() && c.next()) {
        CuentaUsuarioPac cuenta;
        cuenta.rfc = c.text(0);
        cuenta.pac = c.text(1);
        cuenta.usuario = c.text(2);
        // The two flags differ for a stored empty string: the column is not Null, so conPassword
        // is true, but passwordGuardada stays false.
        cuenta.conPassword = !c.value(3).isNull();
        const QString guardada = c.text(3);
        cuenta.passwordGuardada = !guardada.isEmpty();
        cuenta.contrato = c.text(4);
        cuentas.push_back(cuenta);
    }
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    return cuentas;
}

bool ModificaUsuarioPac(platform::db::Connection& db, const QString& rfc, const QString& pac,
                        const QString& password, const QString& contrato, QString* error) {
    const auto falla = [&](const QString& motivo) {
        if (error) *error = motivo;
        return false;
    };
    // Lengths are checked before anything is encrypted or touched; QString::size counts UTF-16
    // units.
    if (password.size() > kLargoPasswordPac)
        return falla(QStringLiteral("La contraseña no puede pasar de %1 caracteres.")
                         .arg(kLargoPasswordPac));
    if (contrato.size() > 8000)
        return falla(QStringLiteral("El contrato no puede pasar de 8000 caracteres."));
    QString cifrada;
    // An empty password leaves PASSWORDPAC as it is and only the contract is rewritten; the
    // encryption and AnchaPasswordPac run before the transaction opens, and either failing stops
    // before any UPDATE.
    if (!password.isEmpty()) {
        try {
            cifrada = platform::secrets::encryptStored(password);
        } catch (const std::runtime_error& e) {
            return falla(QStringLiteral("No se pudo cifrar la contraseña: %1")
                             .arg(QString::fromLocal8Bit(e.what())));
        }
        if (!AnchaPasswordPac(db, QStringLiteral("USUARIOSPACS"))) return falla(db.lastError());
    }
    platform::db::Transaction t(db);
    if (!t.ok()) return falla(db.lastError());
    // COALESCE lets a row with a Null RFC be addressed by an empty rfc argument.
    const QString donde = QStringLiteral(" WHERE PAC = ? AND COALESCE(RFC, '') = ?");
    const bool hecho =
        cifrada.isEmpty()
            ? db.exec(QStringLiteral("UPDATE USUARIOSPACS SET CONTRATO = ?") + donde,
                      {contrato, pac, rfc})
            : db.exec(
                  QStringLiteral("UPDATE USUARIOSPACS SET PASSWORDPAC = ?, CONTRATO = ?") + donde,
                  {cifrada, contrato, pac, rfc});
    if (!hecho) return falla(db.lastError());
    // No row matched the PAC and RFC, so the function returns before commit and the transaction is
    // never committed.
    if (db.rowsAffected() == 0)
        return falla(
            QStringLiteral("La cuenta de %1 del RFC %2 ya no está registrada; no se modificó "
                           "nada.")
                .arg(pac, rfc));
    if (!t.commit()) return falla(db.lastError());
    return true;
}

}  // namespace stamping
