// The cancellation tests' company: the stamping tests' one with stamped receipts, the session's
// connection on it, short repeats, and the local cancellation services (servidor_pac.py).
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

#include "cancellation/forms/MuestraCajas.h"
#include "shell/Servicios.h"
#include "stamping/TimbradoPrueba.h"
#include "support/ScriptedPrompt.h"

namespace pruebacancelacion {

inline const QString kUuid = QStringLiteral("6F0B8C1A-3D2E-4F5A-9B7C-1E2D3C4B5A69");
inline const QString kUuidNuevo = QStringLiteral("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
inline const QString kRfcTrabajador = QStringLiteral("NUPJ800101AB1");

class BaseCancelacion : public pruebapac::BaseTimbrado {
protected:
    void SetUp() override;
    void TearDown() override;

    void ajuste(const QString& clave, const QString& valor);
    // A stamped receipt: its rows, its sealed original string stating `total`, and its UUID as a
    // stored stamp leaves them.
    nominaprueba::Recibo timbrado(const QString& serie, long long folio, const QString& uuid,
                                  const QString& total = QStringLiteral("1500"));

    // The request row the form records: the SAT's reason and, for 01, the substitute UUID.
    void solicitud(const QString& serie, long long folio, const QString& motivo,
                   const QString& sustituye = {});

    // The cancellation services, checking `esperado` (with "guion", the answers per operation).
    std::unique_ptr<pruebapac::ServidorPac> servicios(const QJsonObject& esperado);
    // The SAT status service at the server (or at a closed port).
    void apuntaSat(const QString& direccion);
    // What each service expects of the receipt `r` (folio NOM 7 unless said).
    QJsonObject esperadoSat(const QString& expresion) const;
    QJsonObject esperadoAteb(const QString& uuid) const;
    QJsonObject esperadoDfacture(const QString& uuid, const QString& total) const;
    QJsonObject esperadoProdigia(const QString& arreglo) const;
    // The PACs' settings pointed at the server, the PAC principal.
    void configuraAteb(const pruebapac::ServidorPac& s);
    void configuraDfacture(const pruebapac::ServidorPac& s);
    void configuraProdigia(const pruebapac::ServidorPac& s);

    // A file the server kept (its request, the acknowledgement it sent); empty when none.
    static QByteArray recibido(const pruebapac::ServidorPac& s, const QString& nombre);
    // What the server found in the `n`-th request of `operacion` (its <operacion>_<n>.campos.json).
    static QJsonObject campos(const pruebapac::ServidorPac& s, const QString& operacion, int n);
    // Copies every signed request the server received to VELSARIO_SAMPLE_DIR/cancelacion/.
    static void copiaSolicitudes(const pruebapac::ServidorPac& s, const QString& prueba);
    static QByteArray lee(const QString& ruta);
    // The stored code, acknowledgement and CANCELADA of a receipt.
    QString codigo(const QString& serie, long long folio);
    QString acuseGuardado(const QString& serie, long long folio);
    QString cancelada(const QString& serie, long long folio);

    // What the windows are opened with; a test that watches the waiting window fills EsperaPac.
    shell::Servicios serviciosVentanas;
    // For the windows registered by name, which outlive a test.
    static const shell::Servicios& sinServicios() {
        static const shell::Servicios s;
        return s;
    }

    // Lets the windows paint; with VELSARIO_PAUSA_VENTANAS (milliseconds) set, the stage stays on
    // screen that long, for a look under a display.
    static void etapa();

    std::unique_ptr<test::ScriptedPrompt> prompt;
};

// Shows a cancellation result's boxes in the test's prompt, as its window does, and gives it back.
template <class Resultado>
Resultado muestra(Resultado r) {
    cancellation::forms::MuestraCajas(r.cajas);
    return r;
}

}  // namespace pruebacancelacion
