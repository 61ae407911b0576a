/*
 * Reads an image file and writes it into the data-logger through callbacks handed in beforehand;
 * each callback is skipped when unset, and a missing exchange counts as a failure (-1). run checks
 * the file before anything is sent, then sends an opening command and sets the start mark. It
 * polls the status, writes every area of positive size in frames, sets the finish mark and sends
 * two closing commands. Result.marks records how far the control block got, so the caller can say
 * what the device holds. Every writeArea call steps the one frame counter, and the device's reply
 * must echo the counter that was sent.
 */
#include "loggerimagedownload.h"

#include "devicelog.h"
#include "userfile.h"

#include <QFile>

namespace {

// The closing commands must both be answered with exactly these bytes.
const char expectedClosingReply[] = "0601040000000000";

// Offsets and lengths go out as bits 23..16, then 7..0, then 15..8.
void appendAddress(QByteArray *f, int value)
{
    // Only the low 24 bits go out: 0x012345 becomes the bytes 0x01, 0x45, 0x23.
    const quint32 v = quint32(value);
    f->append(char((v >> 16) & 0xFF));
    f->append(char(v & 0xFF));
    f->append(char((v >> 8) & 0xFF));
}

// An index past the end reads as 0, so a short reply fails the byte checks instead of being read
// past its end.
quint8 at(const QByteArray &b, int i)
{
    return i < b.size() ? quint8(b.at(i)) : 0;
}

} // namespace

const QList<LoggerImageDownload::Area> &LoggerImageDownload::areas()
{
    // The positive sizes add up to 88488, the same as imageBytes; areas of size 0 are listed but
    // never written.
    static const QList<Area> table = {
        {1, 32},    {2, 32},    {4, 32},     {5, 32}, {7, 128},  {8, 32},   {10, 64},   {11, 16},
        {12, 32},   {13, 128},  {18, 0},     {19, 0}, {20, 0},   {21, 500}, {22, 2000}, {23, 2000},
        {24, 0},    {25, 0},    {26, 80},    {32, 0}, {33, 0},   {34, 0},   {35, 0},    {36, 20},
        {37, 1860}, {38, 9300}, {39, 72000}, {41, 0}, {42, 200}, {44, 0},
    };
    return table;
}

int LoggerImageDownload::imageSize(const QList<Area> &areas)
{
    int bytes = 0;
    for (const Area &a : areas)
        bytes += qMax(0, a.size);
    return bytes;
}

QByteArray LoggerImageDownload::writeFrame(quint8 counter, quint8 area, int offset, int length,
                                           const QByteArray &data)
{
    QByteArray f;
    // The header is 11 bytes: 0x02, the counter, 0x01, 0x00, the area plus one (area 32 goes out
    // as 33), a 3-byte offset and a 3-byte length. Data longer than length is cut; shorter data is
    // sent unpadded.
    f.append(char(0x02));
    f.append(char(counter));
    f.append(char(0x01));
    f.append(char(0x00));
    f.append(char(quint8(area + 1)));
    appendAddress(&f, offset);
    appendAddress(&f, length);
    f.append(data.left(length));
    return f;
}

QByteArray LoggerImageDownload::readFrame(quint8 area, int offset, int length)
{
    // Counter 0 and no data, so a read frame is always the 11-byte header with its first byte
    // changed to 0x01.
    QByteArray f = writeFrame(0, area, offset, length, QByteArray());
    f[0] = char(0x01);
    return f;
}

QByteArray LoggerImageDownload::commandFrame(quint8 code, quint8 length,
                                             const QByteArray &parameters)
{
    QByteArray f;
    f.append(char(0x06));
    f.append(char(0x01));
    f.append(char(code));
    f.append(char(length));
    // Parameters are cut or zero-padded to exactly 8 bytes, so a command frame is always 12 bytes,
    // whatever its length byte says.
    f.append(parameters.left(closingParameterBytes).leftJustified(closingParameterBytes, '\0'));
    return f;
}

void LoggerImageDownload::setProgress(Progress maximum, Progress value)
{
    m_maximum = std::move(maximum);
    m_value = std::move(value);
}

int LoggerImageDownload::exchange(const QByteArray &frame, QByteArray *reply, int timeoutMs)
{
    return m_exchange ? m_exchange(frame, reply, timeoutMs) : -1;
}

void LoggerImageDownload::pause(int ms)
{
    if (m_pause)
        m_pause(ms);
}

void LoggerImageDownload::showProgress(const Progress &p, int value)
{
    if (p)
        p(value);
}

int LoggerImageDownload::writeArea(quint8 area, int offset, int length, const QByteArray &data)
{
    // The counter is stepped even when the exchange fails, so the next frame always carries a new
    // counter.
    const quint8 sent = m_counter;
    QByteArray reply;
    const int rc = exchange(writeFrame(sent, area, offset, length, data), &reply, replyTimeoutMs);
    ++m_counter;
    if (rc != 0 || reply.size() < 8 || at(reply, 0) != 0x02 || at(reply, 1) != sent)
        return -1;
    // Reply bytes 4 to 7 are read as a little-endian 32-bit result; run and controlBlock take only
    // 0 as success.
    return qint32(quint32(at(reply, 4)) | quint32(at(reply, 5)) << 8 | quint32(at(reply, 6)) << 16
                  | quint32(at(reply, 7)) << 24);
}

int LoggerImageDownload::readArea(quint8 area, int offset, int length, QByteArray &out)
{
    QByteArray reply;
    const int rc = exchange(readFrame(area, offset, length), &reply, replyTimeoutMs);
    // Everything after byte 4 is appended, with no check against the length that was asked for.
    if (rc != 0 || reply.size() <= 4 || at(reply, 0) != 0x01 || at(reply, 1) != 0x00)
        return -1;
    out.append(reply.mid(4));
    return 0;
}

int LoggerImageDownload::controlBlock(int command)
{
    if (command == ReadStatus) {
        QByteArray block;
        if (readArea(controlArea, 0, controlBytes, block) != 0)
            return -1;
        // Byte 0 is read signed, so a status of 0xFF reads as -1, the same value as a failed read.
        return qint8(at(block, 0));
    }
    if (command != StartMark && command != FinishMark)
        return -1;
    QByteArray block(controlBytes, '\0');
    block[0] = char(command);
    // Any nonzero result from the device becomes -1, so a refused mark reaches the caller as code
    // -1.
    return writeArea(controlArea, 0, controlBytes, block) == 0 ? 0 : -1;
}

bool LoggerImageDownload::closingAccepted(const QByteArray &frame, int timeoutMs)
{
    QByteArray reply;
    // The exchange's return value is ignored; an empty reply from a timeout simply fails the
    // comparison.
    exchange(frame, &reply, timeoutMs);
    return reply.toHex() == expectedClosingReply;
}

LoggerImageDownload::Result LoggerImageDownload::run(const QString &path)
{
    // The file is checked before the device hears anything, so a wrong file leaves it alone.
    // A FIFO is refused before it is opened, which would wait for a writer.
    Result unreadable{Outcome::Unreadable, 0};
    if (!UserFile::isReadableFile(path, &unreadable.error)) {
        qCDebug(lcDevice) << "Failed to open file";
        unreadable.error = UserFile::refusalText(path, unreadable.error);
        return unreadable;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcDevice) << "Failed to open file";
        unreadable.error = UserFile::refusalText(path, file.errorString());
        return unreadable;
    }
    // The size is checked before reading and again after readAll, which catches a file that
    // changed in between.
    const int size = imageSize();
    if (file.size() != size)
        return {Outcome::SizeError, 0};
    const QByteArray image = file.readAll();
    file.close();
    if (image.size() != size) {
        unreadable.error = UserFile::refusalText(path, file.errorString());
        return unreadable;
    }

    QByteArray reply;
    exchange(commandFrame(0xFF, 0, QByteArray()), &reply, replyTimeoutMs);
    // A device slow to answer the opening would answer the start mark with it.
    if (m_dropReply)
        m_dropReply(replyTimeoutMs);
    pause(pauseMs);
    // Up to the finish mark the device keeps what it had; after it, it stores the image and
    // the closing commands must run.
    Result r{Outcome::Halted, 0, 0, Marks::None};
    if (stopAsked())
        return r;
    if (const int rc = controlBlock(StartMark))
        return {Outcome::Failed, rc};
    r.marks = Marks::Start;
    pause(pauseMs);
    // The device reports 5 when it refuses the image; any other status lets it go on.
    for (int poll = 0; poll < statusPolls; ++poll) {
        if (stopAsked())
            return r;
        if (controlBlock(ReadStatus) == refusedStatus) {
            r.outcome = Outcome::Failed;
            r.code = refusedStatus;
            return r;
        }
        pause(pauseMs);
    }

    showProgress(m_maximum, size);
    showProgress(m_value, 0);
    int imageOffset = 0;
    QByteArray closingCode;
    QByteArray closingParameters;
    for (const Area &area : qAsConst(m_areas)) {
        if (area.size <= 0)
            continue;
        // The offset advances only over areas that are written, so the file holds those areas back
        // to back in the order of m_areas.
        const QByteArray data = image.mid(imageOffset, area.size);
        imageOffset += area.size;
        // If the image has no written area 26 longer than byte 56, the closing code is empty and
        // at() sends code 0.
        if (area.number == closingArea) {
            closingCode = data.mid(closingCodeOffset, 1);
            closingParameters = data.mid(closingCodeOffset + 1, closingParameterBytes);
        }
        // An area of 9300 bytes goes out as nine frames of 1000 bytes, then one frame of 300.
        for (int offset = 0; offset < area.size; offset += frameBytes) {
            if (stopAsked())
                return r;
            const int length = qMin(frameBytes, area.size - offset);
            if (const int rc
                = writeArea(quint8(area.number), offset, length, data.mid(offset, length))) {
                r.outcome = Outcome::Failed;
                r.code = rc;
                return r;
            }
            r.sentBytes += length;
            showProgress(m_value, r.sentBytes);
        }
    }
    if (stopAsked())
        return r;
    // Progress stays just short of full until the closing is done: for 88488 bytes it shows 88488
    // - 884 = 87604.
    showProgress(m_value, size - size / 100);

    // The mark is set before the exchange, so a failed finish mark is reported as sent but not
    // confirmed.
    r.marks = Marks::FinishSent;
    if (const int rc = controlBlock(FinishMark)) {
        r.outcome = Outcome::Failed;
        r.code = rc;
        return r;
    }
    r.marks = Marks::Finish;
    // The second closing command (code 0x04, same parameters, short timeout) is sent only if the
    // device accepted the first.
    const bool closed
        = closingAccepted(
              commandFrame(quint8(at(closingCode, 0)), closingParameterBytes, closingParameters),
              firstClosingTimeoutMs)
          && closingAccepted(commandFrame(0x04, closingParameterBytes, closingParameters),
                             replyTimeoutMs);
    if (!closed) {
        showProgress(m_value, 0);
        r.outcome = Outcome::ClosingFailed;
        return r;
    }
    showProgress(m_value, size);
    r.outcome = Outcome::Done;
    return r;
}
