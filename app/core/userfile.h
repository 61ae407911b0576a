#pragma once

#include <QString>

// Files a user names (firmware and logger images, label lists, project files) are opened only
// once they are known to be regular files this program may read: opening a FIFO waits until
// something writes into it, with the window standing still, and a folder or a device is no file
// of ours.
namespace UserFile {

// True when path names a regular file (or a link to one) that this user may read; otherwise
// false, and reason (translated) says what it is instead: no name, no such file, a folder,
// a pipe or device, or a file without read permission.
bool isReadableFile(const QString &path, QString *reason = nullptr);

// The refusal that names the file (native separators) and the reason, translated.
QString refusalText(const QString &path, const QString &reason);

} // namespace UserFile
