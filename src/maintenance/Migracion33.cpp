// The migration run.
#include "maintenance/Migracion33.h"

#include <QRegularExpression>
#include <algorithm>
#include <exception>

#include "maintenance/Adjunta.h"
#include "platform/DbWiden.h"
#include "platform/Prompt.h"
#include "platform/Secrets.h"
#include "schema/ActualizaEstructuraBD.h"
#include "schema/ActualizaTablaUsuarios.h"
#include "schema/ActualizaTablasCFDI33.h"
#include "schema/CreaTablaTrabajadores.h"
#include "schema/CreaTablasCFDI33.h"
#include "schema/CreaTablasTemporales.h"
#include "schema/UsuariosTable.h"
#include "seal/ClaveLlave.h"

namespace maintenance {

namespace {

using platform::db::ColumnInfo;
using platform::db::Connection;

// Names read from the older database's catalogue reach SQL text only when they are plain names.
bool nombreSimple(const QString& n) {
    // A letter or underscore followed by at most 127 letters, digits or underscores. There are no
    // dots, spaces or quotes, so a passing name can go into SQL text unquoted. Example:
    // "NOMINAS_2" passes, "DATOS X" fails.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    return re.match(n).hasMatch();
}

// The line break placed between the parts of each prompt message.
const QString kLineaMensaje = QStringLiteral("\r\n");

// The declared type a column of the source is created or added with.
QString textoTipo(const ColumnInfo& c) {
    // decimal and numeric keep precision and scale: 18 and 2 give "decimal(18,2)". Text types take
    // their length, so varchar 40 gives "varchar(40)". A negative length gives "(max)". Other
    // types are used as named, and an empty type falls back to varchar(max).
    const QString t = c.dataType.toLower();
    if (t == QLatin1String("decimal") || t == QLatin1String("numeric"))
        return QStringLiteral("%1(%2,%3)").arg(t).arg(c.precision).arg(c.scale);
    if (t == QLatin1String("char") || t == QLatin1String("varchar") ||
        t == QLatin1String("nchar") || t == QLatin1String("nvarchar"))
        return c.charLength < 0 ? QStringLiteral("%1(max)").arg(t)
                                : QStringLiteral("%1(%2)").arg(t).arg(c.charLength);
    return t.isEmpty() ? QStringLiteral("varchar(max)") : t;
}

// SQL Server's CHARACTER_MAXIMUM_LENGTH: characters of a text type, unlimited for text, image
// and (max); none for the others.
std::optional<long long> largoMaximo(const ColumnInfo& c) {
    const QString t = c.dataType.toLower();
    // An unlimited length is given as 2147483647, so it compares above any fixed length. Example:
    // varchar(max) gives 2147483647, varchar(50) gives 50, and int gives none, so ajustaColumnas
    // never widens an int.
    constexpr long long kSinLimite = 2147483647LL;
    if (t == QLatin1String("text") || t == QLatin1String("ntext") || t == QLatin1String("image"))
        return kSinLimite;
    if (t == QLatin1String("char") || t == QLatin1String("varchar") ||
        t == QLatin1String("nchar") || t == QLatin1String("nvarchar") ||
        t == QLatin1String("binary") || t == QLatin1String("varbinary"))
        return c.charLength < 0 ? kSinLimite : c.charLength;
    return std::nullopt;
}

// The column name is matched case-blind and the first match wins.
std::optional<ColumnInfo> columnaDe(const std::vector<ColumnInfo>& columnas,
                                    const QString& nombre) {
    for (const ColumnInfo& c : columnas)
        if (c.name.compare(nombre, Qt::CaseInsensitive) == 0) return c;
    return std::nullopt;
}

// An empty result counts as a failure only when the connection reports an error; otherwise it
// counts as 0. `ok` is only ever cleared, so several counts can share one flag that is checked
// once.
long long cuenta(Connection& cn, const QString& sql, bool* ok) {
    const auto n = cn.scalar(sql);
    if (!n && !cn.lastError().isEmpty()) *ok = false;
    return n ? n->toLongLong() : 0;
}

// Shows the message with only an Ok button and returns false, so a check can end with `return
// rechaza(...)`.
bool rechaza(const QString& mensaje, const QString& titulo,
             platform::Icon icono = platform::Icon::Warning) {
    platform::prompt().message(mensaje, titulo, icono, platform::Buttons::Ok);
    return false;
}

// Checks 3 to 8 of a run; false when the run ends here (`declinada` when the operator said no).
bool revisa(Connection& cn, const PeticionMigracion& p, bool* declinada) {
    const QString mensaje = QStringLiteral("Mensaje");
    if (!ExisteBase(cn, p.destino))
        return rechaza(QStringLiteral("No se ha encontrado la Base de Datos %1.").arg(p.destino),
                       mensaje);
    if (!ExisteBase(cn, p.origen))
        return rechaza(QStringLiteral("No se ha encontrado la Base de Datos %1.").arg(p.origen),
                       QStringLiteral("Mensaje."));
    if (p.rfcOrigen.isEmpty() || p.contribuyenteOrigen.isEmpty() || p.rfcDestino.isEmpty() ||
        p.contribuyenteDestino.isEmpty())
        return rechaza(QStringLiteral("No se han encontrado los datos del Contribuyente."),
                       mensaje);
    // QString's != is case-sensitive, so a name or RFC that differs only in case or spacing is
    // taken as another taxpayer.
    if (p.contribuyenteDestino != p.contribuyenteOrigen || p.rfcDestino != p.rfcOrigen)
        return rechaza(QStringLiteral("Los contribuyentes son diferentes.") + kLineaMensaje +
                           QStringLiteral("Seleccione la BD del Sistema del mismo Contribuyente."),
                       mensaje);
    // Copying a database onto itself would empty its tables.
    if (p.destino.compare(p.origen, Qt::CaseInsensitive) == 0)
        return rechaza(
            QStringLiteral("La Base de Datos Seleccionada es la misma Base de Datos de origen %1.")
                .arg(p.origen),
            mensaje);
    // The target stays attached for the rest of the checks, so the counts can name destino.TABLE.
    // It is detached on every return.
    const Adjunta adjunta(cn, p.destino);
    if (!adjunta.ok())
        return rechaza(adjunta.error(), QStringLiteral("Imposible Migrar"),
                       platform::Icon::Critical);
    bool ok = true;
    const QString d = p.destino;
    // Without DATOSELECTRONICA, the three counts on it are 0 and no query runs. Pending stamps are
    // counted apart, from the DATOS_RESPONSE column.
    const bool hayDatos = cn.tableExists(d + QStringLiteral(".DATOSELECTRONICA"));
    const long long cfdi33 =
        hayDatos ? cuenta(cn,
                          QStringLiteral("SELECT COUNT(*) REGISTROS FROM %1.DATOSELECTRONICA WHERE "
                                         "CADENAORIG LIKE '||3.3%'")
                              .arg(d),
                          &ok)
                 : 0;
    // Overwriting the target would lose its stamps and the documents a PAC may have stamped.
    const long long timbrados =
        hayDatos ? cuenta(cn,
                          QStringLiteral("SELECT COUNT(*) FROM %1.DATOSELECTRONICA WHERE "
                                         "TRIM(COALESCE(UUID, '')) <> ''")
                              .arg(d),
                          &ok)
                 : 0;
    const long long pendientes =
        cn.columnExists(d + QStringLiteral(".DATOS_RESPONSE"), QStringLiteral("TIMBRADOPENDIENTE"))
            ? cuenta(cn,
                     QStringLiteral(
                         "SELECT COUNT(*) FROM %1.DATOS_RESPONSE WHERE TIMBRADOPENDIENTE = 1")
                         .arg(d),
                     &ok)
            : 0;
    const long long registros =
        hayDatos
            ? cuenta(cn,
                     QStringLiteral("SELECT COUNT(*) REGISTROS FROM %1.DATOSELECTRONICA").arg(d),
                     &ok)
            : 0;
    // Any failed count stops the run here. A failed count reads as 0, which would otherwise let an
    // occupied target pass the content checks.
    if (!ok)
        return rechaza(QStringLiteral("No es posible realizar el proceso de Migración.") +
                           kLineaMensaje + cn.lastError(),
                       QStringLiteral("Imposible Migrar"), platform::Icon::Critical);
    const QString imposible =
        QStringLiteral("No es posible realizar el proceso de Migración.") + kLineaMensaje;
    // Version 3.3 data, then stamped or pending documents, are refused outright. Only a target
    // holding neither gets the overwrite question. Example: 10 rows with no UUID leads to the
    // question.
    if (cfdi33 > 0)
        return rechaza(
            imposible +
                QStringLiteral(
                    "La Base de Datos Seleccionada ya contiene Información de Facturación 3.3."),
            QStringLiteral("Imposible Migrar"));
    if (timbrados > 0 || pendientes > 0)
        return rechaza(
            imposible +
                QStringLiteral("La Base de Datos Seleccionada ya contiene documentos timbrados "
                               "o pendientes de timbrar, que se perderían."),
            QStringLiteral("Imposible Migrar"));
    // Any answer but Yes sets `declinada`, so the caller reports Declinada and not Rechazada.
    if (registros > 0 &&
        platform::prompt().message(
            QStringLiteral("La Base de Datos Seleccionada ya contiene Información. Los datos se "
                           "sobreescribirán.") +
                kLineaMensaje + QStringLiteral("¿Desea continuar con el proceso de Migración?"),
            QStringLiteral("TOLVEXCFDI"), platform::Icon::None,
            platform::Buttons::YesNo) != platform::Answer::Yes) {
        *declinada = true;
        return false;
    }
    return true;
}

// The target's schema brought up to date, on the target as the current database.
bool actualizaEstructuraDestino(Connection& cn, const QString& destino,
                                QString& sBaseDatosEmpresa) {
    // The shared company name points at the target while the schema routines run. It is then
    // restored whatever happens. Their results are not checked; only the switch to the target
    // decides `ok`.
    const QString previa = sBaseDatosEmpresa;
    sBaseDatosEmpresa = destino;
    // The target is detached before it becomes current, so its file is never open twice on the
    // connection.
    cn.detach(destino);
    bool ok = cn.use(destino);
    if (ok) {
        schema::CreaTablaTrabajadores(cn);
        schema::ActualizaEstructuraBD(cn);
        schema::CreaTablasTemporales(cn);
        schema::CreaTablasCFDI33(cn);
        schema::ActualizaTablasCFDI33(cn);
    }
    sBaseDatosEmpresa = previa;
    // Only on failure does the connection go back to the previous database. On success it is left
    // on the target, which EjecutaMigracion relies on.
    if (!ok) cn.use(previa);
    return ok;
}

// The target's columns made to hold the source's: created, added, or widened.
bool ajustaColumnas(Connection& cn, const QString& tabla, const std::vector<ColumnInfo>& fuente,
                    bool existe, QStringList* nombres, QString* error) {
    // For each source column there are three cases. A missing table is created with its first
    // column; `existe` then becomes true, so later columns are added. A column missing from an
    // existing table is added. A present column is widened only when both sides have a maximum
    // length and the source's is larger.
    for (const ColumnInfo& c : fuente) {
        if (!nombreSimple(c.name)) {
            *error = QStringLiteral("Nombre de columna no admitido: %1").arg(c.name);
            return false;
        }
        const auto destino = existe ? cn.columnInfo(tabla, c.name) : std::nullopt;
        bool ok = true;
        if (!destino && existe) {
            ok = cn.exec(
                QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tabla, c.name, textoTipo(c)));
        } else if (!destino) {
            ok = cn.exec(QStringLiteral("CREATE TABLE %1(%2 %3)").arg(tabla, c.name, textoTipo(c)));
            existe = true;
        } else {
            const auto largoFuente = largoMaximo(c), largoDestino = largoMaximo(*destino);
            // Example: source varchar(80) against target varchar(40) alters the target to
            // varchar(80). Source varchar(max) gives varchar(max). Source text against target
            // varchar(100) gives text. Types are never narrowed or otherwise changed.
            if (largoFuente && largoDestino && *largoFuente > *largoDestino) {
                const QString t = c.dataType.toLower();
                const QString tipo =
                    t == QLatin1String("text") || t == QLatin1String("image")
                        ? t
                        : (c.charLength < 0 ? QStringLiteral("%1(max)").arg(t)
                                            : QStringLiteral("%1(%2)").arg(t).arg(*largoFuente));
                ok = cn.alterColumnType(tabla, destino->name, tipo);
            }
        }
        if (!ok) {
            *error = cn.lastError();
            return false;
        }
        *nombres << c.name.trimmed();
    }
    return true;
}

// Values kept here only hashed or encrypted, made so after the copy of the older clear ones.
// `porFila`, a column that tells the rows apart (a user's login): each value is converted once
// per row, so that a salted conversion never gives two users the same result.
bool convierteValores(Connection& cn, const QString& tabla, const QString& columna,
                      const std::function<std::optional<QString>(const QString&)>& convierte,
                      const QString& porFila = {}) {
    // A table without the column needs nothing, which counts as success.
    if (!cn.columnExists(tabla, columna)) return true;
    // Without a row key, the key is the constant '', so each distinct value is converted once for
    // the whole table. With LOGIN, two users sharing the password "1234" get separate conversions.
    const bool conFila = !porFila.isEmpty() && cn.columnExists(tabla, porFila);
    const QString clave =
        conFila ? QStringLiteral("COALESCE(%1, '')").arg(porFila) : QStringLiteral("''");
    std::vector<std::pair<QString, QString>> valores;  // the row's key and its value
    {
        // Argument order: %1 is the column, %2 the table, %3 the key expression. NULL values are
        // never read or changed.
        auto c = cn.query(QStringLiteral("SELECT DISTINCT %3, %1 FROM %2 WHERE %1 IS NOT NULL")
                              .arg(columna, tabla, clave));
        if (!c.ok()) return false;
        while (c.next()) valores.emplace_back(c.text(0), c.text(1));
    }
    struct Cambio {
        QString fila, antes, despues;
    };
    std::vector<Cambio> cambios;
    int largo = 0;
    for (const auto& [fila, v] : valores) {
        const auto nuevo = convierte(v);
        // The converter returns nothing for values to keep. A result equal to the old value is
        // skipped too.
        if (!nuevo || *nuevo == v) continue;
        cambios.push_back({fila, v, *nuevo});
        largo = std::max(largo, static_cast<int>(nuevo->size()));
    }
    // A hash or a ciphertext is longer than the clear value the older column was sized for: the
    // column grows first, as the company upgrade widens it.
    if (!platform::db::widenToHold(cn, tabla, columna, largo, 200)) return false;
    // Each update touches only rows with the same key that still hold the old value. The first
    // failure returns false, and importaTabla does not commit.
    for (const Cambio& c : cambios)
        if (!cn.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ? AND %3 = ?")
                         .arg(tabla, columna, clave),
                     {c.despues, c.antes, c.fila}))
            return false;
    return true;
}

std::optional<QString> cifrado(const QString& v) {
    // Empty and already encrypted values are left as they are.
    if (v.isEmpty() || platform::secrets::isEncrypted(v)) return std::nullopt;
    return platform::secrets::encryptStored(v);
}

// An older USUARIOS: its flags become the p_ rights as the users rebuild maps them. A target
// still in the older layout keeps the flags, which its users rebuild maps at its next load.
bool mapeaDerechos(Connection& cn, const std::vector<ColumnInfo>& fuente) {
    // Nothing is done when the source already has the new rights column or the target lacks it.
    // When it runs, an older p_todo flag of 1 grants every right. Otherwise each right takes its
    // own older flag, or 0 when there is none. All rows are updated at once, after the insert.
    if (columnaDe(fuente, QStringLiteral("p_visualizar_documentos")) ||
        !cn.columnExists(QStringLiteral("USUARIOS"), QStringLiteral("p_visualizar_documentos")))
        return true;
    const QString todo = schema::formerRightOf(QStringLiteral("p_todo"));
    const QString concede = columnaDe(fuente, todo)
                                ? QStringLiteral("COALESCE(%1, 0) = 1").arg(todo)
                                : QStringLiteral("0 = 1");
    for (const QString& derecho : schema::userRightColumns()) {
        const QString anterior = schema::formerRightOf(derecho);
        const QString valor = !anterior.isEmpty() && columnaDe(fuente, anterior)
                                  ? QStringLiteral("COALESCE(%1, 0)").arg(anterior)
                                  : QStringLiteral("0");
        if (!cn.exec(QStringLiteral("UPDATE USUARIOS SET %1 = CASE WHEN %2 THEN 1 ELSE %3 END")
                         .arg(derecho, concede, valor)))
            return false;
    }
    // Activado is filled from ACTIVO only when the source has ACTIVO but not Activado.
    if (!columnaDe(fuente, QStringLiteral("Activado")) &&
        columnaDe(fuente, QStringLiteral("ACTIVO")))
        return cn.exec(QStringLiteral("UPDATE USUARIOS SET Activado = COALESCE(ACTIVO, 0)"));
    return true;
}

bool conversiones(Connection& cn, const QString& tabla, const std::vector<ColumnInfo>& fuente) {
    // The table name is matched case-blind. Tables other than these four kinds pass unchanged.
    // Because of &&, a failed rights mapping skips the password hashing.
    const QString t = tabla.toUpper();
    if (t == QLatin1String("USUARIOS"))
        return mapeaDerechos(cn, fuente) && convierteValores(
                                                cn, tabla, QStringLiteral("PASSWORD"),
                                                [](const QString& v) -> std::optional<QString> {
                                                    // The no-password marker and values that are already
                                                    // hashes stay as they are. Every other password is
                                                    // hashed per LOGIN.
                                                    if (v == platform::secrets::kNoPassword ||
                                                        platform::secrets::isPasswordHash(v))
                                                        return std::nullopt;
                                                    return platform::secrets::hashPassword(v);
                                                },
                                                QStringLiteral("LOGIN"));
    if (t == QLatin1String("CLAFIEL"))
        return convierteValores(
            cn, tabla, QStringLiteral("clave"), [](const QString& v) -> std::optional<QString> {
                if (v.isEmpty() || platform::secrets::isEncrypted(v)) return std::nullopt;
                // A key that LeeClaveLlave cannot read is left as it was. A readable one is stored
                // again through GuardaClaveLlave.
                const auto clara = seal::LeeClaveLlave(v);
                return clara ? std::optional<QString>(seal::GuardaClaveLlave(*clara))
                             : std::nullopt;
            });
    if (t == QLatin1String("VARSIS"))
        return convierteValores(cn, tabla, QStringLiteral("PASSWORDCORREO"), cifrado) &&
               convierteValores(cn, tabla, QStringLiteral("PASSWORDPAC"), cifrado);
    if (t == QLatin1String("PACS") || t == QLatin1String("USUARIOSPACS"))
        return convierteValores(cn, tabla, QStringLiteral("PASSWORDPAC"), cifrado);
    return true;
}

// One table: columns made ready, then the delete, the insert and the conversions as one
// transaction.
bool importaTabla(Connection& cn, const QString& origen, const QString& tabla,
                  const std::vector<ColumnInfo>& fuente, const Avisos& avisos) {
    QString error;
    QStringList nombres;
    const bool existe = cn.tableExists(tabla);
    // The progress line is added on both paths, so a line for this table always comes before the
    // caller's ReemplazaMensaje.
    if (!ajustaColumnas(cn, tabla, fuente, existe, &nombres, &error)) {
        avisos.AgregaMensaje(QStringLiteral("Importando Tabla %1...").arg(tabla));
        return false;
    }
    if (nombres.isEmpty()) return true;
    avisos.AgregaMensaje(QStringLiteral("Importando Tabla %1...").arg(tabla));
    // The select list is the column list, except that USUARIOS.PASSWORD is wrapped in COALESCE, so
    // a NULL password arrives as kNoPassword.
    QStringList seleccion = nombres;
    // A user without a password gets the value no password matches, as the users rebuild does.
    if (tabla.compare(QLatin1String("USUARIOS"), Qt::CaseInsensitive) == 0)
        for (QString& n : seleccion)
            if (n.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0)
                n = QStringLiteral("COALESCE(%1, '%2')").arg(n, platform::secrets::kNoPassword);
    // Column changes are made before the transaction. The delete, the copy from origen.TABLE by
    // column names, and the conversions are committed together or not at all.
    platform::db::Transaction tx(cn);
    bool ok = tx.ok() && cn.exec(QStringLiteral("DELETE FROM %1").arg(tabla)) &&
              cn.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4.%1")
                          .arg(tabla, nombres.join(u','), seleccion.join(u','), origen));
    try {
        ok = ok && conversiones(cn, tabla, fuente);
    } catch (const std::exception&) {
        // An exception from a conversion turns into a failed table, and nothing is committed.
        ok = false;  // a secret that cannot be encrypted is not kept in the clear
    }
    return ok && tx.commit();
}

}  // namespace

// `error` is cleared first. A result of nothing with an empty error means VARSIS has no row. With
// an error set, the attach or the query failed.
std::optional<DatosVarsis> LeeVarsisDe(Connection& cn, const QString& base, QString* error) {
    error->clear();
    const Adjunta adjunta(cn, base);
    if (!adjunta.ok()) {
        *error = adjunta.error();
        return std::nullopt;
    }
    auto c =
        cn.query(QStringLiteral(
                     "SELECT RFC,CONTRIBUYENTE,DIRECCION,COLONIA,CIUDAD,DELEGACION,ESTADO,PAIS,CP "
                     "FROM %1.VARSIS")
                     .arg(base));
    if (!c.ok()) {
        *error = c.error();
        return std::nullopt;
    }
    if (!c.next()) return std::nullopt;
    DatosVarsis d;
    QString* campos[] = {&d.RFC,        &d.CONTRIBUYENTE, &d.DIRECCION, &d.COLONIA, &d.CIUDAD,
                         &d.DELEGACION, &d.ESTADO,        &d.PAIS,      &d.CP};
    // The nine pointers follow the SELECT's column order. Only the first row is read.
    for (int i = 0; i < 9; ++i) *campos[i] = c.text(i).trimmed();
    return d;
}

// An attach failure gives an empty list without a message.
std::vector<SerieOrigen> SeriesDe(Connection& cn, const QString& base) {
    std::vector<SerieOrigen> series;
    const Adjunta adjunta(cn, base);
    if (!adjunta.ok()) return series;
    const std::pair<const char*, const char*> pares[] = {{"NOMINAS", "SERIEFACTURA"},
                                                         {"FACTURAS", "SERIEFACTURA"},
                                                         {"NOTASCRED", "SERIENOTACREDITO"},
                                                         {"NOTASCARGO", "SERIENOTACARGO"},
                                                         {"NOTASDESC", "SERIENOTADESCUENTO"}};
    QStringList partes;
    // Each document table present adds one query: the highest folio per series, 0 when there is
    // none, with the series' CLAFIEL path. Only series named in the matching SUCURSALES column are
    // included. Absent tables are skipped.
    for (const auto& [tabla, columna] : pares) {
        if (!cn.tableExists(base + u'.' + QLatin1String(tabla))) continue;
        partes << QStringLiteral(
                      "SELECT COALESCE(MAX(F.FOLIO),0) FOLIOACTUAL, C.RUTA, C.SERIE FROM %1.%2 F "
                      "INNER JOIN %1.CLAFIEL C ON F.SERIE=C.SERIE INNER JOIN %1.SUCURSALES S "
                      "ON C.SERIE=S.%3 GROUP BY C.SERIE, C.RUTA")
                      .arg(base, QLatin1String(tabla), QLatin1String(columna));
    }
    if (partes.isEmpty()) return series;
    {
        // UNION drops identical rows and ORDER BY 3 sorts by series. Each row becomes {series,
        // path, folio}.
        auto c = cn.query(partes.join(QStringLiteral(" UNION ")) + QStringLiteral(" ORDER BY 3"));
        while (c.next()) series.push_back({c.text(2).trimmed(), c.text(1).trimmed(), c.integer(0)});
    }
    return series;
}

// `error` is set when the attach or the query fails and is never cleared here. The names come from
// the DBASE column.
QStringList BasesRegistradas(Connection& cn, QString* error) {
    QStringList bases;
    const Adjunta maestra(cn, QStringLiteral("CFDIKESTA"));
    if (!maestra.ok()) {
        *error = maestra.error();
        return bases;
    }
    {
        auto c = cn.query(QStringLiteral("SELECT CONTRIBUYENTE,RFC,DBASE FROM CFDIKESTA.EMPRESAS"));
        if (!c.ok()) *error = c.error();
        while (c.next()) bases << c.text(2);
    }
    return bases;
}

bool ExisteBase(const Connection& cn, const QString& base) {
    // An unacceptable name is refused before the server is asked.
    return Connection::isValidDatabaseName(base) && cn.databaseExists(base);
}

// Order: the origin and target are chosen, revisa runs, then the target's schema is brought up to
// date (which leaves it current). Next the source catalogue is read with the source current. Last,
// tables are copied with the target current and the source attached.
FinMigracion EjecutaMigracion(Connection& cn, const PeticionMigracion& p,
                              QString& sBaseDatosEmpresa, const Avisos& avisos) {
    const QString mensaje = QStringLiteral("Mensaje");
    if (p.origen.isEmpty()) {
        rechaza(p.leyendaOrigen, mensaje);
        return FinMigracion::Rechazada;
    }
    if (p.destino.isEmpty()) {
        platform::prompt().message(QStringLiteral("Seleccione una Base de Datos."), mensaje);
        return FinMigracion::Rechazada;
    }
    bool declinada = false;
    if (!revisa(cn, p, &declinada))
        return declinada ? FinMigracion::Declinada : FinMigracion::Rechazada;
    if (!actualizaEstructuraDestino(cn, p.destino, sBaseDatosEmpresa))
        return FinMigracion::DetenidaEnEsquema;

    // The source's tables and columns, read on the source itself; the copy runs on the target.
    std::vector<std::pair<QString, std::vector<ColumnInfo>>> tablas;
    // Both are detached before either becomes current, so no file is open twice on the connection.
    cn.detach(p.origen);
    cn.detach(p.destino);
    if (cn.use(p.origen)) {
        for (const QString& t : cn.tables()) tablas.emplace_back(t, cn.columns(t));
    }
    const bool enDestino = cn.use(p.destino) && cn.attach(p.origen);
    // If the target cannot be made current or the source cannot be attached, the loop runs over an
    // empty list and the run still reaches its closing messages. Each table commits on its own, so
    // a failed table leaves earlier ones imported.
    for (const auto& [tabla, fuente] : enDestino ? tablas : decltype(tablas){}) {
        // The registry of companies belongs to this installation, never to the older database.
        if (tabla.compare(QLatin1String("EMPRESAS"), Qt::CaseInsensitive) == 0) {
            avisos.AgregaMensaje(QStringLiteral(
                "EMPRESAS no se importa: el registro de empresas es de esta instalación."));
            continue;
        }
        if (!nombreSimple(tabla)) {
            avisos.AgregaMensaje(QStringLiteral("Error al importar Tabla %1.").arg(tabla));
            continue;
        }
        // A table with no columns read is skipped without a message.
        if (fuente.empty()) continue;
        const bool ok = importaTabla(cn, p.origen, tabla, fuente, avisos);
        avisos.ReemplazaMensaje(ok ? QStringLiteral("%1 importada correctamente.").arg(tabla)
                                   : QStringLiteral("Error al importar Tabla %1.").arg(tabla));
    }
    cn.detach(p.origen);
    // The connection goes back to the company database, which actualizaEstructuraDestino restored
    // in `sBaseDatosEmpresa`.
    cn.use(sBaseDatosEmpresa);
    avisos.AgregaMensaje(QStringLiteral("Proceso de Migración finalizado."));
    platform::prompt().message(
        QStringLiteral("Se ha migrado la información de la Base de Datos %1").arg(p.origen) +
            kLineaMensaje + QStringLiteral("del contribuyente %1").arg(p.contribuyenteDestino) +
            kLineaMensaje + QStringLiteral("a la Base de Datos %1.").arg(p.destino),
        QStringLiteral("Migración finalizada"), platform::Icon::Information);
    return FinMigracion::Terminada;
}

}  // namespace maintenance
