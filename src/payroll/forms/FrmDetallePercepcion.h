// The dialog that adds perception lines to the capture, or changes one, with the share rows of
// a 045 line.
#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "payroll/CapturaNomina.h"

class QGroupBox;
class QLineEdit;
class QTableWidget;
class FrmNomina;

namespace catalogs::forms {
class NumberBox;
}
namespace payroll::forms {
class BuscadorConceptos;
}

class FrmDetallePercepcion : public QDialog {
    Q_OBJECT

public:
    // `modo` 1 adds lines; 2 changes the line `id` of the capture. Both are fixed from now on.
    FrmDetallePercepcion(FrmNomina* nomina, int modo, int id);

    int modo() const { return modo_; }
    int partidaselPercepciones() const { return id_; }

public Q_SLOTS:
    void cmdAceptar_Click();
    void cmdCancelar_Click() { reject(); }
    void CmdAgregarTitulo_Click();
    void CmdBorrarTitulo_Click();
    // Empties the inputs (the search text too) and zeroes the numeric boxes.
    void LimpiarCampos();

private:
    void construye();
    void elige(const QString& tipo, const QString& clave, const QString& concepto);
    void muestraAcciones(bool mostrar);
    void pintaAcciones();
    void LimpiaPartida();

    QPointer<FrmNomina> nomina_;
    int modo_;
    int id_;
    // The share rows as the dialog found them, and as it edits them until accepted.
    std::vector<payroll::PartidaAccionTitulo> accionesAntes_, acciones_;

    payroll::forms::BuscadorConceptos* buscador_;
    catalogs::forms::NumberBox* TDBTipoPercepcion;
    QLineEdit* TxtClavePercepcion;
    QLineEdit* TxtConceptoPercepcion;
    catalogs::forms::NumberBox* TDBImporteGravadoPercepcion;
    catalogs::forms::NumberBox* TDBImporteExentoPercepcion;
    QGroupBox* Frame2;
    catalogs::forms::NumberBox* TDBNVMercado;
    catalogs::forms::NumberBox* TDBNPOtorgarse;
    QTableWidget* MSFlexGridTitulos;
    int altoSinAcciones_ = 0;  // the dialog's height before the shares' section showed
};
