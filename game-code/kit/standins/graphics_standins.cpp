// Stand-ins of the graphics objects' set-up and frame routines; the clip-rectangle defaults
// and the line-by-line frame-buffer clear are complete.
#include <cmath>

#include "game/frame_timing.h"
#include "game/kit/call.h"
#include "game/kit/guest.h"
#include "game/kit/mips_math.h"
#include "game/standins.h"

using namespace game;

namespace {

// Keeps per-frame graphics state in fixed guest words and appends 8-byte display-list commands.
// The two functions that emit commands receive in a0 the address of a word holding the write
// cursor, and store the advanced cursor back at the end. The line colours and clip rectangle they
// read are filled by func_800ABAC8 and func_800ABE54.
constexpr Global<int32_t> GfxBufferIndex{0x801A70E4};
constexpr Global<uint32_t> FrameScratchCursor{0x801A30B0};
constexpr GlobalArray<uint32_t, 2> FrameScratchBlocks{0x801A30B8};
constexpr Global<int32_t> DrawListCount1{0x801A7188}, DrawListCount2{0x801A7204};
constexpr Global<int32_t> PreparedListCount{0x801A8D7C};
constexpr Global<uint32_t> CameraSetupWord{0x80156BA4};
constexpr Global<float> ViewOffsetZ{0x801A7218};
constexpr GuestAddr kLayerMoves = 0x801A8C70;
constexpr GuestAddr kLineColourTable = 0x8015B348;
constexpr uint32_t kScreenLines = 240;

// Holds guest addresses only, so the constexpr instance carries no rectangle values. The addresses
// are not all consecutive: y_max sits 8 bytes after x_max.
struct ClipRectangle {
    Global<float> x0{0x80156190}, y0{0x80156194}, x1{0x80156198}, y1{0x8015619C};
    Global<float> x_min{0x801561C0}, y_min{0x801561C4}, x_max{0x801561C8}, y_max{0x801561D0};
};
constexpr ClipRectangle ClipRect{};
constexpr Global<float> DefaultClipRight{0x800EF8C8};  // game data

uint16_t line_colour(uint8_t* rdram, uint32_t y) { return load<uint16_t>(rdram, kLineColourTable + 8 * y); }

// Advances only the caller's copy of the cursor; the guest word stays stale until the caller
// stores it.
void emit(uint8_t* rdram, GuestAddr& cursor, uint32_t w0, uint32_t w1) {
    store<uint32_t>(rdram, cursor, w0);
    store<uint32_t>(rdram, cursor + 4, w1);
    cursor += 8;
}

}  // namespace

extern "C" {

void func_80099768(uint8_t* rdram, recomp_context*) {
    const int32_t index = GfxBufferIndex(rdram) ^ 1;
    GfxBufferIndex(rdram) = index;
    DrawListCount1(rdram) = 0;
    DrawListCount2(rdram) = 0;
    PreparedListCount(rdram) = 0;
    // The mask keeps the index within the two blocks, since GlobalArray throws beyond them: a
    // stored 5 flips to 4 and picks block 0.
    FrameScratchCursor(rdram) = FrameScratchBlocks(rdram, static_cast<uint32_t>(index) & 1u).get();
}

void func_800A6440(uint8_t*, recomp_context*) {}

void func_800AC890(uint8_t* rdram, recomp_context*) { recomp::guest::fill_guest(rdram, kLayerMoves, 0, 16 * 16); }

void func_800ABAC8(uint8_t* rdram, recomp_context*) {
    for (uint32_t y = 0; y < kScreenLines; ++y) store<uint16_t>(rdram, kLineColourTable + 8 * y, 0x0001);
}

void func_800ACE50(uint8_t* rdram, recomp_context*) { (void)CameraSetupWord(rdram).get(); }

void func_800AC524(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor_word = a0(ctx);
    auto clamp = [](float v, float hi) { return v < 0.0f ? 0.0f : (v > hi ? hi : v); };
    const float x0 = clamp(ClipRect.x0(rdram), 320.0f), y0 = clamp(ClipRect.y0(rdram), 240.0f);
    const float x1 = clamp(ClipRect.x1(rdram), 320.0f), y1 = clamp(ClipRect.y1(rdram), 240.0f);
    // The clamped edges are written back, so later readers see them too.
    ClipRect.x0(rdram) = x0, ClipRect.y0(rdram) = y0, ClipRect.x1(rdram) = x1, ClipRect.y1(rdram) = y1;
    // Coordinates carry two fraction bits in a 12-bit field: 320.0 becomes 1280, and 10.3 becomes
    // 41.
    auto fixed = [](float v) { return static_cast<uint32_t>(trunc_w(v * 4.0f)) & 0xFFFu; };
    GuestAddr cursor = load<uint32_t>(rdram, cursor_word);
    emit(rdram, cursor, 0xED000000u | fixed(x0) << 12 | fixed(y0), fixed(x1) << 12 | fixed(y1));
    store<uint32_t>(rdram, cursor_word, cursor);
}

void func_80099FB0(uint8_t* rdram, recomp_context* ctx) {
    // f12 is the full angle in degrees, halved and turned to radians in one factor; 90 degrees
    // gives an offset of 120.
    const double half_angle = f12(ctx) * (3.14159265358979323846 / 360.0);
    ViewOffsetZ(rdram) = static_cast<float>(120.0 / std::tan(half_angle));
}

void func_800ABE54(uint8_t* rdram, recomp_context*) {
    ClipRect.x0(rdram) = 0.0f;
    ClipRect.y0(rdram) = 0.0f;
    ClipRect.x1(rdram) = DefaultClipRight(rdram).get();
    ClipRect.y1(rdram) = 239.0f;
    ClipRect.x_min(rdram) = 20.0f;
    ClipRect.y_min(rdram) = 2.0f;
    ClipRect.x_max(rdram) = 300.0f;
    ClipRect.y_max(rdram) = 225.0f;
}

void func_800ABC30(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor_word = a0(ctx);
    GuestAddr cursor = load<uint32_t>(rdram, cursor_word);
    emit(rdram, cursor, 0xFF10013Fu, DrawFrameBuffer(rdram) - 0x80000000u);
    emit(rdram, cursor, 0xBA001402u, 0x00300000u);
    // The step is the run length n, at least 1, so the loop always ends.
    for (uint32_t y = 0; y <= 238;) {
        const uint16_t c = line_colour(rdram, y);
        emit(rdram, cursor, 0xF7000000u, static_cast<uint32_t>(c) << 16 | c);
        uint32_t n = 1;
        while (y + n <= 238 && line_colour(rdram, y + n) == c) ++n;
        emit(rdram, cursor, 0xF6000000u | (1276u << 12) | (((y + n) & 0x3FFu) << 2), (y & 0x3FFu) << 2);
        emit(rdram, cursor, 0xE7000000u, 0u);
        y += n;
    }
    store<uint32_t>(rdram, cursor_word, cursor);
}

}  // extern "C"
