// The catalogue keys of payroll 1.2: two-digit contract regimes, deduction types 022 and 023,
// perception types 044 to 049 and two-digit text keys of the incapacity types.
#include "schema/UpgradeSteps.h"

namespace schema::steps {

namespace {

// The description that the checks of the contract-regime and incapacity steps pass with their
// failures.
const QString kUpdates = QStringLiteral("Ha ocurrio un Error al procesar los updates: ");

// A seeded row that a step finds by the identity it took, and what it becomes. The row is
// changed only while it still holds the key and text it was seeded with.
struct SeededRow {
    // The row's identity, which together with the seeded key and text picks out the one row to
    // change.
    int id;
    seeds::KeyText was;
    seeds::KeyText becomes;
};

// Runs one UPDATE per row in list order and returns false at the first statement that fails,
// leaving the later rows as they were. A row that no longer matches its ID, key and text is simply
// not touched by its UPDATE.
bool rekey(Upgrade& up, const QString& table, const QString& textColumn,
           const std::vector<SeededRow>& rows) {
    for (const SeededRow& row : rows)
        if (!up.run(QStringLiteral("UPDATE %1 SET CLAVE = ?, %2 = ? WHERE ID = ? AND CLAVE = ? "
                                   "AND %2 = ?")
                        .arg(table, textColumn),
                    {QString::fromUtf8(row.becomes.key), QString::fromUtf8(row.becomes.text),
                     row.id, QString::fromUtf8(row.was.key), QString::fromUtf8(row.was.text)}))
            return false;
    return true;
}

// The re-seeded regimes took the IDs 5 to 13 after the four of the first seed.
void contractRegimeKeys(Upgrade& up) {
    up.step([&] {
        // The step runs only while exactly one regime still has the unpadded key '2'. Once the
        // rows are rekeyed to '02' the count is 0, so a rerun changes nothing; a failed count also
        // skips the changes.
        const auto count = up.count(
            QStringLiteral("SELECT COUNT(*) TIPOP FROM REGIMENDECONTRATACION WHERE CLAVE='2'"));
        if (count && *count == QLatin1String("1")) {
            static const seeds::KeyText becomes[] = {
                {"02", "Sueldos"},
                {"03", "Jubilados"},
                {"04", "Pensionados"},
                {"05", "Asimilados Miembros Sociedades Cooperativas Produccion"},
                {"06", "Asimilados Integrantes Sociedades Asociaciones Civiles"},
                {"07", "Asimilados Miembros consejos"},
                {"08", "Asimilados comisionistas"},
                {"09", "Asimilados Honorarios"},
                {"10", "Asimilados acciones"},
            };
            const auto& reseeded = seeds::contractRegimes();
            std::vector<SeededRow> rows;
            // Pairs the i-th re-seeded row with ID 5 + i and becomes[i]: i = 0 gives ID 5, which
            // becomes '02' Sueldos, and i = 8 gives ID 13, which becomes '10'. The two lists must
            // keep the same order and length.
            for (size_t i = 0; i < reseeded.size(); ++i)
                rows.push_back({int(5 + i), reseeded[i], becomes[i]});
            // Keys 11 and 99 are added only after every rekey succeeded, and each only when no row
            // holds it yet.
            if (rekey(up, QStringLiteral("REGIMENDECONTRATACION"), QStringLiteral("DESCRIPCION"),
                      rows))
                insertMissingKeyTexts(up, QStringLiteral("REGIMENDECONTRATACION"),
                                      {{"11", "Asimilados otros"}, {"99", "Otro Regimen"}});
        }
        // The check runs whether or not the guard matched.
        up.checkDescribed(kUpdates, kVelsario);
    });
}

void deductionTypes22And23(Upgrade& up) {
    up.step([&] {
        const auto found = up.rows(QStringLiteral("SELECT * FROM TIPODEDUCCION WHERE CLAVE='022'"));
        // Only when no deduction type has key '022'; a failed query skips the insert, and 023 goes
        // in only if it is missing too.
        if (found && !*found)
            insertMissingTypes(up, QStringLiteral("TIPODEDUCCION"), QStringLiteral("CLAVE"),
                               {{"022", "Impuestos Locales"}, {"023", "Aportaciones voluntarias"}});
        up.checkDescribed(QStringLiteral("Ha ocurrio un Error al procesar las inserciones: "),
                          kVelsario);
    });
}

// The keys 007, 008, 016, 017 and 018 left the SAT's catalogue; the seed gave them the IDs
// that equal their numbers.
void perceptionTypes44To49(Upgrade& up) {
    up.step([&] {
        const auto found =
            up.rows(QStringLiteral("SELECT * FROM TIPOPERCEPCION WHERE CLAVE='044'"));
        if (found && !*found) {
            const auto& seeded = seeds::perceptionTypes();
            bool ok = true;
            for (int id : {7, 8, 16, 17, 18}) {
                // The seed list is zero-based while the IDs start at 1, so ID 7 reads seeded[6].
                const seeds::KeyText& was = seeded[size_t(id - 1)];
                ok = up.run(QStringLiteral("DELETE FROM TIPOPERCEPCION WHERE ID = ? AND CLAVE = ? "
                                           "AND CONCEPTO = ?"),
                            {id, QString::fromUtf8(was.key), QString::fromUtf8(was.text)});
                // At the first failed delete ok stays false, so no new types are inserted.
                if (!ok) break;
            }
            if (ok)
                insertMissingTypes(
                    up, QStringLiteral("TIPOPERCEPCION"), QStringLiteral("CLAVE"),
                    {{"044", "Jubilaciones, pensiones o haberes de retiro en parcialidades"},
                     {"045", "Ingresos en acciones o títulos valor que representan bienes"},
                     {"046", "Ingresos asimilados a salarios"},
                     {"047", "Alimentación"},
                     {"048", "Habitación"},
                     {"049", "Premios por asistencia"}});
        }
        up.checkDescribed(QStringLiteral("Ha ocurrio un Error al procesar las modificaciones: "),
                          kVelsario);
    });
}

// The key becomes text first, so that "01" is kept as written.
void incapacityKeys(Upgrade& up) {
    up.step([&] {
        const auto count =
            up.count(QStringLiteral("SELECT COUNT(*) TIPOP FROM TIPOINCAPACIDAD WHERE CLAVE='1'"));
        // The guard needs exactly one incapacity with key '1' and a successful change of CLAVE to
        // varchar(100); if the alter fails, nothing is rekeyed.
        if (count && *count == QLatin1String("1") &&
            up.alterColumn(QStringLiteral("TIPOINCAPACIDAD"), QStringLiteral("CLAVE"),
                           QStringLiteral("varchar(100)"), true)) {
            const std::vector<SeededRow> rows = {
                {1, {"1", "Riesgo de trabajo"}, {"01", "Riesgo de trabajo"}},
                {2, {"2", "Enfermedad en general"}, {"02", "Enfermedad en general"}},
                {3, {"3", "Maternidad"}, {"03", "Maternidad"}},
            };
            // Its result is not used; the check below runs either way.
            rekey(up, QStringLiteral("TIPOINCAPACIDAD"), QStringLiteral("DESCRIPCION"), rows);
        }
        up.checkDescribed(kUpdates, kVelsario);
    });
}

}  // namespace

void payroll12Keys(Upgrade& up) {
    // This group's first check is the one that the unchecked column steps of payroll12Tables wait
    // for.
    contractRegimeKeys(up);
    deductionTypes22And23(up);
    perceptionTypes44To49(up);
    incapacityKeys(up);
}

}  // namespace schema::steps
