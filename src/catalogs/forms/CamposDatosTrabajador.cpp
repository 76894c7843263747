// The table of the employee editor's boxes.
#include "catalogs/forms/CamposDatosTrabajador.h"

namespace catalogs::forms {

namespace {

using T = TipoCaja;

// Tooltip of the TIPOREGIMEN list.
const QString kAyudaRegimen = QStringLiteral(
    "Dato requerido para la expresión de la clave del régimen por el cual se tiene contratado "
    "al trabajador, conforme al catálogo publicado en el portal del SAT en internet");
// Tooltip of the RIESGOPUESTO list.
const QString kAyudaRiesgo = QStringLiteral(
    "Clave conforme a la Clase en que deben inscribirse los patrones, de acuerdo a las "
    "actividades que desempeñan sus trabajadores, según lo previsto en el artículo 196 del "
    "Reglamento en Materia de Afiliación Clasificación de Empresas, Recaudación y "
    "Fiscalización. Catálogo publicado en el portal del SAT en internet");
// Tooltip of the SALARIOBASECOTAPOR box.
const QString kAyudaSalarioBase = QStringLiteral(
    "Retribución otorgada al trabajador, que se integra por los pagos hechos en efectivo por "
    "cuota diaria, gratificaciones, percepciones, alimentación, habitación, primas, comisiones, "
    "prestaciones en especie y cualquiera otra cantidad o prestación que se entregue al "
    "trabajador por su trabajo");

}  // namespace

// The function-local static is built once, on the first call, and lives for the rest of the
// program. The pointers that CajaDeColumna returns rely on this.
const std::vector<CajaTrabajador>& CajasTrabajador() {
    // Each entry holds, in CajaTrabajador's field order: column, objectName, kind, caption, tab,
    // limit, hidden flag, decimals and tip. The form builds the boxes in this sequence, so it is
    // also their tab order, and within each tab the visible boxes fill the grid two to a row.
    // FECHAPAGO, FECHAINICIALPAGO, FECHAFINALPAGO and NUMDIASPAGADOS are marked hidden: each gets
    // a box but no place in the layout. Lists and several texts give 0 as their limit, leaving the
    // column's width alone to bound them. Salaries take 4 decimals, the time percentage 2. An
    // asterisk in a caption marks a box the checks require.
    static const std::vector<CajaTrabajador> cajas = {
        {"NOMBRE", "txtNombreCliente", T::Texto, "Nombre/Razón Social:*", 1, 190, false, 0, {}},
        {"RFC", "txtRFC", T::Texto, "RFC:*", 1, 13, false, 0, {}},
        {"DIRECCION", "txtDireccion", T::Texto, "Dirección:*", 1, 190, false, 0, {}},
        {"COLONIA", "txtColonia", T::Texto, "Colonia:", 1, 190, false, 0, {}},
        {"CIUDAD", "txtCiudad", T::Texto, "Ciudad:", 1, 190, false, 0, {}},
        {"DELEGACION", "txtDelegacion", T::Texto, "Delegación:", 1, 100, false, 0, {}},
        {"CP", "txtCodigoPostal", T::Texto, "Código Postal:*", 1, 5, false, 0, {}},
        {"ESTADO", "txtEstado", T::Texto, "Estado:*", 1, 100, false, 0, {}},
        {"PAIS", "txtPais", T::Texto, "País:*", 1, 150, false, 0, {}},
        {"CORREO", "txtCorreoElectronico", T::Texto, "Correo Electrónico:*", 1, 400, false, 0, {}},
        {"OBSERVACIONES", "txtObservaciones", T::Texto, "Observaciones:", 1, 4900, false, 0, {}},
        {"REGISTROPATRONAL", "TxtRegistroPatronal", T::Texto, "Registro Patronal:", 2, 20, false, 0,
         "Dato opcional para expresar el registro patronal a 20 caracteres maximo"},
        {"NUMEMPLEADO", "TxtNumEmpleado", T::Texto, "Num Empleado:*", 2, 15, false, 0, {}},
        {"CURP", "TxtCURP", T::Texto, "CURP:*", 2, 18, false, 0, {}},
        {"TIPOREGIMEN", "CmbTipoRegimen", T::Lista, "Tipo Regimen:*", 2, 0, false, 0,
         kAyudaRegimen},
        {"NUMSEGURIDADSOCIAL",
         "TxtNumSeguridadSocial",
         T::Texto,
         "Num. IMSS:",
         2,
         15,
         false,
         0,
         {}},
        {"FECHAPAGO", "DTPFechaPago", T::Fecha, "Fecha Pago:", 2, 0, true, 0, {}},
        {"FECHAINICIALPAGO",
         "DTPFechaInicialPago",
         T::Fecha,
         "Fecha Inicial Pago:",
         2,
         0,
         true,
         0,
         {}},
        {"FECHAFINALPAGO", "DTPFechaFinalPago", T::Fecha, "Fecha Final Pago:", 2, 0, true, 0, {}},
        {"NUMDIASPAGADOS", "TDBNumDiasPagados", T::Numero, "Num Dias Pagados:", 2, 0, true, 4, {}},
        {"DEPARTAMENTO", "TxtDepartamento", T::Texto, "Departamento:", 2, 100, false, 0,
         "Dato opcional para la expresión del departamento o área a la que pertenece el "
         "trabajador"},
        {"CLABE", "TxtCLABE", T::Texto, "CLABE:", 2, 18, false, 0,
         "Dato opcional para la expresión de la CLABE Interbancaria"},
        {"BANCO", "TxtBanco", T::Lista, "Banco:", 2, 0, false, 0,
         "Dato opcional para la expresión del Banco conforme al catálogo, donde se realiza un "
         "depósito de nómina"},
        {"FECHAINICIORELLABORAL", "DTPFechaInicioRelLaboral", T::FechaConCasilla,
         "Fecha Inicio Rel Laboral:", 2, 0, false, 0,
         "Dato opcional para expresar la fecha de inicio de la relación laboral entre el "
         "empleador y el empleado"},
        {"ANTIGUEDAD", "TxtAntiguedad", T::Texto, "Antigüedad:", 2, 0, false, 0,
         "Número de semanas que el empleado ha mantenido relación laboral con el empleador"},
        {"PUESTO", "TxtPuesto", T::Texto, "Puesto:", 2, 0, false, 0,
         "Puesto asignado al empleado o actividad que realiza"},
        {"TIPOCONTRATO", "CmbTipoContrato", T::Lista, "Tipo Contrato:", 2, 0, false, 0,
         "Tipo de contrato que tiene el trabajador: Base, Eventual, Confianza, Sindicalizado, a "
         "prueba, etc"},
        {"TIPOJORNADA", "CmbTipoJornada", T::Lista, "Tipo Jornada:", 2, 0, false, 0,
         "Tipo de jornada que cubre el trabajador:"},
        {"PERIODICIDADPAGO", "CmbPeriodicidadPago", T::Lista, "Periodicidad Pago:*", 2, 0, false, 0,
         "Forma en que se establece el pago del salario"},
        {"SALARIOBASECOTAPOR", "TDBSalarioBaseCotApor", T::Numero, "Salario Base Cot Apor:", 2, 0,
         false, 4, kAyudaSalarioBase},
        {"RIESGOPUESTO", "TxtRiesgoPuesto", T::Lista, "Riesgo Puesto:", 2, 0, false, 0,
         kAyudaRiesgo},
        {"SALARIODIARIOINTEGRADO", "TDBSalarioDiarioIntegrado", T::Numero,
         "Salario Diario Integrado:", 2, 0, false, 4, "Salario diario integrado"},
        {"METODOPAGO", "txtMetodoPago", T::Lista, "Forma de Pago:*", 1, 0, false, 0, {}},
        {"NUMCTAPAG", "txtNumCtaPag", T::Texto, "Num. de Cuenta:", 1, 100, false, 0, {}},
        {"SINDICALIZADO", "CmbSindicalizado", T::Lista, "*Sindicalizado:", 2, 0, false, 0, {}},
        {"CLAVEENTFED",
         "CmbClavEntFed",
         T::Lista,
         "*Clave Entidad Federativa:",
         2,
         0,
         false,
         0,
         {}},
        {"RFCLABORA", "txtRfcLabora", T::Texto, "RFC Labora:", 2, 0, false, 0, {}},
        {"PORCENTAJETIEMPO", "TDBPorTiempo", T::Numero, "Porcentaje Tiempo:", 2, 0, false, 2, {}},
    };
    // Every call returns the same vector.
    return cajas;
}

// A linear search that ignores case, so "nombre" finds NOMBRE. The first match wins.
const CajaTrabajador* CajaDeColumna(const QString& columna) {
    // The pointer is into the static table, so it stays valid after the call.
    for (const auto& c : CajasTrabajador())
        if (c.columna.compare(columna, Qt::CaseInsensitive) == 0) return &c;
    // Any name that is not in the table gives nullptr.
    return nullptr;
}

}  // namespace catalogs::forms
