// What the invoice and note previews share.
#include "reports/VistaPreviaDocumento.h"

#include <QFile>

#include "platform/Prompt.h"
#include "printing/LayoutRecibo.h"
#include "schema/IndicesSerieFolio.h"
#include "shell/ModEstandarBorraNomina.h"

namespace reports {

// An empty table list succeeds without touching the database. A non-blank UUID or a pending PAC
// request keeps the document and explains why in motivo. Any database error returns Falla with the
// connection's last error. The lookups and deletes share one transaction.
BorradoPrevio BorraDocumentoPrevio(platform::db::Connection& cn, const QStringList& tablas,
                                   const QString& serie, long long folio, QString* motivo) {
    if (motivo) motivo->clear();
    if (tablas.isEmpty()) return BorradoPrevio::Hecho;
    const auto falla = [&] {
        if (motivo) *motivo = cn.lastError();
        return BorradoPrevio::Falla;
    };
    platform::db::Transaction tx(cn);
    if (!tx.ok()) return falla();
    // A stamped document stays, whoever previews it.
    auto timbre =
        cn.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    if (!timbre.ok()) return falla();
    // Rows with a blank UUID are passed over; any non-blank one keeps the document.
    while (timbre.next()) {
        if (timbre.text(0).trimmed().isEmpty()) continue;
        if (motivo)
            *motivo = QStringLiteral("El documento %1 %2 está timbrado (UUID %3); no se borra")
                          .arg(serie, QString::number(folio), timbre.text(0).trimmed());
        return BorradoPrevio::Conservado;
    }
    // Nor one a PAC may have stamped: its outcome is still to be asked.
    QString fallaLectura;
    // A read failure shows up in fallaLectura, apart from an empty result that means nothing
    // pending.
    const auto pendiente = ModEstandar::PacPendiente(cn, serie, folio, &fallaLectura);
    if (!fallaLectura.isEmpty()) {
        if (motivo) *motivo = fallaLectura;
        return BorradoPrevio::Falla;
    }
    if (pendiente) {
        if (motivo)
            *motivo =
                QStringLiteral("El documento %1 %2 está pendiente de timbrar en %3; no se borra")
                    .arg(serie, QString::number(folio), *pendiente);
        return BorradoPrevio::Conservado;
    }
    // Payroll receipts share the series and the electronic data keyed by series and folio alone.
    bool hayNomina = false;
    {
        auto nomina = cn.query(
            QStringLiteral("SELECT 1 FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?"), {serie, folio});
        if (!nomina.ok()) return falla();
        // Only whether a payroll row exists matters.
        hayNomina = nomina.next();
    }
    for (const QString& tabla : tablas) {
        // With a payroll receipt on the same series and folio, the tables keyed by series and
        // folio alone are left intact (names matched case-insensitively), while the other tables
        // are still cleared.
        if (hayNomina && schema::TablasSerieFolio().contains(tabla, Qt::CaseInsensitive)) continue;
        // Table names are fixed strings of the layouts; the values are bound.
        if (!cn.exec(QStringLiteral("DELETE FROM ") + tabla +
                         QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?"),
                     {serie, folio}))
            return falla();  // tx rolls back
    }
    // A failed commit counts as a failure too, with the connection's error.
    if (!tx.commit()) return falla();
    return BorradoPrevio::Hecho;
}

// Each run first puts the layout back as recorded, then deletes the stored document when it ends.
VistaPreviaDocumento::VistaPreviaDocumento(platform::db::Connection& cn) : cn_(cn) {
    watermark = marcaCancelada();
    onReportStart = [this](Report&) { restauraDiseno(); };
    onReportEnd = [this](Report&) { terminaCorrida(); };
}

// Scaled once to 372 by 225, ignoring the aspect ratio, and shared by every preview.
QImage VistaPreviaDocumento::marcaCancelada() {
    static const QImage marca = printing::LayoutRecibo::marcaCancelada().scaled(
        372, 225, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return marca;
}

// Records only controls that exist, so unknown names are dropped. It must run after the layout is
// built, because restauraDiseno brings back this snapshot at the start of every run and undoes
// changes made during the previous one.
void VistaPreviaDocumento::recuerdaDiseno(const QStringList& controles) {
    diseno_.clear();
    for (const QString& nombre : controles) {
        const platform::report::Control* c = control(nombre);
        if (c) diseno_.push_back({nombre, c->visible, c->top, c->height});
    }
    encabezadoVisible_ = section(platform::report::SectionType::PageHeader).visible;
}

void VistaPreviaDocumento::restauraDiseno() {
    for (const Diseno& d : diseno_) {
        platform::report::Control* c = control(d.nombre);
        c->visible = d.visible;
        c->top = d.top;
        c->height = d.height;
    }
    section(platform::report::SectionType::PageHeader).visible = encabezadoVisible_;
}

// NULL becomes an empty string.
QString VistaPreviaDocumento::texto(const QString& columna) const {
    const QVariant v = value(columna);
    return v.isNull() ? QString() : v.toString();
}

// The outcome and reason stay in borrado_ and motivo_. Only a failure prompts the user; a kept
// stamped or pending document is silent.
void VistaPreviaDocumento::terminaCorrida() {
    // The document was stored only for the preview.
    borrado_ = BorraDocumentoPrevio(cn_, tablasBorrado(), sSerie, lFolio, &motivo_);
    if (borrado_ == BorradoPrevio::Falla)
        platform::prompt().message(
            QStringLiteral("No se pudo borrar el documento %1 %2 de la vista previa: %3")
                .arg(sSerie, QString::number(lFolio), motivo_),
            caption, platform::Icon::Critical);
}

// With no pages it returns true and writes no file. Series "A" and folio 15 give RUTA + "A15.PDF".
bool VistaPreviaDocumento::esporto(QString* error) {
    const auto paginas = pages();
    if (!paginas) return true;
    archivoPdf_ = RUTA + sSerie + QString::number(lFolio) + QStringLiteral(".PDF");
    // The series' folder a group may share: the PDF takes its group before it takes its name.
    return platform::report::writePdf(*paginas, archivoPdf_, error,
                                      platform::report::Sharing::FolderGroup);
}

}  // namespace reports

namespace reports {

namespace {

using platform::report::Align;
using platform::report::Control;
using platform::report::SectionType;
using printing::controles::fld;
using printing::controles::lbl;

// The line item's columns: left edge and width, shared by the titles and the detail.
struct Columna {
    // Twips: the detail field is inset 40 on each side of this span.
    int left, width;
    const char* titulo;
    const char* tituloFactura;
    const char* nombre;
    const char* columna;
    Align align;
    const char* formato;
};
// Each left edge is the previous left plus width, so the columns touch: 0, 900, 1900, 3200, 7500,
// 9000, 10100, ending at 11440.
const Columna kColumnas[] = {
    {0, 900, "CANT.", "CANTIDAD", "Field27", "cantidad", Align::Right, ""},
    {900, 1000, "UNID", "UNIDAD DE MEDIDA", "txtUnidad", "UNIDAD", Align::Center, ""},
    {1900, 1300, "CLAVE", "CLAVE", "txtArticulo", "ARTICULO", Align::Left, ""},
    {3200, 4300, "DESCRIPCION", "DESCRIPCION", "txtDescripcion", "DESCRIPCION", Align::Left, ""},
    {7500, 1500, "PRECIO UNIT.", "PRECIO UNIT.", "txtPrecio", "Precio", Align::Right, "#,##0.00##"},
    {9000, 1100, "IMPUESTO", "IMPUESTO", "FLDIMPUESTO", "IMPUESTO", Align::Right, ""},
    {10100, 1340, "IMPORTE", "IMPORTE", "Field25", "importe", Align::Right, "#,##0.00"},
};

}  // namespace

// printWidth must be set before this call: the customer frame and the address field take their
// widths from it. The invoice layout gets its own captions, and only the note layout gets the
// "VISTA PREVIA" and no-fiscal-value labels.
void VistaPreviaDocumento::construyeEncabezado(bool factura) {
    const auto c = [&](const char* nota, const char* fac) { return factura ? fac : nota; };
    reportHeaderFirst = true;  // the document's identity above the first page's column titles
    auto& rh = section(SectionType::ReportHeader);
    rh.height = 3500;
    auto& x = rh.controls;
    x.push_back(Control::image(QStringLiteral("Image2"), 0, 0, 1900, 1200));
    x.push_back(lbl("Label15", 2000, 0, 5600, "", 11, true, Align::Left, 300));
    x.push_back(lbl("Label16", 2000, 320, 5600, "", 8, false, Align::Left, 220));
    x.push_back(lbl("Label17", 2000, 560, 5600, "", 8, false, Align::Left, 220));
    x.push_back(lbl("Label33", 2000, 800, 5600, "Almacén:", 8, false, Align::Left, 220));
    x.push_back(lbl("Label39", 2000, 1040, 5600, "", 8, false, Align::Left, 220));
    x.push_back(lbl("Label1", 7700, 0, 3740, "FACTURA", 14, true, Align::Center, 330));
    x.push_back(lbl("Label2", 7700, 360, 1300, "Folio", 8, true, Align::Left, 220));
    x.push_back(fld("txtSerie", 9000, 360, 900, "SERIE", 8, true, Align::Right, {}, 220));
    x.push_back(fld("txtFolio", 9950, 360, 1490, "Folio", 8, true, Align::Left, {}, 220));
    x.push_back(lbl("Label3", 7700, 600, 3740, "Folio Fiscal", 8, true, Align::Left, 220));
    x.push_back(fld("txtUUID", 7700, 820, 3740, "UUID", 7, false, Align::Left, {}, 200));
    x.push_back(lbl("Label4", 7700, 1060, 1500, c("Fecha Emision:", "Fecha Emisión"), 7, true));
    x.push_back(fld("txtFecha", 9200, 1060, 2240, "FECHA", 7, false, Align::Left,
                    QStringLiteral("yyyy-mm-ddThh:mm:ss")));
    x.push_back(lbl("Label6", 7700, 1260, 1500, c("Certificacion:", "Certificación"), 7, true));
    x.push_back(fld("txtFechaTimbrado", 9200, 1260, 2240, "FECHATIMBRADO", 7));
    x.push_back(lbl("Label7", 7700, 1460, 1500, c("No. Certificado:", "No. Certificado"), 7, true));
    x.push_back(fld("txtCertificado", 9200, 1460, 2240, "certificado", 7));
    x.push_back(lbl("Label8", 7700, 1660, 1500, "Serie Cert. SAT", 7, true));
    x.push_back(fld("txtCertificadoSAT", 9200, 1660, 2240, "certificadoSAT", 7));
    x.push_back(lbl("Label9", 0, 1300, 1800, "Regimen fiscal:", 7, true));
    x.push_back(fld("txtRegimen", 1800, 1300, 5800, "Regimen", 7));
    x.push_back(lbl("Label10", 0, 1500, 1800, "Lugar de Expedicion:", 7, true));
    x.push_back(fld("txtLugarExpedicion", 1800, 1500, 5800, "LugarExpedicion", 7));
    // The approval year and number are built but start hidden.
    Control anio =
        lbl("Label11", 0, 1700, 2200, c("Año y No de Aprobación", "AÑO Y NO. APROBACION"), 7, true);
    anio.visible = false;
    x.push_back(anio);
    Control aniono = fld("txtAniono", 2200, 1700, 2000, "aniono", 7);
    aniono.visible = false;
    x.push_back(aniono);
    if (!factura) {
        x.push_back(lbl("Label12", 4300, 1700, 1800, "VISTA PREVIA", 9, true, Align::Center, 220));
        x.push_back(
            lbl("Label13", 6100, 1700, 1500, "Sin Valor Fiscal", 8, false, Align::Center, 220));
    }
    const int ancho = printWidth;
    x.push_back(Control::shape(QStringLiteral("Shape1"), 0, 1980, ancho, 1460));
    const int l = 120, v = 1300;
    x.push_back(lbl("Label21", l, 2040, 1150, c("NOMBRE:", "NOMBRE    :"), 8, true));
    x.push_back(fld("txtNombre", v, 2040, 6300, "Nombre", 8));
    x.push_back(lbl("Label22", l, 2270, 1150, c("DIRECCION", "DIRECCION:"), 8, true));
    // Stretches to the frame's right edge less 120 twips.
    x.push_back(fld("txtDireccion", v, 2270, ancho - v - 120, "Direccion", 8));
    x.push_back(lbl("Label24", l, 2500, 1150, c("COLONIA", "COLONIA   :"), 8, true));
    x.push_back(fld("txtColonia", v, 2500, 5000, "Colonia", 8));
    x.push_back(lbl("Label25", 6500, 2500, 600, "C.P.:", 8, true));
    x.push_back(fld("txtCP", 7100, 2500, 1200, "CP", 8));
    x.push_back(lbl("Label26", l, 2730, 1150, c("CIUDAD:", "CIUDAD      :"), 8, true));
    x.push_back(fld("txtCiudad", v, 2730, 3000, "Ciudad", 8));
    x.push_back(fld("txtDelegacion", 4400, 2730, 3000, "delegacion", 8));
    x.push_back(fld("txtEstado", 7500, 2730, 3000, "Estado", 8));
    x.push_back(lbl("Label27", l, 2960, 1150, c("RFC:", "RFC    :"), 8, true));
    x.push_back(fld("txtRFC", v, 2960, 3000, "RFC", 8, true));
    x.push_back(lbl("Label29", l, 3190, 1150, "PAIS:", 8, true));
    x.push_back(fld("txtPais", v, 3190, 3000, "PAIS", 8));
    // Raises every text control to at least 200 twips high; images and frames keep their sizes.
    for (Control& k : x)
        if (k.kind != platform::report::Kind::Image && k.kind != platform::report::Kind::Shape &&
            k.height < 200)
            k.height = 200;
}

// Every column gets a title, a separator at its left edge (none at 0) and a detail field. A column
// past printWidth is clipped: at 11000, IMPORTE (10100+1340) narrows to 900.
void VistaPreviaDocumento::construyeTitulosYDetalle(bool factura, int altoRenglon) {
    auto& ph = section(SectionType::PageHeader);
    ph.height = 360;
    Control marco = Control::shape(QStringLiteral("Shape2"), 0, 0, printWidth, 330);
    marco.backColor = QColor(225, 225, 225);
    ph.controls.push_back(marco);
    auto& det = section(SectionType::Detail);
    det.height = altoRenglon;
    for (const Columna& k : kColumnas) {
        const int ancho = k.left + k.width > printWidth ? printWidth - k.left : k.width;
        Control t = lbl(factura ? k.tituloFactura : k.titulo, k.left, 60, ancho,
                        factura ? k.tituloFactura : k.titulo, 7, true, Align::Center, 220);
        t.name = QStringLiteral("Titulo") + QString::fromLatin1(k.nombre);
        t.canGrow = false;  // a long title shrinks inside its column
        // About 90 twips per character. "PRECIO UNIT." needs 1080 and fits its 1500; "UNIDAD DE
        // MEDIDA" needs 1440 against 1000, so it takes two lines.
        if (t.text.size() * 90 > ancho) {
            t.top = 10;  // on two lines, using the frame's height
            t.height = 320;
        }
        ph.controls.push_back(t);
        if (k.left > 0)
            ph.controls.push_back(Control::line(
                QStringLiteral("Regla") + QString::fromLatin1(k.nombre), k.left, 0, k.left, 330));
        det.controls.push_back(fld(k.nombre, k.left + 40, 40, ancho - 80, k.columna, 8, false,
                                   k.align, QString::fromLatin1(k.formato), 220));
    }
    // Drawn 10 twips above the row's bottom, so it stays inside the detail's height.
    Control renglon = Control::line(QStringLiteral("LineaRenglon"), 0, altoRenglon - 10, printWidth,
                                    altoRenglon - 10);
    renglon.lineColor = QColor(200, 200, 200);
    renglon.lineWidth = 5;
    det.controls.push_back(renglon);
}

// Does nothing when the layout has no imgCBB control. Bytes that fail to load leave a null image,
// which still replaces any earlier picture.
void VistaPreviaDocumento::ponQr() {
    platform::report::Control* img = control(QStringLiteral("imgCBB"));
    if (!img) return;
    QImage qr;
    qr.loadFromData(value(QStringLiteral("IMGCBBPAC")).toByteArray());
    img->picture = qr;
    img->smooth = false;
}

}  // namespace reports
