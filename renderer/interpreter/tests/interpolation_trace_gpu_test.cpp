// A moving quad traced through the whole chain in a window: the Gfx Thread interprets one frame
// per two retraces (a game at 30 frames a second), the render thread matches each frame against
// the previous one and draws it as two output frames for a display rate of 60, and the present
// thread shows both. Every image shown is read back from the swap chain.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "present_window.h"

namespace Prism::test {
namespace {

constexpr uint32_t FrameBuffers[2] = {0x100000, 0x140000};
constexpr uint32_t Data = 0x20000; // segment 1
constexpr uint32_t Vertices = 0x000, Viewport = 0x100, Projection = 0x140, Camera = 0x180, Model = 0x1C0;
constexpr int QuadSize = 40, QuadTop = 100;

void identity(double m[4][4]) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) m[i][j] = i == j ? 1.0 : 0.0;
}

// One game frame: a black 320 x 240 frame buffer with a yellow 40 x 40 quad whose model matrix
// moves it to `modelX` and whose camera (multiplied onto the projection, as games load it) moves
// the view by `cameraX`; an orthographic projection maps one unit to one pixel.
void writeFrame(GuestImage &image, uint32_t frameBuffer, int modelX, int cameraX) {
    const uint16_t corners[4][2] = {{0, 0}, {QuadSize, 0}, {QuadSize, QuadSize}, {0, QuadSize}};
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t a = Data + Vertices + 16 * i;
        image.w16(a, corners[i][0]);
        image.w16(a + 2, corners[i][1]);
        image.w16(a + 4, 0);
        image.w32(a + 12, 0xFFFF00FFu);
    }
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < 8; i++) image.w16(Data + Viewport + 2 * i, uint16_t(viewport[i]));
    double m[4][4];
    identity(m);
    m[0][0] = 1.0 / 160.0;
    m[1][1] = -1.0 / 120.0;
    m[2][2] = 1.0 / 1024.0;
    m[3][0] = -1.0;
    m[3][1] = 1.0;
    image.fixedMatrix(Data + Projection, m);
    identity(m);
    m[3][0] = cameraX;
    image.fixedMatrix(Data + Camera, m);
    identity(m);
    m[3][0] = modelX;
    m[3][1] = QuadTop;
    image.fixedMatrix(Data + Model, m);

    const uint32_t seg1 = 0x01000000;
    ListWriter dl{image, SceneLayout::MainList};
    dl.cmd(0xDB060000 | (1 * 4), Data);
    dl.cmd(0xFF000000 | (0 << 21) | (2 << 19) | (320 - 1), frameBuffer);
    dl.cmd(0xED000000, ((320 * 4) << 12) | (240 * 4));
    dl.cmd(0xE3000000 | ((32 - 20 - 2) << 8) | 1, 3u << 20); // fill cycle
    dl.cmd(0xF7000000, 0x00010001);                           // black
    dl.cmd(0xF6000000 | ((319 * 4) << 12) | (239 * 4), 0);
    dl.cmd(0xE3000000 | ((32 - 20 - 2) << 8) | 1, 0);  // one cycle
    dl.cmd(0xE200001C, 0x0F0A4000);                    // opaque surface
    dl.cmd(0xFCFFFFFF, 0xFFFE793C);                    // shade colour
    dl.cmd(0xD9000000, 0x00200004);                    // shade, smooth; no depth, no culling
    dl.cmd(0xDC080008 | ((16 / 8 - 1) << 19), seg1 | Viewport);
    dl.cmd(0xDA380007, seg1 | Projection); // projection, load
    dl.cmd(0xDA380005, seg1 | Camera);     // projection, multiply
    dl.cmd(0xDA380003, seg1 | Model);      // model view, load
    dl.cmd(0x01000000 | (4 << 12) | (4 << 1), seg1 | Vertices);
    dl.cmd(0x06000000 | (0u << 17) | (1u << 9) | (2u << 1), (0u << 17) | (2u << 9) | (3u << 1));
    dl.cmd(0xE9000000, 0); // full sync
    dl.cmd(0xDF000000, 0);
}

// Left edge and width of the quad on the row through its middle; nullopt when the row shows
// anything but black and yellow.
struct Span {
    int left = -1, width = 0;
};
std::optional<Span> quadSpan(const ShownImage &image) {
    Span s;
    const uint32_t y = QuadTop + QuadSize / 2;
    for (uint32_t x = 0; x < image.width; x++) {
        const auto c = image.at(x, y);
        const bool black = c[0] < 8 && c[1] < 8 && c[2] < 8, yellow = c[0] > 247 && c[1] > 247 && c[2] < 8;
        if (!black && !yellow) return std::nullopt;
        if (!yellow) continue;
        if (s.left < 0) s.left = int(x);
        if (int(x) != s.left + s.width) return std::nullopt; // two pieces
        s.width++;
    }
    return s;
}

struct InterpolationTrace : ::testing::Test, FrameWindowRig {
    void SetUp() override {
        open(0, 0, 320, 240, [](SharedQueueResources &shared, WorkloadQueue &workloads) {
            shared.userConfig.resolution = UserConfiguration::Resolution::Original;
            shared.userConfig.aspectRatio = UserConfiguration::AspectRatio::Original;
            shared.userConfig.refreshRate = UserConfiguration::RefreshRate::Manual;
            shared.userConfig.refreshRateTarget = 60;
            // Every frame is drawn however slow the machine: the frame budget sees no time pass.
            workloads.budgetClock = [] { return int64_t(0); };
        });
    }
    void TearDown() override { close(); }
};

TEST_F(InterpolationTrace, TwoFramesPerGameFrameWithTheQuadMidway) {
    ShownImages shown(*this);
    // The quad moves 24 pixels a frame at a still camera, then stands while the camera pans.
    constexpr int Step = 24, ObjectFrames = 9, CameraFrames = 4;
    struct Pose {
        int modelX, cameraX;
    };
    std::vector<Pose> script;
    for (int n = 0; n < ObjectFrames; n++) script.push_back({16 + Step * n, -8});
    for (int n = 1; n <= CameraFrames; n++) script.push_back({16 + Step * (ObjectFrames - 1), -8 - Step * n});

    // Three origin switches every second retrace give a rate of 30; the full sync after them is the
    // first whose workload is interpolated.
    constexpr size_t FirstInterpolated = 4;
    std::vector<Span> real;
    for (size_t n = 0; n < script.size(); n++) {
        SCOPED_TRACE("game frame " + std::to_string(n));
        const uint32_t frameBuffer = FrameBuffers[n & 1];
        writeFrame(gfx->image, frameBuffer, script[n].modelX, script[n].cameraX);
        gfx->run(SceneLayout::MainList);
        retrace(frameBuffer);
        retrace(frameBuffer);
        const std::vector<ShownImage> images = shown.take();
        const size_t expected = n < FirstInterpolated ? 1 : 2;
        ASSERT_EQ(images.size(), expected) << "output frames";
        std::vector<Span> spans;
        for (const ShownImage &image : images) {
            const std::optional<Span> s = quadSpan(image);
            ASSERT_TRUE(s.has_value()) << "a clean quad on black";
            EXPECT_NEAR(s->width, QuadSize, 1);
            spans.push_back(*s);
        }
        EXPECT_NEAR(spans.back().left, script[n].modelX + script[n].cameraX, 1) << "the game frame itself";
        if (n >= FirstInterpolated) {
            const double midway = 0.5 * (real.back().left + spans.back().left);
            EXPECT_NEAR(spans.front().left, midway, 1) << "the in-between frame";
        }
        real.push_back(spans.back());
    }
}

} // namespace
} // namespace Prism::test
