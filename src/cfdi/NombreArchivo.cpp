// The naming rule of a payroll document's files.
#include "cfdi/NombreArchivo.h"

#include <QRegularExpression>

#include "cfdi/CfdiValores.h"
#include "platform/Text.h"

namespace cfdi {

bool RfcValido(const QString& rfc) {
    static const QRegularExpression patron(QStringLiteral(
        "\\A[A-Z&Ñ]{3,4}[0-9]{2}(0[1-9]|1[012])(0[1-9]|[12][0-9]|3[01])[A-Z0-9]{2}[0-9A]\\z"));
    return patron.match(rfc).hasMatch();
}

QString RfcSellado(const QString& rfc) { return values::cleaned(rfc); }

bool RfcSellable(const QString& rfc) {
    // The clean-up also drops characters inside the text; only blanks around it may go.
    const QString sellado = RfcSellado(rfc);
    return sellado == rfc.trimmed() && RfcValido(sellado);
}

namespace {

QString rfcInvalido(const QString& serie, long long folio, const QString& rfc) {
    return QStringLiteral(
               "El RFC del receptor del recibo %1%2, \"%3\", no es un RFC válido: debe tener 3 o 4 "
               "letras, 6 dígitos de fecha y 3 letras o dígitos, en mayúsculas y sin espacios ni "
               "guiones. Corríjalo antes de generar el recibo.")
        .arg(serie)
        .arg(folio)
        .arg(rfc.left(40));
}

}  // namespace

QString MotivoReceptorNoSellable(const QString& serie, long long folio, const QString& rfc,
                                 const QString& nombre) {
    if (!RfcSellable(rfc)) return rfcInvalido(serie, folio, rfc);
    if (values::xmlCharactersOnly(nombre) != nombre)
        return QStringLiteral(
                   "El nombre del receptor del recibo %1%2 lleva un carácter de control o que un "
                   "XML no "
                   "puede llevar; corríjalo antes de generar el recibo.")
            .arg(serie)
            .arg(folio);
    return {};
}

std::optional<QString> NombreBaseArchivo(const QString& serie, long long folio, const QString& rfc,
                                         const QString& fechaPago, QString* error) {
    const QString nombre =
        serie + QString::number(folio) + QLatin1Char('_') + rfc + QLatin1Char('_') + fechaPago;
    // The name must not lead the file out of the series' folder.
    if (!platform::text::isSafeFileNamePart(nombre)) {
        if (error)
            *error = QStringLiteral(
                         "El nombre de archivo \"%1\" del recibo no es válido: no "
                         "puede contener \"/\", \"\\\", \"..\" ni caracteres de "
                         "control.")
                         .arg(nombre);
        return std::nullopt;
    }
    return nombre;
}

std::optional<QString> NombreBaseArchivoNuevo(const QString& serie, long long folio,
                                              const QString& rfc, const QString& fechaPago,
                                              QString* error) {
    auto nombre = NombreBaseArchivo(serie, folio, rfc, fechaPago, error);
    // An RFC the SAT's schema refuses stops the document before its seal and before any file
    // carries its text.
    if (nombre && !RfcSellable(rfc)) {
        if (error) *error = rfcInvalido(serie, folio, rfc);
        return std::nullopt;
    }
    return nombre;
}

}  // namespace cfdi
