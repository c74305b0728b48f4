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
    // exactly the text last put there, untouched since: then it keeps its
    // scroll position and caret.
    void put_text(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool shown_before_ = false;
    // What was last put into the box. The box rewrites some characters (a
    // no-break space reads back as a blank, U+2028 as a line break), so
    // reading its content back cannot tell whether it still holds the log.
    QString put_text_;
};

// The one log window, created hidden right after the main window.
extern TLogForm* LogForm;

}  // namespace vignettory
