/*
 * Packs the world's objects into a fixed-size byte image inside the save payload and rebuilds them
 * from it. The image is a run of held objects at one byte apiece, then one group for each entry of
 * kSavedAreas. Area ids are not stored, so a group is known only by its position, and changing the
 * order of that table changes what existing images mean. A single cursor moves through the object
 * list on writing and through the bytes on reading, each group starting where the previous one
 * stopped.
 */
#include "game/world/world_save_image.h"

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/world/world_objects.h"

namespace game {

namespace {

using W = WorldObject;

// The low 16 bits are taken as signed before the clamp, so a far-off x can change sign: 300 gives
// 127, but 40000 wraps to -25536 and gives -127. A negative result is stored in two's complement,
// -5 as 0xFB.
uint8_t x_byte(float x) {
    const int32_t t = trunc_w(x);
    int32_t v = static_cast<int16_t>(static_cast<uint16_t>(t));
    if (v > 127) v = 127;
    if (v < -127) v = -127;
    return static_cast<uint8_t>(static_cast<int8_t>(v));
}

bool has_ids(uint8_t* rdram, GuestAddr n, int16_t a, int16_t b) {
    return load<int16_t>(rdram, n + W::areaId1.offset) == a && load<int16_t>(rdram, n + W::areaId2.offset) == b;
}
// Orders by the first id and uses the second only on a tie, so (3, 9) comes before (4, 1).
bool sorts_before(uint8_t* rdram, GuestAddr n, int16_t a, int16_t b) {
    const int16_t na = load<int16_t>(rdram, n + W::areaId1.offset), nb = load<int16_t>(rdram, n + W::areaId2.offset);
    return na < a || (na == a && nb < b);
}

// One group from the node `p` on; bytes go to image + i while i stays below `end`. An object
// that does not fit whole ends the writing (`full`); a group with no object is the marker alone.
uint32_t write_group(uint8_t* rdram, GuestAddr image, uint32_t i, uint32_t end, GuestAddr& p, int16_t a, int16_t b,
                     bool& full) {
    // Objects of areas that are not saved (the current area's, or one kept by the prune) may sort
    // before this group: they are passed over so that the group still finds its own.
    for (uint32_t guard = 0; p != 0 && sorts_before(rdram, p, a, b) && guard < kWorldObjectNodes; ++guard) {
        // The cursor only moves forward, so groups have to be asked for in the list's own sort
        // order; a node passed over here is out of reach for later groups. The guard ends the walk
        // even if the links form a loop.
        p = load<uint32_t>(rdram, p + W::next.offset);
    }
    // The marker is merged into the first object's kind byte and then cleared, so kinds 5 and 7
    // are written as marker|5, x, 7, x.
    uint8_t marker = kGroupMarker;
    for (uint32_t guard = 0; !full && p != 0 && has_ids(rdram, p, a, b) && guard < kWorldObjectNodes; ++guard) {
        // An object needs two bytes: with an end of 90, the last index that still takes one is 88.
        if (i + 2 > end) {
            full = true;
            break;
        }
        store<uint8_t>(rdram, image + i, static_cast<uint8_t>(marker | static_cast<uint8_t>(load<int16_t>(rdram, p + W::kind.offset))));
        store<uint8_t>(rdram, image + i + 1, x_byte(load<float>(rdram, p + W::x.offset)));
        i += 2;
        marker = 0;
        p = load<uint32_t>(rdram, p + W::next.offset);
    }
    // A marker still set here means that no object was written. The lone marker keeps the place of
    // the empty group, without which the reader would give the next group's objects to this one.
    if (marker == kGroupMarker && !full) {
        if (i + 1 > end) {
            full = true;
        } else {
            store<uint8_t>(rdram, image + i, kGroupMarker);
            i += 1;
        }
    }
    return i;
}

// One group from `r` on, never past `end`. A refused kind still counts as the group's object
// for the end test, so the next first-object byte ends the group as it would have.
GuestAddr read_group(uint8_t* rdram, recomp_context* ctx, GuestAddr r, GuestAddr end, int16_t a, int16_t b) {
    if (r >= end) return r;
    const uint8_t first = load<uint8_t>(rdram, r);
    if (first == kGroupMarker) return r + 1;
    // A zero byte is the end of the data and is not consumed, so the groups after this one stop at
    // it too.
    if (first == 0) return r;
    bool created = false;
    while (r + 2 <= end) {
        const uint8_t k = load<uint8_t>(rdram, r);
        // The marker bit on a later kind byte opens the next group, so r stays on it. With 85 0A
        // 07 14 83 in hex, this group gets kind 5 at x 10 and kind 7 at x 20, and 83 is left for
        // the next call.
        if ((k & 0x80u) != 0 && created) break;
        const uint8_t value = load<uint8_t>(rdram, r + 1);
        float v = static_cast<float>(value & 0x7F);
        if ((value & 0x80u) != 0) v = -(127.0f - v);
        call(func_800298A4, rdram, ctx, {int32_t{a}, int32_t{b}, int32_t{k & 0x7F}, v, -200.0f});
        created = true;
        r += 2;
        if (r >= end || load<uint8_t>(rdram, r) == 0) break;
    }
    return r;
}

void write_image(uint8_t* rdram, GuestAddr payload) {
    const GuestAddr image = payload + kWorldImageOffset;
    // Clearing first gives the reader its zero end mark after the last byte written, and leaves
    // nothing of an earlier, longer image behind.
    for (uint32_t i = 0; i < kWorldImageSize; ++i) store<uint8_t>(rdram, image + i, 0);
    uint32_t i = 0;
    bool full = false;
    GuestAddr p = load<uint32_t>(rdram, kWorldListHead + W::next.offset);
    // Held objects are expected at the front of the list: the walk stops at the first node that is
    // not one, and the groups go on from there. Only the kind is kept, with no marker and no x.
    for (uint32_t guard = 0; is_held(rdram, p) && load<int16_t>(rdram, p + W::areaId2.offset) == 0 &&
                             guard < kWorldObjectNodes;
         ++guard) {
        if (i + 1 > kWorldImageSize) {
            full = true;
            break;
        }
        store<uint8_t>(rdram, image + i++, static_cast<uint8_t>(load<int16_t>(rdram, p + W::kind.offset)));
        p = load<uint32_t>(rdram, p + W::next.offset);
    }
    for (const auto& g : kSavedAreas) {
        if (full) break;
        i = write_group(rdram, image, i, kWorldImageSize, p, g[0], g[1], full);
    }
    if (full) warn("world objects: more objects than the save's 90 bytes hold, the rest are not saved");
}

void read_image(uint8_t* rdram, recomp_context* ctx, GuestAddr payload) {
    call(func_80028468, rdram, ctx);
    const GuestAddr image = payload + kWorldImageOffset, end = image + kWorldImageSize;
    GuestAddr r = image;
    // Node 0 is never filled from the image; it is the node that the first held object is linked
    // behind.
    uint32_t n = 1;
    for (; r < end; ++r) {
        const uint8_t k = load<uint8_t>(rdram, r);
        if (k == 0 || (k & 0x80u) != 0) break;
        if (n >= kWorldObjectNodes) {
            warn("world objects: the save holds more held objects than the pool, the rest are dropped");
            // Going on instead of leaving the loop moves r past the remaining held bytes, so the
            // groups still begin at the right place.
            continue;
        }
        if (!valid_object_kind(k)) {
            warn("world objects: held kind %u in the save refused (kinds are 1-%d)", k, kMaxObjectKind);
            continue;
        }
        // n grows only when an object is accepted, so refused kinds leave no gap and node n - 1 is
        // the tail of the chain. The new node ends the list until another one is linked behind it.
        const View<W> v = WorldObjectPool(rdram, n), before = WorldObjectPool(rdram, n - 1);
        v[W::kind] = int16_t{k};
        v[W::drawSlot] = kNoDrawSlot;
        v[W::areaId1] = kHeldArea;
        v[W::areaId2] = 0;
        v[W::y] = 0.0f;
        v[W::x] = 0.0f;
        v[W::state] = uint16_t{0};
        v[W::next] = 0u;
        v[W::prev] = before.addr();
        before[W::next] = v.addr();
        WorldObjectKindCounts(rdram, k) += 1;
        ++n;
    }
    WorldObjectNodeUsed(rdram, 0) = 1;
    // The used byte is simply the node's kind, zero meaning unused. The pass also covers nodes not
    // filled above, so their kinds must already be right by now.
    for (uint32_t i = 1; i < kWorldObjectNodes; ++i) {
        WorldObjectNodeUsed(rdram, i) = static_cast<uint8_t>(WorldObjectPool(rdram, i)[W::kind].get());
    }
    for (const auto& g : kSavedAreas) r = read_group(rdram, ctx, r, end, g[0], g[1]);
}

}  // namespace

}  // namespace game

using namespace game;

extern "C" {

void func_80028F74(uint8_t* rdram, recomp_context* ctx) { write_image(rdram, a0(ctx)); }

void func_80028DF8(uint8_t* rdram, recomp_context* ctx) {
    // a2 points to the caller's list cursor, which is loaded here and stored back moved on, so
    // successive calls continue through the list. The new image index is returned in v0, cut to 16
    // bits.
    GuestAddr p = load<uint32_t>(rdram, a2(ctx));
    bool full = false;
    const uint32_t i = write_group(rdram, a0(ctx), a1(ctx) & 0xFFFFu, kWorldImageSize, p,
                                   static_cast<int16_t>(a3(ctx)), static_cast<int16_t>(stack_arg(rdram, ctx, 0)), full);
    store<uint32_t>(rdram, a2(ctx), p);
    set_v0(ctx, static_cast<int32_t>(i & 0xFFFFu));
}

void func_80028B94(uint8_t* rdram, recomp_context* ctx) { read_image(rdram, ctx, a0(ctx)); }

// Called on its own, a group reads at most an image's length.
void func_80028A20(uint8_t* rdram, recomp_context* ctx) {
    // a0 holds the address of the read pointer, not the pointer itself; it is updated in place for
    // the next group.
    const GuestAddr r = load<uint32_t>(rdram, a0(ctx));
    store<uint32_t>(rdram, a0(ctx),
                    read_group(rdram, ctx, r, r + kWorldImageSize, static_cast<int16_t>(a1(ctx)), static_cast<int16_t>(a2(ctx))));
}

}  // extern "C"
