// The SAT's own checks of a CFDI file, run as the authority's published tools.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace satprueba {

struct Salida {
    int codigo = -1;
    QString texto;  // standard output and error, UTF-8
};

inline QString carpetaCompartida() {
    const QString env = qEnvironmentVariable("VELSARIO_SHARED_DIR");
    return env.isEmpty() ? QStringLiteral(VELSARIO_SHARED_DIR) : env;
}

inline Salida ejecuta(const QString& herramienta, const QStringList& argumentos,
                      QProcess::ProcessChannelMode canales = QProcess::MergedChannels) {
    QProcess p;
    p.setProcessChannelMode(canales);
    p.start(carpetaCompartida() + QStringLiteral("/tools/") + herramienta, argumentos);
    Salida s;
    if (!p.waitForFinished(60000)) {
        s.texto = p.errorString();
        return s;
    }
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.texto = QString::fromUtf8(p.readAllStandardOutput());
    return s;
}

inline Salida valida(const QString& xml) { return ejecuta("sat-validate", {xml}); }
inline Salida verificaSello(const QString& xml) { return ejecuta("sat-verify-seal", {xml}); }
// The arithmetic and consistency rules PACs apply to a payroll CFDI before stamping.
inline Salida reglasNomina(const QString& xml) { return ejecuta("sat-nomina-rules", {xml}); }
// The original string as the SAT's transformation derives it (standard output only).
inline QString cadena(const QString& xml) {
    return ejecuta("sat-cadena", {xml}, QProcess::SeparateChannels).texto;
}
inline QString cadenaTimbre(const QString& xml) {
    return ejecuta("sat-cadena", {"--tfd", xml}, QProcess::SeparateChannels).texto;
}

inline QString rutaCsd(const QString& archivo) {
    return carpetaCompartida() + QStringLiteral("/sat/csd/") + archivo;
}

}  // namespace satprueba
