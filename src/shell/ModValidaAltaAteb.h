// The check of the principal taxpayer on the shared connection, and what an accepted
// connection dialog writes: the master database's VARSIS row, its EMPRESAS row and the settings.
#pragma once

#include <QString>

#include "shell/CajasAltaAteb.h"

namespace ModValidaAltaAteb {

// What the master database's VARSIS says of the registered principal taxpayer.
enum class EstadoVarsis {
    Fallo,               // no connection, or no VARSIS to read
    SinFila,             // VARSIS is empty
    OtroContribuyente,   // its row names another taxpayer (a Null name counts as empty)
    MismoContribuyente,  // its row names the registered one
};

// Opens the shared connection and reads VARSIS; writes nothing. With the same name the
// registered name, RFC and address are taken from the row (a Null reads as empty text).
EstadoVarsis RevisaConexionSistema(const QString& servidor, const QString& usuario,
                                   const QString& password, const QString& baseDatos);

// True only when the connection opened and VARSIS names the registered principal taxpayer.
bool AbreConexionSistema(const QString& servidor, const QString& usuario, const QString& password,
                         const QString& baseDatos);

// Writes the registered principal into VARSIS of the open database: inserted when the table is
// empty, rewritten when the row names another taxpayer; with the same name and RFC only a
// missing company name is filled in.
bool SincronizaVarsis(QString* error);

// Inserts the principal company's EMPRESAS row of the master database when none has its name.
bool RegistraEmpresaPrincipal(const QString& nombre, const QString& rfc, QString* error);

// The acceptance of the connection dialog after its field checks: the registered taxpayer
// is taken from the boxes and one connection attempt is made with them. True (the dialog's
// OKCFDi) when the master database opened and its VARSIS could be read.
bool AceptaAltaAteb(const shell::CajasAltaAteb& cajas);

// After an accepted dialog: VARSIS and EMPRESAS for the registered taxpayer and the settings
// from the boxes, all or nothing. False, with the reason, when any of them failed.
bool GuardaAlta(const shell::CajasAltaAteb& cajas, QString* error);

}  // namespace ModValidaAltaAteb
