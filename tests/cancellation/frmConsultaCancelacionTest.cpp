// The cancellation services window driven as an operator would: its load, the pending requests
// fetched, ticked and accepted, the answers filtered, the related documents, and its checks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

#include "CancelacionPrueba.h"
#include "cancellation/forms/ModeloConsulta.h"
#include "cancellation/forms/frmConsultaCancelacion.h"
#include "platform/Clock.h"
#include "support/Controles.h"

namespace {

using namespace pruebacancelacion;
using platform::Answer;
using test::control;

const QString kU1 = QStringLiteral("11111111-2222-4333-8444-555555555501");
const QString kU2 = QStringLiteral("11111111-2222-4333-8444-555555555502");
const QString kU3 = QStringLiteral("11111111-2222-4333-8444-555555555503");

class VentanaServicios : public BaseCancelacion {
protected:
    // Pinning the clock makes every timestamp the window writes into its grids, and the default
    // dates of its pickers, come out as 17/03/2024 12:00:05.
    void SetUp() override {
        BaseCancelacion::SetUp();
        platform::Clock::set(QDateTime(QDate(2024, 3, 17), QTime(12, 0, 5)));
    }
    // The window is deleted before the clock is reset and the base is torn down, so it goes before
    // the services it was built on; deleting a null f, when a test never opened one, does nothing.
    void TearDown() override {
        delete f;
        platform::Clock::reset();
        BaseCancelacion::TearDown();
    }
    // The window is shown before Form_Load runs, so isVisible checks on its controls report the
    // loaded state; etapa follows it, as it follows each step the tests take through the window.
    void abre() {
        f = new frmConsultaCancelacion(serviciosVentanas);
        f->show();
        f->Form_Load();
        etapa();
    }
    QComboBox* combo(const char* nombre) { return control<QComboBox>(f, nombre); }
    QTableView* rejilla(const char* nombre) { return control<QTableView>(f, nombre); }
    // Picks a consultation kind by its item text, which runs the combo's change handling, then
    // lets it settle with etapa.
    void tipo(const QString& texto) {
        combo("CmbCon")->setCurrentText(texto);
        etapa();
    }
    void consulta() { test::pulsa(f, "CmdConsultar"); }
    // A row of a grid as "cell|cell|...".
    static QStringList filas(const ModeloConsulta& m) {
        QStringList l;
        // Only the first cargadas() rows are read, not rowCount(), which stays 1 when a grid has
        // nothing loaded.
        for (int i = 0; i < m.cargadas(); ++i) {
            QStringList celdas;
            for (int c = 0; c < m.columnCount(); ++c) celdas << m.celda(i, c);
            l << celdas.join('|');
        }
        return l;
    }
    // A click of the mouse on a cell of the pending grid.
    void clic(int fila, int columna) {
        // Press then release at the centre of the cell's visual rectangle in viewport coordinates,
        // the global position mapped from the viewport, as a real click would arrive.
        QTableView* t = rejilla("MSFPeticiones");
        const QPoint p = t->visualRect(t->model()->index(fila, columna)).center();
        QMouseEvent baja(QEvent::MouseButtonPress, p, t->viewport()->mapToGlobal(p), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t->viewport(), &baja);
        // The release reports NoButton held, because the left button has just gone up.
        QMouseEvent sube(QEvent::MouseButtonRelease, p, t->viewport()->mapToGlobal(p),
                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(t->viewport(), &sube);
    }
    // The space bar on a cell of the pending grid.
    void espacio(int fila, int columna) {
        QTableView* t = rejilla("MSFPeticiones");
        // The cell is made current first so the key events sent to the table act on it.
        t->setCurrentIndex(t->model()->index(fila, columna));
        QKeyEvent baja(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(t, &baja);
        QKeyEvent sube(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(t, &sube);
    }
    // Tick state of each loaded pending row in order, e.g. {true, false, true} when rows 0 and 2
    // are ticked.
    std::vector<bool> marcas() {
        std::vector<bool> m;
        for (int i = 0; i < f->Peticiones().cargadas(); ++i)
            m.push_back(f->Peticiones().marcada(i));
        return m;
    }
    // Services scripted with the expected dfacture record for kUuid with code 1500 and a guion
    // that maps each operation to its answers in order, one per request; configuraDfacture then
    // points the window's services at them.
    std::unique_ptr<pruebapac::ServidorPac> servicio(const QJsonObject& guion) {
        QJsonObject esperado = esperadoDfacture(kUuid, "1500");
        auto s = servicios({{"dfacture", esperado}, {"guion", guion}});
        configuraDfacture(*s);
        return s;
    }

    // Deleted in TearDown; a test that deletes it early opens a new window through abre, which
    // reassigns it.
    frmConsultaCancelacion* f = nullptr;
};

TEST_F(VentanaServicios, TheLoadEmptiesThePendingRequestsAndSetsTheControls) {
    // One pending request and one stored answer are seeded so the load can be seen to clear
    // PPENDIENTES only.
    inserta("PPENDIENTES", {{"UUID", kU1}, {"RESPUESTA", ""}, {"STATUS", "Pendientes"}});
    inserta("ARECHAZO", {{"UUID", kU2}, {"RESPUESTA", "1000"}, {"STATUS", "Aceptación"}});
    abre();
    EXPECT_EQ(f->windowTitle(), "Servicios De Cancelación");
    EXPECT_EQ(uno("SELECT COUNT(*) FROM PPENDIENTES"), "0");
    EXPECT_EQ(uno("SELECT COUNT(*) FROM ARECHAZO"), "1") << "the answers stay";
    // No kind is chosen at load, so the kind-dependent controls stay disabled.
    EXPECT_EQ(combo("CmbCon")->currentIndex(), -1);
    EXPECT_EQ(combo("CmbRfc")->currentText(), "EKU9003173C9");
    EXPECT_FALSE(combo("CmbRfc")->isVisible());
    EXPECT_FALSE(combo("cmbStatus")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(f, "TxtUuid")->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(f, "CHKFECHA")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(f, "cmdAceptar")->isEnabled());
    // The start date defaults to the pinned clock's day and is shown as dd/MM/yyyy.
    EXPECT_EQ(control<QDateEdit>(f, "dtpfecha")->date(), QDate(2024, 3, 17));
    EXPECT_EQ(control<QDateEdit>(f, "dtpfecha")->text(), "17/03/2024");
    EXPECT_EQ(f->partidaPeticiones, 0);
    // Nothing loaded, yet the grid keeps one blank row for display.
    EXPECT_EQ(f->Peticiones().rowCount(), 1) << "one empty row";
    EXPECT_EQ(f->Peticiones().headerData(1, Qt::Horizontal).toString(), "Folio Fiscal");
    EXPECT_EQ(f->Relacionados().headerData(2, Qt::Horizontal).toString(), "Tipo Relacion");

    // Each kind sets the medium, the controls and the tab.
    const struct {
        const char* tipo;
        const char* medio;
        bool accion, status, uuid, fechas;
        int pestana;
    } tipos[] = {{"Aceptación O Rechazo", "Sistema", false, true, true, true, 1},
                 {"Consulta Relacionados", "SAT", false, false, true, false, 2},
                 {"Peticiones Pendientes", "SAT", true, false, false, false, 0}};
    // A UUID is typed before switching kinds so the pending kind, applied last, can be seen to
    // empty it.
    control<QLineEdit>(f, "TxtUuid")->setText(kU1);
    // Per kind: answers use medium Sistema with status, UUID and dates on and tab 1; related
    // documents use SAT with only the UUID and tab 2; pending requests use SAT with only the
    // action group and tab 0.
    for (const auto& t : tipos) {
        tipo(QString::fromUtf8(t.tipo));
        EXPECT_EQ(combo("CmbConPor")->currentText(), t.medio) << t.tipo;
        EXPECT_EQ(control<QGroupBox>(f, "Frame1")->isEnabled(), t.accion) << t.tipo;
        EXPECT_EQ(control<QRadioButton>(f, "Opt1")->isEnabled(), t.accion) << t.tipo;
        EXPECT_EQ(combo("cmbStatus")->isEnabled(), t.status) << t.tipo;
        EXPECT_EQ(control<QLineEdit>(f, "TxtUuid")->isEnabled(), t.uuid) << t.tipo;
        EXPECT_EQ(control<QCheckBox>(f, "CHKFECHA")->isEnabled(), t.fechas) << t.tipo;
        EXPECT_EQ(control<QDateEdit>(f, "dtpfechafin")->isEnabled(), t.fechas) << t.tipo;
        EXPECT_EQ(control<QTabWidget>(f, "SSTDOCUMENTO")->currentIndex(), t.pestana) << t.tipo;
    }
    EXPECT_TRUE(control<QLineEdit>(f, "TxtUuid")->text().isEmpty())
        << "the pending kind empties the UUID";

    // Opening the window again deletes the requests fetched before.
    delete f;
    // Inserted while no window is open, so only the next load can remove it.
    inserta("PPENDIENTES", {{"UUID", kU3}, {"RESPUESTA", ""}, {"STATUS", "Pendientes"}});
    abre();
    EXPECT_EQ(uno("SELECT COUNT(*) FROM PPENDIENTES"), "0");
}

TEST_F(VentanaServicios, TheFiveChecksStopBeforeAnythingIsSent) {
    // An empty guion: any request reaching the services would be recorded and fail the last check.
    auto s = servicio({});
    abre();
    // The cases run in order on one window and each builds on what the previous left; e.g. "no
    // request loaded" ticks Opt2 on the pending kind while no row is loaded.
    const struct {
        const char* caso;
        std::function<void()> prepara;
        const char* boton;
        const char* mensaje;
    } casos[] = {
        {"no kind", [] {}, "CmdConsultar", "Seleccione el Tipo de Consulta a Realizar."},
        {"no medium",
         [&] {
             tipo("Peticiones Pendientes");
             combo("CmbConPor")->setCurrentIndex(-1);
         },
         "CmdConsultar", "Debe especificar el medio a Consultar"},
        {"no UUID for the related documents",
         [&] {
             tipo("Consulta Relacionados");
             control<QLineEdit>(f, "TxtUuid")->setText("   ");
         },
         "CmdConsultar", "Debe ingresar un Folio Fiscal."},
        {"no action", [&] { tipo("Peticiones Pendientes"); }, "cmdAceptar",
         "Debe elegir una accion a realizar Aceptacion o Rechazo."},
        {"no request loaded",
         [&] {
             tipo("Peticiones Pendientes");
             control<QRadioButton>(f, "Opt2")->setChecked(true);
         },
         "cmdAceptar", "Debe seleccionar un registro."},
    };
    for (const auto& c : casos) {
        c.prepara();
        // History cleared and one Ok queued, so each case sees exactly the one box it raises.
        prompt->clear();
        prompt->answer(Answer::Ok);
        test::pulsa(f, c.boton);
        ASSERT_EQ(prompt->shown().size(), 1u) << c.caso;
        const auto& caja = prompt->shown().front();
        EXPECT_EQ(caja.text, QString::fromUtf8(c.mensaje)) << c.caso;
        // Each check raises a plain box: no icon, Ok only, and an empty title.
        EXPECT_EQ(caja.icon, platform::Icon::None) << c.caso;
        EXPECT_EQ(caja.buttons, platform::Buttons::Ok) << c.caso;
        EXPECT_TRUE(caja.title.isEmpty()) << c.caso << ": the application's title";
    }
    // Every check stopped before the PAC was asked.
    EXPECT_TRUE(s->peticiones().empty());
}

TEST_F(VentanaServicios, PendingRequestsAreListedTickedAndAccepted) {
    // The pending query returns three UUIDs; the two acceptance answers, one per ticked UUID, come
    // back with item codes 1000 and 1003.
    auto s = servicio(
        {{"ConsultarPendientesCFDI",
          QJsonArray{QJsonObject{{"codigo", "1100"}, {"uuids", QJsonArray{kU1, kU2, kU3}}}}},
         {"AceptacionRechazoCFDI",
          QJsonArray{
              QJsonObject{{"codigo", "1000"},
                          {"items", QJsonArray{QJsonObject{{"codigo", "1000"}, {"uuid", kU1}}}}},
              QJsonObject{
                  {"codigo", "1000"},
                  {"items", QJsonArray{QJsonObject{{"codigo", "1003"}, {"uuid", kU3}}}}}}}});
    abre();
    tipo("Peticiones Pendientes");
    // A medium picked by hand is replaced: the PAC is asked all the same.
    combo("CmbConPor")->setCurrentText("Sistema");
    consulta();
    // The medium is put back to SAT by the query.
    EXPECT_EQ(combo("CmbConPor")->currentText(), "SAT");
    // Only the pending query has been sent so far.
    ASSERT_EQ(s->peticiones().size(), 1u);
    EXPECT_EQ(f->partidaPeticiones, 3);
    // Each row is a blank tick column, the UUID, the clock's timestamp and status Pendientes.
    EXPECT_EQ(filas(f->Peticiones()), (QStringList{"|" + kU1 + "|17/03/2024 12:00:05|Pendientes",
                                                   "|" + kU2 + "|17/03/2024 12:00:05|Pendientes",
                                                   "|" + kU3 + "|17/03/2024 12:00:05|Pendientes"}));
    etapa();

    // Only a click on a box, or the space bar on it, ticks it; once.
    clic(0, 1);
    // Clicks on columns other than the tick column tick nothing.
    clic(1, 3);
    EXPECT_EQ(marcas(), (std::vector<bool>{false, false, false}));
    // A click on row 0's box and a space on row 2's box tick them; a space on row 1 column 2 does
    // nothing.
    clic(0, 0);
    espacio(2, 0);
    espacio(1, 2);
    EXPECT_EQ(marcas(), (std::vector<bool>{true, false, true}));
    // A space ticks row 1 and the click then unticks it: each press-release pair toggles once, so
    // two actions cancel out.
    espacio(1, 0);
    clic(1, 0);
    EXPECT_EQ(marcas(), (std::vector<bool>{true, false, true}));
    // A tick is exposed as Qt::Checked under CheckStateRole.
    EXPECT_EQ(f->Peticiones().data(f->Peticiones().index(0, 0), Qt::CheckStateRole).toInt(),
              Qt::Checked);
    etapa();

    control<QRadioButton>(f, "Opt1")->setChecked(true);
    test::pulsa(f, "cmdAceptar");
    // With an action chosen and rows ticked, no box stops the accept.
    EXPECT_TRUE(prompt->shown().empty());
    const auto peticiones = s->peticiones();
    // Three requests: the pending query, then one acceptance per ticked row in row order, kU1 then
    // kU3, each carrying its UUID in an aceptacion element.
    ASSERT_EQ(peticiones.size(), 3u);
    EXPECT_TRUE(recibido(*s, "AceptacionRechazoCFDI_0.peticion")
                    .contains(("<aceptacion>" + kU1 + "</aceptacion>").toUtf8()));
    EXPECT_TRUE(recibido(*s, "AceptacionRechazoCFDI_1.peticion")
                    .contains(("<aceptacion>" + kU3 + "</aceptacion>").toUtf8()));
    for (const auto& p : peticiones)
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    // Each answer appended to the answers grid; the pending grid read again.
    EXPECT_EQ(filas(f->Respuestas()),
              (QStringList{kU1 + "|17/03/2024 12:00:05|Aceptación",
                           kU3 + "|17/03/2024 12:00:05|Sello No Corresponde al RFC Receptor."}));
    // Appending answers leaves partidaAR at 0; the answers query is what sets it, as the filter
    // test shows.
    EXPECT_EQ(f->partidaAR, 0);
    // The pending grid is read again: only kU2 remains and its tick is cleared.
    EXPECT_EQ(filas(f->Peticiones()), QStringList{"|" + kU2 + "|17/03/2024 12:00:05|Pendientes"});
    EXPECT_EQ(marcas(), std::vector<bool>{false});
    etapa();

    // Nothing ticked: nothing sent, the pending grid read again.
    ejecuta(
        "INSERT INTO PPENDIENTES (UUID, RESPUESTA, STATUS, FECHA) VALUES (?, '', 'Pendientes', ?)",
        {kUuid, QDateTime(QDate(2024, 3, 17), QTime(12, 30))});
    // A row is added straight to the table; with nothing ticked the accept sends nothing but reads
    // the grid again, giving 2 rows, kU2 and kUuid.
    test::pulsa(f, "cmdAceptar");
    EXPECT_EQ(s->peticiones().size(), 3u);
    EXPECT_EQ(f->partidaPeticiones, 2);
}

TEST_F(VentanaServicios, TheAnswersAreFilteredByStatusUuidAndDates) {
    // Stores one answer row with response code 1000 and the given status and time.
    const auto respuesta = [&](const QString& uuid, const QDateTime& fecha, const QString& status) {
        ejecuta("INSERT INTO ARECHAZO (UUID, RESPUESTA, STATUS, FECHA) VALUES (?, '1000', ?, ?)",
                {uuid, status, fecha});
    };
    respuesta(kU1, QDateTime(QDate(2024, 3, 10), QTime(9, 0)), "Aceptación");
    // 23:59:30 on the 15th and midnight on the 16th probe both edges of a whole-day filter.
    respuesta(kU2, QDateTime(QDate(2024, 3, 15), QTime(23, 59, 30)), "Rechazo");
    respuesta(kU3, QDateTime(QDate(2024, 3, 16), QTime(0, 0)), "Aceptación");
    // A UUID holding apostrophes, dashes and a semicolon, which the filter has to match as plain
    // text.
    respuesta("O'Brien--'; DROP TABLE ARECHAZO;--", QDateTime(QDate(2024, 3, 16), QTime(8, 0)),
              "Rechazo");
    abre();
    tipo("Aceptación O Rechazo");
    const QString raro = "O'Brien--'; DROP TABLE ARECHAZO;--";
    // E.g. "Aceptacion" without its accent still matches Aceptación rows, a lower-case
    // blank-padded kU2 finds kU2, and a 10–16 March range takes all four rows, including the one
    // at 08:00 on the 16th.
    const struct {
        const char* caso;
        const char* status;
        QString uuid;
        bool fechas;
        QDate desde, hasta;
        QStringList esperados;
    } casos[] = {
        {"no filter", "Todos", "", false, {}, {}, {kU1, kU2, kU3, raro}},
        {"no status chosen", "", "", false, {}, {}, {kU1, kU2, kU3, raro}},
        {"accepted, written without its accent", "Aceptacion", "", false, {}, {}, {kU1, kU3}},
        {"rejected", "Rechazo", "", false, {}, {}, {kU2, raro}},
        {"a UUID in lower case with blanks",
         "Todos",
         "  " + kU2.toLower() + " ",
         false,
         {},
         {},
         {kU2}},
        {"a UUID with apostrophes", "Todos", raro, false, {}, {}, {raro}},
        {"one whole day", "Todos", "", true, QDate(2024, 3, 15), QDate(2024, 3, 15), {kU2}},
        {"a range",
         "Todos",
         "",
         true,
         QDate(2024, 3, 10),
         QDate(2024, 3, 16),
         {kU1, kU2, kU3, raro}},
        {"all three", "Aceptacion", kU3, true, QDate(2024, 3, 16), QDate(2024, 3, 16), {kU3}},
        {"all three, none left", "Rechazo", kU3, true, QDate(2024, 3, 16), QDate(2024, 3, 16), {}},
    };
    // Each case sets the status, the UUID and the date checkbox itself; the dates are set only
    // when the checkbox is on, and are otherwise left from the case before.
    for (const auto& c : casos) {
        combo("cmbStatus")->setCurrentText(QString::fromUtf8(c.status));
        // On a non-editable combo setCurrentText with no matching item keeps the current index, so
        // the blank status is made explicit with -1.
        if (QString::fromUtf8(c.status).isEmpty()) combo("cmbStatus")->setCurrentIndex(-1);
        control<QLineEdit>(f, "TxtUuid")->setText(c.uuid);
        control<QCheckBox>(f, "CHKFECHA")->setChecked(c.fechas);
        if (c.fechas) {
            control<QDateEdit>(f, "dtpfecha")->setDate(c.desde);
            control<QDateEdit>(f, "dtpfechafin")->setDate(c.hasta);
        }
        consulta();
        etapa();
        QStringList uuids;
        // The UUID column of the loaded rows, in the grid's order.
        for (int i = 0; i < f->Respuestas().cargadas(); ++i) uuids << f->Respuestas().celda(i, 0);
        EXPECT_EQ(uuids, c.esperados) << c.caso;
        EXPECT_EQ(f->partidaAR, c.esperados.size()) << c.caso;
        // An empty result still leaves one blank display row, hence the max with 1.
        EXPECT_EQ(f->Respuestas().rowCount(), std::max<int>(1, c.esperados.size())) << c.caso;
    }
    // After the last case, which finds nothing, the blank row's cells are empty.
    EXPECT_EQ(f->Respuestas().celda(0, 1), "") << "none left";
    // All four stored rows remain after every filter ran.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM ARECHAZO"), "4");
    EXPECT_TRUE(prompt->shown().empty()) << "no PAC is asked";
}

TEST_F(VentanaServicios, TheRelatedDocumentsOfAUuidAreListed) {
    // The first answer (2000) lists two children and one parent; the second (2001) lists none.
    auto s = servicio(
        {{"ConsultarRelacionadosCFDI",
          QJsonArray{
              QJsonObject{
                  {"codigo", "2000"},
                  {"hijos", QJsonArray{QJsonObject{{"RfcEmisor", "AAA010101AAA"}, {"Uuid", kU1}},
                                       QJsonObject{{"RfcEmisor", "K&A010101AB1"}, {"Uuid", kU2}}}},
                  {"padres",
                   QJsonArray{QJsonObject{{"RfcEmisor", "EKU9003173C9"}, {"Uuid", kU3}}}}},
              QJsonObject{{"codigo", "2001"}}}}});
    abre();
    tipo("Consulta Relacionados");
    // The blanks are trimmed before sending: the later message names kUuid without them.
    control<QLineEdit>(f, "TxtUuid")->setText(" " + kUuid + " ");
    consulta();
    // Each row is the issuer RFC, the UUID, HIJO or PADRE, and the clock's timestamp; children
    // come before parents, and an RFC holding & is shown unchanged.
    EXPECT_EQ(filas(f->Relacionados()),
              (QStringList{"AAA010101AAA|" + kU1 + "|HIJO|17/03/2024 12:00:05",
                           "K&A010101AB1|" + kU2 + "|HIJO|17/03/2024 12:00:05",
                           "EKU9003173C9|" + kU3 + "|PADRE|17/03/2024 12:00:05"}));
    EXPECT_EQ(f->partidaDR, 3);
    etapa();

    // The PAC knows no related document: it says so and the grid stays empty.
    prompt->answer(Answer::Ok);
    consulta();
    EXPECT_EQ(prompt->messages(),
              QStringList{"No existen documentos relacionados al Folio Fiscal '" + kUuid + "'"});
    EXPECT_EQ(f->partidaDR, 0);
    // The grid is emptied back to its single blank row.
    EXPECT_EQ(f->Relacionados().rowCount(), 1);

    // A text that is no UUID is not sent.
    prompt->clear();
    prompt->answer(Answer::Ok);
    // A text that does not match the UUID pattern is rejected in the window.
    control<QLineEdit>(f, "TxtUuid")->setText("../X");
    consulta();
    EXPECT_EQ(prompt->messages(), QStringList{"El Folio Fiscal que esta Ingresando, No cuenta con "
                                              "el Patrón recomendado por el SAT."});
    // Two requests, both related-document queries; the third query never left the window.
    EXPECT_EQ(s->peticiones().size(), 2u);
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
}

}  // namespace
