// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program hands Qt of its command line. The program takes no
// arguments, but Qt reads its own options from argv (-qwindowtitle, -style,
// -reverse, -stylesheet, ...) and would let them change what the program
// shows. Qt gets the program name and only the options that choose where the
// program is shown: -platform NAME and -display NAME.

#include <string>
#include <string_view>
#include <vector>

namespace vignettory {

// Whether `argument` is -platform or -display (with one dash or two), the
// options that choose where the program is shown; each takes the next
// argument as its value.
bool chooses_the_display(std::string_view argument);

class QtArguments {
public:
    QtArguments(int argc, const char* const* argv);
    QtArguments(const QtArguments&) = delete;
    QtArguments& operator=(const QtArguments&) = delete;

    // For QApplication, which keeps both: this object must outlive it.
    int& argc() { return argc_; }
    char** argv() { return pointers_.data(); }

    const std::vector<std::string>& kept() const { return kept_; }

private:
    std::vector<std::string> kept_;
    std::vector<char*> pointers_;  // into kept_, ending in a null pointer
    int argc_ = 0;
};

}  // namespace vignettory
