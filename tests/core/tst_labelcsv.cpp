/*
 * Tests the label table's CSV export and import, the parser beneath them, the data-type entry list
 * and the helpers that list unknown types and order row removals. Each test function gets a fresh
 * temporary folder and a UTF-8 locale codec from init, which cleanup resets; exports are checked
 * byte for byte and then read back with importFile. Import results carry the rows plus per-line
 * counts (header, row, skipped, blank lines and the first joined record), and the tests check that
 * those counts always add up to the file's line count.
 */
#include "labelcsv.h"
#include "labeltypes.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using Records = QList<QStringList>;

namespace {

// The label table's header texts ("时间", "标签/地址", "描述", "当前值", "单位", "数据类型").
const QStringList header = {
    QStringLiteral(u"\u65F6\u95F4"),         QStringLiteral(u"\u6807\u7B7E/\u5730\u5740"),
    QStringLiteral(u"\u63CF\u8FF0"),         QStringLiteral(u"\u5F53\u524D\u503C"),
    QStringLiteral(u"\u5355\u4F4D"),         QStringLiteral(u"\u6570\u636E\u7C7B\u578B")};

// The file's bytes, or empty when it cannot be opened, which looks the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A literal with its NUL bytes.
template<int N>
QByteArray bytesOf(const char (&text)[N])
{
    // N - 1 drops only the literal's terminating NUL; QByteArray(const char *) alone would stop at
    // the first embedded NUL and lose the rest of the row.
    return QByteArray(text, N - 1);
}

} // namespace

class tst_LabelCsv : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plainFileByteForByte();
    void roundTrip_data();
    void roundTrip();
    void emptyTable();
    void unencodableTextFallsBackToUtf8();
    void parseCsv_data();
    void parseCsv();
    void importSkipsWhatIsNoLabel_data();
    void importSkipsWhatIsNoLabel();
    void everyLineCounted_data();
    void everyLineCounted();
    void randomBytesGiveNoLabel();
    void failures();
    void typeEntries_data();
    void typeEntries();
    void typeEntryList();
    void unknownTypesListed();
    void removalOrder_data();
    void removalOrder();

private:
    // Every file a test writes lies in the temporary folder that init made for the current test
    // function.
    QString path(const QString &name = QStringLiteral("labels.csv")) const
    {
        return m_dir->filePath(name);
    }
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_LabelCsv::init()
{
    // A new folder per test function, so no file from an earlier test is found by a later one.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Exports are written in the locale's encoding, so the expected bytes depend on it; UTF-8
    // makes them fixed.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void tst_LabelCsv::cleanup()
{
    // A null codec puts back Qt's default for the locale, so the ISO-8859-1 set by one test does
    // not reach the next.
    QTextCodec::setCodecForLocale(nullptr);
}

void tst_LabelCsv::plainFileByteForByte()
{
    // The padded float_ABCD entry (259 characters, see typeEntryList) goes into the file
    // unchanged.
    const QString floatEntry = LabelTypes::entryName(float_ABCD);
    const QList<LabelRow> rows = {
        {"08:00", "D100", "tank level", "12.5", "m", "Int16"},
        {"", "AI3", "", "", "", floatEntry},
    };
    QVERIFY(LabelCsv::exportFile(path(), header, rows));
    // Header and fields are joined by bare commas, lines end in "\n", nothing is quoted when
    // nothing needs it, and no byte-order mark comes first under a UTF-8 locale.
    const QByteArray expected = header.join(',').toUtf8() + "\n"
                                + "08:00,D100,tank level,12.5,m,Int16\n"
                                + ",AI3,,,," + floatEntry.toLatin1() + "\n";
    QCOMPARE(readAll(path()), expected);

    LabelCsv::Import back;
    QVERIFY(LabelCsv::importFile(path(), &back));
    QCOMPARE(back.rows, rows);
    // The padded text survives the round trip, so it still selects entry 25 and not an unknown
    // type.
    QCOMPARE(LabelTypes::positionOfName(back.rows.at(1).at(LabelColumnType)), 25);
}

void tst_LabelCsv::roundTrip_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("written");

    // A comma makes the field quoted; a quote inside a field is doubled and the field quoted;
    // Chinese is written as plain UTF-8 under the UTF-8 locale.
    QTest::newRow("comma") << "level, tank 2" << QByteArray("\"level, tank 2\"");
    QTest::newRow("quote") << "5\" pipe" << QByteArray("\"5\"\" pipe\"");
    const QString level = QStringLiteral(u"\u6DB2\u4F4D");
    QTest::newRow("Chinese") << level << level.toUtf8();
    // The line break stays a bare "\n" inside the quoted field and is read back as part of the
    // description.
    QTest::newRow("all of them and a line break")
        << QStringLiteral(u"\u6DB2\u4F4D, \"A\"\nline 2")
        << QStringLiteral(u"\"\u6DB2\u4F4D, \"\"A\"\"\nline 2\"").toUtf8();
}

void tst_LabelCsv::roundTrip()
{
    QFETCH(QString, description);
    QFETCH(QByteArray, written);

    const QList<LabelRow> rows = {{"08:00", "D100", description, "1", "m", "Int16"},
                                  {"09:00", "D101", "plain", "", "", "bool"}};
    QVERIFY(LabelCsv::exportFile(path(), header, rows));
    // Only the written description and the rest of the file are checked; the second row has
    // nothing to quote and appears exactly as given.
    QVERIFY(readAll(path()).contains(",D100," + written + ",1,m,Int16\n09:00,D101,plain,,,bool\n"));
    LabelCsv::Import back;
    QVERIFY(LabelCsv::importFile(path(), &back));
    QCOMPARE(back.rows, rows);
}

void tst_LabelCsv::emptyTable()
{
    // With no rows only the header line is written.
    QVERIFY(LabelCsv::exportFile(path(), header, {}));
    QCOMPARE(readAll(path()), header.join(',').toUtf8() + "\n");
    LabelCsv::Import back;
    // Stale values are set first so the check proves importFile resets rows and skipped rather
    // than adding to them; the header line itself gives no row.
    back.rows = {{"stale"}};
    back.skipped = 3;
    QVERIFY(LabelCsv::importFile(path(), &back));
    QCOMPARE(back.skipped, 0);
    QVERIFY(back.rows.isEmpty());
}

void tst_LabelCsv::unencodableTextFallsBackToUtf8()
{
    // ISO-8859-1 cannot hold the Chinese description, so the export falls back to UTF-8 and marks
    // it with the UTF-8 byte-order mark EF BB BF, which import recognises.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const QList<LabelRow> rows = {{"", "D1", QStringLiteral(u"\u6DB2\u4F4D"), "", "", "null"}};
    QVERIFY(LabelCsv::exportFile(path(), header, rows));
    QVERIFY(readAll(path()).startsWith("\xEF\xBB\xBF"));
    LabelCsv::Import back;
    QVERIFY(LabelCsv::importFile(path(), &back));
    QCOMPARE(back.rows, rows);

    // Text the locale's encoding holds is still written in it, without a mark.
    QVERIFY(LabelCsv::exportFile(path(), {"a", "b"}, {{QStringLiteral(u"\u00E9"), "x"}}));
    // U+00E9 is the single byte E9 in ISO-8859-1.
    QCOMPARE(readAll(path()), QByteArray("a,b\n\xE9,x\n"));
}

void tst_LabelCsv::parseCsv_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Records>("records");

    // Each row gives the text and the records expected; an empty record list means no record at
    // all, not one empty record.
    QTest::newRow("empty") << "" << Records();
    QTest::newRow("trailing line end adds nothing") << "a,b\n" << Records{{"a", "b"}};
    QTest::newRow("last line without line end") << "a\nb,c" << Records{{"a"}, {"b", "c"}};
    // Spaces around fields are kept and a trailing comma adds an empty last field: ", a ,," gives
    // four fields.
    QTest::newRow("empty fields kept, no trimming")
        << ", a ,,\n" << Records{{"", " a ", "", ""}};
    // Lines holding only spaces or a CR count as blank, but a line of commas does not.
    QTest::newRow("blank and white lines give no record") << "a\n\n  \r\n\r\nb\n"
                                                          << Records{{"a"}, {"b"}};
    QTest::newRow("a line of commas is a record") << ",,\n" << Records{{"", "", ""}};
    QTest::newRow("CRLF line ends") << "a,b\r\nc\r\n" << Records{{"a", "b"}, {"c"}};
    // A file written without quoting splits at every comma, so this line gives seven fields, not
    // six.
    QTest::newRow("comma inside an old unquoted file splits")
        << "t,D1,level, tank,1,m,Int16\n"
        << Records{{"t", "D1", "level", " tank", "1", "m", "Int16"}};
    QTest::newRow("quote inside an unquoted field is text")
        << "a,5\" pipe,b\n" << Records{{"a", "5\" pipe", "b"}};
    // Doubled quotes become one quote and the line break inside the quotes stays in the field.
    QTest::newRow("quoted field with doubled quote and line break")
        << "\"x \"\"y\"\"\n z\",w\n" << Records{{"x \"y\"\n z", "w"}};
    QTest::newRow("empty quoted field at the end") << "a,\"\"" << Records{{"a", ""}};
    QTest::newRow("quoted field before CRLF") << "\"a\",b\r\nc" << Records{{"a", "b"}, {"c"}};
    // A quote that does not make a well-formed field is text; the lines after it stay records.
    QTest::newRow("unclosed quote: its line split plainly")
        << "a,\"b,c\nd,e\nf\n"
        << Records{{"a", "\"b", "c"}, {"d", "e"}, {"f"}};
    // The quote closes before "x", not before a comma, so the whole line is read as if no quote
    // were there.
    QTest::newRow("closing quote followed by text: split plainly")
        << "\"ab\"x,c\nd\n"
        << Records{{"\"ab\"x", "c"}, {"d"}};
    // The second quote closes the first but does not stand before a comma, so each line is split
    // plainly and none is lost.
    QTest::newRow("quote closed lines later by a quote not before a comma")
        << "a,\"b\nc\n\"d\"e,f\n"
        << Records{{"a", "\"b"}, {"c"}, {"\"d\"e", "f"}};
}

void tst_LabelCsv::parseCsv()
{
    QFETCH(QString, text);
    QFETCH(Records, records);
    QCOMPARE(LabelCsv::parseCsv(text), records);
}

void tst_LabelCsv::importSkipsWhatIsNoLabel_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("skipped");
    // Split plainly, the D1 line still has six fields, so it is kept, and D2 and D3 are not
    // swallowed into an open quote.
    QTest::newRow("unclosed quote keeps the lines after it")
        << QByteArray(",D1,\"tank,1,m,Int16\n,D2,,,,Int16\n,D3,,,,bool\n")
        << QStringList{"D1", "D2", "D3"} << 0;
    QTest::newRow("blank lines skipped, not counted")
        << QByteArray("\n,D1,,,,Int16\n   \n\n,D2,,,,Int16") << QStringList{"D1", "D2"} << 0;
    // "a,b,c" has three fields and the unquoted comma in the D2 line gives seven, so two lines are
    // skipped.
    QTest::newRow("wrong field counts skipped and counted")
        << QByteArray(",D1,,,,Int16\na,b,c\n,D2,level, tank,,,Int16\n,D3,,,,bool\n")
        << QStringList{"D1", "D3"} << 2;
    QTest::newRow("quoted comma keeps six fields")
        << QByteArray(",D1,\"level, tank\",,,Int16\n") << QStringList{"D1"} << 0;
    // Such rows could never be saved in a project file, or are bytes shown as text.
    QTest::newRow("bell and vertical tab skipped and counted")
        << QByteArray(",D1,tank\x07,,,Int16\n,D2,,,,Int16\n,D3,a\x0b,,,bool\n") << QStringList{"D2"}
        << 2;
    QTest::newRow("NUL, escape, DEL and C1 control skipped")
        << bytesOf(",D1\x00,,,,Int16\n\x1b,D2,,,,Int16\n,D3,,\x7f,,Int16\n,D4,,,\xc2\x85,Int16\n"
                   ",D5,,,,Int16\n")
        << QStringList{"D5"} << 4;
    // FF FE FD and a lone E9 are not valid UTF-8; C3 A9 is, so only D3 stays.
    QTest::newRow("bytes that are not UTF-8 skipped")
        << QByteArray(",D1,\xff\xfe\xfd,,,Int16\n,D2,caf\xe9,,,Int16\n,D3,caf\xc3\xa9,,,Int16\n")
        << QStringList{"D3"} << 2;
    QTest::newRow("U+FFFE skipped")
        << QByteArray(",D1,\xef\xbf\xbe,,,Int16\n,D2,,,,Int16\n") << QStringList{"D2"} << 1;
    QTest::newRow("tab and quoted line break are text")
        << QByteArray(",D1,a\tb,,,Int16\n,D2,\"two\r\nlines\",,,Int16\n") << QStringList{"D1", "D2"}
        << 0;
}

void tst_LabelCsv::importSkipsWhatIsNoLabel()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, labels);
    QFETCH(int, skipped);
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The header here is plain ASCII and unlike the table's own, yet the first line is still taken
    // as the header.
    file.write("time,label,describe,value,unit,type\n" + body);
    file.close();
    LabelCsv::Import read;
    QVERIFY(LabelCsv::importFile(path(), &read));
    QStringList got;
    for (const LabelRow &row : read.rows) {
        // Kept rows always have exactly LabelColumnCount fields.
        QCOMPARE(row.size(), int(LabelColumnCount));
        got << row.at(LabelColumnLabel);
    }
    QCOMPARE(got, labels);
    QCOMPARE(read.skipped, skipped);
    // Every line of the file is in one count.
    const int lines = 1 + body.count('\n') + (body.endsWith('\n') ? 0 : 1);
    QCOMPARE(read.lines, lines);
    QCOMPARE(read.headerLines + read.rowLines + read.skipped + read.blankLines, lines);
}

void tst_LabelCsv::everyLineCounted_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<int>>("counts"); // header, rows, skipped, blank lines
    QTest::addColumn<QList<int>>("joined"); // first line and lines of the first joined record
    // The joined list is {0, 0} when no record spans more than one line.
    QTest::newRow("a line each") << QByteArray("h\n,D1,,,,Int16\na,b\n")
                                 << QList<int>{1, 1, 1, 0} << QList<int>{0, 0};
    QTest::newRow("blank and white lines, no end on the last")
        << QByteArray("\nh\n,D1,,,,Int16\n  \r\n\n,D2,,,,Int16") << QList<int>{1, 2, 0, 3}
        << QList<int>{0, 0};
    QTest::newRow("a quoted line break joins two lines")
        << QByteArray("h\n,D1,\"two\r\nlines\",,,Int16\n,D2,,,,Int16\n") << QList<int>{1, 3, 0, 0}
        << QList<int>{2, 2};
    QTest::newRow("a header whose quote the next line closes")
        << QByteArray("\"h\n\",b\n,D1,,,,Int16\n") << QList<int>{2, 1, 0, 0} << QList<int>{1, 2};
    QTest::newRow("a skipped record over three lines")
        << QByteArray("h\n,D1,\"a\nb\nc\"\n,D2,,,,Int16\n") << QList<int>{1, 1, 3, 0}
        << QList<int>{2, 3};
}

void tst_LabelCsv::everyLineCounted()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, joined);
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    LabelCsv::Import read;
    QVERIFY(LabelCsv::importFile(path(), &read));
    QCOMPARE((QList<int>{read.headerLines, read.rowLines, read.skipped, read.blankLines}), counts);
    QCOMPARE(read.lines, counts[0] + counts[1] + counts[2] + counts[3]);
    QCOMPARE((QList<int>{read.firstJoinedLine, read.firstJoinedLines}), joined);
    // The box adds the account only where a line is not simply a header, a label or a skip.
    QCOMPARE(LabelCsv::lineAccount(read).isEmpty(), counts[3] == 0 && joined[0] == 0);
}

void tst_LabelCsv::randomBytesGiveNoLabel()
{
    // 20 KB of noise, as a file picked by mistake: whatever lines it happens to cut into six
    // fields are no labels.
    for (quint32 seed = 1; seed <= 20; ++seed) {
        // Fixed seeds make any failing noise repeatable from the seed printed in the message.
        QRandomGenerator random(seed);
        QByteArray noise(20 * 1024, '\0');
        for (char &b : noise)
            b = char(random.bounded(256));
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(noise);
        file.close();
        LabelCsv::Import read;
        QVERIFY(LabelCsv::importFile(path(), &read));
        const QString first = read.rows.value(0).join(QLatin1Char(','));
        QVERIFY2(read.rows.isEmpty(),
                 qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(first)));
        // Noise must always produce at least one line that is skipped and counted, not just
        // dropped silently.
        QVERIFY(read.skipped > 0);
    }
}

void tst_LabelCsv::failures()
{
    QString error;
    // The folder "missing" does not exist; the error names the path it tried.
    QVERIFY(!LabelCsv::exportFile(path("missing/labels.csv"), header, {}, &error));
    QVERIFY(error.contains(path("missing/labels.csv")));
    error.clear();
    // Exporting onto the temporary folder itself fails with a message.
    QVERIFY(!LabelCsv::exportFile(m_dir->path(), header, {}, &error));
    QVERIFY(!error.isEmpty());

    error.clear();
    LabelCsv::Import kept;
    kept.rows = {{"kept"}};
    QVERIFY(!LabelCsv::importFile(path("absent.csv"), &kept, &error));
    QVERIFY(!error.isEmpty());
    // A failed import leaves the rows given to it as they were.
    QCOMPARE(kept.rows, QList<LabelRow>{{"kept"}});
}

void tst_LabelCsv::typeEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("type");

    QTest::newRow("null") << "null" << 0 << int(null);
    QTest::newRow("string") << "string" << 12 << int(string);
    QTest::newRow("uint32_DCBA") << "uint32_DCBA" << 24 << int(uint32_DCBA);
    // Entry 25 is float_ABCD padded with blanks to 259 characters; only that exact text selects
    // it.
    QTest::newRow("padded float_ABCD")
        << QStringLiteral("float_ABCD").leftJustified(259, ' ') << 25 << int(float_ABCD);
    QTest::newRow("float_DCBA") << "float_DCBA" << 28 << int(float_DCBA);
    QTest::newRow("double_HGFEDCBA") << "double_HGFEDCBA" << 32 << int(double_HGFEDCBA);
    // The unpadded name gives -1, and dataTypeAt(-1) gives null.
    QTest::newRow("float_ABCD without blanks selects nothing") << "float_ABCD" << -1 << int(null);
    QTest::newRow("other case selects nothing") << "INT16" << -1 << int(null);
    QTest::newRow("64-bit byte order has no entry") << "int64_ABCDEFGH" << -1 << int(null);
}

void tst_LabelCsv::typeEntries()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, type);

    QCOMPARE(LabelTypes::positionOfName(text), position);
    QCOMPARE(int(LabelTypes::dataTypeAt(position)), type);
    if (position >= 0) {
        // For every listed entry, positionOf and entryName are the inverse of positionOfName.
        QCOMPARE(LabelTypes::positionOf(type), position);
        QCOMPARE(LabelTypes::entryName(type), text);
    }
}

void tst_LabelCsv::typeEntryList()
{
    const QStringList &names = LabelTypes::dataTypeNames();
    // The list has 33 entries; every one but entry 25 equals dataTypeName of its type.
    QCOMPARE(names.size(), 33);
    QCOMPARE(names.at(25).size(), 259);
    QCOMPARE(names.at(25).trimmed(), QStringLiteral("float_ABCD"));
    for (int p = 0; p < names.size(); ++p) {
        if (p != 25)
            QCOMPARE(names.at(p), dataTypeName(LabelTypes::dataTypeAt(p)));
    }
    // No type from int64_ABCDEFGH to uint64_HGFEDCBA has an entry in the list.
    for (int type = int64_ABCDEFGH; type <= uint64_HGFEDCBA; ++type)
        QCOMPARE(LabelTypes::positionOf(type), -1);
    // Positions past either end give null.
    QCOMPARE(int(LabelTypes::dataTypeAt(33)), int(null));
    QCOMPARE(int(LabelTypes::dataTypeAt(-1)), int(null));
}

void tst_LabelCsv::unknownTypesListed()
{
    const QString padded = LabelTypes::entryName(float_ABCD);
    QList<LabelRow> rows{{"", "A", "", "", "", padded},
                         {"", "B", "", "", "", ""}, // no type given: "null" without a word
                         {"", "C", "", "", "", "Int16"},
                         {"", "D", "", "", "", "float_ABCD"}};
    // The padded entry and an empty type are known; the bare name "float_ABCD" is not, since no
    // entry matches it exactly.
    QVERIFY(!LabelTypes::isUnknownName(padded));
    QVERIFY(!LabelTypes::isUnknownName(QString()));
    QVERIFY(LabelTypes::isUnknownName(QStringLiteral("float_ABCD")));
    const QString head = QString::fromUtf8("%1 个标签的数据类型无法识别，按 \"null\" "
                                           "处理（不监视，不能写值）；表中保留原来的类型文本，"
                                           "保存时原样写回。请为它们选择数据类型：\n");
    QCOMPARE(LabelRows::unknownTypesText(rows), head.arg(1) + "D (float_ABCD)");
    // The first three rows have only known types, so there is nothing to list.
    QVERIFY(LabelRows::unknownTypesText(rows.mid(0, 3)).isEmpty());
    // A box lists ten of them and counts the rest.
    QStringList listed{"D (float_ABCD)"};
    // With D and eleven "int" rows there are 12 unknown types; the box lists D and E1 to E9, ten
    // in all, and counts the 2 left over.
    for (int i = 1; i <= 11; ++i) {
        rows.append({"", QStringLiteral("E%1").arg(i), "", "", "", "int"});
        if (i <= 9)
            listed << QStringLiteral("E%1 (int)").arg(i);
    }
    QCOMPARE(LabelRows::unknownTypesText(rows),
             head.arg(12) + listed.join('\n') + QString::fromUtf8("\n……另有 2 个"));
}

void tst_LabelCsv::removalOrder_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("order");

    // Only distinct selected rows are returned, from the bottom up, so removing one row leaves the
    // indices of the rows still to be removed unchanged.
    QTest::newRow("rows 2 and 5 only, not those between") << QList<int>{2, 5} << QList<int>{5, 2};
    QTest::newRow("selected bottom up") << QList<int>{5, 2} << QList<int>{5, 2};
    QTest::newRow("several cells of one row") << QList<int>{3, 1, 3, 3} << QList<int>{3, 1};
    QTest::newRow("nothing selected") << QList<int>() << QList<int>();
    // A negative index is dropped.
    QTest::newRow("invalid index dropped") << QList<int>{-1, 0} << QList<int>{0};
}

void tst_LabelCsv::removalOrder()
{
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, order);
    QCOMPARE(LabelRows::removalOrder(selected), order);
}

QTEST_GUILESS_MAIN(tst_LabelCsv)
#include "tst_labelcsv.moc"
