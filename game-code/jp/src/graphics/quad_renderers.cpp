/*
 * Draws flat rectangular images by writing N64 display list commands and vertices into guest
 * memory. One entry point draws a single image, cut into strips of rows that fit texture memory,
 * and the other draws a stream of separately placed pieces. Both first work out alpha and size and
 * write the object's matrix, which the commands then refer to by address. After that they emit the
 * render state, then batches of up to 16 vertices with a texture load and two triangles per
 * rectangle, and pop the matrix. Alpha, the texel address and the piece tables pass between steps
 * through shared guest variables, so they must be set before the drawing code reads them.
 */
#include "game/graphics/quad_renderers.h"

#include <algorithm>
#include <bit>

#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/graphics/render_pass.h"

using namespace game;

namespace {

using Object = View<GfxObject>;
using Camera = View<CameraRecord>;

constexpr uint32_t kPipeSync = 0xE7000000u;
constexpr uint32_t kPopMatrix = 0xBD000000u;
constexpr uint32_t kLoadSync = 0xE6000000u, kTileSync = 0xE8000000u;
constexpr uint32_t kSetRenderMode = 0xB900031Du;
constexpr uint32_t kRenderOpaque = 0x0F0A0233u, kRenderTranslucent = 0x00504A50u, kRenderEdge = 0x00553078u;
constexpr uint32_t kTexelCombiner0 = 0xFCFFFE24u, kTexelCombiner1 = 0xFF30F3FFu;
// At 16 bits per texel this fills the 4 KB of texture memory. Palette images use less, which
// leaves the upper half free for their colours.
constexpr uint32_t kMaxLoadTexels = 2048;

// The texel bytes of `rows` rows of width w for a kind (4-bit rows are w / 2 bytes).
int32_t row_offset(int16_t kind, int32_t w, int32_t rows) {
    // For 10 rows of width 32 the results are 320 bytes at 8 bits, 640 at 16 bits and 160 at 4
    // bits.
    if (kind == kKindIndexed8) return wrap_mul(w, rows);
    if (kind == kKindRgba16) return wrap_mul(2 * w, rows);
    return wrap_mul(w / 2, rows);
}

// The reciprocal of a row's length in 64-bit words, scaled by 2048 and rounded up: 4 words give
// 512, 3 give 683. A row shorter than one word counts as 0 words and takes 2048, which avoids
// dividing by zero.
uint32_t load_dxt(int32_t words) { return words == 0 ? 2048u : static_cast<uint32_t>(div_s32(2047 + words, words)); }

uint32_t load_block_word(int32_t lrs, uint32_t dxt) {
    // lrs is the index of the last texel loaded; 2047 is the most one block load accepts.
    return 0x07000000u | (static_cast<uint32_t>(std::min(lrs, 2047)) & 0xFFFu) << 12 | (dxt & 0xFFFu);
}

void emit_textured_modes(DisplayList& list, uint32_t e) {
    list.add(kTexelCombiner0, kTexelCombiner1);
    // Opaque is tested first and wins when both flags are set; with neither, the edge mode is
    // used.
    const uint32_t mode = (e & gfx_flag::kOpaque) != 0 ? kRenderOpaque
                          : (e & gfx_flag::kTranslucent) != 0 ? kRenderTranslucent
                                                             : kRenderEdge;
    list.add(kSetRenderMode, mode);
}

void emit_texture_state(DisplayList& list, uint32_t e, int16_t kind, GuestAddr palette) {
    list.add(0xBA001301u, G_TP_PERSP);
    list.add(0xBA001102u, 0x00040000u);
    list.add(0xBA001001u, G_TL_TILE);
    load_palette(list, kind, palette);
    list.add(0xBA000903u, 0x00000C00u);
    list.add(0xBA000C02u, (e & gfx_flag::kBilinear) != 0 ? G_TF_BILERP : G_TF_POINT);
}

// Without a camera the object's alpha is used unchanged. Otherwise the camera's factor scales it,
// with 255 as full strength: alpha 200 and factor 51 give 40. The fraction is cut off.
int16_t alpha_for(uint8_t* rdram, const Object& o, GuestAddr camera) {
    const int16_t alpha = o[GfxObject::alpha];
    if (camera == 0) return alpha;
    const float factor = load<float>(rdram, camera + CameraRecord::alphaFactor.offset);
    return static_cast<int16_t>(trunc_w((static_cast<float>(alpha) * factor) / 255.0f));
}


// The object's scale, and with constant apparent size its view depth over the screen distance.
SizeFactors size_factors(uint8_t* rdram, recomp_context* ctx, const Object& o, uint32_t e, GuestAddr camera) {
    const float z = o[GfxObject::scale(2)];
    // The third scale is a common factor for width and height, not a depth scale.
    const float sx = o[GfxObject::scale(0)] * z, sy = o[GfxObject::scale(1)] * z;
    if ((e & gfx_flag::kConstantSize) == 0) return {sx, sy};
    float vz;
    if (camera == 0) {
        // With no camera there is no view transform, so the object's world z serves as its depth.
        vz = o[GfxObject::world_z];
    } else {
        // Works on a copy of the current matrix, so that measuring the depth does not disturb the
        // caller's.
        MatrixScope scope(rdram, ctx, MatrixScope::Start::Copy);
        call(MtxUtil_SetCurrentFromMtx, rdram, ctx, {frame_matrix(rdram, camera)});
        call(func_800C1D44, rdram, ctx, {o.addr_of(GfxObject::world)});
        // ObjectViewMtx is scratch space that write_object_matrix may overwrite, so the depth is
        // read out at once.
        call(MtxUtil_CopyCurrent, rdram, ctx, {ObjectViewMtx.addr});
        vz = ObjectViewMtx(rdram)[MtxF::at(3, 2)];
    }
    // Growing with depth cancels the shrinking of perspective: at depth 200 with a screen distance
    // of 100, a scale of 1 becomes 2.
    return {(sx * vz) / ViewOffset.z(rdram), (sy * vz) / ViewOffset.z(rdram)};
}

// Truncates toward zero and narrows to the 16 bits of a vertex coordinate. Callers pass a factor
// of 1 or -1 to keep or mirror the axis.
int16_t scaled(int32_t v, float factor) { return static_cast<int16_t>(trunc_w(static_cast<float>(v) * factor)); }

// Draws one rectangle in the object's own colour and needs no texture load.
void draw_untextured(uint8_t* rdram, DisplayList& list, VertexScratch& scratch, const Object& o, uint32_t e, Corner c,
                     int32_t w, int32_t h, float vx, float vy) {
    list.add(0xBB000000u, 0u);
    list.add(0xFCFFFFFFu, 0xFFFE793Cu);
    list.add(kSetRenderMode, (e & gfx_flag::kTranslucent) != 0 ? kRenderTranslucent : kRenderEdge);
    list.add(0xB7000000u, 0x00000205u);
    const GuestAddr v = scratch.take(4);
    // No vertices left: the list is marked as overflowed and nothing more is drawn.
    if (v == 0) return list.overflow();
    const uint8_t r = static_cast<uint8_t>(o[GfxObject::colour(0)].get()), g = static_cast<uint8_t>(o[GfxObject::colour(1)].get()),
                  b = static_cast<uint8_t>(o[GfxObject::colour(2)].get()), a = static_cast<uint8_t>(RenderAlpha(rdram).get());
    const int32_t xs[2] = {c.x, wrap_add(c.x, w)}, ys[2] = {c.y, wrap_sub(c.y, h)};
    for (uint32_t i = 0; i < 4; ++i) {
        // The low bit of i picks the column and the next bit the row, so the corners run top left,
        // top right, bottom left, bottom right. y points up, so the lower row is c.y - h.
        const uint32_t col = i & 1u, row = i >> 1;
        store_vertex(rdram, v + 16 * i,
                     {scaled(xs[col], vx), scaled(ys[row], vy), 0, static_cast<int16_t>(col ? w << 6 : 0),
                      static_cast<int16_t>(row ? h << 6 : 0), r, g, b, a});
    }
    list.add(0x04300040u, v);
    // Both triangles use the diagonal from corner 0 to corner 3, and together they cover the
    // rectangle.
    list.add(0xBF000000u, tri1_word(0, 3, 1));
    list.add(0xBF000000u, tri1_word(0, 2, 3));
}

// Strips of whole rows, each within one TMEM load, drawn in batches of four strips.
void draw_strips(uint8_t* rdram, DisplayList& list, VertexScratch& scratch, int16_t kind, Corner c, int32_t w, int32_t h,
                 float vx, float vy) {
    if (w <= 0) return;  // no row would fit a load: nothing to draw
    const uint8_t a = static_cast<uint8_t>(RenderAlpha(rdram).get());
    const GuestAddr image = RenderTexels(rdram);
    int32_t rows_left = h, yoff = 0;
    for (;;) {
        GuestAddr first = 0;
        int32_t strip_rows[4], strip_row0[4];
        uint32_t k = 0;
        // k counts vertices, four per strip, so k / 4 is the strip's slot in the two arrays.
        while (k < 16) {
            int32_t rows = 0;
            while (rows < rows_left && static_cast<int64_t>(rows + 1) * w <= kMaxLoadTexels) ++rows;
            // Each strip takes as many rows as one load can hold. At width 64 that is 32 rows, so
            // a height of 100 becomes strips of 32, 32, 32 and 4.
            rows_left -= rows;
            // Reached when the image is finished, and also when a single row is wider than one
            // load; in that case nothing is drawn.
            if (rows == 0) break;
            const GuestAddr v = scratch.take(4);
            if (v == 0) return list.overflow();
            // The vertex command below reads the batch as one run from this address, so the blocks
            // taken for it must lie back to back.
            if (first == 0) first = v;
            strip_rows[k / 4] = rows;
            strip_row0[k / 4] = yoff;
            const int16_t x0 = scaled(c.x, vx), x1 = scaled(wrap_add(c.x, w), vx);
            const int16_t top = scaled(wrap_sub(c.y, yoff), vy);
            yoff += rows;
            // Computed exactly as the next strip's top will be, so neighbouring strips share an
            // edge and leave no gap.
            const int16_t bottom = scaled(wrap_sub(c.y, yoff), vy);
            // Texture coordinates start again at 0 in each strip, because each load puts the
            // strip's own rows at the start of texture memory.
            const int16_t s = static_cast<int16_t>(w << 6), t = static_cast<int16_t>(rows << 6);
            store_vertex(rdram, v, {x0, top, 0, 0, 0, 255, 255, 255, a});
            store_vertex(rdram, v + 16, {x1, top, 0, s, 0, 255, 255, 255, a});
            store_vertex(rdram, v + 32, {x0, bottom, 0, 0, t, 255, 255, 255, a});
            store_vertex(rdram, v + 48, {x1, bottom, 0, s, t, 255, 255, 255, a});
            k += 4;
        }
        if (k == 0) return;
        list.add(vtx_word(k), first);
        for (uint32_t j = 0; j < k; j += 4) {
            // The texel address moves on by the rows already drawn: at width 64 and 8 bits, the
            // second strip starts 2048 bytes in.
            load_texture_block(list, kind, image + static_cast<uint32_t>(row_offset(kind, w, strip_row0[j / 4])), w,
                               strip_rows[j / 4], 0, 0);
            list.add(0xBF000000u, tri1_word(j, j + 3, j + 1));
            list.add(0xBF000000u, tri1_word(j, j + 2, j + 3));
            // The next strip changes the tile setup, which has to wait until these triangles are
            // finished.
            list.add(kPipeSync, 0u);
        }
    }
}

}  // namespace

// Combines camera, world and scale into the object's frame matrix. Without a camera the product
// starts from identity.
void game::write_object_matrix(uint8_t* rdram, recomp_context* ctx, const Object& o, GuestAddr camera, SizeFactors s,
                               bool billboard) {
    MatrixScope scope(rdram, ctx, MatrixScope::Start::Identity);
    if (camera != 0) call(MtxUtil_SetCurrentFromMtx, rdram, ctx, {frame_matrix(rdram, camera)});
    call(func_800C1D44, rdram, ctx, {o.addr_of(GfxObject::world)});
    if (billboard) {
        {
            // The inner scope lets the world matrix be edited as the current one and then brings
            // back the camera product, which the steps after it still need.
            MatrixScope inner(rdram, ctx, MatrixScope::Start::Copy);
            call(MtxUtil_SetCurrent, rdram, ctx, {o.addr_of(GfxObject::world)});
            call(MtxUtil_ClearTranslation, rdram, ctx, {0u});
            call(MtxUtil_CopyCurrent, rdram, ctx, {ObjectViewMtx.addr});
        }
        // For a billboard the rotation is removed from the combined matrix and the object's own,
        // saved above without its translation, is applied again. The camera's turn drops out while
        // the object's stays.
        call(MtxUtil_ClearRotation, rdram, ctx, {0u});
        call(func_800C1D44, rdram, ctx, {ObjectViewMtx.addr});
    }
    // Scale is applied last, in the object's own axes; depth keeps its size.
    call(MtxUtil_ScaleAxes, rdram, ctx, {s.x, s.y, 1.0f});
    // Stored where the display list's matrix command points, so this must be done before the list
    // is run.
    call(MtxUtil_GetCurrentFromMtxF, rdram, ctx, {frame_matrix(rdram, o.addr())});
}

// Reads one piece and moves the position past it. A record is four 16-bit values followed by
// either a texel address or the texels themselves. False means drawing stops here; at the end
// marker the position is not moved.
bool game::read_piece(uint8_t* rdram, GuestAddr& at, bool by_address, int16_t kind, ImagePiece& p, bool& skip) {
    p.x = load<int16_t>(rdram, at);
    if (p.x == kPieceStreamEnd) return false;
    p.y = load<int16_t>(rdram, at + 2);
    p.w = load<int16_t>(rdram, at + 4);
    p.h = load<int16_t>(rdram, at + 6);
    at += 8;
    // An empty piece is only flagged, since its address or texels still have to be stepped over to
    // reach the next record.
    skip = p.w <= 0 || p.h <= 0;
    if (by_address) {
        p.image = load<uint32_t>(rdram, at);
        at += 4;
        return true;
    }
    // Computed in 64 bits, since the largest sizes reach 2^31. For kKindIndexed8 a 16 by 8 piece
    // takes 128 bytes, for the other kinds 256.
    const int64_t size = (kind == kKindIndexed8 ? 1 : 2) * int64_t{p.w} * p.h;
    if (size < 0) return false;  // would move the stream backwards
    p.image = at;
    at += static_cast<uint32_t>(size);
    return true;
}

// Walks the whole stream without drawing, on its own copy of the position. The drawing loop has no
// limit of its own and relies on this check.
bool game::stream_ends(uint8_t* rdram, GuestAddr at, bool by_address, int16_t kind) {
    // Runs one time more than kMaxPieces, so a stream with exactly that many pieces can still show
    // its end marker.
    for (uint32_t n = 0; n <= kMaxPieces; ++n) {
        // The marker is only two bytes long and may be the last thing in memory, so it is checked
        // before the full record is required to be in range.
        if (!recomp::guest::is_valid_range(at, 2)) return false;
        if (load<int16_t>(rdram, at) == kPieceStreamEnd) return true;
        if (!recomp::guest::is_valid_range(at, by_address ? 12 : 8)) return false;
        ImagePiece p;
        bool skip;
        // The marker was ruled out above, so false here means a negative size. That counts as an
        // end because the drawing loop stops at the same piece.
        if (!read_piece(rdram, at, by_address, kind, p, skip)) return true;
    }
    return false;
}

// Gives the top left corner relative to the anchor point. Anchors 0 to 8 run row by row from top
// left to bottom right: anchor 4 on a 32 by 16 image gives x -16 and y 8, with y pointing up.
Corner game::anchor_corner(uint32_t anchor, int32_t w, int32_t h) {
    // Values outside the grid fall back to the top left anchor.
    if (anchor > 8) anchor = 0;
    const int32_t col = static_cast<int32_t>(anchor % 3), row = static_cast<int32_t>(anchor / 3);
    const int32_t x = col == 0 ? 0 : col == 1 ? (-w) / 2 : -w;
    const int32_t y = row == 0 ? 0 : row == 1 ? h / 2 : h;
    return {x, y};
}

void game::load_palette(DisplayList& list, int16_t kind, GuestAddr palette) {
    // 16-bit texels hold their colours directly, so palette lookup is switched off and nothing is
    // loaded.
    if (kind == kKindRgba16) return list.add(0xBA000E02u, G_TT_NONE);
    list.add(0xFD100000u, palette);
    list.add(kTileSync, 0u);
    list.add(0xF5000100u, 0x07000000u);
    list.add(kLoadSync, 0u);
    // An 8-bit image can name 256 colours and a 4-bit one 16, so the load size follows the kind.
    list.add(0xF0000000u, kind == kKindIndexed8 ? 0x073FC000u : 0x0703C000u);
    list.add(kPipeSync, 0u);
    list.add(0xBA000E02u, G_TT_RGBA16);
}

// Loads the texels as one block and then describes them a second time with their real format for
// drawing. The palette kinds are loaded as 16-bit units, so their texel counts are converted. The
// order of commands and syncs matters: the load must finish before the tile is redefined.
void game::load_texture_block(DisplayList& list, int16_t kind, GuestAddr image, int32_t w, int32_t rows, uint32_t mask_s,
                              uint32_t mask_t) {
    // A mask is the power of two at which the texture repeats, and 0 turns repeating off. Masks of
    // 5 and 5 give 0x14050.
    const uint32_t masks = (mask_t & 0xFu) << 14 | (mask_s & 0xFu) << 4;
    int32_t lrs, words;
    uint32_t tile;
    if (kind == kKindIndexed8) {
        list.add(0xFD500000u, image);
        // A 32 by 32 image at 8 bits is 512 units, so lrs is 511 and words is 4. Adding 1 before
        // the shift keeps the last texel of an odd count.
        lrs = ((w * rows + 1) >> 1) - 1;
        words = w >> 3;
        tile = 0xF5480000u | (static_cast<uint32_t>((w + 7) >> 3) & 0x1FFu) << 9;
    } else if (kind == kKindRgba16) {
        list.add(0xFD100000u, image);
        lrs = w * rows - 1;
        words = (2 * w) >> 3;
        tile = 0xF5100000u | (static_cast<uint32_t>((2 * w + 7) >> 3) & 0x1FFu) << 9;
    } else {
        // 4-bit texels: load stride and line follow the width, as for the other kinds.
        list.add(0xFD500000u, image);
        // Four texels fit one 16-bit unit: 32 by 32 gives lrs 255. The added 3 rounds a partial
        // unit up.
        lrs = ((w * rows + 3) >> 2) - 1;
        words = (w / 2) >> 3;
        tile = 0xF5400000u | (static_cast<uint32_t>((w / 2 + 7) >> 3) & 0x1FFu) << 9;
    }
    list.add(0xF5000000u | (kind == kKindRgba16 ? 0x00100000u : 0x00500000u), 0x07080200u | masks);
    list.add(kLoadSync, 0u);
    list.add(0xF3000000u, load_block_word(lrs, load_dxt(words)));
    list.add(kPipeSync, 0u);
    list.add(tile, 0x00080200u | masks);
    // The tile's last column and row, in quarter texels: a width of 32 gives 124.
    list.add(0xF2000000u, (static_cast<uint32_t>((w - 1) * 4) & 0xFFFu) << 12 | (static_cast<uint32_t>((rows - 1) * 4) & 0xFFFu));
}

// Returns the exponent for a power-of-two size, else 0: 32 gives 5 and 24 gives 0. The size is
// halved before the test, so 33 also gives 5, and sizes of 0 or 1 give 0. From 512 up the 8-bit
// cut applies, and 512 itself gives 0.
uint32_t game::piece_mask(int32_t size) {
    const uint32_t v = static_cast<uint32_t>(size / 2) & 0xFFu;
    if (v == 0 || (v & (v - 1)) != 0) return 0;
    return static_cast<uint32_t>(std::countr_zero(v)) + 1;
}

extern "C" {

void func_8009B530(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor_word = a0(ctx);
    const Object o(rdram, a1(ctx));
    const GuestAddr camera = a2(ctx);
    const uint32_t e = effective_flags(rdram, o.addr());
    const uint32_t own = o[GfxObject::flags];
    // Set before any drawing, because both drawing helpers take their vertex alpha from
    // RenderAlpha.
    RenderAlpha(rdram) = alpha_for(rdram, o, camera);
    write_object_matrix(rdram, ctx, o, camera, size_factors(rdram, ctx, o, e, camera), false);
    // Mirror and flip come from the object's own flags, while the render state below follows the
    // effective ones.
    const float vx = (own & gfx_flag::kMirror) != 0 ? -1.0f : 1.0f;
    const float vy = (own & gfx_flag::kFlip) != 0 ? -1.0f : 1.0f;
    // draw_strips reads its image address from here.
    RenderTexels(rdram) = o[GfxObject::texture].get();

    DisplayList list(rdram, cursor_word);
    VertexScratch scratch(rdram);
    list.add(0xBA001402u, G_CYC_1CYCLE);
    list.add(0xB9000201u, 0u);
    list.add(0x01060040u, frame_matrix(rdram, o.addr()));
    const int32_t w = o[GfxObject::size_w], h = o[GfxObject::size_h];
    Corner c = anchor_corner(o[GfxObject::anchor], w, h);
    // The origin is added before the mirror factor is applied to the vertices, so the image
    // mirrors about the object's position and not about its own middle.
    c.x = wrap_add(c.x, o[GfxObject::origin_x]);
    c.y = wrap_add(c.y, o[GfxObject::origin_y]);
    const int16_t kind = o[GfxObject::kind];
    if (kind == kKindUntextured) {
        draw_untextured(rdram, list, scratch, o, e, c, w, h, vx, vy);
    } else {
        list.add(0xBB000001u, 0x80008000u);
        emit_textured_modes(list, e);
        if ((e & gfx_flag::kCullBack) == 0) {
            // Geometry modes persist between objects, so back-face culling left on by an earlier
            // one has to be cleared explicitly.
            list.add(0xB6000000u, 0x00002000u);
            list.add(0xB7000000u, 0x00000205u);
        } else {
            list.add(0xB7000000u, 0x00002205u);
        }
        emit_texture_state(list, e, kind, o[GfxObject::palette]);
        draw_strips(rdram, list, scratch, kind, c, w, h, vx, vy);
    }
    // Takes off the matrix pushed at the start, so the next object finds the stack as it was.
    list.add(kPopMatrix, 0u);
    list.add(kPipeSync, 0u);
    set_v0(ctx, 0);
}

void func_8009FC68(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor_word = a0(ctx);
    const Object o(rdram, a1(ctx));
    const GuestAddr camera = a2(ctx);
    const uint32_t e = effective_flags(rdram, o.addr());
    RenderAlpha(rdram) = alpha_for(rdram, o, camera);
    write_object_matrix(rdram, ctx, o, camera, size_factors(rdram, ctx, o, e, camera), (e & gfx_flag::kBillboard) != 0);
    const int16_t kind = o[GfxObject::kind];
    // Untextured objects are refused with -1, but their matrix and RenderAlpha have been written
    // by then.
    if (kind == kKindUntextured) return set_v0(ctx, -1);
    const bool by_address = (e & gfx_flag::kPieceAddresses) != 0;
    GuestAddr at = o[GfxObject::texture];
    PieceCursor(rdram) = at;
    // Set before the stream is checked, so a stream without an end returns 0 as well.
    set_v0(ctx, 0);
    // Checked before any command is written, so a rejected object adds nothing to the display
    // list.
    if (!stream_ends(rdram, at, by_address, kind)) {
        warn("piece stream at 0x%08X has no end, object 0x%08X not drawn", at, o.addr());
        return;
    }

    const bool fog = (e & gfx_flag::kFog) != 0;
    {
        // Lives in a block of its own so that it is finished before func_8009A084 is given the
        // same cursor word; the list for the remaining commands is opened after that call.
        DisplayList head(rdram, cursor_word);
        head.add(0xBA001402u, fog ? 0x00100000u : 0u);
    }
    if ((e & gfx_flag::kPrimDepth) != 0) {
        const float near = ProjectionParams(rdram, 1);
        // The depth is scaled by 32768, so 0.5 becomes 16384, and is passed as float bits.
        call(func_8009A084, rdram, ctx, {cursor_word, float_bits((near * 65536.0f) * 0.5f)});
    }
    DisplayList rest(rdram, cursor_word);
    if ((e & gfx_flag::kPrimDepth) == 0) rest.add(0xB9000201u, 0u);
    VertexScratch scratch(rdram);
    rest.add(0x01060040u, frame_matrix(rdram, o.addr()) & kPhysicalMask);
    rest.add(0xBB000001u, 0x80008000u);
    const bool cull = (e & gfx_flag::kCullBack) != 0;
    if (!fog) {
        rest.add(0xB6000000u, 0x00010000u);
        emit_textured_modes(rest, e);
        if (!cull) {
            rest.add(0xB6000000u, 0x00002000u);
            rest.add(0xB7000000u, 0x00000205u);
        } else {
            rest.add(0xB7000000u, 0x00002205u);
        }
    } else {
        rest.add(0xFCFFFFFFu, 0xFFFCF238u);
        rest.add(kSetRenderMode, 0xC8113078u);
        if (!cull) {
            rest.add(0xB6000000u, 0x00002000u);
            rest.add(0xB7000000u, 0x00010205u);
        } else {
            rest.add(0xB7000000u, 0x00012205u);
        }
    }
    emit_texture_state(rest, e, kind, o[GfxObject::palette] & kPhysicalMask);

    const int16_t origin_x = o[GfxObject::origin_x_low], origin_y = o[GfxObject::origin_y_low];
    const uint8_t a = static_cast<uint8_t>(RenderAlpha(rdram).get());
    for (bool more = true; more && rest.ok();) {
        uint32_t i = 0;
        GuestAddr first = 0;
        // Four pieces make 16 vertices, the size of one batch.
        while (i < 4) {
            ImagePiece p;
            bool skip = false;
            if (!read_piece(rdram, at, by_address, kind, p, skip)) {
                more = false;
                break;
            }
            // The position has already moved past the empty piece, and it takes no place in the
            // batch.
            if (skip) continue;
            // Sizes and addresses are kept until the batch is full, because one vertex command for
            // all its pieces must come before their texture loads and triangles.
            PieceSizeTable(rdram, 2 * i) = p.w;
            PieceSizeTable(rdram, 2 * i + 1) = p.h;
            PieceImageTable(rdram, i) = p.image;
            // Piece y grows downward and vertex y upward, hence the subtraction.
            int16_t x0 = static_cast<int16_t>(p.x + origin_x), y0 = static_cast<int16_t>(origin_y - p.y);
            int16_t x1 = static_cast<int16_t>(x0 + p.w), y1 = static_cast<int16_t>(y0 - p.h);
            // Negated after the origin is added, so the pieces swap sides as one picture: x from 5
            // to 21 becomes -5 to -21.
            if ((e & gfx_flag::kMirror) != 0) x0 = static_cast<int16_t>(-x0), x1 = static_cast<int16_t>(-x1);
            if ((e & gfx_flag::kFlip) != 0) y0 = static_cast<int16_t>(-y0), y1 = static_cast<int16_t>(-y1);
            const GuestAddr v = scratch.take(4);
            if (v == 0) {
                rest.overflow();
                break;
            }
            if (first == 0) first = v;
            const int16_t s = static_cast<int16_t>(p.w << 6), t = static_cast<int16_t>(p.h << 6);
            store_vertex(rdram, v, {x0, y0, 0, 0, 0, 255, 255, 255, a});
            store_vertex(rdram, v + 16, {x1, y0, 0, s, 0, 255, 255, 255, a});
            store_vertex(rdram, v + 32, {x0, y1, 0, 0, t, 255, 255, 255, a});
            store_vertex(rdram, v + 48, {x1, y1, 0, s, t, 255, 255, 255, a});
            ++i;
        }
        PieceCursor(rdram) = at;
        // Stops when the stream had nothing left to draw or when space ran out; a partly built
        // batch is dropped after an overflow.
        if (i == 0 || !rest.ok()) break;
        rest.add(vtx_word(4 * i), first & kPhysicalMask);
        for (uint32_t j = 0; j < i; ++j) {
            const int32_t w = PieceSizeTable(rdram, 2 * j), h = PieceSizeTable(rdram, 2 * j + 1);
            const GuestAddr image = PieceImageTable(rdram, j) & kPhysicalMask;
            RenderTexels(rdram) = image;
            load_texture_block(rest, kind, image, w, h, piece_mask(w), piece_mask(h));
            // The tile setup must be complete before the triangles use it.
            rest.add(kPipeSync, 0u);
            rest.add(0xBF000000u, tri1_word(4 * j, 4 * j + 3, 4 * j + 1));
            rest.add(0xBF000000u, tri1_word(4 * j, 4 * j + 2, 4 * j + 3));
        }
    }
    rest.add(kPipeSync, 0u);
    rest.add(kPopMatrix, 0u);
    rest.add(kPipeSync, 0u);
}

}  // extern "C"
