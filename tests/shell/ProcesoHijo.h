// Work run in a child process of the test: to kill it at a chosen moment, or to run it under
// limits the test process itself must not take (a file size limit, another user).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace procesohijo {

// Runs `trabajo` in a child and returns the bytes it produced, or nullopt when the child did
// not end by itself. Nothing of the child's runs after `trabajo` (no destructor, no test).
inline std::optional<QByteArray> corre(const std::function<QByteArray()>& trabajo) {
    int tubo[2];
    if (::pipe(tubo) != 0) return std::nullopt;
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        ::close(tubo[0]);
        const QByteArray salida = trabajo();
        qsizetype escrito = 0;
        while (escrito < salida.size()) {
            const ssize_t n =
                ::write(tubo[1], salida.constData() + escrito, size_t(salida.size() - escrito));
            if (n <= 0) break;
            escrito += n;
        }
        ::_exit(0);
    }
    ::close(tubo[1]);
    QByteArray leido;
    char bloque[4096];
    for (ssize_t n; (n = ::read(tubo[0], bloque, sizeof bloque)) > 0;) leido.append(bloque, n);
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return std::nullopt;
    return leido;
}

// Starts `trabajo` in a child and kills it with SIGKILL after `espera`, unless it ended first.
// True when the kill came before the end.
inline bool mataTras(const std::function<void()>& trabajo, std::chrono::microseconds espera) {
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        trabajo();
        ::_exit(0);
    }
    std::this_thread::sleep_for(espera);
    const bool vivo = ::waitpid(hijo, nullptr, WNOHANG) == 0;
    if (vivo) {
        ::kill(hijo, SIGKILL);
        ::waitpid(hijo, nullptr, 0);
    }
    return vivo;
}

}  // namespace procesohijo
