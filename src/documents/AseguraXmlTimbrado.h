// The stamped XML of a stored receipt, made sure of before the receipt is shown, printed or
// mailed: a stamped document whose file in the series' folder lacks its stamp (the program
// stopped after the stamp was stored and before the file was rewritten) or is missing is
// written again from the stored stamp, by the writer of its own CFDI version.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace documents {

// The stamped XML of a stored receipt written by the writer of its version: "4.0" by
// payroll::GeneraXMLTimbrado40, an empty version (CFDI 3.3) by cfdi33::GeneraXMLTimbrado33.
// Into `archivo` exactly, or under the document's base name in the series' folder when
// `archivo` is empty.
struct EscrituraXml {
    enum class Estado {
        Escrito,
        VersionDesconocida,  // a version no writer knows: nothing written
        Falla,               // the writer stopped; `mensaje` says why
    };
    Estado estado = Estado::Falla;
    QString mensaje;
};
EscrituraXml EscribeXmlTimbrado(platform::db::Connection& db, const QString& version,
                                const QString& serie, long long folio, const QString& archivo = {});

// Whether the file at `ruta` is a CFDI whose complement carries exactly one
// tfd:TimbreFiscalDigital, and that one has the UUID `uuid` (compared without case). A link at
// `ruta` is not followed: it is not the file.
bool XmlLlevaTimbre(const QString& ruta, const QString& uuid);

struct ResultadoXmlTimbrado {
    enum class Estado {
        SinTimbre,  // no UUID stored: nothing to make sure of
        Intacto,    // the file carries the stored stamp
        Reparado,   // written again from the stored stamp, and now carries it
        Falla,      // the file lacks the stamp and could not be written with it
    };
    Estado estado = Estado::Falla;
    QString ruta;     // the series' XML of the document, when its name could be made
    QString mensaje;  // why, for a failure
    bool ok() const { return estado != Estado::Falla; }
};

// Makes sure the series' XML of the stamped receipt (serie, folio) carries its stored stamp,
// writing it again when it does not. The program folder for the certificates is the
// connection's data folder, as for the browser's other writers.
ResultadoXmlTimbrado AseguraXmlTimbrado(platform::db::Connection& db, const QString& serie,
                                        long long folio);

// The start of what a mail road says when it refuses to send, before the reason.
inline const QString kCorreoRechazado = QStringLiteral("No se envió el correo. ");

}  // namespace documents
