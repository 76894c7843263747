// What the connection dialog's server box names: a data folder or a database server.
#include "shell/TOLVEXServidor.h"

#include <arpa/inet.h>

#include <QRegularExpression>

#include "platform/Settings.h"

namespace TOLVEX {

namespace {

using Motor = CajaServidor::Motor;

// Builds an Invalido box that carries only the operator's message; host and carpeta stay empty.
CajaServidor invalido(const QString& mensaje) {
    CajaServidor c;
    c.motor = Motor::Invalido;
    c.error = mensaje;
    return c;
}

QString noEsServidor(const QString& texto) {
    return QStringLiteral(
               "El servidor \"%1\" no es una carpeta de datos ni un servidor de base de datos "
               "(equipo o equipo:puerto)")
        .arg(texto);
}

// A DNS name: labels of letters, digits and inner hyphens, joined by dots.
bool esNombreDeEquipo(const QString& host) {
    // The lookahead caps the whole name at 253 characters, and each label is 1 to 63 characters
    // that start and end with a letter or digit. "equipo-1.local" matches, while "-equipo",
    // "equipo." and "equipo..red" do not. The pattern is compiled once and reused.
    static const QRegularExpression nombre(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return nombre.match(host).hasMatch();
}

// inet_pton answers 1 only for a complete textual address of the family. Malformed text answers 0,
// so the check is false.
bool esIpv6(const QString& host) {
    in6_addr a{};
    return inet_pton(AF_INET6, host.toLatin1().constData(), &a) == 1;
}

bool esIpv4(const QString& host) {
    in_addr a{};
    return inet_pton(AF_INET, host.toLatin1().constData(), &a) == 1;
}

}  // namespace

CajaServidor InterpretaServidor(const QString& texto) {
    const QString t = texto.trimmed();
    // A blank or path-like text is a folder. The box keeps `texto` untrimmed, not `t`. A bare word
    // such as "datos" is not a folder: it is read below as a host name.
    if (t.isEmpty() || t.contains(u'/') || t.startsWith(u'~') || t.startsWith(u'.')) {
        CajaServidor c;
        c.carpeta = texto;
        return c;
    }

    QString host = t;
    QString puerto;
    // "[::1]:5433" gives cierre 4, host "::1" and puerto "5433". "[::1]" keeps the default port.
    // "[::1]x", "[::1]:" and a missing ']' are refused.
    if (t.startsWith(u'[')) {
        // [IPv6] or [IPv6]:port
        const qsizetype cierre = t.indexOf(u']');
        if (cierre < 0) return invalido(noEsServidor(t));
        host = t.mid(1, cierre - 1);
        const QString resto = t.mid(cierre + 1);
        if (!resto.isEmpty()) {
            if (!resto.startsWith(u':')) return invalido(noEsServidor(t));
            puerto = resto.mid(1);
            if (puerto.isEmpty()) return invalido(noEsServidor(t));
        }
        if (!esIpv6(host)) return invalido(noEsServidor(t));
    } else if (t.count(u':') > 1) {
        // A bare IPv6 address carries no port.
        if (!esIpv6(t)) return invalido(noEsServidor(t));
    } else if (t.count(u':') == 1) {
        // "equipo:5433" splits into "equipo" and "5433", while "equipo:" has no port and is
        // refused. ":5433" leaves the host empty, and the name check below refuses it.
        host = t.section(u':', 0, 0);
        puerto = t.section(u':', 1);
        if (puerto.isEmpty()) return invalido(noEsServidor(t));
    }

    // Every branch ends here, so a bracketed or bare IPv6 is tested again. A name must match the
    // DNS pattern.
    const bool esIp = esIpv6(host) || esIpv4(host);
    if (!esIp && !esNombreDeEquipo(host)) return invalido(noEsServidor(t));

    CajaServidor c;
    c.motor = Motor::Servidor;
    c.host = host;
    c.puerto = kPuertoServidor;
    if (!puerto.isEmpty()) {
        // One to five digits only, so a sign or a letter gives 0 and the range check refuses it.
        // "05433" is taken as 5433; "0" and "70000" are refused.
        static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,5}$"));
        const int n = digitos.match(puerto).hasMatch() ? puerto.toInt() : 0;
        if (n < 1 || n > 65535)
            return invalido(
                QStringLiteral("El puerto \"%1\" del servidor %2 no es válido (1 a 65535)")
                    .arg(puerto, host));
        c.puerto = n;
    }
    return c;
}

// Host and port come from the box as InterpretaServidor left them. The database and sslmode are
// read from the "VELSARIO" section of the settings. A blank value falls back to "velsario" and
// "prefer"; sslmode is lowercased, so "Require" becomes "require".
platform::db::ServerAddress DireccionServidor(const CajaServidor& caja, const QString& usuario,
                                              const QString& password) {
    const QString seccion = QStringLiteral("VELSARIO");
    platform::db::ServerAddress a;
    a.host = caja.host;
    a.port = caja.puerto;
    a.login = usuario;
    a.password = password;
    a.database = platform::Settings::value(seccion, kAjusteBaseServidor).trimmed();
    if (a.database.isEmpty()) a.database = kBaseServidor;
    a.sslMode = platform::Settings::value(seccion, kAjusteModoSsl).trimmed().toLower();
    if (a.sslMode.isEmpty()) a.sslMode = kModoSsl;
    return a;
}

QString DescribeFallaServidor(const platform::db::ServerAddress& servidor,
                              platform::db::ServerFailure falla, const QString& texto) {
    using platform::db::ServerFailure;
    // The host goes in without brackets, so "::1" on 5432 reads "::1:5432".
    const QString donde = QStringLiteral("%1:%2").arg(servidor.host).arg(servidor.port);
    QString que;
    switch (falla) {
        case ServerFailure::Login:
            que = QStringLiteral(
                      "El servidor de base de datos %1 rechazó el usuario %2 o su "
                      "contraseña.")
                      .arg(donde, servidor.login);
            break;
        case ServerFailure::Unreachable:
            que = QStringLiteral("No se pudo conectar con el servidor de base de datos %1.")
                      .arg(donde);
            break;
        case ServerFailure::NoDatabase:
            que = QStringLiteral("No existe la base de datos %1 en el servidor %2 (ajuste %3).")
                      .arg(servidor.database, donde, kAjusteBaseServidor);
            break;
        default:
            // A blank login gets its own message, and the server's text is dropped. Any other
            // failure gets the generic message.
            if (servidor.login.trimmed().isEmpty())
                return QStringLiteral("Falta el usuario del servidor de base de datos %1.")
                    .arg(donde);
            que =
                QStringLiteral("No se pudo abrir la conexión con el servidor de base de datos %1.")
                    .arg(donde);
            break;
    }
    // The message is built only from host, port, login and database, never the password. The
    // server's words follow on a new line.
    return que + QStringLiteral("\n") + texto;
}

}  // namespace TOLVEX
