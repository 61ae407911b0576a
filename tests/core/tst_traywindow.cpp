// The real program on a virtual X server with a window manager (openbox) and a system tray
// (trayer) of the test's own, driven from outside through the X server as a user drives it
// (xdotool: clicks and key presses): closed into the tray, a box that opens and is closed there
// leaves it running and monitoring; it ends only through its own exit paths.
#include "childprocess.h"
#include "projectfile.h"
#include "sqlrows.h"
#include "ui_mainwindow.h"
#include "vexmarsimprocess.h"
#include "windowfixture.h"
#include "xsession.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <csignal>
#include <sys/types.h>

using XSession::keysTo;
using XSession::toolTimeoutMs;
using XSession::xdo;

namespace {

// The window manager, the tray or the program coming up, and the program's exit, on a busy
// machine.
constexpr int startTimeoutMs = 30000;
// A controller that stops answering: the driver's own reply time-out, the ticks that count it
// and the box's way to the screen.
constexpr int warningTimeoutMs = 30000;
// One close of a window by the window manager, until the program shows what follows it.
constexpr int closeTimeoutMs = 10000;
// Well past the 1.3-1.9 s after which a box closed in the tray used to end the program.
constexpr int watchMs = 5000;
// A right click on the tray icon until its menu shows, on a busy machine. A program that took the
// press and shows no menu never gets there.
constexpr int menuTimeoutMs = 10000;
// Right clicks on the tray icon that the program may not have received, because the icon was not
// where the click landed yet; each later one comes past the double-click interval.
constexpr int menuClicks = 3;
// The tray moves its icons in one step; an icon that stayed put this long is where it shows.
constexpr int settleMs = 300;
// Read requests that show polling going on: two ticks or more of the project's two labels at
// its 1 s period.
constexpr int ticksShown = 4;
constexpr int ticksTimeoutMs = 20000;

const char timeFormat[] = "yyyy-MM-dd hh:mm:ss.zzz";

QString zh(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A box that comes while the window is in the tray.
enum class Box { TrayLabelOk, TrayLabelCancel, ConnectionWarning };

// What the program's input log (Qt's "qt.qpa.input.events") says for each button press the
// program received: a right button is button 2.
const char rightPressLine[] = "XI2 mouse press, button 2,";

QStringList visibleWindows(qint64 pid)
{
    if (pid <= 0)
        return {};
    return xdo({"search", "--onlyvisible", "--pid", QString::number(pid)})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The window's place and size on the screen.
QRect windowRect(const QString &window)
{
    QRect rect;
    for (const QString &line : xdo({"getwindowgeometry", "--shell", window}).split('\n')) {
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(QLatin1String("X=")))
            rect.moveLeft(value.toInt());
        else if (line.startsWith(QLatin1String("Y=")))
            rect.moveTop(value.toInt());
        else if (line.startsWith(QLatin1String("WIDTH=")))
            rect.setWidth(value.toInt());
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            rect.setHeight(value.toInt());
    }
    return rect;
}

QSize windowSize(const QString &window)
{
    return windowRect(window).size();
}

// The window type the program gave a window (_NET_WM_WINDOW_TYPE), which tells a menu from a
// tooltip that happens to show at the same time.
QString windowType(const QString &window)
{
    QProcess tool;
    tool.start(QStringLiteral("xprop"), {"-id", window, "_NET_WM_WINDOW_TYPE"});
    if (!tool.waitForFinished(toolTimeoutMs)) {
        tool.kill();
        tool.waitForFinished(toolTimeoutMs);
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).section('=', 1).trimmed();
}

} // namespace

Q_DECLARE_METATYPE(Box)

class tst_TrayWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void closedWithoutTrayAsksBeforeEnding();
    void boxClosedInTrayLeavesItRunning_data();
    void boxClosedInTrayLeavesItRunning();

private:
    void setTray(bool on);
    // Starts the built program from a program folder of its own with arguments.
    void startProgram(const QStringList &args);
    qint64 pid() const { return m_program->processId(); }
    // Waits until done() holds, while the program runs, for timeoutMs at most; done() then.
    bool waitFor(const std::function<bool()> &done, int timeoutMs);
    // Closes the window as its title bar's close button does (the window manager's Alt+F4) until
    // followed() holds. A press the window manager takes while it is still busy with the window
    // may go unseen, as a user would find; they would press again, and so does this, twice at
    // most. A window blocked by a box ignores a further close, and a hidden one hides again.
    bool closeWindow(const QString &window, const std::function<bool()> &followed);
    // Whether the program runs, its windows and what it wrote: what a failure message needs.
    QByteArray state();
    // Where the start-monitoring button lies in a main window of size: the same form laid out
    // in this process.
    static QPoint startButtonCentre(const QSize &size);
    // The window whose name is title, or that starts with it when prefix is set, once a visible
    // one of the program's besides known shows; empty if none does within timeoutMs.
    QString windowNamed(const QStringList &known, const QString &title, bool prefix,
                        int timeoutMs);
    // Whether the window sits in the tray's panel: the icon is there once the tray has embedded
    // it, and only then takes a click where the tray shows it.
    bool inTray(const QString &window);
    // Whether the window is in the tray's panel and stays where it is for a moment.
    bool settledInTray(const QString &window);
    // Right clicks the tray icon as a user does until its menu shows; the menu, or empty.
    QString openTrayMenu(const QString &trayIcon);
    // Clicks the menu's entry (counted from 0 of entries) and waits until the menu has gone.
    bool chooseMenuEntry(const QString &menu, int entry, int entries);
    QString programOutput();

    WindowManager m_windowManager;
    QProcess m_tray;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_program;
    std::unique_ptr<VexmarSimProcess> m_sim;
    // Everything the program wrote, from its start.
    QByteArray m_output;
};

void tst_TrayWindow::initTestCase()
{
    // Activation and the close of a window (Alt+F4) come from the window manager.
    const QString error = m_windowManager.start(startTimeoutMs);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void tst_TrayWindow::cleanupTestCase()
{
    if (m_tray.state() != QProcess::NotRunning) {
        m_tray.terminate();
        if (!m_tray.waitForFinished(toolTimeoutMs)) {
            m_tray.kill();
            m_tray.waitForFinished(toolTimeoutMs);
        }
    }
    m_windowManager.stop();
}

void tst_TrayWindow::cleanup()
{
    if (m_program && m_program->state() != QProcess::NotRunning) {
        qWarning().noquote() << "the program still ran; its output:\n" << programOutput();
        m_program->kill();
        m_program->waitForFinished(toolTimeoutMs);
    }
    m_program.reset();
    m_folder.reset();
    m_sim.reset();
}

void tst_TrayWindow::setTray(bool on)
{
    if (on && m_tray.state() == QProcess::NotRunning) {
        m_tray.start(QStringLiteral("trayer"), QStringList());
        QVERIFY2(m_tray.waitForStarted(startTimeoutMs), qPrintable(m_tray.errorString()));
    } else if (!on && m_tray.state() != QProcess::NotRunning) {
        m_tray.terminate();
        QVERIFY(m_tray.waitForFinished(startTimeoutMs));
    }
    // What the program asks before it hides its window. A machine without a tray fails here:
    // the test needs one.
    QTRY_COMPARE_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), on, startTimeoutMs);
}

void tst_TrayWindow::startProgram(const QStringList &args)
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    const QString program = m_folder->filePath(QStringLiteral("Morvelin"));
    // A copy, as the program keeps its settings and history beside itself.
    QVERIFY(QFile::copy(QStringLiteral(MORVELIN_BIN_DIR "/Morvelin"), program));
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("libdrive")));
    QVERIFY(QFile::link(QStringLiteral(MORVELIN_DRIVER_DIR "/LibVexmar.so"),
                        m_folder->filePath(QStringLiteral("libdrive/LibVexmar.so"))));
    // Multiple-instance mode, so that a copy another test runs at the same time cannot refuse
    // this one.
    QFile settings(m_folder->filePath(QStringLiteral("settings.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[multiModeofAPP]\nMode=1\n");
    settings.close();

    m_program = std::make_unique<QProcess>();
    m_output.clear();
    // Qt's input log, so that a click that reached the program can be told from one that
    // landed elsewhere.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.input.events=true"));
    m_program->setProcessEnvironment(env);
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    m_program->setWorkingDirectory(m_folder->path());
    m_program->start(program, args);
    QVERIFY2(m_program->waitForStarted(startTimeoutMs), qPrintable(m_program->errorString()));
}

bool tst_TrayWindow::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs || m_program->state() != QProcess::Running)
            return done();
        QTest::qWait(50);
    }
    return true;
}

bool tst_TrayWindow::closeWindow(const QString &window, const std::function<bool()> &followed)
{
    for (int press = 0; press < 3; ++press) {
        if (press > 0)
            qWarning() << "closing the window again, press" << press + 1;
        keysTo(window, {"alt+F4"});
        if (waitFor(followed, closeTimeoutMs))
            return true;
    }
    return false;
}

QString tst_TrayWindow::windowNamed(const QStringList &known, const QString &title, bool prefix,
                                    int timeoutMs)
{
    QString window;
    waitFor(
        [&] {
            for (const QString &w : visibleWindows(pid())) {
                const QString name = xdo({"getwindowname", w});
                if (!known.contains(w) && (prefix ? name.startsWith(title) : name == title))
                    window = w;
            }
            return !window.isEmpty();
        },
        timeoutMs);
    return window;
}

bool tst_TrayWindow::inTray(const QString &window)
{
    const QRect icon = windowRect(window);
    if (icon.isEmpty() || m_tray.state() != QProcess::Running)
        return false;
    for (const QString &panel : visibleWindows(m_tray.processId())) {
        if (panel != window && windowRect(panel).contains(icon))
            return true;
    }
    return false;
}

bool tst_TrayWindow::settledInTray(const QString &window)
{
    // The tray lays its icons out again when one comes or goes; a click meanwhile lands where
    // the icon was.
    const QRect before = windowRect(window);
    QTest::qWait(settleMs);
    return inTray(window) && windowRect(window) == before;
}

QByteArray tst_TrayWindow::state()
{
    QStringList windows;
    for (const QString &w : visibleWindows(pid()))
        windows << w + QLatin1Char(' ') + xdo({"getwindowname", w});
    const QString running = m_program->state() == QProcess::Running
                                ? QStringLiteral("running")
                                : QStringLiteral("ended, exit code %1").arg(m_program->exitCode());
    const QString tray
        = m_tray.state() == QProcess::Running
              ? QStringLiteral("runs")
              : QStringLiteral("does not run (%1)").arg(QString::fromLocal8Bit(m_tray.readAll()));
    return QStringLiteral("program %1; its windows: [%2]; the tray %3; the program's output:\n%4")
        .arg(running, windows.join(QStringLiteral(", ")), tray, programOutput())
        .toLocal8Bit();
}

QPoint tst_TrayWindow::startButtonCentre(const QSize &size)
{
    WindowFixture f;
    f.setUp();
    MainWindow *window = f.create();
    // This process's own icon would join the tray beside the program's and move it there.
    window->trayIcon()->hide();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(size);
    window->show();
    QPushButton *button = window->form()->pushButton_startMonitor;
    const QPoint centre = button->isVisibleTo(window)
                              ? button->mapTo(window, button->rect().center())
                              : QPoint(-1, -1);
    f.tearDown();
    // The icon's end goes out to the tray now, not at some later wait.
    QCoreApplication::processEvents();
    return centre;
}

QString tst_TrayWindow::openTrayMenu(const QString &trayIcon)
{
    for (int click = 0; click < menuClicks; ++click) {
        // Where the tray shows the icon; a click anywhere else is none of the program's.
        if (!waitFor([&] { return settledInTray(trayIcon); }, startTimeoutMs))
            return QString();
        const int pressesBefore = programOutput().count(rightPressLine);
        const QSize size = windowSize(trayIcon);
        xdo({"mousemove", "--window", trayIcon, QString::number(size.width() / 2),
             QString::number(size.height() / 2), "click", "3"});
        QString menu;
        waitFor(
            [&] {
                for (const QString &w : visibleWindows(pid())) {
                    if (w != trayIcon && windowType(w).contains("POPUP_MENU"))
                        menu = w;
                }
                return !menu.isEmpty();
            },
            menuTimeoutMs);
        if (!menu.isEmpty())
            return menu;
        // The program took the press and showed no menu: a click a user would have lost.
        if (programOutput().count(rightPressLine) > pressesBefore) {
            qWarning() << "the program took a right click on its tray icon and showed no menu";
            return QString();
        }
        qWarning() << "a right click on the tray icon did not reach the program, click"
                   << click + 1;
        // A press soon after another of the same button is a double click, which opens no menu.
        QTest::qWait(2 * QApplication::doubleClickInterval());
    }
    return QString();
}

bool tst_TrayWindow::chooseMenuEntry(const QString &menu, int entry, int entries)
{
    // The menu's entries are of one height, one under the other.
    const QSize size = windowSize(menu);
    if (size.isEmpty())
        return false;
    xdo({"mousemove", "--window", menu, QString::number(size.width() / 2),
         QString::number(size.height() * (2 * entry + 1) / (2 * entries)), "click", "1"});
    return waitFor([&] { return !visibleWindows(pid()).contains(menu); }, startTimeoutMs);
}

QString tst_TrayWindow::programOutput()
{
    if (m_program)
        m_output += m_program->readAll();
    return QString::fromLocal8Bit(m_output);
}

void tst_TrayWindow::closedWithoutTrayAsksBeforeEnding()
{
    // With no tray to come back from, closing the window is the program's own exit, with its
    // question: No leaves it as it was, Yes ends it.
    setTray(false);
    if (QTest::currentTestFailed())
        return;
    startProgram({});
    if (QTest::currentTestFailed())
        return;
    const QString window = windowNamed({}, QStringLiteral("Morvelin V"), true, startTimeoutMs);
    QVERIFY2(!window.isEmpty(), state());

    QString box;
    const auto boxShown = [&] {
        box = windowNamed({window}, zh("确认退出"), false, 0);
        return !box.isEmpty();
    };
    QVERIFY2(closeWindow(window, boxShown), state());
    keysTo(box, {"n"});
    QVERIFY2(waitFor([&] { return visibleWindows(pid()) == QStringList{window}; }, startTimeoutMs),
             state());
    QCOMPARE(m_program->state(), QProcess::Running);

    QVERIFY2(closeWindow(window, boxShown), state());
    keysTo(box, {"y"});
    QVERIFY2(m_program->waitForFinished(startTimeoutMs), "the program did not end on Yes");
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
}

void tst_TrayWindow::boxClosedInTrayLeavesItRunning_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("title");
    // Whether the controller answers every read in time.
    QTest::addColumn<bool>("answered");
    QTest::newRow("tray label, OK") << Box::TrayLabelOk << zh("托盘标签") << true;
    QTest::newRow("tray label, Cancel") << Box::TrayLabelCancel << zh("托盘标签") << true;
    QTest::newRow("connection warning") << Box::ConnectionWarning << zh("警告") << false;
}

void tst_TrayWindow::boxClosedInTrayLeavesItRunning()
{
    QFETCH(Box, box);
    QFETCH(QString, title);
    QFETCH(bool, answered);
    setTray(true);
    if (QTest::currentTestFailed())
        return;
    m_sim = std::make_unique<VexmarSimProcess>();
    QVERIFY2(m_sim->startUdp({"--pattern"}), qPrintable(m_sim->error()));

    // A project polling two labels of the simulator, named on the command line as a user may.
    QTemporaryDir projects;
    QVERIFY(projects.isValid());
    ProjectData data;
    data.name = QStringLiteral("tray.dpro");
    data.driveLibName = QStringLiteral("LibVexmar");
    data.hasConnect = true;
    data.linkMode = QStringLiteral("net");
    data.linkParameter = QStringLiteral("127.0.0.1:%1").arg(m_sim->port());
    data.labels << LabelRow{"", "AI1", "", "", "", "Int32"}
                << LabelRow{"", "DI1", "", "", "", "bool"};
    const QString project = projects.filePath(data.name);
    QVERIFY(ProjectFile::write(project, data));
    startProgram({project});
    if (QTest::currentTestFailed())
        return;

    // The main window by its title, and the tray icon where the tray holds it; another window
    // of the program's (the icon's tooltip) may show meanwhile.
    const QString window = windowNamed({}, QStringLiteral("Morvelin V"), true, startTimeoutMs);
    QVERIFY2(!window.isEmpty(), state());
    QString trayIcon;
    const auto iconInTray = [&] {
        for (const QString &w : visibleWindows(pid())) {
            if (w != window && inTray(w))
                trayIcon = w;
        }
        return !trayIcon.isEmpty();
    };
    QVERIFY2(waitFor(iconInTray, startTimeoutMs), state());

    // Start monitoring, clicked where the form puts the button in a window of this size.
    const QPoint start = startButtonCentre(windowSize(window));
    QVERIFY(start.x() >= 0);
    xdo({"windowactivate", "--sync", window});
    xdo({"mousemove", "--window", window, QString::number(start.x()), QString::number(start.y()),
         "click", "1"});
    QVERIFY2(waitFor([&] { return m_sim->frameCount() >= ticksShown; }, ticksTimeoutMs), state());

    // Closed: into the tray.
    QVERIFY2(closeWindow(window, [&] { return visibleWindows(pid()) == QStringList{trayIcon}; }),
             state());

    QString opened;
    switch (box) {
    case Box::TrayLabelOk:
    case Box::TrayLabelCancel: {
        const QString menu = openTrayMenu(trayIcon);
        QVERIFY2(!menu.isEmpty(), state());
        // Edit the tray label, the menu's first entry.
        QVERIFY2(chooseMenuEntry(menu, 0, 3), state());
        opened = windowNamed({trayIcon}, title, false, startTimeoutMs);
        QVERIFY2(!opened.isEmpty(), state());
        xdo({"windowactivate", "--sync", opened});
        xdo({"type", "--delay", "50", "Line A"});
        // The line has the focus; OK comes next, then Cancel.
        keysTo(opened, box == Box::TrayLabelOk ? QStringList{"Return"}
                                               : QStringList{"Tab", "Tab", "space"});
        break;
    }
    case Box::ConnectionWarning: {
        // The controller stops answering until the box is there.
        QVERIFY(::kill(pid_t(m_sim->processId()), SIGSTOP) == 0);
        opened = windowNamed({trayIcon}, title, false, warningTimeoutMs);
        QVERIFY(::kill(pid_t(m_sim->processId()), SIGCONT) == 0);
        QVERIFY2(!opened.isEmpty(), state());
        keysTo(opened, {"Return"});
        break;
    }
    }
    QVERIFY2(waitFor([&] { return !visibleWindows(pid()).contains(opened); }, startTimeoutMs),
             state());
    const QString closedAt = QDateTime::currentDateTime().toString(timeFormat);
    const int frames = m_sim->frameCount();

    // Still there, the window in the tray, monitoring going on.
    QVERIFY2(!m_program->waitForFinished(watchMs), "ended after the box closed: " + state());
    QVERIFY2(visibleWindows(pid()) == QStringList{trayIcon}, state());
    QVERIFY2(waitFor([&] { return m_sim->frameCount() >= frames + ticksShown; }, ticksTimeoutMs),
             state());

    // The tray menu's exit, its third entry, ends it.
    const QString menu = openTrayMenu(trayIcon);
    QVERIFY2(!menu.isEmpty(), state());
    QVERIFY2(chooseMenuEntry(menu, 2, 3), state());
    QVERIFY2(m_program->waitForFinished(startTimeoutMs),
             "the program did not end on the tray's exit");
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
    // Both labels were stored after the box had closed, in the history beside the project.
    const QString history = projects.filePath(QStringLiteral("tray.db"));
    QCOMPARE(
        sqlRows(history, QStringLiteral("SELECT DISTINCT label FROM data WHERE datetime > '%1' "
                                        "ORDER BY label")
                             .arg(closedAt)),
        (QStringList{"AI1", "DI1"}));
    // The exit stored what the ticks read, to the last answered read: one sample each (a click
    // is not taken inside a read's wait).
    if (answered) {
        QCOMPARE(sqlRows(history, QStringLiteral("SELECT count(*) FROM data")),
                 QStringList{QString::number(m_sim->frameCount())});
    }
}

QTEST_MAIN(tst_TrayWindow)
#include "tst_traywindow.moc"
