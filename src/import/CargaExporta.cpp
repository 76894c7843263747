// The load of the sheet "Exporta": one staged IMPNOMIEXPORTA row per flagged sheet row, with
// the run's series and folio, defaults, cleaned values, the row's problem flags and phrases.
#include <QHash>
#include <QSet>
#include <array>
#include <memory>
#include <optional>

#include "cfdi/NombreArchivo.h"
#include "import/AntiguedadImportada.h"
#include "import/CargaHoja.h"
#include "import/ColumnasImportacion.h"
#include "import/CorridaImportacion.h"
#include "platform/Prompt.h"
#include "schema/BaseSchema.h"
#include "shell/Mod_Helper_Pagos20.h"

namespace import {

using namespace carga;
using platform::Decimal;

namespace {

// Where each staging column's value comes from: a position of the row's values, or a value of
// its own (the fixed line values, the employer's data, the error count).
struct Fuente {
    // Value position read from the row: 1 to 3 are the branch, folio and series that the load sets
    // itself, 4 upwards the sheet's columns; it stays 0 when `otro` names the source.
    int posicion = 0;  // 1..99; 0 for the others
    enum class Otro {
        Ninguno,
        Fijo,
        CurpPatron,
        RfcOrigen,
        OrigenRecurso,
        MontoRecurso,
        Errores
    } otro = Otro::Ninguno;
    // Read only when `otro` is Fijo; its address goes to the insert for every row, so it must not
    // change once the sources are built.
    QVariant fijo;
};

// Builds one source per column of the IMPNOMIEXPORTA schema, in the schema's order, and that order
// becomes the insert's column order; any column without a source aborts the load with a Falla
// before a row is staged.
std::vector<std::pair<QString, Fuente>> fuentesExporta() {
    std::vector<std::pair<QString, Fuente>> f;
    const schema::TableDef* t = schema::baseSchemaTable(QStringLiteral("IMPNOMIEXPORTA"));
    if (!t) throw Falla{QStringLiteral("No existe el esquema de la tabla IMPNOMIEXPORTA.")};
    const QStringList& hoja = ColumnasExporta();
    // The staging columns that take another name than the sheet's header.
    const QHash<QString, QString> renombradas = {{"METODOPAGO", "FORMAPAGO"},
                                                 {"FECHAINCIALPAGO", "FECHAINICIALPAGO"},
                                                 {"CUENTABANCARIA", "CLABE"},
                                                 {"FECHAINCIORELLABORAL", "FECHAINICIORELLABORAL"},
                                                 {"CLAVEENTFED", "ENTIDADFEDERATIVA"}};
    for (const auto& c : t->columns) {
        Fuente s;
        const QString n = c.name;
        // Columns named here are settled before the header lookup, so they need no header on the
        // sheet.
        if (n == QLatin1String("SUCURSAL"))
            s.posicion = 1;
        else if (n == QLatin1String("FOLIO"))
            s.posicion = 2;
        else if (n == QLatin1String("SERIE"))
            s.posicion = 3;
        else if (n == QLatin1String("MOTIVODESCUENTO"))
            s = {0, Fuente::Otro::Fijo, QStringLiteral("Deducciones nómina")};
        else if (n == QLatin1String("PARTIDA") || n == QLatin1String("CANTIDAD"))
            s = {0, Fuente::Otro::Fijo, 1};
        else if (n == QLatin1String("DESCRIPCION"))
            s = {0, Fuente::Otro::Fijo, QStringLiteral("Pago de nómina")};
        else if (n == QLatin1String("UNIDAD"))
            s = {0, Fuente::Otro::Fijo, QStringLiteral("ACT")};
        else if (n == QLatin1String("CURPDELPATRON"))
            s.otro = Fuente::Otro::CurpPatron;
        else if (n == QLatin1String("RFCPATRONORIGEN"))
            s.otro = Fuente::Otro::RfcOrigen;
        else if (n == QLatin1String("ORIGENRECURSO"))
            s.otro = Fuente::Otro::OrigenRecurso;
        else if (n == QLatin1String("MONTORECURSOPROPIO"))
            s.otro = Fuente::Otro::MontoRecurso;
        else if (n == QLatin1String("REGISTRAR"))
            s.otro = Fuente::Otro::Errores;
        else {
            // A renamed column is looked up under its sheet header; a header at index 0 gives
            // position 2, one at index 10 gives 12.
            const int i = static_cast<int>(hoja.indexOf(renombradas.value(n, n)));
            if (i < 0)
                throw Falla{
                    QStringLiteral("La columna %1 de IMPNOMIEXPORTA no tiene origen.").arg(n)};
            s.posicion = i + 2;  // FOLIO is position 2 of the values, the sheet's first column
        }
        f.emplace_back(n, s);
    }
    return f;
}

// One to nine digits 0-9 and nothing else.
bool enteroSimple(const QString& t) {
    // Nine digits at most keeps toInt within int, since 999999999 is below 2147483647, so a key
    // passing here converts without overflow.
    if (t.isEmpty() || t.size() > 9) return false;
    for (const QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Decimal::toFixed(2) of an amount already rounded to two decimals, in one buffer.
QString dosDecimales(const Decimal& d) {
    // The divisions below read raw as millionths: 1234.57 is 1234570000, whose remainder 570000
    // gives 57 cents and whose quotient gives 1234.
    const __int128 raw = d.raw();
    unsigned __int128 m =
        raw < 0 ? static_cast<unsigned __int128>(-raw) : static_cast<unsigned __int128>(raw);
    const unsigned centavos = static_cast<unsigned>(m % 1000000 / 10000);
    m /= 1000000;
    // Filled from the end; the 39 digits of a 128-bit magnitude, the point, two cents and a sign
    // fit in 48.
    char t[48];
    int pos = sizeof t;
    t[--pos] = static_cast<char>('0' + centavos % 10);
    t[--pos] = static_cast<char>('0' + centavos / 10);
    t[--pos] = '.';
    do {
        t[--pos] = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m != 0);
    // A negative amount such as raw -1500000 comes out as "-1.50".
    if (raw < 0) t[--pos] = '-';
    return QString::fromLatin1(t + pos, static_cast<qsizetype>(sizeof t) - pos);
}

// The phrase for the seniority column; like the other phrases it ends so that a row's phrases join
// into one line.
const QString kVerifiqueFechas =
    QStringLiteral("Verifique los campos \"Fecha de pago\" y \"Fecha Rel Laboral\", ");

// A column of the sheet named in the code, found by name while compiling.
struct Col {
    // Lets a string literal stand where a Col is taken, as in falta("RFC"); the name must resolve
    // in a constant evaluation.
    consteval Col(const char* nombre) : p(posicionExporta(nombre)) {}
    // Positions computed at run time, as in the loops over numbered columns, come through here,
    // since the named constructor takes only constant names.
    static Col en(int posicion) { return Col(posicion, 0); }
    int p;

private:
    // The unused int only keeps this overload apart from the consteval one.
    constexpr Col(int posicion, int) : p(posicion) {}
};

// yyyy-MM-dd, as QDate writes it for the years of four digits.
QString fechaIso(const QDate& d) {
    int anio = 0, mes = 0, dia = 0;
    d.getDate(&anio, &mes, &dia);
    // Years below 1 or above 9999 don't fit four digits, so Qt's own formatting handles them.
    if (anio < 1 || anio > 9999) return d.toString(QStringLiteral("yyyy-MM-dd"));
    const auto cifra = [](int v) { return static_cast<char>('0' + v); };
    // Year 2024, month 3 and day 5 become "2024-03-05".
    const char t[10] = {cifra(anio / 1000),
                        cifra(anio / 100 % 10),
                        cifra(anio / 10 % 10),
                        cifra(anio % 10),
                        '-',
                        cifra(mes / 10),
                        cifra(mes % 10),
                        '-',
                        cifra(dia / 10),
                        cifra(dia % 10)};
    return QString::fromLatin1(t, 10);
}

// Whether the labour-relation dates are not acceptable, as the check of their dd/mm/yyyy texts
// says; straight from the dates for the years those texts write in four digits.
bool fechasRelacionNoAceptables(const QDate& inicio, const QDate& fin) {
    // A blank date leaves an invalid QDate in fechas_, so a missing start or end always counts as
    // not acceptable.
    if (!inicio.isValid() || !fin.isValid()) return true;
    // A start on the same day as the end is acceptable; only a start after the end is not.
    if (inicio.year() >= 1 && inicio.year() <= 9999 && fin.year() >= 1 && fin.year() <= 9999)
        return inicio > fin;
    // Other years give texts without the four-digit year the check reads, so it reports them as
    // not acceptable.
    const QString formato = QStringLiteral("dd/MM/yyyy");
    return ValidaFechasRelacionLaboralImportada(inicio.toString(formato), fin.toString(formato));
}

// Stages the flagged rows of one load: preparaEmpresa runs once before the first fila, each fila
// stages one row, and termina comes after the last; the caller commits afterwards.
class CargaExporta {
public:
    CargaExporta(CorridaImportacion& c, platform::db::Connection& db,
                 const platform::workbook::Sheet& hoja)
        : c_(c), db_(db), lector_(hoja, ColumnasExporta()) {}

    // Reads what stays fixed for the whole load: the series as registered, the folio base, the
    // employer's data, the bank and job-risk catalogues and the column sources; any failing query
    // aborts with a Falla.
    void preparaEmpresa(const QString& sucursal, const QString& serieTecleada) {
        sucursal_ = sucursal;
        auto s =
            db_.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE SERIE = ? AND SUCURSAL = ?"),
                      {serieTecleada.trimmed(), sucursal});
        if (!s.ok()) throw Falla{s.error()};
        if (!s.next() || s.isNull(QStringLiteral("SERIE")))
            throw Falla{QStringLiteral("La serie \"%1\" no está registrada en la sucursal %2.")
                            .arg(serieTecleada.trimmed(), sucursal)};
        // The series as the table stores it, not as typed, goes on every row.
        serie_ = s.text(QStringLiteral("SERIE"));
        // Folios continue after the highest already issued for the series; with no payroll yet the
        // base is 0 and the first row gets folio 1.
        auto f = db_.query(
            QStringLiteral("SELECT COALESCE(MAX(FOLIO),0) AS FOLIO FROM NOMINAS WHERE SERIE = ?"),
            {serie_});
        if (!f.ok() || !f.next()) throw Falla{f.error()};
        folioBase_ = f.integer(QStringLiteral("FOLIO"));
        auto v = db_.query(QStringLiteral(
            "SELECT CURP, RFCPATRONORIGEN, ORIGENRECURSO, MONTORECURSOPROPIO FROM VARSIS"));
        if (!v.ok()) throw Falla{v.error()};
        // Only the first VARSIS row is read.
        if (!v.next())
            throw Falla{QStringLiteral("La tabla VARSIS no tiene los datos de la empresa.")};
        // The employer's values of every row, as the row's values bind them.
        curp_ = v.text(QStringLiteral("CURP"));
        rfcOrigen_ = v.text(QStringLiteral("RFCPATRONORIGEN"));
        origen_ = v.text(QStringLiteral("ORIGENRECURSO"));
        monto_ = v.decimal(QStringLiteral("MONTORECURSOPROPIO")).toString();
        // The two catalogues every row looks up, read once: bank keys and job-risk keys compare
        // as whole numbers.
        auto b = db_.query(QStringLiteral("SELECT CLAVE FROM BANCOS"));
        if (!b.ok()) throw Falla{b.error()};
        while (b.next()) {
            const QString k = b.text(0).trimmed();
            // Keys that are not plain digits are left out, so no cell can match them; two keys of
            // the same value, such as "2" and "002", keep the one read last.
            if (enteroSimple(k)) bancos_.insert(k.toInt(), k);
        }
        auto r = db_.query(QStringLiteral("SELECT CLAVE FROM RIESGOPUESTO"));
        if (!r.ok()) throw Falla{r.error()};
        while (r.next()) riesgos_.insert(static_cast<int>(r.integer(0)));
        // The sources, the insert's columns and nombres_ share one order, which
        // InsertaImportacionExporta relies on when it lines up the values.
        fuentes_ = fuentesExporta();
        QStringList columnas;
        for (const auto& [n, f] : fuentes_) {
            columnas << n;
            // Sheet-backed columns are named by their sheet header, the rest by their staging
            // name.
            nombres_ << (f.posicion >= 4 ? ColumnasExporta()[f.posicion - 2] : n);
        }
        insercion_ = std::make_unique<Insercion>(db_, QStringLiteral("IMPNOMIEXPORTA"), columnas);
    }

    // Stages one sheet row: loads it into the reader, numbers it, fills value positions 1 to 99
    // with their checks, counts the problems and inserts the row.
    void fila(const platform::workbook::Row& fila) {
        lector_.fila(fila);
        ++ordinal_;
        // Only the row under way is kept: a load holds one row, whatever the sheet's length.
        c_.REGEXCEL.dimension(99);
        r_ = c_.REGEXCEL.appendRow({kHojaExporta, fila.number});
        // Unlike REGEXCEL, REGERRORES keeps one row per ordinal across the load; it grows only
        // when this ordinal is new.
        if (c_.REGERRORES.rowCount() < ordinal_) c_.REGERRORES.appendRow();
        // The folio rises by one per staged row: with base 120 the third flagged row gets 123.
        const long long folio = folioBase_ + ordinal_;
        if (folio > 2147483647LL)
            lector_.falla(QStringLiteral("FOLIO"),
                          QStringLiteral("el folio pasa del mayor admitido."));
        // Clears flags left on this ordinal, so the count below reflects only this row's problems.
        for (int b : CorridaImportacion::banderasContadas())
            if (c_.REGERRORES.get(ordinal_, b).toInt() != 0) c_.REGERRORES.set(ordinal_, b, 0);
        errores_.clear();
        // Adds each distinct folio once to the run's total.
        if (folio != ultimoFolio_) {
            ultimoFolio_ = folio;
            ++c_.totalregistros;
        }
        pon(1, sucursal_);
        pon(2, static_cast<int>(folio));
        pon(3, serie_);
        columnasDocumento();
        columnasLaborales();
        // The count is the number of counted flags set; it goes to flag column 1 and, through
        // errores_v_, to the REGISTRAR column.
        int cuenta = 0;
        for (int b : CorridaImportacion::banderasContadas())
            cuenta += c_.REGERRORES.get(ordinal_, b).toInt();
        if (cuenta > 0) c_.REGERRORES.set(ordinal_, 1, cuenta);
        InsertaImportacionExporta(cuenta);
        // Rows without problems leave no entry; the others log their folio, position and joined
        // phrases.
        if (!errores_.isEmpty())
            c_.AgregaEntrada(QStringLiteral("Folio %1 posicion %2 ").arg(folio).arg(ordinal_) +
                             errores_);
    }

    // Called after the last fila and before the transaction's commit.
    void termina() { insercion_->termina(); }

private:
    void pon(int col, const QVariant& v) { c_.REGEXCEL.set(r_, col, v); }
    // Sets the column's flag to 1, so a column counts once however many phrases it gets, and
    // appends the phrase.
    void problema(int col, const QString& frase) {
        c_.REGERRORES.set(ordinal_, col, 1);
        errores_ += frase;
    }
    // Missing means the reader's cell is empty; a cell holding only spaces is not missing, though
    // it is blank.
    bool falta(Col n) const { return lector_.celda(n.p).isEmpty(); }
    // A date or a yes/no always has a text.
    bool blanco(Col n) const {
        const auto tipo = lector_.celda(n.p).type;
        return tipo == celdas::Cell::Type::Empty ||
               (tipo != celdas::Cell::Type::Date && tipo != celdas::Cell::Type::Boolean &&
                limpio(n).trimmed().isEmpty());
    }
    QString importe(Col n) const { return lector_.importe(n.p).toString(); }
    QVariant crudo(Col n) const { return lector_.crudo(n.p); }
    QString texto(Col n) const { return lector_.texto(n.p); }
    QString limpio(Col n) const { return lector_.limpio(n.p); }

    // missing: the default (a problem when `frase` is given); present: cleaned.
    void limpioODefecto(int col, Col n, const QVariant& defecto, const char* frase = nullptr) {
        if (falta(n)) {
            pon(col, defecto);
            if (frase) problema(col, QString::fromUtf8(frase));
        } else {
            pon(col, limpio(n));
        }
    }
    void crudoODefecto(int col, Col n, const QVariant& defecto, const char* frase = nullptr) {
        if (falta(n)) {
            pon(col, defecto);
            if (frase) problema(col, QString::fromUtf8(frase));
        } else {
            pon(col, crudo(n));
        }
    }
    void importeODefecto(int col, Col n, int defecto) {
        pon(col, falta(n) ? QVariant(defecto) : QVariant(importe(n)));
    }
    // missing or blank: empty, a problem; otherwise raw.
    void crudoRequerido(int col, Col n, const char* frase) {
        if (blanco(n)) {
            pon(col, QString());
            problema(col, QString::fromUtf8(frase));
        } else {
            pon(col, crudo(n));
        }
    }
    // missing or blank: empty, no problem; otherwise raw.
    void crudoOpcional(int col, Col n) { pon(col, blanco(n) ? QVariant(QString()) : crudo(n)); }
    // Blank gives empty text, a problem, and an invalid date kept for the later checks; otherwise
    // the reader's date is kept in fechas_ and written as yyyy-MM-dd.
    void fecha(int col, Col n, const char* frase) {
        if (blanco(n)) {
            pon(col, QString());
            problema(col, QString::fromUtf8(frase));
            fechas_[col] = QDate();
        } else {
            const QDate d = lector_.fecha(n.p);
            fechas_[col] = d;
            pon(col, fechaIso(d));
        }
    }
    // Cleaned, or empty with a problem when longer than `maximo`.
    void limpioAcotado(int col, Col n, int maximo, const char* faltante, const char* excede) {
        // A blank value is a problem only when `faltante` is given; NUMSEGURIDADSOCIAL passes
        // none.
        if (blanco(n)) {
            pon(col, QString());
            if (faltante) problema(col, QString::fromUtf8(faltante));
            return;
        }
        const QString t = limpio(n);
        // Too long is not cut: a 19-character CURP stages empty with its problem.
        if (t.size() > maximo) {
            pon(col, QString());
            problema(col, QString::fromUtf8(excede));
        } else {
            pon(col, t);
        }
    }
    // Raw, or the first `maximo` characters of the cleaned text when that is longer.
    void crudoRecortado(int col, Col n, int maximo) {
        // Here a whitespace-only text counts as empty, with no problem.
        if (falta(n) || texto(n).trimmed().isEmpty()) {
            pon(col, QString());
            return;
        }
        const QString t = limpio(n);
        // The length is measured on the cleaned text, but a text within the limit is stored raw; a
        // registration of 25 characters keeps its first 20.
        pon(col, t.size() > maximo ? QVariant(t.left(maximo)) : crudo(n));
    }
    // Blank gives the integer 0; otherwise the amount rounded to cents as text, so 350.456 becomes
    // "350.46".
    QVariant salario(Col n) {
        if (blanco(n)) return 0;
        return dosDecimales(lector_.importe(n.p).rounded(2));
    }

    // Fills value positions 4 to 48, the document's and worker's data; it must run before
    // columnasLaborales, which reads the final payment date kept at position 47.
    void columnasDocumento() {
        limpioODefecto(4, "NOMBRE", QString(), "No tiene Nombre del Trabajador,");
        limpioODefecto(5, "DIRECCION", QString());
        limpioODefecto(6, "COLONIA", QString());
        limpioODefecto(7, "CIUDAD", QString());
        limpioODefecto(8, "ESTADO", QString(), "No tiene Dato Estado el trabajador ,");
        limpioODefecto(9, "DELEGACION", QString());
        limpioODefecto(10, "CP", QStringLiteral("0"));
        // A missing RFC stages the generic one and counts as a problem.
        crudoODefecto(11, "RFC", kRfcGenerico, "No tiene RFC se utiliza el generico,");
        // Stored as typed and sealed without the blanks around it: that must be one the SAT's
        // schema takes.
        if (!falta("RFC") && !cfdi::RfcSellable(texto("RFC")))
            problema(11, QStringLiteral("El RFC no es valido,"));
        limpioODefecto(12, "PAIS", QStringLiteral("MEXICO"));
        crudoODefecto(13, "CORREO", QString());
        crudoODefecto(14, "OBSERVACIONES", QString());
        pon(15, QStringLiteral("MXN"));
        importeODefecto(16, "TIPOCAMBIO", 1);
        // Positions 17 to 31 are the amounts of the sheet columns at the same positions, 0 when
        // missing.
        for (int col = 17; col <= 31; ++col) importeODefecto(col, Col::en(col - 2), 0);
        crudoODefecto(32, "TOTALCONLETRA", QString());
        if (falta("TIPODENOMINA")) {
            pon(33, QString());
            problema(33, QStringLiteral("No tiene tipo de Nomina,"));
        } else {
            // Only the first character of the cleaned type is staged.
            pon(33, limpio("TIPODENOMINA").left(1));
        }
        // A blank union flag stages "No".
        pon(34, blanco("SINDICALIZADO") ? QVariant(QStringLiteral("No")) : crudo("SINDICALIZADO"));
        if (falta("FORMAPAGO")) {
            pon(35, QString());
            problema(35, QStringLiteral("No tiene Forma de Pago,"));
        } else {
            pon(35, formaPago(texto("FORMAPAGO")));
        }
        crudoODefecto(36, "LUGAREXPEDICION", QString(), "No tiene Lugar de Expedicion,");
        crudoODefecto(37, "REGIMEN", QString(), "No tiene Regimen Fiscal,");
        crudoODefecto(38, "USOCFDI", QString(), "No tiene Uso CFDI,");
        crudoODefecto(39, "NUMCTAPAG", QString());
        crudoRecortado(40, "REGISTROPATRONAL", 20);
        // A blank employee number stages 1; one longer than 15 characters is cut to its first 15
        // cleaned characters.
        if (blanco("NUMEMPLEADO")) {
            pon(41, 1);
        } else {
            const QString t = limpio("NUMEMPLEADO");
            pon(41, t.size() > 15 ? QVariant(t.left(15)) : crudo("NUMEMPLEADO"));
        }
        limpioAcotado(42, "CURP", 18, "No tiene CURP,", "Excede mas de 18 Caracteres la CURP,");
        crudoRequerido(43, "TIPOREGIMEN", "No tiene Regimen de contratacion,");
        limpioAcotado(44, "NUMSEGURIDADSOCIAL", 15, nullptr,
                      "Excede mas de 15 Caracteres NUMSEGURIDADSOCIAL,");
        fecha(45, "FECHAPAGO", "No tiene FECHAPAGO,");
        fecha(46, "FECHAINICIALPAGO", "No tiene FECHAINCIALPAGO,");
        fecha(47, "FECHAFINALPAGO", "No tiene FechaFinalPago,");
        // Blank days paid stage 0 and count as a problem.
        if (blanco("NUMDIASPAGADOS")) {
            pon(48, 0);
            problema(48, QStringLiteral("No tiene NUMDIASPAGADOS,"));
        } else {
            pon(48, importe("NUMDIASPAGADOS"));
        }
    }

    // Fills value positions 49 to 99: bank, labour relation, salaries and the remaining amounts.
    void columnasLaborales() {
        crudoOpcional(49, "DEPARTAMENTO");
        // An empty CLABE stages empty with no problem.
        if (falta("CLABE") || texto("CLABE").isEmpty()) {
            pon(50, QString());
        } else {
            const qsizetype n = texto("CLABE").size();
            // The length counts the characters of the text as read: an 18-character CLABE passes,
            // while a 17-character one stages empty with a problem.
            if (n == 10 || n == 11 || n == 16 || n == 18) {
                pon(50, crudo("CLABE"));
            } else {
                pon(50, QString());
                problema(
                    50, QStringLiteral("El tamaño de la CLABE acepta solo 10,11,16 o 18 digitos,"));
            }
        }
        // Missing bank gives empty; spaces only or a key not in the catalogue give 0, none of them
        // a problem.
        if (falta("BANCO")) {
            pon(51, QString());
        } else if (texto("BANCO").trimmed().isEmpty()) {
            pon(51, 0);
        } else {
            const QString k = limpio("BANCO");
            // Staged as the catalogue writes the key ("2" is bank 002), the form the SAT accepts.
            pon(51, enteroSimple(k) && bancos_.contains(k.toInt())
                        ? QVariant(bancos_.value(k.toInt()))
                        : QVariant(0));
        }
        // The start date goes to position 52; the seniority runs from it to the final payment date
        // at 47.
        fecha(52, "FECHAINICIORELLABORAL", "Debe tener FechaRelLaboral,");
        const QDate inicio = fechas_[52], fin = fechas_[47];
        if (fechasRelacionNoAceptables(inicio, fin)) {
            pon(53, QStringLiteral("0"));
            problema(53, kVerifiqueFechas);
        } else {
            // Start 2024-01-01 and end 2024-01-31 are 31 days counted inclusively, so "P4W"; the
            // same day gives "P1D".
            pon(53, CalculaAntiguedadImportada(inicio, fin));
        }
        crudoOpcional(54, "PUESTO");
        crudoRequerido(55, "TIPOCONTRATO", "Debe indicar el Tipo de Contrato, ");
        crudoRequerido(56, "TIPOJORNADA", "Debe indicar el Tipo de Jornada, ");
        limpioAcotado(57, "PERIODICIDADPAGO", 100, "No tiene PeriodicidadPago,",
                      "Excede mas de 100 Caracteres PeriodicidadPago,");
        pon(58, salario("SALARIOBASECOTAPOR"));
        // Missing gives empty; present but not a catalogue key gives "0" and a problem.
        if (falta("RIESGOPUESTO")) {
            pon(59, QString());
        } else {
            const QString k = limpio("RIESGOPUESTO");
            if (enteroSimple(k) && riesgos_.contains(k.toInt())) {
                // Written from the number, so "03" stages as "3".
                pon(59, QString::number(k.toInt()));
            } else {
                pon(59, QStringLiteral("0"));
                problema(59, QStringLiteral("No Corresponde RiesgoPuesto con el Catalogo del SAT"));
            }
        }
        pon(60, salario("SALARIODIARIOINTEGRADO"));
        crudoODefecto(61, "ENTIDADFEDERATIVA", QString(),
                      "La clave de entidad federal es requerida");
        crudoRecortado(62, "RFCLABORA", 13);
        importeODefecto(63, "PORCENTAJETIEMPO", 0);
        // Positions 64 to 94 and 96 to 99 are the amounts of the sheet columns at the same
        // positions.
        for (int col = 64; col <= 94; ++col) importeODefecto(col, Col::en(col - 2), 0);
        crudoODefecto(95, "UUID_DOCREL", QString());
        for (int col = 96; col <= 99; ++col) importeODefecto(col, Col::en(col - 2), 0);
    }

    // The payment-form key of the catalogue whose key or description the value is; each value
    // is looked up once per load.
    QString formaPago(const QString& valor) {
        // The cache is keyed by the text exactly as passed.
        auto it = formasPago_.constFind(valor);
        if (it != formasPago_.constEnd()) return *it;
        QString error;
        const QString clave = Mod_Helper_Pagos20::ValidaClaveCatalogo(db_, valor, 0, &error);
        // A lookup error is reported on the row where the value first appears; the key is cached
        // all the same, so later rows with that value neither look it up nor report it again.
        if (!error.isEmpty()) lector_.falla(QStringLiteral("FORMAPAGO"), error);
        formasPago_.insert(valor, clave);
        return clave;
    }

    // Lines up one pointer per staging column, in the order of fuentes_, and hands them to the
    // insert; the pointers reach into REGEXCEL's current row and this object's members, which the
    // next row overwrites.
    void InsertaImportacionExporta(int errores) {
        errores_v_ = errores;
        valores_.clear();
        for (const auto& [n, f] : fuentes_) {
            switch (f.otro) {
                case Fuente::Otro::Ninguno:
                    // Position values are read from the row staged at r_.
                    valores_.push_back(&c_.REGEXCEL.get(r_, f.posicion));
                    break;
                case Fuente::Otro::Fijo:
                    valores_.push_back(&f.fijo);
                    break;
                case Fuente::Otro::CurpPatron:
                    valores_.push_back(&curp_);
                    break;
                case Fuente::Otro::RfcOrigen:
                    valores_.push_back(&rfcOrigen_);
                    break;
                case Fuente::Otro::OrigenRecurso:
                    valores_.push_back(&origen_);
                    break;
                case Fuente::Otro::MontoRecurso:
                    valores_.push_back(&monto_);
                    break;
                case Fuente::Otro::Errores:
                    // errores_v_ was set just above, so the REGISTRAR column gets this row's
                    // count.
                    valores_.push_back(&errores_v_);
                    break;
            }
        }
        insercion_->inserta(valores_, lector_, nombres_);
    }

    CorridaImportacion& c_;
    platform::db::Connection& db_;
    Lector lector_;
    QString sucursal_, serie_;
    QVariant curp_, rfcOrigen_, origen_, monto_, errores_v_;
    long long folioBase_ = 0, ultimoFolio_ = 0;
    int ordinal_ = 0, r_ = 0;
    QString errores_;
    // Only positions 45, 46, 47 and 52 are written, each on every row, so no date carries over
    // from an earlier row.
    std::array<QDate, 100> fechas_;  // by value position
    // Bank keys by number, mapped to the key text as the catalogue holds it.
    QHash<int, QString> bancos_;
    QSet<int> riesgos_;
    QHash<QString, QString> formasPago_;
    std::vector<std::pair<QString, Fuente>> fuentes_;
    QStringList nombres_;
    std::unique_ptr<Insercion> insercion_;
    std::vector<const QVariant*> valores_;
};

// Empties IMPNOMI and the given staging table; any failure becomes a Falla.
void vacia(platform::db::Connection& db, const QString& tabla) {
    if (!db.exec(QStringLiteral("DELETE FROM IMPNOMI")) ||
        !db.exec(QStringLiteral("DELETE FROM ") + tabla))
        throw Falla{db.lastError()};
}

}  // namespace

// Loads the Exporta sheet into IMPNOMIEXPORTA, setting opi to 1 when rows were staged and 0 when
// none were flagged; on failure the table is emptied and the detail kept in ultimoError and shown.
void CorridaImportacion::CargarDatos3(platform::db::Connection& db,
                                      platform::workbook::Workbook& libro, const QString& sucursal,
                                      const QString& serie) {
    totalregistros = 0;
    REGEXCEL.dimension(99);
    ultimoError.clear();
    const QString tabla = QStringLiteral("IMPNOMIEXPORTA");
    try {
        // All the rows or none: a load cut short leaves the table empty. The sheet is read a row
        // at a time and each flagged row staged as it comes.
        platform::db::Transaction tx(db);
        if (!tx.ok()) throw Falla{db.lastError()};
        vacia(db, tabla);
        // The header comes only to the first callback, so it is kept here for the rows and for the
        // loader that the row callback creates later.
        std::optional<platform::workbook::Sheet> cabecera;
        std::unique_ptr<CargaExporta> carga;
        int bandera = -1;
        QString error;
        const bool leida = libro.eachRow(
            kHojaExporta,
            [&](const platform::workbook::Sheet& h) {
                cabecera = h;
                // Index of the column whose cell decides whether a row is loaded.
                bandera = columnaBandera(*cabecera);
                return true;
            },
            [&](const platform::workbook::Row& f) {
                // Rows whose flag cell is not one are skipped and take no ordinal or folio.
                if (!celdas::banderaUno(cabecera->cell(f, bandera))) return true;
                // The loader and its series check are set up only on the first flagged row, so a
                // sheet with none never checks the series.
                if (!carga) {
                    carga = std::make_unique<CargaExporta>(*this, db, *cabecera);
                    carga->preparaEmpresa(sucursal, serie);
                }
                carga->fila(f);
                return true;
            },
            &error);
        if (!leida) {
            // Marks a workbook that could not be read, which picks the message shown in the catch.
            libroDanado_ = true;
            throw Falla{error};
        }
        // Nothing flagged: the emptied tables are committed and the user is told.
        if (!carga) {
            if (!tx.commit()) throw Falla{db.lastError()};
            platform::prompt().message(QStringLiteral("No Existen registros "),
                                       QStringLiteral("VELSARIO"), platform::Icon::Information,
                                       platform::Buttons::Ok);
            opi = 0;
            return;
        }
        // Finishes the staged rows, then commits them all in one step.
        carga->termina();
        if (!tx.commit()) throw Falla{db.lastError()};
        opi = 1;
    } catch (const Falla& f) {
        ultimoError = f.detalle;
        // Runs after the transaction object has left its scope, and empties the staging table
        // whatever the failure left in it.
        db.exec(QStringLiteral("DELETE FROM ") + tabla);
        if (libroDanado_)
            muestraLibroIlegible(f.detalle);
        else
            muestraFalla(f.detalle);
    }
}

}  // namespace import
