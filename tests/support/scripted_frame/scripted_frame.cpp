/*
 * Writes one frame's vertices, matrices, viewport, texture and display list into guest memory, and
 * separately computes the colour that frame should leave at a given point. ScriptedFrame_Build
 * stores the data, points the cursor word at the list's start and calls the five writers in
 * drawing order; each picks up the cursor where the previous one left it. The drawing and the
 * prediction share kTriangles, texel and the position and colour constants. The fill's corners are
 * spelled out in both ScriptedFrame_Build and scene_color, so they have to change together.
 */
#include "scripted_frame.h"

#include <cmath>

#include <recomp/guest_memory.h>

namespace scripted_frame {

namespace {

namespace g = recomp::guest;

// Valid for i from 0 to 3 only. The cast keeps the low 32 bits, which undoes the sign extension
// ScriptedFrame_Build applies.
uint32_t arg(const recomp_context* ctx, int i) {
    const gpr regs[4] = {ctx->r4, ctx->r5, ctx->r6, ctx->r7};
    return static_cast<uint32_t>(regs[i]);
}

// Drops the top three address bits: 0x80340000 becomes 0x00340000.
uint32_t physical(uint32_t address) { return address & 0x1FFFFFFFu; }

// Writes commands at the cursor the word at `cursor_word` holds and stores the cursor back.
class Commands {
public:
    // The cursor is read once here and guest memory keeps the old value until the destructor runs,
    // so two live objects on one cursor word would write over each other's commands.
    Commands(uint8_t* rdram, uint32_t cursor_word)
        : rdram_(rdram), cursor_word_(cursor_word), at_(g::load_u32(rdram, cursor_word)) {}
    ~Commands() { g::store_u32(rdram_, cursor_word_, at_); }
    // A copy would store its own, possibly older, cursor when destroyed.
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;
    void add(uint32_t w0, uint32_t w1) {
        g::store_u32(rdram_, at_, w0);
        g::store_u32(rdram_, at_ + 4, w1);
        at_ += 8;
    }
    // Other-mode words of this family: `shift` and `length` name the bits `data` replaces.
    void other_mode_high(uint32_t shift, uint32_t length, uint32_t data) { add(0xBA000000u | shift << 8 | length, data); }
    void other_mode_low(uint32_t shift, uint32_t length, uint32_t data) { add(0xB9000000u | shift << 8 | length, data); }
    void pipe_sync() { add(0xE7000000u, 0); }

private:
    uint8_t* rdram_;
    uint32_t cursor_word_;
    uint32_t at_;
};

constexpr uint32_t kCycleOne = 0u << 20, kCycleTwo = 1u << 20, kCycleCopy = 2u << 20, kCycleFill = 3u << 20;
constexpr uint32_t kDitherOff = 3u << 6 | 3u << 4;
constexpr uint32_t kColorImage16 = 0xFF000000u | 2u << 19;  // RGBA, 16-bit texels

// Packs a corner in quarter pixels, x above y in 12 bits each: point(320, 240) is 1280 << 12 |
// 960, or 0x5003C0. Coordinates must stay below 1024, or x spills into the bits that callers
// combine with this value.
uint32_t point(uint32_t x, uint32_t y) { return (x << 2) << 12 | (y << 2); }

struct Vertex {
    int32_t sx, sy;  // screen pixels
    int16_t z;
    uint8_t r, g, b;
};
// The nearer triangle (drawn first), then the farther one; orthographic, so depth follows z.
constexpr Vertex kTriangles[6] = {
    {112, 52, -32, 240, 240, 80}, {292, 52, -32, 80, 240, 240}, {292, 232, -32, 240, 80, 240},
    {32, 32, 32, 230, 60, 60},    {212, 32, 32, 60, 230, 60},   {32, 212, 32, 60, 60, 230},
};

// Screen position to vertex position: the projection divides by 128 and the viewport scales by
// 128 pixels about the screen's centre, y up.
void store_data(uint8_t* rdram) {
    for (uint32_t i = 0; i < 6; ++i) {
        const Vertex& v = kTriangles[i];
        const uint32_t a = kVertices + 16 * i;
        // The first vertex, at screen (112, 52), is stored as (-48, 68). Projection gives -0.375
        // and 0.53125, and the viewport brings it back to 160 - 48 = 112 and 120 - 68 = 52.
        g::store_u16(rdram, a, static_cast<uint16_t>(v.sx - 160));
        g::store_u16(rdram, a + 2, static_cast<uint16_t>(120 - v.sy));
        g::store_u16(rdram, a + 4, static_cast<uint16_t>(v.z));
        g::store_u16(rdram, a + 6, 0);
        g::store_u32(rdram, a + 8, 0);
        g::store_u32(rdram, a + 12, uint32_t{v.r} << 24 | uint32_t{v.g} << 16 | uint32_t{v.b} << 8 | 0xFFu);
    }
    const double projection[4][4] = {{1.0 / 128, 0, 0, 0}, {0, 1.0 / 128, 0, 0}, {0, 0, 1.0 / 128, 0}, {0, 0, 0, 1}};
    const double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    store_fixed_matrix(rdram, kProjection, projection);
    store_fixed_matrix(rdram, kModelview, identity);
    // Scale first, then centre, with x and y in quarter pixels: 512 is 128 pixels, and 640 and 480
    // are 160 and 120.
    const int16_t viewport[8] = {512, 512, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < 8; ++i) g::store_u16(rdram, kViewport + 2 * i, static_cast<uint16_t>(viewport[i]));
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) g::store_u16(rdram, kTexture + 2 * (16 * y + x), texel(x, y));
    // Each 32-bit store covers two 16-bit pixels, hence the step of 2; this relies on an even
    // pixel count.
    for (uint32_t i = 0; i < kWidth * kHeight; i += 2)
        g::store_u32(rdram, kColorImage + 2 * i, uint32_t{kBackground} << 16 | kBackground);
}

double edge(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Gouraud colour of triangle t (0 nearer, 1 farther) at a point, or nothing outside it.
bool triangle_color(int t, double x, double y, std::array<double, 3>& rgb) {
    const Vertex* v = &kTriangles[3 * t];
    // Dividing by the signed area cancels the winding, so either vertex order works. For the
    // farther triangle at (50, 150) the area term is 32400 and the weights are about 0.244, 0.1
    // and 0.656.
    const double area = edge(v[0].sx, v[0].sy, v[1].sx, v[1].sy, v[2].sx, v[2].sy);
    const double w0 = edge(v[1].sx, v[1].sy, v[2].sx, v[2].sy, x, y) / area;
    const double w1 = edge(v[2].sx, v[2].sy, v[0].sx, v[0].sy, x, y) / area;
    const double w2 = 1.0 - w0 - w1;
    // Points exactly on an edge count as inside. On a miss rgb is left untouched, which
    // scene_color relies on when it passes its result in directly.
    if (w0 < 0 || w1 < 0 || w2 < 0) return false;
    rgb = {(w0 * v[0].r + w1 * v[1].r + w2 * v[2].r) / 255.0, (w0 * v[0].g + w1 * v[1].g + w2 * v[2].g) / 255.0,
           (w0 * v[0].b + w1 * v[1].b + w2 * v[2].b) / 255.0};
    return true;
}

}  // namespace

void store_fixed_matrix(uint8_t* rdram, uint32_t address, const double m[4][4]) {
    int32_t fixed[16];
    // Converts to 16.16 fixed point, so entries must fit a signed 16-bit integer part. 1/128
    // becomes 0x00000200: integer half 0, fraction half 0x0200.
    for (int e = 0; e < 16; ++e) fixed[e] = static_cast<int32_t>(std::lround(m[e / 4][e % 4] * 65536.0));
    for (uint32_t w = 0; w < 8; ++w) {
        // Entries are packed in pairs: each pair's integer halves share one word in the first 32
        // bytes, and its fractions share the matching word in the second 32.
        const uint32_t hi = static_cast<uint32_t>(fixed[2 * w]), lo = static_cast<uint32_t>(fixed[2 * w + 1]);
        recomp::guest::store_u32(rdram, address + 4 * w, (hi & 0xFFFF0000u) | (lo >> 16));
        recomp::guest::store_u32(rdram, address + 32 + 4 * w, (hi << 16) | (lo & 0xFFFFu));
    }
}

uint16_t texel(uint32_t x, uint32_t y) {
    // The texture is a 4 by 4 grid of flat blocks, four texels wide each. Coordinates must be
    // below 16 to keep each channel within five bits; texel(6, 10) has bx 1 and by 2, giving red
    // 12, green 20 and blue 22.
    const uint32_t bx = x / 4, by = y / 4;
    return static_cast<uint16_t>((4 + 8 * bx) << 11 | (4 + 8 * by) << 6 | (31 - 3 * (bx + by)) << 1 | 1u);
}

std::array<double, 3> rgba5551_channels(uint16_t c) {
    return {((c >> 11) & 31) / 31.0, ((c >> 6) & 31) / 31.0, ((c >> 1) & 31) / 31.0};
}

void ScriptedFrame_SetImages(uint8_t* rdram, recomp_context* ctx) {
    Commands list(rdram, arg(ctx, 0));
    list.add(0xBC000006u, 0);  // segment 0 at guest address 0: the list names physical addresses
    list.pipe_sync();
    list.other_mode_high(20, 2, kCycleFill);
    list.other_mode_high(4, 4, kDitherOff);
    list.other_mode_low(3, 29, 0);
    // The depth image is bound as the colour target so that the fill below can clear it.
    list.add(kColorImage16 | (kWidth - 1), physical(kDepthImage));
    list.add(0xED000000u, point(kWidth, kHeight));
    list.add(0xF7000000u, 0xFFFCFFFCu);
    list.add(0xF6000000u | point(kWidth - 1, kHeight - 1), 0);
    list.pipe_sync();
    list.add(0xFE000000u, physical(kDepthImage));
    // Redirects drawing to the real colour image. The later writers set no target of their own, so
    // without this they would draw over the depth values.
    list.add(kColorImage16 | (kWidth - 1), physical(kColorImage));
}

void ScriptedFrame_FillRect(uint8_t* rdram, recomp_context* ctx) {
    Commands list(rdram, arg(ctx, 0));
    const uint32_t color = arg(ctx, 1) & 0xFFFFu, ul = arg(ctx, 2), lr = arg(ctx, 3);
    list.other_mode_high(20, 2, kCycleFill);
    list.other_mode_low(3, 29, 0);
    // The fill colour register holds two 16-bit pixels, so the colour is repeated in both halves.
    list.add(0xF7000000u, color << 16 | color);
    list.add(0xF6000000u | point(lr >> 16, lr & 0xFFFFu), point(ul >> 16, ul & 0xFFFFu));
    list.pipe_sync();
}

void ScriptedFrame_ShadedTriangles(uint8_t* rdram, recomp_context* ctx) {
    Commands list(rdram, arg(ctx, 0));
    list.other_mode_high(20, 2, kCycleTwo);
    // Depth compared and written; the first blender cycle passes the colour, the second keeps it.
    list.other_mode_low(3, 29, 0x10u | 0x20u | 0x200u | 0x2000u | 3u << 24 | 2u << 16);
    list.other_mode_low(0, 2, 0);
    // First cycle: shade; second cycle: the first cycle's result.
    list.add(0xFC000000u | 15u << 20 | 31u << 15 | 7u << 12 | 7u << 9 | 15u << 5 | 31u,
             15u << 28 | 15u << 24 | 7u << 21 | 7u << 18 | 4u << 15 | 7u << 12 | 4u << 9 | 0u << 6 | 7u << 3 | 0u);
    list.add(0xBB000000u, 0xFFFFFFFFu);  // texturing off
    // Clears every mode bit first, so that the next command leaves exactly its own bits set.
    list.add(0xB6000000u, 0xFFFFFFFFu);
    list.add(0xB7000000u, 0x1u | 0x4u | 0x200u);  // z-buffer, shade, smooth; no culling
    list.add(0x03800010u, physical(kViewport));
    // Both matrices and the viewport go ahead of the vertex load, because the microcode transforms
    // vertices as it loads them.
    list.add(0x01030040u, physical(kProjection));
    list.add(0x01020040u, physical(kModelview));
    // The count is stored minus one (5 for six vertices), followed by the byte size, 96, which
    // matches the 16-byte stride in store_data.
    list.add(0x04000000u | 5u << 20 | 0u << 16 | 6u * 16u, physical(kVertices));
    // Vertex indices are scaled by 10, so 0, 10, 20 are the nearer triangle's vertices. Since it
    // is drawn first, only the depth test keeps the farther one from covering it.
    list.add(0xBF000000u, 0u << 16 | 10u << 8 | 20u);
    list.add(0xBF000000u, 30u << 16 | 40u << 8 | 50u);
    list.pipe_sync();
}

void ScriptedFrame_TextureRect(uint8_t* rdram, recomp_context* ctx) {
    Commands list(rdram, arg(ctx, 0));
    const uint32_t x = arg(ctx, 1) >> 16, y = arg(ctx, 1) & 0xFFFFu;
    list.other_mode_high(20, 2, kCycleCopy);
    list.other_mode_high(12, 2, 0);  // point sampling
    list.other_mode_low(3, 29, 0);
    list.add(0xFD000000u | 2u << 19 | 15u, physical(kTexture));
    // The 4 is the row length in 64-bit words: 16 texels of 2 bytes make 32 bytes.
    list.add(0xF5000000u | 2u << 19 | 4u << 9, 7u << 24);
    list.add(0xE6000000u, 0);
    list.add(0xF4000000u, 7u << 24 | point(15, 15));
    list.pipe_sync();
    // Describes the loaded texels again as tile 0, the tile the rectangle draws from.
    list.add(0xF5000000u | 2u << 19 | 4u << 9, 0);
    list.add(0xF2000000u, point(15, 15));
    // Copy mode draws the lower-right corner too; four texels a clock along s.
    list.add(0xE4000000u | point(x + 15, y + 15), 0u << 24 | point(x, y));
    list.add(0xB4000000u, 0);
    // Steps have ten fraction bits: 0x1000 is 4.0 along s and 0x400 is 1.0 along t.
    list.add(0xB4000000u, 0x1000u << 16 | 0x400u);
    list.pipe_sync();
}

void ScriptedFrame_FullSync(uint8_t* rdram, recomp_context* ctx) {
    Commands list(rdram, arg(ctx, 0));
    list.add(0xE9000000u, 0);
    list.add(0xB8000000u, 0);
}

void ScriptedFrame_Build(uint8_t* rdram, recomp_context* ctx) {
    store_data(rdram);
    g::store_u32(rdram, kCursor, kList);
    // The writers get a copy, so of the caller's registers only r2 changes.
    recomp_context c = *ctx;
    auto call = [&](recomp_func_t* f, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        // Sign-extends the address as a MIPS register holds it: 0x801FFFF0 becomes
        // 0xFFFFFFFF801FFFF0.
        c.r4 = static_cast<gpr>(static_cast<int32_t>(kCursor));
        c.r5 = static_cast<gpr>(static_cast<int32_t>(a1));
        c.r6 = static_cast<gpr>(static_cast<int32_t>(a2));
        c.r7 = static_cast<gpr>(static_cast<int32_t>(a3));
        f(rdram, &c);
    };
    call(ScriptedFrame_SetImages);
    call(ScriptedFrame_FillRect, kFillColor, 16u << 16 | 16u, 303u << 16 | 223u);
    call(ScriptedFrame_ShadedTriangles);
    call(ScriptedFrame_TextureRect, kTexX << 16 | kTexY);
    call(ScriptedFrame_FullSync);
    ctx->r2 = static_cast<gpr>(static_cast<int32_t>(g::load_u32(rdram, kCursor)));
}

SceneColor scene_color(double x, double y) {
    SceneColor out;
    // Tests run from the topmost layer down, since the texture rectangle is drawn last. The upper
    // bounds are exclusive, so x covers pixels 200 to 215.
    if (x >= kTexX && x < kTexX + 16 && y >= kTexY && y < kTexY + 16) {
        out.covered = true;
        out.rgb = rgba5551_channels(texel(static_cast<uint32_t>(x - kTexX), static_cast<uint32_t>(y - kTexY)));
        return out;
    }
    // Triangle 0 is tried first because it wins the depth test; at (150, 70), inside both, its
    // colour is returned.
    for (int t = 0; t < 2; ++t) {
        if (triangle_color(t, x, y, out.rgb)) {
            out.covered = true;
            return out;
        }
    }
    // The fill's inclusive corner (303, 223) becomes the exclusive bounds 304 and 224.
    if (x >= 16 && x < 304 && y >= 16 && y < 224) {
        out.covered = true;
        out.rgb = rgba5551_channels(kFillColor);
    }
    return out;
}

// The positions are fixed numbers, so moving a shape means choosing its probes again. The list is
// built on the first call and the reference stays valid afterwards.
const std::vector<Probe>& probes() {
    static const std::vector<Probe> list = {
        {"fill", 150, 210},
        {"farther triangle", 50, 150},
        {"farther triangle", 80, 60},
        {"nearer triangle", 260, 100},
        {"nearer triangle", 280, 200},
        {"overlap: the nearer triangle in front", 150, 70},
        {"overlap: the nearer triangle in front", 170, 60},
        {"texture", 202, 182},
        {"texture", 206, 190},
        {"texture", 210, 186},
        {"texture", 213, 193},
        {"outside the fill", 8, 8},
    };
    return list;
}

}  // namespace scripted_frame
