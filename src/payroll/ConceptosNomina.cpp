// The catalogue statements of the line dialogs: table and column from fixed lists, the search
// text bound and its LIKE wildcards escaped.
#include "payroll/ConceptosNomina.h"

#include "catalogs/EdicionCatalogos.h"

namespace payroll {

namespace {

QString seleccion(CatalogoConceptos catalogo) {
    // Other payments show their key as the type too.
    if (catalogo == CatalogoConceptos::OtrosPagos)
        return QStringLiteral(
            "SELECT COALESCE(CLAVE,'') AS TIPO, COALESCE(CLAVE,'') AS CLAVE, "
            "COALESCE(DESCRIPCION,'') AS DESCRIPCION FROM TIPOOTROPAGO");
    return QStringLiteral(
               "SELECT COALESCE(TIPO,'') AS TIPO, COALESCE(CLAVE,'') AS CLAVE, "
               "COALESCE(CONCEPTO,'') AS CONCEPTO FROM ") +
           (catalogo == CatalogoConceptos::Percepciones ? QStringLiteral("TIPOPERCEPCION")
                                                        : QStringLiteral("TIPODEDUCCION"));
}

}  // namespace

ConsultaConceptos ListaConceptos(CatalogoConceptos catalogo) {
    return {seleccion(catalogo) + (catalogo != CatalogoConceptos::Deducciones
                                       ? QStringLiteral(" ORDER BY ID")
                                       : QString()),
            {}};
}

QStringList ColumnasBusqueda(CatalogoConceptos catalogo) {
    if (catalogo == CatalogoConceptos::OtrosPagos)
        return {QStringLiteral("Clave"), QStringLiteral("Descripcion")};
    return {QStringLiteral("Tipo"), QStringLiteral("Clave"), QStringLiteral("Concepto")};
}

ConsultaConceptos BuscaConceptos(CatalogoConceptos catalogo, int columna, FiltroBusqueda filtro,
                                 const QString& texto) {
    const QStringList columnas = ColumnasBusqueda(catalogo);
    if (columna < 0 || columna >= columnas.size()) return ListaConceptos(catalogo);
    // The column's name comes from the fixed list, never from the operator.
    const QString nombre = columnas[columna].toUpper();
    const QString literal = catalogs::EscapaPatronLike(texto);
    QString patron;
    switch (filtro) {
        case FiltroBusqueda::Inicio:
            patron = literal + QLatin1Char('%');
            break;
        case FiltroBusqueda::Medio:
            patron = QLatin1Char('%') + literal + QLatin1Char('%');
            break;
        case FiltroBusqueda::Final:
            patron = QLatin1Char('%') + literal;
            break;
    }
    return {seleccion(catalogo) + QStringLiteral(" WHERE ") + nombre +
                QStringLiteral(" LIKE ? ESCAPE '\\' ORDER BY ") + nombre + QStringLiteral(" ASC"),
            {patron}};
}

}  // namespace payroll
