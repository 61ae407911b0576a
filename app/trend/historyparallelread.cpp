/*
 * Runs a per-label read callback over labels 0 .. count - 1. When the caller's connection is a
 * SQLite file, a pool of worker threads reads first and the calling thread reads what is left
 * afterwards. Workers take label numbers from a shared atomic counter and mark each label's
 * outcome in a state array, which the calling thread reads only after the pool is done. A shared
 * stop flag ends every loop once any read reports Stop. Labels still Unread, because their read
 * failed or a worker's connection did not open, are read again through the caller's connection.
 */
#include "historyparallelread.h"

#include "historybusy.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QVector>
#include <algorithm>
#include <atomic>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Between two calls of the waiting callback: about a frame (ms).
constexpr int waitingStepMs = 16;

// A worker's Failed read leaves its label Unread, so the calling thread reads it again;
// ReadByWorker and Stopped labels are not read there again.
enum LabelState : char { Unread, ReadByWorker, Stopped };

} // namespace

HistoryParallelRead::HistoryParallelRead(const QSqlDatabase &db)
    : m_db(db)
{
}

HistoryParallelRead::Outcome HistoryParallelRead::outcomeOf(const QSqlError &error)
{
    if (!error.isValid())
        return Read;
    return HistoryBusyWait::isBusy(error) ? Stop : Failed;
}

QSqlError HistoryParallelRead::runError(const QVector<QSqlError> &errors)
{
    const auto busy = std::find_if(errors.cbegin(), errors.cend(), [](const QSqlError &e) {
        return e.isValid() && HistoryBusyWait::isBusy(e);
    });
    if (busy != errors.cend())
        return *busy;
    const auto failed = std::find_if(errors.cbegin(), errors.cend(),
                                     [](const QSqlError &e) { return e.isValid(); });
    return failed != errors.cend() ? *failed : QSqlError();
}

bool HistoryParallelRead::run(int count, const ReadLabel &read) const
{
    if (count <= 0)
        return true;
    // Each entry is written by the one worker that took its label.
    QVector<char> states(count, Unread);
    char *const stateOf = states.data();
    std::atomic<bool> stop{false};
    const QString file = m_db.databaseName();
    // Workers reach the data by opening the same file name anew, so an empty name, an in-memory
    // database or a name starting with "file:" keeps every read on the calling thread.
    const bool onFile = m_db.driverName() == QLatin1String("QSQLITE") && !file.isEmpty()
                        && file != QLatin1String(":memory:")
                        && !file.startsWith(QLatin1String("file:"));
    // Never more workers than labels: with m_threads 0 on an 8-core machine and 3 labels, 3
    // workers start.
    const int threads = std::min(m_threads > 0 ? m_threads : QThread::idealThreadCount(), count);
    if (onFile && threads > 1) {
        QString options = QStringLiteral("QSQLITE_OPEN_READONLY");
        if (m_busyWaitMs >= 0)
            options += QStringLiteral(";QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyWaitMs);
        // Counts across every run in the process, so each worker's connection name differs from
        // every other one, even while other runs still have theirs open.
        static QAtomicInt connectionNumber;
        std::atomic<int> next{0};
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        for (int t = 0; t < threads; ++t) {
            const QString name = QStringLiteral("morvelin_history_read:%1")
                                     .arg(connectionNumber.fetchAndAddRelaxed(1));
            pool.start(QRunnable::create([&, name] {
                {
                    QSqlDatabase connection
                        = QSqlDatabase::addDatabase(QLatin1String("QSQLITE"), name);
                    connection.setDatabaseName(file);
                    connection.setConnectOptions(options);
                    if (connection.open()) {
                        // next++ hands each label to exactly one worker; a worker quits once the
                        // counter passes count or any worker has set stop.
                        for (int i = next++; i < count && !stop; i = next++) {
                            const Outcome outcome = read(connection, i);
                            stateOf[i] = outcome == Read   ? ReadByWorker
                                         : outcome == Stop ? Stopped
                                                           : Unread;
                            if (outcome == Stop)
                                stop = true;
                        }
                        connection.close();
                    }
                }
                QSqlDatabase::removeDatabase(name);
            }));
        }
        if (m_waiting) {
            // At once too, so that the window shows what runs however short the reads.
            do {
                m_waiting();
            } while (!pool.waitForDone(waitingStepMs));
        } else {
            pool.waitForDone();
        }
    }
    // The calling thread reads every label no worker read, which is all of them when no pool ran;
    // after a worker's Stop nothing more is read and the run returns false.
    bool allRead = !stop;
    for (int i = 0; i < count && !stop; ++i) {
        if (states.at(i) != Unread)
            continue;
        const Outcome outcome = read(m_db, i);
        allRead = allRead && outcome == Read;
        // A Stop here ends the loop; a Failed read only clears allRead, and the next label is
        // still read.
        stop = outcome == Stop;
    }
    return allRead;
}

void HistoryParallelRead::releaseFreedMemory()
{
#if defined(__GLIBC__)
    // Every heap, the workers' included; the pages in use stay.
    malloc_trim(0);
#endif
}
