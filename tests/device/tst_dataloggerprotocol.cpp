// The data-logger's frames and reply judges, the records of a read-off as history rows, and the
// memory-image download against an in-process device: frames, counter, progress and failures.
// Runs under two time zones (ctest sets TZ); the stored times must not depend on it.
#include "dataloggerprotocol.h"
#include "fwpacket.h"
#include "loggerimagedownload.h"
#include "recordreadoff.h"
#include "sqlitehandler.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Registered so that these types can be columns of the data tables below: QTest::addColumn and
// QFETCH need a type that Qt's meta-type system knows.
Q_DECLARE_METATYPE(DataLoggerProtocol::RecordsReply)
Q_DECLARE_METATYPE(LoggerImageDownload::Outcome)
Q_DECLARE_METATYPE(RecordReadOff::Outcome)

// Frame number (from 1) -> the reply the device gives instead; empty for silence.
using FrameReplies = QMap<int, QByteArray>;

using namespace DataLoggerProtocol;

namespace {

// Bytes from hex text, so that expected frames read as the device's bytes; for example "0701"
// gives 0x07 0x01.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Appends v least significant byte first: 0x01020304 becomes 04 03 02 01, the order the records
// reply uses for its index and seconds fields.
void appendLe32(QByteArray *b, quint32 v)
{
    for (int shift = 0; shift < 32; shift += 8)
        b->append(char((v >> shift) & 0xFF));
}

// A records reply as the device sends it: 23 + 4k bytes, CRC over bytes 7 .. n - 5. freeBytes
// fills, in order, the bytes no one examines: byte 2, bytes 7-8, byte 18 and the last two.
QByteArray recordsReply(quint32 next, qint32 seconds, int ms, int area, int address,
                        const QList<quint32> &values,
                        const QByteArray &freeBytes = QByteArray::fromHex("000000000d0a"))
{
    // Bytes 0-1 are 07 01 and byte 2 is the first free byte. Then come the next index at 3-6, two
    // free bytes at 7-8, seconds at 9-12, ms at 13-14, area at 15, address at 16, the value count
    // at 17 and a free byte at 18, with each value taking four bytes from 19 on.
    QByteArray r = hex("0701") + freeBytes.at(0);
    appendLe32(&r, next);
    r.append(freeBytes.mid(1, 2));
    appendLe32(&r, quint32(seconds));
    r.append(char(ms & 0xFF));
    r.append(char(ms >> 8));
    r.append(char(area));
    r.append(char(address));
    r.append(char(values.size()));
    r.append(freeBytes.at(3));
    for (quint32 v : values)
        appendLe32(&r, v);
    // The CRC runs from byte 7 to the last value byte, so free bytes 7-8 and 18 fall under it. It
    // is stored low byte first; with two values it sits at bytes 27-28 of 31.
    const quint16 crc = calcCrc16(r.mid(7));
    r.append(char(crc & 0xFF));
    r.append(char(crc >> 8));
    // The last two free bytes come after the CRC and outside it: 19 + 4k + 2 + 2 gives the total
    // of 23 + 4k.
    return r + freeBytes.mid(4, 2);
}

// A data-logger in the test's own process: it answers every download frame like a good device
// unless a rule for the frame's number (counted from 1) says otherwise.
struct FakeLogger
{
    // Every frame received, in order. Its size after appending is the frame's number, so rules
    // keyed from 1 match the N-th exchange.
    QList<QByteArray> frames;
    // Area number -> the bytes that 0x02 frames wrote to it, grown whenever a write reaches past
    // its end.
    QMap<int, QByteArray> memory;
    // Frame number -> the reply to give instead ("" for silence).
    QMap<int, QByteArray> replies;
    // The byte put at offset 4 of every 0x01 read reply. A rule that gives 01 00 00 00 05 there
    // instead makes the download fail with code 5.
    int status = 4;

    // Returns -1 for silence, and otherwise returns 0 with *reply set. The frame is recorded
    // before any rule is looked up, so a silent frame still counts toward the frame numbers.
    int exchange(const QByteArray &frame, QByteArray *reply)
    {
        frames << frame;
        const int n = frames.size();
        if (replies.contains(n)) {
            if (replies.value(n).isEmpty())
                return -1;
            *reply = replies.value(n);
            return 0;
        }
        // Decodes the frame the way LoggerImageDownload builds it: byte 4 is the area plus one,
        // and offset and length are three bytes each, in the order high, low, middle. For example,
        // 01 58 15 gives 0x011558 = 71000.
        const auto at = [&frame](int i) { return quint8(frame.at(i)); };
        const int area = at(4) - 1;
        const int offset = at(5) << 16 | at(6) | at(7) << 8;
        const int length = at(8) << 16 | at(9) | at(10) << 8;
        switch (at(0)) {
        case 0x02: {
            // A write stores the bytes from 11 on at the offset. It answers 02, the frame's
            // counter byte echoed and six zeros, which are the 8 bytes replyBytes expects for a
            // write.
            QByteArray &m = memory[area];
            if (m.size() < offset + length)
                m.resize(offset + length);
            m.replace(offset, length, frame.mid(11));
            *reply = hex("02") + frame.mid(1, 1) + hex("000000000000");
            return 0;
        }
        // A read answers 01 00 00 00, then the status byte and length - 1 zeros: 4 + length bytes
        // in all, for example 24 for a 20-byte read.
        case 0x01:
            *reply = hex("01000000") + char(status) + QByteArray(length - 1, '\0');
            return 0;
        // Any other frame, including the 0x06 commands, gets a 4-byte reply when its byte 2 is
        // 0xFF and an 8-byte reply otherwise.
        default:
            *reply = at(2) == 0xFF ? hex("0601ff00") : hex("0601040000000000");
            return 0;
        }
    }
};

// A valid image: area 26 carries the first closing command (code at 56, parameters 57-64).
QByteArray testImage()
{
    // i * 31 alone would repeat every 256 bytes; adding i / 251 shifts each later run, so a block
    // written at the wrong offset is unlikely to compare equal.
    QByteArray image;
    for (int i = 0; i < LoggerImageDownload::imageBytes; ++i)
        image.append(char((i * 31 + i / 251) & 0xFF));
    // The areas lie end to end in table order, so an area starts at the sum of the sizes before
    // it.
    int offset = 0;
    for (const auto &a : LoggerImageDownload::areas()) {
        if (a.number == LoggerImageDownload::closingArea) {
            // Code 0x04 and the eight parameter bytes 11 .. 88 are what fullDownload expects the
            // last two command frames to carry.
            image[offset + 56] = char(0x04);
            image.replace(offset + 57, 8, hex("1122334455667788"));
        }
        offset += a.size;
    }
    return image;
}

// Writes bytes to name in dir and returns the file's full path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

} // namespace

class TestDataLoggerProtocol : public QObject
{
    Q_OBJECT

private slots:
    void clockFrame_data();
    void clockFrame();
    void otherFrames();
    void clearFlashText_data();
    void clearFlashText();
    void setClockText_data();
    void setClockText();
    void setClockUnansweredText_data();
    void setClockUnansweredText();
    void judgeRecords_data();
    void judgeRecords();
    void replyLength();
    void batchRows();
    void readOffStopsAtRefusedBatch();
    void readOffJudgesWhatCame_data();
    void readOffJudgesWhatCame();
    void readOffWaitsForHeldFile_data();
    void readOffWaitsForHeldFile();
    void readOffEndText_data();
    void readOffEndText();
    void areaNames_data();
    void areaNames();
    void downloadFrames();
    void areaTable();
    void fullDownload();
    void counterWraps();
    void downloadFailures_data();
    void downloadFailures();

private:
    // Lives as long as the test object, so every function's files are removed once the whole run
    // ends.
    QTemporaryDir m_dir;
};

// The frame is 30 01, then the year's last two digits, month, day, hour, minute and second as one
// byte each, two zero bytes and a CRC. So 2026-03-07 14:05:09 gives 1a 03 07 0e 05 09. The second
// row takes its CRC from FwPacket::withCrc, which checks the layout at the century's last second
// without a literal CRC.
void TestDataLoggerProtocol::clockFrame_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("2026-03-07 14:05:09")
        << QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)) << hex("30011a03070e0509000077a3");
    QTest::newRow("2099-12-31 23:59:59") << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59))
                                         << FwPacket::withCrc(hex("3001630c1f173b3b0000"));
}

void TestDataLoggerProtocol::clockFrame()
{
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, frame);
    // Compared as spaced hex so that a failure prints the two frames byte by byte.
    QCOMPARE(setClockFrame(time).toHex(' '), frame.toHex(' '));
}

// Clearing flash is 07 01 02 followed by four zero bytes. Reading records is 07 01 01 followed by
// the index, least significant byte first, so 0x01020304 becomes 04 03 02 01.
void TestDataLoggerProtocol::otherFrames()
{
    QCOMPARE(clearFlashFrame(), hex("07010200000000"));
    QCOMPARE(readRecordsFrame(0), hex("07010100000000"));
    QCOMPARE(readRecordsFrame(0x01020304), hex("07010104030201"));
}

// A reply that starts 07 01, with byte 2 absent or 00, is success, and any bytes after it are
// ignored. Byte 2 is read signed, so FF shows as -1; an empty reply or 07 02 gives code 0.
void TestDataLoggerProtocol::clearFlashText_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::newRow("07 01") << hex("0701") << "清除成功";
    QTest::newRow("07 01 00 and more") << hex("07010000aa") << "清除成功";
    QTest::newRow("07 01 FF") << hex("0701ff") << "清除失败，错误码：-1";
    QTest::newRow("07 01 05") << hex("070105") << "清除失败，错误码：5";
    QTest::newRow("no reply") << QByteArray() << "清除失败，错误码：0";
    QTest::newRow("07 02 00") << hex("070200") << "清除失败，错误码：0";
}

void TestDataLoggerProtocol::clearFlashText()
{
    QFETCH(QByteArray, reply);
    QTEST(DataLoggerProtocol::clearFlashText(reply), "text");
}

// Only a 5-byte reply that starts 30 01 is judged by its byte 2, which is read signed (FB is -5).
// Four or six bytes, 30 02, or nothing at all are a response error.
void TestDataLoggerProtocol::setClockText_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::newRow("done") << hex("300100abcd") << "校对成功";
    QTest::newRow("status 5") << hex("3001050000") << "校对失败，错误码：5";
    QTest::newRow("status FB") << hex("3001fb0000") << "校对失败，错误码：-5";
    QTest::newRow("6 bytes") << hex("300100000000") << "校对失败，响应错误";
    QTest::newRow("4 bytes") << hex("30010000") << "校对失败，响应错误";
    QTest::newRow("30 02") << hex("3002000000") << "校对失败，响应错误";
    QTest::newRow("no reply") << QByteArray() << "校对失败，响应错误";
}

void TestDataLoggerProtocol::setClockText()
{
    QFETCH(QByteArray, reply);
    QTEST(DataLoggerProtocol::setClockText(reply), "text");
}

// lateMs -1 means nothing came within the 200 ms wait. 310 is an answer that came after the wait,
// and the text names both times.
void TestDataLoggerProtocol::setClockUnansweredText_data()
{
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing came") << -1 << "校对未确认：设备200毫秒内无应答，设备时间可能已更新";
    QTest::newRow("answer after the wait")
        << 310 << "校对未确认：设备应答超时（等待200毫秒，310毫秒后才应答），设备时间可能已更新";
}

void TestDataLoggerProtocol::setClockUnansweredText()
{
    QFETCH(int, lateMs);
    QTEST(DataLoggerProtocol::setClockUnansweredText(200, lateMs), "text");
}

void TestDataLoggerProtocol::judgeRecords_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<RecordsReply>("judged");
    const QByteArray two = recordsReply(9, 100, 0, 7, 3, {1, 2});
    QByteArray badCrc = two;
    // two.size() - 4 is byte 27, the CRC's low byte, which sits ahead of the two free tail bytes;
    // one flipped bit fails the check.
    badCrc[two.size() - 4] = char(badCrc.at(two.size() - 4) ^ 1);
    QByteArray overCount = two;
    // Byte 17 is the value count: setting it to 3 asks for 23 + 12 = 35 bytes while only 31 came.
    overCount[17] = 3;
    QTest::newRow("31 bytes, k = 2") << two << RecordsReply::Batch;
    QTest::newRow("23 bytes, k = 0") << recordsReply(1, 0, 0, 7, 0, {}) << RecordsReply::Batch;
    // The end mark is accepted bare or with trailing bytes. The seven-byte cut below, which also
    // starts 07 01 00, is read the same way, while cuts of 8 bytes or more fail the check.
    QTest::newRow("end mark 07 01 00 + 2") << hex("0701000000") << RecordsReply::End;
    QTest::newRow("bare 07 01") << hex("0701") << RecordsReply::End;
    QTest::newRow("no reply") << QByteArray() << RecordsReply::CheckFailed;
    QTest::newRow("wrong CRC of a whole batch") << badCrc << RecordsReply::CheckFailed;
    // Only the device's short end mark ends the records; a batch cut early is a lost batch.
    QTest::newRow("7 bytes of a batch read as the end mark") << two.left(7) << RecordsReply::End;
    for (int cut : {8, 10, 14})
        QTest::addRow("batch cut after %d bytes", cut)
            << two.left(cut) << RecordsReply::CheckFailed;
    // A batch with a wrong CRC fails the check whatever its first two bytes are. The 11-byte rows
    // below pass the check yet hold no batch, and are judged Stop whatever their start.
    QTest::newRow("wrong CRC, other start")
        << hex("0801") + badCrc.mid(2) << RecordsReply::CheckFailed;
    QTest::newRow("batch cut after 20 bytes") << two.left(20) << RecordsReply::CheckFailed;
    QTest::newRow("batch cut after 15 bytes") << two.left(15) << RecordsReply::CheckFailed;
    QTest::newRow("count names more values than sent") << overCount << RecordsReply::CheckFailed;
    QTest::newRow("checked, 11 bytes") << hex("07010000000000ffff0000") << RecordsReply::Stop;
    QTest::newRow("checked, other start") << hex("08010000000000ffff0000") << RecordsReply::Stop;
}

void TestDataLoggerProtocol::judgeRecords()
{
    QFETCH(QByteArray, reply);
    QTEST(DataLoggerProtocol::judgeRecords(reply), "judged");
}

void TestDataLoggerProtocol::replyLength()
{
    // Every frame the device is sent, with the reply length it is read to.
    const QByteArray two = recordsReply(9, 100, 0, 7, 3, {1, 2});
    // replyBytes gives the length to read for a frame's reply from the reply's first bytes, or 0
    // where the length is not fixed. A records reply stays unknown until its count byte 17 has
    // come: 17 bytes give 0, and 18 give 23 + 4 * 2 = 31. An AT command has no fixed length.
    QCOMPARE(replyBytes(clearFlashFrame(), hex("07")), 3);
    QCOMPARE(replyBytes(setClockFrame(QDateTime::currentDateTime()), hex("30")), 5);
    QCOMPARE(replyBytes(readRecordsFrame(4), two.left(17)), 0);
    QCOMPARE(replyBytes(readRecordsFrame(4), two.left(18)), 31);
    // A write is answered in 8 bytes and a read in 4 + its length, for example 24 for 20 bytes and
    // 4 + 0x11558 for 71000.
    QCOMPARE(replyBytes(LoggerImageDownload::writeFrame(1, 39, 0, 1000, QByteArray(1000, 'x')),
                        hex("02")),
             8);
    QCOMPARE(replyBytes(LoggerImageDownload::readFrame(32, 0, 20), hex("01")), 24);
    QCOMPARE(replyBytes(LoggerImageDownload::readFrame(39, 0, 0x11558), hex("01")), 4 + 0x11558);
    QCOMPARE(replyBytes(LoggerImageDownload::commandFrame(0xFF, 0, {}), hex("06")), 8);
    QCOMPARE(replyBytes("AT\r\n", "+OK"), 0);

    QCOMPARE(recordsReplyLength(two.left(17)), 0);
    QCOMPARE(recordsReplyLength(two.left(18)), 31);
    QCOMPARE(recordsReplyLength(hex("0701000000")), 0);
    // A count of 255 gives the longest records reply: 23 + 1020 = 1043 bytes.
    QByteArray many = two.left(18);
    many[17] = char(255);
    QCOMPARE(recordsReplyLength(many), 23 + 4 * 255);
}

void TestDataLoggerProtocol::batchRows()
{
    // 0xFFFFFFFF is stored as -1, the value read as a signed 32-bit number. Area 7 with address 3
    // names the rows AI3 and AI4, because the address steps once per value.
    const QByteArray reply = recordsReply(0x01020304, 0, 500, 7, 3, {5, 0xFFFFFFFF});
    QCOMPARE(DataLoggerProtocol::judgeRecords(reply), RecordsReply::Batch);
    const RecordBatch batch = parseBatch(reply);
    QCOMPARE(batch.nextIndex, quint32(0x01020304));
    const QList<QVariantMap> rows = historyRows(batch, 4);
    QCOMPARE(rows.size(), 2);
    // Second 0 with 500 ms is written as 08:00:00.500 on 1970-01-01 whatever TZ the run sets, so
    // the stored time does not follow the local zone.
    const QString time = QStringLiteral("1970-01-01 08:00:00.500");
    QCOMPARE(rows.at(0),
             (QVariantMap{{"projectid", 4}, {"label", "AI3"}, {"datetime", time}, {"value", 5}}));
    QCOMPARE(rows.at(1),
             (QVariantMap{{"projectid", 4}, {"label", "AI4"}, {"datetime", time}, {"value", -1}}));

    // 86400 + 61 s and 7 ms is one day, one minute, one second and 7 ms later: 1970-01-02
    // 08:01:01.007.
    const RecordBatch later = parseBatch(recordsReply(1, 86400 + 61, 7, 1, 0, {1}));
    QCOMPARE(historyRows(later, 0).first().value("datetime").toString(),
             QStringLiteral("1970-01-02 08:01:01.007"));
    // A batch with no values yields no rows.
    QVERIFY(historyRows(parseBatch(recordsReply(1, 0, 0, 7, 0, {})), 0).isEmpty());
}

void TestDataLoggerProtocol::readOffStopsAtRefusedBatch()
{
    const QString file = m_dir.filePath("refused.db");
    QVERIFY(SQLiteHandler::createDatabase(file));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "refuse");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        // The trigger refuses the value 21, the second row of the second batch. The read-off must
        // then store nothing of that batch and ask for nothing past it.
        QVERIFY(QSqlQuery(db).exec("CREATE TRIGGER refuse BEFORE INSERT ON data WHEN "
                                   "NEW.value = 21 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    // The scope above ends db first, because removeDatabase expects that no QSqlDatabase still
    // holds the connection.
    QSqlDatabase::removeDatabase("refuse");

    SQLiteHandler handler;
    QVERIFY(handler.openDatabase(file));
    QList<QByteArray> replies{recordsReply(40, 0, 0, 7, 3, {10, 11}),
                              recordsReply(41, 1, 0, 7, 3, {20, 21}), hex("0701000000")};
    QList<QByteArray> frames;
    RecordReadOff readOff(
        [&](const QByteArray &frame, QByteArray *reply) {
            frames << frame;
            if (replies.isEmpty())
                return -1;
            *reply = replies.takeFirst();
            return 0;
        },
        &handler);
    // run(7, 3) starts at record index 7 for project 3. The first batch names 40 as next, so the
    // second request asks for 40.
    const RecordReadOff::Result r = readOff.run(7, 3);
    QCOMPARE(r.outcome, RecordReadOff::Outcome::FileRefused);
    QCOMPARE(r.batches, 1);
    QCOMPARE(r.rows, 2);
    // failedRows 2, together with the value 20 being absent from the history, shows that a batch
    // is stored as one unit. nextIndex stays 40, the index the refused batch answered.
    QCOMPARE(r.failedRows, 2);
    QCOMPARE(r.nextIndex, quint32(40));
    QVERIFY2(r.fileError.contains("refused"), qPrintable(r.fileError));
    // Not a request past the batch the file refused.
    QCOMPARE(frames, (QList<QByteArray>{readRecordsFrame(7), readRecordsFrame(40)}));
    // The refused batch is not in the history at all: its first row went back with it.
    const QList<QVariantMap> stored
        = handler.selectRecords("data", {"projectid", "label", "value"}, "", "id", "", 0, 0);
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).value("value").toInt(), 10);
    QCOMPARE(stored.at(1).value("value").toInt(), 11);
    QCOMPARE(stored.at(1).value("projectid").toInt(), 3);
    const QString text = RecordReadOff::endText(Wording::Serial, r, QString());
    QVERIFY2(text.startsWith(QStringLiteral("历史数据库拒绝写入（") + r.fileError
                             + QStringLiteral("），离线数据导入停止：已导入1批（2条数据），"
                                              "停在记录索引40，该批2条数据未存入")),
             qPrintable(text));
}

void TestDataLoggerProtocol::readOffJudgesWhatCame_data()
{
    // What the link read for the request for index 1 (the first batch, AI3 = 10 and AI4 = 11,
    // answers index 0): the answer holds 20 and 21 and names index 2 next; another record's
    // batch holds 57005 twice and names index 9999.
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<bool>("bluetooth");
    QTest::addColumn<RecordReadOff::Outcome>("outcome");
    QTest::addColumn<QList<int>>("stored");    // the values in the history, in order
    QTest::addColumn<QList<quint32>>("asked"); // the indexes requested, in order
    QTest::addColumn<QString>("text");
    // answer names index 2 as next and holds 20 and 21. other names 9999 and holds area 7, address
    // 1, at second 2000000000.
    const QByteArray answer = recordsReply(2, 1, 0, 7, 3, {20, 21});
    const QByteArray other = recordsReply(9999, 2000000000, 0, 7, 1, {0xDEAD, 0xDEAD});
    using O = RecordReadOff::Outcome;
    // both is what a full read-off stores; first is what remains when the second read fails the
    // check.
    const QList<int> both{10, 11, 20, 21};
    const QList<int> first{10, 11};
    const QString done = QStringLiteral("离线数据导入完成：已导入2批（4条数据）");
    const QString failed
        = QStringLiteral("校验错误，离线数据导入停止：已导入1批（2条数据），停在记录索引1");
    // A batch names no index it answers: bytes 2, 7-8 and 18 and the last two are the device's.
    QTest::newRow("the answer, its free bytes zero")
        << answer << false << O::End << both << QList<quint32>{0, 1, 2} << done;
    QTest::newRow("the answer, its free bytes noise")
        << recordsReply(2, 1, 0, 7, 3, {20, 21}, hex("a55ac33cff81")) << false << O::End << both
        << QList<quint32>{0, 1, 2} << done;
    // The free bytes 000f27000d0a put 0f 27, which is 9999 least significant byte first, in bytes
    // 7-8. The read-off still asks for 2, the index the batch names at bytes 3-6.
    QTest::newRow("Bluetooth: the answer, bytes 7-8 naming index 9999")
        << recordsReply(2, 1, 0, 7, 3, {20, 21}, hex("000f27000d0a")) << true << O::End << both
        << QList<quint32>{0, 1, 2} << "蓝牙导入完成：已导入2批（4条数据）";
    // Nothing tells it from the answer: a checked batch alone is the answer.
    QTest::newRow("another record's batch alone")
        << other << false << O::End << QList<int>{10, 11, 0xDEAD, 0xDEAD}
        << QList<quint32>{0, 1, 9999} << done;
    // Bytes read together with the answer move its check bytes: the check fails, nothing of
    // the read is stored and nothing further asked.
    QTest::newRow("the answer, another batch behind it in one read")
        << answer + other << false << O::CheckFailed << first << QList<quint32>{0, 1} << failed;
    QTest::newRow("another batch ahead of the answer in one read")
        << other + answer << false << O::CheckFailed << first << QList<quint32>{0, 1} << failed;
    // A single extra byte moves the check bytes, just as a whole extra batch does.
    QTest::newRow("the answer and one byte more in one read")
        << answer + hex("ee") << false << O::CheckFailed << first << QList<quint32>{0, 1} << failed;
    QTest::newRow("Bluetooth: the answer twice in one read")
        << answer + answer << true << O::CheckFailed << first << QList<quint32>{0, 1}
        << "校验错误，蓝牙数据导入停止：已导入1批（2条数据），停在记录索引1";
}

// A records reply carries no echo of the index asked for: what comes alone after a request is
// its answer, whatever the bytes no one examines hold, and a read that holds more than one
// batch fails the check from its end.
void TestDataLoggerProtocol::readOffJudgesWhatCame()
{
    QFETCH(QByteArray, read);
    QFETCH(bool, bluetooth);
    QFETCH(RecordReadOff::Outcome, outcome);
    QFETCH(QList<int>, stored);
    QFETCH(QList<quint32>, asked);
    QFETCH(QString, text);
    // One database per data row, named by its tag, so that no row sees another row's values.
    const QString file = m_dir.filePath(QStringLiteral("came-%1.db").arg(QTest::currentDataTag()));
    QVERIFY(SQLiteHandler::createDatabase(file));
    SQLiteHandler handler;
    QVERIFY(handler.openDatabase(file));
    QList<QByteArray> frames;
    // The first request gets index 0's batch (10, 11, next 1), the second gets the row's read, and
    // every later request gets the end mark.
    RecordReadOff readOff(
        [&](const QByteArray &frame, QByteArray *reply) {
            frames << frame;
            *reply = frames.size() == 1   ? recordsReply(1, 0, 0, 7, 3, {10, 11})
                     : frames.size() == 2 ? read
                                          : hex("0701000000");
            return 0;
        },
        &handler);
    const RecordReadOff::Result r = readOff.run(0, 1);
    QCOMPARE(r.outcome, outcome);
    // Frames are built by readRecordsFrame for the expected indexes, so any request the read-off
    // should not make shows up as an extra frame.
    QList<QByteArray> expectedFrames;
    for (quint32 index : asked)
        expectedFrames << readRecordsFrame(index);
    QCOMPARE(frames, expectedFrames);
    QList<int> values;
    for (const QVariantMap &row : handler.selectRecords("data", {"value"}, "", "id", "", 0, 0))
        values << row.value("value").toInt();
    QCOMPARE(values, stored);
    // rows counts what reached the history, so it must match the stored values.
    QCOMPARE(r.rows, stored.size());
    QCOMPARE(RecordReadOff::endText(bluetooth ? Wording::Bluetooth : Wording::Serial, r, QString()),
             text);
}

void TestDataLoggerProtocol::readOffWaitsForHeldFile_data()
{
    QTest::addColumn<bool>("stop"); // a stop asked while waiting, else the file let go
    QTest::newRow("let go after five tries") << false;
    QTest::newRow("stop asked while waiting") << true;
}

// Another connection holds the file exclusively while the second batch is stored: the read-off
// tries again slice by slice, the hook run between tries with no transaction open.
void TestDataLoggerProtocol::readOffWaitsForHeldFile()
{
    QFETCH(bool, stop);
    const QString file = m_dir.filePath(stop ? "held-stop.db" : "held.db");
    QVERIFY(SQLiteHandler::createDatabase(file));
    SQLiteHandler handler;
    QVERIFY(handler.openDatabase(file));
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
    other.setDatabaseName(file);
    QVERIFY(other.open());
    QList<QByteArray> replies{recordsReply(1, 0, 0, 7, 3, {10, 11}),
                              recordsReply(2, 1, 0, 7, 3, {20, 21}), hex("0701000000")};
    int requests = 0;
    RecordReadOff readOff(
        [&](const QByteArray &, QByteArray *reply) {
            // On the second request, before its reply is handed back, the other connection takes
            // an exclusive lock. Storing the second batch therefore meets a held file.
            if (++requests == 2)
                QSqlQuery(other).exec("BEGIN EXCLUSIVE");
            *reply = replies.value(requests - 1);
            return 0;
        },
        &handler);
    int tries = 0;
    bool stopAsked = false;
    bool transactionSeen = false;
    // The hook runs on each wait. BEGIN succeeds on the handler's connection only if none of its
    // own transactions is open, and the ROLLBACK ends the one just begun. On the fifth try the
    // hook either asks for a stop or releases the lock.
    readOff.setFileWaitHook([&] {
        // Nothing of the read-off's is open: the other connection could write now.
        transactionSeen = transactionSeen || !QSqlQuery(handler.database()).exec("BEGIN");
        QSqlQuery(handler.database()).exec("ROLLBACK");
        if (++tries == 5) {
            if (stop)
                stopAsked = true;
            else
                QSqlQuery(other).exec("ROLLBACK");
        }
    });
    // A stop asked during the wait leaves the second batch unstored, and that batch is counted in
    // failedRows.
    readOff.setStopCheck([&] { return stopAsked; });
    const RecordReadOff::Result r = readOff.run(0, 1);
    // Releases the lock in the stop case. The handle is then dropped so that removeDatabase finds
    // the connection unused.
    QSqlQuery(other).exec("ROLLBACK");
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other");
    QVERIFY(!transactionSeen);
    // Five tries in both rows: a released lock lets the next store through, and a stop ends the
    // wait before a sixth try.
    QCOMPARE(tries, 5);
    QCOMPARE(r.outcome, stop ? RecordReadOff::Outcome::Halted : RecordReadOff::Outcome::End);
    QCOMPARE(r.batches, stop ? 1 : 2);
    QCOMPARE(r.rows, stop ? 2 : 4);
    QCOMPARE(r.failedRows, stop ? 2 : 0);
    // After a stop, nextIndex stays 1, the index the unstored batch answered. After the release it
    // is 2, as the second batch names.
    QCOMPARE(r.nextIndex, quint32(stop ? 1 : 2));
    QCOMPARE(handler.selectRecords("data", {"value"}, "", "id", "", 0, 0).size(), r.rows);
}

void TestDataLoggerProtocol::readOffEndText_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("bluetooth");
    QTest::addColumn<QList<int>>("counts"); // batches, rows, kept, failed, aged, next index
    QTest::addColumn<QString>("text");
    using O = RecordReadOff::Outcome;
    // The retention text 1天 passed in by readOffEndText shows in the aged line. Kept rows are the
    // ones the history already held.
    QTest::newRow("complete, some held already, some past the retention")
        << int(O::End) << false << QList<int>{3, 4, 2, 0, 6, 3}
        << "离线数据导入完成：已导入3批（4条数据），另有2条历史数据中已有\n"
           "其中6条早于覆盖时间（1天），将在历史数据清理时删除";
    QTest::newRow("Bluetooth complete") << int(O::End) << true << QList<int>{2, 4, 0, 0, 0, 2}
                                        << "蓝牙导入完成：已导入2批（4条数据）";
    QTest::newRow("check failed")
        << int(O::CheckFailed) << false << QList<int>{1, 2, 0, 0, 0, 1}
        << "校验错误，离线数据导入停止：已导入1批（2条数据），停在记录索引1";
    QTest::newRow("device silent, Bluetooth")
        << int(O::NoReply) << true << QList<int>{0, 0, 0, 0, 0, 0}
        << "设备200毫秒内无应答，蓝牙数据导入停止：已导入0批（0条数据），停在记录索引0";
    // A seventh count: when the answer came.
    QTest::newRow("answer after the wait")
        << int(O::LateReply) << false << QList<int>{2, 4, 0, 0, 0, 2, 320}
        << "设备应答超时（等待200毫秒，320毫秒后才应答），离线数据导入停止：已导入2批（4条数据），"
           "停在记录索引2";
    QTest::newRow("line lost") << int(O::LinkLost) << false << QList<int>{5, 10, 0, 0, 0, 5}
                               << "串口连接已断开，离线数据导入停止：已导入5批（10条数据），"
                                  "停在记录索引5";
    QTest::newRow("reply no batch") << int(O::Stopped) << false << QList<int>{1, 2, 0, 0, 0, 1}
                                    << "设备应答无法识别，离线数据导入停止：已导入1批（2条数据），"
                                       "停在记录索引1";
    QTest::newRow("stopped while waiting for the file")
        << int(O::Halted) << false << QList<int>{4, 8, 0, 2, 0, 4}
        << "离线数据导入已停止：已导入4批（8条数据），停在记录索引4，该批2条数据未存入";
    QTest::newRow("file held") << int(O::FileHeld) << true << QList<int>{4, 8, 0, 2, 8, 4}
                               << "历史数据库被其他程序占用15秒，蓝牙数据导入停止：已导入4批"
                                  "（8条数据），停在记录索引4，该批2条数据未存入\n"
                                  "其中8条早于覆盖时间（1天），将在历史数据清理时删除";
}

void TestDataLoggerProtocol::readOffEndText()
{
    QFETCH(int, outcome);
    QFETCH(bool, bluetooth);
    QFETCH(QList<int>, counts);
    RecordReadOff::Result r;
    r.outcome = RecordReadOff::Outcome(outcome);
    r.batches = counts.at(0);
    r.rows = counts.at(1);
    r.keptRows = counts.at(2);
    r.failedRows = counts.at(3);
    r.agedRows = counts.at(4);
    r.nextIndex = quint32(counts.at(5));
    // 200 is the wait named in the no-reply and late texts. lateMs falls back to -1 where a row
    // has no seventh count.
    r.replyWaitMs = 200;
    r.lateMs = counts.value(6, -1);
    QTEST(RecordReadOff::endText(bluetooth ? Wording::Bluetooth : Wording::Serial, r,
                                 QStringLiteral("1天")),
          "text");
}

// Area codes 1, 7 and 24 prefix the address with DI, AI and LW. Codes outside the table, including
// 0, 25 and 200, leave the bare address.
void TestDataLoggerProtocol::areaNames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("label");
    QTest::newRow("1 DI") << 1 << "DI12";
    QTest::newRow("7 AI") << 7 << "AI12";
    QTest::newRow("24 LW") << 24 << "LW12";
    QTest::newRow("0 bare number") << 0 << "12";
    QTest::newRow("25 bare number") << 25 << "12";
    QTest::newRow("200 bare number") << 200 << "12";
}

void TestDataLoggerProtocol::areaNames()
{
    QFETCH(int, code);
    const RecordBatch batch = parseBatch(recordsReply(1, 0, 0, code, 12, {1}));
    QTEST(historyRows(batch, 0).first().value("label").toString(), "label");
}

void TestDataLoggerProtocol::downloadFrames()
{
    const QByteArray data(1200, 'x');
    const QByteArray frame = LoggerImageDownload::writeFrame(5, 39, 71000, 1000, data);
    // The frame is 02, counter 05, 01 00, then the area plus one (39 as 0x28). Offset 71000 =
    // 0x011558 and length 1000 follow as three bytes each, in the order high, low, middle. Then
    // comes the data cut to the length: 1000 of the 1200 bytes.
    QCOMPARE(frame.left(11).toHex(' '), QByteArray("02 05 01 00 28 01 58 15 00 e8 03"));
    QCOMPARE(frame.size(), 11 + 1000);
    // Data shorter than the length is sent as it is: 5 bytes follow the header even though the
    // frame names 16.
    QCOMPARE(LoggerImageDownload::writeFrame(0, 11, 0, 16, "short").size(), 11 + 5);
    // readFrame(32, 0, 20) is 01 00 01 00, then area 33, offset 0, and length 20 as 00 14 00.
    QCOMPARE(LoggerImageDownload::readFrame(32, 0, 20).toHex(' '),
             QByteArray("01 00 01 00 21 00 00 00 00 14 00"));
    // A command frame here is 12 bytes: 06 01, the code, the parameter count and eight parameter
    // bytes, which are zero where none are given.
    QCOMPARE(LoggerImageDownload::commandFrame(0xFF, 0, QByteArray()).toHex(' '),
             QByteArray("06 01 ff 00 00 00 00 00 00 00 00 00"));
    QCOMPARE(LoggerImageDownload::commandFrame(0x04, 8, hex("1122334455667788")).toHex(' '),
             QByteArray("06 01 04 08 11 22 33 44 55 66 77 88"));
}

void TestDataLoggerProtocol::areaTable()
{
    int sum = 0;
    int frames = 0;
    for (const auto &a : LoggerImageDownload::areas()) {
        sum += a.size;
        // Each area takes ceil(size / frameBytes) frames. The table's 30 areas must fill the image
        // exactly and need 102 frames, the count fullDownload expects.
        frames += (a.size + LoggerImageDownload::frameBytes - 1) / LoggerImageDownload::frameBytes;
    }
    QCOMPARE(LoggerImageDownload::areas().size(), 30);
    QCOMPARE(sum, LoggerImageDownload::imageBytes);
    QCOMPARE(frames, 102);
}

void TestDataLoggerProtocol::fullDownload()
{
    const QByteArray image = testImage();
    const QString path = writeFile(m_dir, "image.bin", image);
    FakeLogger device;
    LoggerImageDownload download;
    // The exchange's third argument is ignored, so the fake answers every frame at once.
    download.setExchange(
        [&device](const QByteArray &f, QByteArray *r, int) { return device.exchange(f, r); });
    QList<int> pauses;
    // Pauses are only recorded, so that their count and length can be checked.
    download.setPause([&pauses](int ms) { pauses << ms; });
    int maximum = 0;
    QList<int> progress;
    download.setProgress([&maximum](int m) { maximum = m; }, [&progress](int v) { progress << v; });
    const quint8 counter = download.frameCounter();

    const LoggerImageDownload::Result r = download.run(path);
    QCOMPARE(r.outcome, LoggerImageDownload::Outcome::Done);
    // Opening, start mark, 10 polls, 102 area frames, finish mark, two closings.
    QCOMPARE(device.frames.size(), 1 + 1 + 10 + 102 + 1 + 2);
    // Taken as an 8-bit difference so that a wrap past 255 still reads 104; 104 of the 117 frames
    // step the counter.
    QCOMPARE(quint8(download.frameCounter() - counter), quint8(104));
    QCOMPARE(pauses.size(), 12);
    QCOMPARE(pauses.count(10), 12);
    QCOMPARE(maximum, 88488);
    QCOMPARE(progress.first(), 0);
    // 87604 is 88488 - 88488 / 100. Progress reaches full after the last area frame, is set to
    // that value before the finish mark, and returns to full at the end; the finish-mark failure
    // row stops at it.
    QCOMPARE(progress.mid(progress.size() - 3), (QList<int>{88488, 87604, 88488}));

    // Areas arrive in table order, in frames of at most 1000 bytes: 37 as 1000 + 860, 39 as 72.
    QList<int> area37;
    int area39 = 0;
    for (const QByteArray &f : device.frames) {
        // Byte 4 is the area plus one, so 38 is area 37 and 40 is area 39. The payload size is the
        // frame size minus the 11-byte header.
        if (f.at(0) == 0x02 && f.at(4) == 38)
            area37 << f.size() - 11;
        area39 += f.at(0) == 0x02 && f.at(4) == 40 ? 1 : 0;
    }
    QCOMPARE(area37, (QList<int>{1000, 860}));
    QCOMPARE(area39, 72);
    QByteArray received;
    // Areas of size 0 send no frame and are skipped. The rest, joined in table order, must equal
    // the file byte for byte.
    for (const auto &a : LoggerImageDownload::areas()) {
        if (a.size > 0)
            received += device.memory.value(a.number);
    }
    QCOMPARE(received.size(), image.size());
    QVERIFY(received == image);
    QCOMPARE(device.memory.value(32).left(1), hex("06"));
    // The last two frames repeat the closing command taken from the closing area's bytes 56-64:
    // code 04 and eight parameters.
    QCOMPARE(device.frames.at(device.frames.size() - 2), hex("060104081122334455667788"));
    QCOMPARE(device.frames.last(), hex("060104081122334455667788"));
}

void TestDataLoggerProtocol::counterWraps()
{
    FakeLogger device;
    LoggerImageDownload download;
    download.setExchange(
        [&device](const QByteArray &f, QByteArray *r, int) { return device.exchange(f, r); });
    // A failed exchange steps the counter as well.
    device.replies.insert(3, QByteArray());
    const quint8 start = download.frameCounter();
    // 256 one-byte writes step the 8-bit counter 256 times, back to its start. The 256th frame
    // carries start + 255.
    for (int i = 0; i < 256; ++i)
        download.writeArea(1, 0, 1, "a");
    QCOMPARE(download.frameCounter(), start);
    QCOMPARE(quint8(device.frames.at(255).at(1)), quint8(start + 255));
}

void TestDataLoggerProtocol::downloadFailures_data()
{
    QTest::addColumn<FrameReplies>("replies");
    QTest::addColumn<int>("fileBytes");
    QTest::addColumn<LoggerImageDownload::Outcome>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("framesSent");
    QTest::addColumn<int>("lastProgress");

    using O = LoggerImageDownload::Outcome;
    using M = FrameReplies;
    const int size = LoggerImageDownload::imageBytes;
    // Frame numbers: 1 is the opening, 2 the start mark, 3-12 the ten polls, 13-114 the 102 area
    // frames, 115 the finish mark, and 116 and 117 the closings.
    const int all = 117;
    const int firstArea = 13; // frame number of the first area frame
    // code -1 marks a failure with no device code; lastProgress -1 means progress was never
    // reported.
    QTest::newRow("start mark refused")
        << M{{2, hex("020000000300000000")}} << size << O::Failed << -1 << 2 << -1;
    QTest::newRow("start mark silent")
        << M{{2, QByteArray()}} << size << O::Failed << -1 << 2 << -1;
    // Frame 6 is the fourth poll; its status byte 5 becomes the code, and nothing more is sent.
    QTest::newRow("status 5 in the fourth poll")
        << M{{6, hex("0100000005")}} << size << O::Failed << 5 << 6 << -1;
    // Ten silent polls still let the download go on to a full run.
    QTest::newRow("status polls never answered")
        << M{{3, ""}, {4, ""}, {5, ""},  {6, ""},  {7, ""},
             {8, ""}, {9, ""}, {10, ""}, {11, ""}, {12, ""}}
        << size << O::Done << 0 << all << size;
    // Progress 32 is what the first area frame reported before the second one failed with result
    // 7.
    QTest::newRow("second area frame result 7") << M{{firstArea + 1, hex("0202000007000000")}}
                                                << size << O::Failed << 7 << firstArea + 1 << 32;
    // A wrong echoed counter, or a 7-byte reply, fails the first area frame before progress moves
    // past 0.
    QTest::newRow("area frame with the wrong counter")
        << M{{firstArea, hex("02ff000000000000")}} << size << O::Failed << -1 << firstArea << 0;
    QTest::newRow("area frame reply of 7 bytes")
        << M{{firstArea, hex("02010000000000")}} << size << O::Failed << -1 << firstArea << 0;
    QTest::newRow("finish mark refused")
        << M{{all - 2, QByteArray()}} << size << O::Failed << -1 << all - 2 << size - size / 100;
    // Closing replies must be exact: one byte too many fails the closing, and a closing failure
    // leaves progress at 0 with code 0.
    QTest::newRow("first closing reply with one byte more")
        << M{{all - 1, hex("060104000000000000")}} << size << O::ClosingFailed << 0 << all - 1 << 0;
    QTest::newRow("second closing silent")
        << M{{all, QByteArray()}} << size << O::ClosingFailed << 0 << all << 0;
    // A file one byte off the image size, or a missing file, fails before any frame is sent.
    QTest::newRow("file one byte short") << M{} << size - 1 << O::SizeError << 0 << 0 << -1;
    QTest::newRow("file one byte long") << M{} << size + 1 << O::SizeError << 0 << 0 << -1;
    QTest::newRow("no file") << M{} << -1 << O::Unreadable << 0 << 0 << -1;
}

void TestDataLoggerProtocol::downloadFailures()
{
    QFETCH(FrameReplies, replies);
    QFETCH(int, fileBytes);
    QFETCH(int, lastProgress);
    QByteArray image = testImage();
    // leftJustified with truncation pads with 'x' or cuts, giving exactly fileBytes bytes. A value
    // of -1 leaves the image unwritten and names a file that does not exist.
    if (fileBytes >= 0)
        image = image.leftJustified(fileBytes, 'x', true);
    const QString path
        = fileBytes < 0 ? m_dir.filePath("missing.bin") : writeFile(m_dir, "failure.bin", image);
    FakeLogger device;
    device.replies = replies;
    LoggerImageDownload download;
    download.setExchange(
        [&device](const QByteArray &f, QByteArray *r, int) { return device.exchange(f, r); });
    // Stays -1 only when no progress value is ever reported.
    int progress = -1;
    download.setProgress([](int) {}, [&progress](int v) { progress = v; });
    const LoggerImageDownload::Result r = download.run(path);
    QTEST(r.outcome, "outcome");
    QTEST(r.code, "code");
    QTEST(int(device.frames.size()), "framesSent");
    QCOMPARE(progress, lastProgress);
}

// No GUI is needed: the protocol, read-off and download all run without a window, under a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestDataLoggerProtocol)
#include "tst_dataloggerprotocol.moc"
