// vexmarsim: a simulated controller of the Vexmar family for tests, benchmarks and a first run.

#include "simdemo.h"
#include "simdevice.h"
#include "simfaults.h"
#include "simlink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace {

// The UDP port the simulator listens on unless told otherwise.
constexpr quint16 defaultUdpPort = 5000;

// "<address>[:<port>]" of --reply-from; the port is listenPort when not given.
bool parseEndpoint(const QString &text, quint16 listenPort, QHostAddress *address, quint16 *port)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    bool ok = true;
    // Without an explicit port, the reply socket uses the same port number as the listener, so
    // only the source address changes.
    uint number = listenPort;
    if (colon >= 0)
        number = text.mid(colon + 1).toUInt(&ok);
    if (!ok || number > 65535 || !address->setAddress(colon >= 0 ? text.left(colon) : text)
        || address->protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    *port = quint16(number);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexmarsim"));
    // The version string is what --version prints.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated Vexmar controller. It answers the UDP handshake, serves reads and applies\n"
        "writes on a memory per area (bit areas one byte per bit, word areas by byte, the\n"
        "string area SI in 256-byte slots), over UDP (on 127.0.0.1 unless --listen says\n"
        "otherwise) or on a serial line. Once it listens it prints one line to standard output:\n"
        "  vexmarsim ready udp <address>:<port>   or   vexmarsim ready serial <path> <baud>\n"
        "\n"
        "Over UDP a controller may answer from another socket than the one it listens on:\n"
        "--reply-from sends every reply from a socket bound to that address and port instead,\n"
        "and --listen 0.0.0.0 binds every address, so that the system picks the address a\n"
        "reply comes from. Example, answers from another address of this host:\n"
        "  vexmarsim --listen 127.0.0.5 --udp 0 --reply-from 127.0.0.6\n"
        "\n"
        "Faults (--fault, repeatable) make chosen requests misbehave. A fault is\n"
        "<kind>[=<n>]@<k> for request k alone, <kind>[=<n>]@<k>-<m> for requests k to m (a\n"
        "controller that is dead for a while) or <kind>[=<n>]%<k> for every k-th request;\n"
        "requests are numbered from 1 in arrival order, the handshake included. Kinds:\n"
        "  drop        no reply\n"
        "  late=<ms>   reply after <ms> ms (default 500); later replies wait behind it\n"
        "  twice       the reply is sent two times\n"
        "  short=<n>   <n> bytes (default 1) cut off the end of the reply\n"
        "  long=<n>    <n> bytes (default 4) of 0xEE added to the reply\n"
        "  echo        the reply's sequence byte is wrong\n"
        "  lead=<n>    <n> bytes (default 4) of 0xEE sent ahead of the reply, as the late tail\n"
        "              of an earlier reply would come\n"
        "  stale=<ms>  the previous reply to the same command is sent again just ahead of the\n"
        "              reply, which follows <ms> ms later (default 0)\n"
        "  repeat=<ms> the reply is sent a second time <ms> ms after the first (default 110),\n"
        "              as a slow converter or a noisy line does; later replies do not wait\n"
        "  tail=<n>    <n> bytes (default 6) of 00/01, beginning 01 01, sent ahead of the\n"
        "              reply, as the late tail of a bit-area reply would come\n"
        "Example: vexmarsim --udp 0 --pattern --fault late=600@3 --fault drop%10"));
    parser.addHelpOption();
    parser.addVersionOption();
    // This option has no default value; the default port is applied only when the value is read,
    // so an unset --udp still yields 5000.
    const QCommandLineOption udpOption(
        QStringLiteral("udp"),
        QStringLiteral("Listen on UDP port <port> of 127.0.0.1 (default %1; 0 picks a free one)")
            .arg(defaultUdpPort),
        QStringLiteral("port"));
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Listen on the IPv4 <address> (default 127.0.0.1; 0.0.0.0 every address)"),
        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption replyFromOption(
        QStringLiteral("reply-from"),
        QStringLiteral("Send every reply from a socket bound to <address>[:<port>] (the port "
                       "listened on unless given; 0 a free one); repeated, each reply goes out "
                       "from each, in order"),
        QStringLiteral("endpoint"));
    const QCommandLineOption serialOption(QStringLiteral("serial"),
                                          QStringLiteral("Serve the serial line <path> instead"),
                                          QStringLiteral("path"));
    const QCommandLineOption baudOption(
        QStringLiteral("baud"),
        QStringLiteral("Baud rate of the serial line (default 9600); "
                       "replies go out at this rate"),
        QStringLiteral("rate"), QStringLiteral("9600"));
    const QCommandLineOption logOption(
        QStringLiteral("log"),
        QStringLiteral("Write one line per request to <file>, and a line \"reply <n> <hex>\" "
                       "for each reply sent"),
        QStringLiteral("file"));
    const QCommandLineOption patternOption(
        QStringLiteral("pattern"),
        QStringLiteral("Start with a known pattern instead of zeros: word areas byte a = a*7 + "
                       "area code, bit areas 1 at every third bit, SI slot k holds \"S<k>\""));
    const QCommandLineOption changingOption(
        QStringLiteral("changing"),
        QStringLiteral("Let values change over time: AI1..AI16 count up, DI1..DI16 run"));
    const QCommandLineOption demoOption(
        QStringLiteral("demo"),
        QStringLiteral("Give every label of the project file <dpro> a plausible value: inputs "
                       "drift, count and run every step (--interval); other areas keep what is "
                       "written to them"),
        QStringLiteral("dpro"));
    const QCommandLineOption intervalOption(
        QStringLiteral("interval"), QStringLiteral("Step of --changing and --demo in ms (500)"),
        QStringLiteral("ms"), QStringLiteral("500"));
    const QCommandLineOption fault = faultOption();
    parser.addOptions({udpOption, listenOption, replyFromOption, serialOption, baudOption,
                       logOption, patternOption, changingOption, demoOption, intervalOption,
                       fault});
    parser.process(app);

    // All error messages go to stderr. Code 2 marks malformed arguments and code 1 marks a log,
    // project file, line or socket that cannot be opened.
    QTextStream err(stderr);
    QList<SimFault> faults;
    // Faults are parsed before anything is opened, so a bad --fault exits without binding a socket
    // or opening a line.
    if (!parseFaults(parser.values(fault), &faults))
        return 2;

    // The pattern is filled before the link and demo exist, so it is in place before any request
    // can arrive.
    SimDevice device;
    if (parser.isSet(patternOption))
        device.fillPattern();
    // The link keeps a pointer to the device, and the device is declared earlier, so it outlives
    // the link.
    SimLink link(&device, faults);
    if (parser.isSet(logOption) && !link.openLog(parser.value(logOption))) {
        err << "vexmarsim: cannot write the log " << parser.value(logOption) << Qt::endl;
        return 1;
    }

    // Step 0 of the demo is applied once here, before the link starts listening, so values are in
    // place before the first request.
    SimDemo demo;
    if (parser.isSet(demoOption)) {
        QString error;
        if (!demo.load(parser.value(demoOption), &error)) {
            err << "vexmarsim: cannot read " << parser.value(demoOption) << ": " << error
                << Qt::endl;
            return 1;
        }
        demo.apply(&device, 0);
    }

    // A single timer drives either --demo or --changing. When both are given, --demo wins because
    // of the else-if.
    QTimer changing;
    int demoStep = 0;
    if (parser.isSet(demoOption)) {
        // The lambda captures locals by reference; all of them live in main until app.exec()
        // returns. The step is incremented before the call, so timer ticks apply steps 1, 2, 3
        // after the initial step 0.
        QObject::connect(&changing, &QTimer::timeout,
                         [&device, &demo, &demoStep] { demo.apply(&device, ++demoStep); });
        // qMax keeps the interval at least 1 ms: --interval 0, or a non-numeric value that toInt
        // reads as 0, runs the timer every millisecond.
        changing.start(qMax(1, parser.value(intervalOption).toInt()));
    } else if (parser.isSet(changingOption)) {
        QObject::connect(&changing, &QTimer::timeout, [&device] { device.step(); });
        changing.start(qMax(1, parser.value(intervalOption).toInt()));
    }

    QTextStream out(stdout);
    // --serial takes priority, so --udp, --listen and --reply-from are then ignored.
    if (parser.isSet(serialOption)) {
        const QString path = parser.value(serialOption);
        const int baud = parser.value(baudOption).toInt();
        // A baud rate below 1 is rejected before opening; this includes non-numeric text, which
        // toInt reads as 0.
        if (baud < 1 || !link.openSerial(path, baud)) {
            err << "vexmarsim: cannot open the serial line " << path << Qt::endl;
            return 1;
        }
        out << "vexmarsim ready serial " << path << ' ' << baud << Qt::endl;
    } else {
        bool ok = true;
        // ok stays true when --udp is not given, so the default port 5000 passes the check below.
        const uint asked
            = parser.isSet(udpOption) ? parser.value(udpOption).toUInt(&ok) : defaultUdpPort;
        QHostAddress listen;
        if (!listen.setAddress(parser.value(listenOption))
            || listen.protocol() != QAbstractSocket::IPv4Protocol) {
            err << "vexmarsim: not an IPv4 address: " << parser.value(listenOption) << Qt::endl;
            return 2;
        }
        // An invalid or out-of-range port skips listenUdp and takes the same 0 failure path as a
        // failed bind. Otherwise port is the number actually bound, which with --udp 0 is the one
        // the system picked.
        const quint16 port = ok && asked <= 65535 ? link.listenUdp(listen, quint16(asked)) : 0;
        if (port == 0) {
            err << "vexmarsim: cannot listen on UDP port " << parser.value(udpOption) << " of "
                << listen.toString() << Qt::endl;
            return 1;
        }
        // Each --reply-from endpoint adds one reply socket, in the order given. An endpoint
        // without a port takes the bound port, so after --udp 0 it uses the picked number.
        for (const QString &endpoint : parser.values(replyFromOption)) {
            QHostAddress address;
            quint16 from = 0;
            if (!parseEndpoint(endpoint, port, &address, &from)) {
                err << "vexmarsim: not <IPv4 address>[:<port>]: " << endpoint << Qt::endl;
                return 2;
            }
            // addReplySocket returns 0 when the socket cannot be bound, which stops the start-up
            // with code 1.
            if (link.addReplySocket(address, from) == 0) {
                err << "vexmarsim: cannot send from " << endpoint << Qt::endl;
                return 1;
            }
        }
        // The ready line shows the listen address and the port actually bound, not the requested
        // value, so a caller that used --udp 0 learns the real port here.
        out << "vexmarsim ready udp " << listen.toString() << ':' << port << Qt::endl;
    }
    // From here the link answers requests and the timer steps the device, all inside the event
    // loop, until the application quits.
    return app.exec();
}
