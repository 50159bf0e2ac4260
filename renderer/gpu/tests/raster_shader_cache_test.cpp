// The raster shader cache and the uber shader's creation threads, driven through a device that
// can refuse or hold graphics pipelines.
#include "forwarding_device.h"
#include "prism/gpu/raster_shader_cache.h"
#include "program_harness.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace prism_test;

namespace {

// Passes every call to a real device; graphics pipelines can be refused by a predicate or held
// until released.
class SeamDevice : public ForwardingDevice {
  public:
    using ForwardingDevice::ForwardingDevice;

    // A request announces itself through waiting, sleeps while the hold is on, and only then asks
    // the refuse predicate. So a predicate set during a hold still applies to the requests being
    // held.
    std::unique_ptr<rhi::RenderPipeline> createGraphicsPipeline(const rhi::RenderGraphicsPipelineDesc &desc) override {
        {
            std::unique_lock<std::mutex> lock(mutex);
            waiting++;
            // The notify comes after the increment and under the same mutex, so waitForHeld cannot
            // miss the request. Without a hold the wait below returns at once.
            changed.notify_all();
            changed.wait(lock, [this] { return !holding; });
            waiting--;
            if (refuse && refuse(desc)) {
                refused++;
                changed.notify_all();
                return nullptr;
            }
        }
        // The lock is already released here, so several creation threads can build in the real
        // device at once and hold() is not blocked by a slow build.
        auto pipeline = inner->createGraphicsPipeline(desc);
        // Counts requests passed on to the real device, not refusals, and it does so outside the
        // mutex, which is why the counter is atomic.
        created++;
        return pipeline;
    }
    void setRefuse(std::function<bool(const rhi::RenderGraphicsPipelineDesc &)> f) {
        std::lock_guard<std::mutex> lock(mutex);
        refuse = std::move(f);
    }
    // Releasing wakes every held request, because the same condition variable serves both the held
    // creators and the waiting test.
    void hold(bool on) {
        std::lock_guard<std::mutex> lock(mutex);
        holding = on;
        changed.notify_all();
    }
    // Waits until `n` pipeline requests are held.
    void waitForHeld(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return waiting >= n; });
    }
    void waitForRefused(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return refused >= n; });
    }

    // Read directly by tests. It includes the uber shader's pipelines too, so a test must take a
    // difference to count its own builds.
    std::atomic<int> created{0};

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::function<bool(const rhi::RenderGraphicsPipelineDesc &)> refuse;
    bool holding = false;
    int waiting = 0;
    int refused = 0;
};

// Recognises the uber variant with all three flags off from its fixed state alone: no depth,
// dual-source alpha as the source factor and zero as the alpha destination factor.
bool isUberPipelineZero(const rhi::RenderGraphicsPipelineDesc &d) {
    const auto &blend = d.renderTargetBlend[0];
    return !d.depthEnabled && blend.srcBlend == rhi::RenderBlend::SRC1_ALPHA && blend.dstBlendAlpha == rhi::RenderBlend::ZERO;
}

// Each n gives a different ccL as long as it stays clear of the bits in 0x00F00000; n = 3 gives
// 0x00F00003. omL 0x30 sets both depth compare and depth update, so the matching uber variant is
// (true, true, false).
Prism::ShaderDescription description(uint32_t n, uint32_t flags = 0) {
    Prism::ShaderDescription d;
    d.ccL = 0x00F00000u | n;
    d.ccH = 0xFFFFFFFFu;
    d.omL = 0x30;
    d.flags = flags | Prism::RenderFlag::NoN | Prism::RenderFlag::SmoothShade;
    return d;
}

// Waits for a condition that another thread makes true.
template <typename F> void waitFor(F condition) {
    while (!condition()) std::this_thread::yield();
}

// The caches keep working through the raw seam pointer from their own threads, so a cache must be
// gone before the seam. Tests hold their caches as locals, which die before the fixture's members.
class ShaderCache : public ProgramTest {
  protected:
    void SetUp() override { seam = std::make_unique<SeamDevice>(device()); }
    std::unique_ptr<Prism::RasterShaderCache> makeCache(uint32_t threads) {
        auto cache = std::make_unique<Prism::RasterShaderCache>(threads, 3);
        cache->setup(seam.get(), rhi::RenderShaderFormat::SPIRV, *library, {});
        // Waiting here keeps the uber shader's own requests out of the way: a later hold, refusal
        // or created count then concerns specialised shaders only.
        EXPECT_TRUE(cache->getGPUShaderUber()->waitForPipelineCreation());
        return cache;
    }
    std::unique_ptr<SeamDevice> seam;
};

TEST(ShaderCacheThreads, CountsForTheHost) {
    struct Row {
        // A host count of 0 is what std::thread::hardware_concurrency may report when it does not
        // know, and it must still give one thread of each kind. A host of 16 gives 8 compilers but
        // 14 uber builders.
        uint32_t host, compilers, uberBuilders;
    } rows[] = {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 2, 2}, {16, 8, 14}, {0, 1, 1}};
    for (const Row &r : rows) {
        EXPECT_EQ(Prism::RasterShaderCache::compilationThreadCount(r.host), r.compilers) << r.host;
        EXPECT_EQ(Prism::RasterShaderCache::uberPipelineThreadCount(r.host), r.uberBuilders) << r.host;
    }
    // There are eight uber variants to deal out, so 14 builders still get only eight lists and no
    // list is empty.
    EXPECT_EQ(Prism::RasterShaderUber::creationLists(14).size(), 8u);
}

TEST(ShaderCacheThreads, DestroyedRightAfterStartingNeverHangs) {
    // Threads that have not reached their loop yet must still see the stop request.
    for (int i = 0; i < 50; i++) Prism::RasterShaderCache cache(4, 1);
}

TEST_F(ShaderCache, SubmissionsQueueOnceUntilDestroyAll) {
    // With a single compile thread, one held build stops the queue from draining, which makes the
    // queue counts below exact.
    auto cache = makeCache(1);
    const auto a = description(1), b = description(2);
    seam->hold(true);
    cache->submit(a);
    seam->waitForHeld(1); // the only thread is building a
    cache->submit(b);
    cache->submit(b);
    cache->submit(a);
    // The second b is a duplicate and a is already being built, so one entry remains from three
    // submissions.
    EXPECT_EQ(cache->queuedCount(), 1u);
    EXPECT_EQ(cache->getGPUShader(a), nullptr); // still compiling
    cache->destroyAll();
    cache->submit(b);
    // destroyAll forgets which descriptions were submitted but leaves the queue alone. The old
    // entry for b is still there and the new submission adds a second.
    EXPECT_EQ(cache->queuedCount(), 2u);

    // waitForAll drops the queue at once and returns when the build in progress has finished.
    std::thread waiter([&] { cache->waitForAll(); });
    waitFor([&] { return cache->queuedCount() == 0; });
    // The release must wait for the empty queue. Released earlier, the thread could finish a and
    // take b before waitForAll dropped it, and the check that b has no shader would fail.
    seam->hold(false);
    waiter.join();
    // The build of a began before destroyAll, yet its result is still stored when it finishes.
    EXPECT_NE(cache->getGPUShader(a), nullptr);
    EXPECT_EQ(cache->getGPUShader(b), nullptr);
    cache->submit(b); // dropped, yet still submitted
    EXPECT_EQ(cache->queuedCount(), 0u);
    EXPECT_EQ(cache->shaderCount(), 1u);

    // The second destroyAll clears the submitted mark of b, which is what lets the next submit
    // build it after the earlier one was ignored.
    cache->destroyAll();
    EXPECT_EQ(cache->getGPUShader(a), nullptr);
    cache->submit(b);
    waitFor([&] { return cache->getGPUShader(b) != nullptr; });
    // Without the second argument the specialised pipeline is chosen once it exists; with it the
    // uber variant is returned even though b has been built.
    EXPECT_EQ(cache->drawPipeline(b, false), cache->getGPUShader(b)->pipeline.get());
    EXPECT_EQ(cache->drawPipeline(b, true), cache->getGPUShaderUber()->getPipeline(true, true, false));
}

TEST_F(ShaderCache, ManyRequestsCompileOnceEach) {
    auto cache = makeCache(3);
    // The uber pipelines went through the same counter, so only the difference from this point
    // belongs to the submissions.
    const int before = seam->created;
    constexpr uint32_t Distinct = 12;
    std::vector<std::thread> submitters;
    // Four threads, five rounds and 12 descriptions make 240 submissions that race on the same
    // keys, and 12 builds must come out of them.
    for (int t = 0; t < 4; t++) {
        submitters.emplace_back([&] {
            for (int round = 0; round < 5; round++) {
                for (uint32_t n = 0; n < Distinct; n++) cache->submit(description(n));
            }
        });
    }
    for (auto &t : submitters) t.join();
    // All 12 shaders must be stored before waitForAll, since that call drops whatever is still
    // queued.
    waitFor([&] { return cache->shaderCount() == Distinct; });
    cache->waitForAll();
    EXPECT_EQ(seam->created - before, int(Distinct));

    // Descriptions that differ only in their flags are two shaders.
    const auto flat = description(0, 0), culled = description(0, Prism::RenderFlag::Culling);
    cache->submit(culled);
    waitFor([&] { return cache->getGPUShader(culled) != nullptr; });
    EXPECT_NE(cache->getGPUShader(flat), cache->getGPUShader(culled));
    EXPECT_NE(cache->getGPUShader(flat)->pipeline, cache->getGPUShader(culled)->pipeline);
}

TEST_F(ShaderCache, DestructionWhileIdleOrCompiling) {
    // The first cache has nothing queued, so its destructor has to wake threads that are idle.
    makeCache(2).reset();
    auto cache = makeCache(2);
    seam->hold(true);
    cache->submit(description(7));
    seam->waitForHeld(1);
    std::atomic<bool> destroyed{false};
    // The destructor joins a thread whose build is held. It therefore runs on its own thread,
    // leaving this one free to release the hold.
    std::thread destroyer([&] {
        cache.reset();
        destroyed = true;
    });
    seam->hold(false); // the build finishes, then the destructor joins
    destroyer.join();
    EXPECT_TRUE(destroyed);
}

TEST_F(ShaderCache, FailingUberPipelineZeroIsReported) {
    // The refusal is in place before any uber shader is constructed, because construction starts
    // the creation threads.
    seam->setRefuse(isUberPipelineZero);
    // One, three and eight threads put variant 0 in a list of eight, a list of three and a list of
    // its own. The failure must reach the waiter in each arrangement.
    for (uint32_t threads : {1u, 3u, 8u}) {
        Prism::RasterShaderUber uber(seam.get(), rhi::RenderShaderFormat::SPIRV, {}, *library, threads);
        EXPECT_FALSE(uber.waitForPipelineCreation()) << threads;
        EXPECT_FALSE(uber.waitForPipelineCreation()) << threads; // reported again, no wait
        EXPECT_EQ(uber.getPipeline(false, false, false), nullptr);
    }
    // Through the cache: the draw that would use pipeline 0 gets nothing to bind.
    Prism::RasterShaderCache cache(1, 8);
    // makeCache is not used here because it expects the uber pipelines to succeed.
    cache.setup(seam.get(), rhi::RenderShaderFormat::SPIRV, *library, {});
    EXPECT_FALSE(cache.getGPUShaderUber()->waitForPipelineCreation());
    Prism::ShaderDescription plain;
    // A default description has neither depth bit set, so it maps to the refused variant 0, and no
    // specialised shader was submitted to take its place.
    EXPECT_EQ(cache.drawPipeline(plain, false), nullptr);
}

TEST_F(ShaderCache, FailingBuildAnswersNoneAndTheUberPipelineDraws) {
    auto cache = makeCache(1);
    // Set after makeCache, so the uber pipelines already exist and only the specialised build
    // fails.
    seam->setRefuse([](const rhi::RenderGraphicsPipelineDesc &) { return true; });
    const auto d = description(3);
    cache->submit(d);
    // Waiting for the refusal proves the thread took d from the queue. Calling waitForAll first
    // could drop d before any build was tried.
    seam->waitForRefused(1);
    cache->waitForAll();
    EXPECT_EQ(cache->getGPUShader(d), nullptr);
    EXPECT_EQ(cache->shaderCount(), 0u);
    // With no specialised shader stored, the draw falls back to the uber variant for compare and
    // update, so a failed build still draws.
    EXPECT_EQ(cache->drawPipeline(d, false), cache->getGPUShaderUber()->getPipeline(true, true, false));
    EXPECT_NE(cache->drawPipeline(d, false), nullptr);
    cache->submit(d); // kept as submitted: not built again
    EXPECT_EQ(cache->queuedCount(), 0u);
}

} // namespace
