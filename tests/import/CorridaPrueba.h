// The bulk generation tests' company: the stamping tests' one, with the payroll series NOM and
// staged receipts written straight into IMPNOMI.
#pragma once

#include <QJsonObject>
#include <QStringList>

#include "TimbradoPrueba.h"
#include "import/GeneraNominasImportadas.h"

namespace pruebaimportacion {

using Fila = nominaprueba::Fila;

class BaseCorrida : public pruebapac::BaseTimbrado {
protected:
    void SetUp() override;

    // A staged row of the series NOM: a salaried worker of 15 days whose columns are those of
    // `valores` over a clean base (every amount 0, BANDERA 1, REGISTRAR 0).
    void estaciona(long long folio, const Fila& valores,
                   const QString& serie = QStringLiteral("NOM"));
    // Varied receipts that a PAC stamps, each with totals that match its lines: folio % 3 picks
    // the kind (plain wages; overtime, subsidy caused and a related CFDI; bonus, vacation pay
    // and a severance).
    void estacionaValido(long long folio);

    // DFACTURE's settings pointed at `pac`, the only PAC active, and what it expects.
    QJsonObject esperado() const;
    void apunta(const QString& direccion);

    // The run with the services of the program, the status lines collected.
    importacion::ServiciosCorrida servicios();
    QStringList lineas, avances;

    int cuenta(const QString& sql, const platform::db::Params& params = {});
    // Each row's values as text joined by '|', values as the program reads them (both engines).
    QStringList filas(const QString& sql, const platform::db::Params& params = {});
    // The first row so; "<none>" when there is no row.
    QString fila(const QString& sql, const platform::db::Params& params = {});
    // The XML of a saved document, named from its stored rows.
    QString xmlDe(long long folio, const QString& serie = QStringLiteral("NOM"));
    QString pdfDe(long long folio, const QString& serie = QStringLiteral("NOM"));
    // Each total of the header equals the sum of its lines as written.
    void revisaTotales(long long folio);
    // Everything a stamped document of the run must be: one UUID, GENNOMINA 'A', its XML with
    // that stamp passing the SAT's checks, its PDF naming the worker and the UUID.
    void revisaTimbrado(long long folio);
};

}  // namespace pruebaimportacion
