// Framebuffer pairs, projections and game calls, command warnings, and the workload that holds
// them: reuse of stored entries, the per-pair flags, the reset defaults and the output buffers.

#include <gtest/gtest.h>

#include <string>

#include "interpreter_fixture.h"

namespace Prism::test {
namespace {

// Fills in just the two other-mode words and the scissor; the rest stays at GameCall's defaults.
// Without a third argument the scissor is a default FixedRect, the null rectangle. Coordinates are
// quarter pixels, so (0, 0, 40, 40) covers 10 by 10 pixels.
GameCall gameCall(uint32_t otherModeL, uint32_t otherModeH, FixedRect scissor = FixedRect()) {
    GameCall call;
    call.callDesc.otherModeL = otherModeL;
    call.callDesc.otherModeH = otherModeH;
    call.callDesc.scissor = scissor;
    return call;
}

TEST(FramebufferPairs, ProjectionsAreReusedAndCallsCounted) {
    FramebufferPair pair;
    EXPECT_FALSE(pair.inProjection(0, Projection::Type::None)) << "no projection yet";
    for (uint32_t i = 0; i < 5; i++) pair.changeProjection(i, Projection::Type::Perspective);
    // Kept to compare storage after the reset: a vector that had to reallocate would show another
    // data pointer.
    const Projection *stored = pair.projections.data();
    pair.reset();
    // The new indices and type match nothing the slots held before the reset. The result is the
    // slot number, so the five calls must give 0 to 4 again.
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(pair.changeProjection(i + 10, Projection::Type::Orthographic), i);
    EXPECT_EQ(pair.projections.data(), stored) << "the five stored projections are reused";
    // The current projection is the last one added, index 4 + 10 = 14. Index and type must both
    // match.
    EXPECT_TRUE(pair.inProjection(14, Projection::Type::Orthographic));
    EXPECT_FALSE(pair.inProjection(14, Projection::Type::Perspective));

    // A fill rectangle keeps the pair fill-only; a triangle call ends that for the pair.
    pair.reset();
    pair.changeProjection(0, Projection::Type::Rectangle);
    // 3 at bit 20 of the high word is fill mode. Bit 0x20 of the low word, depth update, is set in
    // this call alone and gives depthWrite; bit 0x10 in the triangle call gives depthRead.
    pair.addGameCall(gameCall(0x20, 3u << 20, FixedRect(0, 0, 40, 40)));
    EXPECT_TRUE(pair.fillRectOnly);
    pair.addGameCall(gameCall(0, 3u << 20)); // null scissor: the union stays
    EXPECT_EQ(pair.projections[0].scissorRect, FixedRect(0, 0, 40, 40));
    pair.changeProjection(0, Projection::Type::Triangle);
    pair.addGameCall(gameCall(0x10, (1u << 6) | (3u << 20)));
    EXPECT_FALSE(pair.fillRectOnly);
    pair.changeProjection(0, Projection::Type::Rectangle);
    pair.addGameCall(gameCall(0, 3u << 20));
    EXPECT_FALSE(pair.fillRectOnly) << "once false, stays false";
    EXPECT_EQ(pair.gameCallCount, 4u);
    EXPECT_TRUE(pair.depthRead);
    EXPECT_TRUE(pair.depthWrite);
    // Counts calls by the dither selector at bit 6 of the high word: three calls leave it 0 and
    // the triangle call sets 1. The parentheses keep the macro from splitting the list at its
    // commas.
    EXPECT_EQ(pair.ditherPatterns, (std::array<uint32_t, 4>{3, 1, 0, 0}));
    EXPECT_FALSE(pair.isEmpty());
}

TEST(FramebufferPairs, EarlyPresentCandidates) {
    // Blender inputs in the other mode's low word: first cycle at 30/26/22/18, second at 28/24/20/16.
    constexpr uint32_t PassFirst = (3u << 26) | (2u << 22) | (1u << 18), PassSecond = (3u << 24) | (2u << 20) | (1u << 16);
    // The cycle type sits at bit 20 of the high word, while force blend is in the low word and so
    // is ORed with the blender inputs.
    constexpr uint32_t ForceBlend = 1u << 14, OneCycle = 0, TwoCycle = 1u << 20;
    struct Case {
        const char *name;
        Projection::Type type;
        uint32_t calls, otherModeL, otherModeH;
        bool candidate;
    };
    // The rows expecting false hold a single rectangle call whose blender passes. One-cycle mode
    // needs force blend for that; two-cycle mode needs the first cycle to pass, and the second as
    // well once force blend is set.
    const Case cases[] = {
        {"no calls", Projection::Type::Rectangle, 0, 0, 0, true},
        {"two calls", Projection::Type::Rectangle, 2, PassFirst | ForceBlend, OneCycle, true},
        {"one blend-colour rectangle", Projection::Type::Rectangle, 1, PassFirst | ForceBlend, OneCycle, false},
        {"one cycle without force blend", Projection::Type::Rectangle, 1, PassFirst, OneCycle, true},
        {"a triangle call", Projection::Type::Triangle, 1, PassFirst | ForceBlend, OneCycle, true},
        {"two cycle, first cycle passes", Projection::Type::Rectangle, 1, PassFirst, TwoCycle, false},
        {"two cycle forced, second does not pass", Projection::Type::Rectangle, 1, PassFirst | ForceBlend, TwoCycle, true},
        {"two cycle forced, both pass", Projection::Type::Rectangle, 1, PassFirst | PassSecond | ForceBlend, TwoCycle, false},
        {"copy mode", Projection::Type::Rectangle, 1, PassFirst | ForceBlend, 2u << 20, true},
    };
    for (const Case &c : cases) {
        FramebufferPair pair;
        pair.changeProjection(0, c.type);
        // With zero calls the pair still has the projection added above, so that row covers an
        // empty projection.
        for (uint32_t i = 0; i < c.calls; i++) pair.addGameCall(gameCall(c.otherModeL, c.otherModeH));
        EXPECT_EQ(pair.earlyPresentCandidate(), c.candidate) << c.name;
    }
}

TEST(FramebufferPairs, WarningsKeepTheirFullLength) {
    const std::string sentence(700, 'x');
    CommandWarning w = CommandWarning::format("%s.", sentence.c_str());
    EXPECT_EQ(w.message.size(), 701u);
    EXPECT_EQ(w.message.back(), '.');
    // Building a string from c_str() stops at the first zero byte, so equal sizes rule out a
    // counted terminator.
    EXPECT_EQ(std::string(w.message.c_str()).size(), w.message.size()) << "no terminator inside the message";
    EXPECT_TRUE(CommandWarning::format("%s", "").message.empty());
    EXPECT_STREQ(FramebufferPair::flushReasonText(FramebufferPair::FlushReason::DisplayListsProcessed), "All display lists were processed.");
    EXPECT_STREQ(FramebufferPair::flushReasonText(FramebufferPair::FlushReason(9)), "No valid reason provided.");
}

TEST(Workloads, ResetLeavesOneNeutralEntryInEachIndexedArray) {
    Workload w;
    // Stale sizes and a stale pair count give the reset something to undo.
    w.drawData.worldTransforms.resize(7);
    w.drawData.positions.resize(30);
    w.fbPairCount = 3;
    w.reset();
    const DrawData &d = w.drawData;
    EXPECT_EQ(w.fbPairCount, 0u);
    // The current index is 0 even with no pairs counted, so an entry must exist there.
    EXPECT_GE(w.fbPairs.size(), 1u);
    EXPECT_EQ(w.currentFramebufferPairIndex(), 0u);
    EXPECT_TRUE(d.positions.empty());
    EXPECT_EQ(d.clipRatios, (std::vector<int16_t>{1, 1, -1, -1}));
    ASSERT_EQ(d.viewports.size(), 1u);
    EXPECT_EQ(d.viewports[0].scale, float3(1, 1, 1));
    EXPECT_EQ(d.viewports[0].translate, float3(0, 0, 0));
    for (const auto *m : {&d.viewTransforms, &d.projTransforms, &d.viewProjTransforms, &d.worldTransforms}) {
        ASSERT_EQ(m->size(), 1u);
        EXPECT_EQ((*m)[0][0], float4(1, 0, 0, 0));
        EXPECT_EQ((*m)[0][3], float4(0, 0, 0, 1));
    }
    ASSERT_EQ(d.transformGroups.size(), 1u);
    const TransformGroup &g = d.transformGroups[0];
    EXPECT_EQ(g.id, 0xFFFFFFFFu);
    EXPECT_EQ(g.decompose, 1);
    EXPECT_EQ(g.positionInterpolation, 2);
    EXPECT_EQ(g.perspectiveInterpolation, 2);
    EXPECT_EQ(g.vertexInterpolation, 0);
    EXPECT_EQ(g.texcoordInterpolation, 0);
    EXPECT_EQ(g.tileInterpolation, 2);
    EXPECT_EQ(g.lookAtInterpolation, 2);
    EXPECT_EQ(g.ordering, 1);
    EXPECT_EQ(g.editable, 0);
    // These arrays hold indices, addresses and starts; the single 0 in the index arrays selects
    // the neutral entry checked above.
    for (const auto *v : {&d.worldTransformGroupIndices, &d.viewProjTransformGroupIndices, &d.worldTransformSegmentedAddresses,
                          &d.worldTransformPhysicalAddresses, &d.worldTransformVertexStarts}) {
        EXPECT_EQ(*v, std::vector<uint32_t>{0});
    }
    EXPECT_EQ(d.viewportOrigins, std::vector<uint16_t>{0});
}

TEST(Workloads, OutputBuffersGrowByHalfInStepsOf256) {
    Workload w;
    w.drawData.worldIndices.resize(1000);
    w.updateOutputBuffers(nullptr);
    const auto &b = w.outputBuffers.buffers;
    // 1000 vertices x 16 bytes = 16,000; half more is 24,000, rounded up to 94 x 256 = 24,064.
    // Texture coordinates take 8 bytes: 12,000 becomes 47 x 256 = 12,032.
    EXPECT_EQ(b[OutputBuffers::ScreenPositions].allocatedSize, 24064u) << "16,000 bytes needed";
    EXPECT_EQ(b[OutputBuffers::Texcoords].allocatedSize, 12032u) << "8,000 bytes needed";
    EXPECT_EQ(b[OutputBuffers::TestZFaceIndices].allocatedSize, 0u) << "no test-Z indices: nothing made";
    ComputedBuffer buffer;
    updateOutputBuffer(nullptr, buffer, 16000, 0);
    // A marker value: it survives while the buffer is kept and is cleared when a larger one
    // replaces it.
    buffer.computedSize = 99;
    updateOutputBuffer(nullptr, buffer, 20000, 0);
    EXPECT_EQ(buffer.allocatedSize, 24064u);
    EXPECT_EQ(buffer.computedSize, 99u) << "a buffer large enough is kept";
    // One byte over the allocation: 24,065 x 1.5 is just above 141 x 256 = 36,096, so the size
    // becomes 142 x 256 = 36,352.
    updateOutputBuffer(nullptr, buffer, 24065, 0);
    EXPECT_EQ(buffer.allocatedSize, 36352u);
    EXPECT_EQ(buffer.computedSize, 0u);
}

TEST(Workloads, AnEmptySubmittedPairReusedIsClosedAgain) {
    InterpreterFixture f(1u << 20);
    Workload &w = f.workload();
    // Pair 0 is opened and closed without drawing.
    EXPECT_TRUE(w.addFramebufferPair(0x10000, 0, 2, 320, 0x40000));
    f.state->submitFramebufferPair(FramebufferPair::FlushReason::ColorImageChanged);
    EXPECT_EQ(w.fbPairSubmittedCount, 1u);
    // The next image reuses the empty pair, which is open again.
    EXPECT_FALSE(w.addFramebufferPair(0x20000, 0, 2, 320, 0x40000));
    EXPECT_EQ(w.fbPairCount, 1u);
    // Reopening takes the pair back out of the submitted count; otherwise the later submit would
    // skip it as already done.
    EXPECT_EQ(w.fbPairSubmittedCount, 0u);
    FramebufferPair &pair = w.currentFramebufferPair();
    EXPECT_EQ(pair.colorImage.address, 0x20000u);
    EXPECT_EQ(pair.flushReason, FramebufferPair::FlushReason::None);
    pair.drawColorRect = FixedRect(0, 0, 320 * 4, 10 * 4);
    f.state->submitFramebufferPair(FramebufferPair::FlushReason::DepthImageChanged);
    EXPECT_EQ(pair.flushReason, FramebufferPair::FlushReason::DepthImageChanged);
    const Framebuffer *fb = f.state->framebufferManager.find(0x20000);
    ASSERT_NE(fb, nullptr) << "the pair's write is recorded";
    // 320 pixels x 2 bytes x 10 drawn rows = 6,400 bytes.
    EXPECT_EQ(fb->ramBytes, 320u * 2 * 10);
    EXPECT_EQ(fb->lastWriteType, Framebuffer::Type::Color);
    // A second submit of the same pair does nothing.
    f.state->submitFramebufferPair(FramebufferPair::FlushReason::ColorImageChanged);
    EXPECT_EQ(pair.flushReason, FramebufferPair::FlushReason::DepthImageChanged);
    EXPECT_EQ(w.fbPairSubmittedCount, 1u);
}

TEST(Workloads, WritesPastGuestMemoryAreCut) {
    InterpreterFixture f(1u << 20);
    Workload &w = f.workload();
    // The last 8 rows of the image lie past the end of guest memory.
    const uint32_t address = (1u << 20) - 320 * 2 * 2;
    // The address leaves 1,280 bytes before the end of memory, two rows of 640, while the pair
    // draws ten.
    w.addFramebufferPair(address, 0, 2, 320, 0);
    w.currentFramebufferPair().drawColorRect = FixedRect(0, 0, 320 * 4, 10 * 4);
    f.state->submitFramebufferPair(FramebufferPair::FlushReason::ColorImageChanged);
    const Framebuffer *fb = f.state->framebufferManager.find(address);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb->ramBytes, 320u * 2 * 2);
    // The drawn rows end with guest memory: the pair's target is no taller than what it holds.
    EXPECT_EQ(fb->height, 2u);
    EXPECT_EQ(w.fbPairs[0].drawColorRect.bottom(true), 2);
    // An extended address far past guest memory has no rows there: the pair draws nothing and
    // no frame buffer is tracked for it.
    w.addFramebufferPair(0x7FFF0000u, 0, 2, 320, 0);
    w.currentFramebufferPair().drawColorRect = FixedRect(0, 0, 320 * 4, 10 * 4);
    // Captured and discarded, so that whatever the submit prints stays out of the test log.
    testing::internal::CaptureStderr();
    f.state->submitFramebufferPair(FramebufferPair::FlushReason::ColorImageChanged);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(w.currentFramebufferPair().drawColorRect.isEmpty());
    EXPECT_EQ(f.state->framebufferManager.find(0x7FFF0000u), nullptr);
}

} // namespace
} // namespace Prism::test
