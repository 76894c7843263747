// The frame the catalogue import windows share: the workbook box with "Buscar", the catalogue
// box with "Importar", "Importar Todos", the notice and "Salir"; optionally "Descargar
// Plantilla" and a progress bar. Each window gives its list and its importer.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class VentanaImportaCatalogos : public QWidget {
    Q_OBJECT

public:
    struct Forma {
        QString titulo;
        QString nombreCombo;  // the catalogue box's objectName
        QStringList lista;
        bool plantilla = false;    // "Descargar Plantilla"
        bool todosVisible = true;  // "Importar Todos" offered
        bool barra = false;        // progress bar during "Importar Todos"
        // Imports one catalogue from the workbook; false when it was not imported.
        std::function<bool(const QString& ruta, const QString& nombre)> importa;
    };

    VentanaImportaCatalogos(Forma forma, QWidget* parent);

    QPushButton* cmdDescargarPlantilla = nullptr;
    QFrame* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtArchivoExcel = nullptr;
    QPushButton* cmdCargar = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cmbCatalogos = nullptr;
    QPushButton* cmdImportar = nullptr;
    QCheckBox* chkTodos = nullptr;
    QLabel* Label3 = nullptr;
    QProgressBar* PBStatus = nullptr;
    QPushButton* cmdSalir = nullptr;

public Q_SLOTS:
    void Form_Load() {}
    void Form_Activate() {}
    void cmdDescargarPlantilla_Click();
    void cmdCargar_Click();
    void cmdImportar_Click();
    void cmdSalir_Click();

protected:
    bool event(QEvent* e) override;

private:
    void importaTodos(const QString& ruta);
    void habilita(bool si);

    Forma forma_;
};
