// The update notice.
#include "maintenance/forms/FrmActualizacion.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "maintenance/Mod_Actualizaciones.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "seal/CarpetaPrograma.h"
#include "shell/Session.h"
#include "shell/VersionPrograma.h"
#include "shell/forms/ModEstandarSistema.h"

namespace {

namespace act = maintenance::Mod_Actualizaciones;

// After this day the notice can no longer be postponed.
const QDate kCorte = QDate::fromString(QStringLiteral("03/10/2022"), QStringLiteral("dd/MM/yyyy"));
constexpr double kTwip = 1.0 / 15.0;
int px(int twips) { return static_cast<int>(twips * kTwip + 0.5); }

}  // namespace

std::function<void(const QUrl&)>& FrmActualizacion::AbreDireccion() {
    static std::function<void(const QUrl&)> abre = [](const QUrl& u) { QDesktopServices::openUrl(u); };
    return abre;
}

FrmActualizacion::FrmActualizacion(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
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
    auto* Label1 = new QLabel(
        QStringLiteral("En caso de presentar problemas con la actualización, puede realizar la descarga manualmente, "
                       "copiando y pegando en su navegador la siguiente URL, y copiando el ejecutable descargado a "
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
    const bool pregunta = aviso.EstadoAviso > 0;
    const QString salto = QStringLiteral("\r\n");
    LblMensaje->setText((pregunta ? QStringLiteral("Se ha encontrado una actualización disponible para su sistema ")
                                  : QStringLiteral("Hay una actualización disponible para su sistema ")) +
                        titulo + QStringLiteral(".") + salto + salto + QStringLiteral("Detalles de la Actualización: ") +
                        salto + aviso.DescripcionAviso + salto + salto +
                        (pregunta ? QStringLiteral("¿Desea actualizar ahora?")
                                  : QStringLiteral("Es necesario instalar la actualización para poder continuar.")));
    const bool posponible = platform::Clock::today() <= kCorte;
    CmdDescargar->move(px(posponible ? 2760 : 3960), CmdDescargar->y());
    CmdPosponer->setVisible(posponible);
    if (!posponible) CmdPosponer->move(px(6500), CmdPosponer->y());
    txtURL->setText(aviso.URLAviso);
    txtURL->setCursorPosition(0);
    Pospuesto = false;
}

void FrmActualizacion::CmdDescargar_Click() {
    const QString carpeta = seal::CarpetaPrograma();
    const QString actualizador = QDir(carpeta).filePath(act::kActualizador);
    if (QFileInfo(actualizador).isFile()) {
        QProcess::startDetached(actualizador, {}, carpeta);
        ModEstandar::FinPrograma();
        return;
    }
    const QString salto = QStringLiteral("\r\n");
    if (platform::prompt().message(
            QStringLiteral("No se ha encontrado el gestor de Actualizaciones Automáticas en la ubicación: ") + salto +
                QDir::toNativeSeparators(carpeta) + QStringLiteral("/") + act::kActualizador + QStringLiteral(" ") +
                salto + QStringLiteral("¿Desea realizar la descarga y actualización manualmente?"),
            QStringLiteral("Mensaje"), platform::Icon::None, platform::Buttons::YesNo) == platform::Answer::Yes) {
        const QUrl direccion(act::AvisoActualizacion().URLAviso);
        if (direccion.isValid() && !direccion.isEmpty()) AbreDireccion()(direccion);
    }
    ModEstandar::FinPrograma();
}

void FrmActualizacion::CmdPosponer_Click() {
    act::Pospone(shell::session().cnBaseDatos);
    Pospuesto = true;
    accept();
}

void FrmActualizacion::done(int r) {
    QDialog::done(r);
    // Any way out but "Más tarde" ends the program.
    if (!Pospuesto && !ModEstandar::ProgramaTerminado()) ModEstandar::FinPrograma();
}

void FrmActualizacion::VerificaActualizacion() {
    act::DescargaActualizador(seal::CarpetaPrograma());
    auto& cn = shell::session().cnBaseDatos;
    switch (act::RevisaActualizacion(cn)) {
    case act::Verificacion::ErrorSondeo:
        platform::prompt().message(QStringLiteral("Ha ocurrio un Error al procesar la conexion a la base de datos"),
                                   QStringLiteral("TOLVEXFCFDI"), platform::Icon::Critical, platform::Buttons::Ok);
        return;
    case act::Verificacion::Aviso: {
        FrmActualizacion aviso;
        aviso.Form_Load();
        platform::prompt().showModal(&aviso);
        // A test's prompt may hide the notice without closing it: that is no "Más tarde" either.
        if (!aviso.Pospuesto && !ModEstandar::ProgramaTerminado()) ModEstandar::FinPrograma();
        return;
    }
    default:
        return;
    }
}
