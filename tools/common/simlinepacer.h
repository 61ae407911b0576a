#pragma once

// Bytes going out on a serial line as a real line of a given rate carries them: a byte is passed
// on once its last bit would have arrived, bytes back to back keep one character time apart, and
// bytes handed over while the line is busy start after what it still carries.
#include <QByteArray>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTimer>
#include <QVector>

class SimLinePacer
{
public:
    // characterBits: bits a character takes on the line (10 for 8N1: start, 8 data, stop).
    SimLinePacer(QSerialPort *to, qint64 baudRate, qint64 characterBits = 10)
        : m_to(to)
        , m_byteNs(characterBits * 1000000000 / qMax<qint64>(1, baudRate))
    {
        m_clock.start();
        m_pump.setTimerType(Qt::PreciseTimer);
        m_pump.setInterval(1);
        QObject::connect(&m_pump, &QTimer::timeout, [this] { pump(); });
    }

    void send(const QByteArray &bytes)
    {
        const qint64 now = m_clock.nsecsElapsed();
        // The line is busy until its last byte has gone; new bytes start after it.
        qint64 due = qMax(now, m_lineFreeNs);
        for (char c : bytes) {
            due += m_byteNs;
            m_bytes.append(c);
            m_due.append(due);
        }
        m_lineFreeNs = due;
        if (!m_bytes.isEmpty() && !m_pump.isActive())
            m_pump.start();
        pump();
    }

private:
    void pump()
    {
        // A late timer passes on every byte due by now at once: the pace never falls behind.
        const qint64 now = m_clock.nsecsElapsed();
        int n = 0;
        while (n < m_due.size() && m_due.at(n) <= now)
            ++n;
        if (n > 0) {
            m_to->write(m_bytes.left(n));
            // Out now, not when the event loop next runs.
            m_to->flush();
            m_bytes.remove(0, n);
            m_due.remove(0, n);
        }
        if (m_bytes.isEmpty())
            m_pump.stop();
    }

    QSerialPort *m_to;
    qint64 m_byteNs;
    QElapsedTimer m_clock;
    QByteArray m_bytes;
    QVector<qint64> m_due; // when each waiting byte has arrived in full (ns on m_clock)
    qint64 m_lineFreeNs = 0;
    QTimer m_pump;
};
