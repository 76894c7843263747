// Branch regimes become catalogue keys when they name a key or a description; others stay.
#include <gtest/gtest.h>

#include "CompanyLoadDatabase.h"
#include "schema/ActualizaRegimenSucursales.h"

namespace {

class ActualizaRegimenSucursalesTest : public loadtest::CompanyLoadDatabase {};

// Three catalogue regimes are seeded. An existing key stays, and a description matches its key
// whatever the case, accents or trailing spaces. NULL and unmatched text, including one with a
// quote, stay as stored.
TEST_F(ActualizaRegimenSucursalesTest, DescriptionsBecomeKeysAndUnknownRegimesStay) {
    loadQuietly();
    exec(
        "INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) VALUES "
        "('601', 'General de Ley Personas Morales'), ('605', 'Sueldos y Salarios e Ingresos "
        "Asimilados a "
        "Salarios'), ('612', 'Personas Físicas con Actividades Empresariales y Profesionales')");
    struct Case {
        const char* sucursal;
        const char* regimen;  // nullptr for NULL
        const char* after;
    };
    const Case cases[] = {
        {"1", "605", "605"},
        {"2", "General de Ley Personas Morales", "601"},
        {"3", "PERSONAS FISICAS CON ACTIVIDADES EMPRESARIALES Y PROFESIONALES  ", "612"},
        {"4", nullptr, "<null>"},
        {"5", "Régimen de O'Brien", "Régimen de O'Brien"},
        {"6", "sueldos y salarios e ingresos asimilados a salarios", "605"},
    };
    // A null regimen pointer is inserted as a null QVariant, that is SQL NULL.
    for (const Case& c : cases)
        exec("INSERT INTO SUCURSALES (SUCURSAL, REGIMEN) VALUES (?, ?)",
             {c.sucursal, c.regimen ? QVariant(QString::fromUtf8(c.regimen)) : QVariant()});

    schema::ActualizaRegimenSucursales(db);

    // value(0) takes the branch's single row and would give an empty string if the row were
    // missing.
    for (const Case& c : cases)
        EXPECT_EQ(rows("SELECT REGIMEN FROM SUCURSALES WHERE SUCURSAL = ?", {c.sucursal}).value(0),
                  QString::fromUtf8(c.after))
            << c.sucursal;
}

}  // namespace
