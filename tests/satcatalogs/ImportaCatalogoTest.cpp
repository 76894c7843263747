// Importing the SAT's CFDI and foreign-trade catalogues from workbooks into a company database.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "platform/Db.h"
#include "platform/Settings.h"
#include "satcatalogs/LibroSat.h"
#include "satcatalogs/Mod_Tablas_Catalogos_33.h"
#include "satcatalogs/Mod_Tablas_Complemento_CE.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "support/Lectores.h"
#include "support/MotorPrueba.h"
#include "support/ScriptedPrompt.h"

using namespace librosat;
using Mod_Tablas_Catalogos_33::ImportaCatalogo33;
using Mod_Tablas_Catalogos_33::LimpiaTexto;
using Mod_Tablas_Complemento_CE::ImportaCatalogoCE;
using Mod_Tablas_Complemento_CE::LimpiaTextoCE;

namespace {

// Converts for gtest's failure messages, which print std::string.
std::string str(const QString& s) { return s.toStdString(); }

// Expected first lines of the importers' message boxes: one for a sheet with no data rows, one for
// a cell that could not be read.
const QString kSinRegistros = QStringLiteral("No Existen registros ");
const QString kErrorLectura = QStringLiteral("Ocurrio un error intentelo mas tarde");

// Uses the same template-per-suite scheme as EmpresaPrueba, but each test opens its copy on a
// connection of its own, named satcatalogs, and hands that connection to the importers.
class ImportaCatalogoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        plantilla_ = std::make_unique<QTemporaryDir>();
        platform::db::Connection cn(QStringLiteral("plantilla_satcatalogs"));
        cn.setDataFolder(plantilla_->path());
        platform::Settings::useFile(plantilla_->filePath(QStringLiteral("ajustes.ini")));
        ASSERT_TRUE(schema::CreaBaseDeDatos(cn).ok());
        ASSERT_TRUE(cn.open(schema::kMasterDatabase));
        // The ScriptedPrompt stays in scope while the company update runs.
        test::ScriptedPrompt p;
        schema::ActualizaBaseDatosEmpresa(cn, {});
        cn.close();
    }
    static void TearDownTestSuite() { plantilla_.reset(); }

    void SetUp() override {
        platform::Settings::useFile(dir.filePath(QStringLiteral("ajustes.ini")));
        QString error;
        ASSERT_TRUE(test::copiaBase(plantilla_->path(), schema::kMasterDatabase, dir.path(),
                                    schema::kMasterDatabase, &error))
            << error.toStdString();
        // No close first, unlike the session connection in EmpresaPrueba: db is a new member of
        // every fixture instance.
        db.setDataFolder(dir.path());
        ASSERT_TRUE(db.open(schema::kMasterDatabase));
    }

    QString libro(const Hojas& hojas, const char* nombre = "catalogos.xlsx") {
        const QString ruta = dir.filePath(QString::fromUtf8(nombre));
        QString error;
        EXPECT_TRUE(escribe(ruta, hojas, &error)) << str(error);
        return ruta;
    }
    // Rows come back as '|'-joined column texts, e.g. "01|Efectivo".
    QStringList filas(const QString& sql) {
        QStringList r;
        auto c = db.query(sql);
        EXPECT_TRUE(c.ok()) << str(sql) << ": " << str(c.error());
        while (c.next()) {
            QStringList v;
            for (int i = 0; i < c.columnCount(); ++i) v << c.text(i);
            r << v.join('|');
        }
        return r;
    }
    long long cuenta(const QString& tabla) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla)->toLongLong();
    }

    QTemporaryDir dir;
    // Declared after dir, so it is destroyed before the folder holding its database is removed.
    platform::db::Connection db{QStringLiteral("satcatalogs")};

private:
    static inline std::unique_ptr<QTemporaryDir> plantilla_;
};

// Each pair is an input and the exact text LimpiaTexto must return. CR and LF are deleted outright
// (uno CR LF dos → unodos), while spaces and tabs collapse to one space and the ends are trimmed.
// Accented capitals lose their accent but lower-case ones keep it. N° and Nº become No, and ª
// becomes a. Apostrophes, acute accents, backticks, curly quotes, backspace and vertical tab are
// deleted. The straight double quote, the left single quote, no-break spaces, form feed, Ø and Ñ
// stay, and a lone ø is deleted.
TEST(LimpiaTexto, FollowsItsRules) {
    const std::pair<const char*, const char*> casos[] = {
        {"", ""},
        {"  \t\r\n  ", ""},
        {"uno\r\ndos", "unodos"},
        {"uno \t dos", "uno dos"},
        {"ÁRBOL árbol ÈÌÒÙ", "ARBOL árbol EIOU"},
        {"N° 1ª Nº", "No 1a No"},
        {"d'Olvera ´x´ ’y’ “z” \"q\" ‘w", "dOlvera x y z \"q\" ‘w"},
        {"a\u00A0\u00A0b\u00A0", "a\u00A0\u00A0b\u00A0"},
        {" ø ø ", ""},
        {"Ø Ñ ñ Ü\fx", "Ø Ñ ñ Ü\fx"},
        {"`grave` a\bb\vc", "grave abc"},
    };
    for (const auto& [entrada, salida] : casos)
        EXPECT_EQ(str(LimpiaTexto(QString::fromUtf8(entrada))), salida) << entrada;
}

// LimpiaTextoCE differs: accented capitals turn into lower-case acute vowels (Á → á, È → é),
// apostrophes stay, ´ and ’ become an apostrophe, and curly double quotes become a straight one.
// CR and LF are still deleted, space runs still collapse, and a lone ø still vanishes.
TEST(LimpiaTextoCE, FollowsItsRules) {
    const std::pair<const char*, const char*> casos[] = {
        {"  \t\r\n  ", ""},
        {"uno\r\ndos", "unodos"},
        {"ÁRBOL ÈÌÒÙ ñ", "áRBOL éíóú ñ"},
        {"N° 1ª Nº", "No 1a No"},
        {"d'Olvera ´x ’y “z”", "d'Olvera 'x 'y \"z\""},
        {"a   b", "a b"},
        {" ø ", ""},
    };
    for (const auto& [entrada, salida] : casos)
        EXPECT_EQ(str(LimpiaTextoCE(QString::fromUtf8(entrada))), salida) << entrada;
}

// Both cleaners throw std::overflow_error past 32,766 characters, counted on the cleaned text. So
// 32,766 a's followed by two apostrophes and CR LF still fit LimpiaTexto, which deletes those
// four. LimpiaTextoCE counts an apostrophe as two, so 32,765 a's plus one apostrophe count as
// 32,767 and are refused.
TEST(LimpiaTexto, RefusesTextsBeyondItsLimit) {
    struct Caso {
        const char* que;
        std::function<QString(const QString&)> limpia;
        QString texto;
        bool cabe;
    };
    // The largest length either cleaner keeps.
    const QString a66 = QString(32766, QLatin1Char('a'));
    const Caso casos[] = {
        {"32,766 kept", LimpiaTexto, a66, true},
        {"32,767 refused", LimpiaTexto, a66 + QLatin1Char('a'), false},
        {"deleted characters do not count", LimpiaTexto, a66 + QStringLiteral("''\r\n"), true},
        {"CE: 32,766 kept", LimpiaTextoCE, a66, true},
        {"CE: 32,767 refused", LimpiaTextoCE, a66 + QLatin1Char('a'), false},
        {"CE: an apostrophe counts twice", LimpiaTextoCE,
         QString(32765, QLatin1Char('a')) + QLatin1Char('\''), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        if (c.cabe) {
            EXPECT_NO_THROW(c.limpia(c.texto));
        } else {
            EXPECT_THROW(c.limpia(c.texto), std::overflow_error);
        }
    }
}

// Builds the workbook catalogosCfdi40() describes and imports six catalogues through
// ImportaCatalogo33 and four through ImportaCatalogoCE from that one file. It requires that no
// message box was shown, then checks each table by row count and sample rows.
TEST_F(ImportaCatalogoTest, SatLayoutWorkbookImports) {
    const QString ruta = libro(catalogosCfdi40());
    test::ScriptedPrompt prompt;
    for (const char* nombre :
         {"FormaPago", "Moneda", "RegimenFiscal", "UsoCFDI", "ObjetoImp", "CodigoPostal"})
        EXPECT_TRUE(ImportaCatalogo33(db, ruta, QString::fromUtf8(nombre))) << nombre;
    for (const char* nombre : {"Estados", "Municipio", "Localidad", "Colonia"})
        EXPECT_TRUE(ImportaCatalogoCE(db, ruta, QString::fromUtf8(nombre))) << nombre;
    EXPECT_TRUE(prompt.shown().empty()) << str(prompt.messages().join('\n'));
    lectores::copiaMuestra(ruta, QStringLiteral("excel"),
                           QStringLiteral("catalogos-sat-cfdi40.xlsx"));

    // Row counts must equal the sizes of the lists lista() reads from the named CSV files.
    EXPECT_EQ(cuenta("CAT_FORMAPAGO"),
              static_cast<long long>(lista("cfdi_40_formas_pago.csv").size()));
    EXPECT_EQ(
        filas("SELECT C_FORMAPAGO, DESCRIPCION FROM CAT_FORMAPAGO WHERE C_FORMAPAGO IN ('01','99') "
              "ORDER BY 1"),
        QStringList({"01|Efectivo", "99|Por definir"}));
    EXPECT_EQ(cuenta("CAT_MONEDA"), static_cast<long long>(lista("cfdi_40_monedas.csv").size()));
    EXPECT_EQ(
        filas(
            "SELECT C_MONEDA, DECIMALES, PORCENTAJEVARIACION FROM CAT_MONEDA WHERE C_MONEDA='MXN'"),
        QStringList({"MXN|2|5"}));
    // Stored as a number: the embedded engine keeps the type a value comes with, the server's
    // column holds its declared one.
    if (!test::enServidor())
        EXPECT_EQ(filas("SELECT typeof(DECIMALES) FROM CAT_MONEDA WHERE C_MONEDA='MXN'"),
                  QStringList({"integer"}));
    EXPECT_EQ(filas("SELECT C_REGIMENFISCAL FROM CAT_REGIMENFISCAL ORDER BY 1 LIMIT 1"),
              QStringList({"601"}));
    // The receiver-regime list is one text column, stored as read, down to the missing space
    // before 626.
    EXPECT_EQ(
        filas("SELECT DESCRIPCION, C_REGIMENFISCALRECEPTOR FROM CAT_USOCFDI WHERE C_USOCFDI='G01'"),
        QStringList(
            {"Adquisición de mercancías.|601, 603, 606, 612, 620, 621, 622, 623, 624, 625,626"}));
    EXPECT_EQ(filas("SELECT C_OBJETOIMP FROM CAT_OBJETOIMP ORDER BY 1 LIMIT 1"),
              QStringList({"01"}));
    // Two rows share 20000 and AGU and differ only in the fourth column, hence ORDER BY 1, 4.
    EXPECT_EQ(filas("SELECT * FROM CAT_CODIGOPOSTAL ORDER BY 1, 4"),
              QStringList({"01000|DIF|10|", "20000|AGU|1|1", "20000|AGU|1|2", "99999|ZAC|58|1"}));
    EXPECT_EQ(filas("SELECT * FROM CAT_MUNICIPIO WHERE C_ESTADO='AGU' ORDER BY 1 LIMIT 1"),
              QStringList({"001|AGU|Aguascalientes"}));
    EXPECT_EQ(cuenta("CAT_MUNICIPIO"),
              static_cast<long long>(lista("cfdi_40_municipios.csv").size()));
    EXPECT_EQ(filas("SELECT * FROM CAT_LOCALIDAD ORDER BY 2, 1 LIMIT 1"),
              QStringList({"01|AGU|Aguascalientes"}));
    EXPECT_EQ(filas("SELECT C_DESCRIPCION FROM CAT_ESTADOS WHERE C_ESTADO='BCN'"),
              QStringList({"Baja California"}));
    // CAT_COLONIA keeps both identical 0001 rows, unlike the catalogues in MasksAndRepeats that
    // drop repeats. The lower-case á, the straight double quotes and the apostrophe match
    // LimpiaTextoCE's rules.
    EXPECT_EQ(filas("SELECT * FROM CAT_COLONIA"),
              QStringList({"0001|01000|San ángel", "0001|01000|San ángel", "0002|20000|Zona Centro",
                           "0003|99999|Barrio \"El Niño\" d'Olvera"}));
}

// Each case writes a single sheet, imports it through the importer its ce flag picks, and compares
// the whole query result; the case name states the masking or repeat rule it pins.
TEST_F(ImportaCatalogoTest, MasksAndRepeats) {
    struct Caso {
        const char* que;
        // true sends the case to ImportaCatalogoCE, false to ImportaCatalogo33.
        bool ce;
        const char* catalogo;
        // Header row first; T() is a text cell, N() a number cell, Cell() an empty one.
        Filas hoja;
        const char* consulta;
        QStringList esperado;
    };
    // Keys given as numbers are zero-filled to the catalogue's width (1 → 01 in FormaPago, 1010101
    // → 01010101 in ClaveProdServ, 2 → 002 in Impuesto), but ObjetoImp keeps N(1) as 1. A later
    // row whose key matches after filling is dropped, so the first row wins. Impuesto drops a row
    // only when the description matches too, and there iva matches IVA.
    const Caso casos[] = {
        {"FormaPago keys zero-filled, repeats dropped",
         false,
         "FormaPago",
         {{T("c_FormaPago"), T("Descripcion")},
          {N(1), T("Efectivo")},
          {N(12), T("Dación")},
          {T("01"), T("Otra")}},
         "SELECT * FROM CAT_FORMAPAGO",
         {"01|Efectivo", "12|Dación"}},
        {"ClaveProdServ: eight digits, distinct keys sharing a description kept",
         false,
         "ClaveProdServ",
         {{T("c_ClaveProdServ"), T("Descripcion")},
          {N(1010101), T("Animales")},
          {N(1010102), T("Animales")},
          {T("01010101"), T("Otro")}},
         "SELECT * FROM CAT_CLAVEPRODSERV",
         {"01010101|Animales", "01010102|Animales"}},
        {"Impuesto: repeat only when key and description repeat",
         false,
         "Impuesto",
         {{T("c_Impuesto"), T("Descripcion")},
          {N(2), T("IVA")},
          {N(2), T("IVA trasladado")},
          {T("002"), T("iva")}},
         "SELECT * FROM CAT_IMPUESTO",
         {"002|IVA", "002|IVA trasladado"}},
        {"ObjetoImp keeps the cell's code",
         false,
         "ObjetoImp",
         {{T("c_ObjetoImp"), T("Descripcion")}, {N(1), T("No objeto")}, {T("02"), T("Sí objeto")}},
         "SELECT * FROM CAT_OBJETOIMP",
         {"1|No objeto", "02|Sí objeto"}},
        {"Moneda percentages",
         false,
         "Moneda",
         {{T("c_Moneda"), T("Descripcion"), T("Decimales"), T("PorcentajeVariacion")},
          {T("A"), T("a"), N(2), Cell()},
          {T("B"), T("b"), N(2), N(0.35)},
          {T("C"), T("c"), N(2), N(35)},
          {T("D"), T("d"), N(2), N(1)},
          {T("E"), T("e"), N(2), N(2.5)},
          {T("F"), T("f"), N(2), N(0.125)},
          {T("G"), T("g"), N(2), T("3.5")}},
         "SELECT C_MONEDA, PORCENTAJEVARIACION FROM CAT_MONEDA",
         {"A|0", "B|35", "C|35", "D|1", "E|2", "F|12", "G|4"}},
        {"TasaOCuota maximum as a number, whole-row repeats dropped",
         false,
         "TasaOCuota",
         {{T("RangoOFijo"), T("c_TasaOCuota_ValorMinimo"), T("c_TasaOCuota_ValorMaximo"),
           T("Impuesto"), T("Factor"), T("Traslado"), T("Retencion")},
          {T("Fijo"), Cell(), N(0.16), T("IVA"), T("Tasa"), T("Sí"), T("No")},
          {T("Fijo"), Cell(), N(0.16), T("IVA"), T("Tasa"), T("Sí"), T("No")},
          {T("Rango"), N(0), N(0.16), T("IVA"), T("Tasa"), T("No"), T("Sí")}},
         "SELECT RANGOOFIJO, C_TASAOCUOTA_VALORMINIMO, C_TASAOCUOTA_VALORMAXIMO FROM "
         "CAT_TASAOCUOTA",
         {"Fijo||0.16", "Rango|0|0.16"}},
        {"TipoDeComprobante takes the SAT's maximum",
         false,
         "TipoDeComprobante",
         {{T("c_TipoDeComprobante"), T("Descripcion"), T("Valor_Maximo"), T("ValorMaximo"),
           T("ValorMaximoNDS")},
          {T("I"), T("Ingreso"), Cell(), T("999999999999999999.999999"), N(400000000)}},
         "SELECT C_TIPODECOMPROBANTE, VALORMAXIMONDS FROM CAT_TIPODECOMPROBANTE",
         {"I|400000000"}},
        {"NumPedimentoAduana repeats after zero filling",
         false,
         "NumPedimentoAduana",
         {{T("c_Aduana"), T("Patente"), T("Ejercicio"), T("Cantidad")},
          {N(1), N(12), N(2024), N(5)},
          {T("01"), T("0012"), N(2024), T("000005")},
          {N(1), N(12), N(2024), N(6)}},
         "SELECT * FROM CAT_NUMPEDIMENTOADUANA",
         {"01|0012|2024|000005", "01|0012|2024|000006"}},
        {"MotivoTraslado 1 and a later 01",
         true,
         "MotivoTraslado",
         {{T("c_MotivoTraslado"), T("c_Descripcion")}, {N(1), T("Envío")}, {T("01"), T("Otra")}},
         "SELECT * FROM CAT_MOTIVOTRASLADO",
         {"01|Envío"}},
        {"FraccionArancelaria seven digits",
         true,
         "FraccionArancelaria",
         {{T("c_FraccionArancelaria"), T("c_Descripcion"), T("c_Criterio"), T("c_Unidad"),
           T("c_Impuesto"), T("c_Exp")},
          {N(1011001), T("Caballos"), Cell(), N(9), T("Ex."), Cell()},
          {T("01011001"), T("Otra"), Cell(), N(9), Cell(), Cell()}},
         "SELECT C_FRACCIONARANCELARIA, C_DESCRIPCION, C_CRITERIO, C_UNIDAD FROM "
         "CAT_FRACCIONARANCELARIA",
         {"01011001|Caballos||09"}},
    };
    // Expected values worth tracing: in Moneda an empty percentage gives 0, 0.35 gives 35, 35 and
    // 1 stay, 2.5 gives 2, 0.125 gives 12 and the text 3.5 gives 4. TasaOCuota drops only the
    // whole-row repeat. NumPedimentoAduana pads to 01, 0012 and 000005 before comparing.
    // FraccionArancelaria pads the seven-digit number to 01011001 and the unit 9 to 09.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // The only sheet is named c_ plus the catalogue, the name the importer looks for.
        const QString ruta =
            libro({{QStringLiteral("c_") + QString::fromUtf8(c.catalogo), c.hoja}});
        test::ScriptedPrompt prompt;
        const QString nombre = QString::fromUtf8(c.catalogo);
        EXPECT_TRUE(c.ce ? ImportaCatalogoCE(db, ruta, nombre)
                         : ImportaCatalogo33(db, ruta, nombre))
            << str(prompt.messages().join('\n'));
        EXPECT_EQ(filas(QString::fromUtf8(c.consulta)), c.esperado);
    }
    // VALORMAXIMO is decimal(24,6): 18 integer digits and 6 decimals, exactly the width of
    // 999999999999999999.999999, which the TipoDeComprobante case wrote into the sheet as text.
    const auto ancho = db.columnInfo("CAT_TIPODECOMPROBANTE", "VALORMAXIMO");
    ASSERT_TRUE(ancho);
    EXPECT_EQ(str(ancho->dataType), "decimal");
    EXPECT_EQ(ancho->precision, 24);
    EXPECT_EQ(ancho->scale, 6);
    // Stored digit for digit, read back as the same decimal, and still compared as a number.
    EXPECT_EQ(
        filas("SELECT VALORMAXIMO, VALORMAXIMO >= 999999999999999999 FROM CAT_TIPODECOMPROBANTE"),
        QStringList({"999999999999999999.999999|1"}));
    auto cur = db.query("SELECT VALORMAXIMO FROM CAT_TIPODECOMPROBANTE");
    ASSERT_TRUE(cur.next());
    EXPECT_EQ(cur.decimal("VALORMAXIMO"),
              *platform::Decimal::parse(QStringLiteral("999999999999999999.999999")));
}

// Runs three imports of two-part CodigoPostal workbooks, then nine bad rows, each imported over
// the loaded table. The second import leaves only its own rows, so an import replaces the table's
// rows rather than adding to them.
TEST_F(ImportaCatalogoTest, BlankRowsAreSkippedAndAKeyIsNeverEmptiedOrAltered) {
    const std::vector<Cell> cab = {T("c_CodigoPostal"), T("c_Estado"), T("c_Municipio"),
                                   T("c_Localidad")};
    // A data row: postal code, state (AGU unless given), municipality 1 and locality 1.
    const auto fila = [](const Cell& cp, const Cell& estado = T("AGU")) {
        return std::vector<Cell>{cp, estado, N(1), N(1)};
    };
    // A blank row between data rows, and the next data row on Excel's last row: no row of NULLs.
    Filas parte1 = {cab, fila(N(1000)), {}, fila(T("20000"))};
    Filas parte2 = {cab, fila(N(99999))};
    parte2.resize(1048576);
    parte2.back() = fila(N(30000));
    {
        test::ScriptedPrompt prompt;
        ASSERT_TRUE(ImportaCatalogo33(
            db, libro({{"c_CodigoPostal_Parte_1", parte1}, {"c_CodigoPostal_Parte_2", parte2}}),
            QStringLiteral("CodigoPostal")))
            << str(prompt.messages().join('\n'));
    }
    // N(1000) reads back as 01000. The blank row and the empty rows padding part 2 add no row, and
    // 30000 on the last row is still read.
    const QStringList leidos = {"01000|AGU", "20000|AGU", "30000|AGU", "99999|AGU"};
    EXPECT_EQ(filas("SELECT C_CODIGOPOSTAL, C_ESTADO FROM CAT_CODIGOPOSTAL ORDER BY 1"), leidos);
    EXPECT_EQ(filas("SELECT COUNT(*) FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL IS NULL OR "
                    "C_ESTADO IS NULL"),
              QStringList({"0"}));
    // A row with cells but no key: its key is an empty text, never NULL.
    {
        test::ScriptedPrompt prompt;
        ASSERT_TRUE(
            ImportaCatalogo33(db,
                              libro({{"c_CodigoPostal_Parte_1", {cab, fila(N(1000)), fila(Cell())}},
                                     {"c_CodigoPostal_Parte_2", {cab, fila(N(3000))}}}),
                              QStringLiteral("CodigoPostal")))
            << str(prompt.messages().join('\n'));
        EXPECT_EQ(filas("SELECT COUNT(*) FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL IS NULL"),
                  QStringList({"0"}));
        // Only this import's rows remain: 20000, 30000 and 99999 from the first import are gone,
        // 3000 is filled to 03000, and the keyless row sorts first as an empty text.
        EXPECT_EQ(filas("SELECT C_CODIGOPOSTAL FROM CAT_CODIGOPOSTAL ORDER BY 1"),
                  QStringList({"", "01000", "03000"}));
    }
    {
        // Reloads the first workbook so each bad row below starts from leidos.
        test::ScriptedPrompt prompt;
        ASSERT_TRUE(ImportaCatalogo33(
            db, libro({{"c_CodigoPostal_Parte_1", parte1}, {"c_CodigoPostal_Parte_2", parte2}}),
            QStringLiteral("CodigoPostal")));
    }

    // Each refused naming its cell; the table keeps the rows it had.
    const struct {
        const char* que;
        // The row placed on Excel row 3. Refused are a code with a fraction, a sign, letters, a
        // date or more than five digits, and a state holding an _xHHHH_ escape for NUL or a lone
        // surrogate.
        std::vector<Cell> fila;
        const char* celda;
        // A text the message must hold: the value as read, or, for the escapes, the refused code
        // point.
        const char* razon;
    } malas[] = {
        {"a fraction", fila(N(1000.5)), "A3",
         "\"1000.5\" no es un código postal de hasta 5 dígitos"},
        {"a fraction as text", fila(T("1000.5")), "A3",
         "\"1000.5\" no es un código postal de hasta 5 dígitos"},
        {"a sign", fila(T("-0")), "A3", "\"-0\" no es un código postal"},
        {"a negative number", fila(N(-1000)), "A3", "\"-1000\" no es un código postal"},
        {"letters", fila(T("ABCDE")), "A3", "\"ABCDE\" no es un código postal"},
        {"a date", fila(Cell::ofDate(QDate(2024, 3, 15))), "A3",
         "\"15/03/2024\" no es un código postal"},
        {"seven digits", fila(N(1234567)), "A3",
         "\"1234567\" no es un código postal de hasta 5 dígitos"},
        {"an escaped NUL", fila(N(2000), T("AG_x0000_U")), "B3", "U+0000"},
        {"an escaped lone surrogate", fila(N(2000), T("AG_xD800_U")), "B3", "U+D800"},
    };
    // Each bad row follows the header on row 1 and a good 02000 row on row 2, so the message must
    // name renglón 3 and cell A3 for a bad code or B3 for a bad state. Exactly one box may appear,
    // answered with Ok, and the table must still read leidos.
    for (const auto& c : malas) {
        SCOPED_TRACE(c.que);
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        EXPECT_FALSE(
            ImportaCatalogo33(db,
                              libro({{"c_CodigoPostal_Parte_1", {cab, fila(N(2000)), c.fila}},
                                     {"c_CodigoPostal_Parte_2", {cab, fila(N(3000))}}}),
                              QStringLiteral("CodigoPostal")));
        ASSERT_EQ(prompt.messages().size(), 1);
        const QString m = prompt.messages().front();
        EXPECT_TRUE(m.startsWith(kErrorLectura)) << str(m);
        EXPECT_TRUE(m.contains(QStringLiteral("renglón 3"))) << str(m);
        EXPECT_TRUE(m.contains(QStringLiteral("(celda %1)").arg(QLatin1String(c.celda)))) << str(m);
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.razon))) << str(m);
        EXPECT_EQ(filas("SELECT C_CODIGOPOSTAL, C_ESTADO FROM CAT_CODIGOPOSTAL ORDER BY 1"),
                  leidos);
    }
}

// CodigoPostal is read from sheets c_CodigoPostal_Parte_1 and _Parte_2, and Colonia from
// c_Colonia_Parte_1 to _Parte_3, all into one table. An empty part, a part lacking a column or a
// missing part fails the import and leaves the table as it was.
TEST_F(ImportaCatalogoTest, SheetsInParts) {
    const std::vector<Cell> cp = {T("c_CodigoPostal"), T("c_Estado"), T("c_Municipio"),
                                  T("c_Localidad")};
    auto fila = [](double n) { return std::vector<Cell>{N(n), T("AGU"), N(1), N(n)}; };
    const std::vector<Cell> col = {T("ClaveColonia"), T("ClaveCP"), T("DesColonia")};
    auto colonia = [](double n) { return std::vector<Cell>{N(n), N(20000), T("Centro")}; };
    struct Caso {
        const char* que;
        bool ce;
        Hojas hojas;
        bool resultado;
        int avisos;
        QString aviso;
        long long filas;  // -1: the table keeps the seed row
    };
    // An empty part reports No Existen registros whichever part it is, with a single box even when
    // both parts are empty. A second part lacking the locality column is a read error. A missing
    // last part, Colonia's third included, reports the catalogue as not found in the workbook.
    const Caso casos[] = {
        {"3 + 2 rows",
         false,
         {{"c_CodigoPostal_Parte_1", {cp, fila(1), fila(2), fila(3)}},
          {"c_CodigoPostal_Parte_2", {cp, fila(4), fila(5)}}},
         true,
         0,
         {},
         5},
        {"part 2 empty",
         false,
         {{"c_CodigoPostal_Parte_1", {cp, fila(1)}}, {"c_CodigoPostal_Parte_2", {cp}}},
         false,
         1,
         kSinRegistros,
         -1},
        {"part 1 empty: nothing changes",
         false,
         {{"c_CodigoPostal_Parte_1", {cp}}, {"c_CodigoPostal_Parte_2", {cp, fila(4), fila(5)}}},
         false,
         1,
         kSinRegistros,
         -1},
        {"both empty: the first stops it",
         false,
         {{"c_CodigoPostal_Parte_1", {cp}}, {"c_CodigoPostal_Parte_2", {cp}}},
         false,
         1,
         kSinRegistros,
         -1},
        {"part 2 lacks C_LOCALIDAD",
         false,
         {{"c_CodigoPostal_Parte_1", {cp, fila(1)}},
          {"c_CodigoPostal_Parte_2",
           {{T("c_CodigoPostal"), T("c_Estado"), T("c_Municipio")}, {N(2), T("AGU"), N(1)}}}},
         false,
         1,
         kErrorLectura,
         -1},
        {"only part 1",
         false,
         {{"c_CodigoPostal_Parte_1", {cp, fila(1)}}},
         false,
         1,
         QStringLiteral("No se encontró el Catalogo en el archivo Excel."),
         -1},
        {"Colonia third empty",
         true,
         {{"c_Colonia_Parte_1", {col, colonia(1)}},
          {"c_Colonia_Parte_2", {col, colonia(2)}},
          {"c_Colonia_Parte_3", {col}}},
         false,
         1,
         kSinRegistros,
         -1},
        {"Colonia first empty: nothing changes",
         true,
         {{"c_Colonia_Parte_1", {col}},
          {"c_Colonia_Parte_2", {col, colonia(2)}},
          {"c_Colonia_Parte_3", {col, colonia(3)}}},
         false,
         1,
         kSinRegistros,
         -1},
        {"Colonia second empty: nothing changes",
         true,
         {{"c_Colonia_Parte_1", {col, colonia(1)}},
          {"c_Colonia_Parte_2", {col}},
          {"c_Colonia_Parte_3", {col, colonia(3)}}},
         false,
         1,
         kSinRegistros,
         -1},
        {"Colonia with two parts",
         true,
         {{"c_Colonia_Parte_1", {col, colonia(1)}}, {"c_Colonia_Parte_2", {col, colonia(2)}}},
         false,
         1,
         QStringLiteral("No se encontró el Catalogo en el archivo Excel."),
         -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const QString tabla =
            c.ce ? QStringLiteral("CAT_COLONIA") : QStringLiteral("CAT_CODIGOPOSTAL");
        // Each case starts from a single seed row keyed 9, so an untouched table shows COUNT 1 and
        // MAX 9.
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM ") + tabla));
        ASSERT_TRUE(
            db.exec(c.ce ? QStringLiteral("INSERT INTO CAT_COLONIA VALUES('9','9','semilla')")
                         : QStringLiteral("INSERT INTO CAT_CODIGOPOSTAL VALUES('9','9','9','9')")));
        const QString ruta = libro(c.hojas);
        test::ScriptedPrompt prompt;
        // One Ok answer is scripted for each box the case expects.
        for (int i = 0; i < c.avisos; ++i) prompt.answer(platform::Answer::Ok);
        EXPECT_EQ(c.ce ? ImportaCatalogoCE(db, ruta, QStringLiteral("Colonia"))
                       : ImportaCatalogo33(db, ruta, QStringLiteral("CodigoPostal")),
                  c.resultado);
        ASSERT_EQ(static_cast<int>(prompt.shown().size()), c.avisos)
            << str(prompt.messages().join('\n'));
        // Boxes carry more lines; only the first is compared.
        for (const auto& s : prompt.shown())
            EXPECT_EQ(str(s.text.section('\n', 0, 0)), str(c.aviso));
        // A negative filas means the seed row must be alone; otherwise the count is of imported
        // rows, e.g. 3 + 2 rows gives 5 with the seed gone.
        if (c.filas < 0) {
            EXPECT_EQ(filas("SELECT COUNT(*), MAX(" +
                            QString(c.ce ? "CLAVECOLONIA" : "C_CODIGOPOSTAL") + ") FROM " + tabla),
                      QStringList({"1|9"}));
        } else {
            EXPECT_EQ(cuenta(tabla), c.filas);
        }
    }
}

// Every case must return false and leave its table at the one seeded row. Each also pins how many
// boxes appear, their first lines and titles, and a text the first box holds.
TEST_F(ImportaCatalogoTest, BadInputLeavesTheTableAsItWas) {
    const Filas forma = {{T("c_FormaPago"), T("Descripcion")}, {N(1), T("Efectivo")}};
    const QString bueno = libro({{"c_FormaPago", forma}}, "bueno.xlsx");
    // CSV text saved under an .xlsx name, to be refused as not a workbook.
    const QString texto = dir.filePath("texto.xlsx");
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("c_FormaPago,Descripcion\n01,Efectivo\n");
    }
    const QString xlsm = dir.filePath("macros.xlsm");
    // A valid workbook under an .xlsm name, refused by its extension with a detail naming .xls o
    // .xlsx.
    QFile::copy(bueno, xlsm);
    const QString proveedor1 =
        QStringLiteral("Ocurrio un error, no cuenta con el proveedor especificado");
    const QString proveedor2 = QStringLiteral("No se encontro el proveedor de servicios");

    struct Caso {
        const char* que;
        bool ce;
        QString ruta;
        QString catalogo;
        QStringList avisos;  // first lines
        QStringList titulos;
        QString detalle;  // a text the first box's detail holds
    };
    // A file that is not a workbook and an .xlsm path both raise the two provider boxes. A missing
    // path, a folder and a lower-case catalogue name fail with no box. A header found only on
    // another sheet, even lower-case with spaces, does not count and is reported at row 2 of the
    // catalogue's own sheet. Titles are compared exactly, so Importaciòn with ò and
    // ClaveProdServ's Importación with ó each stay as written.
    const Caso casos[] = {
        {"not a workbook",
         false,
         texto,
         "FormaPago",
         {proveedor1, proveedor2},
         {"Importaciòn de Documentos", "TOLVEXCFDI"},
         "no es un libro"},
        {".xlsm path",
         false,
         xlsm,
         "FormaPago",
         {proveedor1, proveedor2},
         {"Importaciòn de Documentos", "TOLVEXCFDI"},
         ".xls o .xlsx"},
        {"no such file", false, dir.filePath("no.xlsx"), "FormaPago", {}, {}, {}},
        {"a folder", false, dir.path(), "FormaPago", {}, {}, {}},
        {"missing sheet",
         false,
         bueno,
         "Moneda",
         {"No se encontró el Catalogo en el archivo Excel."},
         {"TOLVEXCFDI"},
         "c_Moneda"},
        {"missing table",
         true,
         libro({{"c_Nada", forma}}, "nada.xlsx"),
         "Nada",
         {"No se encontró el Catálogo en la Base de Datos."},
         {"TOLVEXCFDI"},
         "CAT_NADA"},
        {"missing column",
         false,
         libro({{"c_FormaPago", {{T("c_FormaPago")}, {N(1)}}}}, "sincol.xlsx"),
         "FormaPago",
         {"El archivo Excel no tiene las columnas del Catálogo."},
         {"TOLVEXCFDI"},
         "Falta la columna DESCRIPCION"},
        {"column only in another sheet",
         false,
         libro({{"c_FormaPago", {{T("c_FormaPago")}, {N(1)}}}, {"Otra", {{T(" descripcion ")}}}},
               "otra.xlsx"),
         "FormaPago",
         {kErrorLectura},
         {"Importaciòn de Catálogo"},
         "Hoja c_FormaPago, renglón 2, columna Descripcion"},
        {"lower-case name", false, bueno, "formapago", {}, {}, {}},
        {"header only",
         false,
         libro({{"c_FormaPago", {forma[0]}}}, "vacia.xlsx"),
         "FormaPago",
         {kSinRegistros},
         {"TOLVEXCFDI"},
         "La hoja c_FormaPago no tiene renglones de datos"},
        {"non-numeric percentage",
         false,
         libro({{"c_Moneda",
                 {{T("c_Moneda"), T("Descripcion"), T("Decimales"), T("PorcentajeVariacion")},
                  {T("MXN"), T("Peso"), N(2), T("mucho")}}}},
               "moneda.xlsx"),
         "Moneda",
         {kErrorLectura},
         {"Importaciòn de Catálogo"},
         "Hoja c_Moneda, renglón 2, columna PorcentajeVariacion"},
        {"empty decimals",
         false,
         libro({{"c_Moneda",
                 {{T("c_Moneda"), T("Descripcion"), T("Decimales"), T("PorcentajeVariacion")},
                  {T("MXN"), T("Peso"), N(2), N(1)},
                  {T("USD"), T("Dólar"), Cell(), N(1)}}}},
               "decimales.xlsx"),
         "Moneda",
         {"No se pudo importar el Catálogo Moneda."},
         {"TOLVEXCFDI"},
         "Hoja c_Moneda, renglón 3, columna DECIMALES"},
        {"over-long description",
         true,
         libro({{"c_UnidadAduana",
                 {{T("c_UnidadMedida"), T("c_Descripcion")},
                  {N(1), T("Kilo")},
                  {N(2), T(QString(101, QLatin1Char('x')))}}}},
               "unidad.xlsx"),
         "UnidadAduana",
         {"No se pudo importar el Catálogo UnidadAduana."},
         {"TOLVEXCFDI"},
         "101 caracteres"},
        {"ClaveProdServ reader title",
         false,
         libro({{"c_ClaveProdServ", {{T("c_ClaveProdServ")}, {N(1)}}},
                {"Otra", {{T("Descripcion")}}}},
               "prod.xlsx"),
         "ClaveProdServ",
         {kErrorLectura},
         {"Importación de Catálogo"},
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // FormaPago gives CAT_FORMAPAGO, and the lower-case formapago gives the same table.
        // CAT_NADA does not exist, so that case seeds nothing and checks no count.
        const QString tabla = QStringLiteral("CAT_") + c.catalogo.toUpper();
        if (db.tableExists(tabla)) {
            ASSERT_TRUE(db.exec("DELETE FROM " + tabla));
            const auto cols = db.columns(tabla);
            QStringList marcas;
            platform::db::Params valores;
            // One placeholder per column, bound to the text 9 when the column type contains char
            // and to the number 9 otherwise.
            for (const auto& col : cols) {
                marcas << "?";
                valores.emplace_back(col.dataType.contains("char") ? platform::db::Param("9")
                                                                   : platform::db::Param(9));
            }
            ASSERT_TRUE(
                db.exec("INSERT INTO " + tabla + " VALUES(" + marcas.join(',') + ")", valores));
        }
        test::ScriptedPrompt prompt;
        // Cases that expect no box script no answer.
        for (qsizetype i = 0; i < c.avisos.size(); ++i) prompt.answer(platform::Answer::Ok);
        EXPECT_FALSE(c.ce ? ImportaCatalogoCE(db, c.ruta, c.catalogo)
                          : ImportaCatalogo33(db, c.ruta, c.catalogo));
        QStringList primeras, titulos;
        for (const auto& s : prompt.shown()) {
            primeras << s.text.section('\n', 0, 0);
            titulos << s.title;
        }
        EXPECT_EQ(str(primeras.join(" / ")), str(c.avisos.join(" / ")));
        EXPECT_EQ(str(titulos.join(" / ")), str(c.titulos.join(" / ")));
        // The detail is checked in the first box only, and only when the case gives one and some
        // box appeared.
        if (!c.detalle.isEmpty() && !prompt.shown().empty())
            EXPECT_TRUE(prompt.shown().front().text.contains(c.detalle))
                << str(prompt.shown().front().text);
        // A count of 1 shows the failed import neither emptied the table nor added to it.
        if (db.tableExists(tabla)) EXPECT_EQ(cuenta(tabla), 1);
    }
}

}  // namespace
