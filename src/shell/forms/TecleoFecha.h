// Typing a whole date over a date box replaces it, as the operator expects.
#pragma once

class QDateEdit;
class QDateTimeEdit;
class QString;
class QWidget;

namespace shell::forms {

// Entering the box starts at the day; a separator typed after a part that filled itself (and
// moved on to the next) is not taken as a second move, so "15/03/2024" typed reads 15/03/2024.
void TecleoDeFecha(QDateTimeEdit* caja);

// A date box named `nombre`, shown dd/mm/yyyy with its calendar and typed as above.
QDateEdit* CajaFecha(QWidget* padre, const QString& nombre);

}  // namespace shell::forms
