// The validation patterns.
#include "cancellation/ValidacionPatrones.h"

#include <QRegularExpression>

namespace cancellation {

// Filled by InicializaExpresiones, which replaces the whole list on each call. Callers reach
// entries by index, e.g. kPatronUUID, so the order of the list below must not change.
QStringList PatronesValidacion;

void InicializaExpresiones() {
    // p4, p8 and p15 each fill two indexes: p4 fills 4 and 12, p8 fills 8 and 10, and p15 fills 15
    // and 17.
    const QString p8 = QStringLiteral("^([^|]{1,120})$");
    const QString p4 = QStringLiteral("^([^|]{1,50})$");
    const QString p15 = QStringLiteral("^([^(?!.*\\s)-]{6,7})$");
    PatronesValidacion = {
        QStringLiteral(
            "^([A-Z&Ñ]{3,4}[0-9]{2}(0[1-9]|1[012])(0[1-9]|[12][0-9]|3[01])[A-Z0-9]{2}[0-9A])$"),
        QStringLiteral("^(OR[0-9]{6})$"),
        QStringLiteral("^([^|]{1,254})$"),
        QStringLiteral("^([^|]{6,40})$"),
        p4,
        QStringLiteral("^(DE[0-9]{6})$"),
        QStringLiteral("^([^|]{1,100})$"),
        QStringLiteral("^([^|]{1,55})$"),
        p8,
        QStringLiteral("^([^|]{1,250})$"),
        p8,
        QStringLiteral("^([^|]{1,30})$"),
        p4,
        QStringLiteral("^([^|]{3,50})$"),
        QStringLiteral("^([^|]{3,30})$"),
        p15,
        QStringLiteral("^((19[0-9]{2}|20[0-9]{2}))$"),
        p15,
        QStringLiteral("^([^|]{11,15})$"),
        QStringLiteral("^([^|]{5,20})$"),
        QStringLiteral(
            "^([a-f0-9A-F]{8}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{12})$"),
    };
}

bool EvaluaExpresion(const QString& patron, const QString& texto) {
    // Empty text passes every pattern, so a caller that needs a value must test for emptiness
    // itself, as MotivoInvalido does.
    if (texto.isEmpty()) return true;
    // "$" would also match before a final line break; the whole text must match.
    const QRegularExpression re(QRegularExpression::anchoredPattern(patron));
    // A pattern that does not compile rejects every non-empty text.
    return re.isValid() && re.match(texto).hasMatch();
}

}  // namespace cancellation
