// A checked-in Excel 97-2003 payroll workbook (fixtures/nomina_xls.py writes it) stages exactly
// as its .xlsx twin written here with the same cells.
#include "ImportacionPrueba.h"

namespace importprueba {
namespace {

class LibroXlsTest : public ImportacionPrueba {
protected:
    // Both staging tables whole and the run report, after importing `ruta`.
    QStringList importaYLee(const QString& ruta) {
        test::ScriptedPrompt p;
        importa(ruta);
        EXPECT_TRUE(p.messages().isEmpty()) << p.messages().join('\n').toStdString();
        // The fixed ordering (FOLIO, then rowid) and the report appended last let two imports be
        // compared entry by entry.
        QStringList r = filas("SELECT * FROM IMPNOMIEXPORTA ORDER BY FOLIO");
        r << filas("SELECT * FROM IMPNOMIEXPORTA2 ORDER BY rowid");
        r << corrida.Mensaje;
        return r;
    }
};

TEST_F(LibroXlsTest, StagesTheSameAsItsXlsxTwin) {
    // IMPORT_FIXTURES_DIR is a compile-time string, joined to the file name by literal
    // concatenation.
    const QString xls = QStringLiteral(IMPORT_FIXTURES_DIR "/nomina.xls");
    ASSERT_TRUE(QFile::exists(xls)) << xls.toStdString();
    // These cells are the same ones the checked-in .xls holds, so both workbooks carry identical
    // content.
    Fila uno;
    uno["NOMBRE"] = T("María Pérez, (Sra.)");
    uno["ESTADO"] = T("CMX");
    uno["RFC"] = T("PEMA800101AB1");
    uno["TOTAL"] = N(9500.5);
    uno["SUBTOTAL"] = N(10000);
    uno["TIPODENOMINA"] = T("Ordinaria");
    uno["FORMAPAGO"] = T("99");
    uno["LUGAREXPEDICION"] = T("06600");
    uno["REGIMEN"] = T("601");
    uno["USOCFDI"] = T("CN01");
    uno["NUMEMPLEADO"] = N(25);
    uno["CURP"] = T("PEMA800101MDFRRR09");
    uno["TIPOREGIMEN"] = T("02");
    uno["FECHAPAGO"] = Cell::ofDate(QDate(2024, 3, 15));
    uno["FECHAINICIALPAGO"] = T("1/3/2024");
    uno["FECHAFINALPAGO"] = Cell::ofDate(QDate(2024, 3, 15));
    uno["NUMDIASPAGADOS"] = N(15);
    uno["CLABE"] = T("012180001234567897");
    uno["BANCO"] = N(2);
    uno["FECHAINICIORELLABORAL"] = Cell::ofDate(QDate(2023, 3, 17));
    uno["TIPOCONTRATO"] = T("01");
    uno["TIPOJORNADA"] = T("01");
    uno["PERIODICIDADPAGO"] = T("04");
    uno["SALARIOBASECOTAPOR"] = N(333.333);
    uno["RIESGOPUESTO"] = N(1);
    uno["ENTIDADFEDERATIVA"] = T("CMX");
    uno["DIASHE"] = N(2);
    uno["H2TOT"] = N(150.25);
    uno["BANDERA"] = N(1);
    // BANDERA 0 on this row, against 1 on the others.
    Fila apagado;
    apagado["NOMBRE"] = T("Apagado");
    apagado["BANDERA"] = N(0);
    // The CURP has 19 characters, FECHAPAGO is text rather than a date cell, and BANDERA is the
    // text "1".
    Fila incompleto;
    incompleto["RFC"] = T("SINC800101AA1");
    incompleto["CURP"] = T("PEMA800101MDFRRR091");
    incompleto["FECHAPAGO"] = T("15/03/2024");
    incompleto["BANDERA"] = T("1");
    Fila montos;
    montos["RFC"] = T("PEMA800101AB1");
    montos["P001G"] = N(10000);
    montos["D002"] = N(499.5);
    montos["D023"] = T("12.25");
    montos["OP002"] = N(0.01);
    montos["BANDERA"] = N(1);
    // This row has an amount and a flag but no RFC.
    Fila sinRfc;
    sinRfc["P001G"] = N(1);
    sinRfc["BANDERA"] = N(1);

    // The .xlsx is imported first and the .xls second. Each call restarts the run through importa.
    const QStringList deXlsx = importaYLee(libro({uno, apagado, incompleto}, {montos, sinRfc}));
    const QStringList deXls = importaYLee(xls);
    // Five entries: the staged rows of both tables, with the run report last.
    ASSERT_EQ(deXlsx.size(), 5);
    EXPECT_EQ(deXls, deXlsx);
    // The comma and parentheses of "María Pérez, (Sra.)" are gone while the accents stay.
    EXPECT_TRUE(deXlsx[0].contains("|María Pérez Sra.|")) << deXlsx[0].toStdString();
    // All three payment dates are staged as ISO text. The text "1/3/2024" reads day first, giving
    // 2024-03-01.
    EXPECT_TRUE(deXlsx[0].contains("|2024-03-15|2024-03-01|2024-03-15|"))
        << deXlsx[0].toStdString();
    // From the start date 2023-03-17 to 2024-03-15 is 364 days, which is 52 whole weeks.
    EXPECT_TRUE(deXlsx[0].contains("|P52W|")) << deXlsx[0].toStdString();
}

}  // namespace
}  // namespace importprueba
