#pragma once

// Test support for frames rendered into guest memory: the GPU pieces a State renders with, and
// display lists whose images a test can compute (quads, fills and a copied texture on whole
// pixels; or a row of images each filled with one colour).

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "cpu_reference.h"
#include "interpreter_fixture.h"
#include "prism/interpreter/standalone_renderer.h"

namespace Prism::test {

// The renderer's pieces, attached to a fixture's State.
struct FrameRenderer : StandaloneRenderer {
    using StandaloneRenderer::StandaloneRenderer;
    void attach(InterpreterFixture &f) { StandaloneRenderer::attach(*f.state, f.interpreter.get()); }
};

// Display-list words of the one family these frames use.
struct Commands {
    ListWriter dl;
    static constexpr uint32_t DitherOff = 3u << 6 | 3u << 4, MagicSquare = 3u << 4;
    static constexpr uint32_t Fill = 3u << 20, Copy = 2u << 20, OneCycle = 0;

    void colorImage(uint32_t address, uint32_t width) { dl.cmd(0xFF000000u | (2u << 19) | (width - 1), address); }
    void depthImage(uint32_t address) { dl.cmd(0xFE000000u, address); }
    void scissor(uint32_t width, uint32_t height) { dl.cmd(0xED000000u, (width << 2) << 12 | (height << 2)); }
    void otherModes(uint32_t high, uint32_t low) {
        dl.cmd(0xE3000000u | 31u, high);
        dl.cmd(0xE2000000u | 31u, low);
    }
    // A fill of the pixels [x0, x1] x [y0, y1] (fill and copy modes include the lower-right edge).
    void fill(uint16_t color, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        dl.cmd(0xF7000000u, uint32_t(color) << 16 | color);
        dl.cmd(0xF6000000u | (x1 << 2) << 12 | (y1 << 2), (x0 << 2) << 12 | (y0 << 2));
    }
    void fullSync() {
        dl.cmd(0xE9000000u, 0);
        dl.cmd(0xDF000000u, 0);
    }
};

// An image of `rows` rows filled with one colour by a pair of its own.
struct FillImage {
    uint32_t address, width, rows;
    uint16_t color;
};

// Lists the fills at the scene's list address, one pair each, then a full sync.
inline void writeFillImages(GuestImage &image, const std::vector<FillImage> &images);

// The pixel scene: a 320x240 RGBA16 colour image and its depth image, both holding patterns
// before the frame; a fill rectangle, two flat-shaded quads where the nearer, drawn first, hides
// part of the farther through the depth test, and a 16x16 RGBA16 texture copied by a texture
// rectangle. Everything on whole pixels.
struct PixelScene {
    static constexpr uint32_t List = 0x10000;
    static constexpr uint32_t Vertices = 0x20000, Projection = 0x20400, Modelview = 0x20480, Viewport = 0x20500;
    static constexpr uint32_t Texture = 0x30000;
    static constexpr uint32_t ColorImage = 0x100000, DepthImage = 0x180000;
    static constexpr uint32_t Width = 320, Height = 240;

    struct Quad {
        uint32_t x0, y0, x1, y1;
        int16_t z;
        uint8_t r, g, b;
    };
    static constexpr Quad Near{60, 50, 140, 130, -32, 250, 40, 16};
    static constexpr Quad Far{100, 90, 200, 170, 32, 24, 200, 240};
    static constexpr uint32_t FillX0 = 40, FillY0 = 30, FillX1 = 279, FillY1 = 209;
    static constexpr uint16_t FillColor = 0x5295;
    static constexpr uint32_t TexX = 220, TexY = 140;

    static uint16_t background(uint32_t x, uint32_t y) { return uint16_t((x * 37u + y * 91u) * 0x0101u + (x ^ y)); }
    static uint16_t texel(uint32_t x, uint32_t y) { return uint16_t(((x * 2) & 31) << 11 | ((y * 2) & 31) << 6 | ((x + y) & 31) << 1 | 1); }
    // Screen depth of a vertex z under the scene's matrices and viewport.
    static float depth(int16_t z) { return float(double(z) / 128.0 * (511.0 / 1024.0) + 511.0 / 1024.0); }

    std::vector<uint16_t> color, depthImage;
};

inline void writeFillImages(GuestImage &image, const std::vector<FillImage> &images) {
    Commands c{{image, PixelScene::List}};
    for (const FillImage &f : images) {
        c.colorImage(f.address, f.width);
        c.scissor(f.width, f.rows);
        c.otherModes(Commands::Fill | Commands::DitherOff, 0);
        c.fill(f.color, 0, 0, f.width - 1, f.rows - 1);
    }
    c.fullSync();
}

// Writes the scene's data and list; returns the images the frame must leave in guest memory.
// `extraFills` small fills of their own colours after the first fill make a busier frame (for
// timing; the returned images leave them out); without `fullSync` the list only ends; without
// `textured` the texture rectangle is left out.
inline PixelScene writePixelScene(GuestImage &image, bool magicSquareDither, uint32_t extraFills = 0, bool fullSync = true, bool textured = true) {
    using S = PixelScene;
    PixelScene scene;
    scene.color.resize(S::Width * S::Height);
    scene.depthImage.assign(S::Width * S::Height, 0xFFFC);
    for (uint32_t y = 0; y < S::Height; y++) {
        for (uint32_t x = 0; x < S::Width; x++) {
            scene.color[y * S::Width + x] = S::background(x, y);
            image.w16(S::ColorImage + 2 * (y * S::Width + x), S::background(x, y));
            image.w16(S::DepthImage + 2 * (y * S::Width + x), 0xFFFC);
        }
    }
    for (uint32_t y = 0; y < 16; y++) {
        for (uint32_t x = 0; x < 16; x++) image.w16(S::Texture + 2 * (y * 16 + x), S::texel(x, y));
    }
    // Vertices: x and y in pixels from the screen centre (y up), one colour per quad.
    uint32_t v = S::Vertices;
    for (const S::Quad &q : {S::Near, S::Far}) {
        const int32_t xs[4] = {int32_t(q.x0), int32_t(q.x1), int32_t(q.x1), int32_t(q.x0)};
        const int32_t ys[4] = {int32_t(q.y0), int32_t(q.y0), int32_t(q.y1), int32_t(q.y1)};
        for (int k = 0; k < 4; k++, v += 16) {
            image.w16(v, uint16_t(xs[k] - 160));
            image.w16(v + 2, uint16_t(120 - ys[k]));
            image.w16(v + 4, uint16_t(q.z));
            image.w32(v + 12, uint32_t(q.r) << 24 | uint32_t(q.g) << 16 | uint32_t(q.b) << 8 | 0xFF);
        }
    }
    // Orthographic: clip = position / 128; the viewport scales 1 to 128 pixels about the centre.
    const double projection[4][4] = {{1.0 / 128, 0, 0, 0}, {0, 1.0 / 128, 0, 0}, {0, 0, 1.0 / 128, 0}, {0, 0, 0, 1}};
    const double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    image.fixedMatrix(S::Projection, projection);
    image.fixedMatrix(S::Modelview, identity);
    const int16_t viewport[8] = {512, 512, 511, 0, 640, 480, 511, 0};
    for (int i = 0; i < 8; i++) image.w16(S::Viewport + 2 * uint32_t(i), uint16_t(viewport[i]));

    const uint32_t dither = magicSquareDither ? Commands::MagicSquare : Commands::DitherOff;
    Commands c{{image, S::List}};
    c.colorImage(S::ColorImage, S::Width);
    c.depthImage(S::DepthImage);
    c.scissor(S::Width, S::Height);
    c.otherModes(Commands::Fill | dither, 0);
    c.fill(S::FillColor, S::FillX0, S::FillY0, S::FillX1, S::FillY1);
    for (uint32_t k = 0; k < extraFills; k++) {
        const uint32_t x = S::FillX0 + (k * 8) % 232, y = S::FillY0 + (k / 29 * 4) % 172;
        c.fill(uint16_t(k * 2 + 1), x, y, x + 7, y + 3);
    }
    // Shade only; opaque, depth compared and written.
    c.otherModes(Commands::OneCycle | dither, 0x10 | 0x20 | 0x200 | 0x2000);
    c.dl.cmd(0xFC000000u | 15u << 20 | 31u << 15 | 7u << 12 | 7u << 9 | 15u << 5 | 31u,
             15u << 28 | 15u << 24 | 7u << 21 | 7u << 18 | 4u << 15 | 7u << 12 | 4u << 9 | 4u << 6 | 7u << 3 | 4u);
    c.dl.cmd(0xD9000000u, 0x1 | 0x4); // z-buffer, shade; no culling
    c.dl.cmd(0xDC080008u, S::Viewport);
    c.dl.cmd(0xDA380007u, S::Projection);
    c.dl.cmd(0xDA380003u, S::Modelview);
    c.dl.cmd(0x01000000u | 8u << 12 | 8u << 1, S::Vertices);
    c.dl.cmd(0x06000000u | 0u << 16 | 2u << 8 | 4u, 0u << 16 | 4u << 8 | 6u);
    c.dl.cmd(0x06000000u | 8u << 16 | 10u << 8 | 12u, 8u << 16 | 12u << 8 | 14u);
    // The texture: loaded through tile 7, drawn from tile 0 in copy mode, four texels a clock.
    if (textured) {
        c.dl.cmd(0xE7000000u, 0);
        c.dl.cmd(0xFD000000u | 2u << 19 | 15u, S::Texture);
        c.dl.cmd(0xF5000000u | 2u << 19 | 4u << 9, 7u << 24);
        c.dl.cmd(0xE6000000u, 0);
        c.dl.cmd(0xF4000000u, 7u << 24 | (15u << 2) << 12 | (15u << 2));
        c.dl.cmd(0xE7000000u, 0);
        c.dl.cmd(0xF5000000u | 2u << 19 | 4u << 9, 0);
        c.dl.cmd(0xF2000000u, (15u << 2) << 12 | (15u << 2));
        c.otherModes(Commands::Copy | dither, 0);
        c.dl.cmd(0xE4000000u | ((S::TexX + 15) << 2) << 12 | ((S::TexY + 15) << 2), (S::TexX << 2) << 12 | (S::TexY << 2));
        c.dl.cmd(0xE1000000u, 0);
        c.dl.cmd(0xE1000000u, 0x1000u << 16 | 0x400u);
    }
    if (fullSync) {
        c.fullSync();
    } else {
        c.dl.cmd(0xDF000000u, 0);
    }

    // What the frame leaves: the fill, the nearer quad, the farther one where the nearer is not,
    // the texture over everything.
    const auto inside = [](const S::Quad &q, uint32_t x, uint32_t y) { return x >= q.x0 && x < q.x1 && y >= q.y0 && y < q.y1; };
    const auto shade = [](const S::Quad &q) {
        return uint16_t(cpu_ref::float4ToRGBA16({q.r / 255.0f, q.g / 255.0f, q.b / 255.0f, 1.0f}, 0, false));
    };
    for (uint32_t y = 0; y < S::Height; y++) {
        for (uint32_t x = 0; x < S::Width; x++) {
            uint16_t &px = scene.color[y * S::Width + x];
            uint16_t &z = scene.depthImage[y * S::Width + x];
            if (x >= S::FillX0 && x <= S::FillX1 && y >= S::FillY0 && y <= S::FillY1) px = S::FillColor;
            for (const S::Quad &q : {S::Far, S::Near}) {
                if (inside(q, x, y)) {
                    px = shade(q);
                    z = uint16_t(cpu_ref::floatToDepth16(S::depth(q.z)));
                }
            }
            if (textured && x >= S::TexX && x < S::TexX + 16 && y >= S::TexY && y < S::TexY + 16) px = S::texel(x - S::TexX, y - S::TexY);
        }
    }
    return scene;
}

// RGB channels within `lsb` of each other, alpha bits equal.
inline bool withinLSB(uint16_t a, uint16_t b, uint32_t lsb) {
    if ((a & 1) != (b & 1)) return false;
    for (uint32_t shift : {11u, 6u, 1u}) {
        const int32_t d = int32_t((a >> shift) & 31) - int32_t((b >> shift) & 31);
        if (uint32_t(std::abs(d)) > lsb) return false;
    }
    return true;
}

// Depth words within one step of the 14-bit value.
inline bool depthWithinLSB(uint16_t a, uint16_t b) { return std::abs(int32_t(a >> 2) - int32_t(b >> 2)) <= 1; }

} // namespace Prism::test
