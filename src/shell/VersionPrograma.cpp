// What the about box says of the program and of the machine it runs on.
#include "shell/VersionPrograma.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QSysInfo>

namespace shell {

QString TextoVersion(const QString& version) {
    QStringList partes = version.trimmed().split(QLatin1Char('.'));
    if (partes.size() == 4) partes.removeAt(2);
    QStringList numeros;
    for (const QString& p : partes) {
        bool ok = false;
        const qlonglong n = p.trimmed().toLongLong(&ok);
        numeros << (ok ? QString::number(n) : p.trimmed());
    }
    return QStringLiteral("Versión ") + numeros.join(QLatin1Char('.'));
}

QString FechaVersion() {
#ifdef VELSARIO_BUILD_DATE
    const QDate fecha = QDate::fromString(QStringLiteral(VELSARIO_BUILD_DATE), Qt::ISODate);
    // Day, month and year, as the status bar and every date of the program read.
    if (fecha.isValid()) return fecha.toString(QStringLiteral("dd/MM/yyyy"));
#endif
    return QString();
}

QString InformacionSistema() {
    const std::pair<const char*, QString> hechos[] = {
        {"Sistema operativo", QSysInfo::prettyProductName()},
        {"Núcleo",
         (QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()).trimmed()},
        {"Arquitectura", QSysInfo::currentCpuArchitecture()},
        {"Equipo", QSysInfo::machineHostName()},
    };
    QStringList lineas;
    for (const auto& [nombre, valor] : hechos)
        if (!valor.isEmpty() && valor != QLatin1String("unknown"))
            lineas << QString::fromUtf8(nombre) + QStringLiteral(": ") + valor;
    if (lineas.isEmpty()) return QString();
    lineas << QStringLiteral("Qt: ") + QString::fromLatin1(qVersion());
    return lineas.join(QLatin1Char('\n'));
}

}  // namespace shell
