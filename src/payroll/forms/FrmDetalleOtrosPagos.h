// The dialog that adds other-payment lines to the capture, or changes one.
#pragma once

#include <QDialog>
#include <QPointer>

class QLineEdit;
class FrmNomina;

namespace catalogs::forms {
class NumberBox;
}
namespace payroll::forms {
class BuscadorConceptos;
}

class FrmDetalleOtrosPagos : public QDialog {
    Q_OBJECT

public:
    // `modo` 1 adds lines; 2 changes the line `id` of the capture. Both are fixed from now on.
    FrmDetalleOtrosPagos(FrmNomina* nomina, int modo, int id);

    int modo() const { return modo_; }
    int partidaselOpagos() const { return id_; }

public Q_SLOTS:
    void cmdAceptar_Click();
    void cmdCancelar_Click() { reject(); }

private:
    void construye();
    void elige(const QString& tipo, const QString& clave, const QString& concepto);
    void LimpiaPartida();

    QPointer<FrmNomina> nomina_;
    int modo_;
    int id_;
    payroll::forms::BuscadorConceptos* buscador_;
    catalogs::forms::NumberBox* TDBTipoOpago;
    QLineEdit* TxtClaveOpago;
    QLineEdit* TxtConceptoOpago;
    catalogs::forms::NumberBox* TDBImporteOpago;
};
