// Cell reading of the payroll import.
#include "import/CeldasImportacion.h"

#include <cmath>

#include "import/AntiguedadImportada.h"
#include "shell/ModEstandarTexto.h"

namespace import::celdas {

namespace {

bool legible(const Cell& c, QString* razon) {
    if (c.type == Cell::Type::Unreadable) {
        *razon = c.text + QLatin1Char('.');
        return false;
    }
    if (c.type == Cell::Type::Number && !(std::fabs(c.number) < 1e15)) {
        *razon = QStringLiteral("el número %1 tiene más de 15 cifras y el libro no guardó las demás; "
                                "escríbalo como texto.")
                     .arg(c.toText());
        return false;
    }
    return true;
}

QString textoNumero(double d) {
    if (d == std::trunc(d)) return QString::number(static_cast<long long>(d));
    return platform::workbook::numberText(d);
}

}  // namespace

std::optional<QVariant> crudo(const Cell& c, QString* razon) {
    if (!legible(c, razon)) return std::nullopt;
    if (c.type == Cell::Type::Number) return QVariant(c.number);
    return QVariant(c.toText());
}

std::optional<QString> texto(const Cell& c, QString* razon) {
    if (!legible(c, razon)) return std::nullopt;
    if (c.type == Cell::Type::Number) return textoNumero(c.number);
    return c.toText();
}

std::optional<QString> limpio(const Cell& c, QString* razon) {
    auto t = texto(c, razon);
    if (!t) return std::nullopt;
    return ModEstandar::LimpiaCadena(*t);
}

std::optional<QDate> fecha(const Cell& c, QString* razon) {
    if (!legible(c, razon)) return std::nullopt;
    if (c.type == Cell::Type::Date) {
        if (c.date.isValid()) return c.date;
        *razon = QStringLiteral("la fecha no existe en el calendario.");
        return std::nullopt;
    }
    if (c.type == Cell::Type::Text) {
        if (auto d = LeeFechaImportada(ModEstandar::LimpiaCadena(c.text))) return d;
    }
    *razon = QStringLiteral("\"%1\" no es una fecha (dd/mm/aaaa o aaaa-mm-dd).").arg(c.toText());
    return std::nullopt;
}

std::optional<platform::Decimal> importe(const Cell& c, QString* razon) {
    if (!legible(c, razon)) return std::nullopt;
    if (c.type == Cell::Type::Number) {
        // Whole amounts, most of a payroll, skip the text round trip.
        if (c.number == std::trunc(c.number) && std::fabs(c.number) < 1e15)
            return platform::Decimal(static_cast<long long>(c.number));
        if (auto d = platform::Decimal::parse(textoNumero(c.number))) return d;
    } else if (c.type == Cell::Type::Text) {
        if (auto d = platform::Decimal::parse(c.text.trimmed())) return d;
    }
    *razon = QStringLiteral("\"%1\" no es un importe.").arg(c.toText());
    return std::nullopt;
}

bool banderaUno(const Cell& c) {
    if (c.type == Cell::Type::Number) return c.number == 1.0;
    if (c.type == Cell::Type::Text) {
        const auto d = platform::Decimal::parse(c.text.trimmed());
        return d && *d == platform::Decimal(1);
    }
    return false;
}

}  // namespace import::celdas
