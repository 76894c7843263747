// The shape check of an e-mail address typed in a taxpayer's data.
#include "shell/ValidaCorreo.h"

#include <QRegularExpression>

namespace shell {

bool CorreoBienEscrito(const QString& texto) {
    // The same addresses as \w+([\.-]?\w+)*@\w+([\.-]?\w+)*(\.\w{2,3})+, written without
    // nested optional repeats, which could take forever on a long text that fails.
    static const QRegularExpression correo(
        QStringLiteral("[A-Za-z0-9_]+(?:[.-][A-Za-z0-9_]+)*@[A-Za-z0-9_]+(?:[.-][A-Za-z0-9_]+)*"
                       "(?:\\.[A-Za-z0-9_]{2,3})+"));
    return correo.match(texto).hasMatch();
}

}  // namespace shell
