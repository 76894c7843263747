// The cancellation services window's statements.
#include "cancellation/ConsultaCancelacion.h"

#include <QRegularExpression>

namespace cancellation {

namespace {

// Appends each row of the cursor to `filas`, never clearing them first. The second ok() check
// catches a failure in the middle of the read as well as one in the statement, and rows read
// before that failure stay appended.
bool lee(platform::db::Cursor c, FilasConsulta& filas, QString* error) {
    if (c.ok()) {
        while (c.next()) {
            FilaConsulta fila;
            for (int i = 0; i < c.columnCount(); ++i) fila.push_back(c.value(i));
            filas.push_back(std::move(fila));
        }
    }
    if (!c.ok()) {
        if (error) *error = c.error();
        return false;
    }
    return true;
}

// NFD splits an accented letter into its base and a combining mark, and the mark is dropped before
// case folding, so "Aceptación" becomes "aceptacion".
QString sinAcentos(const QString& texto) {
    QString base;
    for (const QChar c : texto.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) base += c;
    return base.toCaseFolded();
}

}  // namespace

// Both lists grow together, so one index pairs an RFC with its name. Rows read before an error
// stay in the lists.
bool LeeEmpresas(platform::db::Connection& db, Empresas& empresas, QString* error) {
    auto c = db.query(
        QStringLiteral("SELECT RFC, EMPRESA CONTRIBUYENTE FROM VARSIS ORDER BY RFC, EMPRESA ASC"));
    while (c.next()) {
        empresas.rfcs << c.text(0);
        empresas.nombres << c.text(1);
    }
    if (!c.ok()) {
        if (error) *error = c.error();
        return false;
    }
    return true;
}

bool BorraTablaPeticiones(platform::db::Connection& db, QString* error) {
    if (db.exec(QStringLiteral("DELETE FROM PPENDIENTES"))) return true;
    if (error) *error = db.lastError();
    return false;
}

bool LeePeticiones(platform::db::Connection& db, FilasConsulta& filas, QString* error) {
    // Requests of the same moment keep one order from one reading to the next.
    return lee(db.query(QStringLiteral(
                   "SELECT UUID, FECHA, STATUS FROM PPENDIENTES ORDER BY FECHA, UUID")),
               filas, error);
}

// Only the UUID and dates go to SQL. The status is checked afterwards in code, because its
// comparison ignores accents as well as case.
bool LeeRespuestas(platform::db::Connection& db, const FiltrosRespuestas& f, FilasConsulta& filas,
                   QString* error) {
    QString sql = QStringLiteral("SELECT UUID, FECHA, STATUS FROM ARECHAZO");
    platform::db::Params valores;
    QStringList condiciones;
    const QString uuid = f.uuid.trimmed();
    if (!uuid.isEmpty()) {
        // SQL Server's comparison: no regard to case or trailing blanks.
        condiciones << QStringLiteral("RTRIM(UUID) = ? COLLATE NOCASE");
        valores.emplace_back(uuid);
    }
    if (f.conFechas && f.desde.isValid() && f.hasta.isValid()) {
        // Dates are ISO text with the time: up to the start of the day after the last one.
        condiciones << QStringLiteral("FECHA >= ? AND FECHA < ?");
        valores.emplace_back(f.desde.toString(Qt::ISODate));
        // With `hasta` on day 5 the bound is the start of day 6, so a stored "…-05 23:59:00" still
        // sorts below it as text.
        valores.emplace_back(f.hasta.addDays(1).toString(Qt::ISODate));
    }
    if (!condiciones.isEmpty())
        sql += QStringLiteral(" WHERE ") + condiciones.join(QStringLiteral(" AND "));
    FilasConsulta todas;
    if (!lee(db.query(sql, valores), todas, error)) return false;
    const bool porStatus = !f.status.isEmpty() && f.status != QStringLiteral("Todos");
    for (auto& fila : todas)
        if (!porStatus || MismoTextoSinAcentos(fila[2].toString().trimmed(), f.status))
            filas.push_back(std::move(fila));
    return true;
}

// The UUID is trimmed and compared like LeeRespuestas' UUID filter: trailing blanks and case are
// ignored.
bool LeeRelacionados(platform::db::Connection& db, const QString& uuid, FilasConsulta& filas,
                     QString* error) {
    return lee(db.query(QStringLiteral(
                            "SELECT RFCEMISOR, UUIDREL, TIPORELACIONADO, FECHA FROM CRELACIONADO "
                            "WHERE RTRIM(UUID) = ? COLLATE NOCASE"),
                        {uuid.trimmed()}),
               filas, error);
}

bool MismoTextoSinAcentos(const QString& a, const QString& b) {
    return sinAcentos(a) == sinAcentos(b);
}

// Returns empty for NULL. Text that does not start with an ISO date comes back unchanged. Only the
// start is anchored, so anything after the minutes or seconds is dropped.
QString TextoFechaConsulta(const QVariant& valor) {
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?)?"));
    if (valor.isNull() || !valor.isValid()) return {};
    const QString texto = valor.toString();
    const auto m = iso.match(texto);
    if (!m.hasMatch()) return texto;
    QString fecha = m.captured(3) + u'/' + m.captured(2) + u'/' + m.captured(1);
    // "yyyy-mm-ddThh:mm" becomes "dd/mm/yyyy hh:mm:00", because missing seconds are shown as 00.
    if (m.capturedLength(4) > 0)
        fecha += u' ' + m.captured(4) + u':' + m.captured(5) + u':' +
                 (m.capturedLength(6) > 0 ? m.captured(6) : QStringLiteral("00"));
    return fecha;
}

}  // namespace cancellation
