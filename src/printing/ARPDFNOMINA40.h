// The printed CFDI 4.0 payroll receipt: the standard layout and the customer's profit-sharing
// variant, as data, with their section events.
#pragma once

#include <QString>
#include <memory>

#include "platform/Db.h"
#include "platform/Report.h"

namespace printing {

class ARPDFNOMINA40 : public platform::report::Report {
public:
    // `cliente` gives the customer's layout (title, statement, the document's own regime).
    ARPDFNOMINA40(platform::db::Connection& cn, bool cliente);

    QString sSerie;
    long long lFolio = 0;
    QString RUTA;
    bool IsPreview = false;
    bool MustStateOpen = false;
    // 1 adds the related-CFDI list (the run's value of COMP_RELACIONADOS).
    int ReciboConRelacionados = 0;
    // The issuer's RFC, for a QR drawn from the verification text.
    QString rfcEmisor;

    // Writes the rendered pages as RUTA / base name ".pdf"; false with the reason.
    bool esporto(QString* error = nullptr);
    // Where the last run's end failed (deleting a preview, writing the PDF); empty when it did not.
    const QString& falla() const { return falla_; }
    // The PDF written by the last esporto.
    const QString& archivoPdf() const { return archivoPdf_; }

    // The light red "CANCELADA" written diagonally upwards.
    static QImage marcaCancelada();

private:
    void construye(bool cliente);
    void ponDescripcion(const char* control, const char* catalogo, bool ignoraErrores);

    platform::db::Connection& cn_;
    QString falla_;
    QString archivoPdf_;
};

}  // namespace printing
