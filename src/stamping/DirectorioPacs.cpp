// Reading the vendor's directory service and rewriting the PAC tables from it.
#include "stamping/DirectorioPacs.h"

#include <pugixml.hpp>

#include "cfdi/EscapaCaracteresXML.h"
#include "platform/Net.h"
#include "platform/Secrets.h"
#include "stamping/AjustesPac.h"

namespace stamping {

namespace {

// Gives the operation's name, which is used in four places: the address's file name, the
// SOAPAction header, the envelope's body element and the answer's path. Every enum value has a
// case; the empty return is reached only by a value outside the enum.
QString nombre(OperacionDirectorio op) {
    switch (op) {
        case OperacionDirectorio::ConsultaMultipac:
            return QStringLiteral("ConsultaMultipac");
        case OperacionDirectorio::ConsultaURLMultipac:
            return QStringLiteral("ConsultaURLMultipac");
        case OperacionDirectorio::ConsultaUsuariosPacs:
            return QStringLiteral("ConsultaUsuariosPacs");
    }
    return {};
}

// Whether the last list answer was malformed: the addresses step is then skipped too. Each
// thread asks for itself.
bool& listaMalformada() {
    // The flag is per thread, so ActualizaMultipac must run on the same thread before
    // ActualizaURLMultipac for the skip to take effect.
    thread_local bool malformada = false;
    return malformada;
}

// Returns nullopt for text that is not a whole number, such as "" or "12a".
std::optional<int> entero(const QString& texto) {
    bool ok = false;
    const int n = texto.toInt(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// The records of an answer: fields from the first non-empty one; empty records left out.
std::vector<QStringList> registros(const QString& texto) {
    // Records are split on "||||" and then into fields on "|". For example, "||5|A||||6|B" splits
    // into "||5|A" and "6|B", which give ["5","A"] and ["6","B"]. Trailing empty fields are kept,
    // and a record made only of empty fields is dropped.
    std::vector<QStringList> lista;
    for (const QString& registro : texto.split(QStringLiteral("||||"))) {
        QStringList campos = registro.split(u'|');
        qsizetype inicio = 0;
        while (inicio < campos.size() && campos[inicio].isEmpty()) ++inicio;
        if (inicio == campos.size()) continue;
        lista.push_back(campos.mid(inicio));
    }
    return lista;
}

}  // namespace

// A column already 200 or more characters wide is left alone and gives true. Otherwise the result
// is whatever the ALTER returns.
bool AnchaPasswordPac(platform::db::Connection& db, const QString& tabla) {
    const auto info = db.columnInfo(tabla, QStringLiteral("PASSWORDPAC"));
    if (!info) return false;
    return info->charLength >= 200 ||
           db.alterColumnType(tabla, QStringLiteral("PASSWORDPAC"), QStringLiteral("varchar(200)"));
}

QString DireccionServicio(OperacionDirectorio op) {
    QString base = AjusteTexto(kAjusteDirectorio);
    while (base.endsWith(u'/')) base.chop(1);
    return base + QStringLiteral("/tolvexfac/tolvex/") + nombre(op) + QStringLiteral(".php");
}

// Only the accounts query carries a body with content, the escaped RFC. The other two operations
// send an empty element named after themselves. The service address also serves as the `ns1`
// namespace.
QByteArray SobreDirectorio(OperacionDirectorio op, const QString& servicio, const QString& rfc) {
    const QString cuerpo =
        op == OperacionDirectorio::ConsultaUsuariosPacs
            ? QStringLiteral("  <ConsultaUsuariosPacs>     <rfc>%1</rfc>  </ConsultaUsuariosPacs>")
                  .arg(cfdi::EscapaCaracteresXML(rfc))
            : QStringLiteral("  <%1/>").arg(nombre(op));
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
                           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                           "xmlns:ns1=\"%1\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                           "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                           "<SOAP-ENV:Body>%2</SOAP-ENV:Body></SOAP-ENV:Envelope>")
                .arg(cfdi::EscapaCaracteresXML(servicio), cuerpo))
        .toUtf8();
}

std::optional<QString> ConsultaDirectorio(OperacionDirectorio op, const QString& rfc) {
    if (AjusteTexto(kAjusteDirectorio).isEmpty()) return std::nullopt;
    const QString servicio = DireccionServicio(op);
    platform::net::Request peticion =
        platform::net::requestFromSettings(servicio + QStringLiteral("?wsdl"));
    // The main window's load waits for it: short time-outs.
    peticion.connectTimeoutSeconds = qMin(peticion.connectTimeoutSeconds, 5);
    peticion.totalTimeoutSeconds = qMin(peticion.totalTimeoutSeconds, 15);
    peticion.headers = {{"Content-Type", "text/xml; charset=utf-8"},
                        {"SOAPAction", (servicio + u'#' + nombre(op)).toUtf8()}};
    peticion.body = SobreDirectorio(op, servicio, rfc);
    const platform::net::Response http = platform::net::post(peticion);
    // A request with no answer, or any status other than 200 (redirects included), ends here.
    if (!http.answered() || http.status != 200) return std::nullopt;
    pugi::xml_document respuesta;
    if (!respuesta.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size())))
        return std::nullopt;
    // Only a fault written under the `soap:` prefix is detected here. A document that fails to
    // parse has already returned above.
    if (respuesta.first_element_by_path("/soap:Envelope/soap:Body/soap:Fault/faultstring"))
        return std::nullopt;
    // The path is built from the operation's name; for example, it becomes
    // "/SOAP-ENV:Envelope/SOAP-ENV:Body/ns1:ConsultaMultipacResponse/Resp".
    const QByteArray ruta = (QStringLiteral("/SOAP-ENV:Envelope/SOAP-ENV:Body/ns1:") + nombre(op) +
                             QStringLiteral("Response/Resp"))
                                .toUtf8();
    const pugi::xml_node resp = respuesta.first_element_by_path(ruta.constData());
    // On a missing Resp, pugixml's null node yields an empty value. The check on the next line
    // therefore covers both a missing Resp and an empty one.
    const QString texto = QString::fromUtf8(resp.first_child().value()).trimmed();
    if (!resp || texto.isEmpty()) return std::nullopt;
    return texto;
}

// Field 0 is the ID, 1 the PAC, 2 the active flag, 3 the main flag and 6 the update hour; fields 4
// and 5 are not read. One bad record rejects the whole answer, while text with no records reads as
// an empty list.
std::optional<std::vector<FilaMultipac>> LeeMultipac(const QString& texto) {
    std::vector<FilaMultipac> filas;
    const auto numero = [](const QString& campo) {
        // A "-" in the active or main field counts as 0.
        return campo == QLatin1String("-") ? std::optional(0) : entero(campo);
    };
    for (const QStringList& c : registros(texto)) {
        if (c.size() < 7) return std::nullopt;
        const auto id = entero(c[0]), activo = numero(c[2]), principal = numero(c[3]),
                   hora = entero(c[6]);
        if (!id || !activo || !principal || !hora) return std::nullopt;
        filas.push_back({*id, c[1], *activo, *principal, *hora});
    }
    return filas;
}

// This parser scans character by character, counting pipes. Characters after pipes 2 through 13
// fill the twelve values in order. A row is emitted at the 15th pipe, and the 16th pipe clears the
// values and counts as pipe 1 of the next record.
std::optional<std::vector<FilaPacs>> LeeURLMultipac(const QString& texto) {
    // Two leading fields come first; without them every value would land two columns late.
    if (!texto.startsWith(QLatin1String("||"))) return std::nullopt;
    std::vector<FilaPacs> filas;
    int contador = 0;
    QString valores[12];
    const auto limpia = [&] {
        for (QString& v : valores) v.clear();
    };
    for (const QChar c : texto) {
        if (c != u'|') {
            // Text between pipes 13 and 15, and anything after the 15th pipe, is ignored.
            if (contador >= 2 && contador <= 13) valores[contador - 2] += c;
            continue;
        }
        ++contador;
        if (contador > 15) {
            limpia();
            contador = 1;
        } else if (contador == 15) {
            // The ID gathers digits only; the order numbers are whole numbers.
            bool ok = !valores[0].isEmpty();
            for (const QChar d : valores[0]) ok = ok && d.isDigit() && d.unicode() < 128;
            const auto partida = entero(valores[2]), principal = entero(valores[3]);
            if (!ok || !partida || !principal) return std::nullopt;
            FilaPacs f;
            f.id = valores[0].toLongLong();
            f.pac = valores[1];
            f.partida = *partida;
            f.principal = *principal;
            for (int i = 0; i < 8; ++i) f.urls[i] = valores[4 + i];
            filas.push_back(f);
        }
    }
    return filas;
}

// Only the count of fields is checked: five or more, with any extras ignored. No field's content
// is validated.
std::optional<std::vector<FilaUsuarioPac>> LeeUsuariosPacs(const QString& texto) {
    std::vector<FilaUsuarioPac> filas;
    for (const QStringList& c : registros(texto)) {
        if (c.size() < 5) return std::nullopt;
        filas.push_back({c[0], c[1], c[2], c[3], c[4]});
    }
    return filas;
}

// The answer is parsed before the transaction opens, so a malformed answer reaches no SQL. FECHA
// takes the clock time at each insert.
bool GuardaMultipac(platform::db::Connection& db, const QString& texto) {
    const auto filas = LeeMultipac(texto);
    if (!filas) return false;
    platform::db::Transaction t(db);
    if (!t.ok() || !db.exec(QStringLiteral("DELETE FROM TOLVEX_MULTIPAC"))) return false;
    for (const FilaMultipac& f : *filas)
        if (!db.exec(
                QStringLiteral("INSERT INTO TOLVEX_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL, FECHA, "
                               "HORAACTUALIZACION) VALUES (?, ?, ?, ?, ?, ?)"),
                {f.id, f.pac, f.activo, f.principal, QDateTime::currentDateTime(),
                 f.horaActualizacion}))
            return false;
    return t.commit();
}

bool GuardaURLMultipac(platform::db::Connection& db, const QString& texto) {
    const auto filas = LeeURLMultipac(texto);
    if (!filas) return false;
    platform::db::Transaction t(db);
    if (!t.ok() || !db.exec(QStringLiteral("DELETE FROM PACS"))) return false;
    for (const FilaPacs& f : *filas)
        if (!db.exec(
                QStringLiteral("INSERT INTO PACS (ID, PAC, PARTIDA, PRINCIPAL, URLSOAP, URLPOST, "
                               "URLSOAPCAN, URLPOSTCAN, URLSOAPRET, URLPOSTRET, URLSOAPRETCAN, "
                               "URLPOSTRETCAN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {f.id, f.pac, f.partida, f.principal, f.urls[0], f.urls[1], f.urls[2], f.urls[3],
                 f.urls[4], f.urls[5], f.urls[6], f.urls[7]}))
            return false;
    return t.commit();
}

// Every password is encrypted before the database is touched, so a single failure stores nothing.
// The columns are widened before the transaction begins.
bool GuardaUsuariosPacs(platform::db::Connection& db, const QString& texto) {
    const auto filas = LeeUsuariosPacs(texto);
    if (!filas) return false;
    std::vector<QString> cifradas;
    try {
        for (const FilaUsuarioPac& f : *filas)
            cifradas.push_back(platform::secrets::encryptStored(f.password));
    } catch (const std::runtime_error&) {
        return false;  // never stored in the clear
    }
    if (!AnchaPasswordPac(db, QStringLiteral("USUARIOSPACS")) ||
        !AnchaPasswordPac(db, QStringLiteral("PACS")))
        return false;
    platform::db::Transaction t(db);
    if (!t.ok() || !db.exec(QStringLiteral("DELETE FROM USUARIOSPACS"))) return false;
    for (size_t i = 0; i < filas->size(); ++i) {
        const FilaUsuarioPac& f = (*filas)[i];
        // Each account also overwrites the PACS row of its PAC. When two accounts name the same
        // PAC, PACS keeps the later one's user and password.
        if (!db.exec(QStringLiteral("INSERT INTO USUARIOSPACS (RFC, PAC, USUARIOPAC, PASSWORDPAC, "
                                    "CONTRATO) VALUES (?, ?, ?, ?, ?)"),
                     {f.rfc, f.pac, f.usuario, cifradas[i], f.contrato}) ||
            !db.exec(
                QStringLiteral("UPDATE PACS SET USUARIOPAC = ?, PASSWORDPAC = ? WHERE PAC = ?"),
                {f.usuario, cifradas[i], f.pac}))
            return false;
    }
    return t.commit();
}

// The flag is raised only when an answer arrived but could not be stored. An unreachable service
// leaves the flag false, so the addresses step still runs.
void ActualizaMultipac(platform::db::Connection& db) {
    listaMalformada() = false;
    const auto texto = ConsultaDirectorio(OperacionDirectorio::ConsultaMultipac);
    if (texto && !GuardaMultipac(db, *texto)) listaMalformada() = true;
}

void ActualizaURLMultipac(platform::db::Connection& db) {
    // This relies on ActualizaMultipac having run first on this thread. If it has not, the flag
    // still holds its initial false, or a stale value from an earlier load.
    if (listaMalformada()) return;
    if (const auto texto = ConsultaDirectorio(OperacionDirectorio::ConsultaURLMultipac))
        GuardaURLMultipac(db, *texto);
}

void ActualizaUsuariosPacs(platform::db::Connection& db, const QString& rfc) {
    // The RFC goes only into this query's envelope. Whatever GuardaUsuariosPacs returns is
    // discarded, so a failure here leaves no trace.
    if (const auto texto = ConsultaDirectorio(OperacionDirectorio::ConsultaUsuariosPacs, rfc))
        GuardaUsuariosPacs(db, *texto);
}

}  // namespace stamping
