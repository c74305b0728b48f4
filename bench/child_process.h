// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs another program and measures it: wall time and peak resident memory.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <vector>

extern char** environ;

namespace vignettory::bench {

struct ChildRun {
    double seconds = 0;
    long peak_kib = 0;       // the child's largest resident set
    int exit_status = -1;    // -1: did not start or did not exit normally
};

// Runs `arguments` (the first one looked up in PATH) with stdout going to
// `stdout_path` and stderr to /dev/null.
inline ChildRun run_child(const std::vector<std::string>& arguments,
                          const std::string& stdout_path = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_kib = usage.ru_maxrss;
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    return run;
}

// The peak memory that wait4 reports for a child includes whatever its parent
// held when it started the child, so a measured run goes through a fresh,
// small copy of the benchmark itself (see run_measuring_child) that starts
// the program and passes its figures back.
inline constexpr char kMeasureChildOption[] = "--measure-child";

inline ChildRun run_measured(const std::string& self, const std::vector<std::string>& arguments,
                             const std::string& stdout_path, const std::string& figures_path) {
    std::vector<std::string> relay{self, kMeasureChildOption, stdout_path};
    relay.insert(relay.end(), arguments.begin(), arguments.end());
    if (run_child(relay, figures_path).exit_status != 0) return {};
    ChildRun run;
    std::FILE* figures = std::fopen(figures_path.c_str(), "r");
    if (figures == nullptr) return {};
    if (std::fscanf(figures, "%lf %ld %d", &run.seconds, &run.peak_kib, &run.exit_status) != 3) run = {};
    std::fclose(figures);
    return run;
}

// The relay's side: argv is {self, kMeasureChildOption, stdout_path, program...}.
inline int run_measuring_child(int argc, char** argv) {
    if (argc < 4) return 2;
    const ChildRun run = run_child(std::vector<std::string>(argv + 3, argv + argc), argv[2]);
    std::printf("%.6f %ld %d\n", run.seconds, run.peak_kib, run.exit_status);
    return 0;
}

}  // namespace vignettory::bench
