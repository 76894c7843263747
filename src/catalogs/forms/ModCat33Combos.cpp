// Fills combo boxes with the entries of the SAT catalogues.
#include "catalogs/forms/ModCat33Combos.h"

#include <QComboBox>

#include "catalogs/ModCat33.h"
#include "shell/Session.h"

namespace ModCat33 {

namespace {

using Lector = std::optional<QStringList> (*)(platform::db::Connection&, QString*);

// The catalogue is read on the session's connection. On failure the combo is left as it was; on
// success the entries go at the end of its list.
bool llena(Lector lector, QComboBox* combo, QString* error) {
    const auto elementos = lector(shell::session().cnBaseDatos, error);
    if (!elementos) return false;
    combo->addItems(*elementos);
    return true;
}

}  // namespace

bool LlenaComboFormaPago(QComboBox* combo, QString* error) {
    // Each of these public fills differs from the others only in the reader it hands to llena.
    return llena(&ElementosFormaPago, combo, error);
}

bool LlenaComboMetodoPago(QComboBox* combo, QString* error) {
    return llena(&ElementosMetodoPago, combo, error);
}

bool LlenaComboRegimenFiscal(QComboBox* combo, QString* error) {
    return llena(&ElementosRegimenFiscal, combo, error);
}

bool LlenaComboEstados(QComboBox* combo, QString* error) {
    return llena(&ElementosEstados, combo, error);
}

}  // namespace ModCat33
