// The stamping tests' company: the payroll tests' database with a branch whose payroll series is
// the one stamped, the settings pointed at local PAC services, and sealed receipts to stamp.
#pragma once

#include <QJsonObject>

#include "ServidorPac.h"
#include "payroll/NominaPrueba.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/ResultadoTimbrado.h"

namespace pruebapac {

class BaseTimbrado : public nominaprueba::BaseNomina {
protected:
    void SetUp() override;
    void TearDown() override;

    // A sealed receipt whose XML is written, ready to stamp.
    nominaprueba::Recibo sellado(const QString& serie, long long folio,
                                 const QString& trabajador = {});
    // GeneraArchivoXML40 with the stamping dispatcher, its requests waiting under `espera`.
    stamping::ResultadoTimbrado timbra(const nominaprueba::Recibo& r,
                                       const stamping::Espera& espera = {});

    // The vendor's directory (its address set): these PACs active, in this order.
    void activa(const QStringList& pacs);
    // DFACTURE's settings, pointed at `direccion`.
    void configuraDfacture(const QString& direccion);
    // What DFACTURE's service expects of a request for `r`.
    QJsonObject esperadoDfacture(const nominaprueba::Recibo& r) const;
    // ATEB's settings pointed at the service at `base` (stamping and recovery), and the company's
    // account at ATEB; what its service expects.
    void configuraAteb(const QString& base);
    QJsonObject esperadoAteb(const nominaprueba::Recibo& r) const;

    // DATOS_RESPONSE of the receipt: PROVEEDORTIMBRADO, ERRORTIMBRADO, TIMBRADOPENDIENTE.
    QStringList respuesta(const nominaprueba::Recibo& r);
    QString columna(const nominaprueba::Recibo& r, const QString& columna);
    int consumoHoy();

    // Another sealed receipt of the series (folio 900) and a copy of its XML, for a PAC that
    // answers with another document's stamp; its seal in `sello`.
    QString otroDocumento(QString* sello = nullptr);
    // An answer of the PAC service with "{sello}" in its texts replaced by the receipt's seal.
    QJsonObject conSello(QJsonObject respuesta, const nominaprueba::Recibo& r);
    // What a stamp refused by its check leaves: nothing stored and the XML unstamped, the answer
    // under XmlErrores, the document pending at `pac`, and the message naming the PAC, the
    // document and the check (`revision`).
    void revisaTimbreRechazado(const nominaprueba::Recibo& r, const QString& pac,
                               const stamping::ResultadoTimbrado& resultado,
                               const QString& revision);

    // Copies a document a PAC stamped under VELSARIO_SAMPLE_DIR/pac/<pac>/.
    static void copiaMuestra(const QString& xml, const QString& pac);
    // The SAT's checks of a stamped file: schema, seal, and the stamp's seal over its string.
    void juzgaTimbrado(const QString& xml);
};

}  // namespace pruebapac
