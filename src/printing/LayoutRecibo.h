// What the four printed payroll receipt layouts share: the members the printing routine sets,
// the PDF beside the XML, the QR, the "CANCELADA" watermark, binding the lists and the end of
// the run (a preview's deletion, the export).
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>

#include "platform/Db.h"
#include "platform/Report.h"
#include "printing/SubReportesRecibo.h"

namespace printing {

class LayoutRecibo : public platform::report::Report {
public:
    explicit LayoutRecibo(platform::db::Connection& cn);

    QString sSerie;
    long long lFolio = 0;
    QString RUTA;
    bool IsPreview = false;
    bool MustStateOpen = false;
    // 1 adds the related-CFDI list (the run's value of COMP_RELACIONADOS).
    int ReciboConRelacionados = 0;
    // The issuer's RFC, for a QR drawn from the verification text.
    QString rfcEmisor;
    // A stamped receipt's total as its XML carries it, for that text; unset: the layout's TOTAL.
    std::optional<platform::Decimal> totalTimbrado;

    // Writes the rendered pages as RUTA / base name ".pdf"; false with the reason.
    bool esporto(QString* error = nullptr);
    // Where the last run failed (a list, deleting a preview, writing the PDF); empty when not.
    const QString& falla() const { return falla_; }
    // The PDF written by the last esporto.
    const QString& archivoPdf() const { return archivoPdf_; }

    // The light red "CANCELADA" written diagonally upwards.
    static QImage marcaCancelada();

protected:
    // Binds each list's rows into its SubReport control. A list that cannot be read stays
    // empty; unless `ignoraErrores`, its reason becomes the run's failure.
    void ligaListas(std::initializer_list<std::pair<Lista, const char*>> listas,
                    bool ignoraErrores);
    // Puts the stored QR into `imgCBB`; a stamped document without a readable one gets it drawn
    // from the verification text, an unstamped one none. Call in the section holding it.
    void ponQr();
    // The end of the run: a preview's rows deleted, the PDF written unless kept open.
    void terminaCorrida();

    platform::db::Connection& cn_;
    QString falla_;
    QString archivoPdf_;
};

// Building blocks of the layouts' tables.
namespace controles {

inline const QColor kGris(0x80, 0x80, 0x80);
inline constexpr int kLinea7 = 180;  // one line of 7 pt text

platform::report::Control lbl(const char* name, int left, int top, int width, const char* caption,
                              double size = 7, bool bold = false,
                              platform::report::Align align = platform::report::Align::Left,
                              int height = kLinea7);
platform::report::Control fld(const char* name, int left, int top, int width, const char* column,
                              double size = 7, bool bold = false,
                              platform::report::Align align = platform::report::Align::Left,
                              const QString& format = {}, int height = kLinea7);
void caja(platform::report::Section& s, const char* name, int left, int top, int width, int height);
// A grey band with its heading in white (none when `caption` is null).
void banda(platform::report::Section& s, const char* name, int left, int top, int width, int height,
           const char* caption, double size = 8.5,
           platform::report::Align align = platform::report::Align::Center);
// The lowest bottom of a section's controls.
int alto(const platform::report::Section& s);

}  // namespace controles

}  // namespace printing
