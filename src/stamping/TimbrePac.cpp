// Reading, storing and keeping PAC stamps.
#include "stamping/TimbrePac.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <pugixml.hpp>

#include "cfdi/EscapaCaracteresXML.h"
#include "platform/Clock.h"
#include "platform/DbLock.h"
#include "platform/GroupFolder.h"
#include "platform/PkiEncoding.h"
#include "platform/SharedFolderFile.h"
#include "stamping/GeneraCodigoQR.h"
#include "stamping/RegistraConsumoTimbrado.h"

namespace stamping {

// Builds the element from the struct with fixed tfd and xsi declarations, schemaLocation and
// Version 1.1, each value XML-escaped. It writes no Leyenda, and every attribute it writes is one
// that RevisaTimbre allows.
QString TextoTimbre(const TimbreFiscal& t) {
    const auto atributo = [](const char* nombre, const QString& valor) {
        return QStringLiteral(" %1=\"%2\"")
            .arg(QLatin1String(nombre), cfdi::EscapaCaracteresXML(valor));
    };
    return QStringLiteral("<tfd:TimbreFiscalDigital") +
           atributo("xmlns:tfd", QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital")) +
           atributo("xmlns:xsi", QStringLiteral("http://www.w3.org/2001/XMLSchema-instance")) +
           atributo("xsi:schemaLocation",
                    QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital "
                                   "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/"
                                   "TimbreFiscalDigitalv11.xsd")) +
           atributo("Version", QStringLiteral("1.1")) + atributo("UUID", t.uuid) +
           atributo("FechaTimbrado", t.fechaTimbrado) + atributo("RfcProvCertif", t.rfcProvCertif) +
           atributo("SelloCFD", t.selloCfd) + atributo("NoCertificadoSAT", t.noCertificadoSat) +
           atributo("SelloSAT", t.selloSat) + QStringLiteral("  />");
}

namespace {

// The namespace the tfd prefix has at the first tfd:TimbreFiscalDigital element of a whole
// document, declared on the element or on one of its ancestors; empty when none is.
QString espacioEnDocumento(const QString& documento) {
    // The whole document is parsed because the prefix may be declared on an ancestor, which the
    // sliced element alone cannot show. An unparsable document gives empty.
    pugi::xml_document xml;
    const QByteArray bytes = documento.toUtf8();
    if (!xml.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) return {};
    const pugi::xml_node timbre = xml.find_node([](const pugi::xml_node& n) {
        return n.type() == pugi::node_element &&
               std::strcmp(n.name(), "tfd:TimbreFiscalDigital") == 0;
    });
    // Walks outward from the element, so the nearest declaration wins, as XML scoping has it. A
    // null timbre skips the loop.
    for (pugi::xml_node n = timbre; n; n = n.parent())
        if (const pugi::xml_attribute a = n.attribute("xmlns:tfd"))
            return QString::fromUtf8(a.value());
    return {};
}

// The SAT schema's patterns, compiled once: compiling one cost more than the rest of the check.
bool coincide(const QRegularExpression& patron, const QString& valor) {
    // With anchored patterns the whole value must match.
    return patron.match(valor).hasMatch();
}

// anchoredPattern rejects partial matches; for example "[0-9]{20}" refuses a 21-digit value.
// optimize compiles the pattern now instead of at first use.
QRegularExpression patron(const char* texto) {
    QRegularExpression re(QRegularExpression::anchoredPattern(QString::fromUtf8(texto)));
    re.optimize();
    return re;
}

// Standard Base64 read strictly: the alphabet only, "=" only as the padding of the last group,
// and no stray bits in the last character.
std::optional<QByteArray> base64Estricto(const QString& texto) {
    // The length must be a non-zero multiple of four.
    const qsizetype n = texto.size();
    if (n == 0 || n % 4 != 0) return std::nullopt;
    // Counts padding from the end; a text ending "==" has two.
    const qsizetype relleno = texto.endsWith(QLatin1String("==")) ? 2
                              : texto.endsWith(u'=')              ? 1
                                                                  : 0;
    // Every non-padding character must be in the alphabet, so an "=" anywhere but the end fails
    // here.
    for (qsizetype i = 0; i < n - relleno; ++i)
        if (platform::pki::base64Index(texto.at(i)) < 0) return std::nullopt;
    // With one "=", three data characters carry 18 bits for 2 bytes, so the last one's 2 low bits
    // must be zero. With two, 12 bits carry 1 byte, leaving 4 low bits that must be zero. "QQ=="
    // passes (Q is 16); "QR==" fails (R is 17).
    if (relleno == 1 && platform::pki::base64Index(texto.at(n - 2)) % 4 != 0) return std::nullopt;
    if (relleno == 2 && platform::pki::base64Index(texto.at(n - 3)) % 16 != 0) return std::nullopt;
    // Every character is already checked, so Qt's lenient decoder gives exactly the bytes meant.
    return QByteArray::fromBase64(texto.toLatin1());
}

// Attribute names in a message: the PAC's text, kept short.
QString nombreCorto(const char* nombre) {
    // Cut to 40 characters plus an ellipsis, so a long name from an answer cannot swell the
    // message.
    const QString n = QString::fromUtf8(nombre);
    return n.size() > 40 ? n.left(40) + QStringLiteral("…") : n;
}

}  // namespace

// Finds the first start tag by text, not by parsing. A self-closing tag ends at its first unquoted
// ">"; otherwise the slice runs to the first closing tag after it. The slice is parsed alone and
// its six attributes are read.
std::optional<TimbreFiscal> CortaTimbre(const QString& documento) {
    const QString inicio = QStringLiteral("<tfd:TimbreFiscalDigital");
    const qsizetype desde = documento.indexOf(inicio);
    if (desde < 0) return std::nullopt;
    // The start tag ends at the first ">" outside a quoted value.
    QChar comilla;
    qsizetype fin = -1;
    for (qsizetype i = desde + inicio.size(); i < documento.size(); ++i) {
        const QChar c = documento.at(i);
        if (!comilla.isNull()) {
            if (c == comilla) comilla = QChar();
        } else if (c == u'"' || c == u'\'') {
            comilla = c;
        } else if (c == u'>') {
            fin = i + 1;
            break;
        }
    }
    if (fin < 0) return std::nullopt;
    // fin − 2 is the character before ">", which is "/" in a self-closing tag.
    if (documento.at(fin - 2) != u'/') {
        const QString cierre = QStringLiteral("</tfd:TimbreFiscalDigital>");
        const qsizetype c = documento.indexOf(cierre, fin);
        if (c < 0) return std::nullopt;
        fin = c + cierre.size();
    }
    TimbreFiscal t;
    t.texto = documento.mid(desde, fin - desde);
    pugi::xml_document xml;
    const QByteArray bytes = t.texto.toUtf8();
    // A slice whose prefix is declared on an ancestor still parses, because pugixml does not
    // resolve namespaces.
    if (!xml.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) return std::nullopt;
    const pugi::xml_node e = xml.document_element();
    const auto valor = [&](const char* nombre) {
        return QString::fromUtf8(e.attribute(nombre).value());
    };
    t.uuid = valor("UUID");
    t.fechaTimbrado = valor("FechaTimbrado");
    t.rfcProvCertif = valor("RfcProvCertif");
    t.selloCfd = valor("SelloCFD");
    t.noCertificadoSat = valor("NoCertificadoSAT");
    t.selloSat = valor("SelloSAT");
    // Looked up only when the element does not declare the prefix itself; RevisaTimbre then uses
    // this value.
    if (!e.attribute("xmlns:tfd")) t.espacio = espacioEnDocumento(documento);
    return t;
}

// Returns the first reason found, in order: unreadable; not exactly one tfd:TimbreFiscalDigital;
// content inside it; repeated or unknown attributes; namespace; Version; attributes differing from
// the struct; SelloCFD not the document's seal; then the SAT shapes of UUID, date, RFC and
// certificate number, and a SelloSAT that decodes strictly to 256 bytes. nullopt means accepted.
std::optional<QString> RevisaTimbre(const TimbreFiscal& t, const QString& selloDocumento) {
    // The element, comments and processing instructions included, so that nothing rides along.
    pugi::xml_document xml;
    const QByteArray bytes = t.texto.toUtf8();
    // Comments and processing instructions are parsed as nodes, so they show up as siblings or
    // children and are refused below instead of being dropped.
    const unsigned opciones = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;
    if (!xml.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), opciones))
        return QStringLiteral("no es un elemento XML legible");
    // first_child, not document_element, so a leading comment is the first node and fails the
    // test.
    const pugi::xml_node e = xml.first_child();
    if (!e || e.type() != pugi::node_element || e.next_sibling() ||
        std::strcmp(e.name(), "tfd:TimbreFiscalDigital") != 0)
        return QStringLiteral("no es un solo elemento tfd:TimbreFiscalDigital");
    // These options keep no whitespace-only text, so spaces inside the element do not count as
    // content.
    if (e.first_child())
        return QStringLiteral(
            "trae contenido dentro del elemento, que el estándar del timbre no admite");

    static const QSet<QString> kAtributos = {
        QStringLiteral("Version"),           QStringLiteral("UUID"),
        QStringLiteral("FechaTimbrado"),     QStringLiteral("RfcProvCertif"),
        QStringLiteral("Leyenda"),           QStringLiteral("SelloCFD"),
        QStringLiteral("NoCertificadoSAT"),  QStringLiteral("SelloSAT"),
        QStringLiteral("xsi:schemaLocation")};
    QSet<QString> vistos;
    // pugixml keeps a repeated attribute as a second one, so repeats are caught here; two UUID
    // attributes give "repite el atributo UUID".
    for (const pugi::xml_attribute& a : e.attributes()) {
        const QString nombre = QString::fromUtf8(a.name());
        if (vistos.contains(nombre))
            return QStringLiteral("repite el atributo %1").arg(nombreCorto(a.name()));
        vistos.insert(nombre);
        // Namespace declarations of any prefix are allowed besides the nine names.
        if (!kAtributos.contains(nombre) && nombre != QLatin1String("xmlns") &&
            !nombre.startsWith(QLatin1String("xmlns:")))
            return QStringLiteral("trae el atributo %1, que el estándar del timbre no tiene")
                .arg(nombreCorto(a.name()));
    }
    const pugi::xml_attribute declarado = e.attribute("xmlns:tfd");
    // A declaration on the element wins over the one CortaTimbre found on an ancestor.
    const QString espacio = declarado ? QString::fromUtf8(declarado.value()) : t.espacio;
    if (espacio != kEspacioTimbreFiscal)
        return QStringLiteral("su espacio de nombres no es %1").arg(kEspacioTimbreFiscal);
    if (QString::fromUtf8(e.attribute("Version").value()) != QLatin1String("1.1"))
        return QStringLiteral("su Version no es 1.1");

    // What is stored in the columns is what the stored element says.
    const std::pair<const char*, const QString*> valores[] = {
        {"UUID", &t.uuid},
        {"FechaTimbrado", &t.fechaTimbrado},
        {"RfcProvCertif", &t.rfcProvCertif},
        {"SelloCFD", &t.selloCfd},
        {"NoCertificadoSAT", &t.noCertificadoSat},
        {"SelloSAT", &t.selloSat}};
    // Each of the six must exist and equal its struct field. A caller that overwrote a field with
    // the PAC's separate value is refused on any difference.
    for (const auto& [nombre, valor] : valores) {
        const pugi::xml_attribute a = e.attribute(nombre);
        if (!a) return QStringLiteral("le falta el atributo %1").arg(QLatin1String(nombre));
        if (QString::fromUtf8(a.value()) != *valor)
            return QStringLiteral("el %1 de la respuesta no es el del timbre que trae")
                .arg(QLatin1String(nombre));
    }

    // An empty seal never matches, so a caller with no seal cannot get a stamp accepted.
    if (selloDocumento.isEmpty() || t.selloCfd != selloDocumento)
        return QStringLiteral("su SelloCFD no es el sello del documento");
    static const QRegularExpression kUuid =
        patron("[a-f0-9A-F]{8}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{12}");
    static const QRegularExpression kFecha = patron(
        "(20[1-9][0-9])-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])T"
        "(([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9])");
    static const QRegularExpression kRfc =
        patron("[A-Z&Ñ]{3}[0-9]{2}(0[1-9]|1[012])(0[1-9]|[12][0-9]|3[01])[A-Z0-9]{2}[0-9A]");
    static const QRegularExpression kNoCertificado = patron("[0-9]{20}");
    if (!coincide(kUuid, t.uuid))
        return QStringLiteral(
            "su UUID no tiene la forma que pide el SAT (8-4-4-4-12 dígitos "
            "hexadecimales)");
    // The pattern lets any month have day 31 and limits the year to 2010–2099, so QDate also
    // checks the date: "…-02-30T10:00:00" fits the pattern but is refused.
    if (!coincide(kFecha, t.fechaTimbrado) ||
        !QDate::fromString(t.fechaTimbrado.left(10), QStringLiteral("yyyy-MM-dd")).isValid())
        return QStringLiteral("su FechaTimbrado no es una fecha y hora AAAA-MM-DDThh:mm:ss válida");
    // Three letters, a six-digit date and three characters ending in a digit or "A": twelve
    // characters in all.
    if (!coincide(kRfc, t.rfcProvCertif))
        return QStringLiteral("su RfcProvCertif no es un RFC de persona moral");
    if (!coincide(kNoCertificado, t.noCertificadoSat))
        return QStringLiteral("su NoCertificadoSAT no es de 20 dígitos");
    const auto selloSat = base64Estricto(t.selloSat);
    if (!selloSat) return QStringLiteral("su SelloSAT no es Base64");
    // 256 bytes are 85 full groups plus one byte, so a valid SelloSAT is 344 characters ending
    // "==".
    if (selloSat->size() != 256)
        return QStringLiteral("su SelloSAT no es de 256 bytes (trae %1)").arg(selloSat->size());
    return std::nullopt;
}

// Only the root's name and its Sello attribute are compared; nothing else in the CFDI is checked.
std::optional<QString> RevisaComprobanteTimbrado(const QString& cfdi,
                                                 const QString& selloDocumento) {
    const QByteArray bytes = cfdi.toUtf8();
    pugi::xml_document xml;
    if (!xml.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())) ||
        std::strcmp(xml.document_element().name(), "cfdi:Comprobante") != 0)
        return QStringLiteral("el comprobante que trae la respuesta no es un CFDI legible");
    if (selloDocumento.isEmpty() ||
        QString::fromUtf8(xml.document_element().attribute("Sello").value()) != selloDocumento)
        return QStringLiteral(
            "el comprobante que trae la respuesta no es el documento enviado (su "
            "Sello es otro)");
    return std::nullopt;
}

// Empty when the bytes do not parse, the root is another element or Sello is missing;
// SelloATimbrar treats all three as no seal.
QString SelloComprobante(const QByteArray& cfdi) {
    pugi::xml_document xml;
    if (!xml.load_buffer(cfdi.constData(), static_cast<size_t>(cfdi.size()))) return {};
    const pugi::xml_node raiz = xml.document_element();
    if (std::strcmp(raiz.name(), "cfdi:Comprobante") != 0) return {};
    return QString::fromUtf8(raiz.attribute("Sello").value());
}

// Three results: the stored seal, trimmed; empty text when there is no row or the seal is blank;
// nullopt with error when the query failed.
std::optional<QString> SelloGuardado(platform::db::Connection& db, const QString& serie,
                                     long long folio, QString* error) {
    auto c =
        db.query(QStringLiteral("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    if (c.next()) return c.text(0).trimmed();
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    return QString();
}

// Stops with detener before any PAC sees the document unless the file's seal is non-empty, the
// stored seal is readable and non-empty, and the two are equal. The stored seal is returned for
// comparing with the stamp's SelloCFD.
std::optional<QString> SelloATimbrar(platform::db::Connection& db, const QString& serie,
                                     long long folio, const QByteArray& documento,
                                     const QString& rutaXml, IntentoPac& intento) {
    const auto detiene = [&](const QString& texto) -> std::optional<QString> {
        intento.mensaje = texto;
        intento.detener = true;
        return std::nullopt;
    };
    const QString sello = SelloComprobante(documento);
    if (sello.isEmpty())
        return detiene(
            QStringLiteral("El archivo XML del documento no trae el sello del comprobante "
                           "(cfdi:Comprobante/@Sello); no se envió a ningún PAC: %1")
                .arg(rutaXml));
    QString error;
    const auto guardado = SelloGuardado(db, serie, folio, &error);
    if (!guardado)
        return detiene(QStringLiteral("No se pudo leer el sello guardado del documento %1%2; no se "
                                      "envió a ningún PAC: %3")
                           .arg(serie)
                           .arg(folio)
                           .arg(error));
    if (guardado->isEmpty())
        return detiene(QStringLiteral("El documento %1%2 no tiene sello guardado; no se envió a "
                                      "ningún PAC.")
                           .arg(serie)
                           .arg(folio));
    // Only the document that was sealed and stored can have its stamp stored.
    if (sello != *guardado)
        return detiene(
            QStringLiteral("El sello del archivo XML no es el sello guardado del documento "
                           "%1%2; no se envió a ningún PAC: %3")
                .arg(serie)
                .arg(folio)
                .arg(rutaXml));
    return guardado;
}

// True only for a NOMINAS row whose CANCELADA is non-zero; no row or a failed query gives false.
bool CanceladoInternamente(platform::db::Connection& db, const QString& serie, long long folio) {
    const auto cancelada = db.scalar(
        QStringLiteral("SELECT COALESCE(CANCELADA, 0) FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?"),
        {serie, folio});
    return cancelada && cancelada->toInt() != 0;
}

// Each "&" outside CDATA must end with ";" within 16 characters and name one of the five
// predefined entities or a character reference. "&amp;" passes; "&nbsp;" or a bare "& " with no
// ";" in reach counts as undeclared.
bool EntidadNoDeclarada(const QByteArray& texto) {
    static const QRegularExpression kPropia = patron("amp|lt|gt|quot|apos|#[0-9]+|#x[0-9a-fA-F]+");
    for (qsizetype i = texto.indexOf('&'); i >= 0; i = texto.indexOf('&', i + 1)) {
        // Inside a CDATA section an ampersand is text.
        const qsizetype abre = texto.lastIndexOf("<![CDATA[", i);
        // Skipped when the nearest "<![CDATA[" before it has its "]]>" after it.
        if (abre >= 0 && texto.indexOf("]]>", abre) > i) continue;
        const qsizetype fin = texto.indexOf(';', i + 1);
        if (fin < 0 || fin - i > 16) return true;
        const QString nombre = QString::fromLatin1(texto.mid(i + 1, fin - i - 1));
        if (!coincide(kPropia, nombre)) return true;
    }
    return false;
}

// Saves the raw answer, and the message names the PAC and document and says where the answer went.
// MaybeReached with 200 leaves the document pending, with a stamp possibly held at the PAC;
// storing the message is left to the caller.
IntentoPac RespuestaDudosa(const platform::db::Connection& db, const QString& pac,
                           const QString& serie, long long folio, const QByteArray& respuesta,
                           const QString& motivo) {
    QString porQue;
    const QString archivo = GuardaRespuestaSinTimbre(db, pac, serie, folio, respuesta, &porQue);
    const QString guardada =
        archivo.isEmpty() ? QStringLiteral("no se pudo guardar en XmlErrores (%1)").arg(porQue)
                          : QStringLiteral("se guardó en %1").arg(archivo);
    IntentoPac r;
    r.mensaje = QStringLiteral(
                    "%1. No es un timbre ni un rechazo del documento %2%3; la respuesta "
                    "%4 y el documento queda pendiente en %5.")
                    .arg(motivo, serie, QString::number(folio), guardada, pac);
    r.alcance = platform::net::Reach::MaybeReached;
    r.estatus = 200;
    return r;
}

// The answer is saved as above, but the attempt is Answered with timbreSinGuardar set; any box is
// the caller's to add.
IntentoPac TimbreNoCorresponde(const platform::db::Connection& db, const QString& pac,
                               const QString& serie, long long folio, const QByteArray& respuesta,
                               const QString& motivo) {
    QString porQue;
    const QString archivo = GuardaRespuestaSinTimbre(db, pac, serie, folio, respuesta, &porQue);
    const QString guardada =
        archivo.isEmpty()
            ? QStringLiteral("La respuesta no se pudo guardar en XmlErrores (%1)").arg(porQue)
            : QStringLiteral("La respuesta se guardó en %1").arg(archivo);
    IntentoPac r;
    r.mensaje = QStringLiteral(
                    "El timbre recibido de %1 no corresponde al documento %2%3: %4. "
                    "%5; el documento queda pendiente.")
                    .arg(pac, serie, QString::number(folio), motivo, guardada);
    r.alcance = platform::net::Reach::Answered;
    r.estatus = 200;
    r.timbreSinGuardar = true;
    return r;
}

// Runs in one transaction: RevisaTimbre, lock the row, read its seal and UUID, refuse a different
// seal, a different stored UUID or a UUID held by another document, update conditionally, clear
// the pending mark, count consumption, commit. Any failure returns false with error, before the
// commit.
static bool guardaTimbreUnaVez(platform::db::Connection& db, const QString& serie, long long folio,
                               const TimbreFiscal& t, const QString& selloDocumento, QString* error,
                               const Estacion* consumo) {
    const auto falla = [&](const QString& texto) {
        if (error) *error = texto;
        return false;
    };
    if (const auto motivo = RevisaTimbre(t, selloDocumento))
        return falla(QStringLiteral("el timbre no corresponde al documento: %1").arg(*motivo));
    // The trimmed UUID is used for comparisons and the lookup, while t.uuid as given is what gets
    // written.
    const QString uuid = t.uuid.trimmed();
    // A stamp is the one thing that cannot be made again: it must survive a power cut.
    platform::db::Transaction tx(db, true);
    if (!tx.ok()) return falla(db.lastError());
    // On the server the row is held from here, so that what is read below stays true until the
    // commit; the embedded engine's write transaction holds the whole file.
    if (!platform::db::lockRows(db, QStringLiteral("DATOSELECTRONICA"),
                                QStringLiteral("SERIE = ? AND FOLIO = ?"), {serie, folio}))
        return falla(db.lastError());
    auto fila =
        db.query(QStringLiteral("SELECT SELLO, UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND "
                                "FOLIO = ?"),
                 {serie, folio});
    if (!fila.next()) {
        if (!fila.ok()) return falla(fila.error());
        return falla(QStringLiteral("El documento %1%2 no tiene renglón en DATOSELECTRONICA.")
                         .arg(serie)
                         .arg(folio));
    }
    const QString selloGuardado = fila.text(0).trimmed();
    const QString uuidGuardado = fila.text(1).trimmed();
    fila = {};
    if (selloGuardado.isEmpty() || t.selloCfd != selloGuardado)
        return falla(
            QStringLiteral("el timbre no corresponde al documento: su SelloCFD no es el sello "
                           "guardado del documento"));
    // The same UUID, ignoring case, may be stored again, so a "307" answer for a document already
    // stamped succeeds; a different UUID is refused.
    if (!uuidGuardado.isEmpty() && uuidGuardado.compare(uuid, Qt::CaseInsensitive) != 0)
        return falla(
            QStringLiteral("el documento %1%2 ya tiene guardado otro timbre (UUID %3); no se "
                           "sobrescribe con el UUID %4")
                .arg(serie)
                .arg(folio)
                .arg(uuidGuardado, uuid));
    // Refuses a UUID already stored on any other document.
    auto otro =
        db.query(QStringLiteral("SELECT SERIE, FOLIO FROM DATOSELECTRONICA WHERE UUID = ? AND "
                                "NOT (SERIE = ? AND FOLIO = ?)"),
                 {uuid, serie, folio});
    if (otro.next())
        return falla(QStringLiteral("el UUID %1 ya está guardado para el documento %2%3")
                         .arg(uuid, otro.text(0).trimmed())
                         .arg(otro.integer(1)));
    if (!otro.ok()) return falla(otro.error());
    otro = {};
    // The extra condition re-checks the UUID read above: the row must still be blank or still hold
    // uuidGuardado.
    if (!db.exec(
            QStringLiteral("UPDATE DATOSELECTRONICA SET TIMBRADO = ?, SELLOSAT = ?, "
                           "CERTIFICADOSAT = ?, FECHATIMBRADO = ?, UUID = ? WHERE SERIE = ? AND "
                           "FOLIO = ? AND (TRIM(COALESCE(UUID, '')) = '' OR UUID = ?)"),
            {t.texto, t.selloSat, t.noCertificadoSat, t.fechaTimbrado, t.uuid, serie, folio,
             uuidGuardado}))
        return falla(db.lastError());
    // Exactly one row must change; zero means another writer changed the row between the read and
    // the update.
    if (db.rowsAffected() != 1)
        return falla(
            QStringLiteral("el documento %1%2 cambió mientras se guardaba su timbre; no se "
                           "sobrescribe")
                .arg(serie)
                .arg(folio));
    // The stored UUID now keeps the document; the mark goes in the same commit, which spares the
    // dispatcher a durable commit of its own. A database without the mark has nothing to clear;
    // its column is looked for only when the update fails.
    if (!db.exec(
            QStringLiteral("UPDATE DATOS_RESPONSE SET TIMBRADOPENDIENTE = 0 WHERE SERIE = ? AND "
                           "FOLIO = ?"),
            {serie, folio})) {
        const QString motivo = db.lastError();
        // The failure is passed over only when the column does not exist.
        if (db.columnExists(QStringLiteral("DATOS_RESPONSE"), QStringLiteral("TIMBRADOPENDIENTE")))
            return falla(motivo);
    }
    // Counted inside the transaction, so the stamp and its count commit together.
    if (consumo) RegistraConsumoTimbrado(db, *consumo);
    if (!tx.commit()) return falla(db.lastError());
    return true;
}

// Up to five attempts, retrying only on conflicts, with waits of 25, 50, 75 and 100 ms. An unknown
// commit outcome is settled by reading the UUID back; error is cleared on success.
bool GuardaTimbre(platform::db::Connection& db, const QString& serie, long long folio,
                  const TimbreFiscal& t, const QString& selloDocumento, QString* error,
                  const Estacion* consumo) {
    // The server may undo the storing for a deadlock with another workstation's work: nothing of
    // it stayed, so it is stored again a few times before the stamp is told as not stored.
    constexpr int kIntentos = 5;
    for (int intento = 1;; ++intento) {
        if (guardaTimbreUnaVez(db, serie, folio, t, selloDocumento, error, consumo)) {
            if (error) error->clear();  // an undone attempt before it is nothing to tell
            return true;
        }
        // The commit's answer lost with the session: the stamp is looked for once reconnected.
        if (db.commitUnknown()) {
            const auto guardado = db.scalar(
                QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                {serie, folio});
            // True only when the stored UUID, trimmed, equals the stamp's ignoring case; a failed
            // query gives false.
            return guardado &&
                   guardado->toString().trimmed().compare(t.uuid, Qt::CaseInsensitive) == 0;
        }
        // Any other failure, such as a seal mismatch, ends at once.
        if (intento >= kIntentos || !db.lastErrorIsConflict()) return false;
        QThread::msleep(static_cast<unsigned long>(25 * intento));
    }
}

// Writes the raw answer under XmlErrores in the data folder as
// <serie><folio>_<pac>_<yyyyMMddHHmmss>.xml, adding _1, _2 and so on while a name is taken.
// Returns the path, or empty with motivo.
QString GuardaRespuestaSinTimbre(const platform::db::Connection& db, const QString& pac,
                                 const QString& serie, long long folio, const QByteArray& respuesta,
                                 QString* motivo) {
    const QString carpeta = QDir(db.dataFolder()).filePath(QStringLiteral("XmlErrores"));
    if (!platform::files::makePathWithGroup(carpeta)) {
        // A link there, dangling too, is what another account put; nothing is made at its target.
        if (motivo)
            *motivo = QFileInfo(carpeta).isSymLink()
                          ? platform::files::linkRefusal(carpeta)
                          : QStringLiteral("No se pudo crear la carpeta %1")
                                .arg(QDir::toNativeSeparators(carpeta));
        return {};
    }
    const QString base =
        QStringLiteral("%1%2_%3_%4")
            .arg(serie)
            .arg(folio)
            .arg(pac, platform::Clock::now().toString(QStringLiteral("yyyyMMddHHmmss")));
    // Each answer takes a name of its own: the name itself is taken exclusively, so that anything
    // already there, a dangling link included, is passed over for the next number and never
    // replaced nor written through.
    constexpr int kNombres = 1000;
    for (int n = 0; n < kNombres; ++n) {
        const QString ruta = QDir(carpeta).filePath(
            base + (n > 0 ? QStringLiteral("_%1").arg(n) : QString()) + QStringLiteral(".xml"));
        platform::files::SafeFile archivo(ruta, platform::files::SafeFile::Mode::New);
        archivo.shareWithFolderGroup();
        if (archivo.open() && archivo.write(respuesta) && archivo.commit()) return ruta;
        if (motivo) *motivo = archivo.errorString();
        // Only "already exists" moves on to the next number; any other error stops at once with
        // its text in motivo. After 1000 taken names the result is empty.
        if (archivo.errorNumber() != EEXIST) break;
    }
    return {};
}

// Returns the bytes, or sets detener; faltaDelLugar is set as well when the refusal comes from the
// file's place.
std::optional<QByteArray> LeeDocumentoATimbrar(const QString& rutaXml, IntentoPac& intento) {
    QByteArray bytes;
    QString ilegible;
    int why = 0;
    if (platform::files::readFile(rutaXml, &bytes, &ilegible, &why)) return bytes;
    intento.detener = true;
    // A link (or a pipe) planted at the name in the series' folder is the place's fault, not the
    // document's.
    if (platform::files::refusedByPlace(why)) {
        intento.mensaje = ilegible;
        intento.faltaDelLugar = true;
        return std::nullopt;
    }
    intento.mensaje =
        QStringLiteral("No se pudo leer el archivo XML del documento: %1").arg(rutaXml);
    return std::nullopt;
}

// The two spaces before the reason are part of the message.
QString TextoRespuestaIlegible(int codigo, const QString& razon) {
    return QStringLiteral(
               "Ocurrio un error al procesar la respuesta XML del Web Service Error Code: "
               "%1 Razon:  %2")
        .arg(codigo)
        .arg(razon);
}

// Names are compared by local part, so "soap:Envelope" and "env:Envelope" both match. SOAP 1.1's
// faultstring is tried first, then SOAP 1.2's Reason/Text; the text is whitespace-collapsed and
// cut to 500. nullopt means not an envelope or no fault, while a fault with no text gives empty
// text.
std::optional<QString> FallaSoap(const QByteArray& respuesta) {
    pugi::xml_document xml;
    if (!xml.load_buffer(respuesta.constData(), static_cast<size_t>(respuesta.size())))
        return std::nullopt;
    const auto local = [](const pugi::xml_node& n) {
        const char* nombre = n.name();
        const char* dosPuntos = std::strchr(nombre, ':');
        return QLatin1String(dosPuntos ? dosPuntos + 1 : nombre);
    };
    const auto hijo = [&](const pugi::xml_node& n, const char* nombre) {
        for (pugi::xml_node h = n.first_child(); h; h = h.next_sibling())
            if (h.type() == pugi::node_element && local(h) == QLatin1String(nombre)) return h;
        return pugi::xml_node();
    };
    const pugi::xml_node sobre = xml.document_element();
    if (local(sobre) != QLatin1String("Envelope")) return std::nullopt;
    const pugi::xml_node falla = hijo(hijo(sobre, "Body"), "Fault");
    if (!falla) return std::nullopt;
    pugi::xml_node texto = hijo(falla, "faultstring");
    if (!texto) texto = hijo(hijo(falla, "Reason"), "Text");  // SOAP 1.2
    QString motivo = QString::fromUtf8(texto.child_value()).simplified();
    if (motivo.size() > 500) motivo = motivo.left(500) + QStringLiteral("…");
    return motivo;
}

QString TextoFallaSoap(const QString& falla) {
    return falla.isEmpty() ? QStringLiteral("El PAC respondió con una falla SOAP sin descripción")
                           : QStringLiteral("El PAC respondió con una falla SOAP: %1").arg(falla);
}

// Status and reach are set on the attempt in every case. It returns false with a message when
// there was no answer or the status is not 200, and appends a SOAP fault's text on a new line when
// there is one.
bool RevisaTransporte(const platform::net::Response& http, const QString& serie, long long folio,
                      IntentoPac& intento) {
    intento.estatusHttp = QString::number(http.status);
    intento.alcance = http.reach;
    intento.estatus = http.status;
    if (!http.answered()) {
        QString cierre;
        if (http.status == platform::net::kCannotConnect)
            cierre = QStringLiteral(
                " ERROR_INTERNET_CANNOT_CONNECT: El intento de Conectar con el "
                "Servidor ha fallado");
        else if (http.status == platform::net::kNameNotResolved)
            cierre = QStringLiteral(
                " ERROR_INTERNET_NAME_NOT_RESOLVED: El nombre del Servidor no se "
                "pudo resolver");
        else
            cierre = QStringLiteral("Hubo un problema al Recuperar los datos XML enviados ");
        intento.mensaje =
            QStringLiteral("Error: %1: %2%3").arg(http.status).arg(http.statusText, cierre);
        return false;
    }
    if (http.status != 200) {
        intento.mensaje = QStringLiteral(
                              "Error Codigo de Estado Web Service Status: %1: %2Al Timbrar "
                              "la Factura: %3%4")
                              .arg(http.status)
                              .arg(http.statusText, serie)
                              .arg(folio);
        if (const auto falla = FallaSoap(http.body))
            intento.mensaje += QStringLiteral("\r\n") + TextoFallaSoap(*falla);
        return false;
    }
    return true;
}

// Uses the verification text built from stored data; a missing document gives false with its own
// message.
bool GeneraQRDocumento(platform::db::Connection& db, const QString& serie, long long folio,
                       QString* error) {
    const auto texto = TextoVerificacionGuardado(db, serie, folio);
    if (!texto) {
        if (error)
            *error = QStringLiteral(
                         "El timbre quedó guardado, pero no se encontró el documento %1%2 "
                         "para generar su imagen QR.")
                         .arg(serie)
                         .arg(folio);
        return false;
    }
    return GeneraCodigoQR(db, *texto, serie, folio, error);
}

}  // namespace stamping
