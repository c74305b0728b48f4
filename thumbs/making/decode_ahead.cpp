// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/making/decode_ahead.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/core/cpu_placement.h"
#include "platform/core/left_behind.h"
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

constexpr int kPicturesPerDecoder = 2;

// How often the waiting worker looks at how its decoder is getting on.
constexpr Clock::duration kStarvationLook = std::chrono::milliseconds(10);
constexpr double kStarvedShare = 0.15;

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

// Hands the steps over as the routine did. A hand-over of the square that
// fails is reported as the routine reports it, with no step after it.
void replay(const RecordedThumbnail& result, PackedThumbnailHost& host) {
    for (const RecordedThumbnail::Step& step : result.steps) {
        if (step.kind == Kind::log_line) {
            host.send_log_message(step.log_line);
            continue;
        }
        try {
            if (step.kind == Kind::packed_thumbnail) {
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

}  // namespace

std::string still_being_read_line(const std::string& file_name) {
    return "Passed over, still being read after the medium stalled: " + file_name;
}

int decoders_for_this_machine() { return cores_beside_one(); }

DecodeAhead::DecodeAhead(Folder folder, ThumbnailCache* cache, int decoders, ReadAhead& read_ahead,
                         std::shared_ptr<WorkCrew> crew, std::function<bool()> stopped)
    : folder_(std::move(folder)),
      cache_(cache),
      read_ahead_(read_ahead),
      crew_(std::move(crew)),
      stopped_(std::move(stopped)),
      jobs_(folder_.names.size()),
      decoders_(decoders) {
    threads_.reserve(static_cast<std::size_t>(decoders));
    try {
        for (int i = 0; i < decoders; ++i) {
            crew_->joined();
            try {
                threads_.emplace_back([this] { decode_loop(); });
            } catch (...) {
                crew_->ended();
                throw;
            }
        }
    } catch (const std::system_error&) {
        // Fewer decoders than asked for: the worker makes the rest itself.
        const std::lock_guard lock(mutex_);
        decoders_ = static_cast<int>(threads_.size());
    }
}

DecodeAhead::~DecodeAhead() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void DecodeAhead::decode_loop() {
    crew_->started();
    run_below_main_thread();
    for (;;) {
        int index = -1;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                if (ending_ || next_ >= static_cast<int>(jobs_.size())) return true;
                // Each decoder may make its next picture while the last one
                // waits for the worker: one finished square and one picture's
                // working memory. The picture the worker made ahead is not
                // the decoders' to count.
                if (outstanding_ - worker_ahead_ >= kPicturesPerDecoder * decoders_) return false;
                index = claim_next();
                return index >= 0;
            });
            if (index < 0) break;
        }
        std::optional<RecordedThumbnail> result = read_ahead_and_decode(index);
        {
            const std::lock_guard lock(mutex_);
            Job& job = jobs_[static_cast<std::size_t>(index)];
            if (job.abandoned || !result) {
                // Made by the worker instead, or to be: a failure here (out of
                // memory while recording) is the worker's to meet and report.
                if (!job.abandoned) job.state = State::passed_over;
                --outstanding_;
            } else {
                job.result = std::move(*result);
                job.state = State::decoded;
            }
        }
        changed_.notify_all();
    }
    crew_->ended();
}

// Under the mutex.
int DecodeAhead::claim_next() {
    if (ending_ || stopped_()) return -1;
    next_ = std::max(next_, worker_at_ + 1);
    while (next_ < static_cast<int>(jobs_.size())) {
        const int index = next_++;
        Job& job = jobs_[static_cast<std::size_t>(index)];
        const std::string& name = folder_.names[static_cast<std::size_t>(index)];
        // Files that give no picture cost the worker nothing; one a stalled
        // thread still reads is the worker's to pass over.
        if (job.state != State::open || !is_picture_name(name)) continue;
        if (left_behind::is_being_read(folder_.path + name)) continue;
        job.state = State::decoding;
        job.began = Clock::now();
        job.decoder_clock = own_cpu_clock();
        job.decoder_cpu_began = thread_cpu_time(job.decoder_clock);
        ++outstanding_;
        return index;
    }
    return -1;
}

RecordedThumbnail DecodeAhead::decode(int index) {
    const std::string& name = folder_.names[static_cast<std::size_t>(index)];
    const WorkCrew::Reading reading(crew_, folder_.path + name);
    RecordedThumbnail result;
    RecordingHost recorder(result);
    errno = 0;
    process_image_in_folder(cache_, folder_.path, name, folder_.thumb_size, recorder);
    return result;
}

// Nothing when recording failed (out of memory).
std::optional<RecordedThumbnail> DecodeAhead::read_ahead_and_decode(int index) {
    ask_read_ahead(index);
    try {
        return decode(index);
    } catch (...) {
        return std::nullopt;
    }
}

void DecodeAhead::ask_read_ahead(const std::string& name) {
    // Once the view moves on, nothing more of this folder is read ahead to
    // hold up the next one's reading.
    if (stopped_()) return;
    const std::lock_guard lock(read_ahead_mutex_);
    read_ahead_.before_decoding(name);
}

void DecodeAhead::ask_read_ahead(int index) {
    if (stopped_()) return;
    const std::lock_guard lock(read_ahead_mutex_);
    // Decoders reach their pictures out of order: one behind the furthest
    // told of is no longer among the read-ahead's names, and looking for it
    // would walk all of them.
    if (index < read_ahead_at_) return;
    read_ahead_at_ = index;
    read_ahead_.before_decoding(folder_.names[static_cast<std::size_t>(index)]);
}

void DecodeAhead::process(int index, const std::string& name, PackedThumbnailHost& host) {
    std::unique_lock lock(mutex_);
    worker_at_ = index;
    if (index < 0 || index >= static_cast<int>(jobs_.size())) {
        lock.unlock();
        make_here(index, name, host);
        return;
    }
    Job& job = jobs_[static_cast<std::size_t>(index)];
    for (;;) {
        if (job.state == State::decoded) break;
        if (job.state != State::decoding) {
            job.state = State::taken_by_worker;
            lock.unlock();
            make_here(index, name, host);
            return;
        }
        if (decode_ahead_while_waiting(lock)) continue;
        if (!changed_.wait_for(lock, kStarvationLook, [&] { return job.state != State::decoding; }) &&
            decoder_starves(job)) {
            // The decoder does not come (a busy machine starves it): its
            // picture is the worker's now, and what it makes is dropped.
            job.abandoned = true;
            job.state = State::taken_by_worker;
            lock.unlock();
            make_here(index, name, host);
            return;
        }
    }
    RecordedThumbnail result = std::move(job.result);
    job.state = State::taken_by_worker;
    if (job.made_by_worker) --worker_ahead_;
    lock.unlock();
    // Its slot is given back only once the steps are over, so that a stop
    // asked for during them is seen before any decoder takes a new picture.
    struct SlotBack {
        DecodeAhead& self;
        ~SlotBack() {
            {
                const std::lock_guard relock(self.mutex_);
                --self.outstanding_;
            }
            self.changed_.notify_all();
        }
    } slot_back{*this};
    if (folder_.names[static_cast<std::size_t>(index)] == name) {
        replay(result, host);
    } else {
        make_here(index, name, host);
    }
}

// Under the mutex, which it lets go while it decodes. Whether it made a
// picture ahead.
bool DecodeAhead::decode_ahead_while_waiting(std::unique_lock<std::mutex>& lock) {
    // The worker's share of pictures in the works, like a decoder's.
    if (worker_ahead_ >= kPicturesPerDecoder) return false;
    const int index = claim_next();
    if (index < 0) return false;
    ++worker_ahead_;
    jobs_[static_cast<std::size_t>(index)].made_by_worker = true;
    lock.unlock();
    const Clock::time_point began = Clock::now();
    std::optional<RecordedThumbnail> result = read_ahead_and_decode(index);
    lock.lock();
    note_own_decode(Clock::now() - began);
    Job& job = jobs_[static_cast<std::size_t>(index)];
    if (!result) {
        job.state = State::passed_over;
        --worker_ahead_;
        --outstanding_;
    } else {
        job.result = std::move(*result);
        job.state = State::decoded;
    }
    return true;
}

void DecodeAhead::make_here(int index, const std::string& name, PackedThumbnailHost& host) {
    const std::string path = folder_.path + name;
    if (is_picture_name(name) && left_behind::is_being_read(path)) {
        host.send_log_message(still_being_read_line(name));
        host.update_thumbnails(Picture());
        return;
    }
    const bool listed = index >= 0 && index < static_cast<int>(folder_.names.size()) &&
                        folder_.names[static_cast<std::size_t>(index)] == name;
    if (listed) {
        ask_read_ahead(index);
    } else {
        ask_read_ahead(name);
    }
    const WorkCrew::Reading reading(crew_, path);
    const Clock::time_point began = Clock::now();
    errno = 0;
    process_image_in_folder(cache_, folder_.path, name, folder_.thumb_size, host);
    if (is_picture_name(name)) {
        const std::lock_guard lock(mutex_);
        note_own_decode(Clock::now() - began);
    }
}

// Under the mutex. Whether the worker would make the job's picture sooner
// than its decoder, which runs below the main thread's priority and gets
// little of a busy machine: judged from the decoder's share of a core since
// it began and how long the worker's own pictures take it.
bool DecodeAhead::decoder_starves(const Job& job) const {
    const Clock::duration longest_own = *std::max_element(own_decodes_.begin(), own_decodes_.end());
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
void DecodeAhead::note_own_decode(std::chrono::steady_clock::duration took) {
    own_decodes_[next_own_decode_] = took;
    next_own_decode_ = (next_own_decode_ + 1) % own_decodes_.size();
}

}  // namespace vignettory
