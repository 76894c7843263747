// The preview of a credit, debit or discount note: identity, customer, one row per line item,
// and on each page's footer the totals, seals and stamp string (the totals' captions, the
// subtotal and the tax on the first page only); the addenda on a page of its own.
#pragma once

#include "reports/VistaPreviaDocumento.h"
#include "shell/Session.h"

namespace reports {

class ARFACTURAAPREVIEW : public VistaPreviaDocumento {
public:
    explicit ARFACTURAAPREVIEW(platform::db::Connection& cn = shell::session().cnBaseDatos);

    // 1 credit note, 2 debit note, 3 discount note; any other kind removes nothing at the end.
    int Tabla = 1;

protected:
    QStringList tablasBorrado() const override;

private:
    void Detail_Format();
    void PageFooter_Format();
    void ReportFooter_Format();
};

}  // namespace reports
