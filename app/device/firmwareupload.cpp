#include "firmwareupload.h"

#include "devicelink.h"
#include "devicelog.h"
#include "fwpacket.h"
#include "userfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>

qint64 RequestBurst::clockMs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}

bool RequestBurst::note(qint64 nowMs)
{
    const bool first = !isOpen(nowMs);
    m_heard = true;
    m_lastMs = nowMs;
    return first;
}

bool RequestBurst::isOpen(qint64 nowMs) const
{
    return m_heard && nowMs - m_lastMs <= gapMs;
}

bool FirmwareUpload::readImage(const QString &path, QByteArray *bytes, QString *error)
{
    QString reason;
    // Checked before it is opened: a FIFO would hold the window until something writes into it.
    if (UserFile::isReadableFile(path, &reason)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const qint64 size = file.size();
            *bytes = file.readAll();
            // A file cut short or grown while it is read is no image to trust.
            if (bytes->size() == size && file.error() == QFileDevice::NoError)
                return true;
            bytes->clear();
            reason = file.error() != QFileDevice::NoError
                         ? file.errorString()
                         : QCoreApplication::translate("Update_Bin", "文件在读取时被改动");
        } else {
            reason = file.errorString();
        }
    }
    qDebug() << "Failed to open file";
    if (error)
        *error = UserFile::refusalText(path, reason);
    return false;
}

FirmwareStart FirmwareUpload::start(const QString &path, FirmwareChannel channel)
{
    FirmwareStart result;
    if (m_running) {
        result.outcome = FirmwareStart::Outcome::Running;
        result.size = m_size;
        return result;
    }
    QByteArray image;
    if (!readImage(path, &image, &result.error))
        return result;
    result.size = image.size();
    if (m_kind == FirmwareImage::App && result.size <= appMinimumExclusiveBytes) {
        result.outcome = FirmwareStart::Outcome::TooSmall;
        return result;
    }
    if (m_kind == FirmwareImage::Os && result.size > osMaximumBytes) {
        result.outcome = FirmwareStart::Outcome::TooLarge;
        return result;
    }
    result.outcome = FirmwareStart::Outcome::Started;
    m_counter = 0;
    m_running = true;
    m_channel = channel;
    m_sentBytes = 0;
    m_path = path;
    m_size = result.size;
    m_image = image;
    // What the controller asks from here on is this upload's; asked unanswered after it, anew.
    m_unasked.end();
    return result;
}

FirmwareBlock FirmwareUpload::answer(int requestIndex, FirmwareChannel from)
{
    FirmwareBlock result;
    // Firmware goes out only inside an upload the user started: a request before it, after
    // it or from the other channel is nobody's.
    if (!m_running || from != m_channel) {
        result.outcome = FirmwareBlock::Outcome::Ended;
        return result;
    }
    if (requestIndex != m_counter) {
        result.outcome = FirmwareBlock::Outcome::NotContiguous;
        return result;
    }
    result.size = m_size;
    result.offset = qint64(m_counter) * blockBytes;
    qDebug() << result.offset;
    if (result.offset >= result.size) {
        // Said once: a repeated completion request finds the upload ended.
        result.outcome = FirmwareBlock::Outcome::Complete;
        m_running = false;
        return result;
    }
    result.data = m_image.mid(int(result.offset), int(blockBytes));
    ++m_counter;
    result.outcome = FirmwareBlock::Outcome::Block;
    result.number = quint16(m_counter);
    result.progress = result.offset + result.data.size();
    m_sentBytes = result.progress;
    return result;
}

FirmwareSerialExchange::FirmwareSerialExchange(DeviceLink *link, PacketHandler handler, Idle idle)
    : m_link(link)
    , m_handler(std::move(handler))
    , m_idle(std::move(idle))
{
}

bool FirmwareSerialExchange::open() const
{
    return m_link && m_link->isOpen();
}

bool FirmwareSerialExchange::answer(const QByteArray &packet, int replyWaitMs)
{
    m_waitMs = replyWaitMs;
    m_answered = true;
    if (m_link->write(packet))
        return true;
    m_writeFailed = true;
    return false;
}

void FirmwareSerialExchange::handOver(const QList<QByteArray> &packets)
{
    for (const QByteArray &packet : packets) {
        if (m_stopped)
            return;
        m_handler(packet);
        if (!open())
            return;
    }
}

int FirmwareSerialExchange::run(const QByteArray &packet, int replyWaitMs)
{
    if (!open())
        return -1;
    // The dialogue reads the line itself, also while idle runs the event loop.
    const DeviceLink::Reading reading(m_link);
    QSerialPort *port = m_link->port();
    port->clearError();
    m_waitMs = replyWaitMs;
    m_lineFailed = false;
    m_writeFailed = false;
    m_stopped = false;
    // What a controller sent after the last dialogue ended belongs to no packet of this one.
    if (!m_link->sendRequest(packet))
        return -1;
    FwStreamFramer framer;
    QElapsedTimer silence;
    silence.start();
    QElapsedTimer sinceIdle;
    sinceIdle.start();
    while (open() && !m_stopped) {
        if (m_idle && sinceIdle.elapsed() >= idleIntervalMs) {
            m_idle();
            sinceIdle.restart();
            if (!open() || m_stopped)
                break;
        }
        const int left = m_waitMs - int(silence.elapsed());
        const int slice = qBound(1, left, idleIntervalMs);
        if (port->bytesAvailable() > 0 || port->waitForReadyRead(slice)) {
            const QByteArray bytes = port->readAll();
            if (!bytes.isEmpty()) {
                m_link->farEndAnswered();
                silence.restart();
                handOver(framer.feed(bytes));
                continue;
            }
        }
        // A line that has gone away answers every wait at once with an error; a passing one
        // (a full output buffer) the link has cleared already.
        const QSerialPort::SerialPortError error = port->error();
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
            qCDebug(lcDevice) << "FW exchange ended by a line error:" << port->errorString();
            m_lineFailed = true;
            break;
        }
        // Silence counts once the last packet written has left the line.
        if (m_link->sendingMs() > 0)
            silence.restart();
        if (silence.elapsed() < m_waitMs)
            continue;
        // A packet cut short by the silence is still handed over, and the dialogue goes on if
        // the handler answered it.
        m_answered = false;
        handOver(framer.takeRest());
        if (!m_answered)
            break;
        silence.restart();
    }
    if (m_link->lost())
        m_lineFailed = true;
    return m_writeFailed && !m_lineFailed ? -1 : 0;
}
