// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folders the stress run shows, made in a scratch folder that is removed
// with everything in it at the end.

#include <string>

#include "tests/support/byte_files.h"
#include "tests/support/scratch_folder.h"

namespace vignettory::stress {

class StressFolders {
public:
    explicit StressFolders(int small_files);

    std::string photographs() const { return root_ + "photographs/"; }
    std::string small() const { return root_ + "small/"; }
    std::string hostile() const { return root_ + "hostile/"; }
    std::string empty() const { return root_ + "empty/"; }
    std::string vanishing() const { return root_ + "vanishing/"; }

    // The folder that is deleted while shown, made again before each showing.
    void make_vanishing() const;
    void remove_vanishing() const;

    // The names whose failure to load the log may report.
    bool may_fail(const std::string& name) const;

private:
    void make_photographs();
    void make_small_files(int count);
    void make_hostile_files();

    const test::ScratchFolder folder_;
    const std::string root_;
    test::Bytes small_jpeg_;
};

}  // namespace vignettory::stress
