// The saved rows of an imported payroll document.
#include "import/FilasImportadas.h"

#include <array>
#include <vector>

#include "cfdi/CfdiValores.h"
#include "payroll/TotalesGuardados.h"
#include "schema/StagingTables.h"
#include "shell/IniciaProyectoImporte.h"
#include "shell/ModEstandarTexto.h"
#include "stamping/PuntoDeCorte.h"

namespace importacion {

namespace db = platform::db;

namespace {

// The default Decimal, used as the threshold of every positive and negative test and as the value
// of any side that is not passed.
const Decimal kCero;

// The login the schema seeds with every right: the imported header's QUIEN.
const QString kUsuarioInicial = QStringLiteral("ADMIN");

// The reason reads "<what>: <last error>", taken from the connection right after the failed
// statement.
QString falla(Connection& cn, const QString& que) {
    return que + QStringLiteral(": ") + cn.lastError();
}

// `error` must point to a string. It is written only on failure, so a success leaves whatever it
// held before.
bool ejecuta(Connection& cn, const QString& sql, const db::Params& params, const QString& que,
             QString* error) {
    if (cn.exec(sql, params)) return true;
    *error = falla(cn, que);
    return false;
}

// The catalogue text of a key, cleaned and cut to 100 characters; nullopt, with the reason,
// when the catalogue has no row for it.
std::optional<QString> concepto(Connection& cn, const QString& tabla, const QString& campo,
                                const QString& clave, QString* error) {
    // The table and field names are formatted into the statement, and the callers pass only
    // literal catalogue names; the key is bound.
    auto c =
        cn.query(QStringLiteral("SELECT %1 FROM %2 WHERE CLAVE = ?").arg(campo, tabla), {clave});
    if (!c.ok()) {
        *error = QStringLiteral("No se pudo leer el catálogo %1: %2").arg(tabla, c.error());
        return std::nullopt;
    }
    // A NULL text counts as a missing key, so the caller gets the same "does not exist" reason as
    // for an absent row.
    if (!c.next() || c.isNull(campo)) {
        *error = QStringLiteral("La clave %1 no existe en el catálogo %2").arg(clave, tabla);
        return std::nullopt;
    }
    // The text is cleaned before it is cut, so the 100 characters are counted on the cleaned text.
    return ModEstandar::LimpiaCadena(c.text(0)).left(100);
}

// The first staged row of the document: what the sub-row writers read their values from.
std::optional<FilaImportada> primeraFila(Connection& cn, const QString& serie, long long folio,
                                         QString* error) {
    // Only the first row the query returns is read. ConsultaImportada has no ORDER BY, so which
    // staged row that is rests on the database.
    auto c = cn.query(ConsultaImportada(), {serie, folio});
    if (!c.ok()) {
        *error = QStringLiteral("No se pudo leer IMPNOMI: ") + c.error();
        return std::nullopt;
    }
    // A document with no staged rows is a failure here, since every sub-row writer needs this
    // row's values.
    if (!c.next()) {
        *error = QStringLiteral("El documento %1%2 ya no tiene renglones en IMPNOMI")
                     .arg(serie)
                     .arg(folio);
        return std::nullopt;
    }
    return FilaImportada(c);
}

// Strictly above zero: every caller treats 0 and negative amounts alike, as absent.
bool mayorQueCero(const Decimal& d) { return d > kCero; }

}  // namespace

namespace {

// The staged columns, in the layout's order, upper case.
const QStringList& columnasImportadas() {
    // Built once, on first use, from the columns of the IMPNOMI definition, upper-cased and in
    // declaration order; every other staging table is skipped.
    static const QStringList columnas = [] {
        QStringList r;
        for (const schema::TableDef& t : schema::importStagingTables())
            if (t.name == QLatin1String("IMPNOMI"))
                for (const schema::ColumnDef& c : t.columns) r << c.name.toUpper();
        return r;
    }();
    return columnas;
}

}  // namespace

// The select list is the same list FilaImportada reads by position, so the two stay aligned only
// while both go through columnasImportadas. The marks take SERIE, then FOLIO.
const QString& ConsultaImportada() {
    static const QString consulta =
        QStringLiteral("SELECT %1 FROM IMPNOMI WHERE SERIE = ? AND FOLIO = ?")
            .arg(columnasImportadas().join(QStringLiteral(", ")));
    return consulta;
}

// Pairs the i-th name with the i-th value of the cursor's current row. The cursor must come from
// ConsultaImportada and already sit on a row.
FilaImportada::FilaImportada(const db::Cursor& c) {
    const QStringList& columnas = columnasImportadas();
    valores_.reserve(columnas.size());
    for (int i = 0; i < columnas.size(); ++i) valores_.insert(columnas[i], c.value(i));
}

// A NULL comes back as empty text, so a caller that must tell NULL from empty uses valor, as the
// header's amount in words does.
QString FilaImportada::texto(const QString& columna) const {
    const QVariant v = valor(columna);
    return v.isNull() ? QString() : v.toString();
}

// Every amount is parsed from the column's text form.
Decimal FilaImportada::importe(const QString& columna) const {
    return Decimal::fromText(texto(columna));
}

// Gives the next PARTIDA of the document in `tabla`, 1 for its first row, or 0 with `error` set;
// every caller tests for 0 and returns that error. The table name is formatted into the statement,
// and only literal names are passed.
int SiguientePartida(Connection& cn, const QString& tabla, const QString& serie, long long folio,
                     QString* error) {
    auto c = cn.query(QStringLiteral("SELECT COALESCE(MAX(PARTIDA), 0) + 1 FROM %1 "
                                     "WHERE SERIE = ? AND FOLIO = ?")
                          .arg(tabla),
                      {serie, folio});
    if (!c.ok() || !c.next()) {
        *error = QStringLiteral("No se pudo numerar el renglón de %1: %2").arg(tabla, c.error());
        return 0;
    }
    // With 32767 rows already numbered the next number is 32768, and the document is refused.
    const long long partida = c.integer(0);
    // PARTIDA is a 16-bit number in the document tables.
    if (partida > 32767) {
        *error = QStringLiteral("El documento %1%2 excede 32767 renglones en %3")
                     .arg(serie)
                     .arg(folio)
                     .arg(tabla);
        return 0;
    }
    return static_cast<int>(partida);
}

// Wages leave out the separation keys (022, 023, 025) and the retirement keys (039, 044). Key 001
// with 100 taxed and 50 exempt gives 150; key 022 gives 0 here and 150 in ImporteSeparacion.
Decimal ImporteSueldos(const Decimal& gravado, const Decimal& exento, const QString& clave) {
    static const QStringList fuera = {"022", "023", "025", "039", "044"};
    return fuera.contains(clave) ? kCero : gravado + exento;
}

Decimal ImporteSeparacion(const Decimal& gravado, const Decimal& exento, const QString& clave) {
    static const QStringList claves = {"022", "023", "025"};
    return claves.contains(clave) ? gravado + exento : kCero;
}

// Together with the two functions above, each perception's total lands in exactly one of wages,
// separation or retirement.
Decimal ImporteJubilacion(const Decimal& gravado, const Decimal& exento, const QString& clave) {
    return clave == QLatin1String("039") || clave == QLatin1String("044") ? gravado + exento
                                                                          : kCero;
}

// Key 002 counts toward taxes withheld and every other key toward other deductions, so each
// deduction's amount lands in exactly one of the two totals.
Decimal ImporteOtrasDeducciones(const Decimal& importe, const QString& clave) {
    return clave == QLatin1String("002") ? kCero : importe;
}

Decimal ImporteImpuestosRetenidos(const Decimal& importe, const QString& clave) {
    return clave == QLatin1String("002") ? importe : kCero;
}

// Reads the raw value as millionths and rounds to the nearest whole hour, with a tie going to the
// even neighbour. 2.5 is raw 2500000: the quotient is 2 and the remainder 500000, exactly half,
// and 2 is even, so the result is 2. 3.5 gives 4 and 2.6 gives 3.
long long HorasEnteras(const Decimal& horas) {
    const __int128 factor = 1000000;
    const __int128 raw = horas.raw();
    __int128 entero = raw / factor;
    __int128 resto = raw % factor;
    // Integer division truncates toward zero, so only the remainder's size and the value's sign
    // decide the step. For -2.6 the quotient is -2 and the remainder 600000, which is more than
    // half, so the result is -3.
    if (resto < 0) resto = -resto;
    const int signo = raw < 0 ? -1 : 1;
    if (resto * 2 > factor || (resto * 2 == factor && entero % 2 != 0)) entero += signo;
    return static_cast<long long>(entero);
}

// Numbers the row, fetches the key's concept and writes the perception, with the key in both TIPO
// and CLAVE. It then adds the sub-row the key calls for, passing this row's PARTIDA as parent
// where the sub-row takes one.
QString InsertaPercepcion(Connection& cn, const QString& clave, const Decimal& gravado,
                          const Decimal& exento, long long folio, const QString& serie,
                          const QString& subtipo) {
    QString error;
    const int partida =
        SiguientePartida(cn, QStringLiteral("DETNOMINAPERCEPCIONES"), serie, folio, &error);
    if (!partida) return error;
    const auto texto =
        concepto(cn, QStringLiteral("TIPOPERCEPCION"), QStringLiteral("CONCEPTO"), clave, &error);
    if (!texto) return error;
    if (!ejecuta(
            cn,
            QStringLiteral("INSERT INTO DETNOMINAPERCEPCIONES (FOLIO, SERIE, PARTIDA, TIPO, CLAVE, "
                           "CONCEPTO, IMPORTEGRAVADO, IMPORTEEXENTO, TOTALSUELDOS, "
                           "TOTALSEPARACIONINDEMNIZACION, TOTALJUBILACIONPENSIONRETIRO) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {folio, serie, partida, clave, clave, *texto, gravado, exento,
             ImporteSueldos(gravado, exento, clave), ImporteSeparacion(gravado, exento, clave),
             ImporteJubilacion(gravado, exento, clave)},
            QStringLiteral("Percepción ") + clave, &error))
        return error;
    // For 014, `subtipo` is the workbook column (P014I, P014R, P014M or P014C) and picks the
    // incapacity type; the whole perception total becomes the discount.
    if (clave == QLatin1String("014")) {
        static const QHash<QString, QString> tipos = {
            {"P014I", "02"}, {"P014R", "01"}, {"P014M", "03"}, {"P014C", "04"}};
        if (tipos.contains(subtipo))
            return InsertaIncapacidad(cn, gravado + exento, folio, serie, subtipo, tipos[subtipo]);
    } else if (clave == QLatin1String("019")) {
        static const QHash<QString, QString> tipos = {
            {"HORASDOBLES", "01"}, {"HORASTRIPLES", "02"}, {"HORASSIMPLES", "03"}};
        // For 019, `subtipo` is a '|'-joined list. An empty piece, as in "|HORASTRIPLES" when
        // there are no double hours, fails the lookup and is skipped. Each kind adds its own
        // overtime row, and the first failure stops the rest.
        for (const QString& tipo : subtipo.split(QLatin1Char('|'))) {
            if (!tipos.contains(tipo)) continue;
            error = InsertaHorasExtra(cn, folio, serie, partida, tipo, tipos[tipo]);
            if (!error.isEmpty()) return error;
        }
    } else if (ImporteSeparacion(Decimal(1), kCero, clave) > kCero) {
        return InsertaSeparacion(cn, folio, serie);
    } else if (ImporteJubilacion(Decimal(1), kCero, clave) > kCero) {
        return InsertaJubilacion(cn, folio, serie);
    } else if (clave == QLatin1String("045")) {
        return InsertaAccionesTitulos(cn, folio, serie, partida);
    }
    return {};
}

// Writes one overtime row for the given kind, reading its values from the document's first staged
// row. The days are cut to their integer part, the hours are rounded by HorasEnteras, and the
// amount comes from the kind's total column. An unknown kind writes nothing and returns empty.
QString InsertaHorasExtra(Connection& cn, long long folio, const QString& serie, int partidaPadre,
                          const QString& tipoHoras, const QString& codigo) {
    struct Columnas {
        const char *dias, *horas, *importe;
    };
    static const QHash<QString, Columnas> columnas = {
        {"HORASDOBLES", {"DIASHE", "HORASDOBLES", "H2TOT"}},
        {"HORASTRIPLES", {"DIASHETRIPLES", "HORASTRIPLES", "H3TOT"}},
        {"HORASSIMPLES", {"DIASHESIMPLES", "HORASSIMPLES", "HSTOT"}}};
    if (!columnas.contains(tipoHoras)) return {};
    const Columnas c = columnas[tipoHoras];
    QString error;
    const int partida =
        SiguientePartida(cn, QStringLiteral("DETNOMINAHORASEXTRA"), serie, folio, &error);
    if (!partida) return error;
    const auto fila = primeraFila(cn, serie, folio, &error);
    if (!fila) return error;
    // The statement's outcome is not tested here: `error` stays empty on success and holds the
    // reason otherwise, and that is what is returned.
    ejecuta(
        cn,
        QStringLiteral("INSERT INTO DETNOMINAHORASEXTRA (FOLIO, SERIE, PARTIDA, DIAS, TIPOHORAS, "
                       "HORASEXTRA, IMPORTEPAGADO, PARTIDAPADRE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {folio, serie, partida, fila->importe(QLatin1String(c.dias)).integerPart(), codigo,
         HorasEnteras(fila->importe(QLatin1String(c.horas))),
         fila->importe(QLatin1String(c.importe)), partidaPadre},
        QStringLiteral("Horas extra"), &error);
    return error;
}

// `columna` picks the days column from among the P014 and D006 columns, `codigo` is the incapacity
// type, and `importe` goes in as the discount. An unknown column writes nothing.
QString InsertaIncapacidad(Connection& cn, const Decimal& importe, long long folio,
                           const QString& serie, const QString& columna, const QString& codigo) {
    static const QHash<QString, QString> dias = {
        {"P014I", "P014DINCAI"},    {"P014R", "P014DINCAR"},    {"P014M", "P014DINCAM"},
        {"P014C", "P014DINCAC"},    {"D006I", "DINCAPACIDADI"}, {"D006R", "DINCAPACIDADR"},
        {"D006M", "DINCAPACIDADM"}, {"D006C", "DINCAPACIDADC"}};
    if (!dias.contains(columna)) return {};
    QString error;
    const int partida =
        SiguientePartida(cn, QStringLiteral("DETNOMINAINCAPACIDAD"), serie, folio, &error);
    if (!partida) return error;
    const auto fila = primeraFila(cn, serie, folio, &error);
    if (!fila) return error;
    ejecuta(
        cn,
        QStringLiteral("INSERT INTO DETNOMINAINCAPACIDAD (FOLIO, SERIE, PARTIDA, DIASINCAPACIDAD, "
                       "TIPOINCAPACIDAD, DESCUENTO) VALUES (?, ?, ?, ?, ?, ?)"),
        {folio, serie, partida, fila->importe(dias[columna]).integerPart(), codigo, importe},
        QStringLiteral("Incapacidad"), &error);
    return error;
}

namespace {

// A sub-row copied by the database from the document's staged rows, one per staged row.
QString copiaDeImpnomi(Connection& cn, const QString& tabla, const QString& columnas,
                       const QString& copiadas, long long folio, const QString& serie,
                       db::Params extra, const QString& que) {
    // One number is taken before the copy, and every staged row the SELECT returns is inserted
    // with that same PARTIDA.
    QString error;
    const int partida = SiguientePartida(cn, tabla, serie, folio, &error);
    if (!partida) return error;
    // The parameters follow the statement's marks: FOLIO, SERIE and PARTIDA, then `extra` for the
    // marks inside `copiadas`, then SERIE and FOLIO for the WHERE. For acciones o títulos, `extra`
    // is {partidaPadre}, which fills the mark after AT_POTORGARSE.
    db::Params params = {folio, serie, partida};
    params.insert(params.end(), extra.begin(), extra.end());
    params.push_back(serie);
    params.push_back(folio);
    ejecuta(cn,
            QStringLiteral("INSERT INTO %1 (FOLIO, SERIE, PARTIDA, %2) SELECT ?, ?, ?, %3 "
                           "FROM IMPNOMI WHERE SERIE = ? AND FOLIO = ?")
                .arg(tabla, columnas, copiadas),
            params, que, &error);
    return error;
}

}  // namespace

QString InsertaAccionesTitulos(Connection& cn, long long folio, const QString& serie,
                               int partidaPadre) {
    return copiaDeImpnomi(cn, QStringLiteral("DETNOMINAACCIONESOTITULOS"),
                          QStringLiteral("VALORMERCADO, PRECIOALOTORGARSE, PARTIDAPADRE"),
                          QStringLiteral("AT_VMERCADO, AT_POTORGARSE, ?"), folio, serie,
                          {partidaPadre}, QStringLiteral("Acciones o títulos"));
}

// The retirement detail takes its five figures from the staged JB_ columns and carries no parent
// number.
QString InsertaJubilacion(Connection& cn, long long folio, const QString& serie) {
    return copiaDeImpnomi(
        cn, QStringLiteral("DETNOMINAPERCEPCIONESJUBILACION"),
        QStringLiteral("TOTALUNAEXHIBICION, TOTALPARCIALIDAD, MONTODIARIO, "
                       "INGRESOACUMULABLE, INGRESONOACUMULABLE"),
        QStringLiteral("JB_TEXHIBICION, JB_TPARCIAL, JB_MDIARIO, JB_IACUM, JB_INOACUM"), folio,
        serie, {}, QStringLiteral("Jubilación"));
}

// The separation detail takes its five figures from the staged SI_ columns and carries no parent
// number.
QString InsertaSeparacion(Connection& cn, long long folio, const QString& serie) {
    return copiaDeImpnomi(
        cn, QStringLiteral("DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION"),
        QStringLiteral("TOTALPAGADO, NUMANIOSSERVICIO, ULTIMOSUELDOMENSORD, "
                       "INGRESOACUMULABLE, INGRESONOACUMULABLE"),
        QStringLiteral("SI_TPAGADO, SI_ASERVICIO, SI_USUELDO, SI_IACUM, SI_INOACUM"), folio, serie,
        {}, QStringLiteral("Separación o indemnización"));
}

// Numbers the row, fetches the concept and writes the deduction, with the whole amount as taxed
// and 0 as exempt; TIPO and CLAVE both receive the key.
QString InsertaDeduccion(Connection& cn, const QString& clave, const Decimal& importe,
                         long long folio, const QString& serie, const QString& columna) {
    QString error;
    const int partida =
        SiguientePartida(cn, QStringLiteral("DETNOMINADEDUCCIONES"), serie, folio, &error);
    if (!partida) return error;
    const auto texto =
        concepto(cn, QStringLiteral("TIPODEDUCCION"), QStringLiteral("CONCEPTO"), clave, &error);
    if (!texto) return error;
    // The deduction's concept is stored with one blank after it.
    if (!ejecuta(
            cn,
            QStringLiteral("INSERT INTO DETNOMINADEDUCCIONES (FOLIO, SERIE, PARTIDA, TIPO, CLAVE, "
                           "CONCEPTO, IMPORTEGRAVADO, IMPORTEEXENTO, TOTALOTRASDEDUCCIONES, "
                           "TOTALIMPUESTOSRETENIDOS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {folio, serie, partida, clave, clave, *texto + QLatin1Char(' '), importe, kCero,
             ImporteOtrasDeducciones(importe, clave), ImporteImpuestosRetenidos(importe, clave)},
            QStringLiteral("Deducción ") + clave, &error))
        return error;
    // Only key 006 goes on: its column (D006R, D006I, D006M or D006C) picks the incapacity type,
    // and the deduction's amount becomes the discount.
    if (clave != QLatin1String("006")) return {};
    static const QHash<QString, QString> tipos = {
        {"D006R", "01"}, {"D006I", "02"}, {"D006M", "03"}, {"D006C", "04"}};
    if (!tipos.contains(columna)) return {};
    return InsertaIncapacidad(cn, importe, folio, serie, columna, tipos[columna]);
}

// The concept comes from DESCRIPCION in TIPOOTROPAGO. Keys 002 and 004 then add a sub-row whose
// parent is this row's PARTIDA.
QString InsertaOtroPago(Connection& cn, const QString& clave, const Decimal& importe,
                        long long folio, const QString& serie) {
    QString error;
    const int partida = SiguientePartida(cn, QStringLiteral("DETNOMINAPERCEPCIONESOTROSPAGOS"),
                                         serie, folio, &error);
    if (!partida) return error;
    const auto texto =
        concepto(cn, QStringLiteral("TIPOOTROPAGO"), QStringLiteral("DESCRIPCION"), clave, &error);
    if (!texto) return error;
    if (!ejecuta(
            cn,
            QStringLiteral("INSERT INTO DETNOMINAPERCEPCIONESOTROSPAGOS (FOLIO, SERIE, PARTIDA, "
                           "TIPOOTROPAGO, CLAVE, CONCEPTO, IMPORTE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {folio, serie, partida, clave, clave, *texto, importe},
            QStringLiteral("Otro pago ") + clave, &error))
        return error;
    if (clave == QLatin1String("002"))
        return InsertaSubsidioEmpleo(cn, importe, folio, serie, clave, partida);
    if (clave == QLatin1String("004")) return InsertaCompensacion(cn, folio, serie, partida, clave);
    return {};
}

// When the first staged row's SE_SCAUSADO is above 0, the subsidy is copied from the staged rows.
// Otherwise a single row is written with the amount passed in, so a subsidy of 0 is still written
// when the caller chose to carry the payment.
QString InsertaSubsidioEmpleo(Connection& cn, const Decimal& importe, long long folio,
                              const QString& serie, const QString& clave, int partidaPadre) {
    QString error;
    const auto fila = primeraFila(cn, serie, folio, &error);
    if (!fila) return error;
    // A subsidy caused that the workbook gives is copied from every staged row; otherwise the
    // other payment's own amount is the subsidy caused.
    if (mayorQueCero(fila->importe(QStringLiteral("SE_SCAUSADO"))))
        return copiaDeImpnomi(cn, QStringLiteral("DETNOMINASUBSIDIOALEMPLEO"),
                              QStringLiteral("PARTIDAPADRE, TIPOOTROPAGO, SUBSIDIOCAUSADO"),
                              QStringLiteral("?, ?, SE_SCAUSADO"), folio, serie,
                              {partidaPadre, clave}, QStringLiteral("Subsidio para el empleo"));
    const int partida =
        SiguientePartida(cn, QStringLiteral("DETNOMINASUBSIDIOALEMPLEO"), serie, folio, &error);
    if (!partida) return error;
    ejecuta(cn,
            QStringLiteral(
                "INSERT INTO DETNOMINASUBSIDIOALEMPLEO (FOLIO, SERIE, PARTIDA, PARTIDAPADRE, "
                "TIPOOTROPAGO, SUBSIDIOCAUSADO) VALUES (?, ?, ?, ?, ?, ?)"),
            {folio, serie, partida, partidaPadre, clave, importe},
            QStringLiteral("Subsidio para el empleo"), &error);
    return error;
}

// `extra` is {clave, partidaPadre}, matching the order of the two marks, TIPOOTROPAGO then
// PARTIDAPADRE.
QString InsertaCompensacion(Connection& cn, long long folio, const QString& serie, int partidaPadre,
                            const QString& clave) {
    return copiaDeImpnomi(
        cn, QStringLiteral("DETNOMINACOMPENSACIONES"),
        QStringLiteral("TIPOOTROPAGO, PARTIDAPADRE, SALDOAFAVOR, ANIO, REMANENTESALFAV"),
        QStringLiteral("?, ?, CSF_SALFAV, CSF_ANIO, CSF_RSFAV"), folio, serie,
        {clave, partidaPadre}, QStringLiteral("Compensación de saldos a favor"));
}

// Copies each staged row's UUID_DOCREL with relation type '04' and the given time, then flags the
// NOMINAS header; the UPDATE changes a row only if the header already exists.
QString InsertaDocumentoRelacionado(Connection& cn, long long folio, const QString& serie,
                                    const QDateTime& ahora) {
    QString error;
    if (!ejecuta(cn,
                 QStringLiteral(
                     "INSERT INTO COMP_RELACIONADOS (FOLIO, SERIE, TIPORELACION, UUID, FECHA) "
                     "SELECT FOLIO, SERIE, '04', UUID_DOCREL, ? FROM IMPNOMI "
                     "WHERE SERIE = ? AND FOLIO = ?"),
                 {ahora, serie, folio}, QStringLiteral("CFDI relacionado"), &error))
        return error;
    ejecuta(
        cn,
        QStringLiteral("UPDATE NOMINAS SET COMP_RELACIONADOS = 1 WHERE SERIE = ? AND FOLIO = ?"),
        {serie, folio}, QStringLiteral("CFDI relacionado"), &error);
    return error;
}

// Reads the first staged row and settles the amount in words. It then writes the NOMINAS header by
// copying staged columns, and one DETNOMINA line per staged row.
QString InsertaEncabezadoImportado(Connection& cn, const QString& serie, long long folio,
                                   const Auditoria& a) {
    QString error;
    const auto fila = primeraFila(cn, serie, folio, &error);
    if (!fila) return error;
    // The amount in words when the workbook gives none (an empty text; a NULL counts as given).
    QString letra = fila->texto(QStringLiteral("TOTALCONLETRA"));
    // Only MXN, USD and EUR, after trimming and upper-casing, get words; any other currency keeps
    // the empty text.
    if (!fila->valor(QStringLiteral("TOTALCONLETRA")).isNull() && letra.isEmpty()) {
        static const QHash<QString, QString> monedas = {
            {"MXN", "PESOS"}, {"USD", "DOLARES"}, {"EUR", "EUROS"}};
        const QString moneda = fila->texto(QStringLiteral("MONEDA")).trimmed().toUpper();
        if (monedas.contains(moneda)) {
            const Decimal total = fila->importe(QStringLiteral("TOTAL"));
            // A total that ImporteExpresable rejects stops the header before anything is written.
            if (!IniciaProyecto::ImporteExpresable(total))
                return QStringLiteral("El total %1 no se puede expresar con letra")
                    .arg(total.toString());
            letra = IniciaProyecto::ImporteConLetra(total, monedas[moneda]);
        }
    }
    // FECHA is set two minutes before the audit time, while CUANDO keeps the audit time itself.
    const QDateTime fecha = a.ahora.addSecs(-120);
    // NOMINAS column, then what it takes: a staged column, or ? for the next bound value.
    static const std::vector<std::pair<const char*, const char*>> columnas = {
        {"CANCELADA", "0"},
        {"SUCURSAL", "SUCURSAL"},
        {"FOLIO", "FOLIO"},
        {"SERIE", "SERIE"},
        {"NOMBRE", "NOMBRE"},
        {"RFC", "RFC"},
        {"DIRECCION", "DIRECCION"},
        {"COLONIA", "COLONIA"},
        {"CIUDAD", "CIUDAD"},
        {"DELEGACION", "DELEGACION"},
        {"CP", "CP"},
        {"ESTADO", "ESTADO"},
        {"PAIS", "PAIS"},
        {"CORREO", "CORREO"},
        {"OBSERVACIONES", "OBSERVACIONES"},
        {"MONEDA", "MONEDA"},
        {"TIPOCAMBIO", "TIPOCAMBIO"},
        {"TOTAL", "TOTAL"},
        {"SUBTOTAL", "SUBTOTAL"},
        {"DESCUENTO", "DESCUENTO"},
        {"MOTIVODESCUENTO", "MOTIVODESCUENTO"},
        {"TOTALGRAVADOPERCEPCIONES", "TOTALGRAVADOPERCEPCIONES"},
        {"TOTALEXENTOPERCEPCIONES", "TOTALEXENTOPERCEPCIONES"},
        {"TOTALGRAVADODEDUCCIONES", "0"},
        {"TOTALEXENTODEDUCCIONES", "0"},
        {"TOTALIMPUESTO", "0"},
        {"PORCENTAJEIVA", "0"},
        {"IMPORTERETIVA", "0"},
        {"PORCENTAJERETIVA", "0"},
        {"CONCEPTORETIVA", "''"},
        {"IMPORTERETISR", "TOTALIMPUESTOSRETENIDOS"},
        {"PORCENTAJERETISR", "0"},
        {"CONCEPTORETISR", "''"},
        {"TOTALCONLETRA", "?"},
        {"METODOPAGO", "'PUE'"},
        {"LUGAREXPEDICION", "LUGAREXPEDICION"},
        {"REGIMEN", "REGIMEN"},
        {"NUMCTAPAG", "NUMCTAPAG"},
        {"REGISTROPATRONAL", "REGISTROPATRONAL"},
        {"NUMEMPLEADO", "NUMEMPLEADO"},
        {"CURP", "CURP"},
        {"TIPOREGIMEN", "TIPOREGIMEN"},
        {"NUMSEGURIDADSOCIAL", "NUMSEGURIDADSOCIAL"},
        {"FECHAPAGO", "FECHAPAGO"},
        {"FECHAINICIALPAGO", "FECHAINCIALPAGO"},
        {"FECHAFINALPAGO", "FECHAFINALPAGO"},
        {"NUMDIASPAGADOS", "NUMDIASPAGADOS"},
        {"DEPARTAMENTO", "DEPARTAMENTO"},
        {"CLABE", "CUENTABANCARIA"},
        {"BANCO", "BANCO"},
        {"FECHAINICIORELLABORAL", "FECHAINCIORELLABORAL"},
        {"ANTIGUEDAD", "ANTIGUEDAD"},
        {"PUESTO", "PUESTO"},
        {"TIPOCONTRATO", "TIPOCONTRATO"},
        {"TIPOJORNADA", "TIPOJORNADA"},
        {"PERIODICIDADPAGO", "PERIODICIDADPAGO"},
        {"SALARIOBASECOTAPOR", "SALARIOBASECOTAPOR"},
        {"RIESGOPUESTO", "RIESGOPUESTO"},
        {"SALARIODIARIOINTEGRADO", "SALARIODIARIOINTEGRADO"},
        {"FOLIOANTERIOR", "FOLIO"},
        {"SERIEANTERIOR", "SERIE"},
        {"FECHA", "?"},
        {"GENNOMINA", "'S'"},
        {"QUE", "'A'"},
        {"QUIEN", "?"},
        {"CUANDO", "?"},
        {"DONDE", "?"},
        {"TIPONOMINA", "TIPODENOMINA"},
        {"SINDICALIZADO", "SINDICALIZADO"},
        {"CLAVEENTFED", "CLAVEENTFED"},
        {"RFCLABORA", "RFCLABORA"},
        {"PORCENTAJETIEMPO", "PORCENTAJETIEMPO"},
        {"TOTALPERCEPCIONES", "TOTALPERCEPCIONES"},
        {"TOTALDEDUCCIONES", "TOTALDEDUCCIONES"},
        {"TOTALOTROSPAGOS", "TOTALOTROSPAGOS"},
        {"TOTALSUELDOS", "TOTALSUELDOS"},
        {"TOTALSEPARACIONINDEM", "TOTALSEPARACIONINDEMNIZACION"},
        {"TOTALJUBILACIONRET", "TOTALJUBILACIONPENSIONRETIRO"},
        {"TOTALOTRASDEDUCCIONES", "TOTALOTRASDEDUCCIONES"},
        {"TOTALIMPRETENIDOS", "TOTALIMPUESTOSRETENIDOS"},
        {"CURPEMI", "CURPDELPATRON"},
        {"RFCPORIEMI", "RFCPATRONORIGEN"},
        {"ORIRECEMI", "ORIGENRECURSO"},
        {"MOREPREMI", "MONTORECURSOPROPIO"},
        {"USOCFDI", "'CN01'"},
        {"COMP_RELACIONADOS", "0"},
        {"VERSIONCFDI", "'4.0'"},
        {"REGIMENFISCALRECEPTOR", "'605'"},
        {"EXPORTACION", "'01'"}};
    // The names and the expressions are joined in the same order, so the n-th column takes the
    // n-th expression.
    QStringList nombres, valores;
    for (const auto& [columna, valor] : columnas) {
        nombres << QLatin1String(columna);
        valores << QLatin1String(valor);
    }
    // The bound values in the order of their marks: words, FECHA, QUIEN, CUANDO, DONDE.
    if (!ejecuta(
            cn,
            QStringLiteral(
                "INSERT INTO NOMINAS (%1) SELECT %2 FROM IMPNOMI WHERE SERIE = ? AND FOLIO = ?")
                .arg(nombres.join(QStringLiteral(", ")), valores.join(QStringLiteral(", "))),
            {letra, fecha, kUsuarioInicial, a.ahora, a.equipo, serie, folio},
            QStringLiteral("Encabezado del recibo"), &error))
        return error;
    // Writes one line per staged row, each with its own staged PARTIDA, a fixed product code and
    // no tax. QUIEN here is the operator, while the header's QUIEN is the seeded login.
    ejecuta(cn,
            QStringLiteral(
                "INSERT INTO DETNOMINA (FOLIO, SERIE, PARTIDA, ARTICULO, DESCRIPCION, CANTIDAD, "
                "UNIDAD, PRECIO, IMPUESTO, DESCUENTOART, IMPORTE, QUE, QUIEN, CUANDO, DONDE, "
                "OBJETOIMP) SELECT FOLIO, SERIE, PARTIDA, '84111505', DESCRIPCION, CANTIDAD, "
                "UNIDAD, VALORUNITARIO, 0, 0, IMPORTE, 'A', ?, ?, ?, '01' FROM IMPNOMI "
                "WHERE SERIE = ? AND FOLIO = ?"),
            {a.usuario, a.ahora, a.equipo, serie, folio}, QStringLiteral("Concepto del recibo"),
            &error);
    return error;
}

namespace {

// Which amounts a perception has: both, taxed only, exempt only, or an incapacity whose single
// amount sits in the exempt slot.
enum class Clase { DosImportes, Gravado, Exento, Incapacidad };
// One workbook perception: its key, its kind, and the staged columns of its taxed and exempt
// amounts, null where the kind has none.
struct Percepcion {
    const char* clave;
    Clase clase;
    const char* gravado;
    const char* exento;
};

// The perceptions in the order they are tested and numbered.
const std::vector<Percepcion>& percepciones() {
    using C = Clase;
    // The list order is the write order, so it sets the PARTIDA numbers: 001 is row 1 when
    // present, and 019 comes before 002. Key 014 appears four times, once for each incapacity
    // column.
    static const std::vector<Percepcion> lista = {
        {"001", C::Gravado, "P001G", nullptr},     {"019", C::DosImportes, "P019G", "P019E"},
        {"002", C::DosImportes, "P002G", "P002E"}, {"003", C::DosImportes, "P003G", "P003E"},
        {"004", C::DosImportes, "P004G", "P004E"}, {"005", C::DosImportes, "P005G", "P005E"},
        {"006", C::DosImportes, "P006G", "P006E"}, {"009", C::Gravado, "P009G", nullptr},
        {"010", C::Gravado, "P010G", nullptr},     {"011", C::DosImportes, "P011G", "P011E"},
        {"012", C::DosImportes, "P012G", "P012E"}, {"013", C::Gravado, "P013G", nullptr},
        {"014", C::Incapacidad, nullptr, "P014I"}, {"014", C::Incapacidad, nullptr, "P014R"},
        {"014", C::Incapacidad, nullptr, "P014M"}, {"014", C::Incapacidad, nullptr, "P014C"},
        {"015", C::Exento, nullptr, "P015E"},      {"020", C::DosImportes, "P020G", "P020E"},
        {"021", C::DosImportes, "P021G", "P021E"}, {"022", C::DosImportes, "P022G", "P022E"},
        {"023", C::Gravado, "P023G", nullptr},     {"024", C::DosImportes, "P024G", "P024E"},
        {"025", C::DosImportes, "P025G", "P025E"}, {"026", C::DosImportes, "P026G", "P026E"},
        {"027", C::Exento, nullptr, "P027E"},      {"028", C::Gravado, "P028G", nullptr},
        {"029", C::Exento, nullptr, "P029E"},      {"030", C::Exento, nullptr, "P030E"},
        {"031", C::Exento, nullptr, "P031E"},      {"032", C::Exento, nullptr, "P032E"},
        {"033", C::Exento, nullptr, "P033E"},      {"034", C::Exento, nullptr, "P034E"},
        {"035", C::Exento, nullptr, "P035E"},      {"036", C::Exento, nullptr, "P036E"},
        {"037", C::Exento, nullptr, "P037E"},      {"038", C::DosImportes, "P038G", "P038E"},
        {"039", C::Exento, nullptr, "P039E"},      {"044", C::Exento, nullptr, "P044E"},
        {"045", C::Exento, nullptr, "P045E"},      {"046", C::Gravado, "P046G", nullptr},
        {"047", C::DosImportes, "P047G", "P047E"}, {"048", C::DosImportes, "P048G", "P048E"},
        {"049", C::Gravado, "P049G", nullptr},     {"050", C::DosImportes, "P050G", "P050E"},
        {"051", C::DosImportes, "P051G", "P051E"}, {"052", C::DosImportes, "P052G", "P052E"},
        {"053", C::DosImportes, "P053G", "P053E"}};
    return lista;
}

}  // namespace

// For each perception with either side above 0, builds the subtype and passes only the sides the
// kind has. For P014R of 300, taxed is 0, exempt is 300 and the subtype is "P014R", so 014 is
// written with 300 exempt plus an incapacity row of type 01. The first error stops the loop.
QString InsertaPercepcionesImportadas(Connection& cn, const FilaImportada& fila,
                                      const QString& serie, long long folio) {
    for (const Percepcion& p : percepciones()) {
        const Decimal gravado = p.gravado ? fila.importe(QLatin1String(p.gravado)) : kCero;
        const Decimal exento = p.exento ? fila.importe(QLatin1String(p.exento)) : kCero;
        if (!mayorQueCero(gravado) && !mayorQueCero(exento)) continue;
        QString subtipo;
        if (p.clase == Clase::Incapacidad) {
            subtipo = QLatin1String(p.exento);
        } else if (QLatin1String(p.clave) == QLatin1String("019")) {
            // The overtime kinds follow the days columns, not the hours, so when there are no
            // double days the list starts with '|'.
            if (mayorQueCero(fila.importe(QStringLiteral("DIASHE"))))
                subtipo = QStringLiteral("HORASDOBLES");
            if (mayorQueCero(fila.importe(QStringLiteral("DIASHETRIPLES"))))
                subtipo += QStringLiteral("|HORASTRIPLES");
            if (mayorQueCero(fila.importe(QStringLiteral("DIASHESIMPLES"))))
                subtipo += QStringLiteral("|HORASSIMPLES");
        }
        // Only the side the kind has is passed; the other is 0.
        const Decimal g =
            p.clase == Clase::Exento || p.clase == Clase::Incapacidad ? kCero : gravado;
        const Decimal e = p.clase == Clase::Gravado ? kCero : exento;
        const QString error =
            InsertaPercepcion(cn, QLatin1String(p.clave), g, e, folio, serie, subtipo);
        if (!error.isEmpty()) return error;
    }
    return {};
}

// Keys 001 to 107, zero-padded, each read from D<key>; n = 12 reads D012. Key 006 is read from its
// four incapacity columns instead and may write up to four deductions.
QString InsertaDeduccionesImportadas(Connection& cn, const FilaImportada& fila,
                                     const QString& serie, long long folio) {
    for (int n = 1; n <= 107; ++n) {
        const QString clave = QString::number(n).rightJustified(3, QLatin1Char('0'));
        const QStringList columnas = n == 6 ? QStringList{"D006R", "D006I", "D006M", "D006C"}
                                            : QStringList{QLatin1Char('D') + clave};
        for (const QString& columna : columnas) {
            const Decimal importe = fila.importe(columna);
            if (!mayorQueCero(importe)) continue;
            const QString error =
                InsertaDeduccion(cn, clave, importe, folio, serie, n == 6 ? columna : QString());
            if (!error.isEmpty()) return error;
        }
    }
    return {};
}

QString InsertaOtrosPagosImportados(Connection& cn, const FilaImportada& fila, const QString& serie,
                                    long long folio) {
    static const std::array<const char*, 10> claves = {"001", "002", "003", "004", "005",
                                                       "006", "007", "008", "009", "999"};
    const auto op = [&](const char* clave) {
        return fila.importe(QStringLiteral("OP") + QLatin1String(clave));
    };
    for (const char* c : claves) {
        const QString clave = QLatin1String(c);
        const Decimal importe = op(c);
        bool toca = mayorQueCero(importe);
        // With regime key 02 and OP002, OP007 and OP008 all at 0, key 002 is written with 0. With
        // OP007 and OP008 both above 0, 002 is skipped even when OP002 is above 0.
        if (clave == QLatin1String("002"))
            // A salaried worker carries the subsidy's other payment even at 0, unless both
            // 007 and 008 are paid. The regime is compared by its key, as the XML states it.
            toca = (cfdi::values::key(fila.texto(QStringLiteral("TIPOREGIMEN"))) ==
                        QLatin1String("02") ||
                    toca) &&
                   (!mayorQueCero(op("007")) || !mayorQueCero(op("008")));
        if (!toca) continue;
        const QString error = InsertaOtroPago(cn, clave, importe, folio, serie);
        if (!error.isEmpty()) return error;
    }
    return {};
}

// Returns the first listed column below 0, with its value, or empty when there is none. The list
// covers every perception, deduction and other-payment column and the sub-row amounts.
QString ImporteNegativo(const FilaImportada& fila) {
    // Every staged column the receipt writes as an amount; the SAT's schema takes none below 0.
    static const QStringList columnas = [] {
        QStringList r;
        for (const Percepcion& p : percepciones()) {
            if (p.gravado) r << QLatin1String(p.gravado);
            if (p.exento) r << QLatin1String(p.exento);
        }
        for (int n = 1; n <= 107; ++n)
            if (n == 6)
                r << QStringList{"D006R", "D006I", "D006M", "D006C"};
            else
                r << QLatin1Char('D') + QString::number(n).rightJustified(3, QLatin1Char('0'));
        for (const char* c :
             {"OP001",          "OP002",        "OP003",      "OP004",    "OP005",
              "OP006",          "OP007",        "OP008",      "OP009",    "OP999",
              "SE_SCAUSADO",    "CSF_SALFAV",   "CSF_RSFAV",  "H2TOT",    "H3TOT",
              "HSTOT",          "SI_TPAGADO",   "SI_USUELDO", "SI_IACUM", "SI_INOACUM",
              "JB_TEXHIBICION", "JB_TPARCIAL",  "JB_MDIARIO", "JB_IACUM", "JB_INOACUM",
              "AT_VMERCADO",    "AT_POTORGARSE"})
            r << QLatin1String(c);
        return r;
    }();
    for (const QString& columna : columnas) {
        const Decimal importe = fila.importe(columna);
        if (importe < kCero)
            return QStringLiteral(
                       "El importe de la columna %1 es negativo (%2); el recibo no se guardó")
                .arg(columna, importe.toString());
    }
    return {};
}

// Reads every staged row up front and refuses the whole document if any row has a negative amount,
// before anything is written. It then writes the header, and for each row its related document,
// perceptions, deductions and other payments, stopping at the first error. The totals are set
// last.
QString InsertaDocumentoImportado(Connection& cn, const QString& serie, long long folio,
                                  const Auditoria& auditoria) {
    std::vector<FilaImportada> filas;
    {
        // The cursor lives in its own block, so it is gone before the first write.
        auto c = cn.query(ConsultaImportada(), {serie, folio});
        if (!c.ok()) return QStringLiteral("No se pudo leer IMPNOMI: ") + c.error();
        while (c.next()) filas.emplace_back(c);
    }
    for (const FilaImportada& fila : filas) {
        const QString negativo = ImporteNegativo(fila);
        if (!negativo.isEmpty()) return negativo;
    }
    // The header is written once, from the first staged row, however many rows the document has.
    QString error = InsertaEncabezadoImportado(cn, serie, folio, auditoria);
    if (!error.isEmpty()) return error;
    stamping::PuntoDeCorte("insercion-a-medias");
    for (const FilaImportada& fila : filas) {
        // Only a UUID_DOCREL of exactly 36 characters, the hyphenated UUID form, adds the
        // relation.
        if (fila.texto(QStringLiteral("UUID_DOCREL")).size() == 36) {
            error = InsertaDocumentoRelacionado(cn, folio, serie, auditoria.ahora);
            if (!error.isEmpty()) return error;
        }
        error = InsertaPercepcionesImportadas(cn, fila, serie, folio);
        // Each later part runs only while no error has come back, so the first failure skips the
        // rest of the row.
        if (error.isEmpty()) error = InsertaDeduccionesImportadas(cn, fila, serie, folio);
        if (error.isEmpty()) error = InsertaOtrosPagosImportados(cn, fila, serie, folio);
        if (!error.isEmpty()) return error;
    }
    // The stored totals are those the XML states, not the workbook's.
    return payroll::AsientaTotalesDelXml(cn, serie, folio);
}

}  // namespace importacion
