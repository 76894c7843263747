// The user editor: adds, changes or deletes one system user with login, password, name,
// active flag and rights.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

class FrmUsuarios : public QWidget {
    Q_OBJECT

public:
    explicit FrmUsuarios(QWidget* parent = nullptr);

    // The one editor of the run, created on first use.
    static FrmUsuarios* Instancia();
    // Loads the editor afresh for `accion` and `usuario` and shows it; a user that is no longer
    // there is said so and nothing is shown.
    static FrmUsuarios* Abre(int accion, const QString& usuario);

    // Set before Form_Load: 1 add, 2 modify, 3 delete, and the login to load for 2 and 3.
    int Accion = 0;
    QString USUARIO;

    // Loads the row of USUARIO into the controls; false, after saying so, when it is not there.
    bool MostrarDatos();
    // Empties the login, password and name boxes.
    void limpiarcampo();

    // The check box of a right column ("p_todo", "activado", ...); nullptr for none.
    QCheckBox* CasillaDe(const QString& columna) const;

Q_SIGNALS:
    // The editor closed, saved or not: the user list shows the change.
    void cerrado();

public Q_SLOTS:
    // Runs for every request, so the editor always shows the mode and user it was opened for.
    // False when the user to load is not there.
    bool Form_Load();
    void cmdAceptar_Click();
    void cmdSalir_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void construye();
    void limpiaCasillas();
    bool tienePermiso(const QString& derecho);
    void aviso(const QString& texto, QWidget* foco = nullptr);

    QLineEdit* TxtLogin;
    QLineEdit* TxtContra;
    QLineEdit* TxtNombre;
    QMap<QString, QCheckBox*> casillas_;  // by column, lower-case
    QPushButton* cmdAceptar;
    QPushButton* cmdSalir;
};
