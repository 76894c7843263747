// The connection dialog's acceptance and what is written once the operator has accepted.
#include <exception>

#include "platform/Db.h"
#include "schema/BaseSchema.h"
#include "schema/BaseSchemaCreation.h"
#include "shell/ModValidaAltaAteb.h"
#include "shell/ModValidaAltaAtebAjustes.h"
#include "shell/Session.h"
#include "shell/TOLVEXConexion.h"

namespace ModValidaAltaAteb {

namespace {

// A database server given in the dialog gets the master database that the load made in the
// local data folder: created whole when it is missing, once the login was accepted. False, with
// the cause in the session, when the server refused or the creation failed.
bool AseguraMaestraServidor(const shell::CajasAltaAteb& c) {
    // The cause is cleared first so that a cause left by an earlier attempt is not reported for
    // this one.
    auto& s = shell::session();
    s.causaConexion.clear();
    // With kBaseMaster, AbreConexionBaseDatos only connects to the server and opens no database,
    // which is what databaseExists needs below.
    if (!TOLVEX::AbreConexionBaseDatos(c.txtServerName, c.txtUserName, c.txtPassword,
                                       TOLVEX::kBaseMaster, &s.causaConexion))
        return false;
    auto& cn = s.cnBaseDatos;
    // An existing master database is left as it is, and the connection stays open.
    if (cn.databaseExists(schema::kMasterDatabase)) return true;
    QString error;
    bool ok = false;
    // A thrown exception and a false return both end up as the same cause text in the session.
    try {
        ok = schema::createDatabaseWith(cn, schema::kMasterDatabase, schema::baseSchemaSteps(true),
                                        QString(), &error);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!ok)
        s.causaConexion =
            QStringLiteral("No se pudo crear la base de datos %1 en el servidor %2.\n%3")
                .arg(schema::kMasterDatabase, c.txtServerName, error);
    // The connection is closed whether or not the creation succeeded; the check that follows opens
    // the shared connection again.
    cn.close();
    return ok;
}

}  // namespace

// The registered values are set before the check because RevisaConexionSistema compares VARSIS
// against them.
bool AceptaAltaAteb(const shell::CajasAltaAteb& c) {
    auto& s = shell::session();
    s.sRFCRegistrado = c.txtRFC;
    s.sNombreRegistrado = c.txtanombrede;
    s.DomicilioRegistrado = shell::DomicilioDeCajas(c);
    s.DomicilioRegistrado.Calle =
        shell::ComponeCalle(c.txtDireccion, c.txtNumExterior, c.txtNumInterior);
    // With no database name the check runs against MASTER using the boxes exactly as typed: there
    // is no master creation and no trimming or upper-casing. SinFila and OtroContribuyente are
    // accepted here; only Fallo is refused.
    if (c.txtDatabase.isEmpty())
        return RevisaConexionSistema(c.txtServerName, c.txtUserName, c.txtPassword,
                                     QStringLiteral("MASTER")) != EstadoVarsis::Fallo;

    // A data folder goes straight to the check; only a server gets its master database ensured
    // first.
    if (TOLVEX::EsServidor(c.txtServerName) && !AseguraMaestraServidor(c)) return false;

    // Trims the text and upper-cases it, for example " abc " becomes "ABC". The street set above
    // keeps its composed form and is not cleaned.
    const auto limpio = [](const QString& t) { return t.trimmed().toUpper(); };
    s.sNombreRegistrado = limpio(c.txtanombrede);
    s.sRFCRegistrado = limpio(c.txtRFC);
    shell::Domicilio& d = s.DomicilioRegistrado;
    d.Colonia = limpio(c.txtColonia);
    d.Ciudad = limpio(c.txtCiudad);
    d.Delegacion = limpio(c.txtDelegacion);
    d.Estado = limpio(c.txtEstado);
    d.Pais = limpio(c.txtPais);
    d.CodigoPostal = limpio(c.txtCodigoPostal);
    d.Correo = limpio(c.txtEmail);
    return RevisaConexionSistema(c.txtServerName, c.txtUserName, c.txtPassword, c.txtDatabase) !=
           EstadoVarsis::Fallo;
}

bool GuardaAlta(const shell::CajasAltaAteb& c, QString* error) {
    auto& s = shell::session();
    auto& cn = s.cnBaseDatos;
    const auto falla = [&](const QString& mensaje) {
        if (error) *error = mensaje;
        return false;
    };
    // The connection that AceptaAltaAteb left open is required.
    if (!cn.isOpen()) return falla(QStringLiteral("No hay conexión abierta"));
    // When the open database is not the master, the master is attached under its own name for the
    // writes and detached at the end.
    const bool maestraAdjunta =
        cn.databaseName().compare(schema::kMasterDatabase, Qt::CaseInsensitive) != 0;
    // Attaching is not allowed inside a transaction.
    if (maestraAdjunta && !cn.attach(schema::kMasterDatabase)) return falla(cn.lastError());

    bool ok = false;
    {
        // The braces end the transaction's scope before the detach below runs.
        platform::db::Transaction tx(cn);
        QString motivo;
        if (!tx.ok()) {
            motivo = cn.lastError();
        } else if (SincronizaVarsis(&motivo) &&
                   RegistraEmpresaPrincipal(s.sNombreRegistrado, s.sRFCRegistrado, &motivo)) {
            // The snapshot is taken just before the settings are written, so a failed save, or a
            // failed commit after a successful save, puts the earlier settings back.
            const CopiaAjustes antes = CopiaDeAjustes();
            if (GuardaAjustes(c, &motivo)) {
                if (tx.commit()) {
                    ok = true;
                } else {
                    motivo = cn.lastError();
                    // The settings were already saved but the database writes did not commit, so
                    // the store is restored to match the database.
                    RestauraAjustes(antes);
                }
            } else {
                RestauraAjustes(antes);
            }
        }
        // The reason from the first step that failed is the one reported.
        if (!ok) falla(motivo);
    }
    // The detach runs on success and on failure alike.
    if (maestraAdjunta) cn.detach(schema::kMasterDatabase);
    return ok;
}

}  // namespace ModValidaAltaAteb
