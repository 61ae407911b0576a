#pragma once

#include <QSharedMemory>
#include <QString>

class Prompt;

// Guards against a second copy of the program in single-instance mode: the holder of a small
// shared segment under the instance key is the running copy.
class InstanceGuard
{
public:
    static const char *const defaultKey;
    // The program's key. A System V segment on Linux is seen by every user of the machine, so
    // there the key names the user (uid): each user runs a copy of their own.
    static QString programKey();
    static QString keyForUser(uint userId);

    // keyFolder: where the segment's key file lives on Unix (the temporary folder, shared by
    // every user of the machine).
    explicit InstanceGuard(const QString &key = programKey(), const QString &keyFolder = QString());

    // Holds the segment; false when it cannot be held: either a running copy of this user
    // holds it (otherCopyRuns) or the lock cannot be made (errorString says why). On Linux a
    // segment outlives a crashed holder, so a stale one (no process attached) is removed first.
    bool acquire();
    bool isHeld() const { return m_held; }
    // The last acquire found a live copy of this user's holding the key.
    bool otherCopyRuns() const { return m_otherCopy; }
    QString key() const { return m_key; }
    // The file whose identity names the segment on Unix.
    QString keyFile() const { return m_memory.nativeKey(); }
    QString errorString() const { return m_error; }

private:
    QString m_key;
    QString m_keyFolder;
    QSharedMemory m_memory;
    bool m_held = false;
    bool m_otherCopy = false;
    QString m_error;
};

// Start-up in single-instance mode: false when a running copy of this user refuses the start
// (said in a box). A lock that cannot be made is said with its reason, and the program starts
// without it: a temporary folder that cannot be written, or another user at the key, must not
// keep the user from working.
bool guardStart(InstanceGuard *guard, Prompt *prompt);
