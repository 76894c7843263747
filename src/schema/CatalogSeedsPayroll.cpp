// The first rows of the contract-regime, job-risk, perception, deduction, incapacity and
// other-payment catalogues, with their texts exactly as first stored.
#include "schema/CatalogSeeds.h"

namespace schema::seeds {

// Five integer-keyed rows, from 1 to 5. Like every list in this file, it is a function-local
// static: it is built on the first call, and each call returns a reference to the same vector.
const std::vector<NumberText>& jobRisks() {
    static const std::vector<NumberText> rows = {
        {1, "Clase I"}, {2, "Clase II"}, {3, "Clase III"}, {4, "Clase IV"}, {5, "Clase V"},
    };
    return rows;
}

// Here key "1" holds "Asimilados a salarios". contractRegimes has no "1" and instead spreads the
// assimilated incomes over keys "5" to "10".
const std::vector<KeyText>& firstContractRegimes() {
    static const std::vector<KeyText> rows = {
        {"1", "Asimilados a salarios"},
        {"2", "Sueldos y salarios"},
        {"3", "Jubilados"},
        {"4", "Pensionados"},
    };
    return rows;
}

// Keys "2" to "4" repeat the texts of firstContractRegimes unchanged; keys "5" to "10" are new.
// That gives nine rows in all.
const std::vector<KeyText>& contractRegimes() {
    static const std::vector<KeyText> rows = {
        {"2", "Sueldos y salarios"},
        {"3", "Jubilados"},
        {"4", "Pensionados"},
        {"5", "Asimilados a salarios, Miembros de las Sociedades Cooperativas de Producción."},
        {"6", "Asimilados a salarios, Integrantes de Sociedades y Asociaciones Civiles"},
        {"7",
         "Asimilados a salarios, Miembros de consejos directivos, de vigilancia, consultivos, "
         "honorarios a administradores, comisarios y gerentes generales."},
        {"8", "Asimilados a salarios, Actividad empresarial (comisionistas)"},
        {"9", "Asimilados a salarios, Honorarios asimilados a salarios"},
        {"10", "Asimilados a salarios, Ingresos acciones o títulos valor"},
    };
    return rows;
}

// Keys are three-digit text with leading zeros, so perception 1 is stored as "001", not "1". There
// are 28 rows, ending at "028".
const std::vector<KeyText>& perceptionTypes() {
    static const std::vector<KeyText> rows = {
        {"001", "Sueldos, Salarios Rayas y Jornales"},
        {"002", "Gratificación Anual (Aguinaldo)"},
        {"003", "Participación de los Trabajadores en las Utilidades PTU"},
        {"004", "Reembolso de Gastos Médicos Dentales y Hospitalarios"},
        {"005", "Fondo de Ahorro"},
        {"006", "Caja de Ahorro"},
        {"007", "Vales"},
        {"008", "Ayudas"},
        {"009", "Contribuciones a Cargo del Trabajdor Pagadas por el Patrón"},
        {"010", "Premios por puntualidad"},
        {"011", "Prima de Seguro de vida"},
        {"012", "Seguro de Gastos Medicos Mayores"},
        {"013", "Cuotas Sindicales Pagadas por el Patron"},
        {"014", "Subsidios por incapacidad"},
        {"015", "Becas para trabajadores y/o hijos"},
        {"016", "Otros"},
        {"017", "Subsidio para el empleo"},
        {"018", "Fomento al primer empleo"},
        {"019", "Horas Extra"},
        {"020", "Prima Dominical"},
        {"021", "Prima Vacacional"},
        {"022", "Prima por antigüedad"},
        {"023", "Pagos por separación"},
        {"024", "Seguro de retiro"},
        {"025", "Indemnizaciones"},
        {"026", "Reembolso por funeral"},
        {"027", "Cuotas de seguridad social pagadas por el patrón"},
        {"028", "Comisiones"},
    };
    return rows;
}

// These eleven rows continue straight on from perceptionTypes' last key "028", so the two lists
// together cover "001" to "039" with no gap.
const std::vector<KeyText>& perceptionTypesCompletion() {
    static const std::vector<KeyText> rows = {
        {"029", "Vales de despensa"},
        {"030", "Vales de restaurante"},
        {"031", "Vales de gasolina"},
        {"032", "Vales de ropa"},
        {"033", "Ayuda para renta"},
        {"034", "Ayuda para artículos escolares"},
        {"035", "Ayuda para anteojos"},
        {"036", "Ayuda para transporte"},
        {"037", "Ayuda para gastos de funeral"},
        {"038", "Otros ingresos por salarios"},
        {"039", "Jubilaciones, pensiones o haberes de retiro"},
    };
    return rows;
}

// 21 rows, with keys "001" to "021" and no gaps, so each row's key is its position plus one. For
// example, the row at position 1 is "002", ISR.
const std::vector<KeyText>& deductionTypes() {
    static const std::vector<KeyText> rows = {
        {"001", "Seguridad social"},
        {"002", "ISR"},
        {"003", "Aportaciones a retiro, cesantía en edad avanzada y vejez"},
        {"004", "Otros"},
        {"005", "Aportaciones a Fondo de Vivienda"},
        {"006", "Descuento por incapacidad"},
        {"007", "Pension alimenticia"},
        {"008", "Renta"},
        {"009", "Préstamos provenientes del Fondo Nacional de la Vivienda para los Trabajadores"},
        {"010", "Pago por crédito de vivienda"},
        {"011", "Pago de abonos INFONACOT"},
        {"012", "Anticipo de salarios"},
        {"013", "Pagos hechos con exceso al trabajador"},
        {"014", "Errores"},
        {"015", "Perdidas"},
        {"016", "Averías"},
        {"017", "Adquisición de artículos producidos por la empresa o establecimiento"},
        {"018",
         "Cuotas para la constitución y fomento de sociedades cooperativas y de cajas de ahorro"},
        {"019", "Cuotas sindicales"},
        {"020", "Ausencia (Ausentismo)"},
        {"021", "Cuotas obrero patronales"},
    };
    return rows;
}

// Keeps integer keys 1 to 3 in a NumberText rather than text keys.
const std::vector<NumberText>& incapacityTypes() {
    static const std::vector<NumberText> rows = {
        {1, "Riesgo de trabajo"},
        {2, "Enfermedad en general"},
        {3, "Maternidad"},
    };
    return rows;
}

// Five rows whose keys are not contiguous. "999" comes right after "004", so it is the fifth row
// although its key is 999.
const std::vector<KeyText>& otherPaymentTypes() {
    static const std::vector<KeyText> rows = {
        {"001", "Reintegro de ISR pagado en exceso"},
        {"002", "Subsidio para el empleo"},
        {"003", "Viáticos"},
        {"004", "Aplicación de saldo a favor por compensación anual"},
        {"999",
         "Pagos distintos a los listados y que no deben considerarse como ingreso por sueldos, "
         "salarios o ingresos asimilados"},
    };
    return rows;
}

}  // namespace schema::seeds
