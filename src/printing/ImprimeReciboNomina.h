// Printing one stored payroll receipt: its PDF beside the XML, or the viewer.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/Db.h"
#include "platform/Report.h"

namespace printing {

class LayoutRecibo;

struct ResultadoImpresion {
    bool ok = false;
    QString error;  // why it failed; nothing was written and no viewer opened
    QString pdf;    // the file written, when one was due
    std::shared_ptr<LayoutRecibo> reporte;
};

// Shows a rendered receipt (the program's viewer, a new one per call); empty: none opens.
using Visor = std::function<void(std::shared_ptr<platform::report::Report>)>;

// The layout for the version ("4.0", or "" for CFDI 3.3) and the customer flag, filled from the
// company, the branch and the series, run over the receipt's rows. With `MustStateOpen` false
// the PDF is on disk when this returns and no window opens; true hands the rendered receipt to
// `visor`. `IsPreview` deletes the unstamped document once it is rendered. The query text and
// the three option values are not read.
ResultadoImpresion ImprimeReciboNomina(const QString& consulta, const QString& version,
                                       const QString& serie, long long folio, int opcion,
                                       const QVariant& opcion1, const QVariant& opcion2,
                                       bool IsPreview, const QVariant& MustStateOpen,
                                       const Visor& visor);
// The same on a given connection, for a given customer flag.
ResultadoImpresion ImprimeReciboNomina(platform::db::Connection& cn, bool formatoCliente,
                                       const QString& version, const QString& serie,
                                       long long folio, bool IsPreview, bool MustStateOpen,
                                       const Visor& visor);

// The session's customer-layout flag: true when the company's RFC is exactly one of the setting
// VELSARIO/RfcsFormatoCliente (a list, empty by default).
void AsignaFormatoCliente();

// "RFC: ABC-010203-XY9 C.P. ..." as the heading prints it: 12 characters in groups 3-6-3,
// any other length 4-6-3.
QString RfcConGuiones(const QString& rfc);

}  // namespace printing
