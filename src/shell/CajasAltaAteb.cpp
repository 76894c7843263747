// The texts of the connection dialog's boxes, as the connection set-up reads and fills them.
#include "shell/CajasAltaAteb.h"

namespace shell {

QString ComponeCalle(const QString& calle, const QString& numExterior, const QString& numInterior) {
    const bool exterior = !numExterior.trimmed().isEmpty();
    const bool interior = !numInterior.trimmed().isEmpty();
    if (exterior && interior)
        return calle + QStringLiteral(" Num. Ext. ") + numExterior + QStringLiteral(" Num. Int.") +
               numInterior;
    if (exterior) return calle + QStringLiteral(" Num. Ext.") + numExterior;
    if (interior) return calle + QStringLiteral(" Num. Int.") + numInterior;
    return calle;
}

Domicilio DomicilioDeCajas(const CajasAltaAteb& c) {
    return {c.txtDireccion, c.txtColonia, c.txtCiudad,       c.txtDelegacion,
            c.txtEstado,    c.txtPais,    c.txtCodigoPostal, c.txtEmail};
}

}  // namespace shell
