// The stored-documents browser without its window: the search of the stored receipts of a
// branch, the lists its boxes offer, the look-ups of a worker and the change of a receipt's
// mail address.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

#include "platform/Db.h"

namespace documents {

// The status words of a stored document.
inline const QString kTimbrada = QStringLiteral("Timbrada");
inline const QString kSinTimbrar = QStringLiteral("Sin Timbrar");
inline const QString kEnProcesoCancelacion = QStringLiteral("En Proceso De Cancelación");
inline const QString kCancelada = QStringLiteral("Cancelada");

// The list's columns: 0-7 shown, 8-11 carried for the actions.
enum ColumnaDocumento {
    colSerie,
    colFolio,
    colSerieReferencia,
    colFolioReferencia,
    colFecha,
    colNombre,
    colStatus,
    colCorreo,
    colSucursal,
    colTotal,
    colUUID,
    colRFCReceptor,
    kColumnasDocumento
};
// One row as the statement gave it; TextoCelda gives each cell as the list shows it.
using FilaDocumento = std::array<QVariant, kColumnasDocumento>;
// A NULL reference folio or total reads "0", other NULLs ""; the date dd/mm/yyyy.
QString TextoCelda(const FilaDocumento& fila, int columna);

// The search's filters as the boxes hold them. A text box filters when its text is not empty,
// blanks included, on its trimmed value; a folio of 0 is no filter; the dates filter while
// `conFechas`, from the start of `desde` to the end of `hasta`.
struct FiltrosDocumentos {
    QString tabla = QStringLiteral("NOMINAS");
    QString sucursal;
    QString nombre, rfc, serie;
    long long folio = 0;
    bool conFechas = false;
    QDate desde, hasta;
};

struct ConsultaDocumentos {
    QString texto;
    platform::db::Params valores;
};

// The statement: the list's twelve columns with the status computed (a receipt without
// electronic data is "Sin Timbrar") and a payroll receipt's total the one its document states,
// added from its lines in the statement (cfdi::ExpresionTotalRecibo), the filters in their order
// (the first opening with WHERE, the others with AND), the branch, ordered by series and folio
// without a filter and by folio with any. A table that is not a plain name gives an empty text.
ConsultaDocumentos ArmaBusquedaDocumentos(const FiltrosDocumentos& filtros);

// Runs the search and appends its rows to `filas`. False with the database's reason.
bool BuscaDocumentos(platform::db::Connection& db, const FiltrosDocumentos& filtros,
                     std::vector<FilaDocumento>& filas, QString* error = nullptr);

// "2024-03-15 10:05:00" as 15/03/2024; text that is no ISO date stays as it is.
QString FechaLista(const QString& iso);

// The branches of SUCURSALES as stored.
std::optional<QStringList> ListaSucursales(platform::db::Connection& db, QString* error = nullptr);
// The branch's payroll series in CLAFIEL's order; an empty series is the entry " ".
std::optional<QStringList> ListaSeriesDocumentos(platform::db::Connection& db,
                                                 const QString& sucursal, QString* error = nullptr);
// The distinct RFCs and names of the document table (every branch), ascending.
struct ListasNombreRFC {
    QStringList rfcs, nombres;
};
std::optional<ListasNombreRFC> LeeListasNombreRFC(platform::db::Connection& db,
                                                  const QString& tabla, QString* error = nullptr);

// The worker's name and RFC for a typed name or RFC (trimmed): the last row found wins; nullopt
// without a row (and with `error` set when the read failed).
struct NombreRFC {
    QString nombre, rfc;
};
std::optional<NombreRFC> BuscaPorNombre(platform::db::Connection& db, const QString& tabla,
                                        const QString& nombre, QString* error = nullptr);
std::optional<NombreRFC> BuscaPorRFC(platform::db::Connection& db, const QString& tabla,
                                     const QString& rfc, QString* error = nullptr);

// What the browser's load shows: the count of stamped documents of every branch (its offer of
// the documents to ask the SAT about again is in ReconsultaCancelaciones.h).
std::optional<long long> CuentaDocumentosTimbrados(platform::db::Connection& db,
                                                   QString* error = nullptr);
struct DocumentoEnProceso {
    QString serie;
    long long folio = 0;
    // Not in process: its request was sent without an answer (listed "Timbrada" meanwhile).
    bool sinRespuesta = false;
    // Its stored code says cancelled (201, 202) but CANCELADA is unset (listed "Timbrada").
    bool sinAsentar = false;
};
// The start-up offer's question for a document whose request got no answer.
QString PreguntaSolicitudSinRespuesta(const DocumentoEnProceso& documento);

// Whether the company's mail settings are complete: server, sender and port, and user and
// password when the server requires a log-in.
std::optional<bool> AjustesCorreoCompletos(platform::db::Connection& db, QString* error = nullptr);

// The internal cancellation of a document that never got a stamp. A document with a UUID, or one
// pending at a PAC (DATOS_RESPONSE.TIMBRADOPENDIENTE = 1: the PAC may hold its stamp), is refused
// with the reason in `mensaje`. The mark and the cancellation exclude each other, whichever comes
// second is refused: on the server it holds the document's row, as the mark does, before it
// checks; on the embedded engine the mark's transaction holds the file.
struct ResultadoCancelacionInterna {
    enum class Estado { Cancelado, Timbrado, Pendiente, NoExiste, ErrorBaseDatos };
    Estado estado = Estado::ErrorBaseDatos;
    QString mensaje;  // the refusal or the database's reason; empty once cancelled
    bool ok() const { return estado == Estado::Cancelado; }
};
ResultadoCancelacionInterna CancelacionInterna(platform::db::Connection& db, const QString& tabla,
                                               const QString& serie, long long folio);

// The mail address of a stored receipt, named by series and folio as typed.
enum class ResultadoCorreo {
    FaltaSerie,     // the series box is blank
    FaltaFolio,     // the folio box is blank
    FolioInvalido,  // the folio is not a whole number
    CorreoLargo,    // longer than the column's 500 characters
    SerieAjena,     // not a payroll series of the branch
    NoExiste,       // no such document
    Actualizado,
    ErrorBaseDatos,
};
inline constexpr int kLargoCorreo = 500;
ResultadoCorreo ActualizaCorreoDocumento(platform::db::Connection& db, const QString& sucursal,
                                         const QString& serie, const QString& folio,
                                         const QString& correo, QString* error = nullptr);

}  // namespace documents
