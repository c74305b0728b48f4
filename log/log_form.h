// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log window: a copy of the whole program log in an editable text box,
// shown modally on request. Editing changes the box only, never the log.

#include <QDialog>
#include <QShowEvent>
#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace vignettory {

class TLogForm : public QDialog {
    Q_OBJECT

public:
    explicit TLogForm(QWidget* parent = nullptr);
    ~TLogForm() override;

    QPlainTextEdit* LogMemo = nullptr;

    // Makes `text` the content of LogMemo, unless the box still holds
    // exactly the text last put there: then it keeps its scroll position
    // and caret, also when something was typed and erased again meanwhile.
    void put_text(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool shown_before_ = false;
    // What was last put into the box, and what the box made of it. The box
    // stores some characters in another form (U+2028 and line breaks both
    // become paragraph breaks), so its content is compared with its own
    // form of the text rather than with the text.
    QString put_text_;
    QString stored_text_;
};

// The one log window, created hidden right after the main window.
extern TLogForm* LogForm;

}  // namespace vignettory
