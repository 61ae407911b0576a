#include "userfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace UserFile {

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("UserFile", source);
}

} // namespace

bool isReadableFile(const QString &path, QString *reason)
{
    QString why;
    // Asked of the file system now, not of a cache: the user may have just made the path.
    const QFileInfo info(path);
    if (path.isEmpty())
        why = text(QT_TRANSLATE_NOOP("UserFile", "未指定文件"));
    else if (!info.exists())
        why = text(QT_TRANSLATE_NOOP("UserFile", "文件不存在"));
    else if (info.isDir())
        why = text(QT_TRANSLATE_NOOP("UserFile", "这是文件夹，不是文件"));
    else if (!info.isFile())
        why = text(QT_TRANSLATE_NOOP("UserFile", "不是普通文件（管道、设备或套接字）"));
    else if (!info.isReadable())
        why = text(QT_TRANSLATE_NOOP("UserFile", "没有读取权限"));
    if (reason)
        *reason = why;
    return why.isEmpty();
}

QString refusalText(const QString &path, const QString &reason)
{
    return text(QT_TRANSLATE_NOOP("UserFile", "无法读取文件 %1：%2"))
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace UserFile
