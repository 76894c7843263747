// The stored-documents browser: search, statuses, lists, rights, the mail address and the worker
// boxes, and the cancellation paths.
#include <QCheckBox>
#include <QCompleter>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "DocumentosPrueba.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "documents/BusquedaDocumentos.h"
#include "documents/RefrescaDocumentos.h"
#include "platform/TlsTrust.h"
#include "stamping/AjustesPac.h"
#include "stamping/ServidorPac.h"

namespace {

using namespace documentosprueba;
using platform::Answer;
using test::control;
using test::pulsa;

// Adds to the shared document fixture the helpers these tests repeat: a local SAT status service,
// a reader of a document's cancellation state, a two-branch company and a setter for the four
// filter boxes.
class NavegadorTest : public BaseDocumentos {
protected:
    // The SAT's status service at the local cancellation services, answering `estado` to every
    // query, trusted through the tests' CA.
    std::unique_ptr<pruebapac::ServidorPac> servicioSat(const QString& estado) {
        // The single reply scripted for each status query: `estado` is the only value that changes
        // per test, and the empty EstatusCancelacion is what the load test reads as nothing in
        // process.
        const QJsonObject respuesta{
            {"CodigoEstatus", "S - Comprobante obtenido satisfactoriamente."},
            {"Estado", estado},
            {"EstatusCancelacion", ""},
            {"EsCancelable", "Cancelable sin aceptación"}};
        // The server is built from a script keyed by step name, here one "Consulta" answer, and
        // takes the CA folder so that its certificate chains to the tests' CA.
        auto s = std::make_unique<pruebapac::ServidorPac>(
            QStringLiteral("CANCELACION"),
            QJsonObject{{"guion", QJsonObject{{"Consulta", QJsonArray{respuesta}}}}},
            QJsonArray{QJsonObject{{"tipo", "cancelacion"}}}, pruebapac::carpetaCa());
        // The client side must also trust that CA, or the TLS handshake with the local server
        // would fail before any request is recorded.
        platform::tls::setExtraCaFile(pruebapac::carpetaCa() + QStringLiteral("/ca.pem"));
        // Points the SAT query address setting at this server's WSDL path, so the code under test
        // asks the local service instead of the real one.
        platform::Settings::setValue(stamping::kSeccionAjustes,
                                     QStringLiteral("SatConsultaDireccion"),
                                     s->direccion("/ConsultaCFDIService.svc?wsdl"));
        // The caller owns the server and keeps it for the rest of the test, so requests can still
        // be counted after the window has queried it.
        return s;
    }
    // The stored cancellation code and CANCELADA of a document.
    QString codigoYCancelada(const QString& serie, long long folio) {
        // Joins the code, with NULL read as empty through COALESCE, and CANCELADA with one space:
        // " 0" is a live document whose code was cleared, and "201 1" is one the SAT confirmed as
        // cancelled.
        return uno("SELECT COALESCE(CODIGOCANCELACION, '') FROM DATOSELECTRONICA WHERE SERIE = ? "
                   "AND FOLIO = ?",
                   {serie, folio}) +
               ' ' +
               uno("SELECT CANCELADA FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?", {serie, folio});
    }
    // Two branches; names with an apostrophe and a blank one; documents in two series.
    void compania() {
        // A and B belong to the MATRIZ branch, which the window opens on; N belongs to NORTE and
        // must never show in MATRIZ lists.
        seriePropia("A");
        seriePropia("B");
        seriePropia("N", "NORTE");
        // Documents are inserted out of folio and date order, so the expected lists prove the
        // window sorts them rather than keeping insertion order.
        documento("B", 2, "MATRIZ", "Ana O'Neil", "OEAA800101AB1", "2024-03-10 08:00:00", 0,
                  "U-B2");
        documento("A", 3, "MATRIZ", "José Ñúñez", "NUPJ800101AB1", "2024-03-12 23:30:00", 0,
                  "U-A3");
        documento("A", 1, "MATRIZ", "Ana O'Neil", "OEAA800101AB1", "2024-03-11 00:00:00", 0,
                  "U-A1");
        // B4 has a blank name and no UUID: it is the only match for a box of blanks and is listed
        // "Sin Timbrar".
        documento("B", 4, "MATRIZ", "", "XAXX010101000", "2024-03-13 09:00:00");
        documento("N", 1, "NORTE", "Ana O'Neil", "OEAA800101AB1", "2024-03-12 10:00:00", 0, "U-N1");
        // A receipt saved without electronic data (stopped before its seal was stored) is listed
        // as unstamped.
        inserta("NOMINAS", {{"SERIE", "A"},
                            {"FOLIO", 9},
                            {"SUCURSAL", "MATRIZ"},
                            {"NOMBRE", "Sin Datos"},
                            {"CANCELADA", 0}});
    }

    // Blank values clear a filter. The folio box is a plain line edit while the other three are
    // editable combo boxes.
    void filtra(const QString& nombre, const QString& rfc, const QString& serie,
                const QString& folio) {
        control<QComboBox>(ventana, "txtNombreCliente")->setEditText(nombre);
        control<QComboBox>(ventana, "txtRFC")->setEditText(rfc);
        control<QComboBox>(ventana, "TXTSERIE")->setEditText(serie);
        control<QLineEdit>(ventana, "TDBFolio")->setText(folio);
    }
};

// Each case sets every filter, so no value carries over from the case before it.
TEST_F(NavegadorTest, SearchFiltersAndOrder) {
    compania();
    abre();
    struct Caso {
        const char* nombre;
        QString nombreCaja, rfc, serie, folio;
        QStringList esperado;
    };
    // Each expected line is "SERIE FOLIO STATUS" in list order. N1 never appears because the
    // window lists the MATRIZ branch.
    const std::vector<Caso> casos = {
        {"no filter: series then folio",
         "",
         "",
         "",
         "",
         {"A 1 Timbrada", "A 3 Timbrada", "A 9 Sin Timbrar", "B 2 Timbrada", "B 4 Sin Timbrar"}},
        {"a series: by folio", "", "", "B", "", {"B 2 Timbrada", "B 4 Sin Timbrar"}},
        {"a name with an apostrophe, folios interleaved",
         "Ana O'Neil",
         "",
         "",
         "",
         {"A 1 Timbrada", "B 2 Timbrada"}},
        {"an RFC, trimmed", "", " OEAA800101AB1 ", "", "", {"A 1 Timbrada", "B 2 Timbrada"}},
        {"folio 0 is no filter",
         "",
         "",
         "A",
         "0",
         {"A 1 Timbrada", "A 3 Timbrada", "A 9 Sin Timbrar"}},
        {"the receipt without electronic data by its folio", "", "", "A", "9", {"A 9 Sin Timbrar"}},
        {"a folio", "", "", "", "3", {"A 3 Timbrada"}},
        {"name and folio", "Ana O'Neil", "", "", "2", {"B 2 Timbrada"}},
        {"a box of blanks filters on the empty value", "   ", "", "", "", {"B 4 Sin Timbrar"}},
        {"the other branch's worker is not found here", "", "", "N", "", {""}},
    };
    // Cases share one open window, so each search runs on the lists left by the previous search.
    for (const Caso& c : casos) {
        // Labels any failure with the case's name.
        SCOPED_TRACE(c.nombre);
        filtra(c.nombreCaja, c.rfc, c.serie, c.folio);
        EXPECT_EQ(busca(), c.esperado);
        // A search that finds nothing gives one empty line, which matches the single placeholder
        // row the model keeps with the not-found title.
        if (c.esperado == QStringList{""}) {
            EXPECT_EQ(texto("lblTitulo"), "No se encontró Información del Documento de Nominas");
            EXPECT_EQ(ventana->Modelo().filas().size(), 1u);
        } else {
            EXPECT_EQ(texto("lblTitulo"), "NOMINAS");
        }
    }
    // The other branch lists its own.
    filtra("", "", "", "");
    // Index 1 is the branch whose list holds N 1. The click handler is called directly after the
    // index changes so that the window reloads for it.
    auto* sucursal = control<QComboBox>(ventana, "cmbSucursal");
    sucursal->setCurrentIndex(1);
    ventana->cmbSucursal_Click();
    EXPECT_EQ(busca(), QStringList{"N 1 Timbrada"});
    // Columns as the list shows them: dates dd/mm/yyyy, NULL reference folio and total as 0.
    const auto& m = ventana->Modelo();
    // N1 was stored at 2024-03-12 10:00:00, and both the cell text and the model's display data
    // give only the day as dd/mm/yyyy.
    EXPECT_EQ(m.celda(0, documents::colFecha), "12/03/2024");
    EXPECT_EQ(m.data(m.index(0, documents::colFecha)).toString(), "12/03/2024");
    EXPECT_EQ(m.celda(0, documents::colFolioReferencia), "0");
    // 100.5 is the total the documento helper stores when none is given.
    EXPECT_EQ(m.celda(0, documents::colTotal), "100.5");
    EXPECT_EQ(m.celda(0, documents::colUUID), "U-N1");
    EXPECT_EQ(m.celda(0, documents::colRFCReceptor), "OEAA800101AB1");
    auto* rejilla = control<QTableView>(ventana, "GridDocumentos");
    // Columns 0 to 7 are visible and every column from 8 on is hidden.
    for (int c = 0; c < documents::kColumnasDocumento; ++c)
        EXPECT_EQ(rejilla->isColumnHidden(c), c >= 8) << c;
}

TEST_F(NavegadorTest, DatesCoverTheWholeLastDayAndStartAfterEndAsksNothing) {
    compania();
    abre();
    // Ticking the date box makes the two date edits part of the search.
    control<QCheckBox>(ventana, "CHKFECHA")->setChecked(true);
    auto* desde = control<QDateEdit>(ventana, "dtpfecha");
    auto* hasta = control<QDateEdit>(ventana, "dtpfechafin");
    EXPECT_EQ(desde->date(), QDate(2024, 3, 17));  // today, from the clock
    // A one-day range on the 12th: A3 at 23:30 is found, so the end bound covers the whole last
    // day. N1 on the same day belongs to the other branch.
    desde->setDate(QDate(2024, 3, 12));
    hasta->setDate(QDate(2024, 3, 12));
    EXPECT_EQ(busca(), QStringList{"A 3 Timbrada"});  // 23:30 of the last day included
    // Moving the start to the 11th adds A1, stored exactly at 00:00:00, so the start bound
    // includes midnight.
    desde->setDate(QDate(2024, 3, 11));
    EXPECT_EQ(busca(), (QStringList{"A 1 Timbrada", "A 3 Timbrada"}));  // midnight of the first day

    // The start is now the 13th, after the end on the 12th.
    desde->setDate(QDate(2024, 3, 13));
    int consultas = 0;
    // Counts only the list query, recognised by its "DATOSELECTRONICA AS D" alias, to prove the
    // window refuses the range before it asks the database.
    shell::session().cnBaseDatos.setStatementObserver([&](const QString& sql, const auto&) {
        if (sql.contains("DATOSELECTRONICA AS D")) ++consultas;
    });
    // The Ok answer acknowledges the range message.
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Ok);
    EXPECT_EQ(busca(), (QStringList{"A 1 Timbrada", "A 3 Timbrada"}));  // the list stays
    // The observer is cleared before any later statement could be counted.
    shell::session().cnBaseDatos.setStatementObserver({});
    EXPECT_EQ(prompt.last().text, "La Fecha Inicial no puede ser mayor que la Fecha Final.");
    EXPECT_EQ(prompt.last().title, "VELSARIO");
    EXPECT_EQ(consultas, 0);
    // The search button is enabled again after the refusal.
    EXPECT_TRUE(control<QPushButton>(ventana, "cmdbuscar")->isEnabled());
}

TEST_F(NavegadorTest, StatusWordsAndTheStampedCount) {
    seriePropia("S");
    struct Caso {
        QVariant cancelada, uuid, codigo;
        const char* status;
    };
    // Cases run from folio 1 in order. A code of 211 or 214 means in process only on a live
    // document with a UUID, 201 does not, a blank or NULL UUID means unstamped, and CANCELADA 1
    // wins over everything else.
    const std::vector<Caso> casos = {
        {0, "U1", QVariant(), "Timbrada"},
        {0, "U2", "201", "Timbrada"},
        {0, "U3", "211", "En Proceso De Cancelación"},
        {0, "U4", "214", "En Proceso De Cancelación"},
        {0, QVariant(), "211", "Sin Timbrar"},
        {0, "", QVariant(), "Sin Timbrar"},
        {0, "   ", QVariant(), "Sin Timbrar"},
        {1, "U8", "211", "Cancelada"},
        {1, QVariant(), QVariant(), "Cancelada"},
        // A NULL CANCELADA is a live document.
        {QVariant(), "U10", QVariant(), "Timbrada"},
        {QVariant(), QVariant(), QVariant(), "Sin Timbrar"},
    };
    // Folio i + 1 gets case i, so S1 to S11 are listed in the same order as the expectations.
    QStringList esperado;
    for (size_t i = 0; i < casos.size(); ++i) {
        documento("S", static_cast<long long>(i + 1), "MATRIZ", "W", "XAXX010101000", "2024-03-01",
                  casos[i].cancelada, casos[i].uuid, casos[i].codigo);
        esperado << QStringLiteral("S %1 %2").arg(i + 1).arg(QString::fromUtf8(casos[i].status));
    }
    // N1 is never listed here, but its UUID still counts in the stamped total.
    documento("N", 1, "NORTE", "W", "XAXX010101000", "2024-03-01", 0, "UN");
    test::ScriptedPrompt prompt;
    // S3 and S4 are in process, so loading the window asks once about querying them again.
    prompt.answer(Answer::No);  // the re-query of the documents in process is declined
    abre();
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.last().title, "Confirmación");
    // The stamped total is six UUIDs of this series (S1 to S4, S8 and S10) plus N1, giving 7.
    // Blank, whitespace and NULL UUIDs do not count, while the cancelled S8 does.
    EXPECT_EQ(busca(), esperado);
    // Every non-blank UUID of every branch.
    EXPECT_EQ(texto("lblTotalDocumentos"), "TOTAL DE DOCUMENTOS TIMBRADOS: 7");
    // A document stamped while the browser is open (a re-stamp from it) counts at the next list.
    ejecuta("UPDATE DATOSELECTRONICA SET UUID = 'U6' WHERE SERIE = 'S' AND FOLIO = 6");
    // S6 had an empty UUID and now has U6, so the next search counts 7 + 1 = 8.
    busca();
    EXPECT_EQ(texto("lblTotalDocumentos"), "TOTAL DE DOCUMENTOS TIMBRADOS: 8");
    EXPECT_TRUE(control<QPushButton>(ventana, "cmdStatusXML")->isEnabled());
    // Searching does not repeat the load's offer.
    EXPECT_EQ(prompt.shown().size(), 1u);
}

TEST_F(NavegadorTest, TheLoadOffersTheRequeryOnce) {
    compania();
    // C1 with code 214 and C2 with 211 are both in process, so the load makes its offer.
    documento("C", 1, "MATRIZ", "W", "XAXX010101000", "2024-03-01", 0, "UC1", "214");
    documento("C", 2, "MATRIZ", "W", "XAXX010101000", "2024-03-01", 0, "UC2", "211");
    seriePropia("C");
    // The SAT says "Vigente" with nothing in process: the first one's code is cleared (MASIVO
    // shows no answer), the other stays in process.
    const auto sat = servicioSat(QStringLiteral("Vigente"));
    {
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::Yes);
        // Yes runs the status query while the window loads.
        abre();
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.last().title, "Confirmación");
        EXPECT_EQ(
            prompt.last().text,
            "Tiene Documentos con Estatus \"En Proceso De Cancelación\", Puede mandar a Consultar "
            "Nuevamente su Estatus, ¿Desea Consultar el Estatus de sus Documentos.?");
        // One request is recorded for the two documents in process, and it raised no problems.
        ASSERT_EQ(sat->peticiones().size(), 1u);
        EXPECT_TRUE(sat->peticiones()[0].problemas.isEmpty());
        // C1's 214 is cleared while it stays live. C2 keeps 211 and so stays in process.
        EXPECT_EQ(codigoYCancelada("C", 1), " 0");
        EXPECT_EQ(codigoYCancelada("C", 2), "211 0");
        EXPECT_TRUE(control<QPushButton>(ventana, "cmdStatusXML")->isEnabled());
    }
    // Closing and reopening the window triggers a new load. Answering No must not reach the
    // server, so the count stays at one.
    delete ventana;
    ventana = nullptr;
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::No);
    abre();
    EXPECT_EQ(sat->peticiones().size(), 1u);
}

// A request sent without an answer leaves its document listed "Timbrada": the offer says what it
// is. The window opens before the offer's query, so that a failing query still leaves it open.
TEST_F(NavegadorTest, TheOfferTellsAnUnansweredRequestAndTheWindowOpensWhateverItsQuerySays) {
    compania();
    // C1 is stamped with an empty code, so its status alone would not put it in process.
    documento("C", 1, "MATRIZ", "W", "XAXX010101000", "2024-03-01", 0, "UC1", "");
    // This mark alone is what makes the load offer a query for C1.
    ejecuta(
        "UPDATE DATOSELECTRONICA SET CANCELACIONSINRESPUESTA = 1 WHERE SERIE = 'C' AND FOLIO = 1");
    // Nothing listens at the SAT's address: the query fails.
    platform::Settings::setValue(
        stamping::kSeccionAjustes, QStringLiteral("SatConsultaDireccion"),
        QStringLiteral("https://127.0.0.1:1/ConsultaCFDIService.svc?wsdl"));
    // Yes accepts the offer and Ok dismisses the failure message that follows.
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Yes);
    prompt.answer(Answer::Ok);
    // As the toolbar opens it.
    ventana = frmDocumentos::Muestra(servicios);
    // Events are processed so that anything posted while the window opened has run before the
    // prompts are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_EQ(prompt.shown()[0].title, "Confirmación");
    EXPECT_EQ(prompt.shown()[0].text,
              "La solicitud de cancelación del documento C1 se envió sin recibir respuesta del "
              "PAC: pudo haber llegado "
              "al SAT. Mientras el SAT no diga su estatus, el documento se lista como "
              "\"Timbrada\".\n¿Desea "
              "Consultar su Estatus en el SAT?");
    // Only the second prompt's mention of the SAT is checked, because its wording comes from the
    // failed connection.
    EXPECT_TRUE(prompt.shown()[1].text.contains("SAT")) << prompt.shown()[1].text.toStdString();
    EXPECT_TRUE(ventana->isVisible());
    // The failed query changed nothing.
    EXPECT_EQ(
        uno("SELECT CANCELACIONSINRESPUESTA FROM DATOSELECTRONICA WHERE SERIE = 'C' AND FOLIO = 1"),
        "1");
    // C1 is still listed "Timbrada" and not in process.
    filtra("", "", "C", "");
    EXPECT_EQ(busca(), QStringList{"C 1 Timbrada"});
}

TEST_F(NavegadorTest, ListsOfTheBranch) {
    compania();
    // A series of three blanks registered as a payroll series for MATRIZ.
    registraSerie("   ", "MATRIZ");
    ejecuta("UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'Nominas' WHERE SERIE = '   '");
    // F is registered for the same branch but as invoicing, so the payroll series list leaves it
    // out.
    registraSerie("F", "MATRIZ");  // an invoicing series
    ejecuta("UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'Facturas' WHERE SERIE = 'F'");
    abre();
    auto* series = control<QComboBox>(ventana, "TXTSERIE");
    QStringList s;
    for (int i = 0; i < series->count(); ++i) s << series->itemText(i);
    // The blank series is listed as a single space after A and B.
    EXPECT_EQ(s, (QStringList{"A", "B", " "}));
    auto* rfc = control<QComboBox>(ventana, "txtRFC");
    QStringList r;
    for (int i = 0; i < rfc->count(); ++i) r << rfc->itemText(i);
    // The RFCs are distinct and sorted. OEAA800101AB1 is stored in both branches but appears once.
    EXPECT_EQ(r, (QStringList{"NUPJ800101AB1", "OEAA800101AB1", "XAXX010101000"}));  // every branch
    auto* nombres = control<QComboBox>(ventana, "txtNombreCliente");
    EXPECT_EQ(nombres->count(), 4);  // "", "Ana O'Neil", "José Ñúñez", "Sin Datos"
    EXPECT_EQ(nombres->itemText(1), "Ana O'Neil");
    // Another branch brings its own series.
    control<QComboBox>(ventana, "cmbSucursal")->setCurrentIndex(1);
    ventana->cmbSucursal_Click();
    EXPECT_EQ(series->count(), 1);
    EXPECT_EQ(series->itemText(0), "N");
}

TEST_F(NavegadorTest, RightsMatrixAndSilentEnds) {
    compania();
    abre();
    struct Boton {
        const char* nombre;
        const char* derecho;
        const char* refusal;
    };
    // For each button: its own right and the refusal text shown when either that right or p_todo
    // is off.
    const Boton botones[] = {
        {"cmdVisualizarPDF", "p_visualizarpdf_documentos",
         "PRUEBAS no tiene permisos para visualizar PDF'S"},
        {"cmdDuplicadoXML", "p_duplicadoxml_documentos",
         "PRUEBAS no tiene permisos para Duplicar XML"},
        {"cmdEnviarDocto", "p_enviar_documentos",
         "PRUEBAS no tiene permisos para Enviar Documentos"},
        {"cmdStatusXML", "p_statussat_documentos",
         "PRUEBAS no tiene permisos para Consultar el Status de Documentos en el SAT"},
        {"cmdCancelarXML", "p_cancelar_documentos",
         "PRUEBAS no tiene permisos para Cacenlar Documentos"},
    };
    auto& permisos = shell::session().PermisosUsuario;
    // 5 buttons × 2 values of p_todo × 2 values of the own right gives 20 presses, and only the
    // press with both rights on is silent.
    for (const Boton& b : botones)
        for (int todo : {0, 1})
            for (int propio : {0, 1}) {
                SCOPED_TRACE(std::string(b.nombre) + " todo " + std::to_string(todo) + " own " +
                             std::to_string(propio));
                permisos.set("p_todo", todo);
                permisos.set(b.derecho, propio);
                test::ScriptedPrompt prompt;
                // Only refusals show a prompt, so only they are given an answer.
                if (!(todo && propio)) prompt.answer(Answer::Ok);
                // Before any search the grid is empty: a granted button ends silently.
                pulsa(ventana, b.nombre);
                if (todo && propio) {
                    EXPECT_TRUE(prompt.shown().empty());
                } else {
                    ASSERT_EQ(prompt.shown().size(), 1u);
                    EXPECT_EQ(prompt.last().text, b.refusal);
                    EXPECT_EQ(prompt.last().title, "TOLVEXCFDi");
                    EXPECT_EQ(prompt.last().icon, platform::Icon::Information);
                }
                // The own right is put back to 1, so when the loops end every button's right is on
                // for the checks below.
                permisos.set(b.derecho, 1);
            }
    // A list without a selected row: every action ends silently too.
    permisos.set("p_todo", 1);
    // The grid now has rows, but none is selected.
    busca();
    configuraCorreo("127.0.0.1", 25, false, false, "u", "p");
    test::ScriptedPrompt prompt;
    // With rights granted, mail configured and no row selected, the five buttons end without any
    // prompt.
    for (const Boton& b : botones) pulsa(ventana, b.nombre);
    EXPECT_TRUE(prompt.shown().empty());
    // The search itself needs p_todo and its own right.
    permisos.set("p_VISUALIZAR_documentos", 0);
    prompt.answer(Answer::Ok);
    busca();
    EXPECT_EQ(prompt.last().text, "PRUEBAS no tiene permisos para Consultar Documentos");
}

TEST_F(NavegadorTest, MailAddressOfAStoredDocument) {
    compania();
    abre();
    auto* serie = control<QLineEdit>(ventana, "txtSerieCorreo");
    auto* folio = control<QLineEdit>(ventana, "txtFolioCorreo");
    auto* correo = control<QPlainTextEdit>(ventana, "txtCorreo");
    struct Caso {
        const char* nombre;
        QString serie, folio, correo;
        QString mensaje, titulo;
        bool limpia;
        QString guardado;  // CORREO of A 1 afterwards
    };
    // 495 letters plus the 5 characters of "@x.mx" give exactly 500, the longest address accepted.
    // The case that adds one "x" makes 501 and is refused.
    const QString largo = QString(495, 'a') + "@x.mx";
    // Cases are checked in order against A 1. Failures leave the stored address as it was, and
    // each success overwrites it.
    const std::vector<Caso> casos = {
        {"series blank", "  ", "1", "x@y.mx", "El campo SerieCorreo es requerido", "VELSARIO",
         false, ""},
        {"folio blank", "A", " ", "x@y.mx", "El campo FolioCorreo es requerido", "VELSARIO", false,
         ""},
        {"folio not a number", "A", "1a", "x@y.mx", "El Folio debe ser un número entero.",
         "Verificando Documento Electronico", false, ""},
        {"another branch's series", "N", "1", "x@y.mx",
         "No hay Documentos Generados con la Serie y Folio especificado",
         "Buscando Datos de Nomina", false, ""},
        {"no such folio", "A", "77", "x@y.mx", "El Numero de Folio ó Serie No Existe",
         "Verificando Documento Electronico", false, ""},
        {"longer than the column", "A", "1", largo + "x",
         "El Correo Electronico no puede tener más de 500 caracteres.",
         "Verificando Documento Electronico", false, ""},
        {"stored with an apostrophe", "A", "1", " o'neil@escuela.mx ",
         "Se Actualizaron los Datos de Correo del Documento ", " Actualizando Datos de Correo",
         true, "o'neil@escuela.mx"},
        {"500 characters fit", "A", "1", largo,
         "Se Actualizaron los Datos de Correo del Documento ", " Actualizando Datos de Correo",
         true, largo},
        {"an empty address clears it", "A", "1", "",
         "Se Actualizaron los Datos de Correo del Documento ", " Actualizando Datos de Correo",
         true, ""},
    };
    // The list is loaded first so that its refresh after the update can be checked.
    busca();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        serie->setText(c.serie);
        folio->setText(c.folio);
        correo->setPlainText(c.correo);
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::Ok);
        pulsa(ventana, "cmdActCorreo");
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.last().text, c.mensaje);
        EXPECT_EQ(prompt.last().title, c.titulo);
        // Only a successful update clears the series box. A refused one keeps what was typed.
        EXPECT_EQ(serie->text().isEmpty(), c.limpia);
        // The apostrophe case is stored trimmed, and the empty case stores an empty value, read
        // back through COALESCE.
        EXPECT_EQ(uno("SELECT COALESCE(CORREO, '') FROM NOMINAS WHERE SERIE = 'A' AND FOLIO = 1"),
                  c.guardado);
    }
    // The list was refreshed after the update: the row shows the cleared address.
    EXPECT_EQ(ventana->Modelo().celda(0, documents::colCorreo), "");
    // Typed letters of the series become capitals.
    serie->clear();
    test::teclea(serie, "ab");
    EXPECT_EQ(serie->text(), "AB");
}

TEST_F(NavegadorTest, NameAndRfcBoxes) {
    compania();
    // B5 and B6 share a second RFC for the same person and were stamped one hour apart. B6 spells
    // the name "O'Neill", which gives Ana O'Neil two RFCs.
    documento("B", 5, "MATRIZ", "Ana O'Neil", "OEAA800101XY2", "2024-03-14 08:00:00", 0, "U-B5");
    documento("B", 6, "MATRIZ", "Ana O'Neill", "OEAA800101XY2", "2024-03-14 09:00:00", 0, "U-B6");
    abre();
    auto* rfc = control<QComboBox>(ventana, "txtRFC");
    auto* nombre = control<QComboBox>(ventana, "txtNombreCliente");
    QLineEdit* caja = rfc->lineEdit();
    // The box needs focus for the typed keys and the completion popup.
    caja->setFocus();
    // Typing completes from the list and selects the untyped tail; ñ is an RFC letter.
    test::teclea(caja, "oe");
    EXPECT_EQ(caja->text(), "OEAA800101AB1");
    EXPECT_EQ(caja->selectedText(), "AA800101AB1");
    // The offscreen platform does not show popups, so visibility is checked only elsewhere.
    EXPECT_TRUE(rfc->completer()->popup()->isVisible() ||
                QApplication::platformName() == "offscreen");
    // Backspace removes the selection and the box does not complete again.
    QKeyEvent borra(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    // Backspace removes only the selected tail and keeps the two typed letters.
    QApplication::sendEvent(caja, &borra);
    EXPECT_EQ(caja->text(), "OE");
    // Enter looks the RFC up: the last receipt's name wins.
    caja->setText("OEAA800101XY2");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter looks up the RFC. B6 at 09:00 is later than B5 at 08:00, so its name "Ana O'Neill" is
    // filled in.
    QApplication::sendEvent(caja, &enter);
    EXPECT_EQ(nombre->currentText(), "Ana O'Neill");
    // A blank RFC empties the name too.
    caja->setText("  ");
    EXPECT_EQ(caja->text(), "");
    EXPECT_EQ(nombre->currentText(), "");
    caja->clear();
    test::teclea(caja, "ñ");
    EXPECT_EQ(caja->text(), "Ñ");
    // A name stored with two RFCs fills in the last one found.
    nombre->setEditText("Ana O'Neil");
    QApplication::sendEvent(nombre->lineEdit(), &enter);
    EXPECT_EQ(rfc->currentText(), "OEAA800101XY2");
    // Backspace in the name box also stops the RFC box's next completion.
    QApplication::sendEvent(nombre->lineEdit(), &borra);
    // Right after the name box's backspace, one edit of the RFC box is not completed. The next
    // edit completes to AB1 again.
    rfc->setEditText("OEAA8");
    EXPECT_EQ(caja->text(), "OEAA8");
    rfc->setEditText("OEAA80");
    EXPECT_EQ(caja->text(), "OEAA800101AB1");
    // Enter in an empty box looks nothing up.
    nombre->setEditText("");
    // Enter on an empty name leaves the RFC box as it was.
    QApplication::sendEvent(nombre->lineEdit(), &enter);
    EXPECT_EQ(rfc->currentText(), "OEAA800101AB1");
}

TEST_F(NavegadorTest, CancellationPaths) {
    compania();
    // C1 is in process with code 211, and C2 is already cancelled.
    documento("C", 1, "MATRIZ", "W", "XAXX010101000", "2024-03-01", 0, "UC1", "211");
    documento("C", 2, "MATRIZ", "W", "XAXX010101000", "2024-03-01", 1, "UC2");
    seriePropia("C");
    {
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::No);  // the re-query offered by the load
        abre();
    }
    // Clearing the series box lists every MATRIZ series, so B, C and A rows can all be selected.
    control<QComboBox>(ventana, "TXTSERIE")->setEditText("");
    busca();

    // Without a stamp: the internal cancellation turns the row "Cancelada".
    selecciona("B", 4);
    {
        test::ScriptedPrompt prompt;
        // Yes confirms the internal cancellation.
        prompt.answer(Answer::Yes);
        pulsa(ventana, "cmdCancelarXML");
        EXPECT_EQ(prompt.last().text,
                  "El Documento no cuenta con un Folio Fiscal. ¿Desea realizar una Cancelación "
                  "Interna al Documento con Serie B y Folio 4 de Nominas ?");
        EXPECT_EQ(prompt.last().title, "Confirmación");
    }
    EXPECT_TRUE(lista().contains("B 4 Cancelada"));
    EXPECT_EQ(uno("SELECT CANCELADA FROM NOMINAS WHERE SERIE = 'B' AND FOLIO = 4"), "1");

    // Already cancelled.
    selecciona("C", 2);
    {
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::Ok);
        pulsa(ventana, "cmdCancelarXML");
        EXPECT_EQ(prompt.messages(), QStringList{"El Documento ya ha sido Cancelado."});
    }

    // In process: Yes queries the SAT, shows its answer and refreshes; the window gets its seven
    // values.
    const auto sat = servicioSat(QStringLiteral("Cancelado"));
    selecciona("C", 1);
    {
        test::ScriptedPrompt prompt;
        // Yes asks for the new status, and Ok dismisses the SAT's answer.
        prompt.answer(Answer::Yes).answer(Answer::Ok);
        pulsa(ventana, "cmdCancelarXML");
        ASSERT_EQ(prompt.shown().size(), 2u);
        EXPECT_EQ(prompt.shown()[0].text,
                  "El Documento se encuentra en Proceso de Cancelación. ¿Desea Consultar el Nuevo "
                  "Status en el SAT del Documento con Serie C y Folio 1 de Nominas ?");
        // The answer joins UUID, state and cancellability with CRLF line breaks.
        EXPECT_EQ(prompt.last().text,
                  "Comprobante: UC1\r\nEstado: Cancelado.\r\nInformacion del comprobante: "
                  "Cancelable sin aceptación.");
    }
    EXPECT_EQ(sat->peticiones().size(), 1u);
    // One wait message was shown during the query.
    EXPECT_EQ(esperas, QStringList{" Consultando el estatus en el SAT, espere un momento... "});
    // The SAT's "Cancelado" stores code 201 and marks the document cancelled, and the refreshed
    // list shows it.
    EXPECT_EQ(codigoYCancelada("C", 1), "201 1");
    EXPECT_TRUE(lista().contains("C 1 Cancelada"));

    // A stamped one: confirmed, the window opens with the row's values.
    selecciona("A", 3);
    {
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::Yes);
        pulsa(ventana, "cmdCancelarXML");
        EXPECT_EQ(prompt.last().text,
                  "¿Esta Seguro de Cancelar el Documento con Serie A y Folio 3 de Nominas ?");
    }
    // Abierta returns the open reason window. The QPointer becomes null if that window is
    // destroyed elsewhere.
    QPointer<frmCancelacionMotivoV20> motivo = frmCancelacionMotivoV20::Abierta();
    ASSERT_NE(motivo, nullptr);
    EXPECT_TRUE(motivo->isVisible());
    // Every value comes from the selected row: branch, series, folio, the helper's 100.5 total,
    // UUID, document type and the receiver's RFC.
    EXPECT_EQ(motivo->SucursalCan, "MATRIZ");
    EXPECT_EQ(motivo->SerieCan, "A");
    EXPECT_EQ(motivo->FolioCan, 3);
    EXPECT_DOUBLE_EQ(motivo->TotalFacCan, 100.5);
    EXPECT_EQ(motivo->UUIDCan, "U-A3");
    EXPECT_EQ(motivo->TipoDocumentoCan, "NOMINAS");
    EXPECT_EQ(motivo->RFCReceptorCan, "NUPJ800101AB1");
    // The reason window is closed before the refresh checks.
    delete motivo;

    // The cancellation window's refresh reaches the open browser, and nothing once it is gone.
    ejecuta("UPDATE NOMINAS SET CANCELADA = 1 WHERE SERIE = 'A' AND FOLIO = 3");
    // With a browser open, the refresh reloads its list and returns true.
    EXPECT_TRUE(documents::RefrescaDocumentos());
    EXPECT_TRUE(lista().contains("A 3 Cancelada"));
    delete ventana;
    ventana = nullptr;
    // With no browser left, the refresh does nothing and returns false.
    EXPECT_FALSE(documents::RefrescaDocumentos());
}

}  // namespace

namespace {

TEST_F(NavegadorTest, ADatabaseErrorIsShownAndTheWindowStaysUsable) {
    compania();
    abre();
    busca();
    // Renaming the table makes the list query fail while the window is open.
    ejecuta("ALTER TABLE DATOSELECTRONICA RENAME TO DATOSELECTRONICA_FUERA");
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Ok);
    // The list shown before the failing search, to compare with the list after it.
    const QStringList antes = lista();
    busca();
    EXPECT_TRUE(prompt.last().text.contains("DATOSELECTRONICA", Qt::CaseInsensitive))
        << prompt.last().text.toStdString();
    EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
    // The failed search keeps the previous rows and re-enables the search button.
    EXPECT_EQ(lista(), antes);
    EXPECT_TRUE(control<QPushButton>(ventana, "cmdbuscar")->isEnabled());
    // Once the table's name is restored, searching works again and lists the five MATRIZ rows.
    ejecuta("ALTER TABLE DATOSELECTRONICA_FUERA RENAME TO DATOSELECTRONICA");
    EXPECT_EQ(busca().size(), 5);
}

}  // namespace

namespace {

using Cancelacion = documents::ResultadoCancelacionInterna::Estado;

// Calls the internal cancellation directly on the session's connection, against a schema that has
// the pending-stamp column.
class CancelacionInternaTest : public NavegadorTest {
protected:
    // The column is added only if the schema lacks it, so SetUp works on databases with or without
    // it.
    void SetUp() override {
        NavegadorTest::SetUp();
        if (!db.columnExists("DATOS_RESPONSE", "TIMBRADOPENDIENTE"))
            ejecuta("ALTER TABLE DATOS_RESPONSE ADD TIMBRADOPENDIENTE int");
        seriePropia("A");
    }
    // The PAC's response row: `pendiente` 1 while the PAC may hold the document's stamp.
    void respuesta(long long folio, const QString& pac, int pendiente) {
        inserta("DATOS_RESPONSE", {{"SERIE", "A"},
                                   {"FOLIO", folio},
                                   {"PROVEEDORTIMBRADO", pac},
                                   {"TIMBRADOPENDIENTE", pendiente}});
    }
    QString cancelada(long long folio) {
        return uno(
            "SELECT COALESCE(CAST(CANCELADA AS TEXT), 'NULL') FROM NOMINAS WHERE SERIE = 'A' AND "
            "FOLIO = ?",
            {folio});
    }
    static platform::db::Connection& cn() { return shell::session().cnBaseDatos; }
};

TEST_F(CancelacionInternaTest, RefusesAStampedDocumentAndOnePendingAtAPac) {
    // A1 is a plain unstamped document. A2 is pending at DFACTURE, A3 is stamped, A4 has an
    // answered ATEB response, A5 has no electronic data, and A6 is pending with no PAC name.
    documento("A", 1, "MATRIZ", "W", "XAXX010101000", "2024-03-01");
    documento("A", 2, "MATRIZ", "W", "XAXX010101000", "2024-03-01");
    respuesta(2, "DFACTURE", 1);
    documento("A", 3, "MATRIZ", "W", "XAXX010101000", "2024-03-01", 0, "U-A3");
    documento("A", 4, "MATRIZ", "W", "XAXX010101000", "2024-03-01");
    respuesta(4, "ATEB", 0);
    inserta("NOMINAS", {{"SERIE", "A"}, {"FOLIO", 5}, {"SUCURSAL", "MATRIZ"}, {"CANCELADA", 0}});
    documento("A", 6, "MATRIZ", "W", "XAXX010101000", "2024-03-01");
    respuesta(6, "", 1);
    struct Caso {
        long long folio;
        Cancelacion estado;
        const char* mensaje;
        const char* cancelada;
    };
    // Each case gives the result state, the message and CANCELADA afterwards. Only Cancelado has
    // an empty message and changes the row.
    const Caso casos[] = {
        {1, Cancelacion::Cancelado, "", "1"},
        {2, Cancelacion::Pendiente,
         "El documento A2 está pendiente de timbrar en DFACTURE; no se puede cancelar internamente "
         "hasta "
         "conocer su timbrado.",
         "0"},
        {3, Cancelacion::Timbrado,
         "El documento A3 está timbrado (UUID U-A3); no se puede cancelar internamente.", "0"},
        {4, Cancelacion::Cancelado, "", "1"},  // the PAC answered: no longer pending
        {5, Cancelacion::Cancelado, "", "1"},  // saved without electronic data: no PAC received it
        {6, Cancelacion::Pendiente,
         "El documento A6 está pendiente de timbrar en un PAC; no se puede cancelar internamente "
         "hasta "
         "conocer su timbrado.",
         "0"},
        {7, Cancelacion::NoExiste, "No existe el documento A7.", "<none>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.folio);
        // Called with the connection, the table, the series and the folio.
        const auto r = documents::CancelacionInterna(cn(), "NOMINAS", "A", c.folio);
        EXPECT_EQ(r.estado, c.estado);
        // ok() is true only for the Cancelado state.
        EXPECT_EQ(r.ok(), c.estado == Cancelacion::Cancelado);
        EXPECT_EQ(r.mensaje, QString::fromUtf8(c.mensaje));
        EXPECT_EQ(cancelada(c.folio), c.cancelada);
    }
}

TEST_F(CancelacionInternaTest, AMarkOrStampCommittedAfterTheCheckStillHolds) {
    struct Caso {
        const char* nombre;
        const char* cambio;  // run by another connection just before the UPDATE
        Cancelacion estado;
        const char* mensaje;
    };
    const Caso casos[] = {
        {"pending mark",
         "UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = 'ATEB', TIMBRADOPENDIENTE = 1 "
         "WHERE SERIE = 'A' AND FOLIO = ?",
         Cancelacion::Pendiente,
         "El documento A%1 está pendiente de timbrar en ATEB; no se puede cancelar internamente "
         "hasta conocer "
         "su timbrado."},
        {"stamp", "UPDATE DATOSELECTRONICA SET UUID = 'U-NUEVO' WHERE SERIE = 'A' AND FOLIO = ?",
         Cancelacion::Timbrado,
         "El documento A%1 está timbrado (UUID U-NUEVO); no se puede cancelar internamente."},
    };
    // Each case uses a new folio, so a change from one case cannot affect the next.
    long long folio = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ++folio;
        documento("A", folio, "MATRIZ", "W", "XAXX010101000", "2024-03-01");
        // The document starts unstamped and not pending, so the first check lets the cancellation
        // go on to its UPDATE.
        respuesta(folio, "", 0);
        int cambios = 0;
        // The change runs on the fixture's other connection at the moment the UPDATE on NOMINAS is
        // issued, after the checks have passed.
        cn().setStatementObserver([&](const QString& sql, const auto&) {
            if (!sql.startsWith("UPDATE NOMINAS")) return;
            ++cambios;
            ASSERT_TRUE(db.exec(QString::fromUtf8(c.cambio), {folio}))
                << db.lastError().toStdString();
        });
        const auto r = documents::CancelacionInterna(cn(), "NOMINAS", "A", folio);
        cn().setStatementObserver({});
        // Exactly one UPDATE was attempted, so the change really happened between the check and
        // the write.
        EXPECT_EQ(cambios, 1);
        EXPECT_EQ(r.estado, c.estado);
        EXPECT_EQ(r.mensaje, QString::fromUtf8(c.mensaje).arg(folio));
        // The UPDATE does not mark the document, and the result names the late mark or stamp.
        EXPECT_EQ(cancelada(folio), "0");
    }
}

TEST_F(CancelacionInternaTest, AnOldDatabaseWithoutThePendingMarkStillCancels) {
    // The pending column is dropped to match a database that never had it.
    ASSERT_TRUE(db.dropColumn("DATOS_RESPONSE", "TIMBRADOPENDIENTE"))
        << db.lastError().toStdString();
    documento("A", 1, "MATRIZ", "W", "XAXX010101000", "2024-03-01");
    // Without the column, a DFACTURE response row is not read as pending.
    inserta("DATOS_RESPONSE", {{"SERIE", "A"}, {"FOLIO", 1}, {"PROVEEDORTIMBRADO", "DFACTURE"}});
    documento("A", 2, "MATRIZ", "W", "XAXX010101000", "2024-03-01", 0, "U-A2");
    EXPECT_EQ(documents::CancelacionInterna(cn(), "NOMINAS", "A", 1).estado,
              Cancelacion::Cancelado);
    EXPECT_EQ(cancelada(1), "1");
    // A UUID is still refused without the column.
    EXPECT_EQ(documents::CancelacionInterna(cn(), "NOMINAS", "A", 2).estado, Cancelacion::Timbrado);
    EXPECT_EQ(cancelada(2), "0");
}

TEST_F(CancelacionInternaTest, TheBrowserSaysWhyAPendingDocumentIsNotCancelled) {
    documento("A", 12, "MATRIZ", "W", "XAXX010101000", "2024-03-01");
    // A12 is unstamped but pending at DFACTURE.
    respuesta(12, "DFACTURE", 1);
    abre();
    busca();
    selecciona("A", 12);
    test::ScriptedPrompt prompt;
    // Yes confirms the internal cancellation, and Ok dismisses the refusal.
    prompt.answer(Answer::Yes).answer(Answer::Ok);
    pulsa(ventana, "cmdCancelarXML");
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_EQ(prompt.last().text,
              "El documento A12 está pendiente de timbrar en DFACTURE; no se puede cancelar "
              "internamente hasta conocer su timbrado.");
    // The refusal uses the function's own message, shown as a warning.
    EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
    // The row stays unstamped and is not cancelled.
    EXPECT_EQ(lista(), QStringList{"A 12 Sin Timbrar"});
    EXPECT_EQ(cancelada(12), "0");
}

}  // namespace
