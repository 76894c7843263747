// A relay between the program and a PostgreSQL server's Unix socket, listening on loopback, that
// can lose the answer of a COMMIT: the COMMIT reaches the server, then the program's connection
// is closed before the answer comes back. For the tests of a commit whose outcome is unknown.
#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace test {

class RelevoPostgres {
public:
    // Passes each connection made to 127.0.0.1:puerto() to the server's socket in folder `carpeta`
    // on port `puertoServidor`. The program must not ask for TLS (sslmode=disable).
    RelevoPostgres(const QString& carpeta, int puertoServidor);
    ~RelevoPostgres();
    RelevoPostgres(const RelevoPostgres&) = delete;
    RelevoPostgres& operator=(const RelevoPostgres&) = delete;

    bool escucha() const { return escucha_ >= 0; }
    int puerto() const { return puerto_; }
    // The next COMMIT sent through the relay reaches the server; its connection then closes
    // without the answer.
    void cortaTrasCommit() { cortar_ = true; }
    // How many COMMITs lost their answer.
    int cortes() const { return cortes_; }

private:
    void acepta();
    void pasa(int cliente);

    QString socket_;
    int escucha_ = -1;
    int puerto_ = 0;
    int aviso_[2] = {-1, -1};
    std::atomic<bool> cortar_{false};
    std::atomic<bool> fin_{false};
    std::atomic<int> cortes_{0};
    std::thread aceptador_;
    std::vector<std::thread> pases_;
};

}  // namespace test
