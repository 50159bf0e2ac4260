/*
 * Tests boxes against the current area's rectangular regions, reports the first region touched in
 * a hit record, and works out how far to move a box clear of it. The entry points put query boxes
 * in guest memory and hand them to search, which filters regions by a kind mask and fills the hit
 * through func_80079404. The hit carries state between calls: its index and boxes let a later call
 * resume after the last match, and push_out reads its edges and touching box. An exit hit may own
 * a heap block, to be given back with release_hit_shape before the hit is refilled.
 */
#include "game/behaviour/area_geometry.h"

#include <algorithm>
#include <bit>

#include "game/graphics/cameras.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "game/residents/text_sprites.h"
#include "game/resources/sprite_animation.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"

using namespace game;

namespace {

using Hit = View<RegionHit>;
using Region = View<AreaPolygon>;

constexpr GuestAddr kPushOutLine = 0x800EF200u;  // the diagnostic line's format, game data
constexpr uint32_t kShapeTableBytes = 4 * kRegionShapeEntries;
constexpr uint32_t kShapeEntryBytes = 8;
// A sprite frame may name more boxes than a search takes; the loader writes them all.
constexpr uint32_t kSpriteBoxRoom = 256;

struct Rect {
    float x0, y0, x1, y1;
};

Rect read_box(uint8_t* rdram, GuestAddr b) {
    const View<Box> v(rdram, b);
    return {v[Box::x0], v[Box::y0], v[Box::x1], v[Box::y1]};
}
void write_box(uint8_t* rdram, GuestAddr b, const Rect& r) {
    const View<Box> v(rdram, b);
    v[Box::x0] = r.x0;
    v[Box::y0] = r.y0;
    v[Box::x1] = r.x1;
    v[Box::y1] = r.y1;
}

bool within(float v, float lo, float hi) { return v >= lo && v <= hi; }
// Either end of one box inside the other's closed range, on both axes: touching counts.
bool overlap(const Rect& a, const Rect& b) {
    // Testing the ends of both boxes covers containment: with a at 0..10 and b at 3..5 neither end
    // of a lies in b, but both ends of b lie in a.
    const bool x = within(a.x0, b.x0, b.x1) || within(a.x1, b.x0, b.x1) || within(b.x0, a.x0, a.x1) || within(b.x1, a.x0, a.x1);
    const bool y = within(a.y0, b.y0, b.y1) || within(a.y1, b.y0, b.y1) || within(b.y0, a.y0, a.y1) || within(b.y1, a.y0, a.y1);
    return x && y;
}

// Pairs are tried by i and then j, so the lowest box of a that touches something wins. ia and ib
// are written on a match alone, and a count of zero or less finds nothing.
bool first_pair(uint8_t* rdram, GuestAddr a, int32_t na, GuestAddr b, int32_t nb, int32_t& ia, int32_t& ib) {
    for (int32_t i = 0; i < na; ++i) {
        const Rect ra = read_box(rdram, a + Box::kSize * static_cast<uint32_t>(i));
        for (int32_t j = 0; j < nb; ++j) {
            if (overlap(ra, read_box(rdram, b + Box::kSize * static_cast<uint32_t>(j)))) {
                ia = i;
                ib = j;
                return true;
            }
        }
    }
    return false;
}

// A region's two corners may be stored in either order, while overlap needs low before high.
// Corners (40, 10) and (-40, -10) come out as -40, -10, 40, 10.
Rect region_box(const Region& r) {
    const float x0 = r[AreaPolygon::h(0)], y0 = r[AreaPolygon::h(1)], x1 = r[AreaPolygon::h(2)], y1 = r[AreaPolygon::h(3)];
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// kRegionOff shuts a region out whatever the mask asks for. The high byte is compared whole, so a
// value that matches none of the three kinds is refused too.
bool admitted(uint16_t flags, uint16_t mask) {
    if (flags & kRegionOff) return false;
    switch (flags & 0xFF00) {
        case kRegionKind0:
            return (mask & kFindExits) != 0;
        case kRegionKind1:
            return (mask & kFindKind1) != 0;
        case kRegionKind2:
            return (mask & kFindWalls) != 0;
        default:
            return false;
    }
}

// A negative count becomes 0, which makes a search find nothing; a large one is cut to the room
// that search sets aside in its frame.
uint32_t clamp_count(int32_t n) {
    if (n > static_cast<int32_t>(kMaxQueryBoxes)) return kMaxQueryBoxes;
    return n < 0 ? 0u : static_cast<uint32_t>(n);
}

// The search itself: the query boxes moved by (dx, dy), against each admitted region from
// `first` on; the first touching one fills the hit.
bool search(uint8_t* rdram, recomp_context* ctx, GuestAddr hit, GuestAddr boxes, int32_t count, int32_t first, float dx, float dy,
            uint16_t mask) {
    const AreaRegions regions = area_regions(rdram);
    if (regions.list == 0) return false;
    const uint32_t n = clamp_count(count);
    StackFrame frame(ctx, 16 + Box::kSize * (kMaxQueryBoxes + 1));
    const GuestAddr moved = frame.addr(16), region = frame.addr(16 + Box::kSize * kMaxQueryBoxes);
    // The boxes are moved as copies, since the caller's may lie inside the hit and must stay put
    // on a miss.
    for (uint32_t i = 0; i < n; ++i) {
        Rect q = read_box(rdram, boxes + Box::kSize * i);
        q.x0 += dx;
        q.x1 += dx;
        q.y0 += dy;
        q.y1 += dy;
        write_box(rdram, moved + Box::kSize * i, q);
    }
    // A start of 0 also results from a hit whose index is -1, because callers pass index + 1.
    for (int32_t r = std::max(first, int32_t{0}); r < regions.count; ++r) {
        const Region reg(rdram, regions.list + AreaPolygon::kSize * static_cast<uint32_t>(r));
        if (!admitted(reg[AreaPolygon::kind], mask)) continue;
        write_box(rdram, region, region_box(reg));
        int32_t ia = 0, ib = 0;
        if (!first_pair(rdram, moved, static_cast<int32_t>(n), region, 1, ia, ib)) continue;
        call(func_80079404, rdram, ctx, {hit, region, r, moved, n, ia});
        return true;
    }
    return false;
}

// Corners are copied as stored, unordered; func_80079404 replaces them afterwards. Which of the
// later fields are written depends on the kind, so readers must check kind first.
void copy_region(uint8_t* rdram, recomp_context* ctx, const Hit& h, const Region& r, int16_t index) {
    h[RegionHit::low_x] = static_cast<float>(r[AreaPolygon::h(0)].get());
    h[RegionHit::low_y] = static_cast<float>(r[AreaPolygon::h(1)].get());
    h[RegionHit::high_x] = static_cast<float>(r[AreaPolygon::h(2)].get());
    h[RegionHit::high_y] = static_cast<float>(r[AreaPolygon::h(3)].get());
    h[RegionHit::index] = index;
    const uint16_t flags = r[AreaPolygon::kind];
    h[RegionHit::kind] = static_cast<uint16_t>(flags & 0xFF00);
    h[RegionHit::flags] = flags;
    // Bits 2 to 5 give a side code from 0 to 15; a low byte of 0x04 yields 1.
    h[RegionHit::side] = static_cast<uint8_t>((flags & 0x3C) >> 2);
    const uint16_t v1 = r[AreaPolygon::area1], v2 = r[AreaPolygon::area2], v3 = r[AreaPolygon::entry];
    if ((flags & 0xFF00) == kRegionKind0) {
        h[RegionHit::exit_value2] = v2;
        h[RegionHit::exit_value3] = v3;
        // The block allocated here belongs to the hit. What the field held before is not freed, so
        // release_hit_shape must run before the same hit takes another exit.
        h[RegionHit::shape] = v1 == kNoRegionShape ? 0u : static_cast<uint32_t>(call(func_800797F4, rdram, ctx, {uint32_t{v1}}));
    } else if ((flags & 0xFF00) == kRegionKind1) {
        h[RegionHit::value1] = v1;
        h[RegionHit::value2] = v2;
        h[RegionHit::value3] = v3;
        h[RegionHit::kind1_value] = static_cast<uint8_t>((flags & 0xC0) >> 6);
    }
}

// Moves along x when axis is 1 and along y otherwise, storing 0 for the other axis. The centres
// choose the direction, and the shift brings the facing edges together. A region at 10..20 and a
// box at 18..26 have centres 15 and 22, so d is -7 and the shift is 20 - 18 = 2. Equal centres
// push towards the low side.
void push_out(uint8_t* rdram, GuestAddr out_dx, GuestAddr out_dy, const Hit& h, uint16_t axis) {
    const int32_t i = h[RegionHit::touching];
    // An index outside the box array falls back to box 0 instead of reading past the hit.
    const uint32_t q_index = i < 0 || i >= static_cast<int32_t>(kMaxQueryBoxes) ? 0u : static_cast<uint32_t>(i);
    const Rect q = read_box(rdram, RegionHit::box(h.addr(), q_index));
    const Rect r{h[RegionHit::low_x], h[RegionHit::low_y], h[RegionHit::high_x], h[RegionHit::high_y]};
    auto centre_gap = [](float r0, float r1, float q0, float q1) {
        const float rs = r0 + r1, qs = q0 + q1;
        return static_cast<float>(static_cast<double>(rs) * 0.5 - static_cast<double>(qs) * 0.5);
    };
    if (axis == 1) {
        store<float>(rdram, out_dy, 0.0f);
        const float d = centre_gap(r.x0, r.x1, q.x0, q.x1);
        store<float>(rdram, out_dx, d < 0.0f ? r.x1 - q.x0 : r.x0 - q.x1);
    } else {
        store<float>(rdram, out_dx, 0.0f);
        const float d = centre_gap(r.y0, r.y1, q.y0, q.y1);
        store<float>(rdram, out_dy, d < 0.0f ? r.y1 - q.y0 : r.y0 - q.y1);
    }
}

// A double is passed as two 32-bit words, high word first: 1.0 becomes 0x3FF00000 and 0.
uint32_t high_word(double v) { return static_cast<uint32_t>(std::bit_cast<uint64_t>(v) >> 32); }
uint32_t low_word(double v) { return static_cast<uint32_t>(std::bit_cast<uint64_t>(v)); }

}  // namespace

namespace game {

// A list address of 0 means there are no regions, and callers test for it. A negative count is
// taken as 0, so loops and range checks need no further guard.
AreaRegions area_regions(uint8_t* rdram) {
    const GuestAddr list = group0_polygons(rdram);
    if (list == 0) return {};
    const int32_t n = polygon_count(rdram, list);
    return {list, n < 0 ? 0 : n};
}

// copy_region fills shape for kRegionKind0 alone, so the field is left alone for other kinds.
// Storing 0 afterwards makes a second call do nothing, so the block is not freed twice.
void release_hit_shape(uint8_t* rdram, recomp_context* ctx, GuestAddr hit) {
    const Hit h(rdram, hit);
    if (h[RegionHit::kind] != kRegionKind0 || h[RegionHit::shape] == 0u) return;
    heap_release(rdram, ctx, h[RegionHit::shape]);
    h[RegionHit::shape] = 0u;
}

}  // namespace game

extern "C" {

// The caller chooses the boxes, first region, shift and mask. A miss leaves the hit untouched,
// index included, whereas the other region searches set the index to -1.
void func_80078628(uint8_t* rdram, recomp_context* ctx) {
    const bool found = search(rdram, ctx, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx)), static_cast<int16_t>(a3(ctx)),
                              as_float(stack_arg(rdram, ctx, 0)), as_float(stack_arg(rdram, ctx, 1)),
                              static_cast<uint16_t>(stack_arg(rdram, ctx, 2)));
    set_v0(ctx, found ? 1 : 0);
}

void func_800782A8(uint8_t* rdram, recomp_context* ctx) {
    const Hit h(rdram, a0(ctx));
    // Set ahead of the search, because a miss writes nothing and the old index would otherwise
    // pass for a match.
    h[RegionHit::index] = int16_t{-1};
    const float xa = as_float(a1(ctx)), ya = as_float(a2(ctx)), xb = as_float(a3(ctx)), yb = as_float(stack_arg(rdram, ctx, 0));
    const auto mask = static_cast<uint16_t>(stack_arg(rdram, ctx, 1));
    StackFrame frame(ctx, 16 + Box::kSize);
    write_box(rdram, frame.addr(16), {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)});
    set_v0(ctx, search(rdram, ctx, h.addr(), frame.addr(16), 1, 0, 0.0f, 0.0f, mask) ? 1 : 0);
}

// Takes the query boxes from a sprite: func_800B35D4 writes them to the frame and returns their
// number. With no boxes or no region list the result is 0 and the index stays -1.
void func_80077FF0(uint8_t* rdram, recomp_context* ctx) {
    const Hit h(rdram, a0(ctx));
    h[RegionHit::index] = int16_t{-1};
    const GuestAddr object = a1(ctx), record = a2(ctx);
    const uint32_t kind = a3(ctx);
    const float dx = as_float(stack_arg(rdram, ctx, 0)), dy = as_float(stack_arg(rdram, ctx, 1));
    const auto mask = static_cast<uint16_t>(stack_arg(rdram, ctx, 2));
    StackFrame frame(ctx, 16 + Box::kSize * kSpriteBoxRoom);
    const int32_t n = call(func_800B35D4, rdram, ctx, {frame.addr(16), object, record, kind});
    if (n < 1 || area_regions(rdram).list == 0) return set_v0(ctx, 0);
    set_v0(ctx, search(rdram, ctx, h.addr(), frame.addr(16), n, 0, dx, dy, mask) ? 1 : 0);
}

// Resumes after the stored index with the boxes the last match left in the hit, so the hit must
// have been filled before. Of the arguments, a0 and stack slot 1 are read. A miss resets the
// index, so the next call begins at region 0 again.
void func_800783EC(uint8_t* rdram, recomp_context* ctx) {
    const Hit h(rdram, a0(ctx));
    const auto mask = static_cast<uint16_t>(stack_arg(rdram, ctx, 1));
    if (search(rdram, ctx, h.addr(), RegionHit::box(h.addr(), 0), h[RegionHit::box_count], h[RegionHit::index] + 1, 0.0f, 0.0f, mask)) {
        return set_v0(ctx, 1);
    }
    h[RegionHit::index] = int16_t{-1};
    set_v0(ctx, 0);
}

// Works like func_800783EC but moves the stored boxes first. A match writes the moved boxes back,
// so shifts add up: two matches with dx at 4 leave them 8 further on.
void func_800780C0(uint8_t* rdram, recomp_context* ctx) {
    const Hit h(rdram, a0(ctx));
    const float dx = as_float(stack_arg(rdram, ctx, 0)), dy = as_float(stack_arg(rdram, ctx, 1));
    const auto mask = static_cast<uint16_t>(stack_arg(rdram, ctx, 2));
    if (search(rdram, ctx, h.addr(), RegionHit::box(h.addr(), 0), h[RegionHit::box_count], h[RegionHit::index] + 1, dx, dy, mask)) {
        return set_v0(ctx, 1);
    }
    h[RegionHit::index] = int16_t{-1};
    set_v0(ctx, 0);
}

// The index outputs are written on a match alone, so v0 has to be checked before they are read.
void func_80078A8C(uint8_t* rdram, recomp_context* ctx) {
    int32_t ia = 0, ib = 0;
    if (!first_pair(rdram, a0(ctx), static_cast<int32_t>(a1(ctx)), a3(ctx), static_cast<int32_t>(stack_arg(rdram, ctx, 0)), ia, ib)) {
        return set_v0(ctx, 0);
    }
    store<int32_t>(rdram, a2(ctx), ia);
    store<int32_t>(rdram, stack_arg(rdram, ctx, 1), ib);
    set_v0(ctx, 1);
}

// The counts are not cut to kMaxQueryBoxes here, so sprite boxes beyond the limit of a region
// search still take part.
void func_800784E8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr out_a = a0(ctx), object_a = a1(ctx), record_a = a2(ctx);
    const uint32_t kind_a = a3(ctx);
    const GuestAddr out_b = stack_arg(rdram, ctx, 0), object_b = stack_arg(rdram, ctx, 1), record_b = stack_arg(rdram, ctx, 2);
    const uint32_t kind_b = stack_arg(rdram, ctx, 3);
    StackFrame frame(ctx, 16 + 2 * Box::kSize * kSpriteBoxRoom);
    const GuestAddr boxes_a = frame.addr(16), boxes_b = frame.addr(16 + Box::kSize * kSpriteBoxRoom);
    const int32_t na = call(func_800B35D4, rdram, ctx, {boxes_a, object_a, record_a, kind_a});
    if (na == 0) return set_v0(ctx, 0);
    const int32_t nb = call(func_800B35D4, rdram, ctx, {boxes_b, object_b, record_b, kind_b});
    int32_t ia = 0, ib = 0;
    if (!first_pair(rdram, boxes_a, na, boxes_b, nb, ia, ib)) return set_v0(ctx, 0);
    write_box(rdram, out_a, read_box(rdram, boxes_a + Box::kSize * static_cast<uint32_t>(ia)));
    write_box(rdram, out_b, read_box(rdram, boxes_b + Box::kSize * static_cast<uint32_t>(ib)));
    set_v0(ctx, 1);
}

// Returns 0 once the region's fields are filled, or -1 with the hit untouched. An exit may bring a
// shape block with it, which the caller must then see released.
void func_8007959C(uint8_t* rdram, recomp_context* ctx) {
    const AreaRegions regions = area_regions(rdram);
    if (regions.list == 0) return set_v0(ctx, -1);
    const auto index = static_cast<int16_t>(a1(ctx));
    if (index < 0 || index >= regions.count) {
        warn("area geometry: region %d is outside the area's %d regions", index, regions.count);
        return set_v0(ctx, -1);
    }
    copy_region(rdram, ctx, Hit(rdram, a0(ctx)), Region(rdram, regions.list + AreaPolygon::kSize * static_cast<uint32_t>(index)), index);
    set_v0(ctx, 0);
}

// Loads a shape record in three copies: the address table, the entry that word n points to, and
// the record that the entry's first word points to. The returned block belongs to the caller; 0
// means no record or no heap.
void func_800797F4(uint8_t* rdram, recomp_context* ctx) {
    const auto n = static_cast<uint16_t>(a0(ctx));
    // Past the table there is no shape record to name.
    if (n >= kRegionShapeEntries) return set_v0(ctx, 0);
    const GuestAddr shape = heap_alloc(rdram, ctx, kRegionShapeBytes);
    const GuestAddr scratch = heap_alloc(rdram, ctx, kShapeTableBytes + kShapeEntryBytes);
    if (shape == 0 || scratch == 0) {
        warn("area geometry: no heap for region shape %u", n);
        heap_release(rdram, ctx, shape);
        heap_release(rdram, ctx, scratch);
        return set_v0(ctx, 0);
    }
    // The data holds virtual addresses, while the copy takes a ROM position. With bases 0x80100000
    // (virtual) and 0x200000 (ROM), address 0x80100040 becomes 0x200040.
    auto rom_of = [&](GuestAddr v) { return AreaDataRomBase(rdram) + (v - AreaDataVirtualBase(rdram)); };
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(RegionShapeTable), scratch, kShapeTableBytes});
    const GuestAddr entry = scratch + kShapeTableBytes;
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(load<uint32_t>(rdram, scratch + 4u * n)), entry, kShapeEntryBytes});
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(load<uint32_t>(rdram, entry)), shape, kRegionShapeBytes});
    // Freed after the last copy, because the record's address is read from inside this block.
    heap_release(rdram, ctx, scratch);
    set_v0_u(ctx, shape);
}

void func_80079404(uint8_t* rdram, recomp_context* ctx) {
    const Hit h(rdram, a0(ctx));
    const Rect box = read_box(rdram, a1(ctx));
    const auto index = static_cast<int16_t>(a2(ctx));
    const GuestAddr boxes = a3(ctx);
    const uint32_t n = clamp_count(static_cast<int32_t>(stack_arg(rdram, ctx, 0)));
    const auto touching = static_cast<int32_t>(stack_arg(rdram, ctx, 1));
    // This has to come first: it stores the corners unordered, and the four lines below replace
    // them. The other way round, push_out could get a low edge above the high one.
    call(func_8007959C, rdram, ctx, {h.addr(), int32_t{index}});
    h[RegionHit::low_x] = box.x0;
    h[RegionHit::low_y] = box.y0;
    h[RegionHit::high_x] = box.x1;
    h[RegionHit::high_y] = box.y1;
    for (uint32_t i = 0; i < n; ++i) write_box(rdram, RegionHit::box(h.addr(), i), read_box(rdram, boxes + Box::kSize * i));
    h[RegionHit::box_count] = static_cast<int32_t>(n);
    h[RegionHit::touching] = touching;
}

// The three callers of push_out differ in where the axis lies: stack slot 1 here, slot 2 in
// func_80078168 and slot 5 in func_80078494.
void func_8007915C(uint8_t* rdram, recomp_context* ctx) {
    push_out(rdram, a0(ctx), a1(ctx), Hit(rdram, a2(ctx)), static_cast<uint16_t>(stack_arg(rdram, ctx, 1)));
}

void func_80078168(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr out_dx = a0(ctx), out_dy = a1(ctx), hit = a2(ctx), object = a3(ctx);
    const auto axis = static_cast<uint16_t>(stack_arg(rdram, ctx, 2));
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr px = frame.addr(16), py = frame.addr(20);
    if (call(func_8009A3E8, rdram, ctx, {object, px, py}) < 0) {
        store<float>(rdram, out_dx, 0.0f);
        store<float>(rdram, out_dy, 0.0f);
        return;
    }
    push_out(rdram, out_dx, out_dy, Hit(rdram, hit), axis);
    const View<GfxObject> o(rdram, object);
    // Floats are widened to double, as C does for variadic arguments. px and py are printed but do
    // not affect the shift.
    const double values[] = {load<float>(rdram, px), load<float>(rdram, py), o[GfxObject::pos(0)].get(), o[GfxObject::pos(1)].get(),
                             load<float>(rdram, out_dx), load<float>(rdram, out_dy)};
    call(func_8001AB84, rdram, ctx);
    call(func_8008EAA8, rdram, ctx, {0, 6});
    // The doubles go in even word pairs after the format: a2/a3, then the stack words.
    call(func_8008ECE4, rdram, ctx,
         {kPushOutLine, 0u, high_word(values[0]), low_word(values[0]), high_word(values[1]), low_word(values[1]), high_word(values[2]),
          low_word(values[2]), high_word(values[3]), low_word(values[3]), high_word(values[4]), low_word(values[4]), high_word(values[5]),
          low_word(values[5])});
    call(func_8001AC74, rdram, ctx);
}

void func_80078494(uint8_t* rdram, recomp_context* ctx) {
    push_out(rdram, a0(ctx), a1(ctx), Hit(rdram, a2(ctx)), static_cast<uint16_t>(stack_arg(rdram, ctx, 5)));
}

}  // extern "C"
