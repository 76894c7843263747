// The shared parts of the payroll sheet loads.
#include "import/CargaHoja.h"

#include <algorithm>

#include "platform/Prompt.h"
#include "satcatalogs/CatalogoExcel.h"

namespace import::carga {

// Shared machinery of the sheet loads. Lector maps the load's column list to sheet columns once
// per load, and each row's cells to their columns once per row, so every reading is an index
// lookup. Its readings wrap the celdas readers and turn a nullopt into a Falla that names the
// sheet, row and column. Insercion classifies each column of the staging table by its declared
// type once. For each row it binds every value straight (whole numbers), through rapido's
// plain-text check, or through valorDeColumna, queues the values in lote_, and flushes every 256
// rows and on termina. Lector::fila must come before that row's readings, and termina must come
// before the commit.
Lector::Lector(const platform::workbook::Sheet& hoja, const QStringList& columnas)
    : hoja_(hoja), columnas_(columnas), porColumna_(hoja.header.size(), nullptr) {
    indices_.reserve(static_cast<size_t>(columnas.size()));
    // A negative index marks a listed header the sheet lacks; it fails only when that column is
    // read.
    for (const QString& c : columnas) indices_.push_back(hoja.column(c));
}

void Lector::fila(const platform::workbook::Row& fila) {
    fila_ = &fila;
    // Cleared so that a cell the new row lacks reads as empty rather than as the previous row's
    // cell.
    std::fill(porColumna_.begin(), porColumna_.end(), nullptr);
    // A column given twice keeps its first cell, as the sheet's own look-up finds it.
    for (const auto& [columna, celda] : fila.cells)
        if (columna >= 0 && static_cast<size_t>(columna) < porColumna_.size() &&
            !porColumna_[static_cast<size_t>(columna)])
            porColumna_[static_cast<size_t>(columna)] = &celda;
}

const celdas::Cell& Lector::celda(int p) const {
    // The one empty cell returned for every column the row holds nothing in.
    static const celdas::Cell vacia;
    const int i = indices_[static_cast<size_t>(p)];
    // falla is noreturn, so a negative index is never used below.
    if (i < 0) falla(columnas_[p], QStringLiteral("la hoja no tiene esa columna."));
    const celdas::Cell* c = porColumna_[static_cast<size_t>(i)];
    return c ? *c : vacia;
}

QString Lector::donde(const QString& columna) const {
    return QStringLiteral("Hoja %1, renglón %2, columna %3")
        .arg(hoja_.name)
        .arg(numeroFila())
        .arg(columna);
}

// Gives a detail such as "Hoja Exporta2, renglón 7, columna P001G: " followed by the reason.
void Lector::falla(const QString& columna, const QString& razon) const {
    throw Falla{donde(columna) + QStringLiteral(": ") + razon};
}

// Each reading below passes the celdas reason into falla, so the message names both the cell and
// the cause.
QVariant Lector::crudo(int p) const {
    QString razon;
    auto v = celdas::crudo(celda(p), &razon);
    if (!v) falla(columnas_[p], razon);
    return *v;
}

QString Lector::texto(int p) const {
    QString razon;
    auto v = celdas::texto(celda(p), &razon);
    if (!v) falla(columnas_[p], razon);
    return *v;
}

QString Lector::limpio(int p) const {
    QString razon;
    auto v = celdas::limpio(celda(p), &razon);
    if (!v) falla(columnas_[p], razon);
    return *v;
}

QDate Lector::fecha(int p) const {
    QString razon;
    auto v = celdas::fecha(celda(p), &razon);
    if (!v) falla(columnas_[p], razon);
    return *v;
}

platform::Decimal Lector::importe(int p) const {
    QString razon;
    auto v = celdas::importe(celda(p), &razon);
    if (!v) falla(columnas_[p], razon);
    return *v;
}

namespace {

// Rows per bulk insert; lote_ holds kLote times the column count of parameters before a flush.
constexpr int kLote = 256;

// Whether `t` is a plain number with at most six decimals: `largo` is then the length of its
// start that Decimal::toString would write for it ("-12.50" gives 5, for "-12.5"), `digitos` its
// whole digits (none for 0), `entero` whether no decimals are left. False for anything else
// (blanks, grouping, signs, leading zeros), which the full check reads.
bool textoCanonico(const QString& t, qsizetype* largo, int* digitos, bool* entero) {
    // Tracing "-12.50": the whole digits are "12", the trailing zero is dropped, so largo is 5,
    // digitos is 2 and entero is false.
    const qsizetype n = t.size();
    const QChar* c = t.constData();
    qsizetype i = 0;
    const bool negativo = n > 0 && c[0] == u'-';
    if (negativo) ++i;
    const qsizetype inicio = i;
    while (i < n && c[i] >= u'0' && c[i] <= u'9') ++i;
    const qsizetype enteros = i - inicio;
    // Up to 18 whole digits always fit in a long long, so the later toLongLong cannot overflow.
    // "007" is refused, while "0" is accepted.
    if (enteros == 0 || enteros > 18 || (enteros > 1 && c[inicio] == u'0')) return false;
    qsizetype fin = i;  // the end of the canonical text
    bool cero = enteros == 1 && c[inicio] == u'0';
    if (i < n) {
        if (c[i] != u'.') return false;
        const qsizetype punto = i++;
        const qsizetype decimales = i;
        while (i < n && c[i] >= u'0' && c[i] <= u'9') ++i;
        if (i != n || i == decimales || i - decimales > 6) return false;
        fin = i;
        while (fin > decimales && c[fin - 1] == u'0') --fin;
        if (fin == decimales)
            fin = punto;
        else
            cero = false;
    }
    // "-0.00" reaches here with cero true and is left to the full check.
    if (negativo && cero) return false;  // "-0" is written "0"
    *largo = fin;
    *digitos = cero || (enteros == 1 && c[inicio] == u'0') ? 0 : static_cast<int>(enteros);
    *entero = fin <= inicio + enteros;
    return true;
}

}  // namespace

Insercion::Insercion(platform::db::Connection& db, const QString& tabla,
                     const QStringList& columnas)
    : db_(db), tabla_(tabla), columnas_(columnas) {
    // Table columns are matched case-blind; a listed name the table lacks throws before any row is
    // read.
    const auto todas = db.columns(tabla);
    for (const QString& c : columnas) {
        auto it = std::find_if(todas.begin(), todas.end(), [&](const auto& i) {
            return i.name.compare(c, Qt::CaseInsensitive) == 0;
        });
        if (it == todas.end())
            throw Falla{QStringLiteral("La tabla %1 no tiene la columna %2.").arg(tabla, c)};
        Columna col;
        col.info = *it;
        // The classes the shared check tells apart, in its order.
        const QString tipo = it->dataType.toLower();
        // Types outside these lists, such as float or a date type, stay Otra and always take the
        // full check.
        if (tipo.contains(QLatin1String("char")) || tipo == QLatin1String("text") ||
            tipo == QLatin1String("ntext"))
            col.clase = Clase::Texto;
        else if (tipo == QLatin1String("int") || tipo == QLatin1String("bigint") ||
                 tipo == QLatin1String("smallint") || tipo == QLatin1String("tinyint") ||
                 tipo == QLatin1String("bit") || tipo == QLatin1String("integer"))
            col.clase = Clase::Entero;
        else if (tipo == QLatin1String("money") || tipo == QLatin1String("decimal"))
            col.clase = Clase::Decimal;
        // bigint, smallint and the other whole types are not included, so for them an int value
        // goes to the full check.
        col.numerica = tipo == QLatin1String("int") || tipo == QLatin1String("money") ||
                       tipo == QLatin1String("decimal");
        info_.push_back(std::move(col));
    }
    lote_.reserve(info_.size() * kLote);
}

bool Insercion::rapido(const Columna& c, const QVariant& v) {
    // Only text values qualify; numbers and other types fall through to the caller's other paths.
    if (v.typeId() != QMetaType::QString) return false;
    const QString& t = *static_cast<const QString*>(v.constData());
    if (c.clase == Clase::Texto) {
        // A width of 0 or less is not checked here; a text longer than the width goes to the full
        // check.
        if (c.info.charLength > 0 && t.size() > c.info.charLength) return false;
        // An empty text is stored empty, not as NULL.
        lote_.emplace_back(t.isNull() ? QStringLiteral("") : t);
        return true;
    }
    if (c.clase == Clase::Otra) return false;
    qsizetype largo = 0;
    int digitos = 0;
    bool entero = false;
    if (!textoCanonico(t, &largo, &digitos, &entero)) return false;
    // An integer column takes only texts without decimals, so "12.00" is bound as 12 while "12.5"
    // falls through.
    if (c.clase == Clase::Entero) {
        if (!entero) return false;
        lote_.emplace_back(QStringView(t).left(largo).toLongLong());
        return true;
    }
    // For decimal(10,2), 8 whole digits are allowed, so "123456789.5" goes to the full check.
    if (c.info.precision > 0 && digitos > c.info.precision - c.info.scale) return false;
    // More places than the column keeps: rounded by the shared check.
    const qsizetype punto = t.indexOf(QLatin1Char('.'));
    // With scale 2, "1.235" has 3 places, so it is left to the full check to round.
    if (punto >= 0 && punto < largo && largo - punto - 1 > c.info.scale) return false;
    lote_.emplace_back(largo == t.size() ? t : t.left(largo));
    return true;
}

void Insercion::inserta(const std::vector<const QVariant*>& valores, const Lector& lector,
                        const QStringList& nombres) {
    for (size_t i = 0; i < info_.size(); ++i) {
        const Columna& c = info_[i];
        const QVariant& v = *valores[i];
        // A whole number the load put in (a default 0 or 1, a folio, a count) fits any numeric
        // column: bound as it is.
        const int tipo = v.typeId();
        if (tipo == QMetaType::Int && c.numerica) {
            lote_.emplace_back(static_cast<long long>(*static_cast<const int*>(v.constData())));
            continue;
        }
        if (tipo == QMetaType::LongLong && c.numerica) {
            lote_.emplace_back(*static_cast<const qlonglong*>(v.constData()));
            continue;
        }
        if (rapido(c, v)) continue;
        QString razon;
        // An empty text is stored empty, not as NULL.
        const bool vacio = v.typeId() == QMetaType::QString && v.toString().isNull();
        auto p = satcatalogs::pasos::valorDeColumna(
            c.info, vacio ? QVariant(QStringLiteral("")) : v, &razon);
        if (!p) {
            // Removes this row's partial parameters so that lote_ holds only whole rows, filas_
            // times the column count, before falla throws.
            lote_.erase(
                lote_.begin() + static_cast<long>(static_cast<size_t>(filas_) * info_.size()),
                lote_.end());
            lector.falla(nombres[static_cast<qsizetype>(i)], razon);
        }
        lote_.push_back(std::move(*p));
    }
    // primera_ and ultima_ are workbook row numbers, used only in termina's error message.
    if (filas_++ == 0) primera_ = lector.numeroFila();
    ultima_ = lector.numeroFila();
    // A full batch is flushed here, so lote_ never holds more than kLote rows.
    if (filas_ == kLote) termina();
}

void Insercion::termina() {
    // A call with nothing queued does nothing, so calling it again is harmless.
    if (filas_ == 0) return;
    if (!db_.insertRows(tabla_, columnas_, lote_))
        throw Falla{
            QStringLiteral("Renglones %1 a %2 del libro: la tabla %3 no admitió un renglón: %4")
                .arg(primera_)
                .arg(ultima_)
                .arg(tabla_, db_.lastError())};
    // The queue is cleared only after a write succeeds.
    lote_.clear();
    filas_ = 0;
}

int columnaBandera(const platform::workbook::Sheet& hoja) {
    const int bandera = hoja.column(QStringLiteral("BANDERA"));
    if (bandera < 0)
        throw Falla{QStringLiteral("Hoja %1: la hoja no tiene la columna BANDERA.").arg(hoja.name)};
    return bandera;
}

void muestraFalla(const QString& detalle) {
    platform::prompt().message(kErrorCarga + QLatin1Char('\n') + detalle, kTituloError,
                               platform::Icon::Information, platform::Buttons::Ok);
}

void muestraLibroIlegible(const QString& detalle) {
    platform::prompt().message(
        QStringLiteral("No se pudo leer el libro de nómina; no se importó nada.\n") + detalle,
        QStringLiteral("Importación de Datos"), platform::Icon::Critical, platform::Buttons::Ok);
}

}  // namespace import::carga
