// The widget-free rules of the polling loop and of writing: interval, texts, colours, the warning
// once per change from good to bad, value conversion, sample times, history batches, write
// parsing with range checks, and the project path on the command line.
#include "commandline.h"
#include "elementtype.h"
#include "monitorlogic.h"
#include "sqlitehandler.h"
#include "sqlrows.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>

// Registers the record type with Qt's meta-type system, so the data tables can use whole records
// as a column type and QFETCH can take them back out.
Q_DECLARE_METATYPE(CLabelVariable)

namespace {

// Decodes the literal explicitly as UTF-8, so expected texts with non-ASCII characters, such as
// U+2212 or the Chinese messages, compare character for character with what the code under test
// builds.
QString zh(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Builds a record the way a tick delivers it: status 0 (a good read), the given type code, a count
// equal to the list length, and the list stored in a QVariant as QList<T>. T alone decides the
// QVariant's user type. That is how a row can pair a type code with the wrong element list on
// purpose, as "wrong list type gives 0" does.
template<typename T>
CLabelVariable recordOf(int type, const QList<T> &elements)
{
    CLabelVariable r;
    r.status = 0;
    r.type = type;
    // An empty list gives count 0, which the "empty list gives 0" conversion row relies on.
    r.count = elements.size();
    r.value = QVariant::fromValue(elements);
    return r;
}

} // namespace

// QtTest calls each private slot once for every row its _data twin adds. QFETCH reads a row's
// columns by the names given to addColumn, so a column name and its fetch must match exactly.
class tst_MonitorLogic : public QObject
{
    Q_OBJECT

private slots:
    void nextTickDelay_data();
    void nextTickDelay();
    void deadLinkAfterTwoFailedBlocks_data();
    void deadLinkAfterTwoFailedBlocks();
    void connectFailureTexts_data();
    void connectFailureTexts();
    void linkName_data();
    void linkName();
    void warningsOncePerChange_data();
    void warningsOncePerChange();
    void colourAndWarningByStatus_data();
    void colourAndWarningByStatus();
    void linkFailureNamesRefusedSenders_data();
    void linkFailureNamesRefusedSenders();
    void conversion_data();
    void conversion();
    void sampleTimeOwnOrNow();
    void tickStampTakenOnce();
    void historyBatchInOrder();
    void historyBatchFailureKeepsEarlierRowsAndRecovers();
    void historyBatchOnAFullFileNamesTheInsertError();
    void failureRunReportedOnce();
    void rowIndexByAddressAndType();
    void writeParsing_data();
    void writeParsing();
    void writeRecord_data();
    void writeRecord();
    void exactIntegers_data();
    void exactIntegers();
    void editText_data();
    void editText();
    void prefillWritesBackWhatIsHeld_data();
    void prefillWritesBackWhatIsHeld();
    void projectFromArguments_data();
    void projectFromArguments();
};

// The expected delay is the period minus the time the tick took, floored at zero. For example, 1 s
// with 100 ms spent gives 1000 - 100 = 900. A 2.4 s tick gives 1000 - 2400, below zero, so 0: the
// next tick starts at once and missed periods are not made up.
void tst_MonitorLogic::nextTickDelay_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("elapsedMs"); // since the tick started
    QTest::addColumn<int>("delayMs");
    QTest::newRow("1 s, 3 labels in 0.1 s") << 1 << 100 << 900;
    QTest::newRow("1 s, a tick of exactly 1 s") << 1 << 1000 << 0;
    QTest::newRow("1 s, a 2.4 s tick: next at once, no backlog") << 1 << 2400 << 0;
    QTest::newRow("2 s, quick tick") << 2 << 0 << 2000;
    QTest::newRow("300 s, 10 s tick") << 300 << 10000 << 290000;
    // A period of 0 s is treated as 1 s, so 1000 - 250 = 750 rather than a negative delay.
    QTest::newRow("0 s counts as 1 s") << 0 << 250 << 750;
    // With elapsed at -3000, period minus elapsed would be 8000. The expected 5000 shows that a
    // negative elapsed time waits exactly one period.
    QTest::newRow("a clock set back waits one period") << 5 << -3000 << 5000;
}

void tst_MonitorLogic::nextTickDelay()
{
    QFETCH(int, seconds);
    QFETCH(int, elapsedMs);
    QFETCH(int, delayMs);
    QCOMPARE(MonitorLogic::nextTickDelayMs(seconds, elapsedMs), delayMs);
}

void tst_MonitorLogic::deadLinkAfterTwoFailedBlocks_data()
{
    // Each inner list is one block's entry statuses, fed to noteBlock in order. The rule only
    // looks at how consecutive blocks compare.
    QTest::addColumn<QList<QList<int>>>("blocks"); // the entry statuses of each block in turn
    QTest::addColumn<bool>("dead");
    QTest::addColumn<int>("status");
    QTest::newRow("one time-out") << QList<QList<int>>{{8, 8}} << false << 8;
    QTest::newRow("two time-outs") << QList<QList<int>>{{8, 8}, {8}} << true << 8;
    // Statuses 7, 8 and 9 all count as failures. After two failed blocks in a row the link is
    // dead, and failureStatus reports the latest failed block's status: 9 here, not the first
    // block's 8.
    QTest::newRow("time-out then offline") << QList<QList<int>>{{8}, {9, 9}} << true << 9;
    // A good block between two failed ones breaks the run, so the third block starts a new run of
    // one.
    QTest::newRow("a value in between") << QList<QList<int>>{{8}, {0}, {8}} << false << 8;
    // A block fails only when every entry failed; a single 0 keeps it from counting toward the
    // two.
    QTest::newRow("one good entry keeps the block alive")
        << QList<QList<int>>{{8}, {8, 0}} << false << 8;
    // Statuses 2 and 3 are neither link failures nor good. They never start a run, and
    // failureStatus stays 0 when no failure has been noted.
    QTest::newRow("refusals are not link failures") << QList<QList<int>>{{3, 3}, {2}} << false << 0;
    QTest::newRow("frame errors count") << QList<QList<int>>{{7}, {7}, {7}} << true << 7;
}

void tst_MonitorLogic::deadLinkAfterTwoFailedBlocks()
{
    QFETCH(QList<QList<int>>, blocks);
    QFETCH(bool, dead);
    QFETCH(int, status);
    // A fresh rule for each row, so no run carries over from an earlier row.
    DeadLinkRule rule;
    for (const QList<int> &block : blocks)
        rule.noteBlock(block);
    QCOMPARE(rule.linkDead(), dead);
    QCOMPARE(rule.failureStatus(), status);
}

// Negative connect results -1 to -4 each map to a fixed text. Any other result, -7 or the positive
// 1 here, gives an empty QString, meaning there is no text to show.
void tst_MonitorLogic::connectFailureTexts_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("-1 address") << -1 << zh("监视失败(原因：IP或地址错误)");
    QTest::newRow("-2 handshake") << -2 << zh("监视失败(原因：握手错误)");
    QTest::newRow("-3 socket") << -3 << zh("监视失败(原因：socket连接失败)");
    QTest::newRow("-4 parameter") << -4 << zh("监视失败(原因：输入参数错误)");
    QTest::newRow("-7 unknown") << -7 << QString();
    QTest::newRow("1 unknown") << 1 << QString();
}

void tst_MonitorLogic::connectFailureTexts()
{
    QFETCH(int, result);
    QFETCH(QString, text);
    QCOMPARE(MonitorLogic::connectFailureText(result), text);
}

// The expected name is the text before the first comma, or the whole text when it has none.
// "COM3,115200,8,1,N" gives "COM3", while a host:port address passes through whole. A leading
// comma gives an empty name.
void tst_MonitorLogic::linkName_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("name");
    QTest::newRow("serial") << "COM3,115200,8,1,N"
                            << "COM3";
    QTest::newRow("network") << "127.0.0.1:5000"
                             << "127.0.0.1:5000";
    QTest::newRow("empty first field") << ",9600"
                                       << "";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_MonitorLogic::linkName()
{
    QFETCH(QString, link);
    QFETCH(QString, name);
    QCOMPARE(MonitorLogic::linkNameOf(link), name);
}

// A warning is due only on a change from good to bad. Errors seen before any good status warn
// nothing. Tracing {0, 7, 9, 0, 9}: 0 arms, 7 warns (1), 9 stays silent, 0 re-arms, 9 warns (2).
void tst_MonitorLogic::warningsOncePerChange_data()
{
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<int>("warnings");
    QTest::newRow("errors before any good value") << QList<int>{8, 8} << 0;
    QTest::newRow("one change to bad") << QList<int>{0, 8, 8, 8} << 1;
    QTest::newRow("good in between re-arms") << QList<int>{0, 8, 0, 8} << 2;
    QTest::newRow("other errors alike") << QList<int>{0, 7, 9, 0, 9} << 2;
    QTest::newRow("all good") << QList<int>{0, 0, 0} << 0;
}

void tst_MonitorLogic::warningsOncePerChange()
{
    QFETCH(QList<int>, statuses);
    QFETCH(int, warnings);
    ConnectionWatch watch;
    int shown = 0;
    for (int status : statuses) {
        if (status == 0)
            watch.noteGood();
        else
            shown += watch.noteError();
        // good() tracks the latest status at every step, so an error before any good value still
        // leaves the watch not good.
        QCOMPARE(watch.good(), status == 0);
    }
    QCOMPARE(shown, warnings);
}

// Statuses 7, 8 and 9 each have their own colour and a connection warning. Statuses 2 to 6 share
// one colour and count as refusals, with their own reason but no warning. Status 0 is coloured
// with no texts.
void tst_MonitorLogic::colourAndWarningByStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("coloured");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("reason"); // what a refused label's tooltip or a failed write names
    const QString frame = zh("连接异常：返回错误，设备响应报文错误");
    const QString timeout = zh("连接异常：响应超时");
    const QString offline = zh("连接异常：设备掉线");
    // A good status has a colour but no warning and no reason text.
    QTest::newRow("0 ok") << 0 << true << 0 << 205 << 0 << QString() << false << QString();
    QTest::newRow("7 frame") << 7 << true << 255 << 245 << 0 << frame << false << frame;
    QTest::newRow("8 timeout") << 8 << true << 255 << 165 << 0 << timeout << false << timeout;
    QTest::newRow("9 offline") << 9 << true << 255 << 0 << 0 << offline << false << offline;
    // Status 1 gets no colour and no warning, yet still has a reason text, because a write that
    // ended in this state must say why.
    QTest::newRow("1 not done") << 1 << false << 0 << 0 << 0 << QString() << false << zh("未执行");
    QTest::newRow("2 type refused")
        << 2 << true << 148 << 0 << 211 << QString() << true << zh("该地址不支持此数据类型");
    QTest::newRow("3 area refused")
        << 3 << true << 148 << 0 << 211 << QString() << true << zh("无法识别的地址");
    QTest::newRow("4 count refused")
        << 4 << true << 148 << 0 << 211 << QString() << true << zh("数量或长度不符");
    QTest::newRow("5 out of range")
        << 5 << true << 148 << 0 << 211 << QString() << true << zh("地址超出区域范围");
    QTest::newRow("6 input area") << 6 << true << 148 << 0 << 211 << QString() << true
                                  << zh("输入区的值会被设备覆盖");
    // A status beyond the known range gets no colour and no text of any kind.
    QTest::newRow("10 unknown") << 10 << false << 0 << 0 << 0 << QString() << false << QString();
}

void tst_MonitorLogic::colourAndWarningByStatus()
{
    QFETCH(int, status);
    QFETCH(bool, coloured);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(QString, warning);
    QFETCH(bool, refused);
    MonitorLogic::CellColour colour;
    // statusColour reports whether a colour applies and writes it through the pointer. The colour
    // is compared only when one applies, because the test sets no expectation for it otherwise.
    QCOMPARE(MonitorLogic::statusColour(status, &colour), coloured);
    if (coloured)
        QCOMPARE(colour, (MonitorLogic::CellColour{red, green, blue}));
    // The connection-error test must agree with the warning text: true exactly for the statuses
    // that have one, which are 7, 8 and 9 here.
    QCOMPARE(MonitorLogic::isConnectionError(status), !warning.isEmpty());
    QCOMPARE(MonitorLogic::connectionErrorText(status), warning);
    QCOMPARE(MonitorLogic::isRefusal(status), refused);
    // QTEST reads the "reason" column straight from the current row, so that column needs no
    // QFETCH.
    QTEST(MonitorLogic::statusReasonText(status), "reason");
    // The stopped colour does not depend on the status. It is checked in every row anyway, which
    // pins it to black.
    QCOMPARE(MonitorLogic::stoppedColour(), (MonitorLogic::CellColour{0, 0, 0}));
}

// refusedSendersText wraps a comma-separated list of senders in one fixed sentence and gives
// nothing for an empty list. linkFailureText puts the connection error text first, then a newline
// and that sentence. The senders are added only when there are any, and only for the link failures
// 7 to 9.
void tst_MonitorLogic::linkFailureNamesRefusedSenders_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("senders"); // the failed record's text
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("failure");
    const QString one = zh("未采用来自 127.0.0.2:5001 的应答（不是握手时应答的地址和端口）");
    const QString two
        = zh("未采用来自 10.0.0.7:5000, [fe80::1]:5000 的应答（不是握手时应答的地址和端口）");
    QTest::newRow("timeout, one sender")
        << 8 << "127.0.0.2:5001" << one << zh("连接异常：响应超时") + "\n" + one;
    QTest::newRow("frame error, two senders")
        << 7 << "10.0.0.7:5000, [fe80::1]:5000" << two
        << zh("连接异常：返回错误，设备响应报文错误") + "\n" + two;
    const QString none;
    QTest::newRow("timeout, none refused") << 8 << none << none << zh("连接异常：响应超时");
    QTest::newRow("offline, none refused") << 9 << none << none << zh("连接异常：设备掉线");
    // Not a link failure: nothing to tell.
    QTest::newRow("ok") << 0 << "127.0.0.2:5001" << one << none;
    // A refusal (3) is not a link failure, so the refused senders are not reported here either.
    QTest::newRow("refused address") << 3 << "127.0.0.2:5001" << one << none;
}

void tst_MonitorLogic::linkFailureNamesRefusedSenders()
{
    QFETCH(int, status);
    QFETCH(QString, senders);
    QTEST(MonitorLogic::refusedSendersText(senders), "refused");
    QTEST(MonitorLogic::linkFailureText(status, senders), "failure");
}

// convert reads element 0 of the record's list under the record's type code. It yields a double, a
// display text and a stored value for history. Integer types show every digit. A float shows its
// shortest text and is stored as the double of that text. A double shows six significant digits
// but is stored in full. Byte-order variants such as int32_BADC or float_CDAB behave like their
// base type.
void tst_MonitorLogic::conversion_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<CLabelVariable>("record");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored");
    // 2^63, which is both the UInt64 value 2^63 and the double that Int64 max rounds to.
    const double twoTo63 = std::ldexp(1.0, 63);
    QTest::newRow("bool true") << int(Bool) << recordOf<bool>(Bool, {true}) << 1.0 << "1"
                               << QVariant(1.0);
    QTest::newRow("Int8 -128") << int(Int8) << recordOf<char>(Int8, {char(-128)}) << -128.0
                               << "-128" << QVariant(-128.0);
    QTest::newRow("UInt8 255") << int(UInt8) << recordOf<unsigned char>(UInt8, {255}) << 255.0
                               << "255" << QVariant(255.0);
    QTest::newRow("Int16 -5") << int(Int16) << recordOf<short>(Int16, {-5}) << -5.0 << "-5"
                              << QVariant(-5.0);
    QTest::newRow("UInt16 65535") << int(UInt16) << recordOf<unsigned short>(UInt16, {65535})
                                  << 65535.0 << "65535" << QVariant(65535.0);
    QTest::newRow("Int32 1234567 shows every digit")
        << int(Int32) << recordOf<int>(Int32, {1234567}) << 1234567.0 << "1234567"
        << QVariant(1234567.0);
    QTest::newRow("int32_BADC as Int32")
        << int(int32_BADC) << recordOf<int>(int32_BADC, {-7}) << -7.0 << "-7" << QVariant(-7.0);
    QTest::newRow("UInt32 max") << int(UInt32) << recordOf<unsigned>(UInt32, {4294967295u})
                                << 4294967295.0 << "4294967295" << QVariant(4294967295.0);
    QTest::newRow("float_CDAB as float")
        << int(float_CDAB) << recordOf<float>(float_CDAB, {1.5f}) << 1.5 << "1.5" << QVariant(1.5);
    // The number is the float widened to double, as 1.6f gives it, while the stored value is the
    // double 1.6. History therefore receives the digits shown, not the widened float's extra ones.
    QTest::newRow("float 1.6 stored as 1.6, not its widened digits")
        << int(Float) << recordOf<float>(Float, {1.6f}) << double(1.6f) << "1.6" << QVariant(1.6);
    QTest::newRow("float 21.91 stored as 21.91") << int(Float) << recordOf<float>(Float, {21.91f})
                                                 << double(21.91f) << "21.91" << QVariant(21.91);
    // Six significant digits turn 1234567.9 into "1.23457e+06" on display, but the stored value
    // keeps 1234567.9.
    QTest::newRow("float 1234567.9 keeps the digits six would drop")
        << int(Float) << recordOf<float>(Float, {1234567.9f}) << double(1234567.9f) << "1.23457e+06"
        << QVariant(1234567.9);
    QTest::newRow("Int64 -2^40") << int(Int64) << recordOf<qint64>(Int64, {-(qint64(1) << 40)})
                                 << -std::ldexp(1.0, 40) << "-1099511627776"
                                 << QVariant(-std::ldexp(1.0, 40));
    QTest::newRow("UInt64 2^63") << int(UInt64) << recordOf<quint64>(UInt64, {quint64(1) << 63})
                                 << twoTo63 << "9223372036854775808" << QVariant(twoTo63);
    QTest::newRow("Int64 1269585 every digit") << int(Int64) << recordOf<qint64>(Int64, {1269585})
                                               << 1269585.0 << "1269585" << QVariant(1269585.0);
    // The number rounds up to 2^63 because a double cannot hold 9223372036854775807, yet the text
    // still shows every digit.
    QTest::newRow("Int64 max, more digits than a double holds")
        << int(Int64) << recordOf<qint64>(Int64, {std::numeric_limits<qint64>::max()}) << twoTo63
        << "9223372036854775807" << QVariant(twoTo63);
    QTest::newRow("UInt64 max") << int(UInt64)
                                << recordOf<quint64>(UInt64, {std::numeric_limits<quint64>::max()})
                                << std::ldexp(1.0, 64) << "18446744073709551615"
                                << QVariant(std::ldexp(1.0, 64));
    QTest::newRow("double") << int(Double) << recordOf<double>(Double, {0.1234567891})
                            << 0.1234567891 << "0.123457" << QVariant(0.1234567891);
    QTest::newRow("only element 0")
        << int(Int16) << recordOf<short>(Int16, {4, 9}) << 4.0 << "4" << QVariant(4.0);
    // For a string record the number is 0, the text is element 0, and the stored value stays a
    // QString instead of a double.
    QTest::newRow("string text") << int(string) << recordOf<QString>(string, {"run", "x"}) << 0.0
                                 << "run" << QVariant(QString("run"));
    // The record holds QList<int> while its type code says Int16. The list is not read as the
    // type's element type, so everything falls back to 0.
    QTest::newRow("wrong list type gives 0")
        << int(Int16) << recordOf<int>(Int16, {5}) << 0.0 << "0" << QVariant(0.0);
    QTest::newRow("empty list gives 0")
        << int(Double) << recordOf<double>(Double, {}) << 0.0 << "0" << QVariant(0.0);
    QTest::newRow("null type gives 0")
        << int(null) << recordOf<int>(null, {5}) << 0.0 << "0" << QVariant(0.0);
}

void tst_MonitorLogic::conversion()
{
    QFETCH(int, type);
    QFETCH(CLabelVariable, record);
    QFETCH(double, number);
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    const LabelValue v = LabelValue::convert(type, record);
    QCOMPARE(v.number, number);
    QCOMPARE(LabelValue::toDouble(type, record), number);
    QCOMPARE(v.displayText, text);
    QCOMPARE(v.storedValue, stored);
    // isString is set only for the string type code, never for a numeric one.
    QCOMPARE(v.isString, type == string);
}

// The record's own time is used when it is valid, otherwise the "now" passed in. The format is
// date, time and milliseconds padded to three digits, so 10 ms becomes ".010" and 6 ms becomes
// ".006".
void tst_MonitorLogic::sampleTimeOwnOrNow()
{
    const QDateTime own(QDate(2024, 3, 5), QTime(7, 8, 9, 10));
    const QDateTime now(QDate(2025, 1, 2), QTime(3, 4, 5, 6));
    QCOMPARE(MonitorLogic::sampleTimeText(own, now), QStringLiteral("2024-03-05 07:08:09.010"));
    QCOMPARE(MonitorLogic::sampleTimeText(QDateTime(), now),
             QStringLiteral("2025-01-02 03:04:05.006"));
}

// The tick's first good record fixes the time of the whole tick; one without a time gives the
// tick's start, never an empty text.
void tst_MonitorLogic::tickStampTakenOnce()
{
    const QDateTime tickStart(QDate(2024, 3, 5), QTime(7, 8, 9, 0));
    const QDateTime first = tickStart.addMSecs(120);
    const QDateTime later = tickStart.addMSecs(1300);

    // The first call with a valid time fixes the stamp at 07:08:09.120. The later call with 1300
    // ms, and the call with an invalid time, still return that first stamp.
    TickStamp stamp(tickStart);
    QCOMPARE(stamp.text(first), QStringLiteral("2024-03-05 07:08:09.120"));
    QCOMPARE(stamp.text(later), QStringLiteral("2024-03-05 07:08:09.120"));
    QCOMPARE(stamp.text(QDateTime()), QStringLiteral("2024-03-05 07:08:09.120"));

    // Here the first call has no valid time, so the tick's start (.000) is fixed. A valid time
    // given afterwards no longer changes it.
    TickStamp withoutTime(tickStart);
    QCOMPARE(withoutTime.text(QDateTime()), QStringLiteral("2024-03-05 07:08:09.000"));
    QCOMPARE(withoutTime.text(later), QStringLiteral("2024-03-05 07:08:09.000"));
}

void tst_MonitorLogic::historyBatchInOrder()
{
    // The database lives in a temporary directory, which is removed with its contents when this
    // object goes out of scope.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("HistoryData.db"));
    SQLiteHandler db;
    // The queries below on the data table rely on openDatabase leaving that table ready in a new
    // file.
    QVERIFY(db.openDatabase(file));
    HistoryBatch batch;
    // Flushing an empty batch writes nothing and still reports success.
    QVERIFY(batch.flush(db)); // nothing to write
    batch.add(MonitorLogic::historySample(3, "LW2", "2024-01-01 00:00:00.000", 1234567.0));
    batch.add(MonitorLogic::historySample(3, "LW1", "2024-01-01 00:00:00.001", 0.5));
    batch.add(MonitorLogic::historySample(3, "SD1", "2024-01-01 00:00:00.002", QString("run")));
    QVERIFY(batch.flush(db));
    QCOMPARE(batch.size(), 0);
    // Rows come back in id order, which equals the order of add(), whatever the label or value
    // type. One batch may mix numbers and text.
    QCOMPARE(
        sqlRows(file, "SELECT projectid, label, value, datetime FROM data ORDER BY id"),
        (QStringList{"3|LW2|1234567|2024-01-01 00:00:00.000", "3|LW1|0.5|2024-01-01 00:00:00.001",
                     "3|SD1|run|2024-01-01 00:00:00.002"}));
    // The transaction is closed: the next batch writes as well.
    batch.add(MonitorLogic::historySample(3, "LW1", "2024-01-01 00:00:01.000", 2.0));
    // A second flush on the same batch object succeeds, so the batch does not depend on the
    // earlier transaction.
    QVERIFY(batch.flush(db));
    QCOMPARE(sqlRows(file, "SELECT count(*) FROM data"), QStringList{"4"});
}

void tst_MonitorLogic::historyBatchFailureKeepsEarlierRowsAndRecovers()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("HistoryData.db"));
    SQLiteHandler db;
    QVERIFY(db.openDatabase(file));
    // The query uses the handler's own connection, so the trigger it creates applies to the
    // inserts the batch makes.
    QSqlQuery trigger(db.database());
    // The trigger fails any insert whose label is 'BAD' and carries the message "refused". That
    // lets the test make one chosen row of a batch fail.
    QVERIFY(trigger.exec("CREATE TRIGGER refuse BEFORE INSERT ON data WHEN NEW.label = 'BAD' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    HistoryBatch batch;
    batch.add(MonitorLogic::historySample(1, "A", "2024-01-01 00:00:00.000", 1.0));
    batch.add(MonitorLogic::historySample(1, "BAD", "2024-01-01 00:00:00.000", 2.0));
    batch.add(MonitorLogic::historySample(1, "C", "2024-01-01 00:00:00.000", 3.0));
    QString error;
    // The batch stops at the failing row and reports false. SQLite's message is passed back
    // through the error pointer.
    QVERIFY(!batch.flush(db, &error));
    QVERIFY2(error.contains("refused"), qPrintable(error));
    // The batch is emptied even though the flush failed, so the rows not written are dropped and
    // not retried.
    QCOMPARE(batch.size(), 0);
    // "A", inserted before the failure, stays in the file, while "C", queued after "BAD", is never
    // written.
    QCOMPARE(sqlRows(file, "SELECT label FROM data ORDER BY id"), QStringList{"A"});
    // A later batch goes in normally, so a failed flush does not leave the connection unusable.
    batch.add(MonitorLogic::historySample(1, "D", "2024-01-01 00:00:01.000", 4.0));
    QVERIFY(batch.flush(db));
    QCOMPARE(sqlRows(file, "SELECT label FROM data ORDER BY id"), (QStringList{"A", "D"}));
}

void tst_MonitorLogic::historyBatchOnAFullFileNamesTheInsertError()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("HistoryData.db"));
    SQLiteHandler db;
    QVERIFY(db.openDatabase(file));
    // The file may not grow: SQLite fails the insert as on a full disk, and ends the transaction.
    QSqlQuery query(db.database());
    // Reads the file's current page count to use as its size limit.
    QVERIFY(query.exec("PRAGMA page_count") && query.next());
    // Setting the maximum page count to the current count means any insert that needs a new page
    // fails.
    QVERIFY(query.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(query.value(0).toInt())));
    HistoryBatch batch;
    // 5000 rows are more than the file's current pages can hold, so the inserts must run into the
    // limit.
    for (int n = 0; n < 5000; ++n)
        batch.add(MonitorLogic::historySample(1, "LW1", "2024-01-01 00:00:00.000", double(n)));
    QString error;
    QVERIFY(!batch.flush(db, &error));
    // The error must name the insert's failure, not a later failure of the commit, so the cause
    // reported is the one that occurred.
    QVERIFY2(error.contains("database or disk is full") && !error.contains("cannot commit"),
             qPrintable(error));
    // None of the 5000 rows remain. This differs from the trigger case, where rows before the
    // failing one were kept.
    QCOMPARE(sqlRows(file, "SELECT count(*) FROM data"), QStringList{"0"});
    // With room again the next batch goes in.
    QVERIFY(query.exec("PRAGMA max_page_count = 1073741823"));
    // After the limit is raised, the same batch object accepts and writes a new row.
    batch.add(MonitorLogic::historySample(1, "LW1", "2024-01-01 00:00:01.000", 1.0));
    QVERIFY(batch.flush(db));
    QCOMPARE(sqlRows(file, "SELECT count(*) FROM data"), QStringList{"1"});
}

void tst_MonitorLogic::failureRunReportedOnce()
{
    // Told once when a run of failures starts, once when it ends; a reset ends one silently.
    FailureRun run;
    // Collects each result of noteFailure and noteSuccess; reset adds no entry.
    QList<bool> told;
    const QDateTime start(QDate(2024, 5, 6), QTime(7, 8, 9));
    // The steps are read as f for failure, s for success and r for reset. Tracing "fffsfssfrs": f
    // opens a run (true), f and f stay silent, s ends it (true), f opens (true), s ends (true), s
    // alone is silent (false), f opens (true), r ends it silently, and the last s finds no run
    // (false).
    for (char step : QByteArray("fffsfssfrs")) {
        if (step == 'f')
            told << run.noteFailure(start.addSecs(told.size()));
        else if (step == 's')
            told << run.noteSuccess();
        else
            run.reset();
    }
    QCOMPARE(told, (QList<bool>{true, false, false, true, true, true, false, true, false}));
    QVERIFY(!run.failing());
    // The last run opened when seven results had been recorded, so since() is start + 7 s. The
    // reset ended that run but leaves the time readable.
    QCOMPARE(run.since(), start.addSecs(7)); // the start of the last run
}

void tst_MonitorLogic::rowIndexByAddressAndType()
{
    // The index maps an (address, type) pair to the rows added under it, in the order they were
    // added.
    LabelRowIndex index;
    index.add(0, "LW1", Int16);
    index.add(1, "LW1", Int32);
    index.add(2, "LW1", Int16);
    index.add(3, "LW2", Int16);
    // Rows 0 and 2 share address and type. Row 1 has the same address but another type and so is
    // kept apart.
    QCOMPARE(index.rowsOf({"LW1", Int16}), (QList<int>{0, 2}));
    QCOMPARE(index.rowsOf({"LW1", Int32}), QList<int>{1});
    QCOMPARE(index.rowsOf({"LW3", Int16}), QList<int>());
    // Lookup is case-sensitive: "lw1" finds nothing. An unknown key gives an empty list rather
    // than failing.
    QCOMPARE(index.rowsOf({"lw1", Int16}), QList<int>());
}

// parse trims blanks, rejects non-numbers, NaN and infinities, then checks the range after
// truncating toward zero. The accepted value itself is left untruncated. So "-32768.9" passes for
// Int16 because it truncates to -32768, while "-32769" does not. The error is checked only for a
// fragment of its text.
void tst_MonitorLogic::writeParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("error");
    const QString notNumber = zh("不是有效的数值：");
    const QString range = zh("超出");
    QTest::newRow("letters") << "abc" << int(Int16) << false << 0.0 << notNumber;
    QTest::newRow("empty") << "" << int(Double) << false << 0.0 << notNumber;
    QTest::newRow("nan") << "nan" << int(Double) << false << 0.0 << notNumber;
    QTest::newRow("inf") << "inf" << int(Float) << false << 0.0 << notNumber;
    QTest::newRow("-inf") << "-inf" << int(Int32) << false << 0.0 << notNumber;
    QTest::newRow("fraction to Int16") << "3.9" << int(Int16) << true << 3.9 << "";
    QTest::newRow("blanks around") << " 12 " << int(Int16) << true << 12.0 << "";
    QTest::newRow("Int16 max") << "32767" << int(Int16) << true << 32767.0 << "";
    QTest::newRow("Int16 over") << "32768" << int(Int16) << false << 0.0 << range;
    // int16_BA takes Int16's range; byte order does not change the bounds.
    QTest::newRow("Int16 min, fraction truncated")
        << "-32768.9" << int(int16_BA) << true << -32768.9 << "";
    QTest::newRow("Int16 under") << "-32769" << int(Int16) << false << 0.0 << range;
    QTest::newRow("UInt16 negative") << "-1" << int(UInt16) << false << 0.0 << range;
    // -0.5 truncates to 0, which UInt8 holds, so it is accepted even though it is negative. Yet
    // "-1" for UInt16 is refused.
    QTest::newRow("UInt8 -0.5 truncates to 0") << "-0.5" << int(UInt8) << true << -0.5 << "";
    QTest::newRow("UInt8 over") << "256" << int(UInt8) << false << 0.0 << range;
    QTest::newRow("Int8 under") << "-129" << int(Int8) << false << 0.0 << range;
    QTest::newRow("UInt32 max") << "4294967295" << int(uint32_DCBA) << true << 4294967295.0 << "";
    // The double of this text equals 2^63, the same double Int64 max rounds to. The refusal
    // therefore has to come from the digits rather than from the double.
    QTest::newRow("Int64 2^63 over")
        << "9223372036854775808" << int(Int64) << false << 0.0 << range;
    QTest::newRow("Int64 -2^63") << "-9223372036854775808" << int(Int64) << true
                                 << -9223372036854775808.0 << "";
    QTest::newRow("UInt64 2^64 over")
        << "18446744073709551616" << int(UInt64) << false << 0.0 << range;
    // Float's bounds come from the float type: 1e39 lies above the largest float and is refused.
    QTest::newRow("float over") << "1e39" << int(Float) << false << 0.0 << range;
    QTest::newRow("float in range") << "-3.4e38" << int(float_ABCD) << true << -3.4e38 << "";
    QTest::newRow("double large") << "1e300" << int(Double) << true << 1e300 << "";
    // Bool accepts any number. Its truth value is decided only when the record is built.
    QTest::newRow("bool any number") << "0.5" << int(Bool) << true << 0.5 << "";
    // The minus sign U+2212 is a minus sign for every type; other look-alikes are no number.
    QTest::newRow("double minus sign") << zh("−2.5") << int(Double) << true << -2.5 << "";
    QTest::newRow("float minus sign in the exponent")
        << zh("1e−3") << int(Float) << true << 1e-3 << "";
    QTest::newRow("Int16 minus sign") << zh("−5") << int(Int16) << true << -5.0 << "";
    QTest::newRow("UInt8 minus sign") << zh("−1") << int(UInt8) << false << 0.0 << range;
    // U+FF0D, the full-width minus, is not taken as a sign for integer or float types.
    QTest::newRow("Int16 full-width minus") << zh("－1") << int(Int16) << false << 0.0 << notNumber;
    QTest::newRow("float full-width minus") << zh("－1") << int(Float) << false << 0.0 << notNumber;
    QTest::newRow("Int64 sign apart") << zh("− 1") << int(Int64) << false << 0.0 << notNumber;
    // Group separators, a hexadecimal prefix and trailing letters all make the text a non-number,
    // not a value partly read.
    QTest::newRow("Int64 group separator") << "1,000" << int(Int64) << false << 0.0 << notNumber;
    QTest::newRow("UInt32 hexadecimal") << "0x10" << int(UInt32) << false << 0.0 << notNumber;
    QTest::newRow("Int64 letters") << "12abc" << int(Int64) << false << 0.0 << notNumber;
    // Text beyond any double is reported as out of range for Int64, not as a non-number.
    QTest::newRow("Int64 beyond any double") << "1e400" << int(Int64) << false << 0.0 << range;
    QTest::newRow("Int32 point only") << "." << int(Int32) << false << 0.0 << notNumber;
    // The shortest text of the largest float lies above it, and rounds to it.
    QTest::newRow("float largest float's text")
        << "3.4028235e+38" << int(Float) << true << 3.4028235e38 << "";
    // This text rounds past the largest float to negative infinity, so it is refused as out of
    // range.
    QTest::newRow("float rounds to infinity")
        << "-3.4028236e+38" << int(float_DCBA) << false << 0.0 << range;
}

void tst_MonitorLogic::writeParsing()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(bool, ok);
    QFETCH(double, value);
    QFETCH(QString, error);
    const WriteValue::Parsed p = WriteValue::parse(text, type);
    QCOMPARE(p.ok, ok);
    if (ok) {
        QCOMPARE(p.value, value);
        QVERIFY(p.errorText.isEmpty());
        // check agrees with parse: any value parse accepts must also pass the range check on its
        // own.
        QVERIFY(WriteValue::check(type, value).isEmpty());
    } else {
        // Only a fragment of the error is matched. Failing rows may add the typed text or the
        // type's bounds around it.
        QVERIFY2(p.errorText.contains(error), qPrintable(p.errorText));
    }
}

// record builds a one-element list of the type's C++ element type. Integer types truncate toward
// zero (3.9 becomes 3, -3.9 becomes -3), bool is true for any non-zero value, float narrows the
// double, and double passes through unchanged.
void tst_MonitorLogic::writeRecord_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<QVariant>("elements");
    QTest::newRow("Int16 3.9 sends 3") << int(Int16) << 3.9 << QVariant::fromValue(QList<short>{3});
    QTest::newRow("Int16 -3.9 sends -3")
        << int(Int16) << -3.9 << QVariant::fromValue(QList<short>{-3});
    QTest::newRow("bool 0.5 sends true")
        << int(Bool) << 0.5 << QVariant::fromValue(QList<bool>{true});
    QTest::newRow("bool 0 sends false")
        << int(Bool) << 0.0 << QVariant::fromValue(QList<bool>{false});
    QTest::newRow("uint32_CDAB as UInt32")
        << int(uint32_CDAB) << 4000000000.0 << QVariant::fromValue(QList<unsigned>{4000000000u});
    QTest::newRow("float narrowed") << int(Float) << 0.1 << QVariant::fromValue(QList<float>{0.1f});
    QTest::newRow("double unchanged")
        << int(double_HGFEDCBA) << 0.1 << QVariant::fromValue(QList<double>{0.1});
    // 1e19 lies above Int64's range but within UInt64's, and converts exactly to the 20-digit
    // element.
    QTest::newRow("UInt64 large") << int(UInt64) << 1e19
                                  << QVariant::fromValue(QList<quint64>{10000000000000000000ull});
}

void tst_MonitorLogic::writeRecord()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(QVariant, elements);
    const CLabelVariable r = WriteValue::record(type, value);
    // The list type the driver expects; QVariant compares such lists by address, so the one
    // element is compared as a number.
    QCOMPARE(r.value.userType(), elements.userType());
    CLabelVariable expected;
    expected.value = elements;
    QCOMPARE(LabelValue::toDouble(type, r), LabelValue::toDouble(type, expected));
    QCOMPARE(r.count, 1);
    QCOMPARE(r.type, type);
    // A freshly built record starts in the NotDone status, not as a good read.
    QCOMPARE(r.status, int(LabelStatus::NotDone));
    // Every numeric type in these rows is writable, while string and null never are.
    QVERIFY(WriteValue::isWritableType(type));
    QVERIFY(!WriteValue::isWritableType(string));
    QVERIFY(!WriteValue::isWritableType(null));
}

// Integer texts are read digit by digit instead of through a double. So "9007199254740993" (2^53 +
// 1) keeps its odd last digit, which a double would round to ...992. Accepted rows list the exact
// element sent; refused rows list the full message naming the typed text verbatim and the type's
// name and bounds.
void tst_MonitorLogic::exactIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("written"); // every digit of the element sent; empty: refused
    QTest::addColumn<QString>("refusal");
    const char *int64 = "Int64 的范围（-9223372036854775808 至 9223372036854775807）";
    const char *uint64 = "UInt64 的范围（0 至 18446744073709551615）";
    const struct
    {
        const char *tag;
        const char *text;
        int type;
        const char *written;
        // The last two fields default to null, so accepted rows list only four fields and produce
        // an empty refusal.
        const char *refused = nullptr; // the typed number the refusal names
        const char *bounds = nullptr;
    } rows[] = {
        {"Int64 2^53 + 1", "9007199254740993", Int64, "9007199254740993"},
        {"Int64 eighteen digits", "123456789012345678", Int64, "123456789012345678"},
        {"Int64 largest", "9223372036854775807", Int64, "9223372036854775807"},
        {"Int64 smallest", "-9223372036854775808", Int64, "-9223372036854775808"},
        {"Int64 2^63", "9223372036854775808", Int64, "", "9223372036854775808", int64},
        // Its double is -2^63, which the type holds: only the digits tell it is outside.
        {"Int64 below the smallest", "-9223372036854775809", Int64, "", "-9223372036854775809",
         int64},
        {"Int64 fraction truncated, byte order", " -123456789012345678.9 ", int64_HGFEDCBA,
         "-123456789012345678"},
        {"Int64 exponent", "1.5e18", Int64, "1500000000000000000"},
        {"UInt64 twenty digits", "18000000000000000001", UInt64, "18000000000000000001"},
        {"UInt64 largest, leading zeros", "+00018446744073709551615", UInt64,
         "18446744073709551615"},
        {"UInt64 2^64", "18446744073709551616", UInt64, "", "18446744073709551616", uint64},
        {"UInt64 far out", "1e30", UInt64, "", "1e30", uint64},
        {"UInt64 -0.5 truncates to 0", "-0.5", UInt64, "0"},
        {"UInt64 negative", "-1", uint64_BADCFEHG, "", "-1",
         "uint64_BADCFEHG 的范围（0 至 18446744073709551615）"},
        {"Int32 exponent below one", "125e-2", Int32, "1"},
        {"Int8 smallest", "-128", Int8, "-128"},
        {"Int8 over", "128", Int8, "", "128", "Int8 的范围（-128 至 127）"},
        {"UInt32 2^32", "4294967296", UInt32, "", "4294967296", "UInt32 的范围（0 至 4294967295）"},
        // U+2212, as a copy from a document gives it: read as the digits, never as a double.
        {"Int64 minus sign 2^53 + 1", "−9007199254740993", Int64, "-9007199254740993"},
        {"Int64 minus sign eighteen digits", " −123456789012345678 ", Int64, "-123456789012345678"},
        {"Int64 minus sign smallest", "−9223372036854775808", int64_BADCFEHG,
         "-9223372036854775808"},
        {"Int64 minus sign below the smallest", "−9223372036854775809", Int64, "",
         "−9223372036854775809", int64},
        {"Int32 minus sign in the exponent", "125e−2", Int32, "1"},
        {"UInt64 minus sign -0.5 truncates to 0", "−0.5", UInt64, "0"},
        {"UInt16 minus sign negative", "−1", UInt16, "", "−1", "UInt16 的范围（0 至 65535）"},
    };
    for (const auto &r : rows) {
        // The refusal is built only for refused rows. It repeats the typed text as given,
        // including a U+2212 sign, and names the type as written, such as uint64_BADCFEHG.
        const QString refusal
            = r.refused ? zh("数值 %1 超出 %2").arg(r.refused, zh(r.bounds)) : QString();
        QTest::newRow(r.tag) << zh(r.text) << r.type << r.written << refusal;
    }
}

void tst_MonitorLogic::exactIntegers()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(QString, written);
    QFETCH(QString, refusal);
    const WriteValue::Parsed p = WriteValue::parse(text, type);
    // An exact match: refused rows must give the whole message, and accepted rows must give none
    // at all.
    QCOMPARE(p.errorText, refusal);
    QCOMPARE(p.ok, refusal.isEmpty());
    if (!p.ok)
        return;
    QCOMPARE(p.value, text.toDouble());
    QCOMPARE(WriteValue::exactText(type, p.exact), written);
    // The record carries the element itself, read back as the table shows it.
    CLabelVariable sent = WriteValue::exactRecord(type, p.exact);
    QCOMPARE(sent.count, 1);
    // Marks the record as a good read, as recordOf does for records from a tick, before reading it
    // back like the table does.
    sent.status = 0;
    const LabelValue shown = LabelValue::convert(type, sent);
    // Reading the sent record back shows the same digits that were written, so the table displays
    // every digit of a 64-bit value.
    QCOMPARE(shown.displayText, written);
    QCOMPARE(WriteValue::exactText(type, shown.exact), written);
    // Held so, it stands for the double the menu hands on: the dialog starts from every digit.
    QVERIFY(WriteValue::standsFor(shown.exact, shown.number));
    QVERIFY(!WriteValue::standsFor(shown.exact, shown.number + 1e6));
    QVERIFY(!WriteValue::standsFor(QVariant(), shown.number));
}

// The first argument, the program's own name, is skipped. The second is resolved against the given
// start directory and cleaned of "..", and any later arguments are ignored. With no second
// argument the path is empty.
void tst_MonitorLogic::projectFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::newRow("none") << QStringList{"Morvelin"} << "";
    QTest::newRow("relative") << QStringList{"Morvelin", "demo/a.dpro"} << "/start/demo/a.dpro";
    // "/p/../q/b.dpro" is already absolute, so the start directory is not used and cleaning gives
    // "/q/b.dpro".
    QTest::newRow("absolute") << QStringList{"Morvelin", "/p/../q/b.dpro", "more"} << "/q/b.dpro";
}

void tst_MonitorLogic::projectFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QCOMPARE(projectPathFromArguments(arguments, "/start"), path);
}

// editText shows integer types with every digit. Float types get the float's shortest text, so
// 1.1f shows as "1.1" and not its widened digits. Doubles get the shortest text that reads back
// the same double, so a third needs sixteen digits.
void tst_MonitorLogic::editText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("short stays short") << int(Int16) << -5.0 << "-5";
    QTest::newRow("Int32 beyond six digits") << int(Int32) << 1234567.0 << "1234567";
    QTest::newRow("UInt64 2^63") << int(UInt64) << 9223372036854775808.0 << "9223372036854775808";
    QTest::newRow("float as float") << int(float_CDAB) << double(1.1f) << "1.1";
    QTest::newRow("double 0.1") << int(Double) << 0.1 << "0.1";
    QTest::newRow("double a third") << int(Double) << 1.0 / 3.0 << "0.3333333333333333";
}

void tst_MonitorLogic::editText()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(WriteValue::editText(type, value), text);
    // Confirming the text unchanged writes what was read.
    const WriteValue::Parsed parsed = WriteValue::parse(text, type);
    QVERIFY(parsed.ok);
    QCOMPARE(LabelValue::toDouble(type, WriteValue::record(type, parsed.value)),
             LabelValue::toDouble(type, WriteValue::record(type, value)));
}
// Each row holds a value at an edge of its type: extremes, denormals, values a double cannot hold
// exactly, and byte-order variants. The test requires each one to survive display, prefill, parse
// and record unchanged.
void tst_MonitorLogic::prefillWritesBackWhatIsHeld_data()
{
    QTest::addColumn<CLabelVariable>("held"); // the record a tick read
    using F = std::numeric_limits<float>;
    using D = std::numeric_limits<double>;
    using I = std::numeric_limits<qint64>;
    const struct
    {
        const char *tag;
        // A whole record held as a tick would deliver it, built by recordOf with status 0.
        CLabelVariable held;
    } rows[] = {
        {"float largest", recordOf(Float, QList<float>{F::max()})},
        {"float most negative", recordOf(float_CDAB, QList<float>{-F::max()})},
        {"float smallest normal", recordOf(Float, QList<float>{F::min()})},
        {"float smallest denormal", recordOf(Float, QList<float>{F::denorm_min()})},
        {"float largest denormal", recordOf(Float, QList<float>{F::min() - F::denorm_min()})},
        {"float negative denormal", recordOf(float_DCBA, QList<float>{-F::denorm_min()})},
        {"float 0.1", recordOf(Float, QList<float>{0.1f})},
        {"double largest", recordOf(Double, QList<double>{D::max()})},
        {"double most negative", recordOf(double_GHEFCDAB, QList<double>{-D::max()})},
        {"double smallest normal", recordOf(Double, QList<double>{D::min()})},
        {"double smallest denormal", recordOf(Double, QList<double>{D::denorm_min()})},
        {"double a third", recordOf(Double, QList<double>{1.0 / 3.0})},
        {"Int64 largest", recordOf(Int64, QList<qint64>{I::max()})},
        {"Int64 smallest", recordOf(Int64, QList<qint64>{I::min()})},
        {"Int64 2^53 + 1 byte order", recordOf(int64_HGFEDCBA, QList<qint64>{9007199254740993})},
        {"UInt64 largest", recordOf(UInt64, QList<quint64>{std::numeric_limits<quint64>::max()})},
        {"UInt64 2^63 + 1", recordOf(uint64_GHEFCDAB, QList<quint64>{9223372036854775809ull})},
        {"UInt64 zero", recordOf(UInt64, QList<quint64>{0})},
        {"Int32 smallest", recordOf(Int32, QList<int>{std::numeric_limits<int>::min()})},
        {"UInt32 largest", recordOf(UInt32, QList<unsigned>{std::numeric_limits<unsigned>::max()})},
        {"Int8 smallest", recordOf(Int8, QList<char>{char(-128)})},
        {"bool true", recordOf(Bool, QList<bool>{true})},
    };
    for (const auto &r : rows)
        QTest::newRow(r.tag) << r.held;
}

void tst_MonitorLogic::prefillWritesBackWhatIsHeld()
{
    QFETCH(CLabelVariable, held);
    // The type code comes from the record itself, so each row carries only the record.
    const int type = held.type;
    // As the table keeps it and the menu hands it to the dialog.
    const LabelValue shown = LabelValue::convert(type, held);
    // The dialog's text is built from the exact value convert kept, with that value's double
    // passed beside it, as the menu hands both on.
    const QString text = WriteValue::prefillText(type, shown.exact.toDouble(), shown.exact);
    // Confirmed unchanged: taken, and the record sent holds the element read, bit for bit.
    const WriteValue::Parsed parsed = WriteValue::parse(text, type);
    QVERIFY2(parsed.ok, qPrintable(text + QLatin1Char(' ') + parsed.errorText));
    CLabelVariable sent = WriteValue::exactRecord(type, parsed.exact);
    // The sent list must be of the same element type as the one read.
    QCOMPARE(sent.value.userType(), held.value.userType());
    // withElementType calls the lambda with a value of the C++ element type for this type code, so
    // T names the element type.
    withElementType(type, [&](auto tag) {
        using T = decltype(tag);
        // value(0) gives a default-constructed element if a list is empty, so a missing element
        // shows up as a mismatch and not a crash.
        const T want = held.value.value<QList<T>>().value(0);
        const T got = sent.value.value<QList<T>>().value(0);
        // The elements are compared byte for byte. For floats, == would treat -0.0 and 0.0 as
        // equal, which would hide bit differences.
        QVERIFY2(std::memcmp(&want, &got, sizeof(T)) == 0, qPrintable(text));
    });
}

// Runs every private slot under a QCoreApplication, with no GUI. The moc include is required
// because the Q_OBJECT test class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_MonitorLogic)
#include "tst_monitorlogic.moc"
