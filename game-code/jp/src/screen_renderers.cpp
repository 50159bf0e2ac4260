/*
 * Draws an object as a screen-aligned textured image by writing display list commands. The
 * object's origin is carried through the camera to get a depth and a screen position, and its
 * scale shrinks with distance unless the object asks for constant size. The image is then cut into
 * bands of rows small enough for texture memory; load_band uploads each one and the main routine
 * draws it as a texture rectangle clipped to the screen. The depth step comes first, and its
 * failure stops the drawing.
 */
#include "game/screen_renderers.h"

#include <algorithm>

#include "game/gfx_objects.h"
#include "game/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/quad_renderers.h"
#include "game/render_pass.h"

using namespace game;

namespace {

using Object = View<GfxObject>;
using Camera = View<CameraRecord>;

constexpr uint32_t kPipeSync = 0xE7000000u, kLoadSync = 0xE6000000u;
constexpr uint32_t kSetRenderMode = 0xB900031Du;
// Upper limit on the texels in one band: an image 64 wide is loaded 32 rows at a time.
constexpr int32_t kBandTexels = 2048;
constexpr float kScreenW = 320.0f, kScreenH = 240.0f;

float clamp_screen(float v, float hi) { return v < 0.0f ? 0.0f : v > hi ? hi : v; }

// One band of `rows` rows from `row` on into TMEM 0 through tile 7, sampled mirrored through tile 0.
void load_band(DisplayList& list, int16_t kind, GuestAddr image, int32_t w, int32_t row, int32_t rows, uint32_t mask_s,
               uint32_t mask_t) {
    // The S mask goes to bits 4-7 and the T mask to bits 14-17 of the tile command. The constant
    // 0x00040100 added to them later turns on mirroring in both directions.
    const uint32_t masks = (mask_t & 0xFu) << 14 | (mask_s & 0xFu) << 4;
    int32_t lrs, words = 0;
    uint32_t image_word = 0xFD500000u, load_tile = 0xF5500000u, render_tile;
    GuestAddr at;
    if (kind == kKindIndexed8) {
        // Eight-bit texels are loaded as 16-bit units, so the last index is half the texel count
        // less one: 64 x 32 gives 1023. Rows advance by w bytes in the source image.
        at = image + static_cast<uint32_t>(wrap_mul(row, w));
        lrs = ((w * rows + 1) >> 1) - 1;
        words = w >> 3;
        render_tile = 0xF5480000u | (static_cast<uint32_t>((w + 7) >> 3) & 0x1FFu) << 9;
    } else if (kind == kKindRgba16) {
        image_word = 0xFD100000u;
        load_tile = 0xF5100000u;
        at = image + static_cast<uint32_t>(wrap_mul(row, 2 * w));
        lrs = w * rows - 1;
        words = (2 * w) >> 3;
        render_tile = 0xF5100000u | (static_cast<uint32_t>((2 * w + 7) >> 3) & 0x1FFu) << 9;
    } else {
        // Four-bit texels take half a byte each, and four of them make one 16-bit load unit.
        at = image + static_cast<uint32_t>(wrap_mul(row, w / 2));
        lrs = ((w * rows + 3) >> 2) - 1;
        render_tile = 0xF5400000u;
    }
    // A block load can move at most 2048 units, so the last index stops at 2047.
    lrs = std::min(lrs, 2047);
    uint32_t dxt = 0x800u;
    if (kind == kKindIndexed8 || kind == kKindRgba16) {
        // The step is 2048 divided by the 64-bit words per row, rounded up. A row of 8 words gives
        // 2055 / 8 = 256. Rows narrower than one word count as one, which avoids a division by
        // zero.
        const int32_t q = words == 0 ? 1 : words;
        dxt = static_cast<uint32_t>((2047 + q) / q) & 0xFFFu;
    }
    // The order matters: the load sync precedes the block load, and the pipe sync lets that load
    // finish before tile 0 is set up for drawing.
    list.add(image_word, at);
    list.add(load_tile, 0x07040100u | masks);
    list.add(kLoadSync, 0u);
    list.add(0xF3000000u, 0x07000000u | (static_cast<uint32_t>(lrs) & 0xFFFu) << 12 | dxt);
    list.add(kPipeSync, 0u);
    list.add(render_tile, 0x00040100u | masks);
    // Tile bounds are in quarter texels, so a width of 64 is written as 63 * 4 = 252.
    list.add(0xF2000000u, (static_cast<uint32_t>((w - 1) * 4) & 0xFFFu) << 12 | (static_cast<uint32_t>((rows - 1) * 4) & 0xFFFu));
}

}  // namespace

extern "C" {

// Returns -1 when the depth step fails and 0 otherwise, even if the image turns out to lie off the
// screen. The X and Y offsets shift the image from the screen centre.
void func_8009DB6C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor_word = a0(ctx);
    const Object o(rdram, a1(ctx));
    const float off_x = as_float(a2(ctx)), off_y = as_float(a3(ctx));
    float view_sx = as_float(stack_arg(rdram, ctx, 0)), view_sy = as_float(stack_arg(rdram, ctx, 1));
    const Camera camera(rdram, stack_arg(rdram, ctx, 2));

    {
        // This product includes the projection and serves the depth alone. The scratch matrix is
        // overwritten further down by the product without projection, so the depth must be taken
        // in between.
        MatrixScope scope(rdram, ctx, MatrixScope::Start::Copy);
        call(MtxUtil_SetCurrent, rdram, ctx, {FrameProjection.addr});
        call(func_800C1B64, rdram, ctx, {0u});
        call(func_800C1D44, rdram, ctx, {camera.addr_of(CameraRecord::view)});
        call(func_800C1D44, rdram, ctx, {o.addr_of(GfxObject::world)});
        call(MtxUtil_CopyCurrent, rdram, ctx, {ViewMatrixScratch.addr});
    }
    const uint32_t e = effective_flags(rdram, o.addr());
    // The fixed depth applies only when kPrimDepth is set and kNoFixedDepth is clear; otherwise
    // the depth comes from the object's own position.
    const bool fixed_depth = (e & (gfx_flag::kPrimDepth | gfx_flag::kNoFixedDepth)) == gfx_flag::kPrimDepth;
    const float depth = fixed_depth ? (ProjectionParams(rdram, 1) * 65536.0f) * 0.5f
                                    : -ViewMatrixScratch(rdram)[MtxF::at(3, 2)];
    if (call(func_8009A084, rdram, ctx, {cursor_word, float_bits(depth)}) < 0) return set_v0(ctx, -1);
    // Scales the object's alpha by the camera's factor over 255: alpha 200 with a factor of 51
    // gives 40.
    DrawAlpha(rdram) = static_cast<int16_t>(
        trunc_w((static_cast<float>(o[GfxObject::alpha].get()) * camera[CameraRecord::alpha_factor]) / 255.0f));

    {
        MatrixScope scope(rdram, ctx, MatrixScope::Start::Copy);
        call(MtxUtil_SetCurrent, rdram, ctx, {camera.addr_of(CameraRecord::view)});
        call(func_800C1D44, rdram, ctx, {o.addr_of(GfxObject::world)});
        call(MtxUtil_CopyCurrent, rdram, ctx, {ViewMatrixScratch.addr});
    }
    const auto view = ViewMatrixScratch(rdram);
    const float vx = view[MtxF::at(3, 0)], vy = view[MtxF::at(3, 1)], vz = view[MtxF::at(3, 2)];
    set_v0(ctx, 0);

    if (view_sx == 0.0f) view_sx = DefaultViewScaleX(rdram);
    if (view_sy == 0.0f) view_sy = DefaultViewScaleY(rdram);
    const float distance = ViewOffsetZ(rdram);
    const float sz = o[GfxObject::scale(2)];
    float sx = ((o[GfxObject::scale(0)] * sz) * distance) / vz, sy = ((o[GfxObject::scale(1)] * sz) * distance) / vz;
    float k = distance / vz;
    // Ratios close to one snap to exactly one. This affects the position only, since sx and sy
    // were already computed from the unsnapped ratio.
    if (ScaleSnapLow(rdram) < static_cast<double>(k) && static_cast<double>(k) < ScaleSnapHigh(rdram)) k = 1.0f;
    const float px = (vx * k) * view_sx, py = (vy * k) * view_sy;
    const bool fixed_size = (e & gfx_flag::kConstantSize) != 0;
    if (fixed_size) sx = o[GfxObject::scale(0)] * sz, sy = o[GfxObject::scale(1)] * sz;
    sx *= view_sx;
    sy *= view_sy;
    // Texels advanced per screen pixel, with 10 fraction bits: a scale of 2 gives 512, half a
    // texel per pixel.
    const int32_t dsdx = trunc_w((1.0 / static_cast<double>(sx)) * 1024.0);
    const int32_t dtdy = trunc_w((1.0 / static_cast<double>(sy)) * 1024.0);
    const GuestAddr texels = o[GfxObject::texture];
    QuadImage(rdram) = texels;

    const int16_t w = o[GfxObject::size_w], h = o[GfxObject::size_h];
    const Corner anchor = anchor_corner(o[GfxObject::anchor], w, h);
    // Constant-size images get their projected position cut to whole pixels before the anchor and
    // offsets are added.
    const float left = fixed_size ? static_cast<float>(trunc_w(px)) : px;
    const float top = fixed_size ? static_cast<float>(trunc_w(py)) : py;
    float x0 = fixed_size ? (left + static_cast<float>(anchor.x) * sx) + (off_x + 160.0f)
                          : (static_cast<float>(anchor.x) * sx + px) + (off_x + 160.0f);
    float x1 = static_cast<float>(w) * sx + x0;
    // A mirrored image starts sampling at its right edge and relies on the tile's mirror bit to
    // read backwards from there.
    float s0 = (e & gfx_flag::kMirror) != 0 ? static_cast<float>(w) : 0.0f;
    if (x0 < 0.0f) {
        // Clipping at the left must skip the hidden texels too: x0 = -10 at scale 2 moves the
        // start 5 texels on.
        s0 = s0 - x0 / sx;
        x0 = 0.0f;
    } else if (x0 > kScreenW) {
        x0 = kScreenW;
    }
    x1 = clamp_screen(x1, kScreenW);
    // Screen coordinates carry 2 fraction bits and texture coordinates 5, so x = 12.5 becomes 50
    // and s = 5 becomes 160.
    const int32_t xl = trunc_w(x0 * 4.0f), xh = trunc_w(x1 * 4.0f), sfx = trunc_w(s0 * 32.0f);
    if (xl >= xh) return;  // off the screen's width: only the depth stays

    DisplayList list(rdram, cursor_word);
    list.add(0xBA001402u, 0u);
    list.add(0xBB000001u, 0x80008000u);
    // Opaque is tested first and wins if both flags are set. With neither, the else branch below
    // draws without using DrawAlpha.
    const uint32_t blend = (e & gfx_flag::kOpaque) != 0 ? 0x0F0A0233u : (e & gfx_flag::kTranslucent) != 0 ? 0x00504A50u : 0u;
    if (blend != 0) {
        list.add(0xFA000000u, static_cast<uint32_t>(DrawAlpha(rdram).get()) & 0xFFu);
        list.add(0xFCFF97FFu, 0xFF2CFE7Fu);
        list.add(kSetRenderMode, blend);
    } else {
        list.add(0xFCFFFFFFu, 0xFFFCF279u);
        list.add(kSetRenderMode, 0x00553078u);
    }
    list.add(0xB7000000u, 0x00000205u);
    list.add(0xBA001301u, 0u);
    list.add(0xBA001102u, 0u);
    list.add(0xBA001001u, 0u);
    const int16_t kind = o[GfxObject::kind];
    load_palette(list, kind, o[GfxObject::palette]);
    list.add(kPipeSync, 0u);
    list.add(0xBA000903u, 0x00000C00u);
    list.add(0xBA000C02u, (e & gfx_flag::kBilinear) != 0 ? 0x00002000u : 0u);

    const uint32_t mask_s = piece_mask(w);
    // No row of a width <= 0 is drawn, and a negative height has no rows.
    int32_t row = 0, remaining = w > 0 && h > 0 ? h : 0;
    // Each pass takes as many rows as fit: 64 x 80 is drawn in bands of 32, 32 and 16 rows. An
    // image wider than 2048 fits no row, so n stays 0 and the loop ends.
    while (list.ok()) {
        int32_t n = 0;
        for (int32_t band = 0; remaining != 0 && band + w <= kBandTexels; band += w) ++n, --remaining;
        if (n == 0) break;
        load_band(list, kind, texels, w, row, n, mask_s, piece_mask(n));
        list.add(kLoadSync, 0u);
        // View Y points up and screen Y down, hence the subtracted top and offset.
        float y0 = (static_cast<float>(row - anchor.y) * sy - top) + (120.0f - off_y);
        float y1 = static_cast<float>(n) * sy + y0;
        // Measured within the band, because each band is loaded starting at T = 0.
        float t0 = (e & gfx_flag::kFlip) != 0 ? static_cast<float>(n) : 0.0f;
        if (y0 < 0.0f) {
            t0 = t0 - y0 / sy;
            y0 = 0.0f;
        } else if (y0 > kScreenH) {
            y0 = kScreenH;
        }
        y1 = clamp_screen(y1, kScreenH);
        const int32_t yl = trunc_w(y0 * 4.0f), yh = trunc_w(y1 * 4.0f), tfx = trunc_w(t0 * 32.0f);
        // A band wholly above or below the screen draws no rectangle, but row still has to advance
        // past it.
        if (yl < yh) {
            list.add(0xE4000000u | (static_cast<uint32_t>(xh) & 0xFFFu) << 12 | (static_cast<uint32_t>(yh) & 0xFFFu),
                     (static_cast<uint32_t>(xl) & 0xFFFu) << 12 | (static_cast<uint32_t>(yl) & 0xFFFu));
            // T is masked to 16 bits so that a negative value cannot spill into S in the upper
            // half.
            list.add(0xB4000000u, static_cast<uint32_t>(sfx) << 16 | (static_cast<uint32_t>(tfx) & 0xFFFFu));
            list.add(0xB3000000u, static_cast<uint32_t>(dsdx) << 16 | (static_cast<uint32_t>(dtdy) & 0xFFFFu));
        }
        row += n;
        list.add(kPipeSync, 0u);
    }
    list.add(kPipeSync, 0u);
}

}  // extern "C"
