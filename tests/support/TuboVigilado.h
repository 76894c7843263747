// A pipe (mkfifo) planted at a name of a folder others may write, where a file is expected. A
// reader that opens it to read waits for a writer; after ten seconds a watchdog opens the other
// end, again and again, so that such a reader goes on (and the test fails on the time and on
// soltado()) rather than hangs. What is planted is removed with the object.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace test {

class TuboVigilado {
public:
    explicit TuboVigilado(const QString& ruta, int segundos = 10) : ruta_(ruta) {
        planta_ = ::mkfifo(QFile::encodeName(ruta).constData(), 0666) == 0;
        if (!planta_) return;
        vigia_ = std::thread([this, segundos] {
            std::unique_lock<std::mutex> l(m_);
            if (cv_.wait_for(l, std::chrono::seconds(segundos), [this] { return fin_; })) return;
            while (!fin_) {
                // Succeeds only while a reader waits on the other end: it goes on at once.
                const int fd =
                    ::open(QFile::encodeName(ruta_).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    soltado_ = true;
                    ::close(fd);
                }
                cv_.wait_for(l, std::chrono::milliseconds(50), [this] { return fin_; });
            }
        });
    }
    ~TuboVigilado() {
        {
            const std::lock_guard<std::mutex> l(m_);
            fin_ = true;
        }
        cv_.notify_all();
        if (vigia_.joinable()) vigia_.join();
        quita();
    }
    TuboVigilado(const TuboVigilado&) = delete;
    TuboVigilado& operator=(const TuboVigilado&) = delete;

    // Whether the pipe was made at the name.
    bool plantado() const { return planta_; }
    // Whether a reader had to be let go by the watchdog: something waited on the pipe.
    bool soltado() const { return soltado_; }
    // Removes the pipe now (the file may be put back in its place); only a pipe is removed.
    void quita() {
        struct stat st {};
        const QByteArray n = QFile::encodeName(ruta_);
        if (planta_ && ::lstat(n.constData(), &st) == 0 && S_ISFIFO(st.st_mode))
            ::unlink(n.constData());
    }

private:
    QString ruta_;
    bool planta_ = false;
    std::atomic<bool> soltado_{false};
    std::mutex m_;
    std::condition_variable cv_;
    bool fin_ = false;
    std::thread vigia_;
};

}  // namespace test
