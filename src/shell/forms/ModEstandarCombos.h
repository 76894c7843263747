// Combo box helpers of the catalogue lists ("01 - Efectivo"): the key of the current entry
// and the selection of an entry by key or description.
#pragma once

#include <QString>

class QComboBox;

namespace ModEstandar {

// The key part of the combo's current text: with `longitud` -1 the text before
// `delimitador`, trimmed; otherwise its first `longitud` characters, or the empty text when
// the text is shorter.
QString ObtenClaveComboSeparador(const QComboBox* combo, const QString& delimitador,
                                 int longitud = -1);

}  // namespace ModEstandar

namespace Mod_Helper_Pagos20 {

// When `aplica` is true, selects the first entry whose key or description equals `clave`
// exactly (case counts); otherwise, or when none matches, the selection stays.
void SeleccionaItemCombo(QComboBox* combo, const QString& clave, const QString& delimitador,
                         bool aplica);

}  // namespace Mod_Helper_Pagos20
