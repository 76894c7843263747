// The upgrade's first steps: line quantities, fiscal columns of invoices and notes, the
// cancellation columns of the electronic data, and customer and article columns.
#include "schema/UpgradeSteps.h"

namespace schema::steps {

namespace {

// This is the closing message of most steps here; the steps that probe first show their own
// connection text for a failed probe.
const QString kAlterTable = QStringLiteral("Ha ocurrio un Error al procesar el Alter Table");
// Shared by fiscalColumns and widerPaymentColumns, which walk the tables in this order.
const QStringList kInvoiceTables = {QStringLiteral("FACTURAS"), QStringLiteral("NOTASCRED"),
                                    QStringLiteral("NOTASCARGO"), QStringLiteral("NOTASDESC")};

void lineQuantities(Upgrade& up) {
    up.step([&] {
        const auto probe = up.column(QStringLiteral("DETFAC"), QStringLiteral("CANTIDAD"));
        // Checked straight after the probe, so a probe failure gets its own box and is cleared
        // before the closing check; the step still does not commit.
        up.check(QStringLiteral(
                     "Ha ocurrio un Error al procesar la conexion a DETFAC para el Alter Table"),
                 kTolvexFam);
        // decimal(12,4) itself passes this test: its alteration rebuilds nothing.
        if (probe && *probe &&
            ((**probe).is(QStringLiteral("int")) ||
             ((**probe).is(QStringLiteral("decimal")) && (**probe).Length == 9))) {
            // The first refused alteration stops the loop; since the step then does not commit,
            // the tables altered before it are rolled back and the next run retries all four.
            for (const char* table : {"DETFAC", "DETNCRED", "DETNDESC", "DETNCARGO"})
                if (!up.alterColumn(QLatin1String(table), QStringLiteral("CANTIDAD"),
                                    QStringLiteral("decimal(12,4)")))
                    break;
        }
        // Reports a refused alteration, the only failure that can still be pending by now.
        up.check(kAlterTable, kTolvexFam);
    });
}

void fiscalColumns(Upgrade& up) {
    const QString text = QStringLiteral(
        "Ha ocurrio un Error al procesar la conexion a FACTURAS para el Alter Table");
    up.step([&] {
        const auto probe = up.column(QStringLiteral("FACTURAS"), QStringLiteral("METODOPAGO"));
        up.check(text, kTolvexFam);
        // Nothing happens when FACTURAS already has METODOPAGO; the invoice tables are touched
        // only after SUCURSALES has received its REGIMEN column.
        if (columnMissing(probe) &&
            appendColumns(up, QStringLiteral("SUCURSALES"),
                          {{QStringLiteral("REGIMEN"), QStringLiteral("varchar(100)")}})) {
            // Four columns are added per table; the first table that refuses stops the loop and
            // undoes the step.
            for (const QString& table : kInvoiceTables)
                if (!appendColumns(
                        up, table,
                        {{QStringLiteral("METODOPAGO"), QStringLiteral("varchar(30)")},
                         {QStringLiteral("LUGAREXPEDICION"), QStringLiteral("varchar(200)")},
                         {QStringLiteral("REGIMEN"), QStringLiteral("varchar(100)")},
                         {QStringLiteral("NUMCTAPAG"), QStringLiteral("varchar(30)")}}))
                    break;
        }
        up.check(text, kTolvexFam);
    });
}

// The acknowledgement arrives as xml and the next step turns it into text; the code becomes
// the 25th column, which the positional insert of a document's electronic data relies on.
void cancellationColumns(Upgrade& up) {
    up.step([&] {
        const auto probe =
            up.column(QStringLiteral("DATOSELECTRONICA"), QStringLiteral("ACUSECANCELACION"));
        // There is no check here: a failure stays pending and appears in the next step's first
        // box, under its DATOSELECTRONICA connection text.
        if (columnMissing(probe))
            appendColumns(up, QStringLiteral("DATOSELECTRONICA"),
                          {{QStringLiteral("ACUSECANCELACION"), QStringLiteral("xml")},
                           {QStringLiteral("CODIGOCANCELACION"), QStringLiteral("varchar(20)")}});
    });
}

void acknowledgementAsText(Upgrade& up) {
    up.step([&] {
        const auto probe =
            up.column(QStringLiteral("DATOSELECTRONICA"), QStringLiteral("ACUSECANCELACION"));
        up.check(QStringLiteral("Ha ocurrio un Error al procesar la conexion a DATOSELECTRONICA "
                                "para el Alter Table"),
                 kTolvexFam);
        // Only an xml column is converted; once it is varchar(8000), a later run finds nothing to
        // do.
        if (probe && *probe && (**probe).is(QStringLiteral("xml")))
            up.alterColumn(QStringLiteral("DATOSELECTRONICA"), QStringLiteral("ACUSECANCELACION"),
                           QStringLiteral("varchar(8000)"));
        up.check(kAlterTable, kTolvexFac);
    });
}

void widerPaymentColumns(Upgrade& up) {
    up.step([&] {
        const auto probe = up.column(QStringLiteral("FACTURAS"), QStringLiteral("METODOPAGO"));
        // The METODOPAGO probe of FACTURAS decides for both columns of all four tables: METODOPAGO
        // goes to varchar(200) and NUMCTAPAG to varchar(100).
        if (columnNarrower(probe, QStringLiteral("varchar"), 100)) {
            for (const QString& table : kInvoiceTables)
                if (!up.alterColumn(table, QStringLiteral("METODOPAGO"),
                                    QStringLiteral("varchar(200)")) ||
                    !up.alterColumn(table, QStringLiteral("NUMCTAPAG"),
                                    QStringLiteral("varchar(100)")))
                    break;
        }
        up.check(kAlterTable, kTolvexFac);
    });
}

void customerPaymentColumns(Upgrade& up) {
    up.step([&] {
        const auto probe = up.column(QStringLiteral("CLIENTES"), QStringLiteral("METODOPAGO"));
        // Both columns are added together when METODOPAGO is missing from CLIENTES; NUMCTAPAG is
        // never probed.
        if (columnMissing(probe))
            appendColumns(
                up, QStringLiteral("CLIENTES"),
                {{QStringLiteral("METODOPAGO"), QStringLiteral("varchar(100)"), kEmptyText},
                 {QStringLiteral("NUMCTAPAG"), QStringLiteral("varchar(100)"), kEmptyText}});
        up.check(kAlterTable, kTolvexFac);
    });
}

void articleTaxColumns(Upgrade& up) {
    up.step([&] {
        const auto probe = up.column(QStringLiteral("ARTICULOS"), QStringLiteral("GRAVADO"));
        // GRAVADO alone decides; all four columns go in through one appendColumns call.
        if (columnMissing(probe))
            appendColumns(up, QStringLiteral("ARTICULOS"),
                          {{QStringLiteral("GRAVADO"), QStringLiteral("tinyint"), 0},
                           {QStringLiteral("PGRAVADO"), QStringLiteral("money"), 0},
                           {QStringLiteral("DESCRIPDESCUENTO"), QStringLiteral("varchar(50)"),
                            QStringLiteral("DESCUENTO")},
                           {QStringLiteral("PDESCUENTO"), QStringLiteral("money"), 0}});
        up.check(kAlterTable, kTolvexFac);
    });
}

}  // namespace

// Order matters within one run: acknowledgementAsText follows cancellationColumns, so an
// ACUSECANCELACION just added as xml becomes varchar(8000) at once. Likewise, widerPaymentColumns
// follows fiscalColumns, whose varchar(30) METODOPAGO it can then widen.
void invoiceColumns(Upgrade& up) {
    lineQuantities(up);
    fiscalColumns(up);
    cancellationColumns(up);
    acknowledgementAsText(up);
    widerPaymentColumns(up);
    customerPaymentColumns(up);
    articleTaxColumns(up);
}

}  // namespace schema::steps
