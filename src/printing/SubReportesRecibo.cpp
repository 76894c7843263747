// The receipt's lists.
#include "printing/SubReportesRecibo.h"

#include <vector>

#include "platform/Decimal.h"

namespace printing {

using platform::report::Align;
using platform::report::Control;
using platform::report::Report;
using platform::report::Rows;
using platform::report::SectionType;

namespace {

const QColor kGris(0x80, 0x80, 0x80);
// Rows no taller than their 6 pt text needs.
constexpr int kRenglon = 150;

// `titulo` is null for lists without a title band. `left` and `width` place both the heading and
// the detail field of the same column.
struct Columna {
    const char* titulo;
    const char* campo;
    int left, width;
    QString formato;
    Align align = Align::Left;
};

// `seleccion` and `tabla` are pasted into the SQL text, so they come only from the fixed table
// below.
struct Definicion {
    const char* nombre;
    const char* seleccion;  // columns read, plain names
    const char* tabla;
    int alturaTitulos;  // 0: no title band
    std::vector<Columna> columnas;
};

// The vector is indexed by the enum's value, so its order must follow the order of `Lista`. `at`
// throws for an index past its end. `CreaLista` handles the related-CFDI list before it gets here.
const Definicion& definicion(Lista l) {
    static const std::vector<Definicion> lista = {
        {"ARPercepciones",
         "TIPO,CONCEPTO,IMPORTEEXENTO,IMPORTEGRAVADO",
         "DETNOMINAPERCEPCIONES",
         0,
         {{nullptr, "TIPO", 60, 480, {}},
          {nullptr, "CONCEPTO", 525, 2265, {}},
          {nullptr, "SUMA", 2790, 825, kMoneda, Align::Right}}},
        {"ARDeducciones",
         "TIPO,CONCEPTO,IMPORTEEXENTO,IMPORTEGRAVADO",
         "DETNOMINADEDUCCIONES",
         0,
         {{nullptr, "TIPO", 60, 480, {}},
          {nullptr, "CONCEPTO", 540, 2505, {}},
          {nullptr, "IMPORTEGRAVADO", 3045, 825, kMoneda, Align::Right}}},
        {"AROtrosPagos",
         "TIPOOTROPAGO,CONCEPTO,CLAVE,IMPORTE",
         "DETNOMINAPERCEPCIONESOTROSPAGOS",
         240,
         {{"Clave", "TIPOOTROPAGO", 60, 480, {}},
          {"Concepto", "CONCEPTO", 545, 2268, {}},
          {"Importe", "IMPORTE", 2800, 825, kMoneda}}},
        {"ARHorasExtra",
         "DIAS,TIPOHORAS,HORASEXTRA,IMPORTEPAGADO",
         "DETNOMINAHORASEXTRA",
         225,
         {{"Dias", "DIAS", 60, 425, {}},
          {"Tipo Horas", "TIPOHORAS", 500, 1417, {}},
          {"Horas Extra", "HORASEXTRA", 1910, 992, {}},
          {"Importe", "IMPORTEPAGADO", 2900, 1417, kMoneda}}},
        {"ARIncapacidad",
         "DIASINCAPACIDAD,TIPOINCAPACIDAD,DESCUENTO",
         "DETNOMINAINCAPACIDAD",
         240,
         {{"Días", "DIASINCAPACIDAD", 60, 465, {}},
          {"Clave Incapacidad", "TIPOINCAPACIDAD", 520, 1500, {}},
          {"Importe", "DESCUENTO", 2000, 1000, kMoneda}}},
        {"ARSubsidioEmpleo",
         "SUBSIDIOCAUSADO",
         "DETNOMINASUBSIDIOALEMPLEO",
         225,
         {{"Subsidio Causado", "SUBSIDIOCAUSADO", 60, 1275, kMoneda}}},
        {"ARAcionesTitulos",
         "VALORMERCADO,PRECIOALOTORGARSE",
         "DETNOMINAACCIONESOTITULOS",
         240,
         {{"Valor Mercado", "VALORMERCADO", 60, 850, kMoneda},
          {"P. al Otorgarse", "PRECIOALOTORGARSE", 920, 850, kMoneda}}},
        {"ARJubilacion",
         "TOTALUNAEXHIBICION,TOTALPARCIALIDAD,MONTODIARIO,INGRESOACUMULABLE,INGRESONOACUMULABLE",
         "DETNOMINAPERCEPCIONESJUBILACION",
         225,
         {{"T. Exhibicion", "TOTALUNAEXHIBICION", 60, 825, kMoneda},
          {"T. Parcialidad", "TOTALPARCIALIDAD", 890, 825, kMoneda},
          {"Monto Diario", "MONTODIARIO", 1700, 825, kMoneda},
          {"I. Acum.", "INGRESOACUMULABLE", 2505, 825, kMoneda},
          {"I. No Acum.", "INGRESONOACUMULABLE", 3300, 825, kMoneda}}},
        {"ARCompensaciones",
         "SALDOAFAVOR,ANIO,REMANENTESALFAV",
         "DETNOMINACOMPENSACIONES",
         225,
         {{"Saldo a Favor", "SALDOAFAVOR", 60, 992, kMoneda},
          {"Año", "ANIO", 1070, 992, {}},
          {"Rem. Sal. Favor", "REMANENTESALFAV", 2060, 992, kMoneda}}},
        {"ARIndemnizacion",
         "TOTALPAGADO,NUMANIOSSERVICIO,ULTIMOSUELDOMENSORD,INGRESOACUMULABLE,INGRESONOACUMULABLE",
         "DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION",
         225,
         {{"T. Pagado", "TOTALPAGADO", 60, 825, kMoneda},
          {"Años Serv.", "NUMANIOSSERVICIO", 890, 825, {}},
          {"U.Sueldo", "ULTIMOSUELDOMENSORD", 1700, 825, kMoneda},
          {"I. Acum.", "INGRESOACUMULABLE", 2500, 825, kMoneda},
          {"I. No Acum.", "INGRESONOACUMULABLE", 3300, 825, kMoneda}}},
    };
    return lista.at(static_cast<int>(l));
}

// The folio is bound before the series to match "FOLIO=? AND SERIE=?". On failure `filas` is left
// untouched and the engine's message goes to `error`.
bool lee(platform::db::Connection& cn, const QString& sql, const QString& serie, long long folio,
         Rows& filas, QString* error) {
    auto cursor = cn.query(sql, {folio, serie});
    if (!cursor.ok()) {
        if (error) *error = cursor.error();
        return false;
    }
    filas = Rows::fromCursor(cursor);
    return true;
}

// Its header is 435 tall: the white title fills the top 225 and the four column headings sit at
// 225. The header is hidden when there are no related documents.
std::shared_ptr<Report> relacionados(platform::db::Connection& cn, const QString& serie,
                                     long long folio, QString* error) {
    auto r = std::make_shared<Report>();
    if (!lee(cn, QStringLiteral("SELECT * FROM COMP_RELACIONADOS WHERE FOLIO=? AND SERIE=?"), serie,
             folio, r->data, error))
        return nullptr;
    auto& titulos = r->section(SectionType::GroupHeader);
    titulos.height = 435;
    titulos.visible = !r->data.rows.empty();
    Control banda = Control::shape("shpTitulo", 0, 0, 7890, 435);
    banda.backColor = kGris;
    banda.lineColor = QColor();
    titulos.controls.push_back(banda);
    Control t = Control::label("lblTitulo", 0, 0, 7890, 225, "CFDI Relacionados:", 8.5, true,
                               Align::Center);
    t.foreColor = Qt::white;
    titulos.controls.push_back(t);
    const std::tuple<const char*, int, int> cols[] = {{"Serie", 0, 510},
                                                      {"Folio", 510, 660},
                                                      {"Tipo Relación:", 1125, 3090},
                                                      {"Folio Fiscal", 4200, 3675}};
    for (const auto& [texto, left, width] : cols) {
        Control c = Control::label(QStringLiteral("lbl") + QString::fromUtf8(texto), left, 225,
                                   width, 200, QString::fromUtf8(texto), 7, true);
        c.foreColor = Qt::white;
        titulos.controls.push_back(c);
    }
    // The series and folio fields have no column; the format callback fills them for each row from
    // the UUID.
    auto& d = r->section(SectionType::Detail);
    d.height = 240;
    d.controls.push_back(Control::field("fldSerie", 0, 0, 540, 220, {}, 8.5));
    d.controls.push_back(Control::field("fldFolio", 555, 0, 630, 220, {}, 8.5));
    d.controls.push_back(
        Control::field("txtTipoRelacion", 1185, 0, 2790, 220, "TIPORELACION", 8.5));
    d.controls.push_back(Control::field("fldUUID", 3975, 0, 3915, 220, "UUID", 8.5));
    // A UUID that is not among the stored documents shows empty cells, never the previous row's.
    d.format = [&cn](Report& rep) {
        Control* s = rep.control("fldSerie");
        Control* f = rep.control("fldFolio");
        s->text.clear();
        f->text.clear();
        auto c = cn.query(QStringLiteral("SELECT SERIE,FOLIO FROM DATOSELECTRONICA WHERE UUID=?"),
                          {rep.control("fldUUID")->text});
        // Only the first matching document is used. A failed query leaves both cells blank.
        if (c.ok() && c.next()) {
            s->text = c.text(0);
            f->text = c.text(1);
        }
    };
    // A 15-high footer that draws one rule under the list, as wide as the title band.
    auto& pie = r->section(SectionType::GroupFooter);
    pie.height = 15;
    pie.controls.push_back(Control::line("linPie", 0, 0, 7890, 0));
    return r;
}

}  // namespace

// Returns nullptr, with the reason in `error`, when the rows cannot be read; `ligaListas` relies
// on this.
std::shared_ptr<Report> CreaLista(Lista lista, platform::db::Connection& cn, const QString& serie,
                                  long long folio, QString* error) {
    if (lista == Lista::DocRelacionados) return relacionados(cn, serie, folio, error);
    const Definicion& def = definicion(lista);
    auto r = std::make_shared<Report>();
    r->caption = QString::fromLatin1(def.nombre);
    // For example, deductions read "SELECT TIPO,CONCEPTO,IMPORTEEXENTO,IMPORTEGRAVADO FROM
    // DETNOMINADEDUCCIONES WHERE FOLIO=? AND SERIE=? ORDER BY PARTIDA".
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE FOLIO=? AND SERIE=? ORDER BY PARTIDA")
            .arg(QString::fromLatin1(def.seleccion), QString::fromLatin1(def.tabla));
    if (!lee(cn, sql, serie, folio, r->data, error)) return nullptr;
    if (lista == Lista::Percepciones) {
        // The sum through the decimal type, never the engine's floating point, of the two
        // amounts as the document writes them (each at two decimals).
        r->data.columns << QStringLiteral("SUMA");
        // A missing column gives index -1. `value(-1)` returns a null QVariant, which counts as
        // zero below.
        const int exento = r->data.indexOf(QStringLiteral("IMPORTEEXENTO"));
        const int gravado = r->data.indexOf(QStringLiteral("IMPORTEGRAVADO"));
        for (QVariantList& fila : r->data.rows) {
            // A double is printed with 15 significant digits, so 1500.5 parses as 1500.5 and not
            // as its binary expansion.
            const auto valor = [&](int i) {
                const QVariant v = fila.value(i);
                return v.isNull() ? platform::Decimal()
                                  : platform::Decimal::fromText(
                                        v.typeId() == QMetaType::Double
                                            ? QString::number(v.toDouble(), 'g', 15)
                                            : v.toString());
            };
            // Adds the SUMA cell that the percepciones layout binds. For example, 1500.5 exempt
            // and 250.25 taxed give "1750.75".
            fila << (valor(exento).rounded(2) + valor(gravado).rounded(2)).toString();
        }
    }
    // Headings are added only for lists that have titles and at least one row. A list with titles
    // and no rows keeps the empty header section.
    if (def.alturaTitulos > 0 && !r->data.rows.empty()) {
        auto& titulos = r->section(SectionType::GroupHeader);
        titulos.height = def.alturaTitulos;
        for (const Columna& c : def.columnas)
            titulos.controls.push_back(
                Control::label(QStringLiteral("lbl") + QString::fromLatin1(c.campo), c.left, 0,
                               c.width, def.alturaTitulos, QString::fromUtf8(c.titulo), 6, true));
        // Only when headings are added is the closing footer collapsed to zero height.
        r->section(SectionType::GroupFooter).height = 0;
    }
    // Every column becomes a 6 pt field named "txt" plus its column, bound to that column and 150
    // tall, the height of the detail row.
    auto& d = r->section(SectionType::Detail);
    d.height = kRenglon;
    for (const Columna& c : def.columnas)
        d.controls.push_back(
            Control::field(QStringLiteral("txt") + QString::fromLatin1(c.campo), c.left, 0, c.width,
                           kRenglon, QString::fromLatin1(c.campo), 6, false, c.align, c.formato));
    return r;
}

}  // namespace printing
