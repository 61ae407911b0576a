// Prints the time and the peak memory of the report page's work and of housekeeping runs, ten
// 7-day reports in a row on six days of 25 labels at a poll a second, and the report page's aims
// in the window on a week of them, each with the figure measured. The databases are generated
// once and kept for later runs; housekeeping runs on a copy. Run offscreen
// (QT_QPA_PLATFORM=offscreen) or on a screen:
//   trend_report [database file [week file [six-day file]]]
//       database file: default <program folder>/trend_report.db;
//       week file: default <build>/bench_data/trend_history_week.db (made when missing);
//       six-day file: default <build>/bench_data/trend_history_6d.db (made when missing).
#include "benchwindow.h"
#include "datafill.h"
#include "historyparallelread.h"
#include "historytrim.h"
#include "processmemory.h"
#include "reportmodel.h"
#include "reportquery.h"
#include "reportworkbook.h"
#include "sqlitehandler.h"
#include "weekhistory.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The 25 labels are named label00 to label24 by labelName, and generate gives each one its own
// band of values.
const int labelCount = 25;
const int projectId = 1;
const int daySeconds = 86400;
// Polls a second for the last 100,000 s (and ten minutes), one every 30 s for the week before.
const int reportPolls = 100000;
// densePolls is 100,600, which is the 100,000 polls of the big report plus the ten minutes after
// them.
const int densePolls = reportPolls + 600;
const int sparseStepSeconds = 30;
// 7 * 86,400 / 30 = 20,160 sparse polls, which cover exactly the seven days from firstSample to
// denseStart.
const int sparsePolls = 7 * daySeconds / sparseStepSeconds;
// The start is a fixed local time, so every run generates the same stamps. The sparse week runs
// from here to denseStart.
const QDateTime firstSample(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime);
const QDateTime denseStart = firstSample.addSecs(7 * daySeconds);
// lastSample lies one second past the last dense poll, which is n = 100,599 at denseStart +
// 100,599.123 s. Every span below is measured back from it.
const QDateTime lastSample = denseStart.addSecs(densePolls);
// Six days of the week's kind, read by 7-day reports.
const int sixDayPolls = 6 * daySeconds;

// Names are two digits with zero padding, so label 7 becomes label07 and the names sort in index
// order.
QString labelName(int i)
{
    return QStringLiteral("label%1").arg(i, 2, 10, QLatin1Char('0'));
}

// labels(3) gives label00, label01 and label02. The count takes a prefix of the 25 generated
// labels.
QStringList labels(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << labelName(i);
    return names;
}

// 25 x (100,600 + 20,160) = 3,019,000 rows. This total goes to startDataFill and is printed in
// main.
qint64 totalRows()
{
    return qint64(labelCount) * (densePolls + sparsePolls);
}

// Fills the sparse week first and then the dense stretch, all through one prepared insert, and
// commits once at the end. A failed insert returns false before the commit.
bool generate(SQLiteHandler &handler)
{
    QSqlDatabase db = handler.database();
    QSqlQuery insert(db);
    if (!startDataFill(db, totalRows(), &insert))
        return true;
    const QStringList names = labels(labelCount);
    // As the polling loop stores them: every label once a poll, in time order.
    const auto poll = [&](const QDateTime &at, int n) {
        // Every label of one poll shares this text stamp, which already carries the 123 ms offset
        // added by the callers.
        const QString time = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        for (int i = 0; i < labelCount; ++i) {
            insert.bindValue(0, projectId);
            insert.bindValue(1, names.at(i));
            // Label i stays within i * 1000 to i * 1000 + 249.75. For example, label 3 at poll
            // 1,234 gets 3000 + 234 * 0.25 = 3058.5.
            insert.bindValue(2, i * 1000 + (n % 1000) * 0.25);
            insert.bindValue(3, time);
            if (!insert.exec())
                return false;
        }
        return true;
    };
    for (int n = 0; n < sparsePolls; ++n) {
        // Sparse poll n lands at n * 30 s + 123 ms. The last one, n = 20,159, falls at 604,770.123
        // s, which is 29.877 s before denseStart.
        if (!poll(firstSample.addSecs(qint64(n) * sparseStepSeconds).addMSecs(123), n))
            return false;
    }
    for (int n = 0; n < densePolls; ++n) {
        if (!poll(denseStart.addSecs(n).addMSecs(123), n))
            return false;
    }
    return db.commit();
}

// Writing 5 to clear_refs resets the kernel's peak resident size (VmHWM) to the current size. If
// the file cannot be opened, nothing is reset and later peaks count from the start of the process.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Runs what once; prints the time, what it reports and the peak memory above the start, and
// returns the time in ms.
double measure(const QString &what, const std::function<QString()> &run)
{
    // The peak is reset before the baseline is read, so peak - before is what run adds above the
    // resident size at its start. For example, before 200 MiB and VmHWM 350 MiB prints +150.
    resetPeak();
    const qint64 before = statusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    const QString result = run();
    // The time covers run() alone, not the memory reads or the printing.
    const double ms = timer.nsecsElapsed() / 1e6;
    const qint64 peak = statusKiB("VmHWM");
    QTextStream out(stdout);
    out << qSetFieldWidth(40) << Qt::left << what << qSetFieldWidth(0)
        << QString::asprintf("%10.1f ms  peak %7.1f MiB (+%6.1f)  ", ms, peak / 1024.0,
                             (peak - before) / 1024.0)
        << result << "\n"
        << Qt::flush;
    return ms;
}

// The selects alone, every value read but nothing kept: what the table adds is the rest.
QString selectOnly(SQLiteHandler &handler, int count, int spanSeconds)
{
    // The span ends one second past lastSample, the same bounds report uses, so both functions
    // count the same records.
    const ReportQuery query(projectId, labels(count), lastSample.addSecs(-spanSeconds),
                            lastSample.addSecs(1));
    QSqlQuery select(handler.database());
    // Forward-only lets the driver step through the rows without keeping them, which matches
    // "nothing kept".
    select.setForwardOnly(true);
    // The statement is prepared once and re-bound for each label. boundValues gives one label's
    // values in statement order.
    select.prepare(query.statement());
    qint64 records = 0;
    qint64 characters = 0;
    for (const QString &label : labels(count)) {
        const QVariantList values = query.boundValues(label);
        for (int i = 0; i < values.size(); ++i)
            select.bindValue(i, values.at(i));
        if (!select.exec())
            return QStringLiteral("failed");
        while (select.next()) {
            ++records;
            characters += select.value(0).toString().size();
            // Both columns are read and folded into characters, so every value is fetched and
            // converted.
            characters += select.value(1).toDouble() > 0 ? 1 : 0;
        }
    }
    // characters reaches the result only through this test, which ties the value reads to the
    // output.
    return QStringLiteral("%1 records").arg(records) + (characters < 0 ? "?" : "");
}

// threads: the query's readers side by side, 0 one a core.
QString report(SQLiteHandler &handler, int count, int spanSeconds, int threads = 0)
{
    // The model takes the finished table as the report page would. Freeing the model and table on
    // return still falls inside measure's timing.
    ReportModel model;
    ReportTable table;
    QString error;
    const QDateTime start = lastSample.addSecs(-spanSeconds);
    ReportQuery query(projectId, labels(count), start, lastSample.addSecs(1));
    // Zero leaves the reader count to the query, one a core by the comment above. main also passes
    // 1, 2 and 4 to compare.
    query.setThreads(threads);
    // Any outcome other than Done is reported with the query's error text instead of a size.
    if (query.run(handler.database(), &table, &error) != ReportQuery::Done)
        return QStringLiteral("failed: ") + error;
    model.setReport(std::move(table));
    return QStringLiteral("%1 rows x %2 columns").arg(model.rowCount()).arg(model.columnCount());
}

// Builds a filled table of about cells cells without any database, then saves it as a workbook.
// measure times the fill and the save together, while the returned text gives the save alone.
QString exportCells(const QString &path, qint64 cells)
{
    const int width = labelCount + 1;
    // Rows are cells divided by the 26-column width and truncated. For example, 100,000 cells give
    // 3,846 rows and 99,996 cells reported.
    const int rows = int(cells / width);
    ReportTable table;
    table.labels = labels(labelCount);
    for (int i = 0; i < labelCount; ++i)
        table.descriptions << QString();
    table.columns.resize(labelCount);
    qint64 firstMs = 0;
    // The first stamp comes from the same fixed start as the generated data. Each following row is
    // 1000 ms later.
    ReportPivot::stampMs(firstSample.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), &firstMs);
    for (int r = 0; r < rows; ++r) {
        table.stamps.append(firstMs + qint64(r) * 1000);
        for (int i = 0; i < labelCount; ++i) {
            // Every column has a value in every row, so rows lists each index once, and the values
            // follow generate's pattern.
            table.columns[i].rows.append(r);
            table.columns[i].values.append(i * 1000 + (r % 1000) * 0.25);
        }
    }
    // columnOf maps label i to column i, one to one.
    for (int i = 0; i < labelCount; ++i)
        table.columnOf.append(i);
    ReportModel model;
    model.setReport(std::move(table));
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (ReportWorkbook::save(model, path, &error) != ReportWorkbook::Saved)
        return QStringLiteral("failed: ") + error;
    return QStringLiteral("%1 cells, %2 KiB file (save alone %3 ms)")
        .arg(qint64(rows) * width)
        .arg(QFileInfo(path).size() / 1024)
        .arg(timer.elapsed());
}

// The longest time a widget went without a paint while watched: a timer asks for one every
// 10 ms, which the window can only serve when its event loop runs.
class PaintWatch : public QObject
{
public:
    // The clock and the 10 ms update timer start at once and run for the watcher's whole life.
    // Paints only count between start() and stop().
    explicit PaintWatch(QWidget *widget)
        : m_widget(widget)
    {
        m_clock.start();
        widget->installEventFilter(this);
        m_ask.setInterval(10);
        // update() only schedules a paint, so the Paint event arrives when the event loop next
        // runs. A busy loop therefore shows up as one long gap.
        connect(&m_ask, &QTimer::timeout, widget, [widget] { widget->update(); });
        m_ask.start();
    }
    void start()
    {
        m_watching = true;
        // The gap is measured from start, so a paint just before start does not count.
        m_last = m_clock.elapsed();
        m_longest = 0;
    }
    // The longest gap since start(), its end included.
    qint64 stop()
    {
        // Noting here closes the last gap. With no paint at all between start and stop, the result
        // is the whole watched time.
        note();
        m_watching = false;
        return m_longest;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint && m_watching)
            note();
        // Returning false passes every event on, so the widget still paints as usual.
        return false;
    }

private:
    void note()
    {
        const qint64 now = m_clock.elapsed();
        // Keeps the largest interval. For example, paints at 10, 25 and 140 ms after start give
        // 115.
        m_longest = qMax(m_longest, now - m_last);
        m_last = now;
    }

    QWidget *m_widget;
    QTimer m_ask;
    QElapsedTimer m_clock;
    bool m_watching = false;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

QString aimText(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT MET");
}

// A span of figures, "a-b", or one figure.
QString rangeText(const QVector<double> &figures, const char *format)
{
    // figures must not be empty; both callers fill ten before calling. Equal ends print one
    // figure: {3.1, 3.1} gives 3.1, while {2.0, 5.5} with %.1f gives 2.0-5.5.
    const auto [low, high] = std::minmax_element(figures.cbegin(), figures.cend());
    return *low == *high ? QString::asprintf(format, *low)
                         : QString::asprintf(format, *low) + QLatin1Char('-')
                               + QString::asprintf(format, *high);
}

// Ten 7-day reports of 25 labels in a row on polls polls a second apart, made as the report page
// makes them: the table shown is cleared and the readers' freed memory given back before the
// next is read, and the new table stays until the next report. Prints for each its time, the
// rows it made, its peak and what stays held after it, both above the process before the first
// report, and then the range of the ten.
bool reportSeries(const QString &file, int polls, QTextStream &out)
{
    const int reports = 10;
    out << "\n7-day reports of " << weekLabelCount << " labels on " << polls
        << " polls a second apart, " << reports << " in a row as the report page makes them ("
        << QThread::idealThreadCount() << " cores)\n"
        << Qt::flush;
    SQLiteHandler handler;
    if (!handler.openDatabase(file))
        return false;
    QStringList names;
    for (int i = 0; i < weekLabelCount; ++i)
        names << weekLabelName(i);
    // Each report asks for the full week from the first sample. polls appears only in the printed
    // text.
    const QDateTime start = weekFirstSample();
    ReportModel shown;
    // Freed memory is handed back while the model is still empty, so peak and held count from a
    // process that shows nothing.
    HistoryParallelRead::releaseFreedMemory();
    const qint64 baseline = statusKiB("VmRSS");
    out << QString::asprintf("process before the first report: %.1f MiB\n", baseline / 1024.0);
    QVector<double> times;
    QVector<double> peaks;
    QVector<double> held;
    int rows = -1;
    bool sameRows = true;
    for (int n = 1; n <= reports; ++n) {
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        // The previous table is cleared and its memory released inside the timed span, as the page
        // does before reading the next report.
        shown.clear();
        HistoryParallelRead::releaseFreedMemory();
        ReportTable table;
        QString error;
        ReportQuery query(projectId, names, start, start.addSecs(weekSeconds));
        if (query.run(handler.database(), &table, &error) != ReportQuery::Done) {
            out << "report " << n << " failed: " << error << "\n";
            return false;
        }
        // Releasing again after the read leaves mostly what the new table holds, so held follows
        // the shown report.
        HistoryParallelRead::releaseFreedMemory();
        shown.setReport(std::move(table));
        times << clock.nsecsElapsed() / 1e6;
        peaks << (statusKiB("VmHWM") - baseline) / 1024.0;
        held << (statusKiB("VmRSS") - baseline) / 1024.0;
        // sameRows stays true only while every report matches the row count before it. rows starts
        // at -1, so the first report always passes.
        sameRows = sameRows && (rows < 0 || rows == shown.rowCount());
        rows = shown.rowCount();
        out << QString::asprintf("report %2d: %7.1f ms, %d rows x %d columns, peak +%6.1f MiB, "
                                 "held +%6.1f MiB",
                                 n, times.last(), shown.rowCount(), shown.columnCount(),
                                 peaks.last(), held.last())
            << "\n"
            << Qt::flush;
    }
    out << "7-day " << weekLabelCount << "-label report on " << polls
        << " polls: " << rangeText(times, "%.0f") << " ms, peak +" << rangeText(peaks, "%.1f")
        << " MiB, held +" << rangeText(held, "%.1f")
        << " MiB above the process before the first report, "
        << (sameRows ? QStringLiteral("%1 rows each").arg(rows) : QStringLiteral("ROWS DIFFER"))
        << "\n"
        << Qt::flush;
    return true;
}

// The report page in the window on the week (a poll a second, 604,800 polls of 25 labels), ten
// reports one after the other, each shown until the next: the peak above the window before each
// query, the resident size after each, the longest time without painting. Prints the aims it
// measures; true when the window ran.
bool windowReports(const QString &week, QTextStream &out, double hundredThousandMs)
{
    BenchFolder folder;
    const QString project = writeWeekProject(
        folder.dir.path(), week, QStringLiteral(MORVELIN_TEST_DRIVER_DIR "/LibTestDriver.so"));
    MainWindow window(folder.services);
    window.resize(1920, 1080);
    window.show();
    window.openProjectFile(project);
    Ui::MainWindow *ui = window.form();
    // The report page is whichever tab contains reportTable. Selecting it lets the table show and
    // paint as it would in use.
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        if (ui->tabWidget->widget(i)->isAncestorOf(ui->reportTable))
            ui->tabWidget->setCurrentIndex(i);
    }
    // The run needs project 1 open with exactly one section in the report selector. Otherwise it
    // returns false and main stops.
    if (window.projectId() != 1 || ui->dataClassification1->count() != 1) {
        out << "the project did not open with its section\n";
        return false;
    }
    ui->dataClassification1->setCurrentIndex(0);
    ui->dateTimeStart->setDateTime(weekFirstSample());
    // The span is the whole week, so a whole report has weekSeconds = 604,800 rows, which allRows
    // checks.
    ui->dateTimeEnd->setDateTime(weekFirstSample().addSecs(weekSeconds));
    // The status bar is watched for paints. The watcher is made after the project opens, so its
    // clock starts just before the reports.
    PaintWatch paints(window.statusBar());
    // A few passes of the event loop settle layout and pending paints before the baseline is read.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    out << "\nReport page in the window: 7 days of 25 labels at a poll a second, " << weekSeconds
        << " polls (" << QThread::idealThreadCount() << " cores)\n"
        << Qt::flush;
    const int reports = 10;
    double peakFirst = 0;
    double peakShown = 0;
    double residentFirst = 0;
    double residentLast = 0;
    qint64 longestGap = 0;
    bool allRows = true;
    // baseline is the window with the page ready and nothing reported. The printed peaks and held
    // figures are measured against it.
    const qint64 baseline = statusKiB("VmRSS");
    QVector<double> times;
    QVector<double> peaks;
    QVector<double> held;
    for (int n = 1; n <= reports; ++n) {
        resetPeak();
        // before is read after resetPeak for each report, so above is the rise from this query
        // alone. From report 2 on, the previous table is still shown.
        const qint64 before = statusKiB("VmRSS");
        QElapsedTimer clock;
        clock.start();
        paints.start();
        ui->queryData->click();
        // The time is taken as soon as click() returns, before the extra event-loop passes below.
        const double ms = clock.nsecsElapsed() / 1e6;
        const qint64 gap = paints.stop();
        const qint64 peak = statusKiB("VmHWM");
        // Five passes let the table and the status bar take in the result before the resident size
        // and row count are read.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const qint64 after = statusKiB("VmRSS");
        const int rowCount = ui->reportTable->model()->rowCount();
        allRows = allRows && rowCount == weekSeconds;
        const double above = (peak - before) / 1024.0;
        // Report 1 starts from an empty page and sets peakFirst and residentFirst. Later reports
        // feed peakShown, the highest rise with a table already shown.
        if (n == 1) {
            peakFirst = above;
            residentFirst = after / 1024.0;
        } else {
            peakShown = qMax(peakShown, above);
        }
        residentLast = after / 1024.0;
        longestGap = qMax(longestGap, gap);
        times << ms;
        peaks << (peak - baseline) / 1024.0;
        held << (after - baseline) / 1024.0;
        out << QString::asprintf("report %2d: %7.1f ms, %d rows, RSS before %6.1f MiB, peak "
                                 "+%6.1f MiB, after %6.1f MiB, held +%6.1f MiB, longest without "
                                 "painting %lld ms",
                                 n, ms, rowCount, before / 1024.0, above, after / 1024.0,
                                 held.last(), gap)
            << "  " << window.statusBar()->currentMessage() << "\n"
            << Qt::flush;
    }
    out << "7-day " << weekLabelCount << "-label report in the window: " << rangeText(times, "%.0f")
        << " ms, peak +" << rangeText(peaks, "%.1f") << " MiB, held +" << rangeText(held, "%.1f")
        << " MiB above the window before the first report\n"
        << Qt::flush;
    folder.printUnexpected(out);
    // Both peak figures must stay at most 400 MiB. Resident growth from the first report to the
    // tenth must stay within 50 MiB, and no paint gap may exceed 100 ms.
    const bool peakMet = peakFirst <= 400 && peakShown <= 400;
    const bool residentMet = residentLast - residentFirst <= 50;
    const bool paintMet = longestGap <= 100;
    out << "\nAims\n"
        << "  7-day 25-label report peaks at most 400 MiB above the window before the query: "
        << QString::asprintf("+%.1f MiB from an empty page, +%.1f MiB with the previous table "
                             "shown (highest of reports 2 to %d): ",
                             peakFirst, peakShown, reports)
        << aimText(peakMet) << "\n"
        << "  resident size after 10 reports within 50 MiB of where it was after the first: "
        << QString::asprintf("%.1f MiB after the first, %.1f MiB after the tenth (%+.1f): ",
                             residentFirst, residentLast, residentLast - residentFirst)
        << aimText(residentMet) << "\n"
        << "  the window paints at least every 100 ms through the whole query: "
        << QString::asprintf("longest %lld ms without a paint in 10 reports: ", longestGap)
        << aimText(paintMet) << "\n"
        << "  the 100,000 x 25 query keeps its <= 1000 ms: "
        << QString::asprintf("%.1f ms: ", hundredThousandMs) << aimText(hundredThousandMs <= 1000)
        << "\n"
        << "  every report whole: " << (allRows ? "604800 rows each" : "ROWS MISSING") << "\n"
        << Qt::flush;
    return true;
}

// Opens the file fresh on each call and fixes the housekeeping clock at now, so age limits count
// back from the data's last sample rather than the wall clock. The outcome's counts and flags
// become the text that measure prints.
QString trim(const QString &file, qint64 limit, int days, const QDateTime &now)
{
    SQLiteHandler handler;
    if (!handler.openDatabase(file))
        return QStringLiteral("cannot open the copy");
    HistoryTrim housekeeping;
    housekeeping.setClock([now] { return now; });
    const HistoryTrim::Outcome outcome = housekeeping.run(handler.database(), limit, days);
    return QStringLiteral("deleted %1 by size, %2 by age%3%4")
        .arg(outcome.deletedBySize)
        .arg(outcome.deletedByAge)
        .arg(outcome.budgetSpent ? QStringLiteral(", budget spent") : QString())
        .arg(outcome.failed ? QStringLiteral(", failed: ") + outcome.error : QString());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString file = benchFileArgument(argc, argv, 1,
                                           QCoreApplication::applicationDirPath()
                                               + QStringLiteral("/trend_report.db"));
    QTextStream out(stdout);
    // First, while the heap is small, so that the peak shows what a workbook adds.
    out << "Workbook export (25 labels and the time; the table filled, then saved)\n" << Qt::flush;
    // The temporary directory holds the workbook and the housekeeping copy. It is removed with its
    // contents when main returns.
    QTemporaryDir dir;
    // Stays -1 until the 100,000-poll measure replaces it. That always happens before
    // windowReports reads it, because a failed preparation returns first.
    double hundredThousandMs = -1;
    // Each size overwrites the same report.xlsx.
    for (qint64 cells : {qint64(10000), qint64(100000), qint64(1000000)}) {
        measure(QStringLiteral("%1 cells").arg(cells),
                [&] { return exportCells(dir.filePath(QStringLiteral("report.xlsx")), cells); });
    }
    {
        // The handler is scoped to this block, so it is destroyed before the six-day, week and
        // housekeeping stages open their own.
        SQLiteHandler handler;
        // generate is called on every start; whether it inserts anything is up to startDataFill.
        if (!handler.openDatabase(file) || !generate(handler)) {
            out << "cannot prepare " << file << "\n";
            return 1;
        }
        out << "\n"
            << file << ": " << totalRows() << " rows, "
            << HistoryTrim::usedBytes(handler.database()) / (1024 * 1024) << " MiB used\n\n"
            << Qt::flush;

        out << "Query and table (the window's 7-day span has a poll every 30 s before the last "
               "day)\n"
            << Qt::flush;
        // Six measures: 10 and 25 labels over 10 minutes, 24 hours and 7 days. For example, 24 h
        // takes dense polls 14,200 to 100,599, while 7 days starts 504,200 s before denseStart and
        // adds sparse polls 3,354 to 20,159.
        for (int count : {10, 25}) {
            for (const auto &span : {qMakePair(QStringLiteral("10 min"), 600),
                                     qMakePair(QStringLiteral("24 h"), daySeconds),
                                     qMakePair(QStringLiteral("7 days"), 7 * daySeconds)}) {
                measure(QStringLiteral("%1 labels, %2").arg(count).arg(span.first),
                        [&] { return report(handler, count, span.second); });
            }
        }
        // This time is kept for the window aims. 100,000 s back from lastSample holds exactly
        // dense polls 600 to 100,599.
        hundredThousandMs = measure(QStringLiteral("25 labels, 100,000 polls (aim <= 1000 ms)"),
                                    [&] { return report(handler, labelCount, reportPolls); });
        out << "The same on 1, 2 and 4 reading threads (one a core above: "
            << QThread::idealThreadCount() << ")\n"
            << Qt::flush;
        // Fixed thread counts, set beside the default of one a core, show how the read scales.
        for (int threads : {1, 2, 4}) {
            measure(QStringLiteral("25 labels, 100,000 polls, %1 thread%2")
                        .arg(threads)
                        .arg(threads > 1 ? "s" : ""),
                    [&] { return report(handler, labelCount, reportPolls, threads); });
        }
        measure(QStringLiteral("25 labels, 24 h, the select alone"),
                [&] { return selectOnly(handler, labelCount, daySeconds); });
    }

    const QString week = benchFileArgument(
        argc, argv, 2, QStringLiteral(MORVELIN_BENCH_DATA_DIR "/trend_history_week.db"));
    const QString sixDays = benchFileArgument(
        argc, argv, 3, QStringLiteral(MORVELIN_BENCH_DATA_DIR "/trend_history_6d.db"));
    // ensureWeekHistory readies each file before it is read. If either step fails, main ends with
    // 1.
    if (!ensureWeekHistory(sixDays, sixDayPolls) || !reportSeries(sixDays, sixDayPolls, out)) {
        out << "cannot run the reports on " << sixDays << "\n";
        return 1;
    }
    if (!ensureWeekHistory(week) || !windowReports(week, out, hundredThousandMs)) {
        out << "cannot run the report page on " << week << "\n";
        return 1;
    }

    out << "\nHousekeeping on a copy of the database\n" << Qt::flush;
    // Housekeeping deletes from a copy, so the generated file keeps all its rows for later runs.
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    // QFile::copy does not overwrite an existing file, and the temporary directory starts empty,
    // so the copy is fresh.
    if (!QFile::copy(file, copy)) {
        out << "cannot copy the database\n";
        return 1;
    }
    // All four runs act on the same copy in turn, and each sees what the earlier runs deleted.
    measure(QStringLiteral("nothing to delete (1G, 6 months)"),
            [&] { return trim(copy, HistoryTrim::sizeLimit(4), 180, lastSample); });
    measure(QStringLiteral("nothing to delete again"),
            [&] { return trim(copy, HistoryTrim::sizeLimit(4), 180, lastSample); });
    // With the clock at lastSample, one day back is denseStart + 14,200 s, so every sparse poll of
    // the week before is older than that point.
    measure(QStringLiteral("1 day: the week before goes"),
            [&] { return trim(copy, HistoryTrim::sizeLimit(4), 1, lastSample); });
    measure(QStringLiteral("10M: over the limit"),
            [&] { return trim(copy, HistoryTrim::sizeLimit(0), 0, lastSample); });
    return 0;
}
