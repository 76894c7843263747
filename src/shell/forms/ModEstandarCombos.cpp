// Combo box helpers of the catalogue lists.
#include "shell/forms/ModEstandarCombos.h"

#include <QComboBox>
#include <QStringList>

#include "shell/ModEstandarTexto.h"
#include "shell/Mod_Helper_Pagos20.h"

namespace ModEstandar {

// The key is read from the displayed text, not from any item data. On an editable combo, what the
// operator typed is split as well.
QString ObtenClaveComboSeparador(const QComboBox* combo, const QString& delimitador, int longitud) {
    return ObtenClaveSeparador(combo->currentText(), delimitador, longitud);
}

}  // namespace ModEstandar

namespace Mod_Helper_Pagos20 {

void SeleccionaItemCombo(QComboBox* combo, const QString& clave, const QString& delimitador,
                         bool aplica) {
    if (!aplica) return;
    QStringList entradas;
    // The entries are gathered in index order, from 0 to count-1. This lets the position returned
    // by IndiceItemCombo serve directly as the combo index. A negative answer is the case where
    // nothing matched.
    for (int i = 0; i < combo->count(); ++i) entradas << combo->itemText(i);
    const int indice = IndiceItemCombo(entradas, clave, delimitador);
    if (indice >= 0) combo->setCurrentIndex(indice);
}

}  // namespace Mod_Helper_Pagos20
