#pragma once

// Another program holding the history file, as a database viewer or a backup does: python3's
// sqlite3 in a child process, which takes a write lock (BEGIN IMMEDIATE) or an exclusive one
// (BEGIN EXCLUSIVE) when told, and lets go when told, after a time of its own, or when it ends.
// Free of QtTest.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

class HistoryLockHolder
{
public:
    // How long the child may take to start or to answer (ms).
    static constexpr int answerWaitMs = 10000;

    ~HistoryLockHolder()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool start(const QString &file)
    {
        static const char script[] = "import sqlite3, sys, threading\n"
                                     "db = sqlite3.connect(sys.argv[1], isolation_level=None, "
                                     "timeout=30, check_same_thread=False)\n"
                                     "def release():\n"
                                     "    db.execute('ROLLBACK')\n"
                                     "    print('released', flush=True)\n"
                                     "for line in iter(sys.stdin.readline, ''):\n"
                                     "    word = line.split()\n"
                                     "    if word[0] == 'lock':\n"
                                     "        db.execute('BEGIN ' + word[1])\n"
                                     "        if len(word) > 2:\n"
                                     "            threading.Timer(int(word[2]) / 1000, "
                                     "release).start()\n"
                                     "        print('held', flush=True)\n"
                                     "    elif word[0] == 'release':\n"
                                     "        release()\n";
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), QString::fromLatin1(script), file});
        return m_process.waitForStarted(answerWaitMs);
    }
    // mode: IMMEDIATE or EXCLUSIVE.
    bool lock(const QString &mode) { return tell("lock " + mode.toLatin1(), "held"); }
    // The same, let go by the child itself releaseMs after it took the lock, while the caller's
    // thread may be busy; released() then waits for it.
    bool lockFor(const QString &mode, int releaseMs)
    {
        return tell("lock " + mode.toLatin1() + ' ' + QByteArray::number(releaseMs), "held");
    }
    bool release() { return tell("release", "released"); }
    bool released() { return tell(QByteArray(), "released"); }

private:
    bool tell(const QByteArray &command, const QByteArray &answer)
    {
        if (!command.isEmpty())
            m_process.write(command + '\n');
        const QDeadlineTimer deadline(answerWaitMs);
        for (;;) {
            m_said += m_process.readAllStandardOutput();
            const int at = m_said.indexOf(answer);
            if (at >= 0) {
                m_said.remove(0, at + answer.size());
                return true;
            }
            if (deadline.hasExpired()
                || !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
        }
    }

    QProcess m_process;
    // What the child said and no answer took yet.
    QByteArray m_said;
};
