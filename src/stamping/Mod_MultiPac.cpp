// Dispatching a document to the PACs.
#include "stamping/Mod_MultiPac.h"

#include "shell/Session.h"
#include "stamping/TimbraAteb.h"
#include "stamping/TimbraDfacture.h"
#include "stamping/TimbraProdigia.h"

namespace stamping {

using ResultadoTimbrado = stamping::ResultadoTimbrado;
using platform::net::Reach;

QStringList ListaPacsActivos;
int NumPacsActivos = 0;

void CargaPacsActivos(platform::db::Connection& db) {
    ListaPacsActivos.clear();
    static const QStringList kConocidos = {QStringLiteral("ATEB"), QStringLiteral("DFACTURE"),
                                           QStringLiteral("PRODIGIA")};
    auto c = db.query(
        QStringLiteral("SELECT PAC FROM TOLVEX_MULTIPAC WHERE ACTIVO = 1 ORDER BY PRINCIPAL ASC"));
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

std::map<QString, Pac>& ClientesPac() {
    static std::map<QString, Pac> clientes = {
        {QStringLiteral("ATEB"), {CuentaAteb, TimbraAteb}},
        {QStringLiteral("DFACTURE"),
         {[](platform::db::Connection&, const QString& soap, const QString& direccion,
             QString* faltante) { return CuentaDfacture(soap, direccion, faltante); },
          TimbraDfacture}},
        {QStringLiteral("PRODIGIA"),
         {[](platform::db::Connection&, const QString&, const QString& direccion,
             QString* faltante) { return CuentaProdigia(direccion, faltante); },
          TimbraProdigia}},
    };
    return clientes;
}

namespace {

const QString kPendiente = QStringLiteral("TIMBRADOPENDIENTE");

// Whether an earlier stamping of this document was left pending, and at which PAC.
QString pacPendiente(platform::db::Connection& db, const QString& serie, long long folio) {
    if (!db.columnExists(QStringLiteral("DATOS_RESPONSE"), kPendiente) &&
        !db.exec(QStringLiteral("ALTER TABLE DATOS_RESPONSE ADD TIMBRADOPENDIENTE int")))
        return {};
    auto c = db.query(QStringLiteral("SELECT PROVEEDORTIMBRADO FROM DATOS_RESPONSE WHERE SERIE = ? "
                                     "AND FOLIO = ? AND TIMBRADOPENDIENTE = 1"),
                      {serie, folio});
    return c.next() ? c.text(0).trimmed().toUpper() : QString();
}

void registra(platform::db::Connection& db, const QString& serie, long long folio,
              const QString& pac, const QString& mensaje, std::optional<bool> pendiente) {
    if (pendiente) {
        // A pending mark keeps the document from being deleted: it must outlive a power cut.
        platform::db::Transaction tx(db, *pendiente);
        db.exec(QStringLiteral("UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = ?, ERRORTIMBRADO = ?, "
                               "TIMBRADOPENDIENTE = ? WHERE SERIE = ? AND FOLIO = ?"),
                {pac, mensaje, *pendiente ? 1 : 0, serie, folio});
        tx.commit();
    } else
        db.exec(QStringLiteral("UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = ?, ERRORTIMBRADO = ? "
                               "WHERE SERIE = ? AND FOLIO = ?"),
                {pac, mensaje, serie, folio});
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

std::optional<CuentaPac> cuentaDe(platform::db::Connection& db, const QString& pac,
                                  QString* faltante) {
    const auto& clientes = ClientesPac();
    const auto it = clientes.find(pac);
    if (it == clientes.end()) {
        *faltante = QStringLiteral("El PAC %1 no está configurado; no se le envió el documento.").arg(pac);
        return std::nullopt;
    }
    const DireccionesPacs d = direccionesPacs(db, pac);
    auto cuenta = it->second.cuenta(db, d.soapAction, d.direccion, faltante);
    if (cuenta && !cuenta->direccion.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        *faltante = QStringLiteral("La dirección de timbrado del PAC %1 no es https (%2); no se le "
                                   "envió el documento.")
                        .arg(pac, cuenta->direccion);
        return std::nullopt;
    }
    return cuenta;
}

}  // namespace

ResultadoTimbrado TimbraMultiPac(platform::db::Connection& db, const QString& rutaXml,
                                 const QString& serie, long long folio) {
    auto& s = shell::session();
    s.DocumentoTimbrado = false;
    s.sMensajePac.clear();
    s.sEstatusHttp.clear();
    CargaPacsActivos(db);
    QStringList orden = ListaPacsActivos.mid(0, NumPacsActivos);
    // A document left pending goes back first to the PAC that may hold its stamp.
    const QString pendiente = pacPendiente(db, serie, folio);
    if (!pendiente.isEmpty()) {
        orden.removeAll(pendiente);
        orden.prepend(pendiente);
    }

    ResultadoTimbrado resultado;
    resultado.estado = ResultadoTimbrado::Estado::NoEnviado;
    QStringList omitidos;
    QString pacDudoso = pendiente;  // the PAC that may have received the document
    int intentos = 0, fila = 0, seguidosOmitidos = 0;
    while (intentos < 4) {
        const QString pac = pacDudoso.isEmpty() ? orden.at(fila % orden.size()) : pacDudoso;
        QString faltante;
        const auto cuenta = cuentaDe(db, pac, &faltante);
        if (!cuenta) {
            if (!omitidos.contains(faltante)) omitidos << faltante;
            if (!pacDudoso.isEmpty() || ++seguidosOmitidos >= orden.size()) break;
            ++fila;
            continue;
        }
        seguidosOmitidos = 0;
        ++intentos;
        s.sEstatusHttp.clear();
        const IntentoPac intento = ClientesPac().at(pac).cliente(db, rutaXml, serie, folio, *cuenta);
        resultado.estatusHttp = s.sEstatusHttp;
        if (intento.detener) {
            resultado.mensaje = s.sMensajePac;
            return resultado;
        }
        registra(db, serie, folio, pac, s.sMensajePac, std::nullopt);
        if (intento.timbreGuardado) {
            registra(db, serie, folio, pac, s.sMensajePac, false);
            resultado.estado = ResultadoTimbrado::Estado::Timbrado;
            resultado.uuid = intento.uuid;
            resultado.completo = intento.resultado;
            resultado.mensaje = s.sMensajePac;
            return resultado;
        }
        if (intento.timbreSinGuardar) {
            pacDudoso = pac;
            break;
        }
        if (intento.alcance == Reach::Answered && intento.estatus == 200) {
            registra(db, serie, folio, pac, s.sMensajePac, false);
            resultado.estado = ResultadoTimbrado::Estado::Rechazado;
            resultado.mensaje = s.sMensajePac;
            return resultado;
        }
        if (intento.alcance == Reach::NotReached && pacDudoso.isEmpty())
            ++fila;
        else
            pacDudoso = pac;
    }

    if (!pacDudoso.isEmpty()) {
        // Whether the PAC stamped it cannot be told: the document must stay as it is.
        const QString motivo = s.sMensajePac.isEmpty() ? omitidos.join(QLatin1Char('\n')) : s.sMensajePac;
        s.sMensajePac = QStringLiteral("No se pudo confirmar con el PAC %1 si el documento %2%3 quedó "
                                       "timbrado: %4\nEl documento queda pendiente: no se borra ni "
                                       "se reutiliza su folio, y al volver a timbrarlo se pedirá "
                                       "primero a %1.")
                            .arg(pacDudoso, serie)
                            .arg(folio)
                            .arg(motivo);
        registra(db, serie, folio, pacDudoso, s.sMensajePac, true);
        resultado.estado = ResultadoTimbrado::Estado::Pendiente;
    } else if (intentos == 0) {
        s.sMensajePac = omitidos.join(QLatin1Char('\n'));
        registra(db, serie, folio, orden.value(0), s.sMensajePac, std::nullopt);
    } else if (!omitidos.isEmpty()) {
        s.sMensajePac += QLatin1Char('\n') + omitidos.join(QLatin1Char('\n'));
    }
    resultado.mensaje = s.sMensajePac;
    return resultado;
}

}  // namespace stamping
