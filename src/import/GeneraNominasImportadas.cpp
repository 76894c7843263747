// The bulk generation of an imported payroll and its recovery after a stop.
#include "import/GeneraNominasImportadas.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "import/FilasImportadas.h"
#include "import/ReservaFolios.h"
#include "payroll/GeneraDocumentoElectronico.h"
#include "platform/Cajas.h"
#include "platform/Clock.h"
#include "platform/DbMessage.h"
#include "printing/ImprimeReciboNomina.h"
#include "seal/ContextoSello.h"
#include "seal/MaterialSerie.h"
#include "shell/ModEstandarBorraNomina.h"
#include "shell/Session.h"
#include "stamping/Mod_MultiPac.h"
#include "stamping/PuntoDeCorte.h"

namespace importacion {

namespace db = platform::db;
using Desenlace = payroll::ResultadoGeneracion::Desenlace;

namespace {

const QString kCorridaPendiente = QStringLiteral(
    "Hay una generación de recibos importados sin terminar. Termínela o abandónela antes de "
    "importar otra nómina.");
const QString kCorridaOcupada = QStringLiteral(
    "Otra importación de nómina está en curso con esta empresa; espere a que termine.");
const QString kSinCandado =
    QStringLiteral("No se pudo apartar la importación de nómina (%1); no se escribió nada.");

// The staging lock for the run: the caller's, or one taken here for its length.
class Candado {
public:
    Candado(db::Connection& cn, schema::StagingTablesLock* delLlamador) : externo_(delLlamador) {
        if (externo_) return;
        propio_ = std::make_unique<schema::StagingTablesLock>(cn);
        // A lock that cannot be taken is not free: a run may hold it unseen.
        ok_ = propio_->tryLock();
    }
    ~Candado() {
        if (propio_) propio_->unlock();
    }
    bool ok() const { return externo_ || ok_; }
    // Why it was not taken: another session's run, or a lock that could not be asked for.
    QString porQue() const {
        return propio_->heldElsewhere() ? kCorridaOcupada : kSinCandado.arg(propio_->error());
    }
    // Not lost with its file removed or replaced, nor with the server's session that held it,
    // after which another session may hold the run. Asked through `cn`, the calling thread's.
    bool vigente(db::Connection& cn) const {
        const schema::StagingTablesLock* l = externo_ ? externo_ : propio_.get();
        return !l->isLocked() || l->held(cn);
    }

private:
    schema::StagingTablesLock* externo_;
    std::unique_ptr<schema::StagingTablesLock> propio_;
    bool ok_ = false;
};

struct Documento {
    QString serie;
    long long folio = 0;
    QString estado, linea;
    // What its step has for the operator, shown on the calling thread just before its line.
    platform::Cajas cajas;
};

std::vector<Documento> documentos(db::Connection& cn, QString* error) {
    std::vector<Documento> lista;
    auto c = cn.query(
        QStringLiteral("SELECT SERIE, FOLIO, ESTADO, LINEA FROM IMPCORRIDA ORDER BY ORDEN"));
    if (!c.ok()) {
        *error = c.error();
        return lista;
    }
    while (c.next()) lista.push_back({c.text(0), c.integer(1), c.text(2).trimmed(), c.text(3), {}});
    return lista;
}

bool anota(db::Connection& cn, const Documento& d) {
    return cn.exec(
        QStringLiteral("UPDATE IMPCORRIDA SET ESTADO = ?, LINEA = ? WHERE SERIE = ? AND FOLIO = ?"),
        {d.estado, d.linea, d.serie, d.folio});
}

QString documento(const QString& serie, long long folio) { return serie + QString::number(folio); }

// Why a run stops once its lock was lost (its file removed or replaced; on the server, the
// session that held it ended): another session may have taken the run since, so this one writes
// nothing more of it.
QString sinBloqueo(const db::Connection& cn, const QString& donde) {
    return donde +
           (cn.isServer()
                ? QStringLiteral(": la sesión del servidor que guardaba el bloqueo de la "
                                 "importación terminó (o no se pudo comprobar que siga) y otra "
                                 "sesión puede haber tomado esta generación; esta sesión ya no "
                                 "escribe nada de ella. Vuelva a abrir la importación para "
                                 "terminarla o abandonarla.")
                : QStringLiteral(": el archivo de bloqueo de la importación se borró o se "
                                 "reemplazó y otra sesión puede haber tomado esta generación; "
                                 "esta sesión ya no escribe nada de ella. Vuelva a abrir la "
                                 "importación para terminarla o abandonarla."));
}

// The run's record of a document, written only while the run is still this session's: its lock
// is asked inside the write's transaction. On the embedded engine no other session's write can
// pass that transaction until it ends; on the server the lock is another session's, which may end
// between the question and the commit: only that one write can follow its loss. The reason when
// it was not written.
QString anotaEnTurno(db::Connection& cn, const Documento& d, const Candado* candado) {
    const QString sinRegistro = QStringLiteral("No se pudo registrar el avance de la corrida: ");
    if (!candado) return anota(cn, d) ? QString() : sinRegistro + cn.lastError();
    db::Transaction tx(cn);
    if (!tx.ok()) return sinRegistro + cn.lastError();
    if (!candado->vigente(cn))
        return sinBloqueo(cn, QStringLiteral("La generación se detuvo en el documento %1")
                                  .arg(documento(d.serie, d.folio)));
    if (!anota(cn, d) || !tx.commit()) return sinRegistro + cn.lastError();
    return {};
}

// A status line is one line: a message's own line breaks become blanks.
QString unaLinea(QString texto) {
    texto.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
    texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return texto.trimmed();
}

// Whether a step's reason is the connection's own sentence for a server out of reach or a session
// lost, at its start or after the step's own words.
bool porConexion(const QString& motivo) {
    if (db::isConnectionMessage(motivo)) return true;
    for (qsizetype i = motivo.indexOf(QLatin1String(": ")); i >= 0;
         i = motivo.indexOf(QLatin1String(": "), i + 2))
        if (db::isConnectionMessage(motivo.mid(i + 2))) return true;
    return false;
}

// The line of a receipt kept unstamped because the server could not be reached.
QString lineaSinServidor(const QString& serie, long long folio, const QString& motivo) {
    return LineaError(
        serie, folio,
        QStringLiteral("No se timbró porque no se pudo llegar al servidor de base de datos; "
                       "se conserva sin timbrar, con su folio, y no se envió a ningún PAC. "
                       "Tímbrelo después desde Documentos (al abrir su PDF se ofrece "
                       "timbrarlo) o terminando la generación desde la importación si se "
                       "detuvo. Detalle: ") +
            motivo);
}

// The line of a receipt kept unstamped because no active PAC's account opens in this session (a
// password under a key it cannot read): the place's fault, never paid for with the receipt.
QString lineaSinCuenta(const QString& serie, long long folio, const QString& motivo) {
    return LineaError(
        serie, folio,
        QStringLiteral("No se timbró porque la cuenta de ningún PAC activo se puede usar desde "
                       "esta sesión; se conserva sin timbrar, con su folio, y no se envió a "
                       "ningún PAC. Tímbrelo después desde Documentos (al abrir su PDF se ofrece "
                       "timbrarlo) cuando la contraseña de timbrado se pueda leer. Detalle: ") +
            motivo);
}

// What a run stopped before its receipts says of itself: what it keeps, `guardados` the receipts
// its record holds as saved (none in a new run).
QString quedaSinTerminar(int guardados) {
    const QString fin = QStringLiteral(
        " y los renglones importados: termínela desde la importación cuando se "
        "resuelva.");
    if (guardados == 0)
        return QStringLiteral(
                   "\nLa generación se detuvo antes de guardar ningún recibo y queda sin "
                   "terminar, con sus folios apartados") +
               fin;
    return (guardados == 1
                ? QStringLiteral("\nLa generación se detuvo antes de generar sus recibos y queda "
                                 "sin terminar, con el recibo ya guardado, los folios")
                : QStringLiteral("\nLa generación se detuvo antes de generar sus recibos y queda "
                                 "sin terminar, con los %1 recibos ya guardados, los folios")
                      .arg(guardados)) +
           fin;
}

// Why a run cannot generate the receipts of its series from this session, in words; empty when it
// can. The run stops before the first of them, left to finish as it is.
QString sinMaterial(db::Connection& cn, const ServiciosCorrida& s,
                    const std::vector<QString>& series, int guardados) {
    const QString carpeta = s.carpetaPrograma.isEmpty() ? cn.dataFolder() : s.carpetaPrograma;
    QStringList motivos;
    for (const QString& serie : series)
        if (const QString m = seal::MaterialQueNoAbre(cn, carpeta, serie); !m.isEmpty())
            motivos << m;
    if (motivos.isEmpty()) return {};
    return motivos.join(QLatin1Char('\n')) + quedaSinTerminar(guardados);
}

// Why no receipt of the run can be stamped from this session: no active PAC's account can be
// used, one of them for a stored password this session cannot open. Each receipt would only be
// kept unstamped: the run stops before the first of them, left to finish as it is.
QString sinCuenta(db::Connection& cn, const ServiciosCorrida& s, int guardados) {
    const QString motivo = s.cuentasPac ? s.cuentasPac(cn) : stamping::SinCuentaLegible(cn);
    if (motivo.isEmpty()) return {};
    return QStringLiteral("No se puede timbrar desde esta sesión con ningún PAC activo.\n") +
           motivo + quedaSinTerminar(guardados);
}

// A run's reads of a receipt's stamp while the server comes back: each read waits a few seconds
// for its connection.
constexpr int kLecturasSinServidor = 3;

// What the run takes of the session, read once on the calling thread: a worker reads none.
struct DeLaSesion {
    seal::Autoria autoria;        // who seals and where
    stamping::Estacion estacion;  // who counts the stamps
    bool formatoCliente = false;  // the customer receipt layouts
    static DeLaSesion lee() {
        const auto& s = shell::session();
        return {{s.sUsuario, s.sNombrePc}, {s.sRFCRegistrado, s.sNombrePc}, s.FormatoCliente};
    }
};

// Where documents are generated: a connection, the road's services on it and the series'
// sealing contexts. The calling thread has one over the run's connection; each worker its own.
class Puesto {
public:
    // The series' context opened on the calling thread, whose key a worker shares; none there,
    // the context is opened here.
    using Bases = std::function<const seal::ContextoSello*(const QString& serie)>;
    Puesto(db::Connection& cn, const ServiciosCorrida& s, const DeLaSesion& sesion,
           const Candado* candado, Bases bases = {})
        : cn_(cn), s_(s), sesion_(sesion), candado_(candado), bases_(std::move(bases)) {
        generacion_.timbra = [this](const QString& ruta, const QString& serie, long long folio) {
            auto hecho = s_.timbra
                             ? s_.timbra(cn_, ruta, serie, folio)
                             : stamping::TimbraMultiPac(cn_, ruta, serie, folio, sesion_.estacion);
            sinCuenta_ = hecho.estado == stamping::ResultadoTimbrado::Estado::NoEnviado &&
                         hecho.sinCuentaLegible;
            return hecho;
        };
        generacion_.imprime = [this](const QString& serie, long long folio, bool) {
            if (s_.imprime) return s_.imprime(cn_, serie, folio);
            const auto hecho = printing::ImprimeReciboNomina(
                cn_, sesion_.formatoCliente, QStringLiteral("4.0"), serie, folio, false, false, {});
            return hecho.ok ? QString() : hecho.error;
        };
        // A step cut by a lost connection before anything went to a PAC keeps its receipt, to
        // be tried again here rather than deleted with its folio.
        // So does one that no active PAC's account could be used for from this session.
        generacion_.conservaSinEnviar = [this](const QString& motivo) {
            if (!porConexion(motivo)) return sinCuenta_;
            sinServidor_ = true;
            return true;
        };
    }

    db::Connection& db() { return cn_; }

    seal::ContextoSello& contexto(const QString& serie) {
        auto& c = contextos_[serie];
        if (!c) {
            const seal::ContextoSello* base = bases_ ? bases_(serie) : nullptr;
            if (base) {
                c = std::make_unique<seal::ContextoSello>(*base, cn_);
            } else {
                const QString carpeta =
                    s_.carpetaPrograma.isEmpty() ? cn_.dataFolder() : s_.carpetaPrograma;
                c = std::make_unique<seal::ContextoSello>(cn_, carpeta, serie, sesion_.autoria);
                // The key opens once, before the first document; a key that does not open fails
                // each document with its reason.
                if (c->listo()) c->preparaLlave();
            }
        }
        return *c;
    }

    // The saved document's road; its outcome and line recorded. The reason when the record
    // could not be kept (the run stops), empty otherwise.
    QString genera(Documento& d) {
        d.cajas.clear();
        if (candado_ && !candado_->vigente(cn_))
            return sinBloqueo(cn_, QStringLiteral("La generación se detuvo antes del documento %1")
                                       .arg(documento(d.serie, d.folio)));
        auto existe =
            cn_.scalar(QStringLiteral("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?"),
                       {d.serie, d.folio});
        if (existe && existe->toLongLong() == 0) {
            // Discarded before the stop, its record not yet told.
            d.estado = QStringLiteral("X");
            d.linea = LineaError(
                d.serie, d.folio,
                QStringLiteral(
                    "No se timbró y se eliminó antes de la interrupción; su folio quedó libre."));
        } else {
            sinServidor_ = sinCuenta_ = false;
            auto hecho =
                payroll::GeneraDocumentoElectronico(contexto(d.serie), d.folio, generacion_);
            if (sinServidor_) hecho = otraVez(d, std::move(hecho));
            d.cajas = std::move(hecho.cajas);
            const QString& mensaje = hecho.mensaje;
            switch (hecho.desenlace) {
                case Desenlace::Generado:
                    d.estado = QStringLiteral("G");
                    d.linea = LineaTimbrado(d.serie, d.folio);
                    // Stamped, its PDF not written: said on a line of its own.
                    if (!hecho.mensaje.isEmpty())
                        d.linea += QLatin1Char('\n') + LineaError(d.serie, d.folio, hecho.mensaje);
                    break;
                case Desenlace::Pendiente: {
                    d.estado = QStringLiteral("P");
                    const auto pac = ModEstandar::PacPendiente(cn_, d.serie, d.folio);
                    d.linea = QStringLiteral("Pendiente: %1 en %2: %3")
                                  .arg(documento(d.serie, d.folio),
                                       pac && !pac->isEmpty() ? *pac : QStringLiteral("el PAC"),
                                       unaLinea(mensaje));
                    break;
                }
                case Desenlace::ConservadoSinTimbre:
                    if (sinServidor_) {
                        // Still out of reach: a run finished again from the import tries it again.
                        d.estado = QStringLiteral("K");
                        d.linea = lineaSinServidor(d.serie, d.folio, mensaje);
                        break;
                    }
                    if (sinCuenta_) {
                        d.estado = QStringLiteral("K");
                        d.linea = lineaSinCuenta(d.serie, d.folio, mensaje);
                        break;
                    }
                    [[fallthrough]];
                case Desenlace::ConservadoConError:
                case Desenlace::Cancelado:  // done: it is never stamped
                    d.estado = QStringLiteral("C");
                    d.linea = LineaError(d.serie, d.folio, mensaje);
                    break;
                default:
                    d.estado = QStringLiteral("X");
                    d.linea = LineaError(d.serie, d.folio, mensaje);
                    break;
            }
        }
        return anotaEnTurno(cn_, d, candado_);
    }

private:
    // The receipt's step again, once its connection answers: only when no stamp and no pending
    // mark are stored for it (a mark whose write looked cut may have been made: it stays pending
    // at its PAC, never asked again from here). Kept as it was when the server cannot be read.
    payroll::ResultadoGeneracion otraVez(const Documento& d, payroll::ResultadoGeneracion hecho) {
        for (int lectura = 0; lectura < kLecturasSinServidor; ++lectura) {
            auto c = cn_.query(
                QStringLiteral("SELECT (SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND "
                               "FOLIO = ? AND TRIM(COALESCE(UUID, '')) <> ''), "
                               "(SELECT COUNT(*) FROM DATOS_RESPONSE WHERE SERIE = ? AND "
                               "FOLIO = ? AND TIMBRADOPENDIENTE = 1)"),
                {d.serie, d.folio, d.serie, d.folio});
            if (!c.ok() || !c.next()) continue;
            const bool timbre = c.integer(0) > 0, marca = c.integer(1) > 0;
            c = {};
            if (!timbre && !marca) {
                sinServidor_ = false;
                auto otra =
                    payroll::GeneraDocumentoElectronico(contexto(d.serie), d.folio, generacion_);
                // The first try's boxes come before the second's.
                platform::AgregaCajas(hecho.cajas, otra.cajas);
                otra.cajas = std::move(hecho.cajas);
                return otra;
            }
            sinServidor_ = false;
            hecho.desenlace = marca ? Desenlace::Pendiente : Desenlace::ConservadoConError;
            if (marca)
                hecho.mensaje = QStringLiteral(
                                    "No se sabe si el PAC recibió el documento %1: su envío quedó "
                                    "registrado antes de perderse la conexión. Se conserva con su "
                                    "folio; su timbrado queda pendiente.\n")
                                    .arg(documento(d.serie, d.folio)) +
                                hecho.mensaje;
            return hecho;
        }
        return hecho;
    }

    db::Connection& cn_;
    const ServiciosCorrida& s_;
    const DeLaSesion& sesion_;
    const Candado* candado_;  // the run's lock, asked before each step and in its record's write
    Bases bases_;
    bool sinServidor_ = false;  // this receipt's step was kept for a lost connection
    bool sinCuenta_ = false;    // its stamping found no PAC account this session can use
    payroll::ServiciosGeneracion generacion_;
    std::map<QString, std::unique_ptr<seal::ContextoSello>> contextos_;
};

// Names of the workers' connections, never two alike in the process.
std::atomic<int> siguienteConexion{0};

class Corrida {
public:
    Corrida(db::Connection& cn, const ServiciosCorrida& s, ResultadoCorrida& r,
            Candado* candado = nullptr)
        : cn_(cn),
          s_(s),
          r_(r),
          sesion_(DeLaSesion::lee()),
          local_(cn, s, sesion_, candado),
          candado_(candado) {}

    // Both phases over the run's record, then the staging tables emptied.
    void corre() {
        QString error;
        std::vector<Documento> lista = documentos(cn_, &error);
        if (!error.isEmpty()) return falla(QStringLiteral("No se pudo leer la corrida: ") + error);
        // Kept unstamped for a server out of reach: tried again as any saved one.
        for (Documento& d : lista)
            if (d.estado == QLatin1String("K")) d.estado = QStringLiteral("S");
        r_.documentos = static_cast<int>(lista.size());
        // A series this session cannot seal with stops the run before any of its receipts is
        // saved or generated: each would only fail and be deleted, its folio freed.
        std::vector<QString> series;
        for (const Documento& d : lista)
            if ((d.estado == QLatin1String("N") || d.estado == QLatin1String("S")) &&
                std::find(series.begin(), series.end(), d.serie) == series.end())
                series.push_back(d.serie);
        const int guardados =
            static_cast<int>(std::count_if(lista.begin(), lista.end(), [](const Documento& d) {
                return d.estado != QLatin1String("N") && d.estado != QLatin1String("E") &&
                       d.estado != QLatin1String("X");
            }));
        if (const QString motivo = sinMaterial(cn_, s_, series, guardados); !motivo.isEmpty())
            return falla(motivo);
        // So does one whose receipts no active PAC's account could be used for from here.
        if (!series.empty())
            if (const QString motivo = sinCuenta(cn_, s_, guardados); !motivo.isEmpty())
                return falla(motivo);
        if (s_.limpiaEstatus) s_.limpiaEstatus();
        const int porHacer =
            static_cast<int>(std::count_if(lista.begin(), lista.end(), [](const Documento& d) {
                return d.estado == QLatin1String("N") || d.estado == QLatin1String("S");
            }));
        bool completa = false;
        // Even one worker: this thread saves the next documents meanwhile, off the generation's
        // path. A single document has nothing to overlap with.
        if (porHacer > 1) {
            completa = enParalelo(lista, porHacer);
        } else {
            for (Documento& d : lista)
                if (d.estado == QLatin1String("N") && !guarda(d)) return;
            completa = enOrden(lista);
        }
        if (completa) termina();
    }

    // Every staged row and the run's record go together.
    void termina() {
        db::Transaction tx(cn_);
        if (tx.ok() && candado_ && !candado_->vigente(cn_))
            return falla(
                sinBloqueo(cn_, QStringLiteral("No se vaciaron las tablas de importación")));
        for (const char* tabla : {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2", "IMPCORRIDA"})
            if (cn_.tableExists(QLatin1String(tabla)) &&
                !cn_.exec(QStringLiteral("DELETE FROM ") + QLatin1String(tabla)))
                return falla(QStringLiteral("No se pudieron vaciar las tablas de importación: ") +
                             cn_.lastError());
        stamping::PuntoDeCorte("limpieza");
        if (!tx.commit())
            return falla(QStringLiteral("No se pudieron vaciar las tablas de importación: ") +
                         cn_.lastError());
        r_.ok = true;
    }

private:
    void falla(const QString& error) {
        r_.ok = false;
        r_.error = error;
    }

    // The document's lines and progress, on the calling thread.
    void informa(const Documento& d, int hechos) {
        if (d.estado == QLatin1String("G")) r_.ListaEnvio.emplace_back(d.serie, d.folio);
        ++(d.estado == QLatin1String("G") || (d.estado == QLatin1String("C") && timbrado(d))
               ? r_.timbrados
           : d.estado == QLatin1String("P") || d.estado == QLatin1String("K") ? r_.pendientes
           : d.estado == QLatin1String("E")                                   ? r_.noGuardados
                                                                              : r_.rechazados);
        for (const QString& linea : d.linea.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            r_.lineas << linea;
            if (s_.agregaEstatus) s_.agregaEstatus(linea);
        }
        if (s_.avance) s_.avance(hechos, r_.documentos);
    }

    // A kept document has its stamp when a later step failed, none when only its removal did.
    bool timbrado(const Documento& d) {
        const auto n = cn_.scalar(
            QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ? "
                           "AND COALESCE(UUID, '') <> ''"),
            {d.serie, d.folio});
        return n && n->toLongLong() > 0;
    }

    // Each saved document generated here, one after another: a run with one document to do.
    bool enOrden(std::vector<Documento>& lista) {
        int hechos = 0;
        for (Documento& d : lista) {
            if (d.estado == QLatin1String("S")) {
                const QString error = local_.genera(d);
                platform::PresentaCajas(d.cajas);
                if (!error.isEmpty()) {
                    falla(error);
                    return false;
                }
            }
            informa(d, ++hechos);
        }
        return true;
    }

    // What the calling thread and the workers share, under `m`.
    struct Reparto {
        std::mutex m;
        std::condition_variable cambio;
        std::vector<size_t> porGenerar;  // positions in the list, in folio order, as they are saved
        size_t siguiente = 0;            // the next of porGenerar to hand out
        bool guardando = true;           // more may come into porGenerar
        std::vector<char> hecho;         // by position in the list
        // The sealing contexts of the series, opened on the calling thread.
        std::map<QString, std::unique_ptr<seal::ContextoSello>> bases;
        QStringList avisos;         // workers that could not start, to be told
        int vivos = 0;              // workers not yet ended
        bool para = false;          // hand out nothing more
        QString error;              // a worker's record could not be kept
        size_t fallido = SIZE_MAX;  // and at which position
    };

    // The workers stop taking documents and are waited for, however the calling thread leaves.
    struct Hilos {
        Reparto& rp;
        std::vector<std::thread> hilos;
        ~Hilos() {
            {
                std::lock_guard<std::mutex> g(rp.m);
                rp.para = true;
            }
            rp.cambio.notify_all();
            for (std::thread& h : hilos) h.join();
        }
    };

    // A worker: its connection, then documents as they are handed out. A document is taken by
    // one worker alone, and its outcome is recorded before it is marked done.
    void trabaja(Reparto& rp, std::vector<Documento>& lista, const QString& nombre) {
        QString sinConexion;
        {
            db::Connection cn(nombre);
            const bool conectada = cn.openLike(lugar_);
            // A worker without its connection takes nothing, and says so; what no worker takes,
            // the calling thread does.
            if (!conectada) {
                sinConexion =
                    QStringLiteral(
                        "Aviso: un proceso de generación no pudo abrir la base de datos y "
                        "no generó documentos: ") +
                    unaLinea(cn.lastError());
            } else {
                Puesto puesto(cn, s_, sesion_, candado_,
                              [&rp](const QString& serie) -> const seal::ContextoSello* {
                                  std::lock_guard<std::mutex> g(rp.m);
                                  const auto it = rp.bases.find(serie);
                                  return it == rp.bases.end() ? nullptr : it->second.get();
                              });
                for (;;) {
                    size_t i = 0;
                    {
                        std::unique_lock<std::mutex> g(rp.m);
                        rp.cambio.wait(g, [&] {
                            return rp.para || rp.siguiente < rp.porGenerar.size() || !rp.guardando;
                        });
                        if (rp.para || rp.siguiente >= rp.porGenerar.size()) break;
                        i = rp.porGenerar[rp.siguiente++];
                    }
                    QString error;
                    try {
                        error = puesto.genera(lista[i]);
                    } catch (const std::exception& e) {
                        error =
                            QStringLiteral("Ocurrió un error inesperado con el documento %1: %2")
                                .arg(documento(lista[i].serie, lista[i].folio),
                                     QString::fromLocal8Bit(e.what()));
                    }
                    {
                        std::lock_guard<std::mutex> g(rp.m);
                        rp.hecho[i] = 1;
                        if (!error.isEmpty() && rp.fallido == SIZE_MAX) {
                            rp.error = error;
                            rp.fallido = i;
                            rp.para = true;
                        }
                    }
                    rp.cambio.notify_all();
                }
                cn.close();
            }
        }  // the connection ends on this thread
        {
            std::lock_guard<std::mutex> g(rp.m);
            if (!sinConexion.isEmpty()) rp.avisos << sinConexion;
            --rp.vivos;
        }
        rp.cambio.notify_all();
    }

    // The documents saved here one by one, each handed to the workers once saved: the first are
    // sealed and stamped while the next are saved. Lines and progress are told here in folio
    // order as each document and all before it are done. `porHacer`: the documents to save or
    // generate.
    bool enParalelo(std::vector<Documento>& lista, int porHacer) {
        // Where the run's connection is, with what it has attached, for the workers' to open.
        lugar_ = cn_.place();
        Reparto rp;
        rp.hecho.assign(lista.size(), 0);
        // Handed to the workers: read here only once done, a worker writes the document meanwhile.
        std::vector<char> repartido(lista.size(), 0);
        const int n = std::clamp(s_.trabajadores, 1, porHacer);
        rp.vivos = n;
        const int corrida = siguienteConexion.fetch_add(1);
        Hilos hilos{rp, {}};
        for (int k = 0; k < n; ++k) {
            const QString nombre = QStringLiteral("corrida-%1-%2").arg(corrida).arg(k + 1);
            hilos.hilos.emplace_back([&, nombre] { trabaja(rp, lista, nombre); });
        }
        const auto avisa = [&] {
            QStringList avisos;
            {
                std::lock_guard<std::mutex> g(rp.m);
                avisos = std::exchange(rp.avisos, {});
            }
            for (const QString& linea : avisos) {
                r_.lineas << linea;
                if (s_.agregaEstatus) s_.agregaEstatus(linea);
            }
        };
        QElapsedTimer desdeAtencion;
        desdeAtencion.start();

        size_t guardado = 0;  // documents before this one are saved and handed out, or failed
        bool guardando = true;
        int hechos = 0;
        for (size_t i = 0; i < lista.size();) {
            avisa();
            Documento& d = lista[i];
            // Told as soon as it is done, before saving more.
            bool listo = false;
            if (i < guardado) {
                std::lock_guard<std::mutex> g(rp.m);
                listo = !repartido[i] || rp.hecho[i];
            }
            if (!listo && guardando) {
                {
                    std::lock_guard<std::mutex> g(rp.m);
                    guardando = !rp.para && guardado < lista.size();
                    rp.guardando = guardando;
                }
                if (!guardando) {
                    rp.cambio.notify_all();
                    continue;
                }
                Documento& siguiente = lista[guardado];
                if (siguiente.estado == QLatin1String("N") && !guarda(siguiente)) return false;
                if (siguiente.estado == QLatin1String("S")) {
                    // The series' key opens here, its boxes shown here, before a worker needs it.
                    std::unique_ptr<seal::ContextoSello> base;
                    if (!rp.bases.count(siguiente.serie)) {
                        seal::ContextoSello& propio = local_.contexto(siguiente.serie);
                        platform::PresentaCajas(propio.tomaCajas());
                        base = std::make_unique<seal::ContextoSello>(propio, cn_);
                    }
                    {
                        std::lock_guard<std::mutex> g(rp.m);
                        if (base) rp.bases[siguiente.serie] = std::move(base);
                        rp.porGenerar.push_back(guardado);
                    }
                    repartido[guardado] = 1;
                    rp.cambio.notify_all();
                }
                if (++guardado == lista.size()) {
                    {
                        std::lock_guard<std::mutex> g(rp.m);
                        rp.guardando = guardando = false;
                    }
                    rp.cambio.notify_all();
                }
                if (s_.atiende && desdeAtencion.elapsed() >= 100) {
                    s_.atiende();
                    desdeAtencion.restart();
                }
                continue;
            }
            if (repartido[i]) {
                bool propio = false;  // no worker is left to take it: this thread does
                for (;;) {
                    std::unique_lock<std::mutex> g(rp.m);
                    if (rp.hecho[i]) break;
                    if (rp.vivos == 0) {
                        propio = !rp.para;
                        break;
                    }
                    rp.cambio.wait_for(g, std::chrono::milliseconds(100));
                    if (rp.hecho[i] || rp.vivos == 0) continue;
                    g.unlock();
                    if (s_.atiende) s_.atiende();
                }
                avisa();
                QString error;
                {
                    std::lock_guard<std::mutex> g(rp.m);
                    if (rp.hecho[i]) {
                        if (rp.fallido == i) error = rp.error;
                    } else if (!propio) {
                        error = rp.error.isEmpty()
                                    ? QStringLiteral("La corrida se detuvo antes del documento %1.")
                                          .arg(documento(d.serie, d.folio))
                                    : rp.error;
                    }
                }
                if (propio) error = local_.genera(d);
                // Its step's boxes, here in the document's turn.
                platform::PresentaCajas(d.cajas);
                if (!error.isEmpty()) {
                    falla(error);
                    return false;
                }
            } else if (i >= guardado) {
                // Saving stopped before it: a worker's record could not be kept.
                std::lock_guard<std::mutex> g(rp.m);
                falla(rp.error.isEmpty()
                          ? QStringLiteral("La corrida se detuvo antes del documento %1.")
                                .arg(documento(d.serie, d.folio))
                          : rp.error);
                return false;
            }
            informa(d, ++hechos);
            ++i;
        }
        return true;
    }

    // The document's rows all at once, or none: a failure leaves its line and its folio free.
    bool guarda(Documento& d) {
        const auto& sesion = shell::session();
        const Auditoria a{s_.reloj ? s_.reloj() : platform::Clock::now(), sesion.sUsuario,
                          sesion.sNombrePc};
        QString error;
        bool sinRespuesta = false;  // the commit's answer was lost with the server's session
        {
            db::Transaction tx(cn_);
            // Without the import's lock another session may hold the run and its staging
            // tables: asked here, inside the save's transaction, nothing of it is saved.
            if (tx.ok() && candado_ && !candado_->vigente(cn_)) {
                falla(
                    sinBloqueo(cn_, QStringLiteral("La generación se detuvo antes del documento %1")
                                        .arg(documento(d.serie, d.folio))));
                return false;
            }
            error = tx.ok()
                        ? InsertaDocumentoImportado(cn_, d.serie, d.folio, a)
                        : QStringLiteral("No se pudo iniciar la transacción: ") + cn_.lastError();
            if (error.isEmpty()) {
                d.estado = QStringLiteral("S");
                if (!anota(cn_, d)) {
                    error = cn_.lastError();
                } else if (!tx.commit()) {
                    error = cn_.lastError();
                    sinRespuesta = cn_.commitUnknown();
                }
            }
        }  // rolled back unless committed
        if (error.isEmpty()) return true;
        if (sinRespuesta) {
            const auto hecho = guardadoSinRespuesta(d, a);
            if (!hecho) {
                // Its record says it, whichever it was: the run is finished from the import.
                falla(
                    QStringLiteral(
                        "La generación se detuvo en el documento %1: se perdió la conexión con el "
                        "servidor al guardarlo y no se sabe si quedó guardado; termine la "
                        "generación desde la importación.\n")
                        .arg(documento(d.serie, d.folio)) +
                    cn_.lastError().section(QLatin1Char('\n'), 0, 0));
                return false;
            }
            if (*hecho) return true;  // saved: generated as any other
            error = QStringLiteral(
                "No se guardó: se perdió la conexión con el servidor antes de confirmarlo.");
        }
        d.estado = QStringLiteral("E");
        d.linea = LineaError(d.serie, d.folio, error);
        error = anotaEnTurno(cn_, d, candado_);
        if (error.isEmpty()) return true;
        falla(error);
        return false;
    }

    // After a save whose commit's answer was lost: the run's record marked saved and the receipt
    // from this computer, written in that one transaction, are there when the server made it.
    // nullopt when the server cannot be asked.
    std::optional<bool> guardadoSinRespuesta(const Documento& d, const Auditoria& a) {
        auto c =
            cn_.query(QStringLiteral("SELECT c.ESTADO, n.DONDE FROM IMPCORRIDA c "
                                     "JOIN NOMINAS n ON n.SERIE = c.SERIE AND n.FOLIO = c.FOLIO "
                                     "WHERE c.SERIE = ? AND c.FOLIO = ?"),
                      {d.serie, d.folio});
        if (!c.ok()) return std::nullopt;
        return c.next() && c.text(0).trimmed() == QLatin1String("S") &&
               c.text(1).trimmed() == a.equipo.trimmed();
    }

    db::Connection& cn_;
    const ServiciosCorrida& s_;
    ResultadoCorrida& r_;
    const DeLaSesion sesion_;
    Puesto local_;
    db::Connection::Place lugar_;
    Candado* candado_;
};

// The run over its record; one that stops leaves to its finish every document it did not get to
// tell (each told one is in exactly one of the counts).
void corre(db::Connection& cn, const ServiciosCorrida& s, ResultadoCorrida& r, Candado& lock) {
    Corrida(cn, s, r, &lock).corre();
    if (!r.ok)
        r.porTerminar = r.documentos - (r.timbrados + r.pendientes + r.rechazados + r.noGuardados);
}

}  // namespace

int TrabajadoresPorOmision() { return QThread::idealThreadCount() >= 4 ? 2 : 1; }

QString ConteoCorrida(const ResultadoCorrida& r, int conErrores) {
    return QStringLiteral(
               "%1 timbrados, %2 rechazados, %3 pendientes, %4 no guardados, %5 con errores en el "
               "libro")
               .arg(r.timbrados)
               .arg(r.rechazados)
               .arg(r.pendientes)
               .arg(r.noGuardados)
               .arg(conErrores) +
           (r.porTerminar > 0
                ? QStringLiteral(", %1 por terminar desde la importación").arg(r.porTerminar)
                : QString());
}

QString LeyendaEnvio(const ResultadoCorrida& r, int conErrores) {
    const int total =
        r.timbrados + r.rechazados + r.pendientes + r.noGuardados + r.porTerminar + conErrores;
    if (r.timbrados == total) return {};
    return QStringLiteral("Se timbraron %1 de %2 documentos").arg(r.timbrados).arg(total);
}

QString LineaTimbrado(const QString& serie, long long folio) {
    return QStringLiteral("Documento Timbrado OK! Serie:") + serie + QStringLiteral(" Folio:") +
           QString::number(folio);
}

QString LineaError(const QString& serie, long long folio, const QString& mensaje) {
    return QStringLiteral("Error: ") + documento(serie, folio) + QStringLiteral(": ") +
           unaLinea(mensaje);
}

bool HayCorridaPendiente(db::Connection& cn) {
    return schema::StagingTablesLock::hasUnfinishedRun(cn);
}

CorridaPendiente DescribeCorridaPendiente(db::Connection& cn) {
    CorridaPendiente p;
    // A saved receipt may have been stamped or deleted from the documents browser since the
    // stop: it is no longer the finish's to generate.
    auto c = cn.query(QStringLiteral(
        "SELECT c.ESTADO, "
        "CASE WHEN EXISTS (SELECT 1 FROM NOMINAS n WHERE n.SERIE = c.SERIE AND n.FOLIO = c.FOLIO) "
        "AND NOT EXISTS (SELECT 1 FROM DATOSELECTRONICA d WHERE d.SERIE = c.SERIE AND "
        "d.FOLIO = c.FOLIO AND TRIM(COALESCE(d.UUID, '')) <> '') THEN 1 ELSE 0 END "
        "FROM IMPCORRIDA c"));
    while (c.ok() && c.next()) {
        const QString estado = c.text(0).trimmed();
        ++p.documentos;
        if (estado != QLatin1String("N") && estado != QLatin1String("E")) ++p.guardados;
        if (estado == QLatin1String("N") ||
            ((estado == QLatin1String("S") || estado == QLatin1String("K")) && c.integer(1) > 0))
            ++p.porGenerar;
    }
    return p;
}

ResultadoCorrida GeneraNominasImportadas(db::Connection& cn, const ServiciosCorrida& servicios,
                                         schema::StagingTablesLock* candado) {
    ResultadoCorrida r;
    if (!schema::StagingTablesLock::ensureRunTable(cn)) {
        r.error = QStringLiteral("No se pudo crear el registro de la corrida: ") + cn.lastError();
        return r;
    }
    if (HayCorridaPendiente(cn)) {
        r.error = kCorridaPendiente;
        return r;
    }
    Candado lock(cn, candado);
    if (!lock.ok()) {
        r.error = lock.porQue();
        return r;
    }
    // The run's documents, in folio order, recorded before the first is saved: from here on a
    // stop leaves a run to finish or abandon.
    {
        db::Transaction tx(cn, true);
        if (tx.ok() && !lock.vigente(cn)) {
            r.error = sinBloqueo(cn, QStringLiteral("No se registró la corrida"));
            return r;
        }
        bool ok = tx.ok() && ReservaFoliosCorrida(cn) &&
                  cn.exec(QStringLiteral(
                      "INSERT INTO IMPCORRIDA (ORDEN, SERIE, FOLIO, ESTADO) "
                      "SELECT ROW_NUMBER() OVER (ORDER BY FOLIO, SERIE), SERIE, FOLIO, 'N' "
                      "FROM (SELECT DISTINCT SERIE, FOLIO FROM IMPNOMI "
                      "WHERE REGISTRAR = 0 AND BANDERA = 1) AS limpias"));
        if (!ok || !tx.commit()) {
            r.error = QStringLiteral("No se pudo registrar la corrida: ") + cn.lastError();
            return r;
        }
    }
    corre(cn, servicios, r, lock);
    return r;
}

ResultadoCorrida TerminaCorridaPendiente(db::Connection& cn, const ServiciosCorrida& servicios,
                                         schema::StagingTablesLock* candado) {
    ResultadoCorrida r;
    Candado lock(cn, candado);
    if (!lock.ok()) {
        r.error = lock.porQue();
        return r;
    }
    if (!HayCorridaPendiente(cn)) {
        r.error = QStringLiteral("No hay una generación de recibos importados sin terminar.");
        return r;
    }
    corre(cn, servicios, r, lock);
    return r;
}

bool AbandonaCorridaPendiente(db::Connection& cn, QString* error,
                              schema::StagingTablesLock* candado) {
    Candado lock(cn, candado);
    if (!lock.ok()) {
        if (error) *error = lock.porQue();
        return false;
    }
    ResultadoCorrida r;
    ServiciosCorrida nada;
    Corrida(cn, nada, r, &lock).termina();
    if (!r.ok && error) *error = r.error;
    return r.ok;
}

}  // namespace importacion
