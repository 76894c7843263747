// The backup and restore window.
#include "maintenance/forms/FrmRespaldoTolvex.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "maintenance/Respaldo.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/ModEstandarSistema.h"
#include "shell/forms/VentanaUnica.h"

namespace {

// Title of every warning raised through aviso below.
const QString kTitulo = QStringLiteral("VELSARIO");

// The platform gives no error numbers: the description alone tells what failed, with no
// constant number before it.
QString conError(const QString& texto, const QString& descripcion) {
    // Appends one trailing space after the description, so the text "Error: " with the description
    // "disk full" gives "Error: disk full ".
    return texto + descripcion + QStringLiteral(" ");
}

void aviso(const QString& texto) {
    // A warning with a single Ok button and the common title; the callers return right after it.
    platform::prompt().message(texto, kTitulo, platform::Icon::Warning, platform::Buttons::Ok);
}

QPushButton* botonImagen(const char* nombre, QStyle::StandardPixmap imagen, const QString& ayuda,
                         QWidget* padre) {
    // An icon-only button: the text is empty and the image comes from the current style, so the
    // tooltip is its only label.
    auto* b = new QPushButton(padre->style()->standardIcon(imagen), QString(), padre);
    b->setObjectName(QLatin1String(nombre));
    b->setToolTip(ayuda);
    b->setIconSize(QSize(32, 32));
    // The fixed 56 by 48 size keeps both image buttons the same whatever the layout offers, with
    // room around the 32-pixel icon.
    b->setFixedSize(56, 48);
    return b;
}

}  // namespace

FrmRespaldoTolvex::FrmRespaldoTolvex(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FrmRespaldoTolvex"));
    setWindowTitle(QStringLiteral("Restaurar/Respaldar Base de Datos TOLVEXFAC"));

    auto* encabezado = new QLabel(QStringLiteral("Seleccione la opción que desee realizar:"), this);
    OptRespaldo = new QRadioButton(QStringLiteral("Respaldar Base de Datos"), this);
    OptRespaldo->setObjectName(QStringLiteral("OptRespaldo"));
    OptRespaldo->setToolTip(QStringLiteral("Crea un Respaldo de la Base de Datos"));
    CmdRespaldar = botonImagen("CmdRespaldar", QStyle::SP_DialogSaveButton,
                               QStringLiteral("Almacenar Respaldo"), this);
    OptRestaurar = new QRadioButton(QStringLiteral("Restaurar Base de Datos"), this);
    OptRestaurar->setObjectName(QStringLiteral("OptRestaurar"));
    OptRestaurar->setToolTip(QStringLiteral("Restaura su Base de Datos a un Estado Anterior"));
    CmdRestaurar = botonImagen("CmdRestaurar", QStyle::SP_BrowserReload,
                               QStringLiteral("Restaurar Base de Datos"), this);

    LblAdvertencia = new QLabel(QStringLiteral("A D V E R T E N C I A !!"), this);
    LblAdvertencia->setObjectName(QStringLiteral("LblAdvertencia"));
    QFont negrita = LblAdvertencia->font();
    negrita.setBold(true);
    LblAdvertencia->setFont(negrita);
    const auto casilla = [this](const char* nombre, const QString& texto, bool marcada) {
        auto* c = new QCheckBox(texto, this);
        c->setObjectName(QLatin1String(nombre));
        c->setChecked(marcada);
        return c;
    };
    // The three statements start checked and are never read; only ChkAcepto starts unchecked, and
    // it is the one CmdRestaurar_Click requires.
    ChkAcepto1 =
        casilla("ChkAcepto1", QStringLiteral("Ya hice el Respaldo de la Base de Datos."), true);
    ChkAcepto2 =
        casilla("ChkAcepto2", QStringLiteral("Se Eliminara TODA la Base de Datos Anterior."), true);
    ChkAcepto3 = casilla("ChkAcepto3",
                         QStringLiteral("Se Restaurara la BD por el Respaldo Seleccionado."), true);
    ChkAcepto = casilla("ChkAcepto", QStringLiteral("Acepto Restaurar"), false);
    ChkAcepto->setToolTip(QStringLiteral("Acepto los Terminos Anteriores"));

    auto* respaldo = new QGridLayout;
    respaldo->addWidget(OptRespaldo, 0, 0);
    respaldo->addWidget(CmdRespaldar, 0, 1, Qt::AlignRight);
    auto* terminos = new QGroupBox(this);
    auto* t = new QVBoxLayout(terminos);
    t->addWidget(LblAdvertencia);
    // The terms group lists the warning, then the three statements, then the acceptance box last.
    for (QCheckBox* c : {ChkAcepto1, ChkAcepto2, ChkAcepto3, ChkAcepto}) t->addWidget(c);
    auto* restaura = new QGridLayout;
    restaura->addWidget(OptRestaurar, 0, 0);
    restaura->addWidget(CmdRestaurar, 0, 1, Qt::AlignRight);
    restaura->addWidget(terminos, 1, 0, 1, 2);

    auto* todo = new QVBoxLayout(this);
    todo->addWidget(encabezado);
    todo->addLayout(respaldo);
    todo->addSpacing(8);
    todo->addLayout(restaura);
    // SetFixedSize pins the window to the layout's size hint, so the operator cannot resize it.
    todo->setSizeConstraint(QLayout::SetFixedSize);

    // Connected to clicked, which fires on operator action but not on setChecked, so programmatic
    // checks must call the handlers themselves.
    connect(OptRespaldo, &QRadioButton::clicked, this, &FrmRespaldoTolvex::OptRespaldo_Click);
    connect(OptRestaurar, &QRadioButton::clicked, this, &FrmRespaldoTolvex::OptRestaurar_Click);
    connect(CmdRespaldar, &QPushButton::clicked, this, &FrmRespaldoTolvex::CmdRespaldar_Click);
    connect(CmdRestaurar, &QPushButton::clicked, this, &FrmRespaldoTolvex::CmdRestaurar_Click);
}

FrmRespaldoTolvex* FrmRespaldoTolvex::Muestra() {
    // QPointer drops to null when the window is destroyed, so the next call builds a new one.
    static QPointer<FrmRespaldoTolvex> unica;
    return shell::forms::MuestraUnica(
        unica, [] { return new FrmRespaldoTolvex(shell::session().frmPrincipal); });
}

void FrmRespaldoTolvex::Form_Load() {
    // setChecked does not emit clicked, so the handler is called directly to leave the restore
    // terms disabled at load.
    OptRespaldo->setChecked(true);
    OptRespaldo_Click();
}

void FrmRespaldoTolvex::OptRespaldo_Click() {
    // Both radio buttons share this window as parent and are auto-exclusive; choosing backup
    // disables the whole restore terms group, but a checked ChkAcepto stays checked.
    for (QWidget* w : std::initializer_list<QWidget*>{LblAdvertencia, ChkAcepto1, ChkAcepto2,
                                                      ChkAcepto3, ChkAcepto})
        w->setEnabled(false);
}

void FrmRespaldoTolvex::OptRestaurar_Click() {
    // Re-enables the terms so the acceptance box can be ticked before restoring.
    for (QWidget* w : std::initializer_list<QWidget*>{LblAdvertencia, ChkAcepto1, ChkAcepto2,
                                                      ChkAcepto3, ChkAcepto})
        w->setEnabled(true);
}

bool FrmRespaldoTolvex::CrearRespaldo() {
    auto& s = shell::session();
    const QString db = s.sBaseDatosEmpresa;
    // Both paths are stored before the backup runs, so UbicarRespaldo reads them afterwards;
    // before any call RutaRespaldoSQL is empty and the existence check there fails.
    CarpetaRespaldoSQL = maintenance::CarpetaRespaldoSQL(s.cnBaseDatos);
    RutaRespaldoSQL = maintenance::RutaRespaldoSQL(s.cnBaseDatos, db);
    const maintenance::Resultado r = maintenance::CreaRespaldo(s.cnBaseDatos, db);
    // On failure the operator sees this detailed warning and then the shorter one from
    // CmdRespaldar_Click.
    if (!r.ok)
        aviso(conError(
            QStringLiteral(
                "No se pudo Generar el Respaldo .bak desde SQL a la carpeta Backup, Error: "),
            r.error));
    return r.ok;
}

void FrmRespaldoTolvex::UbicarRespaldo() {
    const QString db = shell::session().sBaseDatosEmpresa;
    // Offers the home folder with the database name as the default file name; an empty result
    // means the dialog was cancelled and nothing happens.
    const QString destino = platform::prompt().saveFile(QString(), QDir::home().filePath(db),
                                                        QStringLiteral("Respaldo *.bak (*.bak)"));
    if (destino.isEmpty()) return;
    // Checked again before copying, so a file removed since CrearRespaldo gives a warning instead
    // of a copy attempt.
    if (!QFileInfo::exists(RutaRespaldoSQL)) {
        aviso(
            QStringLiteral("No se pudo Copiar y Almacenar el Respaldo en la carpeta especificada"));
        return;
    }
    const maintenance::Resultado r = maintenance::CopiaRespaldo(RutaRespaldoSQL, destino);
    if (!r.ok) {
        aviso(conError(QStringLiteral("Ocurrio un Error al Copiar el Respaldo, Error: "), r.error));
        return;
    }
    // Success message with an empty title and no icon, unlike the warnings.
    platform::prompt().message(QStringLiteral("Se Copio y Almaceno el Respaldo en ") + destino +
                                   QStringLiteral(" Exitosamente"),
                               QString(), platform::Icon::None, platform::Buttons::Ok);
}

void FrmRespaldoTolvex::CmdRespaldar_Click() {
    // The button stays enabled in either mode, so this check is what ties it to the backup option.
    if (!OptRespaldo->isChecked()) {
        aviso(QStringLiteral("Seleccione la Opcion Respaldar Base de Datos"));
        return;
    }
    // UbicarRespaldo is only reached after the server-side file has been written.
    if (!CrearRespaldo()) {
        aviso(QStringLiteral("No se pudo generar el Respaldo .bak en la carpeta backup de SQL "));
        return;
    }
    UbicarRespaldo();
}

void FrmRespaldoTolvex::CmdRestaurar_Click() {
    if (!OptRestaurar->isChecked()) {
        aviso(QStringLiteral("Seleccione la Opcion Restaurar Base de Datos"));
        return;
    }
    // Only the acceptance box is checked; the three statements above it are not.
    if (!ChkAcepto->isChecked()) {
        aviso(QStringLiteral(
            "Seleccione la opcion de < Acepto Restaurar > para restaurar la Base de Datos"));
        return;
    }
    // Cancelling the file dialog returns an empty string and leaves the database untouched.
    const QString archivo = platform::prompt().openFile(
        QString(), QDir::homePath(), QStringLiteral("Archivo de Llave *.bak (*.bak)"));
    if (archivo.isEmpty()) return;
    auto& s = shell::session();
    // Restores over the current company database through the session connection.
    const maintenance::Resultado r =
        maintenance::RestauraRespaldo(s.cnBaseDatos, s.sBaseDatosEmpresa, archivo);
    if (!r.ok) {
        aviso(conError(QStringLiteral("Ocurrio un Error al Restaurar la BD, Error: "), r.error));
        return;
    }
    platform::prompt().message(
        QStringLiteral("Restauracion completa, la aplicación se cerrará, Vuelva a Abrir "
                       "la aplicacion y revise su información"),
        QString(), platform::Icon::None, platform::Buttons::Ok);
    // Reached only after a successful restore and once the message call returns; every failure
    // path returns earlier and the program keeps running.
    ModEstandar::FinPrograma();
}
