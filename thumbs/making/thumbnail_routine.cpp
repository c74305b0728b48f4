// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/making/thumbnail_routine.h"

#include <stdexcept>

#include "platform/core/last_error.h"
#include "thumbs/picture/limits.h"
#include "thumbs/making/picture_readers.h"
#include "thumbs/picture/files/scaled_picture.h"

namespace vignettory {
namespace {

// An error report: the system's text for the last error, read by the handler
// before it did anything else, then the routine's line, then (for the inner
// steps) what failed with the file name. The failure's own message is for
// developers and never reaches the log.
void report_failure(ThumbnailHost& host, const std::string& system_text) {
    host.send_log_message(system_text);
    host.send_log_message(kProcessImageReportLine);
}

void report_failure(ThumbnailHost& host, const std::string& system_text,
                    const std::string& what_failed) {
    report_failure(host, system_text);
    host.send_log_message(what_failed);
}

// The readers decode and scale in one pass, so a failure while scaling is a
// failure to load. A failed load leaves nothing loaded.
ScaledPicture load(const PictureReader& reader, const std::string& path, int edge, ThumbnailHost& host,
                   const std::string& file_name, DecodingTerms& terms) {
    try {
        return reader.read(path, edge, terms);
    } catch (const DecodeNotWanted&) {
        throw;
    } catch (...) {
        const std::string system_text = last_error_text();
        report_failure(host, system_text, reader.failure_text + file_name);
    }
    return {};
}

// Recomputed here rather than trusted from the reader: this is the placement
// the square is built on.
Fit checked_fit(const ScaledPicture& loaded, int edge) {
    if (loaded.source_width > limits::kMaxPictureSide ||
        loaded.source_height > limits::kMaxPictureSide) {
        throw std::length_error("picture side beyond the limit");
    }
    return fit_to_square(loaded.source_width, loaded.source_height, edge);
}

bool has_fitted_size(const Picture& scaled, const Fit& fit) {
    if (fit.width == 0 || fit.height == 0) return scaled.empty();
    return scaled.width() == fit.width && scaled.height() == fit.height;
}

// The reader scaled the picture while it decoded it; what is left of the
// scaling here is making sure it came out at the size the placement expects.
// When it did not, the square still gets the picture as it is, clipped.
void check_scaled_size(const ScaledPicture& loaded, const Fit& fit, ThumbnailHost& host,
                       const std::string& file_name) {
    if (has_fitted_size(loaded.picture, fit)) return;
    const std::string system_text = last_error_text();
    report_failure(host, system_text, "Error to Stretch image " + file_name);
}

// The white square with the scaled picture centred on it. A side that fits to
// 0 leaves the square plain white.
void make_square(const ScaledPicture& loaded, int edge, ThumbnailHost& host,
                 const std::string& file_name, Picture& thumb_bitmap) {
    try {
        const Fit fit = checked_fit(loaded, edge);
        check_scaled_size(loaded, fit, host, file_name);
        thumb_bitmap = Picture(edge, edge, kWhite);
        thumb_bitmap.draw(loaded.picture, fit.left, fit.top);
    } catch (...) {
        const std::string system_text = last_error_text();
        report_failure(host, system_text, "Error to make thumb image " + file_name);
    }
}

}  // namespace

ThumbnailOutcome process_image_in_folder(const std::string& folder_path,
                                         const std::string& file_name, int thumb_size,
                                         ThumbnailHost& host, DecodingTerms& terms) {
    ThumbnailOutcome outcome;
    try {
        ScaledPicture loaded;
        Picture thumb_bitmap;
        limits::check_edge(thumb_size);
        const std::string path = folder_path + file_name;
        if (const PictureReader* reader = reader_for(file_name)) {
            loaded = load(*reader, path, thumb_size, host, file_name, terms);
        }
        // A side of 0 (an empty BMP file, or a header that says so) gives no
        // thumbnail and nothing to report.
        if (loaded.source_width > 0 && loaded.source_height > 0) {
            outcome = {loaded.source_width, loaded.source_height, loaded.fit, loaded.source_identity};
            make_square(loaded, thumb_size, host, file_name, thumb_bitmap);
        }
        host.update_thumbnails(thumb_bitmap);
    } catch (const DecodeNotWanted&) {
        throw;  // nothing was handed over or reported: the caller's to decide
    } catch (...) {
        report_routine_failure(host);
    }
    return outcome;
}

void report_routine_failure(ThumbnailHost& host) {
    const std::string system_text = last_error_text();
    report_failure(host, system_text);
}

}  // namespace vignettory
