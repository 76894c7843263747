// The database server a connection may use instead of the data folder's files: PostgreSQL,
// where each of the program's databases is a schema of one server database.
#pragma once

#include <QString>
#include <optional>

namespace platform::db {

// Which engine holds the program's databases.
enum class Engine {
    Embedded,  // one SQLite file per database in the data folder
    Server,    // one PostgreSQL schema per database
};

// Where the server is and who signs in. The password is never logged nor shown.
struct ServerAddress {
    QString host;  // name or address; a folder (starting with '/') is a Unix socket's
    int port = 5432;
    QString login;
    QString password;
    QString database;  // the server database that holds the program's databases as schemas
    // libpq's sslmode: "prefer" uses TLS when the server offers it; "require" or
    // "verify-full" insist on it.
    QString sslMode = QStringLiteral("prefer");

    bool operator==(const ServerAddress&) const = default;
    // Host, login and database given, port in range, a known sslmode.
    bool isComplete() const;
    // "host=... port=... user=... password=... dbname=... sslmode=..." (libpq's keyword form,
    // single-quoted values with \' and \\ as its escapes); missing keys keep their defaults.
    // nullopt, with the reason in `error`, for text libpq would not accept.
    static std::optional<ServerAddress> fromConnectionString(const QString& text,
                                                             QString* error = nullptr);
    // libpq's keyword form of this address; the password is left out unless asked for.
    QString toConnectionString(bool withPassword = false) const;
    // "login@host:port/database" for messages: never the password.
    QString describe() const;
};

// Why a server could not be reached or signed in to, for the dialog's messages.
enum class ServerFailure {
    None,
    Login,        // the server refused the login or the password
    Unreachable,  // no server answered at host:port (or the socket)
    NoDatabase,   // signed in, but the named server database does not exist
    Other,
};

}  // namespace platform::db
