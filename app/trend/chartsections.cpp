/*
 * Stores named sections of label entries in a QSettings file and keeps them numbered from 1 to
 * count without gaps. "Section/0" holds the number of sections, "Section/n" for n of 1 or more
 * holds section n's entry count, and group "Sectionn" holds its name and, for entry j, the label
 * under j, zeroScale under Maxj and fullScale under Minj. add, remove and modify each take a
 * snapshot of every key, edit in memory, then commit, which syncs and restores the snapshot when
 * the write failed. The static helpers merge hidden entries back into a shown list and convert
 * them to and from a QVariant.
 */
#include "chartsections.h"

#include <QSet>
#include <QSettings>
#include <algorithm>

namespace {

QString countKey(int n)
{
    // countKey(0) is "Section/0", the section count; countKey(3) is "Section/3", section 3's entry
    // count.
    return QStringLiteral("Section/%1").arg(n);
}

QString group(int n)
{
    return QStringLiteral("Section%1").arg(n);
}

QString entryKey(int n, const QString &format, int j)
{
    // entryKey(2, "Max%1", 3) gives "Section2/Max3".
    return group(n) + QLatin1Char('/') + format.arg(j);
}

QString nameKey(int n)
{
    return group(n) + QStringLiteral("/name");
}

} // namespace

ChartSections::ChartSections(QSettings *settings)
    : m_settings(settings)
{
}

QString ChartSections::placeholder()
{
    return QStringLiteral("value");
}

void ChartSections::startFile()
{
    // The placeholder goes under section 1's entry-count key; entryCount reads it with toInt,
    // which gives 0 for this non-numeric text.
    m_settings->setValue(countKey(1), placeholder());
    m_settings->sync();
}

int ChartSections::count() const
{
    // A missing or non-numeric count reads as 0, and the result is clamped to [0, maxSections].
    return qBound(0, m_settings->value(countKey(0)).toInt(), maxSections);
}

QString ChartSections::name(int n) const
{
    return m_settings->value(nameKey(n)).toString();
}

QStringList ChartSections::names() const
{
    QStringList list;
    const int n = count();
    // Names come in section order: list index i - 1 holds section i's name.
    for (int i = 1; i <= n; ++i)
        list.append(name(i));
    return list;
}

int ChartSections::entryCount(int n) const
{
    // "Section/0" is the number of sections, not a section; an empty list has no section 0.
    if (n < 1)
        return 0;
    // A missing, non-numeric or negative stored count reads as 0.
    return qMax(0, m_settings->value(countKey(n)).toInt());
}

QList<SectionEntry> ChartSections::entries(int n) const
{
    QList<SectionEntry> list;
    const int size = entryCount(n);
    for (int j = 1; j <= size; ++j) {
        SectionEntry entry;
        // Numbers left unused by rows without a label have no keys and read as empty strings.
        entry.label = m_settings->value(entryKey(n, QStringLiteral("%1"), j)).toString();
        entry.zeroScale = m_settings->value(entryKey(n, QStringLiteral("Max%1"), j)).toString();
        // The Max and Min keys map to zeroScale and fullScale exactly as writeSection stores them.
        entry.fullScale = m_settings->value(entryKey(n, QStringLiteral("Min%1"), j)).toString();
        list.append(entry);
    }
    return list;
}

QStringList ChartSections::labelNames(int n) const
{
    QStringList list;
    for (const SectionEntry &entry : entries(n))
        list.append(entry.label);
    return list;
}

QString ChartSections::newName(const QString &base) const
{
    const QStringList taken = names();
    // With base "Trend" and two sections the first try is "Trend3"; if taken, "Trend3_1",
    // "Trend3_2" and so on follow.
    const QString plain = base + QString::number(count() + 1);
    if (!taken.contains(plain))
        return plain;
    for (int suffix = 1;; ++suffix) {
        const QString candidate = plain + QStringLiteral("_%1").arg(suffix);
        if (!taken.contains(candidate))
            return candidate;
    }
}

void ChartSections::writeSection(int n, const QList<SectionEntry> &rows, const QString &name)
{
    // Keys left in section n (by an earlier broken file, or of the rows replaced) would mix
    // into the new rows.
    m_settings->remove(group(n));
    // The count includes rows without a label, so each stored number still matches its row's
    // position.
    m_settings->setValue(countKey(n), QString::number(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const SectionEntry &row = rows[r];
        // A row without a label leaves its number unused.
        if (!row.hasLabel)
            continue;
        m_settings->setValue(entryKey(n, QStringLiteral("%1"), r + 1), row.label);
        m_settings->setValue(entryKey(n, QStringLiteral("Max%1"), r + 1), row.zeroScale);
        m_settings->setValue(entryKey(n, QStringLiteral("Min%1"), r + 1), row.fullScale);
    }
    // The name is written after the group was removed, so it is always the one passed in.
    m_settings->setValue(nameKey(n), name);
}

QVariantMap ChartSections::snapshot() const
{
    QVariantMap keys;
    // Every key in every group is copied, so a failed commit can restore the whole file's
    // contents.
    for (const QString &key : m_settings->allKeys())
        keys.insert(key, m_settings->value(key));
    return keys;
}

bool ChartSections::commit(const QVariantMap &before)
{
    m_settings->sync();
    // A settings object keeps its first error for good: a fresh one on the same file (they
    // share the keys held in memory) tells whether this write reached the file.
    QSettings file(m_settings->fileName(), m_settings->format());
    file.sync();
    m_writeFailed = file.status() != QSettings::NoError;
    if (!m_writeFailed)
        return true;
    // After a failed write every key is cleared and the snapshot put back, so memory matches the
    // state before the call; m_writeFailed keeps the result.
    m_settings->clear();
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        m_settings->setValue(it.key(), it.value());
    return false;
}

int ChartSections::add(const QList<SectionEntry> &rows, const QString &name)
{
    const QVariantMap before = snapshot();
    // A new section always takes the next number after the last; 0 is returned on a failed write
    // because sections start at 1.
    const int n = count() + 1;
    m_settings->setValue(countKey(0), n);
    writeSection(n, rows, name);
    return commit(before) ? n : 0;
}

bool ChartSections::remove(int n)
{
    const int total = count();
    // An out-of-range number returns false without touching the settings.
    if (n < 1 || n > total)
        return false;
    const QVariantMap before = snapshot();
    // Removing section 2 of 3 copies section 3's count, entries and name into slot 2; the last
    // slot is then deleted and the count set to 2.
    for (int m = n; m < total; ++m) {
        const int size = entryCount(m + 1);
        m_settings->setValue(countKey(m), QString::number(size));
        m_settings->remove(group(m));
        for (int i = 1; i <= size; ++i) {
            for (const QString &format :
                 {QStringLiteral("%1"), QStringLiteral("Max%1"), QStringLiteral("Min%1")}) {
                const QString from = entryKey(m + 1, format, i);
                // Keys absent in the source stay absent, because the target group was removed just
                // before.
                if (m_settings->contains(from))
                    m_settings->setValue(entryKey(m, format, i), m_settings->value(from));
            }
        }
        m_settings->setValue(nameKey(m), m_settings->value(nameKey(m + 1)));
    }
    m_settings->remove(countKey(total));
    m_settings->remove(group(total));
    m_settings->setValue(countKey(0), total - 1);
    return commit(before);
}

bool ChartSections::modify(int n, const QList<SectionEntry> &rows, const QString &name)
{
    // An out-of-range number returns false before any snapshot is taken.
    if (n < 1 || n > count())
        return false;
    const QVariantMap before = snapshot();
    writeSection(n, rows, name);
    return commit(before);
}

QList<SectionEntry> ChartSections::withUnshown(const QList<SectionEntry> &shown,
                                               const QList<UnshownEntry> &unshown,
                                               QList<UnshownEntry> *kept)
{
    QSet<QString> shownLabels;
    for (const SectionEntry &row : shown) {
        // Rows without a label never keep an unshown entry out.
        if (row.hasLabel)
            shownLabels.insert(row.label);
    }
    QList<UnshownEntry> ordered = unshown;
    // The sort is stable, so entries with the same place keep their given order.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const UnshownEntry &a, const UnshownEntry &b) { return a.place < b.place; });
    QList<SectionEntry> rows = shown;
    QList<UnshownEntry> put;
    // In place order, so that an entry put back never moves one put back before it.
    for (const UnshownEntry &entry : qAsConst(ordered)) {
        // A label added back to the trend by hand is saved as its row shows it.
        if (shownLabels.contains(entry.entry.label))
            continue;
        // The place is clamped: a negative place inserts at the front, one past the end appends;
        // shown [A, B] with D at 0 and C at 1 gives [D, C, A, B].
        const int at = qBound(0, entry.place, rows.size());
        rows.insert(at, entry.entry);
        put.append({at, entry.entry});
    }
    // kept, when not null, receives the places actually used, after clamping.
    if (kept)
        *kept = put;
    return rows;
}

QVariant ChartSections::unshownToVariant(const QList<UnshownEntry> &unshown)
{
    QVariantList list;
    for (const UnshownEntry &entry : unshown)
        list.append(QVariant(QVariantList{entry.place, entry.entry.label, entry.entry.zeroScale,
                                          entry.entry.fullScale}));
    return list;
}

QList<UnshownEntry> ChartSections::unshownFromVariant(const QVariant &value)
{
    QList<UnshownEntry> unshown;
    for (const QVariant &item : value.toList()) {
        const QVariantList fields = item.toList();
        // Items that are not four-field lists are skipped.
        if (fields.size() != 4)
            continue;
        UnshownEntry entry;
        entry.place = fields.at(0).toInt();
        entry.entry.label = fields.at(1).toString();
        entry.entry.zeroScale = fields.at(2).toString();
        entry.entry.fullScale = fields.at(3).toString();
        unshown.append(entry);
    }
    return unshown;
}

QStringList ChartSections::labelsOf(const QList<UnshownEntry> &unshown)
{
    QStringList labels;
    for (const UnshownEntry &entry : unshown)
        labels.append(entry.entry.label);
    return labels;
}
