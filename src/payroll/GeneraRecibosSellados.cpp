// Sealing a run of receipts with the signatures on a thread of their own.
#include "payroll/GeneraRecibosSellados.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "payroll/GeneraArchivoXML40.h"
#include "seal/GeneraCadenaOriginal40.h"

namespace payroll {

using seal::Resultado;

namespace {

// Documents handed to the signer and not yet back: enough to keep it busy while this thread
// reads and stores.
constexpr size_t kEnFirma = 64;
// Sealed documents stored by one commit.
constexpr size_t kPorTransaccion = 32;

struct Documento {
    size_t posicion = 0;
    long long folio = 0;
    cfdi::ReciboNomina recibo;
    QString cadena;
    seal::ContextoSello::Firmado firmado;
    bool guardado = false;
    Resultado escrito;
};
using Pieza = std::unique_ptr<Documento>;

// A thread that does one step to the documents handed to it and gives them back, in order.
class Hilo {
public:
    explicit Hilo(std::function<void(Documento&)> paso) : paso_(std::move(paso)) {}
    ~Hilo() {
        if (!hilo_.joinable()) return;
        {
            std::lock_guard<std::mutex> cerrojo(mutex_);
            fin_ = true;
        }
        hayEntrada_.notify_all();
        hilo_.join();
    }
    void entrega(Pieza documento) {
        if (!hilo_.joinable()) hilo_ = std::thread([this] { corre(); });
        {
            std::lock_guard<std::mutex> cerrojo(mutex_);
            entrada_.push_back(std::move(documento));
        }
        hayEntrada_.notify_one();
    }
    // The documents done so far; waits for one when `espera` and none is.
    std::vector<Pieza> recoge(bool espera) {
        std::unique_lock<std::mutex> cerrojo(mutex_);
        if (espera) haySalida_.wait(cerrojo, [this] { return !salida_.empty(); });
        std::vector<Pieza> r;
        for (auto& d : salida_) r.push_back(std::move(d));
        salida_.clear();
        return r;
    }

private:
    void corre() {
        for (;;) {
            Pieza documento;
            {
                std::unique_lock<std::mutex> cerrojo(mutex_);
                hayEntrada_.wait(cerrojo, [this] { return fin_ || !entrada_.empty(); });
                if (entrada_.empty()) return;
                documento = std::move(entrada_.front());
                entrada_.pop_front();
            }
            paso_(*documento);
            {
                std::lock_guard<std::mutex> cerrojo(mutex_);
                salida_.push_back(std::move(documento));
            }
            haySalida_.notify_one();
        }
    }

    std::function<void(Documento&)> paso_;
    std::mutex mutex_;
    std::condition_variable hayEntrada_, haySalida_;
    std::deque<Pieza> entrada_, salida_;
    bool fin_ = false;
    std::thread hilo_;
};

}  // namespace

std::vector<Resultado> GeneraRecibosSellados(
    seal::ContextoSello& contexto, const std::vector<long long>& folios, const QString& carpeta,
    const std::function<void(size_t, const Resultado&)>& avance) {
    std::vector<Resultado> resultados(folios.size());
    const auto termina = [&](size_t posicion, const Resultado& resultado) {
        resultados[posicion] = resultado;
        if (avance) avance(posicion, resultado);
    };
    if (!contexto.listo()) {
        for (size_t i = 0; i < folios.size(); ++i) termina(i, contexto.estado());
        return resultados;
    }
    auto& db = contexto.db();
    const QString& serie = contexto.serie();
    std::vector<size_t> unoPorUno;  // documents with a stored string, and repeated folios

    {
        // The signer uses the context's key, opened by this thread; the writer makes the files of
        // documents already committed. Neither touches the database.
        Hilo firmante([&contexto](Documento& d) { d.firmado = contexto.firma(d.cadena); });
        Hilo escritor([&contexto, &carpeta](Documento& d) {
            d.escrito = EscribeXmlSellado(contexto, d.folio, d.recibo, carpeta);
        });
        size_t enFirma = 0, enEscritura = 0;
        std::vector<Pieza> firmados;

        // One commit for the documents signed meanwhile, their files written once it is made.
        // Should a row or the commit fail, each is stored again on its own, whole or not at all.
        const auto guarda = [&] {
            std::vector<Documento*> sellados, guardados;
            for (const Pieza& d : firmados) {
                if (d->firmado.sello)
                    sellados.push_back(d.get());
                else
                    termina(d->posicion, Resultado::falla(contexto.avisaFalla(d->firmado.falla)));
            }
            const auto inserta = [&](const Documento& d) {
                return seal::InsertaCadenaOriginal(
                    db, serie, d.folio, d.cadena, contexto.numeroCertificado(),
                    d.firmado.sello->sello, d.firmado.sello->digesto, contexto.autoria());
            };
            bool juntos = false;
            if (!sellados.empty()) {
                platform::db::Transaction tx(db);
                juntos = tx.ok();
                for (const Documento* d : sellados) juntos = juntos && inserta(*d);
                juntos = juntos && tx.commit();
            }
            if (!juntos && db.inTransaction()) db.rollback();  // a commit that failed
            if (juntos) {
                guardados = sellados;
            } else {
                for (Documento* d : sellados) {
                    const Resultado r = seal::GuardaCadenaOriginal(
                        db, serie, d->folio, d->cadena, contexto.numeroCertificado(),
                        d->firmado.sello->sello, d->firmado.sello->digesto, contexto.autoria());
                    if (r.ok)
                        guardados.push_back(d);
                    else
                        termina(d->posicion, r);
                }
            }
            for (Documento* d : guardados) {
                cfdi::Comprobante& comprobante = d->recibo.comprobante;
                comprobante.Sello = d->firmado.sello->sello;
                comprobante.Certificado = contexto.certificadoBase64();
                d->guardado = true;
            }
            for (Pieza& d : firmados)
                if (d->guardado) {
                    escritor.entrega(std::move(d));
                    ++enEscritura;
                }
            firmados.clear();
        };
        const auto escritos = [&](bool espera) {
            for (const Pieza& d : escritor.recoge(espera)) {
                --enEscritura;
                termina(d->posicion, d->escrito);
            }
        };
        const auto recoge = [&](bool espera) {
            for (Pieza& d : firmante.recoge(espera)) {
                --enFirma;
                firmados.push_back(std::move(d));
            }
        };

        std::set<long long> vistos;
        size_t siguiente = 0;
        while (siguiente < folios.size() || enFirma > 0) {
            escritos(false);
            if (siguiente == folios.size() || enFirma >= kEnFirma) {
                recoge(true);
                if (firmados.size() >= kPorTransaccion || siguiente == folios.size()) guarda();
                continue;
            }
            const size_t posicion = siguiente++;
            const long long folio = folios[posicion];
            if (!vistos.insert(folio).second) {
                unoPorUno.push_back(posicion);
                continue;
            }
            QString error;
            auto recibo = cfdi::CargaReciboNomina(db, serie, folio, &error);
            if (!recibo) {
                termina(posicion, Resultado::falla(error));
                continue;
            }
            if (recibo->tieneDatosElectronicos) {
                unoPorUno.push_back(posicion);
                continue;
            }
            auto documento = std::make_unique<Documento>();
            documento->posicion = posicion;
            documento->folio = folio;
            documento->recibo = std::move(*recibo);
            const Resultado preparado =
                CadenaDocumentoNuevo(contexto, documento->recibo.comprobante, documento->cadena);
            if (!preparado.ok) {
                termina(posicion, preparado);
                continue;
            }
            // The key is opened here, its boxes left in the context, before the signer uses it.
            if (!contexto.preparaLlave(&error)) {
                termina(posicion, Resultado::falla(error));
                continue;
            }
            firmante.entrega(std::move(documento));
            ++enFirma;
            recoge(false);
            if (firmados.size() >= kPorTransaccion) guarda();
        }
        guarda();
        while (enEscritura > 0) escritos(true);
    }

    // The signer has ended: these may seal on this thread.
    for (const size_t posicion : unoPorUno)
        termina(posicion, GeneraReciboSellado(contexto, folios[posicion], carpeta));
    return resultados;
}

}  // namespace payroll
