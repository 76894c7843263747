// The list-based detail insert, its row numbering, the text normaliser, the RFC check and the
// sheet reader.
#include <gtest/gtest.h>

#include "CorridaPrueba.h"
#include "import/DetalleLista.h"

namespace {

using platform::Decimal;

class DetalleListaTest : public pruebaimportacion::BaseCorrida {};

// Line numbers are counted per table, folio and series; TraeNumPartida gives the next free number,
// and InsertaPartidaDetalle only writes into one of four detail tables.
TEST_F(DetalleListaTest, TheInsertWritesOnlyItsFourTablesNumberedPerDocument) {
    using importacion::InsertaPartidaDetalle;
    using importacion::TraeNumPartida;
    // With no lines yet for folio 7 of series NOM, numbering starts at 1.
    EXPECT_EQ(TraeNumPartida(db, "DETNOMINAPERCEPCIONES", 7, "NOM"), 1);
    // The table name must match exactly: a lowercase name, a name with an injected statement, or a
    // table outside the four detail tables all give 0.
    EXPECT_EQ(TraeNumPartida(db, "detnominapercepciones", 7, "NOM"), 0);
    EXPECT_EQ(TraeNumPartida(db, "NOMINAS; DROP TABLE NOMINAS", 7, "NOM"), 0);
    EXPECT_EQ(TraeNumPartida(db, "USUARIOS", 7, "NOM"), 0);
    // A concept with an apostrophe is stored with it.
    ejecuta("UPDATE TIPOPERCEPCION SET CONCEPTO = 'Sueldo d''obra  ' WHERE TIPO = '001'");
    // The key " 001 " is trimmed before the catalogue lookup, and the concept is copied from the
    // catalogue with its apostrophe kept and its trailing blanks dropped.
    EXPECT_EQ(InsertaPartidaDetalle(db, 7, "NOM", " 001 ", Decimal(100), Decimal(5), {}, {}, {},
                                    "DETNOMINAPERCEPCIONES"),
              "");
    EXPECT_EQ(InsertaPartidaDetalle(db, 7, "NOM", "001", Decimal(30), Decimal(0), {}, {}, {},
                                    "DETNOMINAPERCEPCIONES"),
              "");
    EXPECT_EQ(
        filas("SELECT PARTIDA, TIPO, CLAVE, CONCEPTO, IMPORTEGRAVADO FROM DETNOMINAPERCEPCIONES "
              "WHERE SERIE = 'NOM' AND FOLIO = 7 ORDER BY PARTIDA"),
        QStringList({"1|001|001|Sueldo d'obra|100", "2|001|001|Sueldo d'obra|30"}));
    // After two lines the next free number is 3.
    EXPECT_EQ(TraeNumPartida(db, "DETNOMINAPERCEPCIONES", 7, "NOM"), 3);
    // A key its catalogue lacks, or another table's name: nothing, and no failure.
    EXPECT_EQ(InsertaPartidaDetalle(db, 7, "NOM", "999", Decimal(1), {}, {}, {}, {},
                                    "DETNOMINADEDUCCIONES"),
              "");
    EXPECT_EQ(InsertaPartidaDetalle(db, 7, "NOM", "001", Decimal(1), {}, {}, {}, {}, "NOMINAS"),
              "");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DETNOMINADEDUCCIONES"), 0);
    EXPECT_EQ(InsertaPartidaDetalle(db, 7, "NOM", "002", Decimal(40), {}, {}, {}, {},
                                    "DETNOMINADEDUCCIONES"),
              "");
    EXPECT_EQ(fila("SELECT TIPO, IMPORTEGRAVADO FROM DETNOMINADEDUCCIONES WHERE FOLIO = 7"),
              "002|40");
    // Overtime without a catalogue; incapacity through its own.
    EXPECT_EQ(InsertaPartidaDetalle(db, 7, "NOM", "", Decimal(200), {}, Decimal(2), "01",
                                    Decimal(4), "DETNOMINAHORASEXTRA"),
              "");
    EXPECT_EQ(fila("SELECT DIAS, TIPOHORAS, HORASEXTRA, IMPORTEPAGADO FROM DETNOMINAHORASEXTRA "
                   "WHERE FOLIO = 7"),
              "2|01|4|200");
    // Takes the smallest key in the incapacity catalogue, so the test does not rely on one code;
    // ASSERT stops the test if the catalogue is empty.
    const QString clave = uno("SELECT MIN(CLAVE) FROM TIPOINCAPACIDAD");
    ASSERT_NE(clave, "");
    EXPECT_EQ(InsertaPartidaDetalle(db, 7, "NOM", clave, Decimal(300), {}, Decimal(3), {}, {},
                                    "DETNOMINAINCAPACIDAD"),
              "");
    EXPECT_EQ(fila("SELECT DIASINCAPACIDAD, TIPOINCAPACIDAD, DESCUENTO FROM DETNOMINAINCAPACIDAD "
                   "WHERE FOLIO = 7"),
              "3|" + clave + "|300");
}

// Only accented vowels are capitalised (á becomes Á, while ñ and plain letters stay), a
// non-breaking space becomes a plain one, and runs of 2 to 16 blanks shrink to one, while 17
// blanks still leave two.
TEST(ConvertirMayTest, CapitalisesAccentedVowelsAndShortensBlanks) {
    const std::pair<QString, QString> casos[] = {
        {"José María Ñúñez", "JosÉ MarÍa ÑÚñez"},    {"áéíóú ÁÉÍÓÚ", "ÁÉÍÓÚ ÁÉÍÓÚ"},
        {QString("a") + QChar(0x00A0) + "b", "a b"}, {"a  b", "a b"},
        {"a" + QString(16, ' ') + "b", "a b"},       {"a" + QString(17, ' ') + "b", "a  b"},
    };
    for (const auto& [de, a] : casos)
        EXPECT_EQ(importacion::CONVERTIRMAY(de), a) << de.toStdString();
}

TEST(ValidaRfcTest, FollowsTheShapeOfAnRfc) {
    const QString no = "No es un rfc Valido";
    // Separators are stripped and lowercase is kept; empty or punctuation-only input gives
    // XAXX010101000; a digit among the letters, a letter in the date, '#', too few or too many
    // characters are refused; Ñ counts as a letter.
    const std::pair<QString, QString> casos[] = {
        {"EKU-900317 3C9", "EKU9003173C9"},
        {"peaa800101ab1", "peaa800101ab1"},
        {"", "XAXX010101000"},
        {" -./\\+*?,", "XAXX010101000"},
        {"E1U9003173C9", no},
        {"EKU90031A3C9", no},
        {"EKU9003173C#", no},
        {"ÑEKU9003173C9", "ÑEKU9003173C9"},
        {"EKU900317", no},
        {"EKUX90031731C9", no},
    };
    for (const auto& [de, a] : casos) EXPECT_EQ(importacion::VALIDARFC(de), a) << de.toStdString();
}

TEST(LeerExcelTest, GivesTheSheetsRowsAndTheProvidersName) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("libro.xlsx");
    platform::workbook::Writer w;
    ASSERT_TRUE(w.addSheet("Exporta2"));
    using platform::workbook::Cell;
    // Row 0 holds the headers, and rows 1 and 2 hold the data.
    ASSERT_TRUE(w.writeRow(0, {Cell::ofText("RFC"), Cell::ofText("BANDERA")}));
    ASSERT_TRUE(w.writeRow(1, {Cell::ofText("EKU9003173C9"), Cell::ofNumber(1)}));
    ASSERT_TRUE(w.writeRow(2, {Cell::ofText("PEAA800101AB1"), Cell::ofNumber(0)}));
    QString error;
    ASSERT_TRUE(w.save(ruta, &error)) << error.toStdString();
    QString hoja = "Exporta2";
    // The sheet name is both input and output: on success Leer_Excel rewrites it into the
    // bracketed form "[Exporta2$]".
    const auto filas = importacion::Leer_Excel(ruta, hoja, &error);
    ASSERT_TRUE(filas) << error.toStdString();
    EXPECT_EQ(hoja, "[Exporta2$]");
    // The header row is not counted as data, so the two data rows are indexed 0 and 1.
    ASSERT_EQ(filas->rows.size(), 2u);
    // Columns are found by their header text.
    EXPECT_EQ(filas->cell(filas->rows[1], filas->column("RFC")).toText(), "PEAA800101AB1");
    // A sheet the book lacks gives an empty result and fills the error text.
    QString otra = "NoExiste";
    EXPECT_FALSE(importacion::Leer_Excel(ruta, otra, &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
