/*
 * Simulates a logger device on a serial line. onReadyRead() gathers bytes, requestLength() cuts
 * whole requests by their first byte, and handle() numbers each one, gets a reply from answer(),
 * bends it by the faults set for that number and hands it to the outbox, which writes directly or
 * through a SimLinePacer. Write requests fill per-area memory that read requests return and that
 * every command saves to the dump file when one is set; FW packets go to FwUploadPeer. A
 * single-shot timer drops a partial request after a second of silence.
 */
#include "loggerdevice.h"

#include "fwpacket.h"
#include "loggerimagedownload.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSerialPort>

namespace {

// An unfinished request is dropped after this much silence, so that one lost byte does not
// shift every later request.
constexpr int resyncMs = 1000;

// Out-of-range reads give 0, so short requests parse without reading past the end.
quint8 at(const QByteArray &b, int i)
{
    return i >= 0 && i < b.size() ? quint8(b.at(i)) : 0;
}

// Offsets and lengths of the download frames: bits 23..16, 7..0, 15..8.
int address(const QByteArray &b, int i)
{
    // Bytes 01 34 12 give 0x011234.
    return at(b, i) << 16 | at(b, i + 1) | at(b, i + 2) << 8;
}

// Low byte first: 0x12345678 appends 78 56 34 12.
void appendLe32(QByteArray *b, quint32 v)
{
    for (int shift = 0; shift < 32; shift += 8)
        b->append(char((v >> shift) & 0xFF));
}

} // namespace

// Either a range or a period: "short=3@5-7" gives Short, value 3, first 5, last 7; "crc%4" gives
// Crc, value 1, every 4. A value may be negative.
bool LoggerFault::parse(const QString &text, LoggerFault *fault)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\w+)(?:=(-?\\d+))?(?:@(\\d+)(?:-(\\d+))?|%(\\d+))$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    static const QMap<QString, Kind> kinds = {
        {QStringLiteral("silence"), Silence},
        {QStringLiteral("short"), Short},
        {QStringLiteral("split"), Split},
        {QStringLiteral("crc"), Crc},
        {QStringLiteral("overcount"), OverCount},
        {QStringLiteral("result"), Result},
        {QStringLiteral("status"), Status},
        {QStringLiteral("extra"), Extra},
        {QStringLiteral("repeat"), Repeat},
        {QStringLiteral("skip"), Skip},
        {QStringLiteral("pair"), Pair},
        {QStringLiteral("late"), Late},
        {QStringLiteral("cut"), Cut},
        {QStringLiteral("stray"), Stray},
        {QStringLiteral("noise"), Noise},
    };
    // The regex accepts any word, so unknown names are refused here.
    if (!kinds.contains(m.captured(1)))
        return false;
    fault->kind = kinds.value(m.captured(1));
    fault->value = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    if (!m.captured(5).isEmpty()) {
        fault->every = m.captured(5).toInt();
    } else {
        fault->first = m.captured(3).toInt();
        fault->last = m.captured(4).isEmpty() ? fault->first : m.captured(4).toInt();
    }
    return true;
}

// The outbox callback checks m_line when called, not when made, because the pacer is created only
// in the body below.
LoggerDevice::LoggerDevice(QSerialPort *port, LoggerOptions options)
    : m_port(port)
    , m_options(std::move(options))
    , m_memoryDump(m_options.dumpPath)
    , m_fw(QByteArray("loggersim 1.0", 14), m_options.fwDumpPath)
    , m_outbox([this](const QByteArray &bytes, int) {
        if (m_line) {
            m_line->send(bytes);
            return;
        }
        m_port->write(bytes);
        m_port->flush();
    })
{
    if (m_options.lineRate > 0)
        m_line = std::make_unique<SimLinePacer>(m_port, m_options.lineRate);
    if (!m_options.logPath.isEmpty())
        m_log.open(m_options.logPath);
    m_resync.setSingleShot(true);
    m_resync.setInterval(resyncMs);
    connect(&m_resync, &QTimer::timeout, this, [this] {
        log(QStringLiteral("partial ") + QString::fromLatin1(m_buffer.toHex()));
        m_buffer.clear();
    });
    connect(m_port, &QSerialPort::readyRead, this, &LoggerDevice::onReadyRead);
}

void LoggerDevice::log(const QString &line)
{
    m_log.line(line);
}

const LoggerFault *LoggerDevice::fault(LoggerFault::Kind kind) const
{
    for (const LoggerFault &f : m_options.faults) {
        if (f.kind == kind && f.applies(m_request))
            return &f;
    }
    return nullptr;
}

// An unknown first byte discards the whole buffer; there is no search for a later start.
void LoggerDevice::onReadyRead()
{
    m_buffer.append(m_port->readAll());
    while (!m_buffer.isEmpty()) {
        const int n = requestLength();
        if (n < 0) {
            log(QStringLiteral("unknown ") + QString::fromLatin1(m_buffer.toHex()));
            m_buffer.clear();
            break;
        }
        // Zero, or more than is buffered, waits for more bytes.
        if (n == 0 || n > m_buffer.size())
            break;
        const QByteArray request = m_buffer.left(n);
        m_buffer.remove(0, n);
        handle(request);
    }
    // Each read that leaves bytes restarts the timer, so only a full second of silence drops them.
    if (m_buffer.isEmpty())
        m_resync.stop();
    else
        m_resync.start();
}

int LoggerDevice::requestLength() const
{
    const QByteArray &b = m_buffer;
    switch (at(b, 0)) {
    case 0x07:
        // The second byte decides: 0x01 gives a 7-byte request, anything else is unknown; with one
        // byte buffered it waits.
        return b.size() < 2 ? 0 : (at(b, 1) == 0x01 ? 7 : -1);
    case 0x30:
    case 0x06:
        return 12;
    case 0x01:
        return 11;
    case 0x02:
        // A write carries its data length in bytes 8 to 10 after an 11-byte header: 00 10 00 gives
        // 16, a 27-byte request.
        return b.size() < 11 ? 0 : 11 + address(b, 8);
    case 'F':
        return m_fw.packetLength(b);
    default:
        return -1;
    }
}

void LoggerDevice::handle(const QByteArray &request)
{
    // Counted before answering, so silent requests still move fault numbers on.
    ++m_request;
    QString kind;
    QByteArray reply = answer(request, &kind);
    log(QStringLiteral("%1 %2 %3").arg(m_request).arg(kind, QString::fromLatin1(request.toHex())));
    if (reply.isEmpty() || fault(LoggerFault::Silence))
        return;
    if (fault(LoggerFault::Crc)) {
        // The byte changed depends on the frame: in a records frame of 23 or more bytes, the low
        // CRC byte before the two trailing bytes; in a FW reply, the second last; otherwise the
        // last.
        const int i = kind == QLatin1String("records") && reply.size() >= 23 ? reply.size() - 4
                      : kind == QLatin1String("fw")                          ? reply.size() - 2
                                                                             : reply.size() - 1;
        reply[i] = char(reply.at(i) ^ 0x5A);
    }
    // Short removes bytes from the end and Cut keeps only the first value bytes; both run before
    // Extra, Pair and Stray add theirs.
    if (const LoggerFault *f = fault(LoggerFault::Short))
        reply.chop(f->value);
    if (const LoggerFault *f = fault(LoggerFault::Cut))
        reply.truncate(f->value);
    if (const LoggerFault *f = fault(LoggerFault::Extra))
        reply.append(QByteArray(f->value, char(0xEE)));
    // Two packets in one write: the reply and a version reply.
    if (fault(LoggerFault::Pair))
        reply.append(m_fw.versionReply());
    // Two batches in one write: another record's, then the reply.
    if (fault(LoggerFault::Stray))
        reply.prepend(strayRecords());
    log(QStringLiteral("reply %1 %2").arg(m_request).arg(QString::fromLatin1(reply.toHex())));
    // The device answers once the request's last byte has reached it over its line.
    const LoggerFault *late = fault(LoggerFault::Late);
    // With lineRate 9600, a 12-byte request adds 13 ms.
    const int lateMs = (late ? late->value : 0) + lineMs(request.size());
    if (const LoggerFault *f = fault(LoggerFault::Split)) {
        const QByteArray head = reply.left(f->value);
        m_outbox.send(head, lateMs);
        // The pause falls after the first piece has gone out on the line.
        m_outbox.send(reply.mid(f->value), lineMs(head.size()) + m_options.splitMs);
    } else {
        m_outbox.send(reply, lateMs);
    }
}

QByteArray LoggerDevice::answer(const QByteArray &request, QString *kind)
{
    // A Result fault sets the status code carried by clearflash, clock, write and command replies;
    // otherwise it is 0.
    const LoggerFault *result = fault(LoggerFault::Result);
    const int code = result ? result->value : 0;
    switch (at(request, 0)) {
    case 0x07:
        if (at(request, 2) == 0x02) {
            *kind = QStringLiteral("clearflash");
            return QByteArray::fromHex("0701") + char(code);
        }
        *kind = QStringLiteral("records");
        // The batch index is 32 bits, low byte first, in bytes 3 to 6.
        return recordsReply(at(request, 3) | at(request, 4) << 8 | at(request, 5) << 16
                                | quint32(at(request, 6)) << 24,
                            fault(LoggerFault::OverCount));
    case 0x30: {
        // The CRC is recomputed over the first ten bytes, and the rebuilt frame is compared with
        // the whole request.
        const bool crcOk = FwPacket::withCrc(request.left(10)) == request;
        *kind = QStringLiteral("clock %1-%2-%3 %4:%5:%6")
                    .arg(2000 + at(request, 2))
                    .arg(at(request, 3), 2, 10, QLatin1Char('0'))
                    .arg(at(request, 4), 2, 10, QLatin1Char('0'))
                    .arg(at(request, 5), 2, 10, QLatin1Char('0'))
                    .arg(at(request, 6), 2, 10, QLatin1Char('0'))
                    .arg(at(request, 7), 2, 10, QLatin1Char('0'));
        // A clock frame with a wrong CRC is refused with status 2.
        return QByteArray::fromHex("3001") + char(crcOk ? code : 2) + QByteArray(2, '\0');
    }
    case 0x02:
        *kind = QStringLiteral("write");
        return writeReply(request, code);
    case 0x01: {
        *kind = QStringLiteral("read");
        const LoggerFault *status = fault(LoggerFault::Status);
        // -1 leaves the read data as stored.
        return readReply(request, status ? status->value : -1);
    }
    case 0x06:
        *kind = QStringLiteral("command");
        return commandReply(request, code);
    default:
        *kind = QStringLiteral("fw");
        // Only 'F' can reach here, because requestLength() refuses every other unlisted first
        // byte.
        return fwReply(request);
    }
}

QByteArray LoggerDevice::recordsReply(quint32 index, bool overCount)
{
    // An index at or past the batch count gets a fixed five-byte reply with no batch.
    if (index >= quint32(m_options.batches))
        return QByteArray::fromHex("0701000000");
    const int i = int(index);
    QList<quint32> values;
    for (int j = 0; j < m_options.values; ++j)
        values << batchValue(i, j);
    // An over-count names one value more than the batch carries.
    return batchFrame(index + 1, batchSeconds(i), batchMillis(i), m_options.areaCode,
                      m_options.firstAddress, values, m_options.values + (overCount ? 1 : 0));
}

// Frame: 07 01, a free byte, the next index, two free bytes, seconds, milliseconds, area, address,
// count, a free byte, the values, the CRC, then CR LF. The CRC covers everything from offset 7 and
// is taken after the free bytes are set, so Noise leaves it matching; with Noise the trailer is
// two random bytes.
QByteArray LoggerDevice::batchFrame(quint32 next, qint32 seconds, int ms, int area, int address,
                                    const QList<quint32> &values, int count) const
{
    const bool noise = fault(LoggerFault::Noise);
    const auto freeByte
        = [noise] { return noise ? char(QRandomGenerator::global()->bounded(256)) : char(0); };
    QByteArray r = QByteArray::fromHex("0701");
    r.append(freeByte());
    appendLe32(&r, next);
    r.append(freeByte());
    r.append(freeByte());
    appendLe32(&r, quint32(seconds));
    r.append(char(ms & 0xFF));
    r.append(char(ms >> 8));
    r.append(char(area));
    r.append(char(address));
    r.append(char(count));
    r.append(freeByte());
    for (quint32 v : values)
        appendLe32(&r, v);
    const quint16 crc = calcCrc16(r.mid(7));
    r.append(char(crc & 0xFF));
    r.append(char(crc >> 8));
    if (!noise)
        return r + QByteArray::fromHex("0d0a");
    r.append(freeByte());
    r.append(freeByte());
    return r;
}

QByteArray LoggerDevice::strayRecords() const
{
    // Built through batchFrame, so Noise randomises its free bytes as well.
    return batchFrame(9999, 2000000000, 0, 7, 1, {0xDEAD, 0xDEAD}, 2);
}

QByteArray LoggerDevice::writeReply(const QByteArray &request, int result)
{
    // The area number is one less than byte 4.
    const int area = at(request, 4) - 1;
    const int offset = address(request, 5);
    const QByteArray data = request.mid(11, address(request, 8));
    QByteArray &memory = m_memory[area];
    // Memory grows zero-filled to fit: 16 bytes at offset 100 in an empty area make it 116 bytes.
    if (memory.size() < offset + data.size())
        memory.append(QByteArray(offset + data.size() - memory.size(), '\0'));
    memory.replace(offset, data.size(), data);
    QByteArray r;
    r.append(char(0x02));
    r.append(request.at(1));
    r.append(QByteArray(2, '\0'));
    appendLe32(&r, quint32(result));
    return r;
}

QByteArray LoggerDevice::readReply(const QByteArray &request, int status)
{
    const int area = at(request, 4) - 1;
    const int offset = address(request, 5);
    const int length = address(request, 8);
    // Short or absent memory is padded with zeros to the asked length: 3 stored bytes read as 8
    // give those 3 bytes and 5 zeros.
    QByteArray data = m_memory.value(area).mid(offset, length);
    data = data.leftJustified(length, '\0');
    // A Status fault overwrites the first data byte.
    if (status >= 0 && !data.isEmpty())
        data[0] = char(status);
    return QByteArray::fromHex("01000000") + data;
}

QByteArray LoggerDevice::commandReply(const QByteArray &request, int result)
{
    QByteArray r = QByteArray::fromHex("0601040000000000");
    if (at(request, 2) == 0xFF)
        r[2] = char(0xFF);
    r[4] = char(result);
    // Every command reply saves memory, whatever the command.
    dumpMemory();
    return r;
}

// Repeat wins over Skip when both apply: -1 for Repeat, 1 for Skip, 0 otherwise.
QByteArray LoggerDevice::fwReply(const QByteArray &request)
{
    // A controller that lost a block asks for it again, or one that miscounts skips one.
    return m_fw.answer(request, fault(LoggerFault::Repeat) ? -1 : fault(LoggerFault::Skip) ? 1 : 0);
}

void LoggerDevice::dumpMemory()
{
    if (m_options.dumpPath.isEmpty())
        return;
    // Written beside the dialogue: the reply it follows goes out at once.
    QByteArray image;
    // Areas in the order LoggerImageDownload lists them, each padded or cut to its size; areas of
    // size 0 are left out.
    for (const LoggerImageDownload::Area &a : LoggerImageDownload::areas()) {
        if (a.size > 0)
            image.append(m_memory.value(a.number).leftJustified(a.size, '\0', true));
    }
    // Returns at once; the writer thread stores the image.
    m_memoryDump.write(image);
}

int LoggerDevice::lineMs(qint64 bytes) const
{
    // 10 bits a byte: start, 8 data, stop.
    if (m_options.lineRate <= 0)
        return 0;
    // Rounds up: 12 bytes at 9600 baud is 120000 / 9600 = 12.5, giving 13 ms.
    return int((bytes * 10 * 1000 + m_options.lineRate - 1) / m_options.lineRate);
}
