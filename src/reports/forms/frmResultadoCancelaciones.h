// The cancellation results window: one row per document of a run of cancellation requests
// (series, folio, the previous folio hidden, and the status message), in alternating colours.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/RowTable.h"

class QLabel;
class QPushButton;
class QTableWidget;

class frmResultadoCancelaciones : public QWidget {
    Q_OBJECT

public:
    explicit frmResultadoCancelaciones(QWidget* parent = nullptr);

    // Its one instance, a child of the main window.
    static frmResultadoCancelaciones* Muestra();

    // Set by the opener before the window is shown: the results (columns 1 to 4: series,
    // folio, previous folio, message), how many of them to show, and the window to enable again
    // when this one closes.
    platform::RowTable ListaCancelaciones;
    int NumListaCancelaciones = 0;
    QPointer<QWidget> frmOwner;

    QTableWidget* Grid() const { return MSFGCancelacion; }

public Q_SLOTS:
    void Form_Load();
    void Form_Activate() {}
    void Command1_Click();

public:
    void InicializaGridCancelaciones();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QLabel* LblResultadoCancelaciones;
    QTableWidget* MSFGCancelacion;
    QPushButton* Command1;
    bool cargado_ = false;
};
