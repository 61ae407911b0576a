#pragma once

// What the tests of the window during a device job share: the quit question's texts, the
// status bar's history, the firmware page's log and the images the jobs send.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStatusBar>
#include <QTextBrowser>

// The title of the device pages' boxes.
const QString tips = QStringLiteral("提示信息");

// Which way a job's data goes, which decides what stopping it does.
enum class JobData { Received, Sent, Command };

// The quit question during the job named job, and its buttons.
inline QString quitQuestion(const QString &job, JobData data)
{
    const QString stop = data == JobData::Received
                             ? QStringLiteral("已收到的数据完整保存，并告知停在何处，然后退出程序")
                         : data == JobData::Sent
                             ? QStringLiteral("不再发送，并告知已发送多少，然后退出程序")
                             : QStringLiteral("已发出的命令无法收回，等它结束后退出程序");
    return QStringLiteral("“%1”正在进行。\n停止作业：%2。\n等待：作业结束后退出程序。")
        .arg(job, stop);
}

const QStringList quitButtons{"停止作业并退出", "等待作业结束后退出", "取消"};

// The same question once the job it asks about has ended, and its buttons.
inline QString quitQuestionEnded(const QString &job)
{
    return QStringLiteral("“%1”已结束。\n确定要退出程序吗？").arg(job);
}

const QStringList quitButtonsEnded{"退出", "取消"};

// Every status-bar message with the milliseconds it came at.
class MessageLog : public QObject
{
public:
    explicit MessageLog(QStatusBar *bar)
    {
        clock.start();
        connect(bar, &QStatusBar::messageChanged, this, [this](const QString &text) {
            times << clock.elapsed();
            texts << text;
        });
    }
    QElapsedTimer clock;
    QList<qint64> times;
    QStringList texts;
};

// The lines of the firmware page's log.
inline QStringList logLines(const Ui::MainWindow *ui)
{
    return ui->textBrowser->toPlainText().split('\n', Qt::SkipEmptyParts);
}

// The size of a data-logger memory image, which the download takes whole.
constexpr int loggerImageBytes = 88488;

// An image of size bytes that no two blocks repeat; whether it could be written.
inline bool writeTestImage(const QString &path, int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 7 + i / 253) & 0xFF);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(image) == image.size();
}
