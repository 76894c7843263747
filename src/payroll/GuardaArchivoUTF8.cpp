// The UTF-8 re-save of a written text file.
#include "payroll/GuardaArchivoUTF8.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/GroupFolder.h"

namespace payroll {

seal::Resultado GuardaArchivoUTF8(const QString& origen, const QString& destino) {
    QFile entrada(origen);
    if (!entrada.open(QIODevice::ReadOnly))
        return seal::Resultado::falla(
            QStringLiteral("No se pudo abrir %1: %2").arg(origen, entrada.errorString()));
    const QByteArray bytes = entrada.readAll();
    entrada.close();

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

    QSaveFile archivo(destino);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write("\xEF\xBB\xBF", 3) != 3 ||
        archivo.write(salida.toUtf8()) < 0 || !platform::files::commitSharedWithGroup(archivo))
        return seal::Resultado::falla(
            QStringLiteral("No se pudo escribir %1: %2").arg(destino, archivo.errorString()));
    QFile::remove(origen);
    return seal::Resultado::exito();
}

}  // namespace payroll
