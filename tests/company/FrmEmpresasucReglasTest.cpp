// The company data window's field rules: keystroke filters on typed and pasted text, the RFC,
// required-field and address checks, the series options, the provider presets and the image
// choice.
#include <QCheckBox>
#include <QRadioButton>

#include "PruebaEmpresa.h"
#include "company/ProveedoresCorreo.h"

namespace pruebaempresa {
namespace {

// This is the background a rejected box takes; a box that passes its check is expected to be
// white.
const QColor kAmarillo(255, 255, 128);

// The fixture stores an empty company row and opens the window before every test. That row leaves
// the mail group off, so the tests that type into mail boxes tick chckip first.
class ReglasEmpresa : public Empresa {
protected:
    void SetUp() override {
        Empresa::SetUp();
        empresaGuardada({});
        abre();
    }
    // The text box of a control, the editor of a combo box.
    QLineEdit* caja(const QString& nombre) {
        auto* w = c<QWidget>(nombre);
        // Only an editable combo box has a line edit, so this is null for a plain one.
        // qobject_cast also yields null for any widget that is not a QLineEdit, which the caller
        // checks against nullptr.
        if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->lineEdit();
        return qobject_cast<QLineEdit*>(w);
    }
    QColor fondo(const QString& nombre) {
        // Base is the palette role behind the typed text, which is where the yellow mark shows.
        return c<QWidget>(nombre)->palette().color(QPalette::Base);
    }
    QCheckBox* casilla(const QString& n) { return c<QCheckBox>(n); }
    QRadioButton* opcion(const QString& n) { return c<QRadioButton>(n); }
};

TEST_F(ReglasEmpresa, KeyFiltersHoldForTypedAndPastedText) {
    enum Modo { Teclea, Pega };
    struct Caso {
        const char* control;
        Modo modo;
        QString entrada, resultado;
    };
    // Each box keeps its own characters. txtEmpresa drops accented vowels, commas, parentheses and
    // '#', but keeps Ñ; txtDenominacion keeps commas. txtSerieFactura keeps letters only, and
    // txtEmail turns an uppercase Ñ into N while dropping É and spaces. The pasted twelve letters
    // into txtFacAtrAdquirente keep only ten, and txtUserPac takes anything.
    const Caso casos[] = {
        {"txtEmpresa", Teclea, QStringLiteral("añ"), QStringLiteral("AÑ")},
        {"txtEmpresa", Teclea, QStringLiteral("á,(#"), QString()},
        {"txtEmpresa", Teclea, QStringLiteral("/-+*. 9"), QStringLiteral("/-+*. 9")},
        {"txtEmpresa", Pega, QStringLiteral("kemper, s.a. (méxico)"),
         QStringLiteral("KEMPER S.A. MXICO")},
        {"txtDireccion", Pega, QStringLiteral("av. reforma #100"),
         QStringLiteral("AV. REFORMA 100")},
        {"txtEstado", Teclea, QStringLiteral("jal1sco"), QStringLiteral("JALSCO")},
        {"txtPais", Pega, QStringLiteral("méx1co"), QStringLiteral("MXCO")},
        {"txtCP", Teclea, QStringLiteral("0a6600"), QStringLiteral("06600")},
        {"txtCP", Pega, QStringLiteral("066a0"), QStringLiteral("0660")},
        {"txtArea", Teclea, QStringLiteral("55a"), QStringLiteral("55")},
        {"txtTelefono", Pega, QStringLiteral("(55) 1234-5678"), QStringLiteral("5512345678")},
        {"txtDenominacion", Teclea, QStringLiteral("sa de cv, ñ"), QStringLiteral("SA DE CV, Ñ")},
        {"txtCURP", Teclea, QStringLiteral("abcd_1"), QStringLiteral("ABCD1")},
        {"txtPATRORIGEN", Pega, QStringLiteral("ñ&o850101ab1"), QStringLiteral("Ñ&O850101AB1")},
        {"CmbOrecurso", Teclea, QStringLiteral("i1p"), QStringLiteral("IP")},
        {"txtSerieFactura", Teclea, QStringLiteral("a 1b"), QStringLiteral("AB")},
        {"txtSerieFactura", Pega, QStringLiteral("nom-1"), QStringLiteral("NOM")},
        {"txtEmail", Teclea, QStringLiteral("Ñañ ,@x.mx"), QStringLiteral("Nañ@x.mx")},
        {"txtEmail", Pega, QStringLiteral("JOSÉ Ñ@x.mx"), QStringLiteral("JOSN@x.mx")},
        {"txtServer", Teclea, QStringLiteral("smtp@ kemper.Ñ"), QStringLiteral("smtpkemper.N")},
        {"txtLimiteDia", Teclea, QStringLiteral("1x5"), QStringLiteral("15")},
        {"txtMensajeCertificado", Teclea, QStringLiteral("vence!"), QStringLiteral("VENCE")},
        {"txtPinteres", Teclea, QStringLiteral("1.5%"), QStringLiteral("1.5")},
        {"txtFacAtrAdquirente", Pega, QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("ABCDEFGHIJ")},
        {"txtUserPac", Teclea, QStringLiteral("us'er ñ"), QStringLiteral("us'er ñ")},
    };
    // Both groups are ticked so every listed box is enabled before text reaches it.
    casilla(QStringLiteral("chckip"))->setChecked(true);
    casilla(QStringLiteral("chckPagare"))->setChecked(true);
    for (const Caso& caso : casos) {
        const QString nombre = QString::fromLatin1(caso.control);
        SCOPED_TRACE(nombre.toStdString() + (caso.modo == Teclea ? " typed " : " pasted ") +
                     caso.entrada.toStdString());
        QLineEdit* l = caja(nombre);
        ASSERT_NE(l, nullptr);
        // Several cases share a control, so each one starts from an empty box.
        l->clear();
        if (caso.modo == Teclea)
            teclea(l, caso.entrada);
        else
            pega(l, caso.entrada);
        EXPECT_EQ(l->text(), caso.resultado);
    }
}

// Filtering must come before the length limit. "C.P. 06 600" filters to 06600, but if the limit
// cut the raw text first, its leading "C.P. " would leave too few digits.
TEST_F(ReglasEmpresa, PastingWithTheKeyboardFiltersBeforeTheLengthLimit) {
    QLineEdit* cp = caja(QStringLiteral("txtCP"));
    QApplication::clipboard()->setText(QStringLiteral("C.P. 06 600"));
    QKeyEvent pegar(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(cp, &pegar);
    EXPECT_EQ(cp->text(), QStringLiteral("06600"));
}

// Backspace is let through by the digit filter, so "0660" becomes "066".
TEST_F(ReglasEmpresa, EnterAndBackspaceAlwaysWork) {
    QLineEdit* cp = caja(QStringLiteral("txtCP"));
    teclea(cp, QStringLiteral("0660"));
    QKeyEvent borra(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(cp, &borra);
    EXPECT_EQ(cp->text(), QStringLiteral("066"));
}

TEST_F(ReglasEmpresa, RfcShapeIsChecked) {
    struct Caso {
        QString rfc;
        bool falla;
    };
    // A passing RFC has three or four capital letters (Ñ and & count), six digits, then three
    // capitals, digits or &. Each failing case breaks one of these rules: a digit among the
    // letters, five digits, a four-character ending, lowercase, the letter O among the digits,
    // empty text, or a leading space.
    const Caso casos[] = {
        {QStringLiteral("ABC850101AB1"), false}, {QStringLiteral("ABCD850101AB1"), false},
        {QStringLiteral("Ñ&A850101A&1"), false}, {QStringLiteral("A1C850101AB1"), true},
        {QStringLiteral("ABC85010AB1"), true},   {QStringLiteral("ABCD850101AB12"), true},
        {QStringLiteral("abc850101AB1"), true},  {QStringLiteral("ABC850101ab1"), true},
        {QStringLiteral("ABC8501O1AB1"), true},  {QString(), true},
        {QStringLiteral(" ABC850101AB1"), true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.rfc.toStdString());
        test::ScriptedPrompt prompt;
        // The Ok answer is given only where the check fails, because only a failure raises the
        // warning.
        if (caso.falla) prompt.answer(platform::Answer::Ok);
        // ConfiguraRFC returns true when it rejects the RFC, and false when the RFC passes.
        EXPECT_EQ(ventana->ConfiguraRFC(caso.rfc), caso.falla);
        EXPECT_EQ(fondo(QStringLiteral("txtRFC")), caso.falla ? kAmarillo : QColor(Qt::white));
        if (caso.falla) {
            EXPECT_EQ(prompt.last().text, QStringLiteral("Configuracíon del RFC no valida"));
            EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
        }
    }
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    // "XYZ" has no date or ending, so the pattern-origin RFC is rejected, marked yellow, and its
    // box takes the focus.
    EXPECT_TRUE(ventana->ConfiguraRFCPatron(QStringLiteral("XYZ")));
    EXPECT_EQ(prompt.last().text, QStringLiteral("Configuracíon del RFC Patron Origen no valida"));
    EXPECT_EQ(fondo(QStringLiteral("txtPATRORIGEN")), kAmarillo);
    EXPECT_EQ(ventana->focusWidget(), c<QWidget>(QStringLiteral("txtPATRORIGEN")));
}

TEST_F(ReglasEmpresa, RequiredFieldNamesTheBoxWithoutItsPrefix) {
    struct Caso {
        const char* control;
        QString texto;
        const char* mensaje;  // nullptr: passes
    };
    // The message names each box by its name with the "txt" prefix dropped: txtEmpresa gives
    // Empresa and txtlogo gives logo. Text of spaces counts as blank, while " 25 " passes and
    // keeps its spaces.
    const Caso casos[] = {
        {"txtEmpresa", QStringLiteral("   "), "El campo Empresa es requerido"},
        {"txtCP", QString(), "El campo CP es requerido"},
        {"txtlogo", QString(), "El campo logo es requerido"},
        {"txtPuerto", QStringLiteral(" 25 "), nullptr},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.control);
        test::ScriptedPrompt prompt;
        if (caso.mensaje) prompt.answer(platform::Answer::Ok);
        QLineEdit* l = c(QString::fromLatin1(caso.control));
        l->setText(caso.texto);
        // ValidaCampo returns true when the box is blank, which is a failure here.
        EXPECT_EQ(ventana->ValidaCampo(l), caso.mensaje != nullptr);
        EXPECT_EQ(l->text(), caso.texto) << "the text is left as it was";
        EXPECT_EQ(l->palette().color(QPalette::Base), caso.mensaje ? kAmarillo : QColor(Qt::white));
        if (caso.mensaje) {
            EXPECT_EQ(prompt.last().text, QString::fromUtf8(caso.mensaje));
            EXPECT_EQ(prompt.last().title, shell::session().sAplicacion);
        }
    }
}

TEST_F(ReglasEmpresa, SenderAddressNeedsItsShapeSomewhere) {
    struct Caso {
        QString correo;
        const char* mensaje;
    };
    // An address shape found anywhere in the text is enough, so the one inside "envio: ...
    // (oficina)" passes. No '@', a one-letter ending, and a domain without a dot each fail as
    // malformed.
    const Caso casos[] = {
        {QStringLiteral("nomina@kemper.mx"), nullptr},
        {QStringLiteral("envio: n.o-m@k-e.com.mx (oficina)"), nullptr},
        {QStringLiteral("nomina.kemper.mx"), "El campo Email esta mal escrito o es incorrecto"},
        {QStringLiteral("nomina@kemper.m"), "El campo Email esta mal escrito o es incorrecto"},
        {QStringLiteral("n..a@kemper"), "El campo Email esta mal escrito o es incorrecto"},
        {QStringLiteral("  "), "El campo Email es requerido"},
    };
    // The mail group is ticked so the email box is enabled.
    casilla(QStringLiteral("chckip"))->setChecked(true);
    QLineEdit* email = c(QStringLiteral("txtEmail"));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.correo.toStdString());
        // The focus is put on another box first so that the test can see whether ValidaMail moves
        // it.
        c(QStringLiteral("txtEmpresa"))->setFocus();
        test::ScriptedPrompt prompt;
        if (caso.mensaje) prompt.answer(platform::Answer::Ok);
        email->setText(caso.correo);
        EXPECT_EQ(ventana->ValidaMail(email), caso.mensaje != nullptr);
        if (!caso.mensaje) continue;
        EXPECT_EQ(prompt.last().text, QString::fromLatin1(caso.mensaje));
        const bool blanco = caso.correo.trimmed().isEmpty();
        // Only the blank address turns yellow and takes the focus. A malformed one keeps its white
        // background and leaves the focus where it was.
        EXPECT_EQ(email->palette().color(QPalette::Base), blanco ? kAmarillo : QColor(Qt::white));
        EXPECT_EQ(ventana->focusWidget(),
                  blanco ? static_cast<QWidget*>(email) : c<QWidget>(QStringLiteral("txtEmpresa")));
    }
}

TEST_F(ReglasEmpresa, SeriesOptionsFollowTheirBoxes) {
    QLineEdit* factura = caja(QStringLiteral("txtSerieFactura"));
    opcion(QStringLiteral("Option1"))->click();
    teclea(factura, QStringLiteral("n"));
    // Typing a letter into the receipt series takes its no-series option off, and erasing the
    // series with Backspace turns the option back on.
    EXPECT_FALSE(opcion(QStringLiteral("Option1"))->isChecked());
    QKeyEvent borra(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(factura, &borra);
    EXPECT_TRUE(opcion(QStringLiteral("Option1"))->isChecked());

    teclea(factura, QStringLiteral("nom"));
    opcion(QStringLiteral("Option1"))->click();
    // Clicking the no-series option while a series is typed empties that series box.
    EXPECT_EQ(factura->text(), QString()) << "choosing no series empties the series";

    QLineEdit* cargo = caja(QStringLiteral("txtSerieNCA"));
    // Checking Option3 clears Option1, since the four options form one exclusive group.
    opcion(QStringLiteral("Option3"))->setChecked(true);
    EXPECT_FALSE(opcion(QStringLiteral("Option1"))->isChecked()) << "one group";
    teclea(cargo, QStringLiteral("c"));
    EXPECT_FALSE(opcion(QStringLiteral("Option3"))->isChecked());
    cargo->clear();
    // Clearing the charge box through clear() leaves Option3 off, unlike the Backspace keystroke
    // on the receipt box above.
    EXPECT_FALSE(opcion(QStringLiteral("Option3"))->isChecked()) << "emptying never selects it";
}

TEST_F(ReglasEmpresa, ChoosingAProviderAppliesItsPreset) {
    auto* proveedor = c<QComboBox>(QStringLiteral("CmbProveedor"));
    casilla(QStringLiteral("chckip"))->setChecked(true);
    struct Caso {
        const char* nombre;
        const char* servidor;
        const char* puerto;
        bool autenticacion, ssl;
    };
    // Each preset sets the server, the port and both check boxes. The password box is enabled
    // exactly when the preset requires authentication, and the list holds these six names.
    const Caso casos[] = {
        {"Gmail", "smtp.gmail.com", "465", true, true},
        {"Otro", "", "25", false, false},
        {"Windows Live Hotmail", "smtp-mail.outlook.com", "587", true, true},
        {"Yahoo", "smtp.mail.yahoo.com", "465", true, true},
        {"Prodigy Telmex", "smtp.prodigy.net.mx", "587", true, false},
        {"AOL", "smtp.aol.com", "587", true, false},
    };
    ASSERT_EQ(proveedor->count(), 6);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const int i = proveedor->findText(QString::fromLatin1(caso.nombre));
        ASSERT_GE(i, 0);
        proveedor->setCurrentIndex(i);
        EXPECT_EQ(texto("txtServer"), QString::fromLatin1(caso.servidor));
        EXPECT_EQ(texto("txtPuerto"), QString::fromLatin1(caso.puerto));
        EXPECT_EQ(casilla(QStringLiteral("chckAutenticacion"))->isChecked(), caso.autenticacion);
        EXPECT_EQ(c(QStringLiteral("txtPasswordCorreo"))->isEnabled(), caso.autenticacion);
        EXPECT_EQ(casilla(QStringLiteral("ChkSSL"))->isChecked(), caso.ssl);
    }
}

TEST_F(ReglasEmpresa, TypedProviderAppliesItsPresetAtTheLastLetterOnly) {
    casilla(QStringLiteral("chckip"))->setChecked(true);
    auto* proveedor = c<QComboBox>(QStringLiteral("CmbProveedor"));
    // The editor is cleared so the typed text alone spells the provider name.
    proveedor->lineEdit()->clear();
    pon(QStringLiteral("txtServer"), QStringLiteral("mi.servidor.mx"));
    // The incomplete name "Yaho" leaves the server typed above untouched.
    teclea(proveedor->lineEdit(), QStringLiteral("Yaho"));
    EXPECT_EQ(texto("txtServer"), QStringLiteral("mi.servidor.mx"));
    teclea(proveedor->lineEdit(), QStringLiteral("o"));
    EXPECT_EQ(texto("txtServer"), QStringLiteral("smtp.mail.yahoo.com"));
    // "Yahoo!" is no exact name, so nothing runs and the Yahoo server from the last letter stays.
    teclea(proveedor->lineEdit(), QStringLiteral("!"));
    EXPECT_EQ(texto("txtServer"), QStringLiteral("smtp.mail.yahoo.com"))
        << "any other text changes nothing";
}

TEST_F(ReglasEmpresa, UntickingTheMailServerEmptiesOnlyThePort) {
    auto* ip = casilla(QStringLiteral("chckip"));
    ip->setChecked(true);
    pon(QStringLiteral("txtServer"), QStringLiteral("smtp.kemper.mx"));
    pon(QStringLiteral("txtEmail"), QStringLiteral("nomina@kemper.mx"));
    pon(QStringLiteral("txtPuerto"), QStringLiteral("587"));
    // Unticking empties the port alone and disables the group, while the server and sender keep
    // their text.
    ip->setChecked(false);
    EXPECT_EQ(texto("txtPuerto"), QString());
    EXPECT_EQ(texto("txtServer"), QStringLiteral("smtp.kemper.mx"));
    EXPECT_EQ(texto("txtEmail"), QStringLiteral("nomina@kemper.mx"));
    EXPECT_FALSE(c(QStringLiteral("txtServer"))->isEnabled());
    ip->setChecked(true);
    // Ticking the group again enables it, but the emptied port is not brought back.
    EXPECT_EQ(texto("txtPuerto"), QString());
    EXPECT_TRUE(c(QStringLiteral("txtServer"))->isEnabled());
}

TEST_F(ReglasEmpresa, CancellingTheFileDialogKeepsTheChosenLogo) {
    casilla(QStringLiteral("Chcklogo"))->setChecked(true);
    const QString elegido = dir.filePath(QStringLiteral("mi logo.png"));
    test::ScriptedPrompt prompt;
    // The dialog's answer is given ahead. The box shows only the file name, "mi logo.png" with its
    // space, while sRutaLogo keeps the full path.
    prompt.answerFile(elegido);
    c<QPushButton>(QStringLiteral("CmdBuscarLogo"))->click();
    EXPECT_EQ(prompt.last().kind, test::ScriptedPrompt::Kind::OpenFile);
    EXPECT_TRUE(prompt.last().filter.contains(QStringLiteral("*.jpg")));
    EXPECT_TRUE(prompt.last().filter.contains(QStringLiteral("*.bmp")));
    EXPECT_EQ(texto("txtlogo"), QStringLiteral("mi logo.png"));
    EXPECT_EQ(ventana->sRutaLogo, elegido);

    // An empty answer stands for a cancelled dialog, and the logo chosen before is kept in both
    // places.
    prompt.answerFile(QString());
    c<QPushButton>(QStringLiteral("CmdBuscarLogo"))->click();
    EXPECT_EQ(texto("txtlogo"), QStringLiteral("mi logo.png"));
    EXPECT_EQ(ventana->sRutaLogo, elegido);
}

TEST_F(ReglasEmpresa, LogoCheckBoxTurnsItsGroupOnAndOff) {
    auto* logo = casilla(QStringLiteral("Chcklogo"));
    logo->setChecked(true);
    EXPECT_TRUE(c(QStringLiteral("txtlogo"))->isEnabled());
    EXPECT_TRUE(c<QPushButton>(QStringLiteral("CmdBuscarLogo"))->isEnabled());
    // The logo box is read-only, so a logo name can come only through the file dialog.
    EXPECT_TRUE(c(QStringLiteral("txtlogo"))->isReadOnly());
    logo->setChecked(false);
    EXPECT_FALSE(c(QStringLiteral("txtlogo"))->isEnabled());
    EXPECT_FALSE(c<QPushButton>(QStringLiteral("CmdBuscarLogo"))->isEnabled());
}

}  // namespace
}  // namespace pruebaempresa
