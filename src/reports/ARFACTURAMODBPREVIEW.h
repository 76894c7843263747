// The preview of an invoice: identity, customer, one row per line item, the page n of N; after
// the rows the amount in words, the totals, the seals and the stamp string, then the addenda
// on a page of its own and the promissory note, guarantee, coupon, service and promotion.
#pragma once

#include "reports/VistaPreviaDocumento.h"
#include "shell/Session.h"

namespace reports {

class ARFACTURAMODBPREVIEW : public VistaPreviaDocumento {
public:
    explicit ARFACTURAMODBPREVIEW(platform::db::Connection& cn = shell::session().cnBaseDatos);

    double registros = 0;  // the document's line items
    double paginas = 0;    // its pages at 16 rows each, set by the rows' formatting
    int DESGLOCE = 0;      // nonzero prints subtotal, discount and tax for a generic RFC too
    bool mostrarimg = false;

    // The layout's rows to a page, on which `paginas` counts.
    static constexpr int kRenglonesPorPagina = 16;

protected:
    QStringList tablasBorrado() const override;

private:
    void Detail_Format();
    void PageFooter_Format();
    void ReportFooter_Format();
    // Subtotal, discount and tax print "0.00" for the generic RFCs unless broken down.
    void totalesRfcGenerico();
};

}  // namespace reports
