// The error reporter that failure handlers hand their failure to.
#include "shell/ModEstandarErrores.h"

#include <QRegularExpression>

#include "platform/DbMessage.h"
#include "platform/Prompt.h"
#include "shell/Session.h"

namespace ModEstandar {

bool EsErrorColumnasInsert(const QString& descripcion) {
    static const QRegularExpression patron(
        QStringLiteral(
            R"(\b\d+ values for \d+ columns\b|\bhas \d+ columns but \d+ values were supplied\b|)"
            R"(\bINSERT has more (?:expressions than target columns|target columns than expressions)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return patron.match(descripcion).hasMatch();
}

void ManejaError(const QString& contexto, const QString& numero, const QString& descripcion) {
    const QString ctx = contexto.trimmed();
    // The capture form's row inserts keep their failures to themselves.
    if (ctx.compare(QStringLiteral("InsrPartidasArray"), Qt::CaseInsensitive) == 0) return;

    if (ctx == kErrorColumnasInsert || EsErrorColumnasInsert(descripcion)) {
        platform::prompt().message(
            QStringLiteral("Hay mas columnas INSERT que columnas VALUES, ó Cambie en su Sistema "
                           "Operativo la Configuracion de Idioma Regional a Mexico, e intentelo "
                           "nuevamente"),
            QStringLiteral("Insertando Partidas"), platform::Icon::Warning, platform::Buttons::Ok);
        shell::session().sErrorInsercion = kErrorColumnasInsert;
        return;
    }

    // The server out of reach is said in the connection's own words, not as an error to retry.
    if (platform::db::isConnectionMessage(descripcion)) {
        platform::prompt().message(descripcion, QString(), platform::Icon::Critical,
                                   platform::Buttons::Ok);
        return;
    }
    platform::prompt().message(QStringLiteral("Ha ocurrido un error, intentelo nuevamente ") +
                                   numero + QStringLiteral(": ") + descripcion,
                               QString(), platform::Icon::Warning, platform::Buttons::Ok);
}

}  // namespace ModEstandar
