// The printed CFDI 3.3 payroll receipt, for documents issued before CFDI 4.0: the standard
// layout and the customer's profit-sharing variant, as data, with their section events. Keys
// print as stored; no catalogue is read.
#pragma once

#include "platform/Db.h"
#include "printing/LayoutRecibo.h"

namespace printing {

class ARPDFNOMINA : public LayoutRecibo {
public:
    // `cliente` gives the customer's layout: its title, captions and statement, and no version row.
    ARPDFNOMINA(platform::db::Connection& cn, bool cliente);

private:
    void construye(bool cliente);
};

}  // namespace printing
