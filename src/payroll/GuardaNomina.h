// Saving a captured payroll receipt: its folio, the NOMINAS row, its concept, its detail rows and
// its related documents, all in one transaction.
#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <optional>

#include "payroll/CapturaNomina.h"
#include "payroll/FolioNomina.h"
#include "platform/Db.h"

namespace payroll {

// What the capture window holds for the receipt's header, as its checks leave it. A box left
// without a value is nullopt and is stored as NULL.
struct EncabezadoCaptura {
    QString Documento = QStringLiteral("Nomina");  // cmbDocumento
    QString SUCURSAL, NOMBRE, RFC, DIRECCION, COLONIA, CIUDAD, DELEGACION, CP, ESTADO, PAIS;
    QString CORREO, OBSERVACIONES, MONEDA;
    std::optional<Decimal> TIPOCAMBIO;
    Decimal TOTAL, TotalPercepciones, TotalOtrosPagos, TotalDeducciones;
    QString MOTIVODESCUENTO;
    Decimal TOTALGRAVADOPERCEPCIONES, TOTALEXENTOPERCEPCIONES, IMPORTERETISR;
    QString CONCEPTORETISR, TOTALCONLETRA, LUGAREXPEDICION, REGIMEN, NUMCTAPAG;
    QString REGISTROPATRONAL, NUMEMPLEADO, CURP, TIPOREGIMEN, NUMSEGURIDADSOCIAL;
    QDate FECHAPAGO, FECHAINICIALPAGO, FECHAFINALPAGO;
    std::optional<Decimal> NUMDIASPAGADOS;
    QString DEPARTAMENTO, CLABE, BANCO;
    std::optional<QDate> FECHAINICIORELLABORAL;
    QString ANTIGUEDAD, PUESTO, TIPOCONTRATO, TIPOJORNADA, PERIODICIDADPAGO;
    std::optional<Decimal> SALARIOBASECOTAPOR;
    QString RIESGOPUESTO;
    std::optional<Decimal> SALARIODIARIOINTEGRADO;
    QString TipoNomina;  // CmbTNomi's text: "Ordinaria" is stored as its key O
    QString SINDICALIZADO, CLAVEENTFED, RFCLABORA;
    std::optional<Decimal> PORCENTAJETIEMPO;
    QString UsoCfdi;  // CmbUCfdi's text: its first word is the key
    bool COMP_RELACIONADOS = false;
    // Retirement (TDBTotExhib, TDBTotParcial, TDBMontDiario, TDBJubAcum, TDBJubNoAcum) and
    // severance (TDBTotPagado, TDBAnioServ, TDBUltSueldo, TDBIndemAcum, TDBIndemNoAcum) boxes.
    std::array<std::optional<Decimal>, 5> Jubilacion, Indemnizacion;
};

struct ResultadoGuardado {
    bool ok = false;
    long long folio = 0;     // 0: the series is not in the registry (after its warning)
    TablasDocumento tablas;  // the document tables the receipt went to
    // Why the save failed (nothing was kept): a name that cannot be sealed, or the database's
    // reason.
    QString error;
};

// Takes the next folio of `serie` in the header's branch (traefolio) and writes the receipt in
// one transaction: NOMINAS, its DETNOMINA concept, the detail rows (each share, subsidy and
// compensation row just before the line it belongs to, its PARTIDAPADRE that line's number),
// one retirement and one severance row when the capture has them, and the related UUIDs. FECHA
// is two minutes before the clock's now and CUANDO now, in local time. Any failure keeps
// nothing, so the folio stays free. `usuario` and `equipo` are QUIEN and DONDE.
ResultadoGuardado GuardaNomina(platform::db::Connection& db, const QString& serie,
                               const EncabezadoCaptura& encabezado, const CapturaNomina& captura,
                               const QString& usuario, const QString& equipo);

}  // namespace payroll
