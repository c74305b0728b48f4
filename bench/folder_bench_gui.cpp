// vignettory-folder-bench DIR [EDGE] [--scroll[=WxH]]: runs the real main
// window on the offscreen platform, shows DIR at EDGE pixels (one of the size
// selector's choices, 64 by default) and prints
//   items=N thumbnails=N listed_s=X done_s=Y peak_mb=Z ratio=R packed_kb=K
// items listed, thumbnails made, seconds from the rebuild to the end of the
// listing and to the end of the worker, the peak resident memory, the device
// pixel ratio (QT_SCALE_FACTOR sets it) and the image list's packed bytes per
// thumbnail. With --scroll it then pages the icon list (enlarged to W x H
// logical pixels if given) from top to bottom, painting each screenful at
// once, and prints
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

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "app/main_form.h"
#include "bench/busy_processes.h"
#include "bench/child_process.h"
#include "bench/measures.h"
#include "thumbs/image_list.h"
#include "thumbs/list_view.h"
#include "thumbs/make_thumbnails_in_folder_thread.h"
#include "thumbs/thumb_sizes.h"
#include "tree/tree_view.h"

using namespace vignettory;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vignettory-folder-bench [--busy N | --listing] DIR [EDGE] [--scroll[=WxH]]\n"
                 "       (EDGE: 24 32 64 100 150 200)\n");
    return 2;
}

constexpr int kRounds = 3;

// One measurement in a process of its own; its line, or "" when it failed.
std::string measure_once(const std::vector<std::string>& arguments, const std::string& output_path) {
    if (bench::run_child(arguments, output_path).exit_status != 0) return {};
    std::string line(512, '\0');
    std::FILE* output = std::fopen(output_path.c_str(), "r");
    if (output == nullptr) return {};
    const bool read = std::fgets(line.data(), static_cast<int>(line.size()), output) != nullptr;
    std::fclose(output);
    if (!read) return {};
    line.resize(std::strlen(line.c_str()));
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

double listed_seconds(const std::string& line) {
    const std::size_t at = line.find("listed_s=");
    return at == std::string::npos ? -1 : std::atof(line.c_str() + at + std::strlen("listed_s="));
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
                bench::peak_megabytes());
}

}  // namespace

int main(int argc, char** argv) {
    // --scroll=WxH pages a list view enlarged to W x H, as on a larger window.
    const std::string last = argc > 2 ? argv[argc - 1] : "";
    const bool scroll = last.rfind("--scroll", 0) == 0;
    int view_width = 0;
    int view_height = 0;
    if (scroll && std::sscanf(last.c_str(), "--scroll=%dx%d", &view_width, &view_height) != 2) view_width = 0;
    if (scroll) --argc;
    if (argc >= 3 && std::strcmp(argv[1], "--busy") == 0) {
        const int busy = std::atoi(argv[2]);
        if (busy < 1 || argc < 4 || argc > 5) return usage();
        std::vector<std::string> measurement{"/proc/self/exe", "--listing"};
        measurement.insert(measurement.end(), argv + 3, argv + argc);
        return compare_with_busy_machine(busy, measurement);
    }
    const bool listing_only = argc >= 2 && std::strcmp(argv[1], "--listing") == 0;
    const int first = listing_only ? 2 : 1;  // DIR
    if (argc - first < 1 || argc - first > 2) return usage();
    std::string folder = argv[first];
    if (folder.empty()) return usage();
    if (folder.back() != '/') folder += '/';
    const int edge = argc - first == 2 ? std::atoi(argv[first + 1]) : kStartEdge;
    const auto size = std::find(Thumb_sizes.begin(), Thumb_sizes.end(), edge);
    if (size == Thumb_sizes.end()) return usage();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TMainForm form;
    form.FormCreate();
    form.show();

    // Choosing the size rebuilds the (still empty) view; selecting the folder's
    // node then rebuilds it for the folder, and that is what is timed.
    form.thumb_size_ComboBox->setCurrentIndex(static_cast<int>(size - Thumb_sizes.begin()));
    TTreeNode* root = form.TreeView->TopNode();
    form.AddTreeNode(root, folder, folder);
    TTreeNode* node = root->Child(root->childCount() - 1);

    QElapsedTimer clock;
    double listed_s = -1;
    QObject::connect(&form.ListView->Items(), &ThumbnailListModel::listing_finished,
                     [&] {
                         listed_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
                         if (listing_only) application.quit();
                     });
    clock.start();
    form.TreeView->setCurrentItem(node);

    // Poll for the worker's end while the event loop serves its hand-overs and
    // repaints the window, as it would for a user.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (form.thumb_thread() == nullptr || form.thumb_thread()->Finished()) application.quit();
    });
    poll.start(1);
    application.exec();
    const double done_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;

    const int items = form.ListView->Items().count();
    const int thumbnails = form.thumb_image_list() ? form.thumb_image_list()->count() - 1 : 0;
    const TImageList* images = form.thumb_image_list();
    const double packed_kb =
        images && images->count() > 0 ? static_cast<double>(images->packed_bytes()) / images->count() / 1024 : 0;
    std::printf("items=%d thumbnails=%d listed_s=%.3f done_s=%.3f peak_mb=%.1f ratio=%.2f packed_kb=%.1f\n",
                items, thumbnails, listed_s, done_s, bench::peak_megabytes(),
                images ? images->device_pixel_ratio() : 1.0, packed_kb);
    std::fflush(stdout);
    if (scroll && view_width > 0) {
        form.setFixedSize(form.ListView->x() + view_width, form.ListView->y() + view_height);
        form.ListView->resize(view_width, view_height);
        QCoreApplication::processEvents();
    }
    if (scroll && !listing_only) scroll_through(*form.ListView);
    return 0;
}
