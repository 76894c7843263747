// Reading a document for its cancellation, every value bound.
#include "cancellation/TablaDocumento.h"

namespace cancellation {

bool TablaValida(const QString& tabla) { return tabla == QStringLiteral("NOMINAS"); }

DatosCancelacion DatosDocumento(platform::db::Connection& db, const QString& serie, long long folio,
                                const QString& tabla) {
    DatosCancelacion d;
    if (!TablaValida(tabla)) {
        d.error = QStringLiteral("La tabla de documentos \"%1\" no es válida.").arg(tabla);
        return d;
    }
    auto v = db.query(QStringLiteral("SELECT RFC FROM VARSIS LIMIT 1"));
    if (!v.ok()) return d.error = v.error(), d;
    if (v.next()) d.rfcEmisor = v.text(0);
    auto f = db.query(QStringLiteral("SELECT RFC, TOTAL, FECHA FROM %1 WHERE SERIE = ? AND FOLIO = ?")
                          .arg(tabla),
                      {serie, folio});
    if (!f.ok()) return d.error = f.error(), d;
    if (f.next()) {
        d.documento = true;
        d.rfcReceptor = f.text(0);
        d.total = f.decimal(QStringLiteral("TOTAL"));
        d.fecha = f.dateTime(QStringLiteral("FECHA"));
    }
    auto e = db.query(QStringLiteral("SELECT UUID, CODIGOCANCELACION FROM DATOSELECTRONICA WHERE "
                                     "SERIE = ? AND FOLIO = ?"),
                      {serie, folio});
    if (!e.ok()) return d.error = e.error(), d;
    if (e.next()) {
        d.electronico = true;
        d.uuid = e.text(0).trimmed();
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
