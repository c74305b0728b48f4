#pragma once
// Picture files the benchmark makes for itself: a very large photograph-like
// JPEG, and hostile files whose headers promise far more than they hold.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vignettory::bench {

using Bytes = std::vector<std::uint8_t>;

struct PipeCloser {
    void operator()(std::FILE* pipe) const { ::pclose(pipe); }
};
using Pipe = std::unique_ptr<std::FILE, PipeCloser>;

inline Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Smooth shading with fine noise, so that the file compresses about like a
// photograph rather than like a flat colour. Streamed row by row into cjpeg:
// the picture is never held whole.
inline void write_synthetic_jpeg(const std::string& path, int width, int height, bool progressive) {
    const std::string command = std::string("cjpeg -quality 90 ") +
                                (progressive ? "-progressive " : "") + "-outfile '" + path + "'";
    const Pipe pipe(::popen(command.c_str(), "w"));
    if (!pipe) throw std::runtime_error("cannot run cjpeg");
    std::fprintf(pipe.get(), "P6\n%d %d\n255\n", width, height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    std::uint32_t noise = 2463534242u;
    for (int y = 0; y < height; ++y) {
        const double v = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const double u = static_cast<double>(x) / width;
            const double wave = std::sin(u * 40 + std::sin(v * 23) * 3) * std::cos(v * 31 + u * 7);
            const int grain = static_cast<int>(noise % 17) - 8;
            const auto channel = [grain](double value) {
                const int c = static_cast<int>(value) + grain;
                return static_cast<std::uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c);
            };
            row[3 * x] = channel(128 + 100 * wave * u);
            row[3 * x + 1] = channel(60 + 150 * v);
            row[3 * x + 2] = channel(200 - 120 * u + 30 * wave);
        }
        if (std::fwrite(row.data(), 1, row.size(), pipe.get()) != row.size()) {
            throw std::runtime_error("cjpeg stopped reading");
        }
    }
}

// A BMP of 100 bytes that claims 2,000,000,000 x 2,000,000,000 pixels.
inline Bytes huge_claim_bmp() {
    Bytes bmp{'B', 'M'};
    const auto put = [&bmp](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bmp.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(100, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(2000000000u, 4);
    put(2000000000u, 4);
    put(1, 2);
    put(24, 2);
    for (int field = 0; field < 6; ++field) put(0, 4);
    bmp.resize(100, 0x80);
    return bmp;
}

// The offset of the first frame header (SOF0 to SOF15 but DHT, JPG and DAC).
inline std::size_t frame_header_offset(const Bytes& jpeg) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            return at;
        }
        at += 2 + (static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    }
    throw std::runtime_error("no frame header");
}

// The same file with other sides in its frame header: the data stay small.
inline Bytes with_claimed_size(Bytes jpeg, int width, int height) {
    const std::size_t frame = frame_header_offset(jpeg);
    jpeg[frame + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[frame + 6] = static_cast<std::uint8_t>(height);
    jpeg[frame + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[frame + 8] = static_cast<std::uint8_t>(width);
    return jpeg;
}

// A progressive file whose last scan is repeated until it has `scans` scans:
// each repeat makes libjpeg walk the whole coefficient buffer once more.
inline Bytes with_repeated_last_scan(const Bytes& jpeg, int scans) {
    std::size_t last_scan = 0;
    int count = 0;
    for (std::size_t at = 0; at + 1 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA) {
            last_scan = at;
            ++count;
        }
    }
    if (count == 0 || jpeg.size() < 2) throw std::runtime_error("no scan");
    const std::size_t end = jpeg.size() - 2;  // the end-of-image marker
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<long>(end));
    for (int i = count; i < scans; ++i) {
        out.insert(out.end(), jpeg.begin() + static_cast<long>(last_scan), jpeg.begin() + static_cast<long>(end));
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

}  // namespace vignettory::bench
