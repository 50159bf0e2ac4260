// Kill trials for writers of users' data: a writer process is killed with SIGKILL at random
// moments while it saves, then the test reads what is on disk.
//
// TEZO_KILL_TRIALS overrides the number of kills per writer (scripts/stress raises it).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace tezo::testing {

inline int kill_trial_rounds(int default_rounds = 30) {
    const char* text = std::getenv("TEZO_KILL_TRIALS");
    if (text == nullptr || *text == '\0') return default_rounds;
    const int n = std::atoi(text);
    return n > 0 ? n : default_rounds;
}

// A fresh folder under the temporary directory, removed with the object.
struct TrialFolder {
    std::filesystem::path path;
    TrialFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "tezo-kill-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        path = templ;
    }
    ~TrialFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// For each round: forks a child that calls write_once(n) for n = 0, 1, 2, ... until it is killed,
// kills it with SIGKILL at a random moment, then calls check(round), which also sets up the next
// round. The moment is drawn from the first three writes' time (as the last child measured its
// first write), so kills land inside the first write as well as in later ones. The child uses no
// test assertions and its output is discarded.
template <typename Write, typename Check>
void run_kill_trials(int rounds, uint32_t seed, Write write_once, Check check) {
    std::mt19937 rng(seed);
    int64_t write_us = 0;  // one write's time, as the last child reported it
    for (int round = 0; round < rounds; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const auto start = std::chrono::steady_clock::now();
            write_once(uint64_t{0});
            const int64_t took = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start).count();
            if (::write(fds[1], &took, sizeof took) != sizeof took) ::_exit(3);
            for (uint64_t n = 1;; ++n) write_once(n);
        }
        ::close(fds[1]);
        int64_t took = 0;
        if (write_us == 0) {
            // No measure yet: let the first write finish, then kill within the next two.
            if (::read(fds[0], &took, sizeof took) == sizeof took) write_us = std::max<int64_t>(took, 1);
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % (2 * write_us + 1)));
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % (3 * write_us)));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (::read(fds[0], &took, sizeof took) == sizeof took) write_us = std::max<int64_t>(took, 1);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself (round " << round << ")";
        check(round);
        if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_GT(write_us, 0) << "no writer finished a single write";
}

}  // namespace tezo::testing
