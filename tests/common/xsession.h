#pragma once

// A test's own desktop on its virtual X server, driven from outside as a user drives a screen:
// a window manager (openbox) that activates windows and closes them on Alt+F4, and xdotool,
// which moves the pointer, clicks, turns the wheel and types through the server's test
// extension, so that the program gets its input from the window system as on a desktop.
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace XSession {

// One xdotool call answers at once; a busy machine may hold it a while.
constexpr int toolTimeoutMs = 10000;

// Runs xdotool with args; its standard output, trimmed. xdotool's "search" fails when it finds
// nothing, which is no failure here.
inline QString xdo(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForFinished(toolTimeoutMs)) {
        tool.kill();
        tool.waitForFinished(toolTimeoutMs);
        qWarning() << "xdotool did not answer:" << args;
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// Keys to the window, once the window manager has made it the active one: xdotool types
// through the X server's test extension to whatever has the focus.
inline void keysTo(const QString &window, const QStringList &keys)
{
    xdo({"windowactivate", "--sync", window});
    xdo(QStringList{"key", "--delay", "50"} + keys);
}

// The pointer to a place on the screen, then a press and release of button there (1 the left
// button, 3 the right one, 4 and 5 a notch of the wheel up and down).
inline void clickAt(const QPoint &global, int button)
{
    xdo({"mousemove", QString::number(global.x()), QString::number(global.y()), "click",
         QString::number(button)});
}

} // namespace XSession

// openbox on the test's display, for as long as this object lives.
class WindowManager
{
public:
    WindowManager() = default;
    ~WindowManager() { stop(); }
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // Starts it and waits until it manages windows; empty, or what went wrong.
    QString start(int timeoutMs)
    {
        QTemporaryDir flag;
        if (!flag.isValid())
            return QStringLiteral("no temporary folder");
        const QString ready = flag.filePath(QStringLiteral("ready"));
        m_process.start(QStringLiteral("openbox"),
                        {"--startup", QStringLiteral("touch %1").arg(ready)});
        if (!m_process.waitForStarted(timeoutMs))
            return m_process.errorString();
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(ready)) {
            if (waited.elapsed() > timeoutMs || m_process.state() != QProcess::Running)
                return QStringLiteral("openbox did not come up: ")
                       + QString::fromLocal8Bit(m_process.readAll());
            QThread::msleep(50);
        }
        return QString();
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(XSession::toolTimeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(XSession::toolTimeoutMs);
        }
    }

private:
    QProcess m_process;
};
