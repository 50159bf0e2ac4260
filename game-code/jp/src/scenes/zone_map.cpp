/*
 * Turns a grid of tile numbers into a map of four-bit cells, two to a byte, and answers what the
 * cell under a point holds. make_tile_field sets up the record without a map, func_80043F14
 * allocates the map and expands the tiles' bit masks into it, func_80044248 ORs rectangles on top,
 * and func_800346E4 reads a cell back. With no map, fills do nothing and lookups report blocked.
 * func_800345E0 stands apart and draws one tile's display list.
 */
#include "game/scenes/zone_map.h"

#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/system/sysmem.h"

using namespace game;

namespace {

// Rows of `row_bytes` the map's heap block holds from its start; 0 for no map.
uint32_t map_rows(uint8_t* rdram, GuestAddr map, uint32_t row_bytes) {
    if (map == 0 || row_bytes == 0) return 0;
    return heap_block_room(rdram, map) / row_bytes;
}

}  // namespace

// Both blocks must be obtained before the record becomes current. If either allocation fails, the
// current field is cleared, so later users see no field instead of a half-built one.
GuestAddr game::make_tile_field(uint8_t* rdram, recomp_context* ctx, uint32_t map_bytes, const char* scene, const char* then) {
    const GuestAddr record = heap_alloc(rdram, ctx, TileField::kSize);
    const GuestAddr tiles = record != 0 ? heap_alloc(rdram, ctx, map_bytes) : 0u;
    if (tiles == 0) {
        warn("%s: no room for the tile map; %s", scene, then);
        heap_release(rdram, ctx, record);
        CurrentTileField(rdram) = 0u;
        return 0;
    }
    CurrentTileField(rdram) = record;
    const View<TileField> field(rdram, record);
    field[TileField::grid] = tiles;
    field[TileField::map] = 0u;
    return record;
}

extern "C" {

void func_80043F14(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t w = a0(ctx) & 0xFFFFu, h = a1(ctx) & 0xFFFFu;
    const GuestAddr masks = a2(ctx);
    const View<TileField> field(rdram, a3(ctx));
    const uint32_t bytes = w * kTileMapBytes * h;
    const GuestAddr map = heap_alloc(rdram, ctx, bytes);
    field[TileField::map] = map;
    if (map == 0) {
        warn("zone map: no room for its %u bytes; every cell reads as blocked", bytes);
        return;
    }
    // The clear has to come first: tiles skipped below, for want of a number or a mask, write
    // nothing and rely on their cells being zero.
    for (uint32_t i = 0; i < bytes; ++i) store_byte(rdram, map + i, 0);
    const GuestAddr grid = field[TileField::grid];
    // A tile is 20 cells wide, which is 10 bytes of map per row of cells.
    const uint32_t row_bytes = w * 10;
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            const uint8_t t = load_byte(rdram, grid + c + r * w);
            if (t == kNoTile) continue;
            const GuestAddr m = load<uint32_t>(rdram, masks + 4u * t);
            if (m == 0) continue;
            // Masks are named by virtual address, so each is translated to its ROM address and
            // copied to the shared scratch buffer, where the next tile's mask overwrites it.
            const GuestAddr rom = static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                                             {ModelAssetRomBase(rdram).get(), ModelAssetVirtualBase(rdram).get(), m}));
            call(SysMem_DmaCopy, rdram, ctx, {rom, SharedScratch, kTileMaskBytes});
            GuestAddr out_row = map + r * w * kTileMapBytes + c * 10;
            for (uint32_t y = 0; y < kTileCells; ++y, out_row += row_bytes) {
                // Mask rows are 3 bytes, or 24 bits, apart; only the first 20 bits are read.
                const GuestAddr src = SharedScratch + 3 * y;
                for (uint32_t b = 0; b < 10; ++b) {
                    // Two neighbouring mask bits fill one map byte, the left one its high half.
                    // For b = 4 the bits are 8 and 9, tested as 0x80 and 0x40 in the second mask
                    // byte.
                    const uint32_t bit = 2 * b;
                    const uint8_t hi = load_byte(rdram, src + bit / 8) & (0x80u >> (bit % 8));
                    const uint8_t lo = load_byte(rdram, src + (bit + 1) / 8) & (0x80u >> ((bit + 1) % 8));
                    store_byte(rdram, out_row + b, static_cast<uint8_t>((hi ? 0xF0u : 0u) | (lo ? 0x0Fu : 0u)));
                }
            }
        }
    }
}

void func_80044248(uint8_t* rdram, recomp_context* ctx) {
    uint32_t x_first = a0(ctx) & 0xFFFFu, y_first = a1(ctx) & 0xFFFFu;
    uint32_t x_last = a2(ctx) & 0xFFFFu, y_last = a3(ctx) & 0xFFFFu;
    const uint8_t v = static_cast<uint8_t>(stack_arg(rdram, ctx, 0));
    const uint32_t row_bytes = stack_arg(rdram, ctx, 1) & 0xFFFFu;
    const GuestAddr field = CurrentTileField(rdram);
    const GuestAddr map = field != 0 ? View<TileField>(rdram, field)[TileField::map].get() : 0u;
    const uint32_t rows = map_rows(rdram, map, row_bytes);
    // Zero rows also covers a row width of zero, which would otherwise make columns - 1 wrap
    // around below.
    if (rows == 0) {
        warn("zone fill: the tile field has no map; nothing filled");
        return;
    }
    // The rectangles come with the game data: keep the fill inside the map.
    const uint32_t columns = row_bytes * 2;
    if (x_last >= columns || y_last >= rows) {
        warn("zone fill (%u, %u)-(%u, %u) reaches past the %u x %u map; clipped", x_first, y_first, x_last, y_last,
             columns, rows);
        x_last = std::min(x_last, columns - 1);
        y_last = std::min(y_last, rows - 1);
    }
    // A rectangle that starts past the edge has its last column or row clipped below its first, so
    // it ends here.
    if (y_last < y_first || x_last < x_first) return;
    for (uint32_t y = y_first; y <= y_last; ++y) {
        // The pointer moves on only after an odd column. Columns 3 to 6 touch the low half of byte
        // 1, both halves of byte 2 and the high half of byte 3.
        GuestAddr p = map + x_first / 2 + y * row_bytes;
        for (uint32_t x = x_first; x <= x_last; ++x) {
            if ((x & 1u) != 0) {
                store_byte(rdram, p, load_byte(rdram, p) | v);
                p += 1;
            } else {
                store_byte(rdram, p, static_cast<uint8_t>(load_byte(rdram, p) | (v << 4)));
            }
        }
    }
}

void func_800346E4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr map = a0(ctx);
    const float cell_w = as_float(a1(ctx)), cell_d = as_float(a2(ctx)), x = as_float(a3(ctx));
    const float z = as_float(stack_arg(rdram, ctx, 0));
    const uint32_t row_bytes = stack_arg(rdram, ctx, 1) & 0xFFFFu;
    int32_t col = trunc_w(x / cell_w);
    const int32_t row = trunc_w(z / cell_d);
    // Odd columns live in the low half. With x = 75 and cells 10 wide, column 7 becomes 6 and
    // selects byte 3, low half.
    const bool low = col % 2 != 0;
    if (low) col -= 1;
    const int32_t byte_col = trunc_w(static_cast<float>(col) * 0.5f);
    // Outside the map (or with no map) the point is blocked.
    const uint32_t rows = map_rows(rdram, map, row_bytes);
    // The signs of x and z are tested themselves because truncation goes toward zero: x = -3 with
    // cells 10 wide would otherwise count as column 0.
    if (x < 0.0f || z < 0.0f || byte_col < 0 || row < 0 || static_cast<uint32_t>(byte_col) >= row_bytes ||
        static_cast<uint32_t>(row) >= rows) {
        return set_v0(ctx, static_cast<int32_t>(kBlockedCell));
    }
    const uint8_t b = load_byte(rdram, map + static_cast<uint32_t>(byte_col) + static_cast<uint32_t>(row) * row_bytes);
    set_v0(ctx, low ? (b & 0xF) : ((b >> 4) & 0xF));
}

void func_800345E0(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t column = a0(ctx) & 0xFFFFu, row = a1(ctx) & 0xFFFFu;
    const uint8_t t = load_byte(rdram, TileDrawGrid(rdram) + column + TileDrawRow(rdram) * row);
    if (t == kNoTile) return;
    const GuestAddr pack = ModelDataPack(rdram);
    if (pack == 0) return;
    // The pack is indexed by tile number as a table of 4-byte addresses.
    const GuestAddr list = load<uint32_t>(rdram, pack + 4u * t);
    call(func_800AF330, rdram, ctx,
         {MainDisplayListCursor.addr, list, float_bits(static_cast<float>(column) * TileDrawWidth(rdram)), float_bits(0.0f),
          float_bits(static_cast<float>(row) * TileDrawDepth(rdram))});
}
}
