// The columns of the employee record and their widths.
#include "catalogs/RegistroTrabajador.h"

namespace catalogs {

// Thirty-eight columns, each with its kind; PLAZO, RegimenFiscalReceptor and ID are not among
// them.
const std::vector<ColumnaTrabajador>& ColumnasTrabajador() {
    using T = TipoColumna;
    static const std::vector<ColumnaTrabajador> columnas = {
        {"NOMBRE", T::Texto},
        {"RFC", T::Texto},
        {"DIRECCION", T::Texto},
        {"COLONIA", T::Texto},
        {"CIUDAD", T::Texto},
        {"DELEGACION", T::Texto},
        {"CP", T::Texto},
        {"ESTADO", T::Texto},
        {"PAIS", T::Texto},
        {"CORREO", T::Texto},
        {"OBSERVACIONES", T::Texto},
        {"REGISTROPATRONAL", T::Texto},
        {"NUMEMPLEADO", T::Texto},
        {"CURP", T::Texto},
        {"TIPOREGIMEN", T::Texto},
        {"NUMSEGURIDADSOCIAL", T::Texto},
        {"FECHAPAGO", T::Fecha},
        {"FECHAINICIALPAGO", T::Fecha},
        {"FECHAFINALPAGO", T::Fecha},
        {"NUMDIASPAGADOS", T::Numero},
        {"DEPARTAMENTO", T::Texto},
        {"CLABE", T::Texto},
        {"BANCO", T::Texto},
        {"FECHAINICIORELLABORAL", T::Fecha},
        {"ANTIGUEDAD", T::Texto},
        {"PUESTO", T::Texto},
        {"TIPOCONTRATO", T::Texto},
        {"TIPOJORNADA", T::Texto},
        {"PERIODICIDADPAGO", T::Texto},
        {"SALARIOBASECOTAPOR", T::Numero},
        {"RIESGOPUESTO", T::Texto},
        {"SALARIODIARIOINTEGRADO", T::Numero},
        {"METODOPAGO", T::Texto},
        {"NUMCTAPAG", T::Texto},
        {"SINDICALIZADO", T::Texto},
        {"CLAVEENTFED", T::Texto},
        {"RFCLABORA", T::Texto},
        {"PORCENTAJETIEMPO", T::Numero},
    };
    return columnas;
}

// Maps each text column's declared name, spelled as the connection reports it, to its width.
QMap<QString, int> AnchosTrabajadores(platform::db::Connection& cn) {
    QMap<QString, int> anchos;
    for (const auto& c : cn.columns(QStringLiteral("TRABAJADORES")))
        if (c.charLength > 0) anchos.insert(c.name, c.charLength);
    return anchos;
}

QDate LeeFechaTrabajador(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return {};
    // Only the first ten characters are read, so a value with a time after the day still gives its
    // date.
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    // A day, month and year form separated by slashes is the fallback; when neither form fits, the
    // date is invalid, and a blank text gives a null date.
    if (!d.isValid()) d = QDate::fromString(t.left(10), QStringLiteral("dd/MM/yyyy"));
    return d;
}

}  // namespace catalogs
