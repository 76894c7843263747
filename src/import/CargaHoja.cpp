// The shared parts of the payroll sheet loads.
#include "import/CargaHoja.h"

#include "platform/Prompt.h"
#include "satcatalogs/CatalogoExcel.h"

namespace import::carga {

Lector::Lector(const platform::workbook::Sheet& hoja, const QStringList& columnas) : hoja_(hoja) {
    for (const QString& c : columnas) indices_.insert(c, hoja.column(c));
}

const celdas::Cell& Lector::celda(const QString& columna) const {
    const int i = indices_.value(columna, -1);
    if (i < 0) falla(columna, QStringLiteral("la hoja no tiene esa columna."));
    return hoja_.cell(*fila_, i);
}

QString Lector::donde(const QString& columna) const {
    return QStringLiteral("Hoja %1, renglón %2, columna %3").arg(hoja_.name).arg(numeroFila()).arg(columna);
}

void Lector::falla(const QString& columna, const QString& razon) const {
    throw Falla{donde(columna) + QStringLiteral(": ") + razon};
}

QVariant Lector::crudo(const QString& columna) const {
    QString razon;
    auto v = celdas::crudo(celda(columna), &razon);
    if (!v) falla(columna, razon);
    return *v;
}

QString Lector::texto(const QString& columna) const {
    QString razon;
    auto v = celdas::texto(celda(columna), &razon);
    if (!v) falla(columna, razon);
    return *v;
}

QString Lector::limpio(const QString& columna) const {
    QString razon;
    auto v = celdas::limpio(celda(columna), &razon);
    if (!v) falla(columna, razon);
    return *v;
}

QDate Lector::fecha(const QString& columna) const {
    QString razon;
    auto v = celdas::fecha(celda(columna), &razon);
    if (!v) falla(columna, razon);
    return *v;
}

platform::Decimal Lector::importe(const QString& columna) const {
    QString razon;
    auto v = celdas::importe(celda(columna), &razon);
    if (!v) falla(columna, razon);
    return *v;
}

namespace {
constexpr int kLote = 256;
}

Insercion::Insercion(platform::db::Connection& db, const QString& tabla, const QStringList& columnas)
    : db_(db), tabla_(tabla), columnas_(columnas) {
    const auto todas = db.columns(tabla);
    for (const QString& c : columnas) {
        auto it = std::find_if(todas.begin(), todas.end(),
                               [&](const auto& i) { return i.name.compare(c, Qt::CaseInsensitive) == 0; });
        if (it == todas.end()) throw Falla{QStringLiteral("La tabla %1 no tiene la columna %2.").arg(tabla, c)};
        info_.push_back(*it);
        const QString tipo = it->dataType.toLower();
        numerica_.push_back(tipo == QLatin1String("int") || tipo == QLatin1String("money") ||
                            tipo == QLatin1String("decimal"));
    }
    lote_.reserve(info_.size() * kLote);
}

void Insercion::inserta(const std::vector<QVariant>& valores, const Lector& lector, const QStringList& nombres) {
    for (size_t i = 0; i < info_.size(); ++i) {
        QString razon;
        const QVariant& v = valores[i];
        // A whole number the load put in (a default 0 or 1, a folio, a count) fits any numeric
        // column: bound as it is.
        if ((v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) && numerica_[i]) {
            lote_.emplace_back(v.toLongLong());
            continue;
        }
        // An empty text is stored empty, not as NULL.
        const bool vacio = v.typeId() == QMetaType::QString && v.toString().isNull();
        auto p = satcatalogs::pasos::valorDeColumna(info_[i], vacio ? QVariant(QStringLiteral("")) : v, &razon);
        if (!p) {
            lote_.erase(lote_.begin() + static_cast<long>(static_cast<size_t>(filas_) * info_.size()), lote_.end());
            lector.falla(nombres[static_cast<qsizetype>(i)], razon);
        }
        lote_.push_back(std::move(*p));
    }
    if (filas_++ == 0) primera_ = lector.numeroFila();
    ultima_ = lector.numeroFila();
    if (filas_ == kLote) termina();
}

void Insercion::termina() {
    if (filas_ == 0) return;
    if (!db_.insertRows(tabla_, columnas_, lote_))
        throw Falla{QStringLiteral("Renglones %1 a %2 del libro: la tabla %3 no admitió un renglón: %4")
                        .arg(primera_)
                        .arg(ultima_)
                        .arg(tabla_, db_.lastError())};
    lote_.clear();
    filas_ = 0;
}

std::vector<const platform::workbook::Row*> filasMarcadas(const platform::workbook::Sheet& hoja) {
    const int bandera = hoja.column(QStringLiteral("BANDERA"));
    if (bandera < 0)
        throw Falla{QStringLiteral("Hoja %1: la hoja no tiene la columna BANDERA.").arg(hoja.name)};
    std::vector<const platform::workbook::Row*> filas;
    for (const auto& r : hoja.rows)
        if (celdas::banderaUno(hoja.cell(r, bandera))) filas.push_back(&r);
    return filas;
}

void muestraFalla(const QString& detalle) {
    platform::prompt().message(kErrorCarga + QLatin1Char('\n') + detalle, kTituloError,
                               platform::Icon::Information, platform::Buttons::Ok);
}

}  // namespace import::carga
