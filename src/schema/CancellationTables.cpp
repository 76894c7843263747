// The cancellation tables' columns.
#include "schema/CancellationTables.h"

#include "schema/ColumnList.h"

namespace schema {

// The definition is built on the first call only; every call returns a reference to that same
// object.
const TableDef& cancelacionTable() {
    static const TableDef t = tableOf(
        "CANCELACION",
        "Sucursal varchar(20), Serie varchar(20), Folio int, Partida int, UUID varchar(100), "
        "RFCReceptor varchar(15), Motivo varchar(200), UUIDSustituye varchar(100), Total "
        "decimal(18,2), "
        "CodigoCancelacion varchar(50), AcuseCancelacion varchar(8000), Que varchar(2), Quien "
        "varchar(20), "
        "Cuando datetime, Donde varchar(20)");
    return t;
}

const std::vector<TableDef>& cancellationQueryTables() {
    // PPENDIENTES and ARECHAZO both use this one string, so their four columns are identical.
    static const QString answers = QStringLiteral(
        "UUID varchar(100), RESPUESTA varchar(15), STATUS varchar(100), FECHA datetime");
    static const std::vector<TableDef> tables = {
        tableOf("PPENDIENTES", answers),
        tableOf("ARECHAZO", answers),
        tableOf("CRELACIONADO",
                "RELACIONADOS int, UUID varchar(100), UUIDREL varchar(100), RFCEMISOR varchar(20), "
                "STATUS varchar(100), TIPORELACIONADO varchar(20), FECHA datetime"),
    };
    return tables;
}

// Searches the list in order and ignores case, so "ppendientes" finds PPENDIENTES. The pointer
// returned points into the function-local static vector, so it stays valid after the call.
const TableDef* cancellationQueryTable(const QString& name) {
    for (const TableDef& t : cancellationQueryTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

}  // namespace schema
