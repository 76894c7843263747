// The stored-documents browser.
#include "documents/forms/frmDocumentos.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringListModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "cancellation/ConsultaEstatusSAT.h"
#include "cancellation/forms/MuestraCajas.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "documents/BusquedaDocumentos.h"
#include "documents/ReconsultaCancelaciones.h"
#include "documents/RefrescaDocumentos.h"
#include "documents/forms/Mod_Documentos.h"
#include "documents/forms/ModeloDocumentos.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/Session.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/CajasTrabajador.h"
#include "shell/forms/TecleoFecha.h"
#include "shell/forms/VentanaUnica.h"

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

// Converts twips to pixels at 15 twips per pixel with integer division, which truncates. For
// example, twips(1500) is 100, twips(255) is 17 and twips(1000) is 66.
constexpr int twips(int t) { return t / 15; }
const QString kTitulo = QStringLiteral("TOLVEXCFDi");

// The browser that is currently open. QPointer becomes null once the widget is destroyed, so the
// refresh hook below can test it before use.
QPointer<frmDocumentos> abierta;

// Every query in this file goes through the session's single database connection.
platform::db::Connection& cn() { return shell::session().cnBaseDatos; }
QString aplicacion() { return shell::session().sAplicacion; }

QLabel* etiqueta(const QString& nombre, const QString& texto, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    return l;
}

QPushButton* boton(const QString& nombre, const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    return b;
}

// The box is editable, but typed text is never added as a new item, and the drop-down shows at
// most 15 entries.
QComboBox* comboEditable(const QString& nombre, QWidget* padre) {
    auto* c = new QComboBox(padre);
    c->setObjectName(nombre);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(15);
    return c;
}

}  // namespace

// The constructor builds the widgets, marks this window as the open one, and registers a refresh
// hook. The hook captures nothing and reads abierta when it runs, so it always reruns the search
// on whichever browser is open at that moment.
frmDocumentos::frmDocumentos(const shell::Servicios& servicios, QWidget* parent)
    : QWidget(parent), servicios_(servicios) {
    setObjectName(QStringLiteral("frmDocumentos"));
    setWindowTitle(QStringLiteral("Documentos Electrónicos"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    construye();
    abierta = this;
    documents::registraRefrescaDocumentos([] {
        if (abierta) abierta->cmdbuscar_Click();
    });
}

// The hook is unregistered only when this window is the one recorded, or when none is. While the
// derived destructor runs, the QObject still exists, so abierta still equals this for the current
// window. A newer browser that has taken over keeps its hook.
frmDocumentos::~frmDocumentos() {
    if (abierta == this || !abierta) {
        documents::registraRefrescaDocumentos({});
        abierta = nullptr;
    }
}

frmDocumentos* frmDocumentos::Muestra(const shell::Servicios& servicios) {
    // unica remembers the window between calls. The factory lambda is handed to MuestraUnica and
    // creates the browser as a child of the main window.
    static QPointer<frmDocumentos> unica;
    return shell::forms::MuestraUnica(unica, [&servicios] {
        return new frmDocumentos(servicios, shell::session().frmPrincipal);
    });
}

// Returns null when no browser is open.
frmDocumentos* frmDocumentos::Abierta() { return abierta; }

void frmDocumentos::construye() {
    LblBusquedaPor = etiqueta(QStringLiteral("LblBusquedaPor"),
                              QStringLiteral("Busqueda de Documentos por:"), this);
    QFont negrita = LblBusquedaPor->font();
    negrita.setBold(true);
    LblBusquedaPor->setFont(negrita);

    cmbSucursal = new QComboBox(this);
    cmbSucursal->setObjectName(QStringLiteral("cmbSucursal"));
    cmbSucursal->setMinimumWidth(twips(1500));
    cmbDocumento = new QComboBox(this);
    cmbDocumento->setObjectName(QStringLiteral("cmbDocumento"));
    cmbDocumento->addItem(QStringLiteral("Nominas"));
    // The only type is listed but not selected, so the user has to choose it; every handler checks
    // currentIndex to see whether a type has been chosen.
    cmbDocumento->setCurrentIndex(-1);
    cmbDocumento->setToolTip(
        QStringLiteral("Seleccione el Tipo de Documento Factura, Nota de Credito, etc."));
    cmbDocumento->setMinimumWidth(twips(1500));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    {
        shell::forms::CajasTrabajador::Opciones op;
        op.completaNombre = false;
        // With avisa set, the check goes through tipoElegido, which highlights the combo and
        // warns. Without it, the check is silent and only looks at the index.
        op.habilitada = [this](bool avisa) {
            return avisa ? tipoElegido() : cmbDocumento->currentIndex() >= 0;
        };
        // Both lookups read sTablaDocumento when they run, so they always search the table of the
        // type currently chosen.
        op.porRFC = [this](const QString& texto,
                           QString* error) -> std::optional<shell::forms::CajasTrabajador::Par> {
            const auto r = documents::BuscaPorRFC(cn(), sTablaDocumento, texto, error);
            if (!r) return std::nullopt;
            return shell::forms::CajasTrabajador::Par{r->rfc, r->nombre};
        };
        op.porNombre = [this](const QString& texto,
                              QString* error) -> std::optional<shell::forms::CajasTrabajador::Par> {
            const auto r = documents::BuscaPorNombre(cn(), sTablaDocumento, texto, error);
            if (!r) return std::nullopt;
            return shell::forms::CajasTrabajador::Par{r->rfc, r->nombre};
        };
        op.error = [this](const QString& texto) { errorBaseDatos(texto); };
        cajas_ = new shell::forms::CajasTrabajador(Frame1, std::move(op));
    }
    txtNombreCliente = cajas_->txtNombreCliente();
    txtNombreCliente->setMinimumWidth(twips(3900));
    txtRFC = cajas_->txtRFC();
    txtRFC->setMinimumWidth(twips(2200));

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    TXTSERIE = comboEditable(QStringLiteral("TXTSERIE"), Frame2);
    // The completer is removed, so a typed series is not completed from the listed ones.
    TXTSERIE->setCompleter(nullptr);
    TXTSERIE->setMinimumWidth(twips(1100));
    TDBFolio = new QLineEdit(Frame2);
    TDBFolio->setObjectName(QStringLiteral("TDBFolio"));
    TDBFolio->setAlignment(Qt::AlignRight);
    // A limit of 18 digits keeps any folio within long long: the largest 18-digit number is below
    // 2^63, about 9.2e18.
    TDBFolio->setMaxLength(18);
    TDBFolio->setFixedWidth(twips(1300));
    shell::forms::AplicaFiltroTeclas(TDBFolio, ModEstandar::SoloNumeros, false);

    Frame3 = new QGroupBox(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    CHKFECHA = new QCheckBox(QStringLiteral("Considerar fecha?:"), Frame3);
    CHKFECHA->setObjectName(QStringLiteral("CHKFECHA"));
    // Right-to-left puts the box after its text. The text is cleared at the layout step, and
    // Label3 serves as the caption instead.
    CHKFECHA->setLayoutDirection(Qt::RightToLeft);
    // The loop runs over the addresses of the two member pointers, so both date edits are created
    // and configured the same way.
    for (QDateEdit** d : {&dtpfecha, &dtpfechafin}) {
        *d = new QDateEdit(Frame3);
        (*d)->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        (*d)->setCalendarPopup(true);
        (*d)->setMinimumWidth(twips(1650));
        shell::forms::TecleoDeFecha(*d);
    }
    dtpfecha->setObjectName(QStringLiteral("dtpfecha"));
    dtpfechafin->setObjectName(QStringLiteral("dtpfechafin"));

    cmdbuscar = boton(QStringLiteral("cmdbuscar"), QStringLiteral("Buscar"), this);
    cmdSalir = boton(QStringLiteral("cmdSalir"), QStringLiteral("&Salir"), this);
    cmdVisualizarPDF =
        boton(QStringLiteral("cmdVisualizarPDF"), QStringLiteral("Visualizar PDF"), this);
    cmdDuplicadoXML =
        boton(QStringLiteral("cmdDuplicadoXML"), QStringLiteral("Duplicar XML"), this);
    cmdEnviarDocto =
        boton(QStringLiteral("cmdEnviarDocto"), QStringLiteral("Enviar Documento"), this);
    cmdStatusXML = boton(QStringLiteral("cmdStatusXML"), QStringLiteral("Estatus SAT"), this);
    cmdCancelarXML =
        boton(QStringLiteral("cmdCancelarXML"), QStringLiteral("Cancelar Documento"), this);

    lblTitulo = etiqueta(QStringLiteral("lblTitulo"), QString(), this);
    lblTitulo->setAlignment(Qt::AlignCenter);
    QFont fTitulo(QStringLiteral("Arial"));
    fTitulo.setPointSizeF(14.25);
    fTitulo.setBold(true);
    fTitulo.setItalic(true);
    lblTitulo->setFont(fTitulo);
    lblTitulo->setStyleSheet(QStringLiteral("color: rgb(0, 64, 0);"));

    modelo_ = new ModeloDocumentos(this);
    GridDocumentos = new QTableView(this);
    GridDocumentos->setObjectName(QStringLiteral("GridDocumentos"));
    GridDocumentos->setModel(modelo_);
    GridDocumentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridDocumentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDocumentos->setSelectionMode(QAbstractItemView::SingleSelection);
    // 255 twips gives rows 17 pixels high.
    GridDocumentos->verticalHeader()->setDefaultSectionSize(twips(255));
    GridDocumentos->verticalHeader()->hide();
    GridDocumentos->setAlternatingRowColors(true);
    GridDocumentos->setWordWrap(false);
    GridDocumentos->horizontalHeader()->setStretchLastSection(true);
    GridDocumentos->horizontalHeader()->setHighlightSections(false);

    Frame4 = new QGroupBox(QStringLiteral("Actualizar Correo a Documento Electronico"), this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    txtSerieCorreo = new QLineEdit(Frame4);
    txtSerieCorreo->setObjectName(QStringLiteral("txtSerieCorreo"));
    txtSerieCorreo->setMaxLength(10);
    txtSerieCorreo->setFixedWidth(twips(1000));
    txtSerieCorreo->setToolTip(
        QStringLiteral("Especifique la Serie del Documento que desea Enviar por Correo"));
    shell::forms::AplicaFiltroTeclas(txtSerieCorreo, nullptr, true);
    txtFolioCorreo = new QLineEdit(Frame4);
    txtFolioCorreo->setObjectName(QStringLiteral("txtFolioCorreo"));
    txtFolioCorreo->setMaxLength(8);
    txtFolioCorreo->setAlignment(Qt::AlignRight);
    txtFolioCorreo->setFixedWidth(twips(1100));
    txtFolioCorreo->setToolTip(
        QStringLiteral("Especifique el Folio del Documento que desea Enviar por Correo"));
    txtCorreo = new QPlainTextEdit(Frame4);
    txtCorreo->setObjectName(QStringLiteral("txtCorreo"));
    txtCorreo->setToolTip(
        QStringLiteral("Agregue o Modifique el Correo del Documento que desea Enviar por Correo"));
    txtCorreo->setFixedHeight(twips(600));
    txtCorreo->setTabChangesFocus(true);
    // Pasting can exceed 1000 characters. setPlainText fires textChanged again, but that second
    // pass sees exactly 1000 characters and stops.
    connect(txtCorreo, &QPlainTextEdit::textChanged, this, [this] {
        // At most 1000 characters, as the box allows.
        const QString t = txtCorreo->toPlainText();
        if (t.size() > 1000) {
            txtCorreo->setPlainText(t.left(1000));
            // setPlainText leaves the cursor at the start, so it is moved back to the end, where
            // the user was typing.
            txtCorreo->moveCursor(QTextCursor::End);
        }
    });
    cmdActCorreo = boton(QStringLiteral("cmdActCorreo"), QStringLiteral("Agregar"), Frame4);
    cmdActCorreo->setToolTip(QStringLiteral("Agregar/Actualizar Correo Electronico"));

    lblTotalDocumentos = etiqueta(QStringLiteral("lblTotalDocumentos"), QString(), this);
    QFont fTotal(QStringLiteral("Sylfaen"));
    fTotal.setPointSizeF(9.75);
    fTotal.setBold(true);
    lblTotalDocumentos->setFont(fTotal);
    lblTotalDocumentos->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    lblTotalDocumentos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Layout: filters, actions, title, list, address frame and count.
    auto* filtros = new QGridLayout;
    filtros->addWidget(LblBusquedaPor, 0, 0, 1, 2);
    auto* lblSucursal = etiqueta(QStringLiteral("lblSucursal"), QStringLiteral("Sucursal:"), this);
    lblSucursal->setBuddy(cmbSucursal);
    filtros->addWidget(lblSucursal, 1, 0);
    filtros->addWidget(cmbSucursal, 1, 1);
    auto* Label5 = etiqueta(QStringLiteral("Label5"), QStringLiteral("Tipo de Documento"), this);
    Label5->setBuddy(cmbDocumento);
    filtros->addWidget(Label5, 2, 0);
    filtros->addWidget(cmbDocumento, 2, 1);

    auto* f1 = new QGridLayout(Frame1);
    f1->addWidget(etiqueta(QStringLiteral("lblNombreCliente"),
                           QStringLiteral("Nombre/Razón Social:"), Frame1),
                  0, 0);
    f1->addWidget(txtNombreCliente, 0, 1);
    f1->addWidget(etiqueta(QStringLiteral("lblRFC"), QStringLiteral("RFC:"), Frame1), 1, 0);
    auto* filaRfc = new QHBoxLayout;
    filaRfc->addWidget(txtRFC);
    filaRfc->addStretch(1);
    f1->addLayout(filaRfc, 1, 1);

    auto* f2 = new QGridLayout(Frame2);
    f2->addWidget(etiqueta(QStringLiteral("Label1"), QStringLiteral("Serie:"), Frame2), 0, 0);
    f2->addWidget(TXTSERIE, 0, 1);
    f2->addWidget(etiqueta(QStringLiteral("Label2"), QStringLiteral("Folio:"), Frame2), 1, 0);
    f2->addWidget(TDBFolio, 1, 1);

    auto* f3 = new QGridLayout(Frame3);
    auto* Label3 = etiqueta(QStringLiteral("Label3"), QStringLiteral("Considerar fecha?:"), Frame3);
    // The checkbox keeps no text of its own. Label3, its buddy, shows the caption, and its
    // mnemonic focuses the box.
    CHKFECHA->setText(QString());
    Label3->setBuddy(CHKFECHA);
    auto* filaChk = new QHBoxLayout;
    filaChk->addWidget(Label3);
    filaChk->addWidget(CHKFECHA);
    filaChk->addStretch(1);
    f3->addLayout(filaChk, 0, 0, 1, 4);
    auto* lblDesde = etiqueta(QStringLiteral("lblfechas"), QStringLiteral("Desde:"), Frame3);
    f3->addWidget(lblDesde, 1, 0);
    f3->addWidget(dtpfecha, 1, 1);
    f3->addWidget(new QLabel(QStringLiteral("Hasta:"), Frame3), 1, 2);
    f3->addWidget(dtpfechafin, 1, 3);

    auto* buscar = new QVBoxLayout;
    buscar->addWidget(cmdbuscar);
    buscar->addWidget(cmdSalir);
    buscar->addStretch(1);

    auto* arriba = new QHBoxLayout;
    arriba->addLayout(filtros);
    arriba->addWidget(Frame1, 1);
    arriba->addWidget(Frame2);
    arriba->addWidget(Frame3);
    arriba->addLayout(buscar);

    auto* acciones = new QHBoxLayout;
    for (QPushButton* b :
         {cmdVisualizarPDF, cmdDuplicadoXML, cmdEnviarDocto, cmdStatusXML, cmdCancelarXML}) {
        b->setMinimumWidth(twips(1900));
        acciones->addWidget(b);
    }
    acciones->addStretch(1);

    auto* f4 = new QGridLayout(Frame4);
    f4->addWidget(etiqueta(QStringLiteral("lblSerie"), QStringLiteral("Serie:"), Frame4), 0, 0);
    f4->addWidget(txtSerieCorreo, 0, 1);
    f4->addWidget(etiqueta(QStringLiteral("lblFolio"), QStringLiteral("Folio:"), Frame4), 0, 2);
    f4->addWidget(txtFolioCorreo, 0, 3);
    f4->addWidget(
        etiqueta(QStringLiteral("lblImex"), QStringLiteral("Correo Electronico:"), Frame4), 0, 4);
    f4->addWidget(txtCorreo, 0, 5);
    f4->addWidget(cmdActCorreo, 0, 6);
    f4->setColumnStretch(5, 1);

    auto* abajo = new QHBoxLayout;
    abajo->addWidget(Frame4, 3);
    abajo->addWidget(lblTotalDocumentos, 1);

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(arriba);
    raiz->addLayout(acciones);
    raiz->addWidget(lblTitulo);
    raiz->addWidget(GridDocumentos, 1);
    raiz->addLayout(abajo);
    // Not resizable, and never smaller than the filters need.
    setFixedSize(sizeHint().expandedTo(QSize(twips(15705), twips(7845))));

    connect(cmdbuscar, &QPushButton::clicked, this, &frmDocumentos::cmdbuscar_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &frmDocumentos::cmdSalir_Click);
    // activated fires only on a user's choice, not on setCurrentIndex. For that reason
    // LlenaComboSucursales calls the handlers itself.
    connect(cmbDocumento, qOverload<int>(&QComboBox::activated), this,
            &frmDocumentos::cmbDocumento_Click);
    connect(cmbSucursal, qOverload<int>(&QComboBox::activated), this,
            &frmDocumentos::cmbSucursal_Click);
    connect(TXTSERIE, qOverload<int>(&QComboBox::activated), this, &frmDocumentos::TXTSERIE_Click);
    connect(cmdVisualizarPDF, &QPushButton::clicked, this, &frmDocumentos::cmdVisualizarPDF_Click);
    connect(cmdDuplicadoXML, &QPushButton::clicked, this, &frmDocumentos::cmdDuplicadoXML_Click);
    connect(cmdEnviarDocto, &QPushButton::clicked, this, &frmDocumentos::cmdEnviarDocto_Click);
    connect(cmdStatusXML, &QPushButton::clicked, this, &frmDocumentos::cmdStatusXML_Click);
    connect(cmdCancelarXML, &QPushButton::clicked, this, &frmDocumentos::cmdCancelarXML_Click);
    connect(cmdActCorreo, &QPushButton::clicked, this, &frmDocumentos::cmdActCorreo_Click);
}

// --- Load, lists and search -------------------------------------------------------------

void frmDocumentos::Form_Load() {
    // The order matters. Permissions are loaded before any action checks them, the dates are set
    // to today, the shared dialog state is reset, the grid is emptied, and the branches are
    // filled, which cascades into the type, names and series. Then the stamped count is shown.
    shell::CargaPermisosUsuario();
    dtpfecha->setDate(platform::Clock::today());
    dtpfechafin->setDate(platform::Clock::today());
    // Cmdialog is reset to a default-constructed value for this session of the browser.
    Mod_Documentos::Cmdialog() = {};
    InicializaGridDocumentos();
    LlenaComboSucursales();
    muestraTotalTimbrados();
    // Asked once the window is up, so that it opens whatever the query then says.
    QTimer::singleShot(0, this, &frmDocumentos::ofreceReconsulta);
}

// The status result is passed straight to the cancellation display. modo is passed through
// unchanged; every caller in this file passes "PASIVA".
void frmDocumentos::consultaEstatusSat(const QString& serie, long long folio, const QString& modo) {
    cancellation::forms::Muestra(
        cancellation::ConsultaEstatusSAT(cn(), serie, folio, modo, servicios_.EsperaPac));
}

// The grid is emptied, then each column with width 0 is hidden, and every other column is set to
// the larger of its twips width and its caption. For example, 900 twips gives 60 pixels; an
// 80-pixel caption plus a 16-pixel margin gives 96, so the column becomes 96 pixels.
void frmDocumentos::InicializaGridDocumentos() {
    modelo_->ponFilas({});
    const QList<int>& anchos = ModeloDocumentos::Anchos();
    for (int i = 0; i < anchos.size(); ++i) {
        GridDocumentos->setColumnHidden(i, anchos[i] == 0);
        // At least as wide as its caption.
        const int titulo = GridDocumentos->horizontalHeader()->fontMetrics().horizontalAdvance(
                               ModeloDocumentos::Titulos()[i]) +
                           16;
        if (anchos[i] > 0) GridDocumentos->setColumnWidth(i, std::max(twips(anchos[i]), titulo));
    }
}

void frmDocumentos::LlenaComboSucursales() {
    QString error;
    // The combo and the name and RFC boxes are cleared whether or not the query works. On failure
    // the error is shown and the branch list stays empty.
    const auto sucursales = documents::ListaSucursales(cn(), &error);
    cmbSucursal->clear();
    txtNombreCliente->clear();
    txtRFC->clear();
    if (!sucursales)
        errorBaseDatos(error);
    else
        cmbSucursal->addItems(*sucursales);
    // The first branch is selected and its handler is run by hand, because setCurrentIndex does
    // not emit activated.
    cmbSucursal->setCurrentIndex(cmbSucursal->count() > 0 ? 0 : -1);
    if (cmbSucursal->count() > 0) cmbSucursal_Click();
    // The type is forced to its first item, and cmbDocumento_Click then loads the names, RFCs and
    // series for the selected branch.
    cmbDocumento->setCurrentIndex(0);
    cmbDocumento_Click();
}

void frmDocumentos::muestraTotalTimbrados() {
    QString error;
    const auto total = documents::CuentaDocumentosTimbrados(cn(), &error);
    // On failure the label keeps its previous text.
    if (!total) return errorBaseDatos(error);
    lblTotalDocumentos->setText(QStringLiteral("TOTAL DE DOCUMENTOS TIMBRADOS: ") +
                                QString::number(*total));
}

void frmDocumentos::ofreceReconsulta() {
    QString error;
    const auto docs = documents::DocumentosPorReconsultar(cn(), &error);
    if (!docs) return errorBaseDatos(error);
    // When nothing is awaiting a reconsult, the window opens without asking anything.
    if (docs->vacio()) return;
    const QString texto = documents::PreguntaReconsulta(
        *docs,
        QStringLiteral(
            "Tiene Documentos con Estatus \"En Proceso De Cancelación\", Puede mandar a "
            "Consultar Nuevamente su Estatus, ¿Desea Consultar el Estatus de sus Documentos.?"));
    // The one in process and, besides it, every request that got no answer.
    if (platform::prompt().message(texto, QStringLiteral("Confirmación"), Icon::None,
                                   Buttons::YesNo) == Answer::Yes)
        cancellation::forms::MuestraCajas(
            documents::ReconsultaDocumentos(cn(), *docs, servicios_.EsperaPac));
}

// An empty style sheet restores the default look of the box.
void frmDocumentos::pintaAmarillo(QWidget* caja, bool amarillo) {
    caja->setStyleSheet(amarillo ? QStringLiteral("background-color: rgb(255, 255, 128);")
                                 : QString());
}

// The handler sets both the title and the table name from the type, or clears both when no type is
// chosen. The name and RFC lists and the series are loaded only when a branch is chosen; otherwise
// the branch combo is highlighted and a warning is shown.
void frmDocumentos::cmbDocumento_Click() {
    pintaAmarillo(cmbDocumento, false);
    if (cmbDocumento->currentIndex() < 0) {
        lblTitulo->clear();
        sTablaDocumento.clear();
    } else {
        lblTitulo->setText(QStringLiteral("NOMINAS"));
        sTablaDocumento = QStringLiteral("NOMINAS");
    }
    if (cmbSucursal->currentIndex() >= 0) {
        LlenaListasNombreRFC();
        LlenaComboSeries();
    } else {
        pintaAmarillo(cmbSucursal, true);
        platform::prompt().message(
            QStringLiteral(
                "Seleccione una Sucursal para realizar la busqueda del Documento Fiscal."),
            aplicacion(), Icon::Warning);
    }
}

void frmDocumentos::cmbSucursal_Click() {
    pintaAmarillo(cmbSucursal, false);
    // A branch change reloads the lists only when a type is also chosen, because both feed the
    // queries.
    if (cmbSucursal->currentIndex() >= 0 && cmbDocumento->currentIndex() >= 0) cmbDocumento_Click();
}

void frmDocumentos::TXTSERIE_Click() {
    // Choosing a series needs no action when a branch is set. Without one, the branch combo is
    // highlighted and the user is warned.
    if (cmbSucursal->currentIndex() >= 0) return;
    pintaAmarillo(cmbSucursal, true);
    platform::prompt().message(
        QStringLiteral("Seleccione una Sucursal para realizar la busqueda del Documento Fiscal."),
        aplicacion(), Icon::Warning);
}

void frmDocumentos::LlenaComboSeries() {
    // The combo is cleared before the query, so on failure it is left empty.
    TXTSERIE->clear();
    TXTSERIE->setEditText(QString());
    QString error;
    const auto series = documents::ListaSeriesDocumentos(cn(), cmbSucursal->currentText(), &error);
    if (!series) return errorBaseDatos(error);
    TXTSERIE->addItems(*series);
    // No series is preselected, and the edit text is blanked so the box starts empty instead of
    // showing the first series.
    TXTSERIE->setCurrentIndex(-1);
    TXTSERIE->setEditText(QString());
}

void frmDocumentos::LlenaListasNombreRFC() {
    // Nothing is loaded until a type, and with it a table, is chosen.
    if (cmbDocumento->currentIndex() < 0 || sTablaDocumento.isEmpty()) return;
    QString error;
    const auto listas = documents::LeeListasNombreRFC(cn(), sTablaDocumento, &error);
    if (!listas) return errorBaseDatos(error);
    cajas_->PonListas(listas->rfcs, listas->nombres);
}

// The checks run in order and stop at the first that fails. avisa shows the warning and returns
// false, so each failure is a single return. The date range is checked only when dates are
// considered; an equal start and end passes.
bool frmDocumentos::ValidaBusqueda() {
    const auto avisa = [](const QString& texto) {
        platform::prompt().message(texto, aplicacion(), Icon::Warning);
        return false;
    };
    if (cmbSucursal->currentIndex() < 0) {
        pintaAmarillo(cmbSucursal, true);
        return avisa(QStringLiteral(
            "Seleccione una Sucursal para realizar la busqueda del Documento Fiscal."));
    }
    if (cmbDocumento->currentIndex() < 0) {
        pintaAmarillo(cmbDocumento, true);
        return avisa(QStringLiteral(
            "Seleccione un Tipo de Documento para realizar la busqueda del Documento Fiscal."));
    }
    if (CHKFECHA->isChecked() && dtpfecha->date() > dtpfechafin->date())
        return avisa(QStringLiteral("La Fecha Inicial no puede ser mayor que la Fecha Final."));
    return true;
}

void frmDocumentos::cmdbuscar_Click() {
    cmdbuscar->setEnabled(false);
    // The button is disabled while the search runs. The scope guard enables it again on every
    // return below, including errors and refusals.
    const auto habilita = qScopeGuard([this] { cmdbuscar->setEnabled(true); });
    lblTitulo->setText(cmbDocumento->currentText().toUpper());
    const auto& p = shell::session().PermisosUsuario;
    // Searching needs both p_todo and p_VISUALIZAR_documentos equal to 1; any other value refuses.
    if (p.value(QStringLiteral("p_todo")) != 1 ||
        p.value(QStringLiteral("p_VISUALIZAR_documentos")) != 1) {
        platform::prompt().message(
            shell::session().sUsuario +
                QStringLiteral(" no tiene permisos para Consultar Documentos"),
            kTitulo, Icon::Information);
        return;
    }
    if (!ValidaBusqueda()) return;

    documents::FiltrosDocumentos f;
    f.tabla = sTablaDocumento;
    f.sucursal = cmbSucursal->currentText();
    f.nombre = txtNombreCliente->currentText();
    f.rfc = txtRFC->currentText();
    f.serie = TXTSERIE->currentText();
    // An empty or non-numeric folio converts to 0.
    f.folio = TDBFolio->text().trimmed().toLongLong();
    f.conFechas = CHKFECHA->isChecked();
    f.desde = dtpfecha->date();
    f.hasta = dtpfechafin->date();
    // A refresh keeps the selected document selected.
    const int anterior = filaSeleccionada();
    const QString serieElegida = modelo_->celda(anterior, documents::colSerie);
    const QString folioElegido = modelo_->celda(anterior, documents::colFolio);
    std::vector<documents::FilaDocumento> filas;
    QString error;
    // If either query fails, the grid keeps its previous rows.
    if (!documents::BuscaDocumentos(cn(), f, filas, &error)) return errorBaseDatos(error);
    const auto pendientes = documents::LeePendientesPac(cn(), &error);
    if (!pendientes) return errorBaseDatos(error);
    // The count follows the list: a stamping or cancellation since the load changed it.
    muestraTotalTimbrados();
    if (filas.empty()) {
        lblTitulo->setText(QStringLiteral("No se encontró Información del Documento de ") +
                           cmbDocumento->currentText());
        // An empty result still shows one blank row. gridVacio recognises that row, and the
        // actions ignore it.
        filas.emplace_back();
    }
    modelo_->ponFilas(std::move(filas));
    modelo_->ponPendientes(*pendientes);
    // Reselection happens only when a row with a folio was selected before the search.
    if (anterior < 0 || folioElegido.isEmpty()) return;
    const auto& nuevas = modelo_->filas();
    // The first row that matches both the series and the folio is selected. If none matches,
    // nothing is selected.
    for (size_t i = 0; i < nuevas.size(); ++i)
        if (modelo_->celda(static_cast<int>(i), documents::colSerie) == serieElegida &&
            modelo_->celda(static_cast<int>(i), documents::colFolio) == folioElegido) {
            GridDocumentos->selectRow(static_cast<int>(i));
            break;
        }
}

// close runs the normal close path; the destructor then handles the refresh hook if the window is
// deleted.
void frmDocumentos::cmdSalir_Click() { close(); }

void frmDocumentos::errorBaseDatos(const QString& texto) {
    platform::prompt().message(texto, aplicacion(), Icon::Critical);
}

// --- Actions on the selected row --------------------------------------------------------

bool frmDocumentos::permiso(const QString& derecho, const QString& refusal) {
    const auto& p = shell::session().PermisosUsuario;
    if (p.value(QStringLiteral("p_todo")) == 1 && p.value(derecho) == 1) return true;
    platform::prompt().message(shell::session().sUsuario + refusal, kTitulo, Icon::Information);
    return false;
}

// The grid counts as empty when it has no rows, or a single row whose every cell converts to an
// empty string, which is the placeholder row added by cmdbuscar_Click.
bool frmDocumentos::gridVacio() const {
    const auto& filas = modelo_->filas();
    if (filas.empty()) return true;
    if (filas.size() > 1) return false;
    for (const QVariant& c : filas.front())
        if (!c.toString().isEmpty()) return false;
    return true;
}

int frmDocumentos::filaSeleccionada() const {
    const auto filas = GridDocumentos->selectionModel()->selectedRows();
    // Selection is single-row, so the first selected row is the only one; -1 means nothing is
    // selected.
    return filas.isEmpty() ? -1 : filas.front().row();
}

void frmDocumentos::cmdVisualizarPDF_Click() {
    if (!permiso(QStringLiteral("p_visualizarpdf_documentos"),
                 QStringLiteral(" no tiene permisos para visualizar PDF'S")))
        return;
    // The placeholder row is treated as no selection, so the PDF is requested only for a real row.
    const int fila = gridVacio() ? -1 : filaSeleccionada();
    if (fila < 0) return;
    Mod_Documentos::ProcesaArchivoDocumento(
        QStringLiteral("PDF"), sTablaDocumento, modelo_->celda(fila, documents::colSerie),
        modelo_->celda(fila, documents::colFolio).toLongLong(), servicios_);
}

void frmDocumentos::cmdDuplicadoXML_Click() {
    if (!permiso(QStringLiteral("p_duplicadoxml_documentos"),
                 QStringLiteral(" no tiene permisos para Duplicar XML")))
        return;
    const int fila = gridVacio() ? -1 : filaSeleccionada();
    if (fila < 0) return;
    Mod_Documentos::ProcesaArchivoDocumento(
        QStringLiteral("XML"), sTablaDocumento, modelo_->celda(fila, documents::colSerie),
        modelo_->celda(fila, documents::colFolio).toLongLong(), servicios_);
}

void frmDocumentos::cmdEnviarDocto_Click() {
    if (!permiso(QStringLiteral("p_enviar_documentos"),
                 QStringLiteral(" no tiene permisos para Enviar Documentos")))
        return;
    if (gridVacio()) return;
    QString error;
    // The mail settings are read before the row is checked, so a database error is reported even
    // when no row is selected.
    const auto completos = documents::AjustesCorreoCompletos(cn(), &error);
    if (!completos) return errorBaseDatos(error);
    const int fila = filaSeleccionada();
    if (fila < 0) return;
    const QString correo = modelo_->celda(fila, documents::colCorreo);
    // A document is sent only when its status equals kTimbrada and it has an address. This check
    // comes before the settings check, so a row that cannot be sent is reported first.
    if (modelo_->celda(fila, documents::colStatus) != documents::kTimbrada || correo.isEmpty()) {
        platform::prompt().message(
            QStringLiteral("No se puede enviar el Documento, ya que no cuenta con un correo o "
                           "no esta Timbrado el CFDI."),
            aplicacion(), Icon::None, Buttons::Ok);
        return;
    }
    if (!*completos) {
        platform::prompt().message(
            QStringLiteral("Primero debe Configurar la Información del Envió de Correos: "
                           "SMTP,Correo,Password,Remitente,Puerto, etc."),
            aplicacion(), Icon::None, Buttons::Ok);
        return;
    }
    Mod_Documentos::PreparaCorreoDocumento(QStringLiteral("Enviar"), sTablaDocumento,
                                           modelo_->celda(fila, documents::colSerie),
                                           modelo_->celda(fila, documents::colFolio).toLongLong(),
                                           modelo_->celda(fila, documents::colNombre), correo);
}

// A passive status query for the selected row. The grid is not refreshed afterwards, unlike the
// query started from the cancel flow.
void frmDocumentos::cmdStatusXML_Click() {
    if (!permiso(
            QStringLiteral("p_statussat_documentos"),
            QStringLiteral(" no tiene permisos para Consultar el Status de Documentos en el SAT")))
        return;
    const int fila = gridVacio() ? -1 : filaSeleccionada();
    if (fila < 0) return;
    consultaEstatusSat(modelo_->celda(fila, documents::colSerie),
                       modelo_->celda(fila, documents::colFolio).toLongLong(),
                       QStringLiteral("PASIVA"));
}

void frmDocumentos::cmdCancelarXML_Click() {
    if (!permiso(QStringLiteral("p_cancelar_documentos"),
                 QStringLiteral(" no tiene permisos para Cacenlar Documentos")))
        return;
    const int fila = gridVacio() ? -1 : filaSeleccionada();
    if (fila < 0) return;
    // Copies: the refreshes below replace the rows.
    const QString serie = modelo_->celda(fila, documents::colSerie);
    const QString folioTexto = modelo_->celda(fila, documents::colFolio);
    const long long folio = folioTexto.toLongLong();
    const QString status = modelo_->celda(fila, documents::colStatus);
    const QString uuid = modelo_->celda(fila, documents::colUUID);
    const QString tipo = cmbDocumento->currentText();
    const auto pregunta = [](const QString& texto) {
        return platform::prompt().message(texto, QStringLiteral("Confirmación"), Icon::None,
                                          Buttons::YesNo) == Answer::Yes;
    };
    const QString documento = QStringLiteral(" Serie ") + serie + QStringLiteral(" y Folio ") +
                              folioTexto + QStringLiteral(" de ") + tipo + QStringLiteral(" ?");

    // The branches are tried in order. A document in process is offered a status query; if the
    // user answers No, the later branches still apply. Because of short-circuiting, each question
    // is asked only when its status test holds.
    if (status == documents::kEnProcesoCancelacion &&
        pregunta(
            QStringLiteral(
                "El Documento se encuentra en Proceso de Cancelación. ¿Desea Consultar el Nuevo "
                "Status en el SAT del Documento con") +
            documento)) {
        consultaEstatusSat(serie, folio, QStringLiteral("PASIVA"));
        // After the query, the search is rerun so the grid shows the status that came back.
        cmdbuscar_Click();
        return;
    }
    // With no UUID and not cancelled, an internal cancellation is offered. This branch can also be
    // reached after the user declines the in-process query.
    if (status != documents::kCancelada && uuid.isEmpty() &&
        pregunta(QStringLiteral(
                     "El Documento no cuenta con un Folio Fiscal. ¿Desea realizar una Cancelación "
                     "Interna al Documento con") +
                 documento)) {
        using Estado = documents::ResultadoCancelacionInterna::Estado;
        // A database error is shown as critical and the grid is not refreshed. A refusal is shown
        // as a warning, and the grid is refreshed afterwards.
        const auto r = documents::CancelacionInterna(cn(), sTablaDocumento, serie, folio);
        if (r.estado == Estado::ErrorBaseDatos) return errorBaseDatos(r.mensaje);
        if (!r.ok())
            platform::prompt().message(r.mensaje, aplicacion(), Icon::Warning, Buttons::Ok);
        // Refreshed either way: a refusal may come from a change the list does not show yet.
        cmdbuscar_Click();
        return;
    }
    // Cancelled documents stop here with a notice; the two branches above exclude this status.
    if (status == documents::kCancelada) {
        platform::prompt().message(QStringLiteral("El Documento ya ha sido Cancelado."),
                                   aplicacion(), Icon::None, Buttons::Ok);
        return;
    }
    // Only a confirmed cancellation goes on to the motive window.
    if (!pregunta(QStringLiteral("¿Esta Seguro de Cancelar el Documento con") + documento)) return;
    cancellation::ValoresCancelacion v;
    // The branch comes from the row, not from the combo, so it is the document's own branch.
    v.SucursalCan = modelo_->celda(fila, documents::colSucursal);
    v.SerieCan = serie;
    v.FolioCan = folio;
    v.TotalFacCan = modelo_->celda(fila, documents::colTotal).toDouble();
    v.UUIDCan = uuid;
    v.TipoDocumentoCan = sTablaDocumento;
    v.RFCReceptorCan = modelo_->celda(fila, documents::colRFCReceptor);
    v.padre = this;
    // The grid is not refreshed here; the refresh hook registered in the constructor can rerun the
    // search later.
    frmCancelacionMotivoV20::Muestra(v, servicios_);
}

// --- Mail address ----------------------------------------------------------------------

bool frmDocumentos::ValidaCampoCorreo(QLineEdit* caja) {
    // Returns true when the field is empty, which means the caller must stop. The field name is
    // the object name without its first three characters, so "txtSerieCorreo" gives "SerieCorreo".
    if (!caja->text().trimmed().isEmpty()) {
        pintaAmarillo(caja, false);
        return false;
    }
    pintaAmarillo(caja, true);
    platform::prompt().message(
        QStringLiteral("El campo ") + caja->objectName().mid(3) + QStringLiteral(" es requerido"),
        aplicacion(), Icon::Warning);
    // Focus moves to the missing field so the user can fill it straight away.
    caja->setFocus();
    return true;
}

void frmDocumentos::LimpiaCamposCorreo() {
    txtSerieCorreo->clear();
    txtFolioCorreo->clear();
    txtCorreo->clear();
}

void frmDocumentos::cmdActCorreo_Click() {
    // Short-circuiting means only the first empty field is highlighted and reported.
    if (ValidaCampoCorreo(txtSerieCorreo) || ValidaCampoCorreo(txtFolioCorreo)) return;
    QString error;
    using documents::ResultadoCorreo;
    // With no branch selected, an empty branch string is passed. The address is taken as typed,
    // and its length is checked against kLargoCorreo by the result.
    const auto r = documents::ActualizaCorreoDocumento(
        cn(), cmbSucursal->currentIndex() >= 0 ? cmbSucursal->currentText() : QString(),
        txtSerieCorreo->text(), txtFolioCorreo->text(), txtCorreo->toPlainText(), &error);
    switch (r) {
        case ResultadoCorreo::FaltaSerie:
        case ResultadoCorreo::FaltaFolio:
            // These results return without any message.
            return;
        case ResultadoCorreo::FolioInvalido:
            platform::prompt().message(QStringLiteral("El Folio debe ser un número entero."),
                                       QStringLiteral("Verificando Documento Electronico"),
                                       Icon::Warning);
            txtFolioCorreo->setFocus();
            return;
        case ResultadoCorreo::CorreoLargo:
            platform::prompt().message(
                QStringLiteral("El Correo Electronico no puede tener más de %1 caracteres.")
                    .arg(documents::kLargoCorreo),
                QStringLiteral("Verificando Documento Electronico"), Icon::Warning);
            txtCorreo->setFocus();
            return;
        case ResultadoCorreo::SerieAjena:
            platform::prompt().message(
                QStringLiteral("No hay Documentos Generados con la Serie y Folio especificado"),
                QStringLiteral("Buscando Datos de Nomina"), Icon::Warning);
            return;
        case ResultadoCorreo::ErrorBaseDatos:
            return errorBaseDatos(error);
        case ResultadoCorreo::NoExiste:
            platform::prompt().message(QStringLiteral("El Numero de Folio ó Serie No Existe"),
                                       QStringLiteral("Verificando Documento Electronico"),
                                       Icon::Warning);
            // Only NoExiste and Actualizado fall through to the refresh below; every other result
            // returns without searching again.
            break;
        case ResultadoCorreo::Actualizado:
            // The fields are cleared before the notice, so they are already empty when the user
            // sees it.
            LimpiaCamposCorreo();
            platform::prompt().message(
                QStringLiteral("Se Actualizaron los Datos de Correo del Documento "),
                QStringLiteral(" Actualizando Datos de Correo"), Icon::Information);
            break;
    }
    cmdbuscar_Click();
}

// --- Name and RFC boxes ----------------------------------------------------------------

bool frmDocumentos::tipoElegido() {
    // Used by the name and RFC boxes with avisa set. When no type is chosen, it highlights the
    // combo, warns, gives it focus and returns false.
    if (cmbDocumento->currentIndex() >= 0) return true;
    pintaAmarillo(cmbDocumento, true);
    platform::prompt().message(QStringLiteral("El campo Documento es requerido"),
                               QStringLiteral("TOLVEX (Validando  el campo Documento)"),
                               Icon::Warning);
    cmbDocumento->setFocus();
    return false;
}

// These four methods forward to cajas_, which owns the name and RFC boxes and their lists.
void frmDocumentos::LlenarCampos_txtNombreCliente() { cajas_->LlenarCampos_txtNombreCliente(); }
void frmDocumentos::LlenarCampos_txtRFC() { cajas_->LlenarCampos_txtRFC(); }
void frmDocumentos::BorrarAutoCompletar_txtRFC() { cajas_->BorrarAutoCompletar(txtRFC); }
void frmDocumentos::AutoCompletar_txtRFC() { cajas_->AutoCompletar(txtRFC); }
