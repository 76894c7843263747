// The columns and values that the company save writes.
#include "company/ColumnasEmpresa.h"

#include <stdexcept>

#include "platform/Secrets.h"

namespace company {

namespace {

using platform::db::Param;

// An empty box stores 0, as the server turned '' into 0 for a number column.
std::optional<Param> entero(const QString& texto, const QString& columna, QString* error) {
    // The text is trimmed first, so " 12 " stores 12; "12a" fails, and the message quotes the
    // untrimmed text.
    const QString t = texto.trimmed();
    if (t.isEmpty()) return Param(0);
    bool ok = false;
    const long long n = t.toLongLong(&ok);
    if (ok) return Param(n);
    if (error)
        *error =
            QStringLiteral("El valor de ") + columna + QStringLiteral(" no es un número: ") + texto;
    return std::nullopt;
}

// Unlike entero, the untrimmed text goes to Decimal::parse; a parsed value is kept to four decimal
// places.
std::optional<Param> importe(const QString& texto, const QString& columna, QString* error) {
    if (texto.trimmed().isEmpty()) return Param(platform::Decimal(0));
    if (const auto d = platform::Decimal::parse(texto)) return Param(d->rounded(4));
    if (error)
        *error =
            QStringLiteral("El valor de ") + columna + QStringLiteral(" no es un número: ") + texto;
    return std::nullopt;
}

// Removes every apostrophe, so "it's" becomes "its".
QString sinApostrofes(QString t) { return t.remove(u'\''); }

// A null QString would bind as NULL; an empty box is stored as the empty text.
Param txt(const QString& t) { return t.isNull() ? Param(QString::fromLatin1("")) : Param(t); }

// A blank or all-space text binds as NULL; any other text binds as typed, untrimmed.
Param textoONulo(const QString& t) { return t.trimmed().isEmpty() ? Param(nullptr) : Param(t); }

}  // namespace

std::optional<Columnas> ColumnasVarsis(const CapturaEmpresa& d, bool actualiza, const Auditoria& a,
                                       QString* error) {
    // All four boxes are parsed before the check, so when several fail, `error` holds the message
    // of the last one that failed.
    const auto limiteDia = entero(d.LimiteDia, QStringLiteral("LIMITEDIA"), error);
    const auto limiteFolio = entero(d.LimiteDiaFolio, QStringLiteral("LIMITEDIAFOLIO"), error);
    const auto limiteArchivo =
        entero(d.LimiteDiaArchivo, QStringLiteral("LIMITEDIAARCHIVO"), error);
    const auto interes = importe(d.PInteres, QStringLiteral("PINTERES"), error);
    if (!limiteDia || !limiteFolio || !limiteArchivo || !interes) return std::nullopt;

    std::optional<Param> passwordCorreo, passwordPac;
    // encryptStored reports failure by throwing runtime_error; the throw becomes nullopt with its
    // message, before any column is built.
    try {
        if (d.PasswordCorreo)
            passwordCorreo = txt(platform::secrets::encryptStored(*d.PasswordCorreo));
        if (d.PasswordPac) passwordPac = txt(platform::secrets::encryptStored(*d.PasswordPac));
    } catch (const std::runtime_error& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    // On an insert, a password left as stored becomes the empty text, so both password columns are
    // present; on an update it stays nullopt and ponSiHay leaves its column out.
    if (!actualiza) {
        if (!passwordCorreo) passwordCorreo = txt(QString());
        if (!passwordPac) passwordPac = txt(QString());
    }
    // Only an update trims; an insert writes these boxes as typed.
    const auto recorta = [actualiza](const QString& t) { return actualiza ? t.trimmed() : t; };

    Columnas c;
    // 54 is the count with both passwords present, so an update that leaves one or both as stored
    // lists 53 or 52.
    c.reserve(54);
    const auto pon = [&c](const char* columna, Param valor) {
        c.emplace_back(QString::fromLatin1(columna), std::move(valor));
    };
    const auto ponSiHay = [&c](const char* columna, const std::optional<Param>& valor) {
        if (valor) c.emplace_back(QString::fromLatin1(columna), *valor);
    };
    pon("EMPRESA", txt(d.Empresa));
    pon("CONTRIBUYENTE", txt(d.Contribuyente));
    pon("DIRECCION", txt(d.Direccion));
    pon("COLONIA", txt(d.Colonia));
    pon("CIUDAD", txt(d.Ciudad));
    pon("DELEGACION", txt(d.Delegacion));
    pon("ESTADO", txt(d.Estado));
    pon("PAIS", txt(d.Pais));
    pon("CP", txt(d.CP));
    pon("LADA", txt(d.Lada));
    pon("TELEFONO", txt(d.Telefono));
    pon("TELEFONO2", txt(d.Telefono2));
    pon("FAX", txt(d.Fax));
    pon("RFC", txt(d.RFC));
    pon("LOGOTIPO", txt(d.Logotipo));
    pon("DOMINIO", txt(d.Dominio));
    pon("REMITENTE", txt(d.Remitente));
    pon("USUARIOCORREO", txt(d.UsuarioCorreo));
    ponSiHay("PASSWORDCORREO", passwordCorreo);
    pon("PUERTOCORREO", txt(d.PuertoCorreo));
    pon("USUARIOPAC", txt(d.UsuarioPac));
    ponSiHay("PASSWORDPAC", passwordPac);
    pon("SERVICIO", d.Servicio);
    pon("PAGARE", d.Pagare);
    pon("GARANTIA", d.Garantia);
    pon("PROMOCIONES", d.Promociones);
    pon("CUPONES", d.Cupones);
    pon("TSERVICIO", txt(d.TServicio));
    pon("TGARANTIA", txt(d.TGarantia));
    pon("TPROMOCIONES", txt(d.TPromociones));
    pon("TCUPONES", txt(d.TCupones));
    pon("LIMITEDIA", *limiteDia);
    pon("LIMITEDIAFOLIO", *limiteFolio);
    pon("MENSAJEFOLIO", txt(d.MensajeFolio));
    pon("LIMITEDIAARCHIVO", *limiteArchivo);
    pon("MENSAJECERTIFICADO", txt(d.MensajeCertificado));
    pon("REQUIEREAUTENTICACION", d.RequiereAutenticacion);
    pon("PINTERES", *interes);
    pon("PPLAZO", txt(d.PPlazo));
    pon("DESGLOCE", d.Desgloce);
    // QUE is "A" here even on an update, whereas the branch row uses "C" for an update.
    pon("QUE", "A");
    pon("QUIEN", txt(a.Quien));
    pon("CUANDO", a.Cuando);
    pon("DONDE", txt(a.Donde));
    pon("CURP", txt(d.Curp));
    pon("RFCPATRONORIGEN", txt(d.RfcPatronOrigen));
    pon("ORIGENRECURSO", txt(d.OrigenRecurso));
    // Kept to two decimals, where PINTERES keeps four.
    pon("MONTORECURSOPROPIO", d.MontoRecursoPropio.rounded(2));
    pon("SSL", d.SSL);
    pon("PROVEEDORCORREO", txt(recorta(d.ProveedorCorreo)));
    // The mail layer has always received these without apostrophes.
    pon("ASUNTOCORREO", txt(sinApostrofes(d.AsuntoCorreo)));
    pon("MENSAJECORREO", txt(sinApostrofes(d.MensajeCorreo)));
    pon("FACATRADQUIRENTE", txt(recorta(d.FacAtrAdquirente)));
    pon("DENOMINACION", txt(recorta(d.Denominacion)));
    return c;
}

// An update lists 25 columns; an insert puts SUCURSAL first, for 26.
Columnas ColumnasSucursal(const CapturaEmpresa& d, bool actualiza, const Auditoria& a) {
    Columnas c;
    c.reserve(26);
    const auto pon = [&c](const char* columna, Param valor) {
        c.emplace_back(QString::fromLatin1(columna), std::move(valor));
    };
    if (!actualiza) pon("SUCURSAL", "1");
    pon("DESCRIPCION", txt(d.Empresa));
    pon("DIRECCION", txt(d.Direccion));
    pon("COLONIA", txt(d.Colonia));
    pon("CIUDAD", txt(d.Ciudad));
    pon("DELEGACION", txt(d.Delegacion));
    pon("ESTADO", txt(d.Estado));
    pon("PAIS", txt(d.Pais));
    pon("CP", txt(d.CP));
    pon("LADA", txt(d.Lada));
    pon("TELEFONO", txt(d.Telefono));
    pon("TELEFONO2", txt(d.Telefono2));
    pon("FAX", txt(d.Fax));

    const QString series[4] = {d.SerieFactura, d.SerieNotaCredito, d.SerieNotaCargo,
                               d.SerieNotaDescuento};
    const char* columnas[4] = {"SERIEFACTURA", "SERIENOTACREDITO", "SERIENOTACARGO",
                               "SERIENOTADESCUENTO"};
    // SinSerie from 1 to 4 marks one of the four series to be emptied, and only on an update; any
    // other value, or an insert, writes all four as typed. For example, SinSerie 2 on an update
    // stores SERIENOTACREDITO empty, and each other series NULL when blank or its text otherwise.
    const bool conOpcion = actualiza && d.SinSerie >= 1 && d.SinSerie <= 4;
    for (int i = 0; i < 4; ++i) {
        if (!conOpcion) {
            pon(columnas[i], txt(series[i]));
        } else if (d.SinSerie == i + 1) {
            // The chosen series is stored as the empty text, not as NULL.
            pon(columnas[i], txt(QString()));
        } else {
            QString serie = series[i];
            // Only the invoice series loses its double quotes. The blank test below reads the
            // unstripped text, so a typed "" is not blank and is stored as the empty text rather
            // than NULL.
            if (i == 0) serie.remove(u'"');
            pon(columnas[i], series[i].trimmed().isEmpty() ? Param(nullptr) : txt(serie));
        }
    }
    // Under the option, SERIETRASLADO follows the same blank-to-NULL rule, but the loop never
    // makes it the emptied series.
    pon("SERIETRASLADO", conOpcion ? textoONulo(d.SerieTraslado) : txt(d.SerieTraslado));

    pon("IVA", d.Iva);
    // Both retention columns are always written as 0.
    pon("RETIVA", 0);
    pon("RETISR", 0);
    pon("QUE", actualiza ? "C" : "A");
    pon("QUIEN", txt(a.Quien));
    pon("CUANDO", a.Cuando);
    pon("DONDE", txt(a.Donde));
    pon("REGIMEN", txt(d.Regimen));
    return c;
}

}  // namespace company
