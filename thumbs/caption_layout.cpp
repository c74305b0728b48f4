// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/caption_layout.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>
#include <Qt>
#include <algorithm>

namespace vignettory {

namespace {

// The caption's lines in `mode`, at most `max_lines`; `rest` is where the
// text that did not fit on them starts (the caption's size when all fit).
QStringList wrapped_lines(const QString& caption, const QFont& font, int width, int max_lines,
                          QTextOption::WrapMode mode, int& rest) {
    QTextLayout layout(caption, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);

    QStringList lines;
    rest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == max_lines - 1 && line.textStart() + line.textLength() < caption.size()) {
            rest = line.textStart();
            break;
        }
        lines.append(caption.mid(line.textStart(), line.textLength()));
        rest = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return lines;
}

}  // namespace

QStringList caption_lines(const QString& caption, const QFont& font, int width, int max_lines) {
    max_lines = std::max(max_lines, 1);
    int rest = 0;
    QStringList lines =
        wrapped_lines(caption, font, width, max_lines, QTextOption::WrapAtWordBoundaryOrAnywhere, rest);
    if (rest < caption.size()) {
        // Breaking at a space left too much for the lines there are; a name
        // that fits them when broken inside its words is still shown whole.
        int rest_anywhere = 0;
        QStringList anywhere =
            wrapped_lines(caption, font, width, max_lines, QTextOption::WrapAnywhere, rest_anywhere);
        if (rest_anywhere >= caption.size()) return anywhere;
        // More than the last line can hold is left: it shows the end.
        lines.append(QFontMetrics(font).elidedText(caption.mid(rest), Qt::ElideLeft, width));
    }
    return lines;
}

}  // namespace vignettory
