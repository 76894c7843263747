// The probe-create-report unit that most table steps repeat for each of their tables.
#pragma once

#include <QString>

#include "schema/BaseSchema.h"
#include "schema/Upgrade.h"

namespace schema {

// The boxes of one table. An empty text means that failure shows no box of its own.
struct CreateReport {
    QString probeText;  // the table probe could not be read
    QString probeTitle;
    QString createText;  // the probe or the CREATE failed
    QString createTitle;
    bool described = false;  // the failure's description and a blank follow createText
};

// Texts shared by many steps.
inline const QString kCreateFailed =
    QStringLiteral("Ha ocurrio un Error al procesar el Create Table");
inline const QString kFacvornProbeFailed =
    QStringLiteral("Ha ocurrio un Error al procesar la conexion a FACVORN para el Create Table");

// Creates `table` when no user table of that name exists, then shows the table's boxes. A
// probe that cannot be read leaves the table alone: its state is unknown. Whatever happens,
// nothing stays pending for the next table. True when the table exists afterwards.
bool createIfMissing(Upgrade& up, const TableDef& table, const CreateReport& report);

// Shows the create report of a failure that is pending, or forgets it when the report has no
// text for it.
void reportCreate(Upgrade& up, const CreateReport& report);

}  // namespace schema
