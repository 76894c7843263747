// What the cancellation services window reads and clears: the company's RFCs, the pending
// requests, the answers given (filtered) and the documents related to a UUID.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "platform/Db.h"

namespace cancellation {

// One row as read: the columns of the statement, NULL kept as an invalid value.
using FilaConsulta = std::vector<QVariant>;
using FilasConsulta = std::vector<FilaConsulta>;

// The RFC and name of each VARSIS row, ordered by RFC and name.
struct Empresas {
    QStringList rfcs, nombres;
};
bool LeeEmpresas(platform::db::Connection& db, Empresas& empresas, QString* error);

// Empties PPENDIENTES.
bool BorraTablaPeticiones(platform::db::Connection& db, QString* error);

// UUID, FECHA and STATUS of the pending requests, by date.
bool LeePeticiones(platform::db::Connection& db, FilasConsulta& filas, QString* error);

// The answers' filters as the window holds them: a status other than empty or "Todos" (compared
// without regard to case or accents, so "Aceptacion" finds "Aceptación"), a UUID (trimmed, whole
// value), and the days from `desde` to the end of `hasta` while `conFechas`.
struct FiltrosRespuestas {
    QString status;
    QString uuid;
    bool conFechas = false;
    QDate desde, hasta;
};
// UUID, FECHA and STATUS of the answers that pass the filters, in the table's order.
bool LeeRespuestas(platform::db::Connection& db, const FiltrosRespuestas& filtros,
                   FilasConsulta& filas, QString* error);

// RFCEMISOR, UUIDREL, TIPORELACIONADO and FECHA of the documents related to `uuid`.
bool LeeRelacionados(platform::db::Connection& db, const QString& uuid, FilasConsulta& filas,
                     QString* error);

// The two texts are equal once case and accents are set aside.
bool MismoTextoSinAcentos(const QString& a, const QString& b);

// A stored date as the grids show it: dd/mm/yyyy, with the time when it has one.
QString TextoFechaConsulta(const QVariant& valor);

}  // namespace cancellation
