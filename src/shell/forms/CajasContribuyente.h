// The taxpayer boxes' checks and the lookup that prefills them, shared by the connection dialog
// and the new-company window.
#pragma once

class QLineEdit;
class QString;

namespace shell {
class BuscaContribuyente;
}

namespace shell::forms {

// The boxes a found taxpayer's data fills.
struct CajasContribuyente {
    QLineEdit *nombre, *direccion, *colonia, *ciudad, *delegacion, *estado, *pais, *codigoPostal,
        *correo;
};

// Paints a box light yellow, as a box the operator must mend.
void PintaAviso(QLineEdit* caja);
// Paints a box white again.
void PintaNormal(QLineEdit* caja);

// Checks the RFC's shape; when it is wrong, paints the box, tells the operator under `titulo`,
// puts the focus back and answers false.
bool RfcBienFormado(QLineEdit* txtRFC, const QString& titulo);

// True when the e-mail is blank (painted, told and focused) or malformed (told).
bool CorreoFaltanteOMalo(QLineEdit* caja);

// Opens the master database of the local data folder and looks the RFC up there; true when a
// taxpayer was found.
bool ConsultaContribuyente(shell::BuscaContribuyente& busqueda, const QString& rfc);

// Fills the boxes from the first row the last lookup found; nothing when it found none.
void LlenaCajasContribuyente(const shell::BuscaContribuyente& busqueda,
                             const CajasContribuyente& cajas);

}  // namespace shell::forms
