// What the invoice and note previews share: the document they show, the "CANCELADA" watermark,
// the PDF of the rendered pages, putting back at each run what the section events changed, and
// removing the previewed document's rows when the run ends.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "platform/Db.h"
#include "platform/Report.h"

namespace reports {

// What removing a previewed document came to.
enum class BorradoPrevio { Hecho, Conservado, Falla };

// Deletes the rows of the document (series, folio) from `tablas`, in their order, all or
// nothing. A document with a stamp (UUID) or pending at a PAC is kept, as are the rows of a
// payroll receipt of the same series and folio in the tables payroll documents share; the
// reason comes back in `motivo`. An empty list deletes nothing.
BorradoPrevio BorraDocumentoPrevio(platform::db::Connection& cn, const QStringList& tablas,
                                   const QString& serie, long long folio,
                                   QString* motivo = nullptr);

class VistaPreviaDocumento : public platform::report::Report {
public:
    explicit VistaPreviaDocumento(platform::db::Connection& cn);

    QString sSerie;
    long long lFolio = 0;
    QString RUTA;  // the PDF's folder, the start of its path as it stands

    // Writes the rendered pages to RUTA + sSerie + lFolio + ".PDF"; true without pages, when
    // there is nothing to write. False with the reason.
    bool esporto(QString* error = nullptr);
    const QString& archivoPdf() const { return archivoPdf_; }

    // How the last run's removal of the document went, and why.
    BorradoPrevio borrado() const { return borrado_; }
    const QString& motivoBorrado() const { return motivo_; }

    // The red "CANCELADA" written diagonally, 372 by 225 pixels.
    static QImage marcaCancelada();

protected:
    // The document's identity, issuer and customer; the column titles; the line item. The
    // invoice's captions differ from the note's in their accents and spacing.
    void construyeEncabezado(bool factura);
    void construyeTitulosYDetalle(bool factura, int altoRenglon);
    // The stamp's QR, stored as a picture, into `imgCBB`.
    void ponQr();

    // The tables the run's end removes the document from, in order.
    virtual QStringList tablasBorrado() const = 0;
    // Remembers the visibility, place and height of these controls (and of the page header)
    // as laid out, so that every run starts from them.
    void recuerdaDiseno(const QStringList& controles);
    void restauraDiseno();
    // A column the rows lack: a test on it counts as met, a caption from it stays unchanged.
    bool falta(const QString& columna) const { return data.indexOf(columna) < 0; }
    // The row's value as a text; empty for NULL or a missing column.
    QString texto(const QString& columna) const;

    platform::db::Connection& cn_;

private:
    void terminaCorrida();

    struct Diseno {
        QString nombre;
        bool visible;
        int top, height;
    };
    std::vector<Diseno> diseno_;
    bool encabezadoVisible_ = true;
    BorradoPrevio borrado_ = BorradoPrevio::Hecho;
    QString motivo_;
    QString archivoPdf_;
};

}  // namespace reports
