// The turn of a document to be dispatched.
#include "stamping/TurnoTimbrado.h"

#include <algorithm>
#include <vector>

namespace stamping {

namespace {

// The turns this thread holds, by connection and document, for the inner ones to find.
struct Tomado {
    const platform::db::Connection* db;
    QString documento;
    platform::db::ItemLock* cerrojo;
};
thread_local std::vector<Tomado> tomados;

}  // namespace

TurnoTimbrado::TurnoTimbrado(platform::db::Connection& db, const QString& serie, long long folio)
    : documento_(serie.trimmed().toUpper() + QLatin1Char(':') + QString::number(folio)),
      nombre_(serie + QString::number(folio)) {
    // Series compare case-blind in the database: one document, one turn.
    for (const Tomado& t : tomados)
        if (t.db == &db && t.documento == documento_) {
            cerrojo_ = t.cerrojo;
            return;
        }
    propio_ = std::make_unique<platform::db::ItemLock>(db, QStringLiteral("timbrado"), documento_);
    if (!propio_->tryLock()) return;
    cerrojo_ = propio_.get();
    tomados.push_back({&db, documento_, cerrojo_});
}

TurnoTimbrado::~TurnoTimbrado() {
    if (!propio_) return;
    // Its record goes with its lock, held or lost: a later turn of this thread must ask afresh,
    // never borrow a lock that is gone.
    const auto mio = std::find_if(tomados.begin(), tomados.end(),
                                  [this](const Tomado& t) { return t.cerrojo == propio_.get(); });
    if (mio != tomados.end()) tomados.erase(mio);
    if (propio_->isLocked()) propio_->unlock();
}

bool TurnoTimbrado::tomado() const { return cerrojo_ != nullptr; }

bool TurnoTimbrado::enOtraSesion() const {
    return !cerrojo_ && propio_ && propio_->heldElsewhere();
}

QString TurnoTimbrado::mensaje() const {
    if (cerrojo_) return {};
    if (enOtraSesion())
        return QStringLiteral(
                   "El documento %1 se está timbrando en otra sesión; desde esta no se "
                   "envía a ningún PAC.")
            .arg(nombre_);
    return QStringLiteral("No se pudo tomar el turno de timbrado del documento %1: %2")
        .arg(nombre_, propio_ ? propio_->error() : QString());
}

bool TurnoTimbrado::sinInterrupcion() const { return cerrojo_ && cerrojo_->unbroken(); }

bool TurnoTimbrado::vigente() const { return cerrojo_ && cerrojo_->held(); }

bool TurnoTimbrado::sigue() { return cerrojo_ && cerrojo_->keep(); }

}  // namespace stamping
