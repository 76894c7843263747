// What the stored-documents browser needs of the cancellation: the tax authority's status of a
// document and the cancellation window. The cancellation fills them at start-up; while one is
// empty the browser says so and goes on without it.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace cancellation {

// The values the browser hands to the cancellation window, in the order it sets them.
struct ValoresCancelacion {
    QString SucursalCan;
    QString SerieCan;
    long long FolioCan = 0;
    double TotalFacCan = 0;
    QString UUIDCan;           // empty for a document that never got a stamp
    QString TipoDocumentoCan;  // the document table, "NOMINAS"
    QString RFCReceptorCan;
    // The window it is asked from: the cancellation window stands in front of it.
    QWidget* padre = nullptr;
};

struct Ganchos {
    // Asks the tax authority for the document's status and records it; `modo` "PASIVA" shows
    // the answer, "MASIVO" shows none. True when an answer was processed.
    std::function<bool(const QString& serie, long long folio, const QString& modo)>
        ConsultaEstatusSAT;
    // Shows the cancellation window (modeless) for the document.
    std::function<void(const ValoresCancelacion& valores)> frmCancelacionMotivoV20;
    // What the cancellation window calls once its result has been shown: the open browser
    // searches again (nothing when it is closed). Start-up fills it.
    std::function<void()> RefrescaDocumentos;
};

Ganchos& ganchos();

}  // namespace cancellation
