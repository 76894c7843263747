// The Exporta load: folios, fixed and default values, cleaned values, dates, seniority, the
// row's flags, phrases and error count, and a load ended by a bad cell.
#include <zip.h>

#include <QFile>

#include "ImportacionPrueba.h"

namespace importprueba {
namespace {

class CargaExportaTest : public ImportacionPrueba {};

// Rewrites, in the part of the workbook that holds `de` (a text as the writer spelled it), that
// text as `a`: what a hand-edited or hostile file may carry and no writer would write.
void reescribeTexto(const QString& ruta, const QByteArray& de, const QByteArray& a) {
    // Every ASSERT below returns from this void function, and the caller goes on, so a failure
    // here only shows in the report.
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(ruta).constData(), 0, &err);
    ASSERT_TRUE(z);
    // zip_source_buffer is given a free flag of 0, so libzip never owns or frees the bytes; being
    // static keeps them alive after this function's locals are gone.
    static QByteArray cambiada;  // libzip reads it at zip_close
    QByteArray nombre;
    // The loop stops at the first entry that holds `de`; all of its occurrences there are
    // replaced.
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0) && nombre.isEmpty(); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // st.size is the uncompressed size, so the whole entry is read into one buffer.
        QByteArray datos(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, datos.data(), st.size);
        zip_fclose(f);
        if (!datos.contains(de)) continue;
        nombre = st.name;
        // replace edits datos in place; its result is copied into the static buffer.
        cambiada = datos.replace(de, a);
    }
    // Fails when no entry holds the text, for example when the writer spelled it another way.
    ASSERT_FALSE(nombre.isEmpty()) << de.toStdString();
    zip_source_t* fuente =
        zip_source_buffer(z, cambiada.constData(), static_cast<zip_uint64_t>(cambiada.size()), 0);
    // ZIP_FL_OVERWRITE replaces the entry of that name instead of adding a second one.
    ASSERT_GE(zip_file_add(z, nombre.constData(), fuente, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0);
    // The new archive is written only at zip_close, and it reads `cambiada` then.
    ASSERT_EQ(zip_close(z), 0);
}

// Four rows: a name with quote, comma, parentheses and extra blanks; an unflagged row; a row
// missing name, CURP and labour-relation date with a stray quote in its payment form; and a
// BANDERA given as the text " 1 ".
TEST_F(CargaExportaTest, StagesFlaggedRowsAfterTheSeriesHighestFolio) {
    Fila primera = filaExporta();
    primera["NOMBRE"] = T("  O'Brien,  (Juan)  ");
    primera["OBSERVACIONES"] = T("Pago de l'empresa");
    primera["FORMAPAGO"] = T("transferencia electronica de fondos");
    Fila apagada = filaExporta(QStringLiteral("APAG800101AA1"));
    apagada["BANDERA"] = N(0);
    Fila conErrores = filaExporta(QStringLiteral("ERRO800101AA1"));
    conErrores.remove("NOMBRE");
    conErrores.remove("CURP");
    conErrores.remove("FECHAINICIORELLABORAL");
    conErrores["FORMAPAGO"] = T("Efectivo'");
    Fila textoUno = filaExporta(QStringLiteral("TEXT800101AA1"));
    textoUno["BANDERA"] = T(" 1 ");
    test::ScriptedPrompt p;
    // importa loads both sheets, Exporta and then Exporta2.
    importa(libro({primera, apagada, conErrores, textoUno}, {filaExporta2()}));
    EXPECT_TRUE(p.messages().isEmpty()) << p.messages().join('\n').toStdString();

    EXPECT_EQ(corrida.opi, 1);
    // Three rows were flagged; the unflagged APAG… row takes no folio.
    EXPECT_EQ(corrida.totalregistros, 3) << "the Exporta2 load keeps the document count";
    // Folios run 121, 122, 123 in sheet order over the flagged rows only. REGISTRAR holds each
    // row's error count, 4 for the row with errors.
    EXPECT_EQ(
        filas("SELECT FOLIO, SERIE, SUCURSAL, RFC, REGISTRAR FROM IMPNOMIEXPORTA ORDER BY FOLIO"),
        QStringList({"121|NOM|MATRIZ|PEGJ800101AB1|0", "122|NOM|MATRIZ|ERRO800101AA1|4",
                     "123|NOM|MATRIZ|TEXT800101AA1|0"}));
    // Cleaning drops the quote, the comma and the parentheses and collapses the blanks: "
    // O'Brien,  (Juan)  " becomes "OBrien Juan".
    EXPECT_EQ(staged(121, "NOMBRE"), "OBrien Juan");
    // Observations keep their apostrophe.
    EXPECT_EQ(staged(121, "OBSERVACIONES"), "Pago de l'empresa");
    // The payment form text is turned into a code; "Efectivo'" with its stray quote yields none.
    EXPECT_EQ(staged(121, "METODOPAGO"), "03");
    EXPECT_EQ(staged(122, "METODOPAGO"), "");
    EXPECT_EQ(
        filas(
            "SELECT MONEDA, MOTIVODESCUENTO, PARTIDA, DESCRIPCION, CANTIDAD, UNIDAD, TIPOCAMBIO, "
            "CURPDELPATRON, RFCPATRONORIGEN, ORIGENRECURSO, MONTORECURSOPROPIO FROM IMPNOMIEXPORTA "
            "WHERE FOLIO = 121"),
        QStringList(
            {"MXN|Deducciones nómina|1|Pago de nómina|1|ACT|1|CURPPATRON|RFCORIGEN|IP|12.5"}));
    // Dates are stored as ISO text. The seniority from 2024-03-01 to 2024-03-15 counts 15 days,
    // two whole weeks: P2W.
    EXPECT_EQ(
        filas("SELECT FECHAPAGO, FECHAINCIALPAGO, FECHAFINALPAGO, FECHAINCIORELLABORAL, ANTIGUEDAD "
              "FROM IMPNOMIEXPORTA WHERE FOLIO = 121"),
        QStringList({"2024-03-15|2024-03-01|2024-03-15|2024-03-01|P2W"}));
    EXPECT_EQ(
        filas("SELECT TOTAL, SUBTOTAL, DESCUENTO, SALARIOBASECOTAPOR, SALARIODIARIOINTEGRADO, "
              "NUMDIASPAGADOS, TIPODENOMINA, SINDICALIZADO, NUMEMPLEADO, CP, PAIS, RIESGOPUESTO "
              "FROM IMPNOMIEXPORTA WHERE FOLIO = 121"),
        QStringList({"9500.5|10000|499.5|333.33|350.5|15|O|No|25|06600|MEXICO|1"}));
    // The four phrases of folio 122 in order, each ended by a comma, with the last ended by a
    // comma and a blank.
    EXPECT_EQ(corrida.Mensaje,
              "Folio 122 posicion 2 No tiene Nombre del Trabajador,No tiene CURP,Debe tener "
              "FechaRelLaboral,"
              "Verifique los campos \"Fecha de pago\" y \"Fecha Rel Laboral\", ");
    // The report's entry for the row: its phrases as they are, without the separator that ends
    // them.
    EXPECT_EQ(corrida.Entradas,
              QStringList({"Folio 122 posicion 2 No tiene Nombre del Trabajador,No tiene "
                           "CURP,Debe tener FechaRelLaboral,Verifique los campos \"Fecha de "
                           "pago\" y \"Fecha Rel Laboral\""}));
    // REGERRORES row 2 is position 2: column 1 holds its total of 4, and each of the four columns
    // checked below holds 1.
    EXPECT_EQ(corrida.REGERRORES.get(2, 1).toInt(), 4);
    for (int b : {4, 42, 52, 53}) EXPECT_EQ(corrida.REGERRORES.get(2, b).toInt(), 1) << b;
    // Row 1, the clean first row, counts no errors.
    EXPECT_EQ(corrida.REGERRORES.get(1, 1).toInt(), 0);
    EXPECT_EQ(cuenta("IMPNOMIEXPORTA2"), 1);
}

TEST_F(CargaExportaTest, LoadingTwiceGivesTheSameFoliosAndFreshFlags) {
    // ESTADO missing gives the row one error, so REGISTRAR is 1.
    Fila mala = filaExporta();
    mala.remove("ESTADO");
    test::ScriptedPrompt p;
    importa(libro({mala}, {filaExporta2()}));
    EXPECT_EQ(staged(121, "REGISTRAR"), "1");
    // A clean second load from another file stages folio 121 again rather than numbering after the
    // first load's rows.
    importa(libro({filaExporta()}, {filaExporta2()}, "otra.xlsx"));
    EXPECT_EQ(staged(121, "REGISTRAR"), "0");
    // The first load's phrases and counts are cleared, not added to.
    EXPECT_EQ(corrida.Mensaje, "");
    EXPECT_EQ(corrida.REGERRORES.get(1, 8).toInt(), 0);
    EXPECT_EQ(corrida.REGERRORES.rowCount(), 1) << "a later load reuses the rows of an earlier one";
}

TEST_F(CargaExportaTest, TheTypedSeriesIsLookedUpAsItIs) {
    // The quote is doubled inside the SQL literal so the series stored is N'O.
    ASSERT_TRUE(db.exec(
        "INSERT INTO CLAFIEL (serie, SUCURSAL, TIPO_DOCUMENTO) VALUES ('N''O', ?, 'Nominas')",
        {kSucursal}));
    test::ScriptedPrompt p;
    corrida.IniciaCorrida();
    // Typed with blanks around it: the blanks are not kept, the quote is, and it is matched to the
    // CLAFIEL row above.
    corrida.ValidaHojaExporta(db, libro({filaExporta()}), kSucursal, QStringLiteral(" N'O "));
    EXPECT_EQ(filas("SELECT FOLIO, SERIE FROM IMPNOMIEXPORTA"), QStringList({"1|N'O"}));
}

TEST_F(CargaExportaTest, ASeriesOfAnotherBranchEndsTheLoadNamingIt) {
    test::ScriptedPrompt p;
    p.answer(platform::Answer::Ok);
    corrida.IniciaCorrida();
    // NORTE has no CLAFIEL row for the series, so the load stops before any row is staged.
    corrida.ValidaHojaExporta(db, libro({filaExporta()}), QStringLiteral("NORTE"), kSerie);
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_EQ(p.last().text,
              "Ocurrio un error intentelo mas tarde\nLa serie \"NOM\" no está registrada en la "
              "sucursal NORTE.");
    EXPECT_EQ(p.last().title, "Importaciòn de Notas de Nomina");
    // opi is 0 after the refusal.
    EXPECT_EQ(corrida.opi, 0);
    EXPECT_EQ(cuenta("IMPNOMIEXPORTA"), 0);
}

TEST_F(CargaExportaTest, ASheetWithoutFlaggedRowsEmptiesStagingAndSaysSo) {
    // Earlier rows in both staging tables must be gone after a load with nothing to stage.
    ASSERT_TRUE(db.exec("INSERT INTO IMPNOMIEXPORTA (FOLIO) VALUES (5)"));
    ASSERT_TRUE(db.exec("INSERT INTO IMPNOMI (FOLIO) VALUES (5)"));
    Fila f = filaExporta();
    f["BANDERA"] = N(0);
    // A row without BANDERA counts as unflagged, just as BANDERA 0 does.
    Fila vacia = filaExporta();
    vacia.remove("BANDERA");
    test::ScriptedPrompt p;
    p.answer(platform::Answer::Ok);
    // Set to 1 to show the empty load resets it to 0.
    corrida.opi = 1;
    corrida.ValidaHojaExporta(db, libro({f, vacia}), kSucursal, kSerie);
    EXPECT_EQ(p.messages(), QStringList({"No Existen registros "}));
    // This box carries a title other than the error box's.
    EXPECT_EQ(p.last().title, "VELSARIO");
    EXPECT_EQ(corrida.opi, 0);
    EXPECT_EQ(cuenta("IMPNOMIEXPORTA"), 0);
    EXPECT_EQ(cuenta("IMPNOMI"), 0);
}

// A bad cell on the fifth flagged row: the box names its row and column, and the sheet's
// staging table is left empty (the earlier rows are not generated alone).
struct CeldaMala {
    // The column given the bad cell, the cell itself, and the reason expected after the row and
    // column in the message.
    const char* columna;
    Cell celda;
    const char* razon;
};

class CeldaMalaTest : public CargaExportaTest, public ::testing::WithParamInterface<CeldaMala> {};

TEST_P(CeldaMalaTest, EndsTheLoadNamingRowAndColumnAndLeavesStagingEmpty) {
    std::vector<Fila> filasLibro;
    // Distinct RFCs so that the six rows differ only where the case puts its bad cell.
    for (int i = 0; i < 6; ++i) filasLibro.push_back(filaExporta(QStringLiteral("RFC%1").arg(i)));
    // Index 4 is the fifth data row, which the message calls row 6 since the header is row 1.
    filasLibro[4][GetParam().columna] = GetParam().celda;
    test::ScriptedPrompt p;
    p.answer(platform::Answer::Ok);
    corrida.IniciaCorrida();
    corrida.ValidaHojaExporta(db, libro(filasLibro), kSucursal, kSerie);
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_EQ(p.last().title, "Importaciòn de Notas de Nomina");
    EXPECT_EQ(p.last().text,
              QStringLiteral("Ocurrio un error intentelo mas tarde\nHoja Exporta, renglón 6, "
                             "columna %1: %2")
                  .arg(GetParam().columna, QString::fromUtf8(GetParam().razon)));
    EXPECT_EQ(cuenta("IMPNOMIEXPORTA"), 0);
    EXPECT_EQ(corrida.opi, 0);
}

// A character reference to NUL in a worker's name would end the name there: the load stops
// naming the cell, in each of its spellings, and stages nothing.
TEST_F(CargaExportaTest, UnaReferenciaANulEnElNombreNoLoCortaYDetieneLaCarga) {
    // Decimal and hexadecimal spellings, with and without leading zeros, each naming NUL.
    for (const char* referencia : {"&#0;", "&#x0;", "&#000;", "&#x00000000;"}) {
        SCOPED_TRACE(referencia);
        std::vector<Fila> filasLibro;
        for (int i = 0; i < 6; ++i)
            filasLibro.push_back(filaExporta(QStringLiteral("RFC%1").arg(i)));
        // The writer escapes the ampersand as &amp;, which gives reescribeTexto a unique text to
        // replace with the raw reference.
        filasLibro[4]["NOMBRE"] = T("JUAN&PEREZ");
        const QString ruta = libro(filasLibro);
        reescribeTexto(ruta, "JUAN&amp;PEREZ", QByteArray("JUAN") + referencia + "PEREZ");
        test::ScriptedPrompt p;
        p.answer(platform::Answer::Ok);
        corrida.IniciaCorrida();
        // The path is passed as it is, so the load reads the rewritten file.
        corrida.ValidaHojaExporta(db, ruta, kSucursal, kSerie);
        ASSERT_EQ(p.messages().size(), 1);
        EXPECT_EQ(
            p.last().text,
            "Ocurrio un error intentelo mas tarde\nHoja Exporta, renglón 6, columna NOMBRE: el "
            "texto "
            "lleva el carácter U+0000, que un CFDI no puede llevar (el archivo está dañado o fue "
            "alterado).");
        EXPECT_EQ(cuenta("IMPNOMIEXPORTA"), 0);
        EXPECT_EQ(corrida.opi, 0);
    }
}

// A reference past U+10FFFF in a worker's name names no character: the load stops naming the
// cell and that reason, never staging the name with another letter in its place
// ("&#4294967361;" would be "A") nor calling it text that is not UTF-8.
TEST_F(CargaExportaTest, UnaReferenciaMasAllaDeUnicodeEnElNombreDetieneLaCargaSinCambiarlo) {
    // One decimal and one hexadecimal reference, both above U+10FFFF.
    for (const char* referencia : {"&#4294967361;", "&#x110000;"}) {
        SCOPED_TRACE(referencia);
        std::vector<Fila> filasLibro;
        for (int i = 0; i < 6; ++i)
            filasLibro.push_back(filaExporta(QStringLiteral("RFC%1").arg(i)));
        filasLibro[4]["NOMBRE"] = T("JUAN&PEREZ GOMEZ");
        const QString ruta = libro(filasLibro);
        // The reference is put after "J", so a reader that dropped or replaced it would still
        // produce a plausible name.
        reescribeTexto(ruta, "JUAN&amp;PEREZ GOMEZ",
                       QByteArray("J") + referencia + "UAN PEREZ GOMEZ");
        test::ScriptedPrompt p;
        p.answer(platform::Answer::Ok);
        corrida.IniciaCorrida();
        corrida.ValidaHojaExporta(db, ruta, kSucursal, kSerie);
        ASSERT_EQ(p.messages().size(), 1);
        EXPECT_EQ(p.last().text,
                  "Ocurrio un error intentelo mas tarde\nHoja Exporta, renglón 6, columna NOMBRE: "
                  "el texto lleva una referencia a un carácter más allá de U+10FFFF, el último "
                  "de Unicode, que un CFDI no puede llevar (el archivo está dañado o fue "
                  "alterado).");
        EXPECT_EQ(cuenta("IMPNOMIEXPORTA"), 0);
        EXPECT_EQ(corrida.opi, 0);
    }
}

// Cases: 31 February, which does not exist; a text that is no date; texts that are no amounts; an
// RFC of 21 characters where the column admits 20; 2.5 where a whole number is needed; _xHHHH_
// escapes naming characters XML cannot carry; and an 18-digit number the workbook kept only to 15
// significant digits. Each case is named after its column.
INSTANTIATE_TEST_SUITE_P(
    Celdas, CeldaMalaTest,
    ::testing::Values(
        CeldaMala{"FECHAPAGO", T("31/02/2024"),
                  "\"31/02/2024\" no es una fecha (dd/mm/aaaa o aaaa-mm-dd)."},
        CeldaMala{"FECHAINICIORELLABORAL", T("ayer"),
                  "\"ayer\" no es una fecha (dd/mm/aaaa o aaaa-mm-dd)."},
        CeldaMala{"TOTAL", T("12a"), "\"12a\" no es un importe."},
        CeldaMala{"SALARIOBASECOTAPOR", T("mil"), "\"mil\" no es un importe."},
        CeldaMala{"RFC", T("PEGJ800101AB1XXXXXXXX"),
                  "el texto tiene 21 caracteres y la columna admite 20."},
        CeldaMala{"DIASHE", N(2.5), "\"2.5\" no es un número entero."},
        // What XML cannot carry, escaped in the workbook's text, is refused rather than cut or
        // changed.
        CeldaMala{"NOMBRE", T("JUAN_x0000_PEREZ"),
                  "el texto lleva el carácter U+0000, que un CFDI no puede llevar (el archivo está "
                  "dañado o fue "
                  "alterado)."},
        CeldaMala{"COLONIA", T("CENTRO_xD800_X"),
                  "el texto lleva el carácter U+D800, que un CFDI no puede llevar (el archivo está "
                  "dañado o fue "
                  "alterado)."},
        CeldaMala{"DIRECCION", T("CALLE_x0001_ 5"),
                  "el texto lleva el carácter U+0001, que un CFDI no puede llevar (el archivo está "
                  "dañado o fue "
                  "alterado)."},
        CeldaMala{
            "CLABE", N(123456789012345678.0),
            "el número 1.23456789012346E+17 tiene más de 15 cifras y el libro no guardó las demás; "
            "escríbalo como texto."}),
    [](const auto& info) { return std::string(info.param.columna); });

}  // namespace
}  // namespace importprueba
