#pragma once

// Display lists that random and mutated lists turned up as renderer faults, written into a guest
// image: kept as regression cases by the renderer's tests and as seeds of the display-list fuzz
// target. Each list starts at `FoundList::Start`; the colour images are parameters so that a
// seed can keep them inside the fuzz target's smaller guest memory.
#include <cstdint>

#include "scene_builder.h"

namespace Prism::test {

struct FoundList {
    static constexpr uint32_t Start = 0x1000;
    // The family each list is read with.
    static constexpr GBIUCode Family = GBIUCode::F3DEX2;
    static constexpr GBIUCode DestroyedViewFamily = GBIUCode::F3DEX;
};

// Commands of one list from `Start` on, in the encodings all the lists below share.
struct FoundListWriter {
    ListWriter dl;
    explicit FoundListWriter(GuestImage &image) : dl{image, FoundList::Start} {}

    void pipeSync() { dl.cmd(0xE7000000u, 0); }
    void fullSync() { dl.cmd(0xE9000000u, 0); }
    void end() { dl.cmd(0xDF000000u, 0); }
    // RGBA16, 320 wide.
    void colorImage320(uint32_t address) { dl.cmd(0xFF10013Fu, address); }
    // Scissor 0,0-320,240.
    void scissor320x240() { dl.cmd(0xED000000u, (1280u << 12) | 960u); }
    void fillMode() { dl.cmd(0xE3000A01u, 0x00300000u); }
    // A fill of 0,0-31,31 in one RGBA16 colour.
    void fill32(uint16_t color) {
        dl.cmd(0xF7000000u, uint32_t(color) << 16 | color);
        dl.cmd(0xF6000000u | (31u << 14) | (31u << 2), 0);
    }
    // One pair: a colour image filled in its upper-left corner.
    void filledPair(uint32_t colorImage, uint16_t color) {
        pipeSync();
        colorImage320(colorImage);
        scissor320x240();
        fillMode();
        fill32(color);
    }
};

inline constexpr uint16_t FoundFillColor = 0xF801;

// A fill before any colour image is set (the colour image's width is still 0), a full sync, end.
inline void writeDrawBeforeColorImage(GuestImage &image) {
    FoundListWriter w(image);
    w.fillMode();
    w.fill32(FoundFillColor);
    w.fullSync();
    w.end();
}

// A list that branches back to its start (no return address) around a fill and a full sync:
// every pass closes a frame.
inline void writeFullSyncLoop(GuestImage &image, uint32_t colorImage) {
    FoundListWriter w(image);
    w.filledPair(colorImage, FoundFillColor);
    w.fullSync();
    w.dl.cmd(0xDE010000u, FoundList::Start);
}

// Five frames through the ring of four workloads: the first draws, three draw nothing, the fifth
// (the first workload again) opens three pairs, so the ring's first workload grows its pairs.
inline void writeFifthFrameReusesTheFirstWorkload(GuestImage &image, const uint32_t colorImages[3]) {
    FoundListWriter w(image);
    w.filledPair(colorImages[0], FoundFillColor);
    for (int frame = 0; frame < 4; frame++) w.fullSync();
    for (int pair = 0; pair < 3; pair++) w.filledPair(colorImages[pair], FoundFillColor);
    w.end();
}

// One 4096-wide RGBA32 colour image filled through the extended GBI's scissor and fill rectangle,
// whose 16-bit coordinates reach row 8190: far more rows than guest memory holds.
struct TallFill {
    static constexpr uint32_t Width = 4096, Rows = 8191, BytesPerPixel = 4;
    static constexpr uint32_t Color = 0xFFFFFFFFu;
};
inline void writeTallFill(GuestImage &image, uint32_t colorImage) {
    FoundListWriter w(image);
    w.dl.cmd(0xE0525464u, 0x10000064u);              // extended GBI on, its opcode 0x64
    w.dl.cmd(0xFF180FFFu, colorImage);               // RGBA32, 4096 wide
    w.dl.cmd(0x64000005u, 0x02002000u);              // extended scissor 0,0-4096,8191
    w.dl.cmd(0, (16384u << 16) | 32764u);
    w.fillMode();
    w.dl.cmd(0xF7000000u, TallFill::Color);
    w.dl.cmd(0x64000003u, 0x00800800u);              // extended fill 0,0-4095,8190
    w.dl.cmd(0, (16380u << 16) | 32760u);
    w.fullSync();
    w.end();
}

// A textured copy-mode rectangle, a full sync, then passes that draw without that texture while
// the list loops through a segment: the texture is evicted while later frames still draw.
// Words as the random list had them.
inline void writeEvictedTextureLoop(GuestImage &image, uint32_t colorImage) {
    const struct {
        uint32_t at, w0, w1;
    } words[] = {
        {0x001000, 0xFF10013F, colorImage},  // colour image RGBA16, 320 wide
        {0x001090, 0xE8000000, 0x00000000},  // tile sync
        {0x001098, 0xF5400429, 0x0680D092},  // tile 6: CI 4-bit, line 2, TMEM 0x29
        {0x0012F0, 0xE7000000, 0x00000000},  // pipe sync
        {0x0012F8, 0xE9000000, 0x00000000},  // full sync
        {0x001330, 0xBA001402, 0x00200000},  // other modes: copy
        {0x001338, 0xE5E40A3B, 0x06D4E566},  // flipped texture rectangle, tile 6
        {0x001440, 0xBC001406, 0x6E69DB60},  // segment 5 = 0x6E69DB60
        {0x001530, 0xBA001402, 0xD29671CD},  // other modes: cycle bits from the random list
        {0x001618, 0xFFB00FFF, 0x000650B1},  // colour image format 5, 16-bit, 4096 wide
        {0x0016D0, 0x06010000, 0x059634A0},  // branch to 5:9634A0, the list's start
    };
    for (const auto &w : words) {
        image.w32(w.at, w.w0);
        image.w32(w.at + 4, w.w1);
    }
}

} // namespace Prism::test
