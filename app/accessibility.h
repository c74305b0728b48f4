// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader hears of the main window: through AT-SPI every
// control has a role and a name a person understands, the size selector is
// tied to its label, and the folder tree and the icon list always have a
// current item once they hold one.

namespace vignettory {

class TMainForm;

// Called once the window's controls exist.
void describe_for_assistive_technology(TMainForm& form);

}  // namespace vignettory
