// The main window of a signed-in session: the frame in which the working windows open, its
// toolbar and menus (the only way to them) and the start-of-session load.
#pragma once

#include <QMainWindow>
#include <QMap>

#include "shell/PermisosToolbar.h"
#include "shell/Servicios.h"

class QAction;
class QLabel;
class QMdiArea;
class QStatusBar;
class QTimer;
class QToolBar;

class MDITOLVEX : public QMainWindow {
    Q_OBJECT

public:
    explicit MDITOLVEX(QWidget* parent = nullptr);
    ~MDITOLVEX() override;

    // Runs the load, then shows the window maximised.
    void Muestra(const shell::Servicios& servicios);

    // The start-of-session sequence: the company's database, its schema, its registry row, the
    // status bar and the other subsystems' refreshes and checks, in their order. No failure
    // stops it. The refreshes and checks of other subsystems are those of `servicios`.
    void Form_Load(const shell::Servicios& servicios);

    // Puts a child window inside the frame (once) and brings it forward.
    void muestraHija(QWidget* ventana);
    // A top-level window opened from the toolbar, over the client area the first time.
    void colocaSuperior(QWidget* ventana);

    QMdiArea* areaHijas() const { return mdiArea; }
    // The toolbar button of that index (1 to 15).
    QAction* boton(int indice) const { return botones_.value(indice); }
    // The text of a status bar panel (1 to 4).
    QString textoPanel(int panel) const;

public Q_SLOTS:
    // A toolbar button: the rights are loaded again and the button's window opened.
    void posiciones(int indice);
    // A button-menu entry, by its text.
    void Toolbar1_ButtonMenuClick(const QString& entrada);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void construyeToolbar();
    void construyeStatusBar();
    void despacha(const shell::ReglaToolbar& regla);
    void ConfirmaCierre();
    void actualizaReloj();
    void pintaLogotipo();
    // Brings every child frame back inside the client area after it shrank (a window manager
    // fits the frame to its work area once the children are placed).
    void encuadraHijas();

    QMdiArea* mdiArea = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* paneles_[4] = {};
    QMap<int, QAction*> botones_;
    QTimer* reloj_ = nullptr;
};
