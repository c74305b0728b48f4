// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vignettory::test {

// Names each case of a table test after its `name` field, so that a failure
// says which row broke.
struct ParamName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& row) const {
        return std::string(row.param.name);
    }
};

}  // namespace vignettory::test
