// Cell reading of the payroll import.
#include "import/CeldasImportacion.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "import/AntiguedadImportada.h"
#include "shell/ModEstandarTexto.h"

namespace import::celdas {

namespace {

// Turns workbook cells into the values the payroll import stores. legible refuses an unreadable
// cell and a number whose magnitude is not below 1e15; crudo, texto, fecha and importe call it
// first, and limpio does so through texto. Whole numbers become integers or integer text, while a
// fractional double goes through decimalDeNumero, which keeps its 15 significant digits in
// millionths. yaLimpio lets limpio skip LimpiaCadena when the text would come back unchanged.
// banderaUno skips legible and just compares against 1.
bool legible(const Cell& c, QString* razon) {
    if (c.type == Cell::Type::Unreadable) {
        *razon = c.text + QLatin1Char('.');
        return false;
    }
    // Written as a negated comparison so that NaN and infinity are refused as well.
    if (c.type == Cell::Type::Number && !(std::fabs(c.number) < 1e15)) {
        *razon = QStringLiteral(
                     "el número %1 tiene más de 15 cifras y el libro no guardó las demás; "
                     "escríbalo como texto.")
                     .arg(c.toText());
        return false;
    }
    return true;
}

QString textoNumero(double d) {
    // A whole double prints as an integer, so 1500.0 gives "1500".
    if (d == std::trunc(d)) return QString::number(static_cast<long long>(d));
    return platform::workbook::numberText(d);
}

// The amount Decimal::parse reads from the text of `d` (not whole, below 10^15): its 15
// significant digits, the sixth decimal rounded half away from zero on the seventh, taken
// straight from the digits.
std::optional<platform::Decimal> decimalDeNumero(double d) {
    char buf[32];
    // 14 digits after the point give 15 significant digits, so 1234.5 becomes
    // "1.23450000000000e+03".
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 14);
    // When to_chars fails, the value is parsed from its text instead.
    if (ec != std::errc()) return platform::Decimal::parse(textoNumero(d));
    const char* p = buf;
    const bool negativo = *p == '-';
    if (negativo) ++p;
    uint64_t digitos = 0;  // d.dddddddddddddd as 15 digits
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digitos = digitos * 10 + static_cast<uint64_t>(*p - '0');
    int exponente = 0;
    bool menos = false;
    if (p < end) ++p;
    if (p < end && (*p == '-' || *p == '+')) menos = *p++ == '-';
    for (; p < end; ++p) exponente = exponente * 10 + (*p - '0');
    if (menos) exponente = -exponente;
    // The value is digitos * 10^(exponente - 14); in millionths, digitos * 10^(exponente - 8).
    __int128 crudo = 0;
    // For 1234.5, the exponent is 3 and corrimiento is -5. The divisor is then 100000, giving
    // 1234500000 millionths, which is 1234.500000. Exponents low enough to push corrimiento below
    // -19 leave 0.
    const int corrimiento = exponente - 8;
    if (corrimiento >= 0) {
        crudo = digitos;
        for (int i = 0; i < corrimiento; ++i) crudo *= 10;
    } else if (corrimiento >= -19) {
        uint64_t divisor = 1;
        for (int i = 0; i < -corrimiento; ++i) divisor *= 10;
        crudo = digitos / divisor;
        // The first dropped digit decides the rounding. Since the sign is applied afterwards,
        // halves round away from zero.
        if (digitos / (divisor / 10) % 10 >= 5) ++crudo;
    }
    return platform::Decimal::fromRaw(negativo ? -crudo : crudo);
}

// Whether LimpiaCadena leaves the text as it is: plain ASCII without the characters it removes or
// changes, no blank at either end and no run of blanks.
bool yaLimpio(const QString& t) {
    const qsizetype n = t.size();
    // An empty text is passed on to LimpiaCadena.
    if (n == 0) return false;
    const char16_t* c = reinterpret_cast<const char16_t*>(t.constData());
    if (c[0] == u' ' || c[n - 1] == u' ') return false;
    for (qsizetype i = 0; i < n; ++i) {
        switch (c[i]) {
            case u'`':
            case u'\'':
            case u',':
            case u'(':
            case u')':
                return false;
            case u' ':
                // i is above 0 here because c[0] is not a blank.
                if (c[i - 1] == u' ') return false;
                break;
            default:
                // Control characters and anything outside ASCII are left to LimpiaCadena.
                if (c[i] < 0x20 || c[i] >= 0x7F) return false;
        }
    }
    return true;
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
    if (yaLimpio(*t)) return t;
    return ModEstandar::LimpiaCadena(*t);
}

std::optional<QDate> fecha(const Cell& c, QString* razon) {
    if (!legible(c, razon)) return std::nullopt;
    if (c.type == Cell::Type::Date) {
        // A date cell whose date is invalid is refused rather than stored.
        if (c.date.isValid()) return c.date;
        *razon = QStringLiteral("la fecha no existe en el calendario.");
        return std::nullopt;
    }
    if (c.type == Cell::Type::Text) {
        // A text is cleaned before it is read as a date.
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
        if (auto d = decimalDeNumero(c.number)) return d;
    } else if (c.type == Cell::Type::Text) {
        // Blanks around a text amount are ignored.
        if (auto d = platform::Decimal::parse(c.text.trimmed())) return d;
    }
    *razon = QStringLiteral("\"%1\" no es un importe.").arg(c.toText());
    return std::nullopt;
}

bool banderaUno(const Cell& c) {
    // Only the exact number 1.0 counts; other numbers and other cell types are false.
    if (c.type == Cell::Type::Number) return c.number == 1.0;
    if (c.type == Cell::Type::Text) {
        const auto d = platform::Decimal::parse(c.text.trimmed());
        return d && *d == platform::Decimal(1);
    }
    return false;
}

}  // namespace import::celdas
