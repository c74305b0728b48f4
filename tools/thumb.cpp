// SPDX-License-Identifier: GPL-3.0-or-later
// vignettory-thumb: runs the program's own per-file thumbnail routine on the
// files named on the command line, for tests and benchmarks.
//
//   vignettory-thumb [--edge N] [--out DIR] [--read-ahead] FILE...
//
// Log lines go to stderr as the program would log them (without time stamp);
// stdout gets one line per file, "FILE<TAB>W x H -> w x h" or "FILE<TAB>none",
// W x H being the picture as it is shown (a JPEG turned by its orientation
// tag); with --out, DIR/NAME.ppm holds each thumbnail as a binary PPM. With
// --read-ahead the system reads the next files ahead while one is decoded, as
// the program's worker has it do.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "thumbs/picture/limits.h"
#include "thumbs/making/read_ahead.h"
#include "thumbs/making/thumbnail_routine.h"
#include "thumbs/thumb_sizes.h"

namespace {

using vignettory::Picture;

constexpr char kUsage[] = "usage: vignettory-thumb [--edge N] [--out DIR] [--read-ahead] FILE...";
constexpr int kDefaultEdge = vignettory::kStartEdge;

struct Options {
    int edge = kDefaultEdge;
    std::string out_dir;  // empty: write no pictures
    bool read_ahead = false;
    std::vector<std::string> files;
};

std::optional<int> parse_edge(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    if (!vignettory::limits::edge_in_range(value)) return std::nullopt;
    return value;
}

std::optional<Options> parse_arguments(int argc, char** argv) {
    Options options;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (options_ended || argument.empty() || argument[0] != '-') {
            options.files.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--edge" && has_value) {
            const std::optional<int> edge = parse_edge(argv[++i]);
            if (!edge) return std::nullopt;
            options.edge = *edge;
        } else if (argument == "--read-ahead") {
            options.read_ahead = true;
        } else if (argument == "--out" && has_value) {
            options.out_dir = argv[++i];
            std::error_code not_a_folder;
            if (!std::filesystem::is_directory(options.out_dir, not_a_folder)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (options.files.empty()) return std::nullopt;
    return options;
}

// The routine takes a folder that ends in "/" and a bare name.
struct SplitPath {
    std::string folder;
    std::string name;
};

SplitPath split_path(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

class ProbeHost : public vignettory::ThumbnailHost {
public:
    void send_log_message(const std::string& text) override { std::cerr << text << '\n'; }
    void update_thumbnails(const Picture& thumb_bitmap) override { thumbnail_ = thumb_bitmap; }

    const Picture& thumbnail() const { return thumbnail_; }

private:
    Picture thumbnail_;
};

bool write_ppm(const Picture& picture, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << picture.width() << ' ' << picture.height() << "\n255\n";
    const std::vector<std::uint8_t>& bytes = picture.bytes();
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

// Returns false only when the thumbnail could not be written out.
bool probe_file(const std::string& file, const Options& options) {
    const SplitPath split = split_path(file);
    ProbeHost host;
    const vignettory::ThumbnailOutcome outcome =
        vignettory::process_image_in_folder(split.folder, split.name, options.edge, host);
    if (outcome.loaded()) {
        std::cout << file << '\t' << outcome.source_width << " x " << outcome.source_height
                  << " -> " << outcome.fit.width << " x " << outcome.fit.height << '\n';
    } else {
        std::cout << file << "\tnone\n";
    }
    if (options.out_dir.empty() || host.thumbnail().empty()) return true;
    const std::string target = options.out_dir + "/" + split.name + ".ppm";
    if (write_ppm(host.thumbnail(), target)) return true;
    std::cerr << "vignettory-thumb: cannot write " << target << '\n';
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parse_arguments(argc, argv);
    if (!options) {
        std::cerr << kUsage << '\n';
        return 2;
    }
    // The files are whole paths here, so the read-ahead's folder is empty.
    vignettory::SystemReadAhead system;
    vignettory::ReadAhead read_ahead("", system, options->edge);
    if (options->read_ahead) {
        for (const std::string& file : options->files) read_ahead.add(file);
    }
    bool all_written = true;
    for (const std::string& file : options->files) {
        if (options->read_ahead) read_ahead.before_decoding(file);
        all_written = probe_file(file, *options) && all_written;
        std::cout.flush();
    }
    return all_written ? 0 : 1;
}
