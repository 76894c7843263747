// What the stored-documents browser needs of the cancellation's windows: the cancellation
// window. The cancellation fills it at start-up; while it is empty the browser says so and goes
// on without it.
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
    // Shows the cancellation window (modeless) for the document.
    std::function<void(const ValoresCancelacion& valores)> frmCancelacionMotivoV20;
};

Ganchos& ganchos();

}  // namespace cancellation
