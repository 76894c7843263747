// The capture state of a payroll receipt and the rules that keep its linked rows together.
#include "payroll/CapturaNomina.h"

#include <algorithm>

#include "cfdi/CfdiValores.h"
#include "platform/NumberFormat.h"

namespace payroll {

namespace Claves {
// Keys are trimmed before comparing, so " 022" also counts as one of the three separation keys.
bool EsSeparacion(const QString& clave) {
    const QString c = clave.trimmed();
    return c == QLatin1String("022") || c == QLatin1String("023") || c == QLatin1String("025");
}
// Trimmed like EsSeparacion; this set and that one share no key, so a line is never both.
bool EsJubilacion(const QString& clave) {
    const QString c = clave.trimmed();
    return c == QLatin1String("039") || c == QLatin1String("044");
}
}  // namespace Claves

// The three Importe functions split gravado plus exento by key, so each line's sum lands in
// exactly one total. For example, gravado 100 and exento 20 give 120 here for key 001, but a
// default Decimal for 022.
Decimal ImporteSueldos(const Decimal& gravado, const Decimal& exento, const QString& clave) {
    return Claves::EsSeparacion(clave) || Claves::EsJubilacion(clave) ? Decimal()
                                                                      : gravado + exento;
}
Decimal ImporteSeparacion(const Decimal& gravado, const Decimal& exento, const QString& clave) {
    return Claves::EsSeparacion(clave) ? gravado + exento : Decimal();
}
Decimal ImporteJubilacion(const Decimal& gravado, const Decimal& exento, const QString& clave) {
    return Claves::EsJubilacion(clave) ? gravado + exento : Decimal();
}
// This and ImporteImpuestosRetenidos are complementary on the trimmed ISR key. A deduction amount
// goes to other deductions or to retained taxes, never to both.
Decimal ImporteOtrasDeducciones(const Decimal& importe, const QString& clave) {
    return clave.trimmed() == Claves::Isr ? Decimal() : importe;
}
Decimal ImporteImpuestosRetenidos(const Decimal& importe, const QString& clave) {
    return clave.trimmed() == Claves::Isr ? importe : Decimal();
}

// The three Nuevo builders store the numeric type as text through this pattern, so every TIPO is
// formatted the same way.
QString FormatoTipo(long long tipo) {
    return platform::formatNumber(Decimal(tipo), QStringLiteral("##000"));
}

// Rounds before checking the sign, so the sign seen is that of the two-decimal amount actually
// shown.
QString FormatoImporteGrid(const Decimal& importe) {
    // The grids' pattern puts a blank before the minus sign of a negative amount.
    const Decimal redondo = importe.rounded(2);
    if (redondo.isNegative())
        return QStringLiteral(" -") +
               platform::formatNumber(redondo.abs(), QStringLiteral("$###,###,##0.00"));
    return platform::formatNumber(redondo, QStringLiteral("$###,###,##0.00"));
}

namespace {

// Walks from the end, so the last matching line wins; returns the trimmed key, or an empty QString
// when no line matches.
template <class T, class F>
QString ultimaClave(const std::vector<T>& filas, F aplica) {
    for (auto it = filas.rbegin(); it != filas.rend(); ++it)
        if (aplica(it->CLAVE.trimmed())) return it->CLAVE.trimmed();
    return {};
}

// Starts from a default Decimal, so an empty vector yields that default.
template <class T, class F>
Decimal suma(const std::vector<T>& filas, F campo) {
    Decimal total;
    for (const T& f : filas) total += campo(f);
    return total;
}

// Linear search returning the first match or -1. Ids handed out by ++ultimoId_ are distinct within
// one capture, so the first match is the only one.
template <class T>
int indicePorId(const std::vector<T>& filas, int id) {
    for (size_t i = 0; i < filas.size(); ++i)
        if (filas[i].id == id) return int(i);
    return -1;
}

// For each row the id of the line it belongs to (0: none). A row keeps its link while that
// names a line of the key no earlier row has claimed; the waiting rows then go, in order, to the
// lines of the key still without a row, in table order.
template <class Fila, class Linea>
std::vector<int> padresDe(const std::vector<Fila>& filas, const std::vector<Linea>& lineas,
                          const QString& clave) {
    // Example: lines A (id 5, key K), B (id 7, other key), C (id 9, key K); rows claim 9, 9 and 0.
    // First pass: row 0 keeps 9, row 1 loses it (taken), row 2 waits. Second pass: A gets row 1; C
    // is taken; row 2 stays at 0. Result: [9, 5, 0].
    std::vector<int> padres(filas.size(), 0);
    const auto tomada = [&padres](int id) {
        return std::find(padres.begin(), padres.end(), id) != padres.end();
    };
    for (size_t i = 0; i < filas.size(); ++i) {
        const int id = filas[i].idPadre;
        // Id 0 means no link, so the lookup is skipped. Dropped links are those naming a deleted
        // line, a line whose key changed, or a line already claimed by an earlier row.
        const int linea = id == 0 ? -1 : indicePorId(lineas, id);
        if (linea >= 0 && lineas[size_t(linea)].CLAVE.trimmed() == clave && !tomada(id))
            padres[i] = id;
    }
    // f only moves forward, so waiting rows are handed out once each in table order and never
    // revisited.
    size_t f = 0;
    for (const Linea& l : lineas) {
        if (l.CLAVE.trimmed() != clave || tomada(l.id)) continue;
        while (f < filas.size() && padres[f] != 0) ++f;
        // No waiting rows are left; the remaining lines of the key stay without a row, and revisa
        // reports them.
        if (f == filas.size()) break;
        padres[f++] = l.id;
    }
    return padres;
}

// padres must come from padresDe over the same vector, so both have the same size.
template <class Fila>
void aplicaPadres(std::vector<Fila>& filas, const std::vector<int>& padres) {
    for (size_t i = 0; i < filas.size(); ++i) filas[i].idPadre = padres[i];
}

// Id 0 is rejected up front because it marks unlinked rows; searching for it would return a
// waiting row instead of -1.
int filaDe(const std::vector<int>& padres, int id) {
    if (id == 0) return -1;
    const auto it = std::find(padres.begin(), padres.end(), id);
    return it == padres.end() ? -1 : int(it - padres.begin());
}

}  // namespace

// These six getters return the trimmed key of the last line of that kind, or an empty string when
// there is none.
QString CapturaNomina::valinca() const {
    return ultimaClave(ArregloPercepciones,
                       [](const QString& c) { return c == Claves::Incapacidad; });
}
QString CapturaNomina::valhrs() const {
    return ultimaClave(ArregloPercepciones,
                       [](const QString& c) { return c == Claves::HorasExtra; });
}
QString CapturaNomina::valjubila() const {
    return ultimaClave(ArregloPercepciones, Claves::EsJubilacion);
}
QString CapturaNomina::valindem() const {
    return ultimaClave(ArregloPercepciones, Claves::EsSeparacion);
}
QString CapturaNomina::valorSub() const {
    return ultimaClave(ArregloOtrosPagos, [](const QString& c) { return c == Claves::Subsidio; });
}
QString CapturaNomina::valorCSF() const {
    return ultimaClave(ArregloOtrosPagos,
                       [](const QString& c) { return c == Claves::Compensacion; });
}

// Sums the per-line totals stored when the line was built, without recomputing them from gravado
// and exento.
Decimal CapturaNomina::TotSueld() const {
    return suma(ArregloPercepciones, [](const auto& p) { return p.TOTALSUELDOS; });
}
Decimal CapturaNomina::TotSepIndem() const {
    return suma(ArregloPercepciones, [](const auto& p) { return p.TOTALSEPARACIONINDEMNIZACION; });
}
Decimal CapturaNomina::TotJubPenRet() const {
    return suma(ArregloPercepciones, [](const auto& p) { return p.TOTALJUBILACIONPENSIONRETIRO; });
}
Decimal CapturaNomina::TotOtDeducciones() const {
    return suma(ArregloDeducciones, [](const auto& d) { return d.TOTALOTRASDEDUCCIONES; });
}
Decimal CapturaNomina::TotImpRetenidos() const {
    return suma(ArregloDeducciones, [](const auto& d) { return d.TOTALIMPUESTOSRETENIDOS; });
}
// Each line is rounded before adding, so the total matches the written two-decimal amounts. For
// example, two lines of 10.004 give 20.00 rather than 20.008.
Decimal CapturaNomina::TotalGravadoPercepciones() const {
    return suma(ArregloPercepciones, [](const auto& p) { return p.IMPORTEGRAVADO.rounded(2); });
}
Decimal CapturaNomina::TotalExentoPercepciones() const {
    return suma(ArregloPercepciones, [](const auto& p) { return p.IMPORTEEXENTO.rounded(2); });
}
Decimal CapturaNomina::TotalOtrosPagos() const {
    return suma(ArregloOtrosPagos, [](const auto& o) { return o.IMPORTE.rounded(2); });
}

// Copies only the perception, deduction and other-payment lines. Each section is created only when
// its array has rows, so empty sections stay absent. Amounts go through two-decimal formatting and
// text through cleaned. The finished document is passed to cfdi::SumaTotalesNomina before it is
// returned.
cfdi::nomina12::Nomina CapturaNomina::NominaEscrita() const {
    namespace n12 = cfdi::nomina12;
    const auto dos = [](const Decimal& d) {
        return cfdi::values::amount(d, cfdi::values::kTwoDecimals);
    };
    const auto limpio = [](const QString& t) { return cfdi::values::cleaned(t); };
    n12::Nomina n;
    if (!ArregloPercepciones.empty()) {
        n.percepciones.emplace();
        for (const auto& p : ArregloPercepciones)
            n.percepciones->percepciones.push_back({limpio(p.TIPO),
                                                    limpio(p.CLAVE),
                                                    limpio(p.CONCEPTO),
                                                    dos(p.IMPORTEGRAVADO),
                                                    dos(p.IMPORTEEXENTO),
                                                    {},
                                                    {}});
    }
    if (!ArregloDeducciones.empty()) {
        n.deducciones.emplace();
        // A deduction's single amount is taken from IMPORTEGRAVADO, the field NuevaDeduccion
        // fills.
        for (const auto& d : ArregloDeducciones)
            n.deducciones->deducciones.push_back(
                {limpio(d.TIPO), limpio(d.CLAVE), limpio(d.CONCEPTO), dos(d.IMPORTEGRAVADO)});
    }
    if (!ArregloOtrosPagos.empty()) {
        n.otrosPagos.emplace();
        for (const auto& o : ArregloOtrosPagos)
            n.otrosPagos->otrosPagos.push_back({limpio(o.TIPOOTROPAGO),
                                                limpio(o.CLAVE),
                                                limpio(o.CONCEPTO),
                                                dos(o.IMPORTE),
                                                {},
                                                {}});
    }
    cfdi::SumaTotalesNomina(n, true);
    return n;
}

// Scans from the end, so the last deduction whose TIPO matches the ISR key case-insensitively is
// returned; nullopt when none matches.
std::optional<PartidaDeduccion> CapturaNomina::DeduccionIsr() const {
    for (auto it = ArregloDeducciones.rbegin(); it != ArregloDeducciones.rend(); ++it)
        if (it->TIPO.compare(Claves::Isr, Qt::CaseInsensitive) == 0) return *it;
    return std::nullopt;
}

// ultimoId_ is not reset, so lines added after clearing still get ids never used before.
void CapturaNomina::Limpia() {
    ArregloPercepciones.clear();
    ArregloDeducciones.clear();
    ArregloIncapacidades.clear();
    ArregloHorasExtra.clear();
    ArregloOtrosPagos.clear();
    ArregloSubsidioCausado.clear();
    ArregloCompensaciones.clear();
    ArregloAccionesTitulos.clear();
    Relacionados.clear();
    TotOtrPagos = Decimal();
}

// Builds a line with no id; ids are given by AgregaPercepcion. For example, type 1, key "022",
// gravado 500 and exento 100 set TOTALSEPARACIONINDEMNIZACION to 600 and leave the wages and
// retirement totals at default.
PartidaPercepcion CapturaNomina::NuevaPercepcion(long long tipo, const QString& clave,
                                                 const QString& concepto, const Decimal& gravado,
                                                 const Decimal& exento) {
    PartidaPercepcion p;
    p.TIPO = FormatoTipo(tipo);
    p.CLAVE = clave.trimmed();
    p.CONCEPTO = concepto.trimmed();
    p.IMPORTEGRAVADO = gravado;
    p.IMPORTEEXENTO = exento;
    p.TOTALSUELDOS = ImporteSueldos(gravado, exento, clave);
    p.TOTALSEPARACIONINDEMNIZACION = ImporteSeparacion(gravado, exento, clave);
    p.TOTALJUBILACIONPENSIONRETIRO = ImporteJubilacion(gravado, exento, clave);
    return p;
}

// The id is assigned and the line pushed before AplicaAcciones runs, because that method looks the
// line up by id to decide whether it may own a new share row.
int CapturaNomina::AgregaPercepcion(PartidaPercepcion p,
                                    const std::vector<PartidaAccionTitulo>& accionesAntes,
                                    const std::vector<PartidaAccionTitulo>& acciones) {
    p.id = ++ultimoId_;
    ArregloPercepciones.push_back(p);
    // The dialog's new share row is this line's before any waiting row is handed out.
    AplicaAcciones(accionesAntes, acciones, p.id);
    return p.id;
}

int CapturaNomina::IndicePercepcion(int id) const { return indicePorId(ArregloPercepciones, id); }

// Returns the 1-based rank of a line among lines with the same trimmed key, counting itself. For
// keys 019, 001, 019 and indice 2 it returns 2. indice is not range-checked.
int CapturaNomina::PosicionEntreIguales(int indice) const {
    const QString clave = ArregloPercepciones[size_t(indice)].CLAVE.trimmed();
    int k = 0;
    for (int i = 0; i <= indice; ++i)
        if (ArregloPercepciones[size_t(i)].CLAVE.trimmed() == clave) ++k;
    return k;
}

// partida is a 1-based line position, the value stored in PARTIDAPADRE, not a line id. Every
// overtime row at that position is removed.
void CapturaNomina::quitaHorasExtraDe(int partida) {
    std::erase_if(ArregloHorasExtra,
                  [partida](const PartidaHorasExtra& h) { return h.PARTIDAPADRE == partida; });
}

// Links are recomputed with padresDe rather than read from idPadre, so waiting rows that would be
// handed to this line also count. The loop runs backwards so each erase leaves the earlier indices
// valid.
int CapturaNomina::quitaAccionesDe(int id) {
    const std::vector<int> padres =
        padresDe(ArregloAccionesTitulos, ArregloPercepciones, Claves::Acciones);
    int quitadas = 0;
    for (size_t i = padres.size(); i-- > 0;)
        if (padres[i] == id) {
            ArregloAccionesTitulos.erase(ArregloAccionesTitulos.begin() + std::ptrdiff_t(i));
            ++quitadas;
        }
    return quitadas;
}

// Returns nullopt for an unknown id. With the same key the effect carries a notice; with a changed
// key the old key's linked rows are dropped, or the caller is flagged to clear separation or
// retirement data.
std::optional<EfectoPercepcion> CapturaNomina::ModificaPercepcion(
    int id, PartidaPercepcion p, const std::vector<PartidaAccionTitulo>& accionesAntes,
    const std::vector<PartidaAccionTitulo>& acciones) {
    const int indice = IndicePercepcion(id);
    if (indice < 0) return std::nullopt;
    EfectoPercepcion e;
    const QString antes = ArregloPercepciones[size_t(indice)].CLAVE.trimmed();
    const QString despues = p.CLAVE.trimmed();
    const bool igual = antes == despues;
    if (antes == Claves::Acciones) {
        if (igual)
            e.aviso = QStringLiteral("Cambio realizado");
        else if (quitaAccionesDe(id) > 0)
            e.accionesBorradas = 1;
    } else if (antes == Claves::Incapacidad || antes == Claves::HorasExtra) {
        if (igual)
            e.aviso = QStringLiteral("Cambio realizado, proceda a cambiar el importe");
        else if (antes == Claves::HorasExtra)
            quitaHorasExtraDe(indice + 1);
        // Incapacity rows name no line: none of them is the changed line's.
    } else if (Claves::EsSeparacion(antes) || Claves::EsJubilacion(antes)) {
        if (igual)
            e.aviso = QStringLiteral("Cambio realizado, proceda a cambiar los importes");
        else if (Claves::EsSeparacion(antes))
            e.limpiaIndemnizacion = true;
        else
            e.limpiaJubilacion = true;
    }
    // Keeping the old id preserves the links that share, subsidy and compensation rows hold by id.
    p.id = id;
    ArregloPercepciones[size_t(indice)] = p;
    // Runs after the replacement, so AplicaAcciones sees the line's new key when deciding
    // ownership.
    AplicaAcciones(accionesAntes, acciones, id);
    return e;
}

// indice is 0-based; out of range, a default effect is returned and nothing changes.
EfectoPercepcion CapturaNomina::BorraPercepcion(int indice) {
    EfectoPercepcion e;
    if (indice < 0 || indice >= partidaPercepciones()) return e;
    const QString clave = ArregloPercepciones[size_t(indice)].CLAVE.trimmed();
    // PARTIDAPADRE positions are 1-based, so partida is the value overtime rows of this line
    // carry.
    const int partida = indice + 1;
    if (clave == Claves::Acciones) {
        if (quitaAccionesDe(ArregloPercepciones[size_t(indice)].id) > 0) e.accionesBorradas = 1;
    } else if (clave == Claves::HorasExtra) {
        quitaHorasExtraDe(partida);
    } else if (Claves::EsSeparacion(clave)) {
        e.limpiaIndemnizacion = true;
    } else if (Claves::EsJubilacion(clave)) {
        e.limpiaJubilacion = true;
    }
    ArregloPercepciones.erase(ArregloPercepciones.begin() + indice);
    // The lines below moved up one place; their overtime rows follow them.
    for (PartidaHorasExtra& h : ArregloHorasExtra)
        if (h.PARTIDAPADRE && *h.PARTIDAPADRE > partida) *h.PARTIDAPADRE -= 1;
    // Rows of a removed share line are already gone; relinking hands any waiting rows to share
    // lines still without one.
    LigaPendientes();
    return e;
}

// original holds the share rows the dialog opened with, editadas those it closed with. Rows
// missing from editadas are deleted by id, and rows new in editadas are appended. Rows present in
// both are left untouched.
void CapturaNomina::AplicaAcciones(const std::vector<PartidaAccionTitulo>& original,
                                   const std::vector<PartidaAccionTitulo>& editadas, int idLinea) {
    auto contiene = [](const std::vector<PartidaAccionTitulo>& filas, int id) {
        return std::any_of(filas.begin(), filas.end(),
                           [id](const PartidaAccionTitulo& a) { return a.id == id; });
    };
    for (const PartidaAccionTitulo& a : original)
        if (!contiene(editadas, a.id))
            std::erase_if(ArregloAccionesTitulos,
                          [&a](const PartidaAccionTitulo& b) { return b.id == a.id; });
    // Rows the line already owns keep it; the first new row is its own when it has none.
    const int linea = idLinea == 0 ? -1 : IndicePercepcion(idLinea);
    // The line may take a new row only if it exists, has the share key and owns no row yet. With
    // two new rows and a free line, the first is linked and the second waits for LigaPendientes.
    bool libre = linea >= 0 &&
                 ArregloPercepciones[size_t(linea)].CLAVE.trimmed() == Claves::Acciones &&
                 filaDe(padresDe(ArregloAccionesTitulos, ArregloPercepciones, Claves::Acciones),
                        idLinea) < 0;
    for (PartidaAccionTitulo a : editadas) {
        if (contiene(original, a.id)) continue;
        a.idPadre = libre ? idLinea : 0;
        libre = false;
        ArregloAccionesTitulos.push_back(a);
    }
    LigaPendientes();
}

// For example, importe 250 under the ISR key goes to TOTALIMPUESTOSRETENIDOS, while any other key
// puts it in TOTALOTRASDEDUCCIONES.
PartidaDeduccion CapturaNomina::NuevaDeduccion(long long tipo, const QString& clave,
                                               const QString& concepto, const Decimal& importe) {
    PartidaDeduccion d;
    d.TIPO = FormatoTipo(tipo);
    d.CLAVE = clave.trimmed();
    d.CONCEPTO = concepto.trimmed();
    d.IMPORTEGRAVADO = importe;
    d.TOTALOTRASDEDUCCIONES = ImporteOtrasDeducciones(importe, clave);
    d.TOTALIMPUESTOSRETENIDOS = ImporteImpuestosRetenidos(importe, clave);
    return d;
}

// Uses the same ultimoId_ counter as perceptions and other payments, so ids are distinct across
// the three arrays.
int CapturaNomina::AgregaDeduccion(PartidaDeduccion d) {
    d.id = ++ultimoId_;
    ArregloDeducciones.push_back(d);
    return d.id;
}

int CapturaNomina::IndiceDeduccion(int id) const { return indicePorId(ArregloDeducciones, id); }

// Deductions own no linked rows, so a change only swaps the line while keeping its id; false when
// the id is unknown.
bool CapturaNomina::ModificaDeduccion(int id, PartidaDeduccion d) {
    const int indice = IndiceDeduccion(id);
    if (indice < 0) return false;
    d.id = id;
    ArregloDeducciones[size_t(indice)] = d;
    return true;
}

// Out-of-range indices are ignored without notice.
void CapturaNomina::BorraDeduccion(int indice) {
    if (indice >= 0 && indice < partidaDeducciones())
        ArregloDeducciones.erase(ArregloDeducciones.begin() + indice);
}

// Incapacity rows are appended without validation and without any link to a line.
void CapturaNomina::AgregaIncapacidad(const PartidaIncapacidad& i) {
    ArregloIncapacidades.push_back(i);
}

void CapturaNomina::BorraIncapacidad(int indice) {
    if (indice >= 0 && indice < partidaIncapacidad())
        ArregloIncapacidades.erase(ArregloIncapacidades.begin() + indice);
}

// Any PARTIDAPADRE the caller set is discarded. The row goes to the first overtime-key line whose
// gravado plus exento equals IMPORTEPAGADO exactly and that has no overtime row yet. With two
// lines of 300, a first row of 300 takes the earlier one and a second row takes the later.
std::optional<Rechazo> CapturaNomina::AgregaHorasExtra(PartidaHorasExtra h) {
    h.PARTIDAPADRE.reset();
    const auto conFila = [this](int partida) {
        return std::any_of(
            ArregloHorasExtra.begin(), ArregloHorasExtra.end(),
            [partida](const PartidaHorasExtra& x) { return x.PARTIDAPADRE == partida; });
    };
    // The !h.PARTIDAPADRE condition stops the loop at the first matching line.
    for (int i = 0; i < partidaPercepciones() && !h.PARTIDAPADRE; ++i) {
        const PartidaPercepcion& p = ArregloPercepciones[size_t(i)];
        if (p.CLAVE.trimmed() == Claves::HorasExtra &&
            p.IMPORTEGRAVADO + p.IMPORTEEXENTO == h.IMPORTEPAGADO && !conFila(i + 1))
            h.PARTIDAPADRE = i + 1;
    }
    // A row of no line would be left out of the document, and the PAC refuses a 019 line
    // without its overtime.
    if (!h.PARTIDAPADRE)
        return Rechazo{
            QStringLiteral("El Importe Pagado de las Horas Extra debe ser igual al importe "
                           "(gravado más exento) de una percepción 019 que aún no tenga "
                           "sus Horas Extra. Para repartir un importe en varias filas, "
                           "capture una percepción 019 por cada fila."),
            QStringLiteral("TDBImportePagadoHorasExtras")};
    ArregloHorasExtra.push_back(h);
    return std::nullopt;
}

// Returns 1-based positions of overtime rows that have no position, point past the lines, or point
// at a line whose key is no longer the overtime key.
std::vector<int> CapturaNomina::HorasExtraSinPercepcion() const {
    std::vector<int> sueltas;
    for (int i = 0; i < partidaHorasExtra(); ++i) {
        const auto& padre = ArregloHorasExtra[size_t(i)].PARTIDAPADRE;
        const bool ligada =
            padre && *padre >= 1 && *padre <= partidaPercepciones() &&
            ArregloPercepciones[size_t(*padre - 1)].CLAVE.trimmed() == Claves::HorasExtra;
        if (!ligada) sueltas.push_back(i + 1);
    }
    return sueltas;
}

// No other row is shifted or relinked; remaining rows keep their PARTIDAPADRE.
void CapturaNomina::BorraHorasExtra(int indice) {
    if (indice >= 0 && indice < partidaHorasExtra())
        ArregloHorasExtra.erase(ArregloHorasExtra.begin() + indice);
}

}  // namespace payroll

namespace payroll {

// Unlike the other builders, key and concept are stored as given. Every comparison on CLAVE trims
// first, so surrounding blanks do not change matching.
PartidaOtroPago CapturaNomina::NuevoOtroPago(long long tipo, const QString& clave,
                                             const QString& concepto, const Decimal& importe) {
    PartidaOtroPago o;
    o.TIPOOTROPAGO = FormatoTipo(tipo);
    o.CLAVE = clave;
    o.CONCEPTO = concepto;
    o.IMPORTE = importe;
    return o;
}

int CapturaNomina::IndiceOtroPago(int id) const { return indicePorId(ArregloOtrosPagos, id); }

// Returns a message or nullopt. id is the line being edited (0 for a new one) and is skipped by
// hay, so a line never conflicts with its own old key.
std::optional<QString> CapturaNomina::ReglasOtroPago(const QString& regimen,
                                                     const PartidaOtroPago& p, int id) const {
    const QString clave = p.CLAVE.trimmed();
    auto hay = [&](std::initializer_list<const char*> claves) {
        for (const PartidaOtroPago& o : ArregloOtrosPagos) {
            if (id != 0 && o.id == id) continue;
            for (const char* c : claves)
                if (o.CLAVE.trimmed() == QLatin1String(c)) return true;
        }
        return false;
    };
    // By its key: the SAT's catalogue words the regime at length.
    const bool sueldos = cfdi::values::key(regimen) == QLatin1String("02");
    const bool es002 = clave == QLatin1String("002");
    const bool es007u008 = clave == QLatin1String("007") || clave == QLatin1String("008");
    // Under the 02 regime, 002 excludes 007 and 008, and each of those excludes 002; outside 02
    // none of the three is allowed.
    if (es002 && sueldos && hay({"007", "008"}))
        return QStringLiteral(
            "No se puede agregar una Clave 002, cuando ya existe una Clave 007 o 008.");
    if (es007u008 && sueldos && hay({"002"}))
        return QStringLiteral(
            "No se puede agregar una Clave 007 O 008, cuando ya existe una Clave 002.");
    if ((es002 || es007u008) && !sueldos)
        return QStringLiteral(
            "No se puede agregar una Clave 002, 007 o 008, cuando el Tipo de Regimen "
            "es diferente a 02 Sueldos.");
    // Against the subsidy row the line would own once added or changed.
    std::optional<Decimal> subsidio;
    // The change is simulated on a copy so LigaPendientes picks the subsidy row exactly as the
    // real call would. ModificaOtroPago returns nullopt for an unknown id, which falls back to
    // adding. For example, a subsidy of 150 rejects an amount of 200.
    if (es002 && !ArregloSubsidioCausado.empty()) {
        CapturaNomina despues = *this;
        const int linea =
            id != 0 && despues.ModificaOtroPago(id, p) ? id : despues.AgregaOtroPago(p);
        const int f = despues.SubsidioDe(linea);
        if (f >= 0) subsidio = despues.ArregloSubsidioCausado[size_t(f)].SUBSIDIOCAUSADO;
    }
    if (subsidio && p.IMPORTE > *subsidio)
        return QStringLiteral(
            "El Importe de la Clave 002 debe ser menor o igual que el importe del "
            "Subsidio Causado.");
    return std::nullopt;
}

// Relinking after the push lets a 002 or 004 line added after its subsidy or compensation row pick
// that waiting row up.
int CapturaNomina::AgregaOtroPago(PartidaOtroPago p) {
    p.id = ++ultimoId_;
    ArregloOtrosPagos.push_back(p);
    LigaPendientes();
    return p.id;
}

// Must run before the line is erased or rekeyed, while its id still resolves to its row. Lines of
// other keys own nothing, and nothing is removed.
void CapturaNomina::quitaLigadaOtroPago(int indice) {
    const PartidaOtroPago& o = ArregloOtrosPagos[size_t(indice)];
    const QString clave = o.CLAVE.trimmed();
    if (clave == Claves::Subsidio) {
        const int f = SubsidioDe(o.id);
        if (f >= 0) ArregloSubsidioCausado.erase(ArregloSubsidioCausado.begin() + f);
    } else if (clave == Claves::Compensacion) {
        const int f = CompensacionDe(o.id);
        if (f >= 0) ArregloCompensaciones.erase(ArregloCompensaciones.begin() + f);
    }
}

// Computed fresh from padresDe instead of read from idPadre, so the answer matches what
// LigaPendientes would store; -1 when the line owns no row.
int CapturaNomina::SubsidioDe(int id) const {
    return filaDe(padresDe(ArregloSubsidioCausado, ArregloOtrosPagos, Claves::Subsidio), id);
}
int CapturaNomina::CompensacionDe(int id) const {
    return filaDe(padresDe(ArregloCompensaciones, ArregloOtrosPagos, Claves::Compensacion), id);
}
int CapturaNomina::AccionDe(int id) const {
    return filaDe(padresDe(ArregloAccionesTitulos, ArregloPercepciones, Claves::Acciones), id);
}

// Stores the current padresDe result as idPadre for subsidy, compensation and share rows. The
// mutating methods call it so stored links stay in step with the lines.
void CapturaNomina::LigaPendientes() {
    aplicaPadres(ArregloSubsidioCausado,
                 padresDe(ArregloSubsidioCausado, ArregloOtrosPagos, Claves::Subsidio));
    aplicaPadres(ArregloCompensaciones,
                 padresDe(ArregloCompensaciones, ArregloOtrosPagos, Claves::Compensacion));
    aplicaPadres(ArregloAccionesTitulos,
                 padresDe(ArregloAccionesTitulos, ArregloPercepciones, Claves::Acciones));
}

namespace {

// The first line of `clave` without its row, or the first row of no line, as a message.
template <class Fila, class Linea>
std::optional<QString> revisa(const std::vector<Fila>& filas, const std::vector<Linea>& lineas,
                              const QString& clave, const QString& sinFila,
                              const QString& sinLinea) {
    // Lines are checked before rows, so a line missing its row is reported ahead of an orphan row.
    // Both numbers in the messages are 1-based positions.
    const std::vector<int> padres = padresDe(filas, lineas, clave);
    for (size_t i = 0; i < lineas.size(); ++i)
        if (lineas[i].CLAVE.trimmed() == clave && filaDe(padres, lineas[i].id) < 0)
            return sinFila.arg(i + 1).arg(lineas[i].CONCEPTO.trimmed());
    for (size_t i = 0; i < padres.size(); ++i)
        if (padres[i] == 0) return sinLinea.arg(i + 1);
    return std::nullopt;
}

}  // namespace

// Checks subsidy, then compensation, then shares, and returns the first message. nullopt means
// every line of the three keys has its own row and every row has a line.
std::optional<QString> CapturaNomina::RevisaLigadas() const {
    if (auto m = revisa(
            ArregloSubsidioCausado, ArregloOtrosPagos, Claves::Subsidio,
            QStringLiteral("La línea %1 de Otros Pagos (clave 002, «%2») no tiene su propio "
                           "Subsidio Causado; agréguelo en \"Reg. Subsidio\" antes de generar."),
            QStringLiteral("La fila %1 de Subsidio Causado no corresponde a ninguna línea 002 "
                           "de Otros Pagos; bórrela o capture su línea 002.")))
        return m;
    if (auto m = revisa(
            ArregloCompensaciones, ArregloOtrosPagos, Claves::Compensacion,
            QStringLiteral("La línea %1 de Otros Pagos (clave 004, «%2») no tiene su propia "
                           "Compensación de Saldos a Favor; agréguela en \"Compensación\" "
                           "antes de generar."),
            QStringLiteral("La fila %1 de Compensación no corresponde a ninguna línea 004 de "
                           "Otros Pagos; bórrela o capture su línea 004.")))
        return m;
    return revisa(
        ArregloAccionesTitulos, ArregloPercepciones, Claves::Acciones,
        QStringLiteral("La percepción %1 (clave 045, «%2») no tiene su propia fila de Acciones o "
                       "Títulos; agréguela al modificar la percepción."),
        QStringLiteral("La fila %1 de Acciones o Títulos no corresponde a ninguna percepción "
                       "045; bórrela o capture su percepción 045."));
}

// nullopt only for an unknown id; otherwise an engaged string, empty when there is no notice.
// ReglasOtroPago relies on this to tell an edit from a fallback add.
std::optional<QString> CapturaNomina::ModificaOtroPago(int id, PartidaOtroPago p) {
    const int indice = IndiceOtroPago(id);
    if (indice < 0) return std::nullopt;
    const QString antes = ArregloOtrosPagos[size_t(indice)].CLAVE.trimmed();
    QString aviso;
    if (antes == Claves::Subsidio || antes == Claves::Compensacion) {
        if (p.CLAVE.trimmed() == antes)
            aviso = QStringLiteral("Cambio realizado, proceda a cambiar el importe");
        else
            quitaLigadaOtroPago(indice);
    }
    p.id = id;
    ArregloOtrosPagos[size_t(indice)] = p;
    LigaPendientes();
    return aviso;
}

// The linked row is dropped first, while the line's id still resolves. Then the line is erased,
// and the remaining waiting rows are relinked.
void CapturaNomina::BorraOtroPago(int indice) {
    if (indice < 0 || indice >= partidaOtrosPagos()) return;
    quitaLigadaOtroPago(indice);
    ArregloOtrosPagos.erase(ArregloOtrosPagos.begin() + indice);
    LigaPendientes();
}

// Checks run in order: the per-day cap above 31 days, the 002 minimum, presence, then the fixed
// cap. For example, 40 days allow up to 13.39 × 40 = 535.6, so 600 is refused.
std::optional<Rechazo> CapturaNomina::AgregaSubsidio(const std::optional<Decimal>& subsidio,
                                                     const std::optional<Decimal>& dias) {
    // An empty box compares false with anything.
    if (dias && subsidio && *dias > Decimal(31) &&
        *subsidio > Decimal::fromText(QStringLiteral("13.39")) * *dias)
        return Rechazo{
            QStringLiteral("El valor del atributo SubsidioCausado no puede ser mayor que el "
                           "resultado de multiplicar el factor 13.39 por el valor del atributo "
                           "NumDiasPagados cuando el Numero de Días Pagados es mayor a 31 Días."),
            {}};
    // Against the 002 line the row goes to: the first one still without its subsidy.
    std::optional<Decimal> importeLinea;
    if (subsidio) {
        // An empty row is added to a copy; the parent padresDe gives the new last row is the 002
        // line this subsidy would belong to. With no 002 line free, there is no minimum check.
        CapturaNomina despues = *this;
        despues.ArregloSubsidioCausado.push_back(PartidaSubsidio{});
        const int padre =
            padresDe(despues.ArregloSubsidioCausado, ArregloOtrosPagos, Claves::Subsidio).back();
        if (padre != 0) importeLinea = ArregloOtrosPagos[size_t(IndiceOtroPago(padre))].IMPORTE;
    }
    if (subsidio && importeLinea && *subsidio < *importeLinea)
        return Rechazo{QStringLiteral("El Importe del Subsidio Causado debe ser mayor o igual al "
                                      "importe de la Clave 002 de Otros Pagos."),
                       {}};
    if (!subsidio || subsidio->isNegative())
        return Rechazo{QStringLiteral("Debes indicar el Subsidio Causado"),
                       QStringLiteral("TDBSubCausado")};
    // With 31 days or fewer, 410 is refused and 407.02 passes. The check is skipped when days are
    // absent.
    if (dias && *subsidio > Decimal::fromText(QStringLiteral("407.02")) && *dias <= Decimal(31))
        return Rechazo{
            QStringLiteral("El valor del atributo SubsidioCausado no puede ser mayor que 407.02 "
                           "ya que el valor de NumDiasPagados es menor o igual a 31."),
            {}};
    PartidaSubsidio s;
    s.SUBSIDIOCAUSADO = *subsidio;
    ArregloSubsidioCausado.push_back(s);
    LigaPendientes();
    return std::nullopt;
}

// Relinks even when the index was out of range, so stored links are refreshed either way.
void CapturaNomina::BorraSubsidio(int indice) {
    if (indice >= 0 && indice < partidaSubCausado())
        ArregloSubsidioCausado.erase(ArregloSubsidioCausado.begin() + indice);
    LigaPendientes();
}

// Checks run in order: year, year against the payment date, remainder, balance, then balance at
// least the remainder. For example, a balance of 100 with a remainder of 120 is refused.
std::optional<Rechazo> CapturaNomina::AgregaCompensacion(const std::optional<Decimal>& saldo,
                                                         const std::optional<long long>& anio,
                                                         const std::optional<Decimal>& remanente,
                                                         const QDate& fechaPago) {
    if (!anio || *anio < 0)
        return Rechazo{QStringLiteral("Debes indicar el Año"), QStringLiteral("TDBAnio")};
    if (*anio >= 2016) {
        const int m = fechaPago.month(), y = fechaPago.year();
        // For years from 2016 on, with a payment month other than December, a year equal to the
        // payment year is refused. In December, a year after the payment year is refused.
        if ((m != 12 && *anio == y) || (m == 12 && *anio > y))
            return Rechazo{
                QStringLiteral("El Valor del Año no es igual al año en curso. Favor de considerar "
                               "el valor del atributo FechaPago."),
                {}};
    }
    if (!remanente || *remanente <= Decimal())
        return Rechazo{QStringLiteral("Debes indicar un Remanente Saldo a Favor"),
                       QStringLiteral("TDBRemSalFav")};
    if (!saldo || *saldo <= Decimal())
        return Rechazo{QStringLiteral("Debes indicar el Saldo a Favor"),
                       QStringLiteral("TDBSalFav")};
    if (*saldo < *remanente)
        return Rechazo{
            QStringLiteral("El Saldo a Favor que se indica debe ser mayor o igual que el "
                           "Remanente Saldo a Favor"),
            QStringLiteral("TDBSalFav")};
    PartidaCompensacion c;
    c.SALDOAFAVOR = *saldo;
    c.ANIO = *anio;
    c.REMANENTESALFAV = *remanente;
    ArregloCompensaciones.push_back(c);
    LigaPendientes();
    return std::nullopt;
}

// Like BorraSubsidio: the erase is bounds-checked, and links are refreshed afterwards either way.
void CapturaNomina::BorraCompensacion(int indice) {
    if (indice >= 0 && indice < partidaCSF())
        ArregloCompensaciones.erase(ArregloCompensaciones.begin() + indice);
    LigaPendientes();
}

}  // namespace payroll
