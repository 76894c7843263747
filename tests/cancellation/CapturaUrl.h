// Catches the addresses the system opens with the desktop's default application.
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

class CapturaUrlCancelacion : public QObject {
    Q_OBJECT

public:
    QStringList abiertas;

public Q_SLOTS:
    void abre(const QUrl& url) { abiertas << url.toLocalFile(); }
};
