// The stamping tests' fixture.
#include "TimbradoPrueba.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>

#include "payroll/GeneraArchivoXML40.h"
#include "payroll/SatTools.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/TlsTrust.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/DirectorioPacs.h"
#include "stamping/Mod_MultiPac.h"
#include "support/QuienDonde.h"

namespace pruebapac {

using namespace nominaprueba;

// The base setup comes first because it provides `dir` and the database that the settings, key
// file and insert below use.
void BaseTimbrado::SetUp() {
    BaseNomina::SetUp();
    platform::Settings::useFile(dir.filePath(QStringLiteral("ajustes.ini")));
    platform::secrets::setKeyFile(dir.filePath(QStringLiteral("clave")));
    // The client trusts the CA that the local PAC servers use, so their HTTPS certificates are
    // accepted.
    platform::tls::setExtraCaFile(carpetaCa() + QStringLiteral("/ca.pem"));
    platform::Settings::setValue(stamping::kSeccionAjustes, QStringLiteral("RedTiempoTotal"), "30");
    shell::session().sRFCRegistrado = QStringLiteral("EKU9003173C9");
    // The branch `kSucursal` is mapped to series NOM, the series that most receipts in these tests
    // are sealed under.
    ejecuta("INSERT INTO SUCURSALES (SUCURSAL, SERIEFACTURA) VALUES ('NORTE', 'X'), (?, 'NOM')",
            {kSucursal});
}

void BaseTimbrado::TearDown() {
    // Clears the key file before the base teardown, so a later test does not reach the encryption
    // key of a test folder that is being removed.
    platform::secrets::setKeyFile({});
    BaseNomina::TearDown();
}

// Registers the series only when CLAFIEL has no row for it. The receipt is saved before the
// original string and seal are made, because both read it back from the database.
Recibo BaseTimbrado::sellado(const QString& serie, long long folio, const QString& trabajador) {
    if (uno("SELECT COUNT(*) FROM CLAFIEL WHERE SERIE = ?", {serie}) == "0") registraSerie(serie);
    Recibo r = reciboRico(serie, folio);
    if (!trabajador.isEmpty()) pon(r.nomina, "NOMBRE", trabajador);
    guarda(r);
    EXPECT_TRUE(seal::GeneraCadenaOriginal40(db, serie, folio, test::kAutoria).ok);
    EXPECT_TRUE(seal::GeneraSello(db, datos, serie, folio).ok);
    return r;
}

stamping::ResultadoTimbrado BaseTimbrado::timbra(const Recibo& r, const stamping::Espera& espera) {
    stamping::ResultadoTimbrado resultado;
    // The empty argument is the output folder that `otroDocumento` and `juzga`-style callers leave
    // out. The stamp outcome comes back through `resultado`, while `escrito` reports only whether
    // the file was written.
    const auto escrito = payroll::GeneraArchivoXML40(
        db, datos, r.serie, r.folio, {},
        stamping::Timbrador(db, r.serie, r.folio,
                            {shell::session().sRFCRegistrado, shell::session().sNombrePc, espera}),
        &resultado);
    EXPECT_TRUE(escrito.ok) << escrito.mensaje.toStdString();
    // The result is returned even when writing failed, with the failure already recorded.
    return resultado;
}

// Setting a directory address makes this table's list the one that is used, as the comment below
// says.
void BaseTimbrado::activa(const QStringList& pacs) {
    // The list is the directory's only with a directory service configured; none is called here.
    platform::Settings::setValue(stamping::kSeccionAjustes, stamping::kAjusteDirectorio,
                                 QStringLiteral("https://directorio.invalid"));
    // Old rows are deleted first, so the given list fully replaces the previous one.
    ejecuta("DELETE FROM TOLVEX_MULTIPAC");
    int i = 0;
    // IDs and PRINCIPAL both run 1..n in list order. For {"ATEB","DFACTURE"}, ATEB gets ID 1 and
    // PRINCIPAL 1.
    for (const QString& pac : pacs) {
        ++i;
        ejecuta("INSERT INTO TOLVEX_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL) VALUES (?, ?, 1, ?)",
                {i, pac, i});
    }
}

void BaseTimbrado::configuraDfacture(const QString& direccion) {
    using namespace stamping;
    platform::Settings::setValue(kSeccionAjustes, kAjusteDfactureDireccion, direccion);
    platform::Settings::setValue(kSeccionAjustes, kAjusteDfactureEspacio,
                                 QStringLiteral("http://tempuri.org/"));
    platform::Settings::setValue(kSeccionAjustes, kAjusteDfactureUsuario,
                                 QStringLiteral("REVENDEDOR1"));
    // The password goes through the secret store rather than plain settings; if saving it fails,
    // the test stops.
    ASSERT_TRUE(GuardaAjusteSecreto(kAjusteDfacturePassword, QStringLiteral("Secreta'1&<")));
}

QJsonObject BaseTimbrado::esperadoDfacture(const Recibo& r) const {
    // These values must match what `configuraDfacture` writes, because the server compares each
    // request against them.
    return {{"soapAction", "http://tempuri.org/IWSTimbradoSOAP/TimbrarCFDI33"},
            {"espacio", "http://tempuri.org/"},
            {"usuario", "REVENDEDOR1"},
            {"password", "Secreta'1&<"},
            {"archivo", rutaXml(r)}};
}

void BaseTimbrado::configuraAteb(const QString& base) {
    using namespace stamping;
    platform::Settings::setValue(kSeccionAjustes, QStringLiteral("AtebDireccion"),
                                 base + QStringLiteral("/timbradov2/wsTimbrado.asmx"));
    platform::Settings::setValue(kSeccionAjustes, QStringLiteral("AtebDireccionRecuperacion"),
                                 base + QStringLiteral("/wsTimbradoRec.asmx"));
    platform::Settings::setValue(kSeccionAjustes, QStringLiteral("AtebEspacio"),
                                 QStringLiteral("https://ateb.pruebas/timbradov2"));
    // The ATEB credentials live in VARSIS. The password is encrypted with the key file that SetUp
    // selected, so this must run after SetUp.
    ejecuta("UPDATE VARSIS SET USUARIOPAC = ?, PASSWORDPAC = ?",
            {QStringLiteral("EKU9003173C9"),
             platform::secrets::encrypt(QStringLiteral("Clave'Ateb&1"))});
}

QJsonObject BaseTimbrado::esperadoAteb(const Recibo& r) const {
    return {{"soapAction", "https://ateb.pruebas/timbradov2/GeneraTimbre"},
            {"espacio", "https://ateb.pruebas/timbradov2"},
            {"usuario", "EKU9003173C9"},
            {"password", "Clave'Ateb&1"},
            {"archivo", rutaXml(r)}};
}

QStringList BaseTimbrado::respuesta(const Recibo& r) {
    auto c = db.query(
        "SELECT PROVEEDORTIMBRADO, ERRORTIMBRADO, TIMBRADOPENDIENTE FROM "
        "DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?",
        {r.serie, r.folio});
    // With no row, the list is empty, and callers' `value(n)` returns an empty string.
    if (!c.next()) return {};
    return {c.text(0), c.text(1), c.text(2)};
}

QString BaseTimbrado::columna(const Recibo& r, const QString& columna) {
    // The column name is spliced into the SQL text, while serie and folio are bound as parameters.
    return uno(QStringLiteral("SELECT %1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?")
                   .arg(columna),
               {r.serie, r.folio});
}

int BaseTimbrado::consumoHoy() {
    // COALESCE makes an empty table count as 0.
    return uno("SELECT COALESCE(SUM(FOLIOSCONSUMIDOS), 0) FROM TOLVEX_CONSUMOTIMBRADO").toInt();
}

QString BaseTimbrado::otroDocumento(QString* sello) {
    // Folio 900 is fixed, so each call reseals the same document under another worker's name.
    const Recibo otro = sellado("NOM", 900, QStringLiteral("Otro Trabajador"));
    EXPECT_TRUE(payroll::GeneraArchivoXML40(db, datos, otro.serie, otro.folio).ok);
    const QString copia = dir.filePath(QStringLiteral("otro.xml"));
    // QFile::copy does not overwrite, so the previous copy is removed first.
    QFile::remove(copia);
    EXPECT_TRUE(QFile::copy(rutaXml(otro), copia));
    if (sello) *sello = columna(otro, QStringLiteral("SELLO"));
    return copia;
}

// Replaces "{sello}" in every string value, recursing into nested objects, with the document's
// stored seal. Arrays and other values are left unchanged.
QJsonObject BaseTimbrado::conSello(QJsonObject respuesta, const Recibo& r) {
    const QString sello = columna(r, QStringLiteral("SELLO"));
    for (auto it = respuesta.begin(); it != respuesta.end(); ++it) {
        if (it->isString())
            *it = it->toString().replace(QStringLiteral("{sello}"), sello);
        else if (it->isObject())
            *it = conSello(it->toObject(), r);
    }
    return respuesta;
}

void BaseTimbrado::revisaTimbreRechazado(const Recibo& r, const QString& pac,
                                         const stamping::ResultadoTimbrado& resultado,
                                         const QString& revision) {
    using Estado = stamping::ResultadoTimbrado::Estado;
    EXPECT_EQ(resultado.estado, Estado::Pendiente) << resultado.mensaje.toStdString();
    EXPECT_FALSE(resultado.timbrado());
    EXPECT_EQ(columna(r, "UUID"), "");
    EXPECT_EQ(columna(r, "SELLOSAT"), "");
    QFile xml(rutaXml(r));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_FALSE(xml.readAll().contains("TimbreFiscalDigital"));

    // For series NOM and folio 3, this is "NOM3", which names both the message and the saved
    // answer's file.
    const QString documento = r.serie + QString::number(r.folio);
    const QString aviso = QStringLiteral(
                              "El timbre recibido de %1 no corresponde al documento %2: %3. "
                              "La respuesta se guardó en ")
                              .arg(pac, documento, revision);
    EXPECT_TRUE(resultado.mensaje.contains(aviso)) << resultado.mensaje.toStdString();
    EXPECT_FALSE(resultado.mensaje.contains("fue timbrado"));
    const QStringList fila = respuesta(r);
    // The response row must hold the PAC, the whole message and pending flag "1".
    EXPECT_EQ(fila, (QStringList{pac, resultado.mensaje, "1"}));

    // The PAC's answer, whole, where the message says.
    const QDir errores(QDir(datos).filePath(QStringLiteral("XmlErrores")));
    // Exactly one saved answer, such as "NOM3_ATEB_*.xml", must exist for the document and PAC.
    const QStringList guardadas = errores.entryList({documento + "_" + pac + "_*.xml"});
    ASSERT_EQ(guardadas.size(), 1);
    const QString ruta = errores.filePath(guardadas[0]);
    EXPECT_TRUE(resultado.mensaje.contains(ruta + "; el documento queda pendiente."));
    QFile guardada(ruta);
    ASSERT_TRUE(guardada.open(QIODevice::ReadOnly));
    EXPECT_TRUE(guardada.readAll().contains(":Envelope"));
}

void BaseTimbrado::copiaMuestra(const QString& xml, const QString& pac) {
    const QString carpeta = qEnvironmentVariable("VELSARIO_SAMPLE_DIR");
    // Samples are copied only when VELSARIO_SAMPLE_DIR is set; otherwise this does nothing.
    if (carpeta.isEmpty()) return;
    const QString destino = QDir(carpeta).filePath(QStringLiteral("pac/") + pac);
    QDir().mkpath(destino);
    const QString archivo = QDir(destino).filePath(QFileInfo(xml).fileName());
    QFile::remove(archivo);
    QFile::copy(xml, archivo);
    // Its printed receipt, when one was made beside it, goes along under the same name.
    const QFileInfo origen(xml);
    const QString pdf = origen.dir().filePath(origen.completeBaseName() + QStringLiteral(".pdf"));
    const QString copiaPdf =
        QDir(destino).filePath(origen.completeBaseName() + QStringLiteral(".pdf"));
    // The old PDF copy is always removed, so a stale one does not remain when no PDF, or an empty
    // one, stands beside the XML.
    QFile::remove(copiaPdf);
    if (QFileInfo(pdf).size() > 0) QFile::copy(pdf, copiaPdf);
}

void BaseTimbrado::juzgaTimbrado(const QString& xml) {
    const auto valida = satprueba::valida(xml);
    EXPECT_EQ(valida.codigo, 0) << valida.texto.toStdString();
    const auto sello = satprueba::verificaSello(xml);
    EXPECT_EQ(sello.codigo, 0) << sello.texto.toStdString();
    // The stamp's own seal, over the string the SAT derives from it, with the SAT's certificate.
    QFile archivo(xml);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(archivo.readAll());
    // 10 is the length of `SelloSAT="`, so `i` points at the first character of the attribute's
    // value.
    const qsizetype i = texto.indexOf("SelloSAT=\"") + 10;
    const QByteArray selloSat = texto.mid(i, texto.indexOf('"', i) - i).toLatin1();
    const QString cadena = satprueba::cadenaTimbre(xml);
    // The stamp's string must begin with "||1.1|", or the verification below is not attempted.
    ASSERT_TRUE(cadena.startsWith("||1.1|")) << cadena.toStdString();
    QFile firma(dir.filePath("firma.bin")), datosFirma(dir.filePath("cadena.txt"));
    ASSERT_TRUE(firma.open(QIODevice::WriteOnly) && datosFirma.open(QIODevice::WriteOnly));
    // The seal is stored in Base64 and openssl needs the raw signature bytes.
    firma.write(QByteArray::fromBase64(selloSat));
    datosFirma.write(cadena.trimmed().toUtf8());
    firma.close();
    datosFirma.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Extracts the public key from the SAT certificate into sat.pub, then checks a SHA-256
    // signature over the trimmed string. The merged output is expected to read "Verified OK".
    p.start("sh",
            {"-c", QStringLiteral("openssl x509 -inform DER -in '%1' -pubkey -noout > '%2' && "
                                  "openssl dgst -sha256 -verify '%2' -signature '%3' '%4'")
                       .arg(satprueba::rutaCsd("AAA010101AAA.cer"), dir.filePath("sat.pub"),
                            firma.fileName(), datosFirma.fileName())});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(p.readAll()).trimmed(), "Verified OK");
}

}  // namespace pruebapac
