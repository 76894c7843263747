// The program's own symmetric scrambler of the values kept in the settings store.
#include "shell/modEncriptar.h"

#include <array>
#include <stdexcept>
#include <vector>

#include "platform/Settings.h"

namespace modEncriptar {

namespace {

// Windows-1252 codes 0x80 to 0x9F; the five unassigned codes map to the C1 controls of the
// same value, as Windows does, so that every code survives a round trip.
constexpr std::array<char16_t, 32> kAlto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QChar deCodigo(int codigo) {
    if (codigo >= 0x80 && codigo <= 0x9F) return QChar(kAlto[codigo - 0x80]);
    return QChar(static_cast<char16_t>(codigo));
}

int aCodigo(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (int i = 0; i < 32; ++i)
        if (kAlto[i] == u) return 0x80 + i;
    return '?';
}

}  // namespace

QString Encriptar(const QString& texto, const QString& clave) {
    if (clave.isEmpty()) throw std::invalid_argument("Encriptar: clave vacía");
    std::vector<int> tabla;
    tabla.reserve(clave.size());
    for (QChar c : clave) tabla.push_back(aCodigo(c));
    const std::size_t n = tabla.size();

    QString resultado = texto;
    const qsizetype largo = texto.size();
    for (qsizetype i = 0; i < largo; ++i) {
        int& codigo = tabla[static_cast<std::size_t>(i) % n];
        resultado[i] = deCodigo(aCodigo(texto[i]) ^ codigo);
        codigo = (codigo + kPaso) & 0xFF;
    }
    return resultado;
}

QString ClaveAjustes() {
    const QString clave =
        platform::Settings::value(kSeccionAjustes, kClaveAjustesKey, kClaveAjustesPredeterminada);
    return clave.isEmpty() ? kClaveAjustesPredeterminada : clave;
}

}  // namespace modEncriptar
