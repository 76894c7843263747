// The small topmost window shown while a PAC is being asked: one line of text.
#pragma once

#include <QWidget>

namespace stamping {

class FrmTimbrarStatus : public QWidget {
    Q_OBJECT
public:
    // The application's one status window, created on first use.
    static FrmTimbrarStatus* instancia();
    // The line drawn; empty draws nothing.
    void setLinea(const QString& linea);
    QString linea() const { return linea_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FrmTimbrarStatus(QWidget* parent = nullptr);
    QString linea_;
};

}  // namespace stamping
