// Series check and next folio of a new receipt.
#include "payroll/FolioNomina.h"

#include "platform/DbLock.h"
#include "platform/DbMessage.h"
#include "platform/Prompt.h"

namespace payroll {

namespace {

const QString kTituloFolios = QStringLiteral("TOLVEXCFDI (validando folios)");

void avisa(const QString& texto) {
    platform::prompt().message(texto, kTituloFolios, platform::Icon::Warning,
                               platform::Buttons::Ok);
}

}  // namespace

TablasDocumento TablasDeDocumento(const QString& documento) {
    if (documento == QLatin1String("Nomina"))
        return {QStringLiteral("NOMINAS"), QStringLiteral("DETNOMINA"), QStringLiteral("NOMINAS")};
    return {};
}

std::optional<QString> ValidaSerieSucursal(platform::db::Connection& db, const QString& documento,
                                           const QString& sucursal, const QString& serie) {
    auto c = db.query(QStringLiteral("SELECT SERIE AS SerieDocumento FROM CLAFIEL "
                                     "WHERE SUCURSAL = ? AND SERIE = ?"),
                      {sucursal, serie});
    if (c.ok() && c.next() && !c.isNull(QStringLiteral("SerieDocumento")))
        return c.text(QStringLiteral("SerieDocumento"));
    // A registry that cannot be read is not a series missing from it.
    if (!c.ok()) {
        const QString error = c.error();
        avisa(
            platform::db::isConnectionMessage(error)
                ? error
                : QStringLiteral("No se pudo leer la Serie en Formato de Impresion de los Datos de "
                                 "Contribuyente: ") +
                      error);
        return std::nullopt;
    }
    avisa(QStringLiteral("No ha ingresado la Serie en Formato de Impresion para ") +
          TablasDeDocumento(documento).palabra + QStringLiteral(" en los Datos de Contribuyente."));
    return std::nullopt;
}

std::optional<Folio> traefolio(platform::db::Connection& db, const QString& documento,
                               const QString& sucursal, const QString& SerieDocumento,
                               QString* error) {
    Folio r;
    r.tablas = TablasDeDocumento(documento);
    if (r.tablas.TablaDocumento.isEmpty()) {
        if (error) *error = QStringLiteral("Tipo de documento no reconocido: ") + documento;
        return std::nullopt;
    }
    // The table name comes from the fixed list above, never from input. The detail tables and the
    // electronic data know a document by series and folio alone, so the folio follows the series
    // over every branch: a series moved to another branch goes on from its highest folio.
    (void)sucursal;
    // Two workstations saving in the same series take their folios one after the other.
    if (!platform::db::lockRows(db, QStringLiteral("CLAFIEL"), QStringLiteral("SERIE = ?"),
                                {SerieDocumento})) {
        if (error) *error = db.lastError();
        return std::nullopt;
    }
    auto siguiente =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(FOLIO) + 1, 1) FROM %1 WHERE SERIE = ?")
                      .arg(r.tablas.TablaDocumento),
                  {SerieDocumento});
    // A bulk run keeps its folios in its record from before it saves the first of them.
    const auto corrida = db.hasTable(QStringLiteral("IMPCORRIDA"));
    if (!corrida) {
        if (error) *error = db.lastError();
        return std::nullopt;
    }
    if (siguiente && *corrida) {
        const auto reservado = db.scalar(
            QStringLiteral("SELECT COALESCE(MAX(FOLIO) + 1, 1) FROM IMPCORRIDA WHERE SERIE = ?"),
            {SerieDocumento});
        if (!reservado)
            siguiente.reset();
        else if (reservado->toLongLong() > siguiente->toLongLong())
            siguiente = reservado;
    }
    const auto registrada =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM CLAFIEL WHERE SERIE = ?"), {SerieDocumento});
    if (!siguiente || !registrada) {
        if (error) *error = db.lastError();
        return std::nullopt;
    }
    if (registrada->toLongLong() == 0) {
        avisa(QStringLiteral("No hay folios de la Serie:\" %1\" para %2 , Ingrese nuevos Folios en "
                             "Foliacion por favor.")
                  .arg(SerieDocumento, r.tablas.palabra));
        return r;
    }
    r.folio = siguiente->toLongLong();
    return r;
}

}  // namespace payroll
