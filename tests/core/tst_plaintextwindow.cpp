// Text that comes from a project file is shown as text, on a real X server: a driver-library
// name in the program's own message box and a label name in the write dialog stay the markup
// they spell, never a heading and a picture.
#include "dialogwritelabel.h"
#include "ui_mainwindow.h"
#include "widgetprompt.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

namespace {

QString zh(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Markup a project file may carry: a heading and a picture from a local file.
const QString markup = QStringLiteral("<h1>X</h1><img src=\"/usr/share/pixmaps/debian-logo.png\">");

// What a label shows: its text format, and the text as drawn (the accessible name is the
// rendered document's plain text where the label draws markup).
struct Shown
{
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QString rendered;
};

Shown shownBy(const QLabel *label)
{
    Shown shown;
    shown.format = label->textFormat();
    shown.text = label->text();
    if (QAccessibleInterface *a
        = QAccessible::queryAccessibleInterface(const_cast<QLabel *>(label)))
        shown.rendered = a->text(QAccessible::Name);
    return shown;
}

} // namespace

class tst_PlainTextWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_f.setUp(); }
    void cleanup() { m_f.tearDown(); }
    void driverNameInTheBox();
    void labelNameInTheWriteDialog();

private:
    WindowFixture m_f;
};

void tst_PlainTextWindow::driverNameInTheBox()
{
    // The program's own boxes.
    WidgetPrompt boxes;
    m_f.boxes = &boxes;
    const QString path
        = m_f.writeProject("proj", "proj", markup, {{"", "D1", "", "", "", "Int16"}});
    QVERIFY(!path.isEmpty());
    MainWindow *window = m_f.create();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // The box is looked at and closed from inside its own event loop.
    QList<Shown> seen;
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, this, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            seen << shownBy(label);
        box->done(QMessageBox::Ok);
    });
    watch.start();
    window->openProjectFile(path);
    watch.stop();

    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().format, Qt::PlainText);
    QVERIFY2(seen.first().text.startsWith(zh("驱动库名称无效：")), qPrintable(seen.first().text));
    QVERIFY(seen.first().text.contains(markup));
    QVERIFY2(seen.first().rendered.contains(QStringLiteral("<h1>X</h1><img")),
             qPrintable(seen.first().rendered));
}

void tst_PlainTextWindow::labelNameInTheWriteDialog()
{
    m_f.linkDriver(QStringLiteral(MORVELIN_TEST_DRIVER_DIR "/LibTestDriver.so"), "LibTest.so");
    const QString path
        = m_f.writeProject("proj", "proj", "LibTest", {{"", markup, "", "", "", "Int16"}});
    QVERIFY(!path.isEmpty());
    MainWindow *window = m_f.create();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->openProjectFile(path));

    // The label table's own entry, on the row selected.
    QTableView *table = window->form()->tableView_label;
    table->selectionModel()->select(table->model()->index(0, 1),
                                    QItemSelectionModel::ClearAndSelect);
    QAction *write = nullptr;
    for (QAction *a : window->findChildren<QAction *>()) {
        if (a->text() == zh("标签写值"))
            write = a;
    }
    QVERIFY(write);
    write->trigger();
    DialogWriteLabel *dialog = window->writeDialog();
    QVERIFY(dialog->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    const Shown shown = shownBy(dialog->findChild<QLabel *>(QStringLiteral("label")));
    QCOMPARE(shown.format, Qt::PlainText);
    QCOMPARE(shown.text, markup);
    QVERIFY2(shown.rendered.contains(QStringLiteral("<h1>X</h1><img")), qPrintable(shown.rendered));
    dialog->findChild<QPushButton *>("pushButton_cancel")->click();
}

QTEST_MAIN(tst_PlainTextWindow)

#include "tst_plaintextwindow.moc"
