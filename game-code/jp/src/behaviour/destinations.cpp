/*
 * Finds places and objects for a character to head for. The place lookups scan a table without a
 * stored length and return a halfword index into it, which place_field turns back into a field.
 * func_80057714 uses such a lookup to decide which regions of the area qualify and picks one by
 * the frame counter, while func_80057538 picks a random eligible object from the area's list. Both
 * return an address, or 0 when there is nothing to pick.
 */
#include "game/behaviour/destinations.h"

#include <vector>

#include "game/behaviour/area_geometry.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/system/frame_timing.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

constexpr int16_t kTableEnd = -1;

bool excluded_kind(int16_t kind) {
    switch (kind) {
        case 10: case 11: case 12: case 13: case 14: case 15: case 17: case 22: case 28: case 29:
            return true;
        default:
            return false;
    }
}

// The first record the test accepts, as its halfword index; 0 when none does.
template <typename Match>
int32_t find_place(uint8_t* rdram, Match match) {
    for (GuestAddr r = PlaceTable;; r += kPlaceRecordBytes) {
        // The first and last byte of the record are both tested before any read, because only the
        // end mark stops the scan otherwise.
        if (!in_console_ram(r) || !in_console_ram(r + kPlaceRecordBytes - 1)) {
            warn("place table: no end record inside memory");
            return 0;
        }
        if (load<int16_t>(rdram, r) == kTableEnd) return 0;
        // Bytes become halfwords: a record 24 bytes into the table gives 12.
        if (match(r)) return static_cast<int32_t>((r - PlaceTable) / 2);
    }
}

// The first two halfwords of a place record are the area's id pair.
bool in_current_area(uint8_t* rdram, GuestAddr r) { return CurrentAreaId.is(rdram, load<int16_t>(rdram, r), load<int16_t>(rdram, r + 2)); }

bool eligible(const View<WorldObject>& o) { return o[WorldObject::state] == 0 && !excluded_kind(o[WorldObject::kind]); }

}  // namespace

namespace game {

// Reads halfword k of the record a lookup returned. After a lookup without a match the index is 0,
// so the first record's field is read.
int16_t place_field(uint8_t* rdram, int32_t index, uint32_t k) {
    return load<int16_t>(rdram, PlaceTable + 2 * static_cast<uint32_t>(index + static_cast<int32_t>(k)));
}

}  // namespace game

extern "C" {

// The caller supplies the buffer that receives the chosen region; its address comes back in v0 on
// success, and the buffer is left untouched otherwise.
void func_80057714(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr out = a0(ctx);
    const AreaRegions regions = area_regions(rdram);
    if (regions.list == 0) return set_v0(ctx, 0);
    std::vector<int32_t> candidates;
    for (int32_t j = 0; j < regions.count; ++j) {
        const uint16_t flags = load<uint16_t>(rdram, regions.list + AreaPolygon::kSize * static_cast<uint32_t>(j) + AreaPolygon::kind.offset);
        if ((flags & 0xFF00) != 0) continue;
        // Bits 2 to 5 hold the place code: flags of 0x001C give 7. Regions with a bit set in the
        // high byte were skipped above.
        const int32_t e = call(func_80056D28, rdram, ctx, {int32_t{(flags >> 2) & 0xF}});
        if (place_field(rdram, e, kPlaceRandomPick) != 0) candidates.push_back(j);
    }
    if (candidates.empty()) return set_v0(ctx, 0);
    // The list is known to be non-empty here, so the remainder is defined. At frame 100 with three
    // candidates, index 1 is picked.
    const uint32_t pick = FrameCounter(rdram) % static_cast<uint32_t>(candidates.size());
    call(func_8007959C, rdram, ctx, {out, candidates[pick]});
    // Nothing reads the place's shape.
    release_hit_shape(rdram, ctx, out);
    set_v0_u(ctx, out);
}

void func_80057538(uint8_t* rdram, recomp_context* ctx) {
    const int32_t count = AreaObjectCount(rdram);
    if (count <= 0 || AreaObjectList(rdram) == 0) return set_v0(ctx, 0);
    // Visits objects until the visitor returns true, the count is used up or the links end, and
    // returns the object it stopped at or 0.
    auto walk = [&](auto visit) {
        GuestAddr n = AreaObjectList(rdram);
        for (int32_t i = 0; i < count && n != 0; ++i) {
            const View<WorldObject> o(rdram, n);
            if (visit(o)) return n;
            n = o[WorldObject::next];
        }
        return GuestAddr{0};
    };
    int32_t eligible_count = 0;
    walk([&](const View<WorldObject>& o) {
        eligible_count += eligible(o) ? 1 : 0;
        return false;
    });
    if (eligible_count == 0) return set_v0(ctx, 0);
    // The zero test above also protects this division.
    int32_t r = rem_s32(RandomPerMille(rdram), eligible_count);
    // The counter falls only for eligible objects, because the left test runs first. With r at 2,
    // two eligible objects are passed over and the third is returned.
    const GuestAddr found = walk([&](const View<WorldObject>& o) { return eligible(o) && r-- == 0; });
    set_v0_u(ctx, found);
}

// The code is a byte, compared with the full halfword: 7 matches 0x0007 but not 0x0107.
void func_80056C60(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t code = load_byte(rdram, a0(ctx) + RegionHit::side.offset);
    set_v0(ctx, find_place(rdram, [&](GuestAddr r) { return in_current_area(rdram, r) && static_cast<uint16_t>(load<int16_t>(rdram, r + 4)) == code; }));
}

void func_80056D28(uint8_t* rdram, recomp_context* ctx) {
    const auto code = static_cast<int16_t>(a0(ctx));
    set_v0(ctx, find_place(rdram, [&](GuestAddr r) { return in_current_area(rdram, r) && load<int16_t>(rdram, r + 4) == code; }));
}

// Unlike the two lookups above, this one ignores the current area and compares the record's fourth
// halfword.
void func_80056DF4(uint8_t* rdram, recomp_context* ctx) {
    const int16_t code = static_cast<int16_t>(a0(ctx) & 0xFFu);
    set_v0(ctx, find_place(rdram, [&](GuestAddr r) { return load<int16_t>(rdram, r + 6) == code; }));
}

}  // extern "C"
