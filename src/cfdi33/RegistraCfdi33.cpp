// The CFDI 3.3 hooks, filled with this subsystem's writers.
#include "cfdi33/RegistraCfdi33.h"

#include "cfdi33/GanchosCfdi33.h"
#include "cfdi33/GeneraXMLTimbrado33.h"

namespace cfdi33 {

void RegistraCfdi33() {
    // The certificates lie in the program folder, which is the connection's data folder.
    ganchos().GeneraXMLTimbrado33 = [](platform::db::Connection& db, const QString& serie,
                                       long long folio, const QString& archivo, QString* error) {
        const auto escrito = GeneraXMLTimbrado33(db, db.dataFolder(), serie, folio, archivo);
        if (error) *error = escrito.mensaje;
        return escrito.ok;
    };
}

}  // namespace cfdi33
