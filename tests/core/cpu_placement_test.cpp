#include "platform/core/cpu_placement.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/param_name.h"

namespace vignettory {
namespace {

// The cores are named by their place among the first two this process may
// run on: A, B, and one it may not use at all.
enum Core { A, B, Outside, NoCore };

struct PlacementCase {
    const char* name;
    std::vector<Core> allowed;
    Core leave;
    Core expected;
};

cpu_set_t set_of(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus) CPU_SET(cpu, &set);
    return set;
}

class CpuPlacement : public testing::TestWithParam<PlacementCase> {
protected:
    void SetUp() override {
        cpu_set_t mine;
        ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &mine) && cpus_.size() < 2) cpus_.push_back(cpu);
            if (!CPU_ISSET(cpu, &mine) && outside_ < 0) outside_ = cpu;
        }
        if (cpus_.size() < 2) GTEST_SKIP() << "needs two cores";
    }

    int cpu(Core core) const {
        switch (core) {
            case A: return cpus_[0];
            case B: return cpus_[1];
            case Outside: return outside_;
            case NoCore: break;
        }
        return -1;
    }

    std::vector<int> cpus_;
    int outside_ = -1;
};

// Each case runs on a thread of its own, which starts on core A with the
// case's cores allowed.
TEST_P(CpuPlacement, MovesOffTheCoreAndKeepsTheAllowedSet) {
    const PlacementCase& c = GetParam();
    std::vector<int> allowed;
    for (const Core core : c.allowed) allowed.push_back(cpu(core));
    const cpu_set_t start = set_of({cpu(A)});
    const cpu_set_t given = set_of(allowed);
    int ran_on = -1;
    cpu_set_t kept;
    CPU_ZERO(&kept);
    std::thread([&] {
        if (sched_setaffinity(0, sizeof start, &start) != 0 || sched_setaffinity(0, sizeof given, &given) != 0)
            return;
        leave_cpu(cpu(c.leave));
        ran_on = sched_getcpu();
        sched_getaffinity(0, sizeof kept, &kept);
    }).join();
    EXPECT_EQ(ran_on, cpu(c.expected));
    EXPECT_TRUE(CPU_EQUAL(&kept, &given));
}

INSTANTIATE_TEST_SUITE_P(Cores, CpuPlacement, testing::Values(
    PlacementCase{"ToTheOtherCore", {A, B}, A, B},
    // The thread stays where it is: pinned to A, so that nothing else moves
    // it meanwhile.
    PlacementCase{"NotWhenItIsTheOnlyCore", {A}, A, A},
    PlacementCase{"NotForACoreItMayNotUse", {A}, Outside, A},
    PlacementCase{"NotForNoCore", {A}, NoCore, A}),
    test::ParamName{});

}  // namespace
}  // namespace vignettory
