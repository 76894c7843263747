// The receipt's lists: one small report per detail table of the payroll complement, and the
// related CFDIs.
#pragma once

#include <QString>
#include <memory>

#include "platform/Db.h"
#include "platform/Report.h"

namespace printing {

enum class Lista {
    Percepciones,
    Deducciones,
    OtrosPagos,
    HorasExtra,
    Incapacidad,
    SubsidioEmpleo,
    AccionesTitulos,
    Jubilacion,
    Compensaciones,
    Indemnizacion,
    DocRelacionados
};
inline constexpr int kListas = 11;

// The list's layout with its rows for the document, in PARTIDA order. The related-CFDI list
// looks up the series and folio of each related UUID among the stored documents. False, with
// the reason in `error`, when its rows cannot be read.
std::shared_ptr<platform::report::Report> CreaLista(Lista lista, platform::db::Connection& cn,
                                                    const QString& serie, long long folio,
                                                    QString* error);

// The receipt's money format, and the one rule for amounts the receipt prints without one
// (plain number, two to six decimals, no separators).
inline const QString kMoneda = QStringLiteral("$#,##0.00");
inline const QString kNumeroSimple = QStringLiteral("0.00####");

}  // namespace printing
