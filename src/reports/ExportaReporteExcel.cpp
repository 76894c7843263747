// The payroll report's table and workbook.
#include "reports/ExportaReporteExcel.h"

#include <map>

#include "platform/Decimal.h"
#include "platform/Prompt.h"

namespace reports {

namespace {

using platform::workbook::Cell;

const QString kTitulo = QStringLiteral("VELSARIO");

// General-data columns written as numbers; the rest are text.
bool esNumerica(const QString& columna) {
    return columna.compare(QStringLiteral("FOLIO"), Qt::CaseInsensitive) == 0 ||
           columna.startsWith(QStringLiteral("TOTAL"), Qt::CaseInsensitive);
}

Cell numero(const platform::Decimal& d) { return Cell::ofNumber(d.toString().toDouble()); }

Cell celdaGeneral(const platform::db::Cursor& c, const QString& columna) {
    const int i = c.indexOf(columna);
    if (i < 0 || c.value(i).isNull()) return {};
    if (esNumerica(columna)) return numero(c.decimal(columna));
    if (columna.compare(QStringLiteral("FECHA"), Qt::CaseInsensitive) == 0) {
        const QDateTime f = c.dateTime(columna);
        if (f.isValid()) return Cell::ofText(f.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    }
    const QString t = c.text(i).trimmed();
    return t.isEmpty() ? Cell{} : Cell::ofText(t);
}

// A group of detail keys: where its rows live and how a row's amount is read.
struct Grupo {
    const std::vector<ColumnaReporte>* claves;
    QString prefijo;
    QString sql;          // bound folio and series; returns the key and the amount's parts
    int partes;           // amount columns added together, NULL counting 0
};

// Sums the detail amounts of one receipt per chosen key; keys compare as trimmed text.
bool sumaDetalle(platform::db::Connection& db, const Grupo& g, long long folio, const QString& serie,
                 std::map<QString, platform::Decimal>& sumas, QString* error) {
    auto c = db.query(g.sql, {folio, serie});
    if (!c.ok()) {
        *error = c.error();
        return false;
    }
    while (c.next()) {
        const QString clave = c.text(0).trimmed();
        bool elegida = false;
        for (const auto& k : *g.claves)
            if (k.clave == clave) elegida = true;
        if (!elegida) continue;
        platform::Decimal importe;
        for (int p = 1; p <= g.partes; ++p)
            if (!c.value(p).isNull()) importe += platform::Decimal::fromText(c.value(p).toString().trimmed());
        sumas[clave] += importe;
    }
    return true;
}

}  // namespace

ConsultaReporte ConsultaRecibos(const FiltroReporte& f) {
    ConsultaReporte q;
    q.texto = QStringLiteral(
        "SELECT N.CANCELADA,N.FECHA,N.FOLIO,N.SERIE,N.NOMBRE,N.RFC,N.CORREO,N.TotalGravadoPercepciones,"
        "N.TOTALEXENTOPERCEPCIONES,N.TOTALSUELDOS,N.TOTALSEPARACIONINDEM,N.TOTALJUBILACIONRET,"
        "N.TOTALIMPRETENIDOS,N.TOTALOTRASDEDUCCIONES,N.TOTALOTROSPAGOS,COALESCE(D.UUID,'') AS UUID "
        "FROM NOMINAS N LEFT JOIN DATOSELECTRONICA D ON N.FOLIO=D.FOLIO AND N.SERIE=D.SERIE ");
    QStringList condiciones;
    if (f.conFechas) {
        // Stored as ISO text with the time: from the first day's start to before the day after
        // the last, so the last day is whole.
        condiciones << QStringLiteral("N.FECHA>=?") << QStringLiteral("N.FECHA<?");
        q.valores.emplace_back(f.desde.toString(Qt::ISODate));
        q.valores.emplace_back(f.hasta.addDays(1).toString(Qt::ISODate));
    }
    // Only the exact word means every worker; anything else is an RFC.
    if (f.rfc != QStringLiteral("Todos")) {
        condiciones << QStringLiteral("N.RFC=?");
        q.valores.emplace_back(f.rfc.trimmed());
    }
    if (!condiciones.isEmpty()) q.texto += QStringLiteral("WHERE ") + condiciones.join(QStringLiteral(" AND ")) + u' ';
    q.texto += QStringLiteral("ORDER BY N.FOLIO ASC");
    return q;
}

std::optional<TablaReporte> ArmaTablaReporte(platform::db::Connection& db, const ConsultaReporte& consulta,
                                             const ArreglosReporte& a, QString* error) {
    QString ignorado;
    if (!error) error = &ignorado;
    TablaReporte t;
    for (const auto& g : a.ArregloRepDatosGenerales) t.columnas << g.clave;
    const std::vector<Grupo> grupos = {
        {&a.ArregloRepPercepciones, QStringLiteral("P"),
         QStringLiteral("SELECT CLAVE, IMPORTEGRAVADO, IMPORTEEXENTO FROM DETNOMINAPERCEPCIONES WHERE FOLIO=? AND SERIE=?"), 2},
        {&a.ArregloRepDeducciones, QStringLiteral("D"),
         QStringLiteral("SELECT CLAVE, IMPORTEGRAVADO, IMPORTEEXENTO FROM DETNOMINADEDUCCIONES WHERE FOLIO=? AND SERIE=?"), 2},
        {&a.ArregloRepIncapacidades, QStringLiteral("I"),
         QStringLiteral("SELECT TIPOINCAPACIDAD, DESCUENTO FROM DETNOMINAINCAPACIDAD WHERE FOLIO=? AND SERIE=?"), 1},
        {&a.ArregloRepOtrosPagos, QStringLiteral("O"),
         QStringLiteral("SELECT TIPOOTROPAGO, IMPORTE FROM DETNOMINAPERCEPCIONESOTROSPAGOS WHERE FOLIO=? AND SERIE=?"), 1},
    };
    for (const auto& g : grupos)
        for (const auto& k : *g.claves) t.columnas << g.prefijo + k.clave;

    auto c = db.query(consulta.texto, consulta.valores);
    if (!c.ok()) {
        *error = c.error();
        return std::nullopt;
    }
    while (c.next()) {
        const long long folio = c.integer("FOLIO");
        const QString serie = c.text("SERIE");
        std::vector<Cell> fila;
        fila.reserve(static_cast<size_t>(t.columnas.size()));
        for (const auto& g : a.ArregloRepDatosGenerales) fila.push_back(celdaGeneral(c, g.clave));
        for (const auto& g : grupos) {
            // A group with no chosen key asks nothing.
            if (g.claves->empty()) continue;
            std::map<QString, platform::Decimal> sumas;
            if (!sumaDetalle(db, g, folio, serie, sumas, error)) return std::nullopt;
            for (const auto& k : *g.claves) {
                const auto it = sumas.find(k.clave);
                fila.push_back(it == sumas.end() ? Cell{} : numero(it->second));
            }
        }
        t.filas.push_back(std::move(fila));
    }
    return t;
}

bool EscribeLibroReporte(const TablaReporte& t, const QString& empresa, const QString& ruta, QString* error) {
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
    bool ok = libro.write(0, 0, Cell::ofText(empresa), titulo) &&
              libro.write(2, 0, Cell::ofText(QStringLiteral("REPORTE DE NOMINAS")), titulo);
    for (int col = 0; ok && col < t.columnas.size(); ++col) {
        ok = libro.write(6, col, Cell::ofText(t.columnas[col]), encabezado);
        for (size_t r = 0; ok && r < t.filas.size(); ++r) {
            const Cell& v = t.filas[r][static_cast<size_t>(col)];
            if (!v.isEmpty()) ok = libro.write(7 + static_cast<int>(r), col, v, dato);
        }
    }
    if (!ok) {
        *error = QStringLiteral("El reporte no cabe en una hoja del libro");
        return false;
    }
    return libro.save(ruta, error);
}

ResultadoExportacion ExportaReporteExcel(platform::db::Connection& db, const QString& ruta,
                                         const ConsultaReporte& consulta, const ArreglosReporte& arreglos,
                                         const QString& empresa) {
    QString error;
    const auto tabla = ArmaTablaReporte(db, consulta, arreglos, &error);
    if (!tabla) {
        platform::prompt().message(error, kTitulo, platform::Icon::Critical);
        return ResultadoExportacion::Error;
    }
    if (tabla->filas.empty()) {
        platform::prompt().message(QStringLiteral("No existen registros en el Catalogo..."), kTitulo);
        return ResultadoExportacion::SinRegistros;
    }
    if (!EscribeLibroReporte(*tabla, empresa, ruta, &error)) {
        platform::prompt().message(error, kTitulo, platform::Icon::Critical);
        return ResultadoExportacion::Error;
    }
    platform::prompt().message(QStringLiteral("Reporte Exportado..."), kTitulo, platform::Icon::Information);
    return ResultadoExportacion::Exportado;
}

}  // namespace reports
