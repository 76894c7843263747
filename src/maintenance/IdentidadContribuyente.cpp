// The identity changes over attached databases, ordered so a failure half-way is told.
#include "maintenance/IdentidadContribuyente.h"

#include <optional>

#include "maintenance/Adjunta.h"
#include "platform/Settings.h"
#include "shell/ModEstandarTexto.h"
#include "shell/modEncriptar.h"

namespace maintenance {

namespace {

// Cleaned as LimpiaCadena cleans it and then trimmed, so the duplicate check in
// ExisteContribuyente and the writes in ActualizaBD use the same form of each value.
QString limpia(const QString& t) { return ModEstandar::LimpiaCadena(t).trimmed(); }

}  // namespace

// Prefixes are tried from the most specific. CFDIVORNRH (ten characters) is tried before
// CFDIVORNR, because "CFDIVORNRH01" also starts with CFDIVORNR. CFDIKESTA is tried before
// CFDIKEST. Example: "CFDIVORNR05" gives parent CFDIVORNR, child "CFDIVORNR05" and a registry.
// "CFDIKEST" gives a short view with no child.
Familia FamiliaDeBase(const QString& base, const Familia& previa) {
    const QString b = base.trimmed();
    const auto inicio = [&](int n) { return b.left(n).trimmed(); };
    Familia f;
    for (const char* corta : {"CFDIVORNM", "CFDIVORNA", "CFDIVORNH", "CFDIVORNF"})
        if (inicio(9) == QLatin1String(corta)) {
            f.dbPadre = inicio(9);
            f.vistaCorta = true;
            return f;
        }
    const auto completa = [&](const QString& padre) {
        f.dbPadre = padre;
        // A name no longer than the parent's prefix is the parent itself, so the child stays
        // empty.
        f.dbHijo = b.size() > padre.size() ? b : QString();
        f.conRegistro = true;
        return f;
    };
    if (inicio(10) == QLatin1String("CFDIVORNRH")) return completa(QStringLiteral("CFDIVORNRH"));
    if (inicio(9) == QLatin1String("CFDIVORNR")) return completa(QStringLiteral("CFDIVORNR"));
    if (inicio(9) == QLatin1String("CFDIKESTA")) return completa(QStringLiteral("CFDIKESTA"));
    if (inicio(8) == QLatin1String("CFDIKEST")) {
        f.dbPadre = QStringLiteral("CFDIKEST");
        f.vistaCorta = true;
        return f;
    }
    return previa;
}

// `datos` is emptied first, so a failed read leaves nothing from an earlier call. Only the first
// VARSIS row is read. With no row, the name and RFC stay empty and the call still succeeds.
bool LeeFamilia(platform::db::Connection& cn, const Familia& f, DatosFamilia* datos,
                QString* error) {
    *datos = {};
    // Database names reach the SQL text only as names the layer accepts.
    const Adjunta padre(cn, f.dbPadre);
    if (!padre.ok()) {
        *error = padre.error();
        return false;
    }
    auto varsis =
        cn.query(QStringLiteral("SELECT CONTRIBUYENTE, RFC FROM %1.VARSIS").arg(f.dbPadre));
    if (!varsis.ok()) {
        *error = varsis.error();
        return false;
    }
    if (varsis.next()) {
        datos->contribuyente = varsis.text(0).trimmed();
        datos->rfc = varsis.text(1).trimmed();
    }
    // Short-view families, and parents without an EMPRESAS table, succeed with an empty company
    // list.
    if (f.vistaCorta || !cn.tableExists(f.dbPadre + QStringLiteral(".EMPRESAS"))) return true;
    auto empresas = cn.query(
        QStringLiteral("SELECT CONTRIBUYENTE, RFC, DBASE AS BD FROM %1.EMPRESAS").arg(f.dbPadre));
    if (!empresas.ok()) {
        *error = empresas.error();
        return false;
    }
    while (empresas.next())
        datos->empresas.push_back(
            {empresas.text(0).trimmed(), empresas.text(1).trimmed(), empresas.text(2).trimmed()});
    return true;
}

bool ExisteContribuyente(platform::db::Connection& cn, const QString& dbPadre,
                         const QString& excluida, const QString& nombre, const QString& rfc,
                         QStringList* mensajes, QString* error) {
    // If the attach fails, the result is true with `error` set, so a caller that stops on true
    // also stops here.
    const Adjunta padre(cn, dbPadre);
    if (!padre.ok()) {
        *error = padre.error();
        return true;
    }
    bool existe = false;
    const std::pair<const char*, QString> pruebas[] = {{"CONTRIBUYENTE", limpia(nombre)},
                                                       {"RFC", limpia(rfc)}};
    // Each column is checked separately against every registry row except the one whose DBASE is
    // `excluida`. A company being renamed therefore never counts as a duplicate of itself, and
    // both messages can be added.
    for (const auto& [columna, valor] : pruebas) {
        // SQL Server compared case-blind and without trailing blanks.
        const auto n = cn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1.EMPRESAS WHERE "
                                                "UPPER(TRIM(%2)) = UPPER(?) AND TRIM(DBASE) <> ?")
                                     .arg(dbPadre, QLatin1String(columna)),
                                 {valor, excluida.trimmed()});
        // A message from the name check may already be in `mensajes` when the RFC check fails
        // here.
        if (!n) {
            *error = cn.lastError();
            return true;
        }
        if (n->toInt() > 0) {
            existe = true;
            *mensajes << (QLatin1String(columna) == QLatin1String("RFC")
                              ? QStringLiteral("El RFC del contribuyente ya existe")
                              : QStringLiteral("El nombre del contribuyente ya existe"));
        }
    }
    return existe;
}

bool ActualizaBD(platform::db::Connection& cn, const Familia& f, const QString& dbHijo,
                 const QString& nombre, const QString& rfc, QString* error, QStringList* hechos) {
    const QString C = limpia(nombre), R = limpia(rfc);
    const QString hijo = dbHijo.trimmed();
    // The child is attached only when given, in the optional. It is destroyed before `padre`, so
    // both are detached on every return.
    const Adjunta padre(cn, f.dbPadre);
    if (!padre.ok()) {
        *error = padre.error();
        return false;
    }
    std::optional<Adjunta> deHijo;
    if (!hijo.isEmpty()) {
        deHijo.emplace(cn, hijo);
        if (!deHijo->ok()) {
            *error = deHijo->error();
            return false;
        }
    }
    // The registry row is written only when the family keeps a registry and the parent really has
    // EMPRESAS.
    const bool conRegistro =
        f.conRegistro && cn.tableExists(f.dbPadre + QStringLiteral(".EMPRESAS"));
    // Each database file commits on its own: the company's own row first, then the registry,
    // then (the principal only) the settings, so what a failure leaves is what was said.
    struct Paso {
        QString sql;
        platform::db::Params params;
        QString descripcion;
    };
    std::vector<Paso> pasos;
    // The writes go to the child when one is given, otherwise to the parent. The registry row is
    // found by TRIM(DBASE) equal to that same name.
    const QString base = hijo.isEmpty() ? f.dbPadre : hijo;
    pasos.push_back({QStringLiteral("UPDATE %1.VARSIS SET CONTRIBUYENTE = ?, RFC = ?").arg(base),
                     {C, R},
                     QStringLiteral("VARSIS de %1").arg(base)});
    if (conRegistro)
        pasos.push_back(
            {QStringLiteral(
                 "UPDATE %1.EMPRESAS SET CONTRIBUYENTE = ?, RFC = ? WHERE TRIM(DBASE) = ?")
                 .arg(f.dbPadre),
             {C, R, base},
             QStringLiteral("registro de %1 en EMPRESAS").arg(base)});
    // Steps run in order. A description is added to `hechos` only after its statement succeeds, so
    // on failure `hechos` lists exactly the steps already done.
    for (const Paso& p : pasos) {
        if (!cn.exec(p.sql, p.params)) {
            *error = cn.lastError();
            return false;
        }
        *hechos << p.descripcion;
    }
    // Only the principal's values go to the settings store, encrypted with the settings key. A
    // failed sync is reported after the database writes have already been made, and `hechos` lists
    // those writes.
    if (hijo.isEmpty()) {
        const QString clave = modEncriptar::ClaveAjustes();
        platform::Settings::setValue(QStringLiteral("VELSARIO"), QStringLiteral("CopyRegC"),
                                     modEncriptar::Encriptar(C, clave));
        platform::Settings::setValue(QStringLiteral("VELSARIO"), QStringLiteral("sRFC"),
                                     modEncriptar::Encriptar(R, clave));
        if (!platform::Settings::sync()) {
            *error = QStringLiteral("No se pudieron guardar los ajustes del contribuyente");
            return false;
        }
        *hechos << QStringLiteral("ajustes del contribuyente principal");
    }
    return true;
}

}  // namespace maintenance
