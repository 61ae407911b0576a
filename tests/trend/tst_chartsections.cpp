/*
 * Tests ChartSections against a real INI file in a fresh temporary directory, checking the exact
 * keys that reach the file through a second settings object. The layout the tests expect is as
 * follows. "Section/0" holds the number of sections and "Section/N" the row count of section N.
 * Group "SectionN" holds each row's label under its 1-based row number, its zero scale as MaxR,
 * its full scale as MinR, and the section's name. Adding, naming, modifying, removing, malformed
 * counts, writes that fail and the placing of unshown entries each get their own slot.
 */
#include "chartsections.h"
#include "trendtest.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a labelled row; only the gap test makes a row with hasLabel false.
SectionEntry entry(const QString &label, const QString &zero, const QString &full)
{
    return {label, zero, full, true};
}

// The remove and modify expectations spell out these labels and scales literally, so changing a
// row here means changing those key lists too; rowsA carries a negative zero scale.
const QList<SectionEntry> rowsA{entry("a1", "0", "100"), entry("a2", "-1", "1")};
const QList<SectionEntry> rowsB{entry("b1", "5", "6")};
const QList<SectionEntry> rowsC{entry("c1", "1", "2"), entry("c2", "3", "4"),
                                entry("c3", "5", "6")};

} // namespace

// The section records of a real per-project settings file, read back from the file itself.
class tst_ChartSections : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test slot, so each slot starts on a new empty directory and file.
    void init();
    void firstAddReplacesThePlaceholder();
    void rowWithoutLabelLeavesAGap();
    void entriesReadBack();
    void countsThatAreNoNumbers_data();
    void countsThatAreNoNumbers();
    void newNames_data();
    void newNames();
    void remove_data();
    void remove();
    void removeOutOfRange();
    void modifyRenamesAndReplaces();
    void writeThatFailsKeepsTheFile();
    void unshownEntriesPutBack_data();
    void unshownEntriesPutBack();

private:
    // Every key of the file as "key=value", sorted, through a settings object of its own.
    QStringList fileKeys() const;
    // Unlike fileKeys it calls no sync on m_settings first, so looking at the file never flushes
    // changes still pending in that object.
    QStringList diskKeys() const;

    // Reset after m_dir in init because the settings file lives inside that directory.
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<QSettings> m_settings;
    // Kept so second settings objects and settingsKeysOnDisk can open the same file.
    QString m_path;
};

void tst_ChartSections::init()
{
    // Resetting destroys the previous QTemporaryDir, which removes its directory by default, so no
    // file leaks from one slot into the next.
    m_dir.reset(new QTemporaryDir);
    m_path = m_dir->filePath(QStringLiteral("line1.ini"));
    m_settings.reset(new QSettings(m_path, QSettings::IniFormat));
}

QStringList tst_ChartSections::diskKeys() const
{
    return settingsKeysOnDisk(m_path);
}

QStringList tst_ChartSections::fileKeys() const
{
    // Without this sync the separate QSettings below would read the file as it was before the last
    // changes.
    m_settings->sync();
    QSettings file(m_path, QSettings::IniFormat);
    QStringList keys;
    for (const QString &key : file.allKeys())
        keys << key + QLatin1Char('=') + file.value(key).toString();
    // Sorting makes the comparison independent of allKeys order; the expected lists are in this
    // byte order, so "Section/0" comes before "Section1/1" because '/' sorts before '1', and "Max"
    // before "Min" and "name".
    keys.sort();
    return keys;
}

void tst_ChartSections::firstAddReplacesThePlaceholder()
{
    ChartSections sections(m_settings.data());
    // The placeholder "Section/1=value" is no number, so both the section count and section 1's
    // row count read 0.
    sections.startFile();
    QCOMPARE(fileKeys(), QStringList{"Section/1=value"});
    QCOMPARE(sections.count(), 0);
    QCOMPARE(sections.entryCount(1), 0);

    // With no sections yet, the number appended to the base name is 1.
    const QString name = sections.newName(QStringLiteral("数据组合"));
    QCOMPARE(name, QStringLiteral("数据组合1"));
    // add returns the new section's 1-based number. The placeholder is overwritten by the row
    // count 3, and e.g. c1 with zero "1" and full "2" becomes Max1=1 and Min1=2.
    QCOMPARE(sections.add(rowsC, name), 1);
    QCOMPARE(fileKeys(),
             (QStringList{"Section/0=1", "Section/1=3", "Section1/1=c1", "Section1/2=c2",
                          "Section1/3=c3", "Section1/Max1=1", "Section1/Max2=3", "Section1/Max3=5",
                          "Section1/Min1=2", "Section1/Min2=4", "Section1/Min3=6",
                          "Section1/name=数据组合1"}));
}

void tst_ChartSections::rowWithoutLabelLeavesAGap()
{
    ChartSections sections(m_settings.data());
    SectionEntry gap;
    gap.hasLabel = false;
    // The unlabelled row sits in the middle, as row 2 of 3.
    sections.add({entry("x", "1", "2"), gap, entry("z", "5", "6")}, QStringLiteral("s"));
    // Row 2 writes no keys at all, yet rows keep their numbers: z stays row 3 and the row count is
    // still 3.
    QCOMPARE(fileKeys(), (QStringList{"Section/0=1", "Section/1=3", "Section1/1=x", "Section1/3=z",
                                      "Section1/Max1=1", "Section1/Max3=5", "Section1/Min1=2",
                                      "Section1/Min3=6", "Section1/name=s"}));
    // The gap reads back as an entry with empty texts.
    QCOMPARE(sections.labelNames(1), (QStringList{"x", "", "z"}));
    // The gap's zero scale reads back as a null string, not as "0".
    QCOMPARE(sections.entries(1)[1].zeroScale, QString());
}

void tst_ChartSections::entriesReadBack()
{
    ChartSections sections(m_settings.data());
    sections.add(rowsA, QStringLiteral("first"));
    sections.add(rowsB, QStringLiteral("second"));
    QCOMPARE(sections.count(), 2);
    QCOMPARE(sections.names(), (QStringList{"first", "second"}));
    const QList<SectionEntry> read = sections.entries(1);
    QCOMPARE(read.size(), 2);
    // Max carries the zero scale, Min the full scale.
    QCOMPARE(m_settings->value("Section1/Max1").toString(), QStringLiteral("0"));
    QCOMPARE(read[0].label, QStringLiteral("a1"));
    QCOMPARE(read[0].zeroScale, QStringLiteral("0"));
    QCOMPARE(read[0].fullScale, QStringLiteral("100"));
    QCOMPARE(read[1].zeroScale, QStringLiteral("-1"));
    QCOMPARE(sections.labelNames(2), QStringList{"b1"});
    // Only two sections exist, so section 3 reads as no rows rather than failing.
    QCOMPARE(sections.entries(3).size(), 0);
    // Section numbers start at 1: the count of sections is no section.
    QCOMPARE(sections.entryCount(0), 0);
    QCOMPARE(sections.entries(0).size(), 0);
}

void tst_ChartSections::countsThatAreNoNumbers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("sectionCount");
    QTest::addColumn<int>("entryCount");

    QTest::newRow("placeholder") << "Section/1" << QVariant("value") << 0 << 0;
    QTest::newRow("label count no number") << "Section/1" << QVariant("x3") << 0 << 0;
    QTest::newRow("negative label count") << "Section/1" << QVariant(-4) << 0 << 0;
    QTest::newRow("section count no number") << "Section/0" << QVariant("many") << 0 << 0;
    QTest::newRow("negative section count") << "Section/0" << QVariant(-2) << 0 << 0;
    // A section count of 5,000,000 is reported as 1000, while section 1's row count stays 0
    // because "Section/1" was never written.
    QTest::newRow("huge section count") << "Section/0" << QVariant(5000000) << 1000 << 0;
}

void tst_ChartSections::countsThatAreNoNumbers()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, sectionCount);
    QFETCH(int, entryCount);
    // Written before ChartSections is built on the same settings object, so the sections see the
    // malformed value.
    m_settings->setValue(key, value);
    ChartSections sections(m_settings.data());
    QCOMPARE(sections.count(), sectionCount);
    QCOMPARE(sections.entryCount(1), entryCount);
    QCOMPARE(sections.entries(1).size(), entryCount);
}

void tst_ChartSections::newNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");

    // The number after the base name is count + 1; with two sections it is 3. When that name is
    // taken, "_1", "_2" and so on are tried until one is free, whatever order the existing names
    // were added in.
    QTest::newRow("none") << QStringList{} << "数据组合1";
    QTest::newRow("third, free") << QStringList{"数据组合1", "x"} << "数据组合3";
    QTest::newRow("third, taken") << QStringList{"数据组合3", "y"} << "数据组合3_1";
    QTest::newRow("third, _1 taken too")
        << QStringList{"数据组合3", "数据组合3_1"} << "数据组合3_2";
    QTest::newRow("taken up to _2")
        << QStringList{"数据组合4_1", "数据组合4", "数据组合4_2"} << "数据组合4_3";
}

void tst_ChartSections::newNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    ChartSections sections(m_settings.data());
    for (const QString &name : existing)
        sections.add(rowsB, name);
    const QString name = sections.newName(QStringLiteral("数据组合"));
    QCOMPARE(name, expected);
    sections.add(rowsB, name);
    // The freshly made name must be unique among the sections once it is added.
    QCOMPARE(sections.names().count(expected), 1);
}

void tst_ChartSections::remove_data()
{
    QTest::addColumn<int>("sectionsBefore");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("keys");

    // Removing section 2 of three moves section 3 down to number 2: its row count 3 goes to
    // "Section/2", its keys to group Section2, and "Section/3" and Section3 disappear, leaving
    // "Section/0=2".
    QTest::newRow("middle of three")
        << 3 << 2 << QStringList{"Section/0=2",      "Section/1=2",       "Section/2=3",
                                 "Section1/1=a1",    "Section1/2=a2",     "Section1/Max1=0",
                                 "Section1/Max2=-1", "Section1/Min1=100", "Section1/Min2=1",
                                 "Section1/name=A",  "Section2/1=c1",     "Section2/2=c2",
                                 "Section2/3=c3",    "Section2/Max1=1",   "Section2/Max2=3",
                                 "Section2/Max3=5",  "Section2/Min1=2",   "Section2/Min2=4",
                                 "Section2/Min3=6",  "Section2/name=C"};
    // Removing the last section simply drops its count and group; section 2 now holds rowsB.
    QTest::newRow("last of three")
        << 3 << 3 << QStringList{"Section/0=2",      "Section/1=2",       "Section/2=1",
                                 "Section1/1=a1",    "Section1/2=a2",     "Section1/Max1=0",
                                 "Section1/Max2=-1", "Section1/Min1=100", "Section1/Min2=1",
                                 "Section1/name=A",  "Section2/1=b1",     "Section2/Max1=5",
                                 "Section2/Min1=6",  "Section2/name=B"};
    // Removing the only section leaves just "Section/0=0", with no row count for section 1.
    QTest::newRow("the only one") << 1 << 1 << QStringList{"Section/0=0"};
}

void tst_ChartSections::remove()
{
    QFETCH(int, sectionsBefore);
    QFETCH(int, removed);
    QFETCH(QStringList, keys);
    ChartSections sections(m_settings.data());
    const QList<QList<SectionEntry>> rows{rowsA, rowsB, rowsC};
    const QStringList names{"A", "B", "C"};
    for (int i = 0; i < sectionsBefore; ++i)
        sections.add(rows[i], names[i]);
    // remove reports success with true; the file is then checked key by key.
    QVERIFY(sections.remove(removed));
    QCOMPARE(fileKeys(), keys);
    QCOMPARE(sections.count(), sectionsBefore - 1);
}

void tst_ChartSections::removeOutOfRange()
{
    ChartSections sections(m_settings.data());
    sections.add(rowsA, QStringLiteral("A"));
    const QStringList before = fileKeys();
    // 0, -1 and count + 1 are outside the 1-based range and are rejected without any write.
    for (int n : {0, -1, 2})
        QVERIFY(!sections.remove(n));
    QVERIFY(!sections.modify(2, rowsB, QStringLiteral("B")));
    QVERIFY(!sections.modify(0, rowsB, QStringLiteral("B")));
    QCOMPARE(fileKeys(), before);
}

void tst_ChartSections::modifyRenamesAndReplaces()
{
    ChartSections sections(m_settings.data());
    sections.add(rowsC, QStringLiteral("C"));
    sections.add(rowsA, QStringLiteral("A"));
    // Three rows become one: no entry of the old rows stays behind.
    QVERIFY(sections.modify(1, rowsB, QStringLiteral("renamed")));
    // Section 1's row count drops from 3 to 1, and rows 2 and 3 of rowsC lose their labels and
    // Max/Min keys.
    QCOMPARE(fileKeys(),
             (QStringList{"Section/0=2", "Section/1=1", "Section/2=2", "Section1/1=b1",
                          "Section1/Max1=5", "Section1/Min1=6", "Section1/name=renamed",
                          "Section2/1=a1", "Section2/2=a2", "Section2/Max1=0", "Section2/Max2=-1",
                          "Section2/Min1=100", "Section2/Min2=1", "Section2/name=A"}));
}

void tst_ChartSections::writeThatFailsKeepsTheFile()
{
    ChartSections sections(m_settings.data());
    QCOMPARE(sections.add(rowsA, QStringLiteral("A")), 1);
    QVERIFY(!sections.writeFailed());
    const QStringList stored = diskKeys();
    QVERIFY(stored.contains(QStringLiteral("Section1/name=A")));
    {
        // While this object lives, add returns 0 instead of a section number, and modify and
        // remove return false; each one sets writeFailed.
        FullDisk full;
        QVERIFY(full.isActive());
        QCOMPARE(sections.add(rowsB, QStringLiteral("B")), 0);
        QVERIFY(sections.writeFailed());
        QVERIFY(!sections.modify(1, rowsB, QStringLiteral("renamed")));
        QVERIFY(sections.writeFailed());
        QVERIFY(!sections.remove(1));
        QVERIFY(sections.writeFailed());
        // The sections read as the file holds them.
        QCOMPARE(sections.names(), QStringList{QStringLiteral("A")});
        QCOMPARE(sections.entries(1).size(), rowsA.size());
    }
    // After the scope ends, the file still holds only what was written before.
    QCOMPARE(diskKeys(), stored);
    // Nothing unsaved reaches the file later either, when the settings object goes.
    m_settings.reset();
    QCOMPARE(diskKeys(), stored);

    // With room again a change is written and says so.
    m_settings.reset(new QSettings(m_path, QSettings::IniFormat));
    ChartSections again(m_settings.data());
    QCOMPARE(again.add(rowsB, QStringLiteral("B")), 2);
    QVERIFY(!again.writeFailed());
    QVERIFY(diskKeys().contains(QStringLiteral("Section2/name=B")));
}

void tst_ChartSections::unshownEntriesPutBack_data()
{
    QTest::addColumn<QStringList>("shown");
    // Entries not shown as "place:label".
    QTest::addColumn<QStringList>("unshown");
    // Labels of the rows withUnshown returns, in order.
    QTest::addColumn<QStringList>("saved");
    // Places and labels of the entries withUnshown reports it inserted, as "place:label".
    QTest::addColumn<QStringList>("kept");
    // Unshown entries at places 0 and 1 go in front of the shown AI3.
    QTest::newRow("in their places")
        << QStringList{"AI3"} << QStringList{"0:AI1", "1:AI2"} << QStringList{"AI1", "AI2", "AI3"}
        << QStringList{"0:AI1", "1:AI2"};
    // Unshown entries given out of order are still placed and reported by ascending place.
    QTest::newRow("given in any order") << QStringList{"b"} << QStringList{"2:c", "0:a"}
                                        << QStringList{"a", "b", "c"} << QStringList{"0:a", "2:c"};
    // Place 4 is past the end of a two-row result, so x lands last and is reported at place 1.
    QTest::newRow("after fewer rows")
        << QStringList{"a"} << QStringList{"4:x"} << QStringList{"a", "x"} << QStringList{"1:x"};
    // AI1 is already shown, so only AI2 is inserted and reported.
    QTest::newRow("added back by hand")
        << QStringList{"AI1", "AI3"} << QStringList{"0:AI1", "1:AI2"}
        << QStringList{"AI1", "AI2", "AI3"} << QStringList{"1:AI2"};
}

// What a section's saving writes for entries it could not show, and where it keeps them then;
// each entry keeps its scale texts, also through the variant the section list holds.
void tst_ChartSections::unshownEntriesPutBack()
{
    QFETCH(QStringList, shown);
    QFETCH(QStringList, unshown);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, kept);
    QList<SectionEntry> rows;
    for (const QString &label : shown)
        rows << entry(label, "0", "1");
    QList<UnshownEntry> left;
    for (const QString &text : unshown) {
        // The label is the text after the first colon and the place the number before it.
        const QString label = text.section(':', 1);
        // Each unshown entry gets scale texts made from its label, e.g. "AI1" gets "AI10" and
        // "AI11", so the checks below can tell it from shown rows, whose scales are "0" and "1".
        left << UnshownEntry{text.section(':', 0, 0).toInt(),
                             entry(label, label + "0", label + "1")};
    }
    // The round trip through the variant must keep each entry's place, label and both scale texts.
    left = ChartSections::unshownFromVariant(ChartSections::unshownToVariant(left));
    QList<UnshownEntry> put;
    const QList<SectionEntry> result = ChartSections::withUnshown(rows, left, &put);
    QStringList labels;
    for (const SectionEntry &row : result) {
        labels << row.label;
        const bool wasShown = shown.contains(row.label);
        QCOMPARE(row.zeroScale, wasShown ? QStringLiteral("0") : row.label + "0");
        QCOMPARE(row.fullScale, wasShown ? QStringLiteral("1") : row.label + "1");
    }
    QCOMPARE(labels, saved);
    QStringList places;
    for (const UnshownEntry &e : put) {
        places << QString::number(e.place) + ':' + e.entry.label;
        // Each reported place indexes the row in the result that carries that entry.
        QCOMPARE(result.at(e.place).label, e.entry.label);
    }
    QCOMPARE(places, kept);
}

// Runs the tests under a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(tst_ChartSections)
#include "tst_chartsections.moc"
