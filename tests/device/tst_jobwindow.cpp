// The window during a device job on a virtual X server with a window manager of the test's own,
// driven from outside through the X server as a user drives a screen (xdotool: the pointer, the
// wheel, the keys; openbox: Alt+F4), against the data-logger simulator on a socat pty pair at
// the program's own time-outs. One act refused during a job says so once, in the status bar and
// in the log of the page whose job refused it.
#include "dialogsetlink.h"
#include "jobwindow.h"
#include "loggersimprocess.h"
#include "pausedinput.h"
#include "sqlrows.h"
#include "testwatchdog.h"
#include "ui_mainwindow.h"
#include "windowfixture.h"
#include "xsession.h"

#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>

using XSession::clickAt;
using XSession::xdo;

namespace {

// The window manager coming up, and a window shown and made the active one, on a busy machine.
constexpr int startTimeoutMs = 30000;
// After an act, how long further notices of the same act would still come: they come with the
// act's own events, in the next pause of the job.
constexpr int actSettleMs = 1000;
// The quarter megabyte of APP image of the serial upload.
constexpr int uploadBytes = 256 * 1024;

// Batches of the read-off.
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

private:
    // The window shown and made the active one by the window manager, as a user finds it.
    void createWindow();
    void startSim(const QStringList &options);
    // Ready for a job: the simulator, the page shown, the image and the link where the job
    // needs them; the button that runs it.
    QPushButton *prepareJob(const QString &job, const QStringList &simOptions);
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

void TestJobWindow::startSim(const QStringList &options)
{
    QVERIFY2(m_sim->start(options), qPrintable(m_sim->error()));
    m_window->linkDialog()->linkParameter(m_sim->portName() + ",115200,8,1,N");
}

QPushButton *TestJobWindow::prepareJob(const QString &job, const QStringList &simOptions)
{
    startSim(simOptions);
    if (job == "read-off") {
        m_ui->tabWidget->setCurrentWidget(m_ui->tab_6);
        return m_ui->pushButton_COM_ReadOff;
    }
    m_ui->tabWidget->setCurrentWidget(m_ui->tab_2);
    const bool upload = job == "upload";
    const QString path = m_fx.path("image.bin");
    if (!writeTestImage(path, upload ? uploadBytes : loggerImageBytes))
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
    QTest::newRow("离线读取设备数据, a click on 获取版本信息 of 程序下载")
        << "read-off" << "click" << "pb_version" << 1 << none;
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
    const QString refusal = QStringLiteral("“%1”正在进行，请等它结束后再操作").arg(jobButton->text());
    const QString question = quitQuestion(jobButton->text());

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
                   if (act == "Alt+F4")
                       xdo({"key", "alt+F4"});
                   else
                       clickAt(centreOf(target), act == "wheel" ? 5 : 1);
               });
    QElapsedTimer settled;
    int statusNotices = -1;
    QStringList logNotices;
    input.step(
        [&] {
            return act == "Alt+F4" ? m_fx.prompt->texts.contains(question)
                                   : messages.texts.contains(refusal);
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

QTEST_MAIN(TestJobWindow)
#include "tst_jobwindow.moc"
