// Reading the cancellation's settings and the bounded repetition.
#include "cancellation/AjustesCancelacion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "stamping/AjustesPac.h"

namespace cancellation {

namespace {

// Parses the trimmed setting text as an integer. Text that does not parse, empty included, gives
// porOmision unchanged, and a parsed value is raised to minimo, so for the attempts "0" reads as 1
// and "abc" as 3.
int entero(const QString& clave, int porOmision, int minimo) {
    bool ok = false;
    const int v = stamping::AjusteTexto(clave).trimmed().toInt(&ok);
    return ok ? std::max(v, minimo) : porOmision;
}

// The pause keeps the window painted when there is one.
void pausa(int ms) {
    // Zero or a negative pause does not wait at all, which is how a PausaCancelacionMs of 0 turns
    // the pause off.
    if (ms <= 0) return;
    // On the application's thread a local event loop runs until the single-shot timer quits it, so
    // paint events keep being handled while user input is held back; any other thread, or no
    // application, just sleeps.
    if (QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QEventLoop espera;
        QTimer::singleShot(ms, &espera, &QEventLoop::quit);
        espera.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        QThread::msleep(static_cast<unsigned long>(ms));
    }
}

}  // namespace

int IntentosCancelacion() { return entero(kAjusteIntentos, 3, 1); }

int PausaCancelacionMs() { return entero(kAjustePausa, 2000, 0); }

QString TextoSinRespuesta(const QString& pac, const QString& documento,
                          const UltimoIntento& ultimo) {
    if (!ultimo.respondio)
        return QStringLiteral(
                   "El PAC %1 no respondió a la cancelación del documento %2 tras %3 "
                   "intentos: %4")
            .arg(pac, documento)
            .arg(IntentosCancelacion())
            .arg(ultimo.detalle);
    if (ultimo.http < 200 || ultimo.http > 299)
        return QStringLiteral(
                   "El PAC %1 respondió a la cancelación del documento %2 con una página de error "
                   "(HTTP %3), también al último de %4 intentos.")
            .arg(pac, documento)
            .arg(ultimo.http)
            .arg(IntentosCancelacion());
    return QStringLiteral(
               "El PAC %1 respondió a la cancelación del documento %2, pero ni en %3 intentos dijo "
               "cómo quedó la solicitud: %4.")
        .arg(pac, documento)
        .arg(IntentosCancelacion())
        .arg(ultimo.detalle);
}

bool RepiteAcotado(const std::function<bool()>& intento) {
    const int intentos = IntentosCancelacion();
    for (int i = 0; i < intentos; ++i) {
        // The pause comes only between two runs: with 3 attempts and 2000 ms there are at most two
        // pauses, 4 seconds in all, and none after the last failure.
        if (i > 0) pausa(PausaCancelacionMs());
        if (intento()) return true;
    }
    return false;
}

}  // namespace cancellation
