// The payroll summary: its column boxes, its query over the receipts of a worker or of all
// (optionally within a range of payment dates), and its layout, with a company header, one
// row per receipt (cancelled and unstamped rows in light red, left out of the totals) and the
// totals in the report footer.
#pragma once

#include <QDate>
#include <QImage>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Db.h"
#include "platform/Decimal.h"
#include "platform/Report.h"
#include "reports/ExportaReporteExcel.h"

namespace reports {

// One column box of the summary, in the window's control order.
struct CajaColumna {
    const char* nombre;  // the box, the query's column and the heading
    const char* titulo;  // the box's caption
    const char* ayuda;   // tooltip
    int left, top, tabIndex;
    bool fija;  // always in the report, greyed
};
const std::vector<CajaColumna>& CajasResumen();

// Width in twips, alignment and number format of a column by the box's tab index.
int AnchoColumnaResumen(int tabIndex);
platform::report::Align AlineacionColumnaResumen(int tabIndex);
QString FormatoColumnaResumen(int tabIndex);

struct FiltroResumen {
    QString rfc;  // exactly "Todos" means every worker
    bool conFechas = false;
    QDate desde, hasta;      // payment dates, both days whole
    QSet<QString> marcadas;  // the ticked free boxes (the fixed ones always count)
};

// The query, every value bound; several detail rows of one key are summed.
ConsultaReporte ConsultaResumen(const FiltroResumen& filtro);

// The company header from VARSIS; all empty when it has no row.
struct EncabezadoEmpresa {
    QString razonSocial, razonComercial, direccion, rfc, logotipo;
};
std::optional<EncabezadoEmpresa> LeeEncabezadoEmpresa(platform::db::Connection& db, QString* error);

// The summary layout: landscape letter, header, page number "n / N" and the eight totals,
// which start at zero on every run.
class ArReporteNomina : public platform::report::Report {
public:
    ArReporteNomina();
    // The column of every chosen box, as a detail field and a heading.
    void AgregaColumnas(const QSet<QString>& marcadas);
    void PonEncabezado(const EncabezadoEmpresa& e, const QImage& logotipo);

    // A running total by the column it sums; zero for a column the query lacks.
    platform::Decimal total(const QString& columna) const;

private:
    void formatoDetalle();
    std::vector<std::pair<QString, platform::Decimal>> totales_;
};

// Puts the figures of each row's document in place of what the query read from the stored
// receipt: the net, the perception and deduction totals and the sums by key, each the sum of its
// lines as written. false, with `error`, when a receipt cannot be read.
bool FigurasDelDocumento(platform::db::Connection& db, platform::report::Rows& filas,
                         QString* error);

// Builds the summary over the query's rows; nullopt when the query fails (with `error`) or
// returns no row (with `error` empty).
std::shared_ptr<ArReporteNomina> ConstruyeResumen(platform::db::Connection& db,
                                                  const FiltroResumen& filtro,
                                                  const QString& carpetaImagenes, QString* error);

}  // namespace reports
