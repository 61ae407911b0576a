/*
 * Shows message boxes and file dialogs through Qt widgets for the Prompt and FileChooser
 * interfaces. The four simple boxes go through showBox, which runs a plain-text QMessageBox with
 * exec() and maps the clicked button back to a standard button. choose shows an application-modal
 * box without blocking, and reports the pressed button's index through the answered callback when
 * the box finishes. It returns a function that swaps the text and buttons while the box is still
 * visible. The file dialogs hand straight over to QFileDialog's static functions.
 */
#include "widgetprompt.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace {

// Box texts carry names from project files, devices and the user: they are shown as they are,
// never read as markup (a name such as "<img src=...>" would load a picture).
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                    const QString &text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    box.exec();
    // standardButton of a null clickedButton gives NoButton, so a box closed without any button
    // reads as no answer.
    return box.standardButton(box.clickedButton());
}

} // namespace

void WidgetPrompt::information(QWidget *parent, const QString &title, const QString &text)
{
    showBox(QMessageBox::Information, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetPrompt::warning(QWidget *parent, const QString &title, const QString &text)
{
    showBox(QMessageBox::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetPrompt::critical(QWidget *parent, const QString &title, const QString &text)
{
    showBox(QMessageBox::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool WidgetPrompt::question(QWidget *parent, const QString &title, const QString &text)
{
    // Any answer but Yes, including closing the box, counts as false.
    return showBox(QMessageBox::Question, parent, title, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::NoButton)
           == QMessageBox::Yes;
}

Prompt::Reword WidgetPrompt::choose(QWidget *parent, const QString &title, const QString &text,
                                    const QStringList &buttons, Answer answered)
{
    auto *box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    // The box deletes itself once closed, so nothing may hold a raw pointer to it past that point.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    // The buttons of the moment, in order; the last one is also Escape's and the close's.
    const auto added = std::make_shared<QList<QAbstractButton *>>();
    // Both lambdas share added through the shared pointer, so answered always indexes the buttons
    // shown last.
    const auto setButtons = [box, added](const QStringList &texts) {
        for (QAbstractButton *b : qAsConst(*added)) {
            box->removeButton(b);
            b->deleteLater();
        }
        added->clear();
        // With {"Retry", "Cancel"}, Retry gets AcceptRole at index 0 and Cancel gets RejectRole at
        // index 1, which is also Escape's button.
        for (int i = 0; i < texts.size(); ++i) {
            const bool last = i == texts.size() - 1;
            *added << box->addButton(texts.at(i),
                                     last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        }
        if (!added->isEmpty())
            box->setEscapeButton(added->last());
    };
    setButtons(buttons);
    QObject::connect(box, &QDialog::finished, box, [box, added, answered = std::move(answered)] {
        // indexOf gives -1 for a click outside the list and for no click at all; either maps to
        // the last index, which is -1 when the list is empty.
        const int pressed = added->indexOf(box->clickedButton());
        if (answered)
            answered(pressed < 0 ? int(added->size()) - 1 : pressed);
    });
    // Modal to the whole program as exec() makes a box, without exec()'s own event loop, which
    // would hold whatever asked until the answer came.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    // The QPointer turns null when the self-deleting box goes away, so a late call to the returned
    // function does nothing.
    const QPointer<QMessageBox> open(box);
    return [open, setButtons](const QString &newText, const QStringList &newButtons) {
        if (!open || !open->isVisible())
            return;
        open->setText(newText);
        setButtons(newButtons);
    };
}

QString WidgetFileChooser::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString WidgetFileChooser::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString WidgetFileChooser::existingDirectory(QWidget *parent, const QString &caption,
                                             const QString &dir)
{
    // ShowDirsOnly keeps files out of the list, since only a folder is chosen.
    return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
}
