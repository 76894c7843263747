// The capture state of a payroll receipt and the rules that keep its linked rows together.
#include "payroll/CapturaNomina.h"

#include <algorithm>

#include "platform/NumberFormat.h"

namespace payroll {

namespace Claves {
bool EsSeparacion(const QString& clave) {
    const QString c = clave.trimmed();
    return c == QLatin1String("022") || c == QLatin1String("023") || c == QLatin1String("025");
}
bool EsJubilacion(const QString& clave) {
    const QString c = clave.trimmed();
    return c == QLatin1String("039") || c == QLatin1String("044");
}
}  // namespace Claves

Decimal ImporteSueldos(const Decimal& gravado, const Decimal& exento, const QString& clave) {
    return Claves::EsSeparacion(clave) || Claves::EsJubilacion(clave) ? Decimal() : gravado + exento;
}
Decimal ImporteSeparacion(const Decimal& gravado, const Decimal& exento, const QString& clave) {
    return Claves::EsSeparacion(clave) ? gravado + exento : Decimal();
}
Decimal ImporteJubilacion(const Decimal& gravado, const Decimal& exento, const QString& clave) {
    return Claves::EsJubilacion(clave) ? gravado + exento : Decimal();
}
Decimal ImporteOtrasDeducciones(const Decimal& importe, const QString& clave) {
    return clave.trimmed() == Claves::Isr ? Decimal() : importe;
}
Decimal ImporteImpuestosRetenidos(const Decimal& importe, const QString& clave) {
    return clave.trimmed() == Claves::Isr ? importe : Decimal();
}

QString FormatoTipo(long long tipo) {
    return platform::formatNumber(Decimal(tipo), QStringLiteral("##000"));
}

QString FormatoImporteGrid(const Decimal& importe) {
    // The grids' pattern puts a blank before the minus sign of a negative amount.
    const Decimal redondo = importe.rounded(2);
    if (redondo.isNegative())
        return QStringLiteral(" -") + platform::formatNumber(redondo.abs(), QStringLiteral("$###,###,##0.00"));
    return platform::formatNumber(redondo, QStringLiteral("$###,###,##0.00"));
}

namespace {

template <class T, class F>
QString ultimaClave(const std::vector<T>& filas, F aplica) {
    for (auto it = filas.rbegin(); it != filas.rend(); ++it)
        if (aplica(it->CLAVE.trimmed())) return it->CLAVE.trimmed();
    return {};
}

template <class T, class F>
Decimal suma(const std::vector<T>& filas, F campo) {
    Decimal total;
    for (const T& f : filas) total += campo(f);
    return total;
}

template <class T>
int indicePorId(const std::vector<T>& filas, int id) {
    for (size_t i = 0; i < filas.size(); ++i)
        if (filas[i].id == id) return int(i);
    return -1;
}

}  // namespace

QString CapturaNomina::valinca() const {
    return ultimaClave(ArregloPercepciones, [](const QString& c) { return c == Claves::Incapacidad; });
}
QString CapturaNomina::valhrs() const {
    return ultimaClave(ArregloPercepciones, [](const QString& c) { return c == Claves::HorasExtra; });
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
    return ultimaClave(ArregloOtrosPagos, [](const QString& c) { return c == Claves::Compensacion; });
}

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
Decimal CapturaNomina::TotalGravadoPercepciones() const {
    return suma(ArregloPercepciones, [](const auto& p) { return p.IMPORTEGRAVADO.rounded(2); });
}
Decimal CapturaNomina::TotalExentoPercepciones() const {
    return suma(ArregloPercepciones, [](const auto& p) { return p.IMPORTEEXENTO.rounded(2); });
}
Decimal CapturaNomina::TotalOtrosPagos() const {
    return suma(ArregloOtrosPagos, [](const auto& o) { return o.IMPORTE.rounded(2); });
}

std::optional<PartidaDeduccion> CapturaNomina::DeduccionIsr() const {
    for (auto it = ArregloDeducciones.rbegin(); it != ArregloDeducciones.rend(); ++it)
        if (it->TIPO.compare(Claves::Isr, Qt::CaseInsensitive) == 0) return *it;
    return std::nullopt;
}

void CapturaNomina::Limpia() {
    ArregloPercepciones.clear();
    ArregloDeducciones.clear();
    ArregloIncapacidades.clear();
    ArregloHorasExtra.clear();
    ArregloOtrosPagos.clear();
    ArregloSubsidioCausado.clear();
    ArregloCompensaciones.clear();
    ArregloAccionesTitulos.clear();
    TotOtrPagos = Decimal();
}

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

int CapturaNomina::AgregaPercepcion(PartidaPercepcion p) {
    p.id = ++ultimoId_;
    ArregloPercepciones.push_back(p);
    return p.id;
}

int CapturaNomina::IndicePercepcion(int id) const { return indicePorId(ArregloPercepciones, id); }

int CapturaNomina::PosicionEntreIguales(int indice) const {
    const QString clave = ArregloPercepciones[size_t(indice)].CLAVE.trimmed();
    int k = 0;
    for (int i = 0; i <= indice; ++i)
        if (ArregloPercepciones[size_t(i)].CLAVE.trimmed() == clave) ++k;
    return k;
}

void CapturaNomina::quitaHorasExtraDe(int partida) {
    std::erase_if(ArregloHorasExtra,
                  [partida](const PartidaHorasExtra& h) { return h.PARTIDAPADRE == partida; });
}

void CapturaNomina::quitaAccionDe(int posicion) {
    if (posicion >= 1 && posicion <= partidaAcTitulos())
        ArregloAccionesTitulos.erase(ArregloAccionesTitulos.begin() + (posicion - 1));
}

std::optional<EfectoPercepcion> CapturaNomina::ModificaPercepcion(int id, PartidaPercepcion p) {
    const int indice = IndicePercepcion(id);
    if (indice < 0) return std::nullopt;
    EfectoPercepcion e;
    const QString antes = ArregloPercepciones[size_t(indice)].CLAVE.trimmed();
    const QString despues = p.CLAVE.trimmed();
    const bool igual = antes == despues;
    if (antes == Claves::Acciones) {
        if (igual) {
            e.aviso = QStringLiteral("Cambio realizado");
        } else if (PosicionEntreIguales(indice) <= partidaAcTitulos()) {
            quitaAccionDe(PosicionEntreIguales(indice));
            e.accionesBorradas = 1;
        }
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
    p.id = id;
    ArregloPercepciones[size_t(indice)] = p;
    return e;
}

EfectoPercepcion CapturaNomina::BorraPercepcion(int indice) {
    EfectoPercepcion e;
    if (indice < 0 || indice >= partidaPercepciones()) return e;
    const QString clave = ArregloPercepciones[size_t(indice)].CLAVE.trimmed();
    const int partida = indice + 1;
    if (clave == Claves::Acciones) {
        const int k = PosicionEntreIguales(indice);
        if (k <= partidaAcTitulos()) {
            quitaAccionDe(k);
            e.accionesBorradas = 1;
        }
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
    return e;
}

void CapturaNomina::AplicaAcciones(const std::vector<PartidaAccionTitulo>& original,
                                   const std::vector<PartidaAccionTitulo>& editadas) {
    auto contiene = [](const std::vector<PartidaAccionTitulo>& filas, int id) {
        return std::any_of(filas.begin(), filas.end(),
                           [id](const PartidaAccionTitulo& a) { return a.id == id; });
    };
    for (const PartidaAccionTitulo& a : original)
        if (!contiene(editadas, a.id))
            std::erase_if(ArregloAccionesTitulos,
                          [&a](const PartidaAccionTitulo& b) { return b.id == a.id; });
    for (const PartidaAccionTitulo& a : editadas)
        if (!contiene(original, a.id)) ArregloAccionesTitulos.push_back(a);
}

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

int CapturaNomina::AgregaDeduccion(PartidaDeduccion d) {
    d.id = ++ultimoId_;
    ArregloDeducciones.push_back(d);
    return d.id;
}

int CapturaNomina::IndiceDeduccion(int id) const { return indicePorId(ArregloDeducciones, id); }

bool CapturaNomina::ModificaDeduccion(int id, PartidaDeduccion d) {
    const int indice = IndiceDeduccion(id);
    if (indice < 0) return false;
    d.id = id;
    ArregloDeducciones[size_t(indice)] = d;
    return true;
}

void CapturaNomina::BorraDeduccion(int indice) {
    if (indice >= 0 && indice < partidaDeducciones())
        ArregloDeducciones.erase(ArregloDeducciones.begin() + indice);
}

void CapturaNomina::AgregaIncapacidad(const PartidaIncapacidad& i) { ArregloIncapacidades.push_back(i); }

void CapturaNomina::BorraIncapacidad(int indice) {
    if (indice >= 0 && indice < partidaIncapacidad())
        ArregloIncapacidades.erase(ArregloIncapacidades.begin() + indice);
}

int CapturaNomina::AgregaHorasExtra(PartidaHorasExtra h) {
    h.PARTIDAPADRE.reset();
    for (int i = 0; i < partidaPercepciones(); ++i) {
        const PartidaPercepcion& p = ArregloPercepciones[size_t(i)];
        if (p.CLAVE.trimmed() == Claves::HorasExtra &&
            p.IMPORTEGRAVADO + p.IMPORTEEXENTO == h.IMPORTEPAGADO)
            h.PARTIDAPADRE = i + 1;
    }
    ArregloHorasExtra.push_back(h);
    return partidaHorasExtra();
}

void CapturaNomina::BorraHorasExtra(int indice) {
    if (indice >= 0 && indice < partidaHorasExtra())
        ArregloHorasExtra.erase(ArregloHorasExtra.begin() + indice);
}

}  // namespace payroll
