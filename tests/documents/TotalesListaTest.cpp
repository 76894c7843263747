// The stored-documents list shows each payroll receipt's total as its document states it, to the
// cent: sealed receipts against the Total of their XML, and receipts that cannot be sealed against
// the figures the XML writer adds up from their lines.
#include <QFile>
#include <QRegularExpression>
#include <map>

#include "CorreoPrueba.h"
#include "cfdi/TotalesRecibo.h"
#include "documents/BusquedaDocumentos.h"
#include "payroll/GeneraArchivoXML40.h"
#include "payroll/RecibosPrueba.h"
#include "platform/Decimal.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "support/QuienDonde.h"

namespace {

using nominaprueba::Fila;
using nominaprueba::Recibo;

Fila percepcion(int partida, const char* gravado, const char* exento) {
    return {{"PARTIDA", partida},
            {"TIPO", "001"},
            {"CLAVE", "001"},
            {"CONCEPTO", "Sueldo"},
            {"IMPORTEGRAVADO", gravado},
            {"IMPORTEEXENTO", exento}};
}
Fila deduccion(int partida, const char* tipo, const char* importe) {
    return {{"PARTIDA", partida},
            {"TIPO", tipo},
            {"CLAVE", tipo},
            {"CONCEPTO", "Deduccion"},
            {"IMPORTEGRAVADO", importe}};
}
Fila otroPago(int partida, const char* tipo, const char* importe) {
    return {{"PARTIDA", partida},
            {"TIPOOTROPAGO", tipo},
            {"CLAVE", tipo},
            {"CONCEPTO", "Otro pago"},
            {"IMPORTE", importe}};
}

class TotalesListaTest : public correoprueba::BaseCorreo {
protected:
    // The list's total of each receipt of the branch, by folio.
    std::map<long long, QString> lista() {
        documents::FiltrosDocumentos f;
        f.sucursal = nominaprueba::kSucursal;
        std::vector<documents::FilaDocumento> filas;
        QString error;
        EXPECT_TRUE(documents::BuscaDocumentos(db, f, filas, &error)) << error.toStdString();
        std::map<long long, QString> totales;
        for (const auto& fila : filas)
            totales[fila[documents::colFolio].toLongLong()] =
                documents::TextoCelda(fila, documents::colTotal);
        return totales;
    }
    // The Total attribute of the receipt's sealed XML, written by the program's writer.
    QString totalXml(const Recibo& r) {
        EXPECT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio, test::kAutoria).ok);
        EXPECT_TRUE(seal::GeneraSello(db, datos, r.serie, r.folio).ok);
        const auto escrito = payroll::GeneraArchivoXML40(db, datos, r.serie, r.folio);
        EXPECT_TRUE(escrito.ok) << escrito.mensaje.toStdString();
        QFile f(rutaXml(r));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << rutaXml(r).toStdString();
        const auto m =
            QRegularExpression(QStringLiteral("<cfdi:Comprobante [^>]*\\sTotal=\"([-0-9.]+)\""))
                .match(QString::fromUtf8(f.readAll()));
        EXPECT_TRUE(m.hasMatch());
        return m.captured(1);
    }
    static QString comoLista(const QString& importe) {
        return platform::Decimal::fromText(importe).toString();
    }
};

TEST_F(TotalesListaTest, EachReceiptsTotalIsTheOneItsDocumentStates) {
    registraSerie("A");
    struct Caso {
        const char* caso;
        Recibo recibo;
        bool sellable;
    };
    std::vector<Caso> casos = {
        {"rich", nominaprueba::reciboRico("A", 1), true},
        {"four decimals and halves", nominaprueba::reciboCentavos("A", 2), true},
        {"minimal", nominaprueba::reciboMinimo("A", 3), true},
    };
    // Halves of a cent on every kind of line, and amounts the embedded engine holds as binary
    // numbers just below their half (2.675, 1.005, 0.285).
    Recibo medios = nominaprueba::reciboMinimo("A", 4);
    medios.detalles = {{"DETNOMINAPERCEPCIONES", percepcion(1, "2.675", "1.005")},
                       {"DETNOMINAPERCEPCIONES", percepcion(2, "0.285", "1000.0050")},
                       {"DETNOMINADEDUCCIONES", deduccion(1, "001", "0.015")},
                       {"DETNOMINADEDUCCIONES", deduccion(2, "002", "10.125")},
                       {"DETNOMINAPERCEPCIONESOTROSPAGOS", otroPago(1, "002", "0.005")},
                       {"DETNOMINASUBSIDIOALEMPLEO",
                        {{"PARTIDA", 1},
                         {"PARTIDAPADRE", 1},
                         {"TIPOOTROPAGO", "002"},
                         {"SUBSIDIOCAUSADO", "0.005"}}}};
    casos.push_back({"halves", medios, true});
    // What no seal takes, added all the same: perceptions adding up to less than nothing, a
    // negative other payment, deductions above the perceptions, and no line at all.
    Recibo negativas = nominaprueba::reciboMinimo("A", 5);
    negativas.detalles = {{"DETNOMINAPERCEPCIONES", percepcion(1, "-10.005", "2.5")},
                          {"DETNOMINADEDUCCIONES", deduccion(1, "001", "-3.335")},
                          {"DETNOMINAPERCEPCIONESOTROSPAGOS", otroPago(1, "999", "-0.125")}};
    casos.push_back({"negatives", negativas, false});
    Recibo deducciones = nominaprueba::reciboMinimo("A", 6);
    deducciones.detalles = {{"DETNOMINAPERCEPCIONES", percepcion(1, "100", "0")},
                            {"DETNOMINADEDUCCIONES", deduccion(1, "001", "150.995")}};
    casos.push_back({"deductions above perceptions", deducciones, false});
    Recibo vacio = nominaprueba::reciboMinimo("A", 7);
    vacio.detalles.clear();
    casos.push_back({"no line", vacio, false});

    std::map<long long, QString> esperados;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        guarda(c.recibo);
        QString error;
        const auto t = cfdi::LeeTotalesRecibo(db, "A", c.recibo.folio, &error);
        ASSERT_TRUE(t) << error.toStdString();
        if (c.sellable) EXPECT_EQ(totalXml(c.recibo), t->importes.Total);
        esperados[c.recibo.folio] = comoLista(t->importes.Total);
    }
    EXPECT_EQ(esperados[2], "803.72");
    EXPECT_EQ(lista(), esperados);
}

}  // namespace
