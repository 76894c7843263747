// A payroll workbook as an employer fills it, taken through both sheet loads, the join and the
// bulk run to the local PAC service: every good receipt stamped and judged by the SAT's schema
// and the payroll rules a PAC applies, stored with the totals its XML states.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include "CorridaPrueba.h"
#include "ImportacionPrueba.h"
#include "import/UneHojasImportadas.h"
#include "platform/Decimal.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace pruebaimportacion;
using importprueba::filaExporta;
using importprueba::filaExporta2;
using importprueba::N;
using importprueba::T;
using platform::Decimal;

class LibroATimbreTest : public BaseCorrida {
protected:
    // The workbook with both sheets, each with the import's headers.
    QString libro(const std::vector<importprueba::Fila>& exporta,
                  const std::vector<importprueba::Fila>& exporta2) {
        const QString ruta = QDir(datos).filePath(QStringLiteral("nomina.xlsx"));
        QString error;
        EXPECT_TRUE(librosat::escribe(
            ruta,
            {{import::kHojaExporta, importprueba::hoja(import::ColumnasExporta(), exporta)},
             {import::kHojaExporta2, importprueba::hoja(import::ColumnasExporta2(), exporta2)}},
            &error))
            << error.toStdString();
        return ruta;
    }
    // A worker of the template as an employer fills it: the regime by its SAT key alone.
    static importprueba::Fila trabajador(const QString& rfc, const QString& curp) {
        importprueba::Fila f = filaExporta(rfc);
        f["CURP"] = T(curp);
        f["MONEDA"] = T("MXN");
        f["TIPOREGIMEN"] = T("02");
        f["REGISTROPATRONAL"] = T("B5510768108");
        return f;
    }
    QString xml(long long folio) {
        QFile f(xmlDe(folio));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << xmlDe(folio).toStdString();
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(LibroATimbreTest, AFilledTemplateIsStampedWholeAndTheRunSaysWhatBecameOfEachRow) {
    if (cuenta("SELECT COUNT(*) FROM CAT_FORMAPAGO") == 0)
        ejecuta(
            "INSERT INTO CAT_FORMAPAGO (C_FORMAPAGO, DESCRIPCION) VALUES ('99', 'Por definir')");
    pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    apunta(pac.direccion(""));

    // A bank written 2 with a ten-digit account (the XML names the bank), and the workbook's
    // totals, which disagree with its amounts (10000.01 less 511.75).
    importprueba::Fila conBanco = trabajador("PEGJ800101AB1", "PEGJ800101HDFRMN09");
    conBanco["CLABE"] = T("1234567890");
    conBanco["BANCO"] = N(2);
    // A salaried worker with no other payment: 002 at 0 with its subsidy, as the SAT asks.
    const importprueba::Fila sinOtroPago = trabajador("MOGA800101AB1", "MOGA800101HDFRMN09");
    importprueba::Fila sinOtroPago2 = filaExporta2("MOGA800101AB1");
    sinOtroPago2["OP002"] = N(0);
    sinOtroPago2["D023"] = N(0);
    // A negative other payment: refused before it is saved or sent.
    const importprueba::Fila negativo = trabajador("LOPM800101AB1", "LOPM800101HDFRMN09");
    importprueba::Fila negativo2 = filaExporta2("LOPM800101AB1");
    negativo2["OP002"] = N(-50);
    // One row on each sheet without its pair.
    const importprueba::Fila soloExporta = trabajador("SOLO800101AB1", "SOLO800101HDFRMN09");
    const QString ruta = libro(
        {conBanco, sinOtroPago, negativo, soloExporta},
        {filaExporta2("PEGJ800101AB1"), sinOtroPago2, negativo2, filaExporta2("OTRO800101AB1")});

    test::ScriptedPrompt p;
    import::CorridaImportacion corrida;
    corrida.IniciaCorrida();
    corrida.ValidaHojaExporta(db, ruta, nominaprueba::kSucursal, QStringLiteral("NOM"));
    corrida.ValidaHojaExporta2(db, ruta);
    ASSERT_TRUE(p.messages().isEmpty()) << p.messages().join('\n').toStdString();
    ASSERT_EQ(corrida.Mensaje, "") << "the rows are clean";
    EXPECT_EQ(filas("SELECT BANCO FROM IMPNOMIEXPORTA WHERE RFC = 'PEGJ800101AB1'"),
              QStringList({"002"}))
        << "the bank staged as the catalogue's key";
    const auto unidas = import::UneHojasImportadas(db);
    ASSERT_TRUE(unidas.ok) << unidas.error.toStdString();
    EXPECT_EQ(unidas.unidos, 3);
    EXPECT_EQ(unidas.sinRecibo, 2);
    const QString folioSolo = uno("SELECT FOLIO FROM IMPNOMIEXPORTA WHERE RFC = 'SOLO800101AB1'");
    EXPECT_EQ(
        unidas.sinPareja,
        QStringList({QStringLiteral(
                         "Folio %1 RFC SOLO800101AB1: no tiene renglón en la hoja Exporta2; no se "
                         "generó su recibo")
                         .arg(folioSolo),
                     "RFC OTRO800101AB1 de la hoja Exporta2: no tiene renglón en la hoja Exporta; "
                     "no se generó "
                     "su recibo"}));
    const long long folioBanco =
        uno("SELECT FOLIO FROM IMPNOMI WHERE RFC = 'PEGJ800101AB1'").toLongLong();
    const long long folioSin =
        uno("SELECT FOLIO FROM IMPNOMI WHERE RFC = 'MOGA800101AB1'").toLongLong();
    const long long folioNegativo =
        uno("SELECT FOLIO FROM IMPNOMI WHERE RFC = 'LOPM800101AB1'").toLongLong();

    const auto r = importacion::GeneraNominasImportadas(db, servicios());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(lineas.size(), 3) << lineas.join('\n').toStdString();
    EXPECT_EQ(lineas.filter("Documento Timbrado OK!").size(), 2) << lineas.join('\n').toStdString();
    EXPECT_TRUE(lineas.contains(
        QStringLiteral("Error: NOM%1: El importe de la columna OP002 es negativo (-50); el "
                       "recibo no se guardó")
            .arg(folioNegativo)))
        << lineas.join('\n').toStdString();
    EXPECT_EQ(importacion::ConteoCorrida(r, unidas.sinRecibo),
              "2 timbrados, 0 rechazados, 0 pendientes, 1 no guardados, 2 con errores en el libro");
    EXPECT_EQ(r.noGuardados, 1) << "the negative one was never saved, no PAC refused it";
    EXPECT_EQ(r.rechazados, 0);
    EXPECT_EQ(importacion::LeyendaEnvio(r, unidas.sinRecibo), "Se timbraron 2 de 5 documentos");
    EXPECT_EQ(pac.emitidos(), 2) << "the negative one was never sent";
    EXPECT_EQ(
        cuenta("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO = ?", {folioNegativo}),
        0);

    // Stamped, judged by the schema and the payroll rules, the stored totals those of the lines.
    for (const long long folio : {folioBanco, folioSin}) revisaTimbrado(folio);
    EXPECT_TRUE(xml(folioBanco).contains(QStringLiteral("Banco=\"002\"")))
        << xml(folioBanco).toStdString();
    const QString sin = xml(folioSin);
    EXPECT_TRUE(sin.contains(QStringLiteral("TotalOtrosPagos=\"0.00\""))) << sin.toStdString();
    EXPECT_TRUE(sin.contains(
        QRegularExpression(QStringLiteral("<nomina12:OtroPago [^>]*TipoOtroPago=\"002\""))))
        << sin.toStdString();
    // The workbook said 9500.50; the XML and the stored receipt say what the lines add up to.
    const auto total =
        QRegularExpression(QStringLiteral("\\sTotal=\"([0-9.]+)\"")).match(xml(folioBanco));
    ASSERT_TRUE(total.hasMatch());
    EXPECT_EQ(total.captured(1), "9488.26");
    EXPECT_EQ(Decimal::fromText(
                  uno("SELECT TOTAL FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO = ?", {folioBanco})),
              Decimal::fromText("9488.26"));
}

// A cell typed with a blank after the RFC is stored as typed, joined with its other sheet, and
// stamped with the RFC the SAT takes; its files are named with the stored text.
TEST_F(LibroATimbreTest, AnRfcCellEndingInABlankIsStampedWithoutTheBlank) {
    if (cuenta("SELECT COUNT(*) FROM CAT_FORMAPAGO") == 0)
        ejecuta(
            "INSERT INTO CAT_FORMAPAGO (C_FORMAPAGO, DESCRIPCION) VALUES ('99', 'Por definir')");
    pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    const QString ruta = libro({trabajador("PEGJ800101AB1 ", "PEGJ800101HDFRMN09")},
                               {filaExporta2("PEGJ800101AB1")});

    test::ScriptedPrompt p;
    import::CorridaImportacion corrida;
    corrida.IniciaCorrida();
    corrida.ValidaHojaExporta(db, ruta, nominaprueba::kSucursal, QStringLiteral("NOM"));
    corrida.ValidaHojaExporta2(db, ruta);
    ASSERT_TRUE(p.messages().isEmpty()) << p.messages().join('\n').toStdString();
    ASSERT_EQ(corrida.Mensaje, "");
    const auto unidas = import::UneHojasImportadas(db);
    ASSERT_TRUE(unidas.ok) << unidas.error.toStdString();
    ASSERT_EQ(unidas.unidos, 1);

    const auto r = importacion::GeneraNominasImportadas(db, servicios());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(lineas.filter("Documento Timbrado OK!").size(), 1) << lineas.join('\n').toStdString();
    EXPECT_EQ(pac.emitidos(), 1);
    const long long folio = uno("SELECT FOLIO FROM NOMINAS WHERE SERIE = 'NOM'").toLongLong();
    EXPECT_EQ(uno("SELECT RFC FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO = ?", {folio}),
              "PEGJ800101AB1 ");
    revisaTimbrado(folio);
    EXPECT_TRUE(QFileInfo(xmlDe(folio))
                    .fileName()
                    .startsWith(QStringLiteral("NOM%1_PEGJ800101AB1 _").arg(folio)))
        << xmlDe(folio).toStdString();
    const QString texto = xml(folio);
    EXPECT_TRUE(texto.contains(
        QRegularExpression(QStringLiteral("<cfdi:Receptor [^>]*Rfc=\"PEGJ800101AB1\""))))
        << texto.toStdString();
}

}  // namespace
