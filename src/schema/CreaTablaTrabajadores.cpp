// Creation of the employee table.
#include "schema/CreaTablaTrabajadores.h"

#include "schema/ColumnList.h"
#include "schema/CreateIfMissing.h"

namespace schema {

// Returns one shared layout for the step and for any reader of the column order.
const TableDef& trabajadoresTable() {
    // This function-local static is built once, on the first call. C++ makes that first build
    // thread-safe. The list holds 40 columns, from ID to PORCENTAJETIEMPO. ID is an identity
    // column, so the server fills it. The date fields (FECHAPAGO, FECHAINICIALPAGO,
    // FECHAFINALPAGO, FECHAINICIORELLABORAL) are stored as varchar(50).
    static const TableDef t = tableOf(
        "TRABAJADORES",
        "ID int IDENTITY, NOMBRE varchar(200), RFC varchar(15), DIRECCION varchar(200), "
        "COLONIA varchar(200), CIUDAD varchar(200), DELEGACION varchar(100), CP varchar(50), "
        "ESTADO varchar(100), PAIS varchar(150), PLAZO int, CORREO varchar(500), "
        "OBSERVACIONES varchar(500), REGISTROPATRONAL varchar(21), NUMEMPLEADO varchar(16), "
        "CURP varchar(100), TIPOREGIMEN varchar(50), NUMSEGURIDADSOCIAL varchar(16), "
        "FECHAPAGO varchar(50), FECHAINICIALPAGO varchar(50), FECHAFINALPAGO varchar(50), "
        "NUMDIASPAGADOS money, DEPARTAMENTO varchar(100), CLABE varchar(100), BANCO varchar(50), "
        "FECHAINICIORELLABORAL varchar(50), ANTIGUEDAD varchar(50), PUESTO varchar(100), "
        "TIPOCONTRATO varchar(100), TIPOJORNADA varchar(100), PERIODICIDADPAGO varchar(100), "
        "SALARIOBASECOTAPOR money, RIESGOPUESTO varchar(50), SALARIODIARIOINTEGRADO money, "
        "METODOPAGO varchar(500), NUMCTAPAG varchar(500), SINDICALIZADO varchar(2), "
        "CLAVEENTFED varchar(3), RFCLABORA varchar(13), PORCENTAJETIEMPO decimal(7,2)");
    // The reference points at the static, so it stays valid for the rest of the program.
    return t;
}

void CreaTablaTrabajadores(platform::db::Connection& db) {
    Upgrade up(db);
    // A failed probe shows the shared FACVORN text and a failed CREATE shows the shared create
    // text. Both boxes are titled TOLVEXFACF.
    createIfMissing(up, trabajadoresTable(),
                    {kFacvornProbeFailed, "TOLVEXFACF", kCreateFailed, "TOLVEXFACF"});
}

}  // namespace schema
