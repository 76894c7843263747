// The signed-in session of the maintenance tests: the master database as the company in use,
// brought to the current schema as the main window's load leaves it.
#pragma once

#include <QApplication>

#include "schema/ActualizaBaseDatosEmpresa.h"
#include "shell/SesionPrueba.h"
#include "shell/Session.h"
#include "support/ScriptedPrompt.h"

namespace mantenimientoprueba {

class MantenimientoPrueba : public sesionprueba::SesionPrueba {
protected:
    void SetUp() override {
        SesionPrueba::SetUp();
        auto& s = shell::session();
        s.sBaseDatosEmpresa = QStringLiteral("CFDIKESTA");
        s.sNombreEmpresa = sesionprueba::kPrincipal;
        schema::ActualizaBaseDatosEmpresa(s.cnBaseDatos, {});
    }

    static platform::db::Connection& cn() { return shell::session().cnBaseDatos; }

    // The first column of the first row on the session's connection, as text.
    static QString valor(const QString& sql, const platform::db::Params& p = {}) {
        const auto v = cn().scalar(sql, p);
        return v ? v->toString() : QStringLiteral("<nada>");
    }
};

}  // namespace mantenimientoprueba
