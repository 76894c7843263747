// The client socket over QTcpSocket, with a connect time-out of its own (QTcpSocket has none).
#include "platform/ClientSocket.h"

#include <QTcpSocket>
#include <QTimer>

namespace platform {

namespace {

class TcpSocket final : public ClientSocket {
public:
    // Connecting, or failing, stops the time-out timer, so a late time-out cannot report a failure
    // after the outcome is known.
    TcpSocket() {
        connect(&socket_, &QTcpSocket::connected, this, [this] {
            espera_.stop();
            Q_EMIT connected();
        });
        connect(&socket_, &QTcpSocket::readyRead, this, [this] { Q_EMIT dataArrived(); });
        connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            espera_.stop();
            error_ = true;
            Q_EMIT failed(numero(e), socket_.errorString());
        });
        // A new host lookup or connect clears the error mark, so a fresh attempt no longer reads
        // as Error.
        connect(&socket_, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::HostLookupState || s == QAbstractSocket::ConnectingState)
                error_ = false;
        });
        espera_.setSingleShot(true);
        // On time-out the attempt is aborted and reported with the socket control's time-out
        // number.
        connect(&espera_, &QTimer::timeout, this, [this] {
            socket_.abort();
            error_ = true;
            Q_EMIT failed(kTimedOut, QStringLiteral("Connection timed out"));
        });
    }

    void connectTo(const QString& host, int port, int timeoutMs) override {
        error_ = false;
        espera_.start(timeoutMs);
        socket_.connectToHost(host, static_cast<quint16>(port));
    }
    void send(const QByteArray& data) override { socket_.write(data); }
    QByteArray readAll() override { return socket_.readAll(); }
    // QTcpSocket has a single unconnected state; error_ splits it into Error after a failure and
    // Closed otherwise. Pending and HostResolved are never returned.
    int state() const override {
        switch (socket_.state()) {
            case QAbstractSocket::UnconnectedState:
                return error_ ? Error : Closed;
            case QAbstractSocket::HostLookupState:
                return ResolvingHost;
            case QAbstractSocket::ConnectingState:
                return Connecting;
            case QAbstractSocket::ConnectedState:
                return Connected;
            case QAbstractSocket::BoundState:
                return Open;
            case QAbstractSocket::ListeningState:
                return Listening;
            case QAbstractSocket::ClosingState:
                return Closing;
        }
        return Closed;
    }
    // Clears the mark so state() reads Closed, not Error. abort drops any unsent data at once.
    void close() override {
        espera_.stop();
        error_ = false;
        socket_.abort();
    }

private:
    // Errors without their own number become kOther plus Qt's enum value; SocketAccessError (3),
    // for example, gives 10003.
    static int numero(QAbstractSocket::SocketError e) {
        switch (e) {
            case QAbstractSocket::HostNotFoundError:
                return kHostNotFound;
            case QAbstractSocket::SocketTimeoutError:
                return kTimedOut;
            case QAbstractSocket::ConnectionRefusedError:
                return kRefused;
            case QAbstractSocket::NetworkError:
                return kNoRoute;
            case QAbstractSocket::RemoteHostClosedError:
                return kReset;
            default:
                return kOther + static_cast<int>(e);
        }
    }

    QTcpSocket socket_;
    QTimer espera_;
    bool error_ = false;
};

}  // namespace

std::unique_ptr<ClientSocket> createTcpSocket() { return std::make_unique<TcpSocket>(); }

}  // namespace platform
