// SPDX-License-Identifier: GPL-3.0-or-later
// vignettory-folder-bench DIR [EDGE] [--revisit OTHER] [--decoders N]
// [--scroll[=WxH]]: runs
// the real main window on the offscreen platform, shows DIR at EDGE pixels
// (one of the size selector's choices, 64 by default) and prints
//   items=N thumbnails=N listed_s=X done_s=Y peak_mb=Z ratio=R packed_kb=K
//   cpu_s=C longest_stall_s=S first_screen_s=F
// items listed, thumbnails made, seconds from the rebuild to the end of the
// listing and to the end of the worker, the peak resident memory, the device
// pixel ratio (QT_SCALE_FACTOR sets it), the image list's packed bytes per
// thumbnail, the CPU time of the whole process, the longest time the main
// thread went without serving its events (bench/stall_probe.h), and the
// seconds from the rebuild until the list held a screenful of items (-1 for
// a folder with fewer). With
// --revisit it then shows OTHER and DIR again in the same window and adds
//   other_done_s=X revisit_done_s=Y
// the seconds from each of those rebuilds to the end of its worker; memory,
// CPU time and the longest stall then cover all three. --decoders N sets how
// many decoders the worker starts (0: the worker alone; by default one fewer
// than the cores the process may run on). With --scroll it then
// pages the icon list (enlarged to W x H logical pixels if given) from top to
// bottom, painting each screenful at once, and prints
//   frames=N viewport=WxH median_ms=X slowest_ms=Y peak_mb=Z
//
// vignettory-folder-bench --listing DIR [EDGE]: the same, but ends with the
// listing; done_s is then the end of the listing too.
//
// vignettory-folder-bench --busy N DIR [EDGE]: runs the listing alone in a
// fresh process three times alone and three times beside N CPU-bound
// processes, alternating, prints each run's line after "busy=0 " or
// "busy=N ", then the median listing times and their ratio:
//   listed_s idle=X busy=Y ratio=Z

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QScrollBar>
#include <QSize>
#include <QSizeF>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/main_form.h"
#include "bench/busy_processes.h"
#include "bench/child_process.h"
#include "bench/measures.h"
#include "bench/stall_probe.h"
#include "tests/support/byte_files.h"
#include "tests/support/numbers.h"
#include "tests/support/process_memory.h"
#include "thumbs/image_list.h"
#include "thumbs/list_view.h"
#include "thumbs/make_thumbnails_in_folder_thread.h"
#include "thumbs/thumb_sizes.h"
#include "tree/tree_view.h"

using namespace vignettory;

namespace {

using test::parse_number;

int usage() {
    std::fprintf(stderr,
                 "usage: vignettory-folder-bench [--busy N | --listing] DIR [EDGE] [--revisit OTHER]\n"
                 "       [--decoders N] [--scroll[=WxH]]\n"
                 "       (EDGE: 24 32 64 100 150 200)\n");
    return 2;
}

constexpr int kRounds = 3;

// One measurement in a process of its own; its line, or "" when it failed.
std::string measure_once(const std::vector<std::string>& arguments, const std::string& output_path) {
    if (bench::run_child(arguments, output_path).exit_status != 0) return {};
    const test::Bytes output = test::read_bytes(output_path);
    return std::string(output.begin(), std::find(output.begin(), output.end(), '\n'));
}

double listed_seconds(const std::string& line) {
    constexpr std::string_view kField = "listed_s=";
    const std::size_t at = line.find(kField);
    if (at == std::string::npos) return -1;
    const std::size_t start = at + kField.size();
    const std::string_view value = std::string_view(line).substr(start, line.find(' ', start) - start);
    return parse_number<double>(value).value_or(-1);
}

// The W x H of --scroll=WxH, or nothing when it is not two numbers.
std::optional<std::pair<int, int>> scroll_size(std::string_view option) {
    constexpr std::string_view kPrefix = "--scroll=";
    if (!option.starts_with(kPrefix)) return std::nullopt;
    option.remove_prefix(kPrefix.size());
    const std::size_t x = option.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<int> width = parse_number<int>(option.substr(0, x));
    const std::optional<int> height = parse_number<int>(option.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

// Alternates runs alone and runs beside `busy` CPU-bound processes, so that
// both see the machine in the same state.
int compare_with_busy_machine(int busy, const std::vector<std::string>& measurement) {
    const std::string output_path = "/tmp/vignettory-folder-bench-" + std::to_string(::getpid());
    std::vector<double> idle_s;
    std::vector<double> busy_s;
    for (int round = 0; round < kRounds; ++round) {
        for (const int processes : {0, busy}) {
            const bench::BusyProcesses beside(processes);
            const std::string line = measure_once(measurement, output_path);
            if (line.empty()) {
                std::fprintf(stderr, "vignettory-folder-bench: a measurement failed\n");
                std::remove(output_path.c_str());
                return 1;
            }
            std::printf("busy=%d %s\n", beside.count(), line.c_str());
            std::fflush(stdout);
            (processes == 0 ? idle_s : busy_s).push_back(listed_seconds(line));
        }
    }
    std::remove(output_path.c_str());
    const double idle = bench::median(idle_s);
    const double loaded = bench::median(busy_s);
    std::printf("listed_s idle=%.3f busy=%.3f ratio=%.2f\n", idle, loaded, loaded / idle);
    return 0;
}

// Pages the list from top to bottom, painting each screenful before the next,
// as a user dragging through the folder would see it.
void scroll_through(TListView& view) {
    QScrollBar& bar = *view.verticalScrollBar();
    QWidget& viewport = *view.viewport();
    // Painted into an image of the screen's resolution: an offscreen window is
    // never exposed, so a repaint would draw nothing.
    const qreal ratio = viewport.devicePixelRatioF();
    QImage screen((QSizeF(viewport.size()) * ratio).toSize(), QImage::Format_RGB32);
    screen.setDevicePixelRatio(ratio);
    std::vector<double> frames_ms;
    QElapsedTimer frame;
    for (int position = 0;; position += bar.pageStep()) {
        bar.setValue(std::min(position, bar.maximum()));
        QCoreApplication::processEvents();  // the view lays out the new position
        frame.start();
        viewport.render(&screen);
        frames_ms.push_back(static_cast<double>(frame.nsecsElapsed()) / 1e6);
        if (position >= bar.maximum()) break;
    }
    std::vector<double> sorted = frames_ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("frames=%zu viewport=%dx%d median_ms=%.2f slowest_ms=%.2f peak_mb=%.1f\n", frames_ms.size(),
                view.viewport()->width(), view.viewport()->height(), sorted[sorted.size() / 2], sorted.back(),
                test::peak_megabytes());
}

// Shows `folder`, whose node is `node`, and serves the event loop until its
// worker has ended, as it would for a user; the seconds that took.
double show_folder(QApplication& application, TMainForm& form, TTreeNode* node) {
    QElapsedTimer clock;
    clock.start();
    form.TreeView->setCurrentItem(node);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (form.thumb_thread() == nullptr || form.thumb_thread()->Finished()) application.quit();
    });
    poll.start(1);
    application.exec();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

TTreeNode* folder_node(TMainForm& form, const std::string& folder) {
    TTreeNode* root = form.TreeView->TopNode();
    form.AddTreeNode(root, folder, folder);
    return root->Child(root->childCount() - 1);
}

std::string as_folder(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// Takes "OPTION VALUE" out of the arguments; VALUE, "" when absent, nothing
// when the value is missing or empty.
std::optional<std::string> take_option(int& argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) != 0) continue;
        if (i + 1 >= argc || argv[i + 1][0] == '\0') return std::nullopt;
        std::string other = argv[i + 1];
        std::copy(argv + i + 2, argv + argc, argv + i);
        argc -= 2;
        return other;
    }
    return std::string();
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> revisit = take_option(argc, argv, "--revisit");
    if (!revisit) return usage();
    const std::optional<std::string> decoders = take_option(argc, argv, "--decoders");
    if (!decoders) return usage();
    MakingOptions making;
    if (!decoders->empty()) {
        const std::optional<int> count = parse_number<int>(*decoders);
        if (!count || *count < 0) return usage();
        making.decoders = *count;
    }
    const std::string other_folder = as_folder(*revisit);
    // --scroll=WxH pages a list view enlarged to W x H, as on a larger window.
    const std::string last = argc > 2 ? argv[argc - 1] : "";
    const bool scroll = last.starts_with("--scroll");
    const std::optional<std::pair<int, int>> view_size = scroll_size(last);
    if (scroll && last != "--scroll" && !view_size) return usage();
    const int view_width = view_size ? view_size->first : 0;
    const int view_height = view_size ? view_size->second : 0;
    if (scroll) --argc;
    if (argc >= 3 && std::strcmp(argv[1], "--busy") == 0) {
        const int busy = parse_number<int>(argv[2]).value_or(0);
        if (busy < 1 || argc < 4 || argc > 5 || !other_folder.empty()) return usage();
        std::vector<std::string> measurement{"/proc/self/exe", "--listing"};
        measurement.insert(measurement.end(), argv + 3, argv + argc);
        if (!decoders->empty()) measurement.insert(measurement.end(), {"--decoders", *decoders});
        return compare_with_busy_machine(busy, measurement);
    }
    const bool listing_only = argc >= 2 && std::strcmp(argv[1], "--listing") == 0;
    if (listing_only && !other_folder.empty()) return usage();
    const int first = listing_only ? 2 : 1;  // DIR
    if (argc - first < 1 || argc - first > 2) return usage();
    const std::string folder = as_folder(argv[first]);
    if (folder.empty()) return usage();
    const std::optional<int> edge = argc - first == 2 ? parse_number<int>(argv[first + 1]) : kStartEdge;
    if (!edge) return usage();
    const auto size = std::find(Thumb_sizes.begin(), Thumb_sizes.end(), *edge);
    if (size == Thumb_sizes.end()) return usage();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::StallProbe stalls;
    TMainForm form(open_with_desktop, making);
    form.FormCreate();
    form.show();

    // Choosing the size rebuilds the (still empty) view; selecting the folder's
    // node then rebuilds it for the folder, and that is what is timed.
    form.thumb_size_ComboBox->setCurrentIndex(static_cast<int>(size - Thumb_sizes.begin()));
    TTreeNode* node = folder_node(form, folder);

    QElapsedTimer clock;
    double listed_s = -1;
    // A screenful: the items that the icon list shows at once at its size,
    // with the grid that the folder's rebuild set.
    const auto screenful = [&form] {
        const QSize grid = form.ListView->gridSize();
        const QSize viewport = form.ListView->viewport()->size();
        if (grid.width() <= 0 || grid.height() <= 0) return 1;
        return std::max(1, viewport.width() / grid.width()) *
               std::max(1, (viewport.height() + grid.height() - 1) / grid.height());
    };
    double first_screen_s = -1;
    QObject::connect(&form.ListView->Items(), &QAbstractItemModel::rowsInserted, [&] {
        if (first_screen_s >= 0 || form.ListView->Items().rowCount() < screenful()) return;
        first_screen_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    });
    QObject::connect(&form.ListView->Items(), &ThumbnailListModel::listing_finished,
                     [&] {
                         if (listed_s >= 0) return;  // the first visit's listing only
                         listed_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
                         if (listing_only) application.quit();
                     });
    clock.start();
    const double done_s = show_folder(application, form, node);

    const int items = form.ListView->Items().count();
    const int thumbnails = form.thumb_image_list() ? form.thumb_image_list()->count() - 1 : 0;
    const TImageList* images = form.thumb_image_list();
    const double packed_kb =
        images && images->count() > 0 ? static_cast<double>(images->packed_bytes()) / images->count() / 1024 : 0;
    const double ratio = images ? images->device_pixel_ratio() : 1.0;
    double other_done_s = -1;
    double revisit_done_s = -1;
    if (!other_folder.empty()) {
        other_done_s = show_folder(application, form, folder_node(form, other_folder));
        revisit_done_s = show_folder(application, form, node);
    }
    std::printf("items=%d thumbnails=%d listed_s=%.3f done_s=%.3f peak_mb=%.1f ratio=%.2f packed_kb=%.1f "
                "cpu_s=%.3f longest_stall_s=%.3f first_screen_s=%.3f",
                items, thumbnails, listed_s, done_s, test::peak_megabytes(), ratio, packed_kb,
                bench::cpu_seconds(), stalls.longest_stall_s(), first_screen_s);
    if (!other_folder.empty()) {
        std::printf(" other_done_s=%.3f revisit_done_s=%.3f", other_done_s, revisit_done_s);
    }
    std::printf("\n");
    std::fflush(stdout);
    if (scroll && view_width > 0) {
        form.setFixedSize(form.ListView->x() + view_width, form.ListView->y() + view_height);
        form.ListView->resize(view_width, view_height);
        QCoreApplication::processEvents();
    }
    if (scroll && !listing_only) scroll_through(*form.ListView);
    return 0;
}
