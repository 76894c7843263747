// The list-based detail insert and the workbook value checks.
#include "import/DetalleLista.h"

#include <QStringList>

namespace importacion {

namespace db = platform::db;

namespace {

// The whitelist both functions check before a table name is formatted into SQL; a name must match
// one of these exactly, case included.
const QStringList kTablas = {"DETNOMINAPERCEPCIONES", "DETNOMINADEDUCCIONES",
                             "DETNOMINAINCAPACIDAD", "DETNOMINAHORASEXTRA"};

}  // namespace

int TraeNumPartida(db::Connection& cn, const QString& tabla, long long folio,
                   const QString& serie) {
    // Only the four tables: the name goes into the statement.
    if (!kTablas.contains(tabla)) return 0;
    // MAX(PARTIDA + 1) is NULL when the document has no row in the table, so COALESCE yields 1;
    // with rows 1 to 4 already present it yields 5.
    auto c = cn.query(
        QStringLiteral("SELECT COALESCE(MAX(PARTIDA + 1), 1) FROM %1 WHERE FOLIO = ? AND SERIE = ?")
            .arg(tabla),
        {folio, serie});
    // A failed query or an empty result gives 0, which the insert treats as a numbering failure.
    return c.ok() && c.next() ? static_cast<int>(c.integer(0)) : 0;
}

QString InsertaPartidaDetalle(db::Connection& cn, long long folio, const QString& serie,
                              const QString& claveDada, const platform::Decimal& importe1,
                              const platform::Decimal& importe2, const platform::Decimal& importe3,
                              const QString& texto, const platform::Decimal& importe4,
                              const QString& tabla) {
    if (!kTablas.contains(tabla)) return {};
    const QString clave = claveDada.trimmed();
    const int partida = TraeNumPartida(cn, tabla, folio, serie);
    // Rejects 0, meaning the numbering failed, and anything past 32767, the largest value a 16-bit
    // PARTIDA holds; the reason carries the connection's last error.
    if (partida <= 0 || partida > 32767)
        return QStringLiteral("No se pudo numerar el renglón de %1: %2").arg(tabla, cn.lastError());
    // Empty on success, otherwise the table name and the connection's last error, so every insert
    // below reports in the same form.
    const auto ejecuta = [&](const QString& sql, const db::Params& p) {
        return cn.exec(sql, p) ? QString() : tabla + QStringLiteral(": ") + cn.lastError();
    };
    // Overtime needs no catalogue, so it is written and returned before any lookup.
    if (tabla == QLatin1String("DETNOMINAHORASEXTRA"))
        return ejecuta(
            QStringLiteral(
                "INSERT INTO DETNOMINAHORASEXTRA (FOLIO, SERIE, PARTIDA, DIAS, TIPOHORAS, "
                "HORASEXTRA, IMPORTEPAGADO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {folio, serie, partida, importe3, texto, importe4, importe1});
    // Incapacity is looked up by CLAVE in its catalogue; perceptions and deductions are looked up
    // by TIPO in their own catalogues.
    const bool incapacidad = tabla == QLatin1String("DETNOMINAINCAPACIDAD");
    const QString catalogo =
        incapacidad
            ? QStringLiteral("SELECT CLAVE, DESCRIPCION FROM TIPOINCAPACIDAD WHERE CLAVE = ?")
        : tabla == QLatin1String("DETNOMINAPERCEPCIONES")
            ? QStringLiteral("SELECT TIPO, CLAVE, CONCEPTO FROM TIPOPERCEPCION WHERE TIPO = ?")
            : QStringLiteral("SELECT TIPO, CLAVE, CONCEPTO FROM TIPODEDUCCION WHERE TIPO = ?");
    auto c = cn.query(catalogo, {clave});
    if (!c.ok()) return tabla + QStringLiteral(": ") + c.error();
    // With no catalogue row nothing is written, and the empty result is the same one a successful
    // insert returns.
    if (!c.next()) return {};
    if (incapacidad) {
        const QString tipo = c.text(0);
        // The cursor is reset once its value is copied out, before the insert runs on the same
        // connection.
        c = {};
        return ejecuta(
            QStringLiteral(
                "INSERT INTO DETNOMINAINCAPACIDAD (FOLIO, SERIE, PARTIDA, DIASINCAPACIDAD, "
                "TIPOINCAPACIDAD, DESCUENTO) VALUES (?, ?, ?, ?, ?, ?)"),
            {folio, serie, partida, importe3, tipo, importe1});
    }
    const QString tipo = c.text(0).trimmed(), concepto = c.text(2).trimmed();
    c = {};
    return ejecuta(
        QStringLiteral(
            "INSERT INTO %1 (FOLIO, SERIE, PARTIDA, TIPO, CLAVE, CONCEPTO, IMPORTEGRAVADO, "
            "IMPORTEEXENTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(tabla),
        {folio, serie, partida, clave, tipo, concepto, importe1, importe2});
}

QString CONVERTIRMAY(const QString& texto) {
    QString r = texto;
    const std::pair<QChar, QChar> vocales[] = {
        {u'á', u'Á'}, {u'é', u'É'}, {u'í', u'Í'}, {u'ó', u'Ó'}, {u'ú', u'Ú'}};
    for (const auto& [de, a] : vocales) r.replace(de, a);
    r.replace(QChar(0x00A0), QLatin1Char(' '));
    // Each pass turns every pair of blanks into one, so a run of 5 goes 5, 3, 2, 1, 1.
    for (int i = 0; i < 4; ++i) r.replace(QStringLiteral("  "), QStringLiteral(" "));
    return r;
}

QString VALIDARFC(const QString& texto) {
    QString rfc = texto;
    // Every occurrence of each listed character is removed, so "ABC-010101-AB1" becomes
    // "ABC010101AB1".
    for (const QChar c : QStringLiteral("-., /\\+*?")) rfc.remove(c);
    if (rfc.isEmpty()) return QStringLiteral("XAXX010101000");
    const QString invalido = QStringLiteral("No es un rfc Valido");
    if (rfc.size() != 12 && rfc.size() != 13) return invalido;
    // A length of 12 leaves 3 leading letters and 13 leaves 4. The six digits and the last three
    // characters are the same width in both cases. "ABC010101AB1" splits into ABC, 010101 and AB1
    // and is accepted.
    const int letras = rfc.size() - 9;
    const QString alfabeto =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZÑñ&");
    const QString digitos = QStringLiteral("0123456789");
    const auto todos = [](const QString& parte, const QString& conjunto) {
        for (const QChar c : parte)
            if (!conjunto.contains(c)) return false;
        return true;
    };
    if (!todos(rfc.left(letras), alfabeto) || !todos(rfc.mid(letras, 6), digitos) ||
        !todos(rfc.right(3), alfabeto + digitos))
        return invalido;
    return rfc;
}

std::optional<platform::workbook::Sheet> Leer_Excel(const QString& ruta, QString& hoja,
                                                    QString* error) {
    const QString nombre = hoja;
    // The caller's `hoja` is rewritten before the workbook is opened, so it comes back bracketed
    // even when the open or the sheet lookup fails; the sheet itself is asked for by its plain
    // name.
    hoja = QLatin1Char('[') + nombre + QStringLiteral("$]");
    const auto libro = platform::workbook::Workbook::open(ruta, error);
    if (!libro) return std::nullopt;
    return libro->sheet(nombre, error);
}

}  // namespace importacion
