// The line dialogs of a staged payroll receipt: a perception, a deduction or an other payment,
// with the sub-record its type asks for.
#pragma once

#include <QDialog>
#include <QHash>

#include "import/NominaMasiva.h"

class QComboBox;
class QGroupBox;
class QGridLayout;

namespace catalogs::forms {
class NumberBox;
}

class FrmMasivoLinea : public QDialog {
    Q_OBJECT

public:
    // The staged receipt, handed over by the opener before Form_Load.
    QString serie;
    int folio = 0;

    // The next line number of `Tabla` for the folio, and the removal of one line of this
    // dialog's table.
    int traepartida(const QString& Tabla, int Folios);
    void elimina(int partida, int FOLIO);

public Q_SLOTS:
    void Form_Load();
    void Form_Activate() {}
    void cmdAceptar_Click();
    void cmdCancelar_Click() { reject(); }
    // The type combo's Change (typing) and Click (choosing from the list).
    void tipo_Change();
    void tipo_Click();

protected:
    FrmMasivoLinea(import::masivo::Linea linea, const QString& nombre, const QString& titulo,
                   const char* comboTipo, const char* etiquetaTipo, QWidget* parent);
    // Adds one amount box on the main part; `enMarco` puts it in a sub-record frame instead.
    catalogs::forms::NumberBox* importe(const char* nombre, const char* etiqueta,
                                        QGroupBox* enMarco = nullptr, int decimales = 2);
    QComboBox* lista(const char* nombre, const char* etiqueta, QGroupBox* marco,
                     const QStringList& items);
    QGroupBox* marco(const char* nombre, const char* titulo);
    // The number of a box; an empty one is 0.
    platform::Decimal valor(const char* nombre) const;
    QString texto(const char* nombre) const;
    // The values of the dialog as the line's writer takes them.
    virtual import::masivo::DatosLinea datos() const = 0;

    import::masivo::Linea linea_;
    QComboBox* tipo_;

private:
    void habilita(bool eleccion);
    QString sqlTipos() const;

    QGridLayout* principal_;
    QWidget* marcos_;
    QGridLayout* rejillaMarcos_;
    QHash<QString, QGroupBox*> porNombre_;
    int filaMarco_ = 0;
};

class FrmMasivoPercepcion : public FrmMasivoLinea {
    Q_OBJECT
public:
    explicit FrmMasivoPercepcion(QWidget* parent = nullptr);
    static FrmMasivoPercepcion* Muestra(const QString& serie = {}, int folio = 0);

protected:
    import::masivo::DatosLinea datos() const override;
};

class FrmMasivoDeduccion : public FrmMasivoLinea {
    Q_OBJECT
public:
    explicit FrmMasivoDeduccion(QWidget* parent = nullptr);
    static FrmMasivoDeduccion* Muestra(const QString& serie = {}, int folio = 0);

protected:
    import::masivo::DatosLinea datos() const override;
};

class FrmMasivoOtrosPagos : public FrmMasivoLinea {
    Q_OBJECT
public:
    explicit FrmMasivoOtrosPagos(QWidget* parent = nullptr);
    static FrmMasivoOtrosPagos* Muestra(const QString& serie = {}, int folio = 0);

protected:
    import::masivo::DatosLinea datos() const override;
};
