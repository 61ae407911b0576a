// The widget-free rules of the trend page: a curve's samples, their lookup by second and the
// windows drawn from them, and the tables, schemes, scales and ranges of the series rows.
#include "trendcurve.h"
#include "trendrules.h"
#include "trendtest.h"

#include <QtTest>
#include <algorithm>

using namespace TrendRules;

namespace {

// A whole second well after the epoch.
const qint64 t0 = 1765360800000;

} // namespace

// Qt Test cases for the trend rules, run without widgets. Each `_data` slot fills the rows that
// its namesake slot reads with QFETCH, so column names and types must match in both.
class tst_TrendRules : public QObject
{
    Q_OBJECT

private slots:
    void secondLookup_data();
    void secondLookup();
    void appendKeepsTimeOrderAndSevenDays();
    void liveSamplesAfterTheClockIsSetRight_data();
    void liveSamplesAfterTheClockIsSetRight();
    void windowKeepsEverySampleWhenFew();
    void windowThinsToColumns_data();
    void windowThinsToColumns();
    void windowMapsValues();
    void feedOnlyWhenMovedAColumn_data();
    void feedOnlyWhenMovedAColumn();

    void selectorTables_data();
    void selectorTables();
    void schemes();
    void colourNearness_data();
    void colourNearness();
    void paletteWraps();
    void initialScales_data();
    void initialScales();
    void scaleCellsWiden_data();
    void scaleCellsWiden();
    void autoRangeWidensOnly();
    void ranges_data();
    void ranges();
    void copyMap_data();
    void copyMap();
    void runState_data();
    void runState();
};

// Offsets are counted from t0. The expected value is the index indexOfSecond should give for t0's
// second, or -1 when it should find none.
void tst_TrendRules::secondLookup_data()
{
    QTest::addColumn<QList<qint64>>("offsets");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << QList<qint64>{} << -1;
    QTest::newRow("before, inside, at +999") << QList<qint64>{-1, 500, 999} << 1;
    // A sample at +999 on its own is expected to give -1. The first row shows that +500 is still
    // found when both are present.
    QTest::newRow("only at +999") << QList<qint64>{999} << -1;
    // The samples at -1000 and +1000 sit exactly on the neighbouring seconds and must not be taken
    // for t0's.
    QTest::newRow("exactly at the second") << QList<qint64>{-1000, 0, 1000} << 1;
    QTest::newRow("first of two in the second") << QList<qint64>{-5, 100, 200} << 1;
    QTest::newRow("only later seconds") << QList<qint64>{1000, 2000} << -1;
}

void tst_TrendRules::secondLookup()
{
    QFETCH(QList<qint64>, offsets);
    QFETCH(int, expected);
    TrendCurve curve;
    // Each value equals its own offset, so a wrong index would also show as a wrong stored value.
    for (qint64 offset : offsets)
        curve.append(t0 + offset, double(offset));
    QCOMPARE(curve.indexOfSecond(t0), expected);
}

void tst_TrendRules::appendKeepsTimeOrderAndSevenDays()
{
    // The appends come out of time order. The curve is expected to sort them, and to keep two
    // samples with the same time in the order they came.
    TrendCurve curve;
    curve.append(t0 + 2000, 2);
    curve.append(t0, 0);
    curve.append(t0 + 1000, 1);
    curve.append(t0 + 1000, 1.5); // same time: after the earlier one
    QCOMPARE(curve.size(), 4);
    QCOMPARE(curve.timeAt(0), t0);
    // Indexes 1 and 2 are the two samples at t0 + 1000, in append order.
    QCOMPARE(curve.valueAt(1), 1.0);
    QCOMPARE(curve.valueAt(2), 1.5);
    QCOMPARE(curve.timeAt(3), t0 + 2000);

    // A week and a second at one sample a second (through the compaction): the oldest leave.
    const qint64 week = TrendCurve::maxSpanMs;
    TrendCurve held;
    // This is ten seconds more than the span holds, so the oldest samples must go. With a week of
    // 604800 s, 604810 samples are expected to keep 604801.
    const int seconds = int(week / 1000) + 10;
    for (int s = 0; s < seconds; ++s)
        held.append(t0 + qint64(s) * 1000, s);
    // Both ends of the span count. The kept samples run from last − maxSpanMs to last, which is
    // maxSpanMs/1000 + 1 whole seconds.
    QCOMPARE(held.size(), int(week / 1000) + 1);
    QCOMPARE(held.timeAt(0), t0 + qint64(seconds - 1) * 1000 - week);
    QCOMPARE(held.timeAt(held.size() - 1), t0 + qint64(seconds - 1) * 1000);
    // The sample at t0 was among those dropped, so its second is no longer found.
    QCOMPARE(held.indexOfSecond(t0), -1);
    QCOMPARE(held.indexOfSecond(t0 + qint64(seconds - 1) * 1000), held.size() - 1);
}

void tst_TrendRules::liveSamplesAfterTheClockIsSetRight_data()
{
    // A minute of live samples, then some taken with the clock ahead by aheadMs, then the
    // clock set right: the curve holds what is expected of it 20 s later.
    QTest::addColumn<qint64>("aheadMs");
    QTest::addColumn<int>("aheadSamples");
    QTest::addColumn<int>("kept");
    // For "ten days ahead", only the 20 samples after the clock is set right remain. For "30 s
    // ahead all along", the minute is stamped t0+30 s..t0+89 s and the live samples t0+60 s..t0+79
    // s; the old samples after t0+60 s go, leaving 31 old and 20 new, 51 in all.
    const qint64 day = 24 * 3600 * 1000;
    // The samples ten days ahead left nothing of the seven days behind them.
    QTest::newRow("ten days ahead for 4 s") << 10 * day << 4 << 20;
    // Still within the seven days: the minute before stays.
    QTest::newRow("an hour ahead for 4 s") << qint64(3600 * 1000) << 4 << 80;
    // An NTP correction 30 s back: the samples stamped after the new time go, and the 20 s
    // are drawn anew (the new time's own second keeps its sample beside the new one).
    QTest::newRow("30 s ahead all along") << qint64(30000) << 0 << 51;
}

void tst_TrendRules::liveSamplesAfterTheClockIsSetRight()
{
    QFETCH(qint64, aheadMs);
    QFETCH(int, aheadSamples);
    QFETCH(int, kept);
    TrendCurve curve;
    qint64 real = t0;
    for (int s = 0; s < 60; ++s, real += 1000)
        curve.appendLive(real + (aheadSamples == 0 ? aheadMs : 0), s);
    for (int s = 0; s < aheadSamples; ++s, real += 1000)
        curve.appendLive(real + aheadMs, -1);
    for (int s = 0; s < 20; ++s, real += 1000)
        curve.appendLive(real, 100 + s);
    // The loop leaves real one second past the last sample, so now is the last sample's time.
    const qint64 now = real - 1000;
    QCOMPARE(curve.size(), kept);
    QCOMPARE(curve.timeAt(curve.size() - 1), now);
    QCOMPARE(curve.valueAt(curve.size() - 1), 119.0);
    // Nothing stamped after the clock, and the last 20 s drawn from the samples since.
    const QVector<QPointF> drawn = curve.window(now - 19000, now, 200);
    QCOMPARE(drawn.last(), QPointF(double(now), 119.0));
    int live = 0;
    for (const QPointF &p : drawn) {
        QVERIFY(p.x() <= double(now) && p.y() != -1);
        // An older sample can still appear as the neighbour before the window, so only values of
        // 100 and above are counted.
        live += p.y() >= 100 ? 1 : 0;
    }
    QCOMPARE(live, 20);
}

void tst_TrendRules::windowKeepsEverySampleWhenFew()
{
    TrendCurve curve;
    for (int s = 0; s < 10; ++s)
        curve.append(t0 + s * 1000, s);
    // [3 s, 6 s] on 100 columns: 3..6 and one neighbour on each side.
    const QVector<QPointF> points = curve.window(t0 + 3000, t0 + 6000, 100);
    QCOMPARE(points.size(), 6);
    QCOMPARE(points.first(), QPointF(double(t0 + 2000), 2));
    QCOMPARE(points.last(), QPointF(double(t0 + 7000), 7));
    // A window past the data keeps the last sample, so the line reaches the window.
    QCOMPARE(curve.window(t0 + 20000, t0 + 30000, 100), QVector<QPointF>{QPointF(t0 + 9000, 9)});
    QVERIFY(TrendCurve().window(t0, t0 + 1000, 10).isEmpty());
}

// Sample values of the thinning rows: a saw with a spike in every column, a steady value, a
// step, and a steady value with one spike.
enum class Signal { Saw, Steady, Step, SpikeOnSteady };

// Gives the value of sample s in a curve of `samples` samples. Saw cycles 0..6 and adds 1000 at s
// = 50, 147, 244, …; Step goes from 5 to 7 halfway; SpikeOnSteady is 100 only at s = samples/3.
static double signalValue(Signal signal, int s, int samples)
{
    switch (signal) {
    case Signal::Saw:
        return (s % 7) + (s % 97 == 50 ? 1000 : 0);
    case Signal::Steady:
        return 5;
    case Signal::Step:
        return s < samples / 2 ? 5 : 7;
    case Signal::SpikeOnSteady:
        return s == samples / 3 ? 100 : 5;
    }
    // Keeps a return on every path, for a Signal outside the switch.
    return 0;
}

// The drawn line's value at x, between the points on either side of it.
static double lineAt(const QVector<QPointF> &points, double x)
{
    // lower_bound finds the first point at or after x, so the point before it, if any, lies on the
    // left.
    const auto after = std::lower_bound(points.begin(), points.end(), x,
                                        [](const QPointF &p, double v) { return p.x() < v; });
    // Left of the first point or right of the last, the line is held flat at that end's value.
    if (after == points.begin())
        return after->y();
    if (after == points.end())
        return points.last().y();
    const QPointF a = *(after - 1);
    const QPointF b = *after;
    // Two points at the same x give the later value rather than dividing by zero. Otherwise the
    // value is interpolated linearly: (0,0) and (10,10) at x = 4 give 4.
    return b.x() == a.x() ? b.y() : a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x());
}

// QTest::addColumn and QFETCH need Signal registered as a metatype.
Q_DECLARE_METATYPE(Signal)

void tst_TrendRules::windowThinsToColumns_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("columns");
    QTest::addColumn<Signal>("signal");
    QTest::addColumn<int>("maxPoints");
    // The limit is two points per column: 1500 columns allow 3000.
    QTest::newRow("day at 1 s on 1500 columns") << 86400 << 1500 << Signal::Saw << 3000;
    // 201 samples on 100 columns is just over two a column, so thinning must already begin there.
    QTest::newRow("just above two a column") << 201 << 100 << Signal::Saw << 200;
    QTest::newRow("one column") << 1000 << 1 << Signal::Saw << 2;
    // A steady stretch is drawn by its ends, a step or a spike by a few more.
    QTest::newRow("steady day") << 86400 << 1500 << Signal::Steady << 2;
    QTest::newRow("step") << 86400 << 1500 << Signal::Step << 4;
    QTest::newRow("spike on steady") << 86400 << 1500 << Signal::SpikeOnSteady << 5;
}

void tst_TrendRules::windowThinsToColumns()
{
    QFETCH(int, samples);
    QFETCH(int, columns);
    QFETCH(Signal, signal);
    QFETCH(int, maxPoints);
    TrendCurve curve;
    for (int s = 0; s < samples; ++s)
        curve.append(t0 + qint64(s) * 1000, signalValue(signal, s, samples));
    // This is the last sample's time, so the window covers every sample.
    const qint64 end = t0 + qint64(samples - 1) * 1000;
    const QVector<QPointF> points = curve.window(t0, end, columns);
    QVERIFY2(points.size() <= maxPoints, qPrintable(QString::number(points.size())));
    QVERIFY(std::is_sorted(points.begin(), points.end(),
                           [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));
    // The line runs from the first column to the last.
    const double columnMs = double(end - t0) / columns;
    // The first point must fall in column 0 and the last in the final column.
    QVERIFY(points.first().x() < t0 + columnMs);
    QVERIFY(points.last().x() > end - columnMs);
    // Every drawn point is a stored sample, and in every column the line reaches the lowest and
    // the highest sample: no spike is lost.
    for (const QPointF &p : points) {
        // Samples sit on whole seconds, so truncating a point's x finds the sample it was drawn
        // from.
        const int i = curve.indexOfSecond(qint64(p.x()));
        QVERIFY(i >= 0 && curve.valueAt(i) == p.y());
    }
    // These sentinels lie far beyond any signal value, so a column's first sample always replaces
    // them.
    QVector<double> sampleLow(columns, 1e300), sampleHigh(columns, -1e300);
    for (int i = 0; i < curve.size(); ++i) {
        // The last sample lies at end, which divides to exactly `columns`; the clamp puts it in
        // the final column.
        const int c = std::min(int((curve.timeAt(i) - t0) / columnMs), columns - 1);
        sampleLow[c] = std::min(sampleLow[c], curve.valueAt(i));
        sampleHigh[c] = std::max(sampleHigh[c], curve.valueAt(i));
    }
    QVector<double> lineLow(columns, 1e300), lineHigh(columns, -1e300);
    auto reach = [&](int c, double y) {
        lineLow[c] = std::min(lineLow[c], y);
        lineHigh[c] = std::max(lineHigh[c], y);
    };
    for (const QPointF &p : points)
        reach(std::min(int((p.x() - t0) / columnMs), columns - 1), p.y());
    // A flat stretch may be drawn only by its ends, which lie in other columns. The line's
    // interpolated value at each sample's time therefore also counts as reaching that sample's
    // column.
    for (int i = 0; i < curve.size(); ++i) {
        const int c = std::min(int((curve.timeAt(i) - t0) / columnMs), columns - 1);
        reach(c, lineAt(points, double(curve.timeAt(i))));
    }
    for (int c = 0; c < columns; ++c) {
        // The line's reach in each column must cover that column's samples, so thinning may not
        // cut off a low or a high.
        QVERIFY2(lineLow[c] <= sampleLow[c] && lineHigh[c] >= sampleHigh[c],
                 qPrintable(QString("column %1 draws %2..%3, holds %4..%5")
                                .arg(c)
                                .arg(lineLow[c])
                                .arg(lineHigh[c])
                                .arg(sampleLow[c])
                                .arg(sampleHigh[c])));
    }
}

void tst_TrendRules::windowMapsValues()
{
    TrendCurve curve;
    curve.append(t0, 5);
    curve.append(t0 + 1000, 10);
    // The map takes [z, f] = [0, 10] onto [Z, F] = [0, 100], so 5 draws at 50 and 10 at 100.
    ScaleMap map;
    map.z = 0;
    map.f = 10;
    map.Z = 0;
    map.F = 100;
    const QVector<QPointF> points = curve.window(t0, t0 + 1000, 10, &map);
    QCOMPARE(points, (QVector<QPointF>{QPointF(t0, 50), QPointF(t0 + 1000, 100)}));
    // The curve itself keeps its own values.
    QCOMPARE(curve.valueAt(0), 5.0);
}

// With a 500 ms column, a 250 ms shift stays inside one column and needs no feed. A shift of ±500
// ms moves a whole column either way, and a new column count needs a feed even without a shift.
void tst_TrendRules::feedOnlyWhenMovedAColumn_data()
{
    QTest::addColumn<qint64>("shiftMs");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("feeds");
    // 10 minutes on 1200 columns: a column is 500 ms.
    QTest::newRow("half a column") << qint64(250) << 1200 << false;
    QTest::newRow("one column") << qint64(500) << 1200 << true;
    QTest::newRow("back a column") << qint64(-500) << 1200 << true;
    QTest::newRow("resized") << qint64(0) << 1000 << true;
}

void tst_TrendRules::feedOnlyWhenMovedAColumn()
{
    QFETCH(qint64, shiftMs);
    QFETCH(int, columns);
    QFETCH(bool, feeds);
    // A default FedWindow, never fed, must ask for a feed.
    QVERIFY(FedWindow().needsFeed(t0, t0 + 600000, 1200));
    // This window was already fed for [t0, t0 + 10 min] on 1200 columns. Each row shifts it or
    // changes its column count.
    FedWindow fed{t0, t0 + 600000, 1200, true};
    QCOMPARE(fed.needsFeed(t0 + shiftMs, t0 + 600000 + shiftMs, columns), feeds);
}

void tst_TrendRules::selectorTables_data()
{
    // Index into both selector tables. range and sampling are the expected seconds, or -1 where
    // the index falls outside that table.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("sampling");
    QTest::newRow("first") << 0 << 60 << 1;
    QTest::newRow("10 min, 10 s") << 3 << 600 << 10;
    QTest::newRow("last sampling") << 7 << 7200 << 300;
    // Index 8 is past the sampling table, whose last entry is 7 (300 s), but still inside the
    // range table.
    QTest::newRow("past sampling") << 8 << 10800 << -1;
    QTest::newRow("24 h") << 11 << 86400 << -1;
    QTest::newRow("7 days") << 13 << 604800 << -1;
    // Index 14 is past the range table too, whose entry 13 is seven days.
    QTest::newRow("past both") << 14 << -1 << -1;
    QTest::newRow("none chosen") << -1 << -1 << -1;
}

void tst_TrendRules::selectorTables()
{
    QFETCH(int, index);
    QFETCH(int, range);
    QFETCH(int, sampling);
    QCOMPARE(rangeSecondsAt(index), range);
    QCOMPARE(samplingSecondsAt(index), sampling);
}

void tst_TrendRules::schemes()
{
    // Schemes are looked up by index 0..2. The last two checks expect a null pointer for 3 and -1.
    const ColourScheme *black = colourScheme(1);
    QVERIFY(black);
    QVERIFY(black->foreground == (Rgb{255, 255, 255}));
    QVERIFY(black->background == (Rgb{0, 0, 0}));
    QVERIFY(black->guide1 == (Rgb{255, 0, 0}));
    QVERIFY(black->guide2 == (Rgb{0, 255, 0}));
    QVERIFY(colourScheme(0)->guide2 == (Rgb{170, 0, 0}));
    QVERIFY(colourScheme(0)->guideLabels == (Rgb{0, 0, 0}));
    QVERIFY(colourScheme(2)->background == (Rgb{128, 128, 128}));
    QVERIFY(colourScheme(2)->guide2 == (Rgb{255, 255, 0}));
    QVERIFY(QByteArray(colourScheme(2)->selectorStyle).contains("background-color: gray"));
    QVERIFY(!colourScheme(3));
    QVERIFY(!colourScheme(-1));
}

void tst_TrendRules::colourNearness_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<bool>("near");
    // Against (100, 100, 100), components up to 10 off are still near, and 11 off on any one is
    // not.
    QTest::newRow("same") << 100 << 100 << 100 << true;
    QTest::newRow("10 off on two") << 110 << 90 << 100 << true;
    QTest::newRow("11 off on red") << 111 << 100 << 100 << false;
    QTest::newRow("11 off on blue") << 100 << 100 << 89 << false;
}

void tst_TrendRules::colourNearness()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(bool, near);
    // Checking both orders also requires the comparison to be symmetric.
    QCOMPARE(colorComponents({100, 100, 100}, {red, green, blue}), near);
    QCOMPARE(colorComponents({red, green, blue}, {100, 100, 100}), near);
}

void tst_TrendRules::paletteWraps()
{
    // The palette has 15 colours and paletteIndex wraps: 15 gives the first (red) and 16 the
    // second (green).
    QCOMPARE(seriesPalette().size(), 15);
    QCOMPARE(seriesPalette().at(paletteIndex(0)), Qt::red);
    QCOMPARE(seriesPalette().at(paletteIndex(6)), Qt::gray);
    QCOMPARE(seriesPalette().at(paletteIndex(14)), Qt::lightGray);
    QCOMPARE(seriesPalette().at(paletteIndex(15)), Qt::red);
    QCOMPARE(seriesPalette().at(paletteIndex(16)), Qt::green);
}

void tst_TrendRules::initialScales_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("zero");
    QTest::addColumn<QString>("full");
    // Each row is a name, the table text, and the expected zero and full cells. The value is cut
    // to an integer, then 1 is taken off and added: "12.5" → 12 → 11 and 13. Text, empty, infinite
    // and NaN values give -1 and 1. The largest int gives 2147483648, so full is worked out beyond
    // int's range.
    const QList<QStringList> rows{
        {"whole", "12", "11", "13"},
        {"negative", "-3", "-4", "-2"},
        {"fraction", "3.25", "2", "4"},
        {"half", "12.5", "11", "13"},
        // Converted to an integer the fraction is cut towards zero: -3.
        {"negative fraction", "-3.25", "-4", "-2"},
        {"small negative fraction", "-0.5", "-1", "1"},
        {"zero", "0", "-1", "1"},
        {"million", "1000000", "999999", "1000001"},
        {"million as the table shows it", "1e+06", "999999", "1000001"},
        {"text", "open", "-1", "1"},
        {"empty", "", "-1", "1"},
        {"infinity", "inf", "-1", "1"},
        {"not a number", "nan", "-1", "1"},
        {"largest int", "2147483647", "2147483646", "2147483648"},
    };
    for (const QStringList &row : rows)
        QTest::newRow(qPrintable(row[0])) << row[1] << row[2] << row[3];
}

void tst_TrendRules::initialScales()
{
    QFETCH(QString, value);
    QFETCH(QString, zero);
    QFETCH(QString, full);
    const ScaleTexts scales = TrendRules::initialScales(value);
    QCOMPARE(scales.zero, zero);
    QCOMPARE(scales.full, full);
}

void tst_TrendRules::scaleCellsWiden_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("zero");
    QTest::addColumn<bool>("full");
    // An empty cell is widened either way. Otherwise zero is widened when the value is at or below
    // the cell, and full when it is at or above it.
    QTest::newRow("empty cell") << "" << 3.0 << true << true;
    QTest::newRow("equal") << "3" << 3.0 << true << true;
    QTest::newRow("below") << "3" << 2.0 << true << false;
    QTest::newRow("above") << "3" << 4.0 << false << true;
}

void tst_TrendRules::scaleCellsWiden()
{
    QFETCH(QString, cell);
    QFETCH(double, value);
    QFETCH(bool, zero);
    QFETCH(bool, full);
    QCOMPARE(widensZero(cell, value), zero);
    QCOMPARE(widensFull(cell, value), full);
}

void tst_TrendRules::autoRangeWidensOnly()
{
    // The bounds start at [0, 1]. Each widening sets the axis to the bounds plus an eighth of
    // their span on either side.
    float max = 1.0f;
    float min = 0.0f;
    AxisRange axis{0, 0};
    // 5 raises max to 5: span 5, margin 0.625, axis [-0.625, 5.625].
    QVERIFY(widenAutoRange(&max, &min, 5.0f, false, &axis));
    QCOMPARE(axis.lower, -0.625);
    QCOMPARE(axis.upper, 5.625);
    // -2 lowers min: span 7, margin 0.875, axis [-2.875, 5.875].
    QVERIFY(widenAutoRange(&max, &min, -2.0f, false, &axis));
    QCOMPARE(axis.lower, -2.875);
    QCOMPARE(axis.upper, 5.875);
    // Inside the bounds: nothing moves.
    QVERIFY(!widenAutoRange(&max, &min, 1.0f, false, &axis));
    // While a row is selected the bounds still grow, the axis stays.
    QVERIFY(!widenAutoRange(&max, &min, 9.0f, true, &axis));
    // The bounds now include 9, though the selected-row call left the axis where it was.
    QCOMPARE(max, 9.0f);
    QCOMPARE(min, -2.0f);
}

void tst_TrendRules::ranges_data()
{
    QTest::addColumn<bool>("ofRow");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    // rowRange adds 12.5 % of the span on each side: 0..100 → -12.5..112.5. It treats zero above
    // full the same way and gives ±1 when zero equals full.
    QTest::newRow("row 0..100") << true << 0.0 << 100.0 << -12.5 << 112.5;
    QTest::newRow("row zero == full") << true << 20.0 << 20.0 << 19.0 << 21.0;
    QTest::newRow("row zero above full") << true << 100.0 << 0.0 << -12.5 << 112.5;
    // extremesRange adds 5 % on each side: 20.8 and 20 span 0.8, for a margin of 0.04. A zero
    // extent gives ±1.
    QTest::newRow("extremes untouched") << false << 1.0 << 0.0 << -0.05 << 1.05;
    QTest::newRow("extremes 20.8..20") << false << 20.8 << 20.0 << 19.96 << 20.84;
    QTest::newRow("extremes of zero extent") << false << 7.0 << 7.0 << 6.0 << 8.0;
}

void tst_TrendRules::ranges()
{
    QFETCH(bool, ofRow);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, lower);
    QFETCH(double, upper);
    const AxisRange range = ofRow ? rowRange(a, b) : extremesRange(a, b);
    // qFuzzyCompare absorbs binary rounding such as 20.8 − 20. It cannot compare against 0, and no
    // expected bound here is 0.
    QVERIFY2(qFuzzyCompare(range.lower, lower) && qFuzzyCompare(range.upper, upper),
             qPrintable(QString("[%1, %2]").arg(range.lower).arg(range.upper)));
}

void tst_TrendRules::copyMap_data()
{
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("f");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("mapped");
    // Onto the selected row's [0, 100].
    QTest::newRow("0..10: 2.5") << 0.0 << 10.0 << 2.5 << 25.0;
    QTest::newRow("0..10: 5") << 0.0 << 10.0 << 5.0 << 50.0;
    QTest::newRow("reversed 10..0: 2.5") << 10.0 << 0.0 << 2.5 << 75.0;
    // With z equal to f there is no span to divide by, and any value is expected at the middle of
    // [Z, F].
    QTest::newRow("zero == full: middle") << 4.0 << 4.0 << 123.0 << 50.0;
}

void tst_TrendRules::copyMap()
{
    QFETCH(double, z);
    QFETCH(double, f);
    QFETCH(double, y);
    QFETCH(double, mapped);
    ScaleMap map;
    map.z = z;
    map.f = f;
    map.Z = 0;
    map.F = 100;
    QCOMPARE(map.apply(y), mapped);
}

void tst_TrendRules::runState_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("paused");
    // Only exact texts count: "Pause" and its Chinese form mean running, "Start" and its Chinese
    // form mean paused. Other case or empty text means neither.
    QTest::newRow("pause, Chinese") << zh("暂停") << true << false;
    QTest::newRow("pause, English") << "Pause" << true << false;
    QTest::newRow("start, Chinese") << zh("开始") << false << true;
    QTest::newRow("start, English") << "Start" << false << true;
    QTest::newRow("other case") << "pause" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void tst_TrendRules::runState()
{
    QFETCH(QString, text);
    QFETCH(bool, running);
    QFETCH(bool, paused);
    QCOMPARE(trendRunning(text), running);
    QCOMPARE(trendPaused(text), paused);
}

// Runs on a QCoreApplication without a GUI, since no case here needs widgets.
QTEST_GUILESS_MAIN(tst_TrendRules)
#include "tst_trendrules.moc"
