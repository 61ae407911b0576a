#pragma once

// A file a simulator keeps for the tests (an image it received, its memory), written by a thread
// of its own rather than in the dialogue: a busy disk must not make the device late with its
// answer. A reader finds the whole file as it was written last, an earlier one, or none, never
// one half written; of writes that come faster than the disk takes them, the last one lands.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

class SimDumpFile
{
public:
    // An empty path keeps no file.
    explicit SimDumpFile(const QString &path)
        : m_path(path)
    {
        if (!m_path.isEmpty())
            m_writer = std::thread([this] { writeLoop(); });
    }
    // What was given last lands before the simulator goes.
    ~SimDumpFile()
    {
        if (!m_writer.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_one();
        m_writer.join();
    }
    SimDumpFile(const SimDumpFile &) = delete;
    SimDumpFile &operator=(const SimDumpFile &) = delete;

    // Returns at once; the bytes land in the background.
    void write(const QByteArray &bytes)
    {
        if (m_path.isEmpty())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_pending = bytes;
            m_due = true;
        }
        m_wake.notify_one();
    }

private:
    void writeLoop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_due || m_closing; });
            if (!m_due)
                return;
            const QByteArray bytes = m_pending;
            m_due = false;
            lock.unlock();
            store(bytes);
            lock.lock();
        }
    }

    // Beside the file first, then in its place in one step.
    void store(const QByteArray &bytes) const
    {
        const QString part = m_path + QStringLiteral(".part");
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size())
            return;
        file.close();
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(m_path).constData());
    }

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QByteArray m_pending;
    bool m_due = false;
    bool m_closing = false;
    std::thread m_writer; // last: it starts once the rest is made
};
