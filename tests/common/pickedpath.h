#pragma once

// What a user may hand the program where a file belongs: nothing, a folder, a FIFO, a file it
// may not read; and the reason the program gives when it refuses each.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A FIFO where a user could pick a file. Opening it for reading waits until something opens it
// for writing, so code that opens it holds the window for as long as nobody does. A guard thread
// writes a line into it once boundMs have passed: such code is held that long at the most, not
// for ever, and released() tells that it had to be let go.
class HeldFifo
{
public:
    HeldFifo(const QString &path, int boundMs)
        : m_path(path.toLocal8Bit())
    {
        m_valid = ::mkfifo(m_path.constData(), 0644) == 0;
        if (m_valid)
            m_thread = std::thread([this, boundMs] { guard(boundMs); });
    }
    ~HeldFifo()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        if (m_valid)
            ::unlink(m_path.constData());
    }
    HeldFifo(const HeldFifo &) = delete;
    HeldFifo &operator=(const HeldFifo &) = delete;

    bool isValid() const { return m_valid; }
    // The guard found a reader waiting after the bound and wrote to let it go.
    bool released() const { return m_released; }

private:
    void guard(int boundMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto stopped = [this] { return m_stopped; };
        if (m_wake.wait_for(lock, std::chrono::milliseconds(boundMs), stopped))
            return;
        // Without a reader a non-blocking open for writing fails (ENXIO): try until one comes or
        // the test ends.
        while (!m_stopped) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                m_released = true;
                const ssize_t written = ::write(fd, "x\n", 2);
                static_cast<void>(written);
                ::close(fd);
                return;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(20), stopped);
        }
    }

    QByteArray m_path;
    bool m_valid = false;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
};

// How long a FIFO picked where a file belongs may hold the window before the guard writes into
// it, ms. A refusal comes at once, so code still held then has opened it.
constexpr int fifoHoldMs = 10000;

// Puts at path what kind names: "none" (nothing), "folder", "fifo" (kept in *fifo, written into
// after fifoHoldMs), "unreadable" (bytes in a file without read permission), "file" (bytes).
inline bool placePicked(const QString &kind, const QString &path, const QByteArray &bytes,
                        std::unique_ptr<HeldFifo> *fifo)
{
    if (kind == QLatin1String("none"))
        return !QFileInfo::exists(path);
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("fifo")) {
        *fifo = std::make_unique<HeldFifo>(path, fifoHoldMs);
        return (*fifo)->isValid();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return kind == QLatin1String("file") || QFile::setPermissions(path, QFile::WriteOwner);
}

// The reason the program names when it refuses what placePicked put there.
inline QString pickedRefusalReason(const QString &kind)
{
    if (kind == QLatin1String("none"))
        return QString::fromUtf8("\xe6\x96\x87\xe4\xbb\xb6\xe4\xb8\x8d\xe5\xad\x98\xe5\x9c\xa8");
    if (kind == QLatin1String("folder"))
        return QString::fromUtf8("这是文件夹，不是文件");
    if (kind == QLatin1String("fifo"))
        return QString::fromUtf8("不是普通文件（管道、设备或套接字）");
    return QString::fromUtf8("没有读取权限");
}
