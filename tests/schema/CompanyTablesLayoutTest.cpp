// After the load of a new company database every table of the schema steps has its columns in
// order with their declared types, and the columns appended to base tables end those tables.
#include <gtest/gtest.h>

#include "CompanyLoadDatabase.h"
#include "CompanyTableLayouts.h"

namespace {

// A declared type as SQL Server would write it: no blanks, lower case, varchar(max) for the
// -1 SQLite keeps, int for the identity counter.
QString normalType(QString type) {
    // Lower-casing and dropping every blank makes "VARCHAR (200)" read "varchar(200)", so spacing
    // and case never cause a mismatch.
    type = type.toLower().remove(QLatin1Char(' '));
    type.replace(QStringLiteral("(-1)"), QStringLiteral("(max)"));
    // Only the exact type "integer" becomes "int"; any other type, "int" itself included, passes
    // through unchanged.
    return type == QLatin1String("integer") ? QStringLiteral("int") : type;
}

// Splits a "NAME type, NAME type" list on ", ", which leaves "decimal(19,6)" whole because its
// comma has no blank after it.
QStringList expected(const char* columns) {
    QStringList items;
    for (const QString& item : QString::fromLatin1(columns).split(QStringLiteral(", "))) {
        const int space = item.indexOf(QLatin1Char(' '));
        // The name ends at the first blank, so "CONTROL int" gives the name "CONTROL" and the
        // normalised type "int".
        items << item.left(space) + QLatin1Char(' ') + normalType(item.mid(space + 1));
    }
    return items;
}

// Columns that the steps append to tables of the base schema, as the tables end.
const loadtest::TableLayout kAppended[] = {
    {"FACTURAS",
     "FORMAPAGO varchar(200), TIPODECOMPROBANTE varchar(50), CONFIRMACION varchar(100), "
     "COMP_RELACIONADOS int, "
     "RESIDENCIAFISCAL varchar(100), NUMREGIDTRIB varchar(50), USOCFDI varchar(500), "
     "TOTALIMPUESTOSTRASLADADOS decimal(19,6), TOTALIMPUESTOSRETENIDOS decimal(19,6), "
     "SERIEDOC_SUSTITUCION varchar(10), FOLIODOC_SUSTITUCION varchar(10), ADDENDA varchar(20), "
     "COMPLEMENTO varchar(20)"},
    {"NOTASCARGO",
     "USOCFDI varchar(500), TOTALIMPUESTOSTRASLADADOS decimal(19,6), "
     "TOTALIMPUESTOSRETENIDOS decimal(19,6), SERIEDOC_SUSTITUCION varchar(10), "
     "FOLIODOC_SUSTITUCION varchar(10), ADDENDA varchar(20), COMPLEMENTO varchar(20)"},
    {"DETFAC",
     "CLAVEPRODSERV varchar(200), CLAVEUNIDAD varchar(200), CONTROL int, CLAVEPREDIAL "
     "varchar(200)"},
    {"DETNCARGO",
     "CLAVEPRODSERV varchar(200), CLAVEUNIDAD varchar(200), CONTROL int, CLAVEPREDIAL "
     "varchar(200)"},
    {"ARTICULOS", "CLAVEPRODSERV varchar(200), CLAVEUNIDAD varchar(200)"},
    {"DATOSADUANALES",
     "PATENTE varchar(200), CONTROL int, PARTIDA int, NOPEDIMENTOCONCATENADO varchar(200)"},
    {"SUCURSALES", "SERIEPAGO varchar(10)"},
    {"VARSIS", "REFERENCIA varchar(50), Denominacion varchar(300), FacAtrAdquirente varchar(10)"},
    {"CLAFIEL", "TIPO_DOCUMENTO varchar(20), SUCURSAL varchar(20), CERTIFICADO varchar(20)"},
    {"NOMINAS",
     "VersionCFDI varchar(20), RegimenFiscalReceptor varchar(20), Exportacion varchar(20)"},
    {"DETNOMINA", "ObjetoImp varchar(20)"},
};

class CompanyTablesLayoutTest : public loadtest::CompanyLoadDatabase {
protected:
    // Lists the table's columns in their stored order, in the same "name type" form that
    // expected() builds, so the two lists compare line by line.
    QStringList actual(const QString& table) {
        QStringList columns;
        for (const auto& c : db.columns(table))
            columns << c.name + QLatin1Char(' ') + normalType(c.declaredType);
        return columns;
    }
};

TEST_F(CompanyTablesLayoutTest, EveryTableHasItsColumnsInOrderWithTheirTypes) {
    loadQuietly();
    for (const auto& layout : loadtest::kTableLayouts) {
        SCOPED_TRACE(layout.table);
        // Joining with newlines makes a failure show one differing column per line, and
        // SCOPED_TRACE names the table it belongs to.
        EXPECT_EQ(actual(layout.table).join('\n').toStdString(),
                  expected(layout.columns).join('\n').toStdString());
    }
}

TEST_F(CompanyTablesLayoutTest, AppendedColumnsEndTheBaseTables) {
    loadQuietly();
    for (const auto& tail : kAppended) {
        SCOPED_TRACE(tail.table);
        const QStringList wanted = expected(tail.columns);
        const QStringList columns = actual(tail.table);
        // Only the last wanted.size() columns are compared: for DETFAC, the final 4 must be
        // CLAVEPRODSERV through CLAVEPREDIAL, and any base columns before them are ignored.
        EXPECT_EQ(columns.mid(columns.size() - wanted.size()).join('\n').toStdString(),
                  wanted.join('\n').toStdString());
    }
}

TEST_F(CompanyTablesLayoutTest, IdentityColumnsNumberFromOne) {
    loadQuietly();
    for (const auto& [table, column] :
         {std::pair{"TRABAJADORES", "NOMBRE"}, std::pair{"TOLVEX_CONSUMOTIMBRADO", "RFC"}}) {
        SCOPED_TRACE(table);
        // Each insert leaves ID unset, so the identity column supplies it; on a freshly loaded
        // database the two rows must receive 1 and then 2.
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('A')").arg(table, column));
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('B')").arg(table, column));
        EXPECT_EQ(rows(QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(table)),
                  (QStringList{"1", "2"}));
    }
}

}  // namespace
