// The bulk generation of an imported payroll and its recovery after a stop.
#include "import/GeneraNominasImportadas.h"

#include <map>
#include <memory>

#include "import/FilasImportadas.h"
#include "payroll/GeneraDocumentoElectronico.h"
#include "platform/Clock.h"
#include "printing/ImprimeReciboNomina.h"
#include "seal/ContextoSello.h"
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

// The staging lock for the run: the caller's, or one taken here for its length.
class Candado {
public:
    Candado(db::Connection& cn, schema::StagingTablesLock* delLlamador) : externo_(delLlamador) {
        if (externo_) return;
        propio_ = std::make_unique<schema::StagingTablesLock>(cn);
        // A folder where no lock file can be written has no other run either.
        ok_ = propio_->tryLock() || !propio_->heldElsewhere();
    }
    ~Candado() {
        if (propio_) propio_->unlock();
    }
    bool ok() const { return externo_ || ok_; }

private:
    schema::StagingTablesLock* externo_;
    std::unique_ptr<schema::StagingTablesLock> propio_;
    bool ok_ = false;
};

struct Documento {
    QString serie;
    long long folio = 0;
    QString estado, linea;
};

std::vector<Documento> documentos(db::Connection& cn, QString* error) {
    std::vector<Documento> lista;
    auto c = cn.query(QStringLiteral("SELECT SERIE, FOLIO, ESTADO, LINEA FROM IMPCORRIDA ORDER BY ORDEN"));
    if (!c.ok()) {
        *error = c.error();
        return lista;
    }
    while (c.next()) lista.push_back({c.text(0), c.integer(1), c.text(2).trimmed(), c.text(3)});
    return lista;
}

bool anota(db::Connection& cn, const Documento& d) {
    return cn.exec(QStringLiteral("UPDATE IMPCORRIDA SET ESTADO = ?, LINEA = ? WHERE SERIE = ? AND FOLIO = ?"),
                   {d.estado, d.linea, d.serie, d.folio});
}

QString documento(const QString& serie, long long folio) { return serie + QString::number(folio); }

// A status line is one line: a message's own line breaks become blanks.
QString unaLinea(QString texto) {
    texto.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
    texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return texto.trimmed();
}

class Corrida {
public:
    Corrida(db::Connection& cn, const ServiciosCorrida& s, ResultadoCorrida& r) : cn_(cn), s_(s), r_(r) {
        generacion_.timbra = [this](const QString& ruta, const QString& serie, long long folio) {
            return s_.timbra ? s_.timbra(cn_, ruta, serie, folio)
                             : stamping::TimbraMultiPac(cn_, ruta, serie, folio);
        };
        generacion_.imprime = [this](const QString& serie, long long folio, bool) {
            if (s_.imprime) return s_.imprime(cn_, serie, folio);
            const auto hecho = printing::ImprimeReciboNomina(cn_, shell::session().FormatoCliente,
                                                             QStringLiteral("4.0"), serie, folio,
                                                             false, false);
            return hecho.ok ? QString() : hecho.error;
        };
    }

    // Both phases over the run's record, then the staging tables emptied.
    void corre() {
        QString error;
        std::vector<Documento> lista = documentos(cn_, &error);
        if (!error.isEmpty()) return falla(QStringLiteral("No se pudo leer la corrida: ") + error);
        r_.documentos = static_cast<int>(lista.size());
        if (s_.limpiaEstatus) s_.limpiaEstatus();
        for (Documento& d : lista)
            if (d.estado == QLatin1String("N") && !guarda(d)) return;
        int hechos = 0;
        for (Documento& d : lista) {
            if (d.estado == QLatin1String("S") && !genera(d)) return;
            if (d.estado == QLatin1String("G")) r_.ListaEnvio.emplace_back(d.serie, d.folio);
            for (const QString& linea : d.linea.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                r_.lineas << linea;
                if (s_.agregaEstatus) s_.agregaEstatus(linea);
            }
            if (s_.avance) s_.avance(++hechos, r_.documentos);
        }
        termina();
    }

    // Every staged row and the run's record go together.
    void termina() {
        db::Transaction tx(cn_);
        for (const char* tabla : {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2", "IMPCORRIDA"})
            if (cn_.tableExists(QLatin1String(tabla)) &&
                !cn_.exec(QStringLiteral("DELETE FROM ") + QLatin1String(tabla)))
                return falla(QStringLiteral("No se pudieron vaciar las tablas de importación: ") + cn_.lastError());
        stamping::PuntoDeCorte("limpieza");
        if (!tx.commit())
            return falla(QStringLiteral("No se pudieron vaciar las tablas de importación: ") + cn_.lastError());
        r_.ok = true;
    }

private:
    void falla(const QString& error) {
        r_.ok = false;
        r_.error = error;
    }

    // The document's rows all at once, or none: a failure leaves its line and its folio free.
    bool guarda(Documento& d) {
        const auto& sesion = shell::session();
        const Auditoria a{s_.reloj ? s_.reloj() : platform::Clock::now(), sesion.sUsuario, sesion.sNombrePc};
        QString error;
        {
            db::Transaction tx(cn_);
            error = tx.ok() ? InsertaDocumentoImportado(cn_, d.serie, d.folio, a)
                            : QStringLiteral("No se pudo iniciar la transacción: ") + cn_.lastError();
            if (error.isEmpty()) {
                d.estado = QStringLiteral("S");
                if (!anota(cn_, d) || !tx.commit()) error = cn_.lastError();
            }
        }  // rolled back unless committed
        if (error.isEmpty()) return true;
        d.estado = QStringLiteral("E");
        d.linea = LineaError(d.serie, d.folio, error);
        if (anota(cn_, d)) return true;
        falla(QStringLiteral("No se pudo registrar el avance de la corrida: ") + cn_.lastError());
        return false;
    }

    seal::ContextoSello& contexto(const QString& serie) {
        auto& c = contextos_[serie];
        if (!c) {
            const QString carpeta = s_.carpetaPrograma.isEmpty() ? cn_.dataFolder() : s_.carpetaPrograma;
            c = std::make_unique<seal::ContextoSello>(cn_, carpeta, serie);
            // The key opens once, before the first document; a key that does not open fails
            // each document with its reason.
            if (c->listo()) c->preparaLlave();
        }
        return *c;
    }

    bool genera(Documento& d) {
        auto existe = cn_.scalar(QStringLiteral("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?"),
                                 {d.serie, d.folio});
        if (existe && existe->toLongLong() == 0) {
            // Discarded before the stop, its record not yet told.
            d.estado = QStringLiteral("X");
            d.linea = LineaError(d.serie, d.folio,
                                 QStringLiteral("No se timbró y se eliminó antes de la interrupción; su folio quedó libre."));
        } else {
            const auto hecho = payroll::GeneraDocumentoElectronico(contexto(d.serie), d.folio, generacion_);
            const QString mensaje = !hecho.mensaje.isEmpty() ? hecho.mensaje : shell::session().sMensajePac;
            switch (hecho.desenlace) {
            case Desenlace::Generado:
                d.estado = QStringLiteral("G");
                d.linea = LineaTimbrado(d.serie, d.folio);
                // Stamped, its PDF not written: said on a line of its own.
                if (!hecho.mensaje.isEmpty()) d.linea += QLatin1Char('\n') + LineaError(d.serie, d.folio, hecho.mensaje);
                break;
            case Desenlace::Pendiente: {
                d.estado = QStringLiteral("P");
                const auto pac = ModEstandar::PacPendiente(cn_, d.serie, d.folio);
                d.linea = QStringLiteral("Pendiente: %1 en %2: %3")
                              .arg(documento(d.serie, d.folio),
                                   pac && !pac->isEmpty() ? *pac : QStringLiteral("el PAC"), unaLinea(mensaje));
                break;
            }
            case Desenlace::ConservadoConError:
            case Desenlace::ConservadoSinTimbre:
                d.estado = QStringLiteral("C");
                d.linea = LineaError(d.serie, d.folio, mensaje);
                break;
            default:
                d.estado = QStringLiteral("X");
                d.linea = LineaError(d.serie, d.folio, mensaje);
                break;
            }
        }
        if (anota(cn_, d)) return true;
        falla(QStringLiteral("No se pudo registrar el avance de la corrida: ") + cn_.lastError());
        return false;
    }

    db::Connection& cn_;
    const ServiciosCorrida& s_;
    ResultadoCorrida& r_;
    payroll::ServiciosGeneracion generacion_;
    std::map<QString, std::unique_ptr<seal::ContextoSello>> contextos_;
};

}  // namespace

QString LineaTimbrado(const QString& serie, long long folio) {
    return QStringLiteral("Documento Timbrado OK! Serie:") + serie + QStringLiteral(" Folio:") +
           QString::number(folio);
}

QString LineaError(const QString& serie, long long folio, const QString& mensaje) {
    return QStringLiteral("Error: ") + documento(serie, folio) + QStringLiteral(": ") + unaLinea(mensaje);
}

bool HayCorridaPendiente(db::Connection& cn) { return schema::StagingTablesLock::hasUnfinishedRun(cn); }

CorridaPendiente DescribeCorridaPendiente(db::Connection& cn) {
    CorridaPendiente p;
    QString error;
    for (const Documento& d : documentos(cn, &error)) {
        ++p.documentos;
        if (d.estado != QLatin1String("N") && d.estado != QLatin1String("E")) ++p.guardados;
        if (d.estado == QLatin1String("N") || d.estado == QLatin1String("S")) ++p.porGenerar;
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
        r.error = kCorridaOcupada;
        return r;
    }
    // The run's documents, in folio order, recorded before the first is saved: from here on a
    // stop leaves a run to finish or abandon.
    {
        db::Transaction tx(cn, true);
        bool ok = tx.ok() &&
                  cn.exec(QStringLiteral("INSERT INTO IMPCORRIDA (ORDEN, SERIE, FOLIO, ESTADO) "
                                         "SELECT ROW_NUMBER() OVER (ORDER BY FOLIO, SERIE), SERIE, FOLIO, 'N' "
                                         "FROM (SELECT DISTINCT SERIE, FOLIO FROM IMPNOMI "
                                         "WHERE REGISTRAR = 0 AND BANDERA = 1)"));
        if (!ok || !tx.commit()) {
            r.error = QStringLiteral("No se pudo registrar la corrida: ") + cn.lastError();
            return r;
        }
    }
    Corrida(cn, servicios, r).corre();
    return r;
}

ResultadoCorrida TerminaCorridaPendiente(db::Connection& cn, const ServiciosCorrida& servicios,
                                         schema::StagingTablesLock* candado) {
    ResultadoCorrida r;
    Candado lock(cn, candado);
    if (!lock.ok()) {
        r.error = kCorridaOcupada;
        return r;
    }
    if (!HayCorridaPendiente(cn)) {
        r.error = QStringLiteral("No hay una generación de recibos importados sin terminar.");
        return r;
    }
    Corrida(cn, servicios, r).corre();
    return r;
}

bool AbandonaCorridaPendiente(db::Connection& cn, QString* error, schema::StagingTablesLock* candado) {
    Candado lock(cn, candado);
    if (!lock.ok()) {
        if (error) *error = kCorridaOcupada;
        return false;
    }
    ResultadoCorrida r;
    ServiciosCorrida nada;
    Corrida(cn, nada, r).termina();
    if (!r.ok && error) *error = r.error;
    return r.ok;
}

}  // namespace importacion
