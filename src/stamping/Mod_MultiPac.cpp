// Dispatching a document to the PACs.
#include "stamping/Mod_MultiPac.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <chrono>

#include "platform/DbLock.h"
#include "platform/SharedFolderFile.h"
#include "stamping/AjustesPac.h"
#include "stamping/DirectorioPacs.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/PuntoDeCorte.h"
#include "stamping/TimbraAteb.h"
#include "stamping/TimbraDfacture.h"
#include "stamping/TimbraProdigia.h"
#include "stamping/TurnoTimbrado.h"

namespace stamping {

using ResultadoTimbrado = stamping::ResultadoTimbrado;
using platform::net::Reach;

thread_local QStringList ListaPacsActivos;
thread_local int NumPacsActivos = 0;

namespace {

const QStringList kConocidos = {QStringLiteral("ATEB"), QStringLiteral("DFACTURE"),
                                QStringLiteral("PRODIGIA")};

// A PAC's account as read: the reason when it cannot be used, and the PAC's own words when that
// is a stored password this session cannot open.
struct CuentaLeida {
    std::optional<CuentaPac> cuenta;
    QString faltante;
    QString contrasenaIlegible;
};
// The accounts read during one stamping, by PAC: the list of the ready ones and the attempts
// read each account once.
using CuentasLeidas = std::map<QString, CuentaLeida>;

CuentaLeida cuentaDe(platform::db::Connection& db, const QString& pac,
                     CuentasLeidas* leidas = nullptr);

// The directory's list: TOLVEX_MULTIPAC, with its DFACTURE-only fallback.
void listaDelDirectorio(platform::db::Connection& db) {
    auto c = db.query(
        QStringLiteral("SELECT PAC FROM TOLVEX_MULTIPAC WHERE ACTIVO = 1 "
                       "ORDER BY CASE WHEN PRINCIPAL IS NULL THEN 0 ELSE 1 END, PRINCIPAL ASC"));
    while (c.ok() && c.next()) {
        const QString pac = c.text(0).trimmed().toUpper();
        if (kConocidos.contains(pac)) ListaPacsActivos << pac;
    }
    NumPacsActivos = static_cast<int>(ListaPacsActivos.size());
    if (NumPacsActivos == 0) {
        ListaPacsActivos = {QStringLiteral("DFACTURE"), QStringLiteral("ATEB"),
                            QStringLiteral("PRODIGIA")};
        NumPacsActivos = 1;
    }
}

// The settings stand in for the directory: the configured PACs in the order of PacsActivos.
void listaDeLosAjustes(platform::db::Connection& db, CuentasLeidas* leidas) {
    QStringList orden;
    for (const QString& nombre : AjusteTexto(kAjustePacsActivos, kPacsActivosOmision)
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString pac = nombre.trimmed().toUpper();
        if (kConocidos.contains(pac) && !orden.contains(pac)) orden << pac;
    }
    if (orden.isEmpty()) orden = kPacsActivosOmision.split(QLatin1Char(','));
    for (const QString& pac : orden)
        if (cuentaDe(db, pac, leidas).cuenta) ListaPacsActivos << pac;
    // None is ready: every one stays, so that the attempt names what each lacks.
    if (ListaPacsActivos.isEmpty()) ListaPacsActivos = orden;
    NumPacsActivos = static_cast<int>(ListaPacsActivos.size());
}

void cargaPacsActivos(platform::db::Connection& db, CuentasLeidas* leidas) {
    ListaPacsActivos.clear();
    if (AjusteTexto(kAjusteDirectorio).isEmpty())
        listaDeLosAjustes(db, leidas);
    else
        listaDelDirectorio(db);
}

}  // namespace

void CargaPacsActivos(platform::db::Connection& db) { cargaPacsActivos(db, nullptr); }

std::map<QString, Pac>& ClientesPac() {
    static std::map<QString, Pac> clientes = {
        {QStringLiteral("ATEB"), {CuentaAteb, TimbraAteb, ContrasenaAtebIlegible}},
        {QStringLiteral("DFACTURE"),
         {[](platform::db::Connection&, const QString& soap, const QString& direccion,
             QString* faltante) { return CuentaDfacture(soap, direccion, faltante); },
          TimbraDfacture,
          [](platform::db::Connection&) {
              return PorQueNoAbreContrasenaPac(QStringLiteral("DFACTURE"), kAjusteDfacturePassword);
          }}},
        {QStringLiteral("PRODIGIA"),
         {[](platform::db::Connection&, const QString&, const QString& direccion,
             QString* faltante) { return CuentaProdigia(direccion, faltante); },
          TimbraProdigia,
          [](platform::db::Connection&) {
              return PorQueNoAbreContrasenaPac(QStringLiteral("PRODIGIA"), kAjusteProdigiaPassword);
          }}},
    };
    return clientes;
}

namespace {

const QString kPendiente = QStringLiteral("TIMBRADOPENDIENTE");

QString documento(const QString& serie, long long folio) { return serie + QString::number(folio); }

// The pending mark's column, added to databases made before it existed (by another connection
// meanwhile, too).
bool aseguraMarca(platform::db::Connection& db) {
    return db.columnExists(QStringLiteral("DATOS_RESPONSE"), kPendiente) ||
           db.exec(QStringLiteral("ALTER TABLE DATOS_RESPONSE ADD TIMBRADOPENDIENTE int")) ||
           db.columnExists(QStringLiteral("DATOS_RESPONSE"), kPendiente);
}

// Whether an earlier stamping of this document was left pending, and at which PAC (empty when
// the row names none); nullopt when it cannot be read (a database made before the mark existed
// has no column to read it from).
std::optional<std::optional<QString>> leePendiente(platform::db::Connection& db,
                                                   const QString& serie, long long folio) {
    auto c = db.query(QStringLiteral("SELECT PROVEEDORTIMBRADO FROM DATOS_RESPONSE WHERE SERIE = ? "
                                     "AND FOLIO = ? AND TIMBRADOPENDIENTE = 1"),
                      {serie, folio});
    if (c.ok() && c.next()) return std::optional<QString>(c.text(0).trimmed().toUpper());
    if (!c.ok()) return std::nullopt;
    return std::optional<QString>();
}

QString uuidGuardado(platform::db::Connection& db, const QString& serie, long long folio) {
    auto c =
        db.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    return c.next() ? c.text(0).trimmed() : QString();
}

bool tieneImagenQR(platform::db::Connection& db, const QString& serie, long long folio) {
    auto c = db.query(QStringLiteral("SELECT IMGCBBPAC FROM DATOSELECTRONICA WHERE SERIE = ? AND "
                                     "FOLIO = ?"),
                      {serie, folio});
    return c.next() && !c.blob(QStringLiteral("IMGCBBPAC")).isEmpty();
}

// What taking the mark found.
struct Marca {
    enum class Estado {
        Puesta,     // set for this PAC, where no mark was
        YaPuesta,   // this PAC's mark was there: an earlier request may be at the PAC
        DeOtroPac,  // another PAC's mark is there (`pac`, empty when it names none)
        Timbrado,   // a stamp is stored (`uuid`)
        Cancelado,  // cancelled internally meanwhile
        SinSello,   // its seal is no longer stored
        SinTurno,   // the document's turn is no longer this session's: nothing was read
        Falla,      // it could not be made sure (`error`)
    };
    Estado estado = Estado::Falla;
    QString pac, uuid, error;
};

// On the server, holds the receipt's NOMINAS and DATOSELECTRONICA rows until the commit, in the
// order the internal cancellation and the storing of a stamp hold them.
bool sujetaRecibo(platform::db::Connection& db, const platform::db::Params& clave) {
    return platform::db::lockRows(db,
                                  QStringLiteral("NOMINAS N JOIN DATOSELECTRONICA D ON D.SERIE = "
                                                 "N.SERIE AND D.FOLIO = N.FOLIO"),
                                  QStringLiteral("N.SERIE = ? AND N.FOLIO = ?"), clave);
}

// The write-ahead, as one compare-and-set: the PAC about to be asked and the pending mark, on the
// disk before the request leaves, so that a crash while the PAC holds it leaves the document
// pending there; set only where no other PAC's mark is, no stamp is stored, the seal is and the
// receipt is not cancelled internally.
// The turn is asked inside the transaction: on the server its session is the one BEGIN found
// (reopened silently when the one that took the turn was lost), which must be the one holding
// it; on the embedded engine the lock file must still be the one at its path.
Marca marcaPendiente(platform::db::Connection& db, const TurnoTimbrado& turno, const QString& serie,
                     long long folio, const QString& pac) {
    Marca m;
    const auto falla = [&] {
        m.estado = Marca::Estado::Falla;
        m.error = db.lastError();
        return m;
    };
    platform::db::Transaction tx(db, true);
    if (!tx.ok()) return falla();
    if (!turno.vigente()) {
        m.estado = Marca::Estado::SinTurno;
        return m;
    }
    // On the server the receipt's rows are held until the commit: its NOMINAS row, which the
    // internal cancellation holds too, then those of the storing of a stamp in its order, so
    // that a stamp, a mark or a cancellation committed meanwhile is read below, each in a
    // statement of its own, and two processes never open two rows of responses.
    const platform::db::Params clave{serie, folio};
    if (!sujetaRecibo(db, clave)) return falla();
    if (const auto& gancho = DentroDeLaMarca()) gancho();
    auto estado = db.query(
        QStringLiteral("SELECT (SELECT COALESCE(MAX(TRIM(COALESCE(UUID, ''))), '') FROM "
                       "DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?), (SELECT COUNT(*) FROM "
                       "DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ? AND TRIM(COALESCE(SELLO, "
                       "'')) <> ''), (SELECT MAX(COALESCE(CANCELADA, 0)) FROM NOMINAS WHERE "
                       "SERIE = ? AND FOLIO = ?)"),
        {serie, folio, serie, folio, serie, folio});
    if (!estado.next()) return falla();
    m.uuid = estado.text(0).trimmed();
    const bool sellado = estado.integer(1) > 0;
    const bool cancelado = estado.integer(2) != 0;
    estado = {};
    if (!m.uuid.isEmpty()) {
        m.estado = Marca::Estado::Timbrado;
        return m;
    }
    if (!sellado) {
        m.estado = Marca::Estado::SinSello;
        return m;
    }
    if (cancelado) {
        m.estado = Marca::Estado::Cancelado;
        return m;
    }
    // The row is opened with the original string; one made before that gets it now.
    if (!db.exec(
            QStringLiteral("INSERT INTO DATOS_RESPONSE (SERIE, FOLIO) SELECT ?, ? WHERE NOT "
                           "EXISTS (SELECT 1 FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?)"),
            {serie, folio, serie, folio}) ||
        !platform::db::lockRows(db, QStringLiteral("DATOS_RESPONSE"),
                                QStringLiteral("SERIE = ? AND FOLIO = ?"), clave))
        return falla();
    auto c =
        db.query(QStringLiteral("SELECT PROVEEDORTIMBRADO, TIMBRADOPENDIENTE FROM DATOS_RESPONSE "
                                "WHERE SERIE = ? AND FOLIO = ?"),
                 clave);
    if (!c.next()) return falla();
    const QString marcado = c.text(0).trimmed().toUpper();
    const bool pendiente = c.value(1).toInt() == 1;
    c = {};
    if (pendiente && marcado != pac) {
        m.estado = Marca::Estado::DeOtroPac;
        m.pac = marcado;
        return m;
    }
    // The same condition in the statement: only this PAC's mark or none is replaced.
    if (!db.exec(
            QStringLiteral("UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = ?, TIMBRADOPENDIENTE = 1 "
                           "WHERE SERIE = ? AND FOLIO = ? AND (COALESCE(TIMBRADOPENDIENTE, 0) <> 1 "
                           "OR UPPER(TRIM(PROVEEDORTIMBRADO)) = ?)"),
            {pac, serie, folio, pac}))
        return falla();
    if (db.rowsAffected() != 1) {
        m.estado = Marca::Estado::Falla;
        m.error = QStringLiteral("el registro del envío cambió mientras se tomaba");
        return m;
    }
    if (!tx.commit()) return falla();
    m.estado = pendiente ? Marca::Estado::YaPuesta : Marca::Estado::Puesta;
    return m;
}

// The attempt's PAC and message. With `soloSinTimbre`, not over a stamp stored meanwhile: an
// attempt in doubt whose turn broke may end after another session stored the stamp.
void registra(platform::db::Connection& db, const QString& serie, long long folio,
              const QString& pac, const QString& mensaje, bool soloSinTimbre = false) {
    QString sql = QStringLiteral(
        "UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = ?, ERRORTIMBRADO = ? WHERE SERIE = ? AND "
        "FOLIO = ?");
    platform::db::Params params{pac, mensaje, serie, folio};
    if (soloSinTimbre) {
        sql += QStringLiteral(
            " AND NOT EXISTS (SELECT 1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ? AND "
            "TRIM(COALESCE(UUID, '')) <> '')");
        params.insert(params.end(), {serie, folio});
    }
    db.exec(sql, params);
}

// What writing a doubt's mark found.
struct Duda {
    enum class Estado {
        Escrita,       // the mark and the message are stored
        Timbrado,      // a stamp is stored (`uuid`): nothing was written
        SinRenglones,  // the receipt is gone: nothing was written
        Falla,         // it could not be written; the mark as it was stays
    };
    Estado estado = Estado::Falla;
    QString uuid;
};

// A doubt's PAC, message and mark, durably, as one compare-and-set: only where the receipt is
// and no stamp is stored. With its turn broken, another session may have taken it meanwhile and
// stored the stamp, which no mark may then lie over, or removed the receipt.
Duda marcaDuda(platform::db::Connection& db, const QString& serie, long long folio,
               const QString& pac, const QString& mensaje) {
    Duda d;
    platform::db::Transaction tx(db, true);
    if (!tx.ok()) return d;
    // On the server the receipt's rows are held in the order the mark holds them.
    const platform::db::Params clave{serie, folio};
    if (!sujetaRecibo(db, clave)) return d;
    auto c = db.query(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?), "
                       "(SELECT COALESCE(MAX(TRIM(COALESCE(UUID, ''))), '') FROM "
                       "DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?)"),
        {serie, folio, serie, folio});
    if (!c.next()) return d;
    const bool recibo = c.integer(0) > 0;
    d.uuid = c.text(1).trimmed();
    c = {};
    if (!d.uuid.isEmpty()) {
        d.estado = Duda::Estado::Timbrado;
        return d;
    }
    if (!recibo) {
        d.estado = Duda::Estado::SinRenglones;
        return d;
    }
    if (!platform::db::lockRows(db, QStringLiteral("DATOS_RESPONSE"),
                                QStringLiteral("SERIE = ? AND FOLIO = ?"), clave) ||
        !db.exec(QStringLiteral(
                     "UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = ?, ERRORTIMBRADO = ?, "
                     "TIMBRADOPENDIENTE = ? WHERE SERIE = ? AND FOLIO = ? AND NOT EXISTS (SELECT "
                     "1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ? AND "
                     "TRIM(COALESCE(UUID, '')) <> '')"),
                 {pac, mensaje, 1, serie, folio, serie, folio}))
        return d;
    if (db.rowsAffected() == 0) {
        d.estado = Duda::Estado::SinRenglones;
        return d;
    }
    if (tx.commit()) d.estado = Duda::Estado::Escrita;
    return d;
}

// A refusal, or a request that certainly did not leave, clears the mark with the attempt's PAC
// and message: only while the turn is held without a break, asked in the same transaction, so
// that no request of another process can be at a PAC under it. False when the turn was broken:
// nothing is written, and the attempt is a doubt.
bool liberaMarca(platform::db::Connection& db, const TurnoTimbrado& turno, const QString& serie,
                 long long folio, const QString& pac, const QString& mensaje) {
    platform::db::Transaction tx(db, true);
    // Not cleared, it stays: the document is kept, which loses nothing.
    if (!tx.ok()) return true;
    if (!turno.sinInterrupcion()) return false;
    if (db.exec(
            QStringLiteral("UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = ?, ERRORTIMBRADO = ?, "
                           "TIMBRADOPENDIENTE = 0 WHERE SERIE = ? AND FOLIO = ?"),
            {pac, mensaje, serie, folio}))
        tx.commit();
    return true;
}

// What a pending document's message says when its rows are gone (another session removed them):
// nothing is kept, and the PAC may hold a stamp.
QString sinRenglones(const QString& serie, long long folio, const QString& pac,
                     const QString& motivo) {
    return QStringLiteral(
               "El documento %1 ya no está en la base de datos: no queda pendiente ni "
               "conserva su folio, y el PAC %2 pudo haberlo timbrado: %3")
        .arg(documento(serie, folio), pac, motivo);
}

struct DireccionesPacs {
    QString soapAction, direccion;
};

DireccionesPacs direccionesPacs(platform::db::Connection& db, const QString& pac) {
    auto c = db.query(QStringLiteral("SELECT URLSOAP, URLPOST FROM PACS WHERE PAC = ?"), {pac});
    DireccionesPacs d;
    if (c.next()) {
        d.soapAction = c.text(0).trimmed();
        d.direccion = c.text(1).trimmed();
    }
    return d;
}

CuentaLeida cuentaDe(platform::db::Connection& db, const QString& pac, CuentasLeidas* leidas) {
    if (leidas) {
        if (const auto it = leidas->find(pac); it != leidas->end()) return it->second;
        return leidas->emplace(pac, cuentaDe(db, pac)).first->second;
    }
    CuentaLeida leida;
    const auto& clientes = ClientesPac();
    const auto it = clientes.find(pac);
    if (it == clientes.end()) {
        leida.faltante =
            QStringLiteral("El PAC %1 no está configurado; no se le envió el documento.").arg(pac);
        return leida;
    }
    const DireccionesPacs d = direccionesPacs(db, pac);
    leida.cuenta = it->second.cuenta(db, d.soapAction, d.direccion, &leida.faltante);
    if (!leida.cuenta) {
        // Decided by the stored password itself, not by the words of the reason.
        if (it->second.contrasenaIlegible)
            leida.contrasenaIlegible = it->second.contrasenaIlegible(db);
        return leida;
    }
    if (!leida.cuenta->direccion.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        leida.faltante = QStringLiteral(
                             "La dirección de timbrado del PAC %1 no es https (%2); no se le "
                             "envió el documento.")
                             .arg(pac, leida.cuenta->direccion);
        leida.cuenta.reset();
    }
    return leida;
}

// A stamp already stored is the document's: nothing is asked of any PAC, the mark goes.
// `mensaje`: what the dispatch said so far.
ResultadoTimbrado yaTimbrado(platform::db::Connection& db, const QString& serie, long long folio,
                             const QString& uuid, bool pendiente, QString mensaje = {}) {
    ResultadoTimbrado r;
    r.estado = ResultadoTimbrado::Estado::Timbrado;
    r.uuid = uuid;
    if (pendiente) {
        platform::db::Transaction tx(db, true);
        if (tx.ok() &&
            db.exec(QStringLiteral("UPDATE DATOS_RESPONSE SET TIMBRADOPENDIENTE = 0 WHERE "
                                   "SERIE = ? AND FOLIO = ?"),
                    {serie, folio}))
            tx.commit();
    }
    r.completo = tieneImagenQR(db, serie, folio) || GeneraQRDocumento(db, serie, folio, &mensaje);
    r.mensaje = mensaje;
    return r;
}

}  // namespace

QString SinCuentaLegible(platform::db::Connection& db) {
    CuentasLeidas cuentas;
    cargaPacsActivos(db, &cuentas);
    QStringList motivos;
    for (const QString& pac : ListaPacsActivos.mid(0, NumPacsActivos)) {
        const CuentaLeida leida = cuentaDe(db, pac, &cuentas);
        if (leida.cuenta) return {};
        // Its own words, without the document's clause: nothing is being sent yet.
        const QString& porQue = leida.contrasenaIlegible;
        if (!porQue.isEmpty() && !motivos.contains(porQue)) motivos << porQue;
    }
    return motivos.join(QLatin1Char('\n'));
}

std::function<void()>& AntesDeMarcarPendiente() {
    static std::function<void()> gancho;
    return gancho;
}

std::function<void()>& DentroDeLaMarca() {
    static std::function<void()> gancho;
    return gancho;
}

ResultadoTimbrado TimbraMultiPac(platform::db::Connection& db, const QString& rutaXml,
                                 const QString& serie, long long folio, const Estacion& estacion) {
    // What the dispatch says so far: the last attempt's message, or the dispatcher's own.
    QString mensaje;
    ResultadoTimbrado resultado;
    resultado.estado = ResultadoTimbrado::Estado::NoEnviado;
    const auto noEnviado = [&](const QString& motivo) {
        resultado.mensaje = QStringLiteral("No se envió el documento %1 a timbrar: %2")
                                .arg(documento(serie, folio), motivo);
        return resultado;
    };
    // Inside a transaction the mark would be a savepoint that a crash or a rollback undoes.
    if (db.inTransaction())
        return noEnviado(
            QStringLiteral("la conexión a la base de datos tiene una transacción "
                           "abierta y no se puede asegurar el registro del envío."));
    // From before the mark is read to the outcome, no request of another process can be at a
    // PAC: a mark found now is a doubt, and one this dispatch clears was its own.
    TurnoTimbrado turno(db, serie, folio);
    if (!turno.tomado()) {
        resultado.mensaje = turno.mensaje();
        return resultado;
    }
    // The mark's column is added only when it cannot be read: probing for it at every document
    // cost more than reading it.
    auto marca = leePendiente(db, serie, folio);
    if (!marca) {
        if (!aseguraMarca(db))
            return noEnviado(QStringLiteral("no se pudo preparar el registro del envío: ") +
                             db.lastError());
        marca = leePendiente(db, serie, folio);
        if (!marca)
            return noEnviado(QStringLiteral("no se pudo leer el registro del envío: ") +
                             db.lastError());
    }
    const std::optional<QString>& pendiente = *marca;
    const QString uuid = uuidGuardado(db, serie, folio);
    if (!uuid.isEmpty()) return yaTimbrado(db, serie, folio, uuid, pendiente.has_value());
    // The last guard: a receipt cancelled here has no stamp to have, whoever calls.
    if (CanceladoInternamente(db, serie, folio))
        return noEnviado(QStringLiteral("está cancelado internamente; no se timbra."));
    // Only the document whose seal is stored is sent: another file could be stamped as this one.
    {
        QString error;
        const auto sello = SelloGuardado(db, serie, folio, &error);
        if (!sello) return noEnviado(QStringLiteral("no se pudo leer su sello guardado: ") + error);
        if (sello->isEmpty()) {
            // Removed by another session meanwhile: there is nothing left to seal.
            const auto recibo = db.scalar(
                QStringLiteral("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?"),
                {serie, folio});
            if (recibo && recibo->toInt() == 0)
                return noEnviado(QStringLiteral("ya no está en la base de datos."));
            return noEnviado(QStringLiteral("no tiene sello guardado."));
        }
        // A link at the document's name in the series' folder is not followed: refused here,
        // before any mark, nothing sent and the document kept as it is. Another file that cannot
        // be read, or has no seal, is the client's to report; it sends nothing either.
        QByteArray bytes;
        QString ilegible;
        int why = 0;
        const bool leido = platform::files::readFile(rutaXml, &bytes, &ilegible, &why);
        if (!leido && platform::files::refusedByPlace(why)) {
            resultado.faltaDelLugar = true;
            return noEnviado(ilegible);
        }
        const QString selloArchivo = leido ? SelloComprobante(bytes) : QString();
        if (!selloArchivo.isEmpty() && selloArchivo != *sello)
            return noEnviado(QStringLiteral("el sello del archivo %1 no es el sello guardado del "
                                            "documento.")
                                 .arg(rutaXml));
    }

    CuentasLeidas cuentas;
    cargaPacsActivos(db, &cuentas);
    QStringList orden = ListaPacsActivos.mid(0, NumPacsActivos);
    // A document left pending goes to the PAC that may hold its stamp, and to no other.
    QString pacDudoso;        // the PAC that may have received the document
    bool sinGuardar = false;  // that PAC gave its stamp, which the database did not store
    const auto sinPacConocido = [&] {
        resultado.estado = ResultadoTimbrado::Estado::Pendiente;
        resultado.mensaje = QStringLiteral(
                                "El documento %1 quedó pendiente de timbrar sin que se "
                                "sepa en qué PAC; no se envía a ninguno.")
                                .arg(documento(serie, folio));
        return resultado;
    };
    if (pendiente) {
        if (pendiente->isEmpty()) return sinPacConocido();
        pacDudoso = *pendiente;
        orden = {pacDudoso};
    }

    // The retries of a PAC in doubt share one overall limit, counted from the first request to
    // it in this dispatch.
    const int tiempoTotal = platform::net::requestFromSettings(QString()).totalTimeoutSeconds;
    std::map<QString, QDeadlineTimer> primeraPeticion;
    const auto limiteDe = [&](const QString& pac) {
        const auto it = primeraPeticion.find(pac);
        return it != primeraPeticion.end() ? it->second
                                           : QDeadlineTimer(std::chrono::seconds(tiempoTotal));
    };

    // A doubt this dispatch leaves, with `mensaje` as its message: the mark goes only where the
    // receipt is and no stamp is stored, which another session may have stored meanwhile.
    const auto queda = [&](const QString& pac, const QString& motivo) {
        const Duda d = marcaDuda(db, serie, folio, pac, mensaje);
        if (d.estado == Duda::Estado::Timbrado) {
            resultado.estado = ResultadoTimbrado::Estado::Timbrado;
            resultado.uuid = d.uuid;
            resultado.completo = tieneImagenQR(db, serie, folio);
            resultado.mensaje = QStringLiteral(
                                    "Otra sesión ya guardó el timbre del documento %1 (UUID %2). "
                                    "Desde esta no se marca nada; el PAC %3 le respondió: %4")
                                    .arg(documento(serie, folio), d.uuid, pac, motivo);
            return resultado;
        }
        resultado.estado = ResultadoTimbrado::Estado::Pendiente;
        resultado.mensaje = d.estado == Duda::Estado::SinRenglones
                                ? sinRenglones(serie, folio, pac, motivo)
                                : mensaje;
        return resultado;
    };

    QStringList omitidos;
    bool contrasenaIlegible = false;  // a PAC was left out for a password that does not open
    int intentos = 0, fila = 0, seguidosOmitidos = 0, retomas = 0;
    bool detenido = false;
    while (intentos < 4) {
        const QString pac = pacDudoso.isEmpty() ? orden.at(fila % orden.size()) : pacDudoso;
        // A doubtful PAC whose time is spent is not asked again in this dispatch.
        if (!pacDudoso.isEmpty() && primeraPeticion.count(pac) && limiteDe(pac).hasExpired()) break;
        const CuentaLeida leida = cuentaDe(db, pac, &cuentas);
        auto cuenta = leida.cuenta;
        if (!cuenta) {
            const QString& faltante = leida.faltante;
            if (!leida.contrasenaIlegible.isEmpty()) contrasenaIlegible = true;
            if (!omitidos.contains(faltante)) omitidos << faltante;
            if (!pacDudoso.isEmpty() || ++seguidosOmitidos >= orden.size()) break;
            ++fila;
            continue;
        }
        seguidosOmitidos = 0;
        if (const auto& gancho = AntesDeMarcarPendiente()) gancho();
        const Marca m = marcaPendiente(db, turno, serie, folio, pac);
        if (m.estado == Marca::Estado::SinTurno) {
            // Lost with a server session, or its lock file replaced: another process may have
            // taken it and sent meanwhile. Taken again, the mark is read afresh; else nothing
            // more leaves from here.
            if (++retomas <= 2 && turno.sigue()) continue;
            // The session that holds it now decides what becomes of the receipt (its stamp, its
            // mark, its removal): nothing more is sent or written from here.
            resultado.mensaje = QStringLiteral(
                                    "Esta sesión perdió el turno de timbrado del documento %1 (se "
                                    "interrumpió su conexión con la base de datos o se quitó su "
                                    "archivo de bloqueo) y no lo pudo recuperar: el documento "
                                    "está en manos de otra sesión, que decide si se timbra o se "
                                    "elimina. Desde esta no se envía a ningún PAC ni se registra "
                                    "nada en él.")
                                    .arg(documento(serie, folio));
            // A request of this dispatch may be at the PAC: the mark set before it left tells the
            // holder.
            if (intentos > 0 && !pacDudoso.isEmpty()) {
                resultado.estado = ResultadoTimbrado::Estado::Pendiente;
                resultado.mensaje +=
                    QStringLiteral(
                        "\nUna petición que esta sesión envió antes al PAC %1 pudo "
                        "llegarle.")
                        .arg(pacDudoso);
            }
            return resultado;
        }
        if (m.estado == Marca::Estado::Falla) {
            mensaje =
                QStringLiteral("No se pudo registrar el envío al PAC %1: %2").arg(pac, m.error);
            detenido = true;
            break;
        }
        if (m.estado == Marca::Estado::Timbrado) {
            ResultadoTimbrado r = yaTimbrado(db, serie, folio, m.uuid, true, mensaje);
            r.cajas = std::move(resultado.cajas);
            r.peticiones = intentos;
            return r;
        }
        // Taken away since it was read: no mark was set, nothing is sent.
        if (m.estado == Marca::Estado::Cancelado)
            return noEnviado(QStringLiteral("está cancelado internamente; no se timbra."));
        if (m.estado == Marca::Estado::SinSello)
            return noEnviado(QStringLiteral("ya no tiene sello guardado."));
        if (m.estado == Marca::Estado::DeOtroPac) {
            // Another process sent it meanwhile: that PAC alone may be asked from now on.
            if (m.pac.isEmpty()) return sinPacConocido();
            if (!pacDudoso.isEmpty()) {
                // Never reached: a mark is only replaced by its own PAC.
                resultado.estado = ResultadoTimbrado::Estado::Pendiente;
                resultado.mensaje = QStringLiteral(
                                        "El documento %1 quedó pendiente en el PAC %2; no "
                                        "se envía a ningún otro.")
                                        .arg(documento(serie, folio), m.pac);
                return resultado;
            }
            pacDudoso = m.pac;
            continue;
        }
        // This PAC's mark was there: a request of another process may be at it.
        if (m.estado == Marca::Estado::YaPuesta) pacDudoso = pac;
        PuntoDeCorte("antes-de-enviar");
        ++intentos;
        resultado.peticiones = intentos;
        if (!primeraPeticion.count(pac))
            primeraPeticion.emplace(pac, QDeadlineTimer(std::chrono::seconds(tiempoTotal)));
        IntentoPac intento;
        {
            std::optional<LimiteTiempoPac> limite;
            if (!pacDudoso.isEmpty()) limite.emplace(limiteDe(pac));
            cuenta->estacion = estacion;
            intento = ClientesPac().at(pac).cliente(db, rutaXml, serie, folio, *cuenta);
        }
        resultado.estatusHttp = intento.estatusHttp;
        platform::AgregaCajas(resultado.cajas, intento.cajas);
        mensaje = intento.mensaje;
        if (intento.detener) {
            // Nothing left this process in this attempt; with the turn broken another may
            // have sent under this mark meanwhile.
            detenido = true;
            resultado.faltaDelLugar = intento.faltaDelLugar;
            if (intento.faltaDelLugar)
                mensaje = QStringLiteral("No se envió el documento %1 a timbrar: %2")
                              .arg(documento(serie, folio), mensaje);
            if (pacDudoso.isEmpty() && !liberaMarca(db, turno, serie, folio, pac, mensaje))
                pacDudoso = pac;
            break;
        }
        if (intento.timbreGuardado) {
            PuntoDeCorte("timbre-guardado");
            // The mark went durably with the stamp; the attempt's message needs no sync of its own.
            registra(db, serie, folio, pac, mensaje);
            resultado.estado = ResultadoTimbrado::Estado::Timbrado;
            resultado.uuid = intento.uuid;
            resultado.completo = intento.resultado;
            resultado.mensaje = mensaje;
            return resultado;
        }
        if (intento.timbreSinGuardar) {
            pacDudoso = pac;
            sinGuardar = intento.timbreNoGuardado;
            break;
        }
        // With the turn broken (a server session lost), another process may have sent under
        // this mark: the attempt is a doubt like an earlier one.
        if (!turno.sinInterrupcion()) pacDudoso = pac;
        const bool respondio = intento.alcance == Reach::Answered && intento.estatus == 200;
        // The turn is asked again where the mark is cleared, in the same transaction.
        if (respondio && pacDudoso.isEmpty() && !liberaMarca(db, turno, serie, folio, pac, mensaje))
            pacDudoso = pac;
        if (respondio) {
            if (!pacDudoso.isEmpty()) {
                // The refusal answers this request only: an earlier one may have been stamped.
                mensaje = QStringLiteral(
                              "El documento %1 queda pendiente en %2: %3\nUna "
                              "petición anterior pudo llegar al PAC %2; no se borra "
                              "ni se reutiliza su folio, y su timbrado se pedirá "
                              "solo a %2.")
                              .arg(documento(serie, folio), pac, mensaje);
                return queda(pac, intento.mensaje);
            }
            resultado.estado = ResultadoTimbrado::Estado::Rechazado;
            resultado.mensaje = mensaje;
            return resultado;
        }
        if (intento.alcance == Reach::NotReached && pacDudoso.isEmpty() &&
            liberaMarca(db, turno, serie, folio, pac, mensaje)) {
            // Certainly not received: the mark goes, and the next PAC may be asked.
            ++fila;
        } else {
            registra(db, serie, folio, pac, mensaje, true);
            pacDudoso = pac;
        }
    }

    if (!pacDudoso.isEmpty()) {
        // Whether the PAC stamped it cannot be told: the document must stay as it is.
        const QString motivo = mensaje.isEmpty() ? omitidos.join(QLatin1Char('\n')) : mensaje;
        // A stamp the PAC gave that could not be stored is no doubt of the PAC's.
        mensaje =
            (sinGuardar
                 ? QStringLiteral("El PAC %1 respondió que timbró el documento %2%3, pero su "
                                  "timbre no se pudo guardar: %4\nEl documento queda pendiente: "
                                  "no se borra ni se reutiliza su folio, y su timbre se pedirá "
                                  "de nuevo solo a %1.")
                 : QStringLiteral("No se pudo confirmar con el PAC %1 si el documento %2%3 quedó "
                                  "timbrado: %4\nEl documento queda pendiente: no se borra ni "
                                  "se reutiliza su folio, y su timbrado se pedirá solo a %1."))
                .arg(pacDudoso, serie)
                .arg(folio)
                .arg(motivo);
        return queda(pacDudoso, motivo);
    }
    if (detenido) {
        // Stopped before anything was sent in this attempt, with no earlier doubt.
    } else if (intentos == 0) {
        mensaje = omitidos.join(QLatin1Char('\n'));
        registra(db, serie, folio, orden.value(0), mensaje);
        resultado.sinCuentaLegible = contrasenaIlegible;
    } else if (!omitidos.isEmpty()) {
        mensaje += QLatin1Char('\n') + omitidos.join(QLatin1Char('\n'));
    }
    resultado.mensaje = mensaje;
    return resultado;
}

}  // namespace stamping
