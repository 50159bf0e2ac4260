/*
 * Draws textured objects, either as rectangles placed straight on the screen or, for one kind of
 * layer, as quads in the scene. The three screen renderers first call place_on_screen, which
 * writes the depth, the shared RenderAlpha and the position and scale; only then can the mode
 * commands use that alpha. Each picture is cut into bands, pieces or blocks, and each of these is
 * clipped by clip_span, loaded and drawn before the next load replaces it. func_800A735C builds
 * its own matrix and vertices instead and draws its blocks in batches of up to four. Both layer
 * renderers share the map lookup and the window that limits how many blocks are visited.
 */
#include "game/graphics/screen_renderers.h"

#include <algorithm>

#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/graphics/quad_renderers.h"
#include "game/graphics/render_pass.h"

using namespace game;

namespace {

using Object = View<GfxObject>;
using Camera = View<CameraRecord>;

constexpr uint32_t kPipeSync = 0xE7000000u, kLoadSync = 0xE6000000u;
constexpr uint32_t kSetRenderMode = 0xB900031Du;
constexpr int32_t kBandTexels = 2048;
constexpr float kScreenW = 320.0f, kScreenH = 240.0f;

// One band of `rows` rows from `row` on into TMEM 0 through tile 7, sampled mirrored through tile 0.
void load_band(DisplayList& list, int16_t kind, GuestAddr image, int32_t w, int32_t row, int32_t rows, uint32_t mask_s,
               uint32_t mask_t) {
    // Each mask is cut to four bits so that it cannot spill into neighbouring fields of the tile
    // word.
    const uint32_t masks = (mask_t & 0xFu) << 14 | (mask_s & 0xFu) << 4;
    int32_t lrs, words = 0;
    uint32_t image_word = 0xFD500000u, load_tile = 0xF5500000u, render_tile;
    GuestAddr at;
    if (kind == kKindIndexed8) {
        at = image + static_cast<uint32_t>(wrap_mul(row, w));
        // The load length counts 16-bit units, less one. A 64 x 32 band gives 1023 here, 2047 for
        // 16-bit texels and 511 in the last branch, which packs two texels to a byte.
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
        at = image + static_cast<uint32_t>(wrap_mul(row, w / 2));
        lrs = ((w * rows + 3) >> 2) - 1;
        render_tile = 0xF5400000u;
    }
    // The length field below is 12 bits wide and would wrap on a larger value; this keeps the load
    // at 2048 units or fewer.
    lrs = std::min(lrs, 2047);
    uint32_t dxt = 0x800u;
    if (kind == kKindIndexed8 || kind == kKindRgba16) {
        // A row shorter than 8 bytes gives zero words, and the divisor must not be zero.
        const int32_t q = words == 0 ? 1 : words;
        // This is 2048 divided by the words in a row, rounded up: a 64-texel indexed row has 8
        // words and gives 0x100, and the same width in 16-bit texels gives 0x80.
        dxt = static_cast<uint32_t>((2047 + q) / q) & 0xFFFu;
    }
    list.add(image_word, at);
    list.add(load_tile, 0x07040100u | masks);
    list.add(kLoadSync, 0u);
    list.add(0xF3000000u, 0x07000000u | (static_cast<uint32_t>(lrs) & 0xFFFu) << 12 | dxt);
    list.add(kPipeSync, 0u);
    list.add(render_tile, 0x00040100u | masks);
    // The last column and row are given in quarter texels, so 64 x 32 is written as 252 and 124.
    list.add(0xF2000000u, (static_cast<uint32_t>((w - 1) * 4) & 0xFFFu) << 12 | (static_cast<uint32_t>((rows - 1) * 4) & 0xFFFu));
}

// What both screen-placed renderers work out before their commands: the object's view-space
// origin on the screen and the screen pixels per texel.
struct Placement {
    uint32_t flags;
    // The caller's offsets from the screen centre; off_x is added, while off_y is subtracted
    // because screen rows grow downwards.
    float off_x, off_y;
    float sx, sy;  // pixels per texel
    float px, py;  // the origin's offset from the screen centre
    // Texels stepped per pixel, in units of 1/1024: at two pixels per texel the step is 512.
    int32_t dsdx, dtdy;
};

// Each screen renderer passes its own default scales and snap range. The members are references,
// so the values are read only when place_on_screen uses them.
struct ScaleData {
    const Global<float>& default_x;
    const Global<float>& default_y;
    const Global<double>& snap_low;
    const Global<double>& snap_high;
};

// Writes the primitive depth and the draw alpha; false (v0 = -1) when the depth is refused.
bool place_on_screen(uint8_t* rdram, recomp_context* ctx, const ScaleData& data, Placement& out) {
    const GuestAddr cursor_word = a0(ctx);
    const Object o(rdram, a1(ctx));
    out.off_x = as_float(a2(ctx));
    out.off_y = as_float(a3(ctx));
    float view_sx = as_float(stack_arg(rdram, ctx, 0)), view_sy = as_float(stack_arg(rdram, ctx, 1));
    const Camera camera(rdram, stack_arg(rdram, ctx, 2));

    {
        // This first combination starts from the projection and serves only the depth. The second
        // block overwrites ObjectViewMtx without the projection, so the depth has to be read
        // between the two.
        MatrixScope scope(rdram, ctx, MatrixScope::Start::Copy);
        call(MtxUtil_SetCurrent, rdram, ctx, {FrameProjection.addr});
        call(func_800C1B64, rdram, ctx, {0u});
        call(func_800C1D44, rdram, ctx, {camera.addr_of(CameraRecord::view)});
        call(func_800C1D44, rdram, ctx, {o.addr_of(GfxObject::world)});
        call(MtxUtil_CopyCurrent, rdram, ctx, {ObjectViewMtx.addr});
    }
    const uint32_t e = effective_flags(rdram, o.addr());
    out.flags = e;
    // The fixed depth needs kPrimDepth set and kNoFixedDepth clear; any other pairing uses the
    // object's own depth.
    const bool fixed_depth = (e & (gfx_flag::kPrimDepth | gfx_flag::kNoFixedDepth)) == gfx_flag::kPrimDepth;
    const float depth = fixed_depth ? (ProjectionParams(rdram, 1) * 65536.0f) * 0.5f
                                    : -ObjectViewMtx(rdram)[MtxF::at(3, 2)];
    if (call(func_8009A084, rdram, ctx, {cursor_word, float_bits(depth)}) < 0) {
        set_v0(ctx, -1);
        return false;
    }
    // A camera factor of 255 leaves the object's alpha as it is; alpha 200 with factor 128 gives
    // 100.
    RenderAlpha(rdram) = static_cast<int16_t>(
        trunc_w((static_cast<float>(o[GfxObject::alpha].get()) * camera[CameraRecord::alphaFactor]) / 255.0f));

    {
        MatrixScope scope(rdram, ctx, MatrixScope::Start::Copy);
        call(MtxUtil_SetCurrent, rdram, ctx, {camera.addr_of(CameraRecord::view)});
        call(func_800C1D44, rdram, ctx, {o.addr_of(GfxObject::world)});
        call(MtxUtil_CopyCurrent, rdram, ctx, {ObjectViewMtx.addr});
    }
    const auto view = ObjectViewMtx(rdram);
    const float vx = view[MtxF::at(3, 0)], vy = view[MtxF::at(3, 1)], vz = view[MtxF::at(3, 2)];
    set_v0(ctx, 0);

    // A scale of exactly zero from the caller selects the renderer's default.
    if (view_sx == 0.0f) view_sx = data.default_x(rdram);
    if (view_sy == 0.0f) view_sy = data.default_y(rdram);
    const float distance = ViewOffset.z(rdram);
    const float sz = o[GfxObject::scale(2)];
    // Size shrinks with depth: an object at twice ViewOffset.z is drawn at half size.
    float sx = ((o[GfxObject::scale(0)] * sz) * distance) / vz, sy = ((o[GfxObject::scale(1)] * sz) * distance) / vz;
    float k = distance / vz;
    // A ratio strictly between the two limits counts as exactly 1, so the position is then vx and
    // vy times the view scale alone. The sizes above were computed with the unsnapped ratio.
    if (data.snap_low(rdram) < static_cast<double>(k) && static_cast<double>(k) < data.snap_high(rdram)) k = 1.0f;
    out.px = (vx * k) * view_sx;
    out.py = (vy * k) * view_sy;
    // Takes the distance out of the size only; px and py still depend on it.
    if ((e & gfx_flag::kConstantSize) != 0) sx = o[GfxObject::scale(0)] * sz, sy = o[GfxObject::scale(1)] * sz;
    out.sx = sx * view_sx;
    out.sy = sy * view_sy;
    out.dsdx = trunc_w((1.0 / static_cast<double>(out.sx)) * 1024.0);
    out.dtdy = trunc_w((1.0 / static_cast<double>(out.sy)) * 1024.0);
    return true;
}

// One axis of a rectangle clipped to 0..limit, in 10.2 pixels, with its first texel in 10.5.
struct Span {
    int32_t lo, hi, texel;
};
Span clip_span(float from, float to, float texel, float per_texel, float limit) {
    if (from < 0.0f) {
        // The part cut off at the near edge must also be skipped in the texture. From -10 at two
        // pixels per texel, the start moves on by 5 texels, which is 160 in the result.
        texel = texel - from / per_texel;
        from = 0.0f;
    } else if (from > limit) {
        from = limit;
    }
    // A stretch wholly outside the screen ends with both edges on the same limit, so lo equals hi.
    // That is why callers test lo >= hi before drawing.
    to = to < 0.0f ? 0.0f : to > limit ? limit : to;
    return {trunc_w(from * 4.0f), trunc_w(to * 4.0f), trunc_w(texel * 32.0f)};
}

// Cycle type, texturing, colour and render mode, up to the texture filter.
void mode_commands(uint8_t* rdram, DisplayList& list, uint32_t e, uint32_t prim_rgb) {
    list.add(0xBA001402u, G_CYC_1CYCLE);
    list.add(0xBB000001u, 0x80008000u);
    // kOpaque wins when both flags are set. With neither, blend stays 0 and the object's alpha and
    // colour are not written at all.
    const uint32_t blend = (e & gfx_flag::kOpaque) != 0 ? 0x0F0A0233u : (e & gfx_flag::kTranslucent) != 0 ? 0x00504A50u : 0u;
    if (blend != 0) {
        // The alpha is ORed into the low byte, so prim_rgb must arrive with that byte clear.
        list.add(0xFA000000u, prim_rgb | (static_cast<uint32_t>(RenderAlpha(rdram).get()) & 0xFFu));
        list.add(0xFCFF97FFu, 0xFF2CFE7Fu);
        list.add(kSetRenderMode, blend);
    } else {
        list.add(0xFCFFFFFFu, 0xFFFCF279u);
        list.add(kSetRenderMode, 0x00553078u);
    }
    list.add(0xB7000000u, 0x00000205u);
    list.add(0xBA001301u, G_TP_NONE);
    list.add(0xBA001102u, G_TD_CLAMP);
    list.add(0xBA001001u, G_TL_TILE);
}

void filter_commands(DisplayList& list, uint32_t e) {
    list.add(0xBA000903u, 0x00000C00u);
    list.add(0xBA000C02u, (e & gfx_flag::kBilinear) != 0 ? G_TF_BILERP : G_TF_POINT);
}

void state_commands(uint8_t* rdram, DisplayList& list, uint32_t e, int16_t kind, GuestAddr palette) {
    // func_800A9564 calls the mode and filter parts itself instead, because its palette can change
    // from block to block.
    mode_commands(rdram, list, e, 0u);
    load_palette(list, kind, palette);
    list.add(kPipeSync, 0u);
    filter_commands(list, e);
}

void texture_rectangle(DisplayList& list, const Span& x, const Span& y, const Placement& p) {
    // Clipping has already limited the corners to 1280 and 960 quarter pixels, so they fit their
    // 12-bit fields. The three commands describe one rectangle and must stay next to each other.
    list.add(0xE4000000u | (static_cast<uint32_t>(x.hi) & 0xFFFu) << 12 | (static_cast<uint32_t>(y.hi) & 0xFFFu),
             (static_cast<uint32_t>(x.lo) & 0xFFFu) << 12 | (static_cast<uint32_t>(y.lo) & 0xFFFu));
    list.add(0xB4000000u, static_cast<uint32_t>(x.texel) << 16 | (static_cast<uint32_t>(y.texel) & 0xFFFFu));
    list.add(0xB3000000u, static_cast<uint32_t>(p.dsdx) << 16 | (static_cast<uint32_t>(p.dtdy) & 0xFFFFu));
}

// The picture of a screen layer: a map of 64 x 256 strips, each of eight 64 x 32 blocks.
struct LayerPicture {
    uint8_t* rdram;
    Object o;
    int32_t strips_across;
    GuestAddr strip_map, block_table, pool, palettes;
    int16_t mode;
    int32_t palette_count, first_palette, empty_block;
};

constexpr int32_t kBlockW = 64, kBlockH = 32, kStripH = 256;

// A map entry; false (with a warning) for one outside guest memory.
bool map_entry(uint8_t* rdram, GuestAddr table, uint32_t index, uint16_t& out) {
    // Entries are two bytes each, and the index comes from guest data, so the address is checked
    // before it is read.
    const GuestAddr at = table + 2 * index;
    if (!recomp::guest::is_valid_range(at, 2)) {
        warn("layer map entry at 0x%08X is outside guest memory", at);
        return false;
    }
    out = load<uint16_t>(rdram, at);
    return true;
}

void draw_layer_block(DisplayList& list, const LayerPicture& pic, const Placement& pl, int32_t x, int32_t y, int32_t half_w,
                      int32_t half_h, int32_t& loaded_palette) {
    uint8_t* rdram = pic.rdram;
    // The strip map is stored row by row. With four strips across, x 130 and y 300 lie in strip
    // row 1, column 2, which is entry 6.
    const uint32_t strip_at = static_cast<uint32_t>(wrap_add(wrap_mul(pic.strips_across, y / kStripH), x / kBlockW));
    uint16_t se, be;
    if (!map_entry(rdram, pic.strip_map, strip_at, se)) return;
    // The low 12 bits select a strip, and each strip has eight blocks. At y 300 the block is 44 /
    // 32 = 1, so strip 5 reads entry 41.
    const uint32_t block_at = (se & 0xFFFu) * 8 + static_cast<uint32_t>((y & 0xFF) / kBlockH);
    if (!map_entry(rdram, pic.block_table, block_at, be)) return;
    // Tested before the palette step, so an empty block never causes a palette load.
    if (static_cast<int32_t>(be & 0xFFFu) == pic.empty_block) return;
    // Strip and block each carry a mirror bit, and when both are set they cancel out.
    const bool mirror = ((se ^ be) & 0x8000u) != 0;
    // The three parts add up modulo 8, which also drops the block's mirror bit left in be >> 12.
    // For example, 3 + 2 + 9 is 14 and gives palette 6.
    int32_t p = (((se >> 12) & 7) + pic.first_palette + (be >> 12)) & 7;
    // With a palette count of zero p becomes -1, and the p >= 0 test below then skips the load.
    if (p >= pic.palette_count) p = pic.palette_count - 1;
    const uint32_t b = be & 0xFFFu;
    if (p != loaded_palette && p >= 0) {
        // Recorded before the block is clipped, because the load stays in the list even if the
        // block turns out to be off the screen.
        loaded_palette = p;
        load_palette(list, pic.mode, pic.palettes + static_cast<uint32_t>(p) * 512);
        list.add(kPipeSync, 0u);
    }
    const float left = static_cast<float>(x - half_w) * pl.sx + pl.px + (pl.off_x + 160.0f);
    // A mirrored block starts at texel 64 instead of stepping backwards: the tile repeats
    // mirrored, so 64 reads the last column and 127 the first.
    const Span xs = clip_span(left, left + 64.0f * pl.sx, mirror ? 64.0f : 0.0f, pl.sx, kScreenW);
    if (xs.lo >= xs.hi) return;
    const float top = (static_cast<float>(y - half_h) * pl.sy - pl.py) + (120.0f - pl.off_y);
    const Span ys = clip_span(top, top + 32.0f * pl.sy, 0.0f, pl.sy, kScreenH);
    if (ys.lo >= ys.hi) return list.add(kPipeSync, 0u);
    if (pic.mode == kKindIndexed8) {
        // A block of 64 x 32 texels takes 2048 bytes at one byte per texel, and twice that in the
        // 16-bit branch below.
        list.add(0xFD500000u, pic.pool + b * 2048);
        list.add(0xF5500000u, 0x07094160u);
        list.add(kLoadSync, 0u);
        // The constants in this sequence hold what load_band would compute for 64 x 32: length
        // 0x3FF and step 0x100, with 0xFC and 0x7C as the size further down.
        list.add(0xF3000000u, 0x073FF100u);
        list.add(kPipeSync, 0u);
        list.add(0xF5481000u, 0x00094160u);
        list.add(0xF2000000u, 0x000FC07Cu);
    } else if (pic.mode == kKindRgba16) {
        list.add(0xFD100000u, pic.pool + b * 4096);
        list.add(0xF5100000u, 0x07054160u);
        list.add(kLoadSync, 0u);
        list.add(0xF3000000u, 0x077FF080u);
        list.add(kPipeSync, 0u);
        list.add(0xF5102000u, 0x00054160u);
        list.add(0xF2000000u, 0x000FC07Cu);
    }
    texture_rectangle(list, xs, ys, pl);
    list.add(kPipeSync, 0u);
}

// The first column and band row of the 8 x 9 block window around a layer position.
struct Window {
    int32_t x, y;
};
// Wrapping like the console's arithmetic: a view far off (or not a number) gives a window that
// matches no block instead of an overflow.
Window layer_window(int32_t half_w, int32_t half_h, float x, float y) {
    // For an object at (0, 0) on a map with both halves 512, the window starts at x 256 and y 352.
    // Its eight columns end at 768 and its nine rows at 640, on both sides of the middle at 512.
    return {wrap_mul(div_s32(wrap_sub(wrap_add(half_w, trunc_w(-x - 192.0f)), 63), kBlockW), kBlockW),
            wrap_add(wrap_sub(wrap_mul(div_s32(trunc_w(y - 128.0f), kBlockH), kBlockH), kBlockH), half_h)};
}

// A layer's map in pixels from its middle (64-pixel blocks across, 256-pixel strips down), its
// last pixel column and row, and the block window around the position (x, y).
struct LayerGrid {
    int32_t half_w, half_h, x_max, y_max;
    Window window;
};
LayerGrid layer_grid(const Object& o, float x, float y) {
    const int32_t across = o[GfxObject::map_width], down = o[GfxObject::map_height];
    LayerGrid g;
    // A map of 16 x 4 strips gives halves of 512 each and a last pixel of 1023 both ways.
    g.half_w = trunc_w((static_cast<float>(across) * 64.0f) * 0.5f);
    g.half_h = trunc_w((static_cast<float>(down) * 256.0f) * 0.5f);
    g.x_max = across * kBlockW - 1;
    g.y_max = down * kStripH - 1;
    g.window = layer_window(g.half_w, g.half_h, x, y);
    return g;
}

// The tiles of a batch of up to four quads, loaded and drawn after their vertices.
void flush_tiles(DisplayList& list, int16_t mode, GuestAddr texture, GuestAddr first, const uint32_t* tiles, uint32_t n) {
    if (n == 0) return;
    // One command loads the vertices of the whole batch, so they must lie one after another from
    // first.
    list.add(vtx_word(4 * n), first);
    // The quads are handled one at a time because each tile load replaces the previous texture;
    // both triangles have to be in the list before the next load.
    for (uint32_t i = 0; i < n; ++i) {
        if (mode == kKindIndexed8) {
            list.add(0xFD500000u, (texture + tiles[i] * 2048) & kPhysicalMask);
            list.add(0xF5500000u, 0x07094160u);
            list.add(kLoadSync, 0u);
            list.add(0xF3000000u, 0x073FF100u);
            list.add(kPipeSync, 0u);
            list.add(0xF5481000u, 0x00094160u);
            list.add(0xF2000000u, 0x000FC07Cu);
        } else if (mode == kKindRgba16) {
            list.add(0xFD100000u, texture + tiles[i] * 4096);
            list.add(0xF5100000u, 0x07094160u);
            list.add(kLoadSync, 0u);
            list.add(0xF3000000u, 0x077FF080u);
            list.add(kPipeSync, 0u);
            list.add(0xF5102000u, 0x00094160u);
            list.add(0xF2000000u, 0x000FC07Cu);
        }
        // The corners are numbered top left, top right, bottom left, bottom right. The two
        // triangles share the diagonal from 0 to 3 and run in the same direction around the quad.
        list.add(0xBF000000u, tri1_word(4 * i, 4 * i + 3, 4 * i + 1));
        list.add(0xBF000000u, tri1_word(4 * i, 4 * i + 2, 4 * i + 3));
        list.add(kPipeSync, 0u);
    }
}

}  // namespace

extern "C" {

void func_8009DB6C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor_word = a0(ctx);
    const Object o(rdram, a1(ctx));
    Placement p;
    if (!place_on_screen(rdram, ctx, {DefaultViewScaleX, DefaultViewScaleY, ScaleSnapLow, ScaleSnapHigh}, p)) return;
    const uint32_t e = p.flags;
    const GuestAddr texels = o[GfxObject::texture];
    RenderTexels(rdram) = texels;

    const int16_t w = o[GfxObject::size_w], h = o[GfxObject::size_h];
    const Corner anchor = anchor_corner(o[GfxObject::anchor], w, h);
    const bool fixed_size = (e & gfx_flag::kConstantSize) != 0;
    // A constant-size object is moved to whole pixels, truncating towards zero: 10.7 becomes 10
    // and -10.7 becomes -10.
    const float left = fixed_size ? static_cast<float>(trunc_w(p.px)) : p.px;
    const float top = fixed_size ? static_cast<float>(trunc_w(p.py)) : p.py;
    // Both forms add the same terms in a different order. Float sums depend on their order, so
    // merging the two could change the last bits of the position.
    const float x0 = fixed_size ? (left + static_cast<float>(anchor.x) * p.sx) + (p.off_x + 160.0f)
                                : (static_cast<float>(anchor.x) * p.sx + p.px) + (p.off_x + 160.0f);
    const Span x = clip_span(x0, static_cast<float>(w) * p.sx + x0, (e & gfx_flag::kMirror) != 0 ? static_cast<float>(w) : 0.0f,
                             p.sx, kScreenW);
    if (x.lo >= x.hi) return;  // off the screen's width: only the depth stays

    DisplayList list(rdram, cursor_word);
    const int16_t kind = o[GfxObject::kind];
    state_commands(rdram, list, e, kind, o[GfxObject::palette]);
    const uint32_t mask_s = piece_mask(w);
    // No row of a width <= 0 is drawn, and a negative height has no rows.
    int32_t row = 0, remaining = w > 0 && h > 0 ? h : 0;
    while (list.ok()) {
        int32_t n = 0;
        // A band takes as many whole rows as fit into 2048 texels. A picture 100 wide and 50 high
        // is split into 20, 20 and 10 rows. A width above 2048 fits no row, so n stays 0 and the
        // loop ends.
        for (int32_t band = 0; remaining != 0 && band + w <= kBandTexels; band += w) ++n, --remaining;
        if (n == 0) break;
        load_band(list, kind, texels, w, row, n, mask_s, piece_mask(n));
        list.add(kLoadSync, 0u);
        const float y0 = (static_cast<float>(row - anchor.y) * p.sy - top) + (120.0f - p.off_y);
        const Span y = clip_span(y0, static_cast<float>(n) * p.sy + y0, (e & gfx_flag::kFlip) != 0 ? static_cast<float>(n) : 0.0f,
                                 p.sy, kScreenH);
        if (y.lo < y.hi) texture_rectangle(list, x, y, p);
        // Advances even when the band was clipped away, since the next band takes both its image
        // address and its screen position from row.
        row += n;
        list.add(kPipeSync, 0u);
    }
    list.add(kPipeSync, 0u);
}

void func_800A19B0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor_word = a0(ctx);
    const Object o(rdram, a1(ctx));
    Placement p;
    if (!place_on_screen(rdram, ctx, {PieceViewScaleX, PieceViewScaleY, PieceSnapLow, PieceSnapHigh}, p)) return;
    const uint32_t e = p.flags;
    const float px = static_cast<float>(trunc_w(p.px)), py = static_cast<float>(trunc_w(p.py));
    const int16_t kind = o[GfxObject::kind];
    // The depth command has already been written by now; the object itself is refused with -1.
    if (kind == kKindUntextured) return set_v0(ctx, -1);
    const bool by_address = (e & gfx_flag::kPieceAddresses) != 0;
    GuestAddr at = o[GfxObject::texture];
    PieceCursor(rdram) = at;
    // The loop below depends on the stream's end mark, so the mark is looked for before any state
    // command is written.
    if (!stream_ends(rdram, at, by_address, kind)) {
        warn("piece stream at 0x%08X has no end, object 0x%08X not drawn", at, o.addr());
        return;
    }

    DisplayList list(rdram, cursor_word);
    state_commands(rdram, list, e, kind, o[GfxObject::palette]);
    const float origin_x = static_cast<float>(o[GfxObject::origin_x].get());
    const float origin_y = static_cast<float>(o[GfxObject::origin_y].get());
    const int32_t origin_y_int = o[GfxObject::origin_y];
    const int32_t origin_x_int = o[GfxObject::origin_x];
    ImagePiece piece;
    bool skip = false;
    while (list.ok() && read_piece(rdram, at, by_address, kind, piece, skip)) {
        // Guest memory follows the reading position after each piece, including skipped ones.
        PieceCursor(rdram) = at;
        if (!by_address) RenderTexels(rdram) = at;
        if (skip) continue;
        const float w = piece.w, h = piece.h;
        const bool mirror = (e & gfx_flag::kMirror) != 0, flip = (e & gfx_flag::kFlip) != 0;
        // Mirroring reflects the piece about the object's origin. A piece at 10, 16 wide, with
        // origin 4 normally covers 14 to 30; mirrored it starts at -10 - 4 - 16 = -30 and ends at
        // -14.
        const float x0 = mirror ? ((static_cast<float>(-piece.x) + static_cast<float>(wrap_sub(wrap_sub(0, origin_x_int), piece.w))) * p.sx + px) +
                                      (p.off_x + 160.0f)
                                : ((static_cast<float>(piece.x) + origin_x) * p.sx + px) + (p.off_x + 160.0f);
        const Span x = clip_span(x0, w * p.sx + x0, mirror ? w : 0.0f, p.sx, kScreenW);
        if (x.lo >= x.hi) continue;
        // The vertical origin is subtracted, not added. A piece at 10, 16 high, with origin 4
        // covers 6 to 22, and flipped it covers -22 to -6.
        const float y0 = flip ? (((static_cast<float>(-piece.y) * p.sy) - py) -
                                 static_cast<float>(wrap_sub(piece.h, origin_y_int)) * p.sy) +
                                    (120.0f - p.off_y)
                              : ((static_cast<float>(piece.y) - origin_y) * p.sy - py) + (120.0f - p.off_y);
        const Span y = clip_span(y0, h * p.sy + y0, flip ? h : 0.0f, p.sy, kScreenH);
        if (y.lo >= y.hi) continue;
        // Placed after both clip tests, so a piece that is off the screen costs no texture load.
        load_band(list, kind, piece.image, piece.w, 0, piece.h, piece_mask(piece.w), piece_mask(piece.h));
        list.add(kLoadSync, 0u);
        texture_rectangle(list, x, y, p);
        list.add(kPipeSync, 0u);
    }
    // The loop can also stop because the list is no longer ok, so the cursor moves past the
    // two-byte end mark only when it really stands on one.
    if (load<int16_t>(rdram, at) == kPieceStreamEnd) PieceCursor(rdram) = at + 2;
    list.add(kPipeSync, 0u);
}

void func_800A9564(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor_word = a0(ctx);
    const Object o(rdram, a1(ctx));
    Placement pl;
    if (!place_on_screen(rdram, ctx, {LayerViewScaleX, LayerViewScaleY, LayerSnapLow, LayerSnapHigh}, pl)) return;
    const uint32_t e = pl.flags;
    // place_on_screen leaves the view-space matrix here, without the projection, and its
    // translation decides which blocks are visited.
    const auto view = ObjectViewMtx(rdram);
    const float vx = view[MtxF::at(3, 0)], vy = view[MtxF::at(3, 1)];

    DisplayList list(rdram, cursor_word);
    const auto channel = [&](uint32_t i) { return static_cast<uint32_t>(o[GfxObject::colour(i)].get()) & 0xFFu; };
    // The shifts leave the lowest byte free for the alpha that mode_commands adds.
    mode_commands(rdram, list, e, channel(0) << 24 | channel(1) << 16 | channel(2) << 8);
    filter_commands(list, e);

    // The initialisers follow the field order of LayerPicture, so a field moved there has to move
    // here too.
    const LayerPicture pic{rdram, o, o[GfxObject::map_width], o[GfxObject::chunk_map], o[GfxObject::chunk_bands],
                           o[GfxObject::texture], o[GfxObject::palette], o[GfxObject::kind], o[GfxObject::palette_count],
                           o[GfxObject::palette_base], o[GfxObject::empty_tile]};
    const LayerGrid grid = layer_grid(o, vx, vy);
    const int32_t half_w = grid.half_w, half_h = grid.half_h, x_max = grid.x_max, y_max = grid.y_max;
    const Window window = grid.window;
    // No usable palette has the number -1, so the first block with a palette loads it.
    int32_t loaded_palette = -1;
    for (int32_t col = 0; col < 8 && list.ok(); ++col) {
        const int32_t x = wrap_add(window.x, col * kBlockW);
        // The window may reach past the edges of the map, and a column out there would index the
        // wrong strip.
        if (x < 0 || x > x_max) continue;
        for (int32_t row = 0; row < 9 && list.ok(); ++row) {
            const int32_t y = wrap_add(window.y, row * kBlockH);
            if (y < 0 || y > y_max) continue;
            draw_layer_block(list, pic, pl, x, y, half_w, half_h, loaded_palette);
        }
    }
    list.add(0xBB000000u, 0u);
    list.add(kPipeSync, 0u);
}

void func_800A735C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor_word = a0(ctx);
    const Object o(rdram, a1(ctx));
    const Camera camera(rdram, a2(ctx));
    const uint32_t e = effective_flags(rdram, o.addr());
    // This renderer does not go through place_on_screen, so it sets the alpha itself before the
    // vertices read it below.
    RenderAlpha(rdram) = static_cast<int16_t>(
        trunc_w((static_cast<float>(o[GfxObject::alpha].get()) * camera[CameraRecord::alphaFactor]) / 255.0f));
    const float sz = o[GfxObject::scale(2)];
    SizeFactors size{o[GfxObject::scale(0)] * sz, o[GfxObject::scale(1)] * sz};
    const View<MtxF> world(rdram, o.addr_of(GfxObject::world));
    if ((e & gfx_flag::kConstantSize) != 0) {
        // Size grows in proportion to the object's world depth: at twice ViewOffset.z it doubles,
        // which offsets the shrinking with distance.
        size.x = (size.x * world[MtxF::at(3, 2)]) / ViewOffset.z(rdram);
        size.y = (size.y * world[MtxF::at(3, 2)]) / ViewOffset.z(rdram);
    }
    write_object_matrix(rdram, ctx, o, camera.addr(), size, (e & gfx_flag::kBillboard) != 0);

    DisplayList list(rdram, cursor_word);
    VertexScratch scratch(rdram);
    list.add(0xBA001402u, G_CYC_1CYCLE);
    list.add(0xB9000201u, 0u);
    list.add(0xB6000000u, 0x00010000u);
    list.add(0x01060040u, frame_matrix(rdram, o.addr()) & kPhysicalMask);
    list.add(0xBB000001u, 0x80008000u);
    list.add(0xFCFFFE24u, 0xFF30F3FFu);
    list.add(kSetRenderMode, (e & gfx_flag::kOpaque) != 0        ? 0x0F0A0233u
                             : (e & gfx_flag::kTranslucent) != 0 ? 0x00504A50u
                                                                 : 0x00553078u);
    list.add(0xB7000000u, (e & gfx_flag::kCullBack) != 0 ? 0x00002205u : 0x00000205u);
    list.add(0xBA001301u, G_TP_PERSP);
    list.add(0xBA001102u, G_TD_CLAMP);
    list.add(0xBA001001u, G_TL_TILE);
    filter_commands(list, e);

    const int16_t mode = o[GfxObject::kind];
    const int32_t across = o[GfxObject::map_width];
    // The window is built from the world position here, while func_800A9564 uses the view-space
    // one.
    const LayerGrid grid = layer_grid(o, world[MtxF::at(3, 0)], world[MtxF::at(3, 1)]);
    const int32_t half_w = grid.half_w, half_h = grid.half_h, x_max = grid.x_max, y_max = grid.y_max;
    const Window window = grid.window;
    const GuestAddr chunk_map = o[GfxObject::chunk_map], chunk_bands = o[GfxObject::chunk_bands];
    const GuestAddr texture = o[GfxObject::texture], palettes = o[GfxObject::palette];
    const int32_t empty = o[GfxObject::empty_tile], palette_count = o[GfxObject::palette_count];
    const int32_t palette_base = o[GfxObject::palette_base];
    const uint8_t alpha = static_cast<uint8_t>(RenderAlpha(rdram).get());
    int32_t last_palette = -1;
    for (int32_t col = 0; col < 8 && list.ok(); ++col) {
        const int32_t x = wrap_add(window.x, col * kBlockW);
        if (x < 0 || x > x_max) continue;
        // A batch never spans two columns: nine drawn rows flush as 4, 4 and 1.
        uint32_t tiles[4], batch = 0;
        GuestAddr first = 0;
        for (int32_t row = 0; row < 9 && list.ok(); ++row) {
            const int32_t y = wrap_add(window.y, row * kBlockH);
            if (y < 0 || y > y_max) continue;
            const uint32_t chunk_at = static_cast<uint32_t>(wrap_add(wrap_mul(across, y / kStripH), x / kBlockW));
            uint16_t entry, band;
            if (!map_entry(rdram, chunk_map, chunk_at, entry)) continue;
            if (!map_entry(rdram, chunk_bands, (entry & 0xFFFu) * 8 + static_cast<uint32_t>((y % kStripH) / kBlockH), band)) continue;
            // Compares the entire entry, including its upper four bits, whereas draw_layer_block
            // compares only the low twelve.
            if (band == empty) continue;
            int32_t pal = (((entry >> 12) & 7) + palette_base + (band >> 12)) & 7;
            if (pal >= palette_count) pal = palette_count - 1;
            // Vertices are taken only once the block is known to be drawn, so skipped blocks leave
            // no gaps in a batch.
            const GuestAddr v = scratch.take(4);
            if (v == 0) {
                list.overflow();
                break;
            }
            if (batch == 0) first = v;
            if (pal != last_palette && pal >= 0) {
                last_palette = pal;
                load_palette(list, mode, palettes + static_cast<uint32_t>(pal) * 512);
                list.add(kPipeSync, 0u);
            }
            const bool mirror = (entry & 0x8000u) != 0;
            // A width of 64 texels spans 0x1000 and a height of 32 spans 0x800, so coordinates
            // count 64 units to a texel. Mirrored blocks use the second, reversed repeat of the
            // tile.
            const int16_t s0 = mirror ? 0x1000 : 0, s1 = mirror ? 0x2000 : 0x1000;
            // The map is centred on the object and its rows grow downwards, while vertex y grows
            // upwards. With halves of 512, the block at x 256 and y 352 has its top left corner at
            // (-256, 160).
            const int16_t x0 = static_cast<int16_t>(x - half_w), y0 = static_cast<int16_t>(half_h - y);
            const int16_t x1 = static_cast<int16_t>(x0 + 64), y1 = static_cast<int16_t>(y0 - 32);
            store_vertex(rdram, v, {x0, y0, 0, s0, 0, 255, 255, 255, alpha});
            store_vertex(rdram, v + 16, {x1, y0, 0, s1, 0, 255, 255, 255, alpha});
            store_vertex(rdram, v + 32, {x0, y1, 0, s0, 0x800, 255, 255, 255, alpha});
            store_vertex(rdram, v + 48, {x1, y1, 0, s1, 0x800, 255, 255, 255, alpha});
            tiles[batch++] = band & 0xFFFu;
            if (batch == 4) {
                flush_tiles(list, mode, texture, first, tiles, batch);
                batch = 0;
            }
        }
        // Draws what is left of the column, because the next one starts with an empty batch.
        if (list.ok()) flush_tiles(list, mode, texture, first, tiles, batch);
    }
    list.add(0xBD000000u, 0u);
    list.add(kPipeSync, 0u);
    set_v0(ctx, 0);
}

}  // extern "C"
