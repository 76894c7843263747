// CLAFIEL, SUCURSALES and VARSIS as the series certificate dialog reads and writes them.
#include "company/SerieCertificado.h"

#include "platform/Text.h"

namespace company {

namespace db = platform::db;

namespace {

// Stores the message when a place for it was given and returns false, so each failure path ends in
// one statement.
bool falla(QString* error, const QString& mensaje) {
    if (error) *error = mensaje;
    return false;
}

// Text columns hold texts, never NULL: an empty box is bound as the empty text.
db::Param t(const QString& valor) { return QVariant(valor.isNull() ? QStringLiteral("") : valor); }

// A NULL column becomes nullopt, kept apart from an empty text.
std::optional<QString> columna(const db::Cursor& c, const QString& nombre) {
    if (c.isNull(nombre)) return std::nullopt;
    return c.text(nombre);
}

// The series columns are read only when the query selected SUCURSAL, as LeeSerie's does.
// LeeCSDExistente selects only the certificate columns, which leaves SUCURSAL, TIPO_DOCUMENTO,
// SERIE and RUTA at their defaults.
DatosSerie datosDe(const db::Cursor& c) {
    DatosSerie d;
    if (c.indexOf(QStringLiteral("SUCURSAL")) >= 0) {
        d.SUCURSAL = c.text(QStringLiteral("SUCURSAL"));
        d.TIPO_DOCUMENTO = c.text(QStringLiteral("TIPO_DOCUMENTO"));
        d.SERIE = c.text(QStringLiteral("SERIE"));
        d.RUTA = columna(c, QStringLiteral("RUTA"));
    }
    d.ARCHIVO = columna(c, QStringLiteral("ARCHIVO"));
    d.ARCHIVOCER = columna(c, QStringLiteral("ARCHIVOCER"));
    d.CERTIFICADO = columna(c, QStringLiteral("CERTIFICADO"));
    d.CLAVE = columna(c, QStringLiteral("CLAVE"));
    return d;
}

// An outer nullopt means the query failed, with its reason in `error`; an inner nullopt means it
// returned no row. Only the first row is read.
std::optional<std::optional<DatosSerie>> primeraFila(db::Connection& cn, const QString& sql,
                                                     const db::Params& params, QString* error) {
    db::Cursor c = cn.query(sql, params);
    if (!c.ok()) {
        falla(error, c.error());
        return std::nullopt;
    }
    if (!c.next()) return std::optional<DatosSerie>();
    return std::optional<DatosSerie>(datosDe(c));
}

}  // namespace

std::optional<QStringList> LeeSucursales(db::Connection& cn, QString* error) {
    // COALESCE lists a branch stored as NULL as the empty text.
    db::Cursor c =
        cn.query(QStringLiteral("SELECT COALESCE(SUCURSAL, '') AS SUCURSAL FROM SUCURSALES"));
    if (!c.ok()) {
        falla(error, c.error());
        return std::nullopt;
    }
    QStringList sucursales;
    while (c.next()) sucursales << c.text(QStringLiteral("SUCURSAL"));
    return sucursales;
}

// Any one row serves, since ActualizaSerie writes the same certificate into every row.
std::optional<std::optional<DatosSerie>> LeeCSDExistente(db::Connection& cn, QString* error) {
    return primeraFila(cn,
                       QStringLiteral("SELECT ARCHIVO, ARCHIVOCER, CERTIFICADO, CLAVE FROM CLAFIEL "
                                      "LIMIT 1"),
                       {}, error);
}

std::optional<std::optional<DatosSerie>> LeeSerie(db::Connection& cn, const QString& serie,
                                                  QString* error) {
    // The series is trimmed here before the exact comparison.
    return primeraFila(
        cn,
        QStringLiteral("SELECT SUCURSAL, TIPO_DOCUMENTO, SERIE, ARCHIVO, CERTIFICADO, "
                       "ARCHIVOCER, CLAVE, RUTA FROM CLAFIEL WHERE SERIE = ?"),
        {serie.trimmed()}, error);
}

std::optional<Contribuyente> LeeContribuyente(db::Connection& cn, QString* error) {
    db::Cursor c = cn.query(QStringLiteral("SELECT CONTRIBUYENTE, RFC FROM VARSIS LIMIT 1"));
    if (!c.ok()) {
        falla(error, c.error());
        return std::nullopt;
    }
    Contribuyente r;
    // With no row, an empty Contribuyente is returned, which is not a failure.
    if (c.next()) r = {c.text(QStringLiteral("CONTRIBUYENTE")), c.text(QStringLiteral("RFC"))};
    return r;
}

// With `certificado`, the row must match both the series and the certificate. The series is
// compared as given, untrimmed, and the result is true when any row matches.
std::optional<bool> ExisteSerie(db::Connection& cn, const QString& serie,
                                const std::optional<QString>& certificado, QString* error) {
    db::Cursor c =
        certificado
            ? cn.query(QStringLiteral("SELECT 1 FROM CLAFIEL WHERE SERIE = ? AND "
                                      "CERTIFICADO = ? LIMIT 1"),
                       {serie, *certificado})
            : cn.query(QStringLiteral("SELECT 1 FROM CLAFIEL WHERE SERIE = ? LIMIT 1"), {serie});
    if (!c.ok()) {
        falla(error, c.error());
        return std::nullopt;
    }
    return c.next();
}

// The series must be accepted as part of a file name.
bool SerieAdmitida(const QString& serie) { return platform::text::isSafeFileNamePart(serie); }

// `existia` starts false, so only a duplicate series sets it. A false result with `existia` true
// means a duplicate, not a database error, and leaves `error` as it was. The admission check uses
// the trimmed series.
bool InsertaSerie(db::Connection& cn, const SerieAGuardar& s, bool* existia, QString* error) {
    *existia = false;
    if (!SerieAdmitida(s.SERIE.trimmed())) {
        if (error) *error = kSerieNoAdmitida;
        return false;
    }
    const auto existe = ExisteSerie(cn, s.SERIE, std::nullopt, error);
    if (!existe) return false;
    if (*existe) {
        *existia = true;
        return false;
    }
    // RUTA is bound twice, into both RUTA and SERVIDOR.
    if (!cn.exec(QStringLiteral("INSERT INTO CLAFIEL (SUCURSAL, TIPO_DOCUMENTO, ARCHIVO, "
                                "ARCHIVOCER, CLAVE, RUTA, SERIE, SERVIDOR, CERTIFICADO) VALUES "
                                "(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {t(s.SUCURSAL), t(s.TIPO_DOCUMENTO), t(s.ARCHIVO), t(s.ARCHIVOCER), t(s.CLAVE),
                  t(s.RUTA), t(s.SERIE), t(s.RUTA), t(s.CERTIFICADO)}))
        return falla(error, cn.lastError());
    return true;
}

// The first statement updates only the matching series' branch, document type and path, with the
// path also bound as SERVIDOR. The second has no WHERE, so every CLAFIEL row takes the new key and
// certificate. If the first fails, the function returns before the second runs.
bool ActualizaSerie(db::Connection& cn, const SerieAGuardar& s, QString* error) {
    if (!cn.exec(
            QStringLiteral("UPDATE CLAFIEL SET SUCURSAL = ?, TIPO_DOCUMENTO = ?, SERVIDOR = ?, "
                           "RUTA = ? WHERE SERIE = ?"),
            {t(s.SUCURSAL), t(s.TIPO_DOCUMENTO), t(s.RUTA), t(s.RUTA), t(s.SERIE)}))
        return falla(error, cn.lastError());
    // Every series of the company shares the one seal certificate.
    if (!cn.exec(QStringLiteral("UPDATE CLAFIEL SET ARCHIVO = ?, ARCHIVOCER = ?, CERTIFICADO = ?, "
                                "CLAVE = ?"),
                 {t(s.ARCHIVO), t(s.ARCHIVOCER), t(s.CERTIFICADO), t(s.CLAVE)}))
        return falla(error, cn.lastError());
    return true;
}

}  // namespace company
