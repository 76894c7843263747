// The staged payroll receipt editors' work on the staging tables: the worker data of a TEMPNOMINAS
// row, its related CFDI, and the perception, deduction and other-payment lines with their
// sub-records. Every value is bound; a receipt is always its series and folio.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Db.h"
#include "platform/Decimal.h"

namespace import::masivo {

using platform::Decimal;

// The worker data of a staged receipt as the editor shows and saves it.
struct DatosPersonales {
    QString nombre, rfc, direccion, colonia, ciudad, delegacion, estado, pais, cp, correo,
        numempleado, curp, numseguridadsocial, departamento, antiguedad, puesto, sindicalizado,
        metodopago, tipojornada, tipocontrato, periodicidadpago, riesgopuesto, banco, claveentfed,
        rfclabora, usocfdi, tiporegimen;
    std::optional<Decimal> numdiaspagados, salariobase, salariodiario, porcentajetiempo;
    QDate fechainiciorellaboral;
    bool relacionados = false;
};

// The staged row of `serie` and `folio`; nullopt when there is none (or the query failed, the
// reason then in `error`).
std::optional<DatosPersonales> CargaDatosPersonales(platform::db::Connection& db,
                                                    const QString& serie, int folio,
                                                    QString* error);
// Updates that row only: the bank's first three characters, the start date yyyy-mm-dd, a time
// percentage of 0 or below as 0, an empty number as 0, and the employer's origin data from VARSIS.
bool GuardaDatosPersonales(platform::db::Connection& db, const QString& serie, int folio,
                           const DatosPersonales& d, QString* error);

// The related UUIDs of the receipt.
QStringList UuidsRelacionados(platform::db::Connection& db, const QString& serie, int folio);
enum class Busqueda { NoExiste, SinTimbre, Timbrado };
// The stored document of `serie` and `folio` (as typed); its UUID in `uuid` when stamped.
Busqueda BuscaDocumento(platform::db::Connection& db, const QString& serie, const QString& folio,
                        QString* uuid);
bool AgregaRelacionado(platform::db::Connection& db, const QString& serie, int folio,
                       const QString& uuid);
bool CambiaRelacionado(platform::db::Connection& db, const QString& serie, int folio,
                       const QString& anterior, const QString& nuevo);
bool EliminaRelacionado(platform::db::Connection& db, const QString& serie, int folio,
                        const QString& uuid);

// The three line dialogs.
enum class Linea { Percepcion, Deduccion, OtroPago };
// The line table of a dialog.
QString TablaLinea(Linea linea);
// The next line number of `tabla` for the folio: 1 when it has none.
int traepartida(platform::db::Connection& db, const QString& tabla, int folio);
// Deletes one line of the dialog's table: its series, folio and line number.
bool elimina(platform::db::Connection& db, Linea linea, int partida, int folio,
             const QString& serie);

// What a line dialog holds; an empty number box is 0.
struct DatosLinea {
    QString tipo;  // the type combo's text: key, blank, description
    Decimal gravado, exento, importe;
    // Sub-records.
    Decimal dias, horas, importeSub;  // incapacity (014, 006) and overtime (019)
    QString tipoSub;                  // incapacity or hours type text
    Decimal totalPagado, anios, ultimoSueldo, acumulable, noAcumulable;  // 022/023/025, 039/044
    Decimal unaExhibicion, parcialidad, montoDiario;                     // 039/044
    Decimal valorMercado, precioOtorgarse;                               // 045
    Decimal subsidio;                                                    // 002
    Decimal saldoFavor, remanente;                                       // 004
    int anio = 0;
};

// The sub-record frames a type code enables.
struct Marcos {
    bool incapacidad = false, horas = false, separacion = false, jubilacion = false, accion = false,
         subsidio = false, saldo = false;
};
Marcos MarcosDeCodigo(Linea linea, const QString& codigo, bool eleccion);

// "Aceptar": checks and writes the line and its sub-record. Empty when written; otherwise the
// check's message (nothing written: a failed sub-record check deletes the line just written) or
// the database's error. `anioActual` bounds the compensation's year.
QString GuardaLinea(platform::db::Connection& db, Linea linea, const QString& serie, int folio,
                    DatosLinea d, int anioActual);

}  // namespace import::masivo
