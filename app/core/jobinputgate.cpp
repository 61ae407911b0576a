#include "jobinputgate.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>

namespace {

bool isPress(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The input that can start something. A key or button release acts only after its press, which
// the gate judged; a release in a menu triggers its entry and is judged there.
bool isInput(QEvent::Type type)
{
    return isPress(type) || type == QEvent::MouseButtonRelease || type == QEvent::TouchUpdate
           || type == QEvent::TouchEnd;
}

bool isMouse(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
           || type == QEvent::MouseButtonDblClick;
}

// Keys that move through what is shown or copy it, and the focus keys.
bool isReadingKey(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll);
    }
}

// A modifier alone starts nothing; with a key it comes as that key's press, judged then. The
// window manager's own keys (Alt+F4) begin with one.
bool isModifierKey(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

template<class T>
T *scrollAreaOf(QWidget *w)
{
    if (auto *area = qobject_cast<T *>(w))
        return area;
    auto *area = w->parentWidget() ? qobject_cast<T *>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w ? area : nullptr;
}

bool isReadOnlyText(QWidget *w)
{
    if (auto *text = scrollAreaOf<QTextEdit>(w))
        return text->isReadOnly();
    if (auto *text = scrollAreaOf<QPlainTextEdit>(w))
        return text->isReadOnly();
    return false;
}

bool inside(const QWidget *w, const QWidget *ancestor)
{
    for (; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

ulong timestampOf(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QInputEvent *>(event)->timestamp();
    default:
        return 0;
    }
}

} // namespace

JobInputGate::JobInputGate(QWidget *root, Refusal refuse, QObject *parent)
    : QObject(parent)
    , m_root(root)
    , m_refuse(std::move(refuse))
{
}

void JobInputGate::setAllowedActions(const QList<QAction *> &actions)
{
    m_allowedActions.clear();
    for (QAction *action : actions)
        m_allowedActions << action;
}

void JobInputGate::setActive(bool active)
{
    if (active == m_active || !qApp)
        return;
    m_active = active;
    if (active)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool JobInputGate::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_active || !isInput(event->type()))
        return false;
    if (allows(watched, event)) {
        m_passed.event = event;
        m_passed.type = event->type();
        m_passed.timestamp = timestampOf(event);
        m_passed.widget = qobject_cast<QWidget *>(watched);
        return false;
    }
    // Taken here: an event left unaccepted goes on to each parent in turn.
    event->accept();
    if (handedOnFromPassed(watched, event))
        return true;
    if (sameActAsSaid(watched, event)) {
        // One turn of the wheel, a double click or a held key goes on as long as it comes on.
        m_said.clock.start();
        return true;
    }
    if (!isPress(event->type()) && !qobject_cast<QMenu *>(watched))
        return true;
    m_said.target = watched;
    m_said.type = event->type();
    const bool mouse = isMouse(event->type());
    const auto *press = mouse ? static_cast<const QMouseEvent *>(event) : nullptr;
    m_said.button = press ? press->button() : Qt::NoButton;
    m_said.globalPos = press ? press->globalPos() : QPoint();
    m_said.clock.start();
    // The word goes to the status bar, which shows it without an event loop of its own.
    if (m_refuse)
        m_refuse();
    return true;
}

bool JobInputGate::handedOnFromPassed(const QObject *watched, const QEvent *event) const
{
    // Qt hands a key or a wheel event a widget ignored on to its parents as the same event.
    const auto *w = qobject_cast<const QWidget *>(watched);
    return w && m_passed.widget && event == m_passed.event && event->type() == m_passed.type
           && timestampOf(event) == m_passed.timestamp && w != m_passed.widget
           && inside(m_passed.widget, w);
}

bool JobInputGate::sameActAsSaid(const QObject *watched, const QEvent *event) const
{
    if (!m_said.target || m_said.target != watched)
        return false;
    const bool afterPress = m_said.type == QEvent::MouseButtonPress;
    const bool soon
        = m_said.clock.isValid() && m_said.clock.elapsed() < QApplication::doubleClickInterval();
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return afterPress && static_cast<const QMouseEvent *>(event)->button() == m_said.button;
    case QEvent::ContextMenu:
        // The window system's right press brings it.
        return afterPress
               && static_cast<const QContextMenuEvent *>(event)->reason()
                      == QContextMenuEvent::Mouse;
    case QEvent::MouseButtonPress: {
        // The second click of a double click: the same button, soon, where the first was.
        const auto *press = static_cast<const QMouseEvent *>(event);
        return afterPress && soon && press->button() == m_said.button
               && (press->globalPos() - m_said.globalPos).manhattanLength()
                      <= QApplication::startDragDistance();
    }
    case QEvent::Wheel:
        return m_said.type == QEvent::Wheel && soon;
    case QEvent::KeyPress:
        return m_said.type == QEvent::KeyPress
               && static_cast<const QKeyEvent *>(event)->isAutoRepeat();
    default:
        return false;
    }
}

bool JobInputGate::allowsAction(const QAction *action) const
{
    if (!action || action->isSeparator() || action->menu() || !action->isEnabled())
        return true;
    for (const QPointer<QAction> &allowed : m_allowedActions) {
        if (allowed == action)
            return true;
    }
    return false;
}

bool JobInputGate::isProgramWindow(const QWidget *widget) const
{
    return inside(widget, m_root) || qobject_cast<const QDialog *>(widget->window());
}

bool JobInputGate::allowsInMenu(QMenu *menu, QEvent *event) const
{
    if (isMouse(event->type()))
        return allowsAction(menu->actionAt(static_cast<QMouseEvent *>(event)->pos()));
    if (event->type() != QEvent::KeyPress)
        return event->type() == QEvent::Wheel;
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        return allowsAction(menu->activeAction());
    case Qt::Key_Escape:
        return true;
    default:
        // A letter may trigger an entry by its mnemonic.
        return isReadingKey(key) && !key->matches(QKeySequence::Copy);
    }
}

bool JobInputGate::allows(QObject *watched, QEvent *event) const
{
    const QEvent::Type type = event->type();
    // An action's shortcut counts as the action; a widget's (a menu bar's, a button's) as a
    // press on it; a shortcut object of its own starts something.
    if (type == QEvent::Shortcut && !watched->isWidgetType()) {
        const auto *action = qobject_cast<QAction *>(watched);
        return action && allowsAction(action);
    }
    auto *w = qobject_cast<QWidget *>(watched);
    // Input reaches a window first and is handed on to its widget, which is judged.
    if (!w || !isProgramWindow(w))
        return true;
    if (type == QEvent::KeyPress && isModifierKey(static_cast<QKeyEvent *>(event)))
        return true;
    // A box open now is the job's own, or the exit's question: input to anything else is
    // refused before it could open one.
    if (inside(w, QApplication::activeModalWidget()))
        return true;
    if (auto *menu = qobject_cast<QMenu *>(w))
        return allowsInMenu(menu, event);
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QTabBar *>(p) || qobject_cast<QMenuBar *>(p)
            || qobject_cast<QScrollBar *>(p))
            return true;
    }
    if (type == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return true;
        return (scrollAreaOf<QAbstractItemView>(w) || isReadOnlyText(w)) && isReadingKey(key);
    }
    if (scrollAreaOf<QAbstractItemView>(w)) {
        // Selecting and scrolling; a double click edits or acts on the cell.
        return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
               || type == QEvent::Wheel;
    }
    if (isReadOnlyText(w))
        return isMouse(type) || type == QEvent::Wheel;
    if (auto *label = qobject_cast<QLabel *>(w)) {
        const Qt::TextInteractionFlags flags = label->textInteractionFlags();
        return isMouse(type) && (flags & Qt::TextSelectableByMouse)
               && !(flags & Qt::LinksAccessibleByMouse);
    }
    // A page in a scroll area scrolls; a wheel on a control would change it.
    if (type == QEvent::Wheel)
        return scrollAreaOf<QScrollArea>(w) != nullptr;
    return false;
}
