// The bulk generation of an imported payroll: every clean staged receipt of IMPNOMI saved, then
// sealed, written, stamped and printed, one status line per document in folio order. Each
// step's state is committed as it happens (IMPCORRIDA, one row per document), so a run that the
// program did not end can be finished or abandoned on a later start.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "platform/Db.h"
#include "schema/StagingTablesLock.h"
#include "stamping/ResultadoTimbrado.h"

namespace importacion {

// What the run is given besides the connection. An empty hook takes the program's own.
struct ServiciosCorrida {
    // The program folder: the series' certificates and XmlErrores.
    QString carpetaPrograma;
    // The stamping of the written XML of (serie, folio) on `cn`; by default the dispatcher over
    // the active PACs (stamping::TimbraMultiPac).
    std::function<stamping::ResultadoTimbrado(platform::db::Connection& cn, const QString& rutaXml,
                                              const QString& serie, long long folio)>
        timbra;
    // Why no active PAC's account can be used from this session for a stored password that does
    // not open here, checked before the first receipt; empty when one can. By default
    // stamping::SinCuentaLegible, which reads the accounts as `timbra`'s dispatcher does.
    std::function<QString(platform::db::Connection& cn)> cuentasPac;
    // The PDF of the stamped receipt beside its XML on `cn`; the reason when it failed, empty
    // otherwise. By default printing::ImprimeReciboNomina with the session's customer flag.
    std::function<QString(platform::db::Connection& cn, const QString& serie, long long folio)>
        imprime;
    // "Now", for the saved rows' FECHA and CUANDO; by default platform::Clock::now().
    std::function<QDateTime()> reloj;
    // The status list: emptied once before the first line, then one line at a time.
    std::function<void()> limpiaEstatus;
    std::function<void(const QString& linea)> agregaEstatus;
    // Documents done of the total, after each document.
    std::function<void(int hechos, int total)> avance;
    // Threads that seal, write, stamp and print the saved documents, each with a connection and
    // requests of its own (what they need of the session is read once on the calling thread),
    // while the calling thread saves the next ones (at least one; a run of one document is done
    // on the calling thread). Lines, progress and each document's boxes (those its result
    // carries, just before its line) come on the calling thread, in folio order; `timbra` and
    // `imprime` run on the worker with
    // its connection. A worker that cannot open its connection leaves its share to the others,
    // or to the calling thread.
    int trabajadores = 1;
    // Called on the calling thread now and then while it waits for the workers.
    std::function<void()> atiende;
};

// Workers a run takes on this machine: two when it has four processors or more, else one.
int TrabajadoresPorOmision();

struct ResultadoCorrida {
    // False when the run could not start or its record could not be kept; `error` says why.
    bool ok = false;
    QString error;
    int documentos = 0;  // listed
    QStringList lineas;  // the status lines, in order
    // The documents stamped by this run, in order (the e-mailing's list): series and folio.
    std::vector<std::pair<QString, long long>> ListaEnvio;
    int NumListaEnvio() const { return static_cast<int>(ListaEnvio.size()); }
    // How the run's documents ended: stamped (a kept one whose later step failed included),
    // pending at a PAC, not stamped once saved (refused, or stopped before a stamp), and not
    // saved at all (a negative amount, a failed save, a lost connection).
    int timbrados = 0, pendientes = 0, rechazados = 0, noGuardados = 0;
    // A run that stopped: the documents it did not get to, left for its finish.
    int porTerminar = 0;
};

// The count that closes a run: "5 timbrados, 23 rechazados, 0 pendientes, 2 no guardados, 1 con
// errores en el libro", `conErrores` the workbook rows that gave no receipt; after a stop, then
// ", 3 por terminar desde la importación".
QString ConteoCorrida(const ResultadoCorrida& r, int conErrores);
// The mailing window's head line when not every receipt was stamped; empty when every one was.
QString LeyendaEnvio(const ResultadoCorrida& r, int conErrores);

// The status lines.
QString LineaTimbrado(const QString& serie, long long folio);
QString LineaError(const QString& serie, long long folio, const QString& mensaje);

// The run over the staged receipts with REGISTRAR 0 and BANDERA 1, in series and folio order:
// saved one by one on the calling thread, each generated on one of the workers once saved.
// Refused while an unfinished run is recorded (HayCorridaPendiente) or while another run holds
// the staging tables. `candado`: the staging lock when the caller already holds it; else the run
// takes it itself for its length.
ResultadoCorrida GeneraNominasImportadas(platform::db::Connection& cn,
                                         const ServiciosCorrida& servicios,
                                         schema::StagingTablesLock* candado = nullptr);

// Whether a run began and did not end: a new import must not start until it is finished or
// abandoned (its workers would get new folios).
bool HayCorridaPendiente(platform::db::Connection& cn);
// The unfinished run's documents: listed, saved so far, still to be generated.
struct CorridaPendiente {
    int documentos = 0, guardados = 0, porGenerar = 0;
};
CorridaPendiente DescribeCorridaPendiente(platform::db::Connection& cn);

// Finishes the unfinished run: saves the documents not yet saved, completes those stamped
// (rewrite, PDF, GENNOMINA 'A') without a new request, asks a document pending at a PAC of that
// PAC alone with its sealed XML as it is, seals one that has its string and no seal, and
// generates the rest; then empties the staging tables. The lines of the documents handled before
// the stop come again, in their places.
ResultadoCorrida TerminaCorridaPendiente(platform::db::Connection& cn,
                                         const ServiciosCorrida& servicios,
                                         schema::StagingTablesLock* candado = nullptr);

// Abandons the unfinished run: the staged rows go, the documents saved so far stay (GENNOMINA
// 'S' and any stamp or pending mark) for the documents browser. False, with the reason, when
// it could not be done (nothing changed then).
bool AbandonaCorridaPendiente(platform::db::Connection& cn, QString* error = nullptr,
                              schema::StagingTablesLock* candado = nullptr);

}  // namespace importacion
