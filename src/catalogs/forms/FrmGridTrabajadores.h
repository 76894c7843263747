// The window of the employee catalogue: the list of every employee, the editor opened to add
// or change one, and the copy of the workers of the stored payroll receipts.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;

namespace shell::forms {
class FormatoRejilla;
}
namespace catalogs {
class ModeloTrabajadores;
}

class FrmGridTrabajadores : public QWidget {
    Q_OBJECT

public:
    explicit FrmGridTrabajadores(QWidget* parent = nullptr);

    // The main window's "Trabajadores": shows the one window of the run, as a child window of
    // the main window, creating and loading it on first use and only bringing it forward
    // otherwise.
    static FrmGridTrabajadores* Muestra();

    const catalogs::ModeloTrabajadores& Modelo() const { return *modelo_; }

public Q_SLOTS:
    void Form_Load();
    // Reads the list anew.
    void VisualizarGridTrabajadores();
    void CmdImportarTrabajadores_Click();
    void Command1_Click();
    void Command2_Click();
    void Command4_Click();

private:
    // The refusal when the signed-in user lacks the right (and p_todo); false then.
    bool tienePermiso(const QString& derecho);
    void error(const QString& texto);

    catalogs::ModeloTrabajadores* modelo_;
    shell::forms::FormatoRejilla* vista_;
    QTableView* DataGridTrabajadores;
    QLabel* LblCargaDeTrabajadores;
    QPushButton* CmdImportarTrabajadores;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command4;
};
