// The SAT's own checks of a CFDI file: its published schemas and original-string transformations
// kept in tests/data/sat, run through the scripts of tests/support/sat (xmllint, xsltproc,
// openssl), and the payroll rules a PAC applies (ReglasNomina.h).
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "ReglasNomina.h"

namespace satprueba {

struct Salida {
    int codigo = -1;
    QString texto;  // standard output and error, UTF-8
};

// The SAT's material: schemas, transformations, catalogues (catalogos/) and test CSDs (csd/).
inline QString carpetaSat() { return QStringLiteral(VELSARIO_TEST_DATA_DIR "/sat"); }

inline Salida ejecuta(const QString& herramienta, const QStringList& argumentos,
                      QProcess::ProcessChannelMode canales = QProcess::MergedChannels) {
    QProcess p;
    p.setProcessChannelMode(canales);
    p.start(QStringLiteral(VELSARIO_TEST_SAT_TOOLS "/") + herramienta, argumentos);
    Salida s;
    if (!p.waitForFinished(60000)) {
        s.texto = herramienta + QStringLiteral(": ") + p.errorString();
        return s;
    }
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.texto = QString::fromUtf8(p.readAllStandardOutput());
    return s;
}

// The document against the SAT's schemas (CFDI 4.0 or 3.3, payroll 1.2, stamp 1.1).
inline Salida valida(const QString& xml) { return ejecuta("valida", {xml}); }
// The seal against the SAT's original string and the certificate the document carries;
// "Verified OK" when it holds.
inline Salida verificaSello(const QString& xml) { return ejecuta("verifica-sello", {xml}); }
// The payroll rules a PAC applies before stamping; exit code 1 and one line per broken rule.
inline Salida reglasNomina(const QString& xml) {
    const QStringList faltas = reglasnomina::faltas(xml);
    return {faltas.isEmpty() ? 0 : 1, faltas.join(QLatin1Char('\n'))};
}
// The original string as the SAT's transformation derives it (standard output only).
inline QString cadena(const QString& xml) {
    return ejecuta("cadena-original", {xml}, QProcess::SeparateChannels).texto;
}
inline QString cadenaTimbre(const QString& xml) {
    return ejecuta("cadena-original", {"--timbre", xml}, QProcess::SeparateChannels).texto;
}

inline QString rutaCsd(const QString& archivo) {
    return carpetaSat() + QStringLiteral("/csd/") + archivo;
}

}  // namespace satprueba
