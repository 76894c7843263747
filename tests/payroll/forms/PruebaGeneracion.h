// Ground of the generation tests: the capture window's company with the SAT's test seal
// certificate on its payroll series, a worker with every labour datum, DFACTURE pointed at a
// local PAC service, and the printed receipt and mail offer as start-up registers them.
#pragma once

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "PruebaCaptura.h"
#include "payroll/RecibosPrueba.h"
#include "payroll/SatTools.h"
#include "stamping/ServidorPac.h"

namespace pruebageneracion {

using namespace pruebacaptura;

inline const QString kRfc = QStringLiteral("PEAA800101AB1");
inline const QString kFechaPago = QStringLiteral("2025-06-04");

class PruebaGeneracion : public PruebaCaptura {
protected:
    void SetUp() override;
    void TearDown() override;

    // The worker picked by RFC, a salary of 5000, ISR of 500 and the subsidy's other payment of
    // 0.00 with its subsidy row, as an operator captures them.
    void capturaRecibo();
    // "Generar Documento" and "Vista Previa".
    void genera();
    void previa();

    // The document's files in the series' folder.
    QString base(long long folio) const {
        return QStringLiteral("NOM%1_%2_%3").arg(folio).arg(kRfc, kFechaPago);
    }
    QString xml(long long folio) const { return QDir(salida).filePath(base(folio) + ".xml"); }
    QString pdf(long long folio) const { return QDir(salida).filePath(base(folio) + ".pdf"); }
    QString errores(long long folio, int n) const {
        return dir.filePath(QStringLiteral("XmlErrores/%1_%2.xml").arg(base(folio)).arg(n));
    }
    // Rows of the folio in every document table.
    int filas(long long folio);
    // What DFACTURE's service expects of the request for the folio.
    QJsonObject esperado(long long folio) const;
    void configuraDfacture(const QString& direccion);
    // The worker's last receipt (NUPJ800101AB1, folio 5, every section) as an older capture
    // stored it, with `mas` rows besides its own; the next receipt is folio 6.
    void guardaUltimoRecibo(const std::vector<std::pair<QString, nominaprueba::Fila>>& mas = {});
    // The window opened, that receipt reloaded with "Cargar Datos Nomina", and what it lacks
    // for a 4.0 receipt typed (an address, the payment method).
    void recargaUltimoRecibo();
    // The SAT's judge of a CFDI: schema, original string, seal and the payroll rules.
    void juzga(const QString& archivo);
    // Copies a document and its PDF under VELSARIO_SAMPLE_DIR, and the document under pac/<pac>/
    // when that PAC stamped it.
    static void copiaMuestra(const QString& xml, const QString& pac = {});

    QString salida;
    std::vector<std::pair<QString, long long>> correos;  // mail offers
    int visores = 0;
    QStringList esperas;  // what the waiting window was told
};

}  // namespace pruebageneracion
