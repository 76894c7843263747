// The printed CFDI 4.0 payroll receipt: the standard layout and the customer's profit-sharing
// variant, as data, with their section events.
#pragma once

#include "platform/Db.h"
#include "printing/LayoutRecibo.h"

namespace printing {

class ARPDFNOMINA40 : public LayoutRecibo {
public:
    // `cliente` gives the customer's layout (title, statement, the document's own regime).
    ARPDFNOMINA40(platform::db::Connection& cn, bool cliente);

private:
    void construye(bool cliente);
    void ponDescripcion(const char* control, const char* catalogo, bool ignoraErrores);
};

}  // namespace printing
