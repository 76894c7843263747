/*
 * Reads the company's mail settings from the first VARSIS row and turns them into the values
 * handed to the mail sender. LeeAjustesCorreo fills an AjustesCorreo, ValoresServidor copies its
 * server part and passes the port through PuertoTexto, and AsignaValores copies a whole
 * ValoresEnvio into a clsCDOmail. ValoresServidor leaves the recipient, subject, message and
 * attachment fields empty, and AsignaValores copies them as they stand.
 */
#include "documents/AjustesCorreo.h"

#include <QRegularExpression>

#include "documents/clsCDOmail.h"

namespace documents {

std::optional<AjustesCorreo> LeeAjustesCorreo(platform::db::Connection& db, QString* error) {
    auto c = db.query(
        QStringLiteral("SELECT COALESCE(DOMINIO, '') AS SERVER, COALESCE(REMITENTE, '') AS MAIL, "
                       "REQUIEREAUTENTICACION, USUARIOCORREO, PASSWORDCORREO, PUERTOCORREO, SSL, "
                       "PROVEEDORCORREO, ASUNTOCORREO, MENSAJECORREO FROM VARSIS LIMIT 1"));
    // A failed query is the only case that gives nullopt; error is filled only when a pointer is
    // passed.
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    AjustesCorreo a;
    // No row is not an error: the struct's defaults come back.
    if (!c.next()) return a;
    a.SERVER = c.text(QStringLiteral("SERVER"));
    a.MAIL = c.text(QStringLiteral("MAIL"));
    a.REQUIEREAUTENTICACION = c.boolean(QStringLiteral("REQUIEREAUTENTICACION"));
    a.USUARIOCORREO = c.text(QStringLiteral("USUARIOCORREO"));
    a.PASSWORDCORREO = c.text(QStringLiteral("PASSWORDCORREO"));
    a.PUERTOCORREO = c.text(QStringLiteral("PUERTOCORREO"));
    a.SSL = c.boolean(QStringLiteral("SSL"));
    // These two keep their struct defaults when the column is NULL; MENSAJECORREO is read without
    // that check.
    if (!c.isNull(QStringLiteral("PROVEEDORCORREO")))
        a.PROVEEDORCORREO = c.text(QStringLiteral("PROVEEDORCORREO"));
    if (!c.isNull(QStringLiteral("ASUNTOCORREO")))
        a.ASUNTOCORREO = c.text(QStringLiteral("ASUNTOCORREO"));
    a.MENSAJECORREO = c.text(QStringLiteral("MENSAJECORREO"));
    return a;
}

QString PuertoTexto(const QString& puerto) {
    // Leading blanks are skipped and the first run of digits is taken: " 587 tls" gives "587",
    // "00465" gives "465", and "smtp" or "" give "0".
    static const QRegularExpression inicio(QStringLiteral("^\\s*(\\d+)"));
    const auto m = inicio.match(puerto);
    if (!m.hasMatch()) return QStringLiteral("0");
    bool ok = false;
    const qulonglong n = m.captured(1).toULongLong(&ok);
    // A run too long for qulonglong (21 digits or more) fails to convert and is returned as
    // captured, leading zeros included.
    return ok ? QString::number(n) : m.captured(1);
}

ValoresEnvio ValoresServidor(const AjustesCorreo& a) {
    ValoresEnvio v;
    v.VServer = a.SERVER;
    v.VFrom = a.MAIL;
    v.VPort = PuertoTexto(a.PUERTOCORREO);
    v.VAuthentication = a.REQUIEREAUTENTICACION;
    v.VSSL = a.SSL;
    v.VUsuarioCorreo = a.USUARIOCORREO;
    v.VPasswordCorreo = a.PASSWORDCORREO;
    return v;
}

void AsignaValores(clsCDOmail& correo, const ValoresEnvio& v) {
    correo.setServidor(v.VServer);
    correo.setDe(v.VFrom);
    correo.setPara(v.VAddress);
    correo.setAsunto(v.VSubject);
    correo.setMensaje(v.VMensaje);
    correo.setAdjuntoXML(v.VArchivoXML);
    correo.setAdjuntoPDF(v.VArchivoPDF);
    correo.setUseAuntentificacion(v.VAuthentication);
    correo.setUSUARIO(v.VAuthentication ? v.VUsuarioCorreo : QString());
    correo.setPassword(v.VAuthentication ? v.VPasswordCorreo : QString());
    correo.setPuerto(v.VPort);
    correo.setSsl(v.VSSL);
}

}  // namespace documents
