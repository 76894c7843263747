// The import fixture.
#include "ImportacionPrueba.h"

namespace importprueba {

// The amounts and dates arrive in several cell kinds: numbers (TOTAL 9500.5), numbers typed as
// text (DESCUENTO "499.50", SALARIODIARIOINTEGRADO "350.5"), a date cell (FECHAPAGO), and dates as
// text in three forms ("1/3/2024", "2024-03-15", "01/03/2024"). A single row therefore takes each
// kind through the import's conversions.
Fila filaExporta(const QString& rfc) {
    Fila f;
    f["FOLIO"] = N(7);
    f["SERIE"] = T("X");
    f["NOMBRE"] = T("JUAN PEREZ GOMEZ");
    f["DIRECCION"] = T("Reforma 10");
    f["ESTADO"] = T("CMX");
    f["CP"] = T("06600");
    f["RFC"] = T(rfc);
    f["CORREO"] = T("juan@example.com");
    f["MONEDA"] = T("USD");
    f["TOTAL"] = N(9500.5);
    f["SUBTOTAL"] = N(10000);
    f["DESCUENTO"] = T("499.50");
    f["VALORUNITARIO"] = N(10000);
    f["IMPORTE"] = N(10000);
    f["TIPODENOMINA"] = T("Ordinaria");
    f["FORMAPAGO"] = T("99");
    f["LUGAREXPEDICION"] = T("06600");
    f["REGIMEN"] = T("601");
    f["USOCFDI"] = T("CN01");
    f["NUMEMPLEADO"] = N(25);
    f["CURP"] = T("PEGJ800101HDFRMN09");
    f["TIPOREGIMEN"] = T("02");
    f["NUMSEGURIDADSOCIAL"] = T("12345678901");
    f["FECHAPAGO"] = Cell::ofDate(QDate(2024, 3, 15));
    f["FECHAINICIALPAGO"] = T("1/3/2024");
    f["FECHAFINALPAGO"] = T("2024-03-15");
    f["NUMDIASPAGADOS"] = N(15);
    f["FECHAINICIORELLABORAL"] = T("01/03/2024");
    f["ANTIGUEDAD"] = T("P99W");
    f["TIPOCONTRATO"] = T("01");
    f["TIPOJORNADA"] = T("01");
    f["PERIODICIDADPAGO"] = T("04");
    f["SALARIOBASECOTAPOR"] = N(333.333);
    f["RIESGOPUESTO"] = N(1);
    f["SALARIODIARIOINTEGRADO"] = T("350.5");
    f["ENTIDADFEDERATIVA"] = T("CMX");
    f["BANDERA"] = N(1);
    return f;
}

// D023 is text ("12.25") while the other amounts are number cells. BANDERA 1 flags the row.
Fila filaExporta2(const QString& rfc) {
    Fila f;
    f["RFC"] = T(rfc);
    f["P001G"] = N(10000);
    f["D002"] = N(499.5);
    f["D023"] = T("12.25");
    f["OP002"] = N(0.01);
    f["BANDERA"] = N(1);
    return f;
}

// The first row holds the headers as text cells, untrimmed. Each data row has exactly one cell per
// header, in header order, looked up by the trimmed header. A header padded as " RFC " still finds
// f["RFC"]. A key the row lacks gives QMap::value's default Cell. Keys of a Fila that no header
// names are dropped.
librosat::Filas hoja(const QStringList& encabezados, const std::vector<Fila>& filas) {
    librosat::Filas r;
    std::vector<Cell> cab;
    for (const QString& e : encabezados) cab.push_back(T(e));
    r.push_back(cab);
    for (const Fila& f : filas) {
        std::vector<Cell> celdas;
        for (const QString& e : encabezados) celdas.push_back(f.value(e.trimmed()));
        r.push_back(celdas);
    }
    return r;
}

// CLAFIEL and VARSIS are emptied before their single rows go in, so each holds exactly one row of
// this fixture. NOMINAS gets two receipts: folio 120 of series kSerie in branch NORTE, and folio
// 900 of series OTRA in branch MATRIZ.
void ImportacionPrueba::SetUp() {
    EmpresaPrueba::SetUp();
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM CLAFIEL")));
    ASSERT_TRUE(db.exec(
        QStringLiteral(
            "INSERT INTO CLAFIEL (serie, SUCURSAL, TIPO_DOCUMENTO) VALUES (?, ?, 'Nominas')"),
        {kSerie, kSucursal}));
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VARSIS")));
    ASSERT_TRUE(db.exec(QStringLiteral(
        "INSERT INTO VARSIS (CURP, RFCPATRONORIGEN, ORIGENRECURSO, MONTORECURSOPROPIO) "
        "VALUES ('CURPPATRON', 'RFCORIGEN', 'IP', 12.5)")));
    ASSERT_TRUE(db.exec(
        QStringLiteral("INSERT INTO NOMINAS (SUCURSAL, FOLIO, SERIE) VALUES ('NORTE', 120, ?)"),
        {kSerie}));
    ASSERT_TRUE(db.exec(QStringLiteral(
        "INSERT INTO NOMINAS (SUCURSAL, FOLIO, SERIE) VALUES ('MATRIZ', 900, 'OTRA')")));
    // The catalogue is filled only when it has no rows, so an existing catalogue is left as it is.
    if (cuenta(QStringLiteral("CAT_FORMAPAGO")) == 0)
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO CAT_FORMAPAGO (C_FORMAPAGO, DESCRIPCION) VALUES "
                                   "('01','Efectivo'),('03','Transferencia electrónica de fondos'),"
                                   "('99','Por definir')")));
}

// Each sheet gets the import's own column list as headers. With exporta2 left at its default,
// Exporta2 has only its header row.
QString ImportacionPrueba::libro(const std::vector<Fila>& exporta,
                                 const std::vector<Fila>& exporta2, const char* nombre) {
    return libro({{import::kHojaExporta, hoja(import::ColumnasExporta(), exporta)},
                  {import::kHojaExporta2, hoja(import::ColumnasExporta2(), exporta2)}},
                 nombre);
}

// IniciaCorrida comes first, then Exporta with the fixture's branch and series, then Exporta2.
void ImportacionPrueba::importa(const QString& ruta) {
    corrida.IniciaCorrida();
    corrida.ValidaHojaExporta(db, ruta, kSucursal, kSerie);
    corrida.ValidaHojaExporta2(db, ruta);
}

QString ImportacionPrueba::staged(int folio, const QString& columna) {
    auto c = db.query(QStringLiteral("SELECT %1 FROM IMPNOMIEXPORTA WHERE FOLIO = ?").arg(columna),
                      {folio});
    EXPECT_TRUE(c.ok()) << c.error().toStdString();
    if (!c.next()) return QStringLiteral("<none>");
    return c.value(0).isNull() ? QStringLiteral("<null>") : c.text(0);
}

}  // namespace importprueba
