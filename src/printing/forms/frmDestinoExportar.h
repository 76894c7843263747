// The export dialog: writes the pages of the report shown in a viewer to an RTF, PDF or Excel
// file. One shared modeless instance; it holds its report weakly.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/Report.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QStackedWidget;

class frmDestinoExportar : public QDialog {
    Q_OBJECT
public:
    // The shared instance, created and loaded on first use, now on `reporte`, shown and raised.
    static frmDestinoExportar* Muestra(const std::shared_ptr<platform::report::Report>& reporte);
    // The shared instance when it is open.
    static frmDestinoExportar* Instancia();

    explicit frmDestinoExportar(QWidget* parent = nullptr);
    ~frmDestinoExportar() override;

    std::weak_ptr<platform::report::Report> Reporte;

    static QString ChangeFileExtension(const QString& fileName, const QString& extension,
                                       bool addIfMissing);

public Q_SLOTS:
    void Form_Load();
    void cboExportFormat_Click();
    void btnBrowse_Click(int index);
    void btnOK_Click();
    void btnCancel_Click();

private:
    QWidget* panel(int index);
    QComboBox* cboExportFormat_ = nullptr;
    QStackedWidget* opciones_ = nullptr;
    QLineEdit* txtFilename_[6] = {};
    QComboBox* cboAcrobatVersion_ = nullptr;
    QComboBox* cboPDFJPGQuality_ = nullptr;
    QListWidget* lstPDFFonts_ = nullptr;
    QComboBox* cboXLSVersion_ = nullptr;
    QLineEdit* txtXLSBorderSpace_ = nullptr;
    QLineEdit* txtXLSMinColWidth_ = nullptr;
    QLineEdit* txtXLSMinRowHeight_ = nullptr;
    QCheckBox* chkXLSMultisheet_ = nullptr;
    QComboBox* cboHTMLVersion_ = nullptr;
    QComboBox* cboTOCFormat_ = nullptr;
};
