// The listing of the user list window.
#include "company/UsuariosLista.h"

namespace company {

namespace {

const QString kBase = QStringLiteral("SELECT LOGIN,NOMBRE FROM USUARIOS");

// A pattern that holds `texto` anywhere, its LIKE wildcards escaped by a backslash.
QString contiene(const QString& texto) {
    // Wraps the text in % so that LIKE matches it anywhere, and puts a backslash before each
    // backslash, % and _ to agree with the ESCAPE '\\' clause. For example "a_b" becomes "%a\_b%",
    // which finds "xa_bx" but not "xaqbx". An empty text gives "%%", which matches every non-NULL
    // value.
    QString r = QStringLiteral("%");
    for (const QChar ch : texto) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            r += QLatin1Char('\\');
        r += ch;
    }
    return r + QLatin1Char('%');
}

}  // namespace

FiltroUsuarios FiltroSegunCampo(const QString& campo, const QString& texto, bool activacion) {
    // With no field named, only an activation with no search text lists everyone by name.
    // Otherwise the text is searched in the names, and an empty text then matches every name
    // through "%%".
    if (campo.isEmpty())
        return activacion && texto.isEmpty() ? FiltroUsuarios::OrdenNombre
                                             : FiltroUsuarios::PorNombre;
    if (campo.compare(QStringLiteral("NOMBRE"), Qt::CaseInsensitive) == 0)
        return FiltroUsuarios::PorNombre;
    if (campo.compare(QStringLiteral("LOGIN"), Qt::CaseInsensitive) == 0)
        return FiltroUsuarios::PorLogin;
    return FiltroUsuarios::Todos;
}

ConsultaUsuarios ConsultaListaUsuarios(FiltroUsuarios filtro, const QString& texto) {
    switch (filtro) {
        case FiltroUsuarios::Todos:
            return {kBase, {}};
        case FiltroUsuarios::OrdenNombre:
            return {kBase + QStringLiteral(" ORDER BY NOMBRE"), {}};
        case FiltroUsuarios::PorNombre:
            return {kBase + QStringLiteral(" WHERE NOMBRE LIKE ? ESCAPE '\\' ORDER BY NOMBRE"),
                    {contiene(texto)}};
        case FiltroUsuarios::PorLogin:
            return {kBase + QStringLiteral(" WHERE LOGIN LIKE ? ESCAPE '\\' ORDER BY NOMBRE"),
                    {contiene(texto)}};
    }
    // Reached only for a value outside the four enumerators, and it then lists every user.
    return {kBase, {}};
}

}  // namespace company
