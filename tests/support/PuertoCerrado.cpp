#include "support/PuertoCerrado.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pruebas {

int puertoCerrado() {
    // Kept open for the life of the process (never closed on purpose): a port closed again at
    // once could be given to a server of a test running beside this one.
    static const int puerto = [] {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t largo = sizeof a;
        const bool ok = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &largo) == 0;
        EXPECT_TRUE(ok) << "no loopback port could be held";
        return ok ? static_cast<int>(ntohs(a.sin_port)) : 9;  // 9: discard, never served here
    }();
    return puerto;
}

}  // namespace pruebas
