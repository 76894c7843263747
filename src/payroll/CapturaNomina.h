// The state of the payroll receipt being captured: the capture mode, the row tables of its
// lines, the keys that oblige it to carry a linked section, and its totals. No window needed.
#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "cfdi/CfdiNomina12.h"
#include "cfdi/TotalesNomina.h"
#include "platform/Decimal.h"

namespace payroll {

using platform::Decimal;

// Keys of the lines that own data in another section; compared on the trimmed key.
namespace Claves {
inline const QString Incapacidad = QStringLiteral("014");
inline const QString HorasExtra = QStringLiteral("019");
inline const QString Acciones = QStringLiteral("045");
inline const QString Isr = QStringLiteral("002");
inline const QString Subsidio = QStringLiteral("002");
inline const QString Compensacion = QStringLiteral("004");
bool EsSeparacion(const QString& clave);  // 022, 023, 025
bool EsJubilacion(const QString& clave);  // 039, 044
}  // namespace Claves

// The parts of a line's amount, by its key (trimmed; "022 " is severance).
Decimal ImporteSueldos(const Decimal& gravado, const Decimal& exento, const QString& clave);
Decimal ImporteSeparacion(const Decimal& gravado, const Decimal& exento, const QString& clave);
Decimal ImporteJubilacion(const Decimal& gravado, const Decimal& exento, const QString& clave);
Decimal ImporteOtrasDeducciones(const Decimal& importe, const QString& clave);
Decimal ImporteImpuestosRetenidos(const Decimal& importe, const QString& clave);

// A type as the grids and tables show it: at least three digits ("##000").
QString FormatoTipo(long long tipo);
// Money as the grids show it: "$1,234.50", " -$1,234.50", "$0.00".
QString FormatoImporteGrid(const Decimal& importe);

// Every line carries an id of the capture (never saved) so that a dialog opened on a line
// finds that line, or learns that it is gone.
struct PartidaPercepcion {
    int id = 0;
    QString TIPO, CLAVE, CONCEPTO;
    Decimal IMPORTEGRAVADO, IMPORTEEXENTO;
    Decimal TOTALSUELDOS, TOTALSEPARACIONINDEMNIZACION, TOTALJUBILACIONPENSIONRETIRO;
};
struct PartidaDeduccion {
    int id = 0;
    QString TIPO, CLAVE, CONCEPTO;
    Decimal IMPORTEGRAVADO, IMPORTEEXENTO;
    Decimal TOTALOTRASDEDUCCIONES, TOTALIMPUESTOSRETENIDOS;
};
struct PartidaIncapacidad {
    long long DIASINCAPACIDAD = 0;
    QString TIPOINCAPACIDAD;
    Decimal DESCUENTO;
};
struct PartidaHorasExtra {
    long long DIAS = 0;
    QString TIPOHORAS;
    long long HORASEXTRA = 0;
    Decimal IMPORTEPAGADO;
    std::optional<int> PARTIDAPADRE;  // row (1-based) of its 019 perception
};
struct PartidaOtroPago {
    int id = 0;
    QString TIPOOTROPAGO, CLAVE, CONCEPTO;
    Decimal IMPORTE;
};
// A subsidy, compensation or share row belongs to one line, named by the line's id (idPadre), so
// that it stays with that line whatever is added, changed or removed around it. A row captured
// before its line waits (idPadre 0) and goes to the first line of its key still without a row.
struct PartidaSubsidio {
    QString TIPOOTROPAGO = QStringLiteral("002");
    Decimal SUBSIDIOCAUSADO;
    int idPadre = 0;  // its other payment keyed 002
};
struct PartidaCompensacion {
    QString TIPOOTROPAGO = QStringLiteral("004");
    Decimal SALDOAFAVOR;
    std::optional<long long> ANIO;
    Decimal REMANENTESALFAV;
    int idPadre = 0;  // its other payment keyed 004
};
struct PartidaAccionTitulo {
    int id = 0;
    Decimal VALORMERCADO, PRECIOALOTORGARSE;
    int idPadre = 0;  // its perception keyed 045
};

// What a change of perceptions did to the other sections, for the window to show.
struct EfectoPercepcion {
    bool limpiaIndemnizacion = false;  // clear the five severance boxes
    bool limpiaJubilacion = false;     // clear the five retirement boxes
    int accionesBorradas = 0;          // share rows removed
    QString aviso;                     // "Cambio realizado..." when the key stayed
};

// Why a row was refused: the message, and the box to mark and focus (empty for none).
struct Rechazo {
    QString mensaje;
    QString caja;
};

class CapturaNomina {
public:
    // 1: the next accepted line dialog adds; 2: it modifies.
    int ModoOperacion = 1;
    QString SerieNomina;
    Decimal TotOtrPagos;  // set by the reload only

    std::vector<PartidaPercepcion> ArregloPercepciones;
    std::vector<PartidaDeduccion> ArregloDeducciones;
    std::vector<PartidaIncapacidad> ArregloIncapacidades;
    std::vector<PartidaHorasExtra> ArregloHorasExtra;
    std::vector<PartidaOtroPago> ArregloOtrosPagos;
    std::vector<PartidaSubsidio> ArregloSubsidioCausado;
    std::vector<PartidaCompensacion> ArregloCompensaciones;
    std::vector<PartidaAccionTitulo> ArregloAccionesTitulos;
    // UUIDs of the related CFDI, in the order added.
    std::vector<QString> Relacionados;

    // The counters are the tables' sizes, so they never disagree with the rows.
    int partidaPercepciones() const { return int(ArregloPercepciones.size()); }
    int partidaDeducciones() const { return int(ArregloDeducciones.size()); }
    int partidaIncapacidad() const { return int(ArregloIncapacidades.size()); }
    int partidaHorasExtra() const { return int(ArregloHorasExtra.size()); }
    int partidaOtrosPagos() const { return int(ArregloOtrosPagos.size()); }
    int partidaSubCausado() const { return int(ArregloSubsidioCausado.size()); }
    int partidaCSF() const { return int(ArregloCompensaciones.size()); }
    int partidaAcTitulos() const { return int(ArregloAccionesTitulos.size()); }

    // The remembered keys, read from the lines: the key of the last line that has one.
    QString valinca() const;
    QString valhrs() const;
    QString valjubila() const;
    QString valindem() const;
    QString valorSub() const;
    QString valorCSF() const;

    // Class totals over the row tables, every decimal kept.
    Decimal TotSueld() const;
    Decimal TotSepIndem() const;
    Decimal TotJubPenRet() const;
    Decimal TotOtDeducciones() const;
    Decimal TotImpRetenidos() const;
    // What the grids' money columns add up to (each cell at two decimals).
    Decimal TotalGravadoPercepciones() const;
    Decimal TotalExentoPercepciones() const;
    Decimal TotalPercepciones() const { return TotSueld() + TotSepIndem() + TotJubPenRet(); }
    Decimal TotalDeducciones() const { return TotOtDeducciones() + TotImpRetenidos(); }
    Decimal TotalOtrosPagos() const;
    Decimal TotalAPagar() const {
        return TotalPercepciones() + TotalOtrosPagos() - TotalDeducciones();
    }

    // The lines as the document will write them (each amount rounded to two) with the totals
    // the document states, added from those lines.
    cfdi::nomina12::Nomina NominaEscrita() const;
    // The last deduction line of type 002 (the ISR boxes show it); nullopt when none.
    std::optional<PartidaDeduccion> DeduccionIsr() const;

    // Empties every table; the mode and series stay.
    void Limpia();

    // Perceptions. Index arguments and results are 0-based positions in the table.
    static PartidaPercepcion NuevaPercepcion(long long tipo, const QString& clave,
                                             const QString& concepto, const Decimal& gravado,
                                             const Decimal& exento);
    // Adds the line, with the share rows its dialog added (rows new in `acciones` against
    // `accionesAntes`; the first of them becomes the line's when it is keyed 045).
    int AgregaPercepcion(PartidaPercepcion p,
                         const std::vector<PartidaAccionTitulo>& accionesAntes = {},
                         const std::vector<PartidaAccionTitulo>& acciones = {});
    // Rewrites the line `id` and applies its dialog's share rows as above; nullopt (nothing
    // changed) when that line is gone. A line that leaves 045 takes its own share row with it.
    std::optional<EfectoPercepcion> ModificaPercepcion(
        int id, PartidaPercepcion p, const std::vector<PartidaAccionTitulo>& accionesAntes = {},
        const std::vector<PartidaAccionTitulo>& acciones = {});
    EfectoPercepcion BorraPercepcion(int indice);
    int IndicePercepcion(int id) const;  // -1 when gone
    // 1-based position of the line among the lines of its own key (PosAT of a 045 line).
    int PosicionEntreIguales(int indice) const;

    // Share rows: a dialog works on a copy and hands it back when accepted.
    int NuevoIdAccion() { return ++ultimoId_; }
    // Applies an edited copy of the share rows taken from `original`: rows removed from the
    // copy go, rows new in it (id not in the original) are appended; the first new one belongs
    // to line `idLinea` when that line is keyed 045 and has no row yet.
    void AplicaAcciones(const std::vector<PartidaAccionTitulo>& original,
                        const std::vector<PartidaAccionTitulo>& editadas, int idLinea = 0);

    // Deductions.
    static PartidaDeduccion NuevaDeduccion(long long tipo, const QString& clave,
                                           const QString& concepto, const Decimal& importe);
    int AgregaDeduccion(PartidaDeduccion d);
    bool ModificaDeduccion(int id, PartidaDeduccion d);  // false when the line is gone
    void BorraDeduccion(int indice);
    int IndiceDeduccion(int id) const;

    // Incapacities and overtime rows (no modification).
    void AgregaIncapacidad(const PartidaIncapacidad& i);
    void BorraIncapacidad(int indice);
    // Links the row to the first 019 perception whose taxed plus exempt amount equals it and
    // that has no overtime row yet (one row per 019 line; a split is two 019 lines). A row that
    // finds no such line is refused, nothing added.
    std::optional<Rechazo> AgregaHorasExtra(PartidaHorasExtra h);
    // Rows (1-based) linked to no 019 line, which the document would leave out.
    std::vector<int> HorasExtraSinPercepcion() const;
    void BorraHorasExtra(int indice);

    // Other payments. The key is kept as typed and compared trimmed.
    static PartidaOtroPago NuevoOtroPago(long long tipo, const QString& clave,
                                         const QString& concepto, const Decimal& importe);
    // The receipt's rules for the line under the contract regime `regimen`; the line `id` (being
    // modified) is left out of them. The refusal's message, or nullopt.
    std::optional<QString> ReglasOtroPago(const QString& regimen, const PartidaOtroPago& p,
                                          int id = 0) const;
    int AgregaOtroPago(PartidaOtroPago p);
    // Rewrites the line `id`; a line that leaves key 002 or 004 takes its subsidy or
    // compensation row with it. nullopt when the line is gone; else the notice to show (empty
    // when none).
    std::optional<QString> ModificaOtroPago(int id, PartidaOtroPago p);
    void BorraOtroPago(int indice);
    int IndiceOtroPago(int id) const;

    // Subsidy and compensation rows, checked as the SAT's rules ask; nullopt when added.
    std::optional<Rechazo> AgregaSubsidio(const std::optional<Decimal>& subsidio,
                                          const std::optional<Decimal>& diasPagados);
    void BorraSubsidio(int indice);
    std::optional<Rechazo> AgregaCompensacion(const std::optional<Decimal>& saldoAFavor,
                                              const std::optional<long long>& anio,
                                              const std::optional<Decimal>& remanente,
                                              const QDate& fechaPago);
    void BorraCompensacion(int indice);

    // The row (0-based) of the subsidy, compensation or share that belongs to the line `id`;
    // -1 when it has none. A row still waiting counts as the next free line's, as the next
    // change would link it.
    int SubsidioDe(int id) const;
    int CompensacionDe(int id) const;
    int AccionDe(int id) const;
    // Gives every waiting row to the first line of its key without a row (after a reload).
    void LigaPendientes();
    // What the document would lose or the PAC refuse: a 002, 004 or 045 line without its own
    // row, or a row of no line. The message naming the first such line or row; nullopt when
    // every line has its row.
    std::optional<QString> RevisaLigadas() const;

private:
    int ultimoId_ = 0;
    // Removes the subsidy or compensation row of other-payment line `indice`, and only it.
    void quitaLigadaOtroPago(int indice);
    void quitaHorasExtraDe(int partida);  // rows of 1-based perception `partida`
    int quitaAccionesDe(int id);          // share rows of perception `id`; how many went
};

}  // namespace payroll
