// The checks of the company save, in their order, and what unticked or hidden controls let
// through.
#include <QTabWidget>

#include "PruebaGuardaEmpresa.h"

namespace pruebaempresa {
namespace {

// When the authentication and own-server boxes are unticked, the stored mail values are blanked on
// save, and the authentication flag is stored as 0.
TEST_F(GuardaEmpresaVentana, UntickedMailGroupsAreStoredEmpty) {
    empresaValida(
        {{QStringLiteral("DOMINIO"), QStringLiteral("smtp.kemper.mx")},
         {QStringLiteral("PUERTOCORREO"), QStringLiteral("587")},
         {QStringLiteral("REMITENTE"), QStringLiteral("nomina@kemper.mx")},
         {QStringLiteral("REQUIEREAUTENTICACION"), 1},
         {QStringLiteral("USUARIOCORREO"), QStringLiteral("nomina")},
         {QStringLiteral("PASSWORDCORREO"), platform::secrets::encrypt(QStringLiteral("x"))}});
    abre();
    casilla(QStringLiteral("chckAutenticacion"))->setChecked(false);
    casilla(QStringLiteral("chckip"))->setChecked(false);
    test::ScriptedPrompt prompt;
    guarda();
    // ASSERT stops the test before the row is read if any check refused the save.
    ASSERT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    EXPECT_EQ(
        fila(QStringLiteral("VARSIS"), {"DOMINIO", "REMITENTE", "PUERTOCORREO", "USUARIOCORREO",
                                        "PASSWORDCORREO", "REQUIEREAUTENTICACION"}),
        QStringList({"DOMINIO=", "REMITENTE=", "PUERTOCORREO=", "USUARIOCORREO=", "PASSWORDCORREO=",
                     "REQUIEREAUTENTICACION=0"}));
}

// Values whose controls are not shown are read back unchanged and never trigger a refusal, in both
// VARSIS and SUCURSALES, and the window closes after a silent save.
TEST_F(GuardaEmpresaVentana, HiddenControlsNeverBlockAndPassThrough) {
    empresaValida({{QStringLiteral("PAGARE"), 1},
                   {QStringLiteral("PINTERES"), 0},
                   {QStringLiteral("PPLAZO"), QStringLiteral("Mensual")},
                   {QStringLiteral("PROMOCIONES"), 1},
                   {QStringLiteral("TPROMOCIONES"), QStringLiteral("promo.jpg")},
                   {QStringLiteral("TCUPONES"), QStringLiteral("cupon.jpg")}});
    // These branch values are set straight in the table, since no visible control holds them.
    ejecuta(QStringLiteral(
        "UPDATE SUCURSALES SET IVA = 0, SERIENOTACARGO = 'NCA', SERIETRASLADO = 'TR'"));
    abre();
    test::ScriptedPrompt prompt;
    guarda();
    EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    EXPECT_FALSE(abierta());
    EXPECT_EQ(fila(QStringLiteral("VARSIS"),
                   {"PAGARE", "PINTERES", "PPLAZO", "PROMOCIONES", "TPROMOCIONES", "TCUPONES"}),
              QStringList({"PAGARE=1", "PINTERES=0", "PPLAZO=Mensual", "PROMOCIONES=1",
                           "TPROMOCIONES=promo.jpg", "TCUPONES=cupon.jpg"}));
    EXPECT_EQ(fila(QStringLiteral("SUCURSALES"), {"IVA", "SERIENOTACARGO", "SERIETRASLADO"}),
              QStringList({"IVA=0", "SERIENOTACARGO=NCA", "SERIETRASLADO=TR"}));
}

// A logo that is already stored and not chosen again is neither copied nor overwritten, and its
// name stays in VARSIS.
TEST_F(GuardaEmpresaVentana, StoredLogoNotChosenAgainIsLeftAsItIs) {
    QDir(datos).mkpath(QStringLiteral("imagenes"));
    ASSERT_TRUE(pruebasat::escribe(imagen(QStringLiteral("logo.png")), "ORIGINAL"));
    empresaValida({{QStringLiteral("LOGOTIPO"), QStringLiteral("logo.png")}});
    abre();
    test::ScriptedPrompt prompt;
    guarda();
    EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    EXPECT_EQ(pruebasat::lee(imagen(QStringLiteral("logo.png"))), QByteArray("ORIGINAL"));
    // Only logo.png in the images folder shows that the save made no extra copy.
    EXPECT_EQ(QDir(QDir(datos).filePath(QStringLiteral("imagenes"))).entryList(QDir::Files),
              QStringList({QStringLiteral("logo.png")}));
    EXPECT_EQ(valor(QStringLiteral("VARSIS"), QStringLiteral("LOGOTIPO")),
              QStringLiteral("logo.png"));
}

// Each case breaks one rule of an otherwise valid new company. The save must show exactly that
// check's message and icon, keep the window open and write no row.
TEST_F(GuardaEmpresaVentana, FailedChecksStopBeforeAnythingIsWritten) {
    struct Caso {
        const char* nombre;
        std::function<void()> prepara;
        QString mensaje;
        // Warning is the default icon; only the authentication case expects Information.
        platform::Icon icono = platform::Icon::Warning;
        // -1 means the tab is not asserted; only the postal-code case expects tab 0.
        int pestana = -1;  // the tab the refusal brings forward, when it is checked
    };
    // caja returns a deferred setter so that the box is filled only after abre and
    // llenaEmpresaNueva have run.
    const auto caja = [this](const char* n, const char* v) {
        return [=, this] { pon(QString::fromLatin1(n), QString::fromUtf8(v)); };
    };
    const auto origen = [this](const char* v) {
        return [=, this] {
            c<QComboBox>(QStringLiteral("CmbOrecurso"))->setEditText(QString::fromLatin1(v));
        };
    };
    const Caso casos[] = {
        {"blank name", caja("txtDenominacion", "  "),
         QStringLiteral("El campo Denominacion es requerido")},
        {"no regime", [this] { c<QComboBox>(QStringLiteral("CmbRfiscal"))->setCurrentIndex(-1); },
         QStringLiteral("El campo Regimen Fiscal debe ser ingresado")},
        {"short postal code", caja("txtCP", "0660"),
         QStringLiteral("El campo CP debe ser de 5 digitos"), platform::Icon::Warning, 0},
        {"person without CURP",
         [this] {
             // A 13-character RFC is paired with a 17-character CURP; the refusal asks for 18.
             pon(QStringLiteral("txtRFC"), QStringLiteral("KEMU900317AB1"));
             pon(QStringLiteral("txtCURP"), QStringLiteral("KEMU900317HDFRRN0"));
         },
         QStringLiteral(
             "Solo se permiten 18 caracteres en este campo ya que es una persona física")},
        {"origin of three letters", origen("IMX"),
         QStringLiteral("Solo se permiten 2 caracteres en este campo")},
        {"origin in small letters", origen("im"),
         QStringLiteral("Tipo de Origen Recurso no valido en el catalago del SAT")},
        {"mixed origin without amount",
         [this] {
             // The IM origin with an amount of 0 is refused with this message.
             c<QComboBox>(QStringLiteral("CmbOrecurso"))->setEditText(QStringLiteral("IM"));
             pon(QStringLiteral("TDBMontoRecurso"), QStringLiteral("0"));
         },
         QStringLiteral("Solo se permiten 18 caracteres en este campo")},
        {"bad RFC", caja("txtRFC", "EKU900317"), QStringLiteral("Configuracíon del RFC no valida")},
        {"bad employer RFC", caja("txtPATRORIGEN", "EKU9003"),
         QStringLiteral("Configuracíon del RFC Patron Origen no valida")},
        {"mail server without port",
         [this] {
             casilla(QStringLiteral("chckip"))->setChecked(true);
             pon(QStringLiteral("txtServer"), QStringLiteral("smtp.kemper.mx"));
         },
         QStringLiteral("El campo Puerto es requerido")},
        {"malformed sender",
         [this] {
             casilla(QStringLiteral("chckip"))->setChecked(true);
             pon(QStringLiteral("txtServer"), QStringLiteral("smtp.kemper.mx"));
             pon(QStringLiteral("txtPuerto"), QStringLiteral("25"));
             pon(QStringLiteral("txtEmail"), QStringLiteral("nomina@kemper"));
         },
         QStringLiteral("El campo Email esta mal escrito o es incorrecto")},
        {"authentication without server",
         [this] { casilla(QStringLiteral("chckAutenticacion"))->setChecked(true); },
         QStringLiteral("Si usa Autenticacion de Correo, debe Especificar el Servidor SMTP de "
                        "Correo y el Correo Saliente"),
         platform::Icon::Information},
        {"mail body longer than its column",
         [this] {
             c<QPlainTextEdit>(QStringLiteral("txtMensajeCorreo"))
                 ->setPlainText(QString(8001, u'x'));
         },
         QStringLiteral("El campo MensajeCorreo no puede tener más de 8000 caracteres")},
        {"chosen logo deleted since",
         [this] {
             // The logo is chosen while the file exists and deleted afterwards, so the save itself
             // has to find the path gone.
             const QString logo = dir.filePath(QStringLiteral("borrado.png"));
             ASSERT_TRUE(pruebasat::escribe(logo, "PNG"));
             test::ScriptedPrompt elige;
             eligeLogo(elige, logo);
             QFile::remove(logo);
         },
         QStringLiteral("La Ruta Especificada en el Logotipo No es Correcta")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        abre();
        // Every case starts from the same valid filling, so only what prepara changes can cause
        // the refusal.
        llenaEmpresaNueva();
        caso.prepara();
        // Whichever tab is open, the refused box comes into view.
        auto* pestanas = c<QTabWidget>(QStringLiteral("TabContribuyente"));
        // The last tab is brought forward first, so a refusal has to move the view for the tab and
        // focus checks to pass.
        pestanas->setCurrentIndex(pestanas->count() - 1);
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        guarda();
        // A single prompt shows that the checks stop at the first failure instead of reporting
        // several.
        ASSERT_EQ(prompt.shown().size(), 1u) << prompt.messages().join('\n').toStdString();
        EXPECT_EQ(prompt.last().text, caso.mensaje);
        EXPECT_EQ(prompt.last().icon, caso.icono);
        if (caso.pestana >= 0) EXPECT_EQ(pestanas->currentIndex(), caso.pestana);
        // When some widget has focus, it must lie on the tab now shown.
        if (const QWidget* foco = pestanas->window()->focusWidget())
            EXPECT_TRUE(pestanas->currentWidget()->isAncestorOf(foco))
                << foco->objectName().toStdString();
        EXPECT_TRUE(abierta());
        // Zero rows in both tables show that nothing was written before or after the refused
        // check.
        EXPECT_EQ(filas(QStringLiteral("VARSIS")), 0);
        EXPECT_EQ(filas(QStringLiteral("SUCURSALES")), 0);
        // The window is closed each round so that the next case reopens it fresh.
        cierraVentana();
    }
}

}  // namespace
}  // namespace pruebaempresa
