// Catches the addresses the program hands to the desktop, in place of a browser.
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

class CapturaUrl : public QObject {
    Q_OBJECT

public:
    QStringList abiertas;

public Q_SLOTS:
    void abre(const QUrl& url) { abiertas << url.toString(); }
};
