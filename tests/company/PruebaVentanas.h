// The registry window and the series dialog opened as the toolbar opens them, closed after each
// test, with the dialog's boxes filled as an operator fills them.
#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>

#include "PruebaSeries.h"
#include "company/forms/frmFiel.h"
#include "company/forms/frmfoliacion.h"
#include "support/ScriptedPrompt.h"

namespace pruebaseries {

class Ventanas : public EmpresaSeries {
protected:
    void TearDown() override {
        frmFiel::Instancia()->hide();
        if (registro) registro->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EmpresaSeries::TearDown();
    }
    frmfoliacion* abreRegistro() {
        registro = frmfoliacion::Muestra();
        return registro;
    }
    frmFiel* dialogo() { return frmFiel::Instancia(); }

    // The series listed in the registry's grid, in its order.
    QStringList listadas() {
        auto* grid = control<QTableView>(registro, QStringLiteral("FIELES"));
        QStringList r;
        if (!grid) return r;
        const auto* m = grid->model();
        int columna = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Serie")) columna = c;
        for (int f = 0; f < m->rowCount() && columna >= 0; ++f)
            r << m->index(f, columna).data().toString();
        return r;
    }
    // Lists the payroll series through the document-type search.
    void buscaNominas() {
        auto* criterio = control<QComboBox>(registro, QStringLiteral("cmbBusqueda"));
        criterio->setCurrentIndex(1);
        registro->cmbBusqueda_Click();
        pulsa(registro, QStringLiteral("cmdBuscar"));
    }
    // Picks the files and the folder through the dialog's buttons.
    void eligeArchivos(test::ScriptedPrompt& prompt, const QString& cer, const QString& key,
                       const QString& carpeta) {
        if (!cer.isEmpty()) {
            prompt.answerFile(cer);
            pulsa(dialogo(), QStringLiteral("Command2"));
        }
        if (!key.isEmpty()) {
            prompt.answerFile(key);
            pulsa(dialogo(), QStringLiteral("Command1"));
        }
        if (!carpeta.isEmpty()) {
            prompt.answerFile(carpeta);
            pulsa(dialogo(), QStringLiteral("cmdBrowser"));
        }
    }
    void escribe(const QString& caja, const QString& valor) {
        teclea(control<QLineEdit>(dialogo(), caja), valor);
    }
    // Opens the dialog for a new series straight, as the registry's "Agregar" does.
    void abreAlta() {
        dialogo()->ACTION = 1;
        dialogo()->serie.clear();
        dialogo()->Form_Load();
        dialogo()->show();
    }
    void abreModificacion(const QString& serie, int accion = 2) {
        dialogo()->ACTION = accion;
        dialogo()->serie = serie;
        dialogo()->Form_Load();
        dialogo()->show();
    }

    QPointer<frmfoliacion> registro;
};

}  // namespace pruebaseries
