// The debugger on test workloads: picking, the popup, warning jumps, slider clamps, overlays,
// the free camera, the blender analysis and "Create draw call mod".
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "imgui_host.h"
#include "prism/common/color_converter.h"
#include "prism/common/matrix_math.h"
#include "prism/gpu/framebuffer_manager.h"
#include "prism/interpreter/debugger_inspector.h"
#include "prism/interpreter/debugger_texts.h"
#include "prism/interpreter/workload.h"
#include "prism/presets/preset_draw_call.h"
#include "prism/texture_cache/texture_cache.h"

namespace Prism {
namespace {

using imgui_host::Host;
using Indices = DebuggerInspector::CallIndices;

// Workload with `pairs` pairs, each holding the projections of `types`, each with `calls` calls.
struct TestWorkload {
    Workload w;

    // The workload keeps its counts apart from its vectors, so both are filled here and must
    // agree. The call totals add up per pair and over the workload: one pair with two projections
    // of five calls gives 10.
    TestWorkload(uint32_t pairs, std::vector<Projection::Type> types, uint32_t calls) {
        w.fbPairs.resize(pairs);
        w.fbPairCount = pairs;
        for (FramebufferPair &pair : w.fbPairs) {
            pair.projections.resize(types.size());
            pair.projectionCount = uint32_t(types.size());
            for (size_t j = 0; j < types.size(); j++) {
                pair.projections[j].type = types[j];
                pair.projections[j].gameCalls.resize(calls);
                pair.projections[j].gameCallCount = calls;
                pair.gameCallCount += calls;
            }
            w.gameCallCount += pair.gameCallCount;
        }
    }
    // Unchecked access: i, j and k must lie within the sizes given to the constructor. The
    // reference is into the workload, so changes made through it are what the inspector sees.
    GameCall &call(uint32_t i, uint32_t j, uint32_t k) { return w.fbPairs[i].projections[j].gameCalls[k]; }
    // A screen-space triangle of call (i, j, k) at constant depth.
    void triangle(uint32_t i, uint32_t j, uint32_t k, float2 a, float2 b, float2 c, float depth) {
        GameCall &g = call(i, j, k);
        // A call stores a start and a count, so its triangles must be contiguous. Add all
        // triangles of one call before starting on another, or the range would take in foreign
        // indices.
        if (g.callDesc.triangleCount == 0) g.faceIndexStart = uint32_t(w.drawData.faceIndices.size());
        for (const float2 &p : {a, b, c}) {
            // The index is the size before the position is added, so this line has to come first.
            // Vertices are not shared between triangles.
            w.drawData.faceIndices.push_back(uint32_t(w.drawData.screenPositions.size()));
            w.drawData.screenPositions.push_back(float3(p.x, p.y, depth));
        }
        g.callDesc.triangleCount++;
    }
};

// Base for the tests that need the inspector. The host is declared first, so it is built before
// the inspector and destroyed after it. The key and createMod are outputs of inspect() and keep
// their values between frames.
struct Debugger : ::testing::Test {
    Host host;
    DebuggerInspector debugger;
    FramebufferManager framebuffers;
    TextureCache cache{nullptr, nullptr, 0, nullptr};
    DrawCallKey key;
    bool createMod = false;
    VI vi;

    // Runs one complete ImGui frame around the inspector. Input set before the call is seen in
    // that frame, which is why the tests alternate between a press and an inspect().
    void inspect(Workload &w) {
        host.frame([&] { debugger.inspect(nullptr, vi, w, framebuffers, cache, key, createMod, nullptr); });
    }
    // Widgets of the debugger live in a child window of the host, and their IDs are hashed from
    // its name. The presses below start from it.
    static std::string child() { return Host::childName("host", "##debugger"); }
};

// All three triangles cover the same area and differ in depth: 0.6, 0.2 and 1.5. The list must put
// call 1 before call 0 and leave out call 2, whose depth is beyond 1.
TEST_F(Debugger, PickingListsTrianglesNearestFirstAndIgnoresDepthsOutOfRange) {
    TestWorkload t(1, {Projection::Type::Perspective}, 3);
    t.triangle(0, 0, 0, {0, 0}, {100, 0}, {0, 100}, 0.6f);
    t.triangle(0, 0, 1, {0, 0}, {100, 0}, {0, 100}, 0.2f);
    t.triangle(0, 0, 2, {0, 0}, {100, 0}, {0, 100}, 1.5f);
    host.frame([&] { debugger.rightClick(t.w, {10.0f, 10.0f}); });
    ASSERT_EQ(debugger.popupCalls.size(), 2u);
    EXPECT_EQ(debugger.popupCalls[0], (Indices{0, 0, 1}));
    EXPECT_EQ(debugger.popupCalls[1], (Indices{0, 0, 0}));
    // Nothing under the cursor: the list stays as it was.
    host.frame([&] { debugger.rightClick(t.w, {90.0f, 90.0f}); });
    // At (90, 90) the sum 180 is past the slanted edge, where x + y = 100. A miss must not clear
    // the earlier picks.
    EXPECT_EQ(debugger.popupCalls.size(), 2u);
}

// Rectangles have no depth of their own, so a call drawn later counts as nearer and comes first in
// the list.
TEST_F(Debugger, RectanglesPickLatestFirstWithInclusiveBoundsAndRunningDepth) {
    TestWorkload t(1, {Projection::Type::Triangle, Projection::Type::Rectangle}, 5);
    // Ten calls in the workload; the rectangle projection's calls are the 6th to 10th overall.
    for (uint32_t k = 0; k < 5; k++) t.call(0, 1, k).callDesc.rect = FixedRect(0, 0, 40, 40);
    // Moves call 1 away from the first cursor position, so four of the five rectangles are hit
    // there. The calls of the first projection have no triangles and cannot be hit.
    t.call(0, 1, 1).callDesc.rect = FixedRect(100, 100, 200, 200);
    // Rectangles are in quarter pixels, so the cursor at 10 is 40, exactly on the right and lower
    // edges. The hits show that both edges belong to the rectangle.
    host.frame([&] { debugger.rightClick(t.w, {10.0f, 10.0f}); });
    ASSERT_EQ(debugger.popupCalls.size(), 4u);
    EXPECT_EQ(debugger.popupCalls.front(), (Indices{0, 1, 4}));
    EXPECT_EQ(debugger.popupCalls.back(), (Indices{0, 1, 0}));
    // The cursor's quarter pixel on the right edge still counts.
    host.frame([&] { debugger.rightClick(t.w, {50.0f, 30.0f}); });
    // The cursor is at (200, 120) in quarter pixels, on the right edge of call 1 alone. One entry
    // also means that a new hit replaces the old list and does not append to it.
    ASSERT_EQ(debugger.popupCalls.size(), 1u);
    EXPECT_EQ(debugger.popupCalls[0], (Indices{0, 1, 1}));
}

TEST_F(Debugger, PopupLabelsSkipStaleEntriesAndHoverTintsTheCall) {
    TestWorkload t(3, {Projection::Type::Rectangle}, 6);
    // Calls run from 0 to 5, so {2, 0, 9} points at nothing, as a pick can after the workload has
    // changed. It must be skipped without reading the call.
    debugger.popupCalls = {{2, 0, 5}, {2, 0, 9}, {0, 0, 1}};
    ImGuiIO &io = ImGui::GetIO();
    // The popup opens at the mouse, so its place is fixed here. Moving the mouse to (312, 312)
    // afterwards puts it on the first entry.
    io.MousePos = ImVec2(300, 300);
    host.frame([&] {
        // Opened in the same frame and ID scope as checkPopup(), since ImGui hashes a popup's name
        // with the current ID stack.
        ImGui::OpenPopup("##popupCallindices");
        debugger.checkPopup(t.w);
    });
    io.MousePos = ImVec2(312, 312);
    // The popup is sized in its first frame and hovered from the next.
    host.frame([&] { debugger.checkPopup(t.w); });
    host.frame([&] { debugger.checkPopup(t.w); });
    EXPECT_TRUE(host.drew("Framebuffers #2 - Rectangle #0 - Call #5"));
    EXPECT_FALSE(host.drew("Call #9"));
    EXPECT_TRUE(host.drew("Framebuffers #0 - Rectangle #0 - Call #1"));
    EXPECT_EQ(debugger.hoveredCall, (Indices{2, 0, 5}));
    EXPECT_EQ(t.call(2, 0, 5).highlightColor, HoverHighlightColor);
    EXPECT_EQ(HoverHighlightColor, ColorConverter::RGBA32::toRGBA(float4(1.0f, 0.0f, 1.0f, 0.5f)));
    // The hovered call keeps its tint through the overlay pass of the next debugger frame.
    inspect(t.w);
    EXPECT_EQ(t.call(2, 0, 5).highlightColor, HoverHighlightColor);
    // The neighbouring call is checked too, so a tint spread over the whole projection would be
    // noticed.
    EXPECT_EQ(t.call(2, 0, 4).highlightColor, 0u);
    // Choosing an entry selects it for one frame's jump.
    io.MousePos = ImVec2(300, 300);
    host.frame([&] {
        ImGui::OpenPopup("##popupCallindices");
        debugger.checkPopup(t.w);
    });
    // ImGui names a popup window after the hexadecimal form of its ID. The name is rebuilt here
    // because the entry's own ID is hashed from it.
    Host::press(Host::id("##Popup_" + [] {
        char id[16];
        std::snprintf(id, sizeof(id), "%08x", Host::id("host", {"##popupCallindices"}));
        return std::string(id);
    }(), {"Framebuffers #0 - Rectangle #0 - Call #1"}));
    bool jump = false;
    host.frame([&] { jump = debugger.checkPopup(t.w); });
    // checkPopup() returns true in the frame in which an entry is chosen. The selected tile goes
    // back to -1, as an old tile would not belong to the new call.
    EXPECT_TRUE(jump);
    EXPECT_EQ(debugger.selectedCall, (Indices{0, 0, 1}));
    EXPECT_EQ(debugger.selectedTile, -1);
    inspect(t.w);
    // One inspect() uses up the jump. If the flag stayed set, the tree would be forced open on
    // every later frame.
    EXPECT_FALSE(debugger.jumpToSelection);
}

TEST_F(Debugger, NamesOfPairsAndProjections) {
    TestWorkload t(1, {Projection::Type::Perspective, Projection::Type(7)}, 1);
    // The workload has a single pair, so the name for index 3 shows that the label comes from the
    // number and the pair is not read.
    EXPECT_EQ(DebuggerInspector::framebufferPairName(t.w, 3), "Framebuffers #3");
    EXPECT_EQ(DebuggerInspector::projectionName(t.w, 0, 0), "Perspective #0");
    // A type value without a name must give a usable label and not index past a table.
    EXPECT_EQ(DebuggerInspector::projectionName(t.w, 0, 1), "Unknown #1");
}

TEST_F(Debugger, SlidersAreClampedToTheWorkload) {
    TestWorkload t(5, {Projection::Type::Rectangle}, 2);
    debugger.renderer.framebufferIndex = 7;
    debugger.renderer.globalDrawCallIndex = 40;
    inspect(t.w);
    // Five pairs make 4 the last valid index. The draw call slider is clamped to 10, the number of
    // calls and not the last index, because 5 pairs with 2 calls each can be shown in full.
    EXPECT_EQ(debugger.renderer.framebufferIndex, 4);
    EXPECT_EQ(debugger.renderer.globalDrawCallIndex, 10);
    TestWorkload empty(0, {}, 0);
    debugger.renderer.framebufferIndex = 2;
    inspect(empty.w);
    // With no pairs there is no valid index, so the result is -1 and not 0.
    EXPECT_EQ(debugger.renderer.framebufferIndex, -1);
    EXPECT_TRUE(host.drew("Draw calls: 0"));
    EXPECT_TRUE(host.drew("Framebuffer Pairs: 0"));
    EXPECT_FALSE(host.drew("Framebuffers #0"));
}

// F4 held down for a second pauses once: every frame after the press still reads paused, and its
// release and a second press resume.
TEST_F(Debugger, F4HeldDownPausesOnceAndASecondPressResumes) {
    TestWorkload t(1, {Projection::Type::Rectangle}, 1);
    ImGuiIO &io = ImGui::GetIO();
    // The key array is indexed by SDL scancode here, as the backend fills it. It keeps its state
    // between frames, so the key stays down until it is cleared.
    io.KeysDown[SDL_SCANCODE_F4] = true;
    for (int frame = 0; frame < 60; frame++) {
        inspect(t.w);
        ASSERT_TRUE(debugger.paused) << "frame " << frame << " of the held key";
    }
    io.KeysDown[SDL_SCANCODE_F4] = false;
    // The release needs a frame of its own. Without it the next press would look like the same
    // held key.
    inspect(t.w);
    EXPECT_TRUE(debugger.paused);
    io.KeysDown[SDL_SCANCODE_F4] = true;
    inspect(t.w);
    EXPECT_FALSE(debugger.paused);
    io.KeysDown[SDL_SCANCODE_F4] = false;
}

TEST_F(Debugger, OverlaysColourCallsAndNativeSamplersWin) {
    TestWorkload t(1, {Projection::Type::Perspective, Projection::Type::Rectangle}, 2);
    DrawData &d = t.w.drawData;
    // Tile 0 has a native sampler and tile 1 does not. Call 0 uses both and gets the "any" colour,
    // call 1 uses tile 0 alone and gets the "all" colour, and the rectangle call has no tiles and
    // is ignored.
    d.rdpTiles.resize(2);
    d.rdpTiles[0].nativeSampler = 1;
    t.call(0, 0, 0).callDesc.tileIndex = 0;
    t.call(0, 0, 0).callDesc.tileCount = 2;
    t.call(0, 0, 1).callDesc.tileIndex = 0;
    t.call(0, 0, 1).callDesc.tileCount = 1;
    // A call leads to its group in two steps: minTransformIndex picks an entry here, and that
    // entry is the index of the group. ID 0 stands for a group that was not assigned.
    d.worldTransformGroupIndices = {0, 1};
    d.transformGroups.resize(2);
    d.transformGroups[0].id = 0;
    d.transformGroups[1].id = 0x1234;
    t.call(0, 0, 1).callDesc.minTransformIndex = 1;
    t.call(0, 0, 0).callDesc.minTransformIndex = 0;
    // With both overlays on, each call can take one colour, and the sampler colour has to win.
    // Turning samplers off then uncovers the group colours on the same calls.
    debugger.viewTransformGroups = true;
    debugger.viewNativeSamplers = true;
    inspect(t.w);
    EXPECT_EQ(t.call(0, 0, 0).highlightColor, NativeSamplerAnyColor);
    EXPECT_EQ(t.call(0, 0, 1).highlightColor, NativeSamplerAllColor);
    EXPECT_EQ(t.call(0, 1, 0).highlightColor, NativeSamplerIgnoredColor);
    debugger.viewNativeSamplers = false;
    inspect(t.w);
    EXPECT_EQ(t.call(0, 0, 0).highlightColor, MatrixGroupIgnoredColor);
    uint32_t s = 0x1234;
    // The draws must stay in this order: the first feeds green and the second red. Swapping them
    // would give another colour for the same group ID.
    const float r1 = pseudoRandom(s), r2 = pseudoRandom(s);
    EXPECT_EQ(t.call(0, 0, 1).highlightColor, ColorConverter::RGBA32::toRGBA(MatrixGroupAssignedColorBase + float4(0.75f * r2, 0.25f * r1, 0, 0)));
    // The rectangle call gets no group colour, although its transform index is also left at its
    // default.
    EXPECT_EQ(t.call(0, 1, 0).highlightColor, 0u);
    debugger.viewTransformGroups = false;
    inspect(t.w);
    // Colours are stored in the workload's calls, so a frame without overlays has to clear those
    // of the frame before.
    EXPECT_EQ(t.call(0, 0, 1).highlightColor, 0u);
}

// Pairs 0 and 3 keep a perspective projection while 1 and 2 become orthographic. The two views
// differ in depth, -5 and -9, so the result tells which pair was used.
TEST_F(Debugger, FreeCameraStartsFromTheLastPairWithAPerspective) {
    TestWorkload t(4, {Projection::Type::Rectangle, Projection::Type::Perspective}, 1);
    t.w.fbPairs[1].projections[1].type = Projection::Type::Orthographic;
    t.w.fbPairs[2].projections[1].type = Projection::Type::Orthographic;
    DrawData &d = t.w.drawData;
    d.viewTransforms = {float4x4::translation(0, 0, -5), float4x4::translation(0, 0, -9)};
    float4x4 proj{float4(1.2f, 0, 0, 0), float4(0, 1.6f, 0, 0), float4(0, 0, -1.002f, -1), float4(0, 0, -2.002f, 0)};
    d.projTransforms = {proj, proj};
    t.w.fbPairs[0].projections[1].transformsIndex = 0;
    // Pair 3 uses transform 1, so the camera must start at -9. A result of -5 would mean that the
    // first match was taken.
    t.w.fbPairs[3].projections[1].transformsIndex = 1;
    // Lays out the widgets once before the checkbox is pressed.
    inspect(t.w);
    Host::press(Host::id(child(), {"Free Camera Enabled"}));
    inspect(t.w);
    ASSERT_TRUE(debugger.camera.enabled);
    EXPECT_FLOAT_EQ(debugger.camera.viewMatrix[3].z, -9.0f);
    EXPECT_FLOAT_EQ(debugger.camera.invViewMatrix[3].z, 9.0f);
    EXPECT_FLOAT_EQ(debugger.camera.nearPlane, nearPlaneFromProj(proj));
    EXPECT_FLOAT_EQ(debugger.camera.fovRadians, fovFromProj(proj));
    Host::press(Host::id(child(), {"Free Camera Enabled"}));
    inspect(t.w);
    EXPECT_FALSE(debugger.camera.enabled);
    // Switching the camera off leaves its matrices as they were.
    EXPECT_FLOAT_EQ(debugger.camera.viewMatrix[3].z, -9.0f);
}

TEST_F(Debugger, WarningsJumpToTheirCallForOneFrame) {
    TestWorkload t(3, {Projection::Type::Rectangle, Projection::Type::Rectangle}, 4);
    // The call owns load operations 6 to 8. A warning about operation 7 names no call, so the
    // inspector has to find the one whose range contains it.
    t.call(1, 1, 2).callDesc.loadIndex = 6;
    t.call(1, 1, 2).callDesc.loadCount = 3;
    // In the same way tiles 10 and 11 belong to this call, and the warning names the second, at
    // the end of the range.
    t.call(2, 0, 3).callDesc.tileIndex = 10;
    t.call(2, 0, 3).callDesc.tileCount = 2;
    CommandWarning load{CommandWarning::IndexType::LoadOperation, "load warning", {7, 0, 0}};
    CommandWarning tile{CommandWarning::IndexType::CallTile, "tile warning", {11, 0, 0}};
    // This kind of warning already carries pair, projection and call, so no search is needed.
    CommandWarning call{CommandWarning::IndexType::GameCall, "call warning", {0, 1, 3}};
    t.w.commandWarnings = {load, tile, call};
    inspect(t.w);
    Host::press(Host::id(child(), {"Warnings"}));
    inspect(t.w);
    struct Case {
        int n;
        const char *label;
        Indices expected;
        int32_t loadOperation, tile;
    };
    // The rows run in order on one debugger. The tile jump keeps load operation 7 from the row
    // before, while the call jump resets both selections to -1.
    for (const Case &c : {Case{0, "load warning", {1, 1, 2}, 7, -1}, Case{1, "tile warning", {2, 0, 3}, 7, 11}, Case{2, "call warning", {0, 1, 3}, -1, -1}}) {
        Host::press(Host::id(child(), {c.n, c.label}));
        inspect(t.w);
        EXPECT_EQ(debugger.selectedCall, c.expected) << c.label;
        EXPECT_EQ(debugger.selectedLoadOperation, c.loadOperation) << c.label;
        EXPECT_EQ(debugger.selectedTile, c.tile) << c.label;
        EXPECT_FALSE(debugger.jumpToSelection);
    }
    // The jump opened exactly the named pair, projection and call.
    inspect(t.w);
    EXPECT_TRUE(host.drew("Display List Address"));
    EXPECT_TRUE(host.drew("Call #3"));
    EXPECT_TRUE(host.drew("Triangle count: 0"));
    // Each open call prints this text, so a second occurrence would mean that a call from an
    // earlier jump was still open.
    const size_t opened = host.lastText.find("Display List Address");
    EXPECT_EQ(host.lastText.find("Display List Address", opened + 1), std::string::npos);
}

TEST_F(Debugger, EndOperationListLabelsAndNoNodeForAnEmptyList) {
    TestWorkload t(1, {Projection::Type::Rectangle}, 1);
    FramebufferOperation op;
    op.type = FramebufferOperation::Type::WriteChanges;
    // The operation goes into the list run after the pair. The list for its start stays empty and
    // must not get a node.
    t.w.fbPairs[0].pairOperations = {op};
    inspect(t.w);
    Host::press(Host::id(child(), {0, "Framebuffers #0"}));
    inspect(t.w);
    EXPECT_TRUE(host.drew("Framebuffer Operations(End)"));
    EXPECT_FALSE(host.drew("Framebuffer Operations(Start)"));
}

TEST(BlenderAnalysis, CyclesAndApproximations) {
    // Other mode low fields of a cycle: P, A, M, B.
    const auto cycle0 = [](uint32_t p, uint32_t a, uint32_t m, uint32_t b) { return (p << 30) | (a << 26) | (m << 22) | (b << 18); };
    // The fields of the second cycle sit two bits below those of the first.
    const auto cycle1 = [](uint32_t p, uint32_t a, uint32_t m, uint32_t b) { return (p << 28) | (a << 24) | (m << 20) | (b << 16); };
    constexpr uint32_t Force = 1u << 14;
    // The cycle type is a two-bit field at bit 20 of the high word, so these values go into h
    // while the blender fields go into l.
    constexpr uint32_t OneCycle = 0, TwoCycle = 1u << 20, Copy = 2u << 20;
    struct Case {
        uint32_t l, h;
        int used, computed;
        bool simple, details;
        int approximation;
    };
    // Without force, one-cycle computes 0 cycles and two-cycle computes 1; with force each
    // computes all that it uses. Copy mode uses none even with force set. The last row differs
    // from the one before in P of the first cycle, 2 in place of 0, and that alone moves the
    // approximation from 1 to 2.
    const Case cases[] = {
        {cycle0(0, 0, 1, 0), OneCycle, 1, 0, true, false, 0},
        {cycle0(0, 0, 1, 0) | cycle1(0, 0, 1, 0) | Force, TwoCycle, 2, 2, false, true, 1},
        {cycle0(1, 0, 0, 2) | Force, OneCycle, 1, 1, false, true, 0},
        {Force, Copy, 0, 0, true, false, 0},
        // Two-cycle without force analyses the first cycle alone.
        {cycle0(0, 0, 1, 0), TwoCycle, 2, 1, true, false, 0},
        {cycle0(1, 0, 0, 2), TwoCycle, 2, 1, false, true, 0},
        {cycle0(0, 0, 1, 0) | cycle1(0, 0, 1, 0) | Force, TwoCycle, 2, 2, false, true, 1},
        {cycle0(2, 0, 1, 0) | cycle1(0, 0, 1, 0) | Force, TwoCycle, 2, 2, false, true, 2},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        const BlenderAnalysis r = analyzeBlender(c.l, c.h);
        EXPECT_EQ(r.cyclesUsed, c.used) << i;
        EXPECT_EQ(r.cyclesComputed, c.computed) << i;
        EXPECT_EQ(r.simpleEmulation, c.simple) << i;
        EXPECT_EQ(r.details, c.details) << i;
        EXPECT_EQ(r.approximation, c.approximation) << i;
    }
    // (FOG_COLOR, SHADE_ALPHA, CC_OR_BLENDER, ONE_MINUS_A) neither passes through nor overflows;
    // with B = ONE it overflows.
    BlenderAnalysis r = analyzeBlender(cycle0(3, 2, 0, 0) | Force, OneCycle);
    // The two factors are a and 1 - a, which add up to 1 for every alpha, so the sum cannot exceed
    // the range.
    EXPECT_FALSE(r.passthrough[0]);
    EXPECT_FALSE(r.overflow[0]);
    // Here the factors are a and 1: an alpha of 0.5 already gives 1.5.
    r = analyzeBlender(cycle0(3, 2, 0, 2) | Force, OneCycle);
    EXPECT_TRUE(r.overflow[0]);
}

TEST(BlenderLines, OneCycleWithoutForceShowsNoApproximationOrSum) {
    Host host;
    host.frame([] { blenderLines(0, 0); });
    EXPECT_TRUE(host.drew("Blender cycles used: 1"));
    EXPECT_TRUE(host.drew("Blender cycles computed: 0"));
    EXPECT_TRUE(host.drew("Blender simple emulation: 1"));
    EXPECT_FALSE(host.drew("Blender approximation"));
    EXPECT_FALSE(host.drew(" / ("));
    // The same setting as the second row above: M = 1 in both cycles, at bits 22 and 20, and force
    // at bit 14.
    const uint32_t l = (1u << 22) | (1u << 20) | (1u << 14);
    host.frame([&] { blenderLines(l, 1u << 20); });
    EXPECT_TRUE(host.drew("Blender approximation: 1"));
    // The divisor names the A and B inputs of the cycle. It appears when a blend is really
    // computed, while the first frame must show no divisor.
    EXPECT_TRUE(host.drew("/ (CC_ALPHA + ONE_MINUS_A)"));
}

// Draw-call details: "Create draw call mod" with 12 tiles, one of them a framebuffer copy.
struct DrawCallDetails : Debugger {
    TestWorkload t{1, {Projection::Type::Perspective}, 1};

    // Opens the tree down to the call. A node is drawn after its parent is open, so every press
    // needs a frame before the next one. The numbers are the ID path of pair, projection and call,
    // and have to match the order in which the inspector pushes them.
    void openCall() {
        inspect(t.w);
        Host::press(Host::id(child(), {0, "Framebuffers #0"}));
        inspect(t.w);
        Host::press(Host::id(child(), {0, 0, "Perspective #0"}));
        inspect(t.w);
        Host::press(Host::id(child(), {0, 0, 0, "Call #0"}));
        inspect(t.w);
    }
};

TEST_F(DrawCallDetails, CreateDrawCallModKeysTheCallAsTheFullSyncDoes) {
    DrawCall &call = t.call(0, 0, 0).callDesc;
    call.tileIndex = 0;
    // More tiles than the key has room for: it holds eight hashes, so tiles 8 to 11 must be left
    // out without writing past the array.
    call.tileCount = 12;
    call.colorCombiner[0] = 0x11;
    call.colorCombiner[1] = 0x22;
    call.otherModeL = 0x33;
    call.otherModeH = 0x44;
    call.geometryMode = 0x55;
    t.w.drawData.callTiles.resize(12);
    for (uint32_t i = 0; i < 12; i++) t.w.drawData.callTiles[i].tmemHashOrID = 100 + i;
    // The hash of a framebuffer copy goes into the key as 0, and tile 3 lies within the first
    // eight so that this shows.
    t.w.drawData.callTiles[3].tileCopyUsed = true;
    openCall();
    Host::press(Host::id(child(), {0, 0, 0, "Create draw call mod"}));
    inspect(t.w);
    // The flag tells the caller that the key has been filled in. It lasts for one frame, and the
    // next inspect() clears it again.
    ASSERT_TRUE(createMod);
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(key.tmemHashes[i], i == 3 ? 0u : 100 + i) << i;
    EXPECT_EQ(key.combineL, 0x11u);
    EXPECT_EQ(key.combineH, 0x22u);
    EXPECT_EQ(key.otherModeL, 0x33u);
    EXPECT_EQ(key.otherModeH, 0x44u);
    EXPECT_EQ(key.geometryMode, 0x55u);
    EXPECT_EQ(key.zero, 0u);
    // A preset made from it matches the call the full sync keys.
    PresetDrawCall preset;
    preset.key = key;
    // With every default field in the mask, any difference between the debugger's key and that of
    // fromDrawCall() would make the match fail and the new mod would never apply.
    preset.mask = DrawCallMask::defaultAll();
    EXPECT_TRUE(preset.matches(DrawCallKey::fromDrawCall(call, t.w.drawData, &cache)));
    inspect(t.w);
    EXPECT_FALSE(createMod);
    EXPECT_TRUE(host.drew("Face Indices Start: 0"));
}

TEST(ReplacementPaths, AChosenFileOutsideThePackOrEmptyIsRefused) {
    struct Case {
        const char *chosen;
        std::optional<std::string> expected;
    };
    // The first file lies below the pack and gives "textures/a.png". The second is in a sibling
    // folder that shares the start "/packs", and the third is elsewhere. The last is the pack
    // folder itself, which leaves no file to name.
    for (const Case &c : {Case{"/packs/one/textures/a.png", "textures/a.png"}, Case{"/packs/other/a.png", std::nullopt},
                          Case{"/elsewhere/a.png", std::nullopt}, Case{"/packs/one", std::nullopt}}) {
        const std::optional<std::string> got = replacementRelativePath(c.chosen, "/packs/one");
        EXPECT_EQ(got, c.expected) << c.chosen;
    }
}

} // namespace
} // namespace Prism
