// The framebuffer renderer: rectangle conversions, what addFramebuffer records for a workload
// built by hand, the replay's state cache against a recording command list, and the texture
// sets on the software device (validation on).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "forwarding_device.h"
#include "prism/gpu/framebuffer_manager.h"
#include "prism/gpu/framebuffer_renderer.h"
#include "prism/gpu/raster_shader_cache.h"
#include "prism/gpu/rsp_processor.h"
#include "prism/interpreter/state.h"
#include "prism/interpreter/workload.h"
#include "rhi_testing/validated_device.h"

namespace Prism {
namespace {

using Kind = RasterInstruction::Kind;

// The rectangle is 10 to 320 by 0 to 240 pixels; at scale 2 it spans 20 to 640 on a 640-wide
// target. The 0.75 ratio squeezes it horizontally towards a point chosen by the origins, and the
// vertical edges are just scaled.
TEST(RectangleConversions, OriginsAspectAndScale) {
    const FixedRect rect(40, 0, 1280, 960);
    struct Case {
        const char *name;
        uint16_t leftOrigin, rightOrigin;
        float originWeight;
        pmath::float2 scale;
        rhi::RenderRect expected;
    };
    // Origin 0 anchors an edge at the left, 1024 at the right, and 2048 means none, which squeezes
    // around the centre. With none, 320 + (20 - 320) x 0.75 = 95. From the left, 20 x 0.75 = 15
    // snaps down to 14, a multiple of the scale 2. From the right, 640 - 620 x 0.75 = 175 snaps to
    // 174. Weight 0.5 lands halfway between the anchored and the centred result.
    const Case cases[] = {
        {"left origins", 0, 0, 1.0f, {2.0f, 2.0f}, {14, 0, 480, 480}},
        {"no origins", 2048, 2048, 1.0f, {2.0f, 2.0f}, {95, 0, 560, 480}},
        {"right origins", 1024, 1024, 1.0f, {2.0f, 2.0f}, {174, 0, 640, 480}},
        {"half weight", 0, 0, 0.5f, {2.0f, 2.0f}, {54, 0, 520, 480}},
        // Below half a pixel per pixel the snap step would be 0: it is 1, for either origin alone.
        {"small scale, right origin", 2048, 1024, 1.0f, {0.25f, 0.25f}, {11, 0, 80, 60}},
        {"small scale, left origin", 0, 2048, 1.0f, {0.25f, 0.25f}, {1, 0, 70, 60}},
    };
    for (const Case &c : cases) {
        const rhi::RenderRect r = convertFixedRect(rect, c.scale, 320, 0.75f, c.originWeight, 0, c.leftOrigin, c.rightOrigin);
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.right, c.expected.right) << c.name;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
    }
    // The default rectangle is null and must convert to zero width, so that nothing is covered by
    // it.
    const rhi::RenderRect null = convertFixedRect(FixedRect(), {2.0f, 2.0f}, 320, 1.0f, 1.0f, 0, 0, 0);
    EXPECT_EQ(null.right - null.left, 0);
    // The viewport follows the same centred squeeze as the "no origins" row, 95 to 560, but is
    // given as position and size in floats.
    const rhi::RenderViewport v = convertViewportRect(rect, {2.0f, 2.0f}, 320, 0.75f, 1.0f, 0.0f, 2048, 2048);
    EXPECT_FLOAT_EQ(v.x, 95.0f);
    EXPECT_FLOAT_EQ(v.width, 560.0f - 95.0f);
    EXPECT_FLOAT_EQ(v.height, 480.0f);
}

// A command list that keeps the name of every call (with the few arguments the tests read).
class RecordingList : public rhi::RenderCommandList {
  public:
    // One string per recorded call, in order, so a test can compare a whole sequence at once.
    std::vector<std::string> calls;
    void begin() override {}
    void end() override {}
    // Reports an open list throughout, because begin and end do nothing here.
    bool isOpen() const override { return true; }
    // Appends the new layout of each texture barrier as a number. Buffer barriers add nothing, so
    // a call with buffers alone is logged as plain "barriers".
    void barriers(uint32_t, const rhi::RenderBufferBarrier *, uint32_t, const rhi::RenderTextureBarrier *t, uint32_t n) override {
        std::string s = "barriers";
        for (uint32_t i = 0; i < n; i++) s += " " + std::to_string(uint32_t(t[i].layout));
        calls.push_back(s);
    }
    // Logs the address as a decimal number and does not dereference it, which is what lets tests
    // pass made-up pipeline pointers.
    void setPipeline(const rhi::RenderPipeline *p) override { calls.push_back("pipeline " + std::to_string(reinterpret_cast<uintptr_t>(p))); }
    void setGraphicsPipelineLayout(const rhi::RenderPipelineLayout *) override { calls.push_back("layout"); }
    void setComputePipelineLayout(const rhi::RenderPipelineLayout *) override { calls.push_back("computeLayout"); }
    void setGraphicsPushConstants(uint32_t, const void *, uint32_t, uint32_t) override { calls.push_back("push"); }
    void setComputePushConstants(uint32_t, const void *, uint32_t, uint32_t) override { calls.push_back("computePush"); }
    // Set 3 exists in a writable-depth and a read-only-depth form; the suffix tells them apart by
    // comparing with depthReadSet.
    void setGraphicsDescriptorSet(rhi::RenderDescriptorSet *set, uint32_t index) override {
        calls.push_back("set " + std::to_string(index) + (set == depthReadSet ? " read" : ""));
    }
    void setComputeDescriptorSet(rhi::RenderDescriptorSet *, uint32_t index) override { calls.push_back("computeSet " + std::to_string(index)); }
    void setVertexBuffers(uint32_t, const rhi::RenderVertexBufferView *, uint32_t, const rhi::RenderInputSlot *) override { calls.push_back("vertices"); }
    void setIndexBuffer(const rhi::RenderIndexBufferView *v) override { calls.push_back(v == nullptr ? "indices none" : "indices"); }
    void setViewports(const rhi::RenderViewport *, uint32_t) override { calls.push_back("viewport"); }
    void setScissors(const rhi::RenderRect *, uint32_t) override { calls.push_back("scissor"); }
    void setFramebuffer(const rhi::RenderFramebuffer *f) override { calls.push_back(f == readFramebuffer ? "framebuffer read" : "framebuffer"); }
    void drawInstanced(uint32_t, uint32_t, uint32_t, uint32_t) override { calls.push_back("draw"); }
    void drawIndexedInstanced(uint32_t, uint32_t, uint32_t, int32_t, uint32_t) override { calls.push_back("drawIndexed"); }
    // The group count is logged on request, for tests that check how vertices are divided into
    // groups.
    void dispatch(uint32_t x, uint32_t, uint32_t) override { calls.push_back(dispatchGroups ? "dispatch " + std::to_string(x) : "dispatch"); }
    void clearColor(uint32_t, const float *, const rhi::RenderRect *, uint32_t n) override { calls.push_back("clearColor " + std::to_string(n)); }
    void clearDepthStencil(bool, bool, float, uint32_t, const rhi::RenderRect *, uint32_t n) override { calls.push_back("clearDepth " + std::to_string(n)); }
    // Copies, resolves and queries leave no trace in the log, so a sequence that matches says
    // nothing about them.
    void copyBufferRegion(rhi::RenderBufferReference, rhi::RenderBufferReference, uint64_t) override {}
    void copyBuffer(const rhi::RenderBuffer *, const rhi::RenderBuffer *) override {}
    void copyTextureToBuffer(const rhi::RenderTextureCopyLocation &, const rhi::RenderBox &) override {}
    void copyBufferToTexture(const rhi::RenderTextureCopyLocation &, const rhi::RenderBox &) override {}
    void resolveTexture(const rhi::RenderTexture *, const rhi::RenderTexture *) override {}
    void resolveTextureRegion(const rhi::RenderTexture *, uint32_t, uint32_t, const rhi::RenderTexture *, const rhi::RenderRect *) override {}
    void resetQueryPool(const rhi::RenderQueryPool *, uint32_t, uint32_t) override {}
    void writeTimestamp(const rhi::RenderQueryPool *, uint32_t) override {}

    // This pointer and readFramebuffer are used for comparison and own nothing. They must be set
    // before recording starts, since names are built at the time of the call.
    const rhi::RenderDescriptorSet *depthReadSet = nullptr;
    bool dispatchGroups = false;
    const rhi::RenderFramebuffer *readFramebuffer = nullptr;
    size_t count(const std::string &name) const {
        size_t n = 0;
        for (const auto &c : calls) n += c == name ? 1 : 0;
        return n;
    }
};

// Raster scenes and RSP passes are recorded and submitted: the layer checks their synchronisation too.
class FramebufferRendering : public ::testing::Test {
  protected:
    // Builds the objects in dependency order: device, worker, shaders, renderer, targets, then the
    // framebuffer joining both targets. The workload ends up with one pair covering 320 by 240
    // pixels, to which the tests add projections and calls.
    void SetUp() override {
        ASSERT_TRUE(vd.create(nullptr, rhi::testing::Checks::WithSynchronisation));
        worker = std::make_unique<RenderWorker>(vd.device.get(), "Renderer Test", rhi::RenderCommandListType::DIRECT);
        library = std::make_unique<ShaderLibrary>(false, false);
        ASSERT_EQ(library->setupCommonShaders(vd.renderInterface.get(), vd.device.get()), 0);
        ASSERT_EQ(library->setupMultisamplingShaders(vd.renderInterface.get(), vd.device.get(), rhi::RenderMultisampling{}), 0);
        renderer = std::make_unique<FramebufferRenderer>(worker.get(), library.get());
        // The addresses and the types here repeat in the framebuffer key below, so the key
        // describes these two targets.
        color = std::make_unique<RenderTarget>(0x100000, Framebuffer::Type::Color, rhi::RenderMultisampling{}, false);
        depth = std::make_unique<RenderTarget>(0x180000, Framebuffer::Type::Depth, rhi::RenderMultisampling{}, false);
        {
            // The resizes need the worker's command list, which this object keeps in use until the
            // block ends; the framebuffer is built from the resized targets afterwards.
            RenderWorkerExecution exec(worker.get());
            color->resize(worker.get(), 320, 240);
            depth->resize(worker.get(), 320, 240);
        }
        framebuffers = std::make_unique<RenderFramebufferManager>(vd.device.get());
        RenderFramebufferKey key;
        key.colorTargetKey = RenderTargetKey(0x100000, 320, 2, Framebuffer::Type::Color);
        key.depthTargetKey = RenderTargetKey(0x180000, 320, 2, Framebuffer::Type::Depth);
        // The manager keeps ownership; storage is a plain pointer that is valid as long as the
        // manager lives.
        storage = framebuffers->get(key, color.get(), depth.get());
        workload.fbPairs.resize(1);
        workload.fbPairCount = 1;
        pair().drawRect = FixedRect(0, 0, 1280, 960);
        // References to projections and calls stay valid while a test adds more.
        pair().projections.reserve(8);
    }
    // Releases whatever was made from the device before destroying the device itself. The messages
    // are taken last, so complaints raised during the teardown fail the test too. After the first
    // line the workload reference dangles and must not be used.
    void TearDown() override {
        workloadOwner.reset();
        renderer.reset();
        framebuffers.reset();
        color.reset();
        depth.reset();
        library.reset();
        worker.reset();
        vd.destroy();
        for (auto &m : vd.takeMessages()) ADD_FAILURE() << "validation: " << m;
    }
    FramebufferPair &pair() { return workload.fbPairs[0]; }
    // Hands out the next projection slot, growing the vector when there is none. SetUp reserved 8
    // projections and this reserves 16 calls, so returned references stay valid up to those
    // counts; going past them would move the elements.
    Projection &projection(Projection::Type type) {
        FramebufferPair &p = pair();
        if (p.projections.size() <= p.projectionCount) p.projections.resize(p.projectionCount + 1);
        Projection &proj = p.projections[p.projectionCount++];
        proj.gameCalls.reserve(16);
        proj.type = type;
        proj.gameCallCount = 0;
        proj.scissorRect = FixedRect(0, 0, 1280, 960);
        return proj;
    }
    // Takes the next call slot and resets it to defaults before filling it. The low other-mode
    // word goes into both callDesc and shaderDesc, so the two agree. The default 0x30 sets depth
    // compare (0x10) and depth update (0x20), and the rectangle and scissor cover the full 320 by
    // 240 pixels.
    GameCall &call(Projection &proj, uint32_t triangles = 2, uint32_t omL = 0x30) {
        if (proj.gameCalls.size() <= proj.gameCallCount) proj.gameCalls.resize(proj.gameCallCount + 1);
        GameCall &g = proj.gameCalls[proj.gameCallCount++];
        g = GameCall();
        g.callDesc.triangleCount = triangles;
        g.callDesc.otherModeL = omL;
        g.callDesc.scissor = FixedRect(0, 0, 1280, 960);
        g.callDesc.rect = FixedRect(0, 0, 1280, 960);
        g.shaderDesc.omL = omL;
        return g;
    }
    // The target has the framebuffer's size, so results come out at scale 1 and can be read as
    // pixels. Fields not set here, such as the aspect ratios and the draw budget, keep their
    // defaults until a test changes them.
    FramebufferRenderer::DrawParams params() {
        FramebufferRenderer::DrawParams p;
        p.worker = worker.get();
        p.fbStorage = storage;
        p.input = &workload;
        p.fbWidth = 320;
        p.fbHeight = 240;
        p.targetWidth = 320;
        p.targetHeight = 240;
        p.rasterShaderCache = &shaderCache;
        return p;
    }
    // Draw buffers need one element each before they can be bound.
    void uploadOneOfEachDrawBuffer(RenderWorker *target) {
        workload.drawData.rdpParams.resize(1);
        workload.drawData.rdpTiles.resize(1);
        workload.drawData.gpuTiles.resize(1);
        workload.drawData.renderParams.resize(1);
        BufferUploader uploader(vd.device.get());
        std::vector<BufferUploader::Upload> uploads = {
            {workload.drawData.rdpParams.data(), 0, 1, sizeof(RDPParams), rhi::RenderBufferFlag::STORAGE, {}, &workload.drawBuffers.pairs[DrawBuffers::RDPParams]},
            {workload.drawData.rdpTiles.data(), 0, 1, sizeof(RDPTile), rhi::RenderBufferFlag::STORAGE, {}, &workload.drawBuffers.pairs[DrawBuffers::RDPTiles]},
            {workload.drawData.gpuTiles.data(), 0, 1, sizeof(GPUTile), rhi::RenderBufferFlag::STORAGE, {}, &workload.drawBuffers.pairs[DrawBuffers::GPUTiles]},
            {workload.drawData.renderParams.data(), 0, 1, sizeof(RenderParams), rhi::RenderBufferFlag::STORAGE, {},
             &workload.drawBuffers.pairs[DrawBuffers::RenderParams]},
        };
        // Submitting is enough to have buffers that can be bound. The copy commands are not
        // recorded here, unlike in recordUploads, so no test should depend on what these buffers
        // contain. The wait is needed because the uploader is a local object.
        uploader.submit(target, uploads);
        uploader.wait();
    }

    // Starts the frame afresh and adds the pair as framebuffer 0. A test can therefore call it
    // again with changed parameters and find its instructions from index 0 on.
    void record(const FramebufferRenderer::DrawParams &p) {
        renderer->resetFramebuffers(worker.get(), false, 1.0f, rhi::RenderMultisampling{});
        renderer->addFramebuffer(p);
    }

    rhi::testing::ValidatedDevice vd;
    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<FramebufferRenderer> renderer;
    std::unique_ptr<RenderTarget> color, depth;
    std::unique_ptr<RenderFramebufferManager> framebuffers;
    // Owned by the framebuffer manager above.
    RenderFramebufferStorage *storage = nullptr;
    RasterShaderCache shaderCache{1, 1};
    // Its GPU buffers go before the device does.
    std::unique_ptr<Workload> workloadOwner = std::make_unique<Workload>();
    // Must be declared after workloadOwner: members are initialised in declaration order, and this
    // reference is bound to the object the owner holds.
    Workload &workload = *workloadOwner;
};

TEST_F(FramebufferRendering, FillsAspectStretchAndBudget) {
    Projection &fills = projection(Projection::Type::Rectangle);
    // This reference is used again at the end of the test, after more calls were added; the
    // reserve in projection() keeps it valid.
    GameCall &whole = call(fills);
    whole.callDesc.otherModeH = 3u << 20;
    whole.callDesc.fillColor = 0xF801; // red, coverage set
    GameCall &narrow = call(fills);
    narrow.callDesc.otherModeH = 3u << 20;
    narrow.callDesc.rect = FixedRect(400, 0, 800, 400);
    Projection &rects = projection(Projection::Type::Rectangle);
    // The four values give the four cases checked below: 2 compresses, 1 does not, and 0 decides
    // by the call. The two calls with 0 differ in whether they sample a tile copy.
    const uint8_t aspects[] = {2, 1, 0, 0};
    for (uint8_t a : aspects) {
        GameCall &g = call(rects);
        g.callDesc.rectAspect = a;
        g.callDesc.rect = FixedRect(400, 0, 800, 400);
    }
    // A scissor past the target on every side is cut to it (drawn unstretched).
    rects.gameCalls[1].callDesc.scissor = FixedRect(-80, -80, 2000, 2000);
    // The last one samples a tile copy: never compressed in mode 0.
    workload.drawData.callTiles.resize(1);
    workload.drawData.callTiles[0].tileCopyUsed = true;
    rects.gameCalls[3].callDesc.tileIndex = 0;
    rects.gameCalls[3].callDesc.tileCount = 1;

    // 4:3 shown in 16:9 gives the factor (4/3) / (16/9) = 0.75.
    FramebufferRenderer::DrawParams p = params();
    p.aspectRatioSource = 4.0f / 3.0f;
    p.aspectRatioTarget = 16.0f / 9.0f;
    record(p);
    // The two fills come first, as clears, then the four rectangles as draws. Rectangle i is
    // therefore instruction 2 + i.
    ASSERT_EQ(renderer->instructions.size(), 6u);
    ASSERT_EQ(renderer->renderIndices.size(), 6u);
    const RasterInstruction &wholeClear = renderer->instructions[0];
    EXPECT_EQ(wholeClear.kind, Kind::Clear);
    EXPECT_EQ(wholeClear.clearRect.left, 0);
    EXPECT_EQ(wholeClear.clearRect.right, 320) << "a fill spanning the drawn width is not compressed";
    EXPECT_FLOAT_EQ(wholeClear.clearColor[0], 1.0f);
    // The low bit of 0xF801 is the coverage bit; it becomes an alpha of 1.
    EXPECT_FLOAT_EQ(wholeClear.clearColor[3], 1.0f);
    // Compressed by 0.75 around the centre (160): 100..200 becomes 115..190.
    EXPECT_EQ(renderer->instructions[1].clearRect.left, 115);
    EXPECT_EQ(renderer->instructions[1].clearRect.right, 190);
    // The horizontal scale is the drawn width over the target width. The rectangles are 100 pixels
    // wide, or 75 when compressed.
    const float expectedScale[] = {75.0f / 320.0f, 100.0f / 320.0f, 75.0f / 320.0f, 100.0f / 320.0f};
    for (int i = 0; i < 4; i++) {
        const RasterInstruction &r = renderer->instructions[2 + i];
        EXPECT_EQ(r.kind, Kind::RectangleDraw);
        EXPECT_NEAR(r.screenScale.x, expectedScale[i], 1e-6f) << "rectangle aspect case " << i;
    }
    // Instruction 3 is the rectangle with aspect 1. Its scissor ran from -20 to 500 pixels before
    // being cut to the 320 by 240 target.
    const rhi::RenderRect &cut = renderer->instructions[3].scissor;
    EXPECT_EQ(cut.left, 0);
    EXPECT_EQ(cut.top, 0);
    EXPECT_EQ(cut.right, 320);
    EXPECT_EQ(cut.bottom, 240);

    // A drawn area of another shape is not compressed; a budget of 3 records three calls.
    pair().drawRect = FixedRect(0, 0, 1280, 480);
    // The drawn area is now 320 by 120, no longer the shape of the source, so the narrow fill
    // keeps its left edge at 100 instead of 115. The budget counts fills and draws alike: two
    // clears and one rectangle remain.
    p.maxDrawCalls = 3;
    record(p);
    EXPECT_EQ(renderer->instructions.size(), 3u);
    EXPECT_EQ(renderer->instructions[1].clearRect.left, 100);
    // A budget of zero must leave the framebuffer entry in place but without scenes to replay.
    p.maxDrawCalls = 0;
    record(p);
    EXPECT_TRUE(renderer->instructions.empty());
    EXPECT_TRUE(renderer->framebuffers[0].sceneOrder.empty());

    // Without a colour target fills clear depth with the fill word's depth.
    RenderFramebufferStorage depthOnly;
    // With just the depth target set, the fill takes the depth path. The storage is a local, so p
    // must not be used after this test ends.
    depthOnly.depthTarget = depth.get();
    p.fbStorage = &depthOnly;
    p.maxDrawCalls = 1;
    // The upper 14 bits of 0xFFFC, which hold the depth, are all set, so this is the farthest
    // depth. It arrives in clearColor[0] as 1.0.
    whole.callDesc.fillColor = 0xFFFC;
    record(p);
    EXPECT_FLOAT_EQ(renderer->instructions[0].clearColor[0], 1.0f);
}

// A call with vertexTestZ 1 opens a tested range and one with 2 closes it. The draws in between
// take their indices from the separate test-Z buffer that the compute pass fills, and the test
// instruction has to know how many indices those draws need in total.
TEST_F(FramebufferRendering, VertexTestCountsItsDraws) {
    workload.drawData.viewports.resize(1);
    workload.drawData.viewports[0].scale = {160.0f, 120.0f, 1.0f};
    workload.drawData.viewports[0].translate = {160.0f, 120.0f, 0.0f};
    workload.drawData.clipRatios = {1, 1, -1, -1};
    // 0x800 is 2048, the value for no origin in the conversion test above.
    workload.drawData.viewportOrigins = {0x800};
    Projection &proj = projection(Projection::Type::Perspective);
    // The test's own triangle occupies indices 9 to 11, so the draws that depend on it begin at
    // 12.
    GameCall &test = call(proj, 1);
    test.callDesc.vertexTestZ = 1;
    test.faceIndexStart = 9;
    call(proj, 4).faceIndexStart = 12;
    call(proj, 6).faceIndexStart = 24;
    call(proj, 1).callDesc.vertexTestZ = 2;
    call(proj, 2).faceIndexStart = 42;
    record(params());
    const auto &ins = renderer->instructions;
    ASSERT_EQ(ins.size(), 5u);
    EXPECT_EQ(ins[0].kind, Kind::VertexTestZ);
    // The source range starts at the first tested draw and covers 4 + 6 = 10 triangles, 30
    // indices. In the test-Z buffer the draws are packed from 0: the first takes 12 indices, so
    // the second starts at 12.
    EXPECT_EQ(ins[0].vertexTestZ.srcIndexStart, 12u);
    EXPECT_EQ(ins[0].vertexTestZ.indexCount, 30u);
    EXPECT_EQ(ins[1].start, 0u);
    EXPECT_EQ(ins[2].start, 12u);
    EXPECT_EQ(ins[1].flags & RasterInstruction::TestZIndices, RasterInstruction::TestZIndices);
    // The closing call draws nothing but still takes an instruction, which keeps instruction
    // numbers equal to call numbers here.
    EXPECT_EQ(ins[3].kind, Kind::None);
    EXPECT_EQ(ins[4].start, 42u) << "after the test ends, draws use the face indices again";
    EXPECT_EQ(ins[4].flags & RasterInstruction::TestZIndices, 0);
    // A full-width viewport wider than tall keeps its horizontal scale; the scissor stays inside it.
    EXPECT_FLOAT_EQ(ins[1].screenScale.x, 1.0f);
    EXPECT_EQ(ins[1].scissor.right, 320);
}

// Replays a hand-written instruction list into a RecordingList and compares the whole call
// sequence. State that is still in effect must not be set again, and state that a compute pass or
// an extra pipeline has replaced must be.
TEST_F(FramebufferRendering, ReplayLeavesOutRepeatedState) {
    Projection &proj = projection(Projection::Type::Rectangle);
    // One recorded call gives the renderer a framebuffer entry with its targets and descriptor
    // sets; its instructions are then replaced.
    call(proj);
    record(params());
    FramebufferRenderer &fr = *renderer;
    // Draws with pipelines that are only compared, never used: the list records them.
    const auto *pipelineA = reinterpret_cast<const rhi::RenderPipeline *>(uintptr_t(0x1000));
    const auto *pipelineB = reinterpret_cast<const rhi::RenderPipeline *>(uintptr_t(0x2000));
    // The layout and both noise pipelines are made-up addresses as well. They may be compared and
    // logged but not dereferenced.
    fr.rasterPipelineLayout = reinterpret_cast<const rhi::RenderPipelineLayout *>(uintptr_t(0x3000));
    fr.postBlendDitherNoiseAddPipeline = reinterpret_cast<const rhi::RenderPipeline *>(uintptr_t(0x4000));
    fr.postBlendDitherNoiseSubPipeline = reinterpret_cast<const rhi::RenderPipeline *>(uintptr_t(0x5000));
    // endFramebuffers is not run in this test, so the two texture sets that replay binds are made
    // by hand.
    fr.textureSet = std::make_unique<FramebufferRendererDescriptorTextureSet>(1, vd.device->getCapabilities(), vd.device.get());
    fr.tmemSet = std::make_unique<FramebufferRendererDescriptorTextureSet>(1, vd.device->getCapabilities(), vd.device.get());
    // The scissor and triangle count are the same in each draw, so that differences in the log
    // come from the pipeline, the depth mode and the flags.
    const auto draw = [](Kind kind, const rhi::RenderPipeline *pipeline, uint32_t omL, uint8_t flags = 0) {
        RasterInstruction r;
        r.kind = kind;
        r.pipeline = pipeline;
        r.shaderDesc.omL = omL;
        r.scissor = {0, 0, 320, 240};
        r.triangleCount = 2;
        r.flags = flags;
        return r;
    };
    fr.instructions = {
        draw(Kind::RectangleDraw, pipelineA, 0x30),       // 0: buffers, scissor, pipeline
        draw(Kind::RectangleDraw, pipelineA, 0x30),       // 1: nothing new
        draw(Kind::RectangleDraw, pipelineA, 0xC10),      // 2: decal: depth becomes read-only
        draw(Kind::RectangleDraw, pipelineB, 0x10),       // 3: neither: depth stays
        draw(Kind::RectangleDraw, pipelineB, 0x20),       // 4: depth write: writable again
        draw(Kind::RectangleDraw, pipelineB, 0x00, RasterInstruction::PostBlendNoise), // 5: drawn three times
        draw(Kind::RectangleDraw, pipelineB, 0x00),       // 6: its pipeline set again
    };
    RasterInstruction test;
    test.kind = Kind::VertexTestZ;
    fr.instructions.push_back(test);                      // 7: compute pass
    fr.instructions.push_back(draw(Kind::RectangleDraw, pipelineB, 0x00)); // 8: everything again
    fr.vertexTestZSet = std::make_unique<RSPVertexTestZDescriptorSet>(vd.device.get());
    auto testZ = vd.device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(256, rhi::RenderBufferFlag::STORAGE));
    // The renderer holds a plain pointer to a buffer owned by this test, which is why the pointer
    // is cleared at the end.
    fr.testZIndexBuffer = testZ.get();
    FramebufferRenderer::Framebuffer &entry = fr.framebuffers[0];
    // One scene lists the nine instructions in order, and sceneOrder selects that scene.
    entry.scenes = {RasterScene{{0, 1, 2, 3, 4, 5, 6, 7, 8}}};
    entry.sceneOrder = {0};

    auto recording = std::make_unique<RecordingList>();
    RecordingList *list = recording.get();
    // The markers must be in place before the replay, so that the read-only set and framebuffer
    // get their own names in the log.
    list->depthReadSet = entry.depthReadSet->get();
    list->readFramebuffer = storage->colorDepthRead.get();
    // The real list is set aside and put back after the replay, because the fixture's teardown and
    // later work need it. The calls are copied out first: replacing the recording list destroys
    // it, and list would then dangle.
    std::unique_ptr<rhi::RenderCommandList> real = std::move(worker->commandList);
    worker->commandList = std::move(recording);
    fr.recordFramebuffer(worker.get(), 0);
    std::vector<std::string> calls = list->calls;
    worker->commandList = std::move(real);

    const std::string a = "pipeline " + std::to_string(0x1000), b = "pipeline " + std::to_string(0x2000);
    // Layout 3 is the colour target for writing, 4 the depth target for writing and 5 the depth
    // target for reading. Push constants and a draw appear for each drawing instruction, even the
    // repeated one. Changing the depth mode costs a barrier, a framebuffer and set 3. After the
    // compute pass the graphics layout, sets, viewport, buffers, scissor and pipeline return, but
    // the framebuffer does not, as it is still bound.
    const std::vector<std::string> expected = {
        "barriers 3 4", "framebuffer", "layout", "set 0", "set 1", "set 2", "set 3", "viewport",
        "vertices", "indices none", "scissor", a, "push", "draw",
        "push", "draw",
        "barriers 5", "framebuffer read", "set 3 read", "push", "draw",
        b, "push", "draw",
        "barriers 4", "framebuffer", "set 3", "push", "draw",
        "push", "draw", "pipeline " + std::to_string(0x4000), "draw", "pipeline " + std::to_string(0x5000), "draw",
        b, "push", "draw",
        // The compute pass waits for the depth drawn so far with the compute stage.
        "barriers 5", "framebuffer read", "set 3 read", "barriers 5", "pipeline " + std::to_string(uintptr_t(library->rspVertexTestZ.pipeline.get())),
        "computeLayout", "computePush", "computeSet 0", "computeSet 1", "dispatch", "barriers",
        "layout", "set 0", "set 1", "set 2", "set 3 read", "viewport",
        "vertices", "indices none", "scissor", b, "push", "draw",
    };
    EXPECT_EQ(calls, expected);
    // The buffer goes out of scope here while the fixture's renderer lives on until teardown, so
    // the renderer must not keep the pointer.
    fr.testZIndexBuffer = nullptr;
    fr.rasterPipelineLayout = nullptr;
}

TEST_F(FramebufferRendering, TextureSlotsOfADeviceWithoutIndexing) {
    Projection &proj = projection(Projection::Type::Rectangle);
    call(proj);
    record(params());
    FramebufferRenderer &fr = *renderer;
    // The software device has no descriptor indexing: the sets hold its fixed count.
    ASSERT_FALSE(vd.device->getCapabilities().descriptorIndexing);
    // Ending the framebuffers binds the draw buffers, which therefore have to exist.
    uploadOneOfEachDrawBuffer(worker.get());

    fr.nextTextureIndex = 5;
    fr.endFramebuffers(worker.get(), &workload.drawBuffers, &workload.outputBuffers);
    ASSERT_NE(fr.textureSet, nullptr);
    // Remembered to show that a later frame keeps the same set instead of building another.
    const rhi::RenderDescriptorSet *first = fr.textureSet->get();
    EXPECT_EQ(fr.textureSlotCapacity(), 32u);
    // Uploads started by one frame must be finished before the next frame uses the uploaders.
    fr.waitForUploaders();
    // A frame needing more slots than the device holds keeps the set.
    fr.nextTextureIndex = 40;
    fr.endFramebuffers(worker.get(), &workload.drawBuffers, &workload.outputBuffers);
    EXPECT_EQ(fr.textureSet->get(), first);
    fr.waitForUploaders();

    // Tile copies take slots from the next free one; slot 31 on sample the dummy, warned once.
    FramebufferManager manager;
    // Key 7 is what the tiles below carry in tmemHashOrID; that is how createGPUTiles finds this
    // copy.
    FramebufferManager::TileCopy &copy = manager.tileCopies[7];
    copy.texture = vd.device->createTexture(rhi::RenderTextureDesc::Texture2D(4, 4, 1, rhi::RenderFormat::R8G8B8A8_UNORM));
    copy.width = copy.height = 4;
    copy.textureWidth = copy.textureHeight = 4;
    std::vector<DrawCallTile> tiles(3);
    for (auto &t : tiles) {
        t.valid = true;
        t.tileCopyUsed = true;
        t.tmemHashOrID = 7;
        t.tileCopyWidth = t.tileCopyHeight = 4;
    }
    std::vector<GPUTile> out(3);
    // Slot 30 is the last one usable for a texture, as slot 31 of the 32 holds the dummy.
    fr.nextTextureIndex = 30;
    // With no freed slots to hand out, the tiles have to take new ones in order: 30, 31 and 32.
    fr.freeTextureIndices.clear();
    fr.createGPUTiles(tiles.data(), 3, out.data(), &manager, nullptr, 1);
    EXPECT_EQ(out[0].textureIndex, 30u);
    EXPECT_EQ(out[1].textureIndex, 31u);
    EXPECT_EQ(out[2].textureIndex, 31u) << "slot 32 samples the dummy in the last slot";
    // The tiles that wanted slots 31 and 32 both count as overflowed, although the first of them
    // receives the number it asked for.
    EXPECT_EQ(fr.overflowedSlots, 2u);
    EXPECT_EQ(out[0].flags & 0x1F, 7u);
    EXPECT_FLOAT_EQ(out[0].textureDimensions.x, 4.0f);
    // Views and barriers are still made for the three tiles, overflowed or not.
    EXPECT_EQ(fr.dynamicTextureViews.size(), 3u);
    EXPECT_EQ(fr.tileCopyBarriers.size(), 3u);
}

// The software device, reporting descriptor indexing: the texture sets then grow with the slots.
class IndexingDevice : public prism_test::ForwardingDevice {
  public:
    // Copies the wrapped device's capabilities and changes the one flag. Other calls go through
    // ForwardingDevice to the real device, so resources work as before.
    explicit IndexingDevice(rhi::RenderDevice *inner) : ForwardingDevice(inner), caps(inner->getCapabilities()) { caps.descriptorIndexing = true; }
    const rhi::RenderDeviceCapabilities &getCapabilities() const override { return caps; }

  private:
    rhi::RenderDeviceCapabilities caps;
};

// A frame whose tiles take more slots than the last frame's set held: the set grows before the
// tiles are given their slots, so none is clamped to a slot that then holds another texture.
TEST_F(FramebufferRendering, TextureSetOfADeviceWithIndexingGrowsBeforeTheTiles) {
    // The order of these three locals matters: the renderer is destroyed first, then its worker,
    // then the wrapper device they both point to.
    IndexingDevice indexing(vd.device.get());
    RenderWorker indexingWorker(&indexing, "Indexing Test", rhi::RenderCommandListType::DIRECT);
    FramebufferRenderer fr(&indexingWorker, library.get());
    fr.resetFramebuffers(&indexingWorker, false, 1.0f, rhi::RenderMultisampling{});
    uploadOneOfEachDrawBuffer(&indexingWorker);
    // The first frame: one slot in use, a small set.
    fr.nextTextureIndex = 1;
    fr.endFramebuffers(&indexingWorker, &workload.drawBuffers, &workload.outputBuffers);
    fr.waitForUploaders();
    // The capacity is read from the set rather than assumed, so the test holds whatever size the
    // first set is given.
    const uint32_t before = fr.textureSlotCapacity();
    ASSERT_GT(before, 0u);

    // The next: six tile copies, each on a slot of its own past the set's last.
    FramebufferManager manager;
    FramebufferManager::TileCopy &copy = manager.tileCopies[7];
    copy.texture = vd.device->createTexture(rhi::RenderTextureDesc::Texture2D(4, 4, 1, rhi::RenderFormat::R8G8B8A8_UNORM));
    copy.width = copy.height = 4;
    copy.textureWidth = copy.textureHeight = 4;
    // Slot 0 is not handed out here, so the tiles need slots 1 to before + 3, the last of which
    // lie past the old set.
    const uint32_t count = before + 3;
    std::vector<DrawCallTile> tiles(count);
    for (auto &t : tiles) {
        t.valid = true;
        t.tileCopyUsed = true;
        t.tmemHashOrID = 7;
        t.tileCopyWidth = t.tileCopyHeight = 4;
    }
    std::vector<GPUTile> out(count);
    fr.resetFramebuffers(&indexingWorker, false, 1.0f, rhi::RenderMultisampling{});
    // Freed slots would be reused first and hide the growth, so the list is emptied.
    fr.freeTextureIndices.clear();
    fr.createGPUTiles(tiles.data(), count, out.data(), &manager, nullptr, 2);
    // A clamped tile would repeat the number of the last slot. Consecutive numbers starting at 1
    // show that the set had grown by the time the tiles got theirs.
    for (uint32_t i = 0; i < count; i++) EXPECT_EQ(out[i].textureIndex, 1 + i) << "tile " << i;
    EXPECT_EQ(fr.overflowedSlots, 0u);
    fr.endFramebuffers(&indexingWorker, &workload.drawBuffers, &workload.outputBuffers);
    fr.waitForUploaders();
    // The next free slot is 1 + count, and the set must reach beyond it.
    EXPECT_GT(fr.textureSlotCapacity(), 1 + count);
}

TEST_F(FramebufferRendering, DummyTargetsFollowTheSampleCount) {
    FramebufferRenderer &fr = *renderer;
    fr.resetFramebuffers(worker.get(), false, 1.0f, rhi::RenderMultisampling{});
    ASSERT_NE(fr.dummyColorTarget, nullptr);
    ASSERT_NE(fr.dummyDepthTarget, nullptr);
    EXPECT_EQ(fr.dummyColorTarget->getDesc().multisampling.sampleCount, 1u);
    // Runs recordSetup against a fresh RecordingList and returns the log. The worker's real list
    // is restored before returning, so the helper can be called repeatedly between other steps.
    const auto setupCalls = [&] {
        auto recording = std::make_unique<RecordingList>();
        RecordingList *list = recording.get();
        std::unique_ptr<rhi::RenderCommandList> real = std::move(worker->commandList);
        worker->commandList = std::move(recording);
        fr.recordSetup(worker.get(), {}, nullptr, nullptr, nullptr);
        std::vector<std::string> calls = list->calls;
        worker->commandList = std::move(real);
        return calls;
    };
    // The first frame moves both dummies (and the sampled stand-ins of empty slots) once.
    EXPECT_EQ(setupCalls(), (std::vector<std::string>{"barriers 2", "barriers 5", "barriers 2 2"}));
    // A second setup without new targets must find nothing left to move; repeating the barriers
    // would state a wrong previous layout.
    EXPECT_TRUE(setupCalls().empty());

    rhi::RenderMultisampling four;
    four.sampleCount = 4;
    // Drops the dummies made for the old sample count. The following reset, which receives the new
    // count, is what creates them again.
    fr.updateMultisampling();
    EXPECT_EQ(fr.dummyColorTarget, nullptr);
    EXPECT_EQ(fr.dummyDepthTargetView, nullptr);
    fr.resetFramebuffers(worker.get(), false, 1.0f, four);
    ASSERT_NE(fr.dummyColorTarget, nullptr);
    EXPECT_EQ(fr.dummyColorTarget->getDesc().multisampling.sampleCount, 4u);
    EXPECT_EQ(fr.dummyDepthTarget->getDesc().multisampling.sampleCount, 4u);
    EXPECT_EQ(setupCalls(), (std::vector<std::string>{"barriers 2", "barriers 5"}));
}

TEST_F(FramebufferRendering, StateDropsTargetsOnASampleCountChange) {
    std::vector<uint8_t> rdram(0x10000);
    uint32_t miInterrupt = 0;
    State state(rdram.data(), uint32_t(rdram.size()), &miInterrupt, nullptr);
    State::External ext;
    ext.device = vd.device.get();
    ext.framebufferGraphicsWorker = worker.get();
    ext.shaderLibrary = library.get();
    state.setup(ext);
    ASSERT_NE(state.framebufferRenderer, nullptr);
    ASSERT_NE(state.rspProcessor, nullptr);
    // Creates the dummy targets, so that the later null check proves they were dropped and not
    // just absent from the start.
    state.framebufferRenderer->resetFramebuffers(worker.get(), false, 1.0f, rhi::RenderMultisampling{});
    const RenderTargetKey key(0x1000, 32, 2, Framebuffer::Type::Color);
    {
        RenderWorkerExecution exec(worker.get());
        // Gives the target a size. Asking for the same key after the change must return an empty
        // one, which shows the sized target was discarded.
        state.renderTargetManager.get(key)->resize(worker.get(), 32, 8);
    }
    state.fullSyncTarget = std::make_unique<RenderTarget>(0, Framebuffer::Type::Depth, rhi::RenderMultisampling{}, false);

    // The pattern is what the device allows: without custom sample locations, one sample.
    state.updateMultisampling(4);
    // Both outcomes are accepted, depending on the device. The checks for dropped targets are the
    // same either way, so they hold even when the count stays at 1.
    const uint32_t expected = vd.device->getCapabilities().sampleLocations ? 4 : 1;
    EXPECT_EQ(state.renderTargetManager.multisampling.sampleCount, expected);
    // The flag stores the base-2 logarithm of the sample count: 4 gives 2 and 1 gives 0.
    EXPECT_EQ(state.renderFlagSampleCount, expected == 4 ? 2u : 0u);
    EXPECT_EQ(state.fullSyncTarget, nullptr);
    EXPECT_EQ(state.framebufferRenderer->dummyColorTarget, nullptr);
    EXPECT_TRUE(state.renderTargetManager.get(key)->isEmpty()) << "the target of the old count is gone";
}

// A workload of `count` vertices with identity transforms and one viewport; fog, lights and
// look-ats present but unused (fog index 0, no lights, no look-at).
void addVertices(Workload &w, uint32_t count) {
    DrawData &d = w.drawData;
    for (uint32_t i = 0; i < count; i++) {
        // Counts from the vertices already present, so a second call continues the sequence and an
        // index mistake shows up as a wrong value.
        const float k = float(d.positions.size());
        d.positions.push_back({k * 0.01f - 0.3f, 0.5f - k * 0.007f, k * 0.001f});
        d.positionDeltas.push_back({0.0f, 0.0f, 0.0f});
        d.texcoords.push_back({k, 2.0f * k});
        d.texcoordDeltas.push_back({0.0f, 0.0f});
        // The low byte rises from 0x10 by one per vertex. With the 68 vertices used below it
        // reaches 0x53, which still reads as positive when taken as a signed normal.
        d.colors.push_back(0x80402010u + uint32_t(d.colors.size()));
        d.viewProjIndices.push_back(0);
        d.worldIndices.push_back(0);
        d.fogIndices.push_back(0);
        d.lightIndices.push_back(0);
        d.lightCounts.push_back(0);
        d.lookAtIndices.push_back(0);
    }
    // The shared entries are added by the first call alone. Index 0 in the per-vertex arrays
    // refers to them, and later calls reuse them.
    if (d.viewports.empty()) {
        d.viewports.push_back({{160.0f, 120.0f, 511.0f}, {160.0f, 120.0f, 511.0f}});
        d.viewProjTransforms.push_back(float4x4::identity());
        d.worldTransforms.push_back(float4x4::identity());
        d.fogs.push_back({0.0f, 0.0f});
        d.lights.push_back({});
        d.lookAts.push_back({});
    }
    // Runs after the arrays have grown, so the ranges include the new vertices before anything is
    // uploaded or processed.
    w.updateDrawDataRanges();
}

// Records the uploaders' copies on the worker's open command list and waits for each.
void recordUploads(RenderWorker *worker, std::initializer_list<BufferUploader *> uploaders) {
    // The uploads must have been submitted already and the command list must be open. For each
    // uploader the copies stand between their two sets of barriers, so work recorded later sees
    // the finished buffers.
    for (BufferUploader *u : uploaders) {
        u->commandListBeforeBarriers(worker);
        u->commandListCopyResources(worker);
        u->commandListAfterBarriers(worker);
        u->wait();
    }
}

// Copies the first `bytes` of one of the workload's output buffers back to the host as floats.
std::vector<float> readOutput(rhi::testing::ValidatedDevice &vd, RenderWorker *worker, Workload &workload, uint32_t index, uint64_t bytes) {
    auto readback = vd.device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(bytes));
    {
        // The block ends the execution before the memory is mapped below; mapping inside it would
        // read data that was not copied yet.
        RenderWorkerExecution exec(worker);
        rhi::RenderBuffer *source = workload.outputBuffers.buffers[index].buffer.get();
        // The first barrier makes the shader's output readable for the copy and the second makes
        // the copy readable for the host. The synchronisation checks enabled in SetUp cover both.
        worker->commandList->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderBufferBarrier::Read(source));
        worker->commandList->copyBufferRegion({readback.get(), 0}, {source, 0}, bytes);
        worker->commandList->barriers(rhi::RenderBarrierStage::HOST, rhi::RenderBufferBarrier::HostRead(readback.get()));
    }
    std::vector<float> values(bytes / 4);
    std::memcpy(values.data(), readback->map(), bytes);
    readback->unmap();
    return values;
}

TEST_F(FramebufferRendering, RSPProcessorCoversNewVerticesOnly) {
    RSPProcessor rsp(vd.device.get());
    BufferUploader uploader(vd.device.get()), transformUploader(vd.device.get());
    // One full frame step: add vertices, upload, size the outputs, prepare the constants, then
    // record uploads and dispatch. The uploads come before the dispatch in the same list because
    // the shader reads what they copy.
    const auto run = [&](uint32_t added) {
        addVertices(workload, added);
        workload.uploadDrawData(worker.get(), &uploader);
        // The matrices go up on their own uploader, as the full sync sends them.
        DrawData &d = workload.drawData;
        transformUploader.submit(worker.get(), {{d.viewProjTransforms.data(), 0, d.viewProjTransforms.size(), sizeof(float4x4), rhi::RenderBufferFlag::STORAGE,
                                                 {}, &workload.drawBuffers.pairs[DrawBuffers::ViewProjTransforms]},
                                                {d.worldTransforms.data(), 0, d.worldTransforms.size(), sizeof(float4x4), rhi::RenderBufferFlag::STORAGE, {},
                                                 &workload.drawBuffers.pairs[DrawBuffers::WorldTransforms]}});
        // Must precede process, which records how far the output buffers are computed; a buffer
        // replaced afterwards would have lost that state.
        workload.updateOutputBuffers(worker.get());
        rsp.process({worker.get(), &workload.drawData, &workload.drawBuffers, &workload.outputBuffers, 0.0f, 1.0f});
        RenderWorkerExecution exec(worker.get());
        recordUploads(worker.get(), {&uploader, &transformUploader});
        rsp.recordCommandList(worker.get(), library.get(), &workload.outputBuffers);
    };
    // 65 is one more than a group of 64 vertices, so the dispatch has to cover a second, nearly
    // empty group.
    run(65);
    EXPECT_EQ(rsp.processCB.vertexStart, 0u);
    EXPECT_EQ(rsp.processCB.vertexCount, 65u);
    EXPECT_EQ(workload.outputBuffers.buffers[OutputBuffers::ScreenPositions].computedSize, 65u * 16);
    // Without a reset the next pass covers only the vertices added since.
    run(3);
    // 65 x 16 = 1,040 bytes were given 1,792, and 68 vertices need 1,088. The buffer is therefore
    // kept together with the first 65 results, and only the three new vertices are computed.
    EXPECT_EQ(rsp.processCB.vertexStart, 65u);
    EXPECT_EQ(rsp.processCB.vertexCount, 3u);

    // Screen positions, texture coordinates and colours of every vertex: identity transforms
    // put ndc (x, y, z) at (x, -y, z) x scale + translate.
    const uint32_t n = workload.drawData.vertexCount();
    // Reading the full 68 vertices also proves that the second pass left the results of the first
    // intact.
    const auto pos = readOutput(vd, worker.get(), workload, OutputBuffers::ScreenPositions, n * 16);
    const auto tc = readOutput(vd, worker.get(), workload, OutputBuffers::Texcoords, n * 8);
    const auto col = readOutput(vd, worker.get(), workload, OutputBuffers::Colors, n * 16);
    for (uint32_t i = 0; i < n; i++) {
        const float3 &p = workload.drawData.positions[i];
        // Vertex 0 is at (-0.3, 0.5, 0), which gives x = 112, y = -60 + 120 = 60 and z = 511.
        EXPECT_NEAR(pos[i * 4 + 0], p.x * 160.0f + 160.0f, 1e-3f) << i;
        EXPECT_NEAR(pos[i * 4 + 1], -p.y * 120.0f + 120.0f, 1e-3f) << i;
        EXPECT_NEAR(pos[i * 4 + 2], p.z * 511.0f + 511.0f, 1e-3f) << i;
        EXPECT_FLOAT_EQ(pos[i * 4 + 3], 1.0f) << i;
        EXPECT_FLOAT_EQ(tc[i * 2 + 0], float(i)) << i;
        EXPECT_FLOAT_EQ(tc[i * 2 + 1], 2.0f * float(i)) << i;
        const uint32_t c = workload.drawData.colors[i];
        // Channel 0 is the lowest byte of the packed colour; each byte is divided by 255.
        for (int k = 0; k < 4; k++) EXPECT_NEAR(col[i * 4 + k], float((c >> (8 * k)) & 0xFF) / 255.0f, 1e-6f) << i << " channel " << k;
    }
}

// The calls `record` makes on the worker's command list (dispatches with their group counts).
template <typename F> std::vector<std::string> recordedCalls(RenderWorker &worker, F record) {
    auto recording = std::make_unique<RecordingList>();
    RecordingList *list = recording.get();
    // Switched on for the dispatch tests, whose point is the number of groups.
    list->dispatchGroups = true;
    std::unique_ptr<rhi::RenderCommandList> real = std::move(worker.commandList);
    worker.commandList = std::move(recording);
    record();
    // Copied before the real list returns, as that assignment destroys the recording list.
    std::vector<std::string> calls = list->calls;
    worker.commandList = std::move(real);
    return calls;
}

TEST_F(FramebufferRendering, RSPProcessorDispatchShapes) {
    RSPProcessor rsp(vd.device.get());
    struct Case {
        uint32_t vertices, modifies;
        std::vector<std::string> calls;
    };
    const std::string process = "pipeline " + std::to_string(uintptr_t(library->rspProcess.pipeline.get()));
    const std::string modify = "pipeline " + std::to_string(uintptr_t(library->rspModify.pipeline.get()));
    // Groups hold 64 vertices, so 64 need one dispatch group and 65 need two. With neither
    // vertices nor modifications not even a barrier may be recorded. Modifications alone use their
    // own pipeline and must not run the vertex pass.
    const Case cases[] = {
        {0, 0, {}},
        {64, 0, {"barriers", process, "computeLayout", "computePush", "computeSet 0", "dispatch 1", "barriers"}},
        {65, 0, {"barriers", process, "computeLayout", "computePush", "computeSet 0", "dispatch 2", "barriers"}},
        {0, 3, {"barriers", modify, "computeLayout", "computePush", "computeSet 0", "dispatch 1", "barriers"}},
    };
    for (const Case &c : cases) {
        Workload w;
        // Modifications without new vertices: the vertices were processed by an earlier pass.
        addVertices(w, c.modifies != 0 ? 1 : c.vertices);
        w.drawData.modifyPositions.assign(c.modifies, std::pair<uint32_t, uint32_t>(0, 0));
        w.updateOutputBuffers(worker.get());
        // This first pass marks the single vertex as computed. The pass below then finds no new
        // vertices and is left with the three modifications, which is the state this case is
        // about.
        if (c.modifies != 0) rsp.process({worker.get(), &w.drawData, &w.drawBuffers, &w.outputBuffers, 0.0f, 1.0f});
        rsp.process({worker.get(), &w.drawData, &w.drawBuffers, &w.outputBuffers, 0.0f, 1.0f});
        EXPECT_EQ(recordedCalls(*worker, [&] { rsp.recordCommandList(worker.get(), library.get(), &w.outputBuffers); }), c.calls)
            << c.vertices << " vertices, " << c.modifies << " modifications";
    }
}

TEST_F(FramebufferRendering, VertexProcessorGivesWorldPositionsNormalsAndVelocities) {
    VertexProcessor world(vd.device.get());
    BufferUploader uploader(vd.device.get()), transformUploader(vd.device.get());
    // World doubles, its inverse transpose halves, the previous world is the identity.
    float4x4 twice = float4x4::identity(), half = float4x4::identity();
    // Scaling by 2 has the inverse transpose 0.5 on each axis. The fourth diagonal element stays
    // 1, so w is not changed.
    for (int k = 0; k < 3; k++) {
        twice[k][k] = 2.0f;
        half[k][k] = 0.5f;
    }
    DrawData &d = workload.drawData;
    const auto run = [&](uint32_t added) {
        addVertices(workload, added);
        // addVertices adds zero deltas, so they are overwritten on each run, before the upload
        // that sends them.
        for (float3 &delta : d.positionDeltas) delta = {0.2f, -0.1f, 0.05f};
        // assign replaces the contents, which keeps one matrix in each array for world index 0,
        // however many runs there are.
        d.worldTransforms.assign(1, twice);
        d.invTWorldTransforms.assign(1, half);
        d.prevWorldTransforms.assign(1, float4x4::identity());
        workload.uploadDrawData(worker.get(), &uploader);
        const auto matrices = [&](std::vector<float4x4> &m, uint32_t buffer) {
            return BufferUploader::Upload{m.data(), 0, m.size(), sizeof(float4x4), rhi::RenderBufferFlag::STORAGE, {}, &workload.drawBuffers.pairs[buffer]};
        };
        transformUploader.submit(worker.get(), {matrices(d.worldTransforms, DrawBuffers::WorldTransforms),
                                                matrices(d.invTWorldTransforms, DrawBuffers::InvTWorldTransforms),
                                                matrices(d.prevWorldTransforms, DrawBuffers::PrevWorldTransforms)});
        workload.updateOutputBuffers(worker.get());
        // The last two values are the current and the previous frame weight, as the checks on
        // worldCB below confirm.
        world.process({worker.get(), &d, &workload.drawBuffers, &workload.outputBuffers, 1.0f, 0.5f});
        RenderWorkerExecution exec(worker.get());
        recordUploads(worker.get(), {&uploader, &transformUploader});
        world.recordCommandList(worker.get(), library.get(), &workload.outputBuffers);
    };
    run(65);
    EXPECT_EQ(world.worldCB.vertexStart, 0u);
    EXPECT_EQ(world.worldCB.vertexCount, 65u);
    EXPECT_EQ(world.worldCB.curFrameWeight, 1.0f);
    EXPECT_EQ(world.worldCB.prevFrameWeight, 0.5f);
    run(3);
    EXPECT_EQ(world.worldCB.vertexStart, 65u);
    EXPECT_EQ(world.worldCB.vertexCount, 3u);
    // 68 vertices x 16 bytes: the size counts the whole buffer, not just the three vertices of the
    // last pass.
    EXPECT_EQ(workload.outputBuffers.buffers[OutputBuffers::WorldVelocities].computedSize, 68u * 16);

    const uint32_t n = d.vertexCount();
    const auto pos = readOutput(vd, worker.get(), workload, OutputBuffers::WorldPositions, n * 16);
    const auto norm = readOutput(vd, worker.get(), workload, OutputBuffers::WorldNormals, n * 16);
    const auto vel = readOutput(vd, worker.get(), workload, OutputBuffers::WorldVelocities, n * 16);
    for (uint32_t i = 0; i < n; i++) {
        const float3 &p = d.positions[i];
        const float3 &v = d.positionDeltas[i];
        // Current: the position at weight 1 through the doubling world; previous: at weight 0.5 through
        // the identity.
        const float cur[3] = {2.0f * p.x, 2.0f * p.y, 2.0f * p.z};
        // A weight w places the vertex at p - (1 - w) x delta, so 0.5 goes back half a delta. For
        // vertex 0, x is -0.6 now and -0.3 - 0.1 = -0.4 before, a velocity of -0.2.
        const float prev[3] = {p.x - 0.5f * v.x, p.y - 0.5f * v.y, p.z - 0.5f * v.z};
        // The colour bytes read as signed normals: 0x10 + i, 0x20, 0x40.
        const float nx = float(0x10 + i), ny = 32.0f, nz = 64.0f, len = std::sqrt(nx * nx + ny * ny + nz * nz);
        // The halving matrix scales the three axes equally, so it drops out when the normal is
        // brought to unit length.
        const float normal[3] = {nx / len, ny / len, nz / len};
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(pos[i * 4 + k], cur[k], 1e-5f) << i << " axis " << k;
            EXPECT_NEAR(vel[i * 4 + k], cur[k] - prev[k], 1e-5f) << i << " axis " << k;
            EXPECT_NEAR(norm[i * 4 + k], normal[k], 1e-5f) << i << " axis " << k;
        }
        EXPECT_FLOAT_EQ(pos[i * 4 + 3], 1.0f) << i;
    }
}

TEST_F(FramebufferRendering, VertexProcessorDispatchShapes) {
    VertexProcessor world(vd.device.get());
    const std::string pipeline = "pipeline " + std::to_string(uintptr_t(library->rspWorld.pipeline.get()));
    // The same group size of 64 as in the RSP pass, tested at the edge and one past it. Without
    // vertices nothing at all is recorded.
    const std::pair<uint32_t, std::vector<std::string>> cases[] = {
        {0, {}},
        {64, {"barriers", pipeline, "computeLayout", "computePush", "computeSet 0", "dispatch 1", "barriers"}},
        {65, {"barriers", pipeline, "computeLayout", "computePush", "computeSet 0", "dispatch 2", "barriers"}},
    };
    for (const auto &[vertices, calls] : cases) {
        // A new workload for each case starts with nothing computed, so the dispatch covers
        // exactly the vertices added here.
        Workload w;
        addVertices(w, vertices);
        w.updateOutputBuffers(worker.get());
        world.process({worker.get(), &w.drawData, &w.drawBuffers, &w.outputBuffers, 1.0f, 0.0f});
        EXPECT_EQ(recordedCalls(*worker, [&] { world.recordCommandList(worker.get(), library.get(), &w.outputBuffers); }), calls)
            << vertices << " vertices";
    }
}

} // namespace
} // namespace Prism
