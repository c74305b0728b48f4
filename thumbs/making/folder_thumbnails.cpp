// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/making/folder_thumbnails.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/cpu_placement.h"
#include "platform/core/left_behind.h"
#include "platform/core/stall_limits.h"
#include "thumbs/making/decoding_budget.h"
#include "thumbs/making/picture_readers.h"
#include "thumbs/making/read_ahead.h"

namespace vignettory {
namespace {

using Clock = std::chrono::steady_clock;

// How long the worker waits for a decoder's picture, at most, before it makes
// the picture itself: twice the longest of the last pictures it made itself,
// from the moment the decoder began. Until the worker has made one, a second.
constexpr int kWaitInDecodes = 2;
constexpr Clock::duration kFirstWait = std::chrono::seconds(1);

// Pictures a decoder may have in the works at once: the one in hand and the
// finished ones that wait for the worker. The worker hands them over in list
// order, so one slower picture holds up the squares after it; with a single
// finished square each, the decoders ran out of slots behind it and seven
// threads kept about six and a fifth cores busy, with two almost all seven.
constexpr int kPicturesPerDecoder = 3;

// How long a decoder that gave a picture up for the budget waits for room
// before it looks for work again.
constexpr std::chrono::milliseconds kRoomLook{50};

// A picture made in less than this ends at once; while they do, a decoder
// is woken for this many free slots at a time.
constexpr Clock::duration kQuickPicture = std::chrono::milliseconds(1);
constexpr int kWakeBatch = 8;

// After this many pictures in a row that ended at once (MakingOptions::
// ends_at_once), whoever made them, the decoders take no more: for such
// items a decoder's wake-ups, its locking beside the worker and the replay
// cost more than the item, and the worker alone makes them cheapest. The
// first picture that takes longer wakes them all again.
constexpr int kAtOnceRun = 16;

// How often an idle decoder looks whether the making has ended, should it
// have missed its wake-up.
constexpr std::chrono::milliseconds kEndLook{100};

// How often the waiting worker looks at how its decoder is getting on, and
// at its stop flag.
constexpr Clock::duration kStarvationLook = std::chrono::milliseconds(10);
constexpr double kStarvedShare = 0.15;

// How often the worker looks whether a thread left to itself still reads a
// file, for at most limits::kMediumWait.
constexpr Clock::duration kStillReadingLook = std::chrono::milliseconds(2);

// The calling thread's CPU clock, which other threads of the process may
// read for as long as it lives.
clockid_t own_cpu_clock() {
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    if (pthread_getcpuclockid(pthread_self(), &clock) != 0) return CLOCK_THREAD_CPUTIME_ID;
    return clock;
}

Clock::duration thread_cpu_time(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) return {};
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(now.tv_sec) +
                                                      std::chrono::nanoseconds(now.tv_nsec));
}

bool is_picture_name(const std::string& name) { return reader_for(name) != nullptr; }

using Kind = RecordedThumbnail::Step::Kind;

// Keeps every step the routine hands over, in order.
class RecordingHost : public PackedThumbnailHost {
public:
    explicit RecordingHost(RecordedThumbnail& result) : result_(result) {}

    void send_log_message(const std::string& text) override {
        result_.steps.push_back({Kind::log_line, text, {}, {}});
    }
    void update_thumbnails(const Picture& thumb_bitmap) override {
        result_.steps.push_back({Kind::thumbnail, {}, thumb_bitmap, {}});
    }
    void update_packed_thumbnail(std::shared_ptr<const PackedPicture> square) override {
        result_.steps.push_back({Kind::packed_thumbnail, {}, {}, std::move(square)});
    }

private:
    RecordedThumbnail& result_;
};

// Whether a thread left to itself still reads the file at `path` after the
// medium had the time of a stall to answer it. One that merely finishes a
// call on a medium that works is waited for, so that a folder shown again at
// once passes nothing over.
bool still_being_read(const std::string& path) {
    const Clock::time_point give_up = Clock::now() + limits::kMediumWait;
    while (left_behind::is_being_read(path)) {
        if (Clock::now() >= give_up) return true;
        std::this_thread::sleep_for(kStillReadingLook);
    }
    return false;
}

}  // namespace

void replay(const RecordedThumbnail& result, PackedThumbnailHost& host) {
    for (const RecordedThumbnail::Step& step : result.steps) {
        try {
            if (step.kind == Kind::log_line) {
                host.send_log_message(step.log_line);
            } else if (step.kind == Kind::packed_thumbnail) {
                host.update_packed_thumbnail(step.packed);
            } else {
                host.update_thumbnails(step.thumbnail);
            }
        } catch (...) {
            report_routine_failure(host);
            return;
        }
    }
}

std::string still_being_read_line(const std::string& file_name) {
    return "Passed over, still being read after the medium stalled: " + file_name;
}

int decoders_for_this_machine() { return cores_beside_one(); }

namespace {

// The program's routine where the options name none.
MakingOptions with_routine(MakingOptions options) {
    if (options.routine == nullptr) options.routine = &process_image_in_folder;
    return options;
}

}  // namespace

// Everything the decoders share with the worker. Each decoder holds it, so
// it lives until the last of them has ended, however long after the worker.
struct FolderThumbnails::Shared {
    enum class State { open, taken_by_worker, decoding, decoded, passed_over };
    struct Job {
        State state = State::open;
        bool abandoned = false;       // the worker made it itself meanwhile, or dropped it
        bool made_by_worker = false;  // ahead, while it waited
        Clock::time_point began;
        clockid_t decoder_clock = CLOCK_THREAD_CPUTIME_ID;  // of whoever makes it
        Clock::duration decoder_cpu_began{};
        RecordedThumbnail result;
    };
    enum class Outcome { recorded, given_up, failed };

    Shared(Folder folder_made, std::shared_ptr<ThumbnailCache> cache_used, std::shared_ptr<WorkCrew> crew_joined,
           std::shared_ptr<const std::atomic<bool>> stop_flag, MakingOptions options_taken)
        : folder(std::move(folder_made)),
          cache(std::move(cache_used)),
          crew(std::move(crew_joined)),
          stop(std::move(stop_flag)),
          options(with_routine(std::move(options_taken))),
          budget(options.budget ? *options.budget : program_decoding_budget()),
          jobs(folder.names.size()) {}

    bool stopped() const { return ending || (stop && *stop); }
    const std::string& name_at(int index) const { return folder.names[static_cast<std::size_t>(index)]; }
    Job& job_at(int index) { return jobs[static_cast<std::size_t>(index)]; }

    void decode_loop();
    int claim_next();
    int take(int index);
    bool may_claim() const;
    Outcome decode(int index, DecodingBudget::Turn turn, RecordedThumbnail& result, std::int64_t* refused = nullptr);
    bool decode_ahead_while_waiting(std::unique_lock<std::mutex>& lock);
    void note_own_decode(Clock::duration took);
    bool decoder_starves(const Job& job) const;
    void give_slot_back();
    bool decoders_rest() const { return at_once_run >= kAtOnceRun; }
    bool note_made(Clock::duration took);

    const Folder folder;
    const std::shared_ptr<ThumbnailCache> cache;
    const std::shared_ptr<WorkCrew> crew;
    const std::shared_ptr<const std::atomic<bool>> stop;
    const MakingOptions options;
    DecodingBudget& budget;
    std::atomic<bool> ending{false};

    mutable std::mutex mutex;
    std::condition_variable decoder_wakeup;  // a slot came free, or the end
    std::condition_variable worker_wakeup;   // the picture the worker waits for is in
    std::vector<Job> jobs;
    std::vector<int> reopened;  // given up for the budget, open again
    int decoding = 0;           // pictures decoders have in hand
    std::int64_t ahead_refused_at = -1;  // the budget held when the worker's last try ahead did not fit
    int next = 0;            // the first job no one has looked at
    int worker_at = 0;       // the item the worker is at
    int worker_waits_for = -1;
    int worker_ahead = 0;    // pictures the worker made ahead, not yet replayed
    int outstanding = 0;     // pictures being made or made, not yet replayed
    int decoders = 0;
    Clock::duration last_decode{};  // how long the last picture a decoder made took
    int at_once_run = 0;  // pictures in a row that ended at once
    Counts counts;
    // How long the last pictures the worker made itself took it.
    std::array<Clock::duration, 8> own_decodes{};
    std::size_t next_own_decode = 0;
};

FolderThumbnails::FolderThumbnails(Folder folder, std::shared_ptr<ThumbnailCache> cache, ReadAhead* read_ahead,
                                   std::shared_ptr<WorkCrew> crew, std::shared_ptr<const std::atomic<bool>> stop,
                                   MakingOptions options)
    : shared_(std::make_shared<Shared>(std::move(folder), std::move(cache), std::move(crew), std::move(stop),
                                       std::move(options))),
      read_ahead_(read_ahead) {
    const int wanted = shared_->options.decoders == MakingOptions::kMachineChoice ? decoders_for_this_machine()
                                                                                    : shared_->options.decoders;
    // No more decoders than pictures beyond the first: the rest would only
    // start and end.
    const int decoders =
        static_cast<int>(std::min<long>(std::max(wanted, 0), std::max<long>(0, std::ssize(shared_->jobs) - 1)));
    // Counted before they start, since each decoder's share of the slots
    // follows from it.
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->decoders = decoders;
    }
    int started = 0;
    try {
        for (; started < decoders; ++started) {
            std::thread([shared = shared_] { shared->decode_loop(); }).detach();
        }
    } catch (const std::system_error&) {
        // Fewer decoders than asked for: the worker makes the rest itself.
        const std::lock_guard lock(shared_->mutex);
        shared_->decoders = started;
    }
}

FolderThumbnails::~FolderThumbnails() {
    // Not under the mutex: a decoder starved of cores may hold it for long,
    // and the worker waits for nobody. A decoder that misses the wake-up
    // sees the end at its next look.
    shared_->ending = true;
    shared_->decoder_wakeup.notify_all();
    if (shared_->crew) shared_->crew->let_helpers_go();
}

int FolderThumbnails::decoders() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->decoders;
}

FolderThumbnails::Counts FolderThumbnails::counts() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->counts;
}

// ---- The decoders ----

void FolderThumbnails::Shared::decode_loop() {
    std::optional<WorkCrew::Member> member;
    if (crew) member.emplace(crew, WorkCrew::Role::helper);
    run_below_main_thread();
    std::unique_lock lock(mutex);
    for (;;) {
        int index = -1;
        // A picture another decoder has in hand may yet be given up for the
        // budget and open again: a decoder that found nothing to take stays
        // for it rather than ending and leaving it to the worker alone.
        const auto work_left = [this] { return next < std::ssize(jobs) || !reopened.empty() || decoding > 0; };
        while (!ending && work_left() && (!may_claim() || (index = claim_next()) < 0)) {
            if (stopped() || !work_left()) break;
            if (decoder_wakeup.wait_for(lock, kEndLook) == std::cv_status::no_timeout) ++counts.decoder_wakeups;
        }
        if (index < 0) break;
        ++decoding;
        lock.unlock();
        RecordedThumbnail result;
        std::int64_t refused = 0;
        const Clock::time_point began = Clock::now();
        const Outcome outcome = decode(index, DecodingBudget::Turn::gives_way, result, &refused);
        const Clock::duration took = Clock::now() - began;
        lock.lock();
        --decoding;
        if (outcome != Outcome::given_up && note_made(took)) {
            lock.unlock();
            decoder_wakeup.notify_all();
            lock.lock();
        }
        Job& job = job_at(index);
        if (!job.abandoned && outcome == Outcome::given_up && refused > 0) {
            // Too large for the budget left now: open again, for whichever
            // decoder finds room first, or for the worker when it gets there.
            job.state = State::open;
            reopened.push_back(index);
            ++counts.given_up;
            --outstanding;
            const bool worker_waits = worker_waits_for == index;
            lock.unlock();
            if (worker_waits) worker_wakeup.notify_one();
            budget.wait_for_room(refused, kRoomLook);
            lock.lock();
            continue;
        }
        if (job.abandoned || outcome != Outcome::recorded) {
            // Made by the worker instead, or to be: a failure here (out of
            // memory while recording) is the worker's to meet and report.
            if (!job.abandoned) job.state = State::passed_over;
            if (outcome == Outcome::given_up) ++counts.given_up;
            --outstanding;
        } else {
            job.result = std::move(result);
            job.state = State::decoded;
            ++counts.made_ahead;
        }
        last_decode = Clock::now() - job.began;
        // Its budget given back: a picture given up before may fit now.
        if (!reopened.empty()) {
            lock.unlock();
            decoder_wakeup.notify_one();
            lock.lock();
        }
        // Told once the mutex is free: the worker, woken, would at once take
        // the core from this decoder, which runs below its priority, and then
        // wait for the mutex until busy programs let the decoder run again.
        if (worker_waits_for == index) {
            lock.unlock();
            worker_wakeup.notify_one();
            lock.lock();
        }
    }
}

// Under the mutex. Each decoder may make its next picture while the last ones
// wait for the worker: two finished squares and one picture in hand. The
// pictures the worker made ahead are not the decoders' to count.
bool FolderThumbnails::Shared::may_claim() const {
    return !decoders_rest() && outstanding - worker_ahead < kPicturesPerDecoder * decoders;
}

// Under the mutex, for every picture made, by a decoder or the worker.
// Whether the decoders were resting and are wanted again.
bool FolderThumbnails::Shared::note_made(Clock::duration took) {
    const bool rested = decoders_rest();
    if (took < options.ends_at_once) {
        if (!rested) ++at_once_run;
        return false;
    }
    at_once_run = 0;
    return rested;
}

// Under the mutex: takes the next picture a decoder (or the waiting worker)
// may make, or returns -1.
int FolderThumbnails::Shared::claim_next() {
    if (stopped()) return -1;
    // Pictures given up for the budget come first, in list order.
    std::sort(reopened.begin(), reopened.end());
    while (!reopened.empty()) {
        const int index = reopened.front();
        reopened.erase(reopened.begin());
        if (index <= worker_at || job_at(index).state != State::open) continue;
        return take(index);
    }
    next = std::max(next, worker_at + 1);
    while (next < std::ssize(jobs)) {
        const int index = next++;
        Job& job = job_at(index);
        const std::string& name = name_at(index);
        // Files that give no picture cost the worker nothing; one a stalled
        // thread still reads is the worker's to pass over.
        if (job.state != State::open || !is_picture_name(name)) continue;
        if (left_behind::is_being_read(folder.path + name)) continue;
        return take(index);
    }
    return -1;
}

// Under the mutex.
int FolderThumbnails::Shared::take(int index) {
    Job& job = job_at(index);
    job.state = State::decoding;
    job.began = Clock::now();
    job.decoder_clock = own_cpu_clock();
    job.decoder_cpu_began = thread_cpu_time(job.decoder_clock);
    ++outstanding;
    return index;
}

FolderThumbnails::Shared::Outcome FolderThumbnails::Shared::decode(int index, DecodingBudget::Turn turn,
                                                                   RecordedThumbnail& result,
                                                                   std::int64_t* refused) {
    const std::string& name = name_at(index);
    try {
        std::optional<WorkCrew::Reading> reading;
        if (crew) reading.emplace(crew, folder.path + name);
        RecordingHost recorder(result);
        DecodingBudget::Share share(budget, turn, [this] { return stopped(); });
        errno = 0;
        try {
            process_image_in_folder(cache.get(), folder.path, name, folder.thumb_size, recorder, options.routine,
                                    share);
        } catch (const DecodeNotWanted&) {
            if (refused != nullptr) *refused = share.refused();
            throw;
        }
        return Outcome::recorded;
    } catch (const DecodeNotWanted&) {
        return Outcome::given_up;
    } catch (...) {
        return Outcome::failed;
    }
}

// ---- The worker ----

void FolderThumbnails::process(int index, const std::string& name, PackedThumbnailHost& host) {
    Shared& s = *shared_;
    ask_read_ahead(index, name);
    std::unique_lock lock(s.mutex);
    s.worker_at = index;
    if (index < 0 || index >= std::ssize(s.jobs)) {
        lock.unlock();
        make_here(name, host);
        return;
    }
    Shared::Job& job = s.job_at(index);
    for (;;) {
        if (job.state == Shared::State::decoded) break;
        if (job.state != Shared::State::decoding) {
            job.state = Shared::State::taken_by_worker;
            lock.unlock();
            make_here(name, host);
            return;
        }
        if (s.stopped()) {
            // The view has moved on: the picture in the decoder's hands is
            // not waited for, and it is dropped when it comes.
            job.abandoned = true;
            job.state = Shared::State::taken_by_worker;
            return;
        }
        if (s.decode_ahead_while_waiting(lock)) continue;
        s.worker_waits_for = index;
        const bool came = s.worker_wakeup.wait_for(lock, kStarvationLook,
                                                   [&] { return job.state != Shared::State::decoding; });
        s.worker_waits_for = -1;
        if (!came && s.decoder_starves(job)) {
            // The decoder does not come (a busy machine starves it): its
            // picture is the worker's now, and what it makes is dropped.
            job.abandoned = true;
            job.state = Shared::State::taken_by_worker;
            lock.unlock();
            make_here(name, host);
            return;
        }
    }
    RecordedThumbnail result = std::move(job.result);
    job.state = Shared::State::taken_by_worker;
    if (job.made_by_worker) --s.worker_ahead;
    lock.unlock();
    // Its slot is given back only once the steps are over, so that a stop
    // asked for during them is seen before any decoder takes a new picture.
    struct SlotBack {
        Shared& shared;
        ~SlotBack() { shared.give_slot_back(); }
    } slot_back{s};
    if (s.name_at(index) == name) {
        replay(result, host);
    } else {
        make_here(name, host);
    }
}

// One slot came free: one decoder is woken for it, not all of them.
// While pictures end at once (empty files, failed headers, kept squares), a
// decoder is woken only once several slots are free, and takes them all in
// one go: a wake-up per item would cost more than the item.
void FolderThumbnails::Shared::give_slot_back() {
    bool wake = false;
    {
        const std::lock_guard lock(mutex);
        --outstanding;
        const int slots = kPicturesPerDecoder * decoders;
        const int free = slots - (outstanding - worker_ahead);
        wake = !decoders_rest() && (last_decode >= kQuickPicture || free >= std::min(kWakeBatch, slots));
    }
    if (wake) decoder_wakeup.notify_one();
}

// Under the mutex, which it lets go while it decodes. Whether it made a
// picture ahead.
bool FolderThumbnails::Shared::decode_ahead_while_waiting(std::unique_lock<std::mutex>& lock) {
    // The worker's share of pictures in the works, like a decoder's.
    if (worker_ahead >= kPicturesPerDecoder) return false;
    // After a picture did not fit, not again before some of the budget has
    // come back: each try reads the file anew.
    if (ahead_refused_at >= 0 && budget.held() >= ahead_refused_at) return false;
    ahead_refused_at = -1;
    const int index = claim_next();
    if (index < 0) return false;
    ++worker_ahead;
    job_at(index).made_by_worker = true;
    lock.unlock();
    const Clock::time_point began = Clock::now();
    RecordedThumbnail result;
    std::int64_t refused = 0;
    // Ahead of its own item, the worker gives way as a decoder does.
    const Outcome outcome = decode(index, DecodingBudget::Turn::gives_way, result, &refused);
    lock.lock();
    const Clock::duration took = Clock::now() - began;
    note_own_decode(took);
    const bool wake_decoders = outcome != Outcome::given_up && note_made(took);
    Job& job = job_at(index);
    if (outcome == Outcome::given_up && refused > 0) {
        // Too large for the budget left now, as for a decoder: open again for
        // whoever finds room first. Passed over, it would be the worker's
        // alone, and once every picture given up had come this way the
        // decoders found nothing left and ended, leaving the worker to make
        // the rest of the folder by itself. The worker then waits for its
        // own item rather than trying again at once.
        job.state = State::open;
        reopened.push_back(index);
        ++counts.given_up;
        --worker_ahead;
        --outstanding;
        ahead_refused_at = budget.held();
        decoder_wakeup.notify_one();
        return false;
    }
    if (outcome != Outcome::recorded) {
        job.state = State::passed_over;
        if (outcome == Outcome::given_up) ++counts.given_up;
        --worker_ahead;
        --outstanding;
        decoder_wakeup.notify_one();
    } else {
        job.result = std::move(result);
        job.state = State::decoded;
    }
    if (wake_decoders) decoder_wakeup.notify_all();
    return true;
}

// The read-ahead is the worker's alone: asked at each item it reaches, on
// its own thread, so no lock is held while the medium answers.
void FolderThumbnails::ask_read_ahead(int index, const std::string& name) {
    const Shared& s = *shared_;
    // Once the view moves on, nothing more of this folder is read ahead to
    // hold up the next one's reading.
    if (read_ahead_ == nullptr || s.stopped()) return;
    const bool listed = index >= 0 && index < std::ssize(s.folder.names) && s.name_at(index) == name;
    if (listed) {
        read_ahead_->before_decoding(static_cast<std::size_t>(index));
    } else {
        read_ahead_->before_decoding(name);
    }
}

void FolderThumbnails::make_here(const std::string& name, PackedThumbnailHost& host) {
    Shared& s = *shared_;
    const std::string path = s.folder.path + name;
    if (is_picture_name(name) && still_being_read(path)) {
        host.send_log_message(still_being_read_line(name));
        host.update_thumbnails(Picture());
        return;
    }
    std::optional<WorkCrew::Reading> reading;
    if (s.crew) reading.emplace(s.crew, path);
    const Clock::time_point began = Clock::now();
    DecodingBudget::Share share(s.budget, DecodingBudget::Turn::waits, [&s] { return s.stopped(); });
    errno = 0;
    try {
        process_image_in_folder(s.cache.get(), s.folder.path, name, s.folder.thumb_size, host, s.options.routine,
                                share);
    } catch (const DecodeNotWanted&) {
        return;  // stopped: the view no longer shows the item
    }
    const Clock::duration took = Clock::now() - began;
    bool wake_decoders = false;
    {
        const std::lock_guard lock(s.mutex);
        ++s.counts.made_by_worker;
        if (is_picture_name(name)) {
            s.note_own_decode(took);
            wake_decoders = s.note_made(took);
        }
    }
    if (wake_decoders) s.decoder_wakeup.notify_all();
}

// Under the mutex. Whether the worker would make the job's picture sooner
// than its decoder, which runs below the main thread's priority and gets
// little of a busy machine: judged from the decoder's share of a core since
// it began and how long the worker's own pictures take it.
bool FolderThumbnails::Shared::decoder_starves(const Job& job) const {
    const Clock::duration longest_own = *std::max_element(own_decodes.begin(), own_decodes.end());
    const Clock::duration waited = Clock::now() - job.began;
    if (longest_own == Clock::duration{}) return waited > kFirstWait;
    if (waited > kWaitInDecodes * longest_own) return true;
    // Given half a picture's time, a decoder that got less than a sixth of
    // a core is starved (below the priority of busy programs, it gets about a
    // tenth); what is left of its picture would then take it longer
    // than the whole picture takes the worker.
    if (waited < longest_own / 2) return false;
    const Clock::duration worked = thread_cpu_time(job.decoder_clock) - job.decoder_cpu_began;
    if (worked >= longest_own) return false;  // about done
    const double share = static_cast<double>(worked.count()) / static_cast<double>(waited.count());
    return share < kStarvedShare &&
           static_cast<double>((longest_own - worked).count()) > share * static_cast<double>(longest_own.count());
}

// Under the mutex.
void FolderThumbnails::Shared::note_own_decode(Clock::duration took) {
    own_decodes[next_own_decode] = took;
    next_own_decode = (next_own_decode + 1) % own_decodes.size();
}

}  // namespace vignettory
