#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QWidget;

// What user input may do while a job runs on the GUI thread and turns the event loop inside its
// waits. Whatever a control starts then runs inside the job's wait: a dialog's own event loop, a
// history read or a driver's wait would hold the job until it is done. While active, the gate
// sits on the application and refuses input to the program's windows, so a control added later
// is covered without a word about it. What stays: the given actions (the exit, showing the
// window, the languages), menus and their submenus, page switching, reading what is shown
// (scrolling, selecting cells or text, copying it), moving the focus, and the box the job itself
// (or the exit) shows. The tray icon is not the program's window: its double click shows the
// window and its menu is judged as any other. One act says why once: a refused event is not
// handed on to the parents (each would refuse it again), and what the same act brings after it
// (a press's release, double click or context menu, the further notches of one turn of the
// wheel, a held key's repeats) is refused without a word. Input let through to a widget that has
// no use for it (a wheel on a log already at its end) is handed on to the parents as the same
// act: it is taken there without a word, for the user only read what is shown.
class JobInputGate : public QObject
{
public:
    using Refusal = std::function<void()>;

    // root: the main window; the program's windows are it, the windows parented to it and its
    // dialogs. refuse says why once per act: a press, a key, a wheel turn or a shortcut.
    JobInputGate(QWidget *root, Refusal refuse, QObject *parent = nullptr);

    void setAllowedActions(const QList<QAction *> &actions);
    // On the application while a job runs, off otherwise.
    void setActive(bool active);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool allows(QObject *watched, QEvent *event) const;
    bool allowsAction(const QAction *action) const;
    bool allowsInMenu(QMenu *menu, QEvent *event) const;
    bool isProgramWindow(const QWidget *widget) const;
    bool sameActAsSaid(const QObject *watched, const QEvent *event) const;
    bool handedOnFromPassed(const QObject *watched, const QEvent *event) const;

    QPointer<QWidget> m_root;
    Refusal m_refuse;
    QList<QPointer<QAction>> m_allowedActions;
    bool m_active = false;
    // The refused event whose refusal was said last, and since when its act goes on.
    struct Said
    {
        QPointer<QObject> target;
        QEvent::Type type = QEvent::None;
        Qt::MouseButton button = Qt::NoButton;
        QPoint globalPos;
        QElapsedTimer clock;
    };
    Said m_said;
    // The input let through last, to know it when a widget that ignored it hands it on to its
    // parents: the same event, never looked into again once its act is over.
    struct Passed
    {
        const QEvent *event = nullptr;
        QEvent::Type type = QEvent::None;
        ulong timestamp = 0;
        QPointer<QWidget> widget;
    };
    Passed m_passed;
};
