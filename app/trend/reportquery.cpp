#include "reportquery.h"

#include "historybusy.h"
#include "historyparallelread.h"

#include <QDate>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Stored times carry milliseconds; the bounds are whole seconds and compare as text, so a
// record within the start second is in and one within the end second is out.
const char boundFormat[] = "yyyy-MM-dd hh:mm:ss";
constexpr int secondsLength = 19;
// Records between two calls of the progress callback.
constexpr int progressRecords = 16384;
// Julian day of 1970-01-01.
constexpr qint64 epochJulianDay = 2440588;
constexpr qint64 dayMs = 86400000;
using Offset = ReportPivot::LabelRecords::Offset;

double notANumber()
{
    return std::numeric_limits<double>::quiet_NaN();
}

bool digitsAt(const QChar *text, int at, int count, int *value)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const ushort c = text[at + i].unicode();
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

QString secondsText(qint64 ms)
{
    const qint64 days = ms >= 0 ? ms / dayMs : -((-ms + dayMs - 1) / dayMs);
    const QDate date = QDate::fromJulianDay(days + epochJulianDay);
    const int secs = int((ms - days * dayMs) / 1000);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                             secs / 3600, secs / 60 % 60, secs % 60);
}

// A value as the report keeps it: the number, or NaN and the text of a value stored as text
// (a REAL column keeps a text that is no number as text); NaN and no text for a null.
double numberOf(const QVariant &value, QString *text)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return notANumber();
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        if (!value.isNull())
            *text = value.toString();
        return notANumber();
    }
}

} // namespace

QString ReportTable::timeText(int row) const
{
    if (row < stampTexts.size())
        return stampTexts.at(row).left(secondsLength);
    return secondsText(stamps.at(row - stampTexts.size()));
}

int ReportTable::recordAt(int row, int label) const
{
    const Column &column = columns.at(columnOf.at(label));
    // A label polled in every row has its records row by row.
    if (column.rows.isEmpty())
        return column.values.size() == rowCount() ? row : -1;
    if (column.rows.size() == rowCount())
        return row;
    const auto it = std::lower_bound(column.rows.cbegin(), column.rows.cend(), row);
    return it != column.rows.cend() && *it == row ? int(it - column.rows.cbegin()) : -1;
}

double ReportTable::value(int row, int label) const
{
    const int record = recordAt(row, label);
    return record < 0 ? notANumber() : columns.at(columnOf.at(label)).values.at(record);
}

QString ReportTable::valueText(int row, int label) const
{
    const int record = recordAt(row, label);
    if (record < 0)
        return QString();
    const Column &column = columns.at(columnOf.at(label));
    const double number = column.values.at(record);
    if (!std::isnan(number))
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    return column.texts.value(record);
}

bool ReportPivot::stampMs(const QString &text, qint64 *ms)
{
    if (text.size() < secondsLength)
        return false;
    const QChar *c = text.constData();
    if (c[4] != '-' || c[7] != '-' || c[10] != ' ' || c[13] != ':' || c[16] != ':')
        return false;
    int year, month, day, hour, minute, second, milli = 0;
    if (!digitsAt(c, 0, 4, &year) || !digitsAt(c, 5, 2, &month) || !digitsAt(c, 8, 2, &day)
        || !digitsAt(c, 11, 2, &hour) || !digitsAt(c, 14, 2, &minute)
        || !digitsAt(c, 17, 2, &second))
        return false;
    if (text.size() >= 23 && c[19] == '.' && !digitsAt(c, 20, 3, &milli))
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    *ms = (date.toJulianDay() - epochJulianDay) * dayMs
          + ((hour * 60 + minute) * 60 + second) * 1000 + milli;
    return true;
}

ReportPivot::ReportPivot(const QStringList &labels, qint64 baseMs)
    : m_labels(labels)
    , m_base(baseMs)
{
    for (const QString &label : labels) {
        auto it = m_distinctIndex.constFind(label);
        if (it == m_distinctIndex.constEnd()) {
            it = m_distinctIndex.insert(label, m_distinct.size());
            m_distinct << label;
        }
        m_columnOf << it.value();
    }
}

int ReportPivot::labelIndex(const QString &label) const
{
    return m_distinctIndex.value(label, -1);
}

void ReportPivot::addLabel(LabelRecords records)
{
    if (records.m_label < 0 || records.m_label >= m_distinct.size())
        return;
    m_runs.append(std::move(records));
}

void ReportPivot::LabelRecords::add(qint64 ms, const QVariant &value, const QString &datetime,
                                    qint64 id)
{
    if (!m_inStoreOrder)
        return;
    QString text;
    const double number = numberOf(value, &text);
    const qint64 offset = ms == unreadableStamp ? 0 : ms - m_base;
    const bool unreadable = ms == unreadableStamp || offset < std::numeric_limits<Offset>::min()
                            || offset > std::numeric_limits<Offset>::max();
    // Not written by this program: a row of its own text, before the rest.
    const QString stamp = !unreadable             ? QString()
                          : ms == unreadableStamp ? datetime
                                                  : secondsText(ms);
    const Kind kind = unreadable ? Kind::Unreadable : Kind::Readable;
    const bool samePoll
        = kind == m_kind && (unreadable ? stamp == m_stamp : Offset(offset) == m_offset);
    // Every record of the poll that came last was stored after everything that came before
    // it, and every record of a new poll after all of them: then the records come in the
    // order stored, and those of a stamp that come together were stored together.
    if (samePoll ? m_anyBefore && id <= m_idBefore : m_kind != Kind::None && id <= m_maxId) {
        m_inStoreOrder = false;
        return;
    }
    if (samePoll) {
        m_maxId = std::max(m_maxId, id);
        // The poll's second record of the label: the first stored fills the cell.
        if (id > m_firstId)
            return;
        m_firstId = id;
        if (unreadable) {
            m_unreadable.last().number = number;
            m_unreadable.last().text = text;
        } else if (m_lastLate) {
            m_late.last().number = number;
            m_late.last().text = text;
        } else {
            const int last = m_values.size() - 1;
            m_values[last] = number;
            if (text.isNull())
                m_texts.remove(last);
            else
                m_texts.insert(last, text);
        }
        return;
    }
    m_anyBefore = m_kind != Kind::None;
    m_idBefore = m_maxId;
    m_kind = kind;
    m_maxId = m_firstId = id;
    if (unreadable) {
        m_stamp = stamp;
        m_unreadable.append({stamp, number, text});
        return;
    }
    m_offset = Offset(offset);
    // A stamp earlier than one stored before it waits aside; the rest stay by stamp.
    m_lastLate = !m_offsets.isEmpty() && m_offset < m_offsets.constLast();
    if (m_lastLate) {
        m_late.append({m_offset, number, text});
        return;
    }
    if (!text.isNull())
        m_texts.insert(m_offsets.size(), text);
    m_offsets.append(m_offset);
    m_values.append(number);
}

void ReportPivot::LabelRecords::settle()
{
    std::stable_sort(m_unreadable.begin(), m_unreadable.end(),
                     [](const Unreadable &a, const Unreadable &b) { return a.stamp < b.stamp; });
    if (m_late.isEmpty())
        return;
    // A late record was stored after every other of its stamp that is not late itself: of one
    // stamp those come first. Merged from the back, in place.
    std::stable_sort(m_late.begin(), m_late.end(),
                     [](const Late &a, const Late &b) { return a.offset < b.offset; });
    int early = m_offsets.size() - 1;
    int late = m_late.size() - 1;
    m_offsets.resize(m_offsets.size() + m_late.size());
    m_values.resize(m_offsets.size());
    QHash<qint32, QString> texts;
    for (int to = m_offsets.size() - 1; late >= 0; --to) {
        if (early < 0 || m_late.at(late).offset >= m_offsets.at(early)) {
            const Late &record = m_late.at(late--);
            m_offsets[to] = record.offset;
            m_values[to] = record.number;
            if (!record.text.isNull())
                texts.insert(to, record.text);
            continue;
        }
        m_offsets[to] = m_offsets.at(early);
        m_values[to] = m_values.at(early);
        const auto text = m_texts.constFind(early);
        if (text != m_texts.cend())
            texts.insert(to, text.value());
        --early;
    }
    // The records before the first late one stay where they are.
    for (auto text = m_texts.cbegin(); text != m_texts.cend(); ++text) {
        if (text.key() <= early)
            texts.insert(text.key(), text.value());
    }
    m_texts = std::move(texts);
    m_late = QVector<Late>();
}

void ReportPivot::progress() const
{
    if (m_progress)
        m_progress();
}

ReportTable ReportPivot::take()
{
    ReportTable table;
    table.labels = m_labels;
    table.columnOf = m_columnOf;
    table.columns.resize(m_distinct.size());

    // The rows: every stamp of any label in time order, a stamp once for each poll that
    // stored it (a union of sorted runs keeps an entry as often as the run that has it most);
    // stamps SQLite cannot read first, in text order.
    QVector<Offset> rows;
    QVector<Offset> merged;
    QStringList textRows;
    for (LabelRecords &run : m_runs) {
        run.settle();
        if (rows != run.m_offsets) {
            merged.resize(rows.size() + run.m_offsets.size());
            const auto end = std::set_union(rows.cbegin(), rows.cend(), run.m_offsets.cbegin(),
                                            run.m_offsets.cend(), merged.begin());
            merged.resize(int(end - merged.begin()));
            rows.swap(merged);
        }
        if (!run.m_unreadable.isEmpty()) {
            QStringList stamps;
            for (const LabelRecords::Unreadable &record : qAsConst(run.m_unreadable))
                stamps << record.stamp;
            QStringList all;
            std::set_union(textRows.cbegin(), textRows.cend(), stamps.cbegin(), stamps.cend(),
                           std::back_inserter(all));
            textRows.swap(all);
        }
        progress();
    }
    merged = QVector<Offset>();
    table.stampTexts = textRows;
    const int unreadableRows = table.stampTexts.size();
    table.stamps.reserve(rows.size());
    for (Offset offset : qAsConst(rows))
        table.stamps.append(m_base + offset);

    // Each label's stamps become its rows, in place: the n-th record of a stamp goes to the
    // stamp's n-th row. Its values stay where they are.
    QVector<bool> filled(table.columns.size(), false);
    for (LabelRecords &run : m_runs) {
        ReportTable::Column &column = table.columns[run.m_label];
        if (filled.at(run.m_label))
            continue; // a label read twice fills its column once
        filled[run.m_label] = true;
        QVector<qint32> cells;
        QVector<double> values;
        QHash<qint32, QString> texts;
        int again = 0;
        for (int k = 0; k < run.m_unreadable.size(); ++k) {
            const LabelRecords::Unreadable &record = run.m_unreadable.at(k);
            again = k > 0 && run.m_unreadable.at(k - 1).stamp == record.stamp ? again + 1 : 0;
            if (!record.text.isNull())
                texts.insert(cells.size(), record.text);
            cells.append(qint32(std::lower_bound(textRows.cbegin(), textRows.cend(), record.stamp)
                                - textRows.cbegin() + again));
            values.append(record.number);
        }
        QVector<Offset> &offsets = run.m_offsets;
        Offset *const cell = offsets.data();
        int at = 0;
        Offset previous = 0;
        for (int k = 0; k < offsets.size(); ++k) {
            const Offset offset = cell[k];
            again = k > 0 && offset == previous ? again + 1 : 0;
            previous = offset;
            while (rows.at(at) < offset)
                ++at;
            cell[k] = qint32(unreadableRows + at + again);
        }
        for (auto text = run.m_texts.cbegin(); text != run.m_texts.cend(); ++text)
            texts.insert(cells.size() + text.key(), text.value());
        if (cells.isEmpty()) {
            column.rows = std::move(offsets);
            column.values = std::move(run.m_values);
        } else {
            column.rows = cells + offsets;
            column.values = values + run.m_values;
        }
        // Each row once: as many records as rows fill every row.
        if (column.rows.size() == table.rowCount())
            column.rows = QVector<qint32>();
        column.rows.squeeze();
        column.values.squeeze();
        column.texts = std::move(texts);
        run = LabelRecords();
        progress();
    }
    m_runs.clear();
    return table;
}

QDateTime ReportQuery::clampedEnd(const QDateTime &start, const QDateTime &end)
{
    if (start.secsTo(end) > maxSpanSeconds)
        return start.addSecs(maxSpanSeconds);
    return end;
}

ReportQuery::ReportQuery(int projectId, const QStringList &labels, const QDateTime &start,
                         const QDateTime &end)
    : m_projectId(projectId)
    , m_labels(labels)
    , m_distinctLabels(labels)
    , m_start(start)
    , m_end(clampedEnd(start, end))
{
    m_distinctLabels.removeDuplicates();
}

QString ReportQuery::statement(Order order) const
{
    // Along the history index (label, datetime, projectid, value), which holds every column
    // read here: the table itself is never visited. The stamp comes as ms on a calendar
    // without zones (exact: SQLite keeps julian days in whole ms), which spares a text per
    // record; a stamp SQLite cannot read comes as its text. By stamp the records come in the
    // index's order, those of one stamp by value; by id SQLite sorts them (the index holds the
    // ids too), which only a label whose records came out of store order needs.
    return QStringLiteral(
               "SELECT CAST(ROUND((julianday(datetime) - 2440587.5) * 86400000.0) AS INTEGER), "
               "value, CASE WHEN julianday(datetime) IS NULL THEN datetime END, id FROM data "
               "WHERE label = ? AND datetime > ? AND datetime < ? AND projectid = ? ORDER BY ")
           + (order == ByStore ? QLatin1String("id") : QLatin1String("datetime"));
}

QVariantList ReportQuery::boundValues(const QString &label) const
{
    return {label, m_start.toString(QLatin1String(boundFormat)),
            m_end.toString(QLatin1String(boundFormat)), m_projectId};
}

QSqlError ReportQuery::readLabel(const QSqlDatabase &db, const QVariantList &values,
                                 ReportPivot::LabelRecords *records, bool showProgress) const
{
    const QSqlError error = selectLabel(db, ByStamp, values, records, showProgress);
    if (error.isValid() || records->inStoreOrder())
        return error;
    // A clock set back stored stamps again after later ones: by id, the order stored.
    *records = ReportPivot::LabelRecords(records->label(), records->baseMs());
    return selectLabel(db, ByStore, values, records, showProgress);
}

QSqlError ReportQuery::selectLabel(const QSqlDatabase &db, Order order, const QVariantList &values,
                                   ReportPivot::LabelRecords *records, bool showProgress) const
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement(order)))
        return query.lastError();
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        return query.lastError();
    int sinceProgress = 0;
    while (query.next()) {
        const QVariant ms = query.value(0);
        records->add(ms.isNull() ? ReportPivot::unreadableStamp : ms.toLongLong(), query.value(1),
                     ms.isNull() ? query.value(2).toString() : QString(),
                     query.value(3).toLongLong());
        if (!records->inStoreOrder())
            return QSqlError();
        if (showProgress && ++sinceProgress == progressRecords) {
            sinceProgress = 0;
            m_progress();
        }
    }
    return query.lastError();
}

ReportQuery::Result ReportQuery::run(const QSqlDatabase &db, ReportTable *table,
                                     QString *error) const
{
    // The records' stamps count from the start of the span.
    qint64 baseMs = 0;
    ReportPivot::stampMs(m_start.toString(QLatin1String(boundFormat)), &baseMs);
    ReportPivot pivot(m_labels, baseMs);
    pivot.setProgress(m_progress);
    const int count = m_distinctLabels.size();
    if (count == 0) {
        *table = pivot.take();
        return Done;
    }
    // Made here, so that the readers only read them.
    QVector<int> indexes;
    QVector<QVariantList> values;
    for (const QString &label : m_distinctLabels) {
        indexes << pivot.labelIndex(label);
        values << boundValues(label);
    }
    // Each label's entries are written by the one reader of that label.
    QVector<ReportPivot::LabelRecords> records(count);
    QVector<QSqlError> errors(count);
    ReportPivot::LabelRecords *const recordsOf = records.data();
    QSqlError *const errorOf = errors.data();
    const QThread *const caller = QThread::currentThread();
    {
        const HistoryBusyWait wait(db, busyWaitMs);
        HistoryParallelRead reads(db);
        reads.setThreads(m_threads);
        // A worker waits for a held file as long as the caller's connection.
        reads.setBusyWaitMs(busyWaitMs);
        reads.setWaiting(m_progress);
        reads.run(count, [&](const QSqlDatabase &connection, int i) {
            const bool onCaller = QThread::currentThread() == caller;
            recordsOf[i] = ReportPivot::LabelRecords(indexes.at(i), baseMs);
            errorOf[i] = readLabel(connection, values.at(i), &recordsOf[i], onCaller && m_progress);
            if (onCaller && m_progress)
                m_progress();
            if (errorOf[i].isValid())
                recordsOf[i] = ReportPivot::LabelRecords();
            return HistoryParallelRead::outcomeOf(errorOf[i]);
        });
    }
    const QSqlError failed = HistoryParallelRead::runError(errors);
    if (failed.isValid()) {
        *error = failed.text();
        return HistoryBusyWait::isBusy(failed) ? Busy : Failed;
    }
    for (ReportPivot::LabelRecords &labelRecords : records)
        pivot.addLabel(std::move(labelRecords));
    records.clear();
    *table = pivot.take();
    return Done;
}
