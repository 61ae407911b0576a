#pragma once

// The wall clock of the program moved while it runs, as a user's clock is set (by NTP, by hand,
// after running ahead), with the monotonic clock untouched: the current test function runs
// again in a child process of this test program under libfaketime, which reads the clock's
// offset from a file at every call, so the child moves its own clock by writing that file.
#include "childtestrun.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QTemporaryDir>

class MovedWallClock
{
public:
    // Whether this process runs under a clock it can move.
    static bool active() { return !file().isEmpty(); }
    // Sets the wall clock to the real time plus offset, in libfaketime's form: "+0", "+10d",
    // "-30" (seconds), "-1h".
    static bool set(const QString &offset) { return active() && write(file(), offset); }
    // Writes offset to the file libfaketime reads, whole: a reader never finds half of it.
    static bool write(const QString &path, const QString &offset)
    {
        QSaveFile rc(path);
        return rc.open(QIODevice::WriteOnly) && rc.write(offset.toLatin1() + '\n') > 0
               && rc.commit();
    }
    // The preload library, from the Debian package libfaketime; empty when not installed.
    static QString library()
    {
        const QStringList folders{QStringLiteral("/usr/lib/faketime"),
                                  QStringLiteral("/usr/local/lib/faketime")};
        QStringList candidates;
        for (const QString &arch :
             QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}))
            candidates << QStringLiteral("/usr/lib/%1/faketime").arg(arch);
        for (const QString &folder : candidates + folders) {
            // The build with locks: the program's threads read the clock too.
            const QString path = folder + QStringLiteral("/libfaketimeMT.so.1");
            if (QFile::exists(path))
                return path;
        }
        return QString();
    }

private:
    static QString file() { return qEnvironmentVariable("MORVELIN_WALL_CLOCK_FILE"); }
};

// Outside such a child: runs the current test function in one, its clock at the real time to
// begin with, and waits for it up to timeoutMs. In the child: ran is false.
inline ChildTestRun runWithMovedWallClock(int timeoutMs = 60000)
{
    if (MovedWallClock::active())
        return ChildTestRun();
    ChildTestRun run;
    run.ran = true;
    const QString library = MovedWallClock::library();
    if (library.isEmpty()) {
        run.output = QStringLiteral("libfaketime is not installed (scripts/setup.sh installs it)");
        return run;
    }
    QTemporaryDir dir;
    const QString rc = dir.filePath(QStringLiteral("faketime.rc"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVELIN_WALL_CLOCK_FILE"), rc);
    if (!dir.isValid() || !MovedWallClock::write(rc, QStringLiteral("+0"))) {
        run.output = QStringLiteral("cannot write ") + rc;
        return run;
    }
    const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"),
               preload.isEmpty() ? library : library + QLatin1Char(':') + preload);
    // A sanitizer build's runtime checks that it is loaded first; the preload comes before it.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':'))
                   + QStringLiteral("verify_asan_link_order=0"));
    env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), rc);
    env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    // Every wait of the program is on the monotonic clock: it runs on as it is.
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    env.insert(QStringLiteral("DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    return runCurrentTestInChild(QString(), {}, env,
                                 QStringLiteral("the run with a moved wall clock"), timeoutMs);
}

// Runs the rest of the current test function in a child whose wall clock it can move
// (MovedWallClock::set), and ends it with the child's outcome.
#define RUN_WITH_MOVED_WALL_CLOCK()                                                                \
    do {                                                                                           \
        const ChildTestRun moved = runWithMovedWallClock();                                        \
        if (moved.ran) {                                                                           \
            QVERIFY2(moved.passed, qPrintable(moved.output));                                      \
            return;                                                                                \
        }                                                                                          \
    } while (false)
