// Printing one stored payroll receipt.
#include "printing/ImprimeReciboNomina.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <cstring>
#include <pugixml.hpp>

#include "cfdi/CargaComprobanteNomina.h"
#include "cfdi/NombreBaseDocumento.h"
#include "platform/Settings.h"
#include "platform/SharedFolderFile.h"
#include "printing/ARPDFNOMINA.h"
#include "printing/ARPDFNOMINA40.h"
#include "printing/ArmaConsultaRecibo.h"
#include "printing/ValoresDocumento.h"
#include "shell/IniciaProyectoImporte.h"
#include "shell/Session.h"

namespace printing {

// The customer's layout is chosen only when the registered RFC appears, with the same case, in the
// VELSARIO list RfcsFormatoCliente. An empty list leaves it false.
void AsignaFormatoCliente() {
    const QStringList rfcs =
        platform::Settings::list(QStringLiteral("VELSARIO"), QStringLiteral("RfcsFormatoCliente"));
    shell::session().FormatoCliente =
        rfcs.contains(shell::session().sRFCRegistrado, Qt::CaseSensitive);
}

QString RfcConGuiones(const QString& rfc) {
    // Twelve characters split 3-6-3, so "ABC010203XY1" gives "ABC-010203-XY1". Any other length is
    // cut 4-6-3, and mid() clamps, so a short text just yields shorter pieces.
    if (rfc.size() == 12) return rfc.mid(0, 3) + u'-' + rfc.mid(3, 6) + u'-' + rfc.mid(9, 3);
    return rfc.mid(0, 4) + u'-' + rfc.mid(4, 6) + u'-' + rfc.mid(10, 3);
}

namespace {

ResultadoImpresion falla(const QString& texto) {
    // Only the error text is set; the rest of the result keeps its defaults.
    ResultadoImpresion r;
    r.error = texto;
    return r;
}

// The issuer as a stamped receipt was sealed: what its paper must show whatever the company's
// settings say today.
struct EmisorTimbrado {
    QString rfc, nombre;
    std::optional<platform::Decimal> total;
};

// An element of the document by its local name, whatever the prefix of its version.
pugi::xml_node hijo(const pugi::xml_node& padre, const char* nombre) {
    for (pugi::xml_node n : padre.children()) {
        // The part after the first colon is compared, so "cfdi:Emisor" and plain "Emisor" both
        // match. A miss returns a null pugixml node, whose own lookups give null nodes and empty
        // values, so the chained lookup of the stamp stays valid.
        const char* local = std::strchr(n.name(), ':');
        if (std::strcmp(local ? local + 1 : n.name(), nombre) == 0) return n;
    }
    return {};
}

// From the stamped XML beside the PDF, when it is the one of this stamp; a link at its name is
// not read.
std::optional<EmisorTimbrado> delXml(const QString& archivo, const QString& uuid) {
    QFile f;
    if (!platform::files::openToRead(f, archivo, nullptr)) return std::nullopt;
    const QByteArray texto = f.readAll();
    pugi::xml_document doc;
    if (!doc.load_buffer(texto.constData(), static_cast<size_t>(texto.size()))) return std::nullopt;
    const pugi::xml_node comprobante = doc.document_element();
    const pugi::xml_node timbre = hijo(hijo(comprobante, "Complemento"), "TimbreFiscalDigital");
    // The UUID is compared trimmed and case-insensitively. An XML from another stamp, or one with
    // no stamp, is set aside, and the caller falls back to the original string.
    if (QString::fromUtf8(timbre.attribute("UUID").value())
            .trimmed()
            .compare(uuid, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const pugi::xml_node emisor = hijo(comprobante, "Emisor");
    EmisorTimbrado e{
        QString::fromUtf8(emisor.attribute("Rfc").value()).trimmed(),
        QString::fromUtf8(emisor.attribute("Nombre").value()).trimmed(),
        platform::Decimal::parse(QString::fromUtf8(comprobante.attribute("Total").value()))};
    // A file without an issuer RFC is not taken as the stamped issuer.
    if (e.rfc.isEmpty()) return std::nullopt;
    return e;
}

// From the sealed original string kept with the stamp: its first RFC is the issuer's, followed by
// the issuer's name; the total stands just before the document type, after the date.
std::optional<EmisorTimbrado> deLaCadena(const QString& cadena) {
    static const QRegularExpression rfc(QStringLiteral("^[A-ZÑ&]{3,4}[0-9]{6}[A-Z0-9]{3}$"));
    static const QRegularExpression fecha(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T"));
    // Fields are split on "|". The first date-shaped field marks where the total search starts,
    // and the first later field equal to "N" takes the field before it as the total, so
    // "…|1500.00|N|…" gives 1500.00.
    const QStringList campos = cadena.split(u'|');
    EmisorTimbrado e;
    qsizetype desde = -1;
    for (qsizetype i = 0; i < campos.size(); ++i) {
        if (desde < 0 && fecha.match(campos[i]).hasMatch()) desde = i;
        if (desde >= 0 && !e.total && i > desde && campos[i] == QLatin1String("N"))
            e.total = platform::Decimal::parse(campos[i - 1]);
        // The first RFC-shaped field with a field after it ends the loop, so a total is found only
        // when its "N" comes before that RFC.
        if (rfc.match(campos[i]).hasMatch() && i + 1 < campos.size()) {
            e.rfc = campos[i];
            e.nombre = campos[i + 1];
            break;
        }
    }
    // With no RFC-shaped field there is no issuer, even when a total was found.
    if (e.rfc.isEmpty()) return std::nullopt;
    return e;
}

}  // namespace

ResultadoImpresion ImprimeReciboNomina(const QString&, const QString& version, const QString& serie,
                                       long long folio, int, const QVariant&, const QVariant&,
                                       bool IsPreview, const QVariant& MustStateOpen,
                                       const Visor& visor) {
    // The connection and the customer-format flag come from the session. The unnamed arguments are
    // ignored, and MustStateOpen is read with toBool().
    return ImprimeReciboNomina(shell::session().cnBaseDatos, shell::session().FormatoCliente,
                               version, serie, folio, IsPreview, MustStateOpen.toBool(), visor);
}

ResultadoImpresion ImprimeReciboNomina(platform::db::Connection& cn, bool formatoCliente,
                                       const QString& version, const QString& serie,
                                       long long folio, bool IsPreview, bool MustStateOpen,
                                       const Visor& visor) {
    // The trimmed series keys CLAFIEL, NOMINAS and DATOSELECTRONICA. The untrimmed one goes to the
    // document loader, the base name, the statement and the caption.
    const QString serieLimpia = serie.trimmed();
    const QString nombreDocumento = QStringLiteral("%1 %2").arg(serieLimpia).arg(folio);

    // Output folder: needed only when the PDF is written.
    QString ruta;
    {
        auto c = cn.query(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE=?"), {serieLimpia});
        if (!c.ok()) return falla(c.error());
        const bool hay = c.next();
        ruta = hay ? c.text(0).trimmed() : QString();
        // Showing the receipt in the viewer tolerates a series missing from CLAFIEL or one without
        // RUTA, leaving ruta empty. Writing the PDF needs both.
        if (!MustStateOpen && !hay)
            return falla(
                QStringLiteral("La serie %1 no está registrada en los sellos digitales (CLAFIEL)")
                    .arg(serieLimpia));
        if (!MustStateOpen && ruta.isEmpty())
            return falla(
                QStringLiteral("La serie %1 no tiene carpeta de salida (RUTA)").arg(serieLimpia));
    }
    // The receipt.
    bool cancelada = false;
    QString sucursal, moneda, tipoNomina;
    int relacionados = 0;
    platform::Decimal total;
    {
        auto c = cn.query(
            QStringLiteral("SELECT CANCELADA,SUCURSAL,TIPONOMINA,COMP_RELACIONADOS,TOTAL,MONEDA "
                           "FROM NOMINAS WHERE SERIE=? AND FOLIO=?"),
            {serieLimpia, folio});
        if (!c.ok()) return falla(c.error());
        if (!c.next()) return falla(QStringLiteral("No existe el recibo %1").arg(nombreDocumento));
        cancelada = c.boolean(QStringLiteral("CANCELADA"));
        sucursal = c.text(QStringLiteral("SUCURSAL"));
        // Any code other than "O", blank included, prints as Extraordinaria.
        tipoNomina = c.text(QStringLiteral("TIPONOMINA")) == QLatin1String("O")
                         ? QStringLiteral("Ordinaria")
                         : QStringLiteral("Extraordinaria");
        relacionados = static_cast<int>(c.integer(QStringLiteral("COMP_RELACIONADOS")));
        total = c.decimal(QStringLiteral("TOTAL"));
        moneda = c.text(QStringLiteral("MONEDA")).trimmed().toUpper();
    }
    // A CFDI 4.0 receipt prints its document as the XML writer loads it.
    std::optional<cfdi::ReciboNomina> documento;
    if (!version.isEmpty()) {
        QString error;
        documento = cfdi::CargaReciboNomina(cn, serie, folio, &error);
        if (!documento) return falla(error);
        // The loaded document's Total replaces the stored one for the amount in words.
        total = platform::Decimal::fromText(documento->comprobante.Total);
    }
    QString letra;
    // A currency other than these three leaves the amount in words blank.
    if (moneda == QLatin1String("MXN"))
        letra = IniciaProyecto::ImporteConLetra(total, QStringLiteral("PESOS"));
    else if (moneda == QLatin1String("USD"))
        letra = IniciaProyecto::ImporteConLetra(total, QStringLiteral("DOLARES"));
    else if (moneda == QLatin1String("EUR"))
        letra = IniciaProyecto::ImporteConLetra(total, QStringLiteral("EUROS"));

    // A stamped receipt shows the issuer its stamp names, not today's settings.
    std::optional<EmisorTimbrado> timbrado;
    {
        auto c =
            cn.query(QStringLiteral(
                         "SELECT UUID, CADENAORIG FROM DATOSELECTRONICA WHERE SERIE=? AND FOLIO=?"),
                     {serieLimpia, folio});
        if (!c.ok()) return falla(c.error());
        // No row, or a blank UUID, marks the receipt as unstamped: timbrado stays empty and the
        // issuer comes from VARSIS.
        const QString uuid = c.next() ? c.text(0).trimmed() : QString();
        if (!uuid.isEmpty()) {
            const QString cadena = c.text(1);
            const auto base = cfdi::NombreBaseDocumento(cn, serie, folio);
            // The XML is looked for only when the output folder and the base name are both known.
            // Otherwise, or when the XML yields nothing, the original string is read.
            if (!ruta.isEmpty() && base)
                timbrado = delXml(cfdi::RutaDocumento(ruta, *base, QStringLiteral(".xml")), uuid);
            if (!timbrado) timbrado = deLaCadena(cadena);
            // A stamped receipt whose issuer cannot be read is not printed, rather than being
            // shown with today's issuer.
            if (!timbrado)
                return falla(
                    QStringLiteral(
                        "No se pudo leer el emisor del recibo timbrado %1: no se encontró su XML "
                        "timbrado ni su cadena original")
                        .arg(nombreDocumento));
        }
    }
    // Issuer.
    QString empresa, denominacion, logo, direccion, ciudad, rfcLinea, rfcEmisor;
    {
        auto c = cn.query(QStringLiteral("SELECT * FROM VARSIS"));
        if (!c.ok()) return falla(c.error());
        if (!c.next())
            return falla(QStringLiteral("No están registrados los datos de la empresa (VARSIS)"));
        const auto t = [&](const char* col) { return c.text(QString::fromLatin1(col)); };
        empresa = t("EMPRESA");
        // At first the legal name is blank when it exactly equals the trade name. For a stamped
        // receipt, the stamped name overrides this below using a case-insensitive test.
        denominacion = t("DENOMINACION") == empresa ? QString() : t("DENOMINACION");
        logo = t("LOGOTIPO").trimmed();
        const QString colonia = t("COLONIA");
        // "COL. " only where the colonia does not carry it already.
        direccion = t("DIRECCION") +
                    (colonia.trimmed().startsWith(QStringLiteral("COL."), Qt::CaseInsensitive)
                         ? QStringLiteral(" ")
                         : QStringLiteral(" COL. ")) +
                    colonia;
        // City and state join with a bare comma. The delegation is added only when it is present
        // and differs from the city.
        ciudad = t("CIUDAD") + u',' + t("ESTADO");
        const QString delegacion = t("DELEGACION");
        if (!delegacion.isEmpty() && delegacion != t("CIUDAD"))
            ciudad += QStringLiteral(" DELEG. ") + delegacion;
        // The stamped RFC wins over VARSIS and feeds both the RFC line and the layout's rfcEmisor.
        rfcEmisor = timbrado ? timbrado->rfc : t("RFC").trimmed();
        // The legal name line is the stamped issuer's name; the heading keeps the trade name.
        if (timbrado)
            denominacion = timbrado->nombre.compare(empresa, Qt::CaseInsensitive) == 0
                               ? QString()
                               : timbrado->nombre;
        // With a twelve-character RFC this reads "RFC: ABC-010203-XY1 C.P. ", then CP, then LADA
        // in parentheses and the phone.
        rfcLinea = QStringLiteral("RFC: ") + RfcConGuiones(rfcEmisor) + QStringLiteral(" C.P. ") +
                   t("CP") + QStringLiteral(" TEL:(") + t("LADA") + QStringLiteral(") ") +
                   t("TELEFONO");
    }
    // Branch.
    QString expedido, regimen;
    {
        auto c = cn.query(
            QStringLiteral("SELECT CIUDAD,ESTADO,REGIMEN FROM SUCURSALES WHERE SUCURSAL=?"),
            {sucursal});
        if (!c.ok()) return falla(c.error());
        if (!c.next())
            return falla(QStringLiteral("No existe la sucursal %1 del recibo %2")
                             .arg(sucursal, nombreDocumento));
        // The place of issue is the branch's city, a comma and a space, and its state.
        expedido = c.text(0) + QStringLiteral(", ") + c.text(1);
        regimen = c.text(2).trimmed();
    }
    // The receipt's rows.
    const Consulta consulta = ArmaConsultaRecibo(cn, serie, folio);
    auto cursor = cn.query(consulta.texto, consulta.valores);
    if (!cursor.ok()) return falla(cursor.error());
    platform::report::Rows filas = platform::report::Rows::fromCursor(cursor);
    // Because the statement joins inner, a missing electronic record, concept or branch all end
    // here with one message.
    if (filas.rows.empty())
        return falla(
            QStringLiteral(
                "El recibo %1 no tiene datos electrónicos, concepto o sucursal registrados")
                .arg(nombreDocumento));
    if (documento) {
        // For a 4.0 receipt, the loaded document's values go into the rows, and its issuer regime
        // replaces the branch's.
        PonValoresDocumento(documento->comprobante, filas);
        regimen = documento->comprobante.emisor.RegimenFiscal;
    }

    // An empty version is a CFDI 3.3 document.
    std::shared_ptr<LayoutRecibo> layout;
    if (version.isEmpty())
        layout = std::make_shared<ARPDFNOMINA>(cn, formatoCliente);
    else
        layout = std::make_shared<ARPDFNOMINA40>(cn, formatoCliente);
    layout->data = std::move(filas);
    // Two spaces separate series and folio: series A with folio 15 gives "A  15".
    layout->caption = serie + QStringLiteral(" ") + QStringLiteral(" ") + QString::number(folio);
    layout->sSerie = serie;
    layout->lFolio = folio;
    // These controls are used without a null check, so both layouts must define them; only
    // txtVersion is checked below.
    layout->control(QStringLiteral("lblLetra"))->text = letra;
    layout->control(QStringLiteral("txtRegimen"))->text = regimen;
    layout->control(QStringLiteral("txtTiNomi"))->text = tipoNomina;
    platform::report::Control* imagen = layout->control(QStringLiteral("Image2"));
    // The images folder is the group's: a link or a pipe there is not read, and the receipt,
    // which the group reads and mails, goes without the logo.
    if (!logo.isEmpty()) {
        QFile archivo;
        if (platform::files::openToRead(
                archivo,
                QDir(QDir(cn.dataFolder()).filePath(QStringLiteral("imagenes"))).filePath(logo),
                nullptr))
            imagen->picture = QImageReader(&archivo).read();
    }
    // The image is hidden when there is no logo name, or when the file does not open or does not
    // decode.
    imagen->visible = !imagen->picture.isNull();
    layout->IsPreview = IsPreview;
    layout->MustStateOpen = MustStateOpen;
    // The customer's 3.3 layout has no version row.
    if (platform::report::Control* v = layout->control(QStringLiteral("txtVersion")))
        v->text = version.isEmpty() ? QStringLiteral("3.3") : version;
    layout->control(QStringLiteral("Label15"))->text = empresa;
    layout->control(QStringLiteral("Label16"))->text = direccion;
    layout->control(QStringLiteral("Label17"))->text = ciudad;
    layout->control(QStringLiteral("Label39"))->text = denominacion;
    layout->control(QStringLiteral("Label33"))->text = rfcLinea;
    layout->control(QStringLiteral("txtExpedidoEn"))->text = expedido;
    // RUTA may be empty when the receipt is only shown in the viewer.
    layout->RUTA = ruta;
    layout->rfcEmisor = rfcEmisor;
    // The total is left unset for an unstamped receipt. A stamped one passes whatever total its
    // source gave, possibly none.
    if (timbrado) layout->totalTimbrado = timbrado->total;
    layout->ReciboConRelacionados = relacionados;
    // The layout's "CANCELADA" stays only on a cancelled receipt.
    layout->watermark = cancelada ? LayoutRecibo::marcaCancelada() : QImage();

    ResultadoImpresion r;
    QString error;
    if (!layout->run(&error)) return falla(error);
    // A successful run can still report a failure of its own, which is checked separately.
    if (!layout->falla().isEmpty()) return falla(layout->falla());
    r.ok = true;
    // Only a written PDF has a path. In the viewer, the layout is handed to visor when one is
    // given, and it is returned either way.
    r.pdf = MustStateOpen ? QString() : layout->archivoPdf();
    r.reporte = layout;
    if (MustStateOpen && visor) visor(layout);
    return r;
}

}  // namespace printing
