// Reading a document for its cancellation, every value bound.
#include "cancellation/TablaDocumento.h"

#include "cfdi/NombreArchivo.h"
#include "cfdi/TotalesRecibo.h"

namespace cancellation {

// Only "NOMINAS" passes, because the table name is spliced into statement text.
bool TablaValida(const QString& tabla) { return tabla == QStringLiteral("NOMINAS"); }

DatosCancelacion DatosDocumento(platform::db::Connection& db, const QString& serie, long long folio,
                                const QString& tabla) {
    DatosCancelacion d;
    // An invalid table sets the error and queries nothing, leaving every flag false.
    if (!TablaValida(tabla)) {
        d.error = QStringLiteral("La tabla de documentos \"%1\" no es válida.").arg(tabla);
        return d;
    }
    auto v = db.query(QStringLiteral("SELECT RFC FROM VARSIS LIMIT 1"));
    // The comma expression stores the error and then returns d.
    if (!v.ok()) return d.error = v.error(), d;
    // With no VARSIS row, rfcEmisor stays empty and no error is set.
    if (v.next()) d.rfcEmisor = v.text(0);
    auto f = db.query(
        QStringLiteral("SELECT RFC, FECHA FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tabla),
        {serie, folio});
    if (!f.ok()) return d.error = f.error(), d;
    // A missing row only leaves its flag false, so the caller tells a missing row from a failed
    // statement by the flags versus `error`.
    if (f.next()) {
        d.documento = true;
        // As the document was sealed: without blanks the cell was stored with.
        d.rfcReceptor = cfdi::RfcSellado(f.text(0));
        d.fecha = f.dateTime(QStringLiteral("FECHA"));
        // The cursor is released before TotalSellado queries the same connection.
        f = platform::db::Cursor();
        // The total the PAC and the SAT know: the sealed document's, not the stored column.
        QString error;
        const auto total = cfdi::TotalSellado(db, serie, folio, &error);
        if (!total) return d.error = error, d;
        d.total = *total;
    }
    auto e = db.query(QStringLiteral("SELECT UUID, CODIGOCANCELACION FROM DATOSELECTRONICA WHERE "
                                     "SERIE = ? AND FOLIO = ?"),
                      {serie, folio});
    if (!e.ok()) return d.error = e.error(), d;
    if (e.next()) {
        d.electronico = true;
        d.uuid = e.text(0).trimmed();
        // codigoNulo tells a NULL code from empty text, which text() alone cannot.
        d.codigoNulo = e.isNull(QStringLiteral("CODIGOCANCELACION"));
        d.codigo = e.text(1);
    }
    auto c = db.query(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {serie});
    if (!c.ok()) return d.error = c.error(), d;
    if (c.next()) {
        d.serie = true;
        d.ruta = c.text(0).trimmed();
    }
    return d;
}

}  // namespace cancellation
