// Ground of the capture window tests: a company with two branches, their payroll series and
// two workers, the window opened as the toolbar opens it, and its controls by name.
#pragma once

#include <QComboBox>
#include <QTableView>
#include <QTableWidget>

#include "catalogs/CatalogosPrueba.h"
#include "payroll/forms/CajaImporte.h"
#include "payroll/forms/FrmNomina.h"
#include "shell/Ventanas.h"
#include "support/ScriptedPrompt.h"

namespace pruebacaptura {

using pruebacatalogos::escribe;
using pruebacatalogos::texto;
using test::control;
using test::pulsa;
using test::str;

// Each line of a grid as its visible and hidden cells joined by '|'.
inline QStringList lineas(QWidget* ventana, const QString& grid) {
    QStringList r;
    auto* g = control<QTableWidget>(ventana, grid);
    if (!g) return r;
    for (int f = 0; f < g->rowCount(); ++f) {
        QStringList celdas;
        for (int c = 0; c < g->columnCount(); ++c)
            celdas << (g->item(f, c) ? g->item(f, c)->text() : QString());
        r << celdas.join('|');
    }
    return r;
}

inline QStringList encabezados(QWidget* ventana, const QString& grid) {
    QStringList r;
    auto* g = control<QTableWidget>(ventana, grid);
    for (int c = 0; g && c < g->columnCount(); ++c) r << g->horizontalHeaderItem(c)->text();
    return r;
}

inline QString importe(QWidget* ventana, const QString& caja) { return texto(ventana, caja); }

inline platform::Decimal valor(QWidget* ventana, const QString& caja) {
    auto* c = control<payroll::forms::CajaImporte>(ventana, caja);
    return c ? c->numero() : platform::Decimal();
}

inline QStringList elementos(QWidget* ventana, const QString& lista) {
    QStringList r;
    auto* c = control<QComboBox>(ventana, lista);
    for (int i = 0; c && i < c->count(); ++i) r << c->itemText(i);
    return r;
}

// The control the window's focus is on (a combo's editor counts as its combo).
inline bool enfocado(QWidget* ventana, QWidget* caja) {
    QWidget* foco = ventana->focusWidget();
    return foco && (foco == caja || caja->isAncestorOf(foco));
}

inline bool amarilla(QWidget* caja) {
    return caja->palette().color(QPalette::Base) == QColor(255, 255, 128);
}

class PruebaCaptura : public pruebacatalogos::CatalogosPrueba {
protected:
    void SetUp() override {
        CatalogosPrueba::SetUp();
        ejecuta(
            QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, CP, REGIMEN) VALUES "
                           "('MATRIZ', '06000', '601'), ('NORTE', '64000', '612')"));
        ejecuta(
            QStringLiteral("INSERT INTO CLAFIEL (serie, SUCURSAL, TIPO_DOCUMENTO) VALUES "
                           "('NOM', 'MATRIZ', 'Nominas'), ('NP2', 'MATRIZ', 'Nominas'), "
                           "('FAC', 'MATRIZ', 'Facturas'), ('NTE', 'NORTE', 'Nominas')"));
        ejecuta(
            QStringLiteral("INSERT INTO TRABAJADORES (RFC, NOMBRE) VALUES "
                           "('LUPX800303PQ3', 'LUCIA PEREZ'), ('LOPA700101KL1', 'ANA LOPEZ')"));
        ejecuta(
            QStringLiteral("INSERT INTO CAT_USOCFDI (C_USOCFDI, DESCRIPCION) VALUES "
                           "('G03', 'Gastos en general'), ('CN01', 'Nómina')"));
        shell::Ventanas::registra(QStringLiteral("frmfoliacion"), shell::Ventanas::Tipo::Hija,
                                  [this] {
                                      ++seriesAbiertas;
                                      return nullptr;
                                  });
    }
    void TearDown() override {
        shell::Ventanas::olvidaTodas();
        CatalogosPrueba::TearDown();
    }

    FrmNomina* abre() {
        ventana = FrmNomina::Muestra(servicios);
        return ventana;
    }

    // Adds a perception through its dialog as an operator does: search the key, take the row,
    // type the amounts, accept, close.
    void agregaPercepcion(const QString& clave, const QString& gravado,
                          const QString& exento = {}) {
        prompt.onModal([&](QWidget* d) {
            llenaLinea(d, clave, QStringLiteral("TDBImporteGravadoPercepcion"), gravado);
            if (!exento.isEmpty()) escribe(d, QStringLiteral("TDBImporteExentoPercepcion"), exento);
            pulsa(d, QStringLiteral("cmdAceptar"));
            return 0;
        });
        pulsa(ventana, QStringLiteral("CmdAgregarPercepcion"));
    }
    void agregaDeduccion(const QString& clave, const QString& importe) {
        prompt.onModal([&](QWidget* d) {
            llenaLinea(d, clave, QStringLiteral("TDBImporteGravadoDeduccion"), importe);
            pulsa(d, QStringLiteral("cmdAceptar"));
            return 0;
        });
        pulsa(ventana, QStringLiteral("CmdAgregarDeduccion"));
    }
    // Searches the catalogue by key and takes the first row found.
    static void llenaLinea(QWidget* d, const QString& clave, const QString& caja,
                           const QString& importe) {
        auto* buscar = control<QComboBox>(d, QStringLiteral("cmbBuscar"));
        buscar->setCurrentIndex(buscar->findText(QStringLiteral("Clave")));
        escribe(d, QStringLiteral("TxtBusqueda"), clave);
        auto* lista = control<QTableView>(d, QStringLiteral("DataGridPartidas"));
        ASSERT_GT(lista->model()->rowCount(), 0) << str(clave);
        Q_EMIT lista->doubleClicked(lista->model()->index(0, 0));
        escribe(d, caja, importe);
    }
    // Adds an other payment through its dialog; the refusal, if any, is answered and the dialog
    // closed.
    void agregaOtroPago(const QString& clave, const QString& importe) {
        prompt.onModal([&](QWidget* d) {
            llenaLinea(d, clave, QStringLiteral("TDBImporteOpago"), importe);
            pulsa(d, QStringLiteral("cmdAceptar"));
            return 0;
        });
        pulsa(ventana, QStringLiteral("CmdAgregarOtrosPagos"));
    }
    void selecciona(const QString& grid, int fila) {
        control<QTableWidget>(ventana, grid)->setCurrentCell(fila, 0);
    }

    test::ScriptedPrompt prompt;
    QPointer<FrmNomina> ventana;
    // What the window is opened with (the viewer, the mail offer, the waiting window).
    shell::Servicios servicios;
    int seriesAbiertas = 0;
};

}  // namespace pruebacaptura
