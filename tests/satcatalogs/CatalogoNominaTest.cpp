// The payroll catalogue import, the payment-chain import and the catalogue routing.
#include <gtest/gtest.h>

#include "satcatalogs/EmpresaPrueba.h"
#include "satcatalogs/ImportaCatalogoNomina.h"
#include "satcatalogs/Mod_Pagos_33.h"
#include "satcatalogs/RutaCatalogos.h"
#include "support/Lectores.h"

using namespace librosat;
using Mod_Catalogos_Nomina::ImportaCatalogoNomina;
using satcatalogs::Importador;

namespace {

// Shortens streaming a QString into a gtest failure message.
std::string str(const QString& s) { return s.toStdString(); }

using CatalogoNominaTest = EmpresaPrueba;

// Routing is by exact name: the lower-case "formapago" and "tipocadenapago" fall through to CE
// under both versions instead of matching their mixed-case forms.
TEST(RutaCatalogos, RoutesNamesExactly) {
    using satcatalogs::RutaCatalogo33;
    using satcatalogs::RutaCatalogo40;
    // Each tuple holds a name, its importer under RutaCatalogo40 and its importer under
    // RutaCatalogo33. For example, "Exportacion" goes to Catalogo33 under version 40 but to CE
    // under version 33, and "EntidadesFederativas" has no importer under 40.
    const std::tuple<const char*, Importador, Importador> casos[] = {
        {"FormaPago", Importador::Catalogo33, Importador::Catalogo33},
        {"ClaveProdServ", Importador::Catalogo33, Importador::Catalogo33},
        {"CodigoPostal", Importador::Catalogo33, Importador::Catalogo33},
        {"Exportacion", Importador::Catalogo33, Importador::CE},
        {"ObjetoImp", Importador::Catalogo33, Importador::CE},
        {"Meses", Importador::Catalogo33, Importador::CE},
        {"TipoCadenaPago", Importador::Pagos, Importador::Pagos},
        {"EntidadesFederativas", Importador::Ninguno, Importador::CE},
        {"TipoInmueble", Importador::Ninguno, Importador::CE},
        {"Estados", Importador::CE, Importador::CE},
        {"Colonia", Importador::CE, Importador::CE},
        {"formapago", Importador::CE, Importador::CE},
        {"tipocadenapago", Importador::CE, Importador::CE},
        {"ClaveVivuServ", Importador::CE, Importador::CE},
    };
    for (const auto& [nombre, en40, en33] : casos) {
        EXPECT_EQ(RutaCatalogo40(QString::fromUtf8(nombre)), en40) << nombre;
        EXPECT_EQ(RutaCatalogo33(QString::fromUtf8(nombre)), en33) << nombre;
    }
    // Counts the names in the version-40 list that route to the Catalogo33 importer: 10 of the 14.
    int cfdi = 0;
    for (const QString& n : satcatalogs::ListaCatalogos40())
        cfdi += RutaCatalogo40(n) == Importador::Catalogo33 ? 1 : 0;
    EXPECT_EQ(satcatalogs::ListaCatalogos40().size(), 14);
    EXPECT_EQ(cfdi, 10);
}

TEST_F(CatalogoNominaTest, SixteenCatalogueWorkbookImports) {
    const QString ruta = libro(catalogosNomina(), "catalogos_nomina.xlsx");
    // Keeps a copy of the generated workbook as a sample for the "excel" reader.
    lectores::copiaMuestra(ruta, QStringLiteral("excel"));
    // An independent reader sees the SAT's bank codes as numbers, as the SAT's workbook has them.
    const QString csv = lectores::salida(QStringLiteral("xlsx2csv"),
                                         {QStringLiteral("-n"), QStringLiteral("c_Banco"), ruta});
    // The external reader shows the bank key as 2, not 002, so the three-digit 002 checked below
    // comes from the import itself.
    EXPECT_TRUE(
        csv.startsWith(QStringLiteral("c_Banco,Descripcion,NombreORazonSocial\n2,BANAMEX,")))
        << str(csv.left(80));

    // No answers are scripted, so an empty shown() proves that no catalogue raised a box.
    test::ScriptedPrompt prompt;
    for (const QString& nombre : Mod_Catalogos_Nomina::ListaCatalogosNomina())
        EXPECT_TRUE(ImportaCatalogoNomina(db, ruta, nombre)) << str(nombre);
    EXPECT_TRUE(prompt.shown().empty()) << str(prompt.messages().join('\n'));

    // One BANCOS row per entry of the fixture list.
    EXPECT_EQ(cuenta("BANCOS"), static_cast<long long>(lista("nomina_bancos.csv").size()));
    EXPECT_EQ(
        filas("SELECT CLAVE, NOMBRECORTO, NOMBRE FROM BANCOS ORDER BY ID LIMIT 1"),
        QStringList({"002|BANAMEX|Banco Nacional de México, S.A., Institución de Banca Múltiple, "
                     "Grupo Financiero Banamex"}));
    EXPECT_EQ(filas("SELECT TIPO, CLAVE, CONCEPTO FROM TIPOPERCEPCION ORDER BY ID LIMIT 1"),
              QStringList({"001|001|Sueldos, Salarios Rayas y Jornales"}));
    EXPECT_EQ(cuenta("TIPOPERCEPCION"),
              static_cast<long long>(lista("nomina_tipos_percepciones.csv").size()));
    EXPECT_EQ(filas("SELECT TIPO, CLAVE FROM TIPODEDUCCION ORDER BY ID LIMIT 1"),
              QStringList({"001|001"}));
    // Risk keys stay unpadded, 1 to 5 and 99, unlike the three-digit bank and perception keys.
    EXPECT_EQ(filas("SELECT CLAVE FROM RIESGOPUESTO ORDER BY ID").join(','), "1,2,3,4,5,99");
    // Stored as numbers: the embedded engine keeps the type a value comes with, the server's
    // column holds its declared one.
    if (!test::enServidor())
        EXPECT_EQ(filas("SELECT typeof(CLAVE) FROM RIESGOPUESTO LIMIT 1"),
                  QStringList({"integer"}));
    EXPECT_EQ(filas("SELECT CLAVE FROM TIPOINCAPACIDAD ORDER BY ID LIMIT 1"), QStringList({"01"}));
    EXPECT_EQ(filas("SELECT CLAVE FROM TIPOOTROPAGO ORDER BY ID LIMIT 1"), QStringList({"001"}));
    EXPECT_EQ(
        filas("SELECT CLAVE, DESCRIPCION FROM REGIMENDECONTRATACION ORDER BY ID LIMIT 1"),
        QStringList(
            {"02|Sueldos (Incluye ingresos señalados en la fracción I del artículo 94 de LISR)"}));
    // Exactly three rows; the first has an empty last field.
    EXPECT_EQ(filas("SELECT * FROM CAT_CODIGOPOSTAL"),
              QStringList({"01000|DIF|10|", "20000|AGU|1|1", "99999|ZAC|58|1"}));
    EXPECT_EQ(filas("SELECT * FROM CAT_ESTADOS WHERE C_ESTADO='NLE'"),
              QStringList({"NLE|MEX|Nuevo León"}));
    EXPECT_EQ(
        filas("SELECT * FROM CAT_ORIGENRECURSO ORDER BY 1"),
        QStringList({"IF|Ingreso federales.", "IM|Ingresos mixtos.", "IP|Ingresos propios."}));
    EXPECT_EQ(filas("SELECT * FROM CAT_PERIODICIDADPAGO ORDER BY 1 LIMIT 1"),
              QStringList({"01|Diario"}));
    EXPECT_EQ(filas("SELECT * FROM CAT_REGIMENFISCAL ORDER BY 1 LIMIT 1"),
              QStringList({"601|General de Ley Personas Morales"}));
    EXPECT_EQ(filas("SELECT * FROM CAT_TIPOCONTRATO ORDER BY 1 LIMIT 1"),
              QStringList({"01|Contrato de trabajo por tiempo indeterminado"}));
    EXPECT_EQ(filas("SELECT * FROM CAT_TIPOHORAS ORDER BY 1"),
              QStringList({"01|Dobles", "02|Triples", "03|Simples"}));
    EXPECT_EQ(filas("SELECT * FROM CAT_TIPOJORNADA ORDER BY 1 LIMIT 1"),
              QStringList({"01|Diurna"}));
    EXPECT_EQ(filas("SELECT * FROM CAT_TIPONOMINA ORDER BY 1"),
              QStringList({"E|Nómina extraordinaria", "O|Nómina ordinaria"}));
}

// Each case imports a one-sheet workbook whose sheet is "c_" plus the catalogue name, then
// compares the table with the expected rows.
TEST_F(CatalogoNominaTest, MasksAndRepeats) {
    struct Caso {
        const char* que;
        const char* catalogo;
        Filas hoja;
        const char* consulta;
        QStringList esperado;
    };
    // Worked traces. Number 1 is padded to 01, so the later text "01" is a repeat and is dropped,
    // keeping "Primero". Two empty keys leave one row with the first description. For Estados,
    // "nle" repeats "NLE", so repeats are matched regardless of case, and " MÉX " becomes MEX. For
    // banks, the short name loses its apostrophe and the accent on Ó, and its spaces are collapsed
    // and trimmed, while the lower-case í stays. The legal name is kept exactly, trailing spaces
    // included.
    const Caso casos[] = {
        {"number 1 and text 01 under 00 keep the first; letters stay; empty key once",
         "TipoContrato",
         {{T("c_TipoContrato"), T("Descripcion")},
          {N(1), T("Primero")},
          {T("01"), T("Segundo")},
          {T("99"), T("Otro")},
          {T("AB"), T("Letras")},
          {Cell(), T("Vacía")},
          {Cell(), T("Vacía 2")}},
         "SELECT * FROM CAT_TIPOCONTRATO",
         {"01|Primero", "99|Otro", "AB|Letras", "|Vacía"}},
        {"incapacity key 1 becomes 01",
         "TipoIncapacidad",
         {{T("c_TipoIncapacidad"), T("Descripcion")}, {N(1), T("Riesgo")}, {N(4), T("Licencia")}},
         "SELECT CLAVE, DESCRIPCION FROM TIPOINCAPACIDAD ORDER BY ID",
         {"01|Riesgo", "04|Licencia"}},
        {"perception key 1 twice as 001, 1234 kept",
         "TipoPercepcion",
         {{T("c_TipoPercepcion"), T("Descripcion")}, {N(1), T("Sueldos")}, {T("1234"), T("Largo")}},
         "SELECT TIPO, CLAVE, CONCEPTO FROM TIPOPERCEPCION ORDER BY ID",
         {"001|001|Sueldos", "1234|1234|Largo"}},
        {"bank key 2 is 002; legal name as read, apostrophe kept; short name cleaned",
         "Banco",
         {{T("c_Banco"), T("Descripcion"), T("NombreORazonSocial")},
          {N(2), T("  O'BANCO   ÓPTIMO í "), T("Banco O'Higgins, S.A.  ")}},
         "SELECT CLAVE, NOMBRECORTO, NOMBRE FROM BANCOS",
         {"002|OBANCO OPTIMO í|Banco O'Higgins, S.A.  "}},
        {"states: country cleaned, name as read",
         "Estados",
         {{T("c_Estado"), T("c_Pais"), T("c_Descripcion")},
          {T("NLE"), T(" MÉX "), T("Nuevo León")},
          {T("nle"), T("MEX"), T("Repetido")}},
         "SELECT * FROM CAT_ESTADOS",
         {"NLE|MEX|Nuevo León"}},
        {"risk keys as whole numbers",
         "RiesgoPuesto",
         {{T("c_RiesgoPuesto"), T("Descripcion")},
          {N(1), T("Clase I")},
          {T("99"), T("No aplica")},
          {N(1), T("Otra")}},
         "SELECT CLAVE, DESCRIPCION FROM RIESGOPUESTO ORDER BY ID",
         {"1|Clase I", "99|No aplica"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const QString nombre = QString::fromUtf8(c.catalogo);
        const QString ruta = libro({{QStringLiteral("c_") + nombre, c.hoja}});
        // A fresh prompt per case, so shown() holds only this case's boxes.
        test::ScriptedPrompt prompt;
        EXPECT_TRUE(ImportaCatalogoNomina(db, ruta, nombre));
        EXPECT_TRUE(prompt.shown().empty()) << str(prompt.messages().join('\n'));
        EXPECT_EQ(filas(QString::fromUtf8(c.consulta)), c.esperado);
    }
}

TEST_F(CatalogoNominaTest, PostalCodeParts) {
    const std::vector<Cell> enc = {T("c_CodigoPostal"), T("c_Estado"), T("c_Municipio"),
                                   T("c_Localidad")};
    // The two rows share code 01000 and differ only in locality.
    const std::vector<Cell> fila1 = {N(1000), T("DIF"), N(10), N(1)};
    const std::vector<Cell> fila2 = {N(1000), T("DIF"), N(10), N(2)};
    // Every failing case must leave the table equal to this snapshot.
    const QStringList antes = todo(QStringLiteral("CAT_CODIGOPOSTAL"));
    struct Caso {
        const char* que;
        Filas parte1, parte2;
        bool importa;
        QStringList mensajes;
        QStringList filas;
    };
    // The code stops at the first empty part. Rows are written only when both parts are read
    // without error, so a failing case writes nothing from either part.
    const Caso casos[] = {
        {"a code in both parts with another locality is written twice, an identical row once",
         {enc, fila1},
         {enc, fila1, fila2},
         true,
         {},
         {"01000|DIF|10|1", "01000|DIF|10|2"}},
        {"empty first part: nothing written, the second part's rows would be half the catalogue",
         {enc},
         {enc, fila2},
         false,
         {"No Existen registros "},
         antes},
        {"empty second part: nothing written",
         {enc, fila1},
         {enc},
         false,
         {"No Existen registros "},
         antes},
        {"both empty: the first empty part stops it",
         {enc},
         {enc},
         false,
         {"No Existen registros "},
         antes},
        {"an error in the second part: nothing written",
         {enc, fila1},
         {{T("c_CodigoPostal"), T("c_Estado"), T("c_Municipio")}, {N(1000), T("DIF"), N(10)}},
         false,
         {"Ocurrio un error intentelo mas tarde"},
         antes},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // The postal catalogue is read from two sheets, Parte_1 and Parte_2, in the same workbook.
        const QString ruta = libro({{QStringLiteral("c_CodigoPostal_Parte_1"), c.parte1},
                                    {QStringLiteral("c_CodigoPostal_Parte_2"), c.parte2}});
        test::ScriptedPrompt prompt;
        // One Ok per expected box, so each box shown gets an answer.
        for (qsizetype i = 0; i < c.mensajes.size(); ++i) prompt.answer(platform::Answer::Ok);
        EXPECT_EQ(ImportaCatalogoNomina(db, ruta, QStringLiteral("CodigoPostal")), c.importa);
        QStringList vistos;
        for (const auto& m : prompt.shown()) {
            vistos << m.text.section('\n', 0, 0);
            // Only the "No Existen" box has its title checked.
            if (m.text.startsWith(QStringLiteral("No Existen"))) {
                EXPECT_EQ(str(m.title), "TOLVEXCFDI");
            }
        }
        EXPECT_EQ(vistos, c.mensajes);
        EXPECT_EQ(todo(QStringLiteral("CAT_CODIGOPOSTAL")), c.filas);
        // Only a successful case changes the table, so only then is it cleared for the next case.
        if (c.importa) {  // back to the first state for the next case
            db.exec(QStringLiteral("DELETE FROM CAT_CODIGOPOSTAL"));
        }
    }
}

TEST_F(CatalogoNominaTest, BadInputLeavesTheTableAsItWas) {
    // Rows an operator entered before: a failed import keeps them all.
    ASSERT_TRUE(
        db.exec(QStringLiteral("INSERT INTO RIESGOPUESTO(CLAVE, DESCRIPCION) VALUES(7, 'Mía')")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CAT_TIPOHORAS VALUES('09', 'Mías')")));
    ASSERT_TRUE(db.exec(
        QStringLiteral("INSERT INTO CAT_CODIGOPOSTAL VALUES('64000', 'NLE', '039', '07')")));
    // All three tables are snapshotted, and each case checks all three, even the tables of
    // catalogues it does not import.
    const QStringList riesgos = todo(QStringLiteral("RIESGOPUESTO"));
    const QStringList horas = todo(QStringLiteral("CAT_TIPOHORAS"));
    const QStringList postales = todo(QStringLiteral("CAT_CODIGOPOSTAL"));
    const Filas buenasHoras = {{T("c_TipoHoras"), T("Descripcion")}, {N(1), T("Dobles")}};
    struct Caso {
        const char* que;
        const char* catalogo;
        Hojas hojas;
        const char* archivo;
        QStringList mensajes;  // first line of each box, "title: text"
    };
    // A case may show two boxes, as the xlsm path does. The sheet named "C_TIPOHORAS" is matched
    // despite its case, so that case fails on the missing column. A Descripcion column found only
    // in another sheet gives the generic error instead of the column box. The 11-digit key
    // overflows its column and fails the whole import.
    const Caso casos[] = {
        {"xlsm path",
         "TipoHoras",
         {{"c_TipoHoras", buenasHoras}},
         "libro.xlsm",
         {"Importaciòn de Documentos: Ocurrio un error, no cuenta con el proveedor especificado",
          "TOLVEXCFDI: No se encontró el proveedor de servicios"}},
        {"no such sheet",
         "TipoHoras",
         {{"c_Otra", buenasHoras}},
         "a.xlsx",
         {"VELSARIO: No se encontró el Catálogo en el archivo Excel."}},
        {"postal codes without their second part",
         "CodigoPostal",
         {{"c_CodigoPostal_Parte_1",
           {{T("c_CodigoPostal"), T("c_Estado"), T("c_Municipio"), T("c_Localidad")},
            {N(1000), T("DIF"), N(10), N(1)}}}},
         "a2.xlsx",
         {"VELSARIO: No se encontró el Catálogo en el archivo Excel."}},
        // Found (no sheet box), then short of the Descripcion column, which the box names.
        {"sheet found in another case",
         "TipoHoras",
         {{"C_TIPOHORAS", {{T("c_TipoHoras")}, {N(1)}}}},
         "b.xlsx",
         {"VELSARIO: El archivo Excel no tiene las columnas del Catálogo."}},
        {"a column missing everywhere",
         "RiesgoPuesto",
         {{"c_RiesgoPuesto", {{T("c_RiesgoPuesto")}, {N(1)}}}},
         "c.xlsx",
         {"VELSARIO: El archivo Excel no tiene las columnas del Catálogo."}},
        {"the column only in another sheet: the reader fails",
         "RiesgoPuesto",
         {{"c_RiesgoPuesto", {{T("c_RiesgoPuesto")}, {N(1)}}},
          {"c_Otra", {{T("Descripcion")}, {T("x")}}}},
         "d.xlsx",
         {"Importaciòn de Catálogo: Ocurrio un error intentelo mas tarde"}},
        {"header only",
         "RiesgoPuesto",
         {{"c_RiesgoPuesto", {{T("c_RiesgoPuesto"), T("Descripcion")}}}},
         "e.xlsx",
         {"VELSARIO: No Existen registros "}},
        {"a risk key that is not a whole number",
         "RiesgoPuesto",
         {{"c_RiesgoPuesto",
           {{T("c_RiesgoPuesto"), T("Descripcion")}, {N(1), T("Uno")}, {T("A"), T("Letra")}}}},
         "f.xlsx",
         {"TOLVEXCFDI: No se pudo importar el Catálogo RiesgoPuesto."}},
        {"a key over its column's width",
         "TipoHoras",
         {{"c_TipoHoras",
           {{T("c_TipoHoras"), T("Descripcion")},
            {N(1), T("Dobles")},
            {T("12345678901"), T("x")}}}},
         "g.xlsx",
         {"TOLVEXCFDI: No se pudo importar el Catálogo TipoHoras."}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Hojas hojas;
        // Copies the case's sheet pairs into a Hojas list for libro.
        for (const auto& [n, f] : c.hojas) hojas.push_back({n, f});
        QString ruta = libro(hojas, c.archivo);
        test::ScriptedPrompt prompt;
        for (qsizetype i = 0; i < c.mensajes.size(); ++i) prompt.answer(platform::Answer::Ok);
        const bool importado = ImportaCatalogoNomina(db, ruta, QString::fromUtf8(c.catalogo));
        QStringList vistos;
        for (const auto& m : prompt.shown())
            vistos << m.title + QStringLiteral(": ") + m.text.section('\n', 0, 0);
        EXPECT_EQ(vistos, c.mensajes);
        EXPECT_FALSE(importado);
        EXPECT_EQ(todo(QStringLiteral("RIESGOPUESTO")), riesgos);
        EXPECT_EQ(todo(QStringLiteral("CAT_TIPOHORAS")), horas);
        EXPECT_EQ(todo(QStringLiteral("CAT_CODIGOPOSTAL")), postales);
    }
    // A detail line says where the refused value stands.
    test::ScriptedPrompt prompt;
    // One Ok for the single box this import shows.
    prompt.answer(platform::Answer::Ok);
    EXPECT_FALSE(ImportaCatalogoNomina(
        db,
        libro({{"c_RiesgoPuesto", {{T("c_RiesgoPuesto"), T("Descripcion")}, {N(1.5), T("Medio")}}}},
              "h.xlsx"),
        QStringLiteral("RiesgoPuesto")));
    // Row 2 is the first data row under the header, where 1.5 stands.
    EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("renglón 2")))
        << str(prompt.last().text);
    // Unknown names, other case included, open nothing and say nothing.
    EXPECT_FALSE(ImportaCatalogoNomina(db, dir.filePath("g.xlsx"), QStringLiteral("banco")));
    EXPECT_FALSE(
        ImportaCatalogoNomina(db, dir.filePath("no-existe.xlsx"), QStringLiteral("Banco")));
    EXPECT_FALSE(ImportaCatalogoNomina(db, dir.path(), QStringLiteral("Banco")));
    EXPECT_EQ(prompt.shown().size(), 1u);

    // A catalogue table that is not there: its own box, nothing read.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE CAT_TIPOJORNADA")));
    // The prompt is cleared so that last() is the box for the dropped table.
    prompt.clear();
    prompt.answer(platform::Answer::Ok);
    EXPECT_FALSE(ImportaCatalogoNomina(
        db,
        libro({{"c_TipoJornada", {{T("c_TipoJornada"), T("Descripcion")}, {N(1), T("Diurna")}}}},
              "i.xlsx"),
        QStringLiteral("TipoJornada")));
    EXPECT_EQ(str(prompt.last().title + ": " + prompt.last().text.section('\n', 0, 0)),
              "TOLVEXCFDI: No se encontró el Catálogo en la Base de Datos.");
}

TEST_F(CatalogoNominaTest, PaymentChainTypes) {
    // Row 77 is absent from the result below, so the import replaces the table's earlier rows.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CAT_TIPOCADENAPAGO VALUES('77', 'Vieja')")));
    // The sheet "C_TIPOCADENAPAGO" is found under its upper-case name. In the description, the
    // apostrophe is removed, the CR, LF and space collapse to one space, and Á becomes A. Number 1
    // is padded to 01, so the text "01" is a repeat and is dropped.
    const QString ruta = libro({{QStringLiteral("C_TIPOCADENAPAGO"),
                                 {{T("c_TipoCadena"), T("Descripcion")},
                                  {N(1), T("SPEI d'Olvera\r\n ÁGIL")},
                                  {T("01"), T("Repetido")},
                                  {N(123), T("Tres")},
                                  {Cell(), T("Sin clave")}}}},
                               "pagos.xlsx");
    test::ScriptedPrompt prompt;
    EXPECT_TRUE(Mod_Pagos_33::ImportaCatalogoPagos(db, ruta, QStringLiteral("TipoCadenaPago")));
    EXPECT_TRUE(prompt.shown().empty()) << str(prompt.messages().join('\n'));
    EXPECT_EQ(todo(QStringLiteral("CAT_TIPOCADENAPAGO")),
              QStringList({"01|SPEI dOlvera AGIL", "123|Tres", "|Sin clave"}));

    // Failures keep the rows and say so with this module's own texts.
    const QStringList antes = todo(QStringLiteral("CAT_TIPOCADENAPAGO"));
    prompt.clear();
    // Three Ok answers cover the three boxes the calls below show in total.
    for (int i = 0; i < 3; ++i) prompt.answer(platform::Answer::Ok);
    EXPECT_FALSE(Mod_Pagos_33::ImportaCatalogoPagos(db, dir.filePath("pagos.xlsm"),
                                                    QStringLiteral("TipoCadenaPago")));
    // A real workbook under an .xlsm name, so the second call reaches an existing file with that
    // extension.
    QFile::copy(ruta, dir.filePath(QStringLiteral("pagos.xlsm")));
    EXPECT_FALSE(Mod_Pagos_33::ImportaCatalogoPagos(db, dir.filePath("pagos.xlsm"),
                                                    QStringLiteral("TipoCadenaPago")));
    const QString soloEncabezado =
        libro({{QStringLiteral("c_TipoCadenaPago"), {{T("c_TipoCadena"), T("Descripcion")}}}},
              "vacio.xlsx");
    EXPECT_FALSE(
        Mod_Pagos_33::ImportaCatalogoPagos(db, soloEncabezado, QStringLiteral("TipoCadenaPago")));
    QStringList vistos;
    for (const auto& m : prompt.shown())
        vistos << m.title + QStringLiteral(": ") + m.text.section('\n', 0, 0);
    // Across both .xlsm calls, the two provider boxes appear, then the empty-sheet box. This
    // module's provider text is spelled without the accent the payroll import uses.
    EXPECT_EQ(
        vistos,
        QStringList(
            {"Importaciòn de Documentos: Ocurrio un error, no cuenta con el proveedor especificado",
             "TOLVEXCFDI: No se encontro el proveedor de servicios",
             "TOLVEXCFDI: No Existen registros "}));
    // None of the three failures changed the rows the first import wrote.
    EXPECT_EQ(todo(QStringLiteral("CAT_TIPOCADENAPAGO")), antes);
}

}  // namespace
