// The start and the end of a signed-in session.
#include "shell/forms/ModEstandarSistema.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "shell/ConfiguraConexionInicial.h"
#include "shell/ModValidaAltaAteb.h"
#include "shell/Session.h"
#include "shell/forms/MDITOLVEX.h"
#include "shell/forms/frmAltaAteb.h"

namespace ModEstandar {

namespace {

std::function<void()>& finPropio() {
    static std::function<void()> f;
    return f;
}
bool terminado = false;

void finPredeterminado() {
    auto& s = shell::session();
    const QPointer<QWidget> principal = s.frmPrincipal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();
    if (principal) principal->deleteLater();
    s.frmPrincipal = nullptr;
    // Queued, so that it also ends a start-up that has not reached the event loop yet.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace

void IniciaSistema(const shell::Servicios& servicios) {
    using ModValidaAltaAteb::ResultadoConexion;
    if (ModValidaAltaAteb::ConfiguraConexionInicial(&frmAltaAteb::crea) ==
        ResultadoConexion::TerminaPrograma) {
        TerminaSistema();
        return;
    }
    auto& s = shell::session();
    auto* principal = new MDITOLVEX;
    s.frmPrincipal = principal;
    s.cnBaseDatos.close();
    // The load switches to the company itself; a failure here shows in its steps.
    ModValidaAltaAteb::AbreConexionSistema(s.sServidor, s.sUsuarioBD, s.sPasswordBD, s.sBaseDatos);
    principal->Muestra(servicios);
}

void TerminaSistema() {
    static bool enCurso = false;
    if (enCurso) return;
    enCurso = true;
    FinPrograma();
    enCurso = false;
}

void FinPrograma() {
    static bool enCurso = false;
    if (enCurso || terminado) return;
    enCurso = true;
    terminado = true;
    if (finPropio())
        finPropio()();
    else
        finPredeterminado();
    enCurso = false;
}

bool ProgramaTerminado() { return terminado; }

void PonFinPrograma(std::function<void()> fin) {
    finPropio() = std::move(fin);
    terminado = false;
}

}  // namespace ModEstandar
