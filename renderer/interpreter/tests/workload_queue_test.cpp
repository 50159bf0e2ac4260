// The workload ring between the Gfx Thread and the render thread (no GPU: the render thread takes,
// paces and releases workloads without drawing), the render thread's configuration, and a stop
// that never hangs.
#include <gtest/gtest.h>

#include <thread>

#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/workload_queue.h"

namespace Prism::test {
namespace {

struct QueueFixture {
    SharedQueueResources shared;
    WorkloadQueue queue;
    uint64_t nextId = 0;

    void start() {
        WorkloadQueue::External ext;
        ext.sharedResources = &shared;
        queue.setup(ext);
    }
    // What the full sync does: stamps the workload and hands it over.
    void handOver(bool paused = false) {
        Workload &w = queue.current();
        w.workloadId = ++nextId;
        w.paused = paused;
        queue.advanceToNextWorkload();
    }
    uint32_t barrier() {
        std::lock_guard lock(queue.cursors.mutex);
        return queue.cursors.barrier;
    }
    uint32_t writeCursor() {
        std::lock_guard lock(queue.cursors.mutex);
        return queue.cursors.write;
    }
};

TEST(WorkloadRing, TheThirdHandOverWaitsUntilTheFirstSlotIsReleased) {
    QueueFixture f;
    f.start();
    std::unique_lock holdRenderThread(f.queue.renderMutex);
    f.handOver();
    f.handOver();
    EXPECT_EQ(f.writeCursor(), 2u);
    // Slot 3 is where the barrier stands: this hand-over spins until slot 0 is released, which
    // cannot happen while the test holds the render thread.
    std::thread producer([&] { f.handOver(); });
    EXPECT_EQ(f.barrier(), 3u);
    EXPECT_EQ(f.writeCursor(), 2u);
    holdRenderThread.unlock();
    producer.join();
    EXPECT_EQ(f.writeCursor(), 3u);
    f.queue.waitForWorkloadId(3);
    f.queue.waitForIdle();
    EXPECT_EQ(f.barrier(), 2u);
    // The barrier has moved on: slot 3 goes at once, and is released in turn.
    f.handOver();
    f.queue.waitForWorkloadId(4);
    f.queue.waitForIdle();
    EXPECT_EQ(f.barrier(), 3u);
    EXPECT_EQ(f.writeCursor(), 0u);
}

TEST(WorkloadRing, ARepeatedPausedWorkloadKeepsTheBarrier) {
    QueueFixture f;
    f.start();
    f.handOver(true);
    f.queue.waitForWorkloadId(1);
    f.queue.waitForIdle();
    EXPECT_EQ(f.barrier(), 3u);
    // The paused path draws the newest workload again under a new id.
    f.queue.workloads[0]->workloadId = 2;
    f.queue.repeatLastWorkload();
    f.queue.waitForWorkloadId(2);
    f.queue.waitForIdle();
    EXPECT_EQ(f.barrier(), 3u);
    {
        std::lock_guard lock(f.queue.cursors.mutex);
        EXPECT_EQ(f.queue.cursors.read, 1u);
    }
    // Released like any other once it is no longer paused.
    f.nextId = 2;
    f.handOver();
    f.queue.waitForWorkloadId(3);
    f.queue.waitForIdle();
    EXPECT_EQ(f.barrier(), 0u);
}

TEST(WorkloadRing, WithoutARenderThreadHandOversNeverWait) {
    QueueFixture f;
    uint32_t seen = 0;
    f.queue.onHandOver = [&](const Workload &) { seen++; };
    for (int i = 0; i < 9; i++) f.handOver();
    EXPECT_EQ(seen, 9u);
    EXPECT_EQ(f.writeCursor(), 1u);
}

TEST(WorkloadQueueStop, EndsEveryWait) {
    QueueFixture f;
    // The render thread's first workload drops the frame buffers, which first waits until the
    // present thread has shown every queued frame; no present thread will.
    {
        std::lock_guard lock(f.shared.configurationMutex);
        f.shared.discardFramebuffers = true;
        f.shared.resolutionScale = {0.0f, 0.0f};
    }
    f.shared.presentCounters[0].queued = 2;
    f.start();
    f.handOver();
    // Published just before that wait.
    for (;;) {
        std::lock_guard lock(f.shared.configurationMutex);
        if (f.shared.resolutionScale.y != 0.0f) break;
    }
    std::thread waiter([&] { f.queue.waitForWorkloadId(100); });
    f.queue.stop();
    waiter.join();
    EXPECT_FALSE(f.queue.running);
    // A stopped queue takes hand-overs without a render thread.
    for (int i = 0; i < 4; i++) f.handOver();
    f.queue.stop();
}

TEST(WorkloadQueueStop, StoppingThePresentQueueEndsItsWaitForAWorkload) {
    // The application stops the present thread first, while the render thread still runs: a present
    // thread waiting for a workload that will never be drawn must still end.
    QueueFixture f;
    f.start();
    PresentQueue presents;
    PresentQueue::External external;
    external.workloadQueue = &f.queue;
    external.sharedResources = &f.shared;
    presents.setup(external);
    Present &p = presents.current();
    p.presentId = 1;
    p.workloadId = 100;
    presents.advanceToNextPresent();
    // Once the thread has taken the request it goes straight to the workload wait.
    for (;;) {
        std::lock_guard lock(presents.cursors.mutex);
        if (presents.cursors.read != 0) break;
    }
    presents.stop();
    EXPECT_FALSE(presents.running());
    EXPECT_TRUE(f.queue.running);
    f.queue.stop();
}

struct ConfigCase {
    const char *name;
    UserConfiguration::Resolution resolution;
    double multiplier;
    UserConfiguration::AspectRatio aspect;
    UserConfiguration::RefreshRate refresh;
    int32_t refreshTarget;
    uint32_t viWidth, viHeight;
    float aspectSource, scaleX, scaleY;
    uint32_t targetRate;
};

TEST(WorkloadConfigurationUpdate, ScaleAspectAndRate) {
    using R = UserConfiguration::Resolution;
    using A = UserConfiguration::AspectRatio;
    using F = UserConfiguration::RefreshRate;
    // Swap chain 1280 x 720 on a 60 Hz display.
    const ConfigCase cases[] = {
        {"no VI size: 4:3 over 240 lines", R::WindowIntegerScale, 2.0, A::Original, F::Original, 60, 0, 0, 4.0f / 3.0f, 3.0f, 3.0f, 0},
        {"VI height below 60 counts as 60", R::WindowIntegerScale, 2.0, A::Original, F::Original, 60, 320, 40, 8.0f, 12.0f, 12.0f, 0},
        {"rounded up", R::WindowIntegerScale, 2.0, A::Original, F::Display, 60, 320, 237, 320.0f / 237.0f, 4.0f, 4.0f, 60},
        {"manual", R::Manual, 2.5, A::Original, F::Manual, 30, 320, 240, 4.0f / 3.0f, 2.5f, 2.5f, 30},
        {"manual multiplier 0 stays above 0", R::Manual, 0.0, A::Original, F::Original, 60, 320, 240, 4.0f / 3.0f, 1.0f, 1.0f, 0},
        {"manual 240 on a 60 Hz display", R::Original, 2.0, A::Original, F::Manual, 240, 320, 240, 4.0f / 3.0f, 1.0f, 1.0f, 60},
        {"expanded to the window", R::Original, 2.0, A::Expand, F::Original, 60, 320, 240, 4.0f / 3.0f, 4.0f / 3.0f, 1.0f, 0},
    };
    for (const ConfigCase &c : cases) {
        SCOPED_TRACE(c.name);
        SharedQueueResources shared;
        shared.setSwapChainSize(1280, 720);
        shared.displayRefreshRate = 60;
        shared.userConfig.resolution = c.resolution;
        shared.userConfig.resolutionMultiplier = c.multiplier;
        shared.userConfig.aspectRatio = c.aspect;
        shared.userConfig.refreshRate = c.refresh;
        shared.userConfig.refreshRateTarget = c.refreshTarget;
        WorkloadQueue queue;
        queue.ext.sharedResources = &shared;
        WorkloadQueue::WorkloadConfiguration config;
        queue.threadConfigurationUpdate({c.viWidth, c.viHeight}, config);
        EXPECT_FLOAT_EQ(config.aspectRatioSource, c.aspectSource);
        EXPECT_FLOAT_EQ(config.resolutionScale.x, c.scaleX);
        EXPECT_FLOAT_EQ(config.resolutionScale.y, c.scaleY);
        EXPECT_EQ(config.targetRate, c.targetRate);
        EXPECT_FLOAT_EQ(shared.resolutionScale.x, c.scaleX);
        EXPECT_EQ(shared.targetRate, c.targetRate);
        EXPECT_FALSE(shared.swapChainSizeChanged);
    }
}

TEST(WorkloadConfigurationUpdate, ANewConfigurationIsTakenOnceAndDropsTheTargets) {
    SharedQueueResources shared;
    WorkloadQueue queue;
    queue.ext.sharedResources = &shared;
    shared.userConfig.idleWorkActive = true;
    shared.newUserConfig = true;
    shared.discardFramebuffers = true;
    shared.renderTargetManager.get(RenderTargetKey(0x100000, 320, 2, Framebuffer::Type::Color));
    shared.interpolationTargets.push_back(std::make_unique<RenderTarget>(0x100000, Framebuffer::Type::Color, rhi::RenderMultisampling{}, false));
    WorkloadQueue::WorkloadConfiguration config;
    queue.threadConfigurationUpdate({320, 240}, config);
    EXPECT_TRUE(queue.idleActive);
    EXPECT_FALSE(shared.discardFramebuffers);
    EXPECT_TRUE(shared.renderTargetManager.targetMap.empty());
    EXPECT_TRUE(shared.interpolationTargets.empty());
    queue.threadConfigurationValidate();
    EXPECT_TRUE(shared.userConfigValidated);
    EXPECT_FALSE(shared.newUserConfig);
}

} // namespace
} // namespace Prism::test
