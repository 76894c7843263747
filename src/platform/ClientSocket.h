// A TCP client socket for windows that speak a protocol themselves: connect, send, receive, its
// state and its errors, numbered as the old socket control numbered them so their messages stay.
// Tests put a recording socket in its place.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace platform {

class ClientSocket : public QObject {
    Q_OBJECT

public:
    // The states as the socket control reported them (0 to 9).
    enum State {
        Closed = 0,
        Open = 1,
        Listening = 2,
        Pending = 3,
        ResolvingHost = 4,
        HostResolved = 5,
        Connecting = 6,
        Connected = 7,
        Closing = 8,
        Error = 9,
    };
    // Error numbers of the socket control.
    static constexpr int kHostNotFound = 11004;
    static constexpr int kTimedOut = 10060;
    static constexpr int kRefused = 10061;
    static constexpr int kNoRoute = 10065;
    static constexpr int kReset = 10054;
    static constexpr int kOther = 10000;

    using QObject::QObject;
    ~ClientSocket() override = default;

    // Starts connecting; `connected` or `failed` follows. Gives up after `timeoutMs` (10060).
    virtual void connectTo(const QString& host, int port, int timeoutMs) = 0;
    virtual void send(const QByteArray& data) = 0;
    // All data received and not yet read.
    virtual QByteArray readAll() = 0;
    virtual int state() const = 0;
    virtual void close() = 0;

Q_SIGNALS:
    void connected();
    void dataArrived();
    void failed(int number, const QString& description);
};

// The real one, over QTcpSocket.
std::unique_ptr<ClientSocket> createTcpSocket();

}  // namespace platform
