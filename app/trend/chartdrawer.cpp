/*
 * Draws the trend chart and runs its two vertical guide lines, which read out the curves of the
 * series table at the time under them. initChart must run first: it builds the chart, both axes,
 * the guide items in the view's scene, one timer per guide and a first empty series. A
 * double-click shows the first hidden guide and selects it, a press on a guide line selects or
 * releases it, and mouse moves drag the selected guide. Each placement goes through rowReadouts,
 * which writes value, time and difference cells into the main table and places per-row texts kept
 * in the companion table. While the trend runs, each shown guide's timer re-reads the time under
 * its still line every second.
 */
#include "chartdrawer.h"

#include "mainwindow.h"
#include "seriestable.h"
#include "trendrules.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

namespace {

// The chart's font for the axis title and the guide labels ("SimSun").
QFont songFont(int points, bool bold)
{
    QFont font(QStringLiteral("\u5B8B\u4F53"), points);
    font.setBold(bold);
    return font;
}

// Builds the colour from a scheme's red, green and blue parts; QColor's three-argument constructor
// leaves alpha fully opaque.
QColor colourOf(const TrendRules::Rgb &rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// The object a table cell keeps as its user data, when it is a T.
template<typename T>
T *objectAt(QTableWidget *table, int row, int column)
{
    // A missing table, an empty cell, user data that holds no QObject, or one of another type all
    // give null, so callers test the result instead of the table's shape.
    const QTableWidgetItem *item = table ? table->item(row, column) : nullptr;
    return item ? qobject_cast<T *>(item->data(Qt::UserRole).value<QObject *>()) : nullptr;
}

// The guide readouts follow the scrolling curves once a second.
constexpr int guideIntervalMs = 1000;

using namespace SeriesTable;

// The readout columns of the series table: "PV_1", "Time_1", "PV_2", "Time_2", "P1-P2",
// "T1-T2", "V1/V2".
constexpr int ColumnPv1 = SeriesFirstReadout;     // "Time_1" follows
constexpr int ColumnPv2 = SeriesFirstReadout + 2; // "Time_2" follows
constexpr int ColumnP1P2 = SeriesFirstReadout + 4;
constexpr int ColumnT1T2 = SeriesFirstReadout + 5;
constexpr int ColumnV1V2 = SeriesFirstReadout + 6;

// The readout text of guide 1 or 2 in the companion table.
int textColumn(int guide)
{
    // Any value other than 1 selects guide 2's column.
    return guide == 1 ? CompanionText1 : CompanionText2;
}

Qt::ItemFlags defaultFlags()
{
    // The flags a freshly made item carries; cleared cells get these rather than a guide's
    // restricted flags.
    return QTableWidgetItem().flags();
}

// Guide 1's cells are read-only; guide 2's, and those a hidden guide leaves, can be neither
// edited nor selected.
Qt::ItemFlags guideFlags(int guide)
{
    // For guide 1 this is the default flags without editable; for 2, or any other value,
    // selectable is removed as well.
    Qt::ItemFlags flags = defaultFlags() & ~Qt::ItemIsEditable;
    if (guide != 1)
        flags &= ~Qt::ItemIsSelectable;
    return flags;
}

QTableWidgetItem *cellItem(const QString &text, Qt::ItemFlags flags, bool centred)
{
    // The item has no owner until QTableWidget::setItem takes it, which also deletes the item it
    // replaces in that cell.
    auto *item = new QTableWidgetItem(text);
    item->setFlags(flags);
    if (centred)
        item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

ChartDrawer::ChartDrawer(QWidget *parent, MainWindow *mainWindow, Ui_MainWindow *ui)
    : QChartView(parent)
    , m_mainWindow(mainWindow)
    , m_ui(ui)
{
}

ChartDrawer::~ChartDrawer() = default;

void ChartDrawer::initChart()
{
    // Every pointer member is null until this runs, and the axes, series and guide items below all
    // hang off this chart.
    m_chart = new QChart;
    setChart(m_chart);
    setRenderHint(QPainter::Antialiasing);
    setContentsMargins(0, 0, 0, 0);
    setPalette(QPalette(Qt::white));
    m_chart->setBackgroundBrush(QBrush(Qt::white, Qt::SolidPattern));
    m_chart->legend()->hide();

    // The axes go on the chart before any series, because addSeries attaches each new series to
    // both of them.
    m_timeAxis = new QDateTimeAxis;
    m_valueAxis = new QValueAxis;
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);
    for (QAbstractAxis *axis :
         {static_cast<QAbstractAxis *>(m_timeAxis), static_cast<QAbstractAxis *>(m_valueAxis)}) {
        axis->setLinePenColor(Qt::black);
        axis->setLabelsColor(Qt::black);
    }
    m_timeAxis->setTickCount(6);
    m_valueAxis->setTickCount(6);
    m_timeAxis->setFormat(QStringLiteral("hh:mm:ss"));
    m_valueAxis->setTitleFont(songFont(12, true));

    m_guideLine1 = new QGraphicsLineItem;
    m_guideLine1->setPen(QPen(QColor(0, 0, 255)));
    m_guideLine2 = new QGraphicsLineItem;
    m_guideLine2->setPen(QPen(QColor(0, 100, 255)));

    m_timeLabel1 = new QGraphicsTextItem;
    m_timeLabel2 = new QGraphicsTextItem;
    for (QGraphicsTextItem *label : {m_timeLabel1, m_timeLabel2}) {
        label->setFont(songFont(8, true));
        label->hide();
    }
    m_numberLabel1 = new QGraphicsTextItem(QStringLiteral("1"));
    m_numberLabel2 = new QGraphicsTextItem(QStringLiteral("2"));
    for (QGraphicsTextItem *label : {m_numberLabel1, m_numberLabel2}) {
        label->setFont(songFont(15, true));
        label->hide();
    }
    // The view's own scene also holds the chart, so the guide items draw over the plot in the same
    // coordinates the mouse handlers use.
    scene()->addItem(m_guideLine1);
    scene()->addItem(m_guideLine2);
    for (QGraphicsTextItem *label : {m_timeLabel1, m_timeLabel2, m_numberLabel1, m_numberLabel2})
        scene()->addItem(label);

    // The value extent rowReadouts places readout texts against until the application sets
    // another.
    m_valueAxis->setRange(0.0, 10.0);
    m_valueAxis->setLabelFormat(QStringLiteral("%.3f"));

    // Where the hidden lines wait; the first double-click places them anew.
    const QWidget *window = parentWidget() ? parentWidget()->window() : this;
    // The view's window size at this moment; the resting lines are not moved if the window is
    // later resized.
    const int width = window->width();
    const int height = window->height();
    m_guideLine1->setLine(56, 0, 56, height);
    m_guideLine2->setLine(width - 92, 0, width - 92, height);
    for (QGraphicsLineItem *line : {m_guideLine1, m_guideLine2}) {
        // Z value 3 keeps the lines above the plot; dragGuide later lifts a dragged guide 2 to 5.
        line->setZValue(3.0);
        line->hide();
    }

    // Parented to the view, so they end with it.
    m_guideTimer1 = new QTimer(this);
    m_guideTimer2 = new QTimer(this);
    // Both timers are created stopped; only a double-click that shows a guide starts its timer.
    m_guideTimer1->setInterval(guideIntervalMs);
    m_guideTimer2->setInterval(guideIntervalMs);
    // Each timer passes its own line, which refreshGuideReadout maps back to guide 1 or 2.
    connect(m_guideTimer1, &QTimer::timeout, this, [this] { refreshGuideReadout(m_guideLine1); });
    connect(m_guideTimer2, &QTimer::timeout, this, [this] { refreshGuideReadout(m_guideLine2); });

    // The chart maps values to positions through its first series: one exists from the start.
    addSeries(0, QStringLiteral("line0"));
    // An empty list appends nothing; the call only confirms the series is registered under its
    // name.
    appendPoints(QStringLiteral("line0"), {});

    const QDateTime now = QDateTime::currentDateTime();
    // The first time window runs from 20 s before to 60 s after now: at 12:00:00 the axis spans
    // 11:59:40 to 12:01:00.
    m_timeAxis->setRange(now.addSecs(-20), now.addSecs(60));
}

void ChartDrawer::addSeries(int type, const QString &name)
{
    // Stored before the type check, so a rejected type is still kept as the last type asked for.
    m_lastSeriesType = type;
    QXYSeries *series = nullptr;
    switch (type) {
    case QAbstractSeries::SeriesTypeLine:
        series = new QLineSeries(this);
        break;
    case QAbstractSeries::SeriesTypeScatter:
        series = new QScatterSeries(this);
        break;
    case QAbstractSeries::SeriesTypeSpline:
        series = new QSplineSeries(this);
        break;
    default:
        return;
    }
    // A series must be on the chart before it can be attached to the chart's axes.
    m_chart->addSeries(series);
    series->setName(name);
    series->attachAxis(m_timeAxis);
    series->attachAxis(m_valueAxis);
    series->setPointLabelsVisible(false);
    // A second series of the same name replaces the first in this lookup, while both stay on the
    // chart.
    m_seriesByName.insert(name, series);
}

void ChartDrawer::appendPoints(const QString &name, const QList<QPointF> &points)
{
    // An unknown name appends nothing.
    if (QXYSeries *series = m_seriesByName.value(name))
        series->append(points);
}

QXYSeries *ChartDrawer::registeredSeries(const QString &name) const
{
    return m_seriesByName.value(name);
}

int ChartDrawer::findNearestPoint(QXYSeries *series, const QDateTime &time)
{
    if (!series)
        return -1;
    // Point x values are milliseconds since the epoch, the unit a QDateTimeAxis plots; the scan
    // returns the first point in storage order whose x lies in [t, t + secondWindowMs).
    const double t = double(time.toMSecsSinceEpoch());
    const QVector<QPointF> points = series->pointsVector();
    for (int i = 0; i < points.size(); ++i) {
        if (points[i].x() >= t && points[i].x() < t + TrendCurve::secondWindowMs)
            return i;
    }
    return -1;
}

QLineSeries *ChartDrawer::seriesAt(QTableWidget *table, int row, int column)
{
    return objectAt<QLineSeries>(table, row, column);
}

QGraphicsTextItem *ChartDrawer::textItemAt(QTableWidget *table, int row, int column)
{
    return objectAt<QGraphicsTextItem>(table, row, column);
}

QGraphicsTextItem *ChartDrawer::guideLabel(int index) const
{
    // Index 2 has no label and gives null.
    switch (index) {
    case 0:
        return m_timeLabel1;
    case 1:
        return m_timeLabel2;
    case 3:
        return m_numberLabel1;
    case 4:
        return m_numberLabel2;
    default:
        return nullptr;
    }
}

QGraphicsLineItem *ChartDrawer::guideLineItem(int index) const
{
    return index == 0 ? m_guideLine1 : index == 1 ? m_guideLine2 : nullptr;
}

// All four pointers must be valid; the int positions are widened to double.
void ChartDrawer::guideState(double *x1, double *x2, QDateTime *t1, QDateTime *t2) const
{
    *x1 = m_guide1X;
    *x2 = m_guide2X;
    *t1 = m_guide1Time;
    *t2 = m_guide2Time;
}

void ChartDrawer::setGuideTime(const QDateTime &t1, const QDateTime &t2)
{
    // Only the times change; lines, labels and cells stay as they are until writeGuideReadouts
    // reads these times.
    m_guide1Time = t1;
    m_guide2Time = t2;
}

void ChartDrawer::setGuideLineColor(int scheme)
{
    // An unknown scheme leaves both pens unchanged; new colours reach a line only when selectGuide
    // or releaseGuide copies the pen onto it.
    const TrendRules::ColourScheme *colours = TrendRules::colourScheme(scheme);
    if (!colours)
        return;
    m_guidePen1.setColor(colourOf(colours->guide1));
    m_guidePen2.setColor(colourOf(colours->guide2));
}

void ChartDrawer::resetGuides()
{
    for (QGraphicsItem *item :
         std::initializer_list<QGraphicsItem *>{m_guideLine1, m_guideLine2, m_timeLabel1,
                                                m_timeLabel2, m_numberLabel1, m_numberLabel2}) {
        // The null checks let this run before initChart has created the items.
        if (item)
            item->hide();
    }
    m_guide1Selected = false;
    m_guide2Selected = false;
    m_guide1X = m_guide1Y = m_guide2X = m_guide2Y = 0;
    m_guide1Time = QDateTime();
    m_guide2Time = QDateTime();
    m_readoutBase = 0;
}

ChartDrawer::Guide ChartDrawer::guide(int k)
{
    // Any k other than 1 gives guide 2; the pointer fields reach into this object's members, so
    // writes through a Guide change its state.
    if (k == 1)
        return {m_guideLine1, m_timeLabel1,  m_numberLabel1, &m_guide1Selected, &m_guide1X,
                &m_guide1Y,   &m_guide1Time, &m_guidePen1,   m_guideTimer1};
    return {m_guideLine2, m_timeLabel2,  m_numberLabel2, &m_guide2Selected, &m_guide2X,
            &m_guide2Y,   &m_guide2Time, &m_guidePen2,   m_guideTimer2};
}

QDateTime ChartDrawer::timeAt(const QPoint &pos) const
{
    if (!m_chart)
        return QDateTime();
    // View position to scene to chart coordinates; mapToValue with a null series maps through the
    // chart's first series, the one initChart creates.
    const QPointF inChart = m_chart->mapFromScene(mapToScene(pos));
    return GuideReadout::secondAt(m_chart->mapToValue(inChart, nullptr).x());
}

void ChartDrawer::showStatus(const std::function<QString()> &words)
{
    m_mainWindow->showStatus(words);
}

void ChartDrawer::selectGuide(int k)
{
    Guide g = guide(k);
    // Selecting widens the pen to 3 px and copies it onto the line, with the colour from the last
    // setGuideLineColor.
    g.pen->setWidth(3);
    g.line->setPen(*g.pen);
    // Both flags are set, so selecting one guide releases the other and mouseMoveEvent drags only
    // guide k.
    m_guide1Selected = k == 1;
    m_guide2Selected = k == 2;
    g.timeLabel->show();
    g.numberLabel->show();
}

void ChartDrawer::releaseGuide(int k)
{
    Guide g = guide(k);
    g.pen->setWidth(3);
    g.line->setPen(*g.pen);
    *g.selected = false;
    m_chart->setCursor(Qt::ArrowCursor);
    showStatus([k] { return k == 1 ? tr("垂直辅助线1被释放") : tr("垂直辅助线2被释放"); });
}

void ChartDrawer::hideGuide(int k)
{
    Guide g = guide(k);
    *g.selected = false;
    g.line->hide();
    g.timeLabel->hide();
    g.numberLabel->hide();
    m_chart->setCursor(Qt::ArrowCursor);
    showStatus(
        [k] { return k == 1 ? tr("垂直辅助线1被释放和隐藏") : tr("垂直辅助线2被释放和隐藏"); });
    // Rows are counted in the main table, while readout texts are looked up in the companion table
    // at the same row.
    QTableWidget *table = m_ui->tableWidget;
    const int ownValue = k == 1 ? ColumnPv1 : ColumnPv2;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (QGraphicsTextItem *text = textItemAt(m_ui->dataTableWidget, r, textColumn(k)))
            text->hide();
        // Only this guide's value and time columns and the three difference columns are cleared;
        // the other guide's columns keep their readings.
        for (int column : {ownValue, ownValue + 1, ColumnP1P2, ColumnT1T2, ColumnV1V2})
            table->setItem(r, column, cellItem(QString(), guideFlags(2), false));
    }
}

void ChartDrawer::dragGuide(int k, const QPoint &pos, const QDateTime &t)
{
    Guide g = guide(k);
    *g.x = pos.x();
    *g.y = pos.y();
    *g.time = t;
    // The line spans the view's full height at the cursor's x.
    g.line->setLine(pos.x(), 0, pos.x(), height());
    g.timeLabel->setPlainText(GuideReadout::clockText(t));
    // The time label sits 40 px above the view's bottom and the number label 4 px below its top,
    // both at the line's x.
    g.timeLabel->setPos(pos.x(), height() - 40);
    g.numberLabel->setPos(pos.x(), 4);
    // A dragged guide 2 lies above guide 1.
    g.line->setZValue(k == 1 ? 3.0 : 5.0);
    // The readouts are recomputed on every move of the mouse.
    rowReadouts(k, pos.x(), t);
}

void ChartDrawer::refreshGuideReadout(QGraphicsLineItem *line)
{
    // While the trend is paused, judged by the start/pause button's text, the readouts stay as
    // they are.
    if (!TrendRules::trendRunning(m_ui->StartandPause->text()))
        return;
    const int k = line == m_guideLine1 ? 1 : line == m_guideLine2 ? 2 : 0;
    // A line that is neither guide, or one that is hidden, refreshes nothing.
    if (k == 0 || !line->isVisible())
        return;
    Guide g = guide(k);
    // The line stands still while the curves scroll: its time is the one under it now, kept so
    // that a later full refresh reads the same second.
    const QDateTime t = timeAt(QPoint(*g.x, *g.y));
    *g.time = t;
    g.timeLabel->setPlainText(GuideReadout::clockText(t));
    rowReadouts(k, *g.x, t);
}

void ChartDrawer::writeGuideReadouts(int k)
{
    // Any guide number other than 1 or 2 is ignored.
    if (k != 1 && k != 2)
        return;
    Guide g = guide(k);
    rowReadouts(k, *g.x, *g.time);
}

GuideReadout::Sample ChartDrawer::sampleAt(QXYSeries *drawn, QXYSeries *base,
                                           const QDateTime &t) const
{
    // An invalid time, such as that of a hidden other guide, gives an empty sample without asking
    // the main window.
    if (!t.isValid())
        return GuideReadout::Sample();
    return m_mainWindow->guideSample(drawn, base, t.toMSecsSinceEpoch());
}

void ChartDrawer::rowReadouts(int k, int x, const QDateTime &t)
{
    QTableWidget *table = m_ui->tableWidget;
    QTableWidget *store = m_ui->dataTableWidget;
    // While a search result is shown the rows read the history curves, else the live ones.
    m_readoutBase = m_mainWindow->chartOption() ? 1 : 0;
    // The stored base is what resetGuides later sets back to 0.
    const int base = m_readoutBase == 1 ? int(CompanionHistory) : int(CompanionLive);
    const int flag = m_mainWindow->chartFlag();
    const int selected = m_mainWindow->chartIndex();
    const int other = k == 1 ? 2 : 1;
    const Guide otherGuide = guide(other);
    // A hidden other guide gives an invalid time, so its sample below comes back empty.
    const QDateTime otherTime = otherGuide.line->isVisible() ? *otherGuide.time : QDateTime();
    const int ownValue = k == 1 ? ColumnPv1 : ColumnPv2;
    const Qt::ItemFlags flags = guideFlags(k);
    // A shown guide reads out with its time label, also after a new time window hid the label.
    const Guide own = guide(k);
    if (own.line->isVisible() && t.isValid()) {
        own.timeLabel->setPlainText(GuideReadout::clockText(t));
        own.timeLabel->show();
    }

    for (int r = 0; r < table->rowCount(); ++r) {
        QGraphicsTextItem *text = textItemAt(store, r, textColumn(k));
        if (text)
            text->hide();
        const bool highlighted = flag == 1 && selected == r;
        // With flag 1 and row 2 selected, rows 0 and 1 read their curve from column base + 1,
        // while row 2 reads column base; with any other flag each row reads column base.
        const int s = flag == 1 && !highlighted ? base + 1 : base;
        QXYSeries *drawn = seriesAt(store, r, s);
        QXYSeries *own = seriesAt(store, r, base);
        // The first row without both series ends the loop, so no row after it gets readouts.
        if (!drawn || !own)
            break;

        const GuideReadout::Sample sample = sampleAt(drawn, own, t);
        const GuideReadout::Cells cells
            = GuideReadout::cells(k, t, sample, otherTime, sampleAt(drawn, own, otherTime));
        // No reading at this time clears this guide's own columns and all three difference
        // columns, with the default flags.
        if (!cells.found) {
            for (int column : {ColumnV1V2, ColumnT1T2, ColumnP1P2, ownValue + 1, ownValue})
                table->setItem(r, column, cellItem(QString(), defaultFlags(), false));
            continue;
        }
        table->setItem(r, ownValue + 1, cellItem(cells.time, flags, true));
        table->setItem(r, ownValue, cellItem(cells.value, flags, true));
        // The difference columns are filled only when cells reports differences; otherwise they
        // are cleared.
        if (cells.hasDifferences) {
            table->setItem(r, ColumnT1T2, cellItem(cells.timeDistance, flags, true));
            table->setItem(r, ColumnV1V2, cellItem(cells.ratio, flags, true));
            table->setItem(r, ColumnP1P2, cellItem(cells.valueDifference, flags, true));
        } else {
            for (int column : {ColumnV1V2, ColumnT1T2, ColumnP1P2})
                table->setItem(r, column, cellItem(QString(), defaultFlags(), false));
        }

        const QWidget *visibleCell = table->cellWidget(r, SeriesVisible);
        const QCheckBox *box = visibleCell ? visibleCell->findChild<QCheckBox *>() : nullptr;
        // A row without a visibility box or a readout text keeps its cells but gets no text on the
        // chart; the text stays hidden from the start of this pass.
        if (!box || !text)
            continue;
        const QColor colour = rowColour(table, r);
        const QTableWidgetItem *comment = table->item(r, SeriesComment);
        // The highlighted row's text is bold.
        text->setFont(songFont(8, highlighted));
        text->setPlainText(
            GuideReadout::readoutText(sample.value, comment ? comment->text() : QString()));
        text->setDefaultTextColor(colour);
        // A value axis without extent gives the text no height: it stays hidden.
        int y = 0;
        // textTop turns the drawn value into a view y from the value axis range and the view
        // height.
        const bool placed = GuideReadout::textTop(sample.drawn, m_valueAxis->min(),
                                                  m_valueAxis->max(), height(), &y);
        if (!placed)
            continue;
        text->setPos(x, y);
        // The text shows only while the row's visibility box is checked.
        text->setVisible(box->isChecked());
    }
}

void ChartDrawer::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The pen colours follow the background selector before a guide is shown.
    setGuideLineColor(m_ui->backgroundColorSelect->currentIndex());
    const int x = qRound(event->localPos().x());
    int shown = 0;
    // Guide 1 is shown first, then guide 2; with both visible nothing is shown, but the move below
    // still drags a selected guide.
    if (!m_guideLine1->isVisible())
        shown = 1;
    else if (!m_guideLine2->isVisible())
        shown = 2;
    if (shown != 0) {
        Guide g = guide(shown);
        // Showing a guide starts its one-second readout refresh.
        g.timer->start();
        selectGuide(shown);
        g.line->show();
        g.line->setLine(x, 0, x, height());
        g.numberLabel->setPos(x, 4);
        showStatus(
            [shown] { return shown == 1 ? tr("垂直辅助线1被选中") : tr("垂直辅助线2被选中"); });
    }
    QGraphicsView::mouseDoubleClickEvent(event);
    // Places the newly selected line at the cursor and fills its readouts.
    mouseMoveEvent(event);
}

void ChartDrawer::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos(qRound(event->localPos().x()), qRound(event->localPos().y()));
    // itemAt gives the topmost item at the press; anything that is not a line item, such as the
    // chart or a label, is ignored.
    const QGraphicsItem *item = itemAt(pos);
    if (!item || item->type() != QGraphicsLineItem::Type)
        return;
    setGuideLineColor(m_ui->backgroundColorSelect->currentIndex());
    const QLineF line = static_cast<const QGraphicsLineItem *>(item)->line();
    // Guide 1 first: of two lines on the same x a press takes guide 1.
    const int k = line == m_guideLine1->line() ? 1 : line == m_guideLine2->line() ? 2 : 0;
    if (k == 0)
        return;
    // A press on the guide already selected releases it instead of selecting it again.
    if (*guide(k).selected) {
        releaseGuide(k);
        return;
    }
    selectGuide(k);
    // The cursor is hidden while the selected guide follows the mouse.
    m_chart->setCursor(Qt::BlankCursor);
    showStatus([k] { return k == 1 ? tr("垂直辅助线1被选中") : tr("垂直辅助线2被选中"); });
}

void ChartDrawer::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos(qRound(event->localPos().x()), qRound(event->localPos().y()));
    // Guide 1 is checked first, though selectGuide keeps at most one guide selected.
    const int k = m_guide1Selected ? 1 : m_guide2Selected ? 2 : 0;
    if (k == 0) {
        QChartView::mouseMoveEvent(event);
        return;
    }
    const QDateTime t = timeAt(pos);
    // A move that leaves the axis's time range hides the guide and clears its cells instead of
    // dragging it.
    if (GuideReadout::leavesTimeRange(t, m_timeAxis->min(), m_timeAxis->max(), pos.x(),
                                      m_chart->size().width())) {
        hideGuide(k);
        return;
    }
    dragGuide(k, pos, t);
    // The base handler still runs after a drag.
    QChartView::mouseMoveEvent(event);
}

void ChartDrawer::enterEvent(QEvent *event)
{
    // Entering or leaving the view has no effect of its own.
    QWidget::leaveEvent(event);
}

void ChartDrawer::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
}
