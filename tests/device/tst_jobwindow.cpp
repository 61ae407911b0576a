// The window during a device job on a virtual X server with a window manager of the test's own,
// driven from outside through the X server as a user drives a screen (xdotool: the pointer, the
// wheel, the keys; openbox: Alt+F4), against the data-logger simulator on a socat pty pair at
// the program's own time-outs. One act refused during a job says so once, in the status bar and
// in the log of the page whose job refused it. The quit question asked during a job on the
// serial link is the program's real box, answered with a click: the job keeps its pace while the
// question is open, a second close asks nothing more, and each answer does what it says, also
// when the job ended while the question was open.
#include "dialogsetlink.h"
#include "fwpacket.h"
#include "jobwindow.h"
#include "loggersimprocess.h"
#include "pausedinput.h"
#include "sqlrows.h"
#include "testwatchdog.h"
#include "ui_mainwindow.h"
#include "widgetprompt.h"
#include "windowfixture.h"
#include "xsession.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>

using XSession::clickAt;
using XSession::xdo;

namespace {

// The window manager coming up, and a window shown and made the active one, on a busy machine.
constexpr int startTimeoutMs = 30000;
// After an act, how long further notices of the same act would still come: they come with the
// act's own events, in the next pause of the job.
constexpr int actSettleMs = 1000;
// How long the user reads the quit question before answering it.
constexpr int questionOpenMs = 10000;
// How long the job runs before the question, to know its pace.
constexpr int paceBeforeMs = 2000;
// The quarter megabyte of APP image of the serial upload.
constexpr int uploadBytes = 256 * 1024;

// An APP image whose upload ends while the question is open.
constexpr int shortUploadBytes = 102400;
// Batches of the read-offs: one that outlasts the question, one that ends while it is open.
constexpr int longBatches = 700;
constexpr int shortBatches = 200;
constexpr int valuesPerBatch = 50;

QString readOffDone(int batches)
{
    return QStringLiteral("离线数据导入完成：已导入%1批（%2条数据）")
        .arg(batches)
        .arg(batches * valuesPerBatch);
}

QPoint centreOf(const QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

// The visible boxes titled title.
QList<QMessageBox *> boxesTitled(const QString &title)
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible() && box->windowTitle() == title)
            boxes << box;
    }
    return boxes;
}

QAbstractButton *buttonOf(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

class TestJobWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void oneActOneNotice_data();
    void oneActOneNotice();
    void quitQuestionLeavesJobAtPace_data();
    void quitQuestionLeavesJobAtPace();

private:
    // The window shown and made the active one by the window manager, as a user finds it.
    void createWindow();
    // baud: the link's rate, the one the simulator's line runs at where it paces one.
    void startSim(const QStringList &options, int baud);
    // Ready for a job: the simulator, the page shown, the image and the link where the job
    // needs them; the button that runs it.
    QPushButton *prepareJob(const QString &job, const QStringList &simOptions,
                            int imageBytes = uploadBytes, int baud = 115200);
    // How far the job has come: the read-off's batches, the download's or upload's bytes.
    int progress(const QString &job) const;
    // The lines equal to text in the log of each page that keeps one, as "page count".
    QStringList logCounts(const QString &text) const;

    WindowFixture m_fx;
    MainWindow *m_window = nullptr;
    Ui::MainWindow *m_ui = nullptr;
    std::unique_ptr<LoggerSimProcess> m_sim;
    WindowManager m_windowManager;
    TestWatchdog m_watchdog;
};

void TestJobWindow::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The jobs' debug lines (one per block) would fill the output past QtTest's limit and hide
    // the pace figures.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const QString error = m_windowManager.start(startTimeoutMs);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestJobWindow::cleanupTestCase()
{
    m_windowManager.stop();
}

void TestJobWindow::init()
{
    m_watchdog.arm(QTest::currentTestFunction(), 240);
    m_fx.setUp();
    m_sim = std::make_unique<LoggerSimProcess>();
}

void TestJobWindow::cleanup()
{
    m_sim.reset();
    m_window = nullptr;
    m_ui = nullptr;
    m_fx.tearDown();
    m_watchdog.disarm();
}

void TestJobWindow::createWindow()
{
    m_window = m_fx.create();
    m_ui = m_window->form();
    // The language change the constructor posts puts back the form's texts: let it pass first.
    QCoreApplication::sendPostedEvents();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    xdo({"windowactivate", "--sync", QString::number(m_window->winId())});
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isActiveWindow(), startTimeoutMs);
}

void TestJobWindow::startSim(const QStringList &options, int baud)
{
    QVERIFY2(m_sim->start(options), qPrintable(m_sim->error()));
    m_window->linkDialog()->linkParameter(m_sim->portName() + QStringLiteral(",%1,8,1,N").arg(baud));
}

QPushButton *TestJobWindow::prepareJob(const QString &job, const QStringList &simOptions,
                                       int imageBytes, int baud)
{
    startSim(simOptions, baud);
    if (job == "read-off") {
        m_ui->tabWidget->setCurrentWidget(m_ui->tab_6);
        return m_ui->pushButton_COM_ReadOff;
    }
    m_ui->tabWidget->setCurrentWidget(m_ui->tab_2);
    const bool upload = job == "upload";
    const QString path = m_fx.path("image.bin");
    if (!writeTestImage(path, upload ? imageBytes : loggerImageBytes))
        return nullptr;
    if (upload) {
        m_ui->filepath->setText(path);
        m_ui->pb_Connect->click();
    } else {
        m_ui->lineEdit_binpath->setText(path);
        m_window->openDeviceLink();
    }
    if (!m_window->isDeviceLinkOpen())
        return nullptr;
    return upload ? m_ui->pb_update : m_ui->pushButton_bindownload;
}

int TestJobWindow::progress(const QString &job) const
{
    // The batches asked for, as the logger counts them: the status bar's line may carry a notice
    // for a while.
    return job == "read-off" ? m_sim->requestKinds().count(QStringLiteral("records"))
                             : m_ui->progressBar->value();
}

QStringList TestJobWindow::logCounts(const QString &text) const
{
    QStringList counts;
    for (int page = 0; page < m_ui->tabWidget->count(); ++page) {
        for (const QTextEdit *log : m_ui->tabWidget->widget(page)->findChildren<QTextEdit *>()) {
            if (!log->isReadOnly())
                continue;
            const QStringList lines = log->toPlainText().split('\n');
            counts << m_ui->tabWidget->tabText(page) + ' ' + QString::number(lines.count(text));
        }
    }
    return counts;
}

void TestJobWindow::oneActOneNotice_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("act");
    // The control acted on; none for Alt+F4, which goes to the window manager.
    QTest::addColumn<QString>("control");
    // The notices of the act in the status bar, and in the log of each page that keeps one.
    QTest::addColumn<int>("said");
    QTest::addColumn<QStringList>("logs");
    const QStringList none{"程序下载 0"};
    const QStringList once{"程序下载 1"};
    QTest::newRow("离线读取设备数据, a wheel notch on 校准设备时间")
        << "read-off" << "wheel" << "pushButton_COM_CheckTime" << 1 << none;
    QTest::newRow("离线读取设备数据, Alt+F4") << "read-off" << "Alt+F4" << "" << 0 << none;
    QTest::newRow("离线读取设备数据, a click on 校准设备时间")
        << "read-off" << "click" << "pushButton_COM_CheckTime" << 1 << none;
    QTest::newRow("离线读取设备数据, a double click on 校准设备时间")
        << "read-off" << "double click" << "pushButton_COM_CheckTime" << 1 << none;
    QTest::newRow("离线读取设备数据, a click on 获取版本信息 of 程序下载")
        << "read-off" << "click" << "pb_version" << 1 << none;
    // Reading is no act to refuse: a log or a table already at its end hands the notch on to
    // the page behind it.
    QTest::newRow("离线读取设备数据, a wheel notch on the empty log of 程序下载")
        << "read-off" << "wheel" << "textBrowser" << 0 << none;
    QTest::newRow("离线读取设备数据, a wheel notch on the label table")
        << "read-off" << "wheel" << "tableView_label" << 0 << none;
    QTest::newRow("Bin下载, a wheel notch on the log at its end")
        << "download" << "wheel" << "textBrowser" << 0 << none;
    QTest::newRow("Bin下载, a wheel notch on 获取版本信息")
        << "download" << "wheel" << "pb_version" << 1 << once;
    QTest::newRow("Bin下载, Alt+F4") << "download" << "Alt+F4" << "" << 0 << none;
    QTest::newRow("Bin下载, a click on 获取版本信息")
        << "download" << "click" << "pb_version" << 1 << once;
}

// One act during a job, given through the X server: a notch of the wheel or a click on a
// control is refused with one notice, in the status bar and, where the job's page keeps a log,
// there and nowhere else; the window manager's close (Alt+F4) opens the quit question and says
// nothing else. The data-logger page keeps no log: a read-off's refusals stay out of the
// firmware page's, also for a control of that page.
void TestJobWindow::oneActOneNotice()
{
    QFETCH(QString, job);
    QFETCH(QString, act);
    QFETCH(QString, control);
    QFETCH(int, said);
    QFETCH(QStringList, logs);
    createWindow();
    const bool readOff = job == "read-off";
    QPushButton *jobButton = prepareJob(
        job, readOff ? QStringList{"--batches", QString::number(shortBatches), "--values",
                                   QString::number(valuesPerBatch), "--line-rate", "115200"}
                     : QStringList{"--line-rate", "115200"});
    QVERIFY(jobButton);
    QWidget *target = control.isEmpty() ? nullptr : m_window->findChild<QWidget *>(control);
    QVERIFY(control.isEmpty() || target);
    const QString refusal
        = QStringLiteral("“%1”正在进行，请等它结束后再操作").arg(jobButton->text());
    const QString question
        = quitQuestion(jobButton->text(), readOff ? JobData::Received : JobData::Sent);

    MessageLog messages(m_window->statusBar());
    PausedInput input;
    const auto begun = [&] { return progress(job) >= (readOff ? 10 : 8000); };
    // A control of another page is reached through its tab, which stays open during a job.
    QTabBar *tabs = m_ui->tabWidget->tabBar();
    int page = -1;
    for (QWidget *w = target; w && page < 0; w = w->parentWidget())
        page = m_ui->tabWidget->indexOf(w);
    if (target && !target->isVisible()) {
        QVERIFY(page >= 0);
        input.step(begun, [&] { clickAt(tabs->mapToGlobal(tabs->tabRect(page).center()), 1); });
        input.step([&] { return target->isVisible(); }, [] {});
    } else {
        input.step(begun, [] {});
    }
    input.step([] { return true; },
               [&] {
                   const QPoint at = target ? centreOf(target) : QPoint();
                   if (act == "Alt+F4")
                       xdo({"key", "alt+F4"});
                   else if (act == "double click")
                       xdo({"mousemove", QString::number(at.x()), QString::number(at.y()),
                            "click", "--repeat", "2", "--delay", "100", "1"});
                   else
                       clickAt(at, act == "wheel" ? 5 : 1);
               });
    QElapsedTimer settled;
    int statusNotices = -1;
    QStringList logNotices;
    input.step(
        [&] {
            if (act == "Alt+F4")
                return m_fx.prompt->texts.contains(question);
            return said == 0 || messages.texts.contains(refusal);
        },
        [&] { settled.start(); });
    input.step([&] { return settled.elapsed() >= actSettleMs; },
               [&] {
                   statusNotices = messages.texts.count(refusal);
                   logNotices = logCounts(refusal);
               });
    input.start();
    if (readOff)
        m_fx.prompt->expect("question", "读取数据", "读取数据请等待", true);
    // The question answered with 取消: the job goes on to its end.
    if (act == "Alt+F4")
        m_fx.prompt->expectChoice("确认退出", question, quitButtons, 2);
    m_fx.prompt->expect("information", tips, readOff ? readOffDone(shortBatches) : "下载完成");
    jobButton->click();
    QVERIFY2(input.done(), qPrintable(messages.texts.join(" | ")));
    QCOMPARE(m_fx.prompt->pending(), 0);
    QCOMPARE(statusNotices, said);
    QCOMPARE(logNotices, logs);
    QCOMPARE(m_fx.quits, 0);
}

void TestJobWindow::quitQuestionLeavesJobAtPace_data()
{
    QTest::addColumn<QString>("job");
    // How the question is asked: the window manager's close, or 文件 → 退出.
    QTest::addColumn<bool>("closed");
    // The button pressed: 停止作业并退出, 等待作业结束后退出 or 取消; once the job has ended,
    // 退出 or 取消.
    QTest::addColumn<int>("answer");
    // Whether the job ends while the question is open.
    QTest::addColumn<bool>("endsFirst");
    QTest::newRow("离线读取设备数据, Alt+F4, stop") << "read-off" << true << 0 << false;
    QTest::newRow("离线读取设备数据, 文件 → 退出, wait") << "read-off" << false << 1 << false;
    QTest::newRow("离线读取设备数据, Alt+F4, cancel") << "read-off" << true << 2 << false;
    QTest::newRow("Bin下载, 文件 → 退出, stop") << "download" << false << 0 << false;
    QTest::newRow("Bin下载, Alt+F4, wait") << "download" << true << 1 << false;
    QTest::newRow("Bin下载, 文件 → 退出, cancel") << "download" << false << 2 << false;
    QTest::newRow("更新APP, Alt+F4, stop") << "upload" << true << 0 << false;
    QTest::newRow("更新APP, 文件 → 退出, wait") << "upload" << false << 1 << false;
    QTest::newRow("更新APP, Alt+F4, cancel") << "upload" << true << 2 << false;
    QTest::newRow("离线读取设备数据 ended first, 退出") << "read-off" << true << 0 << true;
    QTest::newRow("离线读取设备数据 ended first, 取消") << "read-off" << false << 1 << true;
    QTest::newRow("更新APP ended first, 退出") << "upload" << false << 0 << true;
}

// During a job on the serial link the quit question is the program's real box, asked through
// the window manager's close or the menu, in words that say what a stop does to that job: a
// read-off keeps what it received, an upload or a download stops sending. While it is open the
// job keeps its pace (its progress over the ten seconds the user reads the question, beside its
// pace before), a click on the window behind it starts nothing, and a second close asks nothing
// more. Then a click on one of its buttons: a stop ends the job where it is, says so and quits;
// a wait lets the job end, then quits; 取消 lets it end and stays. A job that ends while the
// question is open leaves nothing to stop or to wait for: the question says it has ended (under
// the read-off's result box as soon as that box comes), and asks whether to quit.
void TestJobWindow::quitQuestionLeavesJobAtPace()
{
    QFETCH(QString, job);
    QFETCH(bool, closed);
    QFETCH(int, answer);
    QFETCH(bool, endsFirst);
    WidgetPrompt realBoxes;
    m_fx.prompt->questions = &realBoxes;
    createWindow();
    const bool readOff = job == "read-off";
    const bool upload = job == "upload";
    const int batches = endsFirst ? shortBatches : longBatches;
    const int imageBytes = endsFirst ? shortUploadBytes : uploadBytes;
    // Each job about 20 s long, the read-off that ends first about 5 s, the upload about 9 s. The
    // download runs on the link's slow rate at both ends, about 95 s: each frame's reply then
    // has the whole of its wait after the frame's time on the line, as on a real line.
    const bool download = !readOff && !upload;
    QPushButton *jobButton
        = prepareJob(job,
                     readOff  ? QStringList{"--batches", QString::number(batches), "--values",
                                           QString::number(valuesPerBatch), "--line-rate", "115200"}
                     : upload ? QStringList{"--line-rate", "115200"}
                              : QStringList{"--line-rate", "9600"},
                     imageBytes, download ? 9600 : 115200);
    QVERIFY(jobButton);
    const int whole = readOff ? batches : upload ? imageBytes : loggerImageBytes;
    const QString jobName = jobButton->text();
    const QString question = quitQuestion(jobName, readOff ? JobData::Received : JobData::Sent);
    const QString title = QStringLiteral("确认退出");
    // What a click on the window behind the question would start if it got through: the
    // clock's setting, the version's query.
    QWidget *behind
        = readOff ? static_cast<QWidget *>(m_ui->pushButton_COM_CheckTime) : m_ui->pb_version;
    // What the question on the screen reads, with its buttons.
    const auto shownQuestion = [&title] {
        QMessageBox *box = boxesTitled(title).value(0);
        if (!box)
            return QStringLiteral("(none)");
        QStringList buttons;
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        std::sort(buttons.begin(), buttons.end());
        return box->text() + " {" + buttons.join('|') + "}";
    };
    const auto expectedQuestion = [](const QString &text, QStringList buttons) {
        std::sort(buttons.begin(), buttons.end());
        return text + " {" + buttons.join('|') + "}";
    };

    MessageLog messages(m_window->statusBar());
    PausedInput input;
    QElapsedTimer clock;
    int before[2] = {-1, -1};
    qint64 beforeMs = 0;
    int open[2] = {-1, -1};
    qint64 openMs = 0;
    int boxesAfterSecondClose = -1;
    bool runningAtAnswer = false;
    QString asked;
    input.step([&] { return progress(job) > 0; },
               [&] {
                   before[0] = progress(job);
                   clock.start();
               });
    input.step([&] { return clock.elapsed() >= paceBeforeMs; },
               [&] {
                   before[1] = progress(job);
                   beforeMs = clock.elapsed();
                   if (closed)
                       xdo({"key", "alt+F4"});
                   else
                       clickAt(m_ui->menubar->mapToGlobal(
                                   m_ui->menubar->actionGeometry(m_ui->menu_file->menuAction())
                                       .center()),
                               1);
               });
    if (!closed) {
        input.step([&] { return m_ui->menu_file->isVisible(); },
                   [&] {
                       clickAt(m_ui->menu_file->mapToGlobal(
                                   m_ui->menu_file->actionGeometry(m_ui->action_closeAPP).center()),
                               1);
                   });
    }
    QElapsedTimer closedAgain;
    input.step([&] { return boxesTitled(title).size() == 1; },
               [&] {
                   open[0] = progress(job);
                   clock.start();
                   asked = shownQuestion();
                   // Closed again while the question is open, from the window and the menu, as
                   // the event loop delivers a close.
                   QTimer::singleShot(0, m_window, [this] { m_window->close(); });
                   QTimer::singleShot(0, m_ui->action_closeAPP, &QAction::trigger);
                   closedAgain.start();
               });
    input.step([&] { return closedAgain.elapsed() >= actSettleMs; },
               [&] {
                   boxesAfterSecondClose = boxesTitled(title).size();
                   // A question stacked on the first would hold it: it is closed, and counted.
                   for (int i = 1; i < boxesAfterSecondClose; ++i) {
                       if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                           box->reject();
                   }
               });
    if (!endsFirst) {
        input.step([&] { return clock.elapsed() >= questionOpenMs / 2; },
                   [&] { clickAt(centreOf(behind), 1); });
        input.step([&] { return clock.elapsed() >= questionOpenMs; },
                   [&] {
                       open[1] = progress(job);
                       openMs = clock.elapsed();
                       runningAtAnswer = m_window->deviceJobRunning()
                                         && boxesTitled(title).size() == 1;
                       QMessageBox *box = boxesTitled(title).value(0);
                       if (QAbstractButton *b = box ? buttonOf(box, quitButtons.at(answer)) : nullptr)
                           clickAt(centreOf(b), 1);
                   });
    }
    // The question as it reads when the job's result box comes on top of it.
    QString underResult;
    m_fx.prompt->onShown = [&](const QString &kind, const QString &) {
        if (kind == QLatin1String("information"))
            underResult = shownQuestion();
    };
    input.start();
    if (readOff)
        m_fx.prompt->expect("question", "读取数据", "读取数据请等待", true);
    m_fx.prompt->expectChoice(title, question, quitButtons, answer);
    const bool stopped = answer == 0 && !endsFirst;
    if (readOff && stopped)
        m_fx.prompt->expectStartingWith("information", tips, "离线数据导入已停止：");
    else if (readOff)
        m_fx.prompt->expect("information", tips, readOffDone(batches));
    else if (upload && stopped)
        m_fx.prompt->expectStartingWith("information", tips,
                                        "APP 上传未完成（退出程序前停止），停在 ");
    else if (stopped)
        m_fx.prompt->expectStartingWith("information", tips, "下载已停止：已写入 ");
    else if (!upload)
        m_fx.prompt->expect("information", tips, "下载完成");
    jobButton->click();
    m_fx.prompt->onShown = nullptr;
    QVERIFY2(input.done(), qPrintable(messages.texts.join(" | ")));
    QCOMPARE(m_fx.prompt->pending(), 0);
    // The question on the screen said what a stop does to this job.
    QCOMPARE(asked, expectedQuestion(question, quitButtons));
    if (!endsFirst) {
        // The job kept its pace while the question was open, and ran on to the answer.
        const double paceBefore = double(before[1] - before[0]) / double(beforeMs);
        const double paceOpen = double(open[1] - open[0]) / double(openMs);
        const QString pace = QStringLiteral("%1 → %2 in %3 ms before, %4 → %5 in %6 ms open")
                                 .arg(before[0])
                                 .arg(before[1])
                                 .arg(beforeMs)
                                 .arg(open[0])
                                 .arg(open[1])
                                 .arg(openMs);
        qInfo("%s", qPrintable(pace));
        QVERIFY2(paceBefore > 0 && paceOpen * 3 >= paceBefore, qPrintable(pace));
        QVERIFY(runningAtAnswer);
        QVERIFY(m_fx.prompt->rewords.isEmpty());
    }
    QCOMPARE(boxesAfterSecondClose, 1);
    QCOMPARE(m_fx.prompt->texts.count(question), 1);
    if (endsFirst) {
        // The job ended with the question open: the question says so, and asks whether to quit;
        // it is still the only one after another close.
        const QString ended = expectedQuestion(quitQuestionEnded(jobName), quitButtonsEnded);
        if (readOff)
            QCOMPARE(underResult, ended);
        QVERIFY(!m_window->deviceJobRunning());
        QCOMPARE(shownQuestion(), ended);
        QCOMPARE(m_fx.prompt->rewords,
                 QStringList(quitQuestionEnded(jobName) + " {" + quitButtonsEnded.join('|') + "}"));
        m_window->close();
        m_ui->action_closeAPP->trigger();
        QCOMPARE(boxesTitled(title).size(), 1);
        QCOMPARE(m_fx.quits, 0);
        QMessageBox *box = boxesTitled(title).value(0);
        QAbstractButton *b = box ? buttonOf(box, quitButtonsEnded.at(answer)) : nullptr;
        QVERIFY(b);
        clickAt(centreOf(b), 1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(boxesTitled(title).isEmpty(), startTimeoutMs);
    // Nothing behind the question started: no notice, no box, no request of its own.
    QVERIFY(!messages.texts.join('\n').contains(QStringLiteral("正在进行，请等它结束后再操作")));
    QVERIFY2(m_fx.prompt->unexpected.isEmpty(), qPrintable(m_fx.prompt->unexpected.join(" | ")));
    const QString setsClock = QStringLiteral(" clock ");
    const QString version = QString::fromLatin1(FwPacket::versionRequest().toHex());
    for (const QString &request : m_sim->requests())
        QVERIFY2(!request.contains(setsClock) && !request.endsWith(version), qPrintable(request));

    const bool quits = endsFirst ? answer == 0 : answer != 2;
    if (!quits) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(m_fx.quits, 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.quits, 1, startTimeoutMs);
    }
    // Where the job ended: the read-off's whole batches stored, the bytes sent.
    const int end = readOff ? sqlRows(m_window->databaseFileName(), "SELECT COUNT(*) FROM data")
                                      .value(0)
                                      .toInt()
                                  / valuesPerBatch
                            : progress(job);
    if (stopped) {
        QVERIFY2(end >= open[1] && end < whole, qPrintable(QString::number(end)));
        QVERIFY(messages.texts.contains(QStringLiteral("正在停止“%1”，停止后退出程序").arg(jobName)));
        return;
    }
    // Not stopped: the job ran to its end.
    QCOMPARE(end, whole);
    if (upload)
        QCOMPARE(logLines(m_ui).last(), QStringLiteral("APP 下载完成"));
    if (answer == 1 && !endsFirst)
        QVERIFY(messages.texts.contains(QStringLiteral("“%1”结束后退出程序").arg(jobName)));
}

QTEST_MAIN(TestJobWindow)
#include "tst_jobwindow.moc"
