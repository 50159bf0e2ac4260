// The present queue in an SDL window (Xvfb) on lavapipe with validation on: stale requests are
// dropped with their ids published, a repeat shows the last slot again, a minimised window draws
// nothing, stopping releases every waiter, a resize is published, and colour bars written to
// guest memory reach the screen pillarboxed through the guest-memory path; the inspector's frame
// is drawn over the picture and an empty one leaves it as it was.
#include <gtest/gtest.h>

#include "present_window.h"
#include "prism/interpreter/inspector.h"
#include <imgui.h>
#include "screenshot.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <thread>

namespace Prism {
namespace {

using test::ntscVI;

struct PresentWindow : ::testing::Test, test::PresentWindowRig {
    static constexpr int WindowX = 40, WindowY = 30, WindowW = 640, WindowH = 360;

    void SetUp() override {
        open(WindowX, WindowY, WindowW, WindowH);
        if (HasFatalFailure()) return;
        startPresentQueue();
    }
    void TearDown() override { close(); }

    // Queues a request for a blank screen with the next id; returns the id.
    uint64_t queueBlank() {
        Present &p = queue->current();
        p = Present{};
        p.presentId = ++lastId;
        queue->advanceToNextPresent();
        return lastId;
    }
    uint32_t barrier() {
        std::lock_guard lock(queue->cursors.mutex);
        return queue->cursors.barrier;
    }
    uint64_t lastId = 0;
};

TEST_F(PresentWindow, StaleRequestsDroppedAndTheLastRepeated) {
    {
        // The thread takes the first request and then waits for the present mutex we hold.
        std::unique_lock hold(queue->presentMutex);
        queueBlank();
        for (;;) {
            std::lock_guard lock(queue->cursors.mutex);
            if (queue->cursors.read == queue->cursors.write) break;
        }
        queueBlank();
        queueBlank();
    }
    queue->waitForPresentId(3);
    queue->waitForIdle();
    EXPECT_EQ(queue->lastPresentId(), 3u);
    EXPECT_EQ(queue->drawnCount.load(), 2u) << "the first of the two requests queued back to back is not drawn";
    EXPECT_EQ(queue->droppedCount.load(), 1u);

    const uint32_t barrierBefore = barrier();
    Present &last = queue->previous();
    last.repeat = true;
    last.presentId = ++lastId;
    queue->repeatLastPresent();
    queue->waitForPresentId(lastId);
    queue->waitForIdle();
    EXPECT_EQ(queue->drawnCount.load(), 3u) << "the last slot is shown again";
    EXPECT_EQ(barrier(), barrierBefore) << "a repeat leaves the barrier";
}

TEST_F(PresentWindow, MinimisedWindowDrawsNothingWhileIdsAndCountersAdvance) {
    swapChain->empty = true;
    {
        std::lock_guard lock(shared.interpolationMutex);
        shared.presentCounters[0] = {0, 0, 2, false};
    }
    for (int i = 0; i < 6; i++) queueBlank();
    queue->waitForPresentId(lastId);
    EXPECT_EQ(queue->lastPresentId(), lastId);
    EXPECT_EQ(queue->drawnCount.load(), 0u);
    std::lock_guard lock(shared.interpolationMutex);
    EXPECT_EQ(shared.presentCounters[0].presented, 2u) << "frames nobody will show are marked presented";
}

TEST_F(PresentWindow, StoppingReleasesEveryWaiter) {
    // A tracked frame buffer with a target of its own, shown with three interpolated frames of
    // which none is ever rendered: the thread draws the first and waits for the second.
    const uint32_t address = 0x100000;
    {
        std::lock_guard lock(shared.targetsMutex);
        shared.framebufferManager.get(address, 2, 320, 240);
        RenderTarget *target = shared.renderTargetManager.get(RenderTargetKey(address, 320, 2, Framebuffer::Type::Color));
        RenderWorkerExecution execution(worker.get());
        target->setupColor(worker.get(), 320, 240);
        target->clearColorTarget(worker.get());
        shared.drawnColorAddresses.insert(address);
    }
    {
        std::lock_guard lock(shared.interpolationMutex);
        shared.presentCounters[0] = {0, 0, 3, false};
    }
    Present &p = queue->current();
    p.vi = ntscVI(address);
    p.presentId = ++lastId;
    queue->advanceToNextPresent();
    queue->waitForPresentId(lastId);

    std::atomic<bool> released{false};
    std::thread waiter([&] {
        queue->waitForPresentId(1000);
        released = true;
    });
    queue->stop();
    waiter.join();
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(queue->running());
    // Hand-overs after the stop do not wait for a thread that is gone.
    for (int i = 0; i < 6; i++) queueBlank();
    queue->waitForPresentId(lastId);
}

TEST_F(PresentWindow, ResizePublishesTheSizeOnlyWhenItChanged) {
    queue->waitForPresentId(queueBlank());
    queue->waitForIdle();
    {
        // Whether the first present already rebuilt the swap chain (and published the window's
        // first size) depends on when the window system configured the new window.
        std::lock_guard lock(shared.configurationMutex);
        shared.swapChainSizeChanged = false;
    }
    SDL_SetWindowSize(window, 400, 300);
    while (!realSwapChain->needsResize()) SDL_PumpEvents();
    queue->waitForPresentId(queueBlank());
    queue->waitForIdle();
    {
        std::lock_guard lock(shared.configurationMutex);
        EXPECT_EQ(shared.swapChainWidth, 400u);
        EXPECT_EQ(shared.swapChainHeight, 300u);
        EXPECT_TRUE(shared.swapChainSizeChanged);
        shared.swapChainSizeChanged = false;
    }
    swapChain->forceResize = true;
    queue->waitForPresentId(queueBlank());
    queue->waitForIdle();
    EXPECT_FALSE(swapChain->forceResize.load()) << "the swap chain was rebuilt";
    std::lock_guard lock(shared.configurationMutex);
    EXPECT_FALSE(shared.swapChainSizeChanged) << "the same size raises nothing";
}

// A State over its own guest memory whose screen updates go to the queue.
struct GuestScreen {
    static constexpr uint32_t MemorySize = 4u << 20;
    std::vector<uint8_t> rdram = std::vector<uint8_t>(MemorySize);
    uint32_t mi = 0;
    State state{rdram.data(), MemorySize, &mi, nullptr};
    PresentQueue &queue;

    // With a worker and the shader library the State uploads CPU writes into tracked frame buffers.
    explicit GuestScreen(PresentQueue &queue_, RenderWorker *worker = nullptr, const ShaderLibrary *library = nullptr) : queue(queue_) {
        State::External ext;
        ext.presentQueue = &queue;
        ext.framebufferGraphicsWorker = worker;
        ext.shaderLibrary = library;
        if (worker != nullptr) ext.device = worker->device;
        state.setup(ext);
    }
    // One screen update, waited for until the present thread is done with it.
    void show(const VI &vi, bool earlyPresent) {
        SDL_PumpEvents();
        state.updateScreen(vi, earlyPresent);
        queue.waitForPresentId(state.presentId);
        queue.waitForIdle();
    }
};

bool closeTo(std::array<uint8_t, 3> a, std::array<uint8_t, 3> b) {
    for (int i = 0; i < 3; i++) {
        if (std::abs(int(a[i]) - int(b[i])) > 2) return false;
    }
    return true;
}

// Polls the screen until the pixel has the colour (within 2/255), presenting again in between
// for windows the X server has not mapped yet.
bool screenShows(const std::function<void()> &presentAgain, uint32_t x, uint32_t y, std::array<uint8_t, 3> want,
                 prism_test::Screenshot *out = nullptr) {
    for (int attempt = 0; attempt < 50; attempt++) {
        if (attempt > 0) presentAgain();
        prism_test::Screenshot local;
        prism_test::Screenshot &shot = out != nullptr ? *out : local;
        if (!prism_test::takeScreenshot(shot) || shot.width <= x || shot.height <= y) return false;
        if (closeTo(shot.at(x, y), want)) return true;
    }
    return false;
}

// Eight bars of colours RGBA5551 holds exactly, written to guest memory by the CPU.
constexpr uint16_t BarColors[8] = {0xFFFF, 0xFFC1, 0x07FF, 0x07C1, 0xF83F, 0xF801, 0x003F, 0x0001};
std::array<uint8_t, 3> barRGB(uint16_t c) {
    return {uint8_t((c >> 11 & 31) * 255 / 31), uint8_t((c >> 6 & 31) * 255 / 31), uint8_t((c >> 1 & 31) * 255 / 31)};
}

TEST_F(PresentWindow, ColourBarsFromGuestMemoryPillarboxed) {
    const uint32_t address = 0x100000;
    GuestScreen screen(*queue);
    State &state = screen.state;
    for (uint32_t y = 0; y < 240; y++) {
        for (uint32_t x = 0; x < 320; x += 2) {
            const uint16_t c = BarColors[x / 40];
            state.memory.writeU32(address + (y * 320 + x) * 2, uint32_t(c) << 16 | c);
        }
    }
    const VI vi = ntscVI(address);
    ASSERT_EQ(vi.fbSize(), (VI::Size{320, 240}));
    screen.show(vi, false);
    ASSERT_EQ(queue->drawnCount.load(), 1u);
    EXPECT_EQ(queue->viHistory.top().vi, vi);

    // 4:3 in a 16:9 window: 480 x 360 in the middle, 80 black columns on either side.
    const auto presentAgain = [&] { screen.show(vi, true); };
    prism_test::Screenshot shot;
    ASSERT_TRUE(screenShows(presentAgain, WindowX + 80 + 30, WindowY + 180, barRGB(BarColors[0]), &shot))
        << "the window never showed the first bar";
    for (uint32_t bar = 0; bar < 8; bar++) {
        const uint32_t x = WindowX + 80 + bar * 60 + 30;
        for (uint32_t y : {WindowY + 10u, WindowY + 180u, WindowY + 350u}) {
            const auto got = shot.at(x, y);
            const auto want = barRGB(BarColors[bar]);
            EXPECT_TRUE(closeTo(got, want)) << "bar " << bar << " at y " << y << ": " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]);
        }
    }
    for (uint32_t x : {WindowX + 2u, WindowX + 77u, WindowX + 563u, WindowX + 637u}) {
        EXPECT_TRUE(closeTo(shot.at(x, WindowY + 180), {0, 0, 0})) << "pillarbox column " << x - WindowX;
    }
    // The first bar is white and starts at the left edge of the picture.
    EXPECT_TRUE(closeTo(shot.at(WindowX + 81, WindowY + 180), barRGB(BarColors[0])));
    EXPECT_TRUE(closeTo(shot.at(WindowX + 558, WindowY + 180), barRGB(BarColors[7])));

    // Another filter with the same sampler keeps the pass's descriptor set; Nearest needs its own.
    const auto presentWith = [&](UserConfiguration::Filtering filtering) {
        {
            std::lock_guard lock(shared.configurationMutex);
            shared.userConfig.filtering = filtering;
        }
        screen.show(vi, true);
        return std::make_pair(queue->viRenderer->descriptorSet.get(), queue->viRenderer->descriptorSampler);
    };
    const auto linear = presentWith(UserConfiguration::Filtering::Linear);
    EXPECT_EQ(linear.second, library->samplerLibrary.linear.borderBorder.get());
    const auto pixel = presentWith(UserConfiguration::Filtering::AntiAliasedPixelScaling);
    EXPECT_EQ(pixel.first, linear.first);
    const auto nearest = presentWith(UserConfiguration::Filtering::Nearest);
    EXPECT_EQ(nearest.second, library->samplerLibrary.nearest.borderBorder.get());
}

// ImGui's dark style over the colour bars: the window's background blended over the picture, its
// title bar opaque, everything outside the window untouched; an empty frame gives the picture back.
TEST_F(PresentWindow, InspectorDrawsOverThePictureAndAnEmptyFrameLeavesIt) {
    const uint32_t address = 0x100000;
    GuestScreen screen(*queue);
    for (uint32_t y = 0; y < 240; y++) {
        for (uint32_t x = 0; x < 320; x += 2) {
            const uint16_t c = BarColors[x / 40];
            screen.state.memory.writeU32(address + (y * 320 + x) * 2, uint32_t(c) << 16 | c);
        }
    }
    const VI vi = ntscVI(address);
    Inspector *inspector = nullptr;
    {
        std::lock_guard lock(queue->inspectorMutex);
        queue->inspector = std::make_unique<Inspector>(vd.device.get(), swapChain.get(), UserConfiguration::GraphicsAPI::Vulkan, window);
        inspector = queue->inspector.get();
        ImGui::GetIO().IniFilename = nullptr;
    }
    // The window lies over bars 0-4 of the picture, which starts 80 pixels in.
    constexpr int Left = 100, Top = 60, Width = 240, Height = 150;
    const auto build = [&](bool withWindow) {
        std::lock_guard lock(queue->inspectorMutex);
        inspector->newFrame(nullptr);
        if (withWindow) {
            ImGui::SetNextWindowPos(ImVec2(Left, Top));
            ImGui::SetNextWindowSize(ImVec2(Width, Height));
            ImGui::Begin("Inspector test");
            ImGui::End();
        }
        inspector->endFrame();
    };
    const auto showFrame = [&](bool withWindow) {
        build(withWindow);
        screen.show(vi, true);
    };
    const auto barAt = [](int x) { return barRGB(BarColors[(x - 80) / 60]); };

    prism_test::Screenshot before;
    showFrame(false);
    ASSERT_TRUE(screenShows([&] { showFrame(false); }, WindowX + 80 + 30, WindowY + 180, barRGB(BarColors[0]), &before))
        << "the window never showed the picture";
    EXPECT_EQ(inspector->drawnFrames(), 0u) << "an empty frame records nothing";

    const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    const auto blended = [&](int x) {
        const auto bar = barAt(x);
        const float rgb[3] = {bg.x, bg.y, bg.z};
        std::array<uint8_t, 3> out{};
        for (int i = 0; i < 3; i++) out[i] = uint8_t(std::lround((rgb[i] * bg.w + bar[i] / 255.0f * (1.0f - bg.w)) * 255.0f));
        return out;
    };
    const int bodyX = Left + 130, bodyY = Top + 110;
    prism_test::Screenshot shown;
    showFrame(true);
    ASSERT_TRUE(screenShows([&] { showFrame(true); }, WindowX + bodyX, WindowY + bodyY, blended(bodyX), &shown))
        << "the inspector's window never showed";
    EXPECT_GT(inspector->drawnFrames(), 0u);
    for (int x : {Left + 10, Left + 70, Left + 190}) {
        const auto got = shown.at(WindowX + x, WindowY + bodyY);
        EXPECT_TRUE(closeTo(got, blended(x))) << "background at x " << x << ": " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]);
    }
    const auto colour = [](ImGuiCol c) {
        const ImVec4 v = ImGui::GetStyle().Colors[c];
        return std::array<uint8_t, 3>{uint8_t(std::lround(v.x * 255)), uint8_t(std::lround(v.y * 255)), uint8_t(std::lround(v.z * 255))};
    };
    const auto title = shown.at(WindowX + Left + Width - 20, WindowY + Top + 5);
    EXPECT_TRUE(closeTo(title, colour(ImGuiCol_TitleBgActive)) || closeTo(title, colour(ImGuiCol_TitleBg)))
        << "title bar: " << int(title[0]) << "," << int(title[1]) << "," << int(title[2]);
    // Outside the window the picture is as before.
    for (int y = 0; y < WindowH; y += 7) {
        for (int x = 0; x < WindowW; x += 7) {
            if (x >= Left - 2 && x < Left + Width + 2 && y >= Top - 2 && y < Top + Height + 2) continue;
            ASSERT_TRUE(closeTo(shown.at(WindowX + x, WindowY + y), before.at(WindowX + x, WindowY + y))) << "changed at " << x << "," << y;
        }
    }

    prism_test::Screenshot after;
    showFrame(false);
    ASSERT_TRUE(screenShows([&] { showFrame(false); }, WindowX + bodyX, WindowY + bodyY, barAt(bodyX), &after))
        << "the window stayed after an empty frame";
    for (int y = 0; y < WindowH; y += 3) {
        for (int x = 0; x < WindowW; x += 3) {
            ASSERT_TRUE(closeTo(after.at(WindowX + x, WindowY + y), before.at(WindowX + x, WindowY + y))) << "not restored at " << x << "," << y;
        }
    }
}

TEST_F(PresentWindow, TrackedFrameBufferShownFromItsOwnTargetAndAnEmptyImageAsBlack) {
    const uint32_t address = 0x100000;
    GuestScreen screen(*queue);
    State &state = screen.state;
    // Guest memory holds white; the frame buffer's target, drawn by the GPU, holds red.
    for (uint32_t i = 0; i < 320 * 240 * 2; i += 4) state.memory.writeU32(address + i, 0xFFFFFFFFu);
    std::vector<uint8_t> red(320 * 240 * 2);
    for (uint32_t i = 0; i < red.size(); i += 4) {
        const uint32_t word = 0xF801F801u;
        std::memcpy(&red[i], &word, 4);
    }
    FramebufferChangePool pool;
    {
        std::lock_guard lock(shared.targetsMutex);
        Framebuffer &fb = shared.framebufferManager.get(address, 2, 320, 240);
        RenderTarget *target = shared.renderTargetManager.get(RenderTargetKey(address, 320, 2, Framebuffer::Type::Color));
        RenderWorkerExecution execution(worker.get());
        target->resize(worker.get(), 320, 240);
        FramebufferChange *change = fb.readChangeFromBytes(worker.get(), pool, Framebuffer::Type::Color, 0, red.data(), 0, 240, library.get());
        ASSERT_NE(change, nullptr);
        target->copyFromChanges(worker.get(), *change, 320, 240, 0, library.get());
    }
    VI vi = ntscVI(address);
    const auto presentAgain = [&] { screen.show(vi, true); };
    screen.show(vi, false);
    EXPECT_TRUE(screenShows(presentAgain, WindowX + 320, WindowY + 180, {255, 0, 0}));

    // Registers that describe no area (a vertical range ending before it starts) show black.
    vi.vStart = (300u << 16) | 37u;
    ASSERT_TRUE(vi.visible());
    ASSERT_TRUE(vi.fbSize().isEmpty());
    screen.show(vi, false);
    EXPECT_TRUE(screenShows(presentAgain, WindowX + 320, WindowY + 180, {0, 0, 0}));
}

// CPU writes into the shown frame buffer travel with the request that carries them; a request the
// present thread drops as stale still applies them, so the next image shows them.
TEST_F(PresentWindow, CpuWritesOfADroppedRequestReachTheNextImage) {
    const uint32_t address = 0x100000;
    const uint32_t red = 0xF801F801u, green = 0x07C107C1u;
    RenderWorker stateWorker(vd.device.get(), "Framebuffer Graphics", rhi::RenderCommandListType::DIRECT);
    GuestScreen screen(*queue, &stateWorker, library.get());
    State &state = screen.state;
    for (uint32_t i = 0; i < 320 * 240 * 2; i += 4) state.memory.writeU32(address + i, red);
    {
        // The GPU drew red into the frame buffer's target; guest memory holds the same.
        std::vector<uint8_t> bytes(320 * 240 * 2);
        for (uint32_t i = 0; i < bytes.size(); i += 4) std::memcpy(&bytes[i], &red, 4);
        FramebufferChangePool pool;
        std::lock_guard lock(shared.targetsMutex);
        Framebuffer &fb = shared.framebufferManager.get(address, 2, 320, 240);
        fb.lastWriteType = Framebuffer::Type::Color;
        RenderTarget *target = shared.renderTargetManager.get(RenderTargetKey(address, 320, 2, Framebuffer::Type::Color));
        RenderWorkerExecution execution(worker.get());
        target->resize(worker.get(), 320, 240);
        FramebufferChange *change = fb.readChangeFromBytes(worker.get(), pool, Framebuffer::Type::Color, 0, bytes.data(), 0, 240, library.get());
        ASSERT_NE(change, nullptr);
        target->copyFromChanges(worker.get(), *change, 320, 240, 0, library.get());
    }
    Framebuffer &tracked = state.framebufferManager.get(address, 2, 320, 240);
    tracked.ramBytes = 320 * 240 * 2;
    tracked.ramHash = FramebufferManager::hashRAM(tracked, state.rdramView());
    const VI vi = ntscVI(address);
    test::ShownImages shown(*this);
    screen.show(vi, false);
    ASSERT_FALSE(shown.take().empty());
    const uint64_t droppedBefore = queue->droppedCount.load();
    {
        // The thread takes the first request and waits for the present mutex we hold; the request
        // with the CPU's writes then has a later one queued behind it and is dropped.
        std::unique_lock hold(queue->presentMutex);
        state.updateScreen(vi, true);
        for (;;) {
            std::lock_guard lock(queue->cursors.mutex);
            if (queue->cursors.read == queue->cursors.write) break;
        }
        for (uint32_t i = 0; i < 320 * 240 * 2; i += 4) state.memory.writeU32(address + i, green);
        state.updateScreen(vi, true);
        ASSERT_FALSE(queue->previous().framebufferOperations.empty()) << "the writes travel with the request";
        state.updateScreen(vi, true);
    }
    queue->waitForPresentId(state.presentId);
    queue->waitForIdle();
    EXPECT_EQ(queue->droppedCount.load(), droppedBefore + 1);
    const std::vector<test::ShownImage> images = shown.take();
    ASSERT_FALSE(images.empty());
    const test::ShownImage &last = images.back();
    EXPECT_EQ(last.at(last.width / 2, last.height / 2), (std::array<uint8_t, 3>{0, 255, 0}));
}

} // namespace
} // namespace Prism
