// The document search for cancellation without its window: the payroll documents of every
// branch that have electronic data, with their cancellation status; the lists of the name, RFC
// and series boxes; the look-up of a worker.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

#include "platform/Db.h"

namespace cancellation {

// The grid's columns: 0-5 shown, 6-9 carried for the hand-over.
enum ColumnaCancelacion {
    ccAccion,
    ccSerie,
    ccFolio,
    ccFecha,
    ccNombre,
    ccStatus,
    ccSucursal,
    ccTotal,
    ccUUID,
    ccRFCReceptor,
    kColumnasCancelacion
};
using FilaCancelacion = std::array<QVariant, kColumnasCancelacion>;
// The cell as the grid shows it: "Cancelar" in the action column, a NULL total "0", other NULLs
// empty, the date dd/mm/yyyy.
QString TextoCeldaCancelacion(const FilaCancelacion& fila, int columna);

// The filters as the boxes hold them: a box filters when its text is not empty, on its trimmed
// value; a folio of 0 is no filter; the dates filter while `conFechas`, the last day whole.
struct FiltrosCancelacion {
    QString tabla = QStringLiteral("NOMINAS");
    QString nombre, rfc, serie;
    long long folio = 0;
    bool conFechas = false;
    QDate desde, hasta;
};

struct ConsultaCancelacion {
    QString texto;
    platform::db::Params valores;
};
// The statement: a document without a DATOSELECTRONICA row is not listed; CANCELADA other than 0
// (NULL too) reads "Cancelada"; ordered by series and folio without a filter, by folio with any.
// After the grid's columns, the sealed original string. A table that is not a plain name gives
// an empty text.
ConsultaCancelacion ArmaBusquedaCancelacion(const FiltrosCancelacion& filtros);
// The statement's rows appended to `filas`, each total the one its sealed document states
// (cfdi::TotalSellado), never the stored column.
bool BuscaDocumentosCancelacion(platform::db::Connection& db, const FiltrosCancelacion& filtros,
                                std::vector<FilaCancelacion>& filas, QString* error);

// The payroll series of every branch in the table's order; a branch without one adds " ".
std::optional<QStringList> SeriesSucursales(platform::db::Connection& db, QString* error);

// The employees' RFCs and names, each ascending, repeats kept, NULLs left out.
struct ListasTrabajadores {
    QStringList rfcs, nombres;
};
std::optional<ListasTrabajadores> LeeListasTrabajadores(platform::db::Connection& db,
                                                        QString* error);

// The employee of a whole name or RFC (trimmed): the last row found wins; nullopt without a row
// (`error` set when the read failed).
struct Trabajador {
    QString rfc, nombre;
};
std::optional<Trabajador> TrabajadorPorNombre(platform::db::Connection& db, const QString& nombre,
                                              QString* error);
std::optional<Trabajador> TrabajadorPorRFC(platform::db::Connection& db, const QString& rfc,
                                           QString* error);

}  // namespace cancellation
