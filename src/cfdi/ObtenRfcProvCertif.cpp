// Reading the provider's RFC out of a stored stamp.
#include "cfdi/ObtenRfcProvCertif.h"

#include <pugixml.hpp>

namespace cfdi {

// Three outcomes: nullopt when the row cannot be read or the stamp lacks the attribute, an empty
// text when there is nothing parseable to look at, the RFC otherwise.
std::optional<QString> ObtenRfcProvCertif(platform::db::Connection& db, const QString& serie,
                                          long long folio) {
    auto c = db.query(
        QStringLiteral("SELECT TIMBRADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
        {serie, folio});
    if (!c.ok()) return std::nullopt;
    const QString timbrado = c.next() ? c.text(QStringLiteral("TIMBRADO")) : QString();
    // No row and a blank TIMBRADO both give empty rather than nullopt, so "not stamped" stays
    // distinct from "stamp without that RFC".
    if (timbrado.trimmed().isEmpty()) return QString();

    pugi::xml_document documento;
    const QByteArray bytes = timbrado.toUtf8();
    if (!documento.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())))
        return QString();
    // The stored stamp is the element itself.
    const pugi::xml_node timbre = documento.child("tfd:TimbreFiscalDigital");
    // When the root has another name, timbre is a null node. Its attribute() then gives a null
    // attribute, which leads to nullopt.
    const pugi::xml_attribute rfc = timbre.attribute("RfcProvCertif");
    if (!rfc) return std::nullopt;
    return QString::fromUtf8(rfc.value());
}

}  // namespace cfdi
