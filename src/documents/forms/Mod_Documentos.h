// The work behind the stored-documents browser's "Visualizar PDF", "Duplicar XML" and "Enviar
// Documento", for one payroll receipt named by series and folio.
#pragma once

#include <QString>

#include "shell/Servicios.h"

namespace Mod_Documentos {

// The browser's common file dialog, lent for the duplicate's save dialog: the file name last
// chosen, its name part, and the folder it opens in.
struct Dialogo {
    QString FileName, FileTitle, carpeta;
};
Dialogo& Cmdialog();

// State of the last file action.
extern QString sIntentoTimbrado;  // "SI" once the retry went as far as a stamping attempt
extern bool bTimbradoAhora;       // the receipt counts as stamped in this action
extern QString sArchivoDuplicado;

// "PDF": shows the printed receipt, offering first to stamp a live receipt without a stamp (and
// writing its PDF again instead when that stamps it). "XML": writes the stamped XML to a file
// the operator names. The receipt shows in the viewer of `servicios`; its PAC requests wait
// under its waiting window.
void ProcesaArchivoDocumento(const QString& accion, const QString& tabla, const QString& serie,
                             long long folio, const shell::Servicios& servicios);

// Mails the receipt's PDF and XML to `direccion`, subject table/series+folio and the name.
void PreparaCorreoDocumento(const QString& accion, const QString& tabla, const QString& serie,
                            long long folio, const QString& nombre, const QString& direccion);

}  // namespace Mod_Documentos
