// A frame interpreted on the Gfx Thread, handed to the workload queue, drawn by its render thread
// and shown in a window by the present thread from the frame buffer's own render target, on
// lavapipe with validation on.
#include <gtest/gtest.h>

#include <array>

#include "gpu_upload.h"
#include "present_window.h"

namespace Prism::test {
namespace {

constexpr uint32_t ColorImage = 0x100000;
constexpr uint32_t Width = 320, Height = 240;

// An F3DEX2 list: a red frame with a blue 80 x 40 rectangle at (40, 20), closed by a full sync.
void writeFrame(GuestImage &image) {
    ListWriter dl{image, SceneLayout::MainList};
    dl.cmd(0xFF000000 | (0 << 21) | (2 << 19) | (Width - 1), ColorImage);
    dl.cmd(0xED000000, ((Width * 4) << 12) | (Height * 4));
    dl.cmd(0xE3000000 | ((32 - 20 - 2) << 8) | 1, 3u << 20); // fill cycle
    dl.cmd(0xF7000000, 0xF801F801);                           // RGBA5551 red, twice
    dl.cmd(0xF6000000 | (((Width - 1) * 4) << 12) | ((Height - 1) * 4), 0);
    dl.cmd(0xF7000000, 0x003F003F); // blue
    dl.cmd(0xF6000000 | ((119 * 4) << 12) | (59 * 4), ((40 * 4) << 12) | (20 * 4));
    dl.cmd(0xE9000000, 0); // full sync
    dl.cmd(0xDF000000, 0);
}

struct FrameRenderPassWindow : ::testing::Test, FrameWindowRig {
    void SetUp() override {
        open(0, 0, Width, Height, [](SharedQueueResources &shared, WorkloadQueue &) {
            shared.userConfig.resolution = UserConfiguration::Resolution::Original;
            shared.userConfig.aspectRatio = UserConfiguration::AspectRatio::Original;
        });
    }
    void TearDown() override { close(); }
};

TEST_F(FrameRenderPassWindow, AScriptedFrameIsShownFromItsFrameBuffersTarget) {
    ShownImages shown(*this);
    // Guest memory under the frame buffer holds green: the guest-memory path would show that.
    for (uint32_t i = 0; i < Width * Height * 2; i += 4) gfx->image.w32(ColorImage + i, 0x07C107C1u);
    writeFrame(gfx->image);
    gfx->run(SceneLayout::MainList);
    retrace(ColorImage);

    const std::array<uint8_t, 3> red{255, 0, 0}, blue{0, 0, 255};
    const struct {
        uint32_t x, y;
        std::array<uint8_t, 3> colour;
    } probes[] = {{4, 4, red}, {300, 230, red}, {41, 21, blue}, {118, 58, blue}, {130, 40, red}, {80, 61, red}};
    {
        // The render thread's own result, in the shared render-target manager.
        std::lock_guard lock(shared.renderTargetMutex);
        RenderTarget *target = shared.renderTargetManager.get(RenderTargetKey(ColorImage, Width, 2, Framebuffer::Type::Color));
        ASSERT_FALSE(target->isEmpty());
        ASSERT_GE(target->width, Width);
        ASSERT_GE(target->height, Height);
        const std::vector<uint8_t> pixels = prism_test::readTexture(vd.device.get(), readWorker.get(), target->texture.get(), Width, Height, 4);
        for (const auto &p : probes) {
            const uint8_t *texel = &pixels[(size_t(p.y) * Width + p.x) * 4];
            EXPECT_EQ((std::array<uint8_t, 3>{texel[0], texel[1], texel[2]}), p.colour) << "target at " << p.x << "," << p.y;
        }
        const Framebuffer *fb = shared.framebufferManager.find(ColorImage);
        ASSERT_NE(fb, nullptr);
        EXPECT_EQ(fb->lastWriteType, Framebuffer::Type::Color);
        EXPECT_EQ(shared.drawnColorAddresses.count(ColorImage), 1u);
    }
    // What reached the window: one image, the target's pixels where the VI places them.
    const std::vector<ShownImage> images = shown.take();
    ASSERT_EQ(images.size(), 1u);
    for (const auto &p : probes) EXPECT_EQ(images[0].at(p.x, p.y), p.colour) << "shown at " << p.x << "," << p.y;
}

// A frame that draws the top of its frame buffer only: the VI shows all 240 lines, and the lines
// below the last drawn one are the guest memory's, as the CPU left them (a border, text).
TEST_F(FrameRenderPassWindow, LinesBelowTheDrawnOnesComeFromGuestMemory) {
    constexpr uint32_t DrawnRows = 200;
    ShownImages shown(*this);
    for (uint32_t i = 0; i < Width * Height * 2; i += 4) gfx->image.w32(ColorImage + i, 0x07C107C1u);
    ListWriter dl{gfx->image, SceneLayout::MainList};
    dl.cmd(0xFF000000 | (0 << 21) | (2 << 19) | (Width - 1), ColorImage);
    dl.cmd(0xED000000, ((Width * 4) << 12) | (Height * 4));
    dl.cmd(0xE3000000 | ((32 - 20 - 2) << 8) | 1, 3u << 20); // fill cycle
    dl.cmd(0xF7000000, 0xF801F801);                           // RGBA5551 red, twice
    dl.cmd(0xF6000000 | (((Width - 1) * 4) << 12) | ((DrawnRows - 1) * 4), 0);
    dl.cmd(0xE9000000, 0); // full sync
    dl.cmd(0xDF000000, 0);
    gfx->run(SceneLayout::MainList);
    retrace(ColorImage);

    const std::vector<ShownImage> images = shown.take();
    ASSERT_EQ(images.size(), 1u);
    const std::array<uint8_t, 3> red{255, 0, 0}, green{0, 255, 0};
    for (uint32_t x : {0u, 160u, Width - 1}) {
        for (uint32_t y : {0u, DrawnRows - 1}) EXPECT_EQ(images[0].at(x, y), red) << "shown at " << x << "," << y;
        for (uint32_t y : {DrawnRows, 230u, Height - 1}) EXPECT_EQ(images[0].at(x, y), green) << "shown at " << x << "," << y;
    }
}

} // namespace
} // namespace Prism::test
