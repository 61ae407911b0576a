// A link or a label changed under what holds it, through the real window and both real drivers
// against two controllers that hold different values: monitoring polls, stores, shows and saves
// one controller, the one the settings and the project name; a row whose address or type is
// edited no longer carries the value of the label it named before.
#include "dialogsetlink.h"
#include "dialogwritelabel.h"
#include "drivebaseclass.h"
#include "projectfile.h"
#include "s7peerprocess.h"
#include "sqlrows.h"
#include "ui_mainwindow.h"
#include "vexmarsimprocess.h"
#include "windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QStatusBar>

namespace {

QString zh(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One controller to poll: a Vexmar simulator (with its pattern, or all zeros) or a Snap7 server
// whose first data-block byte is given.
class Controller
{
public:
    bool start(const QString &driver, int flavour)
    {
        if (driver == QLatin1String("vexmar")) {
            m_sim = std::make_unique<VexmarSimProcess>();
            // One model starts with its pattern, the other with zeros: every value differs.
            return m_sim->startUdp(flavour == 0 ? QStringList{QStringLiteral("--pattern")}
                                                : QStringList());
        }
        m_peer = std::make_unique<S7PeerProcess>();
        const QString byte = flavour == 0 ? QStringLiteral("2a") : QStringLiteral("63");
        return m_peer->startSnap7({QStringLiteral("DB:1:") + byte + QStringLiteral("00000000")});
    }
    QString port() const
    {
        return QString::number(m_sim ? m_sim->port() : quint16(m_peer->port()));
    }
    QString link() const { return QStringLiteral("127.0.0.1:") + port(); }

private:
    std::unique_ptr<VexmarSimProcess> m_sim;
    std::unique_ptr<S7PeerProcess> m_peer;
};

} // namespace

class tst_LinkChange : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void monitoringHoldsItsLink_data();
    void monitoringHoldsItsLink();
    void editedRowLeavesItsValue_data();
    void editedRowLeavesItsValue();

private:
    MainWindow *openProject(const QString &driver, const QString &link,
                            const QList<LabelRow> &rows);
    void startMonitoring();
    void stopMonitoring();
    void tick() { m_f.window->onMonitorTimeout(); }
    QString value(int row = 0) const { return m_f.window->labelItem(row, 3)->text(); }
    // The link, mode and first label's value the saved project file holds.
    ProjectData saved();
    QStringList stored(const QString &label) const
    {
        return sqlRows(m_f.path("HistoryData.db"),
                       QStringLiteral("SELECT value FROM data WHERE label = '%1'").arg(label));
    }
    QString settingsPort() const
    {
        return QSettings(m_f.path("settings.ini"), QSettings::IniFormat)
            .value("Link/Port")
            .toString();
    }
    template<typename T>
    T *linkWidget(const char *name) const
    {
        return m_f.window->linkDialog()->findChild<T *>(name);
    }

    WindowFixture m_f;
    QString m_projectPath;
};

void tst_LinkChange::init()
{
    m_f.setUp();
    QVERIFY(m_f.linkDrivers(QStringLiteral(MORVELIN_DRIVER_DIR), {"LibVexmar.so", "LibCorvid.so"}));
}

void tst_LinkChange::cleanup()
{
    if (m_f.window && m_f.window->driver())
        m_f.window->driver()->DestroyFree();
    m_f.tearDown();
}

MainWindow *tst_LinkChange::openProject(const QString &driver, const QString &link,
                                        const QList<LabelRow> &rows)
{
    m_projectPath = m_f.writeProject(
        QStringLiteral("projects"), QStringLiteral("line"),
        driver == QLatin1String("vexmar") ? QStringLiteral("LibVexmar") : QStringLiteral("LibCorvid"),
        rows, link);
    if (m_projectPath.isEmpty())
        return nullptr;
    MainWindow *window = m_f.create();
    // Every pause of a tick returns at once: a tick runs whole when the test calls it.
    window->setMonitorPause([](int) {});
    window->samplingSeconds = 300;
    return window->openProjectFile(m_projectPath) ? window : nullptr;
}

void tst_LinkChange::startMonitoring()
{
    m_f.window->form()->pushButton_startMonitor->click();
    // The test takes every tick itself.
    m_f.window->monitorTimer()->stop();
    QVERIFY(m_f.window->monitorRunning());
}

void tst_LinkChange::stopMonitoring()
{
    m_f.window->form()->pushButton_stopMonitor->click();
    QVERIFY(!m_f.window->monitorRunning());
}

ProjectData tst_LinkChange::saved()
{
    m_f.window->form()->action_savePro->trigger();
    return ProjectFile::read(m_projectPath).data;
}

void tst_LinkChange::monitoringHoldsItsLink_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("type");
    QTest::newRow("LibVexmar, two simulators") << "vexmar"
                                               << "AI4"
                                               << "Int16";
    QTest::newRow("LibCorvid, two Snap7 servers") << "s7"
                                                  << "DB1.DBB0"
                                                  << "UInt8";
}

void tst_LinkChange::monitoringHoldsItsLink()
{
    QFETCH(QString, driver);
    QFETCH(QString, label);
    QFETCH(QString, type);
    if (driver == QLatin1String("s7") && !snap7Installed())
        QSKIP("the Snap7 server is not installed (scripts/setup.sh installs it)");
    Controller a;
    Controller b;
    QVERIFY(a.start(driver, 0));
    QVERIFY(b.start(driver, 1));
    MainWindow *window = openProject(driver, a.link(), {{"", label, "", "", "", type}});
    QVERIFY(window);
    startMonitoring();
    tick();
    const QString valueA = value();
    QVERIFY(!valueA.isEmpty());
    QCOMPARE(window->labelItem(0, 3)->foreground().color(), QColor(0, 205, 0));

    // While monitoring runs the dialog shows the link in use and says why it cannot change.
    window->form()->action_SetLink->trigger();
    QVERIFY(window->linkDialog()->isVisible());
    QCOMPARE(linkWidget<QLineEdit>("lineEdit_port")->text(), a.port());
    QVERIFY(!linkWidget<QLineEdit>("lineEdit_port")->isEnabled());
    QVERIFY(!linkWidget<QRadioButton>("radioButton_com")->isEnabled());
    QVERIFY(!linkWidget<QPushButton>("pushButton_ok")->isEnabled());
    QLabel *note = linkWidget<QLabel>("label_held");
    QVERIFY(note && note->isVisible());
    QVERIFY(note->text().contains(zh("停止监视")));
    // Not even the handler itself stores a link then.
    const QString portBefore = settingsPort();
    linkWidget<QLineEdit>("lineEdit_port")->setText(b.port());
    QVERIFY(QMetaObject::invokeMethod(window->linkDialog(), "on_pushButton_ok_clicked"));
    QVERIFY(!window->linkDialog()->isVisible());
    QCOMPARE(window->linkDialog()->linkString(), a.link());
    QCOMPARE(settingsPort(), portBefore);

    tick();
    QCOMPARE(value(), valueA);
    QCOMPARE(stored(label), (QStringList{valueA, valueA}));
    ProjectData data = saved();
    QCOMPARE(data.linkParameter, a.link());
    QCOMPARE(data.labels.value(0).value(3), valueA);

    // Stopped, the link changes as the user confirms it; A's value goes with A.
    stopMonitoring();
    window->form()->action_SetLink->trigger();
    QVERIFY(!note->isVisible());
    QVERIFY(linkWidget<QLineEdit>("lineEdit_port")->isEnabled());
    linkWidget<QLineEdit>("lineEdit_port")->setText(b.port());
    linkWidget<QPushButton>("pushButton_ok")->click();
    QCOMPARE(window->linkDialog()->linkString(), b.link());
    QCOMPARE(settingsPort(), b.port());
    QCOMPARE(value(), QString());
    data = saved();
    QCOMPARE(data.linkParameter, b.link());
    QCOMPARE(data.labels.value(0).value(3), QString());

    startMonitoring();
    tick();
    const QString valueB = value();
    QVERIFY(!valueB.isEmpty());
    QVERIFY2(valueB != valueA, qPrintable(valueB));
    QCOMPARE(stored(label), (QStringList{valueA, valueA, valueB}));
    data = saved();
    QCOMPARE(data.linkParameter, b.link());
    QCOMPARE(data.labels.value(0).value(3), valueB);
    stopMonitoring();
    QCOMPARE(m_f.prompt->shown, 0);
}

void tst_LinkChange::editedRowLeavesItsValue_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("edit");
    QTest::newRow("address AI4 to AI6") << 1 << "AI6";
    QTest::newRow("type Int16 to UInt16") << 5 << "UInt16";
}

void tst_LinkChange::editedRowLeavesItsValue()
{
    QFETCH(int, column);
    QFETCH(QString, edit);
    VexmarSimProcess sim;
    QVERIFY(sim.startUdp({QStringLiteral("--pattern")}));
    // The file carries a value of its own for the label: it is AI4's too.
    MainWindow *window
        = openProject("vexmar", QStringLiteral("127.0.0.1:%1").arg(sim.port()),
                      {{"", "AI4", "", "4444", "", "Int16"}, {"", "AI5", "", "5555", "", "Int16"}});
    QVERIFY(window);
    QCOMPARE(value(), QStringLiteral("4444"));
    startMonitoring();
    tick();
    stopMonitoring();
    const QString polled = value();
    QVERIFY(!polled.isEmpty() && polled != QLatin1String("4444"));
    const QString polledTime = window->labelItem(0, 0)->text();
    QVERIFY(!polledTime.isEmpty());

    // Unlocking the cells, and an edit of what the row does not read by, keep the value.
    window->show();
    window->onPermissionGranted();
    QTableView *view = window->form()->tableView_label;
    const QModelIndex description = window->labelModel()->index(0, 2);
    view->setCurrentIndex(description);
    view->edit(description);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(description));
    QVERIFY(editor);
    editor->setText("tank");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(window->labelItem(0, 2)->text(), QStringLiteral("tank"), 5000);
    QCOMPARE(value(), polled);

    // The user's edit, as the cell's editor commits it.
    const QModelIndex cell = window->labelModel()->index(0, column);
    view->setCurrentIndex(cell);
    view->edit(cell);
    if (column == 1) {
        editor = qobject_cast<QLineEdit *>(view->indexWidget(cell));
        QVERIFY(editor);
        editor->setText(edit);
        QTest::keyClick(editor, Qt::Key_Return);
    } else {
        auto *selector = qobject_cast<QComboBox *>(view->indexWidget(cell));
        QVERIFY(selector);
        const int entry = selector->findText(edit);
        selector->setCurrentIndex(entry);
        emit selector->activated(entry);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!view->indexWidget(cell), 5000);
    QCOMPARE(window->labelRows().first().value(column), edit);

    // Not yet polled: no value, no time; the other row keeps its own.
    QCOMPARE(value(), QString());
    QCOMPARE(window->labelItem(0, 0)->text(), QString());
    QVERIFY(!window->labelItem(1, 3)->text().isEmpty());
    ProjectData data = saved();
    QCOMPARE(data.labels.value(0).value(3), QString());
    QCOMPARE(data.labels.value(0).value(0), QString());
    // The write dialog starts from nothing the old label held.
    view->selectionModel()->select(window->labelItem(0, 3)->index(),
                                   QItemSelectionModel::ClearAndSelect);
    window->labelMenu()->actions().at(1)->trigger();
    auto *writeValue = window->writeDialog()->findChild<QLineEdit *>("lineEdit");
    QVERIFY(writeValue);
    QVERIFY2(writeValue->text() != polled && writeValue->text() != QLatin1String("4444"),
             qPrintable(writeValue->text()));
    window->writeDialog()->findChild<QPushButton *>("pushButton_cancel")->click();

    // A poll fills it with the edited label's own reading.
    startMonitoring();
    tick();
    stopMonitoring();
    QVERIFY(!value().isEmpty());
    QVERIFY(!window->labelItem(0, 0)->text().isEmpty());
    if (column == 1)
        QVERIFY2(value() != polled, qPrintable(value()));
    QCOMPARE(m_f.prompt->shown, 0);
}

QTEST_MAIN(tst_LinkChange)
#include "tst_linkchange.moc"
