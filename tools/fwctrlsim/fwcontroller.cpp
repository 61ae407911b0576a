/*
 * Simulates the controller end of FW uploads. Serial bytes reach feed(), which cuts packets from a
 * buffer, and broker messages reach take() whole; both pass to handle(), which numbers the packet,
 * lets FwUploadPeer answer, and bends the reply by the faults set for that number before the
 * outbox writes and logs it. ask() lays out a timetable of unprompted block requests that
 * writeNextAsked() plays on a single-shot timer until handle() sees command 0x01 or 0x03.
 */
#include "fwcontroller.h"

#include <QRegularExpression>

// E.g. "late=250@3" gives Late, 250, request 3; "silence@5" gives value 1, the default without
// "=n". The regex admits only six words, so the chain's last branch is silence.
bool FwControllerFault::parse(const QString &text, FwControllerFault *fault)
{
    static const QRegularExpression re(
        QStringLiteral("^(late|stray|silence|crc|burst|hold)(?:=(\\d+))?@(\\d+)$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QString kind = m.captured(1);
    fault->kind = kind == QLatin1String("late")    ? Late
                  : kind == QLatin1String("stray") ? Stray
                  : kind == QLatin1String("crc")   ? Crc
                  : kind == QLatin1String("burst") ? Burst
                  : kind == QLatin1String("hold")  ? Hold
                                                   : Silence;
    fault->value = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    fault->request = m.captured(3).toInt();
    return true;
}

// "81:300" gives code 0x81 and fields 2C 01, low byte first; indexes above 0xFFFF are refused
// because two bytes cannot carry them.
bool FwAskPlan::parseRequest(const QString &text, QByteArray *request)
{
    static const QRegularExpression re(QStringLiteral("^(8[1-4]):(\\d+)$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch() || m.captured(2).toInt() > 0xFFFF)
        return false;
    const int index = m.captured(2).toInt();
    QByteArray fields;
    fields.append(char(index & 0xFF));
    fields.append(char(index >> 8 & 0xFF));
    *request = FwPacket::build(quint8(m.captured(1).toInt(nullptr, 16)), fields);
    return true;
}

// A count below 1 is refused; the interval may be zero.
bool FwAskPlan::parseBurst(const QString &text, QPair<int, int> *burst)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)x(\\d+)$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch() || m.captured(1).toInt() < 1)
        return false;
    *burst = {m.captured(1).toInt(), m.captured(2).toInt()};
    return true;
}

FwController::FwController(Writer writer, QList<FwControllerFault> faults, const QString &logPath,
                           const QString &fwDumpPath)
    : m_writer(std::move(writer))
    , m_faults(std::move(faults))
    , m_peer(QByteArray("fwctrlsim 1.0", 14), fwDumpPath)
    , m_outbox([this](const QByteArray &bytes, int request) {
        m_writer(bytes);
        m_log.line(
            QStringLiteral("reply %1 %2").arg(request).arg(QString::fromLatin1(bytes.toHex())));
    })
{
    if (!logPath.isEmpty())
        m_log.open(logPath);
}

// The first fault of that kind for the current request number wins.
const FwControllerFault *FwController::fault(FwControllerFault::Kind kind) const
{
    for (const FwControllerFault &f : m_faults) {
        if (f.kind == kind && f.request == m_request)
            return &f;
    }
    return nullptr;
}

// The timetable is built up front. With afterMs 1000 and one 13x500 burst, the requests fall at
// 1000, 1500 ... 7000, the loop leaves with at at 7500, and a next burst would start at 7500 +
// 20000 - 500 = 27000.
void FwController::ask(const FwAskPlan &plan)
{
    m_asking.clear();
    if (plan.requests.isEmpty())
        return;
    // What a loader prints when it comes up, in front of its request.
    const QByteArray banner("loader ready\r\n");
    qint64 at = plan.afterMs;
    int k = 0;
    for (const QPair<int, int> &burst : plan.bursts) {
        for (int j = 0; j < burst.first; ++j, ++k, at += burst.second) {
            const QByteArray request = plan.requests.at(k % plan.requests.size());
            // With pieces the shape cycles on k: whole, split after three bytes, behind the
            // banner, paired with the next request.
            switch (plan.pieces ? k % 4 : 0) {
            case 1:
                m_asking << AskedWrite{at, request.left(3), {}}
                         << AskedWrite{at + 30, request.mid(3), {request}};
                break;
            case 2:
                m_asking << AskedWrite{at, banner + request, {request}};
                break;
            case 3:
                // A pair needs a next request in the same burst, else it falls through and goes
                // whole; it advances j and k once more, so both requests share one time slot.
                if (j + 1 < burst.first) {
                    const QByteArray next = plan.requests.at((k + 1) % plan.requests.size());
                    m_asking << AskedWrite{at, request + next, {request, next}};
                    ++j;
                    ++k;
                    break;
                }
                Q_FALLTHROUGH();
            default:
                m_asking << AskedWrite{at, request, {request}};
                break;
            }
        }
        at += plan.pauseMs - burst.second;
    }
    m_askTimer.setSingleShot(true);
    connect(&m_askTimer, &QTimer::timeout, this, &FwController::writeNextAsked,
            Qt::UniqueConnection);
    m_askClock.start();
    m_askTimer.start(int(m_asking.first().atMs));
}

void FwController::writeNextAsked()
{
    // Everything already due goes out in one pass, so a late timer catches up; the timer is then
    // re-armed for the rest, clamped at zero.
    while (!m_asking.isEmpty() && m_asking.first().atMs <= m_askClock.elapsed()) {
        const AskedWrite write = m_asking.takeFirst();
        m_writer(write.bytes);
        for (const QByteArray &request : write.requests)
            m_log.line(QStringLiteral("asked ") + QString::fromLatin1(request.toHex()));
    }
    if (!m_asking.isEmpty())
        m_askTimer.start(int(qMax<qint64>(0, m_asking.first().atMs - m_askClock.elapsed())));
}

void FwController::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    while (!m_buffer.isEmpty()) {
        // A negative length means not a packet; zero, or more than is buffered, means waiting for
        // more bytes.
        const int n = m_buffer.at(0) == 'F' ? m_peer.packetLength(m_buffer) : -1;
        if (n < 0) {
            // Resynchronises on the next 'F'.
            const int next = m_buffer.indexOf('F', 1);
            m_log.line(
                QStringLiteral("unknown ")
                + QString::fromLatin1(m_buffer.left(next < 0 ? m_buffer.size() : next).toHex()));
            m_buffer.remove(0, next < 0 ? m_buffer.size() : next);
            continue;
        }
        if (n == 0 || n > m_buffer.size())
            break;
        const QByteArray packet = m_buffer.left(n);
        m_buffer.remove(0, n);
        handle(packet);
    }
}

void FwController::take(const QByteArray &payload)
{
    if (!payload.startsWith("FW")) {
        m_log.line(QStringLiteral("unknown ") + QString::fromLatin1(payload.toHex()));
        return;
    }
    handle(payload);
}

void FwController::handle(const QByteArray &packet)
{
    // Every packet counts, even unanswered ones, so fault numbers follow arrival order.
    ++m_request;
    m_log.line(QStringLiteral("%1 fw %2").arg(m_request).arg(QString::fromLatin1(packet.toHex())));
    // Started: the loader asks no more by itself.
    const quint8 received = packet.size() > 2 ? quint8(packet.at(2)) : 0;
    if ((received == 0x01 || received == 0x03) && !m_asking.isEmpty()) {
        m_asking.clear();
        m_askTimer.stop();
        m_log.line(QStringLiteral("asking ends"));
    }
    QByteArray reply = m_peer.answer(packet);
    if (reply.isEmpty() || fault(FwControllerFault::Silence))
        return;
    const quint8 code = quint8(reply.at(2));
    // Only a seven-byte reply coded 0x81 or 0x83 counts as a block request; bytes 3 and 4 hold its
    // index, low byte first, so 05 01 gives 261.
    const bool blockRequest = reply.size() == 7 && (code == 0x81 || code == 0x83);
    const int image = code == 0x81 ? 0 : 1;
    const int index = blockRequest ? quint8(reply.at(3)) | quint8(reply.at(4)) << 8 : -1;
    const quint8 command = quint8(packet.at(2));
    // A start packet resets the skip-ahead for its image, so every block is asked for again.
    if (blockRequest && (command == 0x01 || command == 0x03))
        m_askedAhead[image] = -1;
    // A suppressed request is dropped before the fault checks and the outbox, so it is neither
    // written nor logged as a reply.
    if (blockRequest && index <= m_askedAhead[image]) {
        // Asked for in the burst already.
        m_log.line(QStringLiteral("asked already %1").arg(index));
        return;
    }
    if (const FwControllerFault *f = fault(FwControllerFault::Burst); f && blockRequest) {
        // A controller that repeats its requests ahead: the next ones back to back, in one write.
        for (int k = 1; k < f->value; ++k) {
            QByteArray next;
            next.append(char((index + k) & 0xFF));
            next.append(char((index + k) >> 8 & 0xFF));
            reply.append(FwPacket::build(code, next));
        }
        m_askedAhead[image] = index + f->value - 1;
    }
    if (fault(FwControllerFault::Crc))
        reply[reply.size() - 1] = char(reply.at(reply.size() - 1) ^ 0x5A);
    if (const FwControllerFault *f = fault(FwControllerFault::Stray))
        reply.prepend(QByteArray(f->value, 'U'));
    const FwControllerFault *late = fault(FwControllerFault::Late);
    m_outbox.send(reply, late ? late->value : 0, m_request);
    // Without an InputHold set, as through a broker, the hold does nothing.
    if (const FwControllerFault *f = fault(FwControllerFault::Hold); f && m_inputHold)
        m_inputHold(f->value);
}
