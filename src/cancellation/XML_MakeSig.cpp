// Building and signing the SAT's cancellation request.
#include "cancellation/XML_MakeSig.h"

#include <QDir>

#include "cancellation/MaterialFirma.h"
#include "cancellation/TablaDocumento.h"
#include "cancellation/ValidacionPatrones.h"
#include "platform/Clock.h"
#include "platform/PkiEncoding.h"
#include "platform/PkiSign.h"
#include "platform/SharedFolderFile.h"

namespace cancellation {

namespace {

// kDsig is both the namespace of the Signature and the stem of the algorithm URIs below, e.g.
// kDsig + "sha1" for DigestMethod.
const QString kDsig = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kC14n = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");

// SignedInfo's children; the canonical form closes each of the four empty elements with an end
// tag, the written one with " />".
QString hijosSignedInfo(const QString& digesto, bool canonico) {
    // With canonico true, elemento("Transform", a) gives <Transform Algorithm="a"></Transform>.
    // With false it gives <Transform Algorithm="a" />. Canonical XML writes both as the first
    // form.
    const auto elemento = [&](const QString& nombre, const QString& algoritmo) {
        return QStringLiteral("<%1 Algorithm=\"%2\"").arg(nombre, algoritmo) +
               (canonico ? QStringLiteral("></%1>").arg(nombre) : QStringLiteral(" />"));
    };
    return elemento(QStringLiteral("CanonicalizationMethod"), kC14n) +
           elemento(QStringLiteral("SignatureMethod"), kDsig + QStringLiteral("rsa-sha1")) +
           QStringLiteral("<Reference URI=\"\"><Transforms>") +
           elemento(QStringLiteral("Transform"), kDsig + QStringLiteral("enveloped-signature")) +
           QStringLiteral("</Transforms>") +
           elemento(QStringLiteral("DigestMethod"), kDsig + QStringLiteral("sha1")) +
           QStringLiteral("<DigestValue>") + digesto + QStringLiteral("</DigestValue></Reference>");
}

// The title of the error boxes this file adds. kSinArchivoFirmado is the box that follows a
// failure to sign or to write.
const QString kTitulo = QStringLiteral("TOLVEXFAC");
const QString kSinArchivoFirmado = QStringLiteral("Error al Crear el Archivo XML con la Firma");

}  // namespace

QString EscapaTextoXML(const QString& texto) {
    QString t = texto;
    // The ampersand is replaced first so that the entities added after it are not escaped again:
    // "<" becomes "&lt;", not "&amp;lt;".
    t.replace(u'&', QStringLiteral("&amp;"));
    t.replace(u'>', QStringLiteral("&gt;"));
    t.replace(u'<', QStringLiteral("&lt;"));
    t.replace(u'"', QStringLiteral("&quot;"));
    t.replace(u'\'', QStringLiteral("&apos;"));
    return t;
}

QString TextoCancelacion(const QDateTime& fecha, const QString& rfcEmisor,
                         const FolioCancelacion& folio) {
    // Canonical order of the attributes: FolioSustitucion, Motivo, UUID.
    QString atributos;
    // Only reason "01" writes FolioSustitucion. For the other reasons the substitute is left out
    // even when folio.sustituye holds one.
    if (folio.motivo == QStringLiteral("01"))
        atributos +=
            QStringLiteral(" FolioSustitucion=\"%1\"").arg(EscapaTextoXML(folio.sustituye));
    atributos += QStringLiteral(" Motivo=\"%1\" UUID=\"%2\"")
                     .arg(EscapaTextoXML(folio.motivo), EscapaTextoXML(folio.uuid));
    // The namespace declarations come before the other attributes, and Fecha comes before
    // RfcEmisor. Fecha is local time with no zone. Any change to this text changes the digest that
    // is signed.
    return QStringLiteral(
               "<Cancelacion xmlns=\"%1\" xmlns:xsd=\"%2\" xmlns:xsi=\"%3\" Fecha=\"%4\" "
               "RfcEmisor=\"%5\"><Folios><Folio%6></Folio></Folios></Cancelacion>")
        .arg(kEspacioCancelacionSat, kXsd, kXsi,
             fecha.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), EscapaTextoXML(rfcEmisor),
             atributos);
}

QString MotivoInvalido(const FolioCancelacion& folio) {
    static const QStringList motivos = {QStringLiteral("01"), QStringLiteral("02"),
                                        QStringLiteral("03"), QStringLiteral("04")};
    // The reason must be one of the four codes exactly as written: " 01" or "1" is rejected.
    if (!motivos.contains(folio.motivo))
        return QStringLiteral("La solicitud no tiene un motivo de cancelación del SAT (01 a 04).");
    if (folio.motivo != QStringLiteral("01")) return {};
    // Fills the patterns here, so the lookup below does not depend on a form having filled them
    // first.
    InicializaExpresiones();
    const QString s = folio.sustituye.trimmed();
    // The emptiness test comes first because EvaluaExpresion passes empty text. The substitute
    // must be a whole UUID of 8-4-4-4-12 hexadecimal digits.
    if (s.isEmpty() || !EvaluaExpresion(PatronesValidacion.value(kPatronUUID), s))
        return QStringLiteral("El motivo 01 requiere el Folio Fiscal que sustituye al documento.");
    // The two UUIDs are trimmed and compared without case, so the document's own UUID written in
    // other letters is still caught.
    if (s.compare(folio.uuid.trimmed(), Qt::CaseInsensitive) == 0)
        return QStringLiteral(
            "El Folio Fiscal de sustitución no puede ser el del mismo documento.");
    return {};
}

QString TextoConsultaRelacionados(const QString& rfcPac, const QString& rfcReceptor,
                                  const QString& uuid) {
    // The namespaces come first, then RfcPacEnviaSolicitud, RfcReceptor and Uuid. The element is
    // closed with an explicit end tag.
    return QStringLiteral(
               "<PeticionConsultaRelacionados xmlns=\"%1\" xmlns:xsd=\"%2\" xmlns:xsi=\"%3\" "
               "RfcPacEnviaSolicitud=\"%4\" RfcReceptor=\"%5\" Uuid=\"%6\">"
               "</PeticionConsultaRelacionados>")
        .arg(kEspacioCancelacionSat, kXsd, kXsi, EscapaTextoXML(rfcPac),
             EscapaTextoXML(rfcReceptor), EscapaTextoXML(uuid));
}

QString TextoSignedInfo(const QString& digesto) {
    // Canonical XML 1.0 writes onto the apex of a subset every namespace in scope there. For this
    // SignedInfo those are the default namespace of the Signature and the xsd and xsi prefixes
    // declared on Cancelacion. Without them the signed bytes would differ from a verifier's
    // canonical form.
    return QStringLiteral("<SignedInfo xmlns=\"%1\" xmlns:xsd=\"%2\" xmlns:xsi=\"%3\">")
               .arg(kDsig, kXsd, kXsi) +
           hijosSignedInfo(digesto, true) + QStringLiteral("</SignedInfo>");
}

QString DigestoCancelacion(const QString& texto) {
    QString t = texto;
    // CR LF is read as LF, as an XML parser normalises line ends.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return platform::pki::toBase64(platform::pki::sha1(t.toUtf8()));
}

std::optional<QString> FirmaXMLCancelacion(const QString& texto,
                                           const platform::pki::PrivateKey& llave,
                                           const platform::pki::Certificate& certificado,
                                           QString* error) {
    // The digest covers the request without its Signature, which the enveloped-signature transform
    // removes before verification.
    const QString digesto = DigestoCancelacion(texto);
    // What is signed is the canonical SignedInfo, not the written one; both carry the same digest.
    const auto firma = platform::pki::signSha1(llave, TextoSignedInfo(digesto).toUtf8());
    if (!firma) {
        if (error) *error = QStringLiteral("La llave privada no pudo firmar la solicitud.");
        return std::nullopt;
    }
    // The request's end tag gives way to the signature.
    const qsizetype fin = texto.lastIndexOf(QStringLiteral("</"));
    const QString cierre = texto.mid(fin);
    const QString cuerpo = texto.left(fin);
    // The XML declaration is added only here, outside the digested text. KeyInfo carries the
    // issuer joined with commas, the serial number and the certificate in Base64.
    return QStringLiteral("<?xml version=\"1.0\" ?>") + cuerpo +
           QStringLiteral("<Signature xmlns=\"%1\"><SignedInfo>").arg(kDsig) +
           hijosSignedInfo(digesto, false) + QStringLiteral("</SignedInfo>") +
           QStringLiteral("<SignatureValue>") + platform::pki::toBase64(*firma) +
           QStringLiteral(
               "</SignatureValue><KeyInfo><X509Data><X509IssuerSerial><X509IssuerName>") +
           EscapaTextoXML(certificado.issuerText(QStringLiteral(","))) +
           QStringLiteral("</X509IssuerName><X509SerialNumber>") +
           EscapaTextoXML(certificado.number) +
           QStringLiteral("</X509SerialNumber></X509IssuerSerial><X509Certificate>") +
           EscapaTextoXML(certificado.base64()) +
           QStringLiteral("</X509Certificate></X509Data></KeyInfo></Signature>") + cierre;
}

SolicitudFirmada GeneraXMLCancelacionFirmado(platform::db::Connection& db, const QString& serie,
                                             long long folio, const QString& tabla,
                                             QString* fallo) {
    // Each failure before signing goes through falla. The text goes to fallo when one is given,
    // and into one error box of a result whose ok stays false and whose paths stay empty.
    const auto falla = [&](const QString& texto) -> SolicitudFirmada {
        if (fallo) *fallo = texto;
        SolicitudFirmada s;
        AgregaCaja(s.cajas, texto, Tono::Error, kTitulo);
        return s;
    };
    const QString documento = serie + QString::number(folio);
    // The checks stop at the first failure: a read error, no document or no valid date, no UUID,
    // no output folder.
    const auto datos = DatosDocumento(db, serie, folio, tabla);
    if (!datos.error.isEmpty()) return falla(datos.error);
    if (!datos.documento || !datos.fecha.isValid())
        return falla(QStringLiteral("No se encontró el documento %1.").arg(documento));
    if (datos.uuid.isEmpty())
        return falla(QStringLiteral("El documento %1 no tiene Folio Fiscal (UUID); no se puede "
                                    "solicitar su cancelación.")
                         .arg(documento));
    if (datos.ruta.isEmpty())
        return falla(QStringLiteral("La serie %1 no tiene carpeta de salida (RUTA).").arg(serie));

    // The SAT takes a cancellation only with its reason: the one the operator recorded.
    FolioCancelacion motivo{datos.uuid, {}, {}};
    {
        // With no CANCELACION row the reason stays empty and MotivoInvalido refuses the request.
        // The substitute is trimmed and put in capitals.
        auto c =
            db.query(QStringLiteral("SELECT MOTIVO, UUIDSUSTITUYE FROM CANCELACION WHERE SERIE = ? "
                                    "AND FOLIO = ?"),
                     {serie, folio});
        if (!c.ok()) return falla(c.error());
        if (c.next()) {
            motivo.motivo = c.text(0).trimmed();
            motivo.sustituye = c.text(1).trimmed().toUpper();
        }
    }
    if (const QString invalido = MotivoInvalido(motivo); !invalido.isEmpty())
        return falla(
            invalido +
            QStringLiteral(" No se envió la cancelación del documento %1.").arg(documento));

    QString error;
    auto material = MaterialFirmaSerie(db, serie, OrigenFirma::AprobacionOClafiel, &error);
    if (!material) return falla(error);
    auto abierta = AbreMaterial(db, *material, &error);
    // The password is cleared right after the attempt to open the material, before its result is
    // tested, so it is cleared on failure too.
    BorraMemoria(material->password);
    if (!abierta) return falla(error);

    const QString texto = TextoCancelacion(platform::Clock::now(), datos.rfcEmisor, motivo);
    const auto firmado = FirmaXMLCancelacion(texto, abierta->llave, abierta->certificado, &error);
    abierta->llave = {};  // the last copy: its private part is cleared now
    // A signing failure gives two boxes: the key's reason, then kSinArchivoFirmado. fallo gets
    // both texts joined by a line break.
    if (!firmado) {
        SolicitudFirmada f = falla(error);
        AgregaCaja(f.cajas, kSinArchivoFirmado, Tono::Error, kTitulo);
        if (fallo) *fallo += u'\n' + kSinArchivoFirmado;
        return f;
    }

    SolicitudFirmada s;
    s.carpeta = datos.ruta;
    // The file is named after the document: serie "A" with folio 15 gives CancelXMLA15.xml in the
    // series' folder.
    s.ruta =
        QDir(datos.ruta).filePath(QStringLiteral("CancelXML") + documento + QStringLiteral(".xml"));
    // The byte-order mark and the trailing CR LF lie outside the signed document.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + firmado->toUtf8() + QByteArray("\r\n");
    // Renamed over its name: a link planted there is replaced, never written through.
    if (!platform::files::writeFileSharedWithGroup(s.ruta, bytes, nullptr)) {
        // Each in its own box, as the signing library and its caller say them.
        SolicitudFirmada f;
        // A write failure builds a fresh result, so these two boxes are its only ones and ruta and
        // carpeta stay empty.
        AgregaCaja(f.cajas, QStringLiteral("Failed to create XML file"), Tono::Error);
        AgregaCaja(f.cajas, kSinArchivoFirmado, Tono::Error, kTitulo);
        if (fallo) *fallo = QStringLiteral("Failed to create XML file\n") + kSinArchivoFirmado;
        return f;
    }
    s.ok = true;
    return s;
}

}  // namespace cancellation
