// "Cancelación Motivo V2.0": the operator states the SAT reason (and, for 01, the substitute
// UUID) of a stamped document's cancellation; the request is recorded in CANCELACION and sent to
// the principal PAC.
#pragma once

#include <QString>
#include <QWidget>

#include "shell/Servicios.h"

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

}  // namespace cancellation

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class frmCancelacionMotivoV20 : public QWidget {
    Q_OBJECT

public:
    // `servicios`: the waiting window of its PAC and SAT requests.
    explicit frmCancelacionMotivoV20(const shell::Servicios& servicios, QWidget* parent = nullptr);

    // Opens the one window on the document (one already open is closed first) through the shell,
    // which places it in the main window.
    static frmCancelacionMotivoV20* Muestra(const cancellation::ValoresCancelacion& valores,
                                            const shell::Servicios& servicios);
    static frmCancelacionMotivoV20* Abierta();

    // The public values, set before Form_Load.
    QString SucursalCan, SerieCan, UUIDCan, TipoDocumentoCan, RFCReceptorCan;
    long long FolioCan = 0;
    double TotalFacCan = 0;

    // The key of the combo's item: its first blank-separated word when it has two or more.
    static QString ObtenClaveCombo(const QComboBox* combo, int largo = -1);
    // Selects the item whose key is `clave` (case-blind); with an empty list, writes the key.
    static void SeleccionaClaveCombo(QComboBox* combo, const QString& clave, int largo = -1);

public Q_SLOTS:
    void Form_Load();
    void Form_Activate() {}
    void cmbMotivoCancelacion_Click();
    void cmdbuscar_Click();
    void txtUUIDSustituye_Click();
    void txtUUIDSustituye_LostFocus();
    void cmdEnviarCancelacion_Click();
    void cmdSalir_Click();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    bool ValidaDatosCancelacion();
    // For a PAC whose request cannot carry the reason: whether the operator still sends it.
    bool ConfirmaSinMotivo(const QString& pac);
    void CargaCancelacionExistente();
    bool ValidaFolioBusqueda();
    bool ValidaCampoExpresion(QLineEdit* campo, const QString& patron);
    void errorBaseDatos(const QString& error);
    // The store says cancelled: the browser's words, nothing sent, the list refreshed.
    void yaCancelado();

    shell::Servicios servicios_;
    int PartidaCancelacion = 0;
    QString totalGuardado_;  // the document's stored TOTAL, exact

    QLineEdit* txtSucursal;
    QLineEdit* txtSerie;
    QLineEdit* TDBFolio;
    QLineEdit* TDBTotalFac;
    QLineEdit* txtUUID;
    QComboBox* cmbMotivoCancelacion;
    QLabel* lblDescripcion;
    QLabel* lblAccion;
    QGroupBox* frameBuscador;
    QLineEdit* txtSerieBuscar;
    QSpinBox* TDBNFolioBuscar;
    QPushButton* cmdbuscar;
    QLineEdit* txtUUIDSustituye;
    QPushButton* cmdEnviarCancelacion;
    QPushButton* cmdSalir;
};
