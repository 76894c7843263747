// What the printed receipt layouts share.
#include "printing/LayoutRecibo.h"

#include <QPainter>
#include <algorithm>

#include "cfdi/NombreBaseDocumento.h"
#include "cfdi/TextoVerificacion.h"
#include "platform/NumberFormat.h"
#include "platform/Qr.h"
#include "shell/ModEstandarBorraNomina.h"

namespace printing {

using platform::report::Align;
using platform::report::Control;
using platform::report::Section;

namespace controles {

// Builds a label control; the name is read as Latin-1 and the caption as UTF-8, so captions may
// carry accented letters.
Control lbl(const char* name, int left, int top, int width, const char* caption, double size,
            bool bold, Align align, int height) {
    return Control::label(QString::fromLatin1(name), left, top, width, height,
                          QString::fromUtf8(caption), size, bold, align);
}

// Builds a field control bound to the column `column`; an empty `format` leaves the value's
// formatting to the report engine.
Control fld(const char* name, int left, int top, int width, const char* column, double size,
            bool bold, Align align, const QString& format, int height) {
    return Control::field(QString::fromLatin1(name), left, top, width, height,
                          QString::fromLatin1(column), size, bold, align, format);
}

// An outlined box with the shape's default colours, added straight to the section.
void caja(Section& s, const char* name, int left, int top, int width, int height) {
    s.controls.push_back(Control::shape(QString::fromLatin1(name), left, top, width, height));
}

// The grey fill has no outline because an invalid QColor is given as its line colour. The caption
// label is 200 tall and is centred vertically in the band. For example, a band 435 tall puts the
// label at top + 117.
void banda(Section& s, const char* name, int left, int top, int width, int height,
           const char* caption, double size, Align align) {
    Control fondo =
        Control::shape(QStringLiteral("shp") + QString::fromLatin1(name), left, top, width, height);
    fondo.backColor = kGris;
    fondo.lineColor = QColor();
    s.controls.push_back(fondo);
    if (caption) {
        Control t =
            lbl(name, left, top + (height - 200) / 2, width, caption, size, true, align, 200);
        t.foreColor = Qt::white;
        s.controls.push_back(t);
    }
}

// Returns 0 for a section with no controls. A negative height counts as 0, so such a control's
// bottom is its top.
int alto(const Section& s) {
    int bottom = 0;
    for (const Control& c : s.controls) bottom = std::max(bottom, c.top + std::max(c.height, 0));
    return bottom;
}

}  // namespace controles

// Keeps a reference to the connection, so the connection must outlive the layout and every list it
// binds.
LayoutRecibo::LayoutRecibo(platform::db::Connection& cn) : cn_(cn) {}

// The lambda runs once, at the first call, and later calls return that same image. The text is
// drawn on a 744×450 transparent canvas, rotated -31° about the centre so it rises from left to
// right. It is a pale red at alpha 150, so the receipt shows through.
QImage LayoutRecibo::marcaCancelada() {
    static const QImage marca = [] {
        QImage imagen(744, 450, QImage::Format_ARGB32_Premultiplied);
        imagen.fill(Qt::transparent);
        QPainter p(&imagen);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(imagen.width() / 2.0, imagen.height() / 2.0);
        p.rotate(-31);
        QFont f(QString::fromLatin1(platform::report::kFontFamily));
        f.setPixelSize(130);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(255, 120, 120, 150));
        p.drawText(QRectF(-420, -100, 840, 200), Qt::AlignCenter, QStringLiteral("CANCELADA"));
        p.end();
        return imagen;
    }();
    return marca;
}

// A name with no matching control in this layout is skipped. Only the first failure is kept in
// `falla_`, so a later list cannot hide an earlier reason.
void LayoutRecibo::ligaListas(std::initializer_list<std::pair<Lista, const char*>> listas,
                              bool ignoraErrores) {
    for (const auto& [lista, nombre] : listas) {
        Control* control = this->control(QString::fromLatin1(nombre));
        if (!control) continue;
        // The related-CFDI list is bound only when the flag is exactly 1; otherwise any earlier
        // subreport is dropped.
        if (lista == Lista::DocRelacionados && ReciboConRelacionados != 1) {
            control->subReport.reset();
            continue;
        }
        QString error;
        auto sub = CreaLista(lista, cn_, sSerie, lFolio, &error);
        if (!sub && !ignoraErrores && falla_.isEmpty()) falla_ = error;
        // A failed list gets a null subreport, so its control shows no rows instead of a previous
        // run's rows.
        control->subReport = sub;
    }
}

// The stored PAC image is tried first. A QR is drawn only when that image does not decode and the
// receipt has a UUID.
void LayoutRecibo::ponQr() {
    Control* img = control(QStringLiteral("imgCBB"));
    if (!img) return;
    QImage qr;
    qr.loadFromData(value(QStringLiteral("IMGCBBPAC")).toByteArray());
    const QString uuid = value(QStringLiteral("UUID")).toString().trimmed();
    if (qr.isNull() && !uuid.isEmpty()) {
        const QString sello = value(QStringLiteral("SELLO")).toString();
        // When `totalTimbrado` is unset, TOTAL is formatted and then parsed. If that parse fails,
        // a default Decimal is encoded.
        const auto total = totalTimbrado ? totalTimbrado
                                         : platform::Decimal::parse(platform::report::formatValue(
                                               value(QStringLiteral("TOTAL")), {}));
        // The text the stamp encodes, at the same SAT page setting.
        const QString texto =
            cfdi::TextoVerificacion(uuid, rfcEmisor, value(QStringLiteral("RFC")).toString(),
                                    total.value_or(platform::Decimal()), sello);
        qr = platform::qr::encode(texto.toUtf8());
    }
    // Without a UUID the picture is cleared, even when a stored image decoded.
    img->picture = uuid.isEmpty() ? QImage() : qr;
}

// The preview is deleted before the export. Each step records its error only when no earlier step
// failed, so the first reason survives.
void LayoutRecibo::terminaCorrida() {
    if (IsPreview) {
        QString error;
        if (!ModEstandar::BorraNomina(cn_, sSerie, QString::number(lFolio), &error) &&
            falla_.isEmpty())
            falla_ = error;
    }
    if (!MustStateOpen) {
        QString error;
        if (!esporto(&error) && falla_.isEmpty()) falla_ = error;
    }
}

// No rendered pages means nothing is written and the call still succeeds. `archivoPdf_` then keeps
// the path of the previous export.
bool LayoutRecibo::esporto(QString* error) {
    const auto paginas = pages();
    if (!paginas) return true;
    const auto base = cfdi::NombreBaseDocumento(cn_, sSerie, lFolio, error);
    if (!base) return false;
    // The path is stored before writing, so it names the intended file even when the write fails.
    archivoPdf_ = cfdi::RutaDocumento(RUTA, *base, QStringLiteral(".pdf"));
    // The series' folder a group may share: the PDF takes its group before it takes its name.
    return platform::report::writePdf(*paginas, archivoPdf_, error,
                                      platform::report::Sharing::FolderGroup);
}

}  // namespace printing
