// The browser's actions on one stored receipt: viewing it (stamping it again when it never got
// its stamp, through a local PAC service), duplicating its stamped XML and mailing it.
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <utility>

#include "DocumentosPrueba.h"
#include "cfdi33/Cfdi33Prueba.h"
#include "cfdi33/GeneraCadenaOriginal33.h"
#include "documents/AseguraXmlTimbrado.h"
#include "documents/forms/FrmEnvioAutomatico.h"
#include "payroll/GeneraArchivoXML40.h"
#include "payroll/SatTools.h"
#include "platform/Secrets.h"
#include "platform/TlsTrust.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "stamping/AjustesPac.h"
#include "stamping/Mod_MultiPac.h"
#include "stamping/ServidorPac.h"
#include "support/QuienDonde.h"

namespace {

using namespace documentosprueba;
using platform::Answer;
using test::control;
using test::pulsa;

// The shared tail of the retry question, starting with a blank and a comma. Each expected question
// is a lead sentence followed by this tail.
const QString kPregunta = QStringLiteral(
    " , ¿Desea Intentar Timbrarlo? Presione Si para Intentar Timbrarlo ó Presione No para "
    "Cerrar..");

// Builds unstamped and stamped receipts, points stamping at the local PAC service and judges the
// resulting XML. `ventana`, `vistos`, `esperas`, `salida`, `datos`, `dir` and `db` come from
// BaseDocumentos.
class AccionesTest : public BaseDocumentos {
protected:
    // A sealed receipt whose XML is written but never stamped, generated on `fecha`.
    QString reciboSinTimbre(const QString& serie, long long folio,
                            const QString& fecha = "2024-03-15 10:05:00") {
        // The series is set up before the receipt is saved, so the seal and XML steps below find
        // it.
        seriePropia(serie);
        auto r = nominaprueba::reciboMinimo(serie, folio);
        nominaprueba::pon(r.nomina, "NOMBRE", "W");
        nominaprueba::pon(r.nomina, "FECHA", fecha);
        nominaprueba::pon(r.nomina, "VERSIONCFDI", "4.0");
        nominaprueba::pon(r.nomina, "CLABE", "002180700123456788");
        // An other-payment line with its subsidy child: PARTIDAPADRE 1 points the subsidy row at
        // the other-payment row with PARTIDA 1.
        r.detalles.push_back({"DETNOMINAPERCEPCIONESOTROSPAGOS",
                              {{"PARTIDA", 1},
                               {"TIPOOTROPAGO", "002"},
                               {"CLAVE", "002"},
                               {"CONCEPTO", "Subsidio para el empleo"},
                               {"IMPORTE", "0"}}});
        r.detalles.push_back({"DETNOMINASUBSIDIOALEMPLEO",
                              {{"PARTIDA", 1},
                               {"PARTIDAPADRE", 1},
                               {"TIPOOTROPAGO", "002"},
                               {"SUBSIDIOCAUSADO", "0"}}});
        guarda(r);
        // String, then seal, then XML. The receipt ends up sealed and written to disk but never
        // sent to a PAC, so it lists as Sin Timbrar.
        EXPECT_TRUE(seal::GeneraCadenaOriginal40(db, serie, folio, test::kAutoria).ok);
        EXPECT_TRUE(seal::GeneraSello(db, datos, serie, folio).ok);
        EXPECT_TRUE(payroll::GeneraArchivoXML40(db, datos, serie, folio).ok);
        // Returns the full path of the written XML.
        return rutaXml(r);
    }

    // Returns the base path without extension; callers add ".xml" or ".pdf". VERSIONCFDI is forced
    // to 4.0 after stamping, so the browser handles the receipt as CFDI 4.0.
    QString timbrado(const QString& serie, long long folio) {
        const QString base = reciboTimbrado(serie, folio, "W", "ana@escuela.mx", folio);
        seriePropia(serie);
        ejecuta("UPDATE NOMINAS SET VERSIONCFDI = '4.0' WHERE SERIE = ? AND FOLIO = ?",
                {serie, folio});
        return base;
    }

    // DFACTURE at the local service, trusted through the tests' CA.
    void dfacture(const pruebapac::ServidorPac& pac) {
        using namespace stamping;
        // The local service's certificate chains to the tests' CA, which is added as an extra
        // trusted CA file.
        platform::tls::setExtraCaFile(pruebapac::carpetaCa() + QStringLiteral("/ca.pem"));
        // Leaves a single PAC row, active and principal, so any stamping goes to the local
        // service.
        ejecuta("DELETE FROM TOLVEX_MULTIPAC");
        ejecuta(
            "INSERT INTO TOLVEX_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL) VALUES (1, 'DFACTURE', 1, "
            "1)");
        platform::Settings::setValue(kSeccionAjustes, QStringLiteral("RedTiempoTotal"), "30");
        platform::Settings::setValue(kSeccionAjustes, kAjusteDfactureDireccion,
                                     pac.direccion("/WSTimbradoSOAP.svc"));
        platform::Settings::setValue(kSeccionAjustes, kAjusteDfactureEspacio,
                                     QStringLiteral("http://tempuri.org/"));
        platform::Settings::setValue(kSeccionAjustes, kAjusteDfactureUsuario,
                                     QStringLiteral("REVENDEDOR1"));
        // The password contains characters that are special in XML. `esperado` expects it back
        // unchanged, so any alteration in the request shows up in the request's problemas.
        ASSERT_TRUE(GuardaAjusteSecreto(kAjusteDfacturePassword, QStringLiteral("Secreta'1&<")));
    }
    // What the local server checks on each request: SOAP action, namespace, credentials and the
    // file whose content must be sent. Each mismatch becomes an entry in that request's problemas.
    static QJsonObject esperado(const QString& archivo) {
        return {{"soapAction", "http://tempuri.org/IWSTimbradoSOAP/TimbrarCFDI33"},
                {"espacio", "http://tempuri.org/"},
                {"usuario", "REVENDEDOR1"},
                {"password", "Secreta'1&<"},
                {"archivo", archivo}};
    }

    // Opens the browser, lists the branch and selects the document.
    void eligeDocumento(const QString& serie, long long folio) {
        // Opens the browser, runs the search and selects the row; the buttons below act on that
        // selection.
        abre();
        busca();
        selecciona(serie, folio);
    }

    // Replaces the last four characters, taken to be ".xml", with ".pdf". For example,
    // "/s/A16.xml" becomes "/s/A16.pdf".
    static QString pdfDe(const QString& xml) { return xml.left(xml.size() - 4) + ".pdf"; }

    static void copiaMuestra(const QString& archivo, const QString& carpeta) {
        // Copies only when VELSARIO_SAMPLE_DIR is set; without it the function does nothing.
        const QString raiz = qEnvironmentVariable("VELSARIO_SAMPLE_DIR");
        if (raiz.isEmpty()) return;
        const QString destino = QDir(raiz).filePath(carpeta);
        QDir().mkpath(destino);
        const QString copia = QDir(destino).filePath(QFileInfo(archivo).fileName());
        // `QFile::copy` does not overwrite an existing file, so an earlier copy is removed first.
        QFile::remove(copia);
        QFile::copy(archivo, copia);
    }

    // The XML must pass validation and its seal must verify; both checks report code 0 on success.
    void juzga(const QString& xml) {
        const auto v = satprueba::valida(xml);
        EXPECT_EQ(v.codigo, 0) << v.texto.toStdString();
        const auto s = satprueba::verificaSello(xml);
        EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    }
};

TEST_F(AccionesTest, ViewingAStampedOrCancelledReceiptWritesNothing) {
    // Removes the stamped receipt's PDF, so the check below shows that viewing does not write it
    // again.
    const QString base = timbrado("A", 15);
    QFile::remove(base + ".pdf");
    const QString sinTimbre = reciboSinTimbre("A", 16);
    // Receipt 16 is unstamped but cancelled, so viewing it must not offer a retry.
    ejecuta("UPDATE NOMINAS SET CANCELADA = 1 WHERE SERIE = 'A' AND FOLIO = 16");
    eligeDocumento("A", 15);
    test::ScriptedPrompt prompt;
    pulsa(ventana, "cmdVisualizarPDF");
    selecciona("A", 16);
    pulsa(ventana, "cmdVisualizarPDF");
    EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    // Both receipts reach the viewer, with no question and no PDF written into the output folder.
    EXPECT_EQ(vistos.size(), 2u);
    EXPECT_TRUE(QDir(salida).entryList({"*.pdf"}).isEmpty());
}

TEST_F(AccionesTest, RetryQuestionWordingAndNo) {
    // Generated at 23:50 on 15 March. The clock below reads 00:05, which is 24h15m later on the
    // 17th, 48h15m on the 18th and 96h15m on the 20th. Only the last is past 72 hours and gets the
    // time-limit wording.
    const QString xml = reciboSinTimbre("A", 16, "2024-03-15 23:50:00");
    eligeDocumento("A", 16);
    struct Caso {
        QDate hoy;
        QString texto;
    };
    const Caso casos[] = {
        {QDate(2024, 3, 17), "El Documento No esta Timbrado" + kPregunta},
        {QDate(2024, 3, 18), "El Documento No esta Timbrado" + kPregunta},
        {QDate(2024, 3, 20),
         "Sólo tiene hasta 72Hrs, Para Timbrar Documentos Que estan Sin Timbrar, Apartir de la "
         "Fecha de Generación " +
             kPregunta},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.hoy.toString().toStdString());
        platform::Clock::set(QDateTime(c.hoy, QTime(0, 5)));
        test::ScriptedPrompt prompt;
        // No is the answer in every round, so nothing is viewed and no PDF appears.
        prompt.answer(Answer::No);
        pulsa(ventana, "cmdVisualizarPDF");
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.last().text, c.texto);
        EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
        // Both kinds of question are warnings with Yes and No buttons.
        EXPECT_EQ(prompt.last().buttons, platform::Buttons::YesNo);
    }
    EXPECT_TRUE(vistos.empty());
    EXPECT_FALSE(QFile::exists(pdfDe(xml)));
}

TEST_F(AccionesTest, RetryStampsTheShortNamedXmlThenWritesThePdf) {
    const QString xml = reciboSinTimbre("A", 16);
    // The short name is the series followed by the folio, here "A16.xml". The server expects this
    // short file's content, while the stamped result must land under the base name checked by
    // `juzga(xml)`.
    const QString corto = QDir(salida).filePath("A16.xml");
    ASSERT_TRUE(QFile::rename(xml, corto));
    pruebapac::ServidorPac pac("DFACTURE", esperado(corto),
                               QJsonArray{QJsonObject{{"tipo", "100"}}}, pruebapac::carpetaCa());
    dfacture(pac);
    eligeDocumento("A", 16);
    EXPECT_EQ(lista(), QStringList{"A 16 Sin Timbrar"});
    const auto cuenta = [this] { return control<QLabel>(ventana, "lblTotalDocumentos")->text(); };
    // Before the retry, no documents are counted as stamped.
    EXPECT_EQ(cuenta(), "TOTAL DE DOCUMENTOS TIMBRADOS: 0");
    test::ScriptedPrompt prompt;
    // Yes accepts the retry and Ok closes the final notice; the two answers are used in this
    // order.
    prompt.answer(Answer::Yes).answer(Answer::Ok);
    pulsa(ventana, "cmdVisualizarPDF");
    EXPECT_EQ(prompt.messages(), (QStringList{"El Documento No esta Timbrado" + kPregunta,
                                              "Documento Generado NOMINAS  "}));
    // Exactly one request, with no problems, so the content the server expected is what arrived.
    ASSERT_EQ(pac.peticiones().size(), 1u);
    EXPECT_EQ(pac.peticiones()[0].problemas, QStringList());
    // A single wait message is shown while the request is out.
    EXPECT_EQ(esperas, QStringList{" Enviando a Web Service SAT... "});
    // The list refreshed, the stamped XML under the base name, its PDF written, no viewer.
    EXPECT_EQ(lista(), QStringList{"A 16 Timbrada"});
    EXPECT_EQ(cuenta(), "TOTAL DE DOCUMENTOS TIMBRADOS: 1");
    // The stamped XML is judged at its base path, not at the short name that was sent.
    juzga(xml);
    EXPECT_TRUE(QFile::exists(pdfDe(xml)));
    EXPECT_TRUE(vistos.empty());
    copiaMuestra(xml, "pac/DFACTURE");
    copiaMuestra(pdfDe(xml), "pac/DFACTURE");
}

// Another receipt's sealed file under the short name is not this receipt's document: its XML is
// written from the stored rows, and that is what is sent and stamped.
TEST_F(AccionesTest, RetryWithAnotherReceiptsFileAtTheShortNameSendsThisReceiptOnly) {
    // Receipt 20's sealed XML is copied to receipt 16's short name. The server expects receipt
    // 16's own XML, so sending the copy would show up as problems.
    const QString ajeno = reciboSinTimbre("A", 20);
    const QString xml = reciboSinTimbre("A", 16);
    ASSERT_TRUE(QFile::copy(ajeno, QDir(salida).filePath("A16.xml")));
    pruebapac::ServidorPac pac("DFACTURE", esperado(xml), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    dfacture(pac);
    eligeDocumento("A", 16);
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Yes).answer(Answer::Ok);
    pulsa(ventana, "cmdVisualizarPDF");
    EXPECT_EQ(prompt.messages(),
              (QStringList{"El Documento No esta Timbrado" + kPregunta,
                           "Documento Generado NOMINAS  " + QFileInfo(pdfDe(xml)).fileName()}));
    // One request, whose payload is this receipt's own XML.
    ASSERT_EQ(pac.peticiones().size(), 1u);
    EXPECT_EQ(pac.peticiones()[0].problemas, QStringList());
    // The stored stamp carries receipt 16's own seal as SelloCFD, proving that receipt 16's XML is
    // the one that was stamped.
    const QString sello =
        uno("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 16");
    EXPECT_TRUE(uno("SELECT TIMBRADO FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 16")
                    .contains("SelloCFD=\"" + sello + "\""));
    // Receipt 20, whose file sat under the short name, got no UUID.
    EXPECT_EQ(
        uno("SELECT COALESCE(UUID, '') FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 20"),
        "");
    juzga(xml);
    EXPECT_TRUE(QFile::exists(pdfDe(xml)));
}

// The regeneration says nothing of its own: once the PDF is written the operator is told its
// name, as the other road tells its XML.
TEST_F(AccionesTest, RetryRegeneratesStampsAndWritesThePdf) {
    const QString xml = reciboSinTimbre("A", 17);
    pruebapac::ServidorPac pac("DFACTURE", esperado(xml), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    dfacture(pac);
    // The XML is removed after the server is set up, so the retry must write it again from the
    // stored rows before sending.
    QFile::remove(xml);
    eligeDocumento("A", 17);
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Yes).answer(Answer::Ok);
    pulsa(ventana, "cmdVisualizarPDF");
    EXPECT_EQ(prompt.messages(),
              (QStringList{"El Documento No esta Timbrado" + kPregunta,
                           "Documento Generado NOMINAS  " + QFileInfo(pdfDe(xml)).fileName()}));
    // The final notice has only an Ok button.
    EXPECT_EQ(prompt.last().buttons, platform::Buttons::Ok);
    EXPECT_EQ(lista(), QStringList{"A 17 Timbrada"});
    juzga(xml);
    EXPECT_TRUE(QFile::exists(pdfDe(xml)));
    EXPECT_TRUE(vistos.empty());
}

TEST_F(AccionesTest, ARefusalShowsWhyAndTheUnstampedReceipt) {
    const QString xml = reciboSinTimbre("A", 18);
    // The server answers with a rejection that carries a code, a message and a detail.
    pruebapac::ServidorPac pac("DFACTURE", esperado(xml),
                               QJsonArray{QJsonObject{{"tipo", "rechazo"},
                                                      {"codigo", "301"},
                                                      {"mensaje", "XML mal formado"},
                                                      {"detalle", "Fecha"}}},
                               pruebapac::carpetaCa());
    dfacture(pac);
    eligeDocumento("A", 18);
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Yes).answer(Answer::Ok);
    pulsa(ventana, "cmdVisualizarPDF");
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_TRUE(prompt.last().text.startsWith("No se pudo timbrar el documento."))
        << prompt.last().text.toStdString();
    EXPECT_TRUE(prompt.last().text.contains("XML mal formado"));
    // After the refusal the unstamped receipt is still shown once. No PDF is written, and the list
    // still reads Sin Timbrar.
    EXPECT_EQ(vistos.size(), 1u);
    EXPECT_FALSE(QFile::exists(pdfDe(xml)));
    EXPECT_EQ(lista(), QStringList{"A 18 Sin Timbrar"});
}

TEST_F(AccionesTest, AStampingLeftPendingSaysSoAndPrintsNothing) {
    const QString xml = reciboSinTimbre("A", 21);
    // The server's answer leaves the outcome unknown, and the receipt is marked pending.
    pruebapac::ServidorPac pac("DFACTURE", esperado(xml), QJsonArray{QJsonObject{{"tipo", "500"}}},
                               pruebapac::carpetaCa());
    dfacture(pac);
    eligeDocumento("A", 21);
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Yes).answer(Answer::Ok);
    pulsa(ventana, "cmdVisualizarPDF");
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_TRUE(prompt.last().text.startsWith("No se sabe aún si el PAC timbró el documento"))
        << prompt.last().text.toStdString();
    EXPECT_TRUE(vistos.empty());
    EXPECT_FALSE(QFile::exists(pdfDe(xml)));
    // DATOS_RESPONSE keeps the pending mark for this receipt.
    EXPECT_EQ(uno("SELECT TIMBRADOPENDIENTE FROM DATOS_RESPONSE WHERE SERIE = 'A' AND FOLIO = 21"),
              "1");
}

// Runs `antes` at the first box, before the scripted prompt under it answers.
class AntesDeResponder final : public platform::Prompt {
public:
    // Takes over from the current prompt and keeps it in `debajo_`. The prompt below must outlive
    // this object, since every call is forwarded to it and the destructor puts it back.
    explicit AntesDeResponder(std::function<void()> antes)
        : antes_(std::move(antes)), debajo_(&platform::prompt()) {
        platform::installPrompt(this);
    }
    ~AntesDeResponder() override { platform::installPrompt(debajo_); }
    // Copying is deleted: a copy would forward to and reinstall the same prompt a second time.
    AntesDeResponder(const AntesDeResponder&) = delete;
    AntesDeResponder& operator=(const AntesDeResponder&) = delete;

    Answer message(const QString& text, const QString& title, platform::Icon icon,
                   platform::Buttons buttons) override {
        // `std::exchange` empties `antes_`, so the callback runs before the first box only; later
        // boxes simply pass through.
        if (auto antes = std::exchange(antes_, nullptr)) antes();
        // Forwarding keeps the scripted answers of the prompt below in force.
        return debajo_->message(text, title, icon, buttons);
    }
    std::optional<QString> input(const QString& text, const QString& title,
                                 const QString& defaultText) override {
        return debajo_->input(text, title, defaultText);
    }
    QString openFile(const QString& title, const QString& directory,
                     const QString& filter) override {
        return debajo_->openFile(title, directory, filter);
    }
    QString saveFile(const QString& title, const QString& directory,
                     const QString& filter) override {
        return debajo_->saveFile(title, directory, filter);
    }
    QString folder(const QString& title, const QString& directory) override {
        return debajo_->folder(title, directory);
    }
    int showModal(QWidget* window) override { return debajo_->showModal(window); }

private:
    // The callback to run once; it is null after the first message.
    std::function<void()> antes_;
    // The prompt that was installed at construction, reinstalled by the destructor.
    platform::Prompt* debajo_;
};

// While this session's question is open another one commits, as a capture whose PAC did not
// answer in time leaves the receipt pending there. The retry let its reads go before it asked,
// so its mark waits for the file as any write does: it asks that PAC again and stores the stamp.
// No sentence claims the database was busy.
TEST_F(AccionesTest, ARetryAnsweredAfterAnotherSessionCommittedAsksThatPacAgain) {
    // The race is played twice: once when the retry sends the short-named file, and once when it
    // sends the XML written from the stored rows.
    struct Caso {
        const char* caso;
        long long folio;
        bool corto;  // the short-named XML is sent; else the one written from the stored rows
    };
    const Caso casos[] = {{"short-named XML", 31, true}, {"XML from the stored rows", 32, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString xml = reciboSinTimbre("A", c.folio);
        const QString enviado =
            c.corto ? QDir(salida).filePath(QStringLiteral("A%1.xml").arg(c.folio)) : xml;
        if (c.corto) ASSERT_TRUE(QFile::rename(xml, enviado));
        pruebapac::ServidorPac pac("DFACTURE", esperado(enviado),
                                   QJsonArray{QJsonObject{{"tipo", "100"}}},
                                   pruebapac::carpetaCa());
        dfacture(pac);
        eligeDocumento("A", c.folio);
        // What this session still had open as it was about to mark the document.
        std::vector<QStringList> abiertas;
        // Records the session's open reads just before the receipt is marked pending. Exactly one
        // call with an empty list means the mark is made once, with no read left open.
        stamping::AntesDeMarcarPendiente() = [&abiertas] {
            abiertas.push_back(shell::session().cnBaseDatos.openReads());
        };
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::Yes).answer(Answer::Ok);
        {
            // Runs when the question is about to be answered: another writer marks the receipt
            // pending at the same PAC, with a timeout error.
            AntesDeResponder otraSesion([&] {
                ejecuta(
                    "UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = 'DFACTURE', ERRORTIMBRADO = "
                    "'Tiempo de espera agotado', TIMBRADOPENDIENTE = 1 WHERE SERIE = 'A' AND "
                    "FOLIO = ?",
                    {c.folio});
            });
            // Inside the block, so the prompt below is back in place before the assertions.
            pulsa(ventana, "cmdVisualizarPDF");
        }
        // Cleared, so later cases and tests record nothing.
        stamping::AntesDeMarcarPendiente() = nullptr;
        ASSERT_EQ(abiertas.size(), 1u);
        EXPECT_EQ(abiertas[0], QStringList());
        // No message may describe the database as busy or mention a wait in seconds.
        for (const QString& m : prompt.messages()) {
            EXPECT_FALSE(m.contains("ocupada")) << m.toStdString();
            EXPECT_FALSE(m.contains("segundos")) << m.toStdString();
        }
        // The PAC is asked once, and the UUID is stored with the pending mark cleared to 0.
        ASSERT_EQ(pac.peticiones().size(), 1u);
        EXPECT_EQ(pac.peticiones()[0].problemas, QStringList());
        EXPECT_FALSE(uuidGuardado("A", c.folio).isEmpty());
        EXPECT_EQ(
            uno("SELECT TIMBRADOPENDIENTE FROM DATOS_RESPONSE WHERE SERIE = 'A' AND FOLIO = ?",
                {c.folio}),
            "0");
        juzga(xml);
        EXPECT_TRUE(QFile::exists(pdfDe(xml)));
    }
}

// A receipt pending at a PAC keeps the list's status word; its row says at which PAC it waits.
TEST_F(AccionesTest, APendingReceiptsRowNamesItsPac) {
    reciboSinTimbre("A", 24);
    reciboSinTimbre("A", 25);
    reciboSinTimbre("A", 26);
    // DATOS_RESPONSE is rebuilt: 24 is pending at one PAC, 25 has no row, and 26 has a cleared
    // mark (0).
    ejecuta("DELETE FROM DATOS_RESPONSE WHERE SERIE = 'A'");
    ejecuta(
        "INSERT INTO DATOS_RESPONSE (SERIE, FOLIO, PROVEEDORTIMBRADO, TIMBRADOPENDIENTE) VALUES "
        "('A', 24, 'ATEB', 1), ('A', 26, 'PRODIGIA', 0)");
    abre();
    EXPECT_EQ(busca(), (QStringList{"A 24 Sin Timbrar", "A 25 Sin Timbrar", "A 26 Sin Timbrar"}));
    const auto& m = ventana->Modelo();
    // Row 0 (folio 24) carries the same tooltip on its series, folio and status cells: it names
    // the PAC and warns against capturing the receipt again.
    for (int c : {documents::colSerie, documents::colFolio, documents::colStatus}) {
        const QString ayuda = m.data(m.index(0, c), Qt::ToolTipRole).toString();
        EXPECT_TRUE(ayuda.contains("pendiente en PAC ATEB")) << ayuda.toStdString();
        EXPECT_TRUE(ayuda.contains("No lo capture de nuevo")) << ayuda.toStdString();
    }
    // Not pending (no mark, or a mark cleared): the cell's own text.
    for (int fila : {1, 2})
        EXPECT_EQ(m.data(m.index(fila, documents::colStatus), Qt::ToolTipRole).toString(),
                  "Sin Timbrar");
    // The status cell's displayed text stays unchanged for the pending row.
    EXPECT_EQ(m.data(m.index(0, documents::colStatus), Qt::DisplayRole).toString(), "Sin Timbrar");
    // Once its PAC's stamp is stored the row is "Timbrada" and says nothing of the mark.
    ejecuta(
        "UPDATE DATOSELECTRONICA SET UUID = '6F1C2A3B-0000-4000-8000-000000000024' WHERE SERIE = "
        "'A' AND FOLIO = 24");
    // The mark itself is left at 1; only the stored UUID turns the row into Timbrada.
    busca();
    EXPECT_EQ(m.data(m.index(0, documents::colStatus), Qt::ToolTipRole).toString(), "Timbrada");
}

// A workstation without the series' certificate and key cannot rebuild a pending receipt: it
// says why and sends nothing. Once the files are in place the same button asks again, sends
// the receipt to the PAC that holds the mark, and writes its PDF.
TEST_F(AccionesTest, APendingReceiptWithoutTheSeriesFilesIsAskedForAgainOnceTheyAreBack) {
    const QString xml = reciboSinTimbre("A", 23);
    pruebapac::ServidorPac pac("DFACTURE", esperado(xml), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    dfacture(pac);
    // The receipt is marked pending at the PAC the local server stands for.
    ejecuta("DELETE FROM DATOS_RESPONSE WHERE SERIE = 'A' AND FOLIO = 23");
    ejecuta(
        "INSERT INTO DATOS_RESPONSE (SERIE, FOLIO, PROVEEDORTIMBRADO, TIMBRADOPENDIENTE) VALUES "
        "('A', 23, "
        "'DFACTURE', 1)");
    const QStringList archivos = {QDir(datos).filePath("EKU9003173C9.cer"),
                                  QDir(datos).filePath("EKU9003173C9.key")};
    const QString aparte = QDir(dir.path()).filePath("aparte");
    ASSERT_TRUE(QDir().mkpath(aparte));
    // The series' certificate and key are moved aside, so the XML cannot be rebuilt.
    for (const QString& a : archivos)
        ASSERT_TRUE(QFile::rename(a, QDir(aparte).filePath(QFileInfo(a).fileName())));
    eligeDocumento("A", 23);
    {
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::Yes).answer(Answer::Ok);
        pulsa(ventana, "cmdVisualizarPDF");
        // At least two boxes: the question, then the failure to read the certificate.
        ASSERT_GE(prompt.shown().size(), 2u) << prompt.messages().join('\n').toStdString();
        EXPECT_EQ(prompt.shown()[0].text, "El Documento No esta Timbrado" + kPregunta);
        EXPECT_TRUE(prompt.shown()[1].text.startsWith(
            "No se pudo generar el XML del documento: No se pudo leer el "
            "certificado"))
            << prompt.shown()[1].text.toStdString();
        // Nothing was sent and the pending mark is kept.
        EXPECT_TRUE(pac.peticiones().empty());
        EXPECT_EQ(
            uno("SELECT TIMBRADOPENDIENTE FROM DATOS_RESPONSE WHERE SERIE = 'A' AND FOLIO = 23"),
            "1");
        EXPECT_FALSE(QFile::exists(pdfDe(xml)));
    }
    EXPECT_EQ(lista(), QStringList{"A 23 Sin Timbrar"});
    // The files go back to the data folder before the second attempt.
    for (const QString& a : archivos)
        ASSERT_TRUE(QFile::rename(QDir(aparte).filePath(QFileInfo(a).fileName()), a));
    // Cleared, so the check at the end sees only the second attempt.
    vistos.clear();
    {
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::Yes).answer(Answer::Ok);
        pulsa(ventana, "cmdVisualizarPDF");
        EXPECT_EQ(prompt.messages(),
                  (QStringList{"El Documento No esta Timbrado" + kPregunta,
                               "Documento Generado NOMINAS  " + QFileInfo(pdfDe(xml)).fileName()}));
    }
    ASSERT_EQ(pac.peticiones().size(), 1u);
    EXPECT_EQ(pac.peticiones()[0].problemas, QStringList());
    // The stamp from the second attempt clears the pending mark.
    EXPECT_EQ(uno("SELECT TIMBRADOPENDIENTE FROM DATOS_RESPONSE WHERE SERIE = 'A' AND FOLIO = 23"),
              "0");
    EXPECT_EQ(lista(), QStringList{"A 23 Timbrada"});
    juzga(xml);
    EXPECT_TRUE(QFile::exists(pdfDe(xml)));
    EXPECT_TRUE(vistos.empty());
}

TEST_F(AccionesTest, Cfdi33CannotBeStampedNorItsXmlWrittenFromA40Receipt) {
    reciboSinTimbre("A", 19);
    // With VERSIONCFDI empty, the receipt is handled as CFDI 3.3, so stamping is refused.
    ejecuta("UPDATE NOMINAS SET VERSIONCFDI = NULL WHERE SERIE = 'A' AND FOLIO = 19");
    timbrado("B", 20);
    ejecuta("UPDATE NOMINAS SET VERSIONCFDI = NULL WHERE SERIE = 'B' AND FOLIO = 20");
    eligeDocumento("A", 19);
    {
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::Yes).answer(Answer::Ok);
        pulsa(ventana, "cmdVisualizarPDF");
        EXPECT_EQ(prompt.last().text, "Ya no es Posible Timbrar Documentos Versión 3.3");
        EXPECT_EQ(prompt.last().title, "TOLVEXCFDi");
        // Two boxes: the retry question, then the refusal for version 3.3.
        EXPECT_EQ(prompt.shown().size(), 2u);
    }
    EXPECT_TRUE(vistos.empty());
    // A 4.0 receipt taken for a 3.3 one: the 3.3 writer refuses its stored string; said, no
    // success message, nothing written.
    selecciona("B", 20);
    const QString copia = dir.filePath("DuplicadoB20.XML");
    test::ScriptedPrompt prompt;
    // The file answer gives the save path; Ok closes the one box that follows.
    prompt.answerFile(copia).answer(Answer::Ok);
    pulsa(ventana, "cmdDuplicadoXML");
    // Only the error is shown, with no success notice.
    EXPECT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.last().text,
              "No se pudo generar el XML del documento: La cadena original guardada "
              "del documento no es de un CFDI 3.3.");
    EXPECT_FALSE(QFile::exists(copia));
}

TEST_F(AccionesTest, DuplicateXmlToTheChosenFile) {
    timbrado("A", 15);
    reciboSinTimbre("A", 16);
    eligeDocumento("A", 15);
    QDir().mkpath(dir.filePath("copias"));
    const QString copia = dir.filePath("copias/DuplicadoA15.XML");
    {
        test::ScriptedPrompt prompt;
        prompt.answerFile(copia).answer(Answer::Ok);
        pulsa(ventana, "cmdDuplicadoXML");
        ASSERT_EQ(prompt.shown().size(), 2u);
        // The save dialog is offered a default path that ends with "DuplicadoA15.XML".
        EXPECT_TRUE(prompt.shown()[0].directory.endsWith("/DuplicadoA15.XML"))
            << prompt.shown()[0].directory.toStdString();
        EXPECT_EQ(prompt.last().text, "Documento Generado NOMINAS  DuplicadoA15.XML");
    }
    const auto sello = satprueba::verificaSello(copia);
    EXPECT_EQ(sello.codigo, 0) << sello.texto.toStdString();
    // The chosen folder holds only the duplicate, with no extra file beside it.
    EXPECT_EQ(QDir(dir.filePath("copias")).entryList(QDir::Files), QStringList{"DuplicadoA15.XML"});
    // A cancelled dialog writes nothing and says nothing.
    QFile::remove(copia);
    {
        test::ScriptedPrompt prompt;
        // An empty file answer is a cancelled dialog.
        prompt.answerFile(QString());
        pulsa(ventana, "cmdDuplicadoXML");
        // The only box is the file dialog itself.
        EXPECT_EQ(prompt.shown().size(), 1u);
    }
    EXPECT_FALSE(QFile::exists(copia));
    // An unstamped receipt has nothing to duplicate.
    selecciona("A", 16);
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Ok);
    pulsa(ventana, "cmdDuplicadoXML");
    EXPECT_EQ(prompt.messages(), QStringList{"El Documento aún no Esta Timbrado"});
}

TEST_F(AccionesTest, DuplicateXmlOfAMigrated33ReceiptWithItsStoredStamp) {
    // A receipt of the earlier CFDI 3.3 form, as a migrated database holds it: its string,
    // seal and stamp stored, its version column empty.
    seriePropia("T");
    // Adds series T's APROBACION row, built by the CFDI 3.3 test helpers.
    inserta("APROBACION", cfdi33prueba::filaAprobacion("T"));
    ejecuta("UPDATE VARSIS SET CONTRIBUYENTE = 'Escuela Kemper Urgate'");
    auto r = cfdi33prueba::minimo33("T", 30);
    // An empty version column, as in a migrated database.
    nominaprueba::pon(r.nomina, "VERSIONCFDI", QVariant());
    guarda(r);
    ASSERT_TRUE(cfdi33::GeneraCadenaOriginal33(db, "T", 30, test::kAutoria).ok);
    ASSERT_TRUE(seal::GeneraSello(db, datos, "T", 30).ok);
    const QString uuid = QStringLiteral("0B6C5A1E-9D3F-4E2A-8B7C-6D5E4F3A2B1C");
    // A test stamp is built over the stored seal, then stored with its UUID.
    const auto timbre = cfdi33prueba::timbrePrueba(
        uuid, uno("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = 'T' AND FOLIO = 30"));
    ejecuta("UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ? WHERE SERIE = 'T' AND FOLIO = 30",
            {uuid, timbre.xml});

    eligeDocumento("T", 30);
    const QString copia = dir.filePath("DuplicadoT30.xml");
    test::ScriptedPrompt prompt;
    prompt.answerFile(copia).answer(Answer::Ok);
    pulsa(ventana, "cmdDuplicadoXML");
    EXPECT_EQ(prompt.last().text, "Documento Generado NOMINAS  DuplicadoT30.xml");
    juzga(copia);
    // The duplicate must carry exactly the stored original string, and the stamp's own string must
    // match the one built above.
    EXPECT_EQ(satprueba::cadena(copia),
              uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'T' AND FOLIO = 30"));
    EXPECT_EQ(satprueba::cadenaTimbre(copia), timbre.cadena);
    copiaMuestra(copia, QStringLiteral("cfdi33"));
}

TEST_F(AccionesTest, SendDocumentMailsBothFilesWhole) {
    correoprueba::ServidorSmtp servidor(
        correoprueba::ServidorSmtp::Opciones(correoprueba::ServidorSmtp::Modo::Plano));
    const QString base = timbrado("A", 15);
    reciboSinTimbre("A", 16);
    timbrado("A", 17);
    // 17 is stamped but has no address; 16 has an address but no stamp. Both are refused below
    // with the same text.
    ejecuta("UPDATE NOMINAS SET CORREO = '' WHERE SERIE = 'A' AND FOLIO = 17");
    ejecuta("UPDATE NOMINAS SET CORREO = 'w@escuela.mx' WHERE SERIE = 'A' AND FOLIO = 16");
    configuraCorreo("127.0.0.1", servidor.puerto(), false, false, "nomina", "secreto");
    ejecuta("UPDATE VARSIS SET ASUNTOCORREO = 'Recibo de nómina'");
    eligeDocumento("A", 15);
    {
        test::ScriptedPrompt prompt;
        // Any modal window opened by the send returns 0 at once.
        prompt.onModal([](QWidget*) { return 0; });
        prompt.answer(Answer::Ok);
        pulsa(ventana, "cmdEnviarDocto");
        EXPECT_EQ(prompt.last().text, "Mensaje enviado");
    }
    const auto recibidos = servidor.recibidos();
    ASSERT_EQ(recibidos.size(), 1u);
    // The subject is the configured subject followed by " NOMINAS/A15 W".
    EXPECT_EQ(recibidos[0].leido["subject"].toString(), "Recibo de nómina NOMINAS/A15 W");
    const auto adjuntos = recibidos[0].leido["adjuntos"].toArray();
    // Two attachments, the PDF first and then the XML, each identical to the file on disk.
    ASSERT_EQ(adjuntos.size(), 2);
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[0].toObject()["datos"].toString().toLatin1()),
              lee(base + ".pdf"));
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[1].toObject()["datos"].toString().toLatin1()),
              lee(base + ".xml"));

    // Not stamped, or no address: refused.
    const QString noEnviable =
        "No se puede enviar el Documento, ya que no cuenta con un correo o no esta Timbrado el "
        "CFDI.";
    for (long long folio : {16, 17}) {
        selecciona("A", folio);
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::Ok);
        pulsa(ventana, "cmdEnviarDocto");
        EXPECT_EQ(prompt.messages(), QStringList{noEnviable}) << folio;
    }
    // Incomplete settings.
    ejecuta("UPDATE VARSIS SET PUERTOCORREO = NULL");
    selecciona("A", 15);
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Ok);
    pulsa(ventana, "cmdEnviarDocto");
    EXPECT_EQ(prompt.messages(),
              QStringList{"Primero debe Configurar la Información del Envió de Correos: "
                          "SMTP,Correo,Password,Remitente,Puerto, etc."});
    EXPECT_EQ(servidor.recibidos().size(), 1u);
}

}  // namespace

namespace {

using namespace documentosprueba;
using correoprueba::XmlSinTimbre;
using platform::Answer;
using test::pulsa;

TEST_F(AccionesTest, ViewingAStampedReceiptFirstGivesItsXmlItsStamp) {
    // In the first case the XML is rewritten as merely sealed; in the second it is deleted.
    // Viewing must restore the stamped XML silently in both cases.
    const std::pair<const char*, XmlSinTimbre> casos[] = {
        {"rewritten as sealed", XmlSinTimbre::Reescrito}, {"missing", XmlSinTimbre::Borrado}};
    const QString xml = timbrado("A", 15) + ".xml";
    const QString uuid = uuidGuardado("A", 15);
    eligeDocumento("A", 15);
    for (const auto& [nombre, como] : casos) {
        SCOPED_TRACE(nombre);
        quitaTimbre("A", 15, como);
        test::ScriptedPrompt prompt;
        vistos.clear();
        pulsa(ventana, "cmdVisualizarPDF");
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
        EXPECT_EQ(vistos.size(), 1u);
        // The restored XML carries the stored UUID.
        EXPECT_EQ(uuidDelTimbre(lee(xml)), uuid);
        juzga(xml);
    }
    // A repair that cannot be made is said; the receipt, printed from the stored rows, is shown.
    quitaTimbre("A", 15, XmlSinTimbre::Reescrito);
    // With the stored stamp damaged the repair cannot be made: one warning box, yet the receipt is
    // still viewed once.
    danaTimbreGuardado("A", 15);
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Ok);
    vistos.clear();
    pulsa(ventana, "cmdVisualizarPDF");
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_TRUE(prompt.last().text.startsWith("El XML del documento A15"))
        << prompt.last().text.toStdString();
    EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
    EXPECT_EQ(vistos.size(), 1u);
}

// Earlier versions sealed an RFC stored with a blank after it without the blank and named its
// files with the stored text: the browser, the reprint, the repair and the day's mailing find them.
TEST_F(AccionesTest, AReceiptWhoseRfcWasStoredWithATrailingBlankFindsItsFiles) {
    // The RFC ends with a blank, and it is stored as typed.
    const QString rfc = QStringLiteral("PEAA800101AB1 ");
    const QString base = reciboTimbrado("A", 15, "W", "ana@escuela.mx", 15, rfc);
    seriePropia("A");
    ejecuta("UPDATE NOMINAS SET VERSIONCFDI = '4.0' WHERE SERIE = 'A' AND FOLIO = 15");
    ASSERT_EQ(uno("SELECT RFC FROM NOMINAS WHERE SERIE = 'A' AND FOLIO = 15"), rfc)
        << "stored as typed";
    const QString xml = base + ".xml", pdf = base + ".pdf";
    // The file name keeps the blank.
    EXPECT_TRUE(QFileInfo(xml).fileName().startsWith("A15_PEAA800101AB1 _")) << xml.toStdString();
    // The sealed XML holds the RFC without the blank.
    EXPECT_TRUE(lee(xml).contains("Rfc=\"PEAA800101AB1\"")) << "sealed without the blank";
    juzga(xml);
    const QString uuid = uuidGuardado("A", 15);

    // The browser's PDF: the missing XML is written again under its name first.
    eligeDocumento("A", 15);
    // The XML is deleted before viewing, so the browser must write it again under the name that
    // has the blank.
    quitaTimbre("A", 15, correoprueba::XmlSinTimbre::Borrado);
    {
        test::ScriptedPrompt prompt;
        pulsa(ventana, "cmdVisualizarPDF");
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
        EXPECT_EQ(vistos.size(), 1u);
    }
    EXPECT_EQ(uuidDelTimbre(lee(xml)), uuid);
    juzga(xml);

    // The repair of an XML that lost its stamp, and the reprint beside it.
    quitaTimbre("A", 15, correoprueba::XmlSinTimbre::Reescrito);
    // The repair must report Reparado and name the same path the browser uses.
    const auto reparado = documents::AseguraXmlTimbrado(db, "A", 15);
    EXPECT_EQ(reparado.estado, documents::ResultadoXmlTimbrado::Estado::Reparado)
        << reparado.mensaje.toStdString();
    EXPECT_EQ(reparado.ruta, xml);
    EXPECT_EQ(uuidDelTimbre(lee(xml)), uuid);
    ASSERT_TRUE(QFile::remove(pdf));
    // With the PDF removed, the reprint must write it again under the same base name.
    const auto impreso = printing::ImprimeReciboNomina(db, false, "4.0", "A", 15, false, false, {});
    EXPECT_TRUE(impreso.ok) << impreso.error.toStdString();
    EXPECT_EQ(impreso.pdf, pdf);
    EXPECT_GT(QFileInfo(pdf).size(), 0);

    // The day's mailing sends both files.
    correoprueba::ServidorSmtp servidor(
        correoprueba::ServidorSmtp::Opciones{correoprueba::ServidorSmtp::Modo::Plano});
    configuraCorreo("127.0.0.1", servidor.puerto(), false, false);
    test::ScriptedPrompt prompt;
    // Inside the mailing window's modal run, the send button is pressed and events are processed;
    // returning 0 then ends the run.
    prompt.onModal([&](QWidget* w) {
        pulsa(w, "CmdEnviarDocumentos");
        QApplication::processEvents();
        return 0;
    });
    FrmEnvioAutomatico::Muestra();
    const auto recibidos = servidor.recibidos();
    ASSERT_EQ(recibidos.size(), 1u) << prompt.messages().join('\n').toStdString();
    const auto adjuntos = recibidos[0].leido["adjuntos"].toArray();
    ASSERT_EQ(adjuntos.size(), 2);
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[0].toObject()["datos"].toString().toLatin1()),
              lee(pdf));
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[1].toObject()["datos"].toString().toLatin1()),
              lee(xml));
    // `facelec` for the receipt reads "2" once the mailing has sent it.
    EXPECT_EQ(facelec("A", 15), "2");
}

TEST_F(AccionesTest, SendDocumentAttachesTheStampedXmlOrRefuses) {
    correoprueba::ServidorSmtp servidor(
        correoprueba::ServidorSmtp::Opciones(correoprueba::ServidorSmtp::Modo::Plano));
    configuraCorreo("127.0.0.1", servidor.puerto(), false, false, "nomina", "secreto");
    struct Caso {
        const char* nombre;
        XmlSinTimbre como;
        // When set, the stored stamp no longer fits the receipt, so the XML cannot be repaired.
        bool danado;  // the stored stamp no longer fits: no repair
    };
    const Caso casos[] = {
        {"rewritten as sealed", XmlSinTimbre::Reescrito, false},
        {"missing", XmlSinTimbre::Borrado, false},
        {"unrepairable", XmlSinTimbre::Reescrito, true},
    };
    std::vector<QString> xmls, uuids;
    for (size_t i = 0; i < std::size(casos); ++i) {
        // The cases use folios 31, 32 and 33, in the order listed.
        const long long folio = 31 + static_cast<long long>(i);
        xmls.push_back(timbrado("A", folio) + ".xml");
        uuids.push_back(uuidGuardado("A", folio));
        quitaTimbre("A", folio, casos[i].como);
        if (casos[i].danado) danaTimbreGuardado("A", folio);
    }
    abre();
    busca();
    size_t enviados = 0;
    for (size_t i = 0; i < std::size(casos); ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(c.nombre);
        const long long folio = 31 + static_cast<long long>(i);
        selecciona("A", folio);
        test::ScriptedPrompt prompt;
        // A modal answer is scripted only for the cases whose mail is expected to go.
        if (!c.danado) prompt.onModal([](QWidget*) { return 0; });
        prompt.answer(Answer::Ok);
        pulsa(ventana, "cmdEnviarDocto");
        const auto recibidos = servidor.recibidos();
        if (c.danado) {
            // The unrepairable case sends nothing and shows one critical box naming the document.
            EXPECT_EQ(recibidos.size(), enviados);
            ASSERT_EQ(prompt.shown().size(), 1u);
            EXPECT_TRUE(prompt.last().text.startsWith(
                "No se envió el correo. El XML del documento A" + QString::number(folio)))
                << prompt.last().text.toStdString();
            EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
            continue;
        }
        EXPECT_EQ(prompt.last().text, "Mensaje enviado");
        // Each mailed case adds exactly one message to the server.
        ASSERT_EQ(recibidos.size(), ++enviados);
        const QByteArray adjunto = adjuntoXml(recibidos.back());
        EXPECT_EQ(uuidDelTimbre(adjunto), uuids[i]);
        // The XML attachment is the repaired file on disk, byte for byte.
        EXPECT_EQ(adjunto, lee(xmls[i]));
        juzga(xmls[i]);
    }
}

TEST_F(AccionesTest, AReceiptSavedWithoutItsSealIsListedThenSealedAndStamped) {
    // Saved, and stopped before its original string and seal were stored.
    seriePropia("A");
    auto r = nominaprueba::reciboMinimo("A", 16);
    nominaprueba::pon(r.nomina, "NOMBRE", "W");
    nominaprueba::pon(r.nomina, "VERSIONCFDI", "4.0");
    nominaprueba::pon(r.nomina, "CLABE", "002180700123456788");
    r.detalles.push_back({"DETNOMINAPERCEPCIONESOTROSPAGOS",
                          {{"PARTIDA", 1},
                           {"TIPOOTROPAGO", "002"},
                           {"CLAVE", "002"},
                           {"CONCEPTO", "Subsidio para el empleo"},
                           {"IMPORTE", "0"}}});
    r.detalles.push_back(
        {"DETNOMINASUBSIDIOALEMPLEO",
         {{"PARTIDA", 1}, {"PARTIDAPADRE", 1}, {"TIPOOTROPAGO", "002"}, {"SUBSIDIOCAUSADO", "0"}}});
    guarda(r);
    const QString xml = rutaXml(r);
    // A stale file of the short name is not what gets stamped.
    QFile corto(QDir(salida).filePath("A16.xml"));
    ASSERT_TRUE(corto.open(QIODevice::WriteOnly));
    corto.write("<no-es-el-documento/>");
    corto.close();
    pruebapac::ServidorPac pac("DFACTURE", esperado(xml), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    dfacture(pac);
    eligeDocumento("A", 16);
    EXPECT_EQ(lista(), QStringList{"A 16 Sin Timbrar"});

    {  // No: nothing is sealed, nothing removed.
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::No);
        pulsa(ventana, "cmdVisualizarPDF");
        EXPECT_EQ(prompt.messages(), QStringList{"El Documento No esta Timbrado" + kPregunta});
        // With the next answer Ok, the duplicate button refuses the unstamped receipt.
        prompt.answer(Answer::Ok);
        pulsa(ventana, "cmdDuplicadoXML");
        EXPECT_EQ(prompt.last().text, "El Documento aún no Esta Timbrado");
    }
    // Answering No leaves no seal row, and the receipt itself is still stored.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 16"), "0");
    EXPECT_EQ(uno("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'A' AND FOLIO = 16"), "1");
    EXPECT_TRUE(pac.peticiones().empty());
    EXPECT_TRUE(vistos.empty());

    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Yes).answer(Answer::Ok);
    pulsa(ventana, "cmdVisualizarPDF");
    EXPECT_EQ(prompt.messages(),
              (QStringList{"El Documento No esta Timbrado" + kPregunta,
                           "Documento Generado NOMINAS  " + QFileInfo(pdfDe(xml)).fileName()}));
    ASSERT_EQ(pac.peticiones().size(), 1u);
    EXPECT_EQ(pac.peticiones()[0].problemas, QStringList());
    EXPECT_EQ(lista(), QStringList{"A 16 Timbrada"});
    // Sealed once, as generation seals: the stored string is the SAT's string of the XML.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 16"), "1");
    // The stored string equals the string computed from the XML once surrounding blanks are
    // trimmed.
    EXPECT_EQ(satprueba::cadena(xml).trimmed(),
              uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 16"));
    EXPECT_EQ(uuidDelTimbre(lee(xml)), uuidGuardado("A", 16));
    EXPECT_FALSE(uuidGuardado("A", 16).isEmpty());
    juzga(xml);
    EXPECT_TRUE(QFile::exists(pdfDe(xml)));
    EXPECT_TRUE(vistos.empty());
    copiaMuestra(xml, "pac/DFACTURE");
    copiaMuestra(pdfDe(xml), "pac/DFACTURE");
}

TEST_F(AccionesTest, AReceiptWithoutItsSealThatCannotBeSealedSaysWhyAndStays) {
    seriePropia("A");
    auto r = nominaprueba::reciboMinimo("A", 16);
    nominaprueba::pon(r.nomina, "VERSIONCFDI", "4.0");
    guarda(r);
    // The series' certificate cannot be read: nothing can be sealed.
    ejecuta("UPDATE CLAFIEL SET ARCHIVOCER = 'no-existe.cer' WHERE SERIE = 'A'");
    pruebapac::ServidorPac pac("DFACTURE", esperado(rutaXml(r)),
                               QJsonArray{QJsonObject{{"tipo", "100"}}}, pruebapac::carpetaCa());
    dfacture(pac);
    eligeDocumento("A", 16);
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Yes).answer(Answer::Ok);
    pulsa(ventana, "cmdVisualizarPDF");
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_TRUE(prompt.last().text.startsWith("No se pudo generar el XML del documento: "))
        << prompt.last().text.toStdString();
    EXPECT_TRUE(pac.peticiones().empty());
    EXPECT_TRUE(vistos.empty());
    // No XML is written, nothing is sent, and the receipt stays stored and listed as unstamped.
    EXPECT_FALSE(QFile::exists(rutaXml(r)));
    EXPECT_EQ(uno("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'A' AND FOLIO = 16"), "1");
    EXPECT_EQ(lista(), QStringList{"A 16 Sin Timbrar"});
}

}  // namespace

namespace {

using namespace documentosprueba;
using platform::Answer;
using test::pulsa;

// A server that asks for no log-in needs no user nor password; one that asks for it still does.
TEST_F(AccionesTest, SendDocumentThroughAServerWithoutLogIn) {
    correoprueba::ServidorSmtp servidor(
        correoprueba::ServidorSmtp::Opciones(correoprueba::ServidorSmtp::Modo::Plano));
    const QString base = timbrado("A", 21);
    // User and password are empty in the settings and NULL in VARSIS.
    configuraCorreo("127.0.0.1", servidor.puerto(), false, false, "", "");
    ejecuta("UPDATE VARSIS SET USUARIOCORREO = NULL, PASSWORDCORREO = NULL");
    eligeDocumento("A", 21);
    {
        test::ScriptedPrompt prompt;
        prompt.onModal([](QWidget*) { return 0; });
        prompt.answer(Answer::Ok);
        pulsa(ventana, "cmdEnviarDocto");
        EXPECT_EQ(prompt.last().text, "Mensaje enviado")
            << prompt.messages().join('\n').toStdString();
    }
    const auto recibidos = servidor.recibidos();
    ASSERT_EQ(recibidos.size(), 1u);
    // The server recorded no authentication exchange.
    EXPECT_TRUE(servidor.auth().isEmpty()) << servidor.auth().join('\n').toStdString();
    const auto adjuntos = recibidos[0].leido["adjuntos"].toArray();
    ASSERT_EQ(adjuntos.size(), 2);
    // The second attachment is the stamped XML as it is on disk.
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[1].toObject()["datos"].toString().toLatin1()),
              lee(base + ".xml"));

    // The same settings with the log-in asked for: user and password are required again.
    ejecuta("UPDATE VARSIS SET REQUIEREAUTENTICACION = 1");
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Ok);
    pulsa(ventana, "cmdEnviarDocto");
    EXPECT_EQ(prompt.messages(),
              QStringList{"Primero debe Configurar la Información del Envió de "
                          "Correos: SMTP,Correo,Password,Remitente,Puerto, etc."});
    // The refused send adds nothing to the server's count.
    EXPECT_EQ(servidor.recibidos().size(), 1u);
}

}  // namespace
