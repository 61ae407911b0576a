/*
 * Declares the widget implementations of the Prompt and FileChooser interfaces.
 */
#pragma once

#include "filechooser.h"
#include "prompt.h"

// The real boxes and file dialogs of the program.
class WidgetPrompt : public Prompt
{
public:
    void information(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    void critical(QWidget *parent, const QString &title, const QString &text) override;
    bool question(QWidget *parent, const QString &title, const QString &text) override;
    // Returns at once. answered later gets the index of the pressed button, and the returned
    // Reword replaces the text and buttons while the box is open.
    Reword choose(QWidget *parent, const QString &title, const QString &text,
                  const QStringList &buttons, Answer answered) override;
};

// Each call blocks in a Qt file dialog and returns an empty string when cancelled.
class WidgetFileChooser : public FileChooser
{
public:
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) override;
};
