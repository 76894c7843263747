// The shape of an RFC as the employee editor accepts it.
#pragma once

#include <QString>

namespace catalogs {

// True when `texto`, taken exactly as it is (no trimming, capitals only), has the shape of an
// RFC: 12 characters (3 letters, 6 digits, 3 letters or digits) or 13 (4 letters, 6 digits,
// 3 letters or digits). Letters are A-Z, Ñ and &.
bool FormaRFCValida(const QString& texto);

}  // namespace catalogs
