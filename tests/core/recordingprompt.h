#pragma once

#include "filechooser.h"
#include "prompt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// Answers the boxes a test expects, in order, and records every box nobody expected.
class RecordingPrompt : public Prompt
{
public:
    struct Box
    {
        QString kind;
        QString title;
        QString text;
        bool answer = false;
        bool prefixOnly = false;
        int choice = -1;
        QStringList buttons;
        // How long the user reads a question with buttons of its own before answering it.
        int readMs = 0;
    };

    void expect(const QString &kind, const QString &title, const QString &text, bool answer = false)
    {
        m_expected << Box{kind, title, text, answer, false, -1, {}, 0};
    }
    // A box with buttons of its own (Prompt::choose): answered with the button at index choice,
    // readMs after it was asked.
    void expectChoice(const QString &title, const QString &text, const QStringList &buttons,
                      int choice, int readMs = 0)
    {
        m_expected << Box{QStringLiteral("choice"), title, text, false, false, choice, buttons,
                          readMs};
    }
    // For texts that end in a system error message: only their start is compared.
    void expectStartingWith(const QString &kind, const QString &title, const QString &start)
    {
        m_expected << Box{kind, title, start, false, true, -1, {}, 0};
    }
    // Every text shown, in order; a question's new words too.
    QStringList texts;
    // The new words and buttons of open questions, in order, as "text {button|button}".
    QStringList rewords;
    // Told of every box as it comes, before it is answered: its kind and text.
    std::function<void(const QString &kind, const QString &text)> onShown;
    // Descriptions of boxes that came unexpected or differed from the expectation.
    QStringList unexpected;
    int pending() const { return m_expected.size(); }
    int shown = 0;
    // When set, a question with buttons of its own is shown here once recorded (the program's
    // real box), to be answered on the screen.
    Prompt *questions = nullptr;

    void information(QWidget *, const QString &title, const QString &text) override
    {
        take(QStringLiteral("information"), title, text);
    }
    void warning(QWidget *, const QString &title, const QString &text) override
    {
        take(QStringLiteral("warning"), title, text);
    }
    void critical(QWidget *, const QString &title, const QString &text) override
    {
        take(QStringLiteral("critical"), title, text);
    }
    bool question(QWidget *, const QString &title, const QString &text) override
    {
        return take(QStringLiteral("question"), title, text).answer;
    }
    // Recorded as it is asked; answered as a user does: from the event loop, after whatever
    // asked has gone on, once the expected reading time has passed; or shown to questions, when
    // set.
    // A question given new words is recorded in texts and rewords; the answer expected is then
    // the index among its new buttons.
    Reword choose(QWidget *parent, const QString &title, const QString &text,
                  const QStringList &buttons, Answer answered) override
    {
        const Box box = take(QStringLiteral("choice"), title, text, buttons);
        Reword shown;
        if (questions) {
            shown = questions->choose(parent, title, text, buttons, std::move(answered));
        } else {
            // An unexpected box is closed, which gives its last button.
            const int choice = box.kind == QLatin1String("choice") && box.choice >= 0
                                   ? box.choice
                                   : int(buttons.size()) - 1;
            QTimer::singleShot(box.readMs, [answered = std::move(answered), choice] {
                if (answered)
                    answered(choice);
            });
        }
        return [this, shown](const QString &newText, const QStringList &newButtons) {
            texts << newText;
            rewords << newText + " {" + newButtons.join('|') + "}";
            if (shown)
                shown(newText, newButtons);
        };
    }

private:
    Box take(const QString &kind, const QString &title, const QString &text,
             const QStringList &buttons = {})
    {
        ++shown;
        texts << text;
        if (onShown)
            onShown(kind, text);
        const QString seen = kind + " [" + title + "] " + text
                             + (buttons.isEmpty() ? QString() : " {" + buttons.join('|') + "}");
        if (m_expected.isEmpty()) {
            unexpected << seen;
            return Box();
        }
        const Box box = m_expected.takeFirst();
        const bool textMatches = box.prefixOnly ? text.startsWith(box.text) : text == box.text;
        if (box.kind != kind || box.title != title || !textMatches || box.buttons != buttons)
            unexpected << seen + " (expected " + box.kind + " [" + box.title + "] " + box.text
                              + ")";
        return box;
    }

    QList<Box> m_expected;
};

// Answers as the recording prompt does, and first lets the test look at the window as a warning
// comes.
class WatchedPrompt : public RecordingPrompt
{
public:
    std::function<void()> onBox;
    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        if (onBox)
            onBox();
        RecordingPrompt::warning(parent, title, text);
    }
};

// Answers file dialogs from a list, in order, and records every caption; with no answer left
// it answers as a cancelled dialog.
class ScriptedFileChooser : public FileChooser
{
public:
    QStringList calls;
    // The start folder or file name each dialog was given.
    QStringList dirs;
    QStringList answers;

    QString openFileName(QWidget *, const QString &caption, const QString &dir,
                         const QString &) override
    {
        return take(caption, dir);
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &dir,
                         const QString &) override
    {
        return take(caption, dir);
    }
    QString existingDirectory(QWidget *, const QString &caption, const QString &dir) override
    {
        return take(caption, dir);
    }

private:
    QString take(const QString &caption, const QString &dir)
    {
        calls << caption;
        dirs << dir;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};
