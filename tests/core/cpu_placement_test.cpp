// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/cpu_placement.h"

#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <thread>
#include <vector>

#include "tests/support/param_name.h"

namespace vignettory {
namespace {

// The cores are named by their place among those this process may run on:
// A, B, C, one it may not use at all, and the whole set it may use.
enum Core { A, B, C, Outside, NoCore };
enum class Cores { Whole, Listed };

struct PlacementCase {
    const char* name;
    // The process's set (its main thread's) while the case runs.
    Cores process;
    std::vector<Core> process_listed;
    // The set of the thread that leaves a core.
    Cores thread;
    std::vector<Core> thread_listed;
    Core leave;
    bool moves_off_a;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

cpu_set_t set_of(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus) CPU_SET(cpu, &set);
    return set;
}

// Gives the process's main thread another set for the life of the object.
class ProcessCores {
public:
    explicit ProcessCores(const cpu_set_t& cores) {
        sched_getaffinity(::getpid(), sizeof saved_, &saved_);
        set_ = sched_setaffinity(::getpid(), sizeof cores, &cores) == 0;
    }
    ~ProcessCores() { sched_setaffinity(::getpid(), sizeof saved_, &saved_); }
    ProcessCores(const ProcessCores&) = delete;
    ProcessCores& operator=(const ProcessCores&) = delete;
    bool set() const { return set_; }

private:
    cpu_set_t saved_;
    bool set_ = false;
};

class CpuPlacement : public testing::TestWithParam<PlacementCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(sched_getaffinity(0, sizeof whole_, &whole_), 0);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &whole_)) cpus_.push_back(cpu);
            if (!CPU_ISSET(cpu, &whole_) && outside_ < 0) outside_ = cpu;
        }
        const PlacementCase& c = GetParam();
        std::vector<Core> named = c.process_listed;
        named.insert(named.end(), c.thread_listed.begin(), c.thread_listed.end());
        for (const Core core : named) {
            if (core == B && cpus_.size() < 2) GTEST_SKIP() << "needs two cores";
            if (core == C && cpus_.size() < 3) GTEST_SKIP() << "needs three cores";
        }
        if (cpus_.size() < 2) GTEST_SKIP() << "needs two cores";
    }

    int cpu(Core core) const {
        switch (core) {
            case A: return cpus_[0];
            case B: return cpus_[1];
            case C: return cpus_[2];
            case Outside: return outside_;
            case NoCore: break;
        }
        return -1;
    }

    cpu_set_t set_of(Cores cores, const std::vector<Core>& listed) const {
        if (cores == Cores::Whole) return whole_;
        std::vector<int> cpus;
        for (const Core core : listed) cpus.push_back(cpu(core));
        return vignettory::set_of(cpus);
    }

    cpu_set_t whole_;
    std::vector<int> cpus_;
    int outside_ = -1;
};

// Each case runs on a thread of its own, which starts on core A with the
// case's set. A thread that the scheduler moved before the call tells
// nothing, so the case is tried again then.
TEST_P(CpuPlacement, MovesOnlyAThreadWithTheProcesssSetAndGivesTheSetBack) {
    const PlacementCase& c = GetParam();
    const ProcessCores process(set_of(c.process, c.process_listed));
    ASSERT_TRUE(process.set());
    const cpu_set_t start = vignettory::set_of({cpu(A)});
    const cpu_set_t given = set_of(c.thread, c.thread_listed);
    int ran_on = -1;
    cpu_set_t kept;
    CPU_ZERO(&kept);
    for (int attempt = 0; attempt < 20 && ran_on < 0; ++attempt) {
        std::thread([&] {
            if (sched_setaffinity(0, sizeof start, &start) != 0 ||
                sched_setaffinity(0, sizeof given, &given) != 0 || sched_getcpu() != cpu(A)) {
                return;
            }
            leave_cpu(cpu(c.leave));
            ran_on = sched_getcpu();
            sched_getaffinity(0, sizeof kept, &kept);
        }).join();
    }
    ASSERT_GE(ran_on, 0);
    EXPECT_EQ(ran_on != cpu(A), c.moves_off_a);
    EXPECT_TRUE(CPU_EQUAL(&kept, &given));
}

INSTANTIATE_TEST_SUITE_P(Cores, CpuPlacement, testing::Values(
    PlacementCase{"OffTheCoreWithTheProcesssSet", Cores::Whole, {}, Cores::Whole, {}, A, true},
    PlacementCase{"OffTheCoreWithTheProcesssTwoCores", Cores::Listed, {A, B}, Cores::Listed, {A, B},
                  A, true},
    // A set of the thread's own, chosen by someone: left as it is.
    PlacementCase{"NotWithAWiderSetThanTheProcesss", Cores::Listed, {A}, Cores::Listed, {A, B}, A,
                  false},
    PlacementCase{"NotWithANarrowerSetThanTheProcesss", Cores::Listed, {A, B, C}, Cores::Listed,
                  {A, B}, A, false},
    // The thread stays where it is: pinned to A, so that nothing else moves
    // it meanwhile.
    PlacementCase{"NotWhenItIsTheOnlyCore", Cores::Listed, {A}, Cores::Listed, {A}, A, false},
    PlacementCase{"NotForACoreItMayNotUse", Cores::Listed, {A}, Cores::Listed, {A}, Outside, false},
    PlacementCase{"NotForNoCore", Cores::Listed, {A}, Cores::Listed, {A}, NoCore, false}),
    test::ParamName{});

}  // namespace
}  // namespace vignettory
