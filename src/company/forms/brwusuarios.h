// The user list window: login and name of the company's users, narrowed by a part of the name
// or of the login, with the user editor opened to add, change or delete one.
#pragma once

#include <QWidget>

#include "company/UsuariosLista.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

class brwusuarios : public QWidget {
    Q_OBJECT

public:
    explicit brwusuarios(QWidget* parent = nullptr);

    // Shows the one list of the run, created and loaded on first use, brought forward
    // otherwise.
    static brwusuarios* Muestra();

    // The login of the grid's current row; empty when the grid holds none.
    QString LoginSeleccionado() const;

public Q_SLOTS:
    void Form_Load();
    // Each time the list becomes active again: requeried, and the search field back on "Nombre".
    void Form_Activate();
    // An entry of the search field was chosen.
    void Combo1_Click();
    void Text1_Change();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

protected:
    bool event(QEvent* e) override;

private:
    void consulta(company::FiltroUsuarios filtro);
    bool tienePermiso(const QString& derecho);
    void abreEditor(int accion, const QString& usuario);

    QLineEdit* Text1;
    QComboBox* Combo1;
    QTableView* DGRIDCLIENTE;
    QSqlQueryModel* modelo_;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
};
