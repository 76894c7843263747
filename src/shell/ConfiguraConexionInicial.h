// The start-up connection set-up: stored settings first, the connection dialog when they fail.
#pragma once

#include <functional>
#include <memory>

#include "shell/CajasAltaAteb.h"

namespace ModValidaAltaAteb {

// What the set-up needs of the connection dialog; the window implements it.
class DialogoAltaAteb {
public:
    virtual ~DialogoAltaAteb() = default;
    // The dialog's load: its defaults, and the master database made sure of.
    virtual void Form_Load() = 0;
    virtual shell::CajasAltaAteb cajas() const = 0;
    virtual void ponCajas(const shell::CajasAltaAteb& cajas) = 0;
    // Shows it modally; answers OKCFDi, true when it ended with a working connection.
    virtual bool muestraModal() = 0;
    // After muestraModal() answered false: true when the operator accepted a database server
    // that refused the login or did not answer, so the dialog is shown again.
    virtual bool reintentar() const { return false; }
    // After Form_Load(): whether the load's cause holds the data folder's start until someone acts
    // there (a creation of the master that does not end, a link or a pipe at its name), told
    // before the dialog rather than when it closes.
    virtual bool cargaDiceYa() const { return false; }
};

using CreaDialogoAltaAteb = std::function<std::unique_ptr<DialogoAltaAteb>()>;

enum class ResultadoConexion {
    Continua,         // the start-up goes on
    TerminaPrograma,  // no connection: the operator has been told and the program must end
};

// Runs the set-up with a dialog of its own: the stored settings are tried, the dialog is shown
// only when they give no connection or VARSIS names another taxpayer, and an accepted dialog's
// data are written to VARSIS, EMPRESAS and the settings together. Nothing is written when the
// stored settings work.
ResultadoConexion ConfiguraConexionInicial(const CreaDialogoAltaAteb& creaDialogo);

}  // namespace ModValidaAltaAteb
