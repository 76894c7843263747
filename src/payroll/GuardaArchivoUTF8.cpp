// The UTF-8 re-save of a written text file.
#include "payroll/GuardaArchivoUTF8.h"

#include <QFile>
#include <QStringDecoder>

#include "platform/FilesEntries.h"
#include "platform/SharedFolderFile.h"

namespace payroll {

seal::Resultado GuardaArchivoUTF8(const QString& origen, const QString& destino) {
    // Neither name is followed as a link: the text read and the file written are the folder's own.
    QByteArray bytes;
    QString error;
    if (!platform::files::readFile(origen, &bytes, &error)) return seal::Resultado::falla(error);

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    if (utf8.hasError()) texto = QString::fromLatin1(bytes);

    QString salida;
    salida.reserve(texto.size() + texto.size() / 40);
    qsizetype inicio = 0;
    while (inicio < texto.size()) {
        const qsizetype cr = texto.indexOf(QLatin1Char('\r'), inicio);
        if (cr < 0) {
            salida += texto.mid(inicio) + QStringLiteral("\r\n");
            break;
        }
        salida += texto.mid(inicio, cr - inicio) + QStringLiteral("\r\n");
        inicio = cr + 1;
        if (inicio < texto.size() && texto[inicio] == QLatin1Char('\n')) ++inicio;
    }

    if (!platform::files::writeFileSharedWithGroup(destino, "\xEF\xBB\xBF" + salida.toUtf8(),
                                                   &error))
        return seal::Resultado::falla(error);
    platform::files::removeEntry(origen);
    return seal::Resultado::exito();
}

}  // namespace payroll
