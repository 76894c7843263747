// The vendor's addresses and the running version.
#include "maintenance/ServicioActualizacion.h"

#include <QCoreApplication>
#include <QStringList>

#include "platform/Settings.h"

namespace maintenance {

QString DireccionBase(const QString& ajuste) {
    QString base = platform::Settings::value(QStringLiteral("VELSARIO"), ajuste).trimmed();
    while (base.endsWith(u'/')) base.chop(1);
    return base;
}

QString DireccionEn(const QString& ajuste, const QString& ruta) {
    const QString base = DireccionBase(ajuste);
    return base.isEmpty() ? QString() : base + ruta;
}

QString VersionEnEjecucion() {
    QString version = QCoreApplication::applicationVersion();
    // Without an application version set, the build's VELSARIO_VERSION is used instead; a
    // three-part version such as "1.2.3" passes through unchanged.
    if (version.isEmpty()) version = QStringLiteral(VELSARIO_VERSION);
    const QStringList partes = version.split(u'.');
    if (partes.size() == 4) return QStringList{partes[0], partes[1], partes[3]}.join(u'.');
    return version;
}

}  // namespace maintenance
