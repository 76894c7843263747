// The base schema that every new database receives: its tables as data, in creation order.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace schema {

// The master database, which lists the companies and is the principal company's database.
inline const QString kMasterDatabase = QStringLiteral("CFDIKESTA");

enum class Scope { EveryDatabase, MasterOnly };

// One column with its SQL Server type, so that the catalogue probes read type and width back.
struct ColumnDef {
    ColumnDef() = default;
    ColumnDef(QString n, QString t, bool required = false, bool isIdentity = false)
        : name(std::move(n)), type(std::move(t)), notNull(required), identity(isIdentity) {}
    QString name;
    QString type;  // "varchar(30)", "money", "decimal(12,4)", ...
    bool notNull = false;
    bool identity = false;  // int identity(1,1): becomes the table's autoincrement key
};

struct TableDef {
    TableDef() = default;
    TableDef(QString n, std::vector<ColumnDef> c, QString keyName = {}, QStringList key = {})
        : name(std::move(n)),
          columns(std::move(c)),
          primaryKeyName(std::move(keyName)),
          primaryKey(std::move(key)) {}
    QString name;
    std::vector<ColumnDef> columns;
    QString primaryKeyName;  // empty: no key besides an identity
    QStringList primaryKey;
    Scope scope = Scope::EveryDatabase;
};

// The tables of the base schema in the order they are created.
const std::vector<TableDef>& baseSchemaTables();
// One table of the base schema by name (case-blind); nullptr when it is not one.
const TableDef* baseSchemaTable(const QString& name);
// The CREATE TABLE statement of a table: text columns compare case-blind, as on SQL Server.
QString createStatement(const TableDef& table);

// The default user is seeded right after this table is created.
inline const QString kDefaultUserAfter = QStringLiteral("CLIENTES");

}  // namespace schema
