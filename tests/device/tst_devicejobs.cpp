// The window while a device job runs, driven from outside as a user would (every click given in
// the pauses of the job that keeps the window painted), against the data-logger simulator on a
// socat pty pair at the program's own time-outs: a read-off keeps the history file and the
// project it started with whatever the menus are asked, every button and menu entry of the
// window is refused with the job's word without opening a dialog or holding the job,
// monitoring's warning waits for the job's end, 退出 stops the job or waits for it and names it
// in the language of the moment, and the refusal of 开始监视 stays readable beside the
// read-off's progress.
#include "../trend/historyseed.h"
#include "dialognewproject.h"
#include "dialogsetlink.h"
#include "jobwindow.h"
#include "loggersimprocess.h"
#include "pausedinput.h"
#include "projectfile.h"
#include "sqlrows.h"
#include "testdrivercontrol.h"
#include "testwatchdog.h"
#include "ui_mainwindow.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDialog>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>

namespace {

const QString readOffJob = QStringLiteral("离线读取设备数据");
// 200 batches of 50 values at the pace of a 115200-baud line: some seconds of read-off.
const QStringList longReadOff{"--batches", "200", "--values", "50", "--line-rate", "115200"};
constexpr int batchesHeld = 200;
constexpr int valuesPerBatch = 50;
// What a read-off of all of them into a fresh history says.
QString readOffDone()
{
    return QStringLiteral("离线数据导入完成：已导入%1批（%2条数据）")
        .arg(batchesHeld)
        .arg(batchesHeld * valuesPerBatch);
}

// The same in the English catalogue.
const QString readOffJobEnglish = QStringLiteral("Read Off Device Data");
QString quitQuestionEnglish(const QString &job)
{
    return QStringLiteral("“%1” is running.\nStop the job: what has been received is kept whole "
                          "and you are told where it stopped, then the program quits.\nWait: the "
                          "program quits once the job has ended.")
        .arg(job);
}
const QStringList quitButtonsEnglish{"Stop the job and quit", "Quit when the job has ended",
                                     "Cancel"};

} // namespace

class TestDeviceJobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readOffKeepsItsProject_data();
    void readOffKeepsItsProject();
    void everyControlRefusedDuringJob_data();
    void everyControlRefusedDuringJob();
    void warningWaitsForTheJob_data();
    void warningWaitsForTheJob();
    void quitDuringReadOff_data();
    void quitDuringReadOff();
    void quitNamesJobInCurrentLanguage_data();
    void quitNamesJobInCurrentLanguage();
    void quitStopsDownload();
    void quitDuringCommand_data();
    void quitDuringCommand();
    void busyRefusalReadable();

private:
    // The window in a program folder whose settings give the instance mode, shown.
    void createWindow(const QString &mode);
    // baud: the link's rate, the one the simulator's line runs at where it paces one.
    void startSim(const QStringList &options, int baud = 115200);
    // name.dpro beside the window, on the test driver and the simulator's line.
    QString writeProject(const QString &name);
    void openProject(const QString &path);
    // Whether menu is shown; when not, it is popped up (a popup that follows another closely may
    // not show at once), and the next look tells.
    bool popUp(QMenu *menu) const
    {
        if (!menu || menu->isVisible())
            return true;
        menu->popup(m_window->mapToGlobal(QPoint(40, 40)));
        return false;
    }
    // The read-off's batch count as its progress line shows it; -1 without one.
    int batchesShown() const;
    QStringList logLines() const { return ::logLines(m_ui); }
    void expectReadOff(const QString &end);
    // An image of the download's size in the program folder, named in the page's path field.
    void writeImage();
    // Monitoring of the open project on the test driver, one tick done, the next one only when
    // the test starts it.
    void startMonitoring();

    WindowFixture m_fx;
    TestDriverControl *m_control = nullptr;
    MainWindow *m_window = nullptr;
    Ui::MainWindow *m_ui = nullptr;
    std::unique_ptr<LoggerSimProcess> m_sim;
    QString m_link; // the simulator's, as startSim set it
    TestWatchdog m_watchdog;
};

void TestDeviceJobs::initTestCase()
{
    // The same file as the window's binding (through a link), hence the same control record.
    QString error;
    m_control
        = loadTestDriverControl(QStringLiteral(MORVELIN_TEST_DRIVER_DIR "/LibTestDriver"), &error);
    QVERIFY2(m_control, qPrintable(error));
}

void TestDeviceJobs::init()
{
    m_watchdog.arm(QTest::currentTestFunction(), 240);
    m_fx.setUp();
    QVERIFY(m_fx.linkDriver(QStringLiteral(MORVELIN_TEST_DRIVER_DIR "/LibTestDriver.so"),
                            "LibTest.so"));
    m_sim = std::make_unique<LoggerSimProcess>();
    m_link.clear();
    m_control->reset();
}

void TestDeviceJobs::cleanup()
{
    m_sim.reset();
    m_window = nullptr;
    m_ui = nullptr;
    m_fx.tearDown();
    m_watchdog.disarm();
}

void TestDeviceJobs::createWindow(const QString &mode)
{
    QFile settings(m_fx.path("settings.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[multiModeofAPP]\nMode=%1\n").arg(mode).toUtf8());
    settings.close();
    m_window = m_fx.create();
    m_ui = m_window->form();
    QCOMPARE(m_window->instanceMode(), mode);
    // The language change the constructor posts puts back the form's texts: let it pass first.
    QCoreApplication::sendPostedEvents();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestDeviceJobs::startSim(const QStringList &options, int baud)
{
    QVERIFY2(m_sim->start(options), qPrintable(m_sim->error()));
    m_link = m_sim->portName() + QStringLiteral(",%1,8,1,N").arg(baud);
    m_window->linkDialog()->linkParameter(m_link);
}

QString TestDeviceJobs::writeProject(const QString &name)
{
    ProjectData data;
    data.name = name + ".dpro";
    data.driveLibName = "LibTest";
    data.hasConnect = true;
    data.linkMode = "com";
    data.linkParameter = m_link;
    data.labels << LabelRow{"", "AI3", "", "", "", "Int32"};
    const QString path = m_fx.path(name + ".dpro");
    if (!ProjectFile::write(path, data))
        return QString();
    return path;
}

void TestDeviceJobs::openProject(const QString &path)
{
    m_fx.chooser->answers << path;
    m_ui->action_openPro->trigger();
    QCOMPARE(m_window->projectFilePath(false), path);
    QVERIFY(m_window->projectId() > 0);
}

int TestDeviceJobs::batchesShown() const
{
    static const QRegularExpression count(QStringLiteral("已读取(\\d+)批"));
    const QRegularExpressionMatch m = count.match(m_window->statusBar()->currentMessage());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

void TestDeviceJobs::expectReadOff(const QString &end)
{
    m_fx.prompt->expect("question", "读取数据", "读取数据请等待", true);
    if (!end.isEmpty())
        m_fx.prompt->expect("information", tips, end);
}

void TestDeviceJobs::writeImage()
{
    const QString path = m_fx.path("logger.bin");
    QVERIFY(writeTestImage(path, loggerImageBytes));
    m_ui->lineEdit_binpath->setText(path);
}

void TestDeviceJobs::startMonitoring()
{
    m_window->samplingSeconds = 300;
    QVERIFY(m_ui->pushButton_startMonitor->isEnabled());
    m_ui->pushButton_startMonitor->click();
    QVERIFY(m_window->monitorRunning());
    QTRY_COMPARE_WITH_TIMEOUT(m_control->blockReadings, 1, 10000);
    QVERIFY(m_window->connectionGood);
    // The tick has ended (its sample stored) once the next one is minutes away.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->monitorTimer()->isActive()
                                 && m_window->monitorTimer()->remainingTime() > 60000,
                             10000);
}

void TestDeviceJobs::readOffKeepsItsProject_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("entry");
    QTest::newRow("打开工程 B, multiple-instance mode") << "1"
                                                        << "action_openPro";
    QTest::newRow("多开模式 → 开启, single-instance mode") << "0"
                                                           << "action_openMM";
    QTest::newRow("新建工程, single-instance mode") << "0"
                                                    << "action_newPro";
}

// Project A's read-off while the user picks a menu entry that would open project B or move the
// history to another file: the entry is greyed out and does nothing, and every row goes into
// the file and under the project the read-off started with.
void TestDeviceJobs::readOffKeepsItsProject()
{
    QFETCH(QString, mode);
    QFETCH(QString, entry);
    createWindow(mode);
    startSim(longReadOff);
    const QString projectA = writeProject("A");
    const QString projectB = writeProject("B");
    QVERIFY(!projectA.isEmpty() && !projectB.isEmpty());
    openProject(projectA);
    const int idA = m_window->projectId();
    const QString fileA = m_window->databaseFileName();
    QCOMPARE(fileA, m_fx.path(mode == "1" ? "A.db" : "HistoryData.db"));
    // The rights that let 多开模式 open.
    m_window->onPermissionGranted();
    QVERIFY(m_ui->menu_MM->isEnabled());
    QAction *action = m_window->findChild<QAction *>(entry);
    QVERIFY(action && action->isEnabled());
    m_fx.chooser->answers << projectB;

    bool enabledDuring = true;
    int batchesAtClick = -1;
    PausedInput input;
    QMenu *menu = entry == "action_openMM" ? m_ui->menu_config : m_ui->menu_file;
    QMenu *submenu = entry == "action_openMM" ? m_ui->menu_MM : nullptr;
    input.menuEntry([this] { return batchesShown() >= 10; }, m_ui->menubar, menu, action,
                    &enabledDuring, submenu);
    input.step([] { return true; }, [&] { batchesAtClick = batchesShown(); });
    input.start();
    expectReadOff(readOffDone());
    m_ui->pushButton_COM_ReadOff->click();
    QCOMPARE(m_fx.prompt->pending(), 0);
    QVERIFY(input.done());
    QVERIFY2(batchesAtClick > 0 && batchesAtClick < batchesHeld,
             qPrintable(QString::number(batchesAtClick)));

    QVERIFY(!enabledDuring);
    QCOMPARE(m_fx.chooser->calls, QStringList("dpro"));
    m_fx.chooser->answers.clear();
    QVERIFY(!m_window->newProjectDialog()->isVisible());
    QCOMPARE(m_window->projectFilePath(false), projectA);
    QCOMPARE(m_window->projectId(), idA);
    QCOMPARE(m_window->instanceMode(), mode);
    QCOMPARE(m_window->databaseFileName(), fileA);
    QCOMPARE(sqlRows(fileA, "SELECT projectid, COUNT(*), COUNT(DISTINCT datetime) FROM data "
                            "GROUP BY projectid"),
             QStringList(QStringLiteral("%1|%2|%3")
                             .arg(idA)
                             .arg(batchesHeld * valuesPerBatch)
                             .arg(batchesHeld)));
    QVERIFY(!QFileInfo::exists(m_fx.path("B.db")));
    QVERIFY(!QFileInfo::exists(m_fx.path("A.db")) || mode == "1");
    // Free again once the job has ended.
    QVERIFY(action->isEnabled());
}

// During a read-off or a download every visible, enabled button of every page and every enabled
// entry of every menu of the window, found by walking its widgets and menus, is clicked as the
// window system delivers a click: each is refused with the job's word, no dialog opens, nothing
// else is shown, and the read-off keeps its pace. Switching pages stays open. 退出 then stops the
// job, and the window is as it was before it.
void TestDeviceJobs::everyControlRefusedDuringJob_data()
{
    QTest::addColumn<bool>("readOff");
    QTest::newRow("离线读取设备数据") << true;
    QTest::newRow("下载") << false;
}

void TestDeviceJobs::everyControlRefusedDuringJob()
{
    QFETCH(bool, readOff);
    createWindow("0");
    // Long enough for the walk; 退出 stops it afterwards. The download on the link's slow rate
    // at both ends: each frame's reply then has the whole of its wait after the frame's time on
    // the line, as on a real line.
    if (readOff)
        startSim({"--batches", "3000", "--values", "20", "--line-rate", "115200"});
    else
        startSim({"--line-rate", "9600"}, 9600);
    // A chart section of the project's label, and its history of the last minutes: the trend
    // shows a series row (its colour button among them), the report can be queried and saved.
    {
        QSettings sections(m_fx.path("A.ini"), QSettings::IniFormat);
        sections.setValue("Section/0", 1);
        sections.setValue("Section/1", 1);
        sections.setValue("Section1/1", "AI3");
        sections.setValue("Section1/name", "Plant");
    }
    openProject(writeProject("A"));
    QCOMPARE(m_window->projectFilePath(true), m_fx.path("A.ini"));
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(seedHistory(m_window->historyDatabase()->database(),
                        historyPolls(m_window->projectId(), {"AI3"}, 5, now.addSecs(-120))));
    m_ui->dateTimeStart->setDateTime(now.addSecs(-600));
    m_ui->dateTimeEnd->setDateTime(now.addSecs(60));
    m_ui->queryData->click();
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("查询成功"));
    QCOMPARE(m_ui->reportTable->model()->rowCount(), 5);
    m_window->onPermissionGranted();
    QVERIFY(m_ui->tableWidget->rowCount() > 0);
    // Paused and searched, the trend offers its search and its time steps.
    m_ui->StartandPause->click();
    m_ui->startDateTimeEdit->setDateTime(now.addSecs(-150));
    m_ui->searchfor->click();
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("查询成功"));
    QVERIFY(m_window->chartOption());
    const QDateTime searched = m_ui->startDateTimeEdit->dateTime();
    const QStringList choosersBefore = m_fx.chooser->calls;
    QPushButton *job = readOff ? m_ui->pushButton_COM_ReadOff : m_ui->pushButton_bindownload;
    if (!readOff) {
        writeImage();
        m_window->openDeviceLink();
        QVERIFY(m_window->isDeviceLinkOpen());
    }

    // What the user may do during the job: 退出, the languages and 显示窗口, and the page tabs.
    const QList<QAction *> trayMenu = m_window->trayMenu()->actions();
    const QList<QAction *> allowed{m_ui->action_closeAPP, m_ui->action_Chinese,
                                   m_ui->action_English, trayMenu.at(1), trayMenu.at(2)};
    const auto inTabBar = [](const QWidget *w) {
        for (; w; w = w->parentWidget()) {
            if (qobject_cast<const QTabBar *>(w) || qobject_cast<const QMenuBar *>(w))
                return true;
        }
        return false;
    };
    // Every button and entry of the window with whether it can be pressed now.
    const auto enabledStates = [this] {
        QStringList states;
        for (const QAbstractButton *b : m_window->findChildren<QAbstractButton *>())
            states << b->objectName() + (b->isEnabled() ? "+" : "-");
        for (const QAction *a : m_window->findChildren<QAction *>())
            states << a->objectName() + a->text() + (a->isEnabled() ? "+" : "-");
        states.sort();
        return states;
    };
    const QStringList statesBefore = enabledStates();

    // A dialog that opens is looked at for a while, as a user would, then closed.
    constexpr int dialogHeldMs = 4000;
    QStringList dialogs;
    QElapsedTimer dialogSeen;
    QTimer modalWatch;
    connect(&modalWatch, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            dialogSeen.invalidate();
            return;
        }
        if (!dialogSeen.isValid()) {
            dialogSeen.start();
            dialogs << QString::fromLatin1(modal->metaObject()->className()) + " "
                           + modal->windowTitle();
        } else if (dialogSeen.elapsed() >= dialogHeldMs) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    modalWatch.start(20);

    const QString refusal = QStringLiteral("“%1”正在进行，请等它结束后再操作").arg(job->text());
    MessageLog messages(m_window->statusBar());
    // How far the job has come: the read-off's progress lines, the download's bar.
    const auto progress = [&] {
        return readOff ? messages.texts.filter(QStringLiteral("已读取")).size()
                       : m_ui->progressBar->value();
    };
    int progressAtStart = -1;
    int progressAtEnd = -1;
    // How long the longest click held the job: it goes on only once the click has returned.
    qint64 longestClick = 0;
    QStringList clicked;
    QStringList notRefused;
    QStringList pagesNotShown;
    QSet<QObject *> seen;
    PausedInput input;
    // One click, as the window system delivers it, in a pause of the job.
    const auto press = [&](const QString &name, const std::function<void()> &click) {
        if (!m_window->deviceJobRunning()) {
            notRefused << name + " (the job had ended)";
            return;
        }
        m_window->statusBar()->clearMessage();
        QElapsedTimer held;
        held.start();
        click();
        longestClick = qMax(longestClick, held.elapsed());
        clicked << name;
        if (m_window->statusBar()->currentMessage() != refusal)
            notRefused << name + ": " + m_window->statusBar()->currentMessage();
        PausedInput::closePopups();
    };
    // Each page shown through its tab, then each of its buttons; the menus last.
    std::function<void(int)> visitPage;
    std::function<void(int)> visitMenu;
    const QList<QMenu *> menus = m_window->findChildren<QMenu *>();
    visitPage = [&](int page) {
        if (page == m_ui->tabWidget->count()) {
            visitMenu(0);
            return;
        }
        QTabBar *bar = m_ui->tabWidget->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
        if (m_ui->tabWidget->currentIndex() != page)
            pagesNotShown << m_ui->tabWidget->tabText(page);
        // Latest first: the series rows' own buttons, made at run time, before the page's.
        QList<QAbstractButton *> buttons = m_window->findChildren<QAbstractButton *>();
        std::reverse(buttons.begin(), buttons.end());
        for (QAbstractButton *b : qAsConst(buttons)) {
            if (!b->isVisible() || !b->isEnabled() || inTabBar(b) || seen.contains(b))
                continue;
            seen.insert(b);
            const QString name = b->objectName().isEmpty()
                                     ? QString::fromLatin1(b->metaObject()->className()) + " "
                                           + b->text() + " in " + b->parentWidget()->objectName()
                                     : b->objectName();
            const QPointer<QAbstractButton> button(b);
            input.step([] { return true; },
                       [&press, &notRefused, name, button] {
                           // Gone, hidden or greyed out: something the walk started ran.
                           if (!button || !button->isVisible() || !button->isEnabled()) {
                               notRefused << name + " (changed under the walk)";
                               return;
                           }
                           press(name, [button] { QTest::mouseClick(button, Qt::LeftButton); });
                           // The same from the keyboard, the button in focus.
                           if (button && button->isVisible() && button->isEnabled())
                               press(name + " (Space)", [button] {
                                   button->setFocus();
                                   QTest::keyClick(button, Qt::Key_Space);
                               });
                       });
        }
        // A wheel turn on each box that holds a choice or a number, and a context menu where
        // one is offered.
        for (QWidget *w : m_window->findChildren<QWidget *>()) {
            const bool choice = qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w);
            const bool menu = w->contextMenuPolicy() == Qt::CustomContextMenu;
            if (!w->isVisible() || !w->isEnabled() || !(choice || menu) || seen.contains(w))
                continue;
            seen.insert(w);
            const QPointer<QWidget> target(w);
            const QString name = w->objectName() + (choice ? " (wheel)" : " (context menu)");
            input.step([] { return true; },
                       [&press, target, name, choice] {
                           if (!target)
                               return;
                           press(name, [target, choice] {
                               const QPoint at = target->rect().center();
                               if (choice) {
                                   QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(),
                                                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                                     Qt::NoScrollPhase, false);
                                   QApplication::sendEvent(target, &wheel);
                               } else {
                                   QContextMenuEvent menu(QContextMenuEvent::Mouse, at,
                                                          target->mapToGlobal(at));
                                   QApplication::sendEvent(target, &menu);
                               }
                           });
                       });
        }
        input.step([] { return true; }, [&visitPage, page] { visitPage(page + 1); });
    };
    visitMenu = [&](int index) {
        if (index == menus.size()) {
            progressAtEnd = progress();
            // 退出 of the tray menu stops the job.
            QMenu *tray = m_window->trayMenu();
            input.step([this, tray] { return popUp(tray); },
                       [tray] {
                           QTest::mouseClick(tray, Qt::LeftButton, {},
                                             tray->actionGeometry(tray->actions().last()).center());
                       });
            return;
        }
        QMenu *menu = menus.at(index);
        for (QAction *a : menu->actions()) {
            if (!a->isVisible() || !a->isEnabled() || a->isSeparator() || a->menu()
                || allowed.contains(a))
                continue;
            const QString name = menu->objectName() + " → " + a->text();
            const QPointer<QMenu> holder(menu);
            input.step([this, holder] { return popUp(holder); },
                       [&press, &notRefused, holder, a, name] {
                           if (!holder || !holder->isVisible() || !a->isEnabled()) {
                               notRefused << name + " (changed under the walk)";
                               return;
                           }
                           press(name, [holder, a] {
                               QTest::mouseClick(holder, Qt::LeftButton, {},
                                                 holder->actionGeometry(a).center());
                           });
                       });
        }
        input.step([] { return true; }, [&visitMenu, index] { visitMenu(index + 1); });
    };
    input.step([&] { return readOff ? batchesShown() >= 10 : progress() >= 8000; },
               [&] {
                   progressAtStart = progress();
                   visitPage(0);
               });
    input.start();
    if (readOff)
        expectReadOff(QString());
    m_fx.prompt->expectChoice(
        "确认退出", quitQuestion(job->text(), readOff ? JobData::Received : JobData::Sent),
        quitButtons, 0);
    m_fx.prompt->expectStartingWith("information", tips,
                                    readOff ? "离线数据导入已停止：" : "下载已停止：已写入 ");
    job->click();
    QVERIFY(input.done());
    QTRY_COMPARE_WITH_TIMEOUT(m_fx.quits, 1, 10000);
    modalWatch.stop();

    QVERIFY2(notRefused.isEmpty(), qPrintable(notRefused.join(" | ")));
    QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(" | ")));
    QVERIFY2(m_fx.prompt->unexpected.isEmpty(), qPrintable(m_fx.prompt->unexpected.join(" | ")));
    QCOMPARE(m_fx.prompt->pending(), 0);
    QCOMPARE(m_fx.chooser->calls, choosersBefore);
    QVERIFY2(pagesNotShown.isEmpty(), qPrintable(pagesNotShown.join(" | ")));
    // The walk reached the trend page's series row and search, the device pages and the menus.
    for (const char *name : {"searchfor", "goBack1min", "goBack15s", "fastForwardfor15s",
                             "fastForwardfor1min", "refresh", "StartandPause",
                             "pushButton_startMonitor", "pushButton_COM_CheckTime", "pb_update"})
        QVERIFY2(clicked.contains(name),
                 qPrintable(QString::fromLatin1(name) + " not in " + clicked.join(", ")));
    QVERIFY2(clicked.filter(" in ").size() >= 3, qPrintable(clicked.join(", ")));
    QVERIFY2(clicked.filter(" → ").size() >= 3, qPrintable(clicked.join(", ")));
    for (const char *name :
         {"rangeTime (wheel)", "startDateTimeEdit (wheel)", "tableView_label (context menu)"})
        QVERIFY2(clicked.contains(name),
                 qPrintable(QString::fromLatin1(name) + " not in " + clicked.join(", ")));
    // The job kept its pace while the walk went on: it came further, and no click held it as
    // long as an open dialog would.
    QVERIFY2(progressAtStart >= 0 && progressAtEnd > progressAtStart,
             qPrintable(QStringLiteral("%1 → %2").arg(progressAtStart).arg(progressAtEnd)));
    QVERIFY2(longestClick < dialogHeldMs / 2, qPrintable(QString::number(longestClick)));
    // Nothing ran: the trend's search window and the report as they were, every control as
    // before.
    QVERIFY(m_window->chartOption());
    QCOMPARE(m_ui->startDateTimeEdit->dateTime(), searched);
    QCOMPARE(m_ui->reportTable->model()->rowCount(), 5);
    QCOMPARE(m_window->instanceMode(), QStringLiteral("0"));
    QVERIFY(!m_window->newProjectDialog()->isVisible());
    QCOMPARE(enabledStates(), statesBefore);
}

void TestDeviceJobs::warningWaitsForTheJob_data()
{
    QTest::addColumn<QString>("job");
    QTest::newRow("离线读取设备数据") << "read-off";
    QTest::newRow("下载") << "download";
    QTest::newRow("更新APP, serial") << "upload";
}

// Monitoring meets a response time-out in a tick that runs inside a job on the serial link (in
// one of the job's pauses): its warning box waits for the job's end and comes after the job's
// own end box, and the job goes on meanwhile.
void TestDeviceJobs::warningWaitsForTheJob()
{
    QFETCH(QString, job);
    const bool readOff = job == "read-off";
    const bool upload = job == "upload";
    auto *prompt = new WatchedPrompt;
    m_fx.prompt.reset(prompt);
    createWindow("0");
    startSim(readOff ? longReadOff : QStringList{"--line-rate", "460800"});
    openProject(writeProject("A"));
    startMonitoring();
    // A quarter megabyte of APP image, or the download's image; its progress in the bar.
    const int uploadBytes = 256 * 1024;
    const int whole = readOff ? batchesHeld : upload ? uploadBytes : loggerImageBytes;
    const int begun = readOff ? 10 : whole / 8;
    const auto progress
        = [this, readOff] { return readOff ? batchesShown() : m_ui->progressBar->value(); };
    QPushButton *button = readOff  ? m_ui->pushButton_COM_ReadOff
                          : upload ? m_ui->pb_update
                                   : m_ui->pushButton_bindownload;
    if (upload) {
        const QString path = m_fx.path("image.bin");
        QVERIFY(writeTestImage(path, uploadBytes));
        m_ui->filepath->setText(path);
        QVERIFY(m_ui->button_Serial->isChecked());
        m_ui->pb_Connect->click();
    } else if (!readOff) {
        writeImage();
        m_window->openDeviceLink();
    }
    QVERIFY(readOff || m_window->isDeviceLinkOpen());

    int dueAt = -1;
    int tickedAt = -1;
    PausedInput input;
    input.step([&] { return progress() >= begun; },
               [&] {
                   m_control->statusByAddress.insert("AI3", 8);
                   m_window->monitorTimer()->start(0);
               });
    input.step([this] { return m_control->blockReadings >= 2; },
               [&] {
                   dueAt = progress();
                   tickedAt = m_control->blockReadings;
               });
    input.start();
    bool jobAtWarning = true;
    prompt->onBox = [&] { jobAtWarning = m_window->deviceJobRunning(); };
    // The upload ends in its log, the others in a box.
    if (readOff)
        expectReadOff(readOffDone());
    else if (!upload)
        m_fx.prompt->expect("information", tips, "下载完成");
    m_fx.prompt->expect("warning", "警告", "连接异常：响应超时");
    const int jobBoxes = readOff ? 2 : upload ? 0 : 1;
    button->click();
    QVERIFY(input.done());
    // The warning fell due with the job under way, and the job went on to its end.
    QVERIFY2(dueAt >= begun && dueAt < whole, qPrintable(QString::number(dueAt)));
    QCOMPARE(tickedAt, 2);
    if (readOff) {
        // Every row read off, beside the one sample of the first tick.
        QCOMPARE(sqlRows(m_window->databaseFileName(), "SELECT COUNT(*) FROM data"),
                 QStringList(QString::number(batchesHeld * valuesPerBatch + 1)));
    } else {
        QCOMPARE(m_ui->progressBar->value(), whole);
    }
    if (upload)
        QCOMPARE(logLines().last(), QStringLiteral("APP 下载完成"));
    // Its box comes from the event loop once the job's slot has returned.
    QCOMPARE(m_fx.prompt->shown, jobBoxes);
    QTRY_COMPARE_WITH_TIMEOUT(m_fx.prompt->pending(), 0, 10000);
    QCOMPARE(m_fx.prompt->texts.last(), QStringLiteral("连接异常：响应超时"));
    QVERIFY(!jobAtWarning);
    m_ui->pushButton_stopMonitor->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->monitorRunning(), 10000);
}

void TestDeviceJobs::quitDuringReadOff_data()
{
    QTest::addColumn<QString>("via");
    QTest::addColumn<int>("choice");
    // How long the question is read before the answer.
    QTest::addColumn<int>("readMs");
    QTest::newRow("文件 → 退出, stop") << "menu" << 0 << 0;
    QTest::newRow("文件 → 退出, wait") << "menu" << 1 << 0;
    QTest::newRow("文件 → 退出, stay") << "menu" << 2 << 0;
    QTest::newRow("tray 退出, stop") << "tray" << 0 << 0;
    QTest::newRow("window closed, wait") << "close" << 1 << 0;
    QTest::newRow("window closed, stop read for a second") << "close" << 0 << 1000;
}

// 退出 during a read-off says that it runs and lets the user stop it or wait for it, the window
// saying which: a stopped read-off keeps every batch it received whole and says where it
// stopped, then the program quits; a waited one ends, then the program quits. The read-off goes
// on while the question is read.
void TestDeviceJobs::quitDuringReadOff()
{
    QFETCH(QString, via);
    QFETCH(int, choice);
    QFETCH(int, readMs);
    createWindow("0");
    startSim(longReadOff);
    MessageLog messages(m_window->statusBar());

    PausedInput input;
    const auto begun = [this] { return batchesShown() >= 10; };
    if (via == "menu") {
        input.menuEntry(begun, m_ui->menubar, m_ui->menu_file, m_ui->action_closeAPP);
    } else if (via == "tray") {
        QMenu *tray = m_window->trayMenu();
        input.step(begun, [tray] { tray->popup(QPoint(40, 40)); });
        input.step([tray] { return tray->isVisible(); },
                   [tray] {
                       QTest::mouseClick(tray, Qt::LeftButton, {},
                                         tray->actionGeometry(tray->actions().last()).center());
                   });
    }
    int batchesAsked = -1;
    if (via == "close") {
        input.step(begun, [&] {
            batchesAsked = batchesShown();
            m_window->close();
        });
    }
    input.start();
    m_fx.prompt->expect("question", "读取数据", "读取数据请等待", true);
    m_fx.prompt->expectChoice("确认退出", quitQuestion(readOffJob, JobData::Received), quitButtons,
                              choice, readMs);
    if (choice == 0)
        m_fx.prompt->expectStartingWith("information", tips, "离线数据导入已停止：");
    else
        m_fx.prompt->expect("information", tips, readOffDone());
    m_ui->pushButton_COM_ReadOff->click();
    QCOMPARE(m_fx.prompt->pending(), 0);
    QVERIFY(input.done());
    QVERIFY(!m_window->isDeviceLinkOpen());

    const QString file = m_window->databaseFileName();
    const int rows = sqlRows(file, "SELECT COUNT(*) FROM data").value(0).toInt();
    // What the progress line said after the window said the choice.
    const QString waiting = QStringLiteral("“%1”结束后退出程序").arg(readOffJob);
    QStringList progressAfter;
    for (int i = messages.texts.indexOf(waiting) + 1; i > 0 && i < messages.texts.size(); ++i) {
        if (messages.texts.at(i).contains("已读取"))
            progressAfter << messages.texts.at(i);
    }
    if (choice == 2) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(m_fx.quits, 0);
        QCOMPARE(rows, batchesHeld * valuesPerBatch);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_fx.quits, 1, 10000);
    // The window says the choice in the status bar; the read-off's page keeps no log, and the
    // firmware page's log is not the job's.
    if (choice == 1) {
        QVERIFY(messages.texts.contains(waiting));
        QVERIFY(!logLines().contains(waiting));
        QVERIFY2(progressAfter.size() >= 3, qPrintable(progressAfter.join(" | ")));
        for (const QString &text : progressAfter)
            QVERIFY2(text.contains(waiting), qPrintable(text));
        QCOMPARE(rows, batchesHeld * valuesPerBatch);
        return;
    }
    const QString stopping = QStringLiteral("正在停止“%1”，停止后退出程序").arg(readOffJob);
    QVERIFY(messages.texts.contains(stopping));
    QVERIFY(!logLines().contains(stopping));
    static const QRegularExpression said(
        QStringLiteral("^离线数据导入已停止：已导入(\\d+)批（(\\d+)条数据），停在记录索引(\\d+)$"));
    const QRegularExpressionMatch m = said.match(m_fx.prompt->texts.last());
    QVERIFY2(m.hasMatch(), qPrintable(m_fx.prompt->texts.last()));
    const int batches = m.captured(1).toInt();
    QVERIFY2(batches >= 10 && batches < batchesHeld, qPrintable(m.captured(0)));
    // Batches came in while the question was read.
    if (readMs > 0)
        QVERIFY2(batches > batchesAsked + 1, qPrintable(QString::number(batchesAsked)));
    // Whole batches only, and the next one is where it stopped.
    QCOMPARE(m.captured(2).toInt(), batches * valuesPerBatch);
    QCOMPARE(rows, batches * valuesPerBatch);
    QCOMPARE(sqlRows(file, "SELECT COUNT(DISTINCT datetime) FROM data"),
             QStringList(QString::number(batches)));
    QCOMPARE(m.captured(3).toInt(), batches);
    QCOMPARE(m_sim->requestKinds().size(), batches);
}

void TestDeviceJobs::quitNamesJobInCurrentLanguage_data()
{
    QTest::addColumn<bool>("switchFirst");
    QTest::newRow("英文, then 退出") << true;
    QTest::newRow("退出 (wait), then 英文") << false;
}

// A read-off started in Chinese, the language switched to English during it: the quit box and
// the word on the waiting quit name the job in English, as the page's button now does.
void TestDeviceJobs::quitNamesJobInCurrentLanguage()
{
    QFETCH(bool, switchFirst);
    createWindow("0");
    startSim(longReadOff);
    MessageLog messages(m_window->statusBar());
    const QString waitingEnglish
        = QStringLiteral("The program quits once “%1” has ended").arg(readOffJobEnglish);

    PausedInput input;
    const auto begun = [this] { return batchesShown() >= 10; };
    const auto english = [&input, this](PausedInput::Condition when) {
        input.menuEntry(std::move(when), m_ui->menubar, m_ui->menu_config, m_ui->action_English,
                        nullptr, m_ui->menu);
    };
    const auto quit = [&input, this](PausedInput::Condition when) {
        input.menuEntry(std::move(when), m_ui->menubar, m_ui->menu_file, m_ui->action_closeAPP);
    };
    m_fx.prompt->expect("question", "读取数据", "读取数据请等待", true);
    if (switchFirst) {
        english(begun);
        quit([this] { return m_ui->pushButton_COM_ReadOff->text() == readOffJobEnglish; });
        m_fx.prompt->expectChoice("Warning", quitQuestionEnglish(readOffJobEnglish),
                                  quitButtonsEnglish, 1);
    } else {
        quit(begun);
        english([] { return true; });
        m_fx.prompt->expectChoice("确认退出", quitQuestion(readOffJob, JobData::Received),
                                  quitButtons, 1);
    }
    m_fx.prompt->expect("information", "Information",
                        QStringLiteral("Offline data imported; %1 batches (%2 values) imported")
                            .arg(batchesHeld)
                            .arg(batchesHeld * valuesPerBatch));
    input.start();
    m_ui->pushButton_COM_ReadOff->click();
    QCOMPARE(m_fx.prompt->pending(), 0);
    QVERIFY(input.done());
    QTRY_COMPARE_WITH_TIMEOUT(m_fx.quits, 1, 10000);

    // Once the quit waits, the progress lines in English carry its word in English.
    int said = 0;
    while (said < messages.texts.size() && !messages.texts.at(said).contains(waitingEnglish))
        ++said;
    QStringList englishLines;
    for (int i = said; i < messages.texts.size(); ++i) {
        if (messages.texts.at(i).startsWith("Reading the device records:"))
            englishLines << messages.texts.at(i);
    }
    QVERIFY2(englishLines.size() >= 3, qPrintable(messages.texts.join(" | ")));
    for (const QString &text : qAsConst(englishLines))
        QVERIFY2(text.contains(waitingEnglish), qPrintable(text));
}

void TestDeviceJobs::quitDuringCommand_data()
{
    QTest::addColumn<int>("choice");
    QTest::newRow("stop") << 0;
    QTest::newRow("wait") << 1;
}

// 退出 while the flash is being cleared: the question says that a command sent cannot be taken
// back; stopped or waited for, the command ends with the device's answer, which is told, and the
// program quits.
void TestDeviceJobs::quitDuringCommand()
{
    QFETCH(int, choice);
    createWindow("0");
    // The device answers the clearing after 3 s, well within its wait.
    startSim({"--fault", "late=3000@1"});
    PausedInput input;
    input.menuEntry([this] { return m_sim->requests().size() == 1; }, m_ui->menubar,
                    m_ui->menu_file, m_ui->action_closeAPP);
    input.start();
    m_fx.prompt->expectChoice(
        "确认退出", quitQuestion(m_ui->pushButton_COM_ClearFlashData->text(), JobData::Command),
        quitButtons, choice);
    m_fx.prompt->expect("information", tips, "清除成功");
    m_ui->pushButton_COM_ClearFlashData->click();
    QVERIFY(input.done());
    QCOMPARE(m_fx.prompt->pending(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_fx.quits, 1, 10000);
    QCOMPARE(m_sim->requests(), QStringList("1 clearflash 07010200000000"));
}

// A download stopped by 退出 ends before its finish mark, says how far it came, and the program
// quits; the device hears neither the finish mark nor a closing command.
void TestDeviceJobs::quitStopsDownload()
{
    createWindow("0");
    startSim({"--line-rate", "460800"});
    writeImage();
    m_window->openDeviceLink();
    QVERIFY(m_window->isDeviceLinkOpen());

    PausedInput input;
    input.menuEntry([this] { return m_ui->progressBar->value() >= 20000; }, m_ui->menubar,
                    m_ui->menu_file, m_ui->action_closeAPP);
    input.start();
    m_fx.prompt->expectChoice("确认退出",
                              quitQuestion(m_ui->pushButton_bindownload->text(), JobData::Sent),
                              quitButtons, 0);
    m_fx.prompt->expectStartingWith("information", tips, "下载已停止：已写入 ");
    m_ui->pushButton_bindownload->click();
    QCOMPARE(m_fx.prompt->pending(), 0);
    QVERIFY(input.done());
    QTRY_COMPARE_WITH_TIMEOUT(m_fx.quits, 1, 10000);
    const int shown = m_ui->progressBar->value();
    QCOMPARE(m_fx.prompt->texts.last(),
             QStringLiteral("下载已停止：已写入 %1/88488 Byte，设备未收到结束标记").arg(shown));
    QVERIFY(shown >= 20000 && shown < 88488);
    // The opening command is the only command; the last write is an area's, not the finish.
    const QStringList kinds = m_sim->requestKinds();
    QCOMPARE(kinds.count("command"), 1);
    const QStringList requests = m_sim->requests();
    const QByteArray last = QByteArray::fromHex(requests.last().section(' ', 2).toLatin1());
    QCOMPARE(quint8(last.at(0)), quint8(0x02));
    QVERIFY(quint8(last.at(4)) != quint8(33)); // not the control block
}

// 开始监视 during a read-off is refused, and the refusal stays readable: the progress line
// carries it on for the program's notice time. The firmware page's log does not take it: the
// job is the data-logger page's, which keeps no log.
void TestDeviceJobs::busyRefusalReadable()
{
    createWindow("0");
    startSim(longReadOff);
    openProject(writeProject("A"));
    QVERIFY(m_ui->pushButton_startMonitor->isEnabled());
    MessageLog messages(m_window->statusBar());
    PausedInput input;
    input.step([this] { return batchesShown() >= 10; },
               [this] { m_ui->tabWidget->setCurrentWidget(m_ui->tab); });
    input.step([] { return true; },
               [this] { QTest::mouseClick(m_ui->pushButton_startMonitor, Qt::LeftButton); });
    input.start();
    expectReadOff(readOffDone());
    m_ui->pushButton_COM_ReadOff->click();
    QCOMPARE(m_fx.prompt->pending(), 0);
    QVERIFY(input.done());
    QVERIFY(!m_window->monitorRunning());

    const QString busy = QStringLiteral("“%1”正在进行，请等它结束后再操作").arg(readOffJob);
    const int refused = messages.texts.indexOf(busy);
    QVERIFY2(refused >= 0, qPrintable(messages.texts.join(" | ")));
    const qint64 at = messages.times.at(refused);
    int progressLines = 0;
    for (int i = refused + 1; i < messages.texts.size(); ++i) {
        if (messages.times.at(i) >= at + MainWindow::deviceNoticeMs - 500)
            break;
        if (!messages.texts.at(i).contains("已读取"))
            continue;
        ++progressLines;
        QVERIFY2(messages.texts.at(i).contains(busy), qPrintable(messages.texts.at(i)));
    }
    QVERIFY2(progressLines >= 3, qPrintable(QString::number(progressLines)));
    QVERIFY(!logLines().contains(busy));
}

QTEST_MAIN(TestDeviceJobs)
#include "tst_devicejobs.moc"
