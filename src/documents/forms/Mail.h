// The socket mail window: one message with a document's PDF and XML, sent by its own SMTP
// dialogue with the attachments uuencoded in the text. The opener sets the public values and
// shows it; it sends when first activated and closes itself when the server has taken the mail.
#pragma once

#include <QByteArrayList>
#include <QWidget>
#include <memory>

#include "platform/ClientSocket.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class Mail : public QWidget {
    Q_OBJECT

public:
    // `socket`: the connection to speak through; the real TCP one when none is given.
    explicit Mail(std::unique_ptr<platform::ClientSocket> socket = {}, QWidget* parent = nullptr);
    ~Mail() override;

    // A new window, to be deleted on closing, shown at once (opened by name it has nothing to
    // send).
    static Mail* Muestra();

    // Set by the opener before the window is shown.
    QString VServer, VFrom, VAddress, VSubject, VMensaje, VArchivoPDF, VArchivoXML;

    // The dialogue's step: 0 idle, 1 to 7 while the message goes out.
    int Paso() const { return paso_; }
    platform::ClientSocket& Sock1() { return *sock_; }

    // The file as uuencoded lines: "begin 644 " + name, the data lines (a blank for the six-bit
    // value 0), an empty line and "end".
    static QByteArrayList LineasUUE(const QByteArray& datos, const QString& nombre);
    // The text that goes out for those lines, one entry per send: batches of 100 lines, a batch
    // ending also at the empty line (not sent) and at "end". Lines beginning with "." go doubled.
    static QByteArrayList LotesUUE(const QByteArrayList& lineas);

    // The port of the SMTP server, the setting "VELSARIO/PuertoCorreoSocket" (25 by default).
    static int Puerto();
    // How long the window waits for the connection and for each reply, the setting
    // "VELSARIO/EsperaCorreoSocket" in seconds (30 by default).
    static int EsperaMs();

public Q_SLOTS:
    void Form_Load();
    void Form_Activate();
    void Enviar_Click();
    void Cerrar_Click();
    void Eliminar_Click();
    void Agregar_Click() {}
    void Timer1_Timer();
    void Sock1_Connect();
    void Sock1_DataArrival();
    void Sock1_Error(int numero, const QString& descripcion);
    void EnviaAdjuntoUUE(const QString& ruta);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void construye();
    void envia(const QByteArray& texto);
    void enviaComando(const QString& comando, int respuestas = 1);
    void atiendeRespuesta(const QByteArray& respuesta);
    void siguientePaso();
    void enviaMensaje();
    void enviaUUE(const QByteArray& datos, const QString& ruta);
    void termina(bool descarga);
    void tiempoAgotado();
    void relojEspera(bool activo);
    bool sinCopia() const;
    QString revisaCampos() const;

    std::unique_ptr<platform::ClientSocket> sock_;
    QTimer* Timer1;
    QTimer* espera_;
    int paso_ = 0;
    bool saludo_ = false;   // the server's greeting is still awaited
    int pendientes_ = 0;    // replies still awaited for the commands of this step
    QByteArray entrada_;    // received text not yet making a whole reply
    QByteArray respuesta_;  // the lines of a reply that goes on
    bool cargado_ = false, iniciado_ = false, reloj_ = false;

    QLineEdit *Servidor, *Nombre, *MiMail, *ParaMail, *CCMail, *Titulo, *Archivo;
    QPlainTextEdit *Mensaje, *Recibidos;
    QLabel* Estado;
    QPushButton *Enviar, *Cerrar, *Eliminar, *Agregar;
};
