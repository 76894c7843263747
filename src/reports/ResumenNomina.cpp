// The payroll summary's query and layout.
#include "reports/ResumenNomina.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <functional>

#include "cfdi/TotalesRecibo.h"
#include "platform/NumberFormat.h"
#include "platform/SharedFolderFile.h"

namespace reports {

namespace {

using platform::report::Align;
using platform::report::Control;
using platform::report::SectionType;

// A correlated subquery template that sums the taxed plus exempt amounts of the receipt's detail
// lines under one key. %1 is the detail table, %2 the key and %3 the column alias. Several lines
// of one key add up, so lines of 100+20 and 50+0 under key 002 give 170. A receipt with no such
// line gives 0 through the outer COALESCE.
const QString kSuma = QStringLiteral(
    "COALESCE((SELECT SUM(COALESCE(IMPORTEGRAVADO,0)+COALESCE(IMPORTEEXENTO,0)) FROM %1 "
    "WHERE FOLIO=N.FOLIO AND SERIE=N.SERIE AND CLAVE='%2'),0) %3");

// The eight totals, in the footer's order, with their captions and places.
struct Total {
    // The query column this total sums, also the key of its running total in totales_.
    const char* columna;
    const char* etiqueta;
    const char* nombreEtiqueta;
    // The names of the caption label and of the figure field in the report footer; rf.format finds
    // the field by this name.
    const char* nombreCampo;
    // Twips: the caption and the figure share a top, giving three rows at 345, 645 and 945.
    int leftEtiqueta, leftCampo, top;
};
// This order drives both the footer controls built in the constructor and the order of totales_.
const Total kTotales[] = {
    {"PERCEPCION_SUELDO", "Percepcion Sueldo:", "LblPercepcion_Sueldo", "FldSumPercepcion_Sueldo",
     60, 1965, 345},
    {"NUMDIASPAGADOS", "Num Dias Pagados:", "LblNumDiasPagados", "FldSumNumDiasPagados", 3345, 5250,
     345},
    {"INFONAVIT", "INFONAVIT", "lblINFONAVIT", "FldSumINFONAVIT", 6840, 8745, 345},
    {"IMSS", "IMSS", "lblIMSS", "FldSumIMSS", 60, 1965, 645},
    {"ISR", "ISR", "LblISR", "FldSumISR", 3345, 5250, 645},
    {"TOTALDEDUCCIONES", "Total Deducciones", "LblTotalDeducciones", "FldSumTotalDeducciones", 6840,
     8745, 645},
    {"TOTALPERCEPCIONES", "Total Percepciones", "LblTotalPercepciones", "FldSumTotalPercepciones",
     75, 1980, 945},
    {"NETOPAGADO", "Neto Pagado:", "lblNetoPagado", "FldSumNetoPagado", 3360, 5265, 945},
};

// A fixed box counts whether ticked or not; a free one counts only when its exact name is in the
// ticked set.
bool marcada(const CajaColumna& c, const QSet<QString>& marcadas) {
    return c.fija || marcadas.contains(QString::fromLatin1(c.nombre));
}

// Turns NULL into an empty string, so trimming and emptiness tests work on NULL columns.
QString texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

}  // namespace

// Built once on first call. The iteration order here is the left-to-right order of the report's
// columns in AgregaColumnas, whatever the boxes' own left and top.
const std::vector<CajaColumna>& CajasResumen() {
    static const std::vector<CajaColumna> cajas = {
        {"NOMBRE", "Nombre", "", 6480, 2160, 17, false},
        {"PERCEPCION_SUELDO", "Sueldo (Importe Percepcion Clave:001)", "", 3960, 2880, 25, false},
        {"NUMDIASPAGADOS", "Dias Trabajados", "Dias Trabajados", 5760, 2520, 21, false},
        {"INFONAVIT", "INFONAVIT", "", 1680, 2880, 24, false},
        {"IMSS", "IMSS", "", 840, 2880, 23, false},
        {"ISR", "ISPT", "ISP", 120, 2880, 22, true},
        {"TOTALDEDUCCIONES", "Total Deducciones", "Total Deducciones", 3960, 2520, 20, false},
        {"TOTALPERCEPCIONES", "Total Percepciones", "Total Percepciones", 1680, 2520, 19, false},
        {"NETOPAGADO", "Neto Pagado", "Neto Pagado", 120, 2520, 18, true},
        {"CANCELADA", "Estatus", "Generado o Cancelado", 1680, 2160, 13, true},
        {"RFC", "RFC", "RFC del Trabajador", 5760, 2160, 16, true},
        {"FOLIO_FISCAL", "Folio Fiscal UUID", "Folio Fiscal SAT", 3960, 2160, 15, true},
        {"FECHAPAGO", "Fecha Pago", "Fecha Timbre", 2640, 2160, 14, true},
        {"SERIE", "Serie", "Serie Interna", 840, 2160, 12, false},
        {"FOLIO", "Folio", "Folio Interno", 135, 2160, 11, false},
    };
    return cajas;
}

// Only FOLIO_FISCAL (3500), NOMBRE (2500) and RFC (1300) get their own widths; every other box is
// 1000 twips wide.
int AnchoColumnaResumen(int t) { return t == 15 ? 3500 : t == 17 ? 2500 : t == 16 ? 1300 : 1000; }

// Tab indexes 15 to 17 are FOLIO_FISCAL, RFC and NOMBRE, the text columns; all others align right.
Align AlineacionColumnaResumen(int t) { return t >= 15 && t <= 17 ? Align::Left : Align::Right; }

QString FormatoColumnaResumen(int t) {
    if (t == 14) return QStringLiteral("dd/mm/yyyy");  // the payment date, as dates read here
    // Tab indexes 18 to 25 run from NETOPAGADO to PERCEPCION_SUELDO, so NUMDIASPAGADOS (21) also
    // shows two decimals. Other boxes get no format.
    return t >= 18 && t <= 25 ? QStringLiteral("#,##0.00") : QString();
}

// CANCELADA, RFC, NETOPAGADO, ISR, FOLIO_FISCAL and FECHAPAGO are always selected. They are the
// fixed boxes' columns plus what formatoDetalle needs. Every other column is selected only when
// its box is ticked, so the report and the totals never see an unticked column.
ConsultaReporte ConsultaResumen(const FiltroResumen& f) {
    // Tests only the ticked set, not fija; the fixed columns are written in unconditionally.
    const auto si = [&](const char* caja) {
        return f.marcadas.contains(QString::fromLatin1(caja));
    };
    // Each fragment that can be followed ends in ", ", and the ones added after FECHAPAGO start
    // with a comma, so the list stays well formed whatever is ticked.
    QString sql = QStringLiteral("SELECT N.CANCELADA, N.RFC, COALESCE(N.TOTAL,0) NETOPAGADO, ");
    if (si("TOTALPERCEPCIONES"))
        sql += QStringLiteral(
            "COALESCE(N.TOTALGRAVADOPERCEPCIONES,0)+COALESCE(N.TOTALEXENTOPERCEPCIONES,0) "
            "TOTALPERCEPCIONES, ");
    if (si("TOTALDEDUCCIONES"))
        sql += QStringLiteral(
            "COALESCE(N.TOTALGRAVADODEDUCCIONES,0)+COALESCE(N.TOTALEXENTODEDUCCIONES,0) "
            "TOTALDEDUCCIONES, ");
    // ISR is the deductions under key 002.
    sql += kSuma.arg(QStringLiteral("DETNOMINADEDUCCIONES"), QStringLiteral("002"),
                     QStringLiteral("ISR")) +
           QStringLiteral(", COALESCE(D.UUID,'') FOLIO_FISCAL, N.FECHAPAGO ");
    // Key 001 means salary among perceptions but IMSS among deductions; the table decides which.
    if (si("PERCEPCION_SUELDO"))
        sql += u',' +
               kSuma.arg(QStringLiteral("DETNOMINAPERCEPCIONES"), QStringLiteral("001"),
                         QStringLiteral("PERCEPCION_SUELDO")) +
               u' ';
    if (si("IMSS"))
        sql += u',' +
               kSuma.arg(QStringLiteral("DETNOMINADEDUCCIONES"), QStringLiteral("001"),
                         QStringLiteral("IMSS")) +
               u' ';
    if (si("INFONAVIT"))
        sql += u',' +
               kSuma.arg(QStringLiteral("DETNOMINADEDUCCIONES"), QStringLiteral("005"),
                         QStringLiteral("INFONAVIT")) +
               u' ';
    if (si("FOLIO")) sql += QStringLiteral(", N.FOLIO ");
    if (si("SERIE")) sql += QStringLiteral(", N.SERIE ");
    if (si("NUMDIASPAGADOS")) sql += QStringLiteral(", N.NUMDIASPAGADOS ");
    if (si("NOMBRE")) sql += QStringLiteral(", N.NOMBRE ");
    // What names the receipt whose figures replace the stored ones.
    sql += QStringLiteral(", N.SERIE AS SERIE_RECIBO, N.FOLIO AS FOLIO_RECIBO ");
    // The LEFT JOIN keeps unstamped receipts. Their FOLIO_FISCAL comes out empty, which
    // formatoDetalle paints red and leaves out of the totals.
    sql += QStringLiteral(
        "FROM NOMINAS N LEFT JOIN DATOSELECTRONICA D ON N.FOLIO=D.FOLIO AND N.SERIE=D.SERIE ");
    ConsultaReporte q;
    QStringList condiciones;
    // The placeholders and q.valores are filled in the same order, dates before RFC, so the bound
    // values line up.
    if (f.conFechas) {
        // Payment dates are stored yyyy-mm-dd: compared as dates, the last day whole.
        condiciones << QStringLiteral("N.FECHAPAGO>=?") << QStringLiteral("N.FECHAPAGO<?");
        q.valores.emplace_back(f.desde.toString(Qt::ISODate));
        // Half-open range: a row with a time on the last day still falls below the day after it.
        q.valores.emplace_back(f.hasta.addDays(1).toString(Qt::ISODate));
    }
    if (f.rfc != QStringLiteral("Todos")) {
        condiciones << QStringLiteral("N.RFC=?");
        q.valores.emplace_back(f.rfc.trimmed());
    }
    if (!condiciones.isEmpty())
        sql += QStringLiteral("WHERE ") + condiciones.join(QStringLiteral(" AND ")) + u' ';
    // With FOLIO ticked the rows follow the internal folio; otherwise they follow the payment
    // date.
    sql += si("FOLIO") ? QStringLiteral("ORDER BY N.FOLIO ASC")
                       : QStringLiteral("ORDER BY N.FECHAPAGO ASC");
    q.texto = sql;
    return q;
}

// A failed query gives nullopt and sets the error. A table with no row gives an all-empty header,
// not a failure. Only the first row is read, and a column the table lacks reads as empty.
std::optional<EncabezadoEmpresa> LeeEncabezadoEmpresa(platform::db::Connection& db,
                                                      QString* error) {
    auto c = db.query(QStringLiteral("SELECT * FROM VARSIS"));
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    EncabezadoEmpresa e;
    if (!c.next()) return e;
    const auto t = [&](const char* col) {
        return c.indexOf(col) < 0 ? QString() : texto(c.value(QString::fromLatin1(col)));
    };
    e.razonSocial = t("CONTRIBUYENTE");
    e.razonComercial = t("Empresa");
    e.rfc = t("RFC");
    e.logotipo = t("logotipo");
    // The captions stay even when values are empty. With DIRECCION "Av 1", COLONIA "Centro" and
    // CIUDAD "Norte" the text starts "Av 1, Col.:Centro, Cd.:Norte". The municipality part follows
    // only when DIRECCION is not blank.
    QString d = t("DIRECCION") + QStringLiteral(", Col.:") + t("COLONIA") +
                QStringLiteral(", Cd.:") + t("CIUDAD");
    if (!t("DIRECCION").trimmed().isEmpty())
        d += QStringLiteral(", Deleg:/Mpio:") + t("DELEGACION");
    d += QStringLiteral(" Edo.") + t("Estado") + QStringLiteral(", C.P.:") + t("CP");
    e.direccion = d;
    return e;
}

ArReporteNomina::ArReporteNomina() {
    caption = QStringLiteral("Reporte Mensual");
    // Width and height swapped: landscape letter.
    pageWidth = platform::report::kLetterHeight;
    pageHeight = platform::report::kLetterWidth;
    marginLeft = marginRight = 400;
    marginTop = marginBottom = 1000;
    // The default printable width; AgregaColumnas replaces it when the columns run past 9360
    // twips.
    printWidth = 11355;
    reportHeaderFirst = true;

    auto& rh = section(SectionType::ReportHeader);
    rh.height = 1890;
    rh.controls.push_back(Control::image(QStringLiteral("imgLogotipo"), 30, 0, 2340, 1440));
    // Placeholder texts that PonEncabezado overwrites with the company's data.
    rh.controls.push_back(Control::label(QStringLiteral("LblRazonSocial"), 2400, 0, 6180, 450,
                                         QStringLiteral("MI EMPRESA S.A. DE C.V."), 12, true));
    rh.controls.push_back(Control::label(QStringLiteral("LblRazonComercial"), 2400, 435, 6180, 360,
                                         QStringLiteral("Razon Comercial"), 10));
    rh.controls.push_back(Control::label(QStringLiteral("LblDireccion"), 2400, 780, 6180, 375,
                                         QStringLiteral("Direccion"), 8));
    rh.controls.push_back(
        Control::label(QStringLiteral("LblRFC"), 2400, 1215, 6180, 195, QStringLiteral("RFC"), 8));
    rh.controls.push_back(Control::label(QStringLiteral("LblReporteGeneral"), 30, 1470, 8550, 330,
                                         QStringLiteral("Reporte General de Nominas"), 14.5, true));
    section(SectionType::PageHeader).height = 285;
    auto& det = section(SectionType::Detail);
    det.height = 225;
    // Runs per detail row before it prints; the row's colour and the running totals depend on it.
    det.format = [this](Report&) { formatoDetalle(); };
    auto& pf = section(SectionType::PageFooter);
    pf.height = 270;
    Control numero = Control::field(QStringLiteral("Field20"), 9570, 30, 660, 210, QString(), 8.5,
                                    false, Align::Right);
    // With the "/" label between them these fields read "n / N".
    numero.summary = platform::report::Summary::PageNumber;
    Control cuenta = Control::field(QStringLiteral("Field24"), 10440, 30, 870, 210, QString(), 8.5);
    cuenta.summary = platform::report::Summary::PageCount;
    pf.controls.push_back(numero);
    pf.controls.push_back(Control::label(QStringLiteral("Label64"), 10215, 30, 225, 210,
                                         QStringLiteral("/"), 8.5, false, Align::Center));
    pf.controls.push_back(cuenta);
    auto& rf = section(SectionType::ReportFooter);
    rf.height = 1230;
    rf.controls.push_back(Control::line(QStringLiteral("Line1"), 45, 285, 10020, 285));
    for (const Total& t : kTotales) {
        rf.controls.push_back(Control::label(QString::fromLatin1(t.nombreEtiqueta), t.leftEtiqueta,
                                             t.top, 1815, 210, QString::fromLatin1(t.etiqueta), 7,
                                             true));
        // The net's field is 5 twips narrower than the other seven.
        rf.controls.push_back(Control::field(
            QString::fromLatin1(t.nombreCampo), t.leftCampo, t.top,
            QLatin1String(t.nombreCampo) == QLatin1String("FldSumNetoPagado") ? 1285 : 1290, 210,
            QString(), 7, false, Align::Right));
    }
    // Runs when the footer formats, after every detail row has added to totales_, writing each sum
    // as currency. The days worked are formatted as currency as well.
    rf.format = [this](Report&) {
        for (const Total& t : kTotales)
            control(QString::fromLatin1(t.nombreCampo))->text = platform::formatNumber(
                total(QString::fromLatin1(t.columna)), QStringLiteral("$#,##0.00"));
    };
    // Every run starts its totals and the rows' colour afresh.
    onReportStart = [this](Report&) {
        // Rebuilt from kTotales, so every footer column starts at zero even on a second run. The
        // invalid QColor returns the section to its default colour.
        totales_.clear();
        for (const Total& t : kTotales)
            totales_.emplace_back(QString::fromLatin1(t.columna), platform::Decimal());
        section(SectionType::Detail).backColor = QColor();
    };
}

// The colour is a property of the whole detail section, so each row must set it or it would
// inherit the previous row's. A cancelled or unstamped row returns before adding to any total.
void ArReporteNomina::formatoDetalle() {
    auto& det = section(SectionType::Detail);
    const bool cancelada = value(QStringLiteral("CANCELADA")).toInt() != 0;
    if (texto(value(QStringLiteral("FOLIO_FISCAL"))).trimmed().isEmpty() || cancelada) {
        det.backColor = QColor(255, 128, 128);
        return;
    }
    det.backColor = Qt::white;
    // NUMDIASPAGADOS is summed too, as the footer shows it.
    for (auto& [columna, suma] : totales_) {
        // A column the query does not hold adds nothing; NULL counts 0.
        if (data.indexOf(columna) < 0) continue;
        suma += platform::Decimal::fromText(texto(value(columna)).trimmed());
    }
}

// A linear search over the eight pairs; a column not among them gives a default Decimal.
platform::Decimal ArReporteNomina::total(const QString& columna) const {
    for (const auto& [c, s] : totales_)
        if (c == columna) return s;
    return {};
}

// Two passes over the same boxes with the same widths and 60-twip gaps, so heading n sits exactly
// above field Nomina n. With only the fixed boxes the edge ends at 1060, 2120, 3180, 4540, 8100,
// 9160. It never passes 9360, so printWidth keeps its default.
void ArReporteNomina::AgregaColumnas(const QSet<QString>& marcadas) {
    auto& det = section(SectionType::Detail);
    auto& ph = section(SectionType::PageHeader);
    int left = 0, n = 0;
    for (const auto& c : CajasResumen()) {
        if (!marcada(c, marcadas)) continue;
        const int ancho = AnchoColumnaResumen(c.tabIndex);
        // The field's data column is the box's name, which is also the query's alias for it.
        Control f = Control::field(
            QStringLiteral("Nomina%1").arg(++n), left, 0, ancho, 213, QString::fromLatin1(c.nombre),
            7, false, AlineacionColumnaResumen(c.tabIndex), FormatoColumnaResumen(c.tabIndex));
        det.controls.push_back(f);
        left += ancho + 60;
        if (left > 9360) printWidth = left;
    }
    left = 0;
    for (const auto& c : CajasResumen()) {
        if (!marcada(c, marcadas)) continue;
        const int ancho = AnchoColumnaResumen(c.tabIndex);
        const bool derecha =
            (c.tabIndex >= 11 && c.tabIndex <= 14) || (c.tabIndex >= 18 && c.tabIndex <= 25);
        // The heading shows the box's name, not its caption.
        Control l = Control::label(QStringLiteral("Titulo%1").arg(c.nombre), left, 0, ancho, 213,
                                   QString::fromLatin1(c.nombre), 7, false,
                                   derecha ? Align::Right : Align::Left);
        l.border = true;
        l.backColor = QColor(230, 230, 230);
        ph.controls.push_back(l);
        left += ancho + 60;
    }
}

// Needs the controls created by the constructor. The trade name is hidden when it repeats the
// legal name, and the logo is hidden when the image is null.
void ArReporteNomina::PonEncabezado(const EncabezadoEmpresa& e, const QImage& logotipo) {
    control(QStringLiteral("LblRazonSocial"))->text = e.razonSocial;
    Control* comercial = control(QStringLiteral("LblRazonComercial"));
    if (e.razonComercial == e.razonSocial) {
        comercial->visible = false;
        comercial->text.clear();
    } else {
        comercial->text = e.razonComercial;
    }
    control(QStringLiteral("LblDireccion"))->text = e.direccion;
    control(QStringLiteral("LblRFC"))->text = e.rfc;
    Control* logo = control(QStringLiteral("imgLogotipo"));
    logo->picture = logotipo;
    logo->visible = !logotipo.isNull();
}

// Needs the SERIE_RECIBO and FOLIO_RECIBO columns; without them it changes nothing and reports
// success. Each row costs one receipt read, and a failed read stops at that row with earlier rows
// already rewritten.
bool FigurasDelDocumento(platform::db::Connection& db, platform::report::Rows& filas,
                         QString* error) {
    const int serie = filas.indexOf(QStringLiteral("SERIE_RECIBO"));
    const int folio = filas.indexOf(QStringLiteral("FOLIO_RECIBO"));
    if (serie < 0 || folio < 0) return true;
    using Figura = std::function<platform::Decimal(const cfdi::TotalesRecibo&)>;
    // Adapts a sum-by-key function whose result is optional; a receipt with no line of that key
    // yields zero.
    const auto clave = [](auto suma, const char* k) -> Figura {
        return [suma, k](const cfdi::TotalesRecibo& t) {
            return suma(t.nomina, QString::fromLatin1(k)).value_or(platform::Decimal());
        };
    };
    const std::pair<const char*, Figura> figuras[] = {
        {"NETOPAGADO",
         [](const cfdi::TotalesRecibo& t) { return cfdi::ValorEscrito(t.importes.Total); }},
        {"TOTALPERCEPCIONES",
         [](const cfdi::TotalesRecibo& t) {
             return cfdi::ValorEscrito(t.nomina.TotalPercepciones);
         }},
        {"TOTALDEDUCCIONES",
         [](const cfdi::TotalesRecibo& t) {
             return cfdi::ValorEscrito(t.nomina.TotalDeducciones);
         }},
        {"ISR", clave(&cfdi::SumaDeduccionesClave, "002")},
        {"PERCEPCION_SUELDO", clave(&cfdi::SumaPercepcionesClave, "001")},
        {"IMSS", clave(&cfdi::SumaDeduccionesClave, "001")},
        {"INFONAVIT", clave(&cfdi::SumaDeduccionesClave, "005")},
    };
    for (QVariantList& fila : filas.rows) {
        const auto t =
            cfdi::LeeTotalesRecibo(db, fila[serie].toString(), fila[folio].toLongLong(), error);
        if (!t) return false;
        for (const auto& [columna, figura] : figuras) {
            const int i = filas.indexOf(QString::fromLatin1(columna));
            // Written only to columns the query selected, and written as text, which
            // formatoDetalle reads back through Decimal::fromText.
            if (i >= 0) fila[i] = figura(*t).toString();
        }
    }
    return true;
}

// The steps run in order: query, rows, document figures, columns, company header, logo. Any
// failure returns nullptr with the error set, while no rows returns nullptr with the error
// cleared. A blank logo name, a file that won't open or an unreadable image leaves the logo null
// and hidden.
std::shared_ptr<ArReporteNomina> ConstruyeResumen(platform::db::Connection& db,
                                                  const FiltroResumen& filtro,
                                                  const QString& carpetaImagenes, QString* error) {
    const ConsultaReporte q = ConsultaResumen(filtro);
    auto c = db.query(q.texto, q.valores);
    if (!c.ok()) {
        if (error) *error = c.error();
        return nullptr;
    }
    auto r = std::make_shared<ArReporteNomina>();
    r->data = platform::report::Rows::fromCursor(c);
    if (r->data.rows.empty()) {
        if (error) error->clear();
        return nullptr;
    }
    if (!FigurasDelDocumento(db, r->data, error)) return nullptr;
    r->AgregaColumnas(filtro.marcadas);
    const auto e = LeeEncabezadoEmpresa(db, error);
    if (!e) return nullptr;
    QImage logo;
    // The images folder is the group's: a link or a pipe there is not read.
    if (QFile archivo; !e->logotipo.trimmed().isEmpty() &&
                       platform::files::openToRead(
                           archivo, QDir(carpetaImagenes).filePath(e->logotipo.trimmed()), nullptr))
        logo = QImageReader(&archivo).read();
    r->PonEncabezado(*e, logo);
    return r;
}

}  // namespace reports
