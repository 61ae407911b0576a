#pragma once

#include "fwuploadpeer.h"
#include "simlog.h"
#include "simoutbox.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <functional>

// A fault that makes the reply to request k (numbered from 1 in arrival order) misbehave.
struct FwControllerFault
{
    enum Kind { Late, Stray, Silence, Crc, Burst, Hold };
    Kind kind = Late;
    // Late, Hold: milliseconds; Stray: bytes 0x55 written in front of the reply; Burst: requests
    int value = 0;
    int request = 0;

    // "late=<ms>@<k>", "stray=<n>@<k>", "silence@<k>", "crc@<k>", "burst=<n>@<k>",
    // "hold=<ms>@<k>"; false when malformed.
    static bool parse(const QString &text, FwControllerFault *fault);
};

// What a controller rebooted into its loader sends without being asked: block requests, in
// bursts, until an update start comes.
struct FwAskPlan
{
    // The requests, sent in turn: codes 0x81 and 0x82 ask for APP blocks, 0x83 and 0x84 for OS.
    QList<QByteArray> requests;
    // Each burst: how many requests, and the milliseconds from one to the next.
    QList<QPair<int, int>> bursts;
    // Silence from the last request of a burst to the first of the next (ms).
    int pauseMs = 20000;
    // Before the first request (ms).
    int afterMs = 1000;
    // On a serial line, shapes the protocol allows in turn: whole; in two writes 30 ms apart;
    // behind a text line of the loader's in one write; together with the next one in one write.
    bool pieces = false;

    // "<code>:<index>", code in hex; false when malformed.
    static bool parseRequest(const QString &text, QByteArray *request);
    // "<count>x<ms>"; false when malformed.
    static bool parseBurst(const QString &text, QPair<int, int> *burst);
};

// The controller: takes FW packets, cut from a serial stream or whole from a broker, and
// answers them as a controller taking an image does (FwUploadPeer), with the faults asked for;
// a completed image goes to fwDumpPath.
class FwController : public QObject
{
    Q_OBJECT

public:
    // Puts one reply on the controller's way back to the program.
    using Writer = std::function<void(const QByteArray &bytes)>;
    // Stops reading the line for ms: what the program writes meanwhile stays in the line.
    using InputHold = std::function<void(int ms)>;

    FwController(Writer writer, QList<FwControllerFault> faults, const QString &logPath,
                 const QString &fwDumpPath);

    // Bytes from a serial line: every packet they finish is answered.
    void feed(const QByteArray &bytes);
    // One message from the broker, which carries one packet whole.
    void take(const QByteArray &payload);
    void setInputHold(InputHold hold) { m_inputHold = std::move(hold); }
    // Asks as plan says, each request logged as "asked <hex>" when written; an update start
    // ends the asking.
    void ask(const FwAskPlan &plan);

private:
    void writeNextAsked();
    void handle(const QByteArray &packet);
    const FwControllerFault *fault(FwControllerFault::Kind kind) const;

    Writer m_writer;
    InputHold m_inputHold;
    QList<FwControllerFault> m_faults;
    SimLog m_log;
    FwUploadPeer m_peer;
    // Each reply is logged when it is written, so that a test can wait for it.
    SimOutbox m_outbox;
    QByteArray m_buffer;
    int m_request = 0;
    // The last index a burst asked for ahead, per image (APP, OS): the blocks up to it are
    // taken without asking again.
    int m_askedAhead[2] = {-1, -1};
    // The writes of the asking still to come: when (ms after ask()), the bytes, and the
    // requests among them.
    struct AskedWrite
    {
        qint64 atMs = 0;
        QByteArray bytes;
        QList<QByteArray> requests;
    };
    QList<AskedWrite> m_asking;
    QElapsedTimer m_askClock;
    QTimer m_askTimer;
};
