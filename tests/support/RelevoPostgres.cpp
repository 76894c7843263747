/*
 * Relays a loopback TCP port to a PostgreSQL Unix socket, with one thread per connection, and can
 * cut one connection just after forwarding a COMMIT. The constructor binds a port the system picks
 * and starts the acceptor thread. acepta hands each client to a new pasa thread. That thread
 * connects to the server's socket and copies bytes both ways, splitting the client's side into
 * protocol messages so it can spot a simple-query COMMIT. A pipe that the destructor writes to
 * wakes every poll, so all threads end before the descriptors close.
 */
#include "support/RelevoPostgres.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace test {

namespace {

// send may write only part of the buffer, so this loops until everything is sent. MSG_NOSIGNAL
// makes a closed peer a failed send instead of a SIGPIPE.
bool escribeTodo(int fd, const char* datos, size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, datos, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        datos += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads the four bytes at `en` in network byte order.
uint32_t largo(const std::string& b, size_t en) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + en, 4);
    return ntohl(v);
}

}  // namespace

RelevoPostgres::RelevoPostgres(const QString& carpeta, int puertoServidor)
    : socket_(QStringLiteral("%1/.s.PGSQL.%2").arg(carpeta).arg(puertoServidor)) {
    // If the pipe fails, escucha_ stays -1, so escucha() reports false.
    if (::pipe(aviso_) != 0) return;
    escucha_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    if (::bind(escucha_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(escucha_, 16) != 0 ||
        ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&a), &l) != 0) {
        ::close(escucha_);
        escucha_ = -1;
        return;
    }
    // Port 0 was bound, so the system chose the port, and getsockname has read it back.
    puerto_ = ntohs(a.sin_port);
    aceptador_ = std::thread([this] { acepta(); });
}

RelevoPostgres::~RelevoPostgres() {
    fin_ = true;
    // This byte is never read, so the pipe stays readable and wakes the acceptor and every relay
    // thread at once.
    if (aviso_[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const auto w = ::write(aviso_[1], &c, 1);
    }
    // The acceptor is joined first so that pases_ stops growing before its threads are joined.
    if (aceptador_.joinable()) aceptador_.join();
    for (std::thread& t : pases_) t.join();
    for (int fd : {escucha_, aviso_[0], aviso_[1]})
        if (fd >= 0) ::close(fd);
}

void RelevoPostgres::acepta() {
    while (!fin_) {
        pollfd p[2] = {{escucha_, POLLIN, 0}, {aviso_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN)) break;
        const int cliente = ::accept(escucha_, nullptr, nullptr);
        if (cliente < 0) continue;
        pases_.emplace_back([this, cliente] { pasa(cliente); });
    }
}

void RelevoPostgres::pasa(int cliente) {
    const int servidor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un u{};
    u.sun_family = AF_UNIX;
    const QByteArray ruta = socket_.toLocal8Bit();
    std::strncpy(u.sun_path, ruta.constData(), sizeof u.sun_path - 1);
    if (::connect(servidor, reinterpret_cast<sockaddr*>(&u), sizeof u) != 0) {
        ::close(servidor);
        ::close(cliente);
        return;
    }
    // What the program sent, read message by message: the first is the start-up message, which
    // has no type byte.
    std::string pendiente;
    bool inicio = true;
    char buffer[65536];
    while (!fin_) {
        pollfd p[3] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}, {aviso_[0], POLLIN, 0}};
        if (::poll(p, 3, -1) <= 0 || (p[2].revents & POLLIN)) break;
        // Bytes from the server are passed on unparsed, as they arrive.
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(servidor, buffer, sizeof buffer, 0);
            if (n <= 0 || !escribeTodo(cliente, buffer, static_cast<size_t>(n))) break;
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(cliente, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            pendiente.append(buffer, static_cast<size_t>(n));
            bool cortado = false;
            for (;;) {
                // The start-up message is a length followed by a body. Every later message has a
                // type byte before its length.
                const size_t cabeza = inicio ? 0 : 1;
                if (pendiente.size() < cabeza + 4) break;
                // The length counts itself but not the type byte. For example, a Q message holding
                // COMMIT and its terminating zero has length 11, so its total is 12.
                const size_t total = cabeza + largo(pendiente, cabeza);
                if (pendiente.size() < total) break;
                const std::string mensaje = pendiente.substr(0, total);
                pendiente.erase(0, total);
                inicio = false;
                if (!escribeTodo(servidor, mensaje.data(), mensaje.size())) {
                    cortado = true;
                    break;
                }
                // In a simple query the SQL text starts after the type byte and the four length
                // bytes, and ends at its terminating zero.
                const bool commit = mensaje[0] == 'Q' && QString::fromUtf8(mensaje.data() + 5)
                                                                 .trimmed()
                                                                 .compare(QLatin1String("COMMIT"),
                                                                          Qt::CaseInsensitive) == 0;
                // exchange clears the flag as it reads it, so only one COMMIT is cut across all
                // connections.
                if (commit && cortar_.exchange(false)) {
                    // The server has it: its answer is left unread and the program's side closed.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    ++cortes_;
                    cortado = true;
                    break;
                }
            }
            if (cortado) break;
        }
    }
    ::close(servidor);
    ::close(cliente);
}

}  // namespace test
