// Fills combo boxes with the entries of the SAT catalogues of payment forms, payment methods,
// tax regimes and states.
#pragma once

#include <QString>

class QComboBox;

namespace ModCat33 {

// Each adds its entries at the end of the combo's list, on the session's connection, without
// clearing it or choosing an entry. False, with the combo unchanged and the database's message
// in `error`, when the catalogue could not be read.
bool LlenaComboFormaPago(QComboBox* combo, QString* error = nullptr);
bool LlenaComboMetodoPago(QComboBox* combo, QString* error = nullptr);
bool LlenaComboRegimenFiscal(QComboBox* combo, QString* error = nullptr);
bool LlenaComboEstados(QComboBox* combo, QString* error = nullptr);

}  // namespace ModCat33
