// The statements with which the line dialogs list and search the perception and deduction
// catalogues.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/Db.h"

namespace payroll {

enum class CatalogoConceptos { Percepciones, Deducciones, OtrosPagos };
// How the search text sits in the searched column.
enum class FiltroBusqueda { Inicio, Medio, Final };

struct ConsultaConceptos {
    QString sql;
    platform::db::Params params;
};

// Every row of the catalogue (perceptions in ID order), TIPO, CLAVE and CONCEPTO with NULL read
// as empty text.
ConsultaConceptos ListaConceptos(CatalogoConceptos catalogo);

// The names of the searchable columns, in the order `columna` counts them.
QStringList ColumnasBusqueda(CatalogoConceptos catalogo);

// The rows whose column `columna` (of ColumnasBusqueda; any other lists everything)
// holds `texto` as the filter says, the text taken literally, ordered by that column.
ConsultaConceptos BuscaConceptos(CatalogoConceptos catalogo, int columna, FiltroBusqueda filtro,
                                 const QString& texto);

}  // namespace payroll
