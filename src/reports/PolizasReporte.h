// The accounting voucher layouts: the voucher of one document (its lines with debit and
// credit and their totals) and the vouchers of many, one group and one page per document.
#pragma once

#include "platform/Decimal.h"
#include "platform/Report.h"

namespace reports {

class rpPoliza : public platform::report::Report {
public:
    rpPoliza();

protected:
    explicit rpPoliza(bool grupo);
    // Columns, detail and the row events shared by both layouts; `grupo` puts the totals in
    // the group footer instead of the report footer.
    void construye(bool grupo);
    platform::Decimal cargo_, abono_;
};

class rpPolizagral : public rpPoliza {
public:
    rpPolizagral();
};

}  // namespace reports
