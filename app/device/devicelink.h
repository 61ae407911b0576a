#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QSerialPort>
#include <QString>
#include <functional>

class FwStreamFramer;

// The serial settings a link string "%1,%2,%3,%4,%5" (port, baud rate, data bits, stop bits,
// parity letter) asks for. Its fields are cut from the front; a missing field repeats the last.
struct DeviceLinkSettings
{
    enum Status {
        Ok,
        Empty,   // no link string at all
        NoComma, // no serial link string (a network address or any other text)
        Invalid, // empty port name, or a number field that is 0 or not a whole number
    };

    Status status = Empty;
    QString portName;
    int baudRate = 0;
    int dataBits = 0;
    int stopBits = 0;
    // Set when the parity field names one (N before E before O, any case, anywhere).
    bool hasParity = false;
    QSerialPort::Parity parity = QSerialPort::NoParity;

    // The same port with the same settings.
    bool operator==(const DeviceLinkSettings &other) const
    {
        return status == other.status && portName == other.portName && baudRate == other.baudRate
               && dataBits == other.dataBits && stopBits == other.stopBits
               && hasParity == other.hasParity && parity == other.parity;
    }
};

DeviceLinkSettings parseDeviceLink(const QString &link);

// The blocking send-and-wait channel to a service device over a serial port it does not own.
// Input waiting when a request goes out is dropped, with a debug line: it belongs to no request
// of this one (a late answer, bytes that followed a whole reply in a read of their own).
// A reply's first bytes are awaited as long as the request allows; every further silence inside
// the reply is bounded by the piece time-out. Every wait counts from when the last byte written
// has left the line: at 9600 baud a frame of 1000 bytes is on the line for over a second. A line
// that goes away closes the link.
class DeviceLink
{
public:
    // How many bytes the reply needs in all, judged from what has arrived; 0 while unknown.
    using ReplyLength = std::function<int(const QByteArray &received)>;
    // Told once the port is closed because its line went away.
    using LossHandler = std::function<void()>;
    // Run while a wait lasts (see setWaitHook).
    using WaitHook = std::function<void()>;

    // A wait with a hook set calls it at least this often (ms).
    static constexpr int waitSliceMs = 50;

    // Time bytes take on a line of this rate and framing (ms, rounded up): a start bit, the data
    // bits, a parity bit unless none, the stop bits. 0 when the rate is unknown.
    static int lineTimeMs(qint64 bytes, qint32 baudRate, QSerialPort::DataBits dataBits,
                          QSerialPort::Parity parity, QSerialPort::StopBits stopBits);

    explicit DeviceLink(QSerialPort *port);
    ~DeviceLink();
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;

    QSerialPort *port() const { return m_port; }
    bool isOpen() const;
    // The port was closed because its line went away; until the next open.
    bool lost() const { return m_lost; }
    // Clears and closes an open port first, then opens it read-write with the settings.
    bool open(const DeviceLinkSettings &settings);
    void close();

    // A resource error, or a read error (the line gave nothing though it said it was ready),
    // on a line that is gone (hung up, its device file removed) closes the port and tells
    // handler, so nothing polls a dead line. On a line still there the same errors are passing
    // (a full output buffer is "Resource temporarily unavailable"): the error is cleared and
    // the bytes go out once the line takes them.
    void setLossHandler(LossHandler handler) { m_lossHandler = std::move(handler); }
    // Called at the start of every wait and every waitSliceMs while it lasts; empty: none.
    void setWaitHook(WaitHook hook) { m_waitHook = std::move(hook); }

    // Drops the input waiting, writes frame and reads its reply: the first bytes within
    // timeoutMs, then on while replyLength says bytes are missing, or, while it cannot tell, to
    // a silence; each silence after the first bytes is bounded by pieceTimeoutMs (timeoutMs when
    // negative). 0 with what arrived (a read that completes the reply is kept whole, so a reply
    // with a byte too many shows so); -1 when the port is closed, the write fails (the port is
    // then closed) or nothing came.
    int exchange(const QByteArray &frame, QByteArray *reply, int timeoutMs,
                 const ReplyLength &replyLength, int pieceTimeoutMs = -1);
    // Drops the input waiting, which answers no request of this one, and writes frame; false
    // when the port is closed or the write fails.
    bool sendRequest(const QByteArray &frame);
    // Writes at once, without waiting for a reply: for packets sent during a hand-over. What
    // was written before must have left the port first: a far end that reads slowly, or a
    // burst of requests answered back to back, fills the line's buffer, and nothing is queued
    // behind bytes still waiting there. False when the port is closed, the write fails or the
    // line took nothing for drainMarginMs past the line time of what waits (the port is then
    // closed).
    bool write(const QByteArray &packet);
    // How long the line may take up what was written beyond its line time before a write
    // counts as failed (ms): a pty whose reader is busy, a USB adapter's buffer.
    static constexpr int drainMarginMs = 5000;
    // How long what was written is still on its way out at the port's rate and framing (ms);
    // 0 once the last byte has left.
    int sendingMs() const;
    // The far end answered: in this request-and-reply dialogue it has taken what was written
    // before, however fast the line delivered it (a pty, a USB adapter that buffers), so no
    // earlier write is still counted as on its way.
    void farEndAnswered() { m_lineClear = QDeadlineTimer(0); }
    // Reads what arrives within timeoutMs without writing anything; empty on silence.
    QByteArray readMore(int timeoutMs);

    // Marks the line as read by its holder for as long as it lives: the bytes that come
    // meanwhile are the holder's, never the idle reader's. Every wait of the link holds one.
    class Reading
    {
    public:
        explicit Reading(DeviceLink *link)
            : m_link(link)
        {
            ++m_link->m_readers;
        }
        ~Reading() { --m_link->m_readers; }
        Reading(const Reading &) = delete;
        Reading &operator=(const Reading &) = delete;

    private:
        DeviceLink *m_link;
    };
    // Something waits on the line or reads it now: a port signal that bytes came is its.
    bool isBeingRead() const { return m_readers > 0; }
    // Drops what the port has received and nobody read, with a debug line: what came during a
    // job that the job did not take answers no one. The bytes dropped.
    int dropReceived();
    // Drops what arrives until silenceMs pass without a byte: the answer to a request whose
    // reply is ignored, however late it comes within that bound. The bytes dropped.
    int dropUntilSilence(int silenceMs);

    // How long a wait that ended in silence listens on for an answer that comes late (ms): a
    // device that answers at all does so well within it; one that does not counts as silent.
    static constexpr int lateListenMs = 1000;
    // After a wait that ended without an answer: listens up to listenMs more, so that a device
    // that answered late is not called silent. How long after the last byte written had left
    // the line the first late byte came (ms); -1 when none came or the link is closed. What
    // came is left for the next request to drop.
    int lateAnswerMs(int listenMs = lateListenMs);

private:
    // Waits for bytes unless some are already there; false after timeoutMs of silence counted
    // from when the last byte written has left.
    bool waitForBytes(int timeoutMs);
    void dropWaitingInput();
    // Reads what the port's buffer holds and drops it, with a debug line saying when; the bytes.
    int dropRead(const char *when);
    void onPortError(QSerialPort::SerialPortError error);
    // The line hung up or its device file is gone; false while it may still carry bytes.
    bool lineGone() const;
    // Waits until the port holds nothing more to write; false when the line does not take it
    // within the line time of what waits plus drainMarginMs, or the port closed.
    bool drainOutput();

    QSerialPort *m_port;
    QMetaObject::Connection m_errorConnection;
    LossHandler m_lossHandler;
    WaitHook m_waitHook;
    // When the last byte written will have left the line.
    QDeadlineTimer m_lineClear{0};
    // When the last byte written left the line, kept when an answer clears m_lineClear.
    QDeadlineTimer m_lastWriteLeft{0};
    bool m_lost = false;
    int m_readers = 0;
};
