#pragma once

// The record shared by the Gfx Thread, the "Prism Workload" render thread and the "Prism Present"
// thread: configuration copies, the shared frame-buffer tracking and the interpolation progress.
// Each group of fields names the lock that guards it.

#include "prism/common/configuration.h"
#include "prism/common/math_types.h"
#include "prism/common/user_configuration.h"
#include "prism/gpu/framebuffer_manager.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/render_target_manager.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace Prism {

// How far the present thread has got through the frames one workload is rendered as. The render
// thread sets `total` and counts up `queued`; the present thread counts up `presented`; `skip`
// tells the present thread that no more frames of this workload will come.
struct PresentCounter {
    uint32_t presented = 0;
    uint32_t queued = 0;
    uint32_t total = 0;
    bool skip = false;
};

struct SharedQueueResources {
    // Under configurationMutex.
    std::mutex configurationMutex;
    uint32_t swapChainWidth = 0;
    uint32_t swapChainHeight = 0;
    bool swapChainSizeChanged = false;
    uint32_t displayRefreshRate = 0;
    UserConfiguration userConfig;
    EnhancementConfiguration enhancementConfig;
    EmulatorConfiguration emulatorConfig;
    // A new userConfig waits for the render thread.
    bool newUserConfig = false;
    // The render thread drops its frame buffers when it takes the new configuration.
    bool discardFramebuffers = false;
    // Set by the render thread once it has taken the newest userConfig.
    bool userConfigValidated = false;
    // Published by the render thread.
    float2 resolutionScale{1.0f, 1.0f};
    uint32_t targetRate = 0;

    // Under targetsMutex.
    std::mutex targetsMutex;
    FramebufferManager framebufferManager;
    RenderTargetManager renderTargetManager;
    // Rebuilt by the render thread for every workload.
    std::vector<uint32_t> earlyPresentAddresses;
    std::unordered_set<uint32_t> drawnColorAddresses;
    // One owned target per stored interpolated frame; grown and destroyed by the render thread.
    std::vector<std::unique_ptr<RenderTarget>> interpolationTargets;

    // Held by the frame rendering pass for a whole call and by the present thread while it draws;
    // taken before targetsMutex.
    std::mutex renderTargetMutex;

    // The logical frame rate of the last rendered workload.
    std::atomic<uint32_t> viRate{0};

    // Under interpolationMutex; waiters use interpolationCondition.
    std::mutex interpolationMutex;
    std::condition_variable interpolationCondition;
    std::array<PresentCounter, 2> presentCounters;
    uint32_t presentCounterIndex = 0;
    // Set when either queue stops: every wait on interpolationCondition ends, so teardown never
    // hangs on a counter the other thread will no longer move.
    bool stopped = false;

    // Takes interpolationMutex.
    void stop() {
        {
            std::lock_guard lock(interpolationMutex);
            stopped = true;
        }
        interpolationCondition.notify_all();
    }

    // Stores the swap chain's size, raising swapChainSizeChanged only when it differs. Takes
    // configurationMutex.
    void setSwapChainSize(uint32_t width, uint32_t height) {
        std::lock_guard lock(configurationMutex);
        if (width != swapChainWidth || height != swapChainHeight) {
            swapChainWidth = width;
            swapChainHeight = height;
            swapChainSizeChanged = true;
        }
    }
};

} // namespace Prism
