// The program's one mail sender: twelve values, one send, and its progress reported through
// three events. The exchange with the server runs on a worker thread while the calling thread
// keeps handling its events (a modal window repaints); the events reach the caller on its own
// thread, in order, and Enviar_Backup returns only when the mail is done.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class clsCDOmail : public QObject {
    Q_OBJECT

public:
    // What kind of failure an Error reports, so a window can word it its own way.
    enum class TipoFalla {
        Otra,
        FaltaServidor,  // no server name, or one that cannot be one
        PuertoInvalido,
        Destinatario,     // a recipient's address that is not valid
        SinDestinatario,  // no recipient at all
        Cc,
        Bcc,
        Remitente,
        TiempoAgotado,  // connected, then the server stopped answering
        FaltaAdjunto,
        DemasiadosDestinatarios,
        // An attachment's name is a link, not followed: the place's fault, not the receipt's.
        AdjuntoEnlace,
    };
    Q_ENUM(TipoFalla)

    explicit clsCDOmail(QObject* parent = nullptr);

    // True when the server took the message. The events say what happened.
    bool Enviar_Backup();

    QString Servidor() const { return servidor_; }
    void setServidor(const QString& v) { servidor_ = v; }
    QString para() const { return para_; }
    void setPara(const QString& v) { para_ = v; }
    QString de() const { return de_; }
    void setDe(const QString& v) { de_ = v; }
    QString Asunto() const { return asunto_; }
    void setAsunto(const QString& v) { asunto_ = v; }
    QString Mensaje() const { return mensaje_; }
    void setMensaje(const QString& v) { mensaje_ = v; }
    QString AdjuntoXML() const { return adjuntoXml_; }
    void setAdjuntoXML(const QString& v) { adjuntoXml_ = v; }
    QString AdjuntoPDF() const { return adjuntoPdf_; }
    void setAdjuntoPDF(const QString& v) { adjuntoPdf_ = v; }
    QVariant puerto() const { return puerto_; }
    void setPuerto(const QVariant& v) { puerto_ = v; }
    QString USUARIO() const { return usuario_; }
    void setUSUARIO(const QString& v) { usuario_ = v; }
    // As the company settings keep it: encrypted (or an older value in the clear). It is
    // decrypted only to hand it to the transport.
    QString Password() const { return password_; }
    void setPassword(const QString& v) { password_ = v; }
    bool UseAuntentificacion() const { return autentificacion_; }
    void setUseAuntentificacion(bool v) { autentificacion_ = v; }
    bool ssl() const { return ssl_; }
    void setSsl(bool v) { ssl_ = v; }

Q_SIGNALS:
    // `numero`: the error number, 0, or a short context word ("Adjuntando Archivos").
    void Error(const QString& Descripcion, const QVariant& numero, clsCDOmail::TipoFalla tipo);
    void EnvioCompleto();
    void Status(const QString& linea);
    // The percentage of the message handed to the server so far.
    void Progreso(int porcentaje);

private:
    bool falla(const QString& descripcion, const QVariant& numero,
               TipoFalla tipo = TipoFalla::Otra);

    QString servidor_, para_, de_, asunto_, mensaje_, adjuntoXml_, adjuntoPdf_;
    QVariant puerto_;
    QString usuario_, password_;
    bool autentificacion_ = false;
    bool ssl_ = false;
};

namespace documents {

// The total time one mail may take, the setting "VELSARIO/MailTimeoutSeconds" (120 by default);
// the connection itself gives up after 10 seconds.
int tiempoMaximoCorreo();

// Why the mail password as the settings keep it does not open in this session, in words for the
// clerk; empty when it opens or is an older value kept in the clear.
QString PasswordCorreoIlegible(const QString& guardada);

}  // namespace documents
