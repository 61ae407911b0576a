#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Every message and question box of the window goes through this, so that tests answer them.
class Prompt
{
public:
    virtual ~Prompt() = default;
    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void critical(QWidget *parent, const QString &title, const QString &text) = 0;
    // A Yes/No question without a default button; true for Yes.
    virtual bool question(QWidget *parent, const QString &title, const QString &text) = 0;
    // A question with buttons of its own, in order, that does not wait for its answer: it
    // returns at once, and answered gets the index of the button pressed, from the event loop,
    // once the user has pressed one (the last one also for Escape or closing the box). Whatever
    // runs meanwhile goes on (a device job inside whose wait it was asked); the box keeps input
    // from the program's other windows as a modal box does.
    // What it returns gives the open question new words and buttons, when what it asks about
    // has changed meanwhile; answered then gets the index among the new buttons. Once the
    // question is answered it does nothing; empty where a question cannot change.
    using Answer = std::function<void(int)>;
    using Reword = std::function<void(const QString &text, const QStringList &buttons)>;
    virtual Reword choose(QWidget *parent, const QString &title, const QString &text,
                          const QStringList &buttons, Answer answered)
        = 0;
};
