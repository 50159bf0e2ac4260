// Tile copies and reinterpretations recorded by the frame-buffer manager and run on the
// software device with validation on, read back and compared with a CPU statement of the
// reinterpretation program.
#include <cmath>
#include <cstring>
#include <random>

#include "prism/gpu/framebuffer_manager.h"
#include "prism/gpu/tile_copy_ids.h"
#include "program_harness.h"

namespace Prism {
namespace {

using RL = rhi::RenderTextureLayout;

// The program tests' device, worker and shader library.
class FramebufferOperations : public prism_test::ProgramTest {};

// The reinterpretation of a 16-bit RGBA texel as two 8-bit palette indices, as the program
// computes it: re-encoded as a console pixel with the magic-square dither, split into bytes,
// looked up as big-endian RGBA 5-5-5-1 palette entries.
std::array<float, 4> reinterpretAsIndex(const uint8_t *rgba8, uint32_t x, uint32_t qx, uint32_t qy, const uint8_t *tmem) {
    static const uint32_t magic[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
    const uint32_t dither = magic[(qy & 3) * 4 + (qx & 3)];
    uint32_t word = 0;
    for (int c = 0; c < 3; c++) {
        const float v = float(rgba8[c]) / 255.0f;
        const uint32_t b = uint32_t(std::nearbyint(std::fmin(std::fmax(v * 255.0f, 0.0f), 255.0f)));
        word |= (std::min<uint32_t>(b + dither, 255) >> 3) << (11 - 5 * c);
    }
    const uint32_t alpha = uint32_t(std::fmod(std::nearbyint(float(rgba8[3]) / 255.0f * 255.0f), 8.0f));
    word |= (alpha & 4) ? 1 : 0;
    const uint32_t index = (x % 2 == 0) ? (word >> 8) : (word & 0xFF);
    const uint32_t entry = (uint32_t(tmem[(2048 + 8 * index) & 4095]) << 8) | tmem[(2049 + 8 * index) & 4095];
    const auto widen = [](uint32_t v) { return float((v << 3) | (v >> 2)) / 255.0f; };
    return {widen((entry >> 11) & 31), widen((entry >> 6) & 31), widen((entry >> 1) & 31), (entry & 1) ? 1.0f : 0.0f};
}

TEST_F(FramebufferOperations, SixteenBitCopyReadAsPaletteIndices) {
    constexpr uint32_t Address = 0x100000, W = 16, H = 8;
    FramebufferManager manager;
    RenderTargetManager targets;
    RenderWorker copyWorker(vd->device.get(), "Texture Copy", rhi::RenderCommandListType::COPY);
    TextureCache cache(worker, &copyWorker, 0, library);
    Framebuffer &fb = manager.get(Address, 2, W, H);
    fb.fmt = 0;
    fb.lastWriteType = Framebuffer::Type::Color;

    // What the GPU drew into the frame buffer's target.
    std::mt19937 rng(21);
    std::vector<uint8_t> pixels(W * H * 4);
    for (auto &b : pixels) b = uint8_t(rng());
    RenderTarget &target = *targets.get(RenderTargetKey(Address, W, 2, Framebuffer::Type::Color));
    {
        RenderWorkerExecution exec(worker);
        ASSERT_TRUE(target.resize(worker, W, H));
    }
    upload(target.texture.get(), W, H, pixels);

    // The palette: TMEM as the texture cache keeps raw uploads.
    std::vector<uint8_t> tmem(4096);
    for (auto &b : tmem) b = uint8_t(rng());
    const uint64_t tlutHash = 0xC0FFEE;
    cache.queueGPUUploadTMEM(tlutHash, 1, tmem.data(), 4096, 0, 0, 0, LoadTile(), false);
    cache.waitForGPUUploads();

    TileCopyIds ids;
    const uint64_t copyId = ids.issue(W, H);
    const uint64_t indexId = ids.issue(2 * W, H);
    const uint64_t plainId = ids.issue(2 * W, H);
    std::vector<FramebufferOperation> operations;
    operations.push_back(makeTileCopyTMEM(copyId, FramebufferTile{Address, 2, 0, 0, 0, W, H, W, 0}));
    operations.push_back(makeTileReintepretation(copyId, 2, 0, indexId, 1, 2, true, false, {0, 0}, {~0u, ~0u}, tlutHash, 0x8000));
    // Without a palette the dummy one is bound (every value then reads as unchanged colour).
    operations.push_back(makeTileReintepretation(copyId, 2, 0, plainId, 2, 0, true, false, {0, 0}, {~0u, ~0u}, 0, 0));
    std::set<RenderTarget *> resized;
    {
        RenderWorkerExecution exec(worker);
        manager.performOperations(worker, nullptr, nullptr, library, &cache, operations, targets, {1.0f, 1.0f}, 0, 1, &resized);
    }
    EXPECT_TRUE(resized.empty());
    ASSERT_EQ(manager.cmdListCopies.records.size(), 1u);
    ASSERT_EQ(manager.cmdListReinterpretations.records.size(), 2u);
    EXPECT_EQ(manager.cmdListReinterpretations.records[0].constants.tlutFormat, 0x8001u);
    EXPECT_FLOAT_EQ(manager.tileCopies[indexId].sampleScale, 0.5f);
    EXPECT_EQ(manager.tileCopies[indexId].width, 2 * W);

    // The copy is the target texel for texel.
    const auto copied = read(manager.tileCopies[copyId].texture.get(), W, H, 4);
    EXPECT_EQ(copied, pixels);
    // The reinterpretation against the CPU statement, within one step of 8 bits.
    const auto indexed = read(manager.tileCopies[indexId].texture.get(), 2 * W, H, 4);
    for (uint32_t y = 0; y < H; y++) {
        for (uint32_t x = 0; x < 2 * W; x++) {
            const uint32_t sx = x / 2;
            const auto expected = reinterpretAsIndex(&pixels[(y * W + sx) * 4], x, sx, y, tmem.data());
            for (int c = 0; c < 4; c++) {
                ASSERT_NEAR(indexed[(y * 2 * W + x) * 4 + c] / 255.0f, expected[c], 1.0f / 255.0f + 1e-6f) << x << "," << y << " channel " << c;
            }
        }
    }
    const auto plain = read(manager.tileCopies[plainId].texture.get(), W, H, 4);
    EXPECT_EQ(plain, pixels);

    // The next batch reuses the descriptor sets; a copy of an untracked frame buffer is skipped.
    manager.performOperations(worker, nullptr, nullptr, library, &cache, {}, targets, {1.0f, 1.0f}, 0, 2, nullptr);
    std::vector<FramebufferOperation> again = {operations[1]};
    again.push_back(makeTileCopyTMEM(ids.issue(W, H), FramebufferTile{0x200000, 2, 0, 0, 0, W, H, W, 0}));
    {
        RenderWorkerExecution exec(worker);
        manager.performOperations(worker, nullptr, nullptr, library, &cache, again, targets, {1.0f, 1.0f}, 0, 2, nullptr);
    }
    EXPECT_EQ(manager.reinterpretDescriptorSets.size(), 2u);
    EXPECT_EQ(manager.cmdListCopies.records.size(), 0u);
    EXPECT_TRUE(manager.tileCopiesInFlight.empty());
}

TEST_F(FramebufferOperations, ChangesAndTargetsOnTheDevice) {
    FramebufferChangePool pool;
    FramebufferChange *color = pool.use(worker, FramebufferChange::Type::Color, 20, 10, false);
    FramebufferChange *depth = pool.use(worker, FramebufferChange::Type::Depth, 20, 10, false);
    ASSERT_TRUE(color && depth);
    ASSERT_TRUE(color->pixelTexture && color->booleanTexture && color->textureSet && color->storageSet);
    EXPECT_EQ(color->pixelTexture->getDesc().format, rhi::RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(depth->pixelTexture->getDesc().format, rhi::RenderFormat::R32_FLOAT);
    EXPECT_EQ(color->pixelTexture->getDesc().width, 32u);

    // A change drawn over a target writes only its flagged pixels.
    RenderTarget target(0x100000, Framebuffer::Type::Color, {}, false);
    {
        RenderWorkerExecution exec(worker);
        ASSERT_TRUE(target.resize(worker, 32, 32));
        EXPECT_FALSE(target.resize(worker, 16, 16));
        target.clearColorTarget(worker);
    }
    std::vector<uint8_t> values(32 * 32 * 4, 200), flags(32 * 32, 0);
    flags[3] = 1;
    upload(color->pixelTexture.get(), 32, 32, values);
    {
        auto staging = vd->device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(flags.size()));
        std::memcpy(staging->map(), flags.data(), flags.size());
        staging->unmap();
        RenderWorkerExecution exec(worker);
        worker->commandList->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{color->booleanTexture.get(), RL::COPY_DEST});
        rhi::RenderTextureCopyLocation location;
        location.texture = color->booleanTexture.get();
        location.buffer = staging.get();
        worker->commandList->copyBufferToTexture(location, rhi::RenderBox{0, 0, 0, 32, 32, 1});
        target.copyFromChanges(worker, *color, 32, 32, 0, library);
        target.resolveTarget(worker, library);
    }
    const auto out = read(target.texture.get(), 32, 32, 4);
    EXPECT_EQ(out[3 * 4], 200);
    EXPECT_EQ(out[4 * 4], 0);
}

} // namespace
} // namespace Prism
