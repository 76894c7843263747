// The update notice.
#include "maintenance/forms/FrmActualizacion.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "maintenance/Mod_Actualizaciones.h"
#include "platform/Prompt.h"
#include "seal/CarpetaPrograma.h"
#include "shell/Session.h"
#include "shell/VersionPrograma.h"

namespace {

namespace act = maintenance::Mod_Actualizaciones;

// Shown by CmdDescargar_Click when URLAviso is not a strict https address with a host.
const QString kSinDireccion = QStringLiteral(
    "La respuesta del servicio de actualizaciones no trae una dirección de descarga válida.");
// Fifteen twips make a pixel, and px rounds to the nearest one: px(4700) is 313.33 + 0.5,
// truncated to 313, and px(6360) is 424.
constexpr double kTwip = 1.0 / 15.0;
int px(int twips) { return static_cast<int>(twips * kTwip + 0.5); }

}  // namespace

// There is one function object for the whole process, so a replacement holds for every later
// notice until it is replaced again. The default passes the address to QDesktopServices::openUrl
// and discards whether it opened.
std::function<void(const QUrl&)>& FrmActualizacion::AbreDireccion() {
    static std::function<void(const QUrl&)> abre = [](const QUrl& u) {
        QDesktopServices::openUrl(u);
    };
    return abre;
}

// The layout is absolute, in twips turned to pixels, and its texts are placeholders. Form_Load
// must run before the dialog is shown, as VerificaActualizacion does.
FrmActualizacion::FrmActualizacion(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FrmActualizacion"));
    setWindowTitle(QStringLiteral("Actualización disponible"));
    setFixedSize(px(6360), px(5370));

    auto* Frame1 = new QGroupBox(this);
    Frame1->setGeometry(px(120), 0, px(6135), px(3375));
    LblMensaje = new QLabel(QStringLiteral("Mensaje Actualización"), Frame1);
    LblMensaje->setObjectName(QStringLiteral("LblMensaje"));
    LblMensaje->setGeometry(px(120), px(240), px(5775), px(2895));
    LblMensaje->setWordWrap(true);
    LblMensaje->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont f = LblMensaje->font();
    f.setPointSizeF(9.75);
    LblMensaje->setFont(f);

    auto* Frame2 = new QGroupBox(this);
    Frame2->setGeometry(px(120), px(3360), px(6135), px(1215));
    auto* Label1 = new QLabel(QStringLiteral("En caso de presentar problemas con la actualización, "
                                             "puede realizar la descarga manualmente, "
                                             "copiando y pegando en su navegador la siguiente URL, "
                                             "y copiando el ejecutable descargado a "
                                             "la carpeta del sistema."),
                              Frame2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(px(120), px(60), px(5895), px(735));
    Label1->setWordWrap(true);
    Label1->setStyleSheet(QStringLiteral("color: #808080;"));
    QFont chica = Label1->font();
    chica.setPointSizeF(chica.pointSizeF() * 0.9);
    Label1->setFont(chica);
    txtURL = new QLineEdit(Frame2);
    txtURL->setObjectName(QStringLiteral("txtURL"));
    txtURL->setGeometry(px(120), px(840), px(5895), px(285));
    // Read-only so the address can be copied for a manual download; CmdDescargar_Click reads
    // AvisoActualizacion itself, not this box.
    txtURL->setReadOnly(true);
    txtURL->setStyleSheet(QStringLiteral("color: #808080;"));

    CmdDescargar = new QPushButton(QStringLiteral("Descargar Actualización"), this);
    CmdDescargar->setObjectName(QStringLiteral("CmdDescargar"));
    CmdDescargar->setGeometry(px(2760), px(4700), px(2175), px(495));
    CmdPosponer = new QPushButton(QStringLiteral("Más tarde"), this);
    CmdPosponer->setObjectName(QStringLiteral("CmdPosponer"));
    CmdPosponer->setGeometry(px(5040), px(4700), px(1095), px(495));

    connect(CmdDescargar, &QPushButton::clicked, this, &FrmActualizacion::CmdDescargar_Click);
    connect(CmdPosponer, &QPushButton::clicked, this, &FrmActualizacion::CmdPosponer_Click);
}

void FrmActualizacion::Form_Load() {
    const QString titulo = shell::kTituloAplicacion;
    const auto& aviso = act::AvisoActualizacion();
    setWindowTitle(titulo + QStringLiteral(" - Actualización disponible"));
    // EstadoAviso from 1 to 5 asks; 0, or any other value not above 0, gives the text that
    // insists.
    const bool pregunta = aviso.EstadoAviso > 0;
    const QString salto = QStringLiteral("\r\n");
    LblMensaje->setText(
        (pregunta ? QStringLiteral("Se ha encontrado una actualización disponible para su sistema ")
                  : QStringLiteral("Hay una actualización disponible para su sistema ")) +
        titulo + QStringLiteral(".") + salto + salto +
        QStringLiteral("Detalles de la Actualización: ") + salto + aviso.DescripcionAviso + salto +
        salto +
        (pregunta
             ? QStringLiteral("¿Desea actualizar ahora?")
             : QStringLiteral("Es necesario instalar la actualización para poder continuar.")));
    // An update can always be put off: a stale answer must not keep the program from starting.
    CmdDescargar->move(px(2760), CmdDescargar->y());
    CmdPosponer->setVisible(true);
    txtURL->setText(aviso.URLAviso);
    // Puts the start of a long address, its scheme and host, in view rather than its end.
    txtURL->setCursorPosition(0);
    // Reset so that a dialog loaded again does not report a postponement from an earlier use.
    Pospuesto = false;
}

void FrmActualizacion::CmdDescargar_Click() {
    // Nothing fetched is run: the update is taken from the vendor's page in the browser.
    const QUrl direccion(act::AvisoActualizacion().URLAviso.trimmed(), QUrl::StrictMode);
    if (direccion.isValid() && direccion.scheme() == QLatin1String("https") &&
        !direccion.host().isEmpty())
        AbreDireccion()(direccion);
    else
        platform::prompt().message(kSinDireccion, QStringLiteral("Mensaje"),
                                   platform::Icon::Warning, platform::Buttons::Ok);
    // The dialog closes either way with Pospuesto still false, so the start goes on.
    accept();
}

void FrmActualizacion::CmdPosponer_Click() {
    // Pospuesto is set whatever Pospone returns about its statement.
    act::Pospone(shell::session().cnBaseDatos);
    Pospuesto = true;
    accept();
}

void FrmActualizacion::VerificaActualizacion() {
    // Started first because it only launches worker threads and returns. The updater files then
    // download while the service is asked and the notice waits for the user.
    act::DescargaActualizador(seal::CarpetaPrograma());
    auto& cn = shell::session().cnBaseDatos;
    // SinTabla, SinRespuesta and SinAviso fall to default and let the start continue without a
    // message; only a failed database probe shows one.
    switch (act::RevisaActualizacion(cn)) {
        case act::Verificacion::ErrorSondeo:
            platform::prompt().message(
                QStringLiteral("Ha ocurrio un Error al procesar la conexion a la base de datos"),
                QStringLiteral("TOLVEXFCFDI"), platform::Icon::Critical, platform::Buttons::Ok);
            return;
        case act::Verificacion::Aviso: {
            // A parentless dialog on the stack, loaded before it is shown because the constructor
            // leaves placeholder text.
            FrmActualizacion aviso;
            aviso.Form_Load();
            // Whatever way it is closed, the start goes on.
            platform::prompt().showModal(&aviso);
            return;
        }
        default:
            return;
    }
}
