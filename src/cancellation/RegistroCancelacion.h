// What the PAC clients share once a PAC has answered: storing its code and acknowledgement,
// writing the acknowledgement file, keeping an answer that could not be stored.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "cancellation/Resultado.h"
#include "platform/Db.h"
#include "platform/DbLock.h"

namespace cancellation {

// The acknowledgement from its first "<" (the bytes before it, a byte-order mark among them, are
// not part of the SAT's document); unchanged when it has none.
QByteArray DesdePrimerMenor(const QByteArray& acuse);

// What storing a PAC's code found.
enum class CodigoGuardado {
    Escrito,   // written as given
    Asentado,  // the document stood cancelled (201 or 202): its code was kept over this one
    SinTurno,  // the document's cancellation turn was no longer this connection's: nothing written
};

// Writes the code (and, when given, the acknowledgement as text) into DATOSELECTRONICA and, with
// `cancelacion`, into CANCELACION, all or nothing. False with the database's reason. A code other
// than "201" or "202" leaves a document whose stored code is one of those as it is. With `turno`,
// the document's cancellation turn must still be this connection's inside that transaction (false,
// nothing written, with TurnoPerdido's reason). `guardado`, when given, tells which.
bool GuardaCodigoCancelacion(platform::db::Connection& db, const QString& serie, long long folio,
                             const QString& codigo, const std::optional<QByteArray>& acuse,
                             bool cancelacion, QString* error,
                             const platform::db::ItemLock* turno = nullptr,
                             CodigoGuardado* guardado = nullptr);
// As GuardaCodigoCancelacion, for the answer of a request the PAC did not take (a refusal, an
// "already in process"): `acuse` is written only where neither table holds an acknowledgement
// already, decided inside the same transaction; `conservado` tells when one was held, and so kept
// with nothing of this answer over it (the code is stored all the same).
bool GuardaCodigoNoTomada(platform::db::Connection& db, const QString& serie, long long folio,
                          const QString& codigo, const std::optional<QByteArray>& acuse,
                          QString* error, const platform::db::ItemLock* turno,
                          CodigoGuardado* guardado, bool* conservado);

// The acknowledgement file, replaced whole; on failure the box "Fallo la Creacion del Archivo de
// Acuse de Cancelacion" goes into `cajas` and false comes back.
bool GuardaAcuseCancelacion(const QString& ruta, const QByteArray& acuse, Cajas& cajas);
// "CancelXMLAcuse" + serie + folio + ".xml" in `carpeta`.
QString RutaAcuse(const QString& carpeta, const QString& serie, long long folio);

// A PAC answered but its outcome could not be stored: the answer goes under XmlErrores and the
// box that tells the operator where, with the database's reason, comes back. The request is not
// sent again. `archivo`, when given, gets the file's path (empty when it could not be written).
Caja ConservaRespuesta(platform::db::Connection& db, const QString& pac, const QString& serie,
                       long long folio, const QByteArray& respuesta, const QString& error,
                       QString* archivo = nullptr);

// A refusal of a request sent while an earlier one is open (its code 211 or 214, or its answer
// outstanding) leaves the earlier request's code, acknowledgement and mark as they are, and an
// answer that did not take the request leaves an acknowledgement already stored: that answer goes
// to a file of its own in `carpeta`, "CancelXMLRechazo" + serie + folio +
// "_" + the time + ".xml", or when that name is taken the first free one with "_2", "_3"...
// before ".xml": no file is ever replaced. Its path comes back; empty, with the box that says so
// in `cajas`, when it could not be written: the box says what `pac` answered (`dicho`, as
// DichoPac says it), a refusal or "already in process".
QString GuardaRechazoAparte(const QString& carpeta, const QString& serie, long long folio,
                            const QByteArray& respuesta, const QString& pac, const QString& dicho,
                            Cajas& cajas);
// An answer that came after the send's turn was lost (another workstation holds the document):
// nothing of it is stored; it goes to a file of its own in `carpeta` as a refusal above does,
// "CancelXMLRespuesta" + serie + folio + "_" + the time + ".xml".
QString GuardaRespuestaAparte(const QString& carpeta, const QString& serie, long long folio,
                              const QByteArray& respuesta, Cajas& cajas);

// What a PAC answered, as a box says it after "respondió a esta solicitud": "con el código 211
// (En proceso de cancelación)"; the code alone when there is no text.
QString DichoPac(const QString& codigo, const QString& texto);

// Deletes the request file when there is one.
void BorraSolicitud(const QString& ruta);

// What became of one request to a PAC's cancellation service.
enum class Entrega {
    NoEnviada,     // refused before anything went out
    SinRespuesta,  // sent, but no usable answer came after the bounded attempts: it may have
                   // arrived
    Respondida,    // the PAC answered with a code
};
struct RespuestaPac {
    Entrega entrega = Entrega::NoEnviada;
    QString codigo;          // the code stored from the answer
    bool rechazada = false;  // the PAC (or the SAT through it) refused the UUID
    // The PAC answered 201, kept as 211: it took the request, and the SAT may still wait for the
    // receiver's acceptance.
    bool aceptada = false;
    // The PAC answered 214: an earlier request of the document is in process at the SAT, and this
    // one was not taken.
    bool yaEnProceso = false;
    QString texto;  // why nothing went out, why no answer came, or the refusal's code and text
    // Where the answer of a request the PAC did not take was kept, apart from an earlier request
    // still open or from an acknowledgement already stored; empty when it was stored as usual.
    QString rechazoAparte;
    // The answer's code (and its acknowledgement or text, where one was written) is stored in the
    // document's rows.
    bool registrada = false;
    // It could not be stored: the file under XmlErrores that keeps it (empty when none could be
    // written either).
    QString errores;
    // What the PAC answered, for a box that goes on "El PAC X respondió a esta solicitud ".
    QString dicho;
    // The document stood cancelled when the answer came (another workstation settled it): its
    // code was kept and this answer not stored over it.
    bool asentada = false;
    // The send's turn was gone when the answer was to be stored: nothing of it was stored, and it
    // was kept in `respuestaAparte` (empty, with a box, when it could not be written).
    bool sinTurno = false;
    QString respuestaAparte;
    // An attempt of this send may have reached the PAC and got no readable answer: each attempt
    // is a request of its own there, so the PAC may have taken that one, whatever it answered
    // a later attempt.
    bool intentoPerdido = false;
    Cajas cajas;  // boxes to show before the outcome's (an answer kept aside, a file not written)
};

// The mark of a request that may have reached the SAT without its answer reaching us
// (DATOSELECTRONICA.CANCELACIONSINRESPUESTA). Set before a request goes out and cleared when its
// PAC answered or the SAT's status shows the outcome. False with the reason when it could not be
// written; a database without the column has no mark (true, nothing written).
bool PonMarcaSinRespuesta(platform::db::Connection& db, const QString& serie, long long folio,
                          bool marca, QString* error);
bool TieneMarcaSinRespuesta(platform::db::Connection& db, const QString& serie, long long folio);
bool HayMarcaSinRespuesta(platform::db::Connection& db);

// Whether the document's stored acknowledgement is missing (NULL or empty).
bool AcuseFaltante(platform::db::Connection& db, const QString& serie, long long folio);

}  // namespace cancellation
