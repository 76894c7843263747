// What the connection dialog's server box names: a data folder or a database server.
#include "shell/TOLVEXServidor.h"

#include <arpa/inet.h>

#include <QRegularExpression>

namespace TOLVEX {

namespace {

using Motor = CajaServidor::Motor;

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
    static const QRegularExpression nombre(QStringLiteral(
        "^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
        "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return nombre.match(host).hasMatch();
}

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
    if (t.isEmpty() || t.contains(u'/') || t.startsWith(u'~') || t.startsWith(u'.')) {
        CajaServidor c;
        c.carpeta = texto;
        return c;
    }

    QString host = t;
    QString puerto;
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
        host = t.section(u':', 0, 0);
        puerto = t.section(u':', 1);
        if (puerto.isEmpty()) return invalido(noEsServidor(t));
    }

    const bool esIp = esIpv6(host) || esIpv4(host);
    if (!esIp && !esNombreDeEquipo(host)) return invalido(noEsServidor(t));

    CajaServidor c;
    c.motor = Motor::Servidor;
    c.host = host;
    c.puerto = kPuertoServidor;
    if (!puerto.isEmpty()) {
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

}  // namespace TOLVEX
