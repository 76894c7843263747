// The check of the principal taxpayer in VARSIS and the writes that register it.
#include "shell/ModValidaAltaAteb.h"

#include "schema/BaseSchema.h"
#include "shell/Session.h"
#include "shell/TOLVEXConexion.h"
#include "shell/TOLVEXServidor.h"

namespace ModValidaAltaAteb {

namespace {

// Records the message only when `error` is given and always returns false, which allows "return ok
// || falla(...)".
bool falla(QString* error, const QString& mensaje) {
    if (error) *error = mensaje;
    return false;
}

// EMPRESAS lives in the master database, which may be attached rather than current.
QString tablaEmpresas() {
    const auto& cn = shell::session().cnBaseDatos;
    // The database name is compared case-blind; any other current database reaches EMPRESAS
    // through the master's prefix.
    return cn.databaseName().compare(schema::kMasterDatabase, Qt::CaseInsensitive) == 0
               ? QStringLiteral("EMPRESAS")
               : schema::kMasterDatabase + QStringLiteral(".EMPRESAS");
}

}  // namespace

EstadoVarsis RevisaConexionSistema(const QString& servidor, const QString& usuario,
                                   const QString& password, const QString& baseDatos) {
    auto& s = shell::session();
    // Cleared so that a reason from an earlier attempt cannot outlive a successful one.
    s.causaConexion.clear();
    // The opening call writes its own reason into causaConexion.
    if (!TOLVEX::AbreConexionBaseDatos(servidor, usuario, password, baseDatos, &s.causaConexion))
        return EstadoVarsis::Fallo;
    // Told as the operator named it: a server or a data folder.
    const bool enServidor = TOLVEX::EsServidor(servidor);
    if (!s.cnBaseDatos.isOpen() || s.cnBaseDatos.databaseName().isEmpty()) {
        // The server alone ("master"): no database holds the taxpayer.
        s.causaConexion =
            enServidor
                ? QStringLiteral("No se indicó la base de datos del servidor %1").arg(servidor)
                : QStringLiteral("No se indicó la base de datos de la carpeta de datos %1")
                      .arg(servidor);
        return EstadoVarsis::Fallo;
    }
    // Only the first VARSIS row is read; any further rows are ignored.
    platform::db::Cursor fila = s.cnBaseDatos.query(QStringLiteral("SELECT * FROM VARSIS"));
    const bool hay = fila.next();
    if (!fila.ok()) {
        const QString que = QStringLiteral(
            "No se pudieron leer los datos del contribuyente (VARSIS) de la base de datos");
        // A server reading names the database and server; a folder reading is described through
        // DescribeFalla with the folder.
        s.causaConexion =
            enServidor ? QStringLiteral("%1 %2 del servidor %3.\n%4")
                             .arg(que, baseDatos.trimmed(), servidor, fila.error())
                       : TOLVEX::DescribeFalla(que, servidor, baseDatos.trimmed(), fila.error());
        return EstadoVarsis::Fallo;
    }
    // An empty VARSIS is reported apart from a mismatch, and the session's details stay untouched.
    if (!hay) return EstadoVarsis::SinFila;
    // The comparison is exact and case-sensitive against the trimmed setting, so a VARSIS name
    // with extra blanks or a different case counts as another taxpayer.
    if (fila.text("CONTRIBUYENTE") != s.sNombreRegistrado.trimmed())
        return EstadoVarsis::OtroContribuyente;
    // Once the name agrees, the database knows the details better than the settings.
    s.sNombreRegistrado = fila.text("CONTRIBUYENTE");
    s.sRFCRegistrado = fila.text("RFC");
    s.DomicilioRegistrado = {fila.text("DIRECCION"),  fila.text("COLONIA"),  fila.text("CIUDAD"),
                             fila.text("DELEGACION"), fila.text("ESTADO"),   fila.text("PAIS"),
                             fila.text("CP"),         fila.text("REMITENTE")};
    return EstadoVarsis::MismoContribuyente;
}

bool AbreConexionSistema(const QString& servidor, const QString& usuario, const QString& password,
                         const QString& baseDatos) {
    // SinFila and OtroContribuyente also give false, exactly like Fallo, even though the
    // connection was opened.
    return RevisaConexionSistema(servidor, usuario, password, baseDatos) ==
           EstadoVarsis::MismoContribuyente;
}

bool SincronizaVarsis(QString* error) {
    auto& s = shell::session();
    auto& cn = s.cnBaseDatos;
    const shell::Domicilio& d = s.DomicilioRegistrado;
    // Makes the first VARSIS row carry the session's taxpayer, inserting it into an empty table.
    platform::db::Cursor fila = cn.query(QStringLiteral("SELECT * FROM VARSIS"));
    if (!fila.ok()) return falla(error, cn.lastError());
    // With no row, either the read failed or the table is empty; only an empty table gets an
    // insert, with the name in both EMPRESA and CONTRIBUYENTE.
    if (!fila.next()) {
        if (!fila.ok()) return falla(error, fila.error());
        const bool ok = cn.exec(
            QStringLiteral("INSERT INTO VARSIS (EMPRESA, CONTRIBUYENTE, RFC, DIRECCION, COLONIA, "
                           "CIUDAD, DELEGACION, ESTADO, PAIS, CP, REMITENTE) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {s.sNombreRegistrado, s.sNombreRegistrado, s.sRFCRegistrado, d.Calle, d.Colonia,
             d.Ciudad, d.Delegacion, d.Estado, d.Pais, d.CodigoPostal, d.Correo});
        return ok || falla(error, cn.lastError());
    }
    const QString nombre = fila.text("CONTRIBUYENTE");
    const QString rfc = fila.text("RFC");
    const bool sinEmpresa = fila.isNull("EMPRESA");
    // The cursor is released before the same table is written.
    fila = {};
    if (nombre == s.sNombreRegistrado.trimmed()) {
        // The same name writes nothing when the RFC differs or EMPRESA is already set; only a
        // matching RFC with a Null EMPRESA fills EMPRESA.
        if (rfc != s.sRFCRegistrado || !sinEmpresa) return true;
        // The UPDATE has no WHERE, so it affects every VARSIS row.
        return cn.exec(QStringLiteral("UPDATE VARSIS SET EMPRESA = ?"), {s.sNombreRegistrado}) ||
               falla(error, cn.lastError());
    }
    // A different name overwrites every detail except EMPRESA, in all rows.
    const bool ok = cn.exec(
        QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = ?, RFC = ?, DIRECCION = ?, COLONIA = ?, "
                       "CIUDAD = ?, DELEGACION = ?, ESTADO = ?, PAIS = ?, CP = ?, REMITENTE = ?"),
        {s.sNombreRegistrado, s.sRFCRegistrado, d.Calle, d.Colonia, d.Ciudad, d.Delegacion,
         d.Estado, d.Pais, d.CodigoPostal, d.Correo});
    return ok || falla(error, cn.lastError());
}

// A name already present returns true unchanged, so repeated calls add no duplicate; a new row
// points its DBASE at the master database itself.
bool RegistraEmpresaPrincipal(const QString& nombre, const QString& rfc, QString* error) {
    auto& cn = shell::session().cnBaseDatos;
    const QString tabla = tablaEmpresas();
    platform::db::Cursor existe =
        cn.query(QStringLiteral("SELECT CONTRIBUYENTE FROM %1 WHERE CONTRIBUYENTE = ?").arg(tabla),
                 {nombre});
    if (!existe.ok()) return falla(error, cn.lastError());
    const bool hay = existe.next();
    if (!existe.ok()) return falla(error, existe.error());
    // The lookup cursor is released before the INSERT into the same table.
    existe = {};
    if (hay) return true;
    return cn.exec(QStringLiteral("INSERT INTO %1 (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?)")
                       .arg(tabla),
                   {nombre, rfc, schema::kMasterDatabase}) ||
           falla(error, cn.lastError());
}

}  // namespace ModValidaAltaAteb
