// The generation tests' fixture.
#include "PruebaGeneracion.h"

#include <QFile>
#include <QProcess>

#include "platform/PkiCertificate.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/TlsTrust.h"
#include "printing/ImprimeReciboNomina.h"
#include "seal/Base64SinRelleno.h"
#include "shell/ModEstandarBorraNomina.h"
#include "shell/Servicios.h"
#include "stamping/AjustesPac.h"

namespace pruebageneracion {

void PruebaGeneracion::SetUp() {
    PruebaCaptura::SetUp();
    salida = dir.filePath(QStringLiteral("salida"));
    ASSERT_TRUE(QDir().mkpath(salida));
    for (const char* archivo : {"EKU9003173C9.cer", "EKU9003173C9.key"})
        ASSERT_TRUE(QFile::copy(satprueba::rutaCsd(archivo), dir.filePath(archivo)));
    const auto certificado = platform::pki::readCertificateFile(dir.filePath("EKU9003173C9.cer"));
    ASSERT_TRUE(certificado);
    ejecuta(
        "UPDATE CLAFIEL SET ARCHIVO = 'EKU9003173C9.key', ARCHIVOCER = 'EKU9003173C9.cer', "
        "CLAVE = ?, RUTA = ?, CERTIFICADO = ? WHERE SERIE = 'NOM'",
        {seal::CodificaBase64SinRelleno(QStringLiteral("12345678a")), salida, certificado->number});
    ejecuta("DELETE FROM VARSIS");
    ejecuta(
        "INSERT INTO VARSIS (EMPRESA, RFC, CP, Denominacion) VALUES "
        "('Escuela', 'EKU9003173C9', '42501', 'ESCUELA KEMPER URGATE')");
    ejecuta(
        "INSERT INTO TRABAJADORES (RFC, NOMBRE, DIRECCION, COLONIA, CIUDAD, ESTADO, CP, PAIS, "
        "CORREO, METODOPAGO, REGISTROPATRONAL, NUMEMPLEADO, CURP, TIPOREGIMEN, NUMSEGURIDADSOCIAL, "
        "NUMDIASPAGADOS, CLABE, BANCO, FECHAINICIORELLABORAL, TIPOCONTRATO, TIPOJORNADA, "
        "PERIODICIDADPAGO, SALARIOBASECOTAPOR, RIESGOPUESTO, SALARIODIARIOINTEGRADO, "
        "SINDICALIZADO, "
        "CLAVEENTFED) VALUES (?, 'ANA PEREZ ÑUÑEZ', 'Av. Juárez 10', 'Centro', 'Ciudad de México', "
        "'CDMX', '06600', 'MEXICO', 'ana@ejemplo.mx', 'PUE', 'B5510768108', '0042', "
        "'PEAA800101MDFRNN09', '02 Sueldos', '12345678901', 15, '002180700123456788', '002', "
        "'2015-06-01', '01 Contrato de trabajo por tiempo indeterminado', '01 Diurna', "
        "'04 Quincenal', 350.5, '1', 365.1234, 'No', 'DIF')",
        {kRfc});
    platform::secrets::setKeyFile(dir.filePath(QStringLiteral("clave")));
    platform::tls::setExtraCaFile(pruebapac::carpetaCa() + QStringLiteral("/ca.pem"));
    platform::Settings::setValue(stamping::kSeccionAjustes, QStringLiteral("RedTiempoTotal"), "30");
    ejecuta("DELETE FROM TOLVEX_MULTIPAC");
    ejecuta(
        "INSERT INTO TOLVEX_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL) VALUES (1, 'DFACTURE', 1, 1)");
    shell::session().sUsuario = QStringLiteral("CAPTURISTA");
    shell::session().sNombrePc = QStringLiteral("CAJA2");
    // What the window is opened with, as start-up fills it: the viewer counts, the waiting window
    // and the mail offer record.
    servicios.MuestraVisor = [this](std::shared_ptr<platform::report::Report>) { ++visores; };
    servicios.EsperaPac = [this](const QString& leyenda, const std::function<void()>& peticion) {
        esperas << leyenda;
        peticion();
    };
    servicios.OfreceCorreo = [this](const QString& serie, long long folio) {
        correos.emplace_back(serie, folio);
    };
}

void PruebaGeneracion::TearDown() {
    platform::secrets::setKeyFile({});
    PruebaCaptura::TearDown();
}

void PruebaGeneracion::capturaRecibo() {
    auto* rfc = control<QComboBox>(ventana, QStringLiteral("txtRFC"));
    rfc->setEditText(kRfc);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(rfc->lineEdit(), &enter);
    ASSERT_EQ(texto(ventana, QStringLiteral("TxtCURP")), QStringLiteral("PEAA800101MDFRNN09"));
    static_cast<QDateEdit*>(control(ventana, QStringLiteral("DTPFechaInicialPago")))
        ->setDate(QDate(2025, 5, 20));
    static_cast<QDateEdit*>(control(ventana, QStringLiteral("DTPFechaFinalPago")))
        ->setDate(QDate(2025, 6, 3));
    control<QComboBox>(ventana, QStringLiteral("CmbTNomi"))
        ->setEditText(QStringLiteral("Ordinaria"));
    escribe(ventana, QStringLiteral("TDBNumDiasPagados"), QStringLiteral("15"));
    agregaPercepcion(QStringLiteral("001"), QStringLiteral("5000"));
    agregaDeduccion(QStringLiteral("002"), QStringLiteral("500"));
    agregaOtroPago(QStringLiteral("002"), QStringLiteral("0"));
    escribe(ventana, QStringLiteral("TDBSubCausado"), QStringLiteral("0"));
    pulsa(ventana, QStringLiteral("CmdAgregarSubsidio"));
    ASSERT_EQ(ventana->captura.partidaSubCausado(), 1) << str(prompt.messages().join('\n'));
}

void PruebaGeneracion::genera() { pulsa(ventana, QStringLiteral("cmdGenerar")); }

void PruebaGeneracion::previa() { pulsa(ventana, QStringLiteral("cmdPreview")); }

int PruebaGeneracion::filas(long long folio) {
    int n = 0;
    for (const QString& tabla : ModEstandar::TablasNomina())
        n += cn().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SERIE = 'NOM' AND FOLIO = ?")
                             .arg(tabla),
                         {folio})
                 ->toInt();
    return n;
}

QJsonObject PruebaGeneracion::esperado(long long folio) const {
    return {{"soapAction", "http://tempuri.org/IWSTimbradoSOAP/TimbrarCFDI33"},
            {"espacio", "http://tempuri.org/"},
            {"usuario", "REVENDEDOR1"},
            {"password", "Secreta'1&<"},
            {"archivo", xml(folio)}};
}

void PruebaGeneracion::configuraDfacture(const QString& direccion) {
    using namespace stamping;
    platform::Settings::setValue(kSeccionAjustes, kAjusteDfactureDireccion, direccion);
    platform::Settings::setValue(kSeccionAjustes, kAjusteDfactureEspacio,
                                 QStringLiteral("http://tempuri.org/"));
    platform::Settings::setValue(kSeccionAjustes, kAjusteDfactureUsuario,
                                 QStringLiteral("REVENDEDOR1"));
    ASSERT_TRUE(GuardaAjusteSecreto(kAjusteDfacturePassword, QStringLiteral("Secreta'1&<")));
}

void PruebaGeneracion::juzga(const QString& archivo) {
    for (const auto& r : {satprueba::valida(archivo), satprueba::verificaSello(archivo),
                          satprueba::reglasNomina(archivo)})
        EXPECT_EQ(r.codigo, 0) << str(r.texto);
}

void PruebaGeneracion::copiaMuestra(const QString& xml, const QString& pac) {
    const QString carpeta = qEnvironmentVariable("VELSARIO_SAMPLE_DIR");
    if (carpeta.isEmpty()) return;
    QStringList destinos{carpeta};
    if (!pac.isEmpty()) destinos << QDir(carpeta).filePath(QStringLiteral("pac/") + pac);
    for (const QString& destino : destinos) {
        QDir().mkpath(destino);
        for (const QString& origen : {xml, QString(xml).replace(".xml", ".pdf")}) {
            // The PAC's folder holds the stamped documents alone.
            if (!QFileInfo::exists(origen) || (destino != carpeta && !origen.endsWith(".xml")))
                continue;
            const QString copia = QDir(destino).filePath(QFileInfo(origen).fileName());
            QFile::remove(copia);
            QFile::copy(origen, copia);
        }
    }
}

}  // namespace pruebageneracion
