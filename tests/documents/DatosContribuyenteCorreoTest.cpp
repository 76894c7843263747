// The road an operator takes: the mail settings typed in "Datos de Contribuyente" and saved,
// then a receipt mailed from the browser through that server (STARTTLS and log-in).
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "CorreoPrueba.h"
#include "company/forms/frmEmpresasuc.h"
#include "documents/forms/frmEMail.h"
#include "support/Controles.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace correoprueba;
using test::control;

// Adds nothing to BaseCorreo: here the mail settings come from the company window's own save, not
// from configuraCorreo.
class DatosContribuyenteCorreoTest : public BaseCorreo {};

TEST_F(DatosContribuyenteCorreoTest, SettingsSavedInTheCompanyWindowMailTheReceipt) {
    // The server wants STARTTLS and a log-in; the password's "Ñ" must survive the window's
    // encrypted storage and reach the server's credential check unchanged.
    ServidorSmtp servidor({ServidorSmtp::Modo::StartTls, "nomina@escuela.mx", "Clave Ñ-2024"});
    // Returns the receipt's base path without extension; the PDF and XML beside it are compared
    // byte for byte with the attachments at the end.
    const QString base = reciboTimbrado("A", 15, "Ana Pérez", "ana.perez@escuela.mx", 15);
    // A company whose other data pass the window's checks.
    ejecuta(
        "UPDATE VARSIS SET EMPRESA = 'ESCUELA', CONTRIBUYENTE = 'ESCUELA KEMPER URGATE', "
        "DENOMINACION = 'ESCUELA KEMPER URGATE', DIRECCION = 'AV. REFORMA 100', COLONIA = "
        "'JUAREZ', "
        "CIUDAD = 'CIUDAD DE MEXICO', DELEGACION = 'CUAUHTEMOC', ESTADO = 'CDMX', PAIS = 'MEXICO', "
        "CP = '42501'");
    // Inserted only when absent, so a database that already holds regime 601 is left as it is; the
    // MATRIZ branch below points at it.
    ejecuta(
        "INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) SELECT '601', 'General de "
        "Ley Personas Morales' "
        "WHERE NOT EXISTS (SELECT 1 FROM CAT_REGIMENFISCAL WHERE C_REGIMENFISCAL = '601')");
    ejecuta("UPDATE SUCURSALES SET REGIMEN = '601', IVA = 16 WHERE SUCURSAL = 'MATRIZ'");

    // A QPointer, because a completed save closes the window and may delete it; the pointer then
    // reads null, which the later check accepts.
    QPointer<frmEmpresasuc> ventana;
    {
        // Scoped to the load alone: any box shown while the window opens makes the check fail, and
        // it stops recording before the fields are typed.
        test::ScriptedPrompt carga;
        ventana = frmEmpresasuc::Muestra();
        EXPECT_TRUE(carga.shown().empty()) << carga.messages().join('\n').toStdString();
    }
    ASSERT_TRUE(ventana);
    EXPECT_TRUE(control<QPushButton>(ventana, "CmdGuardar")->isEnabled());
    control<QCheckBox>(ventana, "chckip")->setChecked(true);
    control<QComboBox>(ventana, "CmbProveedor")->setEditText("Otro");
    control<QLineEdit>(ventana, "txtServer")->setText("127.0.0.1");
    control<QLineEdit>(ventana, "txtPuerto")->setText(QString::number(servidor.puerto()));
    control<QLineEdit>(ventana, "txtEmail")->setText("nomina@escuela.mx");
    // SSL checked against a server in StartTls mode; the envelope's "tls" flag read below shows
    // the session was upgraded.
    control<QCheckBox>(ventana, "ChkSSL")->setChecked(true);
    control<QCheckBox>(ventana, "chckAutenticacion")->setChecked(true);
    control<QLineEdit>(ventana, "txtUsuarioCorreo")->setText("nomina@escuela.mx");
    control<QLineEdit>(ventana, "txtPasswordCorreo")->setText("Clave Ñ-2024");
    control<QLineEdit>(ventana, "TxtAsuntoCorreo")->setText("Recibo de nómina");
    control<QPlainTextEdit>(ventana, "txtMensajeCorreo")->setPlainText("Adjuntamos su recibo.");
    {
        test::ScriptedPrompt prompt;
        control<QPushButton>(ventana, "CmdGuardar")->click();
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    }
    EXPECT_TRUE(!ventana || !ventana->isVisible()) << "a completed save closes the window";
    // DOMINIO is where the saved server from txtServer ends up.
    EXPECT_EQ(uno("SELECT DOMINIO FROM VARSIS"), "127.0.0.1");

    test::ScriptedPrompt prompt;
    // Every modal window, the mail form among them, is answered with 0; the final box is answered
    // Ok, and its text must be "Mensaje enviado".
    prompt.onModal([](QWidget*) { return 0; });
    prompt.answer(platform::Answer::Ok);
    documents::EnviaCorreoDocumento("ana.perez@escuela.mx", "NOMINAS/A15 Ana Pérez", "",
                                    base + ".pdf", base + ".xml");
    EXPECT_EQ(prompt.last().text, "Mensaje enviado");

    const auto recibidos = servidor.recibidos();
    ASSERT_EQ(recibidos.size(), 1u);
    const auto& r = recibidos[0];
    EXPECT_EQ(r.sobre["login"].toString(), "nomina@escuela.mx");
    EXPECT_TRUE(r.sobre["tls"].toBool());
    // The saved subject, a space, then the document name passed in: "Recibo de nómina" + " " +
    // "NOMINAS/A15 Ana Pérez".
    EXPECT_EQ(r.leido["subject"].toString(), "Recibo de nómina NOMINAS/A15 Ana Pérez");
    // The body as Python reads it keeps a trailing space after the saved message.
    EXPECT_EQ(r.leido["cuerpo"].toString(), "Adjuntamos su recibo. ");
    const auto adjuntos = r.leido["adjuntos"].toArray();
    // Two attachments in a fixed order, the PDF first and then the XML, each decoded from base64
    // and checked against the file on disk.
    ASSERT_EQ(adjuntos.size(), 2);
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[0].toObject()["datos"].toString().toLatin1()),
              lee(base + ".pdf"));
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[1].toObject()["datos"].toString().toLatin1()),
              lee(base + ".xml"));
}

}  // namespace
