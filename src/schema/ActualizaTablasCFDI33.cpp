// The column groups of the CFDI 3.3 upgrade.
#include "schema/ActualizaTablasCFDI33.h"

#include <QStringList>

#include "schema/ColumnList.h"
#include "schema/Upgrade.h"

namespace schema {

namespace {

// One column appended by a group: the same name and type go to every table listed, and the type
// passes through columnDefinition before the ALTER, so a header addition listing kHeaders yields
// four ALTER statements.
struct Addition {
    QStringList tables;
    QString column;
    QString type;
};

// A unit of the upgrade that is decided by one probe. When the probed column is missing, every
// addition runs; when it is present, none do. For example, DATOSADUANALES is probed only on
// PATENTE, so a table that has PATENTE but lacks PARTIDA gets nothing.
struct Group {
    QString table;  // only the group's first table is probed
    QString column;
    std::vector<Addition> additions;
    QString update;    // run after the additions when not empty
    QString boxTable;  // empty: failures of the group show nothing
};

// The four document header tables, which carry the same header columns. A group probed on FACTURAS
// alone decides for all four of them.
const QStringList kHeaders = {"FACTURAS", "NOTASCRED", "NOTASDESC", "NOTASCARGO"};
// The line tables of those same four documents, in matching order. A group probed on DETFAC alone
// decides for all of them.
const QStringList kLines = {"DETFAC", "DETNCRED", "DETNDESC", "DETNCARGO"};

// The groups run in this order. SERIEDOC_SUSTITUCION gives two additions across four tables, eight
// ALTERs, while the temporary-table group gives two columns to each of two tables.
std::vector<Group> groups() {
    // clang-format off
    return {
        {"USUARIOS", "PIMPORTACAT", {{{"USUARIOS"}, "PIMPORTACAT", "INT"}}, {}, "USUARIOS"},
        {"ARTICULOS", "CLAVEPRODSERV", {{{"ARTICULOS"}, "CLAVEPRODSERV", "VARCHAR(200)"}}, {},
         "ARTICULOS"},
        {"ARTICULOS", "CLAVEUNIDAD", {{{"ARTICULOS"}, "CLAVEUNIDAD", "VARCHAR(200)"}}, {},
         "ARTICULOS"},
        {"FACTURAS", "FORMAPAGO", {{kHeaders, "FORMAPAGO", "VARCHAR(200)"}}, {}, {}},
        {"FACTURAS", "TIPODECOMPROBANTE", {{kHeaders, "TIPODECOMPROBANTE", "VARCHAR(50)"}}, {}, {}},
        {"FACTURAS", "CONFIRMACION", {{kHeaders, "CONFIRMACION", "VARCHAR(100)"}}, {}, {}},
        {"FACTURAS", "COMP_RELACIONADOS", {{kHeaders, "COMP_RELACIONADOS", "INT"}}, {}, {}},
        {"FACTURAS", "RESIDENCIAFISCAL", {{kHeaders, "RESIDENCIAFISCAL", "VARCHAR(100)"}}, {}, {}},
        {"FACTURAS", "NUMREGIDTRIB", {{kHeaders, "NUMREGIDTRIB", "VARCHAR(50)"}}, {}, {}},
        {"FACTURAS", "USOCFDI", {{kHeaders, "USOCFDI", "VARCHAR(500)"}}, {}, {}},
        {"DETFAC", "CLAVEPRODSERV", {{kLines, "CLAVEPRODSERV", "VARCHAR(200)"}}, {}, {}},
        {"DETFAC", "CLAVEUNIDAD", {{kLines, "CLAVEUNIDAD", "VARCHAR(200)"}}, {}, {}},
        {"DETFAC", "CONTROL", {{kLines, "CONTROL", "INT"}}, {}, {}},
        {"DATOSADUANALES", "PATENTE",
         {{{"DATOSADUANALES"}, "PATENTE", "VARCHAR(200)"},
          {{"DATOSADUANALES"}, "CONTROL", "INT"},
          {{"DATOSADUANALES"}, "PARTIDA", "INT"},
          {{"DATOSADUANALES"}, "NOPEDIMENTOCONCATENADO", "VARCHAR(200)"}}, {}, {}},
        {"DETFAC", "CLAVEPREDIAL", {{kLines, "CLAVEPREDIAL", "VARCHAR(200)"}}, {}, {}},
        {"FACTURAS", "TOTALIMPUESTOSTRASLADADOS",
         {{kHeaders, "TOTALIMPUESTOSTRASLADADOS", "DECIMAL(19,6)"}}, {}, {}},
        {"FACTURAS", "TOTALIMPUESTOSRETENIDOS",
         {{kHeaders, "TOTALIMPUESTOSRETENIDOS", "DECIMAL(19,6)"}}, {}, {}},
        {"SUCURSALES", "SERIEPAGO", {{{"SUCURSALES"}, "SERIEPAGO", "VARCHAR(10)"}}, {}, {}},
        {"TEMP_IMPUESTOS", "FOLIO_Temp",
         {{{"TEMP_IMPUESTOS", "TEMP_DATOSADUANALES"}, "FOLIO_Temp", "int"},
          {{"TEMP_IMPUESTOS", "TEMP_DATOSADUANALES"}, "QUIEN", "varchar(20)"}}, {}, {}},
        {"FACTURAS", "SERIEDOC_SUSTITUCION",
         {{kHeaders, "SERIEDOC_SUSTITUCION", "VARCHAR(10)"},
          {kHeaders, "FOLIODOC_SUSTITUCION", "VARCHAR(10)"}}, {}, {}},
        // Payments that existed before become payment 1 with control number 1.
        {"RECEPCION_PAGOS", "CONTROL_RP",
         {{{"RECEPCION_PAGOS"}, "PARTIDA", "INT"}, {{"RECEPCION_PAGOS"}, "CONTROL_RP", "INT"}},
         "UPDATE RECEPCION_PAGOS SET PARTIDA=1,CONTROL_RP=1 "
         "WHERE PARTIDA IS NULL AND CONTROL_RP IS NULL",
         "RECEPCION_PAGOS"},
        {"PAGOS_DETDR", "CONTROL_RP", {{{"PAGOS_DETDR"}, "CONTROL_RP", "INT"}},
         "UPDATE PAGOS_DETDR SET CONTROL_RP=1 WHERE CONTROL_RP IS NULL", "PAGOS_DETDR"},
    };
    // clang-format on
}

}  // namespace

void ActualizaTablasCFDI33(platform::db::Connection& db) {
    Upgrade up(db);
    for (const Group& g : groups()) {
        // A probe that cannot be read leaves the group alone; its state is unknown.
        const auto probe = up.column(g.table, g.column);
        // Runs only when the probe was read and reported the column absent, so a rerun on an
        // upgraded database alters nothing.
        if (probe && !*probe) {
            for (const Addition& a : g.additions)
                for (const QString& table : a.tables)
                    up.addColumn(table, a.column, columnDefinition(a.type));
            // Runs only after its additions, so it fills the new columns once. Existing
            // RECEPCION_PAGOS rows with both columns NULL become PARTIDA 1 and CONTROL_RP 1, and
            // later runs skip the group.
            if (!g.update.isEmpty()) up.run(g.update);
        }
        // Every group ends by either dropping or showing what its statements left in up, so the
        // next group starts without it and its box names only its own table.
        if (g.boxTable.isEmpty())
            up.dismiss();
        else
            up.check(
                QStringLiteral("Ha ocurrio un Error al procesar el Alter Table para ") + g.boxTable,
                QStringLiteral("TOLVEXCFDI"));
    }
}

}  // namespace schema
