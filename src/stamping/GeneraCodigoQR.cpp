// Making and storing the stamp's QR image.
#include "stamping/GeneraCodigoQR.h"

#include <qrencode.h>

#include <QBuffer>
#include <QImage>
#include <memory>

#include "cfdi/CargaComprobanteNomina.h"
#include "cfdi/TextoVerificacion.h"
#include "platform/NumberFormat.h"
#include "platform/Qr.h"
#include "stamping/AjustesPac.h"

namespace stamping {

std::optional<QString> TablaDocumento(platform::db::Connection& db, const QString& serie) {
    auto c =
        db.query(QStringLiteral("SELECT SERIEFACTURA, SERIENOTACREDITO, SERIENOTACARGO, "
                                "SERIENOTADESCUENTO, SERIEPAGO FROM SUCURSALES"));
    static const char* const kTablas[] = {"NOMINAS", "NOTASCRED", "NOTASCARGO", "NOTASDESC",
                                          "PAGOS"};
    while (c.next()) {
        std::optional<QString> tabla;
        // The last column that names the series wins, as each later kind of document would.
        for (int i = 0; i < 5; ++i) {
            const QString valor = c.text(i).trimmed();
            if (!valor.isEmpty() && valor == serie) tabla = QString::fromLatin1(kTablas[i]);
        }
        if (tabla) return tabla;
    }
    // A payroll series registered only with its certificate is named by no branch; its receipts
    // are still payroll receipts.
    if (const auto nomina =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = ?"), {serie});
        nomina && nomina->toLongLong() > 0)
        return QStringLiteral("NOMINAS");
    return std::nullopt;
}

std::optional<QString> TextoVerificacionGuardado(platform::db::Connection& db, const QString& serie,
                                                 long long folio) {
    const auto tabla = TablaDocumento(db, serie);
    if (!tabla) return std::nullopt;
    // The table name is one of the fixed names above.
    auto c =
        db.query(QStringLiteral("SELECT (SELECT RFC FROM VARSIS LIMIT 1) AS RFCEMISOR, D.RFC, "
                                "D.TOTAL, E.UUID, E.SELLO FROM %1 D JOIN DATOSELECTRONICA E ON "
                                "E.SERIE = D.SERIE AND E.FOLIO = D.FOLIO WHERE D.FOLIO = ? AND "
                                "D.SERIE = ?")
                     .arg(*tabla),
                 {folio, serie});
    if (!c.next()) return std::nullopt;
    platform::Decimal total = c.decimal(QStringLiteral("TOTAL"));
    // A payroll receipt's total is the one its XML carries: the sum of its lines as written.
    if (*tabla == QLatin1String("NOMINAS")) {
        const auto documento = cfdi::CargaComprobanteNomina(db, serie, folio, nullptr);
        if (!documento) return std::nullopt;
        total = platform::Decimal::fromText(documento->Total);
    }
    return cfdi::TextoVerificacion(
        c.text(QStringLiteral("UUID")), c.text(QStringLiteral("RFCEMISOR")),
        c.text(QStringLiteral("RFC")), total, c.text(QStringLiteral("SELLO")));
}

QByteArray ImagenQR(const QString& texto) {
    const QByteArray utf8 = texto.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!qr) return {};
    // Four modules of quiet zone, four pixels a module: enough for a printed receipt.
    const QImage imagen = platform::qr::draw(qr->data, qr->width, 4);
    if (imagen.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!imagen.save(&buffer, "BMP")) return {};
    return bytes;
}

bool GeneraCodigoQR(platform::db::Connection& db, const QString& texto, const QString& serie,
                    long long folio, QString* error) {
    const QByteArray imagen = ImagenQR(texto);
    if (imagen.isEmpty()) {
        if (error) *error = QStringLiteral("Encode Error");
        return false;
    }
    if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET IMGCBBPAC = ? WHERE SERIE = ? AND "
                                "FOLIO = ?"),
                 {imagen, serie, folio}) ||
        db.rowsAffected() != 1) {
        if (error) *error = QStringLiteral("Error al generar imagen CBB");
        return false;
    }
    return true;
}

}  // namespace stamping
