#include "instanceguard.h"

#include "prompt.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#endif

const char *const InstanceGuard::defaultKey = "MyApplicationMemoryKey";

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("InstanceGuard", text);
}

#ifdef Q_OS_UNIX
enum class Owner { None, ThisUser, OtherUser };

// Who owns the segment at the key QSharedMemory derives from keyFile (ftok with 'Q'). A segment
// this user may not even look at is another user's; *ownerId is then left as it was.
Owner segmentOwner(const QString &keyFile, uint *ownerId)
{
    const key_t key = ::ftok(QFile::encodeName(keyFile).constData(), 'Q');
    if (key == -1)
        return Owner::None;
    const int id = ::shmget(key, 0, 0);
    if (id == -1)
        return errno == EACCES ? Owner::OtherUser : Owner::None;
    shmid_ds status{};
    if (::shmctl(id, IPC_STAT, &status) == -1)
        return Owner::OtherUser;
    *ownerId = status.shm_perm.uid;
    const uid_t self = ::geteuid();
    return status.shm_perm.uid == self && status.shm_perm.cuid == self ? Owner::ThisUser
                                                                       : Owner::OtherUser;
}
#endif

} // namespace

QString InstanceGuard::keyForUser(uint userId)
{
    return QStringLiteral("%1-%2").arg(QLatin1String(defaultKey)).arg(userId);
}

QString InstanceGuard::programKey()
{
#ifdef Q_OS_UNIX
    return keyForUser(uint(getuid()));
#else
    // A Windows named segment lives in the session's own namespace already.
    return QLatin1String(defaultKey);
#endif
}

InstanceGuard::InstanceGuard(const QString &key, const QString &keyFolder)
    : m_key(key)
    , m_keyFolder(keyFolder.isEmpty() ? QDir::tempPath() : keyFolder)
{
#ifdef Q_OS_UNIX
    // The key file in the folder chosen; its name comes from the key, as Qt's own do.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    m_memory.setNativeKey(
        QDir(m_keyFolder)
            .filePath(QStringLiteral("qipc_sharedmemory_") + QString::fromLatin1(hash.toHex())));
#else
    m_memory.setKey(key);
#endif
}

bool InstanceGuard::acquire()
{
    if (m_held)
        return true;
    m_otherCopy = false;
    m_error.clear();
#ifdef Q_OS_UNIX
    constexpr uint unknownId = ~0u;
    uint ownerId = unknownId;
    // Only a copy of this user's refuses a start; a segment of another user at the key is not
    // touched (root could remove it) and cannot be this user's lock.
    const auto otherUsers = [&] {
        // The key file decides where the segment is: one that another user made (and may
        // replace) is no lock of this user's either.
        const QFileInfo keyFile(m_memory.nativeKey());
        if (keyFile.exists() && keyFile.ownerId() != uint(::geteuid()))
            ownerId = keyFile.ownerId();
        else if (segmentOwner(m_memory.nativeKey(), &ownerId) != Owner::OtherUser)
            return false;
        m_error = ownerId != unknownId ? tr("另一用户（uid %1）占用了锁的键").arg(ownerId)
                                       : tr("另一用户占用了锁的键");
        return true;
    };
    if (otherUsers())
        return false;
#endif
    // Detaching the last attachment removes the segment; a live holder keeps its own
    // attachment, so only a segment left behind by a crashed holder goes.
    if (m_memory.attach())
        m_memory.detach();
    m_held = m_memory.create(1, QSharedMemory::ReadWrite);
    if (m_held)
        return true;
    switch (m_memory.error()) {
    case QSharedMemory::AlreadyExists:
#ifdef Q_OS_UNIX
        if (otherUsers()) // made in the meantime
            return false;
#endif
        m_otherCopy = true;
        break;
    case QSharedMemory::KeyError:
        m_error = tr("无法在文件夹 %1 中建立锁文件").arg(QDir::toNativeSeparators(m_keyFolder));
        break;
    default:
        m_error = m_memory.errorString();
        break;
    }
    return false;
}

bool guardStart(InstanceGuard *guard, Prompt *prompt)
{
    if (guard->acquire())
        return true;
    if (guard->otherCopyRuns()) {
        prompt->warning(nullptr, QCoreApplication::translate("MainWindow", "提示"),
                        QCoreApplication::translate("MainWindow", "程序已在运行。"));
        return false;
    }
    prompt->warning(nullptr, QCoreApplication::translate("MainWindow", "警告"),
                    QCoreApplication::translate("MainWindow",
                                                "无法建立单实例锁（%1）。程序照常启动，"
                                                "但不能阻止同时运行第二个副本。")
                        .arg(guard->errorString()));
    return true;
}
