// The join of the two staged sheets: one IMPNOMI row per worker whose RFC stands once on each
// sheet, the receipt data from IMPNOMIEXPORTA and the amounts from IMPNOMIEXPORTA2.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/Db.h"

namespace import {

struct UnionHojas {
    bool ok = false;
    QString error;               // the database's reason when !ok
    int unidos = 0;              // IMPNOMI rows written
    int duplicados = 0;          // Exporta rows left out because their RFC repeats on a sheet
    QStringList rfcsDuplicados;  // those RFCs, as the Exporta sheet spells them, in order
    // The rows of either sheet whose RFC the other sheet lacks, one line each for the run report.
    QStringList sinPareja;
    // Workbook rows that give no receipt: with problems, with a repeated RFC or without a pair.
    int sinRecibo = 0;
};

// Marks the Exporta rows whose RFC stands on more than one row of either sheet (their
// REGISTRAR raised, so nothing generates them) and joins the rest into IMPNOMI, naming its
// columns. RFCs compare as the server compares text: case and trailing blanks ignored. Runs
// inside the caller's transaction when there is one.
UnionHojas UneHojasImportadas(platform::db::Connection& db);

}  // namespace import
