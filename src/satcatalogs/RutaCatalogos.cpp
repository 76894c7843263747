/*
 * Picks the importer for a catalogue name and runs it. RutaCatalogo40 and RutaCatalogo33 map a
 * name to an Importador using case-sensitive lists, and ImportaPorRuta dispatches to the matching
 * module. ListaCatalogos40 and ListaCatalogos33 give fixed name lists; Colonia, Estados, Localidad
 * and Municipio in them route to CE.
 */
#include "satcatalogs/RutaCatalogos.h"

#include "satcatalogs/Mod_Pagos_33.h"
#include "satcatalogs/Mod_Tablas_Catalogos_33.h"
#include "satcatalogs/Mod_Tablas_Complemento_CE.h"

namespace satcatalogs {

namespace {

// The CFDI catalogues both windows send to ImportaCatalogo33 (product keys by the SAT's name).
const QStringList& cfdi33() {
    static const QStringList l = {
        "ClaveProdServ",  "Aduana",        "ClaveUnidad", "CodigoPostal",       "FormaPago",
        "Impuesto",       "MetodoPago",    "Moneda",      "NumPedimentoAduana", "Pais",
        "PatenteAduanal", "RegimenFiscal", "TasaOCuota",  "TipoDeComprobante",  "TipoFactor",
        "TipoRelacion",   "UsoCFDI"};
    return l;
}

// Added by the CFDI 4.0 window.
const QStringList& cfdi40() {
    static const QStringList l = {"Exportacion", "Periodicidad", "Meses", "ObjetoImp"};
    return l;
}

// Compared exactly, so "tipocadenapago" does not reach the payments importer.
const QString kPagos = QStringLiteral("TipoCadenaPago");

}  // namespace

Importador RutaCatalogo40(const QString& nombre) {
    // Example: "Exportacion" is in cfdi40, so here it goes to Catalogo33, while RutaCatalogo33
    // sends the same name to CE.
    if (cfdi33().contains(nombre, Qt::CaseSensitive) ||
        cfdi40().contains(nombre, Qt::CaseSensitive))
        return Importador::Catalogo33;
    if (nombre == kPagos) return Importador::Pagos;
    // These two names have no importer. Any other unlisted name, including a misspelt one, falls
    // through to CE.
    if (nombre == QLatin1String("EntidadesFederativas") || nombre == QLatin1String("TipoInmueble"))
        return Importador::Ninguno;
    return Importador::CE;
}

Importador RutaCatalogo33(const QString& nombre) {
    if (cfdi33().contains(nombre, Qt::CaseSensitive)) return Importador::Catalogo33;
    if (nombre == kPagos) return Importador::Pagos;
    return Importador::CE;
}

bool ImportaPorRuta(platform::db::Connection& db, Importador importador, const QString& rutaLibro,
                    const QString& nombre) {
    switch (importador) {
        case Importador::Catalogo33:
            return Mod_Tablas_Catalogos_33::ImportaCatalogo33(db, rutaLibro, nombre);
        case Importador::Pagos:
            return Mod_Pagos_33::ImportaCatalogoPagos(db, rutaLibro, nombre);
        case Importador::CE:
            return Mod_Tablas_Complemento_CE::ImportaCatalogoCE(db, rutaLibro, nombre);
        // Ninguno, and any value outside the enum, give false without showing a box.
        case Importador::Ninguno:
            break;
    }
    return false;
}

const QStringList& ListaCatalogos40() {
    static const QStringList l = {"CodigoPostal",      "Colonia",   "Estados",    "Exportacion",
                                  "FormaPago",         "Localidad", "MetodoPago", "Moneda",
                                  "Municipio",         "ObjetoImp", "Pais",       "RegimenFiscal",
                                  "TipoDeComprobante", "UsoCFDI"};
    return l;
}

const QStringList& ListaCatalogos33() {
    static const QStringList l = {"FormaPago", "RegimenFiscal", "UsoCFDI", "Estados"};
    return l;
}

}  // namespace satcatalogs
