#pragma once

// Stand-in for the workload queue: the four-slot ring and its write cursor, without a render
// thread. A hand-over goes to an observer (tests, tools, benchmarks) and frees the slot at once.
// The workload queue with its "Prism Workload" thread replaces this file.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "prism/interpreter/workload.h"

namespace Prism {

struct WorkloadQueue {
    static constexpr uint32_t WorkloadCount = 4;

    std::array<std::unique_ptr<Workload>, WorkloadCount> workloads;
    uint32_t writeCursor = 0;
    // Sees every workload handed over, before the cursor moves on.
    std::function<void(const Workload &)> onHandOver;

    WorkloadQueue() {
        for (auto &w : workloads) w = std::make_unique<Workload>();
    }
    Workload &current() { return *workloads[writeCursor]; }
    // Every workload is handed over at once, so any id asked for is already done.
    void waitForWorkloadId(uint64_t) {}
    void advanceToNextWorkload() {
        if (onHandOver) onHandOver(*workloads[writeCursor]);
        writeCursor = (writeCursor + 1) % WorkloadCount;
    }
};

} // namespace Prism
