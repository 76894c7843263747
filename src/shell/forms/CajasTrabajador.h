// The pair of editable boxes with which the operator names a worker by RFC or by name: typing
// completes from the box's list, choosing, Enter or leaving a box looks the worker up and
// fills the other box. Shared by the document browser and the report windows.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;
class QKeyEvent;
class QWidget;

namespace shell::forms {

class CajasTrabajador : public QObject {
    Q_OBJECT

public:
    struct Par {
        QString rfc;
        QString nombre;
    };
    // Looks a trimmed text up; nullopt when nothing matches (with `error` set when the look-up
    // itself failed).
    using Busqueda = std::function<std::optional<Par>(const QString& texto, QString* error)>;

    struct Opciones {
        Busqueda porRFC;
        Busqueda porNombre;
        // The name box completes and blanks both boxes like the RFC box does.
        bool completaNombre = true;
        // Checked before keys reach a box and before any look-up; false swallows the key.
        // `avisa` is false when the focus merely leaves a box: no message then.
        std::function<bool(bool avisa)> habilitada;
        // A failed look-up.
        std::function<void(const QString&)> error;
    };

    // Creates `txtRFC` and `txtNombreCliente` as children of `padre`, with their tooltips.
    CajasTrabajador(QWidget* padre, Opciones opciones);

    QComboBox* txtRFC() const { return rfc_; }
    QComboBox* txtNombreCliente() const { return nombre_; }

    // Replaces both lists; the boxes keep their texts.
    void PonListas(const QStringList& rfcs, const QStringList& nombres);
    // Empties both boxes, lists and texts.
    void Vacia();
    // Chooses the first item of each list and looks it up, as a click on it would.
    void EligePrimeros();

    void LlenarCampos_txtRFC();
    void LlenarCampos_txtNombreCliente();
    void AutoCompletar(QComboBox* caja);
    void BorrarAutoCompletar(QComboBox* caja);

    // Set by Backspace or Delete in either box; the next completion attempt clears it.
    bool bBorrando = false;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    bool habilitada(bool avisa) const;
    void busca(QComboBox* caja);
    void cambio(QComboBox* caja);
    void muestraLista(QComboBox* caja);
    void teclaEnCaja(QComboBox* caja, QKeyEvent* tecla);

    Opciones op_;
    QComboBox* rfc_;
    QComboBox* nombre_;
    bool completando_ = false;
};

}  // namespace shell::forms
