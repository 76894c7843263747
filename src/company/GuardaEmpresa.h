// The save of the company data window: the settings row of VARSIS, the branch row of
// SUCURSALES and, for the master company, its address in the settings store, as one unit.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/Db.h"
#include "platform/Decimal.h"

namespace company {

// What the window holds once its checks have passed, as its boxes show it.
struct CapturaEmpresa {
    // VARSIS
    QString Empresa, Contribuyente, Denominacion, Direccion, Colonia, Ciudad, Delegacion, Estado,
        Pais, CP, Lada, Telefono, Telefono2, Fax, RFC, Curp, RfcPatronOrigen, OrigenRecurso;
    platform::Decimal MontoRecursoPropio;
    QString FacAtrAdquirente, Logotipo, Dominio, Remitente, PuertoCorreo, UsuarioCorreo, UsuarioPac;
    // Typed in the clear and stored encrypted; nullopt keeps what is stored.
    std::optional<QString> PasswordCorreo, PasswordPac;
    bool Servicio = false, Pagare = false, Garantia = false, Promociones = false, Cupones = false;
    QString TServicio, TGarantia, TPromociones, TCupones;
    // Whole numbers as typed; an empty box stores 0.
    QString LimiteDia, LimiteDiaFolio, LimiteDiaArchivo;
    QString MensajeFolio, MensajeCertificado;
    bool RequiereAutenticacion = false, Desgloce = false, SSL = false;
    QString PInteres, PPlazo;
    QString ProveedorCorreo, AsuntoCorreo, MensajeCorreo;

    // SUCURSALES
    QString SerieFactura, SerieNotaCredito, SerieNotaCargo, SerieNotaDescuento, SerieTraslado;
    // Which kind of document goes without series: 0 none, 1 receipts, 2 credit notes,
    // 3 debit notes, 4 discount notes.
    int SinSerie = 0;
    int Iva = 0;
    QString Regimen;  // the key alone
};

struct Auditoria {
    QString Quien, Donde;
    QDateTime Cuando;
};

struct ResultadoGuardado {
    bool ok = false;
    QString error;                   // why nothing was stored
    bool empresaInsertada = false;   // VARSIS had no row
    bool sucursalInsertada = false;  // SUCURSALES had no row
};

// Updates VARSIS's row, or inserts it when the table is empty; updates the branch `sucursal`
// (the one the window showed) in place, or inserts branch 1 when SUCURSALES is empty. Each
// table is judged on its own. With `copiaAjustes` the address and the sender address are also
// saved in the settings store, scrambled. On any failure nothing is changed.
ResultadoGuardado GuardaEmpresa(platform::db::Connection& cn, const CapturaEmpresa& datos,
                                const QString& sucursal, const Auditoria& auditoria,
                                bool copiaAjustes);

}  // namespace company
