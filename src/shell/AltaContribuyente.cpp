// The registration of a further company in its own database and in the master's registry.
#include "shell/AltaContribuyente.h"

#include <exception>

#include "schema/BaseSchema.h"
#include "schema/BaseSchemaCreation.h"
#include "schema/CreaBaseDeDatos.h"
#include "shell/CajasAltaAteb.h"
#include "shell/Lector.h"
#include "shell/ModEstandarTexto.h"

namespace shell {

namespace {

bool falla(QString* error, const QString& motivo) {
    if (error) *error = motivo;
    return false;
}

// 1 when a row of EMPRESAS has `valor` in `columna`, 0 when none, -1 when it cannot be read.
int registrado(platform::db::Connection& cn, const char* columna, const QString& valor,
               QString* error) {
    platform::db::Cursor c = cn.query(
        QStringLiteral("SELECT 1 FROM EMPRESAS WHERE %1 = ? LIMIT 1").arg(QLatin1String(columna)),
        {valor});
    if (!c.ok()) {
        falla(error, c.error());
        return -1;
    }
    const bool hay = c.next();
    if (!c.ok()) {
        falla(error, c.error());
        return -1;
    }
    return hay ? 1 : 0;
}

// The company's settings row, written inside the creation of its database.
schema::SchemaStep filaVarsis(const DatosAltaContribuyente& d) {
    using ModEstandar::LimpiaCadena;
    const QString nombre = d.Nombre.trimmed();
    return {
        QStringLiteral("INSERT INTO VARSIS (EMPRESA, CONTRIBUYENTE, RFC, DIRECCION, COLONIA, "
                       "CIUDAD, DELEGACION, ESTADO, PAIS, CP) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {nombre, nombre, d.RFC, LimpiaCadena(ComponeCalle(d.Calle, d.NumExterior, d.NumInterior)),
         LimpiaCadena(d.Colonia), LimpiaCadena(d.Ciudad), LimpiaCadena(d.Delegacion),
         LimpiaCadena(d.Estado), LimpiaCadena(d.Pais), d.CodigoPostal}};
}

bool insertaEmpresa(platform::db::Connection& cn, const DatosAltaContribuyente& d,
                    const QString& base) {
    using ModEstandar::LimpiaCadena;
    return cn.exec(
        QStringLiteral("INSERT INTO EMPRESAS (CONTRIBUYENTE, RFC, DBASE, CALLE, NOEXT, NOINT, "
                       "COLONIA, MUNICIPIO, CP, CIUDAD, ESTADO, PAIS, CORREO) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {d.Nombre.trimmed(), d.RFC, base, LimpiaCadena(d.Calle), LimpiaCadena(d.NumExterior),
         LimpiaCadena(d.NumInterior), LimpiaCadena(d.Colonia), LimpiaCadena(d.Delegacion),
         d.CodigoPostal, LimpiaCadena(d.Ciudad), LimpiaCadena(d.Estado), LimpiaCadena(d.Pais),
         d.Correo});
}

}  // namespace

Duplicado ContribuyenteDuplicado(const DatosAltaContribuyente& datos, QString* error) {
    Lector maestra(schema::kMasterDatabase);
    if (!maestra.ok()) {
        falla(error, maestra.error());
        return Duplicado::Falla;
    }
    const int rfc = registrado(maestra.cn(), "RFC", datos.RFC.trimmed(), error);
    if (rfc != 0) return rfc > 0 ? Duplicado::RFC : Duplicado::Falla;
    const int nombre = registrado(maestra.cn(), "CONTRIBUYENTE", datos.Nombre.trimmed(), error);
    if (nombre != 0) return nombre > 0 ? Duplicado::Nombre : Duplicado::Falla;
    return Duplicado::No;
}

std::function<void(int numero)>& AntesDeCrearLaBase() {
    static std::function<void(int)> llamada;
    return llamada;
}

std::optional<int> RegistraContribuyente(const DatosAltaContribuyente& datos, QString* error,
                                         QStringList* sinRegistro) {
    using platform::db::NameHolder;
    Lector maestra(schema::kMasterDatabase);
    platform::db::Connection& cn = maestra.cn();
    if (!maestra.ok()) {
        falla(error, maestra.error());
        return std::nullopt;
    }
    if (sinRegistro)
        *sinRegistro = schema::unregisteredCompanyDatabases(cn).value_or(QStringList());
    std::vector<schema::SchemaStep> pasos;
    try {
        pasos = schema::baseSchemaSteps(false);
    } catch (const std::exception& e) {
        falla(error, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    pasos.push_back(filaVarsis(datos));

    // Another workstation registering at the same moment may take the number chosen: its
    // database is never touched, and this company goes on with the next free number.
    constexpr int kIntentos = 10;
    for (int intento = 1;; ++intento) {
        const std::optional<int> numero = schema::nextCompanyNumber(cn, error);
        if (!numero) return std::nullopt;
        const QString base = schema::companyDatabaseName(*numero);
        if (const auto& antes = AntesDeCrearLaBase()) antes(*numero);
        // Built apart and moved into place whole; an existing database is refused, never
        // replaced.
        NameHolder tiene = NameHolder::None;
        if (!schema::createDatabaseWith(cn, base, pasos, schema::kMasterDatabase, error, &tiene)) {
            // Made here but not left: it goes too, as it has no registry row.
            if (tiene == NameHolder::ThisCreation) {
                cn.close();
                schema::removeDatabaseFiles(cn, base);
            }
            if (tiene != NameHolder::Another || intento == kIntentos) return std::nullopt;
            if (error) error->clear();
            continue;
        }

        if (!insertaEmpresa(cn, datos, base)) {
            falla(error, cn.lastError());
            cn.close();
            schema::removeDatabaseFiles(cn, base);
            return std::nullopt;
        }
        return numero;
    }
}

}  // namespace shell
