// The stored-documents browser's statements.
#include "documents/BusquedaDocumentos.h"

#include <QRegularExpression>
#include <optional>

#include "cfdi/TotalesRecibo.h"
#include "platform/DbLock.h"
#include "platform/Decimal.h"
#include "shell/ModEstandarBorraNomina.h"

namespace documents {

using platform::db::Connection;

namespace {

bool nombrePlano(const QString& tabla) {
    static const QRegularExpression plano(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plano.match(tabla).hasMatch();
}

template <typename T>
std::optional<T> falla(const QString& texto, QString* error) {
    if (error) *error = texto;
    return std::nullopt;
}

}  // namespace

ConsultaDocumentos ArmaBusquedaDocumentos(const FiltrosDocumentos& f) {
    ConsultaDocumentos consulta;
    if (!nombrePlano(f.tabla)) return consulta;
    // A NULL CANCELADA is a live document; a UUID of blanks is none.
    QString sql = QStringLiteral(
        "SELECT F.SERIE,F.FOLIO,F.SERIEANTERIOR,F.FOLIOANTERIOR,F.FECHA,F.NOMBRE,"
        "CASE WHEN COALESCE(F.CANCELADA,0)=0 THEN CASE WHEN RTRIM(COALESCE(D.UUID,''))<>'' "
        "THEN CASE WHEN D.CODIGOCANCELACION='211' THEN 'En Proceso De Cancelación' "
        "WHEN D.CODIGOCANCELACION='214' THEN 'En Proceso De Cancelación' ELSE 'Timbrada' END "
        "ELSE 'Sin Timbrar' END ELSE 'Cancelada' END STATUS,"
        "F.CORREO,F.SUCURSAL,");
    // A payroll receipt's total is its document's, added from its lines as written, not the one
    // stored before they were rounded.
    sql += f.tabla.compare(QStringLiteral("NOMINAS"), Qt::CaseInsensitive) == 0
               ? cfdi::ExpresionTotalRecibo(QStringLiteral("F"))
               : QStringLiteral("F.TOTAL");
    sql += QStringLiteral(" AS TOTAL,D.UUID,F.RFC FROM ");
    sql += f.tabla;
    // A saved receipt without electronic data (cut short before its seal was stored) is listed
    // too, as unstamped, so that it can be sealed and stamped from here.
    sql += QStringLiteral(
        " AS F LEFT JOIN DATOSELECTRONICA AS D ON F.SERIE=D.SERIE AND F.FOLIO=D.FOLIO ");
    bool filtrada = false;
    const auto filtro = [&](const char* condicion, const QVariant& valor) {
        sql += filtrada ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
        sql += QLatin1String(condicion);
        consulta.valores.emplace_back(valor);
        filtrada = true;
    };
    if (!f.nombre.isEmpty()) filtro("F.NOMBRE=? ", f.nombre.trimmed());
    if (!f.rfc.isEmpty()) filtro("F.RFC=? ", f.rfc.trimmed());
    if (!f.serie.isEmpty()) filtro("F.SERIE=? ", f.serie.trimmed());
    if (f.folio != 0) filtro("F.FOLIO=? ", f.folio);
    if (f.conFechas && f.desde.isValid() && f.hasta.isValid()) {
        // Stored as ISO text with the time: from the first day's start to before the day after
        // the last, so the last day is whole.
        filtro("F.FECHA>=? ", f.desde.toString(Qt::ISODate));
        sql += QStringLiteral("and F.FECHA<? ");
        consulta.valores.emplace_back(f.hasta.addDays(1).toString(Qt::ISODate));
    }
    // In the WHERE clause even without another filter: in the outer join's ON clause it would not
    // leave out the other branches' receipts.
    sql += filtrada ? QStringLiteral(" AND F.SUCURSAL=?") : QStringLiteral(" WHERE F.SUCURSAL=?");
    consulta.valores.emplace_back(f.sucursal);
    sql += filtrada ? QStringLiteral(" ORDER BY  F.FOLIO ASC")
                    : QStringLiteral(" ORDER BY  F.SERIE,F.FOLIO ASC");
    consulta.texto = sql;
    return consulta;
}

QString FechaLista(const QString& iso) {
    if (iso.size() < 10 || iso[4] != QLatin1Char('-') || iso[7] != QLatin1Char('-')) return iso;
    QString t;
    t.reserve(10);
    t += QStringView(iso).mid(8, 2);
    t += QLatin1Char('/');
    t += QStringView(iso).mid(5, 2);
    t += QLatin1Char('/');
    t += QStringView(iso).left(4);
    return t;
}

QString TextoCelda(const FilaDocumento& fila, int columna) {
    if (columna < 0 || columna >= kColumnasDocumento) return {};
    const QVariant& v = fila[static_cast<size_t>(columna)];
    if (v.isNull())
        return columna == colFolioReferencia || columna == colTotal ? QStringLiteral("0")
                                                                    : QString();
    if (columna == colFecha) return FechaLista(v.toString());
    // The amount as its value, whatever scale the engine hands it back with ("100.5000").
    if (columna == colTotal) {
        if (const auto d = platform::Decimal::parse(v.toString())) return d->toString();
    }
    return v.toString();
}

bool BuscaDocumentos(Connection& db, const FiltrosDocumentos& filtros,
                     std::vector<FilaDocumento>& filas, QString* error) {
    const ConsultaDocumentos consulta = ArmaBusquedaDocumentos(filtros);
    if (consulta.texto.isEmpty()) {
        if (error) *error = QStringLiteral("Tabla de documentos no válida: ") + filtros.tabla;
        return false;
    }
    auto c = db.query(consulta.texto, consulta.valores);
    if (!c.ok()) {
        if (error) *error = c.error();
        return false;
    }
    // The values are kept as read; the list turns a cell into text only when it is shown.
    while (c.next()) {
        FilaDocumento& fila = filas.emplace_back();
        for (int i = 0; i < kColumnasDocumento; ++i) fila[static_cast<size_t>(i)] = c.value(i);
    }
    if (!c.ok()) {
        if (error) *error = c.error();
        return false;
    }
    return true;
}

std::optional<QStringList> ListaSucursales(Connection& db, QString* error) {
    // In the key's order, as the branch table's clustered key gave them; without an order an
    // engine may hand back a row it rewrote last.
    auto c = db.query(QStringLiteral("SELECT SUCURSAL FROM SUCURSALES ORDER BY SUCURSAL"));
    QStringList lista;
    while (c.next()) lista << c.text(0);
    if (!c.ok()) return falla<QStringList>(c.error(), error);
    return lista;
}

std::optional<QStringList> ListaSeriesDocumentos(Connection& db, const QString& sucursal,
                                                 QString* error) {
    auto c = db.query(QStringLiteral("SELECT COALESCE(SERIE, '') SERIE FROM CLAFIEL "
                                     "WHERE SUCURSAL=? AND TIPO_DOCUMENTO='Nominas'"),
                      {sucursal});
    QStringList lista;
    while (c.next()) {
        const QString serie = c.text(0);
        lista << (serie.trimmed().isEmpty() ? QStringLiteral(" ") : serie);
    }
    if (!c.ok()) return falla<QStringList>(c.error(), error);
    return lista;
}

std::optional<ListasNombreRFC> LeeListasNombreRFC(Connection& db, const QString& tabla,
                                                  QString* error) {
    if (!nombrePlano(tabla))
        return falla<ListasNombreRFC>(QStringLiteral("Tabla no válida"), error);
    ListasNombreRFC listas;
    auto rfcs = db.query(QStringLiteral("SELECT DISTINCT RFC FROM %1 WHERE RFC IS NOT NULL "
                                        "ORDER BY RFC ASC")
                             .arg(tabla));
    while (rfcs.next()) listas.rfcs << rfcs.text(0);
    if (!rfcs.ok()) return falla<ListasNombreRFC>(rfcs.error(), error);
    auto nombres = db.query(QStringLiteral("SELECT DISTINCT NOMBRE AS CONTRIBUYENTE FROM %1 "
                                           "WHERE NOMBRE IS NOT NULL ORDER BY NOMBRE ASC")
                                .arg(tabla));
    while (nombres.next()) listas.nombres << nombres.text(0);
    if (!nombres.ok()) return falla<ListasNombreRFC>(nombres.error(), error);
    return listas;
}

namespace {

std::optional<NombreRFC> ultimaFila(platform::db::Cursor c, QString* error) {
    std::optional<NombreRFC> encontrado;
    while (c.next()) encontrado = NombreRFC{c.text("CONTRIBUYENTE"), c.text("RFC")};
    if (!c.ok()) return falla<NombreRFC>(c.error(), error);
    return encontrado;
}

}  // namespace

std::optional<NombreRFC> BuscaPorNombre(Connection& db, const QString& tabla, const QString& nombre,
                                        QString* error) {
    if (!nombrePlano(tabla)) return falla<NombreRFC>(QStringLiteral("Tabla no válida"), error);
    return ultimaFila(
        db.query(QStringLiteral("SELECT DISTINCT NOMBRE AS CONTRIBUYENTE, RFC FROM %1 "
                                "WHERE NOMBRE=?")
                     .arg(tabla),
                 {nombre.trimmed()}),
        error);
}

std::optional<NombreRFC> BuscaPorRFC(Connection& db, const QString& tabla, const QString& rfc,
                                     QString* error) {
    if (!nombrePlano(tabla)) return falla<NombreRFC>(QStringLiteral("Tabla no válida"), error);
    return ultimaFila(db.query(QStringLiteral("SELECT RFC,NOMBRE AS CONTRIBUYENTE FROM %1 "
                                              "WHERE RFC=?")
                                   .arg(tabla),
                               {rfc.trimmed()}),
                      error);
}

std::optional<long long> CuentaDocumentosTimbrados(Connection& db, QString* error) {
    auto c =
        db.query(QStringLiteral("SELECT count(*) TOTDOCS FROM DATOSELECTRONICA "
                                "WHERE LENGTH(RTRIM(COALESCE(UUID,'')))>0"));
    if (!c.next()) return falla<long long>(c.error(), error);
    return c.integer(0);
}

QString PreguntaSolicitudSinRespuesta(const DocumentoEnProceso& documento) {
    return QStringLiteral(
               "La solicitud de cancelación del documento %1%2 se envió sin recibir respuesta del "
               "PAC: "
               "pudo haber llegado al SAT. Mientras el SAT no diga su estatus, el documento se "
               "lista como \"Timbrada\".\n¿Desea Consultar su Estatus en el SAT?")
        .arg(documento.serie.trimmed())
        .arg(documento.folio);
}

std::optional<bool> AjustesCorreoCompletos(Connection& db, QString* error) {
    auto c = db.query(QStringLiteral(
        "SELECT COALESCE(DOMINIO,'')DOMINIO,COALESCE(REMITENTE,'')REMITENTE,"
        "COALESCE(USUARIOCORREO,'')USUARIOCORREO,COALESCE(PASSWORDCORREO,'')PASSWORDCORREO,"
        "COALESCE(PUERTOCORREO,'')PUERTOCORREO,COALESCE(REQUIEREAUTENTICACION,0)AUTENTICACION "
        "FROM VARSIS LIMIT 1"));
    if (!c.next()) {
        if (!c.ok()) return falla<bool>(c.error(), error);
        return false;
    }
    // User and password count only for a server that asks for a log-in.
    const bool autenticacion = c.integer(5) != 0;
    for (int i : {0, 1, 2, 3, 4})
        if ((autenticacion || (i != 2 && i != 3)) && c.text(i).isEmpty()) return false;
    return true;
}

namespace {

using Cancelacion = ResultadoCancelacionInterna;

Cancelacion cancelacion(Cancelacion::Estado estado, const QString& mensaje = {}) {
    return Cancelacion{estado, mensaje};
}

// What keeps a document from the internal cancellation: its stamp, a PAC that may hold one, or
// an unfinished bulk run that will stamp it. Cancelado when nothing does.
Cancelacion impedimento(Connection& db, const QString& serie, long long folio, bool conPendiente,
                        bool conCorrida) {
    using E = Cancelacion::Estado;
    const QString documento = serie.trimmed() + QString::number(folio);
    auto timbre =
        db.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    while (timbre.next()) {
        const QString uuid = timbre.text(0).trimmed();
        if (!uuid.isEmpty())
            return cancelacion(E::Timbrado,
                               QStringLiteral("El documento %1 está timbrado (UUID %2); no se "
                                              "puede cancelar internamente.")
                                   .arg(documento, uuid));
    }
    if (!timbre.ok()) return cancelacion(E::ErrorBaseDatos, timbre.error());
    if (conCorrida) {
        const auto enCorrida = db.scalar(
            QStringLiteral("SELECT COUNT(*) FROM IMPCORRIDA WHERE SERIE = ? AND FOLIO = ?"),
            {serie, folio});
        if (!enCorrida) return cancelacion(E::ErrorBaseDatos, db.lastError());
        if (enCorrida->toLongLong() > 0)
            return cancelacion(E::Pendiente,
                               QStringLiteral("El documento %1 es de una generación de recibos "
                                              "importados sin terminar; no se puede cancelar "
                                              "internamente hasta que esa generación se termine o "
                                              "se abandone.")
                                   .arg(documento));
    }
    if (!conPendiente) return cancelacion(E::Cancelado);
    QString fallaLectura;
    const auto pendiente = ModEstandar::PacPendiente(db, serie, folio, &fallaLectura);
    if (pendiente) {
        const QString pac = pendiente->isEmpty() ? QStringLiteral("un PAC") : *pendiente;
        return cancelacion(E::Pendiente,
                           QStringLiteral("El documento %1 está pendiente de timbrar en %2; no "
                                          "se puede cancelar internamente hasta conocer su "
                                          "timbrado.")
                               .arg(documento, pac));
    }
    if (!fallaLectura.isEmpty()) return cancelacion(E::ErrorBaseDatos, fallaLectura);
    return cancelacion(E::Cancelado);
}

}  // namespace

ResultadoCancelacionInterna CancelacionInterna(Connection& db, const QString& tabla,
                                               const QString& serie, long long folio) {
    using E = Cancelacion::Estado;
    if (!nombrePlano(tabla))
        return cancelacion(E::ErrorBaseDatos, QStringLiteral("Tabla no válida"));
    // An old database may lack the pending mark; then no document can carry it.
    const bool conPendiente =
        db.columnExists(QStringLiteral("DATOS_RESPONSE"), QStringLiteral("TIMBRADOPENDIENTE"));
    // A bulk run records its receipts until it is finished or abandoned.
    const bool conCorrida = db.tableExists(QStringLiteral("IMPCORRIDA"));
    // On the server the document's row is held until the end, as the pending mark's transaction
    // holds it: a mark committed before is read below, one still being made is made after this
    // ends and finds the document cancelled. Each check reads in a statement of its own, after
    // the lock. The embedded engine's mark holds the whole file, and the UPDATE is one step.
    std::optional<platform::db::Transaction> tx;
    if (db.isServer()) {
        tx.emplace(db);
        if (!tx->ok() || !platform::db::lockRows(
                             db, tabla, QStringLiteral("SERIE = ? AND FOLIO = ?"), {serie, folio}))
            return cancelacion(E::ErrorBaseDatos, db.lastError());
    }
    const Cancelacion antes = impedimento(db, serie, folio, conPendiente, conCorrida);
    if (!antes.ok()) return antes;

    // The same conditions again in the statement: a stamp or a pending mark committed since the
    // check keeps the document as it is.
    QString sql =
        QStringLiteral(
            "UPDATE %1  SET CANCELADA=1 WHERE SERIE=? AND FOLIO=? AND NOT EXISTS (SELECT 1 FROM "
            "DATOSELECTRONICA D WHERE D.SERIE=%1.SERIE AND D.FOLIO=%1.FOLIO AND "
            "RTRIM(COALESCE(D.UUID,''))<>'')")
            .arg(tabla);
    if (conPendiente)
        sql += QStringLiteral(
                   " AND NOT EXISTS (SELECT 1 FROM DATOS_RESPONSE R WHERE R.SERIE=%1.SERIE AND "
                   "R.FOLIO=%1.FOLIO AND R.TIMBRADOPENDIENTE=1)")
                   .arg(tabla);
    if (conCorrida)
        sql += QStringLiteral(
                   " AND NOT EXISTS (SELECT 1 FROM IMPCORRIDA C WHERE C.SERIE=%1.SERIE AND "
                   "C.FOLIO=%1.FOLIO)")
                   .arg(tabla);
    if (!db.exec(sql, {serie, folio})) return cancelacion(E::ErrorBaseDatos, db.lastError());
    if (db.rowsAffected() > 0) {
        if (tx && !tx->commit()) return cancelacion(E::ErrorBaseDatos, db.lastError());
        return cancelacion(E::Cancelado);
    }
    // Nothing changed: say why.
    const Cancelacion despues = impedimento(db, serie, folio, conPendiente, conCorrida);
    if (!despues.ok()) return despues;
    return cancelacion(E::NoExiste, QStringLiteral("No existe el documento %1%2.")
                                        .arg(serie.trimmed(), QString::number(folio)));
}

ResultadoCorreo ActualizaCorreoDocumento(Connection& db, const QString& sucursal,
                                         const QString& serie, const QString& folio,
                                         const QString& correo, QString* error) {
    const QString s = serie.trimmed();
    const QString f = folio.trimmed();
    if (s.isEmpty()) return ResultadoCorreo::FaltaSerie;
    if (f.isEmpty()) return ResultadoCorreo::FaltaFolio;
    bool entero = false;
    const long long numero = f.toLongLong(&entero);
    if (!entero) return ResultadoCorreo::FolioInvalido;
    const QString direccion = correo.trimmed();
    if (direccion.size() > kLargoCorreo) return ResultadoCorreo::CorreoLargo;

    const auto fallaBD = [&](const QString& texto) {
        if (error) *error = texto;
        return ResultadoCorreo::ErrorBaseDatos;
    };
    auto series = db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE SUCURSAL=? "
                                          "AND TIPO_DOCUMENTO='Nominas'"),
                           {sucursal});
    bool propia = false;
    while (series.next())
        if (series.text(0).trimmed() == s) propia = true;
    if (!series.ok()) return fallaBD(series.error());
    if (sucursal.isEmpty() || !propia) return ResultadoCorreo::SerieAjena;

    const auto cuenta =
        db.scalar(QStringLiteral("SELECT COUNT(*) AS Fac FROM NOMINAS WHERE SERIE = ? and Folio=?"),
                  {s, numero});
    if (!cuenta) return fallaBD(db.lastError());
    if (cuenta->toLongLong() == 0) return ResultadoCorreo::NoExiste;
    if (!db.exec(QStringLiteral("UPDATE NOMINAS SET CORREO = ? WHERE SERIE = ? and Folio=?"),
                 {direccion, s, numero}))
        return fallaBD(db.lastError());
    return ResultadoCorreo::Actualizado;
}

}  // namespace documents
