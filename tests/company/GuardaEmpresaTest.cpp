// The save of the company data window: what VARSIS and the branch receive, insert or update
// decided per table, all or nothing, secrets encrypted, the settings-store copy and the logo.
#include "PruebaGuardaEmpresa.h"
#include "support/FallaPrueba.h"

namespace pruebaempresa {
namespace {

// A first save with no rows in either table: every VARSIS and SUCURSALES column is inserted, and
// the expected rows below show what the save does to the typed text.
TEST_F(GuardaEmpresaVentana, NewCompanyStoresEveryValueOfBothRows) {
    abre();
    llenaEmpresaNueva();
    // The leading and trailing spaces survive in DENOMINACION on this insert but not in
    // CONTRIBUYENTE, which holds the trimmed name followed by SA DE CV.
    pon(QStringLiteral("txtDenominacion"), QStringLiteral(" ESCUELA KEMPER URGATE "));
    // The double space collapses to one in DIRECCION, while the trailing space of txtDelegacion
    // stays in DELEGACION.
    pon(QStringLiteral("txtDireccion"), QStringLiteral("AV. REFORMA  100"));
    pon(QStringLiteral("txtDelegacion"), QStringLiteral("CUAUHTEMOC "));
    pon(QStringLiteral("txtEstado"), QStringLiteral("CDMX"));
    pon(QStringLiteral("txtArea"), QStringLiteral("55"));
    pon(QStringLiteral("txtTelefono"), QStringLiteral("55123456"));
    c<QComboBox>(QStringLiteral("CmbOrecurso"))->setEditText(QStringLiteral("IM"));
    // Stored as the number 1500.5, not as the typed text.
    pon(QStringLiteral("TDBMontoRecurso"), QStringLiteral("1500.50"));
    pon(QStringLiteral("txtFacAtrAdquirente"), QStringLiteral("FA1 "));
    // The quotes in the PAC user and in both passwords are kept, while those in the mail subject
    // and message are removed, as the expected values below show.
    pon(QStringLiteral("txtUserPac"), QStringLiteral("pac'user"));
    pon(QStringLiteral("txtPasswordPac"), QStringLiteral("pa'ss"));
    casilla(QStringLiteral("chckip"))->setChecked(true);
    // No server or port is typed here, yet the row expects smtp.gmail.com, port 465 and SSL on
    // alongside the provider Gmail.
    c<QComboBox>(QStringLiteral("CmbProveedor"))->setEditText(QStringLiteral("Gmail"));
    pon(QStringLiteral("txtEmail"), QStringLiteral("nomina@kemper.mx"));
    pon(QStringLiteral("txtUsuarioCorreo"), QStringLiteral("nomina@kemper.mx"));
    pon(QStringLiteral("txtPasswordCorreo"), QStringLiteral("co'rreo"));
    pon(QStringLiteral("TxtAsuntoCorreo"), QStringLiteral("Recibo de n'omina"));
    c<QPlainTextEdit>(QStringLiteral("txtMensajeCorreo"))
        ->setPlainText(QStringLiteral("Adjunto 'su' recibo"));
    pon(QStringLiteral("txtLimiteDia"), QStringLiteral("3"));
    pon(QStringLiteral("txtLimiteDiaArchivo"), QStringLiteral("15"));
    pon(QStringLiteral("txtMensajeCertificado"), QStringLiteral("SU CERTIFICADO VENCE"));
    pon(QStringLiteral("txtSerieFactura"), QStringLiteral("NOM"));
    // The space in the file name is kept: LOGOTIPO stores just this name and the file is copied
    // into the images folder.
    const QString logo = dir.filePath(QStringLiteral("logo kemper.png"));
    ASSERT_TRUE(pruebasat::escribe(logo, "PNG-KEMPER"));

    test::ScriptedPrompt prompt;
    eligeLogo(prompt, logo);
    guarda();

    // The one prompt shown is the one eligeLogo scripts; a save that succeeds adds no message of
    // its own.
    EXPECT_EQ(prompt.shown().size(), 1u) << prompt.messages().join('\n').toStdString();
    EXPECT_FALSE(abierta()) << "a completed save closes the window";
    const QStringList varsis = {"EMPRESA=KEMPER",
                                "CONTRIBUYENTE=ESCUELA KEMPER URGATE SA DE CV",
                                "DIRECCION=AV. REFORMA 100",
                                "COLONIA=JUAREZ",
                                "CIUDAD=CIUDAD DE MEXICO",
                                "DELEGACION=CUAUHTEMOC ",
                                "ESTADO=CDMX",
                                "PAIS=MEXICO",
                                "CP=06600",
                                "LADA=55",
                                "TELEFONO=55123456",
                                "TELEFONO2=",
                                "FAX=",
                                "RFC=EKU9003173C9",
                                "LOGOTIPO=logo kemper.png",
                                "DOMINIO=smtp.gmail.com",
                                "REMITENTE=nomina@kemper.mx",
                                "USUARIOCORREO=nomina@kemper.mx",
                                "PUERTOCORREO=465",
                                "USUARIOPAC=pac'user",
                                "SERVICIO=0",
                                "PAGARE=0",
                                "GARANTIA=0",
                                "PROMOCIONES=0",
                                "CUPONES=0",
                                "TSERVICIO=",
                                "TGARANTIA=",
                                "TPROMOCIONES=",
                                "TCUPONES=",
                                "LIMITEDIA=3",
                                "LIMITEDIAFOLIO=0",
                                "MENSAJEFOLIO=",
                                "LIMITEDIAARCHIVO=15",
                                "MENSAJECERTIFICADO=SU CERTIFICADO VENCE",
                                "REQUIEREAUTENTICACION=1",
                                "PINTERES=0",
                                "PPLAZO=",
                                "DESGLOCE=1",
                                "QUE=A",
                                "QUIEN=OPERADOR",
                                "CUANDO=2025-06-01 10:30:00",
                                "DONDE=PC-NOMINAS",
                                "CURP=",
                                "RFCPATRONORIGEN=",
                                "ORIGENRECURSO=IM",
                                "MONTORECURSOPROPIO=1500.5",
                                "SSL=1",
                                "PROVEEDORCORREO=Gmail",
                                "ASUNTOCORREO=Recibo de nomina",
                                "MENSAJECORREO=Adjunto su recibo",
                                "FACATRADQUIRENTE=FA1 ",
                                "DENOMINACION= ESCUELA KEMPER URGATE "};
    EXPECT_EQ(fila(QStringLiteral("VARSIS"), nombres(varsis)), varsis);
    // The passwords are stored encrypted, so they are checked through descifra rather than
    // compared as text.
    EXPECT_EQ(descifra(QStringLiteral("VARSIS"), QStringLiteral("PASSWORDPAC")),
              QStringLiteral("pa'ss"));
    EXPECT_EQ(descifra(QStringLiteral("VARSIS"), QStringLiteral("PASSWORDCORREO")),
              QStringLiteral("co'rreo"));
    // The 52 above and the two passwords are all the insert names; the rest stays NULL.
    for (const auto& col : cn().columns(QStringLiteral("VARSIS"))) {
        const QString n = col.name.toUpper();
        // Password columns are skipped since they hold ciphertext checked above; every other
        // column outside the list must read as <null>, which is how valor reports NULL.
        if (nombres(varsis).contains(n) || n.startsWith(QStringLiteral("PASSWORD"))) continue;
        EXPECT_EQ(valor(QStringLiteral("VARSIS"), n), QStringLiteral("<null>")) << n.toStdString();
    }

    // SUCURSAL is 1 on this insert, DESCRIPCION copies the company name, and QUE is A, against C
    // when an existing branch is updated.
    const QStringList sucursal = {"SUCURSAL=1",
                                  "DESCRIPCION=KEMPER",
                                  "DIRECCION=AV. REFORMA 100",
                                  "COLONIA=JUAREZ",
                                  "CIUDAD=CIUDAD DE MEXICO",
                                  "DELEGACION=CUAUHTEMOC ",
                                  "ESTADO=CDMX",
                                  "PAIS=MEXICO",
                                  "CP=06600",
                                  "LADA=55",
                                  "TELEFONO=55123456",
                                  "TELEFONO2=",
                                  "FAX=",
                                  "SERIEFACTURA=NOM",
                                  "SERIENOTACREDITO=",
                                  "SERIENOTACARGO=",
                                  "SERIENOTADESCUENTO=",
                                  "SERIETRASLADO=",
                                  "IVA=0",
                                  "RETIVA=0",
                                  "RETISR=0",
                                  "QUE=A",
                                  "QUIEN=OPERADOR",
                                  "CUANDO=2025-06-01 10:30:00",
                                  "DONDE=PC-NOMINAS",
                                  "REGIMEN=601"};
    EXPECT_EQ(fila(QStringLiteral("SUCURSALES"), nombres(sucursal)), sucursal);
    // Exactly one row in each table, so the save adds no second company or branch.
    EXPECT_EQ(filas(QStringLiteral("VARSIS")), 1);
    EXPECT_EQ(filas(QStringLiteral("SUCURSALES")), 1);
    // The logo's bytes are readable under the images folder by its name alone.
    EXPECT_EQ(pruebasat::lee(imagen(QStringLiteral("logo kemper.png"))), QByteArray("PNG-KEMPER"));
}

// With a saved company and a second branch NORTE, the window opens with Opcion 2 and the save
// rewrites only the VARSIS row and the MATRIZ branch.
TEST_F(GuardaEmpresaVentana, UpdateChangesTheShownBranchInPlace) {
    // REFERENCIA is planted beforehand and must survive the update unchanged.
    empresaValida({{QStringLiteral("REFERENCIA"), QStringLiteral("REF-1")}});
    inserta(QStringLiteral("SUCURSALES"),
            {{QStringLiteral("SUCURSAL"), QStringLiteral("NORTE")},
             {QStringLiteral("DESCRIPCION"), QStringLiteral("SUCURSAL NORTE")}});
    const QStringList norte = volcado(QStringLiteral("SUCURSALES")).mid(1);
    abre();
    EXPECT_EQ(ventana->Opcion, 2);
    // On an update, EMPRESA and the branch DESCRIPCION keep the leading space while DENOMINACION,
    // FACATRADQUIRENTE and PROVEEDORCORREO are trimmed; the insert in the first test kept FA1 with
    // its space.
    pon(QStringLiteral("txtEmpresa"), QStringLiteral(" KEMPER"));
    pon(QStringLiteral("txtDenominacion"), QStringLiteral("  ESCUELA KEMPER  "));
    pon(QStringLiteral("txtFacAtrAdquirente"), QStringLiteral(" F1 "));
    c<QComboBox>(QStringLiteral("CmbProveedor"))->setEditText(QStringLiteral(" Mi proveedor "));
    test::ScriptedPrompt prompt;
    guarda();

    // No prompt at all: without a logo chosen, a successful save shows nothing.
    EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    EXPECT_EQ(fila(QStringLiteral("VARSIS"), {"EMPRESA", "DENOMINACION", "FACATRADQUIRENTE",
                                              "PROVEEDORCORREO", "QUE", "REFERENCIA"}),
              QStringList({"EMPRESA= KEMPER", "DENOMINACION=ESCUELA KEMPER", "FACATRADQUIRENTE=F1",
                           "PROVEEDORCORREO=Mi proveedor", "QUE=A", "REFERENCIA=REF-1"}));
    // QUE becomes C on the updated branch while VARSIS keeps A.
    EXPECT_EQ(
        fila(QStringLiteral("SUCURSALES"), {"SUCURSAL", "DESCRIPCION", "QUE", "IVA", "REGIMEN"},
             QStringLiteral("WHERE SUCURSAL = 'MATRIZ'")),
        QStringList({"SUCURSAL=MATRIZ", "DESCRIPCION= KEMPER", "QUE=C", "IVA=16", "REGIMEN=601"}));
    EXPECT_EQ(volcado(QStringLiteral("SUCURSALES")).mid(1), norte)
        << "the other branch is untouched";
    EXPECT_EQ(filas(QStringLiteral("VARSIS")), 1);
}

// The four combinations of an existing VARSIS row and an existing MATRIZ branch: each table is
// inserted or updated on its own, and the row counts stay at one, so no combination duplicates a
// row.
TEST_F(GuardaEmpresaVentana, InsertOrUpdateIsDecidedPerTable) {
    struct Caso {
        bool varsis, sucursal;
    };
    for (const Caso caso :
         {Caso{false, false}, Caso{true, false}, Caso{false, true}, Caso{true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "varsis " << caso.varsis << " sucursal " << caso.sucursal);
        ejecuta(QStringLiteral("DELETE FROM VARSIS"));
        ejecuta(QStringLiteral("DELETE FROM SUCURSALES"));
        // empresaGuardada plants the VARSIS row with REFERENCIA; SUCURSALES gets only a bare
        // MATRIZ row when needed.
        if (caso.varsis) empresaGuardada({{QStringLiteral("REFERENCIA"), QStringLiteral("REF-1")}});
        if (caso.sucursal)
            inserta(QStringLiteral("SUCURSALES"),
                    {{QStringLiteral("SUCURSAL"), QStringLiteral("MATRIZ")}});
        abre();
        llenaEmpresaNueva();
        pon(QStringLiteral("txtDenominacion"), QStringLiteral("NUEVA "));
        test::ScriptedPrompt prompt;
        guarda();
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
        EXPECT_EQ(filas(QStringLiteral("VARSIS")), 1);
        EXPECT_EQ(filas(QStringLiteral("SUCURSALES")), 1);
        // REFERENCIA survives only where the VARSIS row existed; an insert leaves it NULL.
        EXPECT_EQ(valor(QStringLiteral("VARSIS"), QStringLiteral("REFERENCIA")),
                  caso.varsis ? QStringLiteral("REF-1") : QStringLiteral("<null>"));
        // Only an update trims the name without suffix.
        EXPECT_EQ(valor(QStringLiteral("VARSIS"), QStringLiteral("DENOMINACION")),
                  caso.varsis ? QStringLiteral("NUEVA") : QStringLiteral("NUEVA "));
        // An existing MATRIZ is updated in place with QUE C; otherwise a branch 1 is inserted with
        // QUE A.
        EXPECT_EQ(fila(QStringLiteral("SUCURSALES"), {"SUCURSAL", "QUE", "DESCRIPCION"}),
                  caso.sucursal ? QStringList({"SUCURSAL=MATRIZ", "QUE=C", "DESCRIPCION=KEMPER"})
                                : QStringList({"SUCURSAL=1", "QUE=A", "DESCRIPCION=KEMPER"}));
        // Closed so the next pass opens its own window.
        cierraVentana();
    }
}

// Triggers on SUCURSALES make both its INSERT and its UPDATE fail, for a new and for an existing
// company; the save must then change nothing anywhere.
TEST_F(GuardaEmpresaVentana, FailureOfTheBranchWriteChangesNothing) {
    for (const bool existe : {false, true}) {
        SCOPED_TRACE(existe ? "update" : "insert");
        ejecuta(QStringLiteral("DELETE FROM VARSIS"));
        ejecuta(QStringLiteral("DELETE FROM SUCURSALES"));
        if (existe) empresaValida();
        for (const char* momento : {"INSERT", "UPDATE"}) {
            QString error;
            // Each trigger is named falla_ plus the statement it blocks and fails with the message
            // sucursal bloqueada, which the error shown must carry.
            ASSERT_TRUE(test::creaFalla(cn(), QStringLiteral("falla_") + QLatin1String(momento),
                                        QLatin1String(momento), QStringLiteral("SUCURSALES"),
                                        QStringLiteral("sucursal bloqueada"), &error))
                << error.toStdString();
        }
        // Snapshots taken after the triggers exist and before the window opens, so any write the
        // failed save left behind would show.
        const QStringList varsisAntes = volcado(QStringLiteral("VARSIS"));
        const QStringList sucursalesAntes = volcado(QStringLiteral("SUCURSALES"));
        abre();
        llenaEmpresaNueva();
        pon(QStringLiteral("txtEmpresa"), QStringLiteral("OTRO NOMBRE"));
        // A new PAC password, a different name and a logo are set so a partial write of VARSIS, of
        // the images folder or of the settings store could be seen.
        pon(QStringLiteral("txtPasswordPac"), QStringLiteral("nuevo"));
        const QString logo = dir.filePath(QStringLiteral("nuevo.png"));
        ASSERT_TRUE(pruebasat::escribe(logo, "PNG"));
        test::ScriptedPrompt prompt;
        eligeLogo(prompt, logo);
        // This answer goes to the error message, the second prompt after the one eligeLogo
        // scripts.
        prompt.answer(platform::Answer::Ok);
        guarda();

        ASSERT_EQ(prompt.shown().size(), 2u) << prompt.messages().join('\n').toStdString();
        EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
        EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("sucursal bloqueada")))
            << prompt.last().text.toStdString();
        EXPECT_TRUE(abierta()) << "the window stays open to try again";
        EXPECT_EQ(volcado(QStringLiteral("VARSIS")), varsisAntes);
        EXPECT_EQ(volcado(QStringLiteral("SUCURSALES")), sucursalesAntes);
        // The chosen logo is not copied, and no other file is left in the images folder either.
        EXPECT_FALSE(QFile::exists(imagen(QStringLiteral("nuevo.png"))));
        EXPECT_TRUE(QDir(QDir(datos).filePath(QStringLiteral("imagenes")))
                        .entryList(QDir::Files)
                        .isEmpty());
        // The address is not copied to the settings store when the save fails.
        EXPECT_FALSE(platform::Settings::contains(modEncriptar::kSeccionAjustes,
                                                  QStringLiteral("sDireccion")));
        // The failed save must leave no transaction open on the connection.
        EXPECT_FALSE(cn().inTransaction());
        cierraVentana();
        // Both triggers are dropped by the names they were created with, so the next pass can
        // create them again.
        for (const char* momento : {"INSERT", "UPDATE"})
            ASSERT_TRUE(test::quitaFalla(cn(), QStringLiteral("falla_") + QLatin1String(momento),
                                         QStringLiteral("SUCURSALES")));
    }
}

// The same new-company save against the master database and against kOtra: only the master one
// copies the address and email, scrambled, into the settings store.
TEST_F(GuardaEmpresaVentana, AddressGoesToTheSettingsStoreOnlyForTheMasterCompany) {
    for (const QString& base : {schema::kMasterDatabase, kOtra}) {
        SCOPED_TRACE(base.toStdString());
        abreBase(base);
        // Cleared first so contains reflects only this save.
        platform::Settings::remove(modEncriptar::kSeccionAjustes, QStringLiteral("sDireccion"));
        abre();
        llenaEmpresaNueva();
        // The comma is removed: the settings store reads back AV. REFORMA 100.
        pon(QStringLiteral("txtDireccion"), QStringLiteral("AV. REFORMA, 100"));
        pon(QStringLiteral("txtDelegacion"), QStringLiteral("CUAUHTEMOC"));
        casilla(QStringLiteral("chckip"))->setChecked(true);
        pon(QStringLiteral("txtServer"), QStringLiteral("smtp.kemper.mx"));
        pon(QStringLiteral("txtPuerto"), QStringLiteral("25"));
        pon(QStringLiteral("txtEmail"), QStringLiteral("nomina@kemper.mx"));
        test::ScriptedPrompt prompt;
        guarda();
        ASSERT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
        const bool maestra = base == schema::kMasterDatabase;
        // Reading back applies Encriptar with ClaveAjustes to the stored value, which gives the
        // plain text again, as the checks below expect.
        const auto leido = [](const char* nombre) {
            return modEncriptar::Encriptar(platform::Settings::value(modEncriptar::kSeccionAjustes,
                                                                     QString::fromLatin1(nombre)),
                                           modEncriptar::ClaveAjustes());
        };
        EXPECT_EQ(platform::Settings::contains(modEncriptar::kSeccionAjustes,
                                               QStringLiteral("sDireccion")),
                  maestra);
        cierraVentana();
        // Another database writes no settings entry, so there is nothing more to check.
        if (!maestra) continue;
        // The raw entry must differ from the text, so the value is not stored plain.
        EXPECT_NE(
            platform::Settings::value(modEncriptar::kSeccionAjustes, QStringLiteral("sDireccion")),
            QStringLiteral("AV. REFORMA 100"))
            << "stored scrambled";
        EXPECT_EQ(leido("sDireccion"), QStringLiteral("AV. REFORMA 100"));
        EXPECT_EQ(leido("sColonia"), QStringLiteral("JUAREZ"));
        EXPECT_EQ(leido("sCiudad"), QStringLiteral("CIUDAD DE MEXICO"));
        EXPECT_EQ(leido("sDelegacion"), QStringLiteral("CUAUHTEMOC"));
        EXPECT_EQ(leido("sEstado"), QStringLiteral("CIUDAD DE MEXICO"));
        EXPECT_EQ(leido("sPais"), QStringLiteral("MEXICO"));
        EXPECT_EQ(leido("sCP"), QStringLiteral("06600"));
        EXPECT_EQ(leido("sEmail"), QStringLiteral("nomina@kemper.mx"));
    }
}

// Stored encrypted PAC and mail passwords with authentication on: saving with the password boxes
// left empty must keep both ciphertexts unchanged.
TEST_F(GuardaEmpresaVentana, EmptyPasswordBoxesKeepTheStoredPasswords) {
    const QString pac = platform::secrets::encrypt(QStringLiteral("pac-guardado"));
    const QString correo = platform::secrets::encrypt(QStringLiteral("correo-guardado"));
    empresaValida({{QStringLiteral("PASSWORDPAC"), pac},
                   {QStringLiteral("DOMINIO"), QStringLiteral("smtp.kemper.mx")},
                   {QStringLiteral("PUERTOCORREO"), QStringLiteral("587")},
                   {QStringLiteral("REMITENTE"), QStringLiteral("nomina@kemper.mx")},
                   {QStringLiteral("REQUIEREAUTENTICACION"), 1},
                   {QStringLiteral("USUARIOCORREO"), QStringLiteral("nomina")},
                   {QStringLiteral("PASSWORDCORREO"), correo}});
    abre();
    test::ScriptedPrompt prompt;
    guarda();
    ASSERT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    // Compared as stored ciphertext, not decrypted, so the column must not even be re-encrypted.
    EXPECT_EQ(valor(QStringLiteral("VARSIS"), QStringLiteral("PASSWORDPAC")), pac);
    EXPECT_EQ(valor(QStringLiteral("VARSIS"), QStringLiteral("PASSWORDCORREO")), correo);

    abre();
    // Second save: a typed PAC password replaces the stored one, encrypted with its quote kept,
    // and turning authentication off empties the mail account.
    pon(QStringLiteral("txtPasswordPac"), QStringLiteral("otro'pac"));
    casilla(QStringLiteral("chckAutenticacion"))->setChecked(false);
    guarda();
    ASSERT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    EXPECT_EQ(descifra(QStringLiteral("VARSIS"), QStringLiteral("PASSWORDPAC")),
              QStringLiteral("otro'pac"));
    // An empty string, not NULL, since valor reports NULL as <null>.
    EXPECT_EQ(valor(QStringLiteral("VARSIS"), QStringLiteral("PASSWORDCORREO")), QString())
        << "without authentication the account is cleared";
    EXPECT_EQ(valor(QStringLiteral("VARSIS"), QStringLiteral("USUARIOCORREO")), QString());
}

// Saves a new company with a logo, removes the source file, reopens the master database and checks
// that the window loads every saved value back.
TEST_F(GuardaEmpresaVentana, ANewUserEntersTheCompanyAndSeesItAfterARestart) {
    abre();
    llenaEmpresaNueva();
    pon(QStringLiteral("txtSerieFactura"), QStringLiteral("NOM"));
    // Index 2 is chosen so the reload can show it was stored rather than left at a default.
    c<QComboBox>(QStringLiteral("CmbRfiscal"))->setCurrentIndex(2);
    const QString logo = dir.filePath(QStringLiteral("kemper.jpg"));
    ASSERT_TRUE(pruebasat::escribe(logo, "JPG"));
    {
        // Kept in a block so this scripted prompt is gone before the reload.
        test::ScriptedPrompt prompt;
        eligeLogo(prompt, logo);
        guarda();
        EXPECT_EQ(prompt.shown().size(), 1u) << prompt.messages().join('\n').toStdString();
    }
    cierraVentana();
    QFile::remove(logo);  // the receipt must not depend on where the file was picked from

    cn().close();
    ASSERT_TRUE(cn().open(schema::kMasterDatabase));
    abre();
    EXPECT_EQ(ventana->Opcion, 2);
    EXPECT_EQ(texto("txtEmpresa"), QStringLiteral("KEMPER"));
    EXPECT_EQ(texto("txtDenominacion"), QStringLiteral("ESCUELA KEMPER URGATE"));
    EXPECT_EQ(texto("txtCP"), QStringLiteral("06600"));
    EXPECT_EQ(texto("txtSerieFactura"), QStringLiteral("NOM"));
    EXPECT_EQ(c<QComboBox>(QStringLiteral("CmbRfiscal"))->currentIndex(), 2);
    // The logo box comes back checked with the bare file name, no error label, and sRutaLogo
    // pointing at the copy, since the picked file no longer exists.
    EXPECT_TRUE(c<QCheckBox>(QStringLiteral("Chcklogo"))->isChecked());
    EXPECT_EQ(texto("txtlogo"), QStringLiteral("kemper.jpg"));
    EXPECT_TRUE(c<QWidget>(QStringLiteral("lblErrorLogotipo"))->isHidden());
    EXPECT_EQ(pruebasat::lee(ventana->sRutaLogo), QByteArray("JPG"));
}

}  // namespace
}  // namespace pruebaempresa
