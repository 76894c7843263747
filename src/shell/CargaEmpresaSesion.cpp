// The chosen company's registry row, loaded when the main window opens.
#include "shell/CargaEmpresaSesion.h"

#include "schema/BaseSchema.h"
#include "shell/Lector.h"
#include "shell/Session.h"

namespace shell {

bool CargaEmpresaSesion() {
    Session& s = session();
    Lector maestra(schema::kMasterDatabase);
    if (!maestra.ok()) return false;
    // By rowid, the earliest registered row wins when several share the name.
    platform::db::Cursor c = maestra.cn().query(
        QStringLiteral("SELECT CONTRIBUYENTE, RFC FROM EMPRESAS WHERE CONTRIBUYENTE = ? AND "
                       "DBASE <> ? ORDER BY rowid LIMIT 1"),
        {s.sNombreEmpresa, schema::kMasterDatabase});
    // A failed query and a missing row both return before anything is written, so the session
    // keeps its values.
    if (!c.ok() || !c.next()) return false;
    s.sRFCRegistrado = c.text("RFC");
    s.sNombreEmpresa = c.text("CONTRIBUYENTE");
    s.sAplicacion = QStringLiteral("VELSARIO");
    return true;
}

}  // namespace shell
