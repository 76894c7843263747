// A run of one series' saved receipts to their sealed XML files, the signatures made on a second
// thread and the files written on a third while this one reads and stores.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "cfdi/CargaComprobanteNomina.h"
#include "seal/ContextoSello.h"
#include "seal/Resultado.h"

namespace payroll {

// Makes each receipt of `folios` what GeneraReciboSellado makes of it, with the result of each
// at its position. New documents are sealed on a second thread, the only one to use the
// context's key meanwhile, while this thread loads the next ones and stores those already
// sealed, and a third writes the files of those stored. A document stays whole: its string and
// seal are stored together (with the others sealed meanwhile in one commit; should that fail,
// each on its own) and its file is written only once they are committed. Documents that already have their string, and a
// folio given twice, are done one by one after the others. `avance`, when given, is told of
// each document as it is finished. The sealer's messages are left in the context's boxes.
std::vector<seal::Resultado> GeneraRecibosSellados(
    seal::ContextoSello& contexto, const std::vector<long long>& folios,
    const QString& carpeta = {},
    const std::function<void(size_t posicion, const seal::Resultado&)>& avance = {});

// GeneraReciboSellado's steps, for runs that take them apart. The original string of a new
// document with the series' certificate number, after its checks.
seal::Resultado CadenaDocumentoNuevo(const seal::ContextoSello& contexto,
                                     cfdi::Comprobante& comprobante, QString& cadena);
// Writes the sealed document's XML (no stamping).
seal::Resultado EscribeXmlSellado(seal::ContextoSello& contexto, long long folio,
                                  const cfdi::ReciboNomina& recibo, const QString& carpeta);

}  // namespace payroll
