// Base layout of the settings, branch, series, user, company-registry and line-text tables.
#include "schema/BaseSchemaGroups.h"

namespace schema::groups {

namespace {

// The company's settings, with no key or required column. New databases get PASSWORDCORREO as
// varchar(50), QUIEN as varchar(15) and DONDE as varchar(20), which the password and who-where
// steps widen where they run. Text columns are made case-blind by createStatement, while bit,
// money and datetime columns are not.
TableDef varsis() {
    return {"VARSIS",
            {{"EMPRESA", "varchar(150)"},
             {"CONTRIBUYENTE", "varchar(150)"},
             {"DIRECCION", "varchar(150)"},
             {"COLONIA", "varchar(150)"},
             {"CIUDAD", "varchar(100)"},
             {"DELEGACION", "varchar(150)"},
             {"ESTADO", "varchar(100)"},
             {"PAIS", "varchar(150)"},
             {"CP", "varchar(10)"},
             {"LADA", "varchar(10)"},
             {"TELEFONO", "varchar(15)"},
             {"TELEFONO2", "varchar(15)"},
             {"FAX", "varchar(15)"},
             {"RFC", "varchar(30)"},
             {"LOGOTIPO", "varchar(250)"},
             {"DOMINIO", "varchar(100)"},
             {"REMITENTE", "varchar(100)"},
             {"USUARIOCORREO", "varchar(50)"},
             {"PASSWORDCORREO", "varchar(50)"},
             {"PUERTOCORREO", "varchar(10)"},
             {"USUARIOPAC", "varchar(100)"},
             {"PASSWORDPAC", "varchar(100)"},
             {"SERVICIO", "bit"},
             {"PAGARE", "bit"},
             {"GARANTIA", "bit"},
             {"PROMOCIONES", "bit"},
             {"CUPONES", "bit"},
             {"TSERVICIO", "varchar(2500)"},
             {"TGARANTIA", "varchar(2500)"},
             {"TPROMOCIONES", "varchar(2500)"},
             {"TCUPONES", "varchar(2500)"},
             {"LIMITEDIA", "int"},
             {"LIMITEDIAFOLIO", "int"},
             {"MENSAJEFOLIO", "varchar(200)"},
             {"LIMITEDIAARCHIVO", "int"},
             {"MENSAJECERTIFICADO", "varchar(200)"},
             {"REQUIEREAUTENTICACION", "bit"},
             {"PINTERES", "money"},
             {"PPLAZO", "varchar(50)"},
             {"DESGLOCE", "int"},
             {"QUE", "char(1)"},
             {"QUIEN", "varchar(15)"},
             {"CUANDO", "datetime"},
             {"DONDE", "varchar(20)"},
             {"CURP", "varchar(18)"},
             {"RFCPATRONORIGEN", "varchar(13)"},
             {"ORIGENRECURSO", "varchar(2)"},
             {"MONTORECURSOPROPIO", "decimal(18,2)"}}};
}

// One row per branch, keyed by SUCURSAL under PK_SUCURSALES. SERIEFACTURA is what the series
// document-type step matches against CLAFIEL's SERIE to choose a branch.
TableDef sucursales() {
    return {"SUCURSALES",
            {{"SUCURSAL", "varchar(10)", true},
             {"DESCRIPCION", "varchar(250)"},
             {"DIRECCION", "varchar(250)"},
             {"COLONIA", "varchar(100)"},
             {"CIUDAD", "varchar(100)"},
             {"DELEGACION", "varchar(100)"},
             {"ESTADO", "varchar(100)"},
             {"PAIS", "varchar(25)"},
             {"CP", "varchar(10)"},
             {"LADA", "varchar(10)"},
             {"TELEFONO", "varchar(15)"},
             {"TELEFONO2", "varchar(15)"},
             {"FAX", "varchar(15)"},
             {"SERIEFACTURA", "varchar(10)"},
             {"SERIENOTACREDITO", "varchar(10)"},
             {"SERIENOTACARGO", "varchar(10)"},
             {"SERIENOTADESCUENTO", "varchar(10)"},
             {"SERIETRASLADO", "varchar(10)"},
             {"IVA", "int"},
             {"RETIVA", "int"},
             {"RETISR", "int"},
             {"QUE", "char(1)"},
             {"QUIEN", "varchar(15)"},
             {"CUANDO", "datetime"},
             {"DONDE", "varchar(20)"}},
            "PK_SUCURSALES",
            {"SUCURSAL"}};
}

// Lower-case column names with no key. SQLite compares identifiers case-blind, so queries naming
// SERIE reach serie. TIPO_DOCUMENTO, SUCURSAL and CERTIFICADO are not here; the CFDI 4.0 step
// appends them.
TableDef clafiel() {
    return {"CLAFIEL",
            {{"archivo", "varchar(100)"},
             {"archivocer", "varchar(100)"},
             {"clave", "varchar(200)"},  // holds the encrypted key password
             {"ruta", "varchar(200)"},
             {"serie", "varchar(10)"},
             {"servidor", "varchar(200)"}}};
}

// Keyed by SERIE, ANIOAPROB and NOAPROB together, all three NOT NULL, so one series can carry
// several approvals. Here QUIEN is varchar(20) and DONDE varchar(15), unlike the other tables.
TableDef aprobacion() {
    return {"APROBACION",
            {{"SERIE", "varchar(10)", true},
             {"ANIOAPROB", "int", true},
             {"NOAPROB", "varchar(50)", true},
             {"SELLO", "varchar(500)"},
             {"CERTIFICADO", "varchar(150)"},
             {"ARCHCERTIFCADO", "varchar(300)"},
             {"CONTRAS", "varchar(100)"},
             {"FECHA", "datetime"},
             {"INICIAL", "int"},
             {"FINAL", "int"},
             {"ACTIVO", "bit"},
             {"FOLIOS", "int"},
             {"FOLIOSGENERADOS", "int"},
             {"QUIEN", "varchar(20)"},
             {"DONDE", "varchar(15)"},
             {"CUANDO", "datetime"}},
            "PK_APROBACION",
            {"SERIE", "ANIOAPROB", "NOAPROB"}};
}

// Layout without p_visualizar_documentos, so the users step rebuilds any such table and carries
// each P flag into its current counterparts; PTODOS 1 grants every right. PIMPORTACAT is absent
// here and is appended by the CFDI 3.3 group.
TableDef usuarios() {
    // PASSWORD holds a salted hash, never the password itself, hence wider than 20.
    return {"USUARIOS",
            {{"LOGIN", "varchar(20)", true},
             {"PASSWORD", "varchar(128)"},
             {"NOMBRE", "varchar(200)"},
             {"PCONTRIBUYENTE", "int"},
             {"PSUCURSAL", "int"},
             {"PFOLIACION", "int"},
             {"PIMPORTAR", "int"},
             {"PDOCUMENTOS", "int", true},
             {"PDOCUMENTO", "int"},
             {"PREPORTES", "int"},
             {"PUSUARIOS", "int"},
             {"PTODOS", "int"},
             {"PREIMP", "int"},
             {"PXML", "int"},
             {"PPOLIZA", "int"},
             {"PCANCELAR", "int"},
             {"PMAIL", "int"},
             {"PFAGREGAR", "int"},
             {"PFMODIFICAR", "int"},
             {"PFELIMINAR", "int"},
             {"PRESPALDO", "int"},
             {"ACTIVADO", "int"}}};
}

// Registry of the companies, with wide free-text address columns and CONTRIBUYENTE required.
TableDef empresas() {
    TableDef t{"EMPRESAS",
               {{"CONTRIBUYENTE", "varchar(1500)", true},
                {"RFC", "varchar(15)"},
                {"DBASE", "varchar(100)"},
                {"CALLE", "varchar(1500)"},
                {"NOEXT", "varchar(500)"},
                {"NOINT", "varchar(500)"},
                {"COLONIA", "varchar(1500)"},
                {"MUNICIPIO", "varchar(1500)"},
                {"CP", "varchar(50)"},
                {"CIUDAD", "varchar(1500)"},
                {"ESTADO", "varchar(1500)"},
                {"PAIS", "varchar(100)"},
                {"CORREO", "varchar(1500)"}}};
    // Set after construction because the constructor takes no scope. It is the only table of this
    // group marked MasterOnly.
    t.scope = Scope::MasterOnly;
    return t;
}

// No key and no required column, so rows repeating FOLIO, SERIE and PARTIDA are all accepted.
TableDef cadenas() {
    return {"CADENAS",
            {{"FOLIO", "int"},
             {"SERIE", "varchar(50)"},
             {"PARTIDA", "int"},
             {"CADENA", "varchar(500)"}}};
}

}  // namespace

// The order here does not decide creation, since buildInOrder reorders by kCreationOrder. Each of
// these seven names must appear in that list.
std::vector<TableDef> companyTables() {
    return {varsis(), sucursales(), clafiel(), aprobacion(), usuarios(), empresas(), cadenas()};
}

}  // namespace schema::groups
