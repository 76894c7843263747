// A worker thread's own session: the run's values copied, its results and connection apart.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>
#include <thread>

#include "shell/Session.h"

namespace {

// The run's session is filled on the main thread, copied, and handed to a worker that builds its
// own Session from the copy; everything the worker sees or writes is captured by reference and
// checked only after join.
TEST(SesionDeHiloTest, AWorkerThreadsResultsAndConnectionAreItsOwnWhileItsGuardLives) {
    auto& principal = shell::session();
    QWidget ventana;
    principal.frmPrincipal = &ventana;
    principal.sUsuario = QStringLiteral("OPERADOR");
    principal.FormatoCliente = true;
    principal.sMensajePac = QStringLiteral("del hilo principal");
    principal.DocumentoTimbrado = true;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const shell::ValoresSesion valores = principal;

    QString usuario, mensajeVisto, mensajeDespues, conexion;
    // Each flag except esLaPrincipal starts opposite to what the checks expect, so a worker that
    // never reaches its assignment fails.
    bool formato = false, timbrado = true, ventanaVista = true, abierta = false, esLaPrincipal = true;
    std::thread trabajador([&] {
        {
            shell::Session propia(valores, QStringLiteral("trabajador-prueba"));
            // Declared after propia, the guard is destroyed first, so the thread stops routing
            // shell::session() to propia before propia itself goes.
            shell::SesionDeHilo guarda(propia);
            auto& s = shell::session();
            usuario = s.sUsuario;
            formato = s.FormatoCliente;
            // The checks expect this null here even though the run's session points at ventana.
            ventanaVista = s.frmPrincipal != nullptr;
            // What stamping leaves here stays here.
            s.sMensajePac = QStringLiteral("del trabajador");
            s.DocumentoTimbrado = false;
            timbrado = s.DocumentoTimbrado;
            mensajeVisto = s.sMensajePac;
            s.cnBaseDatos.setDataFolder(dir.path());
            abierta = s.cnBaseDatos.createDatabase(QStringLiteral("prueba")) && s.cnBaseDatos.open(QStringLiteral("prueba"));
            conexion = s.cnBaseDatos.handle().connectionName();
            s.cnBaseDatos.close();
        }
        // Its guard gone, the thread sees the run's session again.
        esLaPrincipal = &shell::session() == &principal;
        mensajeDespues = shell::session().sMensajePac;
    });
    // The lambda captures by reference, so its results are read only after join.
    trabajador.join();

    EXPECT_EQ(usuario, "OPERADOR");
    EXPECT_TRUE(formato);
    EXPECT_FALSE(ventanaVista) << "a worker never reaches the main window";
    EXPECT_FALSE(timbrado);
    EXPECT_EQ(mensajeVisto, "del trabajador");
    EXPECT_TRUE(abierta);
    EXPECT_EQ(conexion, "trabajador-prueba");
    EXPECT_TRUE(esLaPrincipal);
    EXPECT_EQ(mensajeDespues, "del hilo principal");
    // The run's session is untouched.
    EXPECT_EQ(&shell::session(), &principal);
    EXPECT_EQ(principal.sMensajePac, "del hilo principal");
    EXPECT_TRUE(principal.DocumentoTimbrado);
    EXPECT_EQ(principal.frmPrincipal, &ventana);
    EXPECT_NE(principal.cnBaseDatos.handle().connectionName(), "trabajador-prueba");
    // The run's session outlives this test, so the pointer to the stack ventana and the flags set
    // above are reset to empty values for the tests that follow.
    principal.frmPrincipal = nullptr;
    principal.sMensajePac.clear();
    principal.DocumentoTimbrado = false;
    principal.FormatoCliente = false;
}

}  // namespace
