// Probe a table, create it when missing, report what failed.
#include "schema/CreateIfMissing.h"

namespace schema {

void reportCreate(Upgrade& up, const CreateReport& report) {
    if (report.createText.isEmpty())
        up.dismiss();
    else if (report.described)
        up.checkDescribed(report.createText, report.createTitle);
    else
        up.check(report.createText, report.createTitle);
}

bool createIfMissing(Upgrade& up, const TableDef& table, const CreateReport& report) {
    bool exists = false;
    const auto present = up.table(table.name);
    if (!present) {
        // The probe's own box first; the failure then stays pending for the create report.
        const QString why = up.pendingDescription();
        if (!report.probeText.isEmpty()) {
            up.check(report.probeText, report.probeTitle);
            up.fail(why);
        }
    } else if (*present) {
        exists = true;
    } else {
        exists = up.run(createStatement(table));
    }
    reportCreate(up, report);
    return exists;
}

}  // namespace schema
