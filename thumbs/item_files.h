// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files behind the icon list's items, as the list offers them to other
// programs. The window that knows the shown folder implements it.

#include <QUrl>

namespace vignettory {

class ItemFiles {
public:
    // The file of the item at `row` as a file: URL, or an empty URL when it
    // is not offered (it is no regular file, or cannot be looked at now).
    // Called inside Qt's drag handling: never throws.
    virtual QUrl offered_file(int row) noexcept = 0;

protected:
    ~ItemFiles() = default;
};

}  // namespace vignettory
