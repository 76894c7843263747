// The calls that go up: from a library to a window or service of one that sits above it (the
// start-up's and the main window's steps, the mail windows, the viewer, the PAC request's
// waiting window). main fills one value in one place at start-up and passes it down to the
// windows it opens, which hand it on to what they call; an empty one is skipped, so a test
// fills only what it exercises.
#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace platform::report {
class Report;
}

namespace shell {

struct Servicios {
    // Sign-in window's load, after the connection set-up: the program-update check. It ends
    // the program itself (ModEstandar's TerminaSistema) when the operator refuses the update.
    std::function<void()> VerificaActualizacion;
    // The main window's load, in the order it calls them.
    std::function<void()> ReportaActualizacion;
    std::function<void()> AsignaFormatoCliente;
    std::function<void()> ActualizaListaPacs;
    std::function<void()> ActualizaUrlsPacs;
    std::function<void()> ActualizaUsuariosPacs;
    std::function<void()> VerificaCatalogos40;
    std::function<void()> VerificaDenominacion;
    // The offer to mail the receipt just generated; returns when the offer has closed.
    std::function<void(const QString& serie, long long folio)> OfreceCorreo;
    // The mailing of the day's receipts; returns when it has closed. `leyenda`: the window's
    // head line in place of its success line; empty keeps that line.
    std::function<void(const QString& leyenda)> AbreEnvioDelDia;
    // Shows a rendered report or receipt (a new viewer per call).
    std::function<void(std::shared_ptr<platform::report::Report>)> MuestraVisor;
    // Runs a PAC request and returns once it has finished, telling the operator `leyenda`
    // meanwhile (the status window); only the interface thread's requests wait under it.
    std::function<void(const QString& leyenda, const std::function<void()>& peticion)> EsperaPac;
};

}  // namespace shell
