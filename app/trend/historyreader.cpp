/*
 * Turns rows of the table "data" into time-ordered samples for one label and project within a
 * window. The window is bound as fixed-width text, and SQLite returns each stored time as a Julian
 * day. Each Julian day becomes local wall-clock milliseconds, which fromLocalMsecs shifts to real
 * epoch milliseconds using an offset cached per local hour, so one reader's calls share that
 * cache. readLabels builds one reader per label inside a HistoryParallelRead callback, each on the
 * connection it is handed, and gathers samples and errors into per-label slots.
 */
#include "historyreader.h"

#include "historybusy.h"
#include "historyparallelread.h"
#include "historyrules.h"
#include "trendrules.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace {

const char boundFormat[] = "yyyy-MM-dd hh:mm:ss";
const qint64 msPerHour = 3600 * 1000;
const qint64 msPerDay = 24 * msPerHour;
// The Julian day number of 1970-01-01 00:00.
const double unixEpochJulianDay = 2440587.5;

// The rows of one label of one project inside the window; the index on (label, datetime) serves
// both the choice and the order.
const char windowCondition[] = "label = ? AND projectid = ? AND datetime > ? AND datetime < ?";

// Days from 1970-01-01 to the civil date y-m-d (proleptic Gregorian).
qint64 daysFromCivil(int y, int m, int d)
{
    // Counts the year from March so that the leap day ends it: January and February belong to the
    // year before.
    y -= m <= 2;
    // Floor division for years below 0, where integer division in C++ would round towards zero.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Day of the year counted from March 1; for m = 1 it is (153 * 10 + 2) / 5 = 306.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Moves the count's origin to 1970-01-01: for that date, era 4, yoe 369 and doe 135080 give 4
    // * 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Reads count decimal digits at text[pos]; -1 when one of them is no digit.
int digits(const QChar *text, int pos, int count)
{
    // count is at most 4 here, so the value stays below 10000.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const ushort c = text[pos + i].unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

HistoryReader::HistoryReader(const QSqlDatabase &db)
    : m_db(db)
{
}

QString HistoryReader::boundText(const QDateTime &time)
{
    return time.toString(QLatin1String(boundFormat));
}

bool HistoryReader::toMsecs(const QString &text, qint64 *msecs)
{
    // "yyyy-MM-dd hh:mm:ss" with an optional ".zzz"
    const int size = text.size();
    // 19 characters without milliseconds, 23 with them; any other length is not the stored form.
    if (size != 19 && size != 23)
        return false;
    const QChar *c = text.constData();
    if (c[4] != '-' || c[7] != '-' || c[10] != ' ' || c[13] != ':' || c[16] != ':'
        || (size == 23 && c[19] != '.'))
        return false;
    const int year = digits(c, 0, 4);
    const int month = digits(c, 5, 2);
    const int day = digits(c, 8, 2);
    const int hour = digits(c, 11, 2);
    const int minute = digits(c, 14, 2);
    const int second = digits(c, 17, 2);
    const int milli = size == 23 ? digits(c, 20, 3) : 0;
    // A -1 from digits fails here: year and the time fields directly, month and day through
    // QDate::isValid.
    if (year < 0 || !QDate::isValid(year, month, day) || hour < 0 || hour > 23 || minute < 0
        || minute > 59 || second < 0 || second > 59 || milli < 0)
        return false;
    *msecs = fromLocalMsecs(daysFromCivil(year, month, day) * msPerDay + hour * msPerHour
                            + minute * 60000 + second * 1000 + milli);
    return true;
}

qint64 HistoryReader::fromLocalMsecs(qint64 local)
{
    // Floor division: local -1 gives hour -1, not 0, so times before the epoch still find the hour
    // that holds them.
    const qint64 localHour = local / msPerHour - (local % msPerHour < 0 ? 1 : 0);
    if (localHour != m_cachedHour) {
        // The hour's wall-clock fields, read back as local time, give the zone's offset at the
        // start of that hour, and every time within the same local hour uses it.
        const QDateTime wall = QDateTime::fromMSecsSinceEpoch(localHour * msPerHour, Qt::UTC);
        const QDateTime start(wall.date(), wall.time(), Qt::LocalTime);
        m_cachedOffsetMs = qint64(start.offsetFromUtc()) * 1000;
        m_cachedHour = localHour;
    }
    // With an offset of +8 h, a wall-clock 12:00 counted as UTC loses 28,800,000 ms and becomes
    // 04:00 UTC.
    return local - m_cachedOffsetMs;
}

QVector<HistorySample> HistoryReader::read(int projectId, const QString &label,
                                           const QDateTime &start, const QDateTime &end, bool *ok)
{
    return readColumns(projectId, label, start, end, 0, ok);
}

QVector<HistorySample> HistoryReader::readColumns(int projectId, const QString &label,
                                                  const QDateTime &start, const QDateTime &end,
                                                  int columns, bool *ok)
{
    // A stored "...hh:mm:ss.zzz" is longer than a bound sharing its first 19 characters and so
    // sorts above it: datetime > from keeps the start second, and datetime < to drops the whole
    // end second.
    const QString from = boundText(start);
    const QString to = boundText(end);
    if (ok)
        *ok = true;
    // Fixed-width texts compare like the times they write, so an empty or reversed window ends
    // here with ok still true.
    if (from >= to)
        return {};
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    bool done = query.prepare(
        QStringLiteral("SELECT value, julianday(datetime) FROM data WHERE %1 ORDER BY datetime")
            .arg(QLatin1String(windowCondition)));
    if (done) {
        // Bound in the order of the placeholders in windowCondition.
        for (const QVariant &value : QVariantList{label, projectId, from, to})
            query.addBindValue(value);
        done = query.exec();
    }
    if (!done) {
        m_lastError = query.lastError();
        if (ok)
            *ok = false;
        return {};
    }
    QVector<HistorySample> samples;
    // Fed only when columns >= 1; otherwise samples gathers every row.
    HistoryRules::ColumnThinner thinner(start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch(),
                                        columns);
    while (query.next()) {
        const QVariant value = query.value(0);
        const QVariant day = query.value(1);
        // SQLite's julianday yields NULL for a stored time it cannot parse, so such rows drop out
        // here too.
        if (value.isNull() || day.isNull())
            continue;
        HistorySample sample;
        bool isNumber = false;
        sample.value = value.toDouble(&isNumber);
        if (!isNumber || !TrendRules::isDrawable(sample.value))
            continue;
        // SQLite keeps the day in whole milliseconds; rounding undoes the division.
        sample.msecs
            = fromLocalMsecs(std::llround((day.toDouble() - unixEpochJulianDay) * msPerDay));
        if (columns >= 1)
            thinner.add(sample);
        else
            samples.append(sample);
    }
    if (query.lastError().isValid()) {
        // Stopped half-way: part of a window would pass for all of it.
        m_lastError = query.lastError();
        if (ok)
            *ok = false;
        return {};
    }
    return columns >= 1 ? thinner.take() : samples;
}

QVector<QVector<HistorySample>> HistoryReader::readLabels(const QSqlDatabase &db, int projectId,
                                                          const QStringList &labels,
                                                          const QDateTime &start,
                                                          const QDateTime &end, int columns,
                                                          int threads, bool *ok, QSqlError *error)
{
    QVector<QVector<HistorySample>> results(labels.size());
    QVector<QSqlError> errors(labels.size());
    // Each label's entries are written by the one reader of that label.
    QVector<HistorySample> *const resultOf = results.data();
    QSqlError *const errorOf = errors.data();
    const HistoryBusyWait wait(db, HistoryBusyWait::readWaitMs);
    HistoryParallelRead reads(db);
    reads.setThreads(threads);
    reads.setBusyWaitMs(HistoryBusyWait::readWaitMs);
    const bool allRead = reads.run(labels.size(), [&](const QSqlDatabase &connection, int i) {
        // Each reader with its own copies of the window's bounds.
        const QDateTime from = start;
        const QDateTime to = end;
        // A fresh reader per label keeps each call's hour cache and lastError apart from every
        // other thread's.
        HistoryReader reader(connection);
        bool read = false;
        resultOf[i] = reader.readColumns(projectId, labels.at(i), from, to, columns, &read);
        // A read label's slot keeps an invalid error, which outcomeOf maps to Read and runError
        // passes over.
        errorOf[i] = read ? QSqlError() : reader.lastError();
        return HistoryParallelRead::outcomeOf(errorOf[i]);
    });
    if (ok)
        *ok = allRead;
    if (error)
        *error = HistoryParallelRead::runError(errors);
    return results;
}
