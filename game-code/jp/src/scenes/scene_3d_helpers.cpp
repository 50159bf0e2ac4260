/*
 * Holds separate helpers for 3D scenes: a filter that lets a held stick push through once, a
 * drawer for the floor tiles around a point, a lookup in the occupancy bitmap and a catch test.
 * They share no call order; the filter keeps its memory in SceneBoundsFlags, and the catch test
 * changes the state of its target.
 */
#include "game/scenes/scene_3d_helpers.h"

#include <cmath>

#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/scenes/zone_map.h"
#include "game/system/mathutil.h"

using namespace game;

namespace {

// One axis of the soft limit: beyond the limit for a second call in a row, the value is held at 0.
void limit(uint8_t& memory, uint8_t bit, bool beyond, float& value) {
    if (!beyond) {
        memory = static_cast<uint8_t>(memory & ~bit);
        return;
    }
    // The first call beyond the limit lets the value through and sets the bit. With a limit of 50,
    // the inputs -60, -60, -10, -60 come out as -60, 0, -10, -60.
    if ((memory & bit) != 0) value = 0.0f;
    memory = static_cast<uint8_t>(memory | bit);
}

}  // namespace

extern "C" {

void func_80034048(uint8_t* rdram, recomp_context* ctx) {
    const Ref<float> first(rdram, a0(ctx)), second(rdram, a1(ctx));
    float x = first, y = second;
    uint8_t memory = SceneBoundsFlags(rdram);
    // A strong sideways push cancels a backward one, so a diagonal counts as sideways. Done before
    // the limits, it also clears the backward bit. Forward has no limit, so it can be held.
    if (std::fabs(x) > kSoftLimit && y < 0.0f) y = 0.0f;
    limit(memory, 0x1, y < -kSoftLimit, y);
    limit(memory, 0x2, x < -kSoftLimit, x);
    limit(memory, 0x4, x > kSoftLimit, x);
    SceneBoundsFlags(rdram) = memory;
    first = x;
    second = y;
}

void func_800349C0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr map = a0(ctx);
    const float width = as_float(a1(ctx)), depth = as_float(a2(ctx)), x = as_float(a3(ctx));
    const float z = as_float(stack_arg(rdram, ctx, 0));
    const uint16_t columns = static_cast<uint16_t>(stack_arg(rdram, ctx, 1));
    const uint16_t rows = static_cast<uint16_t>(stack_arg(rdram, ctx, 2));
    // func_800345E0 is passed just a cell, so the sizes and the map must be in these shared values
    // before the loop.
    TileDrawWidth(rdram) = width;
    TileDrawDepth(rdram) = depth;
    TileDrawRow(rdram) = columns;
    TileDrawGrid(rdram) = map;
    // With tiles 200 wide, x = 450 falls in column 2, and columns 1 to 3 are drawn.
    const int32_t column = static_cast<uint16_t>(trunc_w(x / width));
    const int32_t row = static_cast<uint16_t>(trunc_w(z / depth));
    // Cells outside the map are skipped, also for a point outside it (a negative quotient is
    // 0xFFFF), so the drawer never reads past the tile map.
    for (int32_t r = row - 1; r <= row + 1; ++r) {
        if (r < 0 || r >= rows) continue;
        for (int32_t c = column - 1; c <= column + 1; ++c) {
            if (c < 0 || c >= columns) continue;
            call(func_800345E0, rdram, ctx, {c, r});
        }
    }
}

void func_80034CA0(uint8_t* rdram, recomp_context* ctx) {
    const float x = f12(ctx), y = f14(ctx), z = as_float(a2(ctx));
    // As an unsigned value a layer of -1 becomes 65535, so the one upper check below also rejects
    // negative layers.
    const uint32_t layer = static_cast<uint16_t>(trunc_w(y * OccupancyLayerScale(rdram)));
    const int32_t row = static_cast<int16_t>(trunc_w(z * OccupancyRowScale(rdram)));
    const int32_t column = static_cast<int16_t>(trunc_w(x * OccupancyColumnScale(rdram)));
    const GuestAddr record = CurrentTileField(rdram);
    const GuestAddr bitmap = record != 0 ? View<TileField>(rdram, record)[TileField::map].get() : 0u;
    // Outside the bitmap's layers (or with none) nothing is occupied.
    if (bitmap == 0 || layer >= kOccupancyLayers || row < 0 || row >= static_cast<int32_t>(kOccupancyRows) || column < 0 ||
        column >= static_cast<int32_t>(kOccupancyRowBytes)) {
        return set_v0(ctx, 0);
    }
    const uint8_t byte = load_byte(rdram, bitmap + layer * kOccupancyLayerBytes + static_cast<uint32_t>(row) * kOccupancyRowBytes +
                                              static_cast<uint32_t>(column));
    // Each byte covers 400 units of x in eight cells of 50, the highest bit first: x = 430 reads
    // bit 7, x = 790 bit 0.
    const int32_t sub_cell = static_cast<int16_t>(trunc_w(x)) % 400 / 50;
    const int32_t bit = 7 - sub_cell;
    // A negative x can still truncate to column 0. At -60 the sub-cell is -1 and the bit 8, which
    // this check turns into "not occupied".
    set_v0(ctx, bit >= 0 && bit <= 7 ? (byte >> bit) & 1 : 0);
}

void func_80034E9C(uint8_t* rdram, recomp_context* ctx) {
    const float x = f12(ctx), y = f14(ctx), z = as_float(a2(ctx)), radius = as_float(a3(ctx));
    const GuestAddr target = SceneCatchTarget(rdram);
    if (target == 0) return set_v0(ctx, 0);
    const View<CatchTarget> t(rdram, target);
    if (t[CatchTarget::state] != catch_target::kFree || !(t[CatchTarget::readiness] > catch_target::kReady)) {
        return set_v0(ctx, 0);
    }
    const float d = call_f(MathUtil_GetDistanceIfWithinRadius, rdram, ctx,
                           {t[CatchTarget::pos(0)].get(), t[CatchTarget::pos(1)].get(), t[CatchTarget::pos(2)].get(),
                            catch_target::kRadius, x, y, z, radius});
    // -1 is the mark for out of reach, so a distance of 0 counts as a catch.
    if (d == -1.0f) return set_v0(ctx, 0);
    // Once caught, the target fails the kFree test above, so later calls return 0 until its state
    // is set back.
    t[CatchTarget::state] = catch_target::kCaught;
    set_v0(ctx, 1);
}
}
