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

QStringList caption_lines(const QString& caption, const QFont& font, int width, int max_lines) {
    max_lines = std::max(max_lines, 1);
    QTextLayout layout(caption, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    QStringList lines;
    int rest = 0;  // where the text not yet on a line starts
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == max_lines - 1 && line.textStart() + line.textLength() < caption.size()) {
            // More than the last line can hold is left: it shows the end.
            rest = line.textStart();
            break;
        }
        lines.append(caption.mid(line.textStart(), line.textLength()));
        rest = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (rest < caption.size()) {
        lines.append(QFontMetrics(font).elidedText(caption.mid(rest), Qt::ElideLeft, width));
    }
    return lines;
}

}  // namespace vignettory
