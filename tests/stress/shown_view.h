// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a window shows: its items in order, and a hash of each thumbnail's
// pixels, to compare a stressed window with a clean one.

#include <QString>
#include <cstddef>
#include <string>
#include <vector>

#include "app/main_form.h"

namespace vignettory::stress {

struct ShownItem {
    std::string file_name;
    QString caption;
    std::size_t pixels_hash = 0;  // 0: the placeholder
    bool operator==(const ShownItem&) const = default;
};

struct View {
    int edge = 0;
    std::vector<ShownItem> items;
    bool operator==(const View&) const = default;
};

View view_of(const TMainForm& form);

// Prints the sizes of both views and the first item where they differ.
void print_difference(const View& seen, const View& clean);

}  // namespace vignettory::stress
