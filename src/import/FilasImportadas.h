// The rows of a payroll document saved from its staged import rows (IMPNOMI): the header and
// concept line, the related CFDI, and the perception, deduction and other-payment rows with the
// rows that hang on them. Every writer returns the reason it failed, empty when it wrote; the
// caller holds the document's transaction and rolls the whole document back on a failure.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include "platform/Db.h"
#include "platform/Decimal.h"

namespace importacion {

using platform::Decimal;
using platform::db::Connection;

// One staged row of IMPNOMI, its columns by upper-case name.
class FilaImportada {
public:
    FilaImportada() = default;
    // The row a cursor of ConsultaImportada() stands on.
    explicit FilaImportada(const platform::db::Cursor& c);
    bool tiene(const QString& columna) const { return valores_.contains(columna.toUpper()); }
    QVariant valor(const QString& columna) const { return valores_.value(columna.toUpper()); }
    QString texto(const QString& columna) const;
    // A staged amount; an empty or unreadable one is 0.
    Decimal importe(const QString& columna) const;

private:
    QHash<QString, QVariant> valores_;
};

// "SELECT <every staged column> FROM IMPNOMI WHERE SERIE = ? AND FOLIO = ?": the columns named,
// so that a row is read by position (a row of some 300 columns read by name costs more than the
// rest of its document's insert).
const QString& ConsultaImportada();

// Who and when the saved rows carry.
struct Auditoria {
    QDateTime ahora;  // CUANDO; the header's FECHA is two minutes earlier
    QString usuario;  // the concept line's QUIEN
    QString equipo;   // DONDE
};

// The next PARTIDA of the document in `tabla` (1 for its first row); 0 when it cannot be read,
// with the reason in `error`.
int SiguientePartida(Connection& cn, const QString& tabla, const QString& serie, long long folio,
                     QString* error);

// The amount splits of a perception row and a deduction row.
Decimal ImporteSueldos(const Decimal& gravado, const Decimal& exento, const QString& clave);
Decimal ImporteSeparacion(const Decimal& gravado, const Decimal& exento, const QString& clave);
Decimal ImporteJubilacion(const Decimal& gravado, const Decimal& exento, const QString& clave);
Decimal ImporteOtrasDeducciones(const Decimal& importe, const QString& clave);
Decimal ImporteImpuestosRetenidos(const Decimal& importe, const QString& clave);
// Whole hours of a staged overtime value: a half goes to the even number.
long long HorasEnteras(const Decimal& horas);

// The row writers. `subtipo` of a perception: for 014 the staged incapacity column ("P014I",
// "P014R", "P014M", "P014C"), for 019 the overtime kinds present, joined by "|"
// ("HORASDOBLES", "HORASTRIPLES", "HORASSIMPLES"); empty otherwise. A key missing from its
// catalogue is a failure.
QString InsertaPercepcion(Connection& cn, const QString& clave, const Decimal& gravado,
                          const Decimal& exento, long long folio, const QString& serie,
                          const QString& subtipo);
QString InsertaHorasExtra(Connection& cn, long long folio, const QString& serie, int partidaPadre,
                          const QString& tipoHoras, const QString& codigo);
QString InsertaIncapacidad(Connection& cn, const Decimal& importe, long long folio,
                           const QString& serie, const QString& columna, const QString& codigo);
QString InsertaAccionesTitulos(Connection& cn, long long folio, const QString& serie,
                               int partidaPadre);
QString InsertaJubilacion(Connection& cn, long long folio, const QString& serie);
QString InsertaSeparacion(Connection& cn, long long folio, const QString& serie);
// `columna`: "D006R", "D006I", "D006M" or "D006C" for the incapacity deductions, else empty.
QString InsertaDeduccion(Connection& cn, const QString& clave, const Decimal& importe,
                         long long folio, const QString& serie, const QString& columna);
QString InsertaOtroPago(Connection& cn, const QString& clave, const Decimal& importe,
                        long long folio, const QString& serie);
QString InsertaSubsidioEmpleo(Connection& cn, const Decimal& importe, long long folio,
                              const QString& serie, const QString& clave, int partidaPadre);
QString InsertaCompensacion(Connection& cn, long long folio, const QString& serie, int partidaPadre,
                            const QString& clave);
QString InsertaDocumentoRelacionado(Connection& cn, long long folio, const QString& serie,
                                    const QDateTime& ahora);

// The run's steps for one document: the header and concept line, then per staged row the
// related CFDI, perceptions, deductions and other payments.
QString InsertaEncabezadoImportado(Connection& cn, const QString& serie, long long folio,
                                   const Auditoria& auditoria);
QString InsertaPercepcionesImportadas(Connection& cn, const FilaImportada& fila,
                                      const QString& serie, long long folio);
QString InsertaDeduccionesImportadas(Connection& cn, const FilaImportada& fila,
                                     const QString& serie, long long folio);
QString InsertaOtrosPagosImportados(Connection& cn, const FilaImportada& fila, const QString& serie,
                                    long long folio);
// The refusal of a staged row holding a negative amount in a column the receipt writes as an
// amount, naming the column; empty when there is none.
QString ImporteNegativo(const FilaImportada& fila);
// The whole document from its staged rows, inside the caller's transaction: refused before
// anything is written when a row holds a negative amount; its stored totals at the end are
// those its XML states.
QString InsertaDocumentoImportado(Connection& cn, const QString& serie, long long folio,
                                  const Auditoria& auditoria);

}  // namespace importacion
