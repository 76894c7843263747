// The payroll report's table and workbook.
#include "reports/ExportaReporteExcel.h"

#include "cfdi/TotalesRecibo.h"
#include "platform/Decimal.h"
#include "platform/Prompt.h"

namespace reports {

namespace {

using platform::workbook::Cell;

// This is the caption of every message box that `ExportaReporteExcel` shows.
const QString kTitulo = QStringLiteral("VELSARIO");

// General-data columns written as numbers; the rest are text.
bool esNumerica(const QString& columna) {
    // The match ignores case, so "folio" and "TotalSueldos" count as numeric, while "FECHA" and
    // "RFC" stay text.
    return columna.compare(QStringLiteral("FOLIO"), Qt::CaseInsensitive) == 0 ||
           columna.startsWith(QStringLiteral("TOTAL"), Qt::CaseInsensitive);
}

// The amount goes through its text to a double, so the digits a double can hold limit the cell's
// value.
Cell numero(const platform::Decimal& d) { return Cell::ofNumber(d.toString().toDouble()); }

// A column that the query lacks, or a null value, gives an empty cell rather than an error.
Cell celdaGeneral(const platform::db::Cursor& c, const QString& columna) {
    const int i = c.indexOf(columna);
    if (i < 0 || c.value(i).isNull()) return {};
    if (esNumerica(columna)) return numero(c.decimal(columna));
    // A valid date is written as text in "dd/MM/yyyy HH:mm:ss". An invalid one falls through to
    // the trimmed raw text.
    if (columna.compare(QStringLiteral("FECHA"), Qt::CaseInsensitive) == 0) {
        const QDateTime f = c.dateTime(columna);
        if (f.isValid()) return Cell::ofText(f.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    }
    const QString t = c.text(i).trimmed();
    // Text that is blank after trimming also leaves the cell empty.
    return t.isEmpty() ? Cell{} : Cell::ofText(t);
}

// A stated total of the complement by the general column that names it; nullopt for any other
// column.
std::optional<std::optional<QString>> totalEscrito(const cfdi::nomina12::Nomina& n,
                                                   const QString& columna) {
    // Names are compared without regard to case, in line with `esNumerica`.
    const auto es = [&](const char* nombre) {
        return columna.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0;
    };
    const auto& p = n.percepciones;
    const auto& d = n.deducciones;
    // The outer optional says whether the column is a total, and the inner one says whether the
    // document states it. Each total column returns an engaged outer value, with an empty inner
    // one when the perceptions or deductions group is absent. That shows as a blank cell.
    if (es("TOTALGRAVADOPERCEPCIONES"))
        return p ? std::optional<QString>(p->TotalGravado) : std::nullopt;
    if (es("TOTALEXENTOPERCEPCIONES"))
        return p ? std::optional<QString>(p->TotalExento) : std::nullopt;
    if (es("TOTALSUELDOS")) return p ? p->TotalSueldos : std::nullopt;
    if (es("TOTALSEPARACIONINDEM")) return p ? p->TotalSeparacionIndemnizacion : std::nullopt;
    if (es("TOTALJUBILACIONRET")) return p ? p->TotalJubilacionPensionRetiro : std::nullopt;
    if (es("TOTALIMPRETENIDOS")) return d ? d->TotalImpuestosRetenidos : std::nullopt;
    if (es("TOTALOTRASDEDUCCIONES")) return d ? d->TotalOtrasDeducciones : std::nullopt;
    if (es("TOTALOTROSPAGOS")) return n.TotalOtrosPagos;
    // Any other column gives an empty outer value, so the caller falls back to the query's own
    // column.
    return std::nullopt;
}

// A group of detail keys and how the written lines of one key add up.
struct Grupo {
    // This points into the caller's `ArreglosReporte`, which outlives the local `grupos` vector.
    const std::vector<ColumnaReporte>* claves;
    QString prefijo;
    // A `nullopt` result, meaning no line with that key, leaves the cell blank.
    std::optional<platform::Decimal> (*suma)(const cfdi::nomina12::Nomina&, const QString&);
};

}  // namespace

ConsultaReporte ConsultaRecibos(const FiltroReporte& f) {
    ConsultaReporte q;
    q.texto = QStringLiteral(
        "SELECT "
        "N.CANCELADA,N.FECHA,N.FOLIO,N.SERIE,N.NOMBRE,N.RFC,N.CORREO,N.TotalGravadoPercepciones,"
        "N.TOTALEXENTOPERCEPCIONES,N.TOTALSUELDOS,N.TOTALSEPARACIONINDEM,N.TOTALJUBILACIONRET,"
        "N.TOTALIMPRETENIDOS,N.TOTALOTRASDEDUCCIONES,N.TOTALOTROSPAGOS,COALESCE(D.UUID,'') AS UUID "
        "FROM NOMINAS N LEFT JOIN DATOSELECTRONICA D ON N.FOLIO=D.FOLIO AND N.SERIE=D.SERIE ");
    QStringList condiciones;
    if (f.conFechas) {
        // Stored as ISO text with the time: from the first day's start to before the day after
        // the last, so the last day is whole.
        condiciones << QStringLiteral("N.FECHA>=?") << QStringLiteral("N.FECHA<?");
        q.valores.emplace_back(f.desde.toString(Qt::ISODate));
        // The upper bound is the day after `hasta`, compared with `<`. A receipt whose stored text
        // carries a time late on the last day still sorts below the next day's date.
        q.valores.emplace_back(f.hasta.addDays(1).toString(Qt::ISODate));
    }
    // Only the exact word means every worker; anything else is an RFC.
    if (f.rfc != QStringLiteral("Todos")) {
        condiciones << QStringLiteral("N.RFC=?");
        q.valores.emplace_back(f.rfc.trimmed());
    }
    // The FROM clause ends with a space, so WHERE and ORDER BY can be appended directly. WHERE is
    // added only when there is a condition.
    if (!condiciones.isEmpty())
        q.texto += QStringLiteral("WHERE ") + condiciones.join(QStringLiteral(" AND ")) + u' ';
    q.texto += QStringLiteral("ORDER BY N.FOLIO ASC");
    return q;
}

std::optional<TablaReporte> ArmaTablaReporte(platform::db::Connection& db,
                                             const ConsultaReporte& consulta,
                                             const ArreglosReporte& a, QString* error) {
    // A local sink lets the code below write the message without checking for null.
    QString ignorado;
    if (!error) error = &ignorado;
    TablaReporte t;
    for (const auto& g : a.ArregloRepDatosGenerales) t.columnas << g.clave;
    const std::vector<Grupo> grupos = {
        {&a.ArregloRepPercepciones, QStringLiteral("P"), &cfdi::SumaPercepcionesClave},
        {&a.ArregloRepDeducciones, QStringLiteral("D"), &cfdi::SumaDeduccionesClave},
        {&a.ArregloRepIncapacidades, QStringLiteral("I"), &cfdi::SumaIncapacidadesTipo},
        {&a.ArregloRepOtrosPagos, QStringLiteral("O"), &cfdi::SumaOtrosPagosTipo},
    };
    // The receipt's own figures are read only when a column shows one.
    bool conFiguras = false;
    for (const auto& g : grupos) conFiguras = conFiguras || !g.claves->empty();
    for (const auto& g : a.ArregloRepDatosGenerales)
        conFiguras = conFiguras || totalEscrito(cfdi::nomina12::Nomina{}, g.clave).has_value();
    for (const auto& g : grupos)
        for (const auto& k : *g.claves) t.columnas << g.prefijo + k.clave;

    auto c = db.query(consulta.texto, consulta.valores);
    if (!c.ok()) {
        *error = c.error();
        return std::nullopt;
    }
    // For every receipt, `figuras` is read once and shared by all of that row's cells.
    while (c.next()) {
        const long long folio = c.integer("FOLIO");
        const QString serie = c.text("SERIE");
        std::optional<cfdi::TotalesRecibo> figuras;
        if (conFiguras) {
            // Every figure is the document's: its lines rounded as written, its totals their sums.
            figuras = cfdi::LeeTotalesRecibo(db, serie, folio, error);
            // One unreadable receipt abandons the whole table.
            if (!figuras) return std::nullopt;
        }
        std::vector<Cell> fila;
        fila.reserve(static_cast<size_t>(t.columnas.size()));
        for (const auto& g : a.ArregloRepDatosGenerales) {
            // Total columns take the document's stated value. Other columns, or every column when
            // no figures were read, come from the query row.
            const auto total = figuras ? totalEscrito(figuras->nomina, g.clave) : std::nullopt;
            if (!total)
                fila.push_back(celdaGeneral(c, g.clave));
            else
                fila.push_back(*total ? numero(cfdi::ValorEscrito(*total)) : Cell{});
        }
        // Whenever a group has keys, `conFiguras` was true, so `figuras` is set before this body
        // dereferences it.
        for (const auto& g : grupos)
            for (const auto& k : *g.claves) {
                const auto suma = g.suma(figuras->nomina, k.clave);
                fila.push_back(suma ? numero(*suma) : Cell{});
            }
        t.filas.push_back(std::move(fila));
    }
    return t;
}

bool EscribeLibroReporte(const TablaReporte& t, const QString& empresa, const QString& ruta,
                         QString* error) {
    // Unlike `ArmaTablaReporte`, this writes through `error` without a check, so callers pass a
    // non-null pointer.
    platform::workbook::Writer libro;
    if (!libro.addSheet(QStringLiteral("Hoja1"))) {
        *error = QStringLiteral("No se pudo crear la hoja del libro");
        return false;
    }
    platform::workbook::Style titulo;
    titulo.bold = true;
    titulo.size = 9;
    titulo.color = 0;
    platform::workbook::Style encabezado = titulo;
    encabezado.color = 0xFF0000;
    encabezado.centreAcross = true;
    platform::workbook::Style dato;
    dato.size = 8;
    // Zero-based rows 0 and 2 are A1 and A3.
    bool ok = libro.write(0, 0, Cell::ofText(empresa), titulo) &&
              libro.write(2, 0, Cell::ofText(QStringLiteral("REPORTE DE NOMINAS")), titulo);
    // The sheet is filled one column at a time: the header at zero-based row 6, then one row per
    // receipt. Each row holds one cell per column, so `[col]` stays in range. The first failed
    // write stops everything.
    for (int col = 0; ok && col < t.columnas.size(); ++col) {
        ok = libro.write(6, col, Cell::ofText(t.columnas[col]), encabezado);
        for (size_t r = 0; ok && r < t.filas.size(); ++r) {
            const Cell& v = t.filas[r][static_cast<size_t>(col)];
            // Empty cells are skipped, leaving the sheet blank there.
            if (!v.isEmpty()) ok = libro.write(7 + static_cast<int>(r), col, v, dato);
        }
    }
    // Any failed write is reported as the report not fitting in a sheet.
    if (!ok) {
        *error = QStringLiteral("El reporte no cabe en una hoja del libro");
        return false;
    }
    // Written for the office: in a folder its group shares, the group opens it too.
    return libro.save(ruta, error, true);
}

ResultadoExportacion ExportaReporteExcel(platform::db::Connection& db, const QString& ruta,
                                         const ConsultaReporte& consulta,
                                         const ArreglosReporte& arreglos, const QString& empresa) {
    QString error;
    const auto tabla = ArmaTablaReporte(db, consulta, arreglos, &error);
    // A query or figure failure shows the database's message and writes no file.
    if (!tabla) {
        platform::prompt().message(error, kTitulo, platform::Icon::Critical);
        return ResultadoExportacion::Error;
    }
    // With no receipts, only the notice is shown, and the file at `ruta` is left untouched.
    if (tabla->filas.empty()) {
        platform::prompt().message(QStringLiteral("No existen registros en el Catalogo..."),
                                   kTitulo);
        return ResultadoExportacion::SinRegistros;
    }
    // The workbook is attempted only when the table has rows.
    if (!EscribeLibroReporte(*tabla, empresa, ruta, &error)) {
        platform::prompt().message(error, kTitulo, platform::Icon::Critical);
        return ResultadoExportacion::Error;
    }
    platform::prompt().message(QStringLiteral("Reporte Exportado..."), kTitulo,
                               platform::Icon::Information);
    return ResultadoExportacion::Exportado;
}

}  // namespace reports
