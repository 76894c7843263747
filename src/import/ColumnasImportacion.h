// The required column names of the payroll import workbook's two sheets, in check order.
#pragma once

#include <QStringList>
#include <array>
#include <string_view>

namespace import {

inline const QString kHojaExporta = QStringLiteral("Exporta");
inline const QString kHojaExporta2 = QStringLiteral("Exporta2");

// The 98 headers of "Exporta", FOLIO first and BANDERA last.
inline constexpr std::array<std::string_view, 98> kColumnasExporta = {
    "FOLIO",
    "SERIE",
    "NOMBRE",
    "DIRECCION",
    "COLONIA",
    "CIUDAD",
    "ESTADO",
    "DELEGACION",
    "CP",
    "RFC",
    "PAIS",
    "CORREO",
    "OBSERVACIONES",
    "MONEDA",
    "TIPOCAMBIO",
    "TOTAL",
    "SUBTOTAL",
    "DESCUENTO",
    "TOTALGRAVADOPERCEPCIONES",
    "TOTALEXENTOPERCEPCIONES",
    "TOTALPERCEPCIONES",
    "TOTALDEDUCCIONES",
    "TOTALOTROSPAGOS",
    "TOTALSUELDOS",
    "TOTALSEPARACIONINDEMNIZACION",
    "TOTALJUBILACIONPENSIONRETIRO",
    "TOTALOTRASDEDUCCIONES",
    "TOTALIMPUESTOSRETENIDOS",
    "VALORUNITARIO",
    "IMPORTE",
    "TOTALCONLETRA",
    "TIPODENOMINA",
    "SINDICALIZADO",
    "FORMAPAGO",
    "LUGAREXPEDICION",
    "REGIMEN",
    "USOCFDI",
    "NUMCTAPAG",
    "REGISTROPATRONAL",
    "NUMEMPLEADO",
    "CURP",
    "TIPOREGIMEN",
    "NUMSEGURIDADSOCIAL",
    "FECHAPAGO",
    "FECHAINICIALPAGO",
    "FECHAFINALPAGO",
    "NUMDIASPAGADOS",
    "DEPARTAMENTO",
    "CLABE",
    "BANCO",
    "FECHAINICIORELLABORAL",
    "ANTIGUEDAD",
    "PUESTO",
    "TIPOCONTRATO",
    "TIPOJORNADA",
    "PERIODICIDADPAGO",
    "SALARIOBASECOTAPOR",
    "RIESGOPUESTO",
    "SALARIODIARIOINTEGRADO",
    "ENTIDADFEDERATIVA",
    "RFCLABORA",
    "PORCENTAJETIEMPO",
    "DINCAPACIDADR",
    "DINCAPACIDADI",
    "DINCAPACIDADM",
    "DINCAPACIDADC",
    "P014DINCAR",
    "P014DINCAI",
    "P014DINCAM",
    "P014DINCAC",
    "DIASDOM",
    "DIASHE",
    "HORASDOBLES",
    "DIASHETRIPLES",
    "HORASTRIPLES",
    "DIASHESIMPLES",
    "HORASSIMPLES",
    "AT_VMERCADO",
    "AT_POTORGARSE",
    "JB_TEXHIBICION",
    "JB_TPARCIAL",
    "JB_MDIARIO",
    "JB_IACUM",
    "JB_INOACUM",
    "SI_TPAGADO",
    "SI_ASERVICIO",
    "SI_USUELDO",
    "SI_IACUM",
    "SI_INOACUM",
    "CSF_SALFAV",
    "CSF_ANIO",
    "CSF_RSFAV",
    "SE_SCAUSADO",
    "UUID_DOCREL",
    "H2TOT",
    "H3TOT",
    "HSTOT",
    "BANDERA"};
const QStringList& ColumnasExporta();

// The position of a header of "Exporta", found while compiling: a name that is not one of them
// does not compile.
consteval int posicionExporta(std::string_view nombre) {
    for (std::size_t i = 0; i < kColumnasExporta.size(); ++i)
        if (kColumnasExporta[i] == nombre) return static_cast<int>(i);
    throw "no es un encabezado de Exporta";
}

// The 190 headers of "Exporta2": RFC, the 68 perceptions, the 110 deductions, the 10 other
// payments and BANDERA, as the staging table IMPNOMIEXPORTA2 holds them.
const QStringList& ColumnasExporta2();

}  // namespace import
