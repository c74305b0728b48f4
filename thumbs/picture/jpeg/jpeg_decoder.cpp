// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/jpeg/jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <span>
#include <type_traits>

#include <jpeglib.h>

#include "thumbs/picture/jpeg/exif_orientation.h"
#include "thumbs/picture/jpeg/jpeg_scan_count.h"
#include "thumbs/picture/jpeg/jpeg_session.h"
#include "thumbs/picture/limits.h"
#include "thumbs/picture/files/decoding_terms.h"
#include "thumbs/picture/files/scaled_picture.h"

namespace vignettory {

namespace {

constexpr int kQuantisedGreys = 236;

// What libjpeg holds per picture, reckoned from the header (working_memory()).
constexpr std::int64_t kCoefficientBlockBytes = 64 * 2;
constexpr std::int64_t kRowsHeldPerComponent = 8 * 8;

[[noreturn]] void jump_out(JpegSession& session) {
    std::longjmp(session.on_fatal_error, 1);
}

[[noreturn]] void on_fatal_error(j_common_ptr info) {
    JpegSession& session = session_of(info);
    (*info->err->format_message)(info, session.message);
    jump_out(session);
}

// Warnings (such as data that end early) and traces are neither shown nor counted.
void drop_message(j_common_ptr, int) {}
void drop_output(j_common_ptr) {}

// libjpeg's progress monitor, called for every row group of every pass: the
// place to stop a long decode that is no longer wanted, and files that would
// decode for minutes.
void watch_progress(j_common_ptr info) {
    JpegSession& session = session_of(info);
    if (session.terms != nullptr && session.terms->abandoned()) {
        session.abandoned = true;
        std::snprintf(session.message, sizeof session.message, "no longer wanted");
        jump_out(session);
    }
    if (!info->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= limits::kMaxJpegScans) return;
    std::snprintf(session.message, sizeof session.message, "more than %d scans",
                  limits::kMaxJpegScans);
    jump_out(session);
}

// The one place that calls setjmp. libjpeg's error exit longjmps back here
// from inside `step`, so neither this frame nor `step` may hold anything with
// a destructor: steps are lambdas that call libjpeg and store plain results.
// Returns false when libjpeg gave up; the caller throws once this frame is gone.
template <class Step>
[[gnu::noinline]] bool call_libjpeg(std::jmp_buf& on_fatal_error, Step& step) {
    static_assert(std::is_trivially_destructible_v<Step>);
    if (setjmp(on_fatal_error) != 0) return false;
    step();
    return true;
}

template <class Step>
void call_or_throw(JpegSession& session, Step&& step) {
    if (call_libjpeg(session.on_fatal_error, step)) return;
    if (session.abandoned) throw DecodeNotWanted(session.message);
    throw LoadError(session.message);
}

// One byte from libjpeg's data source, which never suspends: at the end of
// the data it hands out an end-of-image marker.
bool next_byte(j_decompress_ptr info, std::uint8_t& byte) {
    jpeg_source_mgr& source = *info->src;
    if (source.bytes_in_buffer == 0 && !(*source.fill_input_buffer)(info)) return false;
    --source.bytes_in_buffer;
    byte = *source.next_input_byte++;
    return true;
}

// What libjpeg does with an APP1 segment (skip it as its length says), with a
// look at the first one that holds Exif data on the way. The segment lies in
// the file's bytes in memory; only the part of it the file holds is looked at.
boolean read_app1(j_decompress_ptr info) {
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    if (!next_byte(info, high) || !next_byte(info, low)) return FALSE;
    const long length = (long{high} << 8 | low) - 2;
    if (length <= 0) return TRUE;
    JpegSession& session = session_of(reinterpret_cast<j_common_ptr>(info));
    jpeg_source_mgr& source = *info->src;
    if (!session.exif_looked_at) {
        const std::span<const std::uint8_t> segment(
            source.next_input_byte, std::min(source.bytes_in_buffer, static_cast<std::size_t>(length)));
        if (holds_exif(segment)) {
            session.exif_looked_at = true;
            session.orientation = exif_orientation(segment);
        }
    }
    (*source.skip_input_data)(info, length);
    return TRUE;
}

void set_up_error_handling(JpegSession& session) {
    session.info.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = on_fatal_error;
    session.errors.emit_message = drop_message;
    session.errors.output_message = drop_output;
    session.info.client_data = &session;
}

void set_up_limits(JpegSession& session) {
    // With no backing store, a request beyond this is a fatal error.
    session.info.mem->max_memory_to_use = limits::kMaxJpegWorkingMemory;
    session.coefficients.take_over(session.info);
    session.progress.progress_monitor = watch_progress;
    session.info.progress = &session.progress;
}

std::int64_t coefficient_blocks(const jpeg_decompress_struct& info) {
    std::int64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c) {
        blocks += std::int64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
    }
    return blocks;
}

// A file with a single scan is decoded as a stream, a few rows at a time,
// and its work is one pass; only files with several scans are budgeted.
void check_scan_work(JpegSession& session, std::span<const std::uint8_t> bytes) {
    bool several_scans = false;
    call_or_throw(session, [&] { several_scans = jpeg_has_multiple_scans(&session.info) != FALSE; });
    if (!several_scans) return;
    const std::int64_t blocks = coefficient_blocks(session.info);
    const std::int64_t scans = std::max<std::int64_t>(count_jpeg_scans(bytes), 1);
    if (blocks > limits::kMaxJpegScanBlocks / scans) {
        throw LoadError("JPEG scans need too much work");
    }
}

// The output libjpeg gives by default for the file's colour space, and how
// this program asks for it. Throws for layouts it cannot show.
JpegRow choose_output(jpeg_decompress_struct& info) {
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.quantize_colors = TRUE;
        info.desired_number_of_colors = kQuantisedGreys;
        info.two_pass_quantize = FALSE;
        info.dither_mode = JDITHER_FS;
        return JpegRow::GreyIndex;
    case JCS_YCbCr:
    case JCS_RGB:
        info.out_color_space = JCS_RGB;
        return JpegRow::Rgb;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        return JpegRow::InvertedCmyk;
    default:
        throw LoadError("unsupported JPEG colour layout");
    }
}

void use_full_quality(jpeg_decompress_struct& info) {
    info.scale_num = 1;
    info.scale_denom = 1;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    info.do_block_smoothing = TRUE;
    info.buffered_image = FALSE;
}

int expected_components(JpegRow kind) {
    switch (kind) {
    case JpegRow::Rgb: return 3;
    case JpegRow::GreyIndex: return 1;
    case JpegRow::InvertedCmyk: return 4;
    }
    return 0;
}

// Subsamplings for which skipping rows was shown to return the rows of a full
// decode (given aligned skips): luma at full resolution, both chroma
// components at 1x1, 2x1, 2x2, 1x2, 4x1 or 4x2 of it. Anything stranger is
// read row by row.
bool is_proven_subsampling(const jpeg_decompress_struct& info) {
    if (info.num_components != 3) return false;
    const jpeg_component_info* components = info.comp_info;
    const int max_h = info.max_h_samp_factor;
    const int max_v = info.max_v_samp_factor;
    if (components[0].h_samp_factor != max_h || components[0].v_samp_factor != max_v) return false;
    for (int c = 1; c < 3; ++c) {
        if (components[c].h_samp_factor != components[1].h_samp_factor ||
            components[c].v_samp_factor != components[1].v_samp_factor) {
            return false;
        }
    }
    const int h = components[1].h_samp_factor;
    const int v = components[1].v_samp_factor;
    if (max_h % h != 0 || max_v % v != 0) return false;
    const int h_ratio = max_h / h;
    const int v_ratio = max_v / v;
    return (h_ratio == 1 || h_ratio == 2 || h_ratio == 4) && (v_ratio == 1 || v_ratio == 2);
}

}  // namespace

JpegDecoder::JpegDecoder(std::span<const std::uint8_t> bytes, const DecodingTerms& terms)
    : session_(std::make_unique<JpegSession>()), bytes_(bytes) {
    JpegSession& session = *session_;
    session.terms = &terms;
    set_up_error_handling(session);
    call_or_throw(session, [&] { jpeg_create_decompress(&session.info); });
    set_up_limits(session);
    call_or_throw(session, [&] {
        jpeg_mem_src(&session.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_set_marker_processor(&session.info, JPEG_APP0 + 1, read_app1);
        jpeg_read_header(&session.info, TRUE);
    });
    // Segments between the scans of a progressive file do not count.
    session.exif_looked_at = true;
}

JpegDecoder::~JpegDecoder() = default;

std::int64_t JpegDecoder::working_memory() const {
    jpeg_decompress_struct& info = session_->info;
    // libjpeg's rows: a few row groups of every component on the way to the
    // output, and the output row; a few hundred kilobytes for a photograph.
    const std::int64_t rows = std::int64_t{info.image_width} * std::max(info.num_components, 1) *
                              kRowsHeldPerComponent * std::max(info.max_v_samp_factor, 1);
    // A file with several scans holds every coefficient of the picture: 64
    // of 2 bytes for each block of each component, a large component's in
    // whole huge pages (jpeg_coefficient_memory.h).
    bool several_scans = false;
    call_or_throw(*session_, [&] { several_scans = jpeg_has_multiple_scans(&info) != FALSE; });
    const std::int64_t coefficients =
        several_scans ? coefficient_blocks(info) * kCoefficientBlockBytes + info.num_components * limits::kHugePageBytes
                      : 0;
    return rows + coefficients;
}

std::int64_t JpegDecoder::width() const { return session_->info.image_width; }
std::int64_t JpegDecoder::height() const { return session_->info.image_height; }
Orientation JpegDecoder::orientation() const { return session_->orientation; }

void JpegDecoder::start() {
    jpeg_decompress_struct& info = session_->info;
    row_kind_ = choose_output(info);
    use_full_quality(info);
    check_scan_work(*session_, bytes_);
    call_or_throw(*session_, [&] { jpeg_start_decompress(&info); });
    if (info.output_components != expected_components(row_kind_) ||
        info.output_width != info.image_width || info.output_height != info.image_height) {
        throw LoadError("unexpected JPEG output layout");
    }
    if (row_kind_ == JpegRow::GreyIndex &&
        (info.colormap == nullptr || info.actual_number_of_colors != kQuantisedGreys)) {
        throw LoadError("unexpected JPEG grey levels");
    }
}

std::size_t JpegDecoder::row_bytes() const {
    return static_cast<std::size_t>(session_->info.output_width) *
           static_cast<std::size_t>(session_->info.output_components);
}

const std::uint8_t* JpegDecoder::grey_levels() const { return session_->info.colormap[0]; }

bool JpegDecoder::skips_rows_exactly() const {
    // Dithering carries error from row to row, so quantised grey is never exact.
    return row_kind_ == JpegRow::Rgb && is_proven_subsampling(session_->info);
}

int JpegDecoder::skip_alignment() const {
    // 4:1:0 returns a stale row when a skip starts inside a group of rows that
    // share chroma; starting every skip on a group boundary costs nothing.
    return session_->info.max_v_samp_factor;
}

std::int64_t JpegDecoder::next_row() const { return session_->info.output_scanline; }

void JpegDecoder::read_row(std::span<std::uint8_t> row) {
    if (row.size() < row_bytes()) throw LoadError("JPEG row buffer too small");
    JSAMPROW rows[1] = {row.data()};
    JDIMENSION got = 0;
    call_or_throw(*session_, [&] { got = jpeg_read_scanlines(&session_->info, rows, 1); });
    if (got != 1) throw LoadError("JPEG row missing");
}

void JpegDecoder::skip_rows(std::int64_t count) {
    if (count <= 0) return;
    const auto lines = static_cast<JDIMENSION>(count);
    call_or_throw(*session_, [&] { jpeg_skip_scanlines(&session_->info, lines); });
}

void JpegDecoder::finish() {
    call_or_throw(*session_, [&] { jpeg_finish_decompress(&session_->info); });
}

}  // namespace vignettory
