// The branch series the company save writes: as typed on an insert, by the option for documents
// without series on an update.
#include "PruebaEmpresa.h"
#include "company/GuardaEmpresa.h"

namespace pruebaempresa {
namespace {

// An empty fixture: it gives these tests their own suite name on top of the Empresa setup.
class SeriesSucursal : public Empresa {};

// Each case starts from an empty SUCURSALES table, plants a MATRIZ row only for an update, saves
// the five typed series through GuardaEmpresa and reads the five columns back in the same order.
TEST_F(SeriesSucursal, SeriesFollowTheOptionOnAnUpdateOnly) {
    struct Caso {
        const char* nombre;
        bool actualiza;
        int sinSerie;
        QStringList tecleadas;  // receipts, credit, debit, discount, transfer
        QStringList guardadas;
    };
    const QString nulo = QStringLiteral("<null>");
    // On an update with SinSerie 1, the empty or blank credit, discount and transfer series become
    // NULL while the empty receipt series stays empty; with 3 the empty debit series stays empty,
    // only the discount one becomes NULL, and the quote in N"OM is dropped; with 0, or on an
    // insert, every series is stored as typed.
    const Caso casos[] = {
        {"update without option keeps empty series empty",
         true,
         0,
         {"NOM", "", " ", "", ""},
         {"NOM", "", " ", "", ""}},
        {"update without series for receipts",
         true,
         1,
         {"", "", "NCA", " ", ""},
         {"", nulo, "NCA", nulo, nulo}},
        {"update without series for debit notes",
         true,
         3,
         {"N\"OM", "NCR", "", "", "TR"},
         {"NOM", "NCR", "", nulo, "TR"}},
        {"insert ignores the option", false, 1, {"", "", "NCA", "", ""}, {"", "", "NCA", "", ""}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ejecuta(QStringLiteral("DELETE FROM SUCURSALES"));
        if (caso.actualiza)
            inserta(QStringLiteral("SUCURSALES"),
                    {{QStringLiteral("SUCURSAL"), QStringLiteral("MATRIZ")}});
        company::CapturaEmpresa d;
        d.SerieFactura = caso.tecleadas[0];
        d.SerieNotaCredito = caso.tecleadas[1];
        d.SerieNotaCargo = caso.tecleadas[2];
        d.SerieNotaDescuento = caso.tecleadas[3];
        d.SerieTraslado = caso.tecleadas[4];
        d.SinSerie = caso.sinSerie;
        const auto r = company::GuardaEmpresa(
            cn(), d, caso.actualiza ? QStringLiteral("MATRIZ") : QString(),
            {QStringLiteral("OPERADOR"), QStringLiteral("PC"), platform::Clock::now()}, false);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // An insert starts from the emptied table, so the save must report that it created the
        // branch.
        EXPECT_EQ(r.sucursalInsertada, !caso.actualiza);
        QStringList guardadas;
        for (const char* columna : {"SERIEFACTURA", "SERIENOTACREDITO", "SERIENOTACARGO",
                                    "SERIENOTADESCUENTO", "SERIETRASLADO"})
            guardadas << valor(QStringLiteral("SUCURSALES"), QString::fromLatin1(columna));
        EXPECT_EQ(guardadas, caso.guardadas);
    }
}

// NORTE is the only branch, so a save aimed at MATRIZ has no row to update; it must fail with a
// message and write neither table, not even a new branch.
TEST_F(SeriesSucursal, ABranchRemovedSinceTheLoadIsNotRecreatedOverAnother) {
    inserta(QStringLiteral("SUCURSALES"), {{QStringLiteral("SUCURSAL"), QStringLiteral("NORTE")}});
    const QStringList antes = volcado(QStringLiteral("SUCURSALES"));
    company::CapturaEmpresa d;
    d.Empresa = QStringLiteral("KEMPER");
    const auto r = company::GuardaEmpresa(
        cn(), d, QStringLiteral("MATRIZ"),
        {QStringLiteral("OPERADOR"), QStringLiteral("PC"), platform::Clock::now()}, false);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(volcado(QStringLiteral("SUCURSALES")), antes);
    EXPECT_EQ(filas(QStringLiteral("VARSIS")), 0) << "the settings row is not written either";
}

}  // namespace
}  // namespace pruebaempresa
