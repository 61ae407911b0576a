// linerelay: two serial lines joined, each direction paced as a real line of the given rate.

#include "simlinepacer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSerialPort>
#include <cstdio>

namespace {

// One direction of the line, paced on its own: a byte waiting never holds up the other way.
class PacedDirection
{
public:
    // Bytes read from from go out on to through this direction's own pacer, so its queue and timer
    // are not shared with the other way.
    PacedDirection(QSerialPort *from, QSerialPort *to, qint64 rate, qint64 characterBits)
        : m_from(from)
        , m_pacer(to, rate, characterBits)
    {
        // Everything readable is taken on each readyRead; the pacer queues it behind what the line
        // still carries.
        QObject::connect(m_from, &QSerialPort::readyRead,
                         [this] { m_pacer.send(m_from->readAll()); });
    }

private:
    QSerialPort *m_from;
    SimLinePacer m_pacer;
};

} // namespace

// Exits 2 on bad options and 1 when a port cannot open.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("linerelay"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Joins two serial lines: what arrives on one goes out on the other, byte by byte at the\n"
        "pace of a line of --baud with --bits a character (10 for 8N1: start, 8 data, stop),\n"
        "each direction on its own. Once both are open it prints:\n"
        "  linerelay ready serial <first> <second> <baud>"));
    parser.addHelpOption();
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("A serial line; give it twice"),
                                    QStringLiteral("path"));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Baud rate"),
                                  QStringLiteral("rate"), QStringLiteral("9600"));
    const QCommandLineOption bits(QStringLiteral("bits"),
                                  QStringLiteral("Bits a character takes on the line"),
                                  QStringLiteral("n"), QStringLiteral("10"));
    parser.addOptions({serial, baud, bits});
    parser.process(app);

    const QStringList paths = parser.values(serial);
    // A value that is not a number gives 0 and is refused below along with negatives.
    const qint64 rate = parser.value(baud).toLongLong();
    const qint64 characterBits = parser.value(bits).toLongLong();
    // At the defaults, 9600 baud and 10 bits, a byte takes 10 * 1000000000 / 9600 = 1041666 ns,
    // about 1.04 ms.
    if (paths.size() != 2 || rate <= 0 || characterBits <= 0) {
        std::fprintf(stderr, "linerelay: two --serial paths, a --baud and --bits above 0\n");
        return 2;
    }
    QSerialPort first(paths.at(0));
    QSerialPort second(paths.at(1));
    // Either port failing to open exits 1 before anything is relayed.
    for (QSerialPort *port : {&first, &second}) {
        if (!port->open(QIODevice::ReadWrite)) {
            std::fprintf(stderr, "linerelay: cannot open %s: %s\n", qPrintable(port->portName()),
                         qPrintable(port->errorString()));
            return 1;
        }
    }
    // Both directions live until main returns, which covers the whole event loop.
    PacedDirection forth(&first, &second, rate, characterBits);
    PacedDirection back(&second, &first, rate, characterBits);
    // Printed only after both ports are open and both directions are connected.
    std::printf("linerelay ready serial %s %s %lld\n", qPrintable(first.portName()),
                qPrintable(second.portName()), static_cast<long long>(rate));
    std::fflush(stdout);
    return app.exec();
}
