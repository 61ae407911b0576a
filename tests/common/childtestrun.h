#pragma once

// The current test function run again in a child process of this test program, under
// conditions this process cannot have (without root's file-mode overrides, with a wall clock
// that can be moved); the parent ends the function with the child's outcome.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>
#include <cstdio>

// What a run of the current test function in a child gave.
struct ChildTestRun
{
    bool ran = false;    // false: this process runs the test itself
    bool passed = false; // the child ran the function and it passed
    QString output;      // the child's test log, or why it could not run
};

// Runs the current test function (and data row) in a child: through launcher with
// launcherArguments before this program, or this program itself when launcher is empty, with
// env; waits for it up to timeoutMs. what names the run in messages ("the run without
// file-mode overrides").
inline ChildTestRun runCurrentTestInChild(const QString &launcher,
                                          const QStringList &launcherArguments,
                                          const QProcessEnvironment &env, const QString &what,
                                          int timeoutMs)
{
    ChildTestRun run;
    run.ran = true;
    const QString name = QString::fromLatin1(QTest::currentTestFunction());
    const QString tag
        = QTest::currentDataTag() ? QString::fromLocal8Bit(QTest::currentDataTag()) : QString();
    const QString function = tag.isEmpty() ? name : name + QLatin1Char(':') + tag;
    const QString self = QCoreApplication::applicationFilePath();
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setProcessEnvironment(env);
    if (launcher.isEmpty())
        child.start(self, {function});
    else
        child.start(launcher, launcherArguments + QStringList{self, function});
    if (!child.waitForStarted(timeoutMs)) {
        run.output
            = (launcher.isEmpty() ? self : launcher) + QStringLiteral(": ") + child.errorString();
        return run;
    }
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished(5000);
        run.output = QStringLiteral("%1 did not end in %2 ms\n").arg(what).arg(timeoutMs);
    }
    run.output += QString::fromLocal8Bit(child.readAll());
    // The function itself passed, not merely nothing failed (a skip passes nothing).
    const QString passLine = QStringLiteral("::%1(%2)").arg(name, tag);
    bool functionPassed = false;
    for (const QString &line : run.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("PASS   : ")) && line.contains(passLine))
            functionPassed = true;
    }
    run.passed
        = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && functionPassed;
    if (!run.passed) {
        // QtTest cuts long messages short: the child's log goes to stderr whole, less its
        // debug lines.
        QStringList lines;
        for (const QString &line : run.output.split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1String("QDEBUG : ")))
                lines << line;
        }
        std::fprintf(stderr, "---- %s ----\n%s\n----\n", qPrintable(what),
                     qPrintable(lines.join(QLatin1Char('\n'))));
        run.output = what + QStringLiteral(" failed (its log is above)");
    }
    return run;
}
