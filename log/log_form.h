#pragma once
// The log window: a copy of the whole program log in an editable text box,
// shown modally on request. Editing changes the box only, never the log.

#include <QDialog>

class QPlainTextEdit;

namespace vignettory {

class TLogForm : public QDialog {
    Q_OBJECT

public:
    explicit TLogForm(QWidget* parent = nullptr);
    ~TLogForm() override;

    QPlainTextEdit* LogMemo = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool shown_before_ = false;
};

// The one log window, created hidden right after the main window.
extern TLogForm* LogForm;

}  // namespace vignettory
