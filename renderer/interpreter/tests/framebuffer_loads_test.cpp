// Texture loads that read frame buffers: closing the pair that drew them, TMEM regions that
// name tile copies, and the checks the backgrounds use.
#include <gtest/gtest.h>

#include "interpreter_fixture.h"

namespace Prism::test {
namespace {

constexpr uint32_t ColorAddress = 0x100000, DepthAddress = 0x140000, Width = 320, RowBytes = 640;

// A frame state whose current pair drew into the top 100 x 50 pixels of a 16-bit colour image
// and its depth image, and whose frame-buffer manager tracks the colour image.
struct DrawnScene : InterpreterFixture {
    Framebuffer *fb = nullptr;

    DrawnScene() {
        workload().addFramebufferPair(ColorAddress, 0, 2, Width, DepthAddress);
        FramebufferPair &pair = workload().currentFramebufferPair();
        pair.depthWrite = true;
        pair.drawColorRect = FixedRect(0, 0, 100 * 4, 50 * 4);
        pair.drawDepthRect = FixedRect(0, 0, 100 * 4, 50 * 4);
        fb = &state->framebufferManager.get(ColorAddress, 2, Width, 240);
        fb->fmt = 0;
        fb->lastWriteTimestamp = state->framebufferManager.nextWriteTimestamp();
    }
    // A 16-bit tile load of `rows` rows of `texels` texels from row `row` of the image at `address`.
    void loadRows(uint32_t address, uint32_t row, uint32_t texels, uint32_t rows, uint16_t tmem = 0) {
        rdp().setTextureImage(0, 2, Width, address);
        rdp().setTile(7, 0, 2, uint16_t(texels / 4), tmem, 0, 0, 0, 0, 0, 0, 0);
        rdp().loadTile(7, 0, uint16_t(row * 4), uint16_t((texels - 1) * 4), uint16_t((row + rows - 1) * 4));
    }
};

TEST(FramebufferLoads, ReadingADrawnAreaClosesThePair) {
    {
        DrawnScene s;
        s.loadRows(ColorAddress, 10, 32, 4);
        EXPECT_EQ(s.workload().fbPairSubmittedCount, 1u);
        EXPECT_EQ(s.workload().fbPairs[0].flushReason, FramebufferPair::FlushReason::NextPairSamplesColor);
        EXPECT_TRUE(s.rdp().colorImageChanged);
    }
    {
        DrawnScene s;
        s.loadRows(DepthAddress, 20, 32, 2);
        EXPECT_EQ(s.workload().fbPairSubmittedCount, 1u);
        EXPECT_EQ(s.workload().fbPairs[0].flushReason, FramebufferPair::FlushReason::NextPairSamplesDepth);
        // A closed pair makes the RDP check both images again before its next draw.
        EXPECT_TRUE(s.rdp().depthImageChanged);
    }
    {
        // Rows below what the pair drew: nothing closes.
        DrawnScene s;
        s.loadRows(ColorAddress, 60, 32, 4);
        EXPECT_EQ(s.workload().fbPairSubmittedCount, 0u);
    }
}

TEST(FramebufferLoads, LoadsFromAFramebufferRecordTileCopies) {
    DrawnScene s;
    FramebufferManager &manager = s.state->framebufferManager;
    s.loadRows(ColorAddress, 100, 64, 8);
    ASSERT_EQ(manager.regionsTMEM.size(), 1u);
    const FramebufferManager::RegionTMEM &region = manager.regionsTMEM.front();
    EXPECT_EQ(region.tmemStart, 0u);
    EXPECT_EQ(region.tmemEnd, 16u * 8);
    EXPECT_TRUE(region.pending);
    EXPECT_EQ(region.tile, (FramebufferTile{ColorAddress, 2, 0, 0, 100, 64, 108, 64, 0}));
    ASSERT_EQ(s.state->framebufferOperations.size(), 1u);
    const FramebufferOperation &op = s.state->framebufferOperations[0];
    EXPECT_EQ(op.type, FramebufferOperation::Type::TileCopy);
    EXPECT_EQ(op.tileCopy.tileCopyId, region.tileCopyId);
    EXPECT_EQ(op.tileCopy.tile, region.tile);

    // The same rectangle again: the same copy, no new operation.
    s.loadRows(ColorAddress, 100, 64, 8, 128);
    EXPECT_EQ(s.state->framebufferOperations.size(), 1u);
    EXPECT_EQ(manager.regionsTMEM.front().tileCopyId, op.tileCopy.tileCopyId);

    // A draw reading the first load as 16-bit RGBA matches while its pair is built ...
    FramebufferManager::CheckResult r = manager.checkRegionsTMEM(0, 128, 64, 2, 0, 0, false, 0);
    EXPECT_EQ(r.tileCopyId, op.tileCopy.tileCopyId);
    EXPECT_TRUE(r.pending);
    EXPECT_FALSE(r.reinterpret);
    EXPECT_EQ(r.width, 64u);
    EXPECT_EQ(r.height, 8u);
    // ... and after it is submitted no longer pends; read as 8-bit texels twice as wide it needs a reinterpretation.
    s.state->submitFramebufferPair(FramebufferPair::FlushReason::ColorImageChanged);
    r = manager.checkRegionsTMEM(0, 128, 128, 1, 2, 0, false, 0);
    EXPECT_FALSE(r.pending);
    EXPECT_TRUE(r.reinterpret);
    EXPECT_EQ(r.width, 128u);

    // A block load over the middle of the first range ends its use as a copy.
    s.rdp().setTextureImage(0, 2, Width, 0x300000);
    s.rdp().setTile(7, 0, 2, 0, 32, 0, 0, 0, 0, 0, 0, 0);
    s.rdp().loadBlock(7, 0, 0, 63, 0);
    EXPECT_EQ(manager.checkRegionsTMEM(0, 128, 64, 2, 0, 0, false, 0).tileCopyId, 0u);
    EXPECT_NE(manager.checkRegionsTMEM(128, 256, 64, 2, 0, 0, false, 0).tileCopyId, 0u);

    // The next frame hands out ids again, and a new GPU write of the frame buffer makes a new copy.
    s.state->tileCopyIds.nextFrame();
    s.fb->lastWriteTimestamp = manager.nextWriteTimestamp();
    s.state->framebufferOperations.clear();
    s.loadRows(ColorAddress, 100, 64, 8);
    EXPECT_EQ(s.state->framebufferOperations.size(), 1u);
}

// Without render-to-RAM the State hands out the ids and never makes the copies' textures: a copy
// of every frame still reuses the ids of the frames before, so nothing grows with the frames.
TEST(FramebufferLoads, ACopyEveryFrameHoldsTheTileCopiesConstant) {
    DrawnScene s;
    FramebufferManager &manager = s.state->framebufferManager;
    const TileCopyIds &ids = s.state->tileCopyIds;
    size_t copiesAfterWarmUp = 0;
    uint64_t largestAfterWarmUp = 0;
    for (uint32_t frame = 0; frame < 500; frame++) {
        // The GPU drew the frame buffer again, so each frame copies it anew.
        s.fb->lastWriteTimestamp = manager.nextWriteTimestamp();
        s.loadRows(ColorAddress, 100, 64, 8);
        ASSERT_EQ(s.state->framebufferOperations.size(), 1u) << frame;
        s.state->fullSync();
        if (frame == 1) {
            copiesAfterWarmUp = ids.size();
            largestAfterWarmUp = ids.largest();
        }
    }
    EXPECT_EQ(ids.size(), copiesAfterWarmUp);
    EXPECT_EQ(ids.largest(), largestAfterWarmUp);
    EXPECT_TRUE(manager.tileCopies.empty()) << "no texture made without render-to-RAM";
    EXPECT_LE(copiesAfterWarmUp, 2u);
}

TEST(FramebufferLoads, PaletteLoadsAndSwitchedOffCopiesRecordPlainRegions) {
    DrawnScene s;
    FramebufferManager &manager = s.state->framebufferManager;
    s.rdp().setTextureImage(0, 2, Width, ColorAddress + 200 * RowBytes);
    s.rdp().setTile(7, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
    s.rdp().loadTLUT(7, 0, 0, 15 * 4, 0);
    ASSERT_EQ(manager.regionsTMEM.size(), 1u);
    EXPECT_FALSE(manager.regionsTMEM.front().tile.valid());
    EXPECT_EQ(manager.regionsTMEM.front().tmemStart, 256u);
    EXPECT_EQ(manager.regionsTMEM.front().tmemEnd, 260u);
    EXPECT_TRUE(s.state->framebufferOperations.empty());
    EXPECT_TRUE(manager.checkRegionsTMEM(0, 16, 16, 0, 2, 0, true, 0).pending);

    DrawnScene off;
    off.state->emulatorConfig->framebuffer.copyWithGPU = false;
    off.loadRows(ColorAddress, 100, 64, 8);
    EXPECT_TRUE(off.state->framebufferManager.regionsTMEM.empty());
    EXPECT_TRUE(off.state->framebufferOperations.empty());
}

TEST(FramebufferLoads, TileCopyCheckOfABackgroundLoad) {
    DrawnScene s;
    s.rdp().setTextureImage(0, 2, Width, ColorAddress);
    s.rdp().setTile(7, 0, 2, Width / 4, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(s.rdp().loadTileCopyCheck(7, 0, 0, (Width - 1) * 4, 239 * 4));
    // The check reads what the pair drew: the pair is closed first.
    EXPECT_EQ(s.workload().fbPairSubmittedCount, 1u);
    EXPECT_FALSE(s.rdp().loadTileCopyCheck(7, 8, 0, 4, 239 * 4));
    s.rdp().setTextureImage(0, 2, Width, 0x300000);
    EXPECT_FALSE(s.rdp().loadTileCopyCheck(7, 0, 0, (Width - 1) * 4, 239 * 4));
    // Nothing was recorded or loaded.
    EXPECT_TRUE(s.workload().drawData.loadOperations.empty());
    EXPECT_TRUE(s.state->framebufferManager.regionsTMEM.empty());
}

TEST(FramebufferLoads, GuestMemoryCheckBeforeAListUploadsCpuWrites) {
    DrawnScene s;
    Framebuffer &fb = *s.fb;
    fb.ramBytes = Width * 240 * 2;
    fb.lastWriteType = Framebuffer::Type::Color;
    std::vector<uint8_t> native(fb.ramBytes);
    for (uint32_t i = 0; i < native.size(); i++) native[i] = s.image.host[(ColorAddress + i) ^ 3];
    fb.nativeTarget.storeNative(0, 240, Width, 2, native.data());
    s.state->fullSync(); // takes the frame buffer's hash
    s.image.w8(ColorAddress + 1000, 0x77);
    s.state->checkRDRAM();
    ASSERT_EQ(s.state->framebufferOperations.size(), 1u);
    EXPECT_EQ(s.state->framebufferOperations[0].type, FramebufferOperation::Type::WriteChanges);
    // The bytes as they were before the list are stored for the workload.
    const FramebufferStorage::Handle *handle = s.workload().fbStorage.get(0, ColorAddress);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(s.workload().fbStorage.getRDRAM(*handle)[1000 ^ 3], 0x77);
    // Only once per frame.
    s.state->framebufferOperations.clear();
    s.image.w8(ColorAddress + 2000, 0x78);
    s.state->checkRDRAM();
    EXPECT_TRUE(s.state->framebufferOperations.empty());
}

} // namespace
} // namespace Prism::test
