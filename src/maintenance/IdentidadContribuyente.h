// The names and RFCs of the principal taxpayer and of the registered companies, kept in step in
// the settings rows, the company registry and the settings store.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/Db.h"

namespace maintenance {

// The family a database belongs to: its parent (the database that holds EMPRESAS, or the
// older single database) and the child (the company database in use, when it is not the parent).
struct Familia {
    QString dbPadre, dbHijo;
    bool vistaCorta = false;   // only the principal is offered
    bool conRegistro = false;  // the parent keeps a company registry
};
// Worked out from the database name; a name of no known family leaves `previa` as it was.
Familia FamiliaDeBase(const QString& base, const Familia& previa = {});

struct EmpresaRegistrada {
    QString CONTRIBUYENTE, RFC, BD;
};

// The principal's name and RFC (VARSIS of the parent) and the registered companies.
struct DatosFamilia {
    QString contribuyente, rfc;
    std::vector<EmpresaRegistrada> empresas;
};
// Reads them on `cn`, attaching the parent; false with the reason when a read failed.
bool LeeFamilia(platform::db::Connection& cn, const Familia& f, DatosFamilia* datos,
                QString* error);

// The messages of the duplicate check: "El nombre del contribuyente ya existe" and/or
// "El RFC del contribuyente ya existe", for another registry row than `excluida`'s. Both checks
// always run. True also when the registry could not be read: `error` then says why.
bool ExisteContribuyente(platform::db::Connection& cn, const QString& dbPadre,
                         const QString& excluida, const QString& nombre, const QString& rfc,
                         QStringList* mensajes, QString* error);

// Writes a new name and RFC. With an empty `dbHijo`, the principal: the parent's VARSIS, its
// registry row, and last the settings values "CopyRegC" and "sRFC". With a child, that company
// only: its VARSIS and its registry row. Values are cleaned as LimpiaCadena cleans them. False
// with the reason when a write failed; `hechos` then says what had been changed.
bool ActualizaBD(platform::db::Connection& cn, const Familia& f, const QString& dbHijo,
                 const QString& nombre, const QString& rfc, QString* error, QStringList* hechos);

}  // namespace maintenance
