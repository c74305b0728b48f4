// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// pixels/: pictures in memory and their pixels: fitting, sampling, turning, packing, placeholders.
// A full-colour picture: the thumbnail, and the scaled picture it is made of.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vignettory {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

inline constexpr Rgb bitwise_and(Rgb a, Rgb b) {
    return {static_cast<std::uint8_t>(a.r & b.r), static_cast<std::uint8_t>(a.g & b.g),
            static_cast<std::uint8_t>(a.b & b.b)};
}
// Width x height pixels of 8-bit red, green and blue, rows top-down, no padding.
// A picture with a side of 0 is empty and holds no pixels.
class Picture {
public:
    Picture() = default;
    Picture(int width, int height, Rgb fill = kWhite);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    Rgb pixel(int x, int y) const;
    void set_pixel(int x, int y, Rgb colour);

    // Three bytes (r, g, b) per pixel, width * 3 bytes per row.
    const std::uint8_t* row(int y) const { return pixels_.data() + offset(0, y); }
    std::uint8_t* row(int y) { return pixels_.data() + offset(0, y); }
    const std::vector<std::uint8_t>& bytes() const { return pixels_; }

    // Copies `source` with its top-left corner at (x, y), clipped to this picture.
    void draw(const Picture& source, int x, int y);

    friend bool operator==(const Picture&, const Picture&) = default;

private:
    std::size_t offset(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)) * 3;
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace vignettory
