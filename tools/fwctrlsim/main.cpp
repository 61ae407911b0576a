// fwctrlsim: a controller taking FW packets on a serial line or through an MQTT broker, for the
// firmware page's tests.

#include "brokersettings.h"
#include "fwcontroller.h"
#include "qmqtt/qmqtt_client.h"
#include "simfaults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSerialPort>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Flushed at once because a test reading stdout through a pipe would otherwise see the ready line
// only when the buffer fills.
void printReady(const QString &where)
{
    std::printf("fwctrlsim ready %s\n", qPrintable(where));
    std::fflush(stdout);
}

} // namespace

// Its own checks exit with 2 and an unopenable serial line with 1; otherwise the event loop runs
// over either an MQTT broker or a serial port, never both.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fwctrlsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A controller taking FW packets, on a serial line (--serial) or through an MQTT broker\n"
        "on 127.0.0.1 (--mqtt, on the topics of --device): after an APP or OS start packet it\n"
        "asks for index 0, after block k for index k, and the request past the end completes\n"
        "the image; it answers the version request and carries out reboots silently. Once it\n"
        "listens (through a broker: once it has subscribed) it prints one of:\n"
        "  fwctrlsim ready serial <path> <baud>\n"
        "  fwctrlsim ready mqtt <port> <device id>\n"
        "\n"
        "Faults (--fault, repeatable), for request k, numbered from 1 in arrival order:\n"
        "  late=<ms>@<k>   the reply goes out <ms> late (a flash erase, a slow write); the\n"
        "                  replies behind it wait for it\n"
        "  stray=<n>@<k>   <n> bytes 0x55 go out in front of the reply\n"
        "  silence@<k>     no reply\n"
        "  crc@<k>         the reply's check bytes are wrong\n"
        "  burst=<n>@<k>   a block request and the <n> - 1 after it go out back to back in one\n"
        "                  write, as a controller that repeats its requests ahead; the blocks\n"
        "                  they ask for are then taken without asking again\n"
        "  hold=<ms>@<k>   after the reply the controller reads nothing from its line for <ms>\n"
        "                  (a flash write): what the program writes meanwhile fills the line\n"
        "                  (serial only)\n"
        "\n"
        "Asking without being asked, as a controller rebooted into its loader does, until an\n"
        "update start comes (each request logged as \"asked <hex>\" once written):\n"
        "  --ask <code>:<index>   a block request, code 81 or 82 (APP), 83 or 84 (OS), in hex;\n"
        "                         repeatable, sent in turn\n"
        "  --ask-burst <n>x<ms>   n requests, ms apart (more than 30 with --ask-pieces);\n"
        "                         repeatable, the bursts in order (default: one of 13x500)\n"
        "  --ask-pause <ms>       from a burst's last request to the next burst (default 20000)\n"
        "  --ask-after <ms>       before the first request (default 1000)\n"
        "  --ask-pieces           serial only: the requests in turn whole, in two writes 30 ms\n"
        "                         apart, behind a line \"loader ready\" in one write, and two in\n"
        "                         one write"));
    parser.addHelpOption();
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("Serial line"),
                                    QStringLiteral("path"));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Baud rate"),
                                  QStringLiteral("rate"), QStringLiteral("115200"));
    const QCommandLineOption mqtt(QStringLiteral("mqtt"),
                                  QStringLiteral("Port of the MQTT broker on 127.0.0.1"),
                                  QStringLiteral("port"));
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("Device id: the end of both MQTT topics"),
                                    QStringLiteral("id"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("One line per packet and per reply written"),
                                 QStringLiteral("file"));
    const QCommandLineOption fwDump(QStringLiteral("fw-dump"),
                                    QStringLiteral("The last image received in full"),
                                    QStringLiteral("file"));
    const QCommandLineOption fault = faultOption();
    const QCommandLineOption ask(QStringLiteral("ask"), QStringLiteral("Ask for a block unasked"),
                                 QStringLiteral("code:index"));
    const QCommandLineOption askBurst(QStringLiteral("ask-burst"),
                                      QStringLiteral("A burst of unasked requests"),
                                      QStringLiteral("nxms"));
    const QCommandLineOption askPause(QStringLiteral("ask-pause"),
                                      QStringLiteral("Silence between bursts"),
                                      QStringLiteral("ms"), QString::number(FwAskPlan().pauseMs));
    const QCommandLineOption askAfter(QStringLiteral("ask-after"),
                                      QStringLiteral("Before the first unasked request"),
                                      QStringLiteral("ms"), QString::number(FwAskPlan().afterMs));
    const QCommandLineOption askPieces(QStringLiteral("ask-pieces"),
                                       QStringLiteral("Unasked requests in pieces and pairs"));
    parser.addOptions({serial, baud, mqtt, device, log, fwDump, fault, ask, askBurst, askPause,
                       askAfter, askPieces});
    // Handles --help and unknown options itself, leaving the process before anything below runs.
    parser.process(app);

    FwAskPlan plan;
    bool askOk = true;
    // askOk latches false at the first malformed --ask; later texts are then not parsed, and the
    // check below refuses the whole plan.
    for (const QString &text : parser.values(ask)) {
        QByteArray request;
        askOk = askOk && FwAskPlan::parseRequest(text, &request);
        plan.requests << request;
    }
    for (const QString &text : parser.values(askBurst)) {
        QPair<int, int> burst;
        // Burst texts share the same latch as the requests.
        askOk = askOk && FwAskPlan::parseBurst(text, &burst);
        plan.bursts << burst;
    }
    // Without --ask-burst there is one burst of 13 requests 500 ms apart.
    if (plan.bursts.isEmpty())
        plan.bursts << qMakePair(13, 500);
    bool pauseOk = false;
    bool afterOk = false;
    // The defaults come from FwAskPlan itself, so an absent option gives 20000 and 1000; text that
    // is not a number clears the ok flag.
    plan.pauseMs = parser.value(askPause).toInt(&pauseOk);
    plan.afterMs = parser.value(askAfter).toInt(&afterOk);
    plan.pieces = parser.isSet(askPieces);
    // Pieces are refused through a broker, where each write becomes one message.
    if (!askOk || !pauseOk || !afterOk || (plan.pieces && parser.isSet(mqtt))) {
        std::fprintf(stderr, "fwctrlsim: malformed asking (see --help)\n");
        return 2;
    }

    QList<FwControllerFault> faults;
    // Fault texts are checked before the mode, so a bad --fault exits 2 even when the mode is also
    // wrong.
    if (!parseFaults(parser.values(fault), &faults))
        return 2;
    // Exactly one of --serial and --mqtt must be set.
    if (parser.isSet(serial) == parser.isSet(mqtt)) {
        std::fprintf(stderr, "fwctrlsim: give either --serial or --mqtt\n");
        return 2;
    }

    // The client, controller and flag live in this block until app.exec() returns, which is why
    // the lambdas may hold references to them.
    if (parser.isSet(mqtt)) {
        const QString deviceId = parser.value(device);
        bool portOk = false;
        const quint16 port = parser.value(mqtt).toUShort(&portOk);
        // A non-number or a port outside 0..65535 fails toUShort.
        if (!portOk || !isUsableDeviceId(deviceId)) {
            std::fprintf(stderr, "fwctrlsim: --mqtt needs a port and --device a usable id\n");
            return 2;
        }
        // The broker is always on the local host; only the port comes from --mqtt.
        QMQTT::Client client(QHostAddress::LocalHost, port);
        client.setClientId(QStringLiteral("fwctrlsim-") + deviceId);
        // Subscribes on every connected signal, so a reconnection subscribes again.
        client.setAutoReconnect(true);
        FwController controller(
            [&client, &deviceId](const QByteArray &bytes) {
                // Each reply becomes one message on the up topic.
                client.publish(QMQTT::Message(0, otaUpTopic(deviceId), bytes));
            },
            faults, parser.value(log), parser.value(fwDump));
        // Each message goes to take() whole; nothing is buffered across messages.
        QObject::connect(&client, &QMQTT::Client::received, &controller,
                         [&controller](const QMQTT::Message &m) { controller.take(m.payload()); });
        QObject::connect(&client, &QMQTT::Client::connected, &controller,
                         [&client, &deviceId] { client.subscribe(otaDownTopic(deviceId), 0); });
        bool ready = false;
        // ready limits the ready line and the asking to the first subscription; a resubscription
        // after a reconnect starts neither again.
        QObject::connect(&client, &QMQTT::Client::subscribed, &controller,
                         [&ready, port, &deviceId, &controller, &plan] {
                             if (ready)
                                 return;
                             ready = true;
                             printReady(QStringLiteral("mqtt %1 %2").arg(port).arg(deviceId));
                             controller.ask(plan);
                         });
        client.connectToHost();
        return app.exec();
    }

    QSerialPort port(parser.value(serial));
    port.setBaudRate(parser.value(baud).toInt());
    // A port that cannot open exits 1 before the controller exists, so no log or dump file is set
    // up.
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "fwctrlsim: cannot open %s: %s\n", qPrintable(port.portName()),
                     qPrintable(port.errorString()));
        return 1;
    }
    FwController controller(
        [&port](const QByteArray &bytes) {
            // Flushed at once so a reply leaves without waiting for the event loop.
            port.write(bytes);
            port.flush();
        },
        faults, parser.value(log), parser.value(fwDump));
    bool holding = false;
    // Only a Hold fault shrinks the read buffer; otherwise it stays unlimited and nothing backs up
    // into the line.
    const bool holds = std::any_of(faults.cbegin(), faults.cend(), [](const FwControllerFault &f) {
        return f.kind == FwControllerFault::Hold;
    });
    // While it holds, the port's own small buffer fills and the bytes stay in the line.
    if (holds)
        port.setReadBufferSize(1024);
    // When the hold ends, everything gathered meanwhile is fed in one go, because the readyRead
    // that announced it was ignored.
    controller.setInputHold([&port, &controller, &holding](int ms) {
        holding = true;
        // The timer is tied to the controller, so it cannot fire after the controller is gone.
        QTimer::singleShot(ms, &controller, [&port, &controller, &holding] {
            holding = false;
            controller.feed(port.readAll());
        });
    });
    // Bytes arriving while holding stay in the port, and once its 1024-byte buffer is full, in the
    // line.
    QObject::connect(&port, &QSerialPort::readyRead, &controller, [&port, &controller, &holding] {
        if (!holding)
            controller.feed(port.readAll());
    });
    // Printed once the port is open and its reader connected; asking starts right after.
    printReady(QStringLiteral("serial %1 %2").arg(port.portName(), parser.value(baud)));
    controller.ask(plan);
    return app.exec();
}
