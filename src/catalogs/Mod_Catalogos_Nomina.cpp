// The entries of the payroll catalogue combos.
#include "catalogs/Mod_Catalogos_Nomina.h"

namespace Mod_Catalogos_Nomina {

namespace {

// How one catalogue becomes entries: its table, the entry of a row (nullopt leaves the row out).
struct Fuente {
    const char* nombre;
    const char* tabla;
    const char* clave;        // nullptr: the entry is the description alone
    const char* descripcion;  // nullptr: the entry is the key alone
};

const Fuente kFuentes[] = {
    {"ORIGENRECURSO", "CAT_ORIGENRECURSO", "C_ORIGENRECURSO", nullptr},
    {"TIPOREGIMEN", "REGIMENDECONTRATACION", "CLAVE", "DESCRIPCION"},
    {"BANCO", "BANCOS", "CLAVE", "NOMBRECORTO"},
    {"TIPOJORNADA", "CAT_TIPOJORNADA", "C_TIPOJORNADA", "DESCRIPCION"},
    {"PERIODICIDADPAGO", "CAT_PERIODICIDADPAGO", "C_PERIODICIDADPAGO", "DESCRIPCION"},
    {"RIESGOPUESTO", "RIESGOPUESTO", "CLAVE", "DESCRIPCION"},
    {"TIPOCONTRATO", "CAT_TIPOCONTRATO", "C_TIPOCONTRATO", "DESCRIPCION"},
    {"TIPONOMINA", "CAT_TIPONOMINA", nullptr, "DESCRIPCION"},
    {"ESTADOS", "CAT_ESTADOS", "C_ESTADO", nullptr},
    {"TIPOHORAS", "CAT_TIPOHORAS", "C_TIPOHORAS", "DESCRIPCION"},
    {"TIPOINCAPACIDAD", "TIPOINCAPACIDAD", "CLAVE", "DESCRIPCION"},
    {"FORMAPAGO", "CAT_FORMAPAGO", "C_FORMAPAGO", "DESCRIPCION"},
};

const Fuente* fuente(const QString& nombre) {
    for (const Fuente& f : kFuentes)
        if (nombre == QLatin1String(f.nombre)) return &f;
    return nullptr;
}

// The payroll type shows without the word the catalogue puts before it.
QString tipoNomina(const QString& descripcion) {
    if (descripcion == QStringLiteral("Nómina ordinaria")) return QStringLiteral("Ordinaria");
    if (descripcion == QStringLiteral("Nómina extraordinaria"))
        return QStringLiteral("Extraordinaria");
    return descripcion;
}

std::optional<QString> elemento(const Fuente& f, const platform::db::Cursor& c) {
    const QString clave = QLatin1String(f.clave ? f.clave : "");
    const QString descripcion = QLatin1String(f.descripcion ? f.descripcion : "");
    if (!f.clave) {
        if (c.isNull(descripcion)) return std::nullopt;
        return tipoNomina(c.text(descripcion));
    }
    if (!f.descripcion) {
        if (c.isNull(clave)) return std::nullopt;
        return c.text(clave);
    }
    if (c.isNull(clave) && c.isNull(descripcion)) return std::nullopt;
    return c.text(clave) + QLatin1Char(' ') + c.text(descripcion);
}

}  // namespace

std::optional<QStringList> ElementosCatalogoNomina(platform::db::Connection& cn,
                                                   const QString& nombre, QString* error) {
    const Fuente* f = fuente(nombre);
    if (!f) return QStringList();
    // The table comes from the fixed list above, never from the caller. A catalogue with an
    // identity lists in its order, so an edited row keeps its place.
    const QString tabla = QLatin1String(f->tabla);
    auto c = cn.query(QStringLiteral("SELECT * FROM ") + tabla +
                      (cn.columnExists(tabla, QStringLiteral("ID")) ? QStringLiteral(" ORDER BY ID")
                                                                    : QString()));
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    QStringList elementos;
    bool hayFilas = false;
    while (c.next()) {
        hayFilas = true;
        if (auto e = elemento(*f, c)) elementos << *e;
    }
    if (!hayFilas) elementos << kImportarCatalogo + nombre;
    return elementos;
}

bool EsAvisoImportacion(const QString& texto) { return texto.startsWith(kImportarCatalogo); }

QString ValorCatalogo(const QString& texto) {
    return EsAvisoImportacion(texto) ? QString() : texto;
}

}  // namespace Mod_Catalogos_Nomina
