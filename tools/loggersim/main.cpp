// loggersim: a simulated data-logger on a serial line for the tests and the benchmark.

#include "loggerdevice.h"
#include "simfaults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSerialPort>
#include <cstdio>

int main(int argc, char *argv[])
{
    // The application object must exist before the serial port and the device, because the port's
    // ready-read signals and the device's timers only fire inside the event loop that app.exec()
    // runs at the end.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("loggersim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated data-logger on a serial line. It clears its flash (07 01 02), sets its\n"
        "clock (30 01 ...), hands out its records batch by batch (07 01 01 <index>), takes a\n"
        "memory image through write, read and command frames (02, 01, 06), and answers FW\n"
        "packets like a controller taking an APP or OS image. Once it listens it prints:\n"
        "  loggersim ready serial <path> <baud>\n"
        "\n"
        "Faults (--fault, repeatable): <kind>[=<n>]@<k>, @<k>-<m> or %<k>, requests numbered\n"
        "from 1 in arrival order. Kinds:\n"
        "  silence      no reply\n"
        "  short=<n>    <n> bytes cut off the end of the reply\n"
        "  split=<n>    the first <n> bytes, the rest after --split-ms\n"
        "  crc          the reply's check bytes are wrong\n"
        "  overcount    a records batch names one value more than it carries\n"
        "  result=<n>   the device's result or status is <n>\n"
        "  status=<n>   a read-back of memory starts with the byte <n>\n"
        "  extra=<n>    <n> bytes 0xEE added to the reply\n"
        "  repeat       a block is answered with a request for the same block again\n"
        "  skip         a block is answered with a request for the block after the next\n"
        "  pair         a version reply follows the reply in the same write\n"
        "  late=<n>     the reply goes out <n> ms late (holding back what follows)\n"
        "  cut=<n>      the reply stops after its first <n> bytes\n"
        "  stray        a checked records batch of another record (AI1, AI2 = 57005 at\n"
        "               2033-05-18, next index 9999) goes out ahead of the reply, in the\n"
        "               same write\n"
        "  noise        the bytes of a records batch that the program does not examine\n"
        "               (2, 7-8, 18 and the last two) are random; else 00, 00 00, 00, 0D 0A\n"
        "Batch i holds --values values i*1000+j-1 at seconds\n"
        "--first-seconds + i * --step-seconds, ms (37i mod 1000)."));
    parser.addHelpOption();
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("Serial line"),
                                    QStringLiteral("path"));
    // This rate only configures the port; it is separate from --line-rate, which is the only
    // setting that paces replies. The printed ready line repeats this option's text rather than
    // reading the rate back from the port.
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Baud rate"),
                                  QStringLiteral("rate"), QStringLiteral("115200"));
    const QCommandLineOption batches(QStringLiteral("batches"),
                                     QStringLiteral("Record batches held (default 3)"),
                                     QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption values(QStringLiteral("values"),
                                    QStringLiteral("Values per batch (default 2)"),
                                    QStringLiteral("k"), QStringLiteral("2"));
    const QCommandLineOption area(QStringLiteral("area"),
                                  QStringLiteral("Area code of the records (default 7)"),
                                  QStringLiteral("code"), QStringLiteral("7"));
    // The variable is named first, but the option is --address, and it fills options.firstAddress.
    const QCommandLineOption first(QStringLiteral("address"),
                                   QStringLiteral("Address of each batch's first value"),
                                   QStringLiteral("a"), QStringLiteral("3"));
    const QCommandLineOption firstSeconds(
        QStringLiteral("first-seconds"),
        QStringLiteral("Time stamp of batch 0 in seconds from 1970-01-01 08:00 local time\n"
                       "(default 1000000)"),
        QStringLiteral("s"), QStringLiteral("1000000"));
    const QCommandLineOption stepSeconds(
        QStringLiteral("step-seconds"),
        QStringLiteral("Seconds from one batch's time stamp to the next (default 10)"),
        QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption splitMs(QStringLiteral("split-ms"),
                                     QStringLiteral("Pause inside a split reply (default 100)"),
                                     QStringLiteral("ms"), QStringLiteral("100"));
    const QCommandLineOption lineRate(
        QStringLiteral("line-rate"),
        QStringLiteral("Answer at the pace of a line of this baud rate: a reply starts once the\n"
                       "request would have arrived and goes out byte by byte (default: at once)"),
        QStringLiteral("baud"), QStringLiteral("0"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("One line per request and per reply"),
                                 QStringLiteral("file"));
    const QCommandLineOption dump(QStringLiteral("dump"),
                                  QStringLiteral("Memory image, written at every command frame"),
                                  QStringLiteral("file"));
    const QCommandLineOption fwDump(QStringLiteral("fw-dump"),
                                    QStringLiteral("The last FW image received in full"),
                                    QStringLiteral("file"));
    // The fault option is built by the shared fault helpers. Its raw values are read only after
    // process() and are turned into LoggerFault entries by parseFaults below.
    const QCommandLineOption fault = faultOption();
    parser.addOptions({serial, baud, batches, values, area, first, firstSeconds, stepSeconds,
                       splitMs, lineRate, log, dump, fwDump, fault});
    // process() handles --help and rejects unknown options before any value is read, so the reads
    // below see only options the parser accepted.
    parser.process(app);

    LoggerOptions options;
    // QString::toInt returns 0 for text that is not a number, so a malformed --batches silently
    // gives a device with no batches rather than an error.
    options.batches = parser.value(batches).toInt();
    // The count is clamped to 0..255: --values 300 becomes 255 and --values -1 becomes 0.
    options.values = qBound(0, parser.value(values).toInt(), 255);
    options.areaCode = parser.value(area).toInt();
    options.firstAddress = parser.value(first).toInt();
    // Read as a 64-bit number to match firstSeconds. batchSeconds later adds batch * stepSeconds
    // and narrows the sum to qint32.
    options.firstSeconds = parser.value(firstSeconds).toLongLong();
    options.stepSeconds = parser.value(stepSeconds).toInt();
    options.splitMs = parser.value(splitMs).toInt();
    // A negative rate becomes 0, which the options define as answering as fast as the pty allows,
    // with no pacing.
    options.lineRate = qMax(0, parser.value(lineRate).toInt());
    options.logPath = parser.value(log);
    options.dumpPath = parser.value(dump);
    options.fwDumpPath = parser.value(fwDump);
    // A malformed fault ends the program with code 2, before any port is opened; code 1 is kept
    // for a port that cannot be opened.
    if (!parseFaults(parser.values(fault), &options.faults))
        return 2;

    // The port is named by --serial. The baud rate is set before open(), so the line opens at that
    // rate.
    QSerialPort port(parser.value(serial));
    port.setBaudRate(parser.value(baud).toInt());
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "loggersim: cannot open %s: %s\n", qPrintable(port.portName()),
                     qPrintable(port.errorString()));
        return 1;
    }
    // The device is created only after the port has opened, and it keeps a pointer to this stack
    // port. The port is declared first, so it is destroyed after the device and outlives it.
    LoggerDevice device(&port, options);
    // This ready line is the single line the simulator prints once it listens. The flush pushes it
    // out at once, since stdout to a pipe is block-buffered and the event loop would otherwise
    // hold it back.
    std::printf("loggersim ready serial %s %s\n", qPrintable(port.portName()),
                qPrintable(parser.value(baud)));
    std::fflush(stdout);
    return app.exec();
}
