// Projects in the main window against real files: the new-project dialog, open and save, the
// history database by instance mode with its project row, the driver-name check, the link and
// the chart sections restored, and the failures the user is told about.
#include "dialognewproject.h"
#include "dialogsetlink.h"
#include "projectfile.h"
#include "sqlitehandler.h"
#include "sqlrows.h"
#include "ui_mainwindow.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStatusBar>

namespace {

// Decodes a UTF-8 literal into a QString, so that expected texts with Chinese characters match
// what the window shows whatever the compiler's execution character set is.
QString zh(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Opens with WriteOnly, which truncates an existing file, so the file ends up holding exactly
// these bytes. An empty array gives an empty file. The checks fail the running test if opening
// fails or if fewer bytes than given are written.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A history file whose "project" table refuses every new row ("refused").
void makeRowlessDatabase(const QString &path)
{
    // The project table has to exist before a trigger can be put on it, so the schema is created
    // first. The trigger's ABORT message "refused" is the text that later tests expect as the last
    // line of the error box. An empty result list means the statement returned no rows.
    QVERIFY(SQLiteHandler::createDatabase(path));
    QCOMPARE(sqlRows(path, "CREATE TRIGGER refuse BEFORE INSERT ON project "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
             QStringList());
}

} // namespace

// QTest calls init before and cleanup after each test slot, and after each data row of a
// data-driven slot, so every case starts from a fixture set up anew. Each _data slot supplies the
// rows that the slot of the same name without the suffix reads with QFETCH.
class tst_ProjectWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void programOffersSystemDriversOnly();
    void newSaveAndReopen();
    void newProjectRefusesExistingOrUnwritableFile();
    void historyDatabaseByMode_data();
    void historyDatabaseByMode();
    void modeSwitchMovesOpenProject();
    void modeSwitchRefusedWithoutProjectRow();
    void driverNameChecked_data();
    void driverNameChecked();
    void noProjectRowKeepsMonitoringOff();
    void malformedFileOpensNothing_data();
    void malformedFileOpensNothing();
    void uncreatableDatabaseBoxUntranslated();
    void projectNamedSettingsKeepsProgramSettings();
    void failedSaveReported();
    void unsavableCharacterNamedAndSavedMessageGone();
    void importLeavesOutWhatCannotBeSaved();
    void randomBytesKeepTheDemoLabels();
    void unknownTypeNamedAndKept();
    void linkRestored_data();
    void linkRestored();
    void chartSectionsAndFolders();
    void dataLoggerPortsRefreshed();

private:
    // Fails the running test if the link cannot be made. The name gets ".so" appended, so
    // "LibTest" becomes LibTest.so.
    void makeDriver(const QString &name);
    // The value is the instance mode the window reads at start: "0" is the single-instance mode
    // with the shared file and "1" is the multiple-instance mode, as the data rows below use them.
    // It must therefore be called before m_f.create().
    void setMode(const QString &mode);
    // A project file with driver LibTest and the given labels in folder sub of the program folder.
    QString writeProject(const QString &sub, const QString &name, const QString &driver,
                         const QList<LabelRow> &labels = {});
    // Queues the path as the chooser's next answer, then triggers the open action.
    void open(const QString &path);
    Ui::MainWindow *ui() const { return m_f.window->form(); }

    // Holds the state that the test slots and helpers share: the folder, the window, the file
    // chooser answers, the message-box expectations and the ports reported.
    WindowFixture m_f;
};

void tst_ProjectWindow::init()
{
    // This runs before every test function and every data row, so no case sees the window or
    // settings of the one before.
    m_f.setUp();
}

void tst_ProjectWindow::cleanup()
{
    m_f.tearDown();
}

void tst_ProjectWindow::makeDriver(const QString &name)
{
    // The test driver under the project's name, so that the binding really loads it.
    QVERIFY(
        m_f.linkDriver(QStringLiteral(MORVELIN_TEST_DRIVER_DIR "/LibTestDriver.so"), name + ".so"));
}

// The QSettings object writes its value when it is destroyed at the end of this function, so the
// mode is on disk before the window is created and reads it.
void tst_ProjectWindow::setMode(const QString &mode)
{
    QSettings settings(m_f.path("settings.ini"), QSettings::IniFormat);
    settings.setValue("multiModeofAPP/Mode", mode);
}

QString tst_ProjectWindow::writeProject(const QString &sub, const QString &name,
                                        const QString &driver, const QList<LabelRow> &labels)
{
    return m_f.writeProject(sub, name, driver, labels);
}

// The answer has to be queued before the trigger, because the open action takes the chooser's
// answer as the file to open.
void tst_ProjectWindow::open(const QString &path)
{
    m_f.chooser->answers << path;
    ui()->action_openPro->trigger();
}

void tst_ProjectWindow::programOffersSystemDriversOnly()
{
    // The built program's driver folder, as the new-project dialog lists it: the test driver is
    // built elsewhere, so a user never binds a project to invented values.
    MainWindow *window = m_f.create();
    DialogNewProject *dialog = window->newProjectDialog();
    // The folder comes from the build, so the list reflects the drivers actually built for the
    // program. The exact order checked below is the order in which the combo box received them.
    dialog->loadDriveList(QStringLiteral(MORVELIN_DRIVER_DIR));
    auto *box = dialog->findChild<QComboBox *>("comboBox_libname");
    QStringList offered;
    for (int i = 0; i < box->count(); ++i)
        offered << box->itemText(i);
    QCOMPARE(offered, (QStringList{"LibCorvid", "LibVexmar"}));
}

// Creates a project, then opens and saves it in successive windows, and checks that the same
// history row is used throughout.
void tst_ProjectWindow::newSaveAndReopen()
{
    makeDriver("LibTest");
    QVERIFY(QDir(m_f.dir->path()).mkpath("proj"));
    // The apostrophe in the name tests quoting both in file paths and in the name stored in the
    // history database's project row.
    const QString path = m_f.path("proj/it's.dpro");

    // Created through the dialog.
    MainWindow *window = m_f.create();
    ui()->action_newPro->trigger();
    DialogNewProject *dialog = window->newProjectDialog();
    QVERIFY(dialog->isVisible());
    // The spy is attached before the click so that it records the emission.
    QSignalSpy created(dialog, &DialogNewProject::creatProject);
    dialog->findChild<QLineEdit *>("lineEdit_name")->setText("it's");
    // The answer is queued for the folder button clicked on the next line. Choosing the folder
    // lets the combo box select LibTest, the driver linked above.
    m_f.chooser->answers << m_f.path("proj");
    dialog->findChild<QPushButton *>("pushButton_dir")->click();
    QCOMPARE(dialog->findChild<QComboBox *>("comboBox_libname")->currentText(),
             QStringLiteral("LibTest"));
    dialog->findChild<QPushButton *>("pushButton_ok")->click();
    QCOMPARE(created.count(), 1);
    // The emitted path is the chosen folder plus the name plus ".dpro", i.e. proj/it's.dpro.
    QCOMPARE(created.first().at(0).toString(), path);
    QVERIFY(!dialog->isVisible());
    QVERIFY(ui()->centralwidget->isEnabled());
    QCOMPARE(window->projectFilePath(false), path);
    // projectFilePath(true) is the chart settings file. It lies in the program folder, not beside
    // the .dpro, and takes the project's base name: it's.ini.
    QCOMPARE(window->projectFilePath(true), m_f.path("it's.ini"));
    QCOMPARE(QSettings(m_f.path("it's.ini"), QSettings::IniFormat).value("Section/1").toString(),
             QStringLiteral("value"));
    // Kept so that the later openings can show they find this row again instead of adding a new
    // one.
    const int id = window->projectId();
    QVERIFY(id > 0);
    QVERIFY(ui()->pushButton_startMonitor->isEnabled());
    QVERIFY(ui()->action_savePro->isEnabled());

    // The file the dialog wrote opens: no labels, the link dialog keeps what it had.
    window = m_f.create();
    open(path);
    QCOMPARE(window->labelRowCount(), 0);
    QVERIFY(window->linkDialog()->linkString().isEmpty());
    QCOMPARE(window->projectId(), id);
    QVERIFY(ui()->pushButton_startMonitor->isEnabled());

    // Saved with labels and a link, then opened again unchanged.
    const QList<QStringList> rows{
        {"08:00", "D100", "say \"hi\" & <b>", "12.5", "m", "Int16"},
        {"", "D102", zh("压力 < 5 & \"高\""), "", "kPa", LabelTypes::dataTypeNames().at(25)},
    };
    // The link first: values are the link's controller's, and a link change empties them.
    window->linkDialog()->setLinkMode("net");
    window->linkDialog()->linkParameter("192.168.1.10:502");
    for (const QStringList &row : rows)
        window->addLabelRow(row);
    ui()->action_savePro->trigger();

    window = m_f.create();
    open(path);
    QCOMPARE(window->labelRows(), rows);
    QCOMPARE(window->linkDialog()->linkMode(), QStringLiteral("net"));
    QCOMPARE(window->linkDialog()->linkString(), QStringLiteral("192.168.1.10:502"));
    QCOMPARE(window->projectId(), id);
    // Three openings of the project still leave exactly one project row in the shared file, under
    // the file name without its folder.
    QCOMPARE(sqlRows(m_f.path("HistoryData.db"), "SELECT name FROM project"),
             QStringList{"it's.dpro"});
}

void tst_ProjectWindow::newProjectRefusesExistingOrUnwritableFile()
{
    makeDriver("LibTest");
    const QString path = writeProject("proj", "a", "LibTest", {{"", "D1", "", "", "", "Int16"}});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are kept so the test can prove that the refused creation leaves the existing file
    // untouched.
    const QByteArray before = file.readAll();
    file.close();

    MainWindow *window = m_f.create();
    ui()->action_newPro->trigger();
    DialogNewProject *dialog = window->newProjectDialog();
    QSignalSpy created(dialog, &DialogNewProject::creatProject);
    auto *ok = dialog->findChild<QPushButton *>("pushButton_ok");
    // An empty field does nothing at all.
    dialog->findChild<QLineEdit *>("lineEdit_name")->setText("a");
    // Only the name is set and the path field is still empty, so the click shows no box at all.
    ok->click();
    QCOMPARE(m_f.prompt->shown, 0);

    dialog->findChild<QLineEdit *>("lineEdit_path")->setText(m_f.path("proj"));
    // The expectation is registered before the click that shows the box. The title and the start
    // of the text must match it.
    m_f.prompt->expectStartingWith("warning", zh("新建工程"), zh("项目文件已存在"));
    ok->click();
    QCOMPARE(created.count(), 0);
    QVERIFY(dialog->isVisible());
    QVERIFY(window->projectFilePath(false).isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);

    // A file that cannot be written is reported the same way.
    dialog->findChild<QLineEdit *>("lineEdit_path")->setText(m_f.path("nowhere"));
    m_f.prompt->expectStartingWith("warning", zh("新建工程"), zh("无法创建项目文件"));
    ok->click();
    QCOMPARE(created.count(), 0);
    // A refused creation leaves nothing behind at the target path.
    QVERIFY(!QFileInfo::exists(m_f.path("nowhere")));
}

void tst_ProjectWindow::historyDatabaseByMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("notCreated");
    // Each row gives the mode, the history file that mode must use, and the file the other mode
    // would use, which must not be created.
    QTest::newRow("single-instance: shared file in the program folder") << "0"
                                                                        << "HistoryData.db"
                                                                        << "proj/a.db";
    QTest::newRow("multiple-instance: a.db beside a.dpro") << "1"
                                                           << "proj/a.db"
                                                           << "HistoryData.db";
}

void tst_ProjectWindow::historyDatabaseByMode()
{
    QFETCH(QString, mode);
    QFETCH(QString, database);
    QFETCH(QString, notCreated);
    makeDriver("LibTest");
    setMode(mode);
    const QString path = writeProject("proj", "a", "LibTest");
    // Opened from elsewhere, the file is still the one of the mode.
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    MainWindow *window = m_f.create();
    open(path);
    QCOMPARE(window->databaseFileName(), m_f.path(database));
    QVERIFY(!QFileInfo::exists(m_f.path(notCreated)));
    // The tables read back from sqlite_master, ordered by name, must equal the schema statements,
    // so the file was created complete.
    QCOMPARE(sqlRows(m_f.path(database), "SELECT sql FROM sqlite_master WHERE type = 'table' "
                                         "ORDER BY name"),
             SQLiteHandler::schemaStatements());
    QVERIFY(window->projectId() > 0);
}

void tst_ProjectWindow::modeSwitchMovesOpenProject()
{
    makeDriver("LibTest");
    // Another project first, so that a's row has a different id in the shared file.
    writeProject("proj", "other", "LibTest");
    const QString path = writeProject("proj", "a", "LibTest");
    MainWindow *window = m_f.create();
    // No mode is set, so both openings use the shared file; the open project is then a.
    open(m_f.path("proj/other.dpro"));
    open(path);
    QCOMPARE(window->projectId(), 2);

    m_f.prompt->expect("information", zh("提示"), zh("多应用模式已开启。"));
    // Switching to multiple-instance mode moves the open project into its own file beside the
    // .dpro. The information box expected above is shown on the switch.
    ui()->action_openMM->trigger();
    QCOMPARE(window->databaseFileName(), m_f.path("proj/a.db"));
    QCOMPARE(sqlRows(m_f.path("proj/a.db"), "SELECT id FROM project WHERE name = 'a.dpro'"),
             QStringList{"1"});
    QCOMPARE(window->projectId(), 1);
}

void tst_ProjectWindow::modeSwitchRefusedWithoutProjectRow()
{
    makeDriver("LibTest");
    const QString path = writeProject("proj", "a", "LibTest");
    // The project's own file is there but takes no project row.
    makeRowlessDatabase(m_f.path("proj/a.db"));
    MainWindow *window = m_f.create();
    open(path);
    const int id = window->projectId();
    QVERIFY(id > 0);

    // The box text is the fixed line, the file path in native separators, and then the SQLite
    // error raised by the trigger.
    m_f.prompt->expectStartingWith("critical", "Error",
                                   zh("数据库无相关ID或数据") + "\n"
                                       + QDir::toNativeSeparators(m_f.path("proj/a.db"))
                                       + "\nrefused");
    ui()->action_openMM->trigger();
    // Nothing moved: the mode, its setting, the file and the project's row in it.
    QCOMPARE(window->instanceMode(), QStringLiteral("0"));
    QVERIFY(ui()->action_openMM->isEnabled());
    QCOMPARE(window->databaseFileName(), m_f.path("HistoryData.db"));
    QCOMPARE(window->historyDatabase()->databaseFile(), m_f.path("HistoryData.db"));
    QCOMPARE(window->projectId(), id);
    QVERIFY(ui()->pushButton_startMonitor->isEnabled());
    QCOMPARE(QSettings(m_f.path("settings.ini"), QSettings::IniFormat)
                 .value("multiModeofAPP/Mode")
                 .toString(),
             QStringLiteral("0"));
}

void tst_ProjectWindow::driverNameChecked_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("warning");
    QTest::newRow("library in libdrive") << "LibTest"
                                         << "";
    QTest::newRow("parent folder") << "../LibTest"
                                   << "驱动库名称无效";
    QTest::newRow("absolute path") << "%1/LibTest"
                                   << "驱动库名称无效";
    QTest::newRow("backslash") << "..\\LibTest"
                               << "驱动库名称无效";
    QTest::newRow("not in libdrive") << "Missing"
                                     << "在 ";
}

void tst_ProjectWindow::driverNameChecked()
{
    QFETCH(QString, driver);
    QFETCH(QString, warning);
    makeDriver("LibTest");
    // A library beside libdrive, where "../LibTest" would lead.
    writeBytes(m_f.path("LibTest.so"), QByteArray());
    // "%1" becomes the fixture folder, giving an absolute path. The copy keeps driver as it was
    // fetched.
    const QString path = writeProject("proj", "a", QString(driver).replace("%1", m_f.dir->path()),
                                      {{"", "D1", "", "", "", "Int16"}});
    MainWindow *window = m_f.create();
    if (!warning.isEmpty())
        m_f.prompt->expectStartingWith("warning", zh("警告"), warning);
    open(path);
    // The labels are there either way; only a found driver lets monitoring start.
    QCOMPARE(window->labelRowCount(), 1);
    // A row with an empty warning expects no box, and only that case enables the start button.
    QCOMPARE(ui()->pushButton_startMonitor->isEnabled(), warning.isEmpty());
}

void tst_ProjectWindow::noProjectRowKeepsMonitoringOff()
{
    makeDriver("LibTest");
    setMode("1");
    const QString good = writeProject("proj", "good", "LibTest");
    const QString bad = writeProject("proj", "bad", "LibTest");
    // Only bad's own file refuses rows. In mode 1, good uses proj/good.db and opens normally.
    makeRowlessDatabase(m_f.path("proj/bad.db"));
    MainWindow *window = m_f.create();
    open(good);
    QVERIFY(window->projectId() > 0);
    QVERIFY(ui()->pushButton_startMonitor->isEnabled());

    // Said with the file and why, as a mode switch to that file says it.
    m_f.prompt->expectStartingWith("critical", "Error",
                                   zh("数据库无相关ID或数据") + "\n"
                                       + QDir::toNativeSeparators(m_f.path("proj/bad.db"))
                                       + "\nrefused");
    open(bad);
    // A pending count of zero means the expected box was actually shown.
    QCOMPARE(m_f.prompt->pending(), 0);
    QVERIFY(m_f.prompt->texts.last().endsWith("\n" + zh("无法开始监视。")));
    // The id of -1 means no project row, and the start button goes off with it.
    QCOMPARE(window->projectId(), -1);
    QVERIFY(!ui()->pushButton_startMonitor->isEnabled());
    QCOMPARE(window->statusBar()->currentMessage(), zh("数据库无相关ID或数据"));
}

void tst_ProjectWindow::malformedFileOpensNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");
    QTest::newRow("cut off mid-list") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                    "<pro>\n"
                                                    "    <drivelib>LibTest</drivelib>\n"
                                                    "    <label>\n"
                                                    "        <item label=\"D1\" type=\"Int16\"/>\n"
                                                    "        <item label=\"D2\" type=\"In")
                                      << 6;
    QTest::newRow("broken element") << QByteArray("<pro>\n"
                                                  "    <drivelib>LibTest</drivelib>\n"
                                                  "    <label>\n"
                                                  "        <item label=\"D1\" type=\"Int16\"/>\n"
                                                  "        <item label=\"D2\" <oops/>\n"
                                                  "    </label>\n"
                                                  "</pro>\n")
                                    << 5;
    QTest::newRow("empty") << QByteArray() << 1;
    QTest::newRow("not XML") << QByteArray("time,label,type\n,D1,Int16\n") << 1;
    QTest::newRow("another root element") << QByteArray(
        "<?xml version=\"1.0\"?>\n<project>\n<drivelib>LibTest</drivelib>\n</project>\n")
                                          << 2;
}

void tst_ProjectWindow::malformedFileOpensNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    makeDriver("LibTest");
    setMode("1");
    const QList<LabelRow> labels{{"", "D7", "", "", "", "Int16"}};
    const QString good = writeProject("proj", "good", "LibTest", labels);
    const QString bad = m_f.path("proj/bad.dpro");
    writeBytes(bad, content);
    MainWindow *window = m_f.create();
    open(good);
    // After a successful open the status bar shows the opened path.
    QCOMPARE(window->statusBar()->currentMessage(), good);
    const int id = window->projectId();

    // One box naming the file and the line; no driver box for a name never read.
    m_f.prompt->expectStartingWith("warning", zh("打开工程"),
                                   zh("项目文件 %1 第 %2 行有错误").arg(bad).arg(line));
    open(bad);
    // Exactly one box was shown, so a file that failed to read never gets as far as the driver
    // check.
    QCOMPARE(m_f.prompt->shown, 1);
    QCOMPARE(window->projectFilePath(false), good);
    QCOMPARE(window->projectId(), id);
    QCOMPARE(window->labelRows(), (QList<QStringList>{{"", "D7", "", "", "", "Int16"}}));
    // In mode 1, a project that did not open creates no history file of its own.
    QVERIFY(!QFileInfo::exists(m_f.path("proj/bad.db")));

    // Saving writes the open project, never the file that did not read.
    ui()->action_savePro->trigger();
    QFile file(bad);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bad file keeps its bytes, and the good file still holds the one label it was written
    // with.
    QCOMPARE(file.readAll(), content);
    QCOMPARE(ProjectFile::read(good).data.labels, labels);
}

void tst_ProjectWindow::uncreatableDatabaseBoxUntranslated()
{
    // A shared database whose file cannot be made (a link into a missing folder fails even for
    // root), with the English catalogue: the box keeps its fixed texts.
    makeDriver("LibTest");
    setMode("0");
    QSettings(m_f.path("settings.ini"), QSettings::IniFormat)
        .setValue("Language/language", "English");
    // A symbolic link named HistoryData.db points into a folder that does not exist. Creating the
    // database through it therefore fails.
    QVERIFY(QFile::link(m_f.path("missing/HistoryData.db"), m_f.path("HistoryData.db")));
    const QString path = writeProject("proj", "a", "LibTest", {{"", "D1", "", "", "", "Int16"}});
    MainWindow *window = m_f.create();
    // The menu title in English shows that the English catalogue is loaded before the project
    // opens.
    QCOMPARE(ui()->menu_file->title(), QStringLiteral("File"));
    // The file is named, and what did not happen.
    m_f.prompt->expectStartingWith(
        "critical", "Error",
        zh("无法创建文件！") + "\n" + QDir::toNativeSeparators(m_f.path("HistoryData.db")) + "\n");
    open(path);
    // Only the closing sentence of the box is in English; the expected start is the fixed text,
    // the native path and a newline.
    QVERIFY2(m_f.prompt->texts.last().endsWith("\nThe project was not opened."),
             qPrintable(m_f.prompt->texts.last()));
    // A failed database creation leaves no project open and the label table empty.
    QVERIFY(window->projectFilePath(false).isEmpty());
    QCOMPARE(window->labelRowCount(), 0);
}

void tst_ProjectWindow::projectNamedSettingsKeepsProgramSettings()
{
    makeDriver("LibTest");
    const QString path = writeProject("proj", "settings", "LibTest");
    MainWindow *window = m_f.create();
    open(path);
    // A project named "settings" would otherwise share settings.ini with the program, so its chart
    // file becomes settings.dpro.ini.
    QCOMPARE(window->projectFilePath(true), m_f.path("settings.dpro.ini"));
    // Writing a Section key and syncing it must leave the program's file with its mode key and
    // without a Section group.
    window->projectSettings()->setValue("Section/0", 0);
    window->projectSettings()->sync();
    const QSettings program(m_f.path("settings.ini"), QSettings::IniFormat);
    QVERIFY(program.contains("multiModeofAPP/Mode"));
    QVERIFY(!program.childGroups().contains("Section"));
}

void tst_ProjectWindow::failedSaveReported()
{
    makeDriver("LibTest");
    const QString path = writeProject("gone", "a", "LibTest");
    MainWindow *window = m_f.create();
    open(path);
    // The project's folder is removed after opening, so saving cannot create the file again.
    QVERIFY(QDir(m_f.path("gone")).removeRecursively());
    m_f.prompt->expectStartingWith("critical", zh("错误"), zh("无法保存项目文件"));
    ui()->action_savePro->trigger();
    QVERIFY(!QFileInfo::exists(path));
    // The label count stays at zero, because the project was written with no labels.
    QCOMPARE(window->labelRowCount(), 0);
}

void tst_ProjectWindow::unsavableCharacterNamedAndSavedMessageGone()
{
    makeDriver("LibTest");
    const QString path = writeProject("p", "a", "LibTest", {{"", "LW1", "tank", "", "", "Int16"}});
    MainWindow *window = m_f.create();
    open(path);
    // A first save that succeeds records the bytes on disk and shows the saved message.
    ui()->action_savePro->trigger();
    QCOMPARE(window->statusBar()->currentMessage(), zh("工程已保存：%1").arg(path));
    // Reads the saved bytes. If the file cannot be opened, the result is an empty array, and the
    // comparison at the end then fails.
    const QByteArray saved = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // A character pasted into a cell that XML cannot carry.
    window->addLabelRow({"", "LW2", "bell\a", "", "", "Int16"});
    // The message names the file, table row 2, label LW2 and the code point.
    m_f.prompt->expect("critical", zh("错误"),
                       zh("无法保存项目文件 %1：第 2 行（标签 LW2）的描述含有项目文件无法保存的"
                          "字符 U+0007")
                           .arg(path));
    ui()->action_savePro->trigger();
    // The status bar now shows the not-saved message instead of the earlier saved one.
    QCOMPARE(window->statusBar()->currentMessage(), zh("工程未保存：%1").arg(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The failed save leaves the file exactly as the first save wrote it.
    QCOMPARE(file.readAll(), saved);
}

void tst_ProjectWindow::importLeavesOutWhatCannotBeSaved()
{
    makeDriver("LibTest");
    const QString path = writeProject("p", "a", "LibTest");
    MainWindow *window = m_f.create();
    open(path);
    const QString csv = m_f.path("labels.csv");
    // LW1 contains U+0007 and LW2 contains U+000B, neither of which XML can carry. Only LW3 is
    // clean, so the import message counts one record and two skipped rows.
    writeBytes(csv, "time,label,describe,value,unit,type\n,LW1,a\x07,,,Int16\n,LW2,b\x0b,,,Int16\n"
                    ",LW3,c,,,Int16\n");
    m_f.chooser->answers << csv;
    m_f.prompt->expect("information", zh("信息"), zh("导入完成：1条记录，跳过2行"));
    // The fourth action of the label menu is the one that reads the chosen CSV file here.
    window->labelMenu()->actions().at(3)->trigger();
    QCOMPARE(window->labelRows(), (QList<LabelRow>{{"", "LW3", "c", "", "", "Int16"}}));
    // So the next save works.
    ui()->action_savePro->trigger();
    QCOMPARE(window->statusBar()->currentMessage(), zh("工程已保存：%1").arg(path));
    // Reading the saved file back gives the same labels as the table.
    QCOMPARE(ProjectFile::read(path).data.labels, window->labelRows());
}

void tst_ProjectWindow::randomBytesKeepTheDemoLabels()
{
    // The real Vexmar driver from the build is linked, because the demo project binds to it.
    QVERIFY(m_f.linkDrivers(QStringLiteral(MORVELIN_DRIVER_DIR), {"LibVexmar.so"}));
    const QString path = m_f.path("vexmar-demo.dpro");
    QVERIFY(QFile::copy(QStringLiteral(MORVELIN_SOURCE_DIR "/examples/vexmar-demo.dpro"), path));
    MainWindow *window = m_f.create();
    open(path);
    const QList<LabelRow> demo = window->labelRows();
    // The copied demo project opens with its 47 labels, and the test compares against this list
    // later.
    QCOMPARE(demo.size(), 47);

    // Noise two of whose lines happen to cut into six fields.
    QRandomGenerator random(8);
    QByteArray noise(20 * 1024, '\0');
    for (char &b : noise)
        b = char(random.bounded(256));
    writeBytes(m_f.path("noise.csv"), noise);
    m_f.chooser->answers << m_f.path("noise.csv");
    // The noise has no importable label, so a warning box is shown instead of the information box.
    m_f.prompt->expectStartingWith("warning", zh("警告"), zh("导入失败：文件中没有可导入的标签"));
    window->labelMenu()->actions().at(3)->trigger();
    // The failed import leaves the demo labels unchanged, and the next save still succeeds.
    QCOMPARE(window->labelRows(), demo);
    ui()->action_savePro->trigger();
    QCOMPARE(window->statusBar()->currentMessage(), zh("工程已保存：%1").arg(path));
}

void tst_ProjectWindow::unknownTypeNamedAndKept()
{
    makeDriver("LibTest");
    const QList<LabelRow> rows{{"", "LW1", "", "", "", "no_such_type"},
                               {"", "LW2", "", "", "", "Int16"}};
    const QString path = writeProject("p", "a", "LibTest", rows);
    // The template reports the count of unrecognised types and lists each label in %1 as "label
    // (type)".
    const QString what
        = zh("1 个标签的数据类型无法识别，按 \"null\" 处理（不监视，不能写值）；表中保留"
             "原来的类型文本，保存时原样写回。请为它们选择数据类型：\n%1");
    MainWindow *window = m_f.create();
    m_f.prompt->expect("warning", zh("打开工程"), what.arg("LW1 (no_such_type)"));
    open(path);
    QCOMPARE(m_f.prompt->pending(), 0);
    // The unknown type is treated as null, while the table keeps the original text no_such_type.
    QCOMPARE(window->labelDataType(0), int(null));
    QCOMPARE(window->labelDataType(1), int(Int16));
    QCOMPARE(window->labelRows(), rows);
    // Saved back as it was read.
    ui()->action_savePro->trigger();
    // Saving writes the unknown type text back unchanged.
    QCOMPARE(ProjectFile::read(path).data.labels, rows);

    const QString csv = m_f.path("labels.csv");
    // Int61 is not a known type but bool is, so both rows are imported and only LW9 is listed. The
    // box is a warning, but its title is the import information title.
    writeBytes(csv, "time,label,describe,value,unit,type\n,LW9,,,,Int61\n,LW8,,,,bool\n");
    m_f.chooser->answers << csv;
    m_f.prompt->expect("warning", zh("信息"),
                       zh("导入完成：2条记录，跳过0行\n\n") + what.arg("LW9 (Int61)"));
    window->labelMenu()->actions().at(3)->trigger();
    // Row 0 now holds LW9, with type null and its text Int61 kept in the last column.
    QCOMPARE(window->labelDataType(0), int(null));
    QCOMPARE(window->labelRows().first().last(), QStringLiteral("Int61"));
}

void tst_ProjectWindow::linkRestored_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("port");
    // stored is the text in the file, link is what the dialog reports after opening, and port is
    // what the port combo box shows. In the short case only the port name is stored, and the link
    // gets 115200,8,1,N added. A network link leaves the combo box on ttyS0.
    QTest::newRow("Linux USB adapter") << "com"
                                       << "ttyUSB0,115200,8,1,N"
                                       << "ttyUSB0,115200,8,1,N"
                                       << "ttyUSB0";
    QTest::newRow("pseudo-terminal") << "com"
                                     << "/dev/pts/4,9600,8,1,N"
                                     << "/dev/pts/4,9600,8,1,N"
                                     << "/dev/pts/4";
    QTest::newRow("short text") << "com"
                                << "ttyS1"
                                << "ttyS1,115200,8,1,N"
                                << "ttyS1";
    QTest::newRow("network") << "net"
                             << "192.168.1.10:502"
                             << "192.168.1.10:502"
                             << "ttyS0";
}

void tst_ProjectWindow::linkRestored()
{
    QFETCH(QString, mode);
    QFETCH(QString, stored);
    QFETCH(QString, link);
    QFETCH(QString, port);
    makeDriver("LibTest");
    ProjectData data;
    data.driveLibName = "LibTest";
    // The link fields are written with hasConnect set, and the test expects the opened project to
    // restore them.
    data.hasConnect = true;
    data.linkMode = mode;
    data.linkParameter = stored;
    QVERIFY(ProjectFile::write(m_f.path("a.dpro"), data));
    // Neither port is listed by the system.
    m_f.ports = QStringList{"ttyS0"};
    MainWindow *window = m_f.create();
    open(m_f.path("a.dpro"));
    QCOMPARE(window->linkDialog()->linkMode(), mode);
    QCOMPARE(window->linkDialog()->linkString(), link);
    // The combo box shows the stored port even though the port list reported only contains ttyS0.
    QCOMPARE(window->linkDialog()->findChild<QComboBox *>("comboBox_comx")->currentText(), port);

    // Opened from the menu over the program's stored defaults ("0,0,0,0", port 0), the dialog
    // shows the link the project uses, ready to confirm unchanged.
    ui()->action_SetLink->trigger();
    DialogSetLink *dialog = window->linkDialog();
    QVERIFY(dialog->isVisible());
    // The radio button matching the mode, e.g. radioButton_net, is checked.
    QCOMPARE(dialog->findChild<QRadioButton *>("radioButton_" + mode)->isChecked(), true);
    QCOMPARE(dialog->findChild<QComboBox *>("comboBox_comx")->currentText(), port);
    if (mode == "net") {
        QCOMPARE(dialog->findChild<QLineEdit *>("lineEdit_ip")->text() + ":"
                     + dialog->findChild<QLineEdit *>("lineEdit_port")->text(),
                 link);
    } else {
        // Section 1 of "ttyUSB0,115200,8,1,N" is "115200", the baud rate the combo box must show.
        QCOMPARE(dialog->findChild<QComboBox *>("comboBox_baud")->currentText(),
                 link.section(',', 1, 1));
    }
    auto *ok = dialog->findChild<QPushButton *>("pushButton_ok");
    QVERIFY(ok->isEnabled());
    ok->click();
    // Confirming without changes leaves the link string as it was restored.
    QCOMPARE(dialog->linkString(), link);
}

void tst_ProjectWindow::chartSectionsAndFolders()
{
    makeDriver("LibTest");
    const QString path = writeProject("proj", "a", "LibTest");
    {
        QSettings sections(m_f.path("a.ini"), QSettings::IniFormat);
        sections.setValue("Section/0", 2);
        sections.setValue("Section1/name", "Tank");
        sections.setValue("Section2/name", "Pump");
    }
    MainWindow *window = m_f.create();
    open(path);
    QCOMPARE(window->projectFilePath(true), m_f.path("a.ini"));
    // Both classification combo boxes get the section names in order.
    for (QComboBox *combo : {ui()->dataClassification, ui()->dataClassification1}) {
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("Tank"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Pump"));
    }
    // The start folder goes to the program settings, never into the project's file.
    QCOMPARE(window->programSettings()->value("Path/dPro").toString(), m_f.path("proj"));
    QVERIFY(!window->projectSettings()->contains("Path/dPro"));
    // Exactly one chooser call was made, with "dpro", because the project was opened once.
    QCOMPARE(m_f.chooser->calls, QStringList{"dpro"});
}

void tst_ProjectWindow::dataLoggerPortsRefreshed()
{
    m_f.ports = QStringList{"ttyS0"};
    m_f.create();
    // Page 5 is the one whose port combo box comboBox_comB is checked. Showing it fills the box
    // from the ports the fixture reports.
    ui()->tabWidget->setCurrentIndex(5);
    QCOMPARE(ui()->comboBox_comB->count(), 1);

    // An adapter plugged in later appears the next time the page is shown.
    m_f.ports = QStringList{"ttyS0", "ttyUSB0"};
    // Switching to another page and back shows page 5 again, which reads the port list anew.
    ui()->tabWidget->setCurrentIndex(0);
    ui()->tabWidget->setCurrentIndex(5);
    QCOMPARE(ui()->comboBox_comB->count(), 2);
    QCOMPARE(ui()->comboBox_comB->itemText(1), QStringLiteral("ttyUSB0"));
}

// Generates main, which creates the application object that the widgets need and runs every test
// slot.
QTEST_MAIN(tst_ProjectWindow)

#include "tst_projectwindow.moc"
