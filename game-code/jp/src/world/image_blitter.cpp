/*
 * Draws a flat rectangle covered by a scrolling 16-bit image, by writing a small display list for
 * it at each draw. func_8003276C comes first: it stores corners, image and size and gives the quad
 * two command buffers. func_80032844 then sets the scroll speed, and func_8003288C advances the
 * scroll and rewrites the buffer chosen by the frame buffer index. A display_list of zero tells
 * the caller that there is nothing to draw. func_80033614 runs this whole sequence on one built-in
 * quad of random texels.
 */
#include "game/world/image_blitter.h"

#include <cmath>

#include "game/graphics/display_list.h"
#include "game/graphics/dl_objects.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"

using namespace game;

namespace game {

// Shifts the truncated quarter of the size left until bit 7 is set, counting down from 8: 64 gives
// 16, three doublings reach 0x80, and the result is 5. A quarter that is zero or no power of two
// gives 0, as 48 does (12 ends as 0xC0).
uint32_t image_quad_mask(float size) {
    uint32_t v = static_cast<uint32_t>(trunc_w(size * 0.25f)) & 0xFFu;
    uint32_t n = 8;
    while ((v & 0x80u) == 0 && n > 0) {
        v = (v * 2u) & 0xFFu;
        n -= 1;
    }
    if ((v & 0x80u) != 0 && (v & 0x7Fu) != 0) n = 0;
    return n;
}

}  // namespace game

namespace {

using Quad = View<ImageQuad>;

// One scroll step with the single correction a draw makes.
float scroll(float at, float step, float size) {
    at += step;
    if (step >= 0.0f) {
        // A value equal to size stays as it is. One correction is enough only while the step is no
        // larger than size: 63.75 + 0.5 in a size of 64 becomes 0.25.
        if (at > size) at -= size;
    } else if (at < 0.0f) {
        at += size;
    }
    return at;
}

int16_t low16(float v) { return static_cast<int16_t>(trunc_w(v)); }

}  // namespace

extern "C" {

void func_8003276C(uint8_t* rdram, recomp_context* ctx) {
    const Quad q(rdram, a0(ctx));
    const int16_t x0 = static_cast<int16_t>(a1(ctx)), y0 = static_cast<int16_t>(a2(ctx));
    const int16_t x1 = static_cast<int16_t>(a3(ctx));
    const int16_t y1 = static_cast<int16_t>(stack_arg(rdram, ctx, 0));
    const uint32_t image = stack_arg(rdram, ctx, 1);
    const float w = as_float(stack_arg(rdram, ctx, 2)), h = as_float(stack_arg(rdram, ctx, 3));
    // The quad goes through this call before its fields are stored, so nothing the call writes can
    // replace them.
    call(func_800A424C, rdram, ctx, {q.addr(), 0u});
    q[ImageQuad::x0] = x0;
    q[ImageQuad::y0] = y0;
    q[ImageQuad::x1] = x1;
    q[ImageQuad::y1] = y1;
    q[ImageQuad::image] = image;
    q[ImageQuad::width] = w;
    q[ImageQuad::height] = h;
    const GuestAddr b0 = heap_alloc(rdram, ctx, kImageQuadBufferSize);
    const GuestAddr b1 = b0 != 0 ? heap_alloc(rdram, ctx, kImageQuadBufferSize) : 0;
    // b1 is also 0 when the first allocation failed, so a quad ends up with two buffers or with
    // none.
    if (b1 == 0) {
        // Without both buffers the draw would write its commands through address 0.
        warn("image quad 0x%08X: no room for its command buffers; it draws nothing", q.addr());
        heap_release(rdram, ctx, b0);
        q[ImageQuad::buffer(0)] = 0u;
        q[ImageQuad::buffer(1)] = 0u;
        return;
    }
    q[ImageQuad::buffer(0)] = b0;
    q[ImageQuad::buffer(1)] = b1;
}

void func_80032844(uint8_t* rdram, recomp_context* ctx) {
    const Quad q(rdram, a0(ctx));
    q[ImageQuad::s] = 0.0f;
    q[ImageQuad::t] = 0.0f;
    q[ImageQuad::ds] = as_float(a1(ctx));
    q[ImageQuad::dt] = as_float(a2(ctx));
}

void func_8003288C(uint8_t* rdram, recomp_context* ctx) {
    const Quad q(rdram, a0(ctx));
    const uint32_t index = FrameBufferIndex(rdram) != 0 ? 1u : 0u;
    const GuestAddr buf = q[ImageQuad::buffer(index)];
    q[ImageQuad::display_list] = buf;
    if (buf == 0) return;

    const float w_f = q[ImageQuad::width], h_f = q[ImageQuad::height];
    // The scroll moves on even if the vertices find no room further down, but it stands still for
    // a quad without buffers.
    const float s = scroll(q[ImageQuad::s], q[ImageQuad::ds], w_f);
    const float t = scroll(q[ImageQuad::t], q[ImageQuad::dt], h_f);
    q[ImageQuad::s] = s;
    q[ImageQuad::t] = t;

    const int16_t x0 = q[ImageQuad::x0], y0 = q[ImageQuad::y0], x1 = q[ImageQuad::x1], y1 = q[ImageQuad::y1];
    const float dx = static_cast<float>(std::abs(static_cast<int16_t>(x1 - x0)));
    const float dy = static_cast<float>(std::abs(static_cast<int16_t>(y1 - y0)));
    // The near edge lies at dx / w + s and the far edge at dx + s, in units of 1/64. With dx 256,
    // w 64 and s 0.5 that is 288 and 16416. Width and height divide here, so neither may be zero.
    const float sA = (dx / w_f + s) * 64.0f, sB = ((w_f * dx) / w_f + s) * 64.0f;
    const float tA = (dy / h_f + t) * 64.0f, tB = ((h_f * dy) / h_f + t) * 64.0f;
    const uint32_t mask_s = image_quad_mask(w_f), mask_t = image_quad_mask(h_f);
    const int32_t w = trunc_w(w_f), h = trunc_w(h_f);

    VertexScratch scratch(rdram);
    const GuestAddr vertices = scratch.take(4);
    if (vertices == 0) {
        warn("image quad 0x%08X: the frame's scratch block has no room for its vertices", q.addr());
        q[ImageQuad::display_list] = 0u;
        return;
    }
    const int16_t sa = low16(sA), sb = low16(sB), ta = low16(tA), tb = low16(tB);
    const Vertex v[4] = {{x0, y0, 0, sa, ta, 255, 255, 255, 255},
                         {x1, y0, 0, sb, ta, 255, 255, 255, 255},
                         {x0, y1, 0, sa, tb, 255, 255, 255, 255},
                         {x1, y1, 0, sb, tb, 255, 255, 255, 255}};
    for (uint32_t i = 0; i < 4; ++i) store_vertex(rdram, vertices + 16 * i, v[i]);

    // Rows are counted in 8-byte words at two bytes a texel, and dxt is 2048 divided by that
    // count, rounded up: a width of 64 gives 16 words and 128. The minimum of 1 keeps widths below
    // 4 from dividing by zero.
    const int32_t row_words = std::max<int32_t>(1, wrap_mul(w, 2) / 8);
    const uint32_t dxt = static_cast<uint32_t>((2047 + row_words) / row_words);
    const uint32_t last = static_cast<uint32_t>(std::min<int32_t>(wrap_mul(w, h) - 1, 2047));
    const uint32_t masks = (mask_t & 0xFu) << 14 | (mask_s & 0xFu) << 4;
    const uint32_t line = ((static_cast<uint32_t>(w * 2 + 7) >> 3) & 0x1FFu) << 9;
    const uint32_t size = ((static_cast<uint32_t>((w - 1) * 4) & 0xFFFu) << 12) |
                          (static_cast<uint32_t>((h - 1) * 4) & 0xFFFu);
    // The write loop runs to kImageQuadCommands, so a row added or removed here needs that
    // constant changed too; missing rows would be written as zero pairs.
    const uint32_t words[kImageQuadCommands][2] = {
        {0xBB000001u, 0x80008000u},
        {0x04300040u, vertices},
        {0xFD100000u, q[ImageQuad::image] & kPhysicalMask},
        {0xF5100000u, 0x07000000u | masks},
        {0xE6000000u, 0u},
        {0xF3000000u, 0x07000000u | (last & 0xFFFu) << 12 | (dxt & 0xFFFu)},
        {0xE7000000u, 0u},
        {0xF5100000u | line, masks},
        {0xF2000000u, size},
        {0xBF000000u, 0x00001E0Au},
        {0xBF000000u, 0x0000141Eu},
        {0xE7000000u, 0u},
        {0xB8000000u, 0u},
    };
    for (uint32_t i = 0; i < kImageQuadCommands; ++i) {
        store<uint32_t>(rdram, buf + 8 * i, words[i][0]);
        store<uint32_t>(rdram, buf + 8 * i + 4, words[i][1]);
    }
}

void func_80033614(uint8_t* rdram, recomp_context* ctx) {
    const Quad q(rdram, kTestImageQuad);
    if (TestImageReady(rdram) == 0u) {
        TestImageReady(rdram) = 1u;
        for (uint32_t i = 0; i < 64 * 32; ++i) {
            const int32_t r = call(guRandom, rdram, ctx);
            // The lowest bit is set in every texel: a remainder of 5 is stored as 11.
            const int32_t texel = ((r % 0x7FFF) * 2) | 1;
            store<uint16_t>(rdram, kTestImagePixels + 2 * i, static_cast<uint16_t>(texel));
        }
        call(func_8003276C, rdram, ctx,
             {kTestImageQuad, static_cast<int32_t>(-128), static_cast<int32_t>(-128), 128, 128, kTestImagePixels,
              float_bits(64.0f), float_bits(32.0f)});
        // These come after the setup call because that call hands the quad to func_800A424C first.
        q[ImageQuad::flags] = q[ImageQuad::flags] | 0x800u;
        q[ImageQuad::cameraMask] = 8;
        call(func_80032844, rdram, ctx, {kTestImageQuad, float_bits(0.5f), float_bits(0.5f)});
    }
    call(func_8003288C, rdram, ctx, {kTestImageQuad});
    // Without a list (no command buffers) there is nothing to list.
    if (q[ImageQuad::display_list] == 0u) return;
    call(MtxUtil_PushIdentity, rdram, ctx);
    call(MtxUtil_TranslateLocal, rdram, ctx, {0.0f, 0.0f, float_bits(-40.0f)});
    call(func_800A4638, rdram, ctx, {kTestImageQuad});
    call(MtxUtil_Pop, rdram, ctx);
}
}
