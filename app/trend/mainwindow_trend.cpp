// The trend page's part of the main window: the series table and its panels, the live trend view
// with its time line, the live curves, the scaled view of a selected row, colour schemes and the
// sampling time.
#include "chartdrawer.h"
#include "columnfitter.h"
#include "historybusy.h"
#include "labeltypes.h"
#include "mainwindow.h"
#include "seriestable.h"
#include "trendrules.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDebug>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

using namespace QtCharts;
using namespace SeriesTable;

namespace {

// One header style sheet shared by both tables: the series table takes it at 162 and the companion
// table at 202.
const char headerStyle[]
    = "QHeaderView::section {border: 1px solid gray;background-color: rgb(240, 240, 240);}";
// Holds one base width per series column, indexed by column. It must hold at least as many entries
// as the 17 columns. The loop at 163 reads indices 0 to 16, and the fitter's column list at 179
// reads the same entries again.
const int seriesColumnWidths[]
    = {50, 80, 120, 100, 300, 80, 80, 80, 80, 90, 90, 90, 90, 100, 100, 100, 120};

// QColor built from three components is opaque, so a scheme colour never carries transparency into
// the chart.
QColor colourOf(const TrendRules::Rgb &rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// Only red, green and blue are kept, so any alpha in the colour is not passed to the comparison in
// TrendRules.
TrendRules::Rgb rgbOf(const QColor &colour)
{
    return {colour.red(), colour.green(), colour.blue()};
}

// Builds a margin-less, spacing-less centred box for a table cell; each pair's int is the stretch
// factor given to addWidget. The layout reparents the children into the container. That is why
// addLiveSeries and setSeriesVisible find the boxes with findChild, and why rowOfCellWidget finds
// their row with isAncestorOf.
QWidget *centredContainer(std::initializer_list<QPair<QWidget *, int>> children)
{
    auto *container = new QWidget;
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignCenter);
    for (const auto &child : children)
        layout->addWidget(child.first, child.second);
    return container;
}

} // namespace

// Two steps: headers and base widths for the 17 series columns, then a ColumnFitter fed with the
// widest texts each column must show. The companion table beside it gets only its seven raw
// headers here.
void MainWindow::initSeriesTable()
{
    // The count must match the 17 header labels below and the 17 entries of seriesColumnWidths.
    ui->tableWidget->setColumnCount(17);
    ui->tableWidget->setHorizontalHeaderLabels({tr("序号"), tr("可视"), tr("颜色"), tr("标签"),
                                                tr("注释"), "PV_1", "Time_1", "PV_2", "Time_2",
                                                "P1-P2", "T1-T2", "V1/V2", "PV", tr("单位"),
                                                tr("零刻度"), tr("满刻度"), tr("量程自动切换")});
    ui->tableWidget->horizontalHeader()->setStyleSheet(QLatin1String(headerStyle));
    for (int c = 0; c < 17; ++c)
        ui->tableWidget->setColumnWidth(c, seriesColumnWidths[c]);
    ui->tableWidget->verticalHeader()->setVisible(false);
    // Column 4 alone takes the slack of a wide window; the fitter at 197 is told which column
    // gives way on a narrow one.
    ui->tableWidget->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    // On a narrow window every column keeps what its texts need before the comment gives way,
    // so that "PV" and the scales stay in view. The readouts at the guides and the scales are
    // given room for a reading of six figures, "PV" for any value's text.
    const QString value = QStringLiteral("-1.23457e+06");
    // Each sample is the widest text its column is expected to hold: a sign, six figures and, for
    // PV, an exponent.
    const QString reading = QStringLiteral("-12345.6");
    const QString clock = QStringLiteral("00:00:00");
    // Width of a check box indicator in the table's style, the floor for the two columns that hold
    // only a box.
    const int box = ui->tableWidget->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr,
                                                          ui->tableWidget);
    // The colour name beside its button, styled as the rows' buttons are.
    QPushButton colourProbe;
    colourProbe.setStyleSheet(QStringLiteral("QPushButton {background-color: #000000;}"));
    const int colourButton = colourProbe.minimumSizeHint().width();
    // Entries run in column order 0 to 16: base width, sample text, and for widget columns the
    // widget's minimum width.
    const QVector<ColumnFitter::Column> columns{
        {seriesColumnWidths[0], QStringLiteral("999")},
        {seriesColumnWidths[1], QString(), box},
        {seriesColumnWidths[2], QStringLiteral("#000000"), colourButton},
        {seriesColumnWidths[3], QStringLiteral("DB1.DBW10")},
        {seriesColumnWidths[4], QStringLiteral("Description")},
        {seriesColumnWidths[5], reading},
        {seriesColumnWidths[6], clock},
        {seriesColumnWidths[7], reading},
        {seriesColumnWidths[8], clock},
        {seriesColumnWidths[9], reading},
        {seriesColumnWidths[10], clock},
        {seriesColumnWidths[11], reading},
        {seriesColumnWidths[12], value},
        {seriesColumnWidths[13], QStringLiteral("m3/h")},
        {seriesColumnWidths[14], reading},
        {seriesColumnWidths[15], reading},
        {seriesColumnWidths[16], QString(), box}};
    m_seriesColumns = new ColumnFitter(ui->tableWidget, columns, SeriesComment);

    // The companion table has a row for each series row, inserted and removed together with it.
    // Its cells hold the chart objects a row owns rather than text.
    ui->dataTableWidget->setColumnCount(7);
    ui->dataTableWidget->setHorizontalHeaderLabels(
        {"ID", "ID_1", "Data1", "Data2", "ID_His", "ID_His_1", "Real_Time_Value"});
    ui->dataTableWidget->horizontalHeader()->setStyleSheet(QLatin1String(headerStyle));
    ui->dataTableWidget->verticalHeader()->setVisible(false);
}

// Header items are renamed by column index. A column without a header item is skipped. The fitter
// runs again because translated texts change the widths the columns need.
void MainWindow::setSeriesHeaders()
{
    // On a language change; the readout columns 5 to 12 keep their texts.
    const QList<QPair<int, QString>> headers{
        {0, tr("序号")},    {1, tr("可视")},    {2, tr("颜色")},
        {3, tr("标签")},    {4, tr("描述")},    {13, tr("单位")},
        {14, tr("零刻度")}, {15, tr("满刻度")}, {16, tr("量程自动切换")}};
    for (const auto &header : headers) {
        if (QTableWidgetItem *item = ui->tableWidget->horizontalHeaderItem(header.first))
            item->setText(header.second);
    }
    // Null until initSeriesTable has run, so a language change before that only renames.
    if (m_seriesColumns)
        m_seriesColumns->fit();
}

void MainWindow::initChartView()
{
    // The menu is shown for the series table and offers only deletion of the selected rows.
    chartMenu = new QMenu(this);
    deleteChartAction = new QAction(tr("删除数据"), this);
    chartMenu->addAction(deleteChartAction);
    connect(deleteChartAction, &QAction::triggered, this, &MainWindow::onMenuDeleteChartClicked);
    ui->tableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->tableWidget, &QWidget::customContextMenuRequested, this,
            &MainWindow::onShowChartMenu);
    // The label view's sixth action adds panels, connected only when the list holds that many
    // actions.
    if (m_labelActions.size() > 5)
        connect(m_labelActions[5], &QAction::triggered, this, &MainWindow::onMenuAddChartClicked);

    chartDrawer = new ChartDrawer(this, this, ui);
    chartDrawer->initChart();
    ui->verticalLayout->addWidget(chartDrawer, 0);

    // The time window starts at the trend clock's now. The live auto range starts at 0 to 1 until
    // values widen it.
    windowNow = trendNow();
    autoRangeMax = 1.0f;
    autoRangeMin = 0.0f;

    timeLineTimer = new QTimer(this);
    connect(timeLineTimer, &QTimer::timeout, this, &MainWindow::updateTimeLine);
    // Every 500 ms the time line is checked; updateTimeLine redraws only when the window has moved
    // by a pixel column.
    timeLineTimer->setInterval(500);
    timeLineTimer->start();
    // While false, updateLineSeries draws no point and blanks the PV cell.
    connectionGood = false;
}

QDateTime MainWindow::trendNow() const
{
    // Every trend timestamp goes through here, so an injected clock drives both the axis and the
    // appended points alike.
    return m_trendClock ? m_trendClock() : QDateTime::currentDateTime();
}

void MainWindow::onShowChartMenu(const QPoint &pos)
{
    // The request gives a position in the viewport's coordinates, so it is mapped from the
    // viewport, not from the table.
    chartMenu->exec(ui->tableWidget->viewport()->mapToGlobal(pos));
}

void MainWindow::updateTimeLine()
{
    // Whether the trend runs is read from the start/pause button's text, so a paused view keeps
    // its window.
    if (!TrendRules::trendRunning(ui->StartandPause->text()))
        return;
    windowNow = trendNow();
    QDateTimeAxis *axis = chartDrawer->timeAxis();
    // The window ends now and reaches back rangeSeconds, e.g. 600 s before 12:10:00 gives 12:00:00
    // to 12:10:00.
    const QDateTime start = windowNow.addSecs(-rangeSeconds);
    // The axis moves in whole pixel columns: on a long window a step of less than a column would
    // redraw every curve for no visible change.
    const FedWindow shown = shownWindow();
    // The shown window is compared with the new one at the current column count; too small a shift
    // returns before anything is cleared.
    if (!shown.needsFeed(start.toMSecsSinceEpoch(), windowNow.toMSecsSinceEpoch(), shown.columns))
        return;
    // Emptied first, the drawn series are laid out once, when fed, rather than again for the move.
    clearDrawnSeries();
    axis->setRange(start, windowNow);
    // Forced, because every drawn series was just emptied and its remembered window no longer
    // matches what it holds.
    feedDrawnSeries(true);
}

int MainWindow::plotColumns() const
{
    // A view not laid out yet has no plot area: count as for a common screen width.
    const int width = int(chartDrawer->chart()->plotArea().width());
    // E.g. a plot area 0 or 1 px wide before the first layout counts as 1600 columns.
    return width > 1 ? width : 1600;
}

void MainWindow::on_rangeTime_currentIndexChanged(int index)
{
    if (!chartDrawer)
        return;
    // Guide labels 0 and 1 are hidden on a range change. The readout texts follow after the range
    // is set.
    chartDrawer->guideLabel(0)->hide();
    chartDrawer->guideLabel(1)->hide();
    // An index without a range leaves the window length as it was; the redraw below happens only
    // while the trend runs.
    if (const int seconds = TrendRules::rangeSecondsAt(index); seconds > 0)
        rangeSeconds = seconds;
    hideReadoutTexts();
    updateTimeLine();
}

void MainWindow::on_samplingTime_currentIndexChanged(int index)
{
    // This affects only timers made afterwards; an existing live curve keeps the period it was
    // created with, as heldValue reads.
    if (const int seconds = TrendRules::samplingSecondsAt(index); seconds > 0)
        samplingSeconds = seconds;
}

void MainWindow::on_pushButton_currentTime_clicked()
{
    // This uses the wall clock, not trendNow, so an injected trend clock does not move the search
    // end.
    ui->dateTimeEnd->setDateTime(QDateTime::currentDateTime());
}

void MainWindow::on_backgroundColorSelect_activated(int index)
{
    // A null scheme (an index outside the list) or a chart not yet built leaves every colour as it
    // is.
    const TrendRules::ColourScheme *scheme = TrendRules::colourScheme(index);
    if (!scheme || !chartDrawer)
        return;
    ui->backgroundColorSelect->setStyleSheet(QLatin1String(scheme->selectorStyle));
    applyChartColors(colourOf(scheme->foreground), colourOf(scheme->background),
                     colourOf(scheme->guide1), colourOf(scheme->guide2));
    // Guide label 2 is not in this list and keeps its colour.
    for (int label : {0, 1, 3, 4})
        chartDrawer->guideLabel(label)->setDefaultTextColor(colourOf(scheme->guideLabels));
}

void MainWindow::applyChartColors(QColor fg, QColor bg, QColor guide1, QColor guide2)
{
    // The widget palette's window colour is what changeButtonColor compares a chosen curve colour
    // with.
    chartDrawer->setPalette(QPalette(bg));
    chartDrawer->chart()->setBackgroundBrush(QBrush(bg, Qt::SolidPattern));
    chartDrawer->timeAxis()->setLinePenColor(fg);
    chartDrawer->valueAxis()->setLinePenColor(fg);
    chartDrawer->timeAxis()->setLabelsColor(fg);
    chartDrawer->valueAxis()->setLabelsColor(fg);
    chartDrawer->guideLineItem(0)->setPen(QPen(guide1));
    chartDrawer->guideLineItem(1)->setPen(QPen(guide2));
}

bool MainWindow::colorComponents(const QColor &a, const QColor &b) const
{
    // True means changeButtonColor rejects the chosen colour against the background and asks
    // again.
    return TrendRules::colorComponents(rgbOf(a), rgbOf(b));
}

// ---- Series panels ----

int MainWindow::addSeriesPanel(int labelRow, bool live)
{
    // The rollback keeps on_tableWidget_itemChanged from treating these writes as user edits, and
    // it restores the earlier value on return. Nested calls such as addLiveSeries therefore leave
    // it set.
    QScopedValueRollback<bool> writing(isEditingSeries, true);
    QTableWidget *table = ui->tableWidget;
    QTableWidget *store = ui->dataTableWidget;
    // The new row goes at the end of both tables, so row r is the same in each.
    const int r = table->rowCount();
    table->insertRow(r);
    store->insertRow(r);

    // Numbers are 1-based and set only here and in renumberSeriesRows.
    table->setItem(r, SeriesNumber, centredItem(QString::number(r + 1), readOnlyFlags));

    auto *visible = new QCheckBox;
    visible->setChecked(true);
    table->setCellWidget(r, SeriesVisible, centredContainer({{visible, 0}}));

    // The palette colour is chosen by row position; red stands in when the palette has no entry at
    // that index.
    const QColor colour = seriesColors.value(TrendRules::paletteIndex(r), QColor(Qt::red));
    auto *button = new QPushButton;
    button->setStyleSheet(QStringLiteral("QPushButton {background-color: %1;}").arg(colour.name()));
    auto *colourName = new QLabel(colour.name());
    // Button and colour name share the cell in a 1 to 3 stretch.
    table->setCellWidget(r, SeriesColour, centredContainer({{button, 1}, {colourName, 3}}));

    // A missing label item gives an empty text rather than a null dereference.
    auto labelText = [this, labelRow](int column) {
        const QStandardItem *item = labelItem(labelRow, column);
        return item ? item->text() : QString();
    };
    const QString label = labelText(LabelColumnLabel);
    table->setItem(r, SeriesLabel, centredItem(label, readOnlyFlags));
    table->setItem(r, SeriesComment, centredItem(labelText(LabelColumnDescription), readOnlyFlags));
    table->setItem(r, SeriesUnit, centredItem(labelText(LabelColumnUnit), readOnlyFlags));

    // Two guide readout texts per row, added to the chart's scene and kept in the companion row.
    // removeSeriesRow takes them out of the scene before deleting them.
    for (int column : {CompanionText1, CompanionText2}) {
        auto *text = new QGraphicsTextItem;
        chartDrawer->scene()->addItem(text);
        store->setItem(r, column, objectItem(text, inertFlags));
    }

    // The zero and full scales start from the label's current value text.
    const TrendRules::ScaleTexts scales = TrendRules::initialScales(labelText(LabelColumnValue));
    setScaleCells(r, scales.zero, scales.full);
    auto *autoRange = new QCheckBox;
    table->setCellWidget(r, SeriesAutoRange, centredContainer({{autoRange, 0}}));
    // The readout columns up to PV start empty and inert, written only by the guides and the live
    // timer.
    for (int c = SeriesFirstReadout; c <= SeriesValue; ++c)
        table->setItem(r, c, centredItem(QString(), inertFlags));

    // Without live, the row has no curve or timer yet; onCellClicked then finds no series and
    // ignores clicks on it.
    if (live)
        addLiveSeries(r);

    // The boxes act on the row that holds them when they change, so they follow their panel.
    connect(visible, &QCheckBox::stateChanged, this, [this, visible](int state) {
        const int row = rowOfCellWidget(SeriesVisible, visible);
        if (row >= 0)
            lineisVisit(state, row);
    });
    connect(autoRange, &QCheckBox::stateChanged, this, [this, autoRange](int state) {
        const int row = rowOfCellWidget(SeriesAutoRange, autoRange);
        if (row >= 0)
            isModifyContent(state, ui->tableWidget->item(row, SeriesZero),
                            ui->tableWidget->item(row, SeriesFull));
    });
    return r;
}

QLineSeries *MainWindow::addLiveSeries(int row)
{
    // The row's own widgets are looked up again, so this also works for a row built earlier
    // without its live curve.
    QScopedValueRollback<bool> writing(isEditingSeries, true);
    const QTableWidgetItem *labelCell = ui->tableWidget->item(row, SeriesLabel);
    const QString label = labelCell ? labelCell->text() : QString();
    const QWidget *rangeCell = ui->tableWidget->cellWidget(row, SeriesAutoRange);
    QCheckBox *autoRange = rangeCell ? rangeCell->findChild<QCheckBox *>() : nullptr;
    const QWidget *colourCell = ui->tableWidget->cellWidget(row, SeriesColour);
    QPushButton *button = colourCell ? colourCell->findChild<QPushButton *>() : nullptr;
    QLabel *colourName = colourCell ? colourCell->findChild<QLabel *>() : nullptr;
    const QColor colour = rowColour(row);

    auto *series = new QLineSeries;
    series->setPointsVisible(false);
    series->setColor(colour);
    chartDrawer->chart()->addSeries(series);
    series->attachAxis(chartDrawer->timeAxis());
    series->attachAxis(chartDrawer->valueAxis());
    // The entry in m_trendCurves marks the curve as live. Once dropSeries removes it, the next
    // timer tick deletes the timer.
    m_trendCurves.insert(series, TrendCurve());

    auto *timer = new QTimer(this);
    // The label text is captured as it is now: each tick finds the value by this text, and the
    // first label row with it wins.
    connect(timer, &QTimer::timeout, this, [this, series, label, timer, autoRange] {
        updateLineSeries(series, label, timer, autoRange);
    });
    // E.g. samplingSeconds 5 gives one tick, and at most one point, every 5000 ms.
    timer->setInterval(samplingSeconds * 1000);
    timer->start();
    seriesTimers.insert(series, timer);
    ui->dataTableWidget->setItem(row, CompanionLive, objectItem(series, readOnlyFlags));
    // Without both widgets in the colour cell, the curve's colour cannot be changed from the
    // table.
    if (button && colourName)
        connect(button, &QPushButton::clicked, this, [this, button, colourName, series] {
            changeButtonColor(button, colourName, series);
        });
    return series;
}

QLineSeries *MainWindow::addHistorySeries(int row, const QString &label)
{
    // A history curve gets no TrendCurve, so feedSeries leaves its points alone and the guides
    // read it from the file through m_historyLabels.
    auto *series = new QLineSeries;
    series->setPointsVisible(false);
    // The row's colour, chosen or from the palette, so a curve reads as its row.
    series->setColor(rowColour(row));
    chartDrawer->chart()->addSeries(series);
    series->attachAxis(chartDrawer->timeAxis());
    series->attachAxis(chartDrawer->valueAxis());
    m_historyLabels.insert(series, label);
    // The rollback is needed only for the companion table write below.
    QScopedValueRollback<bool> writing(isEditingSeries, true);
    ui->dataTableWidget->setItem(row, CompanionHistory, objectItem(series, readOnlyFlags));
    return series;
}

void MainWindow::onMenuAddChartClicked()
{
    // A scaled view is ended first: clicking the selected row again restores the normal view, so
    // new panels never appear without copies in a selected view.
    if (seriesSelected == 1) {
        onCellClicked(selectedRow, 0);
        seriesSelected = 0;
    }
    // One panel per label row holding a selected cell, in the order the selection lists them.
    QList<int> rows;
    // Selected indexes come one per cell, so a row with several selected cells is kept once.
    for (const QModelIndex &index : ui->tableView_label->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows << index.row();
    }
    // While paused a new row is built as a switched section's is: its live curve, timer and
    // fill from the history come with the resume, so nothing ticks under a paused view.
    const bool running = TrendRules::trendRunning(ui->StartandPause->text());
    // Panels are added in selection order, each appended at the end of the series table.
    for (int row : rows)
        addSeriesPanel(row, running);
}

void MainWindow::onMenuDeleteChartClicked()
{
    QList<int> rows;
    for (const QModelIndex &index : ui->tableWidget->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows << index.row();
    }
    // An empty selection returns before the scaled view is touched.
    if (rows.isEmpty())
        return;
    if (seriesSelected == 1) {
        onCellClicked(selectedRow, 0);
        seriesSelected = 0;
    }
    // Descending, so each removal leaves the indices still to remove unchanged. For rows {1, 3},
    // row 3 goes first; ascending would take 1 and then what had been row 4.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        removeSeriesRow(row);
    // Numbers were fixed at insertion and would skip after a deletion.
    renumberSeriesRows();
}

void MainWindow::hideReadoutTexts()
{
    for (int r = 0; r < ui->dataTableWidget->rowCount(); ++r) {
        for (int column : {CompanionText1, CompanionText2}) {
            // Only the readout texts are hidden; each row's series keep their visibility.
            if (QGraphicsTextItem *text = ChartDrawer::textItemAt(ui->dataTableWidget, r, column))
                text->hide();
        }
    }
}

void MainWindow::removeSeriesRow(int row)
{
    QScopedValueRollback<bool> writing(isEditingSeries, true);
    QTableWidget *store = ui->dataTableWidget;
    // The text items are taken out of the scene before the delete, so the scene holds no pointer
    // to freed items.
    for (int column : {CompanionText1, CompanionText2}) {
        if (QGraphicsTextItem *text = ChartDrawer::textItemAt(store, row, column)) {
            if (text->scene())
                text->scene()->removeItem(text);
            delete text;
        }
    }
    // The range reaches CompanionHistory + 1, where makeScaledCopy puts a history curve's copy. It
    // covers each series column a row can hold and skips the two text columns.
    for (int column = CompanionLive; column <= CompanionHistory + 1; ++column) {
        if (column == CompanionText1 || column == CompanionText2)
            continue;
        dropSeries(ChartDrawer::seriesAt(store, row, column));
    }
    // Rows go only after their series are dropped, because the companion cells are what point to
    // them.
    ui->tableWidget->removeRow(row);
    store->removeRow(row);
}

void MainWindow::renumberSeriesRows()
{
    QScopedValueRollback<bool> writing(isEditingSeries, true);
    for (int i = 0; i < ui->tableWidget->rowCount(); ++i)
        ui->tableWidget->setItem(i, SeriesNumber,
                                 centredItem(QString::number(i + 1), readOnlyFlags));
}

void MainWindow::dropSeries(QXYSeries *series)
{
    // A null series is accepted, since companion cells are often empty.
    if (!series)
        return;
    // A history series or a copy has no timer; qobject_cast and take then give null and nothing is
    // stopped.
    if (QTimer *timer = seriesTimers.take(qobject_cast<QLineSeries *>(series))) {
        timer->stop();
        timer->deleteLater();
    }
    // The series is forgotten in every map before the delete, so the feed loops, the guides and
    // the tick guard never find it again.
    m_trendCurves.remove(series);
    m_historyLabels.remove(series);
    m_scaledCopies.remove(series);
    m_fedWindows.remove(series);
    if (series->chart())
        series->chart()->removeSeries(series);
    delete series;
}

int MainWindow::seriesRowOf(QXYSeries *series) const
{
    // The search runs over the live column only, so a history series or a copy gives -1.
    for (int r = 0; r < ui->dataTableWidget->rowCount(); ++r) {
        if (ChartDrawer::seriesAt(ui->dataTableWidget, r, CompanionLive) == series)
            return r;
    }
    return -1;
}

int MainWindow::rowOfCellWidget(int column, const QWidget *widget) const
{
    for (int r = 0; r < ui->tableWidget->rowCount(); ++r) {
        const QWidget *cell = ui->tableWidget->cellWidget(r, column);
        // isAncestorOf reaches the box inside its centring container.
        if (cell && cell->isAncestorOf(widget))
            return r;
    }
    return -1;
}

int MainWindow::labelRowOf(const QString &label) const
{
    // The first label row with this text is returned; -1 once the label has left the model.
    for (int r = 0; r < m_labelModel->rowCount(); ++r) {
        const QStandardItem *item = m_labelModel->item(r, LabelColumnLabel);
        if (item && item->text() == label)
            return r;
    }
    return -1;
}

QColor MainWindow::rowColour(int row) const
{
    return SeriesTable::rowColour(ui->tableWidget, row);
}

void MainWindow::setScaleCells(int row, const QString &zero, const QString &full)
{
    QScopedValueRollback<bool> writing(isEditingSeries, true);
    // Zero and full scales are editable at first; a checked auto-range box clears that flag in
    // isModifyContent.
    const Qt::ItemFlags editable = readOnlyFlags | Qt::ItemIsEditable;
    ui->tableWidget->setItem(row, SeriesZero, centredItem(zero, editable));
    ui->tableWidget->setItem(row, SeriesFull, centredItem(full, editable));
}

// ---- Live curves ----

void MainWindow::updateLineSeries(QLineSeries *series, const QString &label, QTimer *timer0,
                                  QCheckBox *checkBox_15)
{
    // The curve was dropped with its row: the timer that called deletes itself and draws nothing
    // more.
    if (!series || !m_trendCurves.contains(series)) {
        if (timer0)
            timer0->deleteLater();
        return;
    }
    QScopedValueRollback<bool> writing(isEditingSeries, true);
    // The row is looked up per tick, since deletions move it; -1 makes writeValueCell do nothing.
    const int row = seriesRowOf(series);
    auto writeValueCell = [this, row](const QString &text) {
        if (row >= 0)
            ui->tableWidget->setItem(row, SeriesValue, centredItem(text, inertFlags));
    };

    // The whole value the polling loop keeps beside the six-digit text, so that live and stored
    // curves agree. Only a value the label's latest poll read is drawn: a label that has left
    // the table, has no number yet, or whose read failed (its cell still shows what it held
    // before: an earlier read, a project file's value) gives no point.
    const int labelRow = labelRowOf(label);
    const QStandardItem *cell = labelRow >= 0 ? labelItem(labelRow, LabelColumnValue) : nullptr;
    bool isNumber = false;
    double value = 0.0;
    if (cell && cell->data(LabelValueReadRole).toBool())
        value = cell->data(LabelValueExactRole).toDouble(&isNumber);
    // An infinity or a NaN is no number to draw either: no point, and the bounds stay.
    if (!connectionGood || !isNumber || !TrendRules::isDrawable(value)) {
        writeValueCell(QStringLiteral(" "));
        return;
    }
    const QString valueText = cell->text();

    // With auto range on, a value outside the zero or full scale replaces that scale's text with
    // the value's text. The old flags are kept so the read-only state from isModifyContent stays.
    if (checkBox_15 && checkBox_15->isChecked() && row >= 0) {
        for (int column : {SeriesZero, SeriesFull}) {
            const QTableWidgetItem *old = ui->tableWidget->item(row, column);
            const QString text = old ? old->text() : QString();
            const bool widens = column == SeriesZero ? TrendRules::widensZero(text, value)
                                                     : TrendRules::widensFull(text, value);
            if (widens)
                ui->tableWidget->setItem(
                    row, column, centredItem(valueText, old ? old->flags() : readOnlyFlags));
        }
    }

    // Each point is stamped to the whole second of the trend clock.
    m_trendCurves[series].appendLive(TrendCurve::wholeSecond(trendNow().toMSecsSinceEpoch()),
                                     value);

    TrendRules::AxisRange range{};
    // The shared bounds widen across all live curves; the axis moves only when widenAutoRange
    // reports a change.
    if (TrendRules::widenAutoRange(&autoRangeMax, &autoRangeMin, float(value), seriesSelected != 0,
                                   &range))
        chartDrawer->valueAxis()->setRange(range.lower, range.upper);

    // The PV cell shows the same six-figure text the label table shows.
    writeValueCell(valueText);
}

FedWindow MainWindow::shownWindow() const
{
    const QDateTimeAxis *axis = chartDrawer->timeAxis();
    // The window is the axis's current ends at the current column count.
    return {axis->min().toMSecsSinceEpoch(), axis->max().toMSecsSinceEpoch(), plotColumns(), true};
}

void MainWindow::feedSeries(QXYSeries *series, bool force)
{
    feedSeries(series, force, shownWindow());
}

void MainWindow::feedSeries(QXYSeries *series, bool force, const FedWindow &shown)
{
    // Hidden series are skipped, so setSeriesVisible feeds a series again, forced, when it is
    // shown.
    if (!series || !series->isVisible())
        return;
    const TrendCurve *curve = nullptr;
    const TrendRules::ScaleMap *map = nullptr;
    const auto copy = m_scaledCopies.constFind(series);
    // A scaled copy draws its base's curve through its map. A copy whose base has no TrendCurve (a
    // history copy) returns here, so it keeps the points made at its creation.
    if (copy != m_scaledCopies.constEnd()) {
        const auto base = m_trendCurves.constFind(copy->base);
        if (base == m_trendCurves.constEnd())
            return;
        curve = &*base;
        map = &copy->map;
    } else {
        const auto own = m_trendCurves.constFind(series);
        // A series with no curve, such as a history curve, keeps the points it was given.
        if (own == m_trendCurves.constEnd())
            return;
        curve = &*own;
    }
    // The window each series was last fed with is kept, so an unforced feed skips a step too small
    // to show.
    FedWindow &fed = m_fedWindows[series];
    if (!force && !fed.needsFeed(shown.startMs, shown.endMs, shown.columns))
        return;
    // Points are taken from the curve for the window at one per column, mapped for a copy.
    series->replace(curve->window(shown.startMs, shown.endMs, shown.columns, map));
    fed = shown;
}

void MainWindow::feedDrawnSeries(bool force)
{
    // The window is read once for the step, not once a series.
    const FedWindow shown = shownWindow();
    for (auto it = m_trendCurves.constBegin(); it != m_trendCurves.constEnd(); ++it)
        feedSeries(it.key(), force, shown);
    for (auto it = m_scaledCopies.constBegin(); it != m_scaledCopies.constEnd(); ++it)
        feedSeries(it.key(), force, shown);
}

void MainWindow::clearDrawnSeries()
{
    // Only visible series are emptied, the ones feedDrawnSeries refills.
    for (auto it = m_trendCurves.constBegin(); it != m_trendCurves.constEnd(); ++it) {
        if (it.key()->isVisible())
            it.key()->clear();
    }
    for (auto it = m_scaledCopies.constBegin(); it != m_scaledCopies.constEnd(); ++it) {
        if (it.key()->isVisible())
            it.key()->clear();
    }
}

MainWindow::DrawnCurve MainWindow::drawnCurve(QXYSeries *series) const
{
    // For a copy, this returns the base's curve with mapped set and the copy's map; curve stays
    // null for a history curve or its copy.
    DrawnCurve drawn;
    const auto copy = m_scaledCopies.constFind(series);
    if (copy != m_scaledCopies.constEnd()) {
        series = copy->base;
        drawn.mapped = true;
        drawn.map = copy->map;
    }
    const auto curve = m_trendCurves.constFind(series);
    if (curve != m_trendCurves.constEnd())
        drawn.curve = &*curve;
    return drawn;
}

TrendCurve *MainWindow::trendCurve(QXYSeries *series)
{
    const auto curve = m_trendCurves.find(series);
    // Null for anything but a live curve.
    return curve == m_trendCurves.end() ? nullptr : &*curve;
}

bool MainWindow::heldValue(QXYSeries *series, qint64 secondMs, double *value)
{
    // The sources are tried in order: a live curve's samples, then the file for a history curve,
    // then the points the series holds.
    if (!series)
        return false;
    const auto curve = m_trendCurves.constFind(series);
    if (curve != m_trendCurves.constEnd()) {
        // A live curve samples at its own timer's period, fixed when it was made.
        const QTimer *timer = seriesTimers.value(qobject_cast<QLineSeries *>(series));
        // E.g. a timer made at 5 s reads with 5000 ms even after the sampling time was set to 10
        // s.
        const qint64 periodMs = timer ? timer->interval() : qint64(samplingSeconds) * 1000;
        return GuideReadout::valueAt(*curve, secondMs, periodMs, value);
    }
    const qint64 periodMs = qint64(samplingSeconds) * 1000;
    const auto label = m_historyLabels.constFind(series);
    if (label != m_historyLabels.constEnd()) {
        // A search draws its rows thinned: the guide reads what was stored.
        return storedValue(*label, secondMs, periodMs, value);
    }
    return GuideReadout::valueAt(series->pointsVector(), secondMs, periodMs, value);
}

bool MainWindow::storedValue(const QString &label, qint64 secondMs, qint64 periodMs, double *value)
{
    // After a busy file, the next read does not wait, so dragging a guide is not held up read
    // after read.
    const int waitMs = m_guideReadsHeld ? 0 : HistoryBusyWait::readWaitMs;
    bool found = false;
    QSqlError error;
    if (!m_sqlite.openDatabase(m_dbFileName, waitMs)) {
        error = QSqlError(QString(), m_sqlite.openError(), QSqlError::ConnectionError);
    } else {
        const HistoryBusyWait wait(m_sqlite.database(), waitMs);
        found = GuideReadout::storedValueAt(m_sqlite.database(), m_projectId, label, secondMs,
                                            periodMs, value, &error);
    }
    // Only a busy-file error sets the hold; a success or any other failure clears it.
    m_guideReadsHeld = error.isValid() && HistoryBusyWait::isBusy(error);
    if (!error.isValid()) {
        // Read again: the failure said before no longer holds.
        if (statusShows(m_guideStatus))
            clearStatus();
        m_guideStatus = nullptr;
        return found;
    }
    // An empty cell alone would read as "nothing stored there".
    m_guideStatus = [this, held = m_guideReadsHeld, text = error.text()] {
        return tr("辅助线读数失败：%1").arg(historyFailureReason(held, text));
    };
    showStatus(m_guideStatus);
    return false;
}

GuideReadout::Sample MainWindow::guideSample(QXYSeries *drawn, QXYSeries *base, qint64 secondMs)
{
    GuideReadout::Sample sample;
    // The value is read in the base's own units first; without it the sample stays not found.
    if (!heldValue(base, secondMs, &sample.value))
        return sample;
    const auto copy = m_scaledCopies.constFind(drawn);
    // The drawn value is the value itself for the series itself, the mapped value for its own
    // copy, and otherwise a separate read of the drawn series.
    if (drawn == base) {
        sample.drawn = sample.value;
    } else if (copy != m_scaledCopies.constEnd() && copy->base == base) {
        sample.drawn = copy->map.apply(sample.value);
    } else if (!heldValue(drawn, secondMs, &sample.drawn)) {
        return sample;
    }
    sample.found = true;
    return sample;
}

void MainWindow::lineisVisit(int state, int addrow)
{
    // A partial check state changes nothing.
    if (state != Qt::Checked && state != Qt::Unchecked)
        return;
    const bool show = state == Qt::Checked;
    for (int column : {CompanionText1, CompanionText2}) {
        if (QGraphicsTextItem *text = ChartDrawer::textItemAt(ui->dataTableWidget, addrow, column))
            text->setVisible(show);
    }
    // The companion column used is the one for the view now shown, history or live.
    setSeriesVisible(addrow, historyShown ? CompanionHistory : CompanionLive);
}

// Shows the series a row draws (its own, or its copy while another row is selected) as its
// visibility box says, and hides the other one.
void MainWindow::setSeriesVisible(int row, int base)
{
    // A row without a box counts as visible.
    const QWidget *cell = ui->tableWidget->cellWidget(row, SeriesVisible);
    const QCheckBox *box = cell ? cell->findChild<QCheckBox *>() : nullptr;
    const bool show = !box || box->isChecked();
    // A row draws its own series when no row is selected or when it is the selected one; every
    // other row draws its scaled copy.
    const bool ownDrawn = seriesSelected == 0 || selectedRow == row;
    QLineSeries *own = ChartDrawer::seriesAt(ui->dataTableWidget, row, base);
    QLineSeries *copy = ChartDrawer::seriesAt(ui->dataTableWidget, row, base + 1);
    if (own)
        own->setVisible(show && ownDrawn);
    if (copy)
        copy->setVisible(show && !ownDrawn);
    QLineSeries *drawn = ownDrawn ? own : copy;
    // The series is fed only when shown, forced because a hidden series is not refilled while the
    // window moves.
    if (show)
        feedSeries(drawn, true);
}

void MainWindow::isModifyContent(int state, QTableWidgetItem *item1, QTableWidgetItem *item2)
{
    // Only a full check or clear with both scale cells present changes anything.
    if ((state != Qt::Checked && state != Qt::Unchecked) || !item1 || !item2)
        return;
    QScopedValueRollback<bool> writing(isEditingSeries, true);
    for (QTableWidgetItem *item : {item1, item2}) {
        // Checked makes the scales read-only, since updateLineSeries then writes them as values
        // widen.
        if (state == Qt::Checked)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        else
            item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    qDebug() << (state == Qt::Checked ? "Both items are now non-editable."
                                      : "Both items are now editable.");
}

void MainWindow::changeButtonColor(QPushButton *button, QLabel *label, QLineSeries *series)
{
    const QColor background = chartDrawer->palette().color(QPalette::Window);
    QColor chosen;
    // Again while the colour would vanish into the background; a cancel changes nothing.
    do {
        // An injected chooser replaces the dialog. An invalid colour means a cancel and returns
        // with nothing changed.
        chosen = m_colourChooser ? m_colourChooser(this, Qt::white)
                                 : QColorDialog::getColor(Qt::white, this);
        if (!chosen.isValid())
            return;
    } while (colorComponents(chosen, background));
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(chosen.name()));
    label->setText(chosen.name());
    // The name keeps red, green and blue only, so the curve gets an opaque colour.
    series->setColor(QColor(chosen.name()));
    if (seriesSelected == 1) {
        // Built again, so the copies and the axis take the new colour.
        onCellClicked(selectedRow, 0);
        onCellClicked(selectedRow, 0);
    }
}

void MainWindow::on_tableWidget_itemChanged(QTableWidgetItem *item)
{
    // Writes made under isEditingSeries, and items of other tables, are not user edits.
    if (isEditingSeries || !item || item->tableWidget() != ui->tableWidget)
        return;
    // A user edit of a scale while a row is selected rebuilds the view, so the copies and the axis
    // take the new scale.
    if ((item->column() == SeriesZero || item->column() == SeriesFull) && seriesSelected == 1) {
        onCellClicked(selectedRow, 0);
        onCellClicked(selectedRow, 0);
    }
}

// ---- Scaled view ----

TrendRules::ScaleMap MainWindow::rowScaleOnto(int row, int selected) const
{
    // Each scale is parsed from the cell's text; a missing cell is parsed as an empty text.
    auto scale = [this](int r, int column) {
        const QTableWidgetItem *item = ui->tableWidget->item(r, column);
        return TrendRules::scaleValue(item ? item->text() : QString());
    };
    // Lowercase z and f come from the row's own scales, uppercase Z and F from the selected row's.
    // map.apply takes a value in the row's scale onto the selected row's axis.
    TrendRules::ScaleMap map;
    map.z = scale(row, SeriesZero);
    map.f = scale(row, SeriesFull);
    map.Z = scale(selected, SeriesZero);
    map.F = scale(selected, SeriesFull);
    return map;
}

void MainWindow::makeScaledCopy(int row, int selected, int base)
{
    // A row without a series in this column gets no copy.
    QLineSeries *own = ChartDrawer::seriesAt(ui->dataTableWidget, row, base);
    if (!own)
        return;
    const TrendRules::ScaleMap map = rowScaleOnto(row, selected);
    auto *copy = new QLineSeries;
    copy->setPointsVisible(false);
    // The guides read a copy's row through its base, live or stored.
    m_scaledCopies.insert(copy, {own, map});
    // A live base is drawn through its curve by feedSeries. A history base's points are mapped
    // once here and stay as they are.
    if (!m_trendCurves.contains(own)) {
        QVector<QPointF> points = own->pointsVector();
        for (QPointF &p : points)
            p.setY(map.apply(p.y()));
        copy->replace(points);
    }
    chartDrawer->chart()->addSeries(copy);
    copy->attachAxis(chartDrawer->timeAxis());
    copy->attachAxis(chartDrawer->valueAxis());
    {
        QScopedValueRollback<bool> writing(isEditingSeries, true);
        ui->dataTableWidget->setItem(row, base + 1, objectItem(copy, readOnlyFlags));
    }
    // Copies are drawn thin in their row's colour; the selected row's own curve is width 3.
    copy->setPen(QPen(rowColour(row), 1));
    // This shows the copy and hides the row's own series, since seriesSelected is already set.
    setSeriesVisible(row, base);
}

void MainWindow::restoreScaledView(int base)
{
    QScopedValueRollback<bool> writing(isEditingSeries, true);
    for (int i = 0; i < ui->tableWidget->rowCount(); ++i) {
        // The selected row has no copy; every other row's copy is dropped and its companion cell
        // deleted.
        if (i != selectedRow) {
            dropSeries(ChartDrawer::seriesAt(ui->dataTableWidget, i, base + 1));
            delete ui->dataTableWidget->takeItem(i, base + 1);
        }
    }
}

void MainWindow::showSelection(int row, int base)
{
    auto scale = [this, row](int column) {
        const QTableWidgetItem *item = ui->tableWidget->item(row, column);
        return TrendRules::scaleValue(item ? item->text() : QString());
    };
    // The axis spans the selected row's zero to full scale.
    const TrendRules::AxisRange range = TrendRules::rowRange(scale(SeriesZero), scale(SeriesFull));
    QValueAxis *axis = chartDrawer->valueAxis();
    axis->setRange(range.lower, range.upper);
    const QColor c = rowColour(row);
    if (QLineSeries *own = ChartDrawer::seriesAt(ui->dataTableWidget, row, base))
        own->setPen(QPen(c, 3));
    // Set before any copy is made: setSeriesVisible reads seriesSelected and selectedRow, and
    // would otherwise show each row's own series instead of its copy.
    seriesSelected = 1;
    selectedRow = row;
    for (int i = 0; i < ui->tableWidget->rowCount(); ++i) {
        if (i != row)
            makeScaledCopy(i, row, base);
    }
    setSeriesVisible(row, base);
    const QTableWidgetItem *unit = ui->tableWidget->item(row, SeriesUnit);
    // The axis takes the selected row's colour; leaving the selection reapplies the colour scheme.
    axis->setLinePenColor(c);
    axis->setLabelsColor(c);
    // An axis title is drawn as markup; the unit comes from the project file and is shown as
    // it is.
    axis->setTitleText(unit ? unit->text().toHtmlEscaped() : QString());
    axis->setTitleBrush(QBrush(c));
}

void MainWindow::shownValueExtremes(float *max, float *min) const
{
    *max = historyShown ? historyValueMax : autoRangeMax;
    *min = historyShown ? historyValueMin : autoRangeMin;
}

void MainWindow::onCellClicked(int row, int column)
{
    Q_UNUSED(column)
    const int base = historyShown ? CompanionHistory : CompanionLive;
    // A row without a series for the shown view, such as a panel built while paused, ignores the
    // click.
    QLineSeries *clicked = ChartDrawer::seriesAt(ui->dataTableWidget, row, base);
    if (!clicked)
        return;
    // The readouts are hidden before any change, since their places change with the scale.
    hideReadoutTexts();

    // With nothing selected, the clicked row is selected.
    if (seriesSelected == 0) {
        showSelection(row, base);
    } else {
        const int previous = selectedRow;
        // With a row selected, its copies go first. The old selection's own curve goes back to
        // width 1.
        restoreScaledView(base);
        if (QLineSeries *own = ChartDrawer::seriesAt(ui->dataTableWidget, previous, base))
            own->setPen(QPen(rowColour(previous), 1));
        // Clicking the selected row again ends the scaled view: the axis returns to the shown
        // extremes, and each row draws its own series again.
        if (row == previous) {
            float max = 0.0f;
            float min = 0.0f;
            shownValueExtremes(&max, &min);
            const TrendRules::AxisRange range = TrendRules::extremesRange(max, min);
            chartDrawer->valueAxis()->setRange(range.lower, range.upper);
            seriesSelected = 0;
            for (int i = 0; i < ui->tableWidget->rowCount(); ++i)
                setSeriesVisible(i, base);
            // This reapplies the scheme's axis colours, which showSelection had set to the row's
            // colour.
            on_backgroundColorSelect_activated(ui->backgroundColorSelect->currentIndex());
            chartDrawer->valueAxis()->setTitleText(QString());
        } else {
            // Clicking another row moves the selection there, with copies scaled to that row.
            showSelection(row, base);
        }
    }
    // Readouts are refreshed for whatever view the click left.
    updateGuideReadouts(0);
}
