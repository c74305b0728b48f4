// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Item views that always have a current item once they hold one.

class QAbstractItemView;

namespace vignettory {

// From now on, whenever the view's model holds rows and the view has no
// current item, makes its first row current without selecting it, the same
// way Qt does when the view gets the keyboard focus. A screen reader follows
// the current item; with none it has nothing to read, and Qt's item views
// have been known to crash under a screen reader without one.
void keep_a_current_item(QAbstractItemView& view);

}  // namespace vignettory
