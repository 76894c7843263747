/*
 * Builds the worker boxes' look-ups and fills those boxes and the series list, all on the
 * session's database connection. Both look-ups turn the found reports::Trabajador into the boxes'
 * pair of RFC and name, or into nothing when none is found. Filling reads the worker lists before
 * the series, and a failed read stops at once and returns false, leaving whatever was already
 * filled.
 */
#include "reports/forms/CajasReporte.h"

#include <QComboBox>

#include "reports/ListasReporte.h"
#include "shell/Session.h"

namespace reports::forms {

namespace {

platform::db::Connection& cn() { return shell::session().cnBaseDatos; }

// No worker found gives an empty optional, so the box gets no pair to show.
std::optional<shell::forms::CajasTrabajador::Par> par(const std::optional<reports::Trabajador>& t) {
    if (!t) return std::nullopt;
    return shell::forms::CajasTrabajador::Par{t->rfc, t->nombre};
}

}  // namespace

shell::forms::CajasTrabajador::Opciones OpcionesCajasReporte(
    std::function<void(const QString&)> error) {
    shell::forms::CajasTrabajador::Opciones op;
    op.porRFC = [](const QString& t, QString* e) {
        return par(reports::BuscaTrabajadorPorRFC(cn(), t, e));
    };
    op.porNombre = [](const QString& t, QString* e) {
        return par(reports::BuscaTrabajadorPorNombre(cn(), t, e));
    };
    op.error = std::move(error);
    return op;
}

// The series box is cleared only after the worker lists were read. When the series read fails, the
// worker boxes stay filled, the series box stays empty and no first entries are chosen.
bool LlenaCombosReporte(shell::forms::CajasTrabajador& cajas, QComboBox* series, bool sinVacias,
                        QString* error) {
    cajas.Vacia();
    const auto listas = reports::LeeListasTrabajadores(cn(), error);
    if (!listas) return false;
    cajas.PonListas(listas->rfcs, listas->nombres);
    series->clear();
    const auto lista = reports::LeeSeriesSucursales(cn(), sinVacias, error);
    if (!lista) return false;
    series->addItems(*lista);
    cajas.EligePrimeros();
    // An empty series list keeps the current index at -1.
    if (series->count() > 0) series->setCurrentIndex(0);
    return true;
}

}  // namespace reports::forms
