// The layout of a new master database: its tables, their columns in order with their declared
// types, and the keys and identities that behave as they did on the server.
#include <QRegularExpression>
#include <algorithm>

#include "SchemaTestFolder.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"

using platform::db::ColumnInfo;
using platform::db::describeDeclaredType;

namespace {

// Every table of a new master database, as the creation order lists them.
const QStringList kMasterTables = {"DATOSELECTRONICA",
                                   "VARSIS",
                                   "REGISTROADDENDA",
                                   "OPCIONESENTREGA",
                                   "DETFAC",
                                   "DATOSADENDASOR",
                                   "NOTASCARGO",
                                   "NOTASCRED",
                                   "NOTASDESC",
                                   "FACTURAS",
                                   "DETNCARGO",
                                   "DETNDESC",
                                   "DETNCRED",
                                   "DATOSADUANALES",
                                   "CADENAS",
                                   "NCRDEVOLUCION",
                                   "APROBACION",
                                   "ADDENDA",
                                   "SUCURSALES",
                                   "CLAFIEL",
                                   "USUARIOS",
                                   "ARTICULOS",
                                   "CLIENTES",
                                   "EMPRESAS",
                                   "DETNOMINAPERCEPCIONESJUBILACION",
                                   "DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION",
                                   "DETNOMINAPERCEPCIONESOTROSPAGOS",
                                   "DETNOMINAACCIONESOTITULOS",
                                   "DETNOMINACOMPENSACIONES",
                                   "DETNOMINASUBSIDIOALEMPLEO",
                                   "TIPOOTROPAGO",
                                   "TARIFAS",
                                   "PERIODOS",
                                   "TEMPNOMINAS",
                                   "TEMPDETNOMINA",
                                   "TEMPDETNOMINAPERCEPCIONES",
                                   "TEMPDETNOMINADEDUCCIONES",
                                   "TEMPDETNOMINAINCAPACIDAD",
                                   "TEMPDETNOMINAHORASEXTRA",
                                   "TEMPDETNOMINAJUBILACION",
                                   "TEMPDETNOMINAINDEMNIZACION",
                                   "TEMPDETNOMINAOTROSPAGOS",
                                   "TEMPDETNOMINAACCIONESOTITULOS",
                                   "TEMPDETNOMINACOMPENSACIONES",
                                   "TEMPDETNOMINASUBSIDIOALEMPLEO",
                                   "IMPNOMI",
                                   "IMPNOMIEXPORTA",
                                   "IMPNOMIEXPORTA2"};

// A run of consecutive columns from `first` on: "NAME type [NN]; ...". USUARIOS.PASSWORD is
// wider than the original 20 characters because it holds a hash.
struct Layout {
    // The table whose columns are checked. One table may appear in several entries.
    const char* table;
    // The number of columns the whole table must have, checked before any position.
    int totalColumns;
    // The 1-based position of the first listed column. The following entries take the positions
    // after it.
    int first;
    // Entries separated by ";", each "NAME type", with an optional "NN" marking NOT NULL.
    const char* columns;
};

// Each entry checks a run of consecutive positions. For example, NCRDEVOLUCION is checked at
// positions 1 to 8 and at 23 to 24 of its 33 columns, and VARSIS at positions 45 to 48 of its 48.
const Layout kLayouts[] = {
    {"USUARIOS", 22, 1,
     "LOGIN varchar(20) NN; PASSWORD varchar(128); NOMBRE varchar(200); PCONTRIBUYENTE int; "
     "PSUCURSAL int; PFOLIACION int; PIMPORTAR int; PDOCUMENTOS int NN; PDOCUMENTO int; "
     "PREPORTES int; PUSUARIOS int; PTODOS int; PREIMP int; PXML int; PPOLIZA int; "
     "PCANCELAR int; PMAIL int; PFAGREGAR int; PFMODIFICAR int; PFELIMINAR int; "
     "PRESPALDO int; ACTIVADO int"},
    {"DATOSELECTRONICA", 23, 1,
     "FOLIO int NN; SERIE varchar(5) NN; ANIOAPROB int; NOAPROB varchar(50); "
     "CADENAORIG varchar(8000); SELLO varchar(5000); CERTIFICADO varchar(5000); "
     "SERIECERTIFICADO varchar(150); QUE varchar(1); QUIEN varchar(15); CUANDO datetime; "
     "DONDE varchar(15); POLIZA int; NOCERTIFICADO varchar(50); FACELEC int; NOFOLIOS int; "
     "GENERADOS int; TIMBRADO varchar(2000); SELLOSAT varchar(1000); "
     "CERTIFICADOSAT varchar(50); FECHATIMBRADO varchar(50); UUID varchar(50); "
     "IMGCBBPAC image"},
    {"CLAFIEL", 6, 1,
     "archivo varchar(100); archivocer varchar(100); clave varchar(200); ruta varchar(200); "
     "serie varchar(10); servidor varchar(200)"},
    {"EMPRESAS", 13, 1, "CONTRIBUYENTE varchar(1500) NN; RFC varchar(15); DBASE varchar(100)"},
    {"VARSIS", 48, 45,
     "CURP varchar(18); RFCPATRONORIGEN varchar(13); ORIGENRECURSO varchar(2); "
     "MONTORECURSOPROPIO decimal(18,2)"},
    {"NCRDEVOLUCION", 33, 1,
     "CANCELADA bit; sucursal varchar(3) NN; CLIENTE int NN; FOLIO int NN; "
     "serie varchar(10) NN; serieanterior varchar(10); FOLIOanterior int; VENDEDOR smallint"},
    {"NCRDEVOLUCION", 33, 23, "OBSERVACIONES text; POLIZA varchar(15)"},
    {"FACTURAS", 55, 42, "CUPON varchar(500); DESGLOCE int; TIPOADD int; RETIVA money"},
    {"NOTASCARGO", 54, 42, "CUPON varchar(500); RETIVA money; RETISR money"},
    {"NOTASDESC", 54, 43,
     "RETISR money; RETIVA money; RETENCION1 money; RETENCION2 money; "
     "DESCRIPRET1 varchar(50); DESCRIPRET2 varchar(50); DESGLOCE int; LETRA varchar(250); "
     "QUE varchar(1); QUIEN varchar(20); CUANDO datetime; DONDE varchar(20)"},
    {"DETNCRED", 15, 5, "DESCRIPCION varchar(1500); CANTIDAD decimal(12,4); UNIDAD varchar(10)"},
    {"ARTICULOS", 5, 1, "ID int NN; ARTICULO varchar(25)"},
    {"TIPOOTROPAGO", 3, 1, "ID int NN; CLAVE varchar(100); DESCRIPCION varchar(500)"},
    {"DETNOMINAACCIONESOTITULOS", 5, 1,
     "FOLIO int; SERIE varchar(10); PARTIDA int; VALORMERCADO money; PRECIOALOTORGARSE money"},
    {"PERIODOS", 11, 9, "PERIODOFINAL varchar(100); DIASBASE int; ASUETOS int"},
    {"TEMPNOMINAS", 84, 1,
     "CANCELADA bit; SUCURSAL varchar(10) NN; FOLIO int NN; SERIE varchar(100) NN"},
    {"TEMPNOMINAS", 84, 70,
     "CLAVEENTFED varchar(3); RFCLABORA varchar(13); PORCENTAJETIEMPO decimal(7,2)"},
    {"TEMPDETNOMINA", 15, 6, "CANTIDAD decimal(12,4); UNIDAD varchar(10); PRECIO money"},
    {"TEMPDETNOMINAACCIONESOTITULOS", 6, 2, "SERIE varchar(10); PARTIDA int"},
    {"IMPNOMIEXPORTA", 109, 50,
     "FECHAPAGO varchar(200); FECHAINCIALPAGO varchar(200); FECHAFINALPAGO varchar(200); "
     "NUMDIASPAGADOS decimal(18,3)"},
    {"IMPNOMIEXPORTA", 109, 95, "SI_TPAGADO money; SI_ASERVICIO int; SI_USUELDO money"},
    {"IMPNOMIEXPORTA", 109, 104, "UUID_DOCREL varchar(200); H2TOT money"},
    {"IMPNOMIEXPORTA2", 190, 69,
     "P053E money; D001 money; D002 money; D003 money; D004 money; D005 money; D006R money; "
     "D006I money; D006M money; D006C money; D007 money"},
    {"IMPNOMIEXPORTA2", 190, 179, "D107 money; OP001 money"},
    {"IMPNOMIEXPORTA2", 190, 188, "OP009 money; OP999 money; BANDERA int"},
    {"IMPNOMI", 297, 70,
     "RFCPATRONORIGEN varchar(50); ORIGENRECURSO varchar(50); MONTORECURSOPROPIO money; "
     "P001G money"},
    {"IMPNOMI", 297, 258,
     "OP008 money; OP009 money; OP999 money; DINCAPACIDADR int; DINCAPACIDADI int"},
    {"IMPNOMI", 297, 296, "BANDERA int; REGISTRAR int"},
};

// SetUp creates the master database and opens it. A fatal failure there keeps the test body from
// running against a missing database.
class BaseSchemaTest : public schematest::SchemaTestFolder {
protected:
    void SetUp() override {
        SchemaTestFolder::SetUp();
        const auto result = schema::CreaBaseDeDatos(db);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        ASSERT_TRUE(db.open(schema::kMasterDatabase)) << db.lastError().toStdString();
    }
    // The ASSERT returns only from this helper, so the test goes on after a failed statement. The
    // message carries the statement and the connection's last error.
    void run(const QString& sql, const platform::db::Params& params = {}) {
        ASSERT_TRUE(db.exec(sql, params))
            << sql.toStdString() << ": " << db.lastError().toStdString();
    }
};

// Both lists are sorted so that creation order does not matter. The size check reports a wrong
// count plainly before the full comparison.
TEST_F(BaseSchemaTest, MasterHoldsEveryTableOfTheBaseSchemaAndEmpresas) {
    QStringList expected = kMasterTables;
    QStringList actual = db.tables();
    expected.sort();
    actual.sort();
    EXPECT_EQ(actual.size(), 48);
    EXPECT_EQ(actual, expected);
    // Every table listed must be empty except USUARIOS, which holds exactly one row.
    for (const QString& table : kMasterTables)
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table))->toInt(),
                  table == "USUARIOS" ? 1 : 0)
            << table.toStdString() << ": only the default user is seeded";
}

// For each layout the column count is checked first, then each entry is compared with the column
// at its position. For VARSIS, first 45 maps to indices 44 to 47.
TEST_F(BaseSchemaTest, ColumnsKeepTheirOrderTypesAndNullability) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.table);
        const std::vector<ColumnInfo> columns = db.columns(layout.table);
        ASSERT_EQ(int(columns.size()), layout.totalColumns);
        int position = layout.first;
        for (const QString& column : QString(layout.columns).split(';')) {
            // The split is on whitespace, so a type must contain no spaces: "decimal(18,2)" works,
            // but "decimal(18, 2)" would split apart.
            const QStringList parts =
                column.trimmed().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
            // This guards the read of parts[1] when an entry has a name but no type.
            ASSERT_GE(parts.size(), 2);
            // The expected type, length, precision and scale come from parsing the declared type
            // text the same way as the catalogue's.
            const ColumnInfo want = describeDeclaredType(parts[1]);
            const ColumnInfo& got = columns.at(position - 1);
            SCOPED_TRACE(parts[0].toStdString());
            EXPECT_EQ(got.name, parts[0]) << "at position " << position;
            EXPECT_EQ(got.dataType, want.dataType);
            EXPECT_EQ(got.length, want.length);
            EXPECT_EQ(got.precision, want.precision);
            EXPECT_EQ(got.scale, want.scale);
            // A column must be nullable exactly when its entry lacks "NN".
            EXPECT_EQ(got.nullable, !parts.contains("NN"));
            ++position;
        }
    }
}

// The DATOSELECTRONICA key is (FOLIO, SERIE). 1/NOM and 1/NOMB are both accepted, but 1/nom is
// refused. APROBACION refuses 'a' after 'A' the same way. TEMPNOMINAS needs SUCURSAL, while
// TEMPDETNOMINAOTROSPAGOS.FOLIO accepts NULL.
TEST_F(BaseSchemaTest, KeysRefuseDuplicatesCaseBlindAndRequiredColumnsRefuseNull) {
    const QString insert = "INSERT INTO DATOSELECTRONICA (FOLIO, SERIE) VALUES (?, ?)";
    run(insert, {1, "NOM"});
    run(insert, {1, "NOMB"});  // the same folio in another series
    EXPECT_FALSE(db.exec(insert, {1, "nom"})) << "SQL Server compared the series case-blind";
    EXPECT_FALSE(db.exec("INSERT INTO TEMPNOMINAS (FOLIO, SERIE) VALUES (1, 'A')"));
    run("INSERT INTO TEMPNOMINAS (SUCURSAL, FOLIO, SERIE) VALUES ('1', 1, 'A')");
    run("INSERT INTO TEMPDETNOMINAOTROSPAGOS (FOLIO) VALUES (NULL)");
    run("INSERT INTO APROBACION (SERIE, ANIOAPROB, NOAPROB) VALUES ('A', 2024, '1')");
    EXPECT_FALSE(
        db.exec("INSERT INTO APROBACION (SERIE, ANIOAPROB, NOAPROB) VALUES ('a', 2024, '1')"));
}

// Ids 1 and 2 are handed out, and after DELETE the next is 3, not 1.
TEST_F(BaseSchemaTest, IdentitiesCountFromOneAndSurviveDeletes) {
    const QString insert = "INSERT INTO TIPOOTROPAGO (CLAVE, DESCRIPCION) VALUES (?, ?)";
    run(insert, {"001", "Reintegro"});
    EXPECT_EQ(db.lastInsertId(), 1);
    run(insert, {"002", "Subsidio"});
    EXPECT_EQ(db.lastInsertId(), 2);
    run("DELETE FROM TIPOOTROPAGO");
    run(insert, {"003", "Viáticos"});
    EXPECT_EQ(db.lastInsertId(), 3) << "a plain delete keeps the counter";
}

// 297 NULLs fill IMPNOMI's 297 columns positionally. The first 25 are then reused for
// DATOSELECTRONICA, with the required FOLIO and SERIE filled, so the refusal can only come from
// its 23 columns.
TEST_F(BaseSchemaTest, PositionalInsertsFitTheirLayouts) {
    QStringList values;
    for (int i = 0; i < 297; ++i) values << "NULL";
    run(QStringLiteral("INSERT INTO IMPNOMI VALUES (%1)").arg(values.join(", ")));
    // The stored electronic data carries 25 values: the base layout has only 23 columns.
    values = values.mid(0, 25);
    values[0] = "1";
    values[1] = "'A'";
    EXPECT_FALSE(
        db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA VALUES (%1)").arg(values.join(", "))));
}

}  // namespace
