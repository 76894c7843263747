// The layout of every table that the company schema steps make, as a new company database
// ends after its first load: column names in order with their declared types.
#pragma once

namespace loadtest {

// The payroll workbook's columns: receipt and worker, amounts by SAT key, detail and control.
// The branch is as wide as SUCURSALES' own, so every branch can import.
#define STAGING_RECEIPT_COLUMNS                                                                \
    "SUCURSAL varchar(10), FOLIO int, SERIE varchar(10), NOMBRE varchar(1500), "               \
    "DIRECCION varchar(1500), COLONIA varchar(1500), CIUDAD varchar(200), "                    \
    "ESTADO varchar(200), DELEGACION varchar(200), CP varchar(50), RFC varchar(20), "          \
    "PAIS varchar(200), CORREO varchar(200), OBSERVACIONES varchar(1500), "                    \
    "MONEDA varchar(50), TIPOCAMBIO money, TOTAL money, SUBTOTAL money, DESCUENTO money, "     \
    "MOTIVODESCUENTO varchar(1200), TOTALGRAVADOPERCEPCIONES money, "                          \
    "TOTALEXENTOPERCEPCIONES money, TOTALPERCEPCIONES money, TOTALDEDUCCIONES money, "         \
    "TOTALOTROSPAGOS money, TOTALSUELDOS money, TOTALSEPARACIONINDEMNIZACION money, "          \
    "TOTALJUBILACIONPENSIONRETIRO money, TOTALOTRASDEDUCCIONES money, "                        \
    "TOTALIMPUESTOSRETENIDOS money, PARTIDA int, DESCRIPCION varchar(1500), CANTIDAD int, "    \
    "UNIDAD varchar(5), VALORUNITARIO money, IMPORTE money, TOTALCONLETRA varchar(1000), "     \
    "TIPODENOMINA varchar(1), SINDICALIZADO varchar(2), METODOPAGO varchar(200), "             \
    "LUGAREXPEDICION varchar(200), REGIMEN varchar(200), USOCFDI varchar(200), "               \
    "NUMCTAPAG varchar(200), REGISTROPATRONAL varchar(50), NUMEMPLEADO varchar(16), "          \
    "CURP varchar(150), TIPOREGIMEN varchar(150), NUMSEGURIDADSOCIAL varchar(150), "           \
    "FECHAPAGO varchar(200), FECHAINCIALPAGO varchar(200), FECHAFINALPAGO varchar(200), "      \
    "NUMDIASPAGADOS decimal(18,3), DEPARTAMENTO varchar(150), CUENTABANCARIA varchar(150), "   \
    "BANCO varchar(150), FECHAINCIORELLABORAL varchar(150), ANTIGUEDAD varchar(150), "         \
    "PUESTO varchar(150), TIPOCONTRATO varchar(150), TIPOJORNADA varchar(150), "               \
    "PERIODICIDADPAGO varchar(150), SALARIOBASECOTAPOR money, RIESGOPUESTO varchar(150), "     \
    "SALARIODIARIOINTEGRADO money, CLAVEENTFED varchar(150), RFCLABORA varchar(150), "         \
    "PORCENTAJETIEMPO decimal(18,3), CURPDELPATRON varchar(50), RFCPATRONORIGEN varchar(50), " \
    "ORIGENRECURSO varchar(50), MONTORECURSOPROPIO money"
// Every column in this list is declared money. The list has no leading or trailing comma, so each
// table that uses it adds its own ", " through literal concatenation. IMPNOMIEXPORTA2 places it
// between "RFC varchar(150)" and "BANDERA int", and IMPNOMI places it between the receipt columns
// and the detail columns. IMPNOMIEXPORTA leaves it out. Since a layout is column names in order
// with their types, adding, removing or reordering a name here changes the expected layout of both
// IMPNOMIEXPORTA2 and IMPNOMI at once.
#define STAGING_AMOUNT_COLUMNS                                                                 \
    "P001G money, P002G money, P002E money, P003G money, P003E money, P004G money, "           \
    "P004E money, P005G money, P005E money, P006G money, P006E money, P009G money, "           \
    "P010G money, P011G money, P011E money, P012G money, P012E money, P013G money, "           \
    "P014R money, P014I money, P014M money, P014C money, P015E money, P019G money, "           \
    "P019E money, P020G money, P020E money, P021G money, P021E money, P022G money, "           \
    "P022E money, P023G money, P024G money, P024E money, P025G money, P025E money, "           \
    "P026G money, P026E money, P027E money, P028G money, P029E money, P030E money, "           \
    "P031E money, P032E money, P033E money, P034E money, P035E money, P036E money, "           \
    "P037E money, P038G money, P038E money, P039E money, P044E money, P045E money, "           \
    "P046G money, P047G money, P047E money, P048G money, P048E money, P049G money, "           \
    "P050G money, P050E money, P051G money, P051E money, P052G money, P052E money, "           \
    "P053G money, P053E money, D001 money, D002 money, D003 money, D004 money, D005 money, "   \
    "D006R money, D006I money, D006M money, D006C money, D007 money, D008 money, D009 money, " \
    "D010 money, D011 money, D012 money, D013 money, D014 money, D015 money, D016 money, "     \
    "D017 money, D018 money, D019 money, D020 money, D021 money, D022 money, D023 money, "     \
    "D024 money, D025 money, D026 money, D027 money, D028 money, D029 money, D030 money, "     \
    "D031 money, D032 money, D033 money, D034 money, D035 money, D036 money, D037 money, "     \
    "D038 money, D039 money, D040 money, D041 money, D042 money, D043 money, D044 money, "     \
    "D045 money, D046 money, D047 money, D048 money, D049 money, D050 money, D051 money, "     \
    "D052 money, D053 money, D054 money, D055 money, D056 money, D057 money, D058 money, "     \
    "D059 money, D060 money, D061 money, D062 money, D063 money, D064 money, D065 money, "     \
    "D066 money, D067 money, D068 money, D069 money, D070 money, D071 money, D072 money, "     \
    "D073 money, D074 money, D075 money, D076 money, D077 money, D078 money, D079 money, "     \
    "D080 money, D081 money, D082 money, D083 money, D084 money, D085 money, D086 money, "     \
    "D087 money, D088 money, D089 money, D090 money, D091 money, D092 money, D093 money, "     \
    "D094 money, D095 money, D096 money, D097 money, D098 money, D099 money, D100 money, "     \
    "D101 money, D102 money, D103 money, D104 money, D105 money, D106 money, D107 money, "     \
    "OP001 money, OP002 money, OP003 money, OP004 money, OP005 money, OP006 money, "           \
    "OP007 money, OP008 money, OP009 money, OP999 money"
// This list mixes int, money and varchar columns and ends with BANDERA and REGISTRAR. It is always
// the last piece of the column text in both tables that use it, IMPNOMIEXPORTA and IMPNOMI. Any
// column added here therefore lands at the end of both tables' expected layouts. IMPNOMIEXPORTA2
// does not use this list and declares its own trailing "BANDERA int" instead.
#define STAGING_DETAIL_COLUMNS                                                                 \
    "DINCAPACIDADR int, DINCAPACIDADI int, DINCAPACIDADM int, DINCAPACIDADC int, "             \
    "P014DINCAR int, P014DINCAI int, P014DINCAM int, P014DINCAC int, DIASDOM int, "            \
    "DIASHE int, HORASDOBLES int, DIASHETRIPLES int, HORASTRIPLES money, "                     \
    "DIASHESIMPLES money, HORASSIMPLES money, AT_VMERCADO money, AT_POTORGARSE money, "        \
    "JB_TEXHIBICION money, JB_TPARCIAL money, JB_MDIARIO money, JB_IACUM money, "              \
    "JB_INOACUM money, SI_TPAGADO money, SI_ASERVICIO int, SI_USUELDO money, SI_IACUM money, " \
    "SI_INOACUM money, CSF_SALFAV money, CSF_ANIO int, CSF_RSFAV money, SE_SCAUSADO money, "   \
    "UUID_DOCREL varchar(200), H2TOT money, H3TOT money, HSTOT money, BANDERA int, "           \
    "REGISTRAR int"

// Each entry pairs a table with its expected column text. The text is a single comma-separated
// string in the same "NAME type" form that the fixture's layout() reader produces for each column.
// Both members point to string literals, including those built by concatenating the STAGING_*
// macros, so kTableLayouts has static storage and owns nothing.
struct TableLayout {
    // The name appears exactly as written in the catalogue, in capitals, and is spelled out in
    // full rather than built from a macro.
    const char* table;
    const char* columns;
};

// TRABAJADORES with its three regime columns as the main upgrade widens them and the receiver
// regime last; USUARIOS with a password wide enough for its hash and PIMPORTACAT last.
inline const TableLayout kTableLayouts[] = {
    {"TRABAJADORES",
     "ID int, NOMBRE varchar(200), RFC varchar(15), DIRECCION varchar(200), "
     "COLONIA varchar(200), CIUDAD varchar(200), DELEGACION varchar(100), CP varchar(50), "
     "ESTADO varchar(100), PAIS varchar(150), PLAZO int, CORREO varchar(500), "
     "OBSERVACIONES varchar(500), REGISTROPATRONAL varchar(21), NUMEMPLEADO varchar(16), "
     "CURP varchar(100), TIPOREGIMEN varchar(200), NUMSEGURIDADSOCIAL varchar(16), "
     "FECHAPAGO varchar(50), FECHAINICIALPAGO varchar(50), FECHAFINALPAGO varchar(50), "
     "NUMDIASPAGADOS money, DEPARTAMENTO varchar(100), CLABE varchar(100), BANCO varchar(50), "
     "FECHAINICIORELLABORAL varchar(50), ANTIGUEDAD varchar(50), PUESTO varchar(100), "
     "TIPOCONTRATO varchar(200), TIPOJORNADA varchar(200), PERIODICIDADPAGO varchar(100), "
     "SALARIOBASECOTAPOR money, RIESGOPUESTO varchar(50), SALARIODIARIOINTEGRADO money, "
     "METODOPAGO varchar(500), NUMCTAPAG varchar(500), SINDICALIZADO varchar(2), "
     "CLAVEENTFED varchar(3), RFCLABORA varchar(13), PORCENTAJETIEMPO decimal(7,2), "
     "RegimenFiscalReceptor varchar(20)"},
    {"IMPNOMIEXPORTA", STAGING_RECEIPT_COLUMNS ", " STAGING_DETAIL_COLUMNS},
    {"IMPNOMIEXPORTA2", "RFC varchar(150), " STAGING_AMOUNT_COLUMNS ", BANDERA int"},
    {"IMPNOMI", STAGING_RECEIPT_COLUMNS ", " STAGING_AMOUNT_COLUMNS ", " STAGING_DETAIL_COLUMNS},
    {"TEMPNOMINAS",
     "CANCELADA bit, SUCURSAL varchar(10), FOLIO int, SERIE varchar(100), "
     "NOMBRE varchar(200), RFC varchar(15), DIRECCION varchar(200), COLONIA varchar(200), "
     "CIUDAD varchar(200), DELEGACION varchar(100), CP varchar(50), ESTADO varchar(100), "
     "PAIS varchar(150), CORREO varchar(500), OBSERVACIONES varchar(500), "
     "MONEDA varchar(100), TIPOCAMBIO money, TOTAL money, SUBTOTAL money, DESCUENTO money, "
     "MOTIVODESCUENTO varchar(500), TOTALGRAVADOPERCEPCIONES money, "
     "TOTALEXENTOPERCEPCIONES money, TOTALGRAVADODEDUCCIONES money, "
     "TOTALEXENTODEDUCCIONES money, TOTALIMPUESTO money, PORCENTAJEIVA money, "
     "IMPORTERETIVA money, PORCENTAJERETIVA money, CONCEPTORETIVA varchar(1500), "
     "IMPORTERETISR money, PORCENTAJERETISR money, CONCEPTORETISR varchar(500), "
     "TOTALCONLETRA varchar(500), METODOPAGO varchar(500), LUGAREXPEDICION varchar(500), "
     "REGIMEN varchar(500), NUMCTAPAG varchar(500), REGISTROPATRONAL varchar(21), "
     "NUMEMPLEADO varchar(16), CURP varchar(100), TIPOREGIMEN varchar(50), "
     "NUMSEGURIDADSOCIAL varchar(16), FECHAPAGO varchar(50), FECHAINICIALPAGO varchar(50), "
     "FECHAFINALPAGO varchar(50), NUMDIASPAGADOS money, DEPARTAMENTO varchar(100), "
     "CLABE varchar(100), BANCO varchar(50), FECHAINICIORELLABORAL varchar(50), "
     "ANTIGUEDAD varchar(50), PUESTO varchar(100), TIPOCONTRATO varchar(100), "
     "TIPOJORNADA varchar(100), PERIODICIDADPAGO varchar(100), SALARIOBASECOTAPOR money, "
     "RIESGOPUESTO varchar(50), SALARIODIARIOINTEGRADO money, FOLIOANTERIOR int, "
     "SERIEANTERIOR varchar(20), FECHA datetime, GENNOMINA varchar(20), QUE char(1), "
     "QUIEN varchar(20), CUANDO datetime, DONDE varchar(63), TIPONOMINA varchar(1), "
     "SINDICALIZADO varchar(2), CLAVEENTFED varchar(3), RFCLABORA varchar(13), "
     "PORCENTAJETIEMPO decimal(7,2), TOTALPERCEPCIONES money, TOTALDEDUCCIONES money, "
     "TOTALOTROSPAGOS money, TOTALSUELDOS money, TOTALSEPARACIONINDEM money, "
     "TOTALJUBILACIONRET money, TOTALOTRASDEDUCCIONES money, TOTALIMPRETENIDOS money, "
     "CURPEMI varchar(18), RFCPORIEMI varchar(13), ORIRECEMI varchar(2), "
     "MOREPREMI decimal(18,2), USOCFDI varchar(500), COMP_RELACIONADOS int"},
    {"TEMPDETNOMINA",
     "FOLIO int, SERIE varchar(10), PARTIDA int, ARTICULO varchar(25), "
     "DESCRIPCION varchar(1500), CANTIDAD decimal(12,4), UNIDAD varchar(10), PRECIO money, "
     "IMPUESTO money, DESCUENTOART money, IMPORTE money, QUE char(1), QUIEN varchar(20), "
     "CUANDO datetime, DONDE varchar(63)"},
    {"TEMPDETNOMINAPERCEPCIONES",
     "FOLIO int, SERIE varchar(100), PARTIDA int, TIPO varchar(100), CLAVE varchar(100), "
     "CONCEPTO varchar(500), IMPORTEGRAVADO money, IMPORTEEXENTO money, "
     "TOTALSUELDOS decimal(18,2), TOTALSEPARACIONINDEMNIZACION decimal(18,2), "
     "TOTALJUBILACIONPENSIONRETIRO decimal(18,2)"},
    {"TEMPDETNOMINADEDUCCIONES",
     "FOLIO int, SERIE varchar(100), PARTIDA int, TIPO varchar(100), CLAVE varchar(100), "
     "CONCEPTO varchar(500), IMPORTEGRAVADO money, IMPORTEEXENTO money, "
     "TOTALOTRASDEDUCCIONES decimal(18,2), TOTALIMPUESTOSRETENIDOS decimal(18,2)"},
    {"TEMPDETNOMINAINCAPACIDAD",
     "FOLIO int, SERIE varchar(100), PARTIDA int, DIASINCAPACIDAD money, "
     "TIPOINCAPACIDAD varchar(50), DESCUENTO money"},
    {"TEMPDETNOMINAHORASEXTRA",
     "FOLIO int, SERIE varchar(100), PARTIDA int, DIAS int, TIPOHORAS varchar(100), "
     "HORASEXTRA int, IMPORTEPAGADO money, PARTIDAPADRE int"},
    {"TEMPDETNOMINAJUBILACION",
     "FOLIO int, SERIE varchar(100), PARTIDA int, TOTALUNAEXHIBICION decimal(18,2), "
     "TOTALPARCIALIDAD decimal(18,2), MONTODIARIO decimal(18,2), "
     "INGRESOACUMULABLE decimal(18,2), INGRESONOACUMULABLE decimal(18,2)"},
    {"TEMPDETNOMINAINDEMNIZACION",
     "FOLIO int, SERIE varchar(100), PARTIDA int, TOTALPAGADO decimal(18,2), "
     "NUMANIOSSERVICIO decimal(18,2), ULTIMOSUELDOMENSORD decimal(18,2), "
     "INGRESOACUMULABLE decimal(18,2), INGRESONOACUMULABLE decimal(18,2)"},
    {"TEMPDETNOMINAOTROSPAGOS",
     "FOLIO int, SERIE varchar(100), PARTIDA int, TIPOOTROPAGO varchar(3), CLAVE varchar(15), "
     "CONCEPTO varchar(100), IMPORTE decimal(18,2)"},
    {"TEMPDETNOMINAACCIONESOTITULOS",
     "FOLIO int, SERIE varchar(10), PARTIDA int, VALORMERCADO money, PRECIOALOTORGARSE money, "
     "PARTIDAPADRE int"},
    {"TEMPDETNOMINACOMPENSACIONES",
     "FOLIO int, SERIE varchar(100), PARTIDA int, TIPOOTROPAGO varchar(3), PARTIDAPADRE int, "
     "SALDOAFAVOR money, ANIO int, REMANENTESALFAV money"},
    {"TEMPDETNOMINASUBSIDIOALEMPLEO",
     "FOLIO int, SERIE varchar(100), PARTIDA int, PARTIDAPADRE int, TIPOOTROPAGO varchar(3), "
     "SUBSIDIOCAUSADO money"},
    {"TEMPCOMP_RELACIONADOS",
     "FOLIO int, SERIE varchar(10), TIPORELACION varchar(200), UUID varchar(50), "
     "FECHA datetime"},
    {"CAT_ADUANA", "C_ADUANA varchar(10), DESCRIPCION varchar(200)"},
    {"CAT_CLAVEPRODSERV", "C_CLAVEPRODSERV varchar(20), DESCRIPCION varchar(200)"},
    {"CAT_CLAVEUNIDAD", "C_CLAVEUNIDAD varchar(20), NOMBRE varchar(200)"},
    {"CAT_CODIGOPOSTAL",
     "C_CODIGOPOSTAL varchar(10), C_ESTADO varchar(10), C_MUNICIPIO varchar(10), "
     "C_LOCALIDAD varchar(10)"},
    {"CAT_FORMAPAGO", "C_FORMAPAGO varchar(10), DESCRIPCION varchar(200)"},
    {"CAT_IMPUESTO", "C_IMPUESTO varchar(10), DESCRIPCION varchar(100)"},
    {"CAT_METODOPAGO", "C_METODOPAGO varchar(10), DESCRIPCION varchar(200)"},
    {"CAT_MONEDA",
     "C_MONEDA varchar(10), DESCRIPCION varchar(200), DECIMALES int, PORCENTAJEVARIACION int"},
    {"CAT_NUMPEDIMENTOADUANA",
     "C_ADUANA varchar(10), PATENTE varchar(10), EJERCICIO varchar(10), CANTIDAD varchar(10)"},
    {"CAT_PAIS", "C_PAIS varchar(10), DESCRIPCION varchar(100)"},
    {"CAT_PATENTEADUANAL", "C_PATENTEADUANAL varchar(10)"},
    {"CAT_REGIMENFISCAL", "C_REGIMENFISCAL varchar(10), DESCRIPCION varchar(200)"},
    {"CAT_TASAOCUOTA",
     "RANGOOFIJO varchar(20), C_TASAOCUOTA_VALORMINIMO varchar(20), "
     "C_TASAOCUOTA_VALORMAXIMO decimal(19,6), IMPUESTO varchar(10), FACTOR varchar(10), "
     "TRASLADO varchar(10), RETENCION varchar(10)"},
    {"CAT_TIPODECOMPROBANTE",
     "C_TIPODECOMPROBANTE varchar(10), DESCRIPCION varchar(50), VALORMAXIMO decimal text(24,6), "
     "VALORMAXIMONDS decimal text(24,6)"},
    {"CAT_TIPOFACTOR", "C_TIPOFACTOR varchar(20)"},
    {"CAT_TIPORELACION", "C_TIPORELACION varchar(10), DESCRIPCION varchar(100)"},
    {"CAT_USOCFDI",
     "C_USOCFDI varchar(10), DESCRIPCION varchar(200), C_REGIMENFISCALRECEPTOR varchar(200)"},
    {"CAT_TIPOCADENAPAGO", "C_TIPOCADENA varchar(10), DESCRIPCION varchar(200)"},
    {"COMP_RELACIONADOS",
     "FOLIO int, SERIE varchar(10), TIPORELACION varchar(200), UUID varchar(100), "
     "FECHA datetime"},
    {"DATOS_RESPONSE",
     "SERIE varchar(10), FOLIO int, ENCABEZADO varchar(8000), TRACKID varchar(8000), "
     "REQUESTDATETIME varchar(8000), IPCALLER varchar(8000), CLIENTEID varchar(8000), "
     "ESTATUS varchar(8000), ID varchar(8000), DETAIL varchar(8000), AMBIENTE varchar(8000), "
     "XMLNS varchar(8000), CFDIID varchar(8000), FECHAHORA varchar(8000), "
     "RFCEMISOR varchar(8000), RFCRECEPTOR varchar(8000), ERRORTIMBRADO varchar(max), "
     "PROVEEDORTIMBRADO varchar(50), TIMBRADOPENDIENTE int"},
    {"IMPUESTOS",
     "SERIE varchar(10), FOLIO int, CONTROL int, PARTIDA int, ARTICULO varchar(25), "
     "RETENCIONOTRASLADO varchar(10), BASE decimal(19,6), IMPUESTO varchar(10), "
     "DESCRIPCIONIMPUESTO varchar(100), TIPOFACTOR varchar(20), TASAOCUOTA decimal(19,6), "
     "IMPORTE decimal(19,6)"},
    {"TEMP_IMPUESTOS",
     "CONTROL int, PARTIDA int, ARTICULO varchar(25), RETENCIONOTRASLADO varchar(10), "
     "BASE decimal(19,6), IMPUESTO varchar(10), DESCRIPCIONIMPUESTO varchar(100), "
     "TIPOFACTOR varchar(20), TASAOCUOTA decimal(19,6), IMPORTE decimal(19,6), "
     "FOLIO_Temp int, QUIEN varchar(20)"},
    {"TEMP_DATOSADUANALES",
     "FOLIO int, SERIE varchar(50), ARTICULO varchar(25), NOPEDIMENTO varchar(30), "
     "FECHAPEDIMENTO varchar(30), ADUANA varchar(200), PATENTE varchar(200), CONTROL int, "
     "PARTIDA int, NOPEDIMENTOCONCATENADO varchar(200), FOLIO_Temp int, QUIEN varchar(20)"},
    {"IMPUESTOS_ARTICULOS",
     "PARTIDA int, IDARTICULO int, ARTICULO varchar(25), RETENCIONOTRASLADO varchar(10), "
     "IMPUESTO varchar(10), TIPOFACTOR varchar(20), TASAOCUOTA decimal(19,6)"},
    {"PAGOS",
     "CANCELADA bit, SUCURSAL varchar(10), FOLIO int, SERIE varchar(10), MONEDA varchar(200), "
     "TIPOCAMBIO money, FECHA datetime, SUBTOTAL money, TOTALIMPUESTO money, DESCUENTO money, "
     "DESCRIPDESCUENTO varchar(50), TOTAL money, IEPS money, PORCENTAJEIEPS money, "
     "CLIENTE varchar(50), NOMBRE varchar(200), DIRECCION varchar(200), COLONIA varchar(200), "
     "CIUDAD varchar(200), ESTADO varchar(100), DELEGACION varchar(100), CP varchar(10), "
     "RFC varchar(20), PAIS varchar(150), PLAZO int, VENDEDOR int, NOMVENDEDOR varchar(200), "
     "FOLIOANTERIOR int, SERIEANTERIOR varchar(10), CORREO varchar(500), "
     "OBSERVACIONES varchar(5000), GENFACTURA varchar(2), INGRESOPOR varchar(200), "
     "PORCENTAJEIVA int, PORCENTAJERETIVA int, PORCENTAJERETISR int, IMPUESTOPARTIDA int, "
     "PAGARE varchar(100), GARANTIA varchar(2500), SERVICIO varchar(2500), "
     "PROMOCION varchar(500), CUPON varchar(500), DESGLOCE int, TIPOADD int, RETIVA money, "
     "RETISR money, RETENCION1 money, RETENCION2 money, DESCRIPRET1 varchar(50), "
     "DESCRIPRET2 varchar(50), LETRA varchar(250), QUE varchar(1), QUIEN varchar(20), "
     "CUANDO datetime, DONDE varchar(63), METODOPAGO varchar(200), "
     "LUGAREXPEDICION varchar(200), REGIMEN varchar(100), NUMCTAPAG varchar(100), "
     "FORMAPAGO varchar(200), TIPODECOMPROBANTE varchar(50), CONFIRMACION varchar(100), "
     "COMP_RELACIONADOS int, RESIDENCIAFISCAL varchar(100), NUMREGIDTRIB varchar(50), "
     "USOCFDI varchar(500), TOTALIMPUESTOSTRASLADADOS decimal(19,6), "
     "TOTALIMPUESTOSRETENIDOS decimal(19,6), ADDENDA varchar(20), COMPLEMENTO varchar(20)"},
    {"DETPAGOS",
     "FOLIO int, SERIE varchar(10), PARTIDA int, ARTICULO varchar(25), "
     "DESCRIPCION varchar(1500), CANTIDAD decimal(19,6), UNIDAD varchar(10), "
     "PRECIO decimal(19,6), IMPUESTO money, DESCUENTOART decimal(19,6), "
     "IMPORTE decimal(19,6), QUE char(1), QUIEN varchar(20), CUANDO datetime, "
     "DONDE varchar(63), CLAVEPRODSERV varchar(200), CLAVEUNIDAD varchar(200), CONTROL int, "
     "CLAVEPREDIAL varchar(200)"},
    {"RECEPCION_PAGOS",
     "SERIE varchar(50), FOLIO int, VERSION varchar(5), FECHAPAGO datetime, "
     "FORMADEPAGOP varchar(200), MONEDAP varchar(100), TIPOCAMBIOP decimal(18,6), "
     "MONTO decimal(18,2), NUMOPERACION varchar(50), RFCEMISORCTAORD varchar(13), "
     "NOMBANEXTORD varchar(500), CTAORDENANTE varchar(500), RFCEMISORCTABEN varchar(15), "
     "CTABENEFICIARIO varchar(500), TIPOCADPAGO varchar(50), CERTPAGO text, "
     "CADPAGO varchar(8000), SELLOPAGO varchar(8000), "
     "TOTALIMPUESTOSTRASLADADOS decimal(18,2), TOTALIMPUESTOSRETENIDOS decimal(18,2), "
     "PARTIDA int, CONTROL_RP int"},
    {"PAGOS_DETDR",
     "SERIE varchar(5), FOLIO int, PARTIDA int, IDDOCUMENTO varchar(50), SERIEF varchar(10), "
     "FOLIOF int, MONEDADR varchar(200), TIPOCAMBIODR decimal(18,6), "
     "METODOPAGODR varchar(200), NUMPARCIALIDAD int, IMPSALDOANT decimal(18,2), "
     "IMPPAGADO decimal(18,2), IMPSALDOINSOLUTO decimal(18,2), CONTROL_RP int"},
    {"PAGOS_IMPUESTOS",
     "SERIE varchar(10), FOLIO int, CONTROL int, PARTIDA int, ARTICULO varchar(25), "
     "RETENCIONOTRASLADO varchar(10), BASE money, IMPUESTO varchar(10), "
     "DESCRIPCIONIMPUESTO varchar(100), TIPOFACTOR varchar(20), TASAOCUOTA decimal(18,6), "
     "IMPORTE money"},
    {"COMP_INTERESES",
     "FOLIO int, SERIE varchar(10), SistFinanciero varchar(20), "
     "RetiroAORESRetInt varchar(20), OperFinancDerivad varchar(20), MontIntNominal money, "
     "MontIntReal money, Perdida money"},
    {"COMP_PAGOS_EXTRANJERO",
     "FOLIO int, SERIE varchar(10), EsBenefEfectDelCobro varchar(20), "
     "PaisDeResidParaEfecFisc varchar(20), ConceptoPagoNoBeneficiario varchar(500), "
     "DescripcionConceptoNoBeneficiario varchar(1500), RFCBeneficiario varchar(14), "
     "CURPBeneficiario varchar(20), NomDenRazSocB varchar(350), "
     "ConceptoPagoBeneficiario varchar(500), DescripcionConceptoBeneficiario varchar(1500)"},
    {"TEMP_PAGOS_DETDR",
     "PARTIDA int, IDDOCUMENTO varchar(50), SERIEF varchar(10), FOLIOF int, "
     "MONEDADR varchar(200), TIPOCAMBIODR decimal(18,6), METODOPAGODR varchar(200), "
     "NUMPARCIALIDAD int, IMPSALDOANT decimal(18,2), IMPPAGADO decimal(18,2), "
     "IMPSALDOINSOLUTO decimal(18,2), ESTA_EN_EL_SISTEMA bit, CONTROL_RP int, FOLIO_Temp int, "
     "QUIEN varchar(20)"},
    {"PACS",
     "ID int, PAC varchar(50), PARTIDA int, PRINCIPAL int, URLSOAP text, URLPOST text, "
     "URLSOAPCAN text, URLPOSTCAN text, URLSOAPRET text, URLPOSTRET text, URLSOAPRETCAN text, "
     "URLPOSTRETCAN text, USUARIOPAC varchar(50), PASSWORDPAC varchar(50)"},
    {"USUARIOSPACS",
     "RFC varchar(50), PAC varchar(50), USUARIOPAC varchar(50), PASSWORDPAC varchar(50), "
     "CONTRATO varchar(8000)"},
    {"COMERCIOEXTERIOR",
     "SERIE varchar(10), FOLIO int, VERSION varchar(5), MOTIVOTRASLADO varchar(50), "
     "TIPOOPERACION varchar(50), CLAVEDEPEDIMENTO varchar(50), CERTIFICADOORIGEN varchar(1), "
     "NUMEROCERTIFICADOORIGEN varchar(50), NUMEROEXPORTADORCONFIABLE varchar(50), "
     "INCOTERM varchar(50), SUBDIVISION varchar(1), OBSERVACIONES varchar(300), "
     "TIPOCAMBIOUSD decimal(18,2), TOTALUSD decimal(18,2), ECURP varchar(20), "
     "ECALLE varchar(100), ENUMEXTERIOR varchar(50), ENUMINTERIOR varchar(50), "
     "ECOLONIA varchar(50), ELOCALIDAD varchar(50), EREFERENCIA varchar(100), "
     "EMUNICIPIO varchar(100), EESTADO varchar(50), EPAIS varchar(50), "
     "ECODIGOPOSTAL varchar(50), PNUMREGIDTRIB varchar(50), PRESIDENCIAFISCAL varchar(100), "
     "RNUMREGIDTRIB varchar(50), RCALLE varchar(100), RNUMEROEXTERIOR varchar(50), "
     "RNUMEROINTERIOR varchar(50), RCOLONIA varchar(120), RLOCALIDAD varchar(120), "
     "RREFERENCIA varchar(50), RMUNICIPIO varchar(120), RESTADO varchar(50), "
     "RPAIS varchar(50), RCODIGOPOSTAL varchar(12), DNUMREGIDTRIB varchar(50), "
     "DNOMBRE varchar(300), DCALLE varchar(100), DNUMEROEXTERIOR varchar(50), "
     "DNUMEROINTERIOR varchar(50), DCOLONIA varchar(120), DLOCALIDAD varchar(120), "
     "DREFERENCIA varchar(50), DMUNICIPIO varchar(120), DESTADO varchar(50), "
     "DPAIS varchar(50), DCODIGOPOSTAL varchar(12)"},
    {"COMERCIOEXTERIORMERCANCIA",
     "SERIE varchar(10), FOLIO int, PARTIDA int, NOIDENTIFICACION varchar(50), "
     "FRACCIONARANCELARIA varchar(50), CANTIDADADUANA decimal(18,3), "
     "UNIDADADUANA varchar(50), VALORUNITARIOADUANA decimal(18,2), "
     "VALORDOLARES decimal(18,2)"},
    {"DESCRIPCIONESESPECIFICAS",
     "SERIE varchar(10), FOLIO int, PARTIDA int, NOIDENTIFICACION varchar(50), "
     "MARCA varchar(50), MODELO varchar(50), SUBMODELO varchar(50), NUMEROSERIE varchar(50)"},
    {"CAT_CLAVEPEDIMENTO", "C_CLAVEPEDIMENTO varchar(50), C_DESCRIPCION varchar(1000)"},
    {"CAT_COLONIA", "CLAVECOLONIA varchar(50), CLAVECP varchar(50), DESCOLONIA varchar(1000)"},
    {"CAT_ESTADOS", "C_ESTADO varchar(50), C_PAIS varchar(50), C_DESCRIPCION varchar(1000)"},
    {"CAT_FRACCIONARANCELARIA",
     "C_FRACCIONARANCELARIA varchar(50), C_DESCRIPCION varchar(5000), C_CRITERIO varchar(50), "
     "C_UNIDAD varchar(50), C_IMPUESTO varchar(50), C_EXP varchar(50)"},
    {"CAT_INCOTERM", "C_INCOTERM varchar(10), DESCRIPCION varchar(500)"},
    {"CAT_LOCALIDAD", "C_LOCALIDAD varchar(50), C_ESTADO varchar(50), C_DESCRIPCION varchar(1000)"},
    {"CAT_MOTIVOTRASLADO", "C_MOTIVOTRASLADO varchar(50), C_DESCRIPCION varchar(1000)"},
    {"CAT_MUNICIPIO", "C_MUNICIPIO varchar(50), C_ESTADO varchar(50), C_DESCRIPCION varchar(5000)"},
    {"CAT_TIPOOPERACION", "C_TIPOOPERACION varchar(50), C_DESCRIPCION varchar(1000)"},
    {"CAT_UNIDADADUANA", "C_UNIDADMEDIDA varchar(50), C_DESCRIPCION varchar(100)"},
    {"TOLVEX_DATOS_REGISTROCLIENTE",
     "HORACONSULTAWS int, ACTUALIZACION_DISPONIBLE int, VERSION_ACTUALIZACION varchar(20), "
     "DESCRIPCION_ACTUALIZACION varchar(8000), URL_ACTUALIZACION varchar(8000)"},
    {"TOLVEX_CONSUMOTIMBRADO",
     "ID int, RFC varchar(20), FOLIOSCONSUMIDOS int, FECHA smalldatetime, DONDE varchar(63)"},
    {"TOLVEX_MULTIPAC",
     "ID int, PAC varchar(200), ACTIVO int, PRINCIPAL int, FECHA smalldatetime, "
     "HORAACTUALIZACION int"},
    {"CAT_ORIGENRECURSO", "C_ORIGENRECURSO varchar(10), DESCRIPCION varchar(100)"},
    {"CAT_PERIODICIDADPAGO", "C_PERIODICIDADPAGO varchar(10), DESCRIPCION varchar(100)"},
    {"CAT_TIPOCONTRATO", "C_TIPOCONTRATO varchar(10), DESCRIPCION varchar(200)"},
    {"CAT_TIPOHORAS", "C_TIPOHORAS varchar(10), DESCRIPCION varchar(100)"},
    {"CAT_TIPOJORNADA", "C_TIPOJORNADA varchar(10), DESCRIPCION varchar(100)"},
    {"CAT_TIPONOMINA", "C_TIPONOMINA varchar(10), DESCRIPCION varchar(100)"},
    {"CANCELACION",
     "Sucursal varchar(20), Serie varchar(20), Folio int, Partida int, UUID varchar(100), "
     "RFCReceptor varchar(15), Motivo varchar(200), UUIDSustituye varchar(100), "
     "Total decimal(18,2), CodigoCancelacion varchar(50), AcuseCancelacion varchar(8000), "
     "Que varchar(2), Quien varchar(20), Cuando datetime, Donde varchar(63)"},
    {"PPENDIENTES",
     "UUID varchar(100), RESPUESTA varchar(15), STATUS varchar(100), FECHA datetime"},
    {"ARECHAZO", "UUID varchar(100), RESPUESTA varchar(15), STATUS varchar(100), FECHA datetime"},
    {"CRELACIONADO",
     "RELACIONADOS int, UUID varchar(100), UUIDREL varchar(100), RFCEMISOR varchar(20), "
     "STATUS varchar(100), TIPORELACIONADO varchar(20), FECHA datetime"},
    {"CAT_EXPORTACION", "C_EXPORTACION varchar(20), DESCRIPCION varchar(200)"},
    {"CAT_PERIODICIDAD", "C_PERIODICIDAD varchar(20), DESCRIPCION varchar(200)"},
    {"CAT_MESES", "C_MESES varchar(20), DESCRIPCION varchar(200)"},
    {"CAT_OBJETOIMP", "C_OBJETOIMP varchar(20), DESCRIPCION varchar(200)"},
    {"USUARIOS",
     "id int, login varchar(20), password varchar(128), nombre varchar(200), sucursal int, "
     "Activado int, p_todo int, p_agregar_contribuyente int, p_modificar_contribuyente int, "
     "p_eliminar_contribuyente int, p_visualizar_contribuyente int, p_agregar_sucursales int, "
     "p_modificar_sucursales int, p_eliminar_sucursales int, p_visualizar_sucursales int, "
     "p_agregar_series int, p_modificar_series int, p_eliminar_series int, "
     "p_visualizar_series int, p_generar_documentos int, p_visualizar_documentos int, "
     "p_regenerar_documentos int, p_agregar_clientes int, p_modificar_clientes int, "
     "p_eliminar_clientes int, p_visualizar_clientes int, p_agregar_articulos int, "
     "p_modificar_articulos int, p_eliminar_articulos int, p_visualizar_articulos int, "
     "p_agregar_usuarios int, p_modificar_usuarios int, p_eliminar_usuarios int, "
     "p_visualizar_usuarios int, p_visualizarpdf_documentos int, "
     "p_duplicadoxml_documentos int, p_enviar_documentos int, p_cancelar_documentos int, "
     "p_statussat_documentos int, p_importar_documentos int, p_importar_catalogos int, "
     "p_respaldo_info int, p_reportes int, PIMPORTACAT int"},
};

}  // namespace loadtest
