#pragma once

// Test support: a guest-memory image, a command writer, and one 3D scene written in the encoding
// of each F3D-style family.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "prism/interpreter/display_list.h"

namespace Prism::test {

// Guest memory from RDRAM offset 0, words in host order as the interpreter reads it.
struct GuestImage {
    std::vector<uint8_t> host;

    explicit GuestImage(uint32_t size) : host(size, 0) {}
    uint8_t *data() { return host.data(); }
    uint32_t size() const { return uint32_t(host.size()); }
    void w32(uint32_t a, uint32_t v) { std::memcpy(&host[a], &v, 4); }
    void w16(uint32_t a, uint16_t v) { std::memcpy(&host[a ^ 2], &v, 2); }
    void w8(uint32_t a, uint8_t v) { host[a ^ 3] = v; }
    uint16_t r16(uint32_t a) const {
        uint16_t v;
        std::memcpy(&v, &host[a ^ 2], 2);
        return v;
    }
    uint32_t r32(uint32_t a) const {
        uint32_t v;
        std::memcpy(&v, &host[a], 4);
        return v;
    }
    void wf(uint32_t a, float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        w32(a, v);
    }
    // The console's s15.16 matrix: integer halves of all elements, then fraction halves.
    void fixedMatrix(uint32_t a, const double m[4][4]) {
        int32_t fixed[16];
        for (int e = 0; e < 16; e++) fixed[e] = int32_t(std::lround(m[e / 4][e % 4] * 65536.0));
        for (int w = 0; w < 8; w++) {
            const uint32_t hi = uint32_t(fixed[2 * w]), lo = uint32_t(fixed[2 * w + 1]);
            w32(a + 4 * w, (hi & 0xFFFF0000u) | (lo >> 16));
            w32(a + 32 + 4 * w, (hi << 16) | (lo & 0xFFFF));
        }
    }
    // The image in the console's byte order (as a memory dump is stored).
    std::vector<uint8_t> consoleOrder() const {
        std::vector<uint8_t> out(host.size());
        for (size_t i = 0; i < host.size(); i++) out[i] = host[i ^ 3];
        return out;
    }
};

// The double-precision value a fixed-point matrix element holds.
inline double quantised(double v) { return double(int32_t(std::lround(v * 65536.0))) / 65536.0; }

struct ListWriter {
    GuestImage &image;
    uint32_t address;
    void cmd(uint32_t w0, uint32_t w1) {
        image.w32(address, w0);
        image.w32(address + 4, w1);
        address += 8;
    }
};

// Layout of the scene in guest memory.
struct SceneLayout {
    static constexpr uint32_t MainList = 0x10000;
    static constexpr uint32_t SubList = 0x11000;
    static constexpr uint32_t Segment1 = 0x20000; // vertices, colour table, viewport, matrices
    static constexpr uint32_t Vertices = 0x0000;  // offsets inside segment 1
    static constexpr uint32_t ColorTable = 0x0400;
    static constexpr uint32_t Viewport = 0x0800;
    static constexpr uint32_t Projection = 0x0900;
    static constexpr uint32_t Modelview = 0x0A00;
    static constexpr uint32_t ColorImage = 0x100000;
    static constexpr uint32_t DepthImage = 0x140000;
    static constexpr uint32_t Combine0 = 0xFC121824, Combine1 = 0xFF33FFFF;
};

struct SceneVertex {
    int16_t x, y, z, s, t;
    uint8_t r, g, b, a;
};

inline const SceneVertex SceneVertices[4] = {{-50, -50, 0, 0, 0, 255, 0, 0, 255},
                                             {50, -50, 0, 1024, 0, 0, 255, 0, 255},
                                             {50, 50, -20, 1024, 1024, 0, 0, 255, 255},
                                             {-50, 50, 10, 0, 1024, 255, 255, 255, 128}};

struct SceneMatrices {
    double projection[4][4];
    double modelview[4][4];
};

inline SceneMatrices sceneMatrices() {
    SceneMatrices m{};
    const double f = 1.0 / std::tan(0.5), aspect = 4.0 / 3.0, n = 10.0, fa = 1000.0;
    double p[4][4] = {{f / aspect, 0, 0, 0}, {0, f, 0, 0}, {0, 0, (n + fa) / (n - fa), -1}, {0, 0, 2 * n * fa / (n - fa), 0}};
    const double c = std::cos(0.5), s = std::sin(0.5);
    double mv[4][4] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {10, -5, -300, 1}};
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            m.projection[i][j] = quantised(p[i][j]);
            m.modelview[i][j] = quantised(mv[i][j]);
        }
    }
    return m;
}

// Screen position of a scene vertex, in double precision, with the scene's viewport.
struct ScreenPoint {
    double x, y, z;
};

inline ScreenPoint referenceScreen(const SceneVertex &v) {
    const SceneMatrices m = sceneMatrices();
    const double in[4] = {double(v.x), double(v.y), double(v.z), 1.0};
    double world[4] = {}, clip[4] = {};
    for (int j = 0; j < 4; j++)
        for (int k = 0; k < 4; k++) world[j] += in[k] * m.modelview[k][j];
    for (int j = 0; j < 4; j++)
        for (int k = 0; k < 4; k++) clip[j] += world[k] * m.projection[k][j];
    return {clip[0] / clip[3] * 160.0 + 160.0, -clip[1] / clip[3] * 120.0 + 120.0,
            clip[2] / clip[3] * (511.0 / 1024.0) + 511.0 / 1024.0};
}

// Writes the scene's data and its display list in the encoding of `family`. The list sets the
// images, scissor, combiner and modes, draws a fill rectangle and a texture rectangle, calls a
// sub-list that loads four vertices and draws two triangles, and ends with a full sync.
inline void writeScene(GuestImage &image, GBIUCode family) {
    using L = SceneLayout;
    const bool ex2 = family == GBIUCode::F3DEX2 || family == GBIUCode::F3DZEX2 || family == GBIUCode::L3DEX2;
    const bool pd = family == GBIUCode::F3DPD;
    const uint32_t seg1 = 0x01000000;

    // Data in segment 1.
    for (int i = 0; i < 4; i++) {
        const SceneVertex &v = SceneVertices[i];
        if (pd) {
            const uint32_t a = L::Segment1 + L::Vertices + 12 * uint32_t(i);
            image.w16(a, uint16_t(v.x));
            image.w16(a + 2, uint16_t(v.y));
            image.w16(a + 4, uint16_t(v.z));
            image.w8(a + 7, uint8_t(4 * i));
            image.w16(a + 8, uint16_t(v.s));
            image.w16(a + 10, uint16_t(v.t));
            const uint32_t c = L::Segment1 + L::ColorTable + 4 * uint32_t(i);
            image.w32(c, uint32_t(v.r) << 24 | uint32_t(v.g) << 16 | uint32_t(v.b) << 8 | v.a);
        } else {
            const uint32_t a = L::Segment1 + L::Vertices + 16 * uint32_t(i);
            image.w16(a, uint16_t(v.x));
            image.w16(a + 2, uint16_t(v.y));
            image.w16(a + 4, uint16_t(v.z));
            image.w16(a + 8, uint16_t(v.s));
            image.w16(a + 10, uint16_t(v.t));
            image.w32(a + 12, uint32_t(v.r) << 24 | uint32_t(v.g) << 16 | uint32_t(v.b) << 8 | v.a);
        }
    }
    const uint32_t vp = L::Segment1 + L::Viewport;
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (int i = 0; i < 8; i++) image.w16(vp + 2 * uint32_t(i), uint16_t(viewport[i]));
    const SceneMatrices m = sceneMatrices();
    image.fixedMatrix(L::Segment1 + L::Projection, m.projection);
    image.fixedMatrix(L::Segment1 + L::Modelview, m.modelview);

    ListWriter dl{image, L::MainList};
    const uint32_t rdpHalf1 = ex2 ? 0xE1 : (family == GBIUCode::F3DWAVE ? 0xB3 : 0xB4);
    const uint32_t endDl = ex2 ? 0xDF : 0xB8;
    // Segment 1.
    if (ex2) {
        dl.cmd(0xDB060000 | (1 * 4), L::Segment1);
    } else {
        dl.cmd(0xBC000006 | ((1 * 4) << 8), L::Segment1);
    }
    dl.cmd(0xFF000000 | (0 << 21) | (2 << 19) | (320 - 1), L::ColorImage);
    dl.cmd(0xFE000000, L::DepthImage);
    dl.cmd(0xED000000, (1280u << 12) | 960u);
    dl.cmd(L::Combine0, L::Combine1);
    // Fill mode with the family's own other-mode command, a fill rectangle, then one-cycle mode.
    const auto otherMode = [&](bool high, uint32_t shift, uint32_t length, uint32_t data) {
        if (ex2) {
            dl.cmd(((high ? 0xE3u : 0xE2u) << 24) | ((32 - shift - length) << 8) | (length - 1), data);
        } else {
            dl.cmd(((high ? 0xBAu : 0xB9u) << 24) | (shift << 8) | length, data);
        }
    };
    otherMode(true, 20, 2, 3u << 20);
    dl.cmd(0xF7000000, 0x12345678);
    dl.cmd(0xF6000000 | (1276u << 12) | 956u, 0);
    otherMode(true, 20, 2, 0);
    otherMode(false, 3, 29, 0x00552078);
    // Texture rectangle of tile 0 with its two half commands.
    dl.cmd(0xF5100000 | (8 << 9), 0x00000000);
    dl.cmd(0xF2000000, (124u << 12) | 124u);
    dl.cmd(0xE4000000 | (400u << 12) | 200u, (0u << 24) | (80u << 12) | 40u);
    dl.cmd(rdpHalf1 << 24, (32u << 16) | 64u);
    dl.cmd(rdpHalf1 << 24, (1024u << 16) | 512u);
    // Geometry mode: z-buffer, smooth shading, back-face culling.
    const uint32_t smooth = ex2 ? 0x200000 : 0x200, cullBack = ex2 ? 0x400 : 0x2000;
    if (ex2) {
        dl.cmd(0xD9000000, 0x1 | smooth | cullBack);
    } else {
        dl.cmd(0xB6000000, 0xFFFFFFFF);
        dl.cmd(0xB7000000, 0x1 | smooth | cullBack);
    }
    // Texture scale 0.5 on tile 0, one level.
    if (ex2) {
        dl.cmd(0xD7000000 | (0 << 11) | (0 << 8) | (1 << 1), 0x80008000);
    } else {
        dl.cmd(0xBB000000 | (0 << 11) | (0 << 8) | 1, 0x80008000);
    }
    // Viewport, projection (load), modelview (load and push).
    if (ex2) {
        dl.cmd(0xDC080008 | ((16 / 8 - 1) << 19), seg1 | L::Viewport);
        dl.cmd(0xDA380000 | (0x04 | 0x02 | 0x01), seg1 | L::Projection);
        dl.cmd(0xDA380000 | (0x02), seg1 | L::Modelview);
    } else {
        dl.cmd(0x03800010, seg1 | L::Viewport);
        dl.cmd(0x01000040 | ((0x01 | 0x02) << 16), seg1 | L::Projection);
        dl.cmd(0x01000040 | ((0x02 | 0x04) << 16), seg1 | L::Modelview);
    }
    // Call the sub-list, then sync and end.
    dl.cmd((ex2 ? 0xDEu : 0x06u) << 24, L::SubList);
    dl.cmd(0xE9000000, 0);
    dl.cmd(endDl << 24, 0);

    ListWriter sub{image, L::SubList};
    switch (family) {
    case GBIUCode::F3D:
    case GBIUCode::F3DGOLDEN:
        sub.cmd(0x04000040 | (3 << 20) | (0 << 16), seg1 | L::Vertices);
        break;
    case GBIUCode::F3DPD:
        sub.cmd(0x07000000, seg1 | L::ColorTable);
        sub.cmd(0x04000030 | (3 << 20) | (0 << 16), seg1 | L::Vertices);
        break;
    case GBIUCode::F3DWAVE:
        sub.cmd(0x04000000 | ((0 * 5) << 16) | (4 << 9), seg1 | L::Vertices);
        break;
    case GBIUCode::F3DEX:
        sub.cmd(0x04000000 | (0 << 17) | (4 << 10) | 63, seg1 | L::Vertices);
        break;
    default: // the F3DEX2 families give the end slot
        sub.cmd(0x01000000 | (4 << 12) | ((0 + 4) << 1), seg1 | L::Vertices);
        break;
    }
    switch (family) {
    case GBIUCode::F3D:
        sub.cmd(0xB5000000, (0u << 24) | (10u << 16) | (20u << 8) | 30u);
        break;
    case GBIUCode::F3DGOLDEN:
    case GBIUCode::F3DPD:
        // Nibble pairs of w1 give the first two corners, nibbles of w0 the third.
        sub.cmd(0xB1000000 | (3 << 4) | 2, (0x20u << 8) | 0x10u);
        break;
    case GBIUCode::F3DWAVE:
        sub.cmd(0xB1000000 | (0u << 16) | (5u << 8) | 10u, (0u << 16) | (10u << 8) | 15u);
        break;
    case GBIUCode::F3DEX:
        sub.cmd(0xB5000000, (0u << 25) | (1u << 17) | (2u << 9) | (3u << 1));
        break;
    case GBIUCode::L3DEX2:
        sub.cmd(0x05000000 | (0u << 17) | (1u << 9) | (2u << 1), 0);
        sub.cmd(0x05000000 | (0u << 17) | (2u << 9) | (3u << 1), 0);
        break;
    default:
        sub.cmd(((family == GBIUCode::F3DZEX2 ? 0x07u : 0x06u) << 24) | (0u << 17) | (1u << 9) | (2u << 1),
                (0u << 17) | (2u << 9) | (3u << 1));
        break;
    }
    sub.cmd(endDl << 24, 0);
}

inline const GBIUCode SceneFamilies[] = {GBIUCode::F3D,   GBIUCode::F3DGOLDEN, GBIUCode::F3DPD,   GBIUCode::F3DWAVE,
                                         GBIUCode::F3DEX, GBIUCode::F3DEX2,    GBIUCode::F3DZEX2, GBIUCode::L3DEX2};

inline const char *familyName(GBIUCode f) {
    switch (f) {
    case GBIUCode::F3D: return "F3D";
    case GBIUCode::F3DGOLDEN: return "F3DGOLDEN";
    case GBIUCode::F3DPD: return "F3DPD";
    case GBIUCode::F3DWAVE: return "F3DWAVE";
    case GBIUCode::F3DEX: return "F3DEX";
    case GBIUCode::F3DEX2: return "F3DEX2";
    case GBIUCode::F3DZEX2: return "F3DZEX2";
    case GBIUCode::L3DEX2: return "L3DEX2";
    default: return "other";
    }
}

} // namespace Prism::test
