// The catalogue statements of the line dialogs: table and column from fixed lists, the search
// text bound and its LIKE wildcards escaped.
#include "payroll/ConceptosNomina.h"

#include "catalogs/EdicionCatalogos.h"

namespace payroll {

namespace {

QString seleccion(CatalogoConceptos catalogo) {
    return QStringLiteral(
               "SELECT COALESCE(TIPO,'') AS TIPO, COALESCE(CLAVE,'') AS CLAVE, "
               "COALESCE(CONCEPTO,'') AS CONCEPTO FROM ") +
           (catalogo == CatalogoConceptos::Percepciones ? QStringLiteral("TIPOPERCEPCION")
                                                        : QStringLiteral("TIPODEDUCCION"));
}

}  // namespace

ConsultaConceptos ListaConceptos(CatalogoConceptos catalogo) {
    return {seleccion(catalogo) + (catalogo == CatalogoConceptos::Percepciones
                                       ? QStringLiteral(" ORDER BY ID")
                                       : QString()),
            {}};
}

ConsultaConceptos BuscaConceptos(CatalogoConceptos catalogo, int columna, FiltroBusqueda filtro,
                                 const QString& texto) {
    static const char* const kColumnas[] = {"TIPO", "CLAVE", "CONCEPTO"};
    if (columna < 0 || columna > 2) return ListaConceptos(catalogo);
    const QString nombre = QLatin1String(kColumnas[columna]);
    const QString literal = catalogs::EscapaPatronLike(texto);
    QString patron;
    switch (filtro) {
        case FiltroBusqueda::Inicio: patron = literal + QLatin1Char('%'); break;
        case FiltroBusqueda::Medio: patron = QLatin1Char('%') + literal + QLatin1Char('%'); break;
        case FiltroBusqueda::Final: patron = QLatin1Char('%') + literal; break;
    }
    return {seleccion(catalogo) + QStringLiteral(" WHERE ") + nombre +
                QStringLiteral(" LIKE ? ESCAPE '\\' ORDER BY ") + nombre + QStringLiteral(" ASC"),
            {patron}};
}

}  // namespace payroll
