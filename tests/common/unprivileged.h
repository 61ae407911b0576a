#pragma once

// Folders the program cannot write, as a user meets them (a read-only share, another user's
// folder). Root ignores a folder's write bits, so under root the test function runs again in a
// child process of this test program without the capabilities that override file modes
// (setpriv); as any other user the folder's mode alone does it. The child stays root otherwise,
// so a build tree in root's own folder still serves it.
#include "childtestrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

// What a run of the current test function without file-mode overrides gave.
using UnprivilegedRun = ChildTestRun;

// Whether this process may write into a folder whose mode forbids it (root's override).
inline bool ignoresFolderModes()
{
    QTemporaryDir dir;
    if (!dir.isValid() || !QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner))
        return false;
    QFile probe(QDir(dir.path()).filePath(QStringLiteral("probe")));
    const bool wrote = probe.open(QIODevice::WriteOnly);
    probe.close();
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return wrote;
}

// Under root: runs the current test function (and data row) in a child process without the
// capabilities that override file modes, and waits for it up to timeoutMs.
inline UnprivilegedRun runAsUnprivilegedWhenRoot(int timeoutMs = 60000)
{
    if (!ignoresFolderModes())
        return UnprivilegedRun();
    return runCurrentTestInChild(
        QStringLiteral("setpriv"),
        {QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), QStringLiteral("--")},
        QProcessEnvironment::systemEnvironment(),
        QStringLiteral("the run without file-mode overrides"), timeoutMs);
}

// Makes dir a folder the running user cannot write; false, with why, when it still can be.
inline bool makeUnwritable(const QString &dir, QString *why)
{
    if (!QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)) {
        *why = QStringLiteral("cannot change the mode of ") + dir;
        return false;
    }
    QFile probe(QDir(dir).filePath(QStringLiteral(".probe")));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        *why = dir
               + QStringLiteral(" is still writable: the test runs with rights that ignore "
                                "the folder's mode");
        return false;
    }
    return true;
}

// Runs the rest of the current test function without file-mode overrides when this process has
// them (root), and then ends it with the child's outcome; otherwise it goes on in this process.
#define RUN_UNPRIVILEGED_WHEN_ROOT()                                                               \
    do {                                                                                           \
        const UnprivilegedRun unprivileged = runAsUnprivilegedWhenRoot();                          \
        if (unprivileged.ran) {                                                                    \
            QVERIFY2(unprivileged.passed, qPrintable(unprivileged.output));                        \
            return;                                                                                \
        }                                                                                          \
    } while (false)
