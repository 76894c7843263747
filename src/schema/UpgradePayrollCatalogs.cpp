// The re-seed of the contract regimes, the worker payment columns and the correction of
// three perception keys.
#include "schema/UpgradeSteps.h"

namespace schema::steps {

namespace {

const QString kCreateTable = QStringLiteral("Ha ocurrio un Error al procesar el Create Table: ");
const QString kRegimes = QStringLiteral("REGIMENDECONTRATACION");

// The single regime "Asimilados a salarios" of the first seed is divided into six.
void contractRegimeReseed(Upgrade& up) {
    up.step([&] {
        const auto count = up.count(
            QStringLiteral("SELECT COUNT(*) TIPOP FROM REGIMENDECONTRATACION WHERE CLAVE='1' AND "
                           "DESCRIPCION='Asimilados a salarios'"));
        if (count && *count == QLatin1String("1")) {
            // Only the first seed's rows go: the rows an operator added stay. The identity
            // goes on counting, so the new rows follow the first seed's IDs.
            bool ok = true;
            for (const auto& row : seeds::firstContractRegimes()) {
                ok = up.run(
                    QStringLiteral(
                        "DELETE FROM REGIMENDECONTRATACION WHERE CLAVE = ? AND DESCRIPCION = ?"),
                    {QString::fromUtf8(row.key), QString::fromUtf8(row.text)});
                if (!ok) break;
            }
            if (ok) insertMissingKeyTexts(up, kRegimes, seeds::contractRegimes());
        }
        up.checkDescribed(kCreateTable, kVelsario);
    });
}

void workerPaymentColumns(Upgrade& up) {
    up.step([&] {
        const auto probe = up.column(QStringLiteral("TRABAJADORES"), QStringLiteral("METODOPAGO"));
        if (columnMissing(probe))
            appendColumns(
                up, QStringLiteral("TRABAJADORES"),
                {{QStringLiteral("METODOPAGO"), QStringLiteral("varchar(500)"), kEmptyText},
                 {QStringLiteral("NUMCTAPAG"), QStringLiteral("varchar(500)"), kEmptyText}});
        up.check(QStringLiteral("Ha Ocurrio un Error al Procesar el alter table "), kVelsario);
    });
}

// An older catalogue gave "Otros ingresos por salarios" the key 037; the three texts move
// to the keys that the seed gives them.
void perceptionKeyCorrection(Upgrade& up) {
    up.step([&] {
        const auto count = up.count(
            QStringLiteral("SELECT COUNT(*) TIPOP FROM TIPOPERCEPCION WHERE TIPO='037' AND "
                           "CONCEPTO='Otros ingresos por salarios'"));
        if (count && *count == QLatin1String("1")) {
            static const seeds::KeyText moves[] = {
                {"038", "Otros ingresos por salarios"},
                {"039", "Jubilaciones, pensiones o haberes de retiro"},
                {"032", "Vales de ropa"},
            };
            for (const auto& move : moves) {
                const QString key = QString::fromUtf8(move.key);
                if (!up.run(QStringLiteral(
                                "UPDATE TIPOPERCEPCION SET TIPO = ?, CLAVE = ? WHERE CONCEPTO = ?"),
                            {key, key, QString::fromUtf8(move.text)}))
                    break;
            }
        }
        up.checkDescribed(kCreateTable, kVelsario);
    });
}

}  // namespace

void payrollCatalogs(Upgrade& up) {
    contractRegimeReseed(up);
    workerPaymentColumns(up);
    perceptionKeyCorrection(up);
}

}  // namespace schema::steps
