// The document search window for cancellation: its load and re-query offer, the search and its
// filters, the worker boxes, and what a double click on each kind of document does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTableView>

#include "CancelacionPrueba.h"
#include "cancellation/forms/ModeloCancelacionV20.h"
#include "cancellation/forms/RegistraCancelacion.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "cancellation/forms/frmCancelacionV20.h"
#include "cancellation/forms/frmConsultaCancelacion.h"
#include "platform/Clock.h"
#include "shell/Ventanas.h"
#include "support/Controles.h"

namespace {

using namespace pruebacancelacion;
using platform::Answer;
using test::control;

// UUIDs for folios 9 and 12; the others use kUuid and kUuidNuevo.
const QString kU9 = QStringLiteral("A1B2C3D4-0000-4000-8000-000000000009");
const QString kU12 = QStringLiteral("A1B2C3D4-0000-4000-8000-000000000012");
// The apostrophe is kept to drive the name filter case that must still find this worker.
const QString kObrien = QStringLiteral("JOSÉ O'BRIEN");
const QString kAna = QStringLiteral("ANA PÉREZ");

// A SAT status answer with the given state and cancellation status. Its fixed EsCancelable text
// ends the message a double click shows.
QJsonObject sat(const QString& estado, const QString& estatus = {}) {
    return {{"CodigoEstatus", "S - Comprobante obtenido satisfactoriamente."},
            {"Estado", estado},
            {"EstatusCancelacion", estatus},
            {"EsCancelable", "Cancelable sin aceptación"}};
}

class VentanaBusqueda : public BaseCancelacion {
protected:
    void SetUp() override {
        BaseCancelacion::SetUp();
        // Fixes the clock at 2024-03-17 noon, so the load's end date reads 17/03/2024; TearDown
        // resets it.
        platform::Clock::set(QDateTime(QDate(2024, 3, 17), QTime(12, 0)));
        // Three workers feed the RFC and name boxes. The RFC list shows them sorted, LUGL first.
        for (const auto& [rfc, nombre] :
             {std::pair{"NUPJ800101AB1", "JOSÉ O'BRIEN"}, std::pair{"PEAA800101AB1", "ANA PÉREZ"},
              std::pair{"LUGL700101AB1", "LUIS GÓMEZ"}})
            inserta("TRABAJADORES", {{"RFC", rfc}, {"NOMBRE", QString::fromUtf8(nombre)}});
    }
    void TearDown() override {
        // f stays null in tests that never open the window, and deleting null does nothing. A
        // request form opened by a double click is deleted too.
        delete f;
        if (auto* m = frmCancelacionMotivoV20::Abierta()) delete m;
        platform::Clock::reset();
        BaseCancelacion::TearDown();
    }

    // A receipt with its electronic data (unless `conDatos` is false).
    void documento(const QString& serie, long long folio, const QString& fecha,
                   const QString& nombre, const QString& rfc, const QString& uuid,
                   bool conDatos = true) {
        // Stamped documents get total 1500. Without electronic data only the receipt is saved
        // (folio 20), and no search ever lists it.
        if (conDatos) {
            timbrado(serie, folio, uuid, "1500");
        } else {
            guarda(nominaprueba::reciboRico(serie, folio));
        }
        // Sets the date, name and RFC the filters act on, over whatever the receipt helpers wrote.
        ejecuta("UPDATE NOMINAS SET FECHA = ?, NOMBRE = ?, RFC = ? WHERE SERIE = ? AND FOLIO = ?",
                {fecha, nombre, rfc, serie, folio});
    }
    // The receipts of the tests: stamped, in process, unstamped, cancelled, pending at a PAC.
    void documentos() {
        documento("NOM", 7, "2024-03-15 10:05:00", kObrien, "NUPJ800101AB1", kUuid);
        documento("NOM", 8, "2024-03-16 23:59:59", kAna, "PEAA800101AB1", kUuidNuevo);
        // Code 211 lists NOM 8 as "En Proceso De Cancelación".
        ejecuta("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211' WHERE FOLIO = 8");
        // A UUID of two blanks lists ABC 3 as Sin Timbrar.
        documento("ABC", 3, "2024-03-10 08:00:00", kAna, "PEAA800101AB1", "  ");
        documento("NOM", 9, "2024-03-17 09:00:00", kAna, "PEAA800101AB1", kU9);
        // A NULL CANCELADA is still listed as Timbrada.
        ejecuta("UPDATE NOMINAS SET CANCELADA = NULL WHERE FOLIO = 9");
        documento("ABC", 12, "2024-03-15 18:00:00", "LUIS GÓMEZ", "LUGL700101AB1", kU12);
        documento("NOM", 20, "2024-03-15 11:00:00", kAna, "PEAA800101AB1", "", false);
        // NOM 10 has no UUID and gets a pending stamp at PRODIGIA, which the double-click refusal
        // names.
        documento("NOM", 10, "2024-03-14 12:00:00", kObrien, "NUPJ800101AB1", "");
        if (!db.columnExists("DATOS_RESPONSE", "TIMBRADOPENDIENTE"))
            ejecuta("ALTER TABLE DATOS_RESPONSE ADD TIMBRADOPENDIENTE int");
        inserta("DATOS_RESPONSE", {{"SERIE", "NOM"},
                                   {"FOLIO", 10},
                                   {"PROVEEDORTIMBRADO", "PRODIGIA"},
                                   {"TIMBRADOPENDIENTE", 1}});
    }
    // Form_Load runs after show and may ask the re-query question, so any answer must be queued
    // before abre.
    void abre() {
        f = new frmCancelacionV20(serviciosVentanas);
        f->show();
        f->Form_Load();
        etapa();
    }
    QComboBox* combo(const char* nombre) { return control<QComboBox>(f, nombre); }
    // Each listed document as "SERIE FOLIO Status".
    QStringList lista() {
        QStringList l;
        const auto& m = f->Modelo();
        for (int i = 0; i < m.rowCount(); ++i)
            l << (m.celda(i, cancellation::ccSerie) + ' ' + m.celda(i, cancellation::ccFolio) +
                  ' ' + m.celda(i, cancellation::ccStatus));
        return l;
    }
    QStringList busca() {
        test::pulsa(f, "cmdbuscar");
        return lista();
    }
    // If the document is absent, a non-fatal failure is recorded and row 0 is returned, so the
    // test goes on.
    int fila(const QString& serie, long long folio) {
        for (int i = 0; i < f->Modelo().rowCount(); ++i)
            if (f->Modelo().celda(i, cancellation::ccSerie) == serie &&
                f->Modelo().celda(i, cancellation::ccFolio) == QString::number(folio))
                return i;
        ADD_FAILURE() << serie.toStdString() << folio << " is not listed";
        return 0;
    }
    // A double click of the mouse on a row.
    void dobleClic(int fila) {
        // Clicks at the centre of the row's name cell. Press, release, double-click and release
        // are sent in the order a real double click delivers them, and the releases carry no held
        // button.
        auto* t = control<QTableView>(f, "GridDocumentos");
        const QPoint p = t->visualRect(t->model()->index(fila, cancellation::ccNombre)).center();
        const QPoint g = t->viewport()->mapToGlobal(p);
        for (auto [tipo, botones] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                     std::pair{QEvent::MouseButtonRelease, Qt::NoButton},
                                     std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton},
                                     std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
            QMouseEvent e(tipo, p, g, Qt::LeftButton, botones, Qt::NoModifier);
            QApplication::sendEvent(t->viewport(), &e);
        }
    }
    // Clears every filter: empty boxes, folio 0 and the date filter off.
    void limpiaFiltros() {
        combo("txtNombreCliente")->setEditText("");
        combo("txtRFC")->setEditText("");
        combo("txtSerie")->setEditText("");
        control<QSpinBox>(f, "TDBFolio")->setValue(0);
        control<QCheckBox>(f, "CHKFECHA")->setChecked(false);
    }

    // Owned by the fixture and deleted in TearDown; a test that deletes it early sets it back to
    // null.
    frmCancelacionV20* f = nullptr;
};

TEST_F(VentanaBusqueda, TheLoadOffersToQueryADocumentInProcessAgain) {
    documentos();
    auto s = servicios({{"guion", QJsonObject{{"Consulta", QJsonArray{sat("Cancelado")}}}}});
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    // The offer shown at load when some document is in process.
    const QString oferta =
        "Si tiene Documentos con un Status \"En Proceso De Cancelación\", Puede mandar a Consultar "
        "Nuevamente su Estatus, ¿Desea Consultar el Status de sus Documentos.?";
    // No: nothing is asked of the SAT.
    prompt->answer(Answer::No);
    abre();
    // Only one prompt: the offer.
    ASSERT_EQ(prompt->shown().size(), 1u);
    EXPECT_EQ(prompt->last().text, oferta);
    EXPECT_EQ(prompt->last().title, "Confirmación");
    EXPECT_EQ(prompt->last().buttons, platform::Buttons::YesNo);
    EXPECT_TRUE(s->peticiones().empty());
    EXPECT_EQ(f->Modelo().rowCount(), 0) << "the load runs no search";
    EXPECT_EQ(f->windowTitle(), "Cancelación de Documentos V20");
    EXPECT_EQ(combo("cmbDocumento")->currentText(), "Nómina");
    // The document type is fixed to Nómina and its table is NOMINAS.
    EXPECT_FALSE(combo("cmbDocumento")->isEnabled());
    EXPECT_EQ(f->TablaDocumento, "NOMINAS");
    EXPECT_EQ(control<QLabel>(f, "lblTitulo")->text(), "NOMINA");
    EXPECT_EQ(control<QDateEdit>(f, "dtpfechafin")->text(), "17/03/2024");
    // Deleted and nulled, so the next abre starts a fresh window and TearDown's delete does
    // nothing.
    delete f;
    f = nullptr;

    // Yes: that one document is queried, without showing the answer.
    prompt->clear();
    // Yes: NOM 8, the only document with code 211, is queried once. Its Cancelado answer sets code
    // 201 and CANCELADA 1, and no message follows the offer.
    prompt->answer(Answer::Yes);
    abre();
    EXPECT_EQ(prompt->messages(), QStringList{oferta});
    ASSERT_EQ(s->peticiones().size(), 1u);
    EXPECT_EQ(codigo("NOM", 8), "201");
    EXPECT_EQ(cancelada("NOM", 8), "1");
    delete f;
    f = nullptr;

    // None in process: nothing asked.
    prompt->clear();
    // No document is in process any more, so there is no offer and the request count stays at 1.
    abre();
    EXPECT_TRUE(prompt->shown().empty());
    EXPECT_EQ(s->peticiones().size(), 1u);
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
}

TEST_F(VentanaBusqueda, TheSearchFiltersAsTheBoxesSay) {
    documentos();
    prompt->answer(Answer::No);
    abre();
    // The lists come from the employees; the series from the branches.
    EXPECT_EQ(combo("txtRFC")->count(), 3);
    EXPECT_EQ(combo("txtRFC")->itemText(0), "LUGL700101AB1");
    EXPECT_EQ(combo("txtNombreCliente")->itemText(1), kObrien);
    QStringList series;
    for (int i = 0; i < combo("txtSerie")->count(); ++i) series << combo("txtSerie")->itemText(i);
    EXPECT_EQ(series, (QStringList{"X", "NOM"}));

    // With no filter, rows sort by series, then by folio as a number: 3 before 12, and 9 before
    // 10.
    const QStringList todos{"ABC 3 Sin Timbrar", "ABC 12 Timbrada",
                            "NOM 7 Timbrada",    "NOM 8 En Proceso De Cancelación",
                            "NOM 9 Timbrada",    "NOM 10 Sin Timbrar"};
    // With a filter the order is by folio alone (3, 8, 9 across series). A name must match whole:
    // "PÉREZ" finds nothing. The end date includes its last second, as 23:59:59 on the 16th shows.
    const struct {
        const char* caso;
        QString nombre, rfc, serie;
        int folio;
        bool fechas;
        QDate desde, hasta;
        QStringList esperados;
    } casos[] = {
        {"no filter: by series and folio", "", "", "", 0, false, {}, {}, todos},
        {"a name: by folio",
         kAna,
         "",
         "",
         0,
         false,
         {},
         {},
         {"ABC 3 Sin Timbrar", "NOM 8 En Proceso De Cancelación", "NOM 9 Timbrada"}},
        {"a name with an apostrophe",
         kObrien,
         "",
         "",
         0,
         false,
         {},
         {},
         {"NOM 7 Timbrada", "NOM 10 Sin Timbrar"}},
        {"a part of a name", "PÉREZ", "", "", 0, false, {}, {}, {}},
        {"an RFC", "", "LUGL700101AB1", "", 0, false, {}, {}, {"ABC 12 Timbrada"}},
        {"a series", "", "", "ABC", 0, false, {}, {}, {"ABC 3 Sin Timbrar", "ABC 12 Timbrada"}},
        {"a folio", "", "", "", 8, false, {}, {}, {"NOM 8 En Proceso De Cancelación"}},
        {"two days, the last one whole",
         "",
         "",
         "",
         0,
         true,
         QDate(2024, 3, 15),
         QDate(2024, 3, 16),
         {"NOM 7 Timbrada", "NOM 8 En Proceso De Cancelación", "ABC 12 Timbrada"}},
        {"one day",
         "",
         "",
         "",
         0,
         true,
         QDate(2024, 3, 16),
         QDate(2024, 3, 16),
         {"NOM 8 En Proceso De Cancelación"}},
        {"a series and a day",
         "",
         "",
         "NOM",
         0,
         true,
         QDate(2024, 3, 15),
         QDate(2024, 3, 15),
         {"NOM 7 Timbrada"}},
    };
    for (const auto& c : casos) {
        // Each case starts from cleared filters and sets only what it uses.
        limpiaFiltros();
        if (!c.nombre.isEmpty()) combo("txtNombreCliente")->setEditText(c.nombre);
        if (!c.rfc.isEmpty()) combo("txtRFC")->setEditText(c.rfc);
        combo("txtSerie")->setEditText(c.serie);
        control<QSpinBox>(f, "TDBFolio")->setValue(c.folio);
        control<QCheckBox>(f, "CHKFECHA")->setChecked(c.fechas);
        if (c.fechas) {
            control<QDateEdit>(f, "dtpfecha")->setDate(c.desde);
            control<QDateEdit>(f, "dtpfechafin")->setDate(c.hasta);
        }
        const QStringList l = busca();
        etapa();
        // An empty result shows one blank row and changes the title; otherwise the title stays
        // NOMINA.
        if (c.esperados.isEmpty()) {
            EXPECT_EQ(l, QStringList{"  "}) << c.caso << ": one empty row";
            EXPECT_EQ(control<QLabel>(f, "lblTitulo")->text(),
                      "No se encontró Información del Documento de Nómina")
                << c.caso;
        } else {
            EXPECT_EQ(l, c.esperados) << c.caso;
            EXPECT_EQ(control<QLabel>(f, "lblTitulo")->text(), "NOMINA") << c.caso;
        }
    }
    // No search in the loop showed a prompt.
    EXPECT_TRUE(prompt->shown().size() == 1u) << "only the load's offer";

    // The cells of one row, the hidden ones too.
    limpiaFiltros();
    busca();
    const int r = fila("NOM", 7);
    QStringList celdas;
    // All ten cells of NOM 7: action, series, folio, date as dd/MM/yyyy, name, status, branch,
    // total, UUID and RFC. Every column from ccSucursal on is hidden.
    for (int c = 0; c < cancellation::kColumnasCancelacion; ++c) celdas << f->Modelo().celda(r, c);
    EXPECT_EQ(celdas, (QStringList{"Cancelar", "NOM", "7", "15/03/2024", kObrien, "Timbrada",
                                   nominaprueba::kSucursal, "1500", kUuid, "NUPJ800101AB1"}));
    auto* grid = control<QTableView>(f, "GridDocumentos");
    for (int c = 0; c < cancellation::kColumnasCancelacion; ++c)
        EXPECT_EQ(grid->isColumnHidden(c), c >= cancellation::ccSucursal) << c;

    // Reversed dates are refused before any query; the grid stays.
    control<QCheckBox>(f, "CHKFECHA")->setChecked(true);
    control<QDateEdit>(f, "dtpfecha")->setDate(QDate(2024, 3, 16));
    control<QDateEdit>(f, "dtpfechafin")->setDate(QDate(2024, 3, 15));
    prompt->clear();
    prompt->answer(Answer::Ok);
    EXPECT_EQ(busca(), todos);
    EXPECT_EQ(prompt->messages(),
              QStringList{"La Fecha Inicial no puede ser mayor que la Fecha Final."});
    EXPECT_EQ(prompt->last().icon, platform::Icon::Warning);
}

TEST_F(VentanaBusqueda, TheWorkerBoxesLookUpTheEmployees) {
    // A customer of the same RFC is not whom the boxes name.
    inserta("CLIENTES", {{"RFC", "PEAA800101AB1"}, {"CONTRIBUYENTE", "OTRA PERSONA"}});
    abre();
    auto* rfc = combo("txtRFC");
    rfc->lineEdit()->setFocus();
    // Typed in lower case and confirmed with Enter, the RFC shows in capitals and fills the
    // worker's name.
    test::teclea(rfc->lineEdit(), "peaa800101ab1");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(rfc->lineEdit(), &enter);
    EXPECT_EQ(rfc->currentText(), "PEAA800101AB1");
    EXPECT_EQ(combo("txtNombreCliente")->currentText(), kAna) << "read from TRABAJADORES";
    // Emptying one box empties both.
    rfc->setEditText("");
    EXPECT_TRUE(combo("txtNombreCliente")->currentText().isEmpty());
    // A name chosen from its list fills the RFC.
    combo("txtNombreCliente")->setCurrentIndex(1);
    f->LlenarCampos_txtNombreCliente();
    EXPECT_EQ(rfc->currentText(), "NUPJ800101AB1");
}

TEST_F(VentanaBusqueda, ADoubleClickActsAsTheDocumentsStatusSays) {
    documentos();
    auto s =
        servicios({{"guion", QJsonObject{{"Consulta", QJsonArray{sat("Vigente", "En proceso")}}}}});
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    prompt->answer(Answer::No);
    abre();
    const QString enProceso =
        "El Documento se encuentra en Proceso de Cancelación. ¿Desea Consultar el Nuevo Status en "
        "el SAT del Documento con Serie NOM y Folio 8 de Nómina ?";
    // The internal-cancellation offer for a document without UUID: %1 is the series, %2 the folio.
    const auto sinFolio = [](const char* serie, int folio) {
        return QStringLiteral(
                   "El Documento no cuenta con un Folio Fiscal. ¿Desea realizar una Cancelación "
                   "Interna al "
                   "Documento con Serie %1 y Folio %2 de Nómina ?")
            .arg(QLatin1String(serie))
            .arg(folio);
    };
    const auto seguro = [](const char* serie, int folio) {
        return QStringLiteral(
                   "¿Esta Seguro de Cancelar el Documento con Serie %1 y Folio %2 de Nómina ?")
            .arg(QLatin1String(serie))
            .arg(folio);
    };
    // The cases run in order on the same data and the same server, so consultasSat counts requests
    // from the start. "no UUID, Yes" cancels ABC 3, and the next case then gets the
    // already-cancelled message.
    const struct {
        const char* caso;
        const char* serie;
        int folio;
        std::vector<Answer> respuestas;
        QStringList mensajes;
        int consultasSat;       // SAT requests so far
        const char* cancelada;  // CANCELADA afterwards
        bool forma;             // the request form opened
    } casos[] = {
        {"in process, Yes: the SAT is asked and shown",
         "NOM",
         8,
         {Answer::Yes, Answer::Ok},
         {enProceso, "Comprobante: " + kUuidNuevo +
                         "\r\nEstado: Vigente.\r\nEstado de cancelación: En "
                         "proceso.\r\nInformacion del comprobante: "
                         "Cancelable sin aceptación."},
         1,
         "0",
         false},
        {"in process, No: the general confirmation, No",
         "NOM",
         8,
         {Answer::No, Answer::No},
         {enProceso, seguro("NOM", 8)},
         1,
         "0",
         false},
        {"pending at a PAC: refused",
         "NOM",
         10,
         {Answer::Yes, Answer::Ok},
         {sinFolio("NOM", 10), "<refusal>"},
         1,
         "0",
         false},
        {"no UUID, No: it stops there",
         "ABC",
         3,
         {Answer::No},
         {sinFolio("ABC", 3)},
         1,
         "0",
         false},
        {"no UUID, Yes: cancelled in the database",
         "ABC",
         3,
         {Answer::Yes},
         {sinFolio("ABC", 3)},
         1,
         "1",
         false},
        {"cancelled",
         "ABC",
         3,
         {Answer::Ok},
         {"El Documento ya ha sido Cancelado."},
         1,
         "1",
         false},
        {"stamped, No", "NOM", 7, {Answer::No}, {seguro("NOM", 7)}, 1, "0", false},
        // A NULL CANCELADA is a live receipt, as the browser lists it: it may be cancelled.
        {"NULL CANCELADA, Yes: handed to the request form",
         "NOM",
         9,
         {Answer::Yes},
         {seguro("NOM", 9)},
         1,
         "<null>",
         true},
        {"stamped, Yes: handed to the request form",
         "NOM",
         7,
         {Answer::Yes},
         {seguro("NOM", 7)},
         1,
         "0",
         true},
    };
    for (const auto& c : casos) {
        // Names the case in any failure inside this iteration.
        SCOPED_TRACE(c.caso);
        // Searches again so the grid shows the statuses earlier cases left, such as ABC 3
        // cancelled.
        busca();
        prompt->clear();
        // Answers are queued before the click that shows their prompts.
        for (Answer a : c.respuestas) prompt->answer(a);
        dobleClic(fila(c.serie, c.folio));
        etapa();
        QStringList mensajes = prompt->messages();
        // The PAC refusal is only checked to name PRODIGIA. It is then replaced by the
        // placeholder, so the whole list can be compared.
        if (c.mensajes.size() == 2 && c.mensajes[1] == "<refusal>" && mensajes.size() == 2) {
            EXPECT_TRUE(mensajes[1].contains("PRODIGIA")) << mensajes[1].toStdString();
            mensajes[1] = "<refusal>";
        }
        EXPECT_EQ(mensajes, c.mensajes);
        EXPECT_EQ(static_cast<int>(s->peticiones().size()), c.consultasSat);
        // COALESCE turns a NULL into '<null>', so NOM 9 can be checked to stay NULL after being
        // handed to the form.
        EXPECT_EQ(uno("SELECT COALESCE(CAST(CANCELADA AS TEXT), '<null>') FROM NOMINAS WHERE SERIE "
                      "= ? AND FOLIO = ?",
                      {c.serie, c.folio}),
                  c.cancelada);
        EXPECT_EQ(frmCancelacionMotivoV20::Abierta() != nullptr, c.forma);
    }
    // The last search lists ABC 3 as Cancelada.
    EXPECT_TRUE(lista().contains("ABC 3 Cancelada")) << "the grid was refreshed";
    // The open form holds NOM 7 from the last case, and its values match that row's cells, hidden
    // ones included.
    auto* forma = frmCancelacionMotivoV20::Abierta();
    ASSERT_NE(forma, nullptr);
    EXPECT_EQ(forma->SucursalCan, nominaprueba::kSucursal);
    EXPECT_EQ(forma->SerieCan, "NOM");
    EXPECT_EQ(forma->FolioCan, 7);
    EXPECT_EQ(forma->TotalFacCan, 1500.0);
    EXPECT_EQ(forma->UUIDCan, kUuid);
    EXPECT_EQ(forma->TipoDocumentoCan, "NOMINAS");
    EXPECT_EQ(forma->RFCReceptorCan, "NUPJ800101AB1");
    EXPECT_EQ(control<QLineEdit>(forma, "txtUUID")->text(), kUuid);
    etapa();

    // An empty result: a double click on its one empty row does nothing.
    combo("txtRFC")->setEditText("XAXX010101000");
    EXPECT_EQ(busca(), QStringList{"  "});
    prompt->clear();
    dobleClic(0);
    EXPECT_TRUE(prompt->shown().empty());
}

TEST_F(VentanaBusqueda, BothWindowsOpenByNameOnly) {
    // Called before and after, so this test starts with nothing registered and leaves nothing
    // registered.
    shell::Ventanas::olvidaTodas();
    // Registers the cancellation windows so Ventanas::abre can open them by their names.
    cancellation::forms::RegistraCancelacion(sinServicios());
    ASSERT_TRUE(shell::Ventanas::abre("frmCancelacionV20"));
    // Assigned to f so TearDown deletes the search window.
    f = frmCancelacionV20::Abierta();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    ASSERT_TRUE(shell::Ventanas::abre("frmConsultaCancelacion"));
    // A QPointer turns null once the window is deleted.
    QPointer<frmConsultaCancelacion> servicios = frmConsultaCancelacion::Abierta();
    ASSERT_NE(servicios, nullptr);
    EXPECT_TRUE(servicios->isVisible());
    test::pulsa(servicios, "cmdCerrar");
    // Objects passed to deleteLater are destroyed only when DeferredDelete events are delivered;
    // sending them here lets the next check see the close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(servicios.isNull()) << "closing unloads it";
    shell::Ventanas::olvidaTodas();
}

}  // namespace
