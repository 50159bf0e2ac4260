// The video-interface registers (shown size, address, pixel size), the history that turns
// retraces into the game's frame rate, and the screen update that decides when a present is
// queued and what bytes it carries.
#include <gtest/gtest.h>

#include "prism/gpu/vi.h"
#include "prism/gpu/vi_renderer.h"
#include "prism/interpreter/inspector.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/state.h"
#include "prism/texture_cache/texture_cache.h"

#include <thread>
#include <vector>

namespace Prism {
namespace {

// These values are or-ed into one status register, for example TypeRGBA16 | Serrate = 2 | 0x40 =
// 0x42. A status of 0 holds no pixel type, which the tests below use for a blank screen.
constexpr uint32_t TypeRGBA16 = 2, TypeRGBA32 = 3, Gamma = 1u << 3, Serrate = 1u << 6;

// NTSC-style timings: 640 clocks across, 474 half-lines down, shown at 320 x 237.
VI ntscVI(uint32_t framebuffer, uint32_t lines = 474) {
    VI vi;
    vi.status = TypeRGBA16;
    vi.width = 320;
    // ORIGIN points one line of 320 two-byte pixels past the framebuffer, and fbAddress() takes
    // that line off again, so ntscVI(0x100000) is read from 0x100000. Without the 640 bytes the
    // image would be read one line too early.
    vi.origin = framebuffer + 320 * 2;
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (37u << 16) | (37u + lines);
    // Scales count in 1/1024: 0x200 is one half, so 640 clocks show 320 pixels, and 0x400 is one,
    // so 474 half-lines show 474 / 2 = 237 lines.
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

// The expected heights are the next multiple of four above the line count, even where the count is
// such a multiple already: 236 and 237 give 240, 240 gives 244, and the serrate 474 gives 476.
// Registers that describe no area give 0 x 0.
TEST(VideoInterface, ShownSize) {
    struct Case {
        const char *name;
        VI vi;
        VI::Size size;
    };
    // With WIDTH 640 the serrate picture has its full 474 lines and its width is halved to 320.
    // wideSerrate keeps the flag but has WIDTH 320, and the ordinary 240 lines come back, so the
    // height depends on WIDTH as well as on the flag.
    VI serrate = ntscVI(0);
    serrate.status |= Serrate;
    serrate.width = 640;
    VI wideSerrate = serrate;
    wideSerrate.width = 320;
    VI noWidth = ntscVI(0);
    noWidth.width = 0;
    VI noYScale = ntscVI(0);
    // The scale sits in the low bits, so 0x10000 sets a higher field and leaves the scale at 0.
    noYScale.yScale = 0x10000;
    VI upsideDown = ntscVI(0);
    // Start 300 lies after end 37. Subtracting them unsigned without a check would give a huge
    // height instead of none.
    upsideDown.vStart = (300u << 16) | 37u;
    const Case cases[] = {
        {"237 lines round up to 240", ntscVI(0, 474), {320, 240}},
        {"236 lines round up to 240", ntscVI(0, 472), {320, 240}},
        {"240 lines give 244", ntscVI(0, 480), {320, 244}},
        {"serrate halves a width wider than the shown clocks", serrate, {320, 476}},
        {"serrate keeps a width the clocks show", wideSerrate, {320, 240}},
        {"WIDTH 0", noWidth, {0, 0}},
        {"Y scale 0 (only an offset)", noYScale, {0, 0}},
        {"a vertical range ending before it starts", upsideDown, {0, 0}},
    };
    for (const Case &c : cases) EXPECT_EQ(c.vi.fbSize(), c.size) << c.name;
}

// One line is taken off ORIGIN: 320 pixels of two bytes are 0x280, of four bytes 0x500. The second
// serrate field begins a line lower, so two lines, again 0x500, come off. An ORIGIN of 0x100 is
// less than one line and stays, as the subtraction would pass below zero.
TEST(VideoInterface, AddressPixelSizeAndVisibility) {
    struct Case {
        const char *name;
        uint32_t status, origin, vCurrent;
        uint32_t address;
        uint8_t siz;
        bool visible;
    };
    const Case cases[] = {
        {"16-bit: one line of 640 bytes before ORIGIN", TypeRGBA16, 0x100280, 0, 0x100000, 2, true},
        {"32-bit: one line of 1280 bytes", TypeRGBA32, 0x100500, 0, 0x100000, 3, true},
        {"serrate, second field: two lines", TypeRGBA16 | Serrate, 0x100500, 1, 0x100000, 2, true},
        {"serrate, first field: one line", TypeRGBA16 | Serrate, 0x100500, 0, 0x100280, 2, true},
        {"ORIGIN inside the first line stays", TypeRGBA16, 0x100, 0, 0x100, 2, true},
        {"blank", 0, 0x100280, 0, 0x100280, 0, false},
        {"pixel type 1 cannot be read", 1, 0x100280, 0, 0x100280, 0, true},
    };
    for (const Case &c : cases) {
        VI vi = ntscVI(0);
        vi.status = c.status;
        vi.origin = c.origin;
        vi.vCurrent = c.vCurrent;
        EXPECT_EQ(vi.fbAddress(), c.address) << c.name;
        // Size and visibility are separate answers: pixel type 1 is visible but has size 0, so
        // code that copies pixels cannot go by visible() alone.
        EXPECT_EQ(vi.fbSiz(), c.siz) << c.name;
        EXPECT_EQ(vi.visible(), c.visible) << c.name;
    }
    VI noStart = ntscVI(0);
    // The mask keeps the end, 748, and clears the start. A start of 0 makes the image invisible
    // although the status still names a pixel type.
    noStart.hStart &= 0x3FF;
    EXPECT_FALSE(noStart.visible());
    VI gamma = ntscVI(0);
    EXPECT_EQ(gamma.gamma(), 1.0f);
    gamma.status |= Gamma;
    EXPECT_FLOAT_EQ(gamma.gamma(), 1.0f / 2.2f);

    VI other = ntscVI(0x200000);
    EXPECT_TRUE(ntscVI(0).compatibleWith(other)) << "another origin shows the same kind of image";
    // This doubles the vertical step. Where the image lies does not matter to compatibleWith(), so
    // two buffers of one game match, but how it is scaled does.
    other.yScale = 0x800;
    EXPECT_FALSE(ntscVI(0).compatibleWith(other));
}

// A factor is the number of retraces a picture stayed up, and the rate is 60 divided by it once
// the last three factors agree. The first 3 after three 2s breaks the run, so the rate falls to 0
// until the third 3 gives 20; a single 1 drops it to 0 again.
TEST(VideoInterface, RateNeedsThreeEqualFactors) {
    VIHistory history;
    EXPECT_EQ(history.logicalRateFromFactors(), 0u);
    const struct {
        uint32_t factor, rate;
    } steps[] = {{2, 0}, {2, 0}, {2, 30}, {3, 0}, {3, 0}, {3, 20}, {1, 0}};
    for (const auto &s : steps) {
        history.pushFactor(s.factor);
        EXPECT_EQ(history.logicalRateFromFactors(), s.rate) << "after factor " << s.factor;
    }
    // Origin and width both differ between the two pushes, so top() cannot pass by returning the
    // older entry.
    history.pushVI(ntscVI(0x1000), 320);
    history.pushVI(ntscVI(0x2000), 321);
    EXPECT_EQ(history.top().vi.origin, ntscVI(0x2000).origin);
    EXPECT_EQ(history.top().width, 321u);
}

// At 4:3 a 1280 x 720 window is limited by its height: the picture is 960 wide with bars of 160
// left and right. A 640 x 720 window is limited by its width: 480 high with bars of 120. The flag
// fillsHeight says which limit applies to a case.
TEST(VideoInterfacePass, LargestCentredRectangleOfTheContentAspect) {
    struct Case {
        const char *name;
        uint32_t width, height;
        VI vi;
        pmath::float2 scale;
        uint32_t downsample;
        bool useVISize;
        float contentAspect;
        bool fillsHeight;
    };
    VI blank;
    const Case cases[] = {
        {"16:9 window, 320 x 240: bars left and right", 1280, 720, ntscVI(0), {1, 1}, 1, false, 4.0f / 3.0f, true},
        {"narrower than 4:3: bars above and below", 640, 720, ntscVI(0), {1, 1}, 1, false, 4.0f / 3.0f, false},
        {"scale 3, downsampled by 3", 1280, 720, ntscVI(0), {3, 3}, 3, false, 4.0f / 3.0f, true},
        {"placed by the VI's 320 x 244", 1280, 720, ntscVI(0, 480), {1, 1}, 1, true, 320.0f / 244.0f, true},
        {"no VI image: the console's frame", 1280, 720, blank, {1, 1}, 1, true, 4.0f / 3.0f, true},
    };
    for (const Case &c : cases) {
        rhi::RenderViewport v;
        rhi::RenderRect r;
        // The call fills in its last two arguments. Scale 3 and downsampling by 3 must cancel out,
        // so that case expects the same rectangle as the first one.
        VIRenderer::getViewportAndScissor(c.width, c.height, c.vi, c.scale, c.downsample, c.useVISize, v, r);
        // Twice the left edge plus the width equals the window's width only if both bars are
        // equally wide, so this checks the centring without working out the bar.
        EXPECT_NEAR(v.x * 2 + v.width, float(c.width), 0.01f) << c.name;
        EXPECT_NEAR(v.y * 2 + v.height, float(c.height), 0.01f) << c.name;
        EXPECT_NEAR(v.width / v.height, c.contentAspect, 0.001f) << c.name;
        EXPECT_NEAR(c.fillsHeight ? v.height : v.width, float(c.fillsHeight ? c.height : c.width), 0.01f) << c.name;
        // The scissor has whole pixels: its symmetry is checked exactly, but its width only to
        // within one pixel of the viewport, which for 320 x 244 is about 944.3 wide.
        EXPECT_EQ(r.left + r.right, int32_t(c.width)) << c.name;
        EXPECT_EQ(r.top + r.bottom, int32_t(c.height)) << c.name;
        EXPECT_NEAR(float(r.right - r.left), v.width, 1.0f) << c.name;
        EXPECT_EQ(v.minDepth, 0.0f);
        EXPECT_EQ(v.maxDepth, 1.0f);
    }
}

// Member order matters: state is given pointers to rdram and mi, so both are declared before it.
// Resizing rdram later would leave state with a pointer to freed memory.
struct ScreenUpdate : ::testing::Test {
    static constexpr uint32_t MemorySize = 2u << 20;
    // An image of 320 x 240 two-byte pixels takes 0x25800 bytes, so BufferA ends at 0x125800,
    // before BufferB starts, and BufferB ends at 0x165800, inside the 2 MB.
    static constexpr uint32_t BufferA = 0x100000, BufferB = 0x140000;
    std::vector<uint8_t> rdram = std::vector<uint8_t>(MemorySize);
    uint32_t mi = 0;
    State state{rdram.data(), MemorySize, &mi, nullptr};

    // Fills a 320 x 240 RGBA16 image with one colour.
    void fill(uint32_t address, uint16_t color) {
        // Each write covers two pixels with the colour in both halves, so the result does not
        // depend on which half is the left pixel.
        for (uint32_t i = 0; i < 320 * 240 * 2; i += 4) state.memory.writeU32(address + i, uint32_t(color) << 16 | color);
    }
    // An update that queues nothing leaves the older present here, so a test that must know
    // whether one was queued also compares presentId.
    const Present &lastPresent() { return state.presentQueue().previous(); }
};

// In the first two cases the registers or the picture change at retraces 1, 3, 5 and 7, hence four
// presents. Retraces 3, 5 and 7 each end a picture that stood for two retraces, and the third such
// factor makes the rate 60 / 2 = 30.
TEST_F(ScreenUpdate, FramesCountedFromRegisterAndPictureChanges) {
    struct Case {
        const char *name;
        // Per retrace: the buffer shown and the colour drawn into it before.
        std::vector<std::pair<uint32_t, uint16_t>> retraces;
        uint64_t presents;
        uint32_t rateBeforeLast, rate;
    };
    const Case cases[] = {
        {"double buffering, origin switching every second retrace",
         {{BufferA, 1}, {BufferA, 1}, {BufferB, 2}, {BufferB, 2}, {BufferA, 3}, {BufferA, 3}, {BufferB, 4}},
         4,
         0,
         30},
        {"drawing into the shown buffer every second retrace",
         {{BufferA, 1}, {BufferA, 1}, {BufferA, 2}, {BufferA, 2}, {BufferA, 3}, {BufferA, 3}, {BufferA, 4}},
         4,
         0,
         30},
        {"a still picture", {{BufferA, 1}, {BufferA, 1}, {BufferA, 1}, {BufferA, 1}}, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Factors left from the case before could complete this case's run of three, and its
        // registers could hide the first change, so both are cleared.
        state.viHistory = {};
        state.lastScreenVI = {};
        state.reset();
        // Presents are counted as a difference, so a case does not rely on presentId starting at
        // 0.
        const uint64_t before = state.presentId;
        for (size_t i = 0; i < c.retraces.size(); i++) {
            // This reads the rate before the seventh retrace, when only two pictures of two
            // retraces have been timed.
            if (i + 1 == c.retraces.size()) {
                EXPECT_EQ(state.viHistory.logicalRateFromFactors(), c.rateBeforeLast);
            }
            // The drawing must come before the update, which looks at memory as it is at the
            // retrace; drawn afterwards, a change would be noticed one retrace late.
            fill(c.retraces[i].first, c.retraces[i].second);
            state.updateScreen(ntscVI(c.retraces[i].first), false);
        }
        EXPECT_EQ(state.presentId - before, c.presents);
        EXPECT_EQ(state.viHistory.logicalRateFromFactors(), c.rate);
        const Present &p = lastPresent();
        EXPECT_EQ(p.presentId, state.presentId);
        EXPECT_EQ(p.vi, ntscVI(c.retraces.back().first));
        // The copy covers the rounded 240 lines, not 237, which makes 153600 bytes. ASSERT stops
        // here on a wrong size because the next check indexes the bytes.
        ASSERT_EQ(p.fbBytes.size(), 320u * 240 * 2);
        EXPECT_EQ(p.fbBytes[0] | p.fbBytes[1] << 8, c.retraces.back().second);
    }
}

TEST_F(ScreenUpdate, BlankAndUnreadableImagesQueueOnlyOnRegisterChanges) {
    VI blank = ntscVI(BufferA);
    blank.status = 0;
    VI typeOne = ntscVI(BufferA);
    typeOne.status = 1;
    VI upsideDown = ntscVI(BufferA);
    upsideDown.vStart = (300u << 16) | 37u;
    // Each of the three differs from the one before it in status or vStart, so the first update of
    // a round is a register change and the second, with equal registers, is not.
    for (const VI &vi : {blank, typeOne, upsideDown}) {
        const uint64_t before = state.presentId;
        state.updateScreen(vi, false);
        state.updateScreen(vi, false);
        EXPECT_EQ(state.presentId, before + 1);
        EXPECT_TRUE(lastPresent().fbBytes.empty()) << "no bytes are read for an image that cannot be shown";
        state.updateScreen(vi, true);
        EXPECT_EQ(state.presentId, before + 2) << "an early present is always queued";
    }
}

TEST_F(ScreenUpdate, PresentEarlyModeOnlyKeepsTheHistory) {
    state.enhancementConfig->presentation.mode = PresentationMode::PresentEarly;
    // The expression gives A A B B A A B B: the origin changes at i = 2, 4 and 6, which makes
    // three factors of 2, although no present is queued.
    for (uint32_t i = 0; i < 8; i++) state.updateScreen(ntscVI((i / 2) % 2 ? BufferB : BufferA), false);
    EXPECT_EQ(state.presentId, 0u);
    EXPECT_EQ(state.viHistory.logicalRateFromFactors(), 30u);
    state.presentQueue().presentFromRAM = true;
    state.updateScreen(ntscVI(BufferA), false);
    EXPECT_EQ(state.presentId, 1u) << "showing guest memory directly presents from the retrace";
}

TEST_F(ScreenUpdate, CopiesStayInsideGuestMemory) {
    struct Case {
        const char *name;
        VI vi;
        size_t bytes, inside;
    };
    // Only 1000 of the image's 153600 bytes lie inside guest memory. ntscVI() adds a line and
    // fbAddress() removes it, so the image starts exactly here.
    const uint32_t nearEnd = MemorySize - 1000;
    VI huge = ntscVI(0);
    // 100000 two-byte pixels on 240 lines would take 48,000,000 bytes against the 2,097,152 of
    // guest memory, so the copy is expected to be empty, not a huge block of zeros.
    huge.width = 100000;
    const Case cases[] = {
        {"an image reaching past the end keeps its size, zero-filled", ntscVI(nearEnd), 320 * 240 * 2, 1000},
        {"an image starting past the end is all zero", ntscVI(MemorySize + 64), 320 * 240 * 2, 0},
        {"an image larger than guest memory is not copied", huge, 0, 0},
    };
    // A filler other than zero tells bytes read from guest memory from the zeros that stand in for
    // the part past its end.
    std::fill(rdram.begin(), rdram.end(), 0xA5);
    for (const Case &c : cases) {
        state.updateScreen(c.vi, false);
        const Present &p = lastPresent();
        ASSERT_EQ(p.fbBytes.size(), c.bytes) << c.name;
        for (size_t i = 0; i < c.bytes; i++) {
            ASSERT_EQ(p.fbBytes[i], i < c.inside ? 0xA5 : 0) << c.name << " at " << i;
        }
    }
}

// The paused update still queues a present and a workload, but for the frame shown before: BufferB
// must leave no trace in the present, the history or lastScreenVI.
TEST_F(ScreenUpdate, PausedDebuggerShowsTheLastFrameAgain) {
    fill(BufferA, 1);
    state.updateScreen(ntscVI(BufferA), false);
    const uint64_t workloads = state.workloadId;
    state.debuggerInspector.paused = true;
    fill(BufferB, 2);
    state.updateScreen(ntscVI(BufferB), false);
    EXPECT_EQ(state.presentId, 2u);
    EXPECT_EQ(state.workloadId, workloads + 1);
    const Present &p = lastPresent();
    EXPECT_TRUE(p.repeat);
    EXPECT_EQ(p.presentId, 2u);
    EXPECT_EQ(p.vi, ntscVI(BufferA)) << "the retrace's own registers are not shown";
    EXPECT_EQ(state.viHistory.top().vi, ntscVI(BufferA));
    EXPECT_EQ(state.lastScreenVI, ntscVI(BufferA));
}

// While paused, the developer interface runs on every screen update, on the repeated workload,
// and only once the render thread is done with it: colours it writes into the workload's calls
// never meet the render thread's reading of them.
TEST_F(ScreenUpdate, PausedUpdateRunsTheInterfaceAfterTheRenderThreadIsDone) {
    fill(BufferA, 1);
    state.updateScreen(ntscVI(BufferA), false);
    state.userConfig->developerMode = true;
    TextureCache cache(nullptr, nullptr, 0, nullptr);
    state.ext.textureCache = &cache;
    PresentQueue &queue = state.presentQueue();
    queue.inspector = std::make_unique<Inspector>(nullptr, nullptr, UserConfiguration::GraphicsAPI::Vulkan, nullptr);
    // No window supplies a display size, so the test sets one. GetIO() needs a live ImGui context,
    // so this comes after the inspector is created.
    ImGui::GetIO().DisplaySize = ImVec2(640, 480);
    WorkloadQueue &workloads = state.workloadQueue();
    Workload &last = *workloads.workloads[workloads.previousWriteCursor()];
    // Vector sizes and counts are separate fields and are set together at each level; a count
    // above the size would send a reader past the end.
    last.fbPairs.resize(1);
    last.fbPairCount = 1;
    last.fbPairs[0].projections.resize(1);
    last.fbPairs[0].projectionCount = 1;
    last.fbPairs[0].projections[0].type = Projection::Type::Rectangle;
    last.fbPairs[0].projections[0].gameCalls.resize(1);
    last.fbPairs[0].projections[0].gameCallCount = 1;
    last.gameCallCount = 1;
    // This reference points into nested vectors and holds only while none of them is resized.
    uint32_t &highlight = last.fbPairs[0].projections[0].gameCalls[0].highlightColor;
    state.debuggerInspector.paused = true;
    state.debuggerInspector.viewNativeSamplers = true;
    // Pending jumps select the Debugger tab (from the next frame on), whose overlay pass colours
    // every call.
    for (int frame = 0; frame < 3; frame++) {
        state.debuggerInspector.jumpToSelection = true;
        // inspect() is called directly here, so the slot is named by hand; the update further down
        // must set it itself.
        state.inspectedWorkloadSlot = workloads.previousWriteCursor();
        state.inspect();
    }
    // This makes sure the overlay colours the call at all before the test turns to the order of
    // the two threads.
    ASSERT_EQ(highlight, NativeSamplerIgnoredColor);
    state.debuggerInspector.jumpToSelection = true;
    // The thread is declared outside the block so that join() can follow the release of the lock.
    // The update waits for renderMutex, so joining inside the block would never return.
    std::thread update;
    {
        // This thread plays the render thread drawing the workload: it marks the call while it
        // holds the render lock, and the interface's overlay must come after, not before.
        std::lock_guard drawing(workloads.renderMutex);
        update = std::thread([&] { state.updateScreen(ntscVI(BufferA), false); });
        // Had the overlay not waited for the lock, this value could be written last and would
        // still be there at the final check.
        highlight = 0x12345678u;
    }
    update.join();
    // Three frames come from the direct calls to inspect() and one from the paused update.
    EXPECT_EQ(queue.inspector->finishedFrames(), 4u);
    EXPECT_EQ(state.inspectedWorkloadSlot, workloads.previousWriteCursor());
    EXPECT_EQ(highlight, NativeSamplerIgnoredColor);
    // The inspector belongs to the fixture's queue and would otherwise outlive the local texture
    // cache.
    queue.inspector.reset();
}

} // namespace
} // namespace Prism
