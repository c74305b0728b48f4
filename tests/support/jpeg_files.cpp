// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/jpeg_files.h"

#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vignettory::test {
namespace {

// Makes JPEG files from pictures given row by row, and rewrites finished ones. Encoding goes
// through libjpeg into memory or through a cjpeg process fed by a pipe; both ask Samples::fill_row
// for one row at a time and reuse a single row buffer. The rewriting functions work on the
// finished bytes and find their place by stepping from marker to marker by the segments' stated
// lengths. The pipe and the SIGPIPE setting are held by objects, so that an exception also
// releases them.
struct PipeCloser {
    void operator()(std::FILE* pipe) const { ::pclose(pipe); }
};
using Pipe = std::unique_ptr<std::FILE, PipeCloser>;

// A cjpeg that fails early closes its end of the pipe, and writing on would
// end this process with SIGPIPE rather than with the caller's error.
class SigpipeIgnored {
public:
    // The setting belongs to the whole process, not to one thread, so the previous one is kept for
    // the destructor to restore.
    SigpipeIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~SigpipeIgnored() { ::sigaction(SIGPIPE, &previous_, nullptr); }
    SigpipeIgnored(const SigpipeIgnored&) = delete;
    SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

bool is_frame_header(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// These markers have no length field; reading one after them would take the next marker's bytes
// for a length and lose the way.
bool stands_alone(std::uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
}

// The end of the compressed data that starts at `at`: the next marker but a
// stuffed zero or a restart marker.
std::size_t end_of_scan_data(const Bytes& jpeg, std::size_t at) {
    // In a run of 0xFF bytes the search moves on to the last one, the one directly before the
    // marker's code. Without a further marker the data run to the end of the file.
    for (; at + 1 < jpeg.size(); ++at) {
        const std::uint8_t next = jpeg[at + 1];
        if (jpeg[at] == 0xFF && next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) return at;
    }
    return jpeg.size();
}

// Every marker's offset after the start-of-image, in order, up to the
// end-of-image or wherever the file stops making sense.
std::vector<std::size_t> marker_offsets(const Bytes& jpeg) {
    std::vector<std::size_t> offsets;
    // The start-of-image is taken for granted, not checked.
    std::size_t at = 2;
    while (at + 1 < jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // Recorded before the end-of-image check and the length check, so the list includes the
        // end-of-image and a segment that is cut short.
        offsets.push_back(at);
        if (marker == 0xD9) break;
        if (stands_alone(marker)) {
            at += 2;
            continue;
        }
        if (at + 4 > jpeg.size()) break;
        // The length counts itself but not the marker: a stated 17 moves on by 19. Even a stated 0
        // moves on by 2, so the walk cannot stand still, and a length past the end of the file
        // ends the loop.
        at += 2 + (static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
        if (marker == 0xDA) at = end_of_scan_data(jpeg, at);
    }
    return offsets;
}

std::string pnm_header(const Samples& samples) {
    return (samples.channels == 1 ? "P5\n" : "P6\n") + std::to_string(samples.width) + " " +
           std::to_string(samples.height) + "\n255\n";
}

}  // namespace

Samples samples_of(int width, int height, int channels,
                   const std::function<std::uint8_t(int x, int y, int channel)>& at) {
    // `at` is captured by value, as the returned Samples outlives this call and perhaps the
    // caller's function object.
    return {width, height, channels, [width, channels, at](int y, std::uint8_t* row) {
                for (int x = 0; x < width; ++x) {
                    for (int c = 0; c < channels; ++c) *row++ = at(x, y, c);
                }
            }};
}

Bytes encode_jpeg(const Samples& samples, const JpegEncoding& encoding) {
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before jpeg_create_compress(), which can already report
    // errors.
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one and enlarges it as needed; freeing it is left to
    // this function.
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = static_cast<JDIMENSION>(samples.width);
    encoder.image_height = static_cast<JDIMENSION>(samples.height);
    encoder.input_components = samples.channels;
    encoder.in_color_space = encoding.given;
    // The defaults depend on in_color_space, so that is set before. They also reset the stored
    // colour space and the quality, so both overrides must come after.
    jpeg_set_defaults(&encoder);
    if (encoding.stored) jpeg_set_colorspace(&encoder, *encoding.stored);
    if (encoding.quality) jpeg_set_quality(&encoder, *encoding.quality, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(samples.width) * static_cast<std::size_t>(samples.channels));
    // jpeg_write_scanlines() advances next_scanline, which is what ends this loop.
    while (encoder.next_scanline < encoder.image_height) {
        samples.fill_row(static_cast<int>(encoder.next_scanline), row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    // Copied only after jpeg_finish_compress(), which writes out the last data and sets the final
    // `buffer` and `size`.
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&encoder);
    return bytes;
}

Bytes encode_jpeg(int width, int height, const std::function<Rgb(int x, int y)>& colour_at) {
    const Samples samples{width, height, 3, [width, colour_at](int y, std::uint8_t* row) {
                              for (int x = 0; x < width; ++x) {
                                  const Rgb c = colour_at(x, y);
                                  *row++ = c.r;
                                  *row++ = c.g;
                                  *row++ = c.b;
                              }
                          }};
    JpegEncoding encoding;
    encoding.quality = 90;
    return encode_jpeg(samples, encoding);
}

Bytes solid_jpeg(int width, int height, Rgb colour) {
    return encode_jpeg(width, height, [colour](int, int) { return colour; });
}

void encode_with_cjpeg(const Samples& samples, const std::string& options, const std::string& path) {
    // The shell splits `options` into words, while the quotes keep the path as one; the path must
    // therefore contain no single quote.
    const std::string command = "cjpeg " + options + " -outfile '" + path + "'";
    const SigpipeIgnored writes_may_fail;
    Pipe pipe(::popen(command.c_str(), "w"));
    if (!pipe) throw std::runtime_error("cannot run " + command);
    const std::string header = pnm_header(samples);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(samples.width) * static_cast<std::size_t>(samples.channels));
    // A short write only stops the feeding. The process is still waited for below, and the failure
    // is thrown after that.
    bool written = std::fwrite(header.data(), 1, header.size(), pipe.get()) == header.size();
    for (int y = 0; written && y < samples.height; ++y) {
        samples.fill_row(y, row.data());
        written = std::fwrite(row.data(), 1, row.size(), pipe.get()) == row.size();
    }
    // release() keeps the deleter from closing the pipe a second time. pclose() waits for the
    // command to end, so the file is finished on return; a missing cjpeg shows up here as the
    // shell's exit status, not as a failed popen().
    const int status = ::pclose(pipe.release());
    if (!written || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

void write_synthetic_jpeg(const std::string& path, int width, int height, bool progressive) {
    const auto fill_row = [width, height](int y, std::uint8_t* row) {
        const double v = static_cast<double>(y) / height;
        // Seeded from the row number alone, so a row comes out the same whenever it is asked for,
        // while different rows get different grain.
        std::uint32_t noise = 2463534242u ^ (static_cast<std::uint32_t>(y) * 2654435761u);
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const double u = static_cast<double>(x) / width;
            const double wave = std::sin(u * 40 + std::sin(v * 23) * 3) * std::cos(v * 31 + u * 7);
            // From -8 to 8, and shared by the three channels of a pixel, so that the noise varies
            // brightness more than hue.
            const int grain = static_cast<int>(noise % 17) - 8;
            const auto channel = [grain](double value) {
                const int c = static_cast<int>(value) + grain;
                return static_cast<std::uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c);
            };
            *row++ = channel(128 + 100 * wave * u);
            *row++ = channel(60 + 150 * v);
            *row++ = channel(200 - 120 * u + 30 * wave);
        }
    };
    encode_with_cjpeg({width, height, 3, fill_row}, progressive ? "-quality 90 -progressive" : "-quality 90", path);
}

// The walk starts at the head of the file whatever `from` is, so `from` may point into the middle
// of a segment. Passing one more than an earlier result finds the next such marker.
std::size_t find_marker(const Bytes& jpeg, std::uint8_t marker, std::size_t from) {
    for (const std::size_t at : marker_offsets(jpeg)) {
        if (at >= from && jpeg[at + 1] == marker) return at;
    }
    throw std::runtime_error("marker not found");
}

std::size_t frame_header_offset(const Bytes& jpeg) {
    for (const std::size_t at : marker_offsets(jpeg)) {
        if (is_frame_header(jpeg[at + 1])) return at;
    }
    throw std::runtime_error("no frame header");
}

Bytes with_claimed_size(Bytes jpeg, int width, int height) {
    const std::size_t frame = frame_header_offset(jpeg);
    // After the marker come two bytes of length and one of precision, then the height at 5 and the
    // width at 7, both high byte first. A width of 300 is stored as 01 2C; only the low 16 bits of
    // a side are kept.
    if (frame + 9 > jpeg.size()) throw std::runtime_error("frame header cut short");
    jpeg[frame + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[frame + 6] = static_cast<std::uint8_t>(height);
    jpeg[frame + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[frame + 8] = static_cast<std::uint8_t>(width);
    return jpeg;
}

Bytes with_scan_count(const Bytes& jpeg, int scans) {
    std::vector<std::size_t> starts;
    std::size_t end = jpeg.size();
    for (const std::size_t at : marker_offsets(jpeg)) {
        if (jpeg[at + 1] == 0xDA) starts.push_back(at);
        if (jpeg[at + 1] == 0xD9) end = at;
    }
    if (starts.empty()) throw std::runtime_error("no scan");
    // From the first scan's marker to the next scan's or to the end of image.
    const auto first = jpeg.begin() + static_cast<std::ptrdiff_t>(starts[0]);
    // Tables that stand between the first two scans are copied along with the first. With a single
    // scan the piece ends at the end-of-image or, without one, at the end of the file.
    const auto after = jpeg.begin() + static_cast<std::ptrdiff_t>(starts.size() > 1 ? starts[1] : end);
    Bytes out(jpeg.begin(), after);
    // Scans already there count: a file with 3 that should hold 10 gets 7 copies, placed before
    // its second scan. If it has enough already, it comes back unchanged.
    for (int i = static_cast<int>(starts.size()); i < scans; ++i) out.insert(out.end(), first, after);
    out.insert(out.end(), after, jpeg.end());
    return out;
}

// Trusts each stated length, so the file must be well formed up to its first scan.
Bytes without_jpeg_segments(Bytes jpeg, std::uint8_t marker) {
    std::size_t at = 2;
    while (at + 3 < jpeg.size() && jpeg[at] == 0xff && jpeg[at + 1] != 0xda) {
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        if (jpeg[at + 1] == marker) {
            // `at` stays where it is, because the next segment has moved up to it; neighbouring
            // segments of the same type are thus removed too.
            jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                       jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        } else {
            at += 2 + length;
        }
    }
    return jpeg;
}

}  // namespace vignettory::test
