// Render-to-RAM on the software device (validation on): display lists in guest memory run through
// the interpreter and the State, rendered at native scale and written back into guest memory,
// where the colour and depth images must equal images computed here.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's live heap bytes; emptying its quarantine of freed blocks.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_purge_allocator();
// Hundreds of frames free large image and staging blocks: with the default quarantine the
// sanitizer kept gigabytes of them resident on a two-core machine until the process was killed.
// A small quarantine still catches a use soon after a free.
extern "C" const char *__asan_default_options() { return "quarantine_size_mb=16"; }
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cpu_reference.h"
#include "found_lists.h"
#include "gpu_test_fixture.h"
#include "interpreter_fixture.h"
#include "pack_test_support.h"
#include "render_to_ram_scene.h"
#include "scripted_frame.h"
#include "texture_file_builders.h"
#include "texture_cache_probe.h"

namespace Prism::test {
namespace {

// Writes an RGBA16 image as a PNG beside the other renderer pictures, for a look by eye.
void contactSheet(const std::string &name, const std::vector<uint16_t> &image, uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; i++) {
        const float4 c = cpu_ref::rgba16ToFloat4(image[i]);
        for (int k = 0; k < 3; k++) rgba[i * 4 + k] = uint8_t(cpu_ref::floatToU8(c[k]));
        rgba[i * 4 + 3] = 255;
    }
    std::filesystem::create_directories(PRISM_TEST_OUTPUT_DIR);
    const std::string path = std::string(PRISM_TEST_OUTPUT_DIR) + "/render_to_ram_" + name + ".png";
    stbi_write_png(path.c_str(), int(width), int(height), 4, rgba.data(), int(width * 4));
}

std::vector<uint16_t> readImage(const GuestImage &image, uint32_t address, uint32_t width, uint32_t height) {
    std::vector<uint16_t> out(size_t(width) * height);
    for (size_t i = 0; i < out.size(); i++) out[i] = image.r16(uint32_t(address + 2 * i));
    return out;
}

// Whole frames are recorded and submitted, so the layer checks their synchronisation too.
class RenderToRAM : public prism_test::GpuTest {
  protected:
    RenderToRAM() { checks = rhi::testing::Checks::WithSynchronisation; }
    void SetUp() override {
        prism_test::GpuTest::SetUp();
        if (HasFatalFailure()) return;
        gpu = std::make_unique<FrameRenderer>(vd.renderInterface.get(), device());
        ASSERT_TRUE(gpu->ready());
        f = std::make_unique<InterpreterFixture>();
        gpu->attach(*f);
        f->select(GBIUCode::F3DEX2);
    }
    void TearDown() override {
        f.reset();
        gpu.reset();
        prism_test::GpuTest::TearDown();
    }

    std::unique_ptr<FrameRenderer> gpu;
    std::unique_ptr<InterpreterFixture> f;
};

TEST_F(RenderToRAM, ListImagesReachGuestMemory) {
    struct Case {
        const char *name;
        bool magicSquareDither;
        uint32_t tolerance;
    };
    for (const Case c : {Case{"dither_off", false, 0}, Case{"magic_square", true, 1}}) {
        SCOPED_TRACE(c.name);
        f = std::make_unique<InterpreterFixture>();
        gpu->attach(*f);
        f->select(GBIUCode::F3DEX2);
        const PixelScene scene = writePixelScene(f->image, c.magicSquareDither);
        f->run(PixelScene::List);
        ASSERT_EQ(f->submittedCount, 1u);
        EXPECT_EQ(f->state->renderToRAMBatches(), 1u);
        const std::vector<uint16_t> color = readImage(f->image, PixelScene::ColorImage, PixelScene::Width, PixelScene::Height);
        const std::vector<uint16_t> depth = readImage(f->image, PixelScene::DepthImage, PixelScene::Width, PixelScene::Height);
        contactSheet(std::string(c.name) + "_color", color, PixelScene::Width, PixelScene::Height);
        uint32_t colorMisses = 0, depthMisses = 0;
        for (uint32_t y = 0; y < PixelScene::Height; y++) {
            for (uint32_t x = 0; x < PixelScene::Width; x++) {
                const size_t i = size_t(y) * PixelScene::Width + x;
                if (!withinLSB(color[i], scene.color[i], c.tolerance) && colorMisses++ < 8) {
                    ADD_FAILURE() << "colour at " << x << "," << y << ": " << std::hex << color[i] << " expected " << scene.color[i];
                }
                if (!depthWithinLSB(depth[i], scene.depthImage[i]) && depthMisses++ < 8) {
                    ADD_FAILURE() << "depth at " << x << "," << y << ": " << std::hex << depth[i] << " expected " << scene.depthImage[i];
                }
            }
        }
        EXPECT_EQ(colorMisses, 0u);
        EXPECT_EQ(depthMisses, 0u);

        // Bytes the CPU writes where nothing is drawn survive the next frame; the drawn parts come
        // back. (A dithered image is dithered again when reloaded, so only the exact one is compared.)
        if (c.tolerance != 0) continue;
        const uint32_t poked = PixelScene::ColorImage + 2 * (PixelScene::Width * 2 + 3);
        f->image.w16(poked, 0x1235);
        // The CPU clears the depth image for the next frame, as a game does.
        for (uint32_t i = 0; i < PixelScene::Width * PixelScene::Height; i++) f->image.w16(PixelScene::DepthImage + 2 * i, 0xFFFC);
        f->run(PixelScene::List);
        ASSERT_EQ(f->submittedCount, 2u);
        EXPECT_EQ(f->image.r16(poked), 0x1235);
        const std::vector<uint16_t> again = readImage(f->image, PixelScene::ColorImage, PixelScene::Width, PixelScene::Height);
        uint32_t changed = 0;
        for (size_t i = 0; i < again.size(); i++) changed += again[i] != color[i] ? 1 : 0;
        EXPECT_EQ(changed, 1u);
    }
}

TEST_F(RenderToRAM, BatchesFollowTheCopySwitchAndTheSharedDepthTargetOnlyGrows) {
    struct Case {
        bool copyWithGPU;
        uint32_t batches;
    };
    for (const Case c : {Case{false, 3}, Case{true, 1}}) {
        SCOPED_TRACE(c.copyWithGPU);
        f = std::make_unique<InterpreterFixture>();
        gpu->attach(*f);
        f->select(GBIUCode::F3DEX2);
        f->state->emulatorConfig->framebuffer.copyWithGPU = c.copyWithGPU;
        const std::vector<FillImage> images = {{0x200000, 160, 100, 0xF801}, {0x240000, 320, 40, 0x07C1}, {0x280000, 64, 200, 0x003F}};
        writeFillImages(f->image, images);
        // The first frame meets every image anew, which needs each earlier one in guest memory.
        f->run(PixelScene::List);
        EXPECT_EQ(f->state->renderToRAMBatches(), 3u);
        f->run(PixelScene::List);
        ASSERT_EQ(f->submittedCount, 2u);
        EXPECT_EQ(f->state->renderToRAMBatches(), c.batches);
        for (const FillImage &image : images) {
            const std::vector<uint16_t> pixels = readImage(f->image, image.address, image.width, image.rows);
            uint32_t wrong = 0;
            for (uint16_t p : pixels) wrong += p != image.color ? 1 : 0;
            EXPECT_EQ(wrong, 0u) << std::hex << image.address;
        }
        ASSERT_NE(f->state->fullSyncTarget, nullptr);
        EXPECT_EQ(f->state->fullSyncTarget->width, 320u);
        EXPECT_EQ(f->state->fullSyncTarget->height, 200u);
        // A later frame of one small image leaves the shared depth target as large as it was.
        writeFillImages(f->image, {{0x200000, 32, 16, 0xFFFF}});
        f->run(PixelScene::List);
        EXPECT_EQ(f->state->fullSyncTarget->width, 320u);
        EXPECT_EQ(f->state->fullSyncTarget->height, 200u);
        EXPECT_EQ(f->image.r16(0x200000), 0xFFFF);
    }
}

// A texture the frames stop using is evicted after some frames and destroyed; the frames after
// that still draw with the texture array, with no descriptor naming the destroyed texture.
TEST_F(RenderToRAM, FramesAfterATexturesEvictionDrawWithoutIt) {
    writePixelScene(f->image, false);
    f->run(PixelScene::List);
    ASSERT_EQ(f->submittedCount, 1u);
    ASSERT_EQ(TextureCacheProbe::map(*gpu->textureCache).hashToSlot.size(), 1u);
    const uint64_t first = TextureCacheProbe::map(*gpu->textureCache).hashToSlot.begin()->first;
    // From the second frame on the rectangle draws another texture: the first is never used again.
    constexpr uint16_t Other = 0x7BDE;
    PixelScene scene;
    uint32_t frames = 1;
    // Eviction comes at the latest 8 frames after the last use; draw a few past it.
    for (; frames < 12; frames++) {
        scene = writePixelScene(f->image, false);
        for (uint32_t i = 0; i < 16 * 16; i++) f->image.w16(PixelScene::Texture + 2 * i, f->image.r16(PixelScene::Texture + 2 * i) ^ Other);
        f->run(PixelScene::List);
    }
    ASSERT_EQ(f->submittedCount, frames);
    EXPECT_EQ(TextureCacheProbe::map(*gpu->textureCache).hashToSlot.count(first), 0u) << "the first texture was never evicted";
    for (uint32_t y = 0; y < 16; y++) {
        for (uint32_t x = 0; x < 16; x++) {
            scene.color[(PixelScene::TexY + y) * PixelScene::Width + PixelScene::TexX + x] = PixelScene::texel(x, y) ^ Other;
        }
    }
    EXPECT_EQ(readImage(f->image, PixelScene::ColorImage, PixelScene::Width, PixelScene::Height), scene.color);
}

// A row of texture rectangles as a screen capture draws it: five tiles of 64 x 32 texels, each
// loaded from its own image, stretched side by side on quarter-pixel edges in one scissor and
// drawn translucent with coverage destination full. Texels of alpha 1 show; texels of alpha 0
// leave the picture's colour, and the written pixel still has its coverage bit (the low bit of an
// RGBA16 pixel is coverage, and "full" writes it whole), so a later copy of the picture taken as a
// texture is not transparent there.
TEST_F(RenderToRAM, TranslucentTilesWriteFullCoverage) {
    constexpr uint32_t List = 0x10000, Tiles = 0x40000, ColorImage = 0x100000, DepthImage = 0x180000;
    constexpr uint16_t Background = 0x07FF;
    struct Case {
        const char *name;
        GBIUCode family;
        uint32_t dsdx;   // s10.5 texels a pixel
        uint32_t width;  // quarter pixels a tile covers
        uint16_t texel;
        uint16_t expected;
    };
    for (const Case c : {Case{"opaque texels, stretched", GBIUCode::F3D, 0x574, 187, 0xF801, 0xF801},
                         Case{"clear texels, stretched", GBIUCode::F3D, 0x574, 187, 0xF800, Background},
                         Case{"clear texels, one a pixel", GBIUCode::F3D, 0x400, 256, 0xF800, Background},
                         Case{"clear texels, second family", GBIUCode::F3DEX2, 0x574, 187, 0xF800, Background}}) {
        SCOPED_TRACE(c.name);
        f = std::make_unique<InterpreterFixture>();
        gpu->attach(*f);
        f->select(c.family);
        for (uint32_t i = 0; i < 320 * 240; i++) {
            f->image.w16(ColorImage + 2 * i, 0);
            f->image.w16(DepthImage + 2 * i, 0xFFFC);
        }
        for (uint32_t t = 0; t < 5; t++) {
            for (uint32_t i = 0; i < 64 * 32; i++) f->image.w16(Tiles + 0x1000 * t + 2 * i, c.texel);
        }
        Commands k{{f->image, List}};
        // Modes through the RDP's own command, which both families pass on.
        const auto otherModes = [&](uint32_t high, uint32_t low) { k.dl.cmd(0xEF000000u | high, low); };
        k.colorImage(ColorImage, 320);
        k.depthImage(DepthImage);
        k.scissor(320, 240);
        otherModes(Commands::Fill | Commands::DitherOff, 0);
        k.fill(Background, 0, 0, 319, 239);
        k.dl.cmd(0xE7000000u, 0);
        // One cycle, texel colour and alpha times primitive alpha, a translucent surface compared
        // with the primitive's depth: the set-up a capture's tiles are drawn with.
        otherModes(Commands::OneCycle | Commands::DitherOff | 6u << 9, 0x00504A50u | 0x4u);
        k.dl.cmd(0xEE000000u, 0x00880000u);
        k.dl.cmd(0xFA000000u, 0x000000FFu);
        k.dl.cmd(0xFCFF97FFu, 0xFF2CFE7Fu);
        k.dl.cmd(0xED000000u | (20u << 2) << 12 | (30u << 2), (220u << 2) << 12 | (198u << 2));
        for (uint32_t t = 0; t < 5; t++) {
            k.dl.cmd(0xFD100000u, Tiles + 0x1000 * t);
            k.dl.cmd(0xF5100000u, 0x07054160u);
            k.dl.cmd(0xE6000000u, 0);
            k.dl.cmd(0xF3000000u, 0x077FF080u);
            k.dl.cmd(0xE7000000u, 0);
            k.dl.cmd(0xF5102000u, 0x00054160u);
            k.dl.cmd(0xF2000000u, 0x000FC07Cu);
            k.dl.cmd(0xE6000000u, 0);
            const uint32_t x0 = t * c.width, x1 = x0 + c.width;
            k.dl.cmd(0xE4000000u | x1 << 12 | (32u << 2), x0 << 12);
            k.dl.cmd(0xB4000000u, 0);
            k.dl.cmd(0xB3000000u, c.dsdx << 16 | 0x400u);
            k.dl.cmd(0xE7000000u, 0);
        }
        k.dl.cmd(0xE9000000u, 0);
        k.dl.cmd(c.family == GBIUCode::F3D ? 0xB8000000u : 0xDF000000u, 0);
        f->run(List);
        ASSERT_EQ(f->submittedCount, 1u);
        for (uint32_t t = 0; t < 5; t++) {
            SCOPED_TRACE(t);
            // The middle of each tile inside the scissor, and the row below the tiles.
            const uint32_t x = std::clamp<uint32_t>((t * c.width + c.width / 2) / 4, 21, 218);
            EXPECT_EQ(f->image.r16(ColorImage + 2 * (31 * 320 + x)), c.expected) << "x " << x;
            EXPECT_EQ(f->image.r16(ColorImage + 2 * (32 * 320 + x)), Background) << "x " << x;
        }
    }
}

// Lists random lists turned up, rendered to RAM with validation on: each ends, draws what it
// can and leaves the layer nothing to report.
TEST_F(RenderToRAM, ListsFoundByRandomListsRenderCleanly) {
    struct Case {
        const char *name;
        uint32_t memory;
        GBIUCode family;
        void (*write)(GuestImage &);
        uint32_t frames;
    } cases[] = {
        {"evicted texture loop", 2u << 20, FoundList::DestroyedViewFamily, [](GuestImage &i) { writeEvictedTextureLoop(i, 0x100000); },
         uint32_t(State::TaskBudget::DefaultFrames)},
        {"draw before colour image", 1u << 20, FoundList::Family, writeDrawBeforeColorImage, 1},
        {"full sync loop", 1u << 20, FoundList::Family, [](GuestImage &i) { writeFullSyncLoop(i, 0x40000); },
         uint32_t(State::TaskBudget::DefaultFrames)},
        {"tall fill", 4u << 20, FoundList::Family, [](GuestImage &i) { writeTallFill(i, 0x100000); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f = std::make_unique<InterpreterFixture>(c.memory);
        gpu->attach(*f);
        f->select(c.family);
        c.write(f->image);
        testing::internal::CaptureStderr();
        f->run(FoundList::Start);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(f->submittedCount, c.frames);
    }
    // The loop's fill and the tall fill's rows that guest memory holds reached guest memory.
    f = std::make_unique<InterpreterFixture>(1u << 20);
    gpu->attach(*f);
    f->select(FoundList::Family);
    writeFullSyncLoop(f->image, 0x40000);
    f->state->budget.maxFrames = 2;
    testing::internal::CaptureStderr();
    f->run(FoundList::Start);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(f->image.r16(0x40000 + 2 * (31 * 320 + 31)), FoundFillColor);
    EXPECT_EQ(f->image.r16(0x40000 + 2 * (32 * 320)), 0u);

    f = std::make_unique<InterpreterFixture>(4u << 20);
    gpu->attach(*f);
    f->select(FoundList::Family);
    writeTallFill(f->image, 0x100000);
    testing::internal::CaptureStderr();
    f->run(FoundList::Start);
    testing::internal::GetCapturedStderr();
    uint32_t wrong = 0;
    for (uint32_t a = 0x100000; a < f->image.size(); a += 4) wrong += f->image.r32(a) != TallFill::Color ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
}

// Under the address sanitizer, its quarantine emptied and free pages given back: it counts a freed
// block by the size asked for, and the software driver's per-frame 192-byte blocks aligned to
// 4 KiB each hold a 10 KiB chunk, so a full quarantine holds about 13 GB.
void purgeFreedMemory() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#endif
}

// What the process holds: resident memory and the live heap. Under the address sanitizer the
// resident memory of its size-class heap and of that heap's shadow is left out (freed blocks keep
// their pages resident) and its live bytes are counted instead; without it, all resident memory.
uint64_t heldBytes() {
    purgeFreedMemory();
#if defined(__SANITIZE_ADDRESS__)
    constexpr uint64_t HeapStart = 0x600000000000ull, HeapEnd = 0x640000000000ull;
    constexpr uint64_t ShadowStart = 0x7fff8000ull, ShadowEnd = 0x10007fff8000ull;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    uint64_t resident = 0;
    bool inHeap = false;
    while (std::getline(smaps, line)) {
        unsigned long long start = 0, end = 0, kb = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &start, &end) == 2) {
            inHeap = (start >= HeapStart && start < HeapEnd) || (start >= ShadowStart && start < ShadowEnd);
        } else if (!inHeap && std::sscanf(line.c_str(), "Rss: %llu kB", &kb) == 1) {
            resident += kb * 1024;
        }
    }
    return resident + __sanitizer_get_current_allocated_bytes();
#else
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * uint64_t(sysconf(_SC_PAGESIZE));
#endif
}

// A list that branches back through a full sync renders a frame a pass: after warm-up what the
// process holds stays flat, within a task and across tasks.
TEST_F(RenderToRAM, MemoryStaysFlatOverManyRenderedFrames) {
    f = std::make_unique<InterpreterFixture>(1u << 20);
    gpu->attach(*f);
    f->select(FoundList::Family);
    writeFullSyncLoop(f->image, 0x40000);
    constexpr uint32_t Warmup = 32, Frames = 192;
    uint64_t before = 0, after = 0;
    const auto handOver = std::move(f->state->workloadQueue().onHandOver);
    f->state->workloadQueue().onHandOver = [&](const Workload &w) {
        handOver(w);
        if (f->submittedCount % 64 == 0) purgeFreedMemory();
        if (f->submittedCount == Warmup) before = heldBytes();
        if (f->submittedCount == Warmup + Frames) after = heldBytes();
    };
    f->state->budget.maxFrames = (Warmup + Frames) / 2;
    for (int task = 0; task < 2; task++) {
        testing::internal::CaptureStderr();
        f->run(FoundList::Start);
        testing::internal::GetCapturedStderr();
    }
    ASSERT_EQ(f->submittedCount, Warmup + Frames);
    // A frame left behind costs about a megabyte; allow a few kilobytes a frame of noise.
    EXPECT_LT(after, before + uint64_t(Frames) * 16384) << "grew by " << (int64_t(after) - int64_t(before)) / Frames
                                                          << " bytes a frame over " << Frames << " frames";
}

// The scripted frame (a depth clear, a fill, two shaded triangles and a texture rectangle, ended
// by a full sync) over and over through the interpreter and the GPU pieces, as the display-list
// driver runs them: after warm-up what the process holds stays flat.
TEST_F(RenderToRAM, ScriptedFramesHoldMemoryFlat) {
    recomp_context ctx;
    recomp_context_init(&ctx);
    scripted_frame::ScriptedFrame_Build(f->image.data(), &ctx);
    const uint32_t list = scripted_frame::kList & 0x1FFFFFFFu;
    constexpr uint32_t Warmup = 300, Frames = 1500;
    uint64_t before = 0;
    for (uint32_t i = 0; i < Frames; i++) {
        if (i == Warmup) before = heldBytes();
        // Keeps the sanitizer's quarantine from growing to gigabytes on a shared machine.
        if (i % 250 == 0) purgeFreedMemory();
        f->interpreter->loadUCodeGBI(0x80190000u, 0x80191000u, true);
        f->run(list);
    }
    const uint64_t after = heldBytes();
    ASSERT_EQ(f->submittedCount, Frames);
    const uint32_t measured = Frames - Warmup;
    EXPECT_LT(after, before + uint64_t(measured) * 4096) << "grew by " << (int64_t(after) - int64_t(before)) / measured
                                                           << " bytes a frame over " << measured << " frames";
}

// The vertex depth test is a compute pass between draws: it reads the depth drawn so far and the
// RSP's screen positions. The layer's synchronisation checks may report no hazard for it.
TEST_F(RenderToRAM, VertexDepthTestPassReadsWhatWasDrawn) {
    // The quads are drawn, then a triangle of the farther quad drawn only where its first vertex
    // passes the depth test against them.
    writePixelScene(f->image, false, 0, false, false);
    f->run(PixelScene::List);
    f->rsp().vertexTestZ(4);
    f->rsp().drawIndexedTri(4, 5, 6);
    f->rsp().endVertexTestZ();
    f->state->fullSync();
    ASSERT_EQ(f->submittedCount, 1u);
    uint32_t tested = 0;
    for (const CallView &v : callsOf(f->submitted->fbPairs[0])) tested += v.call().vertexTestZ == 1 ? 1 : 0;
    EXPECT_EQ(tested, 1u);
    EXPECT_EQ(f->submitted->testZIndexCount, 3u);
}

// The 16x16 pixels of the scene's texture rectangle in a colour image.
std::vector<uint16_t> rectanglePixels(const GuestImage &image) {
    std::vector<uint16_t> out;
    for (uint32_t y = 0; y < 16; y++) {
        for (uint32_t x = 0; x < 16; x++) out.push_back(image.r16(PixelScene::ColorImage + 2 * ((PixelScene::TexY + y) * PixelScene::Width + PixelScene::TexX + x)));
    }
    return out;
}

// A texture pack that names the rectangle's texture replaces what the rectangle draws.
TEST_F(RenderToRAM, TexturePackReplacesTheRectanglesTexture) {
    writePixelScene(f->image, false);
    f->run(PixelScene::List);
    ASSERT_EQ(f->submittedCount, 1u);
    uint64_t hash = 0;
    for (const DrawCallTile &tile : f->submitted->drawData.callTiles) {
        if (tile.valid && !tile.tileCopyUsed && tile.tmemHashOrID != 0) hash = tile.tmemHashOrID;
    }
    ASSERT_NE(hash, 0u);
    std::vector<uint16_t> own, replaced;
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (uint32_t y = 0; y < 16; y++) {
        for (uint32_t x = 0; x < 16; x++) {
            own.push_back(PixelScene::texel(x, y));
            uint8_t *p = &rgba[(y * 16 + x) * 4];
            p[0] = uint8_t(x * 16);
            p[1] = uint8_t(255 - y * 16);
            p[2] = uint8_t((x + y) * 8);
            p[3] = 255;
            replaced.push_back(uint16_t(cpu_ref::float4ToRGBA16({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f}, 0, false)));
        }
    }
    EXPECT_EQ(rectanglePixels(f->image), own);

    char key[17];
    std::snprintf(key, sizeof(key), "%016llx", (unsigned long long)hash);
    const std::string database = std::string(R"({"configuration":{"hashVersion":5,"autoPath":"prism","defaultOperation":"stall","defaultShift":"half"},)") +
                                 R"("textures":[{"path":"rect.png","hashes":{"prism":")" + key + R"("}}]})";
    prism_packs::TestFolder folder;
    prism_packs::writeFolder(folder.path / "pack", {{"prism.json", prism_packs::bytesOf(database)}, {"rect.png", prism_files::png(16, 16, rgba)}});
    // A cache that has not met the texture, so its upload meets the pack.
    f.reset();
    gpu = std::make_unique<FrameRenderer>(vd.renderInterface.get(), device());
    ASSERT_TRUE(gpu->ready());
    ASSERT_TRUE(gpu->textureCache->loadReplacementDirectory({folder.path / "pack", ""}));
    f = std::make_unique<InterpreterFixture>();
    gpu->attach(*f);
    f->select(GBIUCode::F3DEX2);
    writePixelScene(f->image, false);
    f->run(PixelScene::List);
    ASSERT_EQ(f->submittedCount, 1u);
    EXPECT_EQ(rectanglePixels(f->image), replaced);
}

// The driver unloads the Vulkan driver at exit; what that library leaks then has no module name
// to be told apart by, so the leak check stays off for the driver (the renderer's own leaks are
// checked in process above).
int runDriver(const std::vector<std::string> &args, std::string &out) {
    std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + PRISM_DL_DRIVER;
    for (const std::string &a : args) command += " " + a;
    command += " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --help is an answer, not a mistake: the usage on standard output and status 0.
TEST(DriverRendering, HelpPrintsTheUsageOnStandardOutput) {
    FILE *pipe = popen((std::string(PRISM_DL_DRIVER) + " --help 2>&1 >/dev/null").c_str(), "r");
    std::string err;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) err.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(err, "");
    std::string out;
    EXPECT_EQ(runDriver({"--help"}, out), 0);
    EXPECT_EQ(out.rfind("usage: prism-dl-driver IMAGE ", 0), 0u) << out;
    out.clear();
    EXPECT_EQ(runDriver({"image.bin"}, out), 2); // a mistake: the usage on stderr, status 2
    EXPECT_EQ(out.rfind("usage: prism-dl-driver IMAGE ", 0), 0u) << out;
}

// The driver renders a list headless on the device present and writes the image it drew.
TEST(DriverRendering, PngHoldsTheImageTheListDrew) {
    const std::string dir = ::testing::TempDir() + "prism-render-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    GuestImage image(4u << 20);
    const PixelScene scene = writePixelScene(image, false);
    const auto save = [&](const std::string &path) {
        const std::vector<uint8_t> bytes = image.consoleOrder();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    };
    save(dir + "/scene.bin");
    std::string out;
    ASSERT_EQ(runDriver({dir + "/scene.bin", "--dl", "0x10000", "--family", "F3DEX2", "--png", dir + "/scene.png", "--rdram-out", dir + "/after.bin"}, out), 0)
        << out;
    // One line says what was written where.
    char written[64];
    std::snprintf(written, sizeof written, "x%u PNG of the colour image at 0x%X)", PixelScene::FillY1 + 1, PixelScene::ColorImage);
    EXPECT_NE(out.find("wrote " + dir + "/scene.png (" + std::to_string(PixelScene::Width) + written + " and " + dir +
                       "/after.bin (guest memory, " + std::to_string(image.size()) + " bytes)\n"),
              std::string::npos)
        << out;
    int w = 0, h = 0, channels = 0;
    stbi_uc *png = stbi_load((dir + "/scene.png").c_str(), &w, &h, &channels, 4);
    ASSERT_NE(png, nullptr);
    // The image ends with the last row drawn.
    EXPECT_EQ(w, int(PixelScene::Width));
    EXPECT_EQ(h, int(PixelScene::FillY1 + 1));
    uint32_t wrong = 0;
    for (int i = 0; i < w * h; i++) {
        const float4 c = cpu_ref::rgba16ToFloat4(scene.color[size_t(i)]);
        for (int k = 0; k < 4; k++) wrong += png[i * 4 + k] != cpu_ref::floatToU8(c[k]) ? 1 : 0;
    }
    stbi_image_free(png);
    EXPECT_EQ(wrong, 0u);
    std::ifstream after(dir + "/after.bin", std::ios::binary);
    std::vector<uint8_t> memory((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
    ASSERT_EQ(memory.size(), size_t(image.size()));
    const uint32_t last = PixelScene::ColorImage + 2 * (PixelScene::FillY1 * PixelScene::Width + PixelScene::FillX1);
    EXPECT_EQ(uint16_t(memory[last] << 8 | memory[last + 1]), PixelScene::FillColor);

    // A list that only syncs draws nothing; a missing image is refused. Both say why.
    Commands{{image, PixelScene::List}}.fullSync();
    save(dir + "/empty.bin");
    out.clear();
    EXPECT_EQ(runDriver({dir + "/empty.bin", "--dl", "0x10000", "--family", "F3DEX2", "--png", dir + "/empty.png"}, out), 1);
    EXPECT_NE(out.find("drew nothing"), std::string::npos) << out;
    out.clear();
    EXPECT_EQ(runDriver({dir + "/missing.bin", "--dl", "0x10000", "--png", dir + "/missing.png"}, out), 1);
    EXPECT_NE(out.find("cannot open"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

// Five frames through the ring of four workloads, the fifth growing the first workload's pairs:
// the PNG still shows the image the first frame drew.
TEST(DriverRendering, PngOfAFrameWhoseWorkloadWasReused) {
    const std::string dir = ::testing::TempDir() + "prism-reuse-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    GuestImage image(1u << 20);
    const uint32_t colorImages[3] = {0x40000, 0x80000, 0xC0000};
    writeFifthFrameReusesTheFirstWorkload(image, colorImages);
    const std::vector<uint8_t> bytes = image.consoleOrder();
    std::ofstream(dir + "/list.bin", std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    std::string out;
    ASSERT_EQ(runDriver({dir + "/list.bin", "--dl", std::to_string(FoundList::Start), "--family", "F3DEX2", "--png", dir + "/list.png"}, out), 0)
        << out;
    EXPECT_NE(out.find("wrote " + dir + "/list.png (320x32 PNG of the colour image at 0x40000)"), std::string::npos) << out;
    int w = 0, h = 0, channels = 0;
    stbi_uc *png = stbi_load((dir + "/list.png").c_str(), &w, &h, &channels, 4);
    ASSERT_NE(png, nullptr);
    const float4 fill = cpu_ref::rgba16ToFloat4(FoundFillColor);
    uint32_t wrong = 0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < 32; x++) {
            for (int k = 0; k < 4; k++) wrong += png[(y * w + x) * 4 + k] != cpu_ref::floatToU8(fill[k]) ? 1 : 0;
        }
    }
    stbi_image_free(png);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(wrong, 0u);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace Prism::test
