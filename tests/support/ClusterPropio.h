// A throw-away PostgreSQL cluster of the test's own (scripts/pg-cluster), stopped and deleted at
// the end: a test that stops a server never stops the suite's.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace test {

class ClusterPropio {
public:
    ClusterPropio() {
        const auto salida = corre({"start"});
        if (salida) conexion = salida->trimmed();
    }
    ~ClusterPropio() {
        if (!conexion.isEmpty()) corre({"stop", conexion});
    }
    ClusterPropio(const ClusterPropio&) = delete;
    ClusterPropio& operator=(const ClusterPropio&) = delete;
    // The server stopped, its files kept; started again on the same port.
    bool detiene() { return corre({"halt", conexion}).has_value(); }
    bool reanuda() { return corre({"resume", conexion}).has_value(); }
    QString conexion;  // libpq connection string; empty when the cluster could not start

private:
    static std::optional<QString> corre(const QStringList& argumentos) {
        QProcess p;
        p.start(QStringLiteral(VELSARIO_TEST_DATA_DIR "/../../scripts/pg-cluster"), argumentos);
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            ADD_FAILURE() << "pg-cluster " << argumentos.join(' ').toStdString() << ": "
                          << p.readAllStandardError().toStdString();
            return std::nullopt;
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

}  // namespace test
