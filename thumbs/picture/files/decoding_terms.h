// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a reader may take while it decodes one picture: the memory it asks
// for, reckoned from the picture's headers before it is taken, and whether
// the picture is still wanted at all. Whoever runs the reader sets the terms:
// a shared budget for the program's decoders, none for a tool.

#include <cstdint>
#include <stdexcept>

namespace vignettory {

// Thrown by a reader whose terms said no: the picture does not fit in the
// memory left now, or nobody wants it any more. Not a failure of the file:
// nothing is reported for it, and the picture may be decoded again later.
class DecodeNotWanted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DecodingTerms {
public:
    virtual ~DecodingTerms() = default;

    // Called before the reader takes `bytes` more for this picture (its file
    // buffer, its working memory); the picture holds what it reserved until
    // the terms are done with. Throws DecodeNotWanted when it may not.
    virtual void reserve(std::int64_t bytes) = 0;

    // Looked at between pieces of work: true once the picture is no longer
    // wanted, when the reader stops with DecodeNotWanted.
    virtual bool abandoned() const = 0;

    // Throws DecodeNotWanted once abandoned().
    void check_wanted() const {
        if (abandoned()) throw DecodeNotWanted("picture no longer wanted");
    }
};

// Terms that allow any memory and never abandon a picture: tools, tests.
DecodingTerms& unbounded_terms();

}  // namespace vignettory
