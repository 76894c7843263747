// What the PAC clients share once a PAC has answered: storing its code and acknowledgement,
// writing the acknowledgement file, keeping an answer that could not be stored.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/Db.h"

namespace cancellation {

// The acknowledgement from its first "<" (the bytes before it, a byte-order mark among them, are
// not part of the SAT's document); unchanged when it has none.
QByteArray DesdePrimerMenor(const QByteArray& acuse);

// Writes the code (and, when given, the acknowledgement as text) into DATOSELECTRONICA and, with
// `cancelacion`, into CANCELACION, all or nothing. False with the database's reason.
bool GuardaCodigoCancelacion(platform::db::Connection& db, const QString& serie, long long folio,
                             const QString& codigo, const std::optional<QByteArray>& acuse,
                             bool cancelacion, QString* error);

// The acknowledgement file, replaced whole; on failure "Fallo la Creacion del Archivo de Acuse de
// Cancelacion" and false.
bool GuardaAcuseCancelacion(const QString& ruta, const QByteArray& acuse);
// "CancelXMLAcuse" + serie + folio + ".xml" in `carpeta`.
QString RutaAcuse(const QString& carpeta, const QString& serie, long long folio);

// A PAC answered but its outcome could not be stored: the answer goes under XmlErrores and the
// operator is told where, with the database's reason. The request is not sent again.
void ConservaRespuesta(platform::db::Connection& db, const QString& pac, const QString& serie,
                       long long folio, const QByteArray& respuesta, const QString& error);

// Deletes the request file when there is one.
void BorraSolicitud(const QString& ruta);

}  // namespace cancellation
