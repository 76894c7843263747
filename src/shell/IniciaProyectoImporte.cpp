// An amount written in Spanish words.
#include "shell/IniciaProyectoImporte.h"

#include <array>

namespace IniciaProyecto {

// The text ImporteConLetra returns in place of words when ImporteExpresable refuses the amount;
// the limit it names is kLimite.
const QString kImporteFueraDeRango = QStringLiteral(
    "IMPORTE DEMASIADO GRANDE: SOLO SE EXPRESAN CON LETRA IMPORTES MENORES A "
    "1,000,000,000");

namespace {

// Indexed by the units digit; entry 0 is empty because a units digit of 0 adds no word, and 1
// reads "UN", so a group of 1 becomes " UN MIL" or " UN MILLON".
const std::array<const char*, 10> kUnidades = {"",      "UN",   "DOS",   "TRES", "CUATRO",
                                               "CINCO", "SEIS", "SIETE", "OCHO", "NUEVE"};
// Indexed by the units digit, and read only when the tens digit is 1: 15 gives kDieces[5],
// "QUINCE".
const std::array<const char*, 10> kDieces = {"DIEZ",      "ONCE",      "DOCE",      "TRECE",
                                             "CATORCE",   "QUINCE",    "DIECISEIS", "DIECISIETE",
                                             "DIECIOCHO", "DIECINUEVE"};
// Read only for tens digits 3 to 9; tens 1 and 2 take the kDieces and VEINTE/VEINTI paths instead.
const std::array<const char*, 10> kDecenas = {"",         "DIEZ",      "VEINTE",  "TREINTA",
                                              "CUARENTA", "CINCUENTA", "SESENTA", "SETENTA",
                                              "OCHENTA",  "NOVENTA"};
// Entry 1, "CIENTO", serves 101 to 199; exactly 100 becomes "CIEN" in agregaGrupo instead.
const std::array<const char*, 10> kCentenas = {
    "",           "CIENTO",      "DOSCIENTOS",  "TRESCIENTOS", "CUATROCIENTOS",
    "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS", "OCHOCIENTOS", "NOVECIENTOS"};

enum class Grupo { Millones, Miles, Unidades };

// The scale word that closes a group; the millions take the singular only for exactly one.
QString escala(Grupo g, int valor) {
    switch (g) {
        case Grupo::Millones:
            return valor == 1 ? QStringLiteral(" MILLON") : QStringLiteral(" MILLONES");
        case Grupo::Miles:
            return QStringLiteral(" MIL");
        case Grupo::Unidades:
            return {};
    }
    return {};
}

// Appends the words of one group of three digits. A group of zeros adds nothing.
void agregaGrupo(QString& palabras, int valor, Grupo g) {
    if (valor == 0) return;
    // For 745: c = 7, d = 4, u = 5.
    const int c = valor / 100, d = valor / 10 % 10, u = valor % 10;
    // The scale word depends on the whole group's value: a millions group of 1 gives " MILLON",
    // and one of 21 gives " MILLONES".
    const QString fin = escala(g, valor);
    // From 100,000,000 with a leading 1 the text starts without a blank, as printed receipts show.
    const QString blanco = g == Grupo::Millones && c == 1 ? QString() : QStringLiteral(" ");

    // A bare 100 is "CIEN", not "CIENTO": 100,000 gives " CIEN MIL".
    if (c == 1 && d == 0 && u == 0) {
        palabras += blanco + QStringLiteral("CIEN") + fin;
        return;
    }
    if (c > 0) palabras += blanco + QString::fromLatin1(kCentenas[c]);
    if (d == 0 && u == 0) {
        palabras += fin;
        return;
    }
    if (d == 1) {
        palabras += QStringLiteral(" ") + QString::fromLatin1(kDieces[u]) + fin;
        return;
    }
    // Exactly 20 is its own word, while 21 to 29 fuse: 23 gives " VEINTITRES".
    if (d == 2 && u == 0) {
        palabras += QStringLiteral(" VEINTE") + fin;
        return;
    }
    if (d == 2) {
        palabras += QStringLiteral(" VEINTI") + QString::fromLatin1(kUnidades[u]) + fin;
        return;
    }
    // For 45: " CUARENTA", then " Y", then " CINCO" at the last line; 40 stops at " CUARENTA".
    if (d > 2) {
        palabras += QStringLiteral(" ") + QString::fromLatin1(kDecenas[d]);
        if (u == 0) {
            palabras += fin;
            return;
        }
        palabras += QStringLiteral(" Y");
    }
    // Reached for a tens digit of 0 or above 2 with a nonzero units digit: 105 gives " CIENTO
    // CINCO".
    palabras += QStringLiteral(" ") + QString::fromLatin1(kUnidades[u]) + fin;
}

// Three groups of three digits hold at most 999,999,999.
constexpr long long kLimite = 1000000000LL;

}  // namespace

bool ImporteExpresable(const platform::Decimal& importe) {
    // Rounding comes first, so 999,999,999.996 rounds to 1,000,000,000 and is refused.
    return importe.abs().rounded(2) < platform::Decimal(kLimite);
}

QString ImporteConLetra(const platform::Decimal& importe, const QString& moneda) {
    if (!ImporteExpresable(importe)) return kImporteFueraDeRango;
    const platform::Decimal redondeado = importe.abs().rounded(2);
    const long long entero = redondeado.integerPart();
    // The fraction keeps six decimals; after rounding to cents its raw value is cents * 10^4.
    const long long centavos =
        static_cast<long long>((redondeado - platform::Decimal(entero)).raw() / 10000);

    QString palabras;
    // 1,234,567 splits into groups 1, 234 and 567, giving " UN MILLON DOSCIENTOS TREINTA Y CUATRO
    // MIL QUINIENTOS SESENTA Y SIETE". An amount below 1 leaves the words empty.
    agregaGrupo(palabras, static_cast<int>(entero / 1000000), Grupo::Millones);
    agregaGrupo(palabras, static_cast<int>(entero / 1000 % 1000), Grupo::Miles);
    agregaGrupo(palabras, static_cast<int>(entero % 1000), Grupo::Unidades);

    // The cents are padded to two digits: 5 gives "05".
    const QString cc = QStringLiteral("%1").arg(centavos, 2, 10, QLatin1Char('0'));
    // The currency is trimmed and uppercased, so " pesos" also takes the M.N. form.
    const QString divisa = moneda.trimmed().toUpper();
    if (divisa == QStringLiteral("PESOS"))
        return QStringLiteral("(") + palabras + QStringLiteral(" PESOS ") + cc +
               QStringLiteral("/100 M.N.)");
    return palabras + QStringLiteral(" ") + cc + QStringLiteral("/100 ") + divisa;
}

}  // namespace IniciaProyecto
