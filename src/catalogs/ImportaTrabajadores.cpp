// The import of employees from the stored payroll receipts.
#include "catalogs/ImportaTrabajadores.h"

#include <QStringList>

#include "shell/ModEstandarTexto.h"

namespace catalogs {

namespace {

using platform::db::Cursor;
using platform::db::Param;
using platform::db::Params;

// The receipt's columns copied as cleaned text, by the employee column that receives them.
const QStringList& columnasTexto() {
    // The thirty receipt columns copied under the same name into TRABAJADORES; RFC and
    // DEPARTAMENTO are not here because alta adds them on their own, RFC trimmed and DEPARTAMENTO
    // uncleaned.
    static const QStringList c = {"NOMBRE",
                                  "DIRECCION",
                                  "COLONIA",
                                  "CIUDAD",
                                  "DELEGACION",
                                  "CP",
                                  "ESTADO",
                                  "PAIS",
                                  "CORREO",
                                  "OBSERVACIONES",
                                  "REGISTROPATRONAL",
                                  "NUMEMPLEADO",
                                  "CURP",
                                  "TIPOREGIMEN",
                                  "NUMSEGURIDADSOCIAL",
                                  "CLABE",
                                  "BANCO",
                                  "FECHAINICIORELLABORAL",
                                  "ANTIGUEDAD",
                                  "PUESTO",
                                  "TIPOCONTRATO",
                                  "TIPOJORNADA",
                                  "PERIODICIDADPAGO",
                                  "RIESGOPUESTO",
                                  "METODOPAGO",
                                  "NUMCTAPAG",
                                  "SINDICALIZADO",
                                  "CLAVEENTFED",
                                  "RFCLABORA",
                                  "RegimenFiscalReceptor"};
    return c;
}

// The receipt's numbers, by the employee column that receives them; NULL reads 0.
const QStringList& columnasNumero() {
    static const QStringList c = {"SALARIOBASECOTAPOR", "SALARIODIARIOINTEGRADO",
                                  "PORCENTAJETIEMPO"};
    return c;
}

// A NULL column becomes the empty text, so the inserted column holds an empty string rather than
// NULL.
QString textoDe(const Cursor& c, const QString& columna) {
    const QString t = c.text(columna);
    return t.isNull() ? QStringLiteral("") : t;
}

// The statement and the values that add the receipt's worker with its RFC `rfc`.
void alta(const Cursor& nomina, const QString& rfc, const QDate& hoy, QStringList& columnas,
          Params& valores) {
    // The three payment dates are stored as text with a four-digit year, then month and day,
    // joined by dashes.
    const QString fecha = hoy.toString(QStringLiteral("yyyy-MM-dd"));
    // Each call appends one column name and one value together, so the i-th name always matches
    // the i-th bound value, which the positional placeholders of the INSERT rely on.
    const auto agrega = [&](const QString& columna, Param valor) {
        columnas << columna;
        valores.push_back(std::move(valor));
    };
    agrega(QStringLiteral("RFC"), rfc);
    agrega(QStringLiteral("PLAZO"), 0);
    agrega(QStringLiteral("NUMDIASPAGADOS"), 0);
    for (const char* c : {"FECHAPAGO", "FECHAINICIALPAGO", "FECHAFINALPAGO"})
        agrega(QString::fromLatin1(c), fecha);
    // The department goes in as the receipt holds it.
    agrega(QStringLiteral("DEPARTAMENTO"), textoDe(nomina, QStringLiteral("DEPARTAMENTO")));
    for (const QString& c : columnasTexto())
        agrega(c, ModEstandar::LimpiaCadena(textoDe(nomina, c)));
    // Numbers go through the cursor's decimal reading rather than text, so they are bound as
    // numbers.
    for (const QString& c : columnasNumero()) agrega(c, nomina.decimal(c));
}

}  // namespace

ResultadoImportacion ImportaTrabajadores(platform::db::Connection& cn, const QDate& hoy) {
    ResultadoImportacion r;
    // Every failure below returns before the commit, and the count is only copied into the result
    // after it, so a failed run reports zero copied.
    platform::db::Transaction tx(cn);
    if (!tx.ok()) {
        r.error = cn.lastError();
        return r;
    }
    // No ORDER BY: receipts are walked in whatever order the engine returns them, which decides
    // which receipt of a repeated RFC supplies the employee's data.
    Cursor nominas = cn.query(QStringLiteral("SELECT * FROM NOMINAS"));
    if (!nominas.ok()) {
        r.error = nominas.error();
        return r;
    }
    int copiados = 0;
    while (nominas.next()) {
        // A receipt without RFC gives an employee with an empty one, never a NULL.
        QString rfc = nominas.text(QStringLiteral("RFC")).trimmed();
        if (rfc.isNull()) rfc = QStringLiteral("");
        // The count runs inside the same transaction, so a worker inserted from an earlier receipt
        // in this run is already seen; " abc " and "ABC" count as the same RFC.
        const auto existentes = cn.scalar(
            QStringLiteral("SELECT COUNT(*) FROM TRABAJADORES WHERE TRIM(RFC) = ? COLLATE NOCASE"),
            {rfc});
        if (!existentes) {
            r.error = cn.lastError();
            return r;
        }
        // An RFC already present, from before or from an earlier receipt, adds nothing and is not
        // counted.
        if (existentes->toLongLong() != 0) continue;
        QStringList columnas;
        Params valores;
        alta(nominas, rfc, hoy, columnas, valores);
        QStringList marcas;
        // One placeholder per column: 3 fixed values, 3 dates, the department, 30 texts and 3
        // numbers give 40.
        for (qsizetype i = 0; i < columnas.size(); ++i) marcas << QStringLiteral("?");
        if (!cn.exec(QStringLiteral("INSERT INTO TRABAJADORES (") + columnas.join(u',') +
                         QStringLiteral(") VALUES (") + marcas.join(u',') + u')',
                     valores)) {
            r.error = cn.lastError();
            return r;
        }
        ++copiados;
    }
    // A failed commit also reports the connection's reason, and copiados stays 0.
    if (!tx.commit()) {
        r.error = cn.lastError();
        return r;
    }
    r.copiados = copiados;
    return r;
}

}  // namespace catalogs
