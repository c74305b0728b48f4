// vignettory-stress-run [--seed N] [--switches N] [--per-window N] [--small N]
//                      [--folder DIR]... [--max-growth-mb M]
//
// Drives the real main window on the offscreen platform the way a restless
// user would: folder changes and size changes at random moments, while the
// worker lists a folder and while it makes thumbnails, the log window opened
// and closed in between, and every window closed at a random moment at the
// end of its round. The folders are made in a scratch folder: generated
// photographs, N small files (2000 by default), hostile files, an empty
// folder and one that is deleted while it is shown; the storage root and any
// --folder DIR (real photographs, say) join them.
//
// Each round is one window that takes --per-window switches (25 by default).
// Before it closes, the window is settled on a folder and size, and its view
// (items, their order, each thumbnail's pixels) must equal that of a clean
// window showing the same folder at the same size; its log may hold no error
// lines but those for the hostile files and for the deleted folder's files.
// Every decision comes from the seed, which is printed, so a run can be
// replayed; when the worker reaches each point still depends on the machine.
//
// Prints a line per round and at the end
//   switches=N rounds=N seconds=S peak_mb=P rss_first_mb=A rss_last_mb=B growth_mb=G mismatches=N bad_log_lines=N
// where the resident memory is measured after each round, A after the warm-up
// rounds. Exits with 1 on a mismatch, an unexpected log line, or a growth
// beyond --max-growth-mb (when given).

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "bench/bench_pictures.h"
#include "bench/measures.h"
#include "log/log_form.h"
#include "thumbs/image_list.h"
#include "thumbs/image_numbers.h"
#include "thumbs/list_view.h"
#include "thumbs/make_thumbnails_in_folder_thread.h"
#include "thumbs/picture/thumbnail_routine.h"
#include "thumbs/thumb_sizes.h"
#include "tests/support/main_window.h"
#include "tests/support/scratch_folder.h"
#include "tree/tree_view.h"

using namespace vignettory;
namespace fs = std::filesystem;

namespace {

struct Options {
    std::uint64_t seed = 0;
    bool seed_given = false;
    int switches = 1000;
    int per_window = 25;
    int small_files = 2000;
    std::vector<std::string> folders;
    double max_growth_mb = -1;
};

int usage() {
    std::fprintf(stderr,
                 "usage: vignettory-stress-run [--seed N] [--switches N] [--per-window N] [--small N]\n"
                 "                            [--folder DIR]... [--max-growth-mb M]\n");
    return 2;
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        const char* value = argv[++i];
        if (option == "--seed") {
            options.seed = std::strtoull(value, nullptr, 10);
            options.seed_given = true;
        } else if (option == "--switches") {
            options.switches = std::atoi(value);
        } else if (option == "--per-window") {
            options.per_window = std::atoi(value);
        } else if (option == "--small") {
            options.small_files = std::atoi(value);
        } else if (option == "--folder") {
            options.folders.push_back(value);
            if (options.folders.back().back() != '/') options.folders.back() += '/';
        } else if (option == "--max-growth-mb") {
            options.max_growth_mb = std::atof(value);
        } else {
            return std::nullopt;
        }
    }
    if (options.switches < 1 || options.per_window < 3 || options.small_files < 0) return std::nullopt;
    return options;
}

double resident_megabytes() {
    long pages = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    if (read != 2) return -1;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// ---- The folders ----

bench::Bytes text(const std::string& s) { return bench::Bytes(s.begin(), s.end()); }

// The folders, in a scratch folder removed with everything in it at the end.
class Scratch {
public:
    explicit Scratch(int small_files) : root_(folder_.path()) {
        make_photographs();
        make_small_files(small_files);
        make_hostile_files();
        fs::create_directories(empty());
    }

    std::string photographs() const { return root_ + "photographs/"; }
    std::string small() const { return root_ + "small/"; }
    std::string hostile() const { return root_ + "hostile/"; }
    std::string empty() const { return root_ + "empty/"; }
    std::string vanishing() const { return root_ + "vanishing/"; }

    // The folder that is deleted while shown, made again before each showing.
    void make_vanishing() const {
        if (fs::exists(vanishing())) return;
        fs::create_directories(vanishing());
        for (int i = 0; i < kVanishingFiles; ++i) {
            bench::write_bytes(vanishing() + "vanishing_" + std::to_string(i) + ".jpg", small_jpeg_);
        }
    }
    void remove_vanishing() const {
        std::error_code ignored;
        fs::remove_all(vanishing(), ignored);
    }

    // The names whose failure to load the log may report.
    bool may_fail(const std::string& name) const {
        return name.rfind("hostile_", 0) == 0 || name.rfind("vanishing_", 0) == 0;
    }

private:
    static constexpr int kVanishingFiles = 60;

    void make_photographs() {
        fs::create_directories(photographs());
        const struct {
            int width, height;
            bool progressive;
        } pictures[] = {{640, 480, false}, {1200, 800, true}, {480, 1600, false},
                        {1024, 768, true}, {333, 251, false}, {2000, 1500, false}};
        int number = 0;
        for (const auto& p : pictures) {
            bench::write_synthetic_jpeg(photographs() + "photo_" + std::to_string(number++) + ".jpg", p.width,
                                        p.height, p.progressive);
        }
        bench::write_bytes(photographs() + "notes.txt", text("not a picture\n"));
    }

    void make_small_files(int count) {
        fs::create_directories(small());
        const std::string seed_path = root_ + "small.jpg";
        bench::write_synthetic_jpeg(seed_path, 24, 16, false);
        small_jpeg_ = bench::read_bytes(seed_path);
        fs::remove(seed_path);
        for (int i = 0; i < count; ++i) {
            const std::string name = "small_" + std::to_string(i);
            if (i % 5 == 4) {
                bench::write_bytes(small() + name + ".txt", text(name));
            } else {
                bench::write_bytes(small() + name + ".jpg", small_jpeg_);
            }
        }
    }

    void make_hostile_files() {
        fs::create_directories(hostile());
        const std::string h = hostile() + "hostile_";
        const bench::Bytes photo = bench::read_bytes(photographs() + "photo_0.jpg");
        bench::write_bytes(h + "text.jpg", text("just some text\n"));
        bench::write_bytes(h + "empty.jpg", {});
        bench::write_bytes(h + "truncated.jpg", bench::Bytes(photo.begin(), photo.begin() + 200));
        bench::write_bytes(h + "huge_claim.jpg", bench::with_claimed_size(photo, 65000, 65000));
        bench::write_bytes(h + "huge_claim.bmp", bench::huge_claim_bmp());
        bench::write_bytes(h + "jpeg_named.bmp", photo);
        bench::write_bytes(h + "text.bmp", text("BM but nothing else"));
        ::mkfifo((h + "fifo.jpg").c_str(), 0600);
        fs::create_symlink("/dev/null", h + "null.bmp");
        fs::create_directories(h + "folder.jpg");
        bench::write_bytes(h + "zz_after.jpg", small_jpeg_);  // a good one among them
    }

    const test::ScratchFolder folder_;
    const std::string root_;
    bench::Bytes small_jpeg_;
};

// ---- Waiting while the event loop runs ----

void run_events_for(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds, polling each millisecond.
void run_events_until(const std::function<bool()>& done) {
    if (done()) return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(1);
    loop.exec();
}

bool worker_finished(const TMainForm& form) {
    return form.thumb_thread() == nullptr || form.thumb_thread()->Finished();
}

// ---- What a window shows ----

struct ShownItem {
    std::string file_name;
    QString caption;
    std::size_t pixels_hash = 0;  // 0: the placeholder
    bool operator==(const ShownItem&) const = default;
};

struct View {
    int edge = 0;
    std::vector<ShownItem> items;
    bool operator==(const View&) const = default;
};

std::size_t hash_of(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    std::size_t hash = std::hash<int>{}(pixels.width()) ^ (std::hash<int>{}(pixels.height()) << 1);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const char*>(pixels.constScanLine(y));
        hash = hash * 1000003u ^
               std::hash<std::string_view>{}(std::string_view(row, static_cast<std::size_t>(pixels.width()) * 4));
    }
    return hash;
}

View view_of(const TMainForm& form) {
    View view;
    const TImageList* images = form.thumb_image_list();
    view.edge = images ? images->edge() : 0;
    const ThumbnailListModel& items = form.ListView->Items();
    for (int row = 0; row < items.count(); ++row) {
        const int picture = items.image_index(row);
        const std::size_t hash = picture != kPlaceholderImage && images ? hash_of(images->pixmap(picture).toImage()) : 0;
        view.items.push_back({items.file_name(row), items.caption(row), hash});
    }
    return view;
}

// ---- The log ----

bool is_ordinary(const QString& message) {
    for (const char* prefix : {"Program begin to start ...", "Program runing", "Current_folder_path: \"",
                               "Add new folder tree node \"", "Get subfolders of \""}) {
        if (message.startsWith(QLatin1String(prefix))) return true;
    }
    return false;
}

// The log lines that are neither ordinary nor part of a load failure's report
// for a file that may fail; each is printed. A folder change made while the
// worker writes a report logs its own line first, and the worker's remaining
// lines follow it, so ordinary lines may come between a report's lines.
int unexpected_log_lines(const TMainForm& form, const Scratch& scratch) {
    QStringList others;
    for (const QString& message : test::messages_of(form)) {
        if (!is_ordinary(message)) others.append(message);
    }
    const QString report_line = QString::fromLatin1(kProcessImageReportLine);
    std::vector<bool> explained(static_cast<std::size_t>(others.size()), false);
    for (qsizetype i = 1; i + 1 < others.size(); ++i) {
        if (others[i] != report_line || !others[i + 1].startsWith(QLatin1String("Error to load "))) continue;
        if (!scratch.may_fail(others[i + 1].section(u' ', -1).toStdString())) continue;
        for (qsizetype line = i - 1; line <= i + 1; ++line) explained[static_cast<std::size_t>(line)] = true;
    }
    int unexpected = 0;
    for (qsizetype i = 0; i < others.size(); ++i) {
        if (explained[static_cast<std::size_t>(i)]) continue;
        std::printf("unexpected log line: %s\n", qPrintable(others[i]));
        ++unexpected;
    }
    return unexpected;
}

// ---- One window ----

struct Folder {
    std::string path;  // "" is the storage root
    bool vanishing = false;
};

class Round {
public:
    Round(std::mt19937_64& random, const std::vector<Folder>& folders, const Scratch& scratch)
        : random_(random), folders_(folders), scratch_(scratch) {
        form_ = test::created_form();
        log_form_ = std::make_unique<TLogForm>(form_.get());
        form_->show();
        TTreeNode* root = form_->TreeView->TopNode();
        for (const Folder& folder : folders_) {
            if (folder.path.empty()) {
                nodes_.push_back(root);
            } else {
                form_->AddTreeNode(root, folder.path, folder.path);
                nodes_.push_back(root->Child(root->childCount() - 1));
            }
        }
        QObject::connect(&form_->ListView->Items(), &ThumbnailListModel::listing_finished, form_.get(),
                         [this] { listed_ = true; });
    }

    ~Round() {
        log_form_.reset();
        form_.reset();
        scratch_.remove_vanishing();
    }
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

    void show_folder(std::size_t index) {
        const Folder& folder = folders_[index];
        if (folder.vanishing) scratch_.make_vanishing();
        listed_ = false;
        shown_ = index;
        form_->TreeView->setCurrentItem(nodes_[index]);
        if (folder.vanishing) {
            QTimer::singleShot(pick(0, 40), form_.get(), [this] { scratch_.remove_vanishing(); });
        }
    }

    void show_size(int size_index) {
        listed_ = false;
        form_->thumb_size_ComboBox->setCurrentIndex(size_index);
    }

    // A folder other than the one shown, or a size other than the one chosen.
    void random_switch(bool stable_only = false) {
        if (shown_ && pick(0, 9) < 3 && !stable_only) {
            show_size(other_size());
        } else {
            std::size_t next;
            do {
                next = static_cast<std::size_t>(pick(0, static_cast<int>(folders_.size()) - 1));
            } while ((shown_ && next == *shown_) || (stable_only && folders_[next].vanishing));
            show_folder(next);
        }
    }

    // Waits a random while: not at all, a few milliseconds (during the
    // listing, mostly), until the listing has ended and a little more (during
    // the thumbnails), or until the worker is done.
    void random_pause() {
        switch (pick(0, 5)) {
        case 0:
            QCoreApplication::processEvents();
            break;
        case 1:
        case 2:
            run_events_for(pick(0, 30));
            break;
        case 3:
        case 4:
            run_events_until([this] { return listed_ || worker_finished(*form_); });
            run_events_for(pick(0, 20));
            break;
        default:
            run_events_until([this] { return worker_finished(*form_); });
        }
        if (pick(0, 9) == 0) open_and_close_log();
    }

    // The log window is modal: it is closed from inside its own loop, which
    // keeps serving the worker meanwhile.
    void open_and_close_log() {
        const int open_for = pick(0, 40);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, open_for] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) return;
            poll.stop();
            QTimer::singleShot(open_for, modal, [modal] { modal->close(); });
        });
        poll.start(1);
        form_->ShowLog_Button->click();
    }

    void settle() { run_events_until([this] { return worker_finished(*form_); }); }

    int choose_size() const { return form_->thumb_size_ComboBox->currentIndex(); }
    std::size_t shown() const { return *shown_; }
    View view() const { return view_of(*form_); }
    int unexpected_log_lines() const { return ::unexpected_log_lines(*form_, scratch_); }

    // Closes the window at a random moment after one last switch.
    void close_at_random() {
        random_switch();
        run_events_for(pick(0, 30));
        form_->close();
        log_form_.reset();
        form_.reset();
    }

    int pick(int low, int high) const { return std::uniform_int_distribution<int>(low, high)(random_); }
    int other_size() const {
        const int count = form_->thumb_size_ComboBox->count();
        return (choose_size() + pick(1, count - 1)) % count;
    }

private:
    std::mt19937_64& random_;
    const std::vector<Folder>& folders_;
    const Scratch& scratch_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<TLogForm> log_form_;
    std::vector<TTreeNode*> nodes_;
    std::optional<std::size_t> shown_;
    bool listed_ = false;
};

// What a fresh window shows for the folder at the size, once it is done.
View clean_view(const std::vector<Folder>& folders, const Scratch& scratch, std::size_t folder, int size_index) {
    std::mt19937_64 unused;
    Round clean(unused, folders, scratch);
    if (size_index != clean.choose_size()) clean.show_size(size_index);
    clean.show_folder(folder);
    clean.settle();
    return clean.view();
}

void print_difference(const View& seen, const View& clean) {
    std::printf("  view: edge %d, %zu items; clean: edge %d, %zu items\n", seen.edge, seen.items.size(), clean.edge,
                clean.items.size());
    for (std::size_t i = 0; i < std::min(seen.items.size(), clean.items.size()); ++i) {
        if (seen.items[i] == clean.items[i]) continue;
        std::printf("  first difference at item %zu: %s (%zx) against %s (%zx)\n", i, seen.items[i].file_name.c_str(),
                    seen.items[i].pixels_hash, clean.items[i].file_name.c_str(), clean.items[i].pixels_hash);
        return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Options> parsed = parse(argc, argv);
    if (!parsed) return usage();
    Options options = *parsed;
    if (!options.seed_given) {
        options.seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    std::printf("seed=%llu switches=%d per_window=%d small=%d (replay with --seed %llu)\n",
                static_cast<unsigned long long>(options.seed), options.switches, options.per_window,
                options.small_files, static_cast<unsigned long long>(options.seed));
    std::fflush(stdout);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Scratch scratch(options.small_files);
    std::vector<Folder> folders = {{scratch.photographs()}, {scratch.small()},  {scratch.hostile()},
                                   {scratch.empty()},       {std::string()},    {scratch.vanishing(), true}};
    for (const std::string& folder : options.folders) folders.push_back({folder});

    std::mt19937_64 random(options.seed);
    std::map<std::pair<std::size_t, int>, View> clean_views;
    constexpr int kWarmUpRounds = 2;
    double rss_after_warm_up = -1;
    double rss_last = -1;
    int switches = 0;
    int rounds = 0;
    int mismatches = 0;
    int bad_log_lines = 0;
    QElapsedTimer clock;
    clock.start();
    while (switches < options.switches) {
        Round round(random, folders, scratch);
        // The settling switch and the closing one count too.
        const int restless = std::max(1, std::min(options.per_window, options.switches - switches) - 2);
        for (int i = 0; i < restless; ++i) {
            round.random_switch();
            round.random_pause();
        }
        round.random_switch(true);
        round.settle();
        switches += restless + 2;
        const View seen = round.view();
        const std::pair<std::size_t, int> key{round.shown(), round.choose_size()};
        bad_log_lines += round.unexpected_log_lines();
        round.close_at_random();

        if (!clean_views.count(key)) clean_views[key] = clean_view(folders, scratch, key.first, key.second);
        if (!(seen == clean_views[key])) {
            ++mismatches;
            std::printf("round %d: the view of %s at size %d differs from a clean run's\n", rounds,
                        folders[key.first].path.c_str(), Thumb_sizes.at(static_cast<std::size_t>(key.second)));
            print_difference(seen, clean_views[key]);
        }
        ++rounds;
        rss_last = resident_megabytes();
        if (rounds == kWarmUpRounds) rss_after_warm_up = rss_last;
        std::printf("round=%d switches=%d seconds=%.1f rss_mb=%.1f items=%zu\n", rounds, switches,
                    static_cast<double>(clock.elapsed()) / 1000.0, rss_last, seen.items.size());
        std::fflush(stdout);
    }
    const double growth = rss_after_warm_up < 0 ? 0 : rss_last - rss_after_warm_up;
    std::printf("switches=%d rounds=%d seconds=%.1f peak_mb=%.1f rss_first_mb=%.1f rss_last_mb=%.1f "
                "growth_mb=%.1f mismatches=%d bad_log_lines=%d\n",
                switches, rounds, static_cast<double>(clock.elapsed()) / 1000.0, bench::peak_megabytes(),
                rss_after_warm_up, rss_last, growth, mismatches, bad_log_lines);
    const bool grew = options.max_growth_mb >= 0 && rounds > kWarmUpRounds && growth > options.max_growth_mb;
    if (grew) std::printf("resident memory grew by %.1f MB, more than %.1f MB\n", growth, options.max_growth_mb);
    return mismatches == 0 && bad_log_lines == 0 && !grew ? 0 : 1;
}
