// The boxes of the employee editor: the column each holds, its kind, caption, tab, the most
// characters it takes and its tip.
#pragma once

#include <QString>
#include <vector>

namespace catalogs::forms {

enum class TipoCaja { Texto, Lista, Fecha, FechaConCasilla, Numero };

struct CajaTrabajador {
    QString columna;
    QString caja;  // the box's objectName
    TipoCaja tipo;
    QString titulo;  // the caption beside it
    int pestana;     // 1 Datos Generales, 2 Datos Laborables
    int limite;      // most characters typed; 0: the column's width alone
    bool oculta;     // below the visible area: the operator never sees it
    int decimales;   // numbers only
    QString ayuda;   // the tip shown over the box
};

// In the order of the statements' columns.
const std::vector<CajaTrabajador>& CajasTrabajador();
// The entry of `columna`; nullptr when the editor has no box for it.
const CajaTrabajador* CajaDeColumna(const QString& columna);

}  // namespace catalogs::forms
