#include "labelcsv.h"

#include "userfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>
#include <algorithm>

namespace LabelCsv {

namespace {

const QLatin1Char quote('"');
const QLatin1Char separator(',');

QString quoted(const QString &field)
{
    const bool needsQuotes = field.contains(separator) || field.contains(quote)
                             || field.contains(QLatin1Char('\n'))
                             || field.contains(QLatin1Char('\r'));
    if (!needsQuotes)
        return field;
    QString escaped = field;
    escaped.replace(quote, QStringLiteral("\"\""));
    return quote + escaped + quote;
}

QString line(const QStringList &fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString &field : fields)
        out.append(quoted(field));
    return out.join(separator) + QLatin1Char('\n');
}

// Length of the line end at i ("\n" or "\r\n"), 0 when there is none.
int lineEndAt(const QString &text, int i)
{
    if (i < text.size() && text.at(i) == QLatin1Char('\n'))
        return 1;
    if (i + 1 < text.size() && text.at(i) == QLatin1Char('\r')
        && text.at(i + 1) == QLatin1Char('\n'))
        return 2;
    return 0;
}

// Reads the record at start into fields and sets next to where the following one starts; false
// when a field opens a quote that is not closed, or closed and followed by anything but a comma
// or the end of a line.
bool readRecord(const QString &text, int start, QStringList *fields, int *next)
{
    const int size = text.size();
    int i = start;
    for (;;) {
        QString field;
        if (i < size && text.at(i) == quote) {
            bool closed = false;
            for (++i; i < size && !closed; ++i) {
                if (text.at(i) != quote)
                    field += text.at(i);
                else if (i + 1 < size && text.at(i + 1) == quote)
                    field += text.at(++i);
                else
                    closed = true;
            }
            if (!closed || (i < size && text.at(i) != separator && lineEndAt(text, i) == 0))
                return false;
        } else {
            while (i < size && text.at(i) != separator && lineEndAt(text, i) == 0)
                field += text.at(i++);
        }
        fields->append(field);
        if (i < size && text.at(i) == separator) {
            ++i;
            continue;
        }
        *next = i + lineEndAt(text, i);
        return true;
    }
}

// One record of the file and the lines it takes (a quoted field may run over line ends).
struct Record
{
    QStringList fields;
    int firstLine = 0; // counted from 1
    int lines = 0;
    bool blank = false; // a blank or white line: no record
};

// Every line of text falls in exactly one record, blank ones included.
QList<Record> parseRecords(const QString &text)
{
    QList<Record> records;
    const int size = text.size();
    int start = 0;
    int line = 1;
    while (start < size) {
        Record record;
        int next = 0;
        if (!readRecord(text, start, &record.fields, &next)) {
            // A quote that does not make a well-formed field is text: split its line plainly.
            int end = text.indexOf(QLatin1Char('\n'), start);
            next = end < 0 ? size : end + 1;
            if (end < 0)
                end = size;
            if (end > start && text.at(end - 1) == QLatin1Char('\r'))
                --end;
            record.fields = text.mid(start, end - start).split(separator);
        }
        record.blank = record.fields.size() == 1 && record.fields.at(0).trimmed().isEmpty();
        record.firstLine = line;
        // The last line of a file may have no line end.
        record.lines = int(text.midRef(start, next - start).count(QLatin1Char('\n')))
                       + (text.at(next - 1) == QLatin1Char('\n') ? 0 : 1);
        line += record.lines;
        records.append(record);
        start = next;
    }
    return records;
}

QString fileError(const char *text, const QString &path, const QString &reason)
{
    return QCoreApplication::translate("LabelCsv", text).arg(path, reason);
}

} // namespace

QString toCsv(const QStringList &header, const QList<LabelRow> &rows)
{
    QString text = line(header);
    for (const LabelRow &row : rows)
        text += line(row);
    return text;
}

QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> records;
    for (const Record &record : parseRecords(text)) {
        if (!record.blank)
            records.append(record.fields);
    }
    return records;
}

QString lineAccount(const Import &read)
{
    if (read.blankLines == 0 && read.firstJoinedLine == 0)
        return QString();
    QString text = QCoreApplication::translate(
                       "LabelCsv", "文件共%1行：表头%2行，%3条记录占%4行，跳过%5行，空行%6行")
                       .arg(read.lines)
                       .arg(read.headerLines)
                       .arg(read.rows.size())
                       .arg(read.rowLines)
                       .arg(read.skipped)
                       .arg(read.blankLines);
    if (read.firstJoinedLine > 0)
        text += QLatin1Char('\n')
                + QCoreApplication::translate(
                      "LabelCsv", "第%1至%2行合为一条记录：引号开头的字段延续到下一个引号，可跨行")
                      .arg(read.firstJoinedLine)
                      .arg(read.firstJoinedLine + read.firstJoinedLines - 1);
    return text;
}

bool exportFile(const QString &path, const QStringList &header, const QList<LabelRow> &rows,
                QString *errorText)
{
    const QString text = toCsv(header, rows);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (errorText)
            *errorText = fileError(QT_TRANSLATE_NOOP("LabelCsv", "无法打开文件 %1：%2"), path,
                                   file.errorString());
        return false;
    }
    QTextStream out(&file);
    QTextCodec *codec = QTextCodec::codecForLocale();
    if (!codec->canEncode(text)) {
        out.setCodec("UTF-8");
        out.setGenerateByteOrderMark(true);
    } else {
        out.setCodec(codec);
    }
    out << text;
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        if (errorText)
            *errorText = fileError(QT_TRANSLATE_NOOP("LabelCsv", "无法写入文件 %1：%2"), path,
                                   file.errorString());
        return false;
    }
    return true;
}

bool importFile(const QString &path, Import *result, QString *errorText)
{
    QString reason;
    if (!UserFile::isReadableFile(path, &reason)) {
        if (errorText)
            *errorText = UserFile::refusalText(path, reason);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (errorText)
            *errorText = fileError(QT_TRANSLATE_NOOP("LabelCsv", "无法打开文件 %1：%2"), path,
                                   file.errorString());
        return false;
    }
    QTextStream in(&file);
    *result = Import();
    bool headerSeen = false;
    for (const Record &record : parseRecords(in.readAll())) {
        result->lines += record.lines;
        if (record.blank) {
            result->blankLines += record.lines;
            continue;
        }
        if (record.lines > 1 && result->firstJoinedLine == 0) {
            result->firstJoinedLine = record.firstLine;
            result->firstJoinedLines = record.lines;
        }
        // The first record is the header, dropped unexamined.
        if (!headerSeen) {
            headerSeen = true;
            result->headerLines = record.lines;
            continue;
        }
        const QStringList &fields = record.fields;
        // Bytes that are not text, or control characters, are no label: such a row would show
        // as garbage, and a project file cannot hold it.
        const bool isLabel = fields.size() == LabelColumnCount
                             && std::all_of(fields.cbegin(), fields.cend(), LabelRows::isLabelText);
        if (isLabel) {
            result->rows.append(fields);
            result->rowLines += record.lines;
        } else {
            result->skipped += record.lines;
        }
    }
    return true;
}

} // namespace LabelCsv
