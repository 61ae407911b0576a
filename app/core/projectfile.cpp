/*
 * Reads and writes the XML project file (root "pro" holding name, drivelib, a connect element with
 * select and par attributes, and a label element of item rows) and derives the paths that belong
 * to a project: its driver library, its history database and its settings file. read() fills
 * ProjectData and throws all of it away on any XML error. write() first refuses data holding a
 * character the file cannot store, then replaces the file through QSaveFile. create() writes only
 * name and drivelib, to a file that must not exist yet. writeDocument serves both write() and
 * create().
 */
#include "projectfile.h"

#include "userfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Compared without case by historyDatabasePath and projectSettingsPath; a name with another ending
// keeps its whole text.
const QLatin1String suffix(".dpro");

// Writes the document; full adds connect and the labels, as a save does.
bool writeDocument(QIODevice *device, const ProjectData &data, bool full)
{
    QXmlStreamWriter xml(device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("pro"));
    xml.writeTextElement(QStringLiteral("name"), data.name);
    xml.writeTextElement(QStringLiteral("drivelib"), data.driveLibName);
    // Without full, only name and drivelib are written, as create() stores them, so read() of such
    // a file never sets hasConnect and finds no rows.
    if (full) {
        xml.writeEmptyElement(QStringLiteral("connect"));
        xml.writeAttribute(QStringLiteral("select"), data.linkMode);
        xml.writeAttribute(QStringLiteral("par"), data.linkParameter);
        xml.writeStartElement(QStringLiteral("label"));
        for (const LabelRow &row : data.labels) {
            // One empty item element per row, with one attribute per column; row.value gives an
            // empty text for a column the row lacks, so even a short row writes all six
            // attributes.
            xml.writeEmptyElement(QStringLiteral("item"));
            xml.writeAttribute(QStringLiteral("time"), row.value(LabelColumnTime));
            xml.writeAttribute(QStringLiteral("label"), row.value(LabelColumnLabel));
            xml.writeAttribute(QStringLiteral("type"), row.value(LabelColumnType));
            xml.writeAttribute(QStringLiteral("value"), row.value(LabelColumnValue));
            xml.writeAttribute(QStringLiteral("unit"), row.value(LabelColumnUnit));
            xml.writeAttribute(QStringLiteral("describe"), row.value(LabelColumnDescription));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // hasError only reports a failed write to the device; the callers' commit or flush decide
    // whether the text reached the disk.
    return !xml.hasError();
}

} // namespace

ProjectReadResult ProjectFile::read(const QString &path)
{
    ProjectReadResult result;
    QString reason;
    // UserFile checks the path before anything opens it, and its reason becomes the message; only
    // a later open failure uses Qt's own errorString.
    if (!UserFile::isReadableFile(path, &reason)) {
        result.status = ProjectReadResult::OpenFailed;
        result.errorText = UserFile::refusalText(path, reason);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        result.status = ProjectReadResult::OpenFailed;
        result.errorText = tr("无法打开项目文件 %1：%2").arg(path, file.errorString());
        return result;
    }
    ProjectData &data = result.data;
    QXmlStreamReader xml(&file);
    // Only the first start element is checked against "pro". Elements below it are matched by name
    // alone, not by their parent, so an item outside label still becomes a row.
    bool rootSeen = false;
    while (!xml.atEnd()) {
        // Everything but start elements is skipped. readElementText for name and drivelib reads up
        // to the matching end element, and by default raises an error if a child element appears
        // inside.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef element = xml.name();
        if (!rootSeen) {
            rootSeen = true;
            if (element != QLatin1String("pro")) {
                xml.raiseError(tr("不是项目文件（根元素 \"%1\" 不是 \"pro\"）").arg(element));
                break;
            }
        }
        if (element == QLatin1String("name")) {
            data.name = xml.readElementText();
        } else if (element == QLatin1String("drivelib")) {
            data.driveLibName = xml.readElementText();
        } else if (element == QLatin1String("connect")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            data.hasConnect = true;
            data.linkMode = attributes.value(QLatin1String("select")).toString();
            data.linkParameter = attributes.value(QLatin1String("par")).toString();
        } else if (element == QLatin1String("item")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            LabelRow row;
            // This key order fixes each column's place in the row; a missing attribute gives an
            // empty text, so every row read has six entries.
            for (const char *key : {"time", "label", "describe", "value", "unit", "type"})
                row.append(attributes.value(QLatin1String(key)).toString());
            data.labels.append(row);
        }
    }
    if (xml.hasError()) {
        // Half a project is no project: saving it would overwrite the file with the part read.
        data = ProjectData();
        result.status = ProjectReadResult::XmlError;
        // The reader's line at the error, kept apart so the caller can point to it.
        result.errorLine = xml.lineNumber();
        result.errorText = tr("项目文件 %1 第 %2 行有错误：%3")
                               .arg(path)
                               .arg(result.errorLine)
                               .arg(xml.errorString());
    }
    return result;
}

// Scans the rows in order and, within each, only the first LabelColumnCount columns, then the four
// project fields; it returns a message for the first unstorable character only, naming the row
// counted from 1, the row's label, the column's name and the character. A bad character in the
// second row's unit column gives row 2. An empty text means the whole project can be written.
QString ProjectFile::unstorableText(const ProjectData &data)
{
    const QStringList columns = LabelRows::columnNames();
    for (int r = 0; r < data.labels.size(); ++r) {
        const LabelRow &row = data.labels.at(r);
        for (int c = 0; c < row.size() && c < LabelColumnCount; ++c) {
            const int at = LabelRows::firstUnstorableCharacter(row.at(c));
            if (at >= 0)
                return tr("第 %1 行（标签 %2）的%3含有项目文件无法保存的字符 %4")
                    .arg(r + 1)
                    .arg(row.value(LabelColumnLabel), columns[c],
                         LabelRows::characterName(row.at(c), at));
        }
    }
    // Both link fields report under the same caption.
    const QPair<QString, QString> others[] = {{tr("工程名称"), data.name},
                                              {tr("驱动库名称"), data.driveLibName},
                                              {tr("通信设置"), data.linkMode},
                                              {tr("通信设置"), data.linkParameter}};
    for (const auto &field : others) {
        const int at = LabelRows::firstUnstorableCharacter(field.second);
        if (at >= 0)
            return tr("%1含有项目文件无法保存的字符 %2")
                .arg(field.first, LabelRows::characterName(field.second, at));
    }
    return QString();
}

bool ProjectFile::write(const QString &path, const ProjectData &data, QString *errorText)
{
    // Found before the file is touched: the writer would only fail with no reason given, or
    // drop half a surrogate pair without a word.
    const QString unstorable = unstorableText(data);
    if (!unstorable.isEmpty()) {
        if (errorText)
            *errorText = tr("无法保存项目文件 %1：%2").arg(path, unstorable);
        return false;
    }
    // QSaveFile writes elsewhere and only commit() replaces path, so a failure at open, while
    // writing or at commit leaves the old project as it was; the && chain stops at the first
    // failing step, whose error errorString then gives.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text) && writeDocument(&file, data, true)
        && file.commit()) {
        return true;
    }
    if (errorText)
        *errorText = tr("无法保存项目文件 %1：%2").arg(path, file.errorString());
    return false;
}

bool ProjectFile::create(const QString &path, const QString &name, const QString &driveLibName,
                         QString *errorText)
{
    QFile file(path);
    // NewOnly: an existing project is never overwritten, not even by a race.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text)) {
        // exists() tells the NewOnly refusal of an existing file apart from any other reason the
        // open failed.
        if (errorText) {
            *errorText = file.exists()
                             ? tr("项目文件已存在：%1").arg(path)
                             : tr("无法创建项目文件 %1：%2").arg(path, file.errorString());
        }
        return false;
    }
    ProjectData data;
    data.name = name;
    data.driveLibName = driveLibName;
    // flush pushes the buffered text out so a write error shows here. On failure the file this
    // call created is closed and removed, so no empty or partial project is left behind.
    if (writeDocument(&file, data, false) && file.flush())
        return true;
    if (errorText)
        *errorText = tr("无法创建项目文件 %1：%2").arg(path, file.errorString());
    file.close();
    file.remove();
    return false;
}

// The name is used as a base name inside the driver folder: a separator, "..", a colon or a NUL
// could make it name a file elsewhere, so "..\\x" or "c:x" is refused, as is an empty name.
bool ProjectFile::isPlainDriverName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char(':'))
           && !name.contains(QChar(0));
}

// Returns the first file, in name order without case, whose base name (the text before its first
// dot) equals name exactly, case included, and whose file name QLibrary takes as a library; for
// example "drv" finds "drv.dll" on Windows. On failure the result is empty and errorText tells
// why.
QString ProjectFile::driverLibraryPath(const QString &driverDir, const QString &name,
                                       QString *errorText)
{
    if (!isPlainDriverName(name)) {
        if (errorText)
            *errorText = tr("驱动库名称无效：%1").arg(name);
        return QString();
    }
    const QFileInfoList files
        = QDir(driverDir).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        if (file.baseName() == name && QLibrary::isLibrary(file.fileName()))
            return file.absoluteFilePath();
    }
    if (errorText)
        *errorText = tr("在 %1 中找不到驱动库 %2").arg(QDir::toNativeSeparators(driverDir), name);
    return QString();
}

QString ProjectFile::historyDatabasePath(const QString &instanceMode, const QString &projectPath,
                                         const QString &sharedDir)
{
    // Any mode but "1" shares one HistoryData.db in sharedDir among all projects.
    if (instanceMode != QLatin1String("1"))
        return QDir(sharedDir).absoluteFilePath(QStringLiteral("HistoryData.db"));
    // Mode "1" keeps a database beside each project: "/work/line.dpro" gives "/work/line.db",
    // while a name without the suffix simply gets ".db" added, "line.xml" giving "line.xml.db".
    QString path = QFileInfo(projectPath).absoluteFilePath();
    if (path.endsWith(suffix, Qt::CaseInsensitive))
        path.chop(suffix.size());
    return path + QStringLiteral(".db");
}

QString ProjectFile::projectSettingsPath(const QString &dir, const QString &projectFileName)
{
    // "line.dpro" in dir gives "dir/line.ini"; "Settings.dpro" matches a reserved name and gives
    // "dir/Settings.dpro.ini".
    QString base = projectFileName;
    if (base.endsWith(suffix, Qt::CaseInsensitive))
        base.chop(suffix.size());
    // The program's own files in the same folder ("settings", the broker's "config") are never
    // a project's: such a project keeps its full file name in front of ".ini".
    for (const char *reserved : {"settings", "config"}) {
        if (base.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return QStringLiteral("%1/%2.ini").arg(dir, projectFileName);
    }
    return QStringLiteral("%1/%2.ini").arg(dir, base);
}
