// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/files/decoding_terms.h"

namespace vignettory {
namespace {

class Unbounded : public DecodingTerms {
public:
    void reserve(std::int64_t) override {}
    bool abandoned() const override { return false; }
};

}  // namespace

DecodingTerms& unbounded_terms() {
    // Stateless, and never destroyed, so a thread that outlives main() may use it.
    static Unbounded* const terms = new Unbounded;
    return *terms;
}

}  // namespace vignettory
