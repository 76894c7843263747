// What the company data window shows when it opens: mode, mail presets and groups, images,
// series options, regime, term list, passwords, and the single instance.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "PruebaEmpresa.h"
#include "platform/Secrets.h"

namespace pruebaempresa {
namespace {

class CargaEmpresa : public Empresa {
protected:
    QCheckBox* casilla(const QString& n) { return c<QCheckBox>(n); }
    QRadioButton* opcion(const QString& n) { return c<QRadioButton>(n); }
    // Shown on its tab: not hidden by the window itself.
    bool marcaVisible(const QString& n) { return !c<QWidget>(n)->isHidden(); }
};

// With no stored company and no branch the window stays in mode 1, insert mode per the test's
// name; the origin and regime counts of 3 are what the fixture's catalogues must hold, and a
// regime index of -1 means the list was filled without picking an entry.
TEST_F(CargaEmpresa, EmptyTablesLeaveTheFirstStateAndInsertMode) {
    abre();
    EXPECT_EQ(ventana->Opcion, 1);
    EXPECT_EQ(texto("txtEmpresa"), QString());
    EXPECT_EQ(texto("CmbProveedor"), QString());
    EXPECT_FALSE(casilla("chckip")->isChecked());
    auto* origen = c<QComboBox>(QStringLiteral("CmbOrecurso"));
    EXPECT_EQ(origen->count(), 3);
    EXPECT_EQ(origen->currentText(), QString()) << "filling the list chooses nothing";
    auto* regimen = c<QComboBox>(QStringLiteral("CmbRfiscal"));
    ASSERT_EQ(regimen->count(), 3);
    EXPECT_EQ(regimen->itemText(0), QStringLiteral("601 - General de Ley Personas Morales"));
    EXPECT_EQ(regimen->currentIndex(), -1);
    EXPECT_TRUE(c<QPushButton>(QStringLiteral("CmdGuardar"))->isEnabled());
}

// With the origin catalogue emptied, the list holds just the import offer, and that entry is not
// selected, so opening never starts an import by itself.
TEST_F(CargaEmpresa, EmptyOriginCatalogueOffersItsImport) {
    ejecuta(QStringLiteral("DELETE FROM CAT_ORIGENRECURSO"));
    abre();
    auto* origen = c<QComboBox>(QStringLiteral("CmbOrecurso"));
    ASSERT_EQ(origen->count(), 1);
    EXPECT_EQ(origen->itemText(0), QStringLiteral("IMPORTAR CATÁLOGO DE ORIGENRECURSO"));
    EXPECT_EQ(origen->currentText(), QString());
}

// Only a SUCURSALES row moves the mode to 2. A VARSIS row alone leaves mode 1 and only fills the
// company name, and both rows together still give 2.
TEST_F(CargaEmpresa, ModeFollowsTheBranchTableAlone) {
    struct Caso {
        bool varsis, sucursal;
        short opcion;
    };
    for (const Caso caso : {Caso{true, false, 1}, Caso{false, true, 2}, Caso{true, true, 2}}) {
        SCOPED_TRACE(testing::Message()
                     << "varsis " << caso.varsis << " sucursal " << caso.sucursal);
        // Both tables are emptied each round so a row left by the previous case cannot decide this
        // case's mode.
        ejecuta(QStringLiteral("DELETE FROM VARSIS"));
        ejecuta(QStringLiteral("DELETE FROM SUCURSALES"));
        if (caso.varsis) empresaGuardada({{QStringLiteral("EMPRESA"), QStringLiteral("KEMPER")}});
        if (caso.sucursal)
            inserta(QStringLiteral("SUCURSALES"),
                    {{QStringLiteral("SUCURSAL"), QStringLiteral("1")}});
        abre();
        EXPECT_EQ(ventana->Opcion, caso.opcion);
        EXPECT_EQ(texto("txtEmpresa"), caso.varsis ? QStringLiteral("KEMPER") : QString());
        // The window is closed after each case because showing it while it is open reuses it
        // without reloading, as ShowingAgainBringsTheOpenWindowForwardWithoutReloading checks; the
        // next abre would otherwise read nothing new.
        cierraVentana();
    }
}

TEST_F(CargaEmpresa, StoredCompanyFillsItsBoxes) {
    empresaGuardada({{QStringLiteral("EMPRESA"), QStringLiteral("KEMPER")},
                     {QStringLiteral("DENOMINACION"), QStringLiteral("ESCUELA KEMPER URGATE")},
                     {QStringLiteral("CP"), QStringLiteral("06600")},
                     {QStringLiteral("ORIGENRECURSO"), QStringLiteral("IM")},
                     {QStringLiteral("MONTORECURSOPROPIO"), QStringLiteral("1500.50")},
                     {QStringLiteral("FACATRADQUIRENTE"), QStringLiteral("FA123")},
                     {QStringLiteral("LIMITEDIA"), 3},
                     {QStringLiteral("LIMITEDIAARCHIVO"), 15},
                     {QStringLiteral("MENSAJECERTIFICADO"), QStringLiteral("SU CERTIFICADO VENCE")},
                     {QStringLiteral("DESGLOCE"), 0},
                     {QStringLiteral("PINTERES"), QStringLiteral("2.5")},
                     {QStringLiteral("ASUNTOCORREO"), QStringLiteral("Recibo de nomina")}});
    abre();
    // The taxpayer box and the denomination box both show DENOMINACION. The RFC is not among the
    // values stored above, yet it shows and its box cannot be edited.
    EXPECT_EQ(texto("txtContribuyente"), QStringLiteral("ESCUELA KEMPER URGATE"));
    EXPECT_EQ(texto("txtRFC"), QStringLiteral("EKU9003173C9"));
    EXPECT_FALSE(c(QStringLiteral("txtRFC"))->isEnabled());
    EXPECT_EQ(texto("txtDenominacion"), QStringLiteral("ESCUELA KEMPER URGATE"));
    EXPECT_EQ(texto("txtCP"), QStringLiteral("06600"));
    EXPECT_EQ(texto("CmbOrecurso"), QStringLiteral("IM"));
    // The amount is shown as a number, so the stored 1500.50 reads back as 1500.5, without the
    // trailing zero.
    EXPECT_EQ(texto("TDBMontoRecurso"), QStringLiteral("1500.5"));
    EXPECT_EQ(texto("txtFacAtrAdquirente"), QStringLiteral("FA123"));
    EXPECT_EQ(texto("txtLimiteDia"), QStringLiteral("3"));
    EXPECT_EQ(texto("txtLimiteDiaArchivo"), QStringLiteral("15"));
    EXPECT_EQ(texto("txtMensajeCertificado"), QStringLiteral("SU CERTIFICADO VENCE"));
    EXPECT_EQ(texto("txtLimiteDiaFolio"), QString()) << "a Null number shows an empty box";
    EXPECT_EQ(texto("txtPinteres"), QStringLiteral("2.5"));
    EXPECT_EQ(texto("TxtAsuntoCorreo"), QStringLiteral("Recibo de nomina"));
    // DESGLOCE stored as 0 leaves the box unticked.
    EXPECT_FALSE(casilla("chckDesgloce")->isChecked());
}

// An empty stored row has no DOMINIO, so the provider falls to Otro with its port 25, and every
// mail box is disabled with the group.
TEST_F(CargaEmpresa, NoMailServerGivesOtroWithTheGroupOff) {
    empresaGuardada({});
    abre();
    EXPECT_EQ(texto("CmbProveedor"), QStringLiteral("Otro"));
    EXPECT_EQ(texto("txtServer"), QString());
    EXPECT_EQ(texto("txtPuerto"), QStringLiteral("25"));
    EXPECT_FALSE(casilla("chckip")->isChecked());
    for (const char* n :
         {"txtServer", "txtEmail", "txtPuerto", "CmbProveedor", "txtMensajeCorreo", "ChkSSL"})
        EXPECT_FALSE(c<QWidget>(QString::fromLatin1(n))->isEnabled()) << n;
    // Counting proves both labels were found; if no label matched, the loop's checks would pass on
    // nothing.
    int etiquetas = 0;
    for (QLabel* l : ventana->findChildren<QLabel*>()) {
        if (l->text() != QStringLiteral("Servidor/IP SMTP:") &&
            l->text() != QStringLiteral("Puerto:"))
            continue;
        ++etiquetas;
        EXPECT_TRUE(l->isEnabled()) << "labels stay enabled";
    }
    EXPECT_EQ(etiquetas, 2);
    // The mail subject is outside the group, so it stays enabled while the group is off.
    EXPECT_TRUE(c(QStringLiteral("TxtAsuntoCorreo"))->isEnabled());
}

TEST_F(CargaEmpresa, StoredProviderShowsStoredSettingsOverItsPreset) {
    struct Caso {
        const char* proveedor;
        bool autenticacionEsperada;
    };
    // Authentication required but without a user: the preset decides the check box.
    for (const Caso caso : {Caso{"Gmail", true}, Caso{"Otro", false}}) {
        SCOPED_TRACE(caso.proveedor);
        // VARSIS is emptied each round so the previous case's stored mail settings do not carry
        // over.
        ejecuta(QStringLiteral("DELETE FROM VARSIS"));
        empresaGuardada({{QStringLiteral("PROVEEDORCORREO"), QString::fromLatin1(caso.proveedor)},
                         {QStringLiteral("DOMINIO"), QStringLiteral("correo.kemper.mx")},
                         {QStringLiteral("PUERTOCORREO"), QStringLiteral("2525")},
                         {QStringLiteral("REMITENTE"), QStringLiteral("nomina@kemper.mx")},
                         {QStringLiteral("SSL"), 0},
                         {QStringLiteral("REQUIEREAUTENTICACION"), 1},
                         {QStringLiteral("USUARIOCORREO"), QString()}});
        abre();
        // These values differ from the Gmail preset (smtp.gmail.com, 465, SSL on, as ReglasEmpresa
        // checks), so stored settings win over the preset when the window loads.
        EXPECT_EQ(texto("txtServer"), QStringLiteral("correo.kemper.mx"));
        EXPECT_EQ(texto("txtPuerto"), QStringLiteral("2525"));
        EXPECT_EQ(texto("txtEmail"), QStringLiteral("nomina@kemper.mx"));
        EXPECT_TRUE(casilla("chckip")->isChecked());
        EXPECT_TRUE(c(QStringLiteral("txtServer"))->isEnabled());
        // SSL stored as 0 stays unticked even for Gmail, whose preset would tick it.
        EXPECT_FALSE(casilla("ChkSSL")->isChecked());
        EXPECT_EQ(casilla("chckAutenticacion")->isChecked(), caso.autenticacionEsperada);
        // The user box is checked only where authentication ends up ticked; with Otro the box is
        // off and nothing is required of it.
        if (caso.autenticacionEsperada) {
            EXPECT_TRUE(c(QStringLiteral("txtUsuarioCorreo"))->isEnabled());
        }
        cierraVentana();
    }
}

// The lowercase "gmail" is not the exact list name Gmail. The text is shown as stored, but no
// preset runs.
TEST_F(CargaEmpresa, ProviderTextThatIsNoExactNameAppliesNoPreset) {
    empresaGuardada({{QStringLiteral("PROVEEDORCORREO"), QStringLiteral("gmail")},
                     {QStringLiteral("DOMINIO"), QStringLiteral("smtp.propio.mx")}});
    abre();
    EXPECT_EQ(texto("CmbProveedor"), QStringLiteral("gmail"));
    EXPECT_EQ(texto("txtServer"), QStringLiteral("smtp.propio.mx"));
    // The port is empty here, neither Gmail's 465 nor Otro's 25, because no preset ran at all.
    EXPECT_EQ(texto("txtPuerto"), QString());
    EXPECT_FALSE(casilla("chckAutenticacion")->isChecked());
}

TEST_F(CargaEmpresa, MissingImageFilesAreMarkedPresentOnesAreNot) {
    // The imagenes folder is made first so the one image file can be written into it. Only
    // cupon.jpg exists, which leaves logo.jpg and promo.jpg missing.
    QDir(datos).mkpath(QStringLiteral("imagenes"));
    ASSERT_TRUE(
        pruebasat::escribe(QDir(datos).filePath(QStringLiteral("imagenes/cupon.jpg")), "jpg"));
    empresaGuardada({{QStringLiteral("LOGOTIPO"), QStringLiteral("logo.jpg")},
                     {QStringLiteral("TPROMOCIONES"), QStringLiteral("promo.jpg")},
                     {QStringLiteral("TCUPONES"), QStringLiteral("cupon.jpg")}});
    abre();
    EXPECT_TRUE(casilla("Chcklogo")->isChecked());
    EXPECT_EQ(texto("txtlogo"), QStringLiteral("logo.jpg"));
    EXPECT_TRUE(c(QStringLiteral("txtlogo"))->isEnabled());
    // The logo path is the stored name joined to the data folder's imagenes folder, and it is
    // built even though the file is missing.
    EXPECT_EQ(ventana->sRutaLogo, QDir(datos).filePath(QStringLiteral("imagenes/logo.jpg")));
    EXPECT_TRUE(marcaVisible(QStringLiteral("lblErrorLogotipo")));
    EXPECT_TRUE(marcaVisible(QStringLiteral("imgErrorLogo")));
    // marcaVisible tests isHidden, not isVisible. In Qt, isVisible is false when any parent is
    // hidden, while isHidden reports only the widget's own hide, so a mark in a hidden row still
    // counts as shown.
    EXPECT_TRUE(marcaVisible(QStringLiteral("lblErrorPromociones")))
        << "shown though its row is hidden";
    EXPECT_TRUE(c<QWidget>(QStringLiteral("txtPromociones"))->isHidden());
    // cupon.jpg was written above, so its error mark stays hidden.
    EXPECT_FALSE(marcaVisible(QStringLiteral("lblErrorCupones")));
}

// An empty logo name is no missing file: the group stays off, the path stays empty and no error
// mark shows.
TEST_F(CargaEmpresa, NoLogoLeavesItsGroupOff) {
    empresaGuardada({{QStringLiteral("LOGOTIPO"), QString()}});
    abre();
    EXPECT_FALSE(casilla("Chcklogo")->isChecked());
    EXPECT_FALSE(c(QStringLiteral("txtlogo"))->isEnabled());
    EXPECT_FALSE(c<QPushButton>(QStringLiteral("CmdBuscarLogo"))->isEnabled());
    EXPECT_TRUE(ventana->sRutaLogo.isEmpty());
    EXPECT_FALSE(marcaVisible(QStringLiteral("lblErrorLogotipo")));
}

TEST_F(CargaEmpresa, SeriesOptionsFollowTheStoredSeries) {
    // A default QVariant is Null, which differs from the empty QString("") used for the receipt
    // series. The rule under test tells these two apart.
    const QVariant nulo;
    struct Caso {
        const char* nombre;
        QVariant factura, credito, cargo, descuento;
        const char* seleccionada;  // nullptr: none
    };
    // Option1 to Option4 follow the receipt, credit, charge and discount series. An option is
    // chosen only when some series is Null; then an empty series, trimmed, selects its option and
    // the last such wins. In the third case the charge series " " trims to empty after the
    // receipt's "", so Option3 is chosen. A Null series itself selects nothing.
    const Caso casos[] = {
        {"empty receipt series with a Null one", QString(""), nulo, QStringLiteral("NCA"),
         QStringLiteral("NDE"), "Option1"},
        {"no Null series leaves the options", QString(""), QStringLiteral("NCR"),
         QStringLiteral("NCA"), QStringLiteral("NDE"), nullptr},
        {"last empty series wins", QString(""), nulo, QString(" "), QStringLiteral("NDE"),
         "Option3"},
        {"stored series", QStringLiteral("NOM"), nulo, nulo, nulo, nullptr},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ejecuta(QStringLiteral("DELETE FROM SUCURSALES"));
        inserta(QStringLiteral("SUCURSALES"),
                {{QStringLiteral("SUCURSAL"), QStringLiteral("1")},
                 {QStringLiteral("SERIEFACTURA"), caso.factura},
                 {QStringLiteral("SERIENOTACREDITO"), caso.credito},
                 {QStringLiteral("SERIENOTACARGO"), caso.cargo},
                 {QStringLiteral("SERIENOTADESCUENTO"), caso.descuento}});
        abre();
        for (const char* n : {"Option1", "Option2", "Option3", "Option4"})
            EXPECT_EQ(opcion(QString::fromLatin1(n))->isChecked(),
                      caso.seleccionada &&
                          QString::fromLatin1(n) == QString::fromLatin1(caso.seleccionada))
                << n;
        // The receipt box shows the stored series trimmed, so "" and "NOM" read back as they are.
        EXPECT_EQ(texto("txtSerieFactura"), caso.factura.toString().trimmed());
        // left(0) gives an empty string, so the expected discount box is "NDE" when that series is
        // stored and empty when it is Null.
        EXPECT_EQ(texto("txtSerieNDesc"),
                  QStringLiteral("NDE").left(caso.descuento.isNull() ? 0 : 3));
        cierraVentana();
    }
}

TEST_F(CargaEmpresa, RegimeIsChosenByItsCodeAndAKeyMissingFromTheCatalogueIsShownAsStored) {
    struct Caso {
        QVariant regimen;
        int indice;
        QString texto;  // shown when no entry is chosen
    };
    // The list entries read "code - description", with index 0 being 601 as the first test shows.
    // A stored description finds its entry too (index 1), while a code missing from the catalogue,
    // 626, is shown as typed text with no entry chosen.
    for (const Caso& caso :
         {Caso{QStringLiteral("612"), 2, {}},
          Caso{QStringLiteral("Personas Morales con Fines no Lucrativos"), 1, {}},
          Caso{QStringLiteral("626"), -1, QStringLiteral("626")},
          Caso{QVariant(), -1, QString()}}) {
        SCOPED_TRACE(caso.regimen.toString().toStdString());
        ejecuta(QStringLiteral("DELETE FROM SUCURSALES"));
        inserta(QStringLiteral("SUCURSALES"), {{QStringLiteral("SUCURSAL"), QStringLiteral("1")},
                                               {QStringLiteral("REGIMEN"), caso.regimen},
                                               {QStringLiteral("IVA"), 16}});
        abre();
        auto* regimen = c<QComboBox>(QStringLiteral("CmbRfiscal"));
        EXPECT_EQ(regimen->currentIndex(), caso.indice);
        // The text is compared only when no entry is chosen, since a chosen entry shows its own
        // list text.
        if (caso.indice < 0) EXPECT_EQ(regimen->currentText(), caso.texto);
        cierraVentana();
    }
}

// The stored term chooses an entry only on an exact, case-sensitive match: "Mensual" gives index
// 3, and "mensual" gives -1. A Null or empty term falls to the first entry, index 0.
TEST_F(CargaEmpresa, TermListSelectsOnlyAnExactEntry) {
    struct Caso {
        QVariant plazo;
        int indice;
    };
    for (const Caso& caso :
         {Caso{QStringLiteral("Mensual"), 3}, Caso{QStringLiteral("mensual"), -1},
          Caso{QVariant(), 0}, Caso{QString(""), 0}}) {
        SCOPED_TRACE(caso.plazo.toString().toStdString());
        ejecuta(QStringLiteral("DELETE FROM VARSIS"));
        empresaGuardada({{QStringLiteral("PPLAZO"), caso.plazo}});
        abre();
        EXPECT_EQ(c<QComboBox>(QStringLiteral("cboPlazo"))->currentIndex(), caso.indice);
        cierraVentana();
    }
}

TEST_F(CargaEmpresa, StoredPasswordsAreNeverShownBack) {
    // Both passwords are stored encrypted, and the window must still show neither of them.
    empresaGuardada(
        {{QStringLiteral("USUARIOPAC"), QStringLiteral("pac_user")},
         {QStringLiteral("PASSWORDPAC"), platform::secrets::encrypt(QStringLiteral("secreto-pac"))},
         {QStringLiteral("DOMINIO"), QStringLiteral("smtp.kemper.mx")},
         {QStringLiteral("REQUIEREAUTENTICACION"), 1},
         {QStringLiteral("USUARIOCORREO"), QStringLiteral("nomina")},
         {QStringLiteral("PASSWORDCORREO"),
          platform::secrets::encrypt(QStringLiteral("secreto-correo"))}});
    abre();
    EXPECT_EQ(texto("txtUserPac"), QStringLiteral("pac_user"));
    for (const char* n : {"txtPasswordPac", "txtPasswordCorreo"}) {
        auto* caja = c(QString::fromLatin1(n));
        EXPECT_EQ(caja->text(), QString()) << n;
        EXPECT_EQ(caja->echoMode(), QLineEdit::Password) << n;
        EXPECT_FALSE(caja->placeholderText().isEmpty()) << n << " says a password is stored";
    }
    // Here a mail user is stored, so the stored requirement ticks the box itself. In the
    // empty-user cases above, the preset decided instead.
    EXPECT_TRUE(casilla("chckAutenticacion")->isChecked());
}

TEST_F(CargaEmpresa, ShowingAgainBringsTheOpenWindowForwardWithoutReloading) {
    inserta(QStringLiteral("SUCURSALES"), {{QStringLiteral("SUCURSAL"), QStringLiteral("1")}});
    abre();
    pon(QStringLiteral("txtEmpresa"), QStringLiteral("ESCRITO SIN GUARDAR"));
    // Emptying the branches would make a fresh load choose mode 1, so a kept mode 2 and the kept
    // unsaved text show that no reload happened.
    ejecuta(QStringLiteral("DELETE FROM SUCURSALES"));
    frmEmpresasuc* otra = frmEmpresasuc::Muestra();
    EXPECT_EQ(otra, ventana.data());
    EXPECT_EQ(texto("txtEmpresa"), QStringLiteral("ESCRITO SIN GUARDAR"));
    EXPECT_EQ(ventana->Opcion, 2) << "the mode its load computed is kept";
}

// At the first sign-in this window opens beside the catalogue import, before the regimes are
// there: once they are imported, reaching the regime box offers them, and what was typed stays.
TEST_F(CargaEmpresa, RegimesImportedWhileTheWindowIsOpenAreOfferedInItsBox) {
    // The regime catalogue starts empty, so the box opens with no entries.
    ejecuta(QStringLiteral("DELETE FROM CAT_REGIMENFISCAL"));
    abre();
    auto* regimen = c<QComboBox>(QStringLiteral("CmbRfiscal"));
    ASSERT_EQ(regimen->count(), 0);
    pon(QStringLiteral("txtEmpresa"), QStringLiteral("ESCRITO ANTES DE IMPORTAR"));
    ejecuta(QStringLiteral(
        "INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) VALUES "
        "('601', 'General de Ley Personas Morales'), ('605', 'Sueldos y Salarios')"));
    struct Caso {
        const char* nombre;
        QEvent::Type tipo;
    };
    // Each of the three ways of reaching the box, focus, a click and a key, must refill it on its
    // own. The box is cleared at the start of each case so a refill left from the last case cannot
    // pass.
    for (const Caso caso : {Caso{"foco", QEvent::FocusIn}, Caso{"clic", QEvent::MouseButtonPress},
                            Caso{"tecla", QEvent::KeyPress}}) {
        SCOPED_TRACE(caso.nombre);
        regimen->clear();
        // The edit text is set to the first entry's exact text, so after the refill index 0 must
        // be the one chosen.
        regimen->setEditText(QStringLiteral("601 - General de Ley Personas Morales"));
        if (caso.tipo == QEvent::FocusIn) {
            QFocusEvent e(QEvent::FocusIn, Qt::MouseFocusReason);
            QApplication::sendEvent(regimen, &e);
        } else if (caso.tipo == QEvent::MouseButtonPress) {
            QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(regimen, &e);
            // The click may open the list, so the list is closed again and the next case starts
            // from a closed box.
            regimen->hidePopup();
        } else {
            // Shift carries no text, so the refill cannot depend on any character being typed.
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
            QApplication::sendEvent(regimen, &e);
        }
        ASSERT_EQ(regimen->count(), 2);
        EXPECT_EQ(regimen->itemText(1), QStringLiteral("605 - Sueldos y Salarios"));
        EXPECT_EQ(regimen->currentIndex(), 0) << "the typed regime is the listed one";
    }
    // Refilling the regime box leaves the other boxes alone, so the text typed before the import
    // is still there.
    EXPECT_EQ(texto("txtEmpresa"), QStringLiteral("ESCRITO ANTES DE IMPORTAR"));
}

// Dropping the regime table makes the window's load fail. The Ok answer is given ahead for the
// message that follows, which must be critical, and saving is then turned off.
TEST_F(CargaEmpresa, UnreadableTablesDisableTheSave) {
    ejecuta(QStringLiteral("DROP TABLE CAT_REGIMENFISCAL"));
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    abre();
    EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
    EXPECT_FALSE(c<QPushButton>(QStringLiteral("CmdGuardar"))->isEnabled());
}

}  // namespace
}  // namespace pruebaempresa
