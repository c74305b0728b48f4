// SPDX-License-Identifier: GPL-3.0-or-later
#include "log/log_form.h"

#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSize>
#include <QString>
#include <QTextDocument>
#include <QWidget>

#include "platform/form_metrics.h"
#include "platform/screen_fit.h"
#include "platform/window_placement.h"

namespace vignettory {

// Shows the log text in a box that a resize callback keeps as large as the window. put_text
// refills the box only when its content would differ, and showEvent centres the window once. The
// constructor publishes the form through this pointer and the destructor withdraws it.
TLogForm* LogForm = nullptr;

TLogForm::TLogForm(QWidget* parent) : QDialog(parent) {
    LogForm = this;
    setFont(form_font());
    // The scale is taken from font(), so setFont has to come first.
    const FormScale scale(font());
    setWindowTitle(QStringLiteral("Program log"));
    make_fixed_dialog_frame(*this, scale(537), scale(343));

    LogMemo = new QPlainTextEdit(this);
    LogMemo->setGeometry(0, 0, width(), height());
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setReadOnly(false);
    LogMemo->setAccessibleName(QStringLiteral("Program log"));
    LogMemo->setFocus();
    // The text box fills the window at whatever size fits the screen.
    keep_fitting_its_screen(*this, size(), LogMemo->minimumSizeHint(), [this](QSize client) {
        LogMemo->setGeometry(0, 0, client.width(), client.height());
    });
}

TLogForm::~TLogForm() {
    // A form created later may have taken the pointer over; then it must stay.
    if (LogForm == this) LogForm = nullptr;
}

void TLogForm::put_text(const QString& text) {
    // The first test notices a new log text, the second notices typing in the box.
    if (text == put_text_ && LogMemo->document()->toRawText() == stored_text_) return;
    LogMemo->setPlainText(text);
    put_text_ = text;
    stored_text_ = LogMemo->document()->toRawText();
}

void TLogForm::showEvent(QShowEvent* event) {
    // Centred the first time only: afterwards the window stays where the
    // user put it.
    if (!shown_before_ && !event->spontaneous()) {
        shown_before_ = true;
        centre_on_screen(*this);
    }
    QDialog::showEvent(event);
}

}  // namespace vignettory
