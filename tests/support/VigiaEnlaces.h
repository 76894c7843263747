// Another user of a folder's group at work while a test's writer writes there: every new entry
// that appears in the folders it watches (made or moved there) is at once removed and a symbolic
// link to a file of the writer's own put in its place, as someone watching the folder with
// inotify could do in a folder the group may write. A new folder is not replaced but watched too.
// The replacing runs in a thread of its own from construction until detiene() or destruction.
//
//   test::VigiaEnlaces vigia({carpeta}, propio.destino(), {"informe.xlsx"});
//   ASSERT_TRUE(vigia.error().isEmpty()) << vigia.error();
//   ... the writer writes in `carpeta` ...
//   vigia.detiene();
//   EXPECT_GE(vigia.reemplazados(), 1);
#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <thread>

namespace test {

class VigiaEnlaces {
public:
    // Watches `carpetas`; each new entry is replaced by a link to `destino`, except an entry whose
    // file name is in `salvo` (a name whose replacing would be the watcher's own doing, not the
    // writer's: the final name a test then looks at). The links it makes itself are left alone.
    VigiaEnlaces(const QStringList& carpetas, const QString& destino,
                 const QStringList& salvo = {});
    ~VigiaEnlaces();
    VigiaEnlaces(const VigiaEnlaces&) = delete;
    VigiaEnlaces& operator=(const VigiaEnlaces&) = delete;

    // Watches one more folder; false (and error() says why) when it cannot.
    bool vigila(const QString& carpeta);
    // Why a folder could not be watched; empty while every one given is.
    QString error() const;
    // How many entries were replaced by a link so far.
    int reemplazados() const { return reemplazados_.load(); }
    // The names replaced so far (folder and name), in order.
    QStringList nombres() const;
    // Stops replacing and waits for the thread; nothing is replaced after it returns.
    void detiene();

private:
    void corre();
    void atiende(int wd, const QByteArray& nombre, bool esCarpeta);

    QByteArray destino_;
    QSet<QByteArray> salvo_;
    int inotify_ = -1;
    int alto_ = -1;  // an eventfd that wakes the thread to stop
    mutable std::mutex m_;
    QMap<int, QString> carpetas_;  // watch descriptor -> folder
    QString error_;
    QStringList nombres_;
    std::atomic<int> reemplazados_{0};
    std::thread hilo_;
};

}  // namespace test
