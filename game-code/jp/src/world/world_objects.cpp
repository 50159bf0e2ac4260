/*
 * Keeps the world's objects in one fixed pool of nodes, threaded on a doubly linked list that
 * starts at node 0 and is sorted by area id pair. Objects of the current area form one run of that
 * list, tracked by AreaObjectList and AreaObjectCount, and up to five of them own a draw slot with
 * graphics memory. Held objects are nodes under a reserved area id, grouped by kind, with
 * HeldListCursor marking the node just before the part shown on the bar. Boot resets the pool and
 * adds the starting held objects; area entry then finds the run, drops objects of most other areas
 * and builds fresh draw slots. The extern functions mostly unpack guest registers and pass them to
 * the helpers above.
 */
#include "game/world/world_objects.h"

#include "game/behaviour/character_state.h"
#include "game/graphics/display_list.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/resources/sprite_assets.h"

namespace game {

namespace {

using W = WorldObject;
using Slot = WorldObjectDrawSlot;

inline constexpr uint32_t kSlotObjectsBytes = kDrawSlotCount * GfxObject::kSize;   // 1,760
inline constexpr uint32_t kSlotSpritesBytes = kDrawSlotCount * SpriteRecord::kSize; // 320
inline constexpr uint32_t kSlotObjectFlags = 0x148;
inline constexpr int32_t kSlotOrderKey = 70;
inline constexpr uint16_t kSlotCameraMask = 0x20;
inline constexpr uint32_t kRestSprite = 0x143;

View<W> node(uint8_t* rdram, GuestAddr addr) { return View<W>(rdram, addr); }

bool ids_equal(uint8_t* rdram, GuestAddr n, int16_t a, int16_t b) {
    const View<W> v = node(rdram, n);
    return v[W::areaId1] == a && v[W::areaId2] == b;
}
bool is_current(uint8_t* rdram, int16_t a, int16_t b) { return CurrentAreaId.is(rdram, a, b); }

// The count byte of a kind, or nothing (with a warning) for a kind outside the table.
bool count_kind(uint8_t* rdram, int32_t kind, int delta, const char* what) {
    // Kinds index byte tables directly, so a kind outside the range would change memory that
    // belongs to something else.
    if (!valid_object_kind(kind)) {
        warn("world objects: %s of kind %d refused (kinds are 1-%d)", what, kind, kMaxObjectKind);
        return false;
    }
    WorldObjectKindCounts(rdram, static_cast<uint32_t>(kind)) += static_cast<uint8_t>(delta);
    return true;
}

// Kinds above the table get 8. There is no lower check, so the kind must not be negative.
float settle_speed(uint8_t* rdram, int32_t kind) {
    return kind > kMaxObjectKind ? 8.0f : load<float>(rdram, ObjectKindSettleSpeed + 4u * static_cast<uint32_t>(kind));
}

// Gives a meaningful index only for an address that is_pool_node accepts.
uint32_t node_index(GuestAddr n) { return (n - kWorldListHead) / W::kSize; }

// Overwrites both links of n, so n must not be in the list at this point; otherwise its old
// neighbours would still point to it.
void link_after(uint8_t* rdram, GuestAddr n, GuestAddr after) {
    const GuestAddr old_next = node(rdram, after)[W::next];
    node(rdram, n)[W::prev] = after;
    node(rdram, n)[W::next] = old_next;
    node(rdram, after)[W::next] = n;
    if (old_next != 0) node(rdram, old_next)[W::prev] = n;
}

// Joins the neighbours but leaves n's own links as they were. The caller has to relink the node,
// as func_80029E48 does, or clear it, as delete_node does.
void unlink(uint8_t* rdram, GuestAddr n) {
    const GuestAddr p = node(rdram, n)[W::prev], q = node(rdram, n)[W::next];
    if (p != 0) node(rdram, p)[W::next] = q;
    if (q != 0) node(rdram, q)[W::prev] = p;
}

// Starts at 1 because node 0 is the list head and never holds an object. The node comes back
// marked as used but neither filled nor linked; 0 means the pool is full.
GuestAddr take_node(uint8_t* rdram) {
    for (uint32_t i = 1; i < kWorldObjectNodes; ++i) {
        if (WorldObjectNodeUsed(rdram, i) == 0) {
            WorldObjectNodeUsed(rdram, i) = 1;
            return WorldObjectPool.at(i);
        }
    }
    return 0;
}

// Returns the last node whose ids are not greater than the given pair, so a new node lands behind
// its equals. In a list (1,0), (2,1), (2,1), (4,0) the pair (2,1) goes after the second (2,1).
// This also keeps the first node of an area's run unchanged when another one joins.
GuestAddr insertion_point(uint8_t* rdram, int16_t a, int16_t b) {
    GuestAddr p = kWorldListHead;
    for (GuestAddr q = node(rdram, p)[W::next]; q != 0; q = node(rdram, q)[W::next]) {
        const int16_t qa = node(rdram, q)[W::areaId1], qb = node(rdram, q)[W::areaId2];
        if (a < qa || (a == qa && b < qb)) break;
        p = q;
    }
    return p;
}

int16_t layer_class(int32_t kind) {
    switch (kind) {
        case 8: case 25: case 31: case 36: case 37: case 38: case 39: return 7;
        default: return 6;
    }
}

// With a bank byte of 2 and sprite 0x143 the id is 0x50143: bank plus 3 in the upper half, sprite
// in the lower.
uint32_t sprite_id(uint8_t* rdram, int32_t kind, uint32_t sprite) {
    const uint32_t bank = load<uint8_t>(rdram, ObjectKindSpriteBank + static_cast<uint32_t>(kind));
    return ((bank + 3u) << 16) | (sprite & 0xFFFFu);
}

// Passes starting values through shared variables: attach_draw_slot copies them into the slot, so
// this has to run just before it.
void set_motion(uint8_t* rdram, int32_t kind) {
    ObjectMotionX(rdram) = 0.0f;
    ObjectMotionY(rdram) = 0.0f;
    ObjectMotionZ(rdram) = settle_speed(rdram, kind);
}

// A slot is free when it is unused and has its blocks (an area entry without blocks has none).
void attach_draw_slot(uint8_t* rdram, recomp_context* ctx, GuestAddr n) {
    const View<W> v = node(rdram, n);
    for (uint32_t i = 0; i < kDrawSlotCount; ++i) {
        const View<Slot> s = WorldObjectDrawSlots(rdram, i);
        if (DrawSlotInUse(rdram, i) != 0 || s[Slot::gfxObject] == 0u || s[Slot::sprite] == 0u) continue;
        DrawSlotInUse(rdram, i) = 1;
        const GuestAddr object = s[Slot::gfxObject];
        store<float>(rdram, object + GfxObject::pos(0).offset, v[W::x]);
        store<float>(rdram, object + GfxObject::pos(1).offset, v[W::y]);
        v[W::drawSlot] = static_cast<uint8_t>(i);
        s[Slot::velocityX] = ObjectMotionX(rdram).get();
        s[Slot::velocityY] = ObjectMotionY(rdram).get();
        s[Slot::settleSpeed] = ObjectMotionZ(rdram).get();
        const int16_t kind = v[W::kind];
        call(func_800B1F0C, rdram, ctx,
             {object, s[Slot::sprite].get(), sprite_id(rdram, kind, kRestSprite), int32_t{layer_class(kind)}, 0.0f, 0.0f,
              0u});
        return;
    }
    // Only five objects of an area are drawn; the others stay without a slot.
    v[W::drawSlot] = kNoDrawSlot;
}

// Does nothing and returns -1 for an area that is not the current one. The node may still be
// unlinked here, because only its address, kind and position are used.
int32_t enter_area_run(uint8_t* rdram, recomp_context* ctx, GuestAddr n, int16_t a, int16_t b) {
    if (!is_current(rdram, a, b)) return -1;
    // Only the first object sets the start of the run; later ones are inserted behind it.
    if (AreaObjectCount(rdram) == 0) AreaObjectList(rdram) = n;
    AreaObjectCount(rdram) += 1;
    set_motion(rdram, node(rdram, n)[W::kind]);
    attach_draw_slot(rdram, ctx, n);
    return 0;
}

// What deleting does to the current area's run when a node leaves it.
void leave_area_run(uint8_t* rdram, GuestAddr n) {
    const View<W> v = node(rdram, n);
    AreaObjectCount(rdram) -= 1;
    if (AreaObjectCount(rdram) <= 0) {
        AreaObjectCount(rdram) = 0;
        AreaObjectList(rdram) = 0u;
    } else if (AreaObjectList(rdram) == n) {
        // The count is still above zero, so the node after the first one belongs to the same run.
        // This needs n's next link, so the function must be called before the node is unlinked or
        // cleared.
        AreaObjectList(rdram) = v[W::next].get();
    }
    const uint8_t slot = v[W::drawSlot];
    // Frees only the mark; the slot keeps its graphics memory for the next object that attaches.
    if (slot < kDrawSlotCount) DrawSlotInUse(rdram, slot) = 0;
    v[W::drawSlot] = kNoDrawSlot;
}

// Counts groups of neighbouring nodes with the same kind, starting at the node after start. Kinds
// 4, 4, 9, 4 counted from the head make 3 runs. A start of 0 means the head when going forward and
// gives 0 when going backward.
int16_t count_runs(uint8_t* rdram, GuestAddr start, int16_t direction) {
    if (start == 0 && direction == 1) return 0;
    GuestAddr p = node(rdram, start == 0 ? kWorldListHead : start)[W::next];
    int32_t last = -1;
    int16_t count = 0;
    // The guard limits the walk to the size of the pool, so it ends even if the links form a loop.
    for (uint32_t guard = 0; is_held(rdram, p) && guard < kWorldObjectNodes; ++guard) {
        const int16_t k = node(rdram, p)[W::kind];
        if (k != last) {
            ++count;
            last = k;
        }
        p = direction == 0 ? node(rdram, p)[W::next].get() : node(rdram, p)[W::prev].get();
    }
    return count;
}

// Works out a cursor n runs away without storing it. The cursor is the last node of the run before
// the visible part, so the walk begins at the node after it.
GuestAddr move_by_runs(uint8_t* rdram, int16_t direction, int16_t n) {
    const GuestAddr cursor = HeldListCursor(rdram);
    if (n < 1) return cursor;
    GuestAddr last = cursor;
    GuestAddr p = node(rdram, cursor)[W::next];
    // A cursor at the end of the list has no run after it: it stays.
    if (p == 0) return cursor;
    int16_t k = node(rdram, p)[W::kind];
    for (uint32_t guard = 0; is_held(rdram, p) && guard <= kWorldObjectNodes; ++guard) {
        if (node(rdram, p)[W::kind] != k) {
            k = node(rdram, p)[W::kind];
            // Going forward, each change of kind completes one run: from the head over kinds 5, 5,
            // 7 with n = 1 the result is the second 5. Going back, the first change only enters
            // the cursor's own run, so moving back by one run takes n = 2.
            if (--n < 1) break;
        }
        last = p;
        p = direction == 0 ? node(rdram, p)[W::next].get() : node(rdram, p)[W::prev].get();
    }
    // Backward the wanted node is the one where the walk stopped, the end of an earlier run or the
    // list head; forward it is the last one passed.
    return direction == 0 ? last : p;
}

// Takes the node out of its area run or away from the held cursor, unlinks it, and only then
// clears it. The neighbours and the held test are read first because the later steps destroy them.
// The node must be in use, and it must not be the head.
void delete_node(uint8_t* rdram, GuestAddr n) {
    const View<W> v = node(rdram, n);
    const GuestAddr old_prev = v[W::prev], old_next = v[W::next];
    const bool held = v[W::areaId1] == kHeldArea && v[W::areaId2] == 0;
    if (is_current(rdram, v[W::areaId1], v[W::areaId2])) {
        leave_area_run(rdram, n);
    } else if (HeldListCursor(rdram) == n) {
        // The cursor must never rest on a freed node, so it steps back to the node before it.
        HeldListCursor(rdram) = old_prev;
    }
    unlink(rdram, n);
    const GuestAddr cursor = HeldListCursor(rdram);
    // Fewer than seven runs after the cursor would leave empty places on the bar while earlier
    // runs are hidden, so the cursor may move back.
    if (held && count_runs(rdram, cursor, 0) < 7 && is_held(rdram, cursor)) {
        const int16_t kind = v[W::kind];
        const bool same_follows = is_held(rdram, old_next) && node(rdram, old_next)[W::kind] == kind;
        // Moves only if the deleted node was the last of its run. If a neighbour has the same
        // kind, the number of runs has not changed.
        if (!same_follows && old_prev != 0 && node(rdram, old_prev)[W::kind] != kind) {
            HeldListCursor(rdram) = move_by_runs(rdram, 1, 2);
        }
    }
    const int16_t kind = v[W::kind];
    if (valid_object_kind(kind)) WorldObjectKindCounts(rdram, static_cast<uint32_t>(kind)) -= 1;
    v[W::kind] = 0;
    v[W::areaId1] = 0;
    v[W::areaId2] = 0;
    // From here take_node can hand the node out again.
    WorldObjectNodeUsed(rdram, node_index(n)) = 0;
    v[W::next] = 0u;
    v[W::prev] = 0u;
}

// Returns the new node, or 0 for a bad kind or a full pool; in both cases nothing has been
// changed.
GuestAddr create_object(uint8_t* rdram, recomp_context* ctx, int16_t a, int16_t b, int16_t kind, float x, float y) {
    if (!valid_object_kind(kind)) {
        warn("world objects: creation of kind %d refused (kinds are 1-%d)", kind, kMaxObjectKind);
        return 0;
    }
    const GuestAddr n = take_node(rdram);
    if (n == 0) return 0;
    const View<W> v = node(rdram, n);
    v[W::kind] = kind;
    // Set before enter_area_run, which replaces it only if the area is current and a slot is free.
    v[W::drawSlot] = kNoDrawSlot;
    v[W::areaId1] = a;
    v[W::areaId2] = b;
    v[W::x] = x;
    v[W::y] = y;
    v[W::state] = uint16_t{0};
    count_kind(rdram, kind, 1, "creation");
    enter_area_run(rdram, ctx, n, a, b);
    link_after(rdram, n, insertion_point(rdram, a, b));
    return n;
}

// Gathers the whole kind directly behind the cursor, so an object just picked up shows first on
// the bar. With two of a kind already held, both are deleted and n = 3 nodes are added.
void add_held(uint8_t* rdram, int16_t kind) {
    if (!valid_object_kind(kind)) {
        warn("world objects: held object of kind %d refused (kinds are 1-%d)", kind, kMaxObjectKind);
        return;
    }
    int n = 1;
    GuestAddr p = node(rdram, kWorldListHead)[W::next];
    for (uint32_t guard = 0; is_held(rdram, p) && guard < kWorldObjectNodes; ++guard) {
        if (node(rdram, p)[W::kind] == kind) {
            // The cursor is moved off the node before deletion, so that the new nodes can be
            // linked behind a live one.
            if (HeldListCursor(rdram) == p) HeldListCursor(rdram) = node(rdram, p)[W::prev].get();
            const GuestAddr back = node(rdram, p)[W::prev];
            delete_node(rdram, p);
            ++n;
            // Deleting clears the node's links, so the walk resumes from the node before it, which
            // may be the head.
            p = back;
        }
        p = node(rdram, p)[W::next];
    }
    for (int i = 0; i < n; ++i) {
        const GuestAddr m = take_node(rdram);
        // The loop above has already freed n - 1 nodes, so a full pool can cost only the newly
        // added object.
        if (m == 0) {
            warn("world objects: no free node for a held object of kind %d, dropped", kind);
            return;
        }
        const View<W> v = node(rdram, m);
        v[W::kind] = kind;
        count_kind(rdram, kind, 1, "held object");
        v[W::areaId1] = kHeldArea;
        v[W::areaId2] = 0;
        v[W::state] = uint16_t{0};
        link_after(rdram, m, HeldListCursor(rdram));
    }
}

// Up to seven runs fit without scrolling, so the cursor goes back to the head. The bar then gets
// one kind byte per run after the cursor, and places left over stay 0.
void refresh_bar(uint8_t* rdram) {
    if (count_runs(rdram, kWorldListHead, 0) <= 7) HeldListCursor(rdram) = kWorldListHead;
    for (uint32_t i = 0; i < 7; ++i) HeldKindBar(rdram, i) = 0;
    uint32_t entry = 0;
    int16_t last = 0;
    GuestAddr p = node(rdram, HeldListCursor(rdram))[W::next];
    for (uint32_t guard = 0; is_held(rdram, p) && entry < kHeldBarEntries && guard < kWorldObjectNodes; ++guard) {
        const int16_t k = node(rdram, p)[W::kind];
        if (k != last) {
            HeldKindBar(rdram, entry++) = static_cast<uint8_t>(k);
            last = k;
        }
        p = node(rdram, p)[W::next];
    }
}

// Node 0 is reset too, which empties the list, since every walk starts from its next link. Draw
// slots are not touched here.
void reset_pool(uint8_t* rdram) {
    AreaObjectList(rdram) = 0u;
    HeldListCursor(rdram) = kWorldListHead;
    node(rdram, kWorldListHead)[W::areaId1] = 0;
    for (uint32_t i = 0; i < kWorldObjectNodes; ++i) {
        const View<W> v = WorldObjectPool(rdram, i);
        v[W::drawSlot] = kNoDrawSlot;
        v[W::prev] = 0u;
        v[W::next] = 0u;
        WorldObjectNodeUsed(rdram, i) = 0;
        v[W::kind] = 0;
    }
    for (uint32_t k = 0; k <= static_cast<uint32_t>(kMaxObjectKind); ++k) WorldObjectKindCounts(rdram, k) = 0;
}

// Five GfxObject/SpriteRecord pairs from two heap blocks; without either block no slot is built.
void build_draw_slots(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr objects = heap_alloc(rdram, ctx, kSlotObjectsBytes);
    const GuestAddr sprites = objects == 0 ? 0 : heap_alloc(rdram, ctx, kSlotSpritesBytes);
    // Both failures leave sprites at 0, so the loop below needs to test only that one. The slots
    // then get null pointers, and attach_draw_slot passes over them.
    if (objects == 0 || sprites == 0) {
        warn("world objects: no room for the draw slots, the area's objects are not drawn");
        heap_release(rdram, ctx, objects);
    }
    for (uint32_t i = 0; i < kDrawSlotCount; ++i) {
        const View<Slot> s = WorldObjectDrawSlots(rdram, i);
        DrawSlotInUse(rdram, i) = 0;
        s[Slot::settleSpeed] = 0.0f;
        s[Slot::velocityY] = 0.0f;
        s[Slot::velocityX] = 0.0f;
        if (sprites == 0) {
            s[Slot::gfxObject] = 0u;
            s[Slot::sprite] = 0u;
            continue;
        }
        // One block is shared by all slots, 352 bytes per graphics object and 64 per sprite
        // record, so slot 2 starts at offsets 704 and 128.
        const GuestAddr o = objects + GfxObject::kSize * i, r = sprites + SpriteRecord::kSize * i;
        s[Slot::gfxObject] = o;
        s[Slot::sprite] = r;
        call(func_800B1B04, rdram, ctx, {o, r});
        call(func_80099E2C, rdram, ctx, {o});
        store<uint32_t>(rdram, o + GfxObject::flags.offset, kSlotObjectFlags);
        store<int32_t>(rdram, o + GfxObject::order_key.offset, kSlotOrderKey);
        store<uint16_t>(rdram, o + GfxObject::cameraMask.offset, kSlotCameraMask);
    }
}

// The order matters: the current run is found and counted, other areas are cleared, the slots are
// rebuilt, and only then are objects attached to them.
void area_entry(uint8_t* rdram, recomp_context* ctx) {
    CarriedObjectActive(rdram) = 0;
    AreaObjectList(rdram) = 0u;
    CarriedObjectModel(rdram) = 0u;
    AreaObjectCount(rdram) = 0;
    const int16_t a = CurrentAreaId.a(rdram), b = CurrentAreaId.b(rdram);
    GuestAddr p = node(rdram, kWorldListHead)[W::next];
    while (p != 0 && !ids_equal(rdram, p, a, b)) p = node(rdram, p)[W::next];
    if (p != 0) AreaObjectList(rdram) = p;
    for (; p != 0 && ids_equal(rdram, p, a, b); p = node(rdram, p)[W::next]) {
        // State 0 makes objects that were in the middle of an animation start the new visit in
        // plain motion.
        node(rdram, p)[W::state] = uint16_t{0};
        AreaObjectCount(rdram) += 1;
    }
    for (GuestAddr q = node(rdram, kWorldListHead)[W::next]; q != 0;) {
        // Saved first, because delete_node clears the link of q.
        const GuestAddr next = node(rdram, q)[W::next];
        const int16_t qa = node(rdram, q)[W::areaId1], qb = node(rdram, q)[W::areaId2];
        // Nodes stay if their first id is at most 1 or their pair is (2,1) or (3,5). The rest are
        // deleted, including nodes of the current area, in which case delete_node corrects the
        // run's start and count.
        const bool kept = qa <= 1 || (qa == 2 && qb == 1) || (qa == 3 && qb == 5);
        if (!kept) delete_node(rdram, q);
        q = next;
    }
    build_draw_slots(rdram, ctx);
    GuestAddr n = AreaObjectList(rdram);
    // The count and the start are read after the deletions, so the loop covers just the nodes that
    // are left.
    for (int32_t i = 0; i < AreaObjectCount(rdram) && n != 0; ++i) {
        set_motion(rdram, node(rdram, n)[W::kind]);
        attach_draw_slot(rdram, ctx, n);
        n = node(rdram, n)[W::next];
    }
}

// A zero byte ends the table early. Each kind is linked directly behind the head, so the list
// comes out in reverse: 3, 5 in the table gives 5, 3 on the bar.
void boot(uint8_t* rdram) {
    reset_pool(rdram);
    uint8_t kinds[kStartingHeldKinds];
    for (uint32_t i = 0; i < kStartingHeldKinds; ++i) kinds[i] = load<uint8_t>(rdram, StartingHeldKinds + i);
    for (uint32_t i = 0; i < kStartingHeldKinds && kinds[i] != 0; ++i) add_held(rdram, static_cast<int8_t>(kinds[i]));
    refresh_bar(rdram);
}

// Kinds start at 1 and bits run from the top of each byte. Kind 1 is bit 7 of byte 0, and kind 10
// gives k = 9, which is bit 6 of byte 1.
bool kind_bit(uint8_t* rdram, GuestAddr bitmap, int32_t kind) {
    if (kind <= 0) return false;
    const uint32_t k = static_cast<uint32_t>(kind - 1);
    return (load<uint8_t>(rdram, bitmap + (k >> 3)) >> (7 - (k & 7))) & 1;
}

int16_t s16_arg(uint32_t v) { return static_cast<int16_t>(v); }

}  // namespace

// The remainder test rejects addresses that point inside a node. The list head passes, so callers
// that need a real object have to exclude it themselves.
bool is_pool_node(GuestAddr n) {
    return n >= kWorldListHead && n < WorldObjectPool.end() && (n - kWorldListHead) % WorldObject::kSize == 0;
}

}  // namespace game

using namespace game;

extern "C" {

void func_80028468(uint8_t* rdram, recomp_context*) { reset_pool(rdram); }

// Mode 0 is the one-time setup and mode 1 the entry into an area; other modes do nothing.
void func_8002856C(uint8_t* rdram, recomp_context* ctx) {
    const int16_t mode = s16_arg(a0(ctx));
    if (mode == 0) boot(rdram);
    else if (mode == 1) area_entry(rdram, ctx);
}

void func_800298A4(uint8_t* rdram, recomp_context* ctx) {
    // Three integer arguments come first, so by the MIPS calling convention x arrives as raw float
    // bits in a3 and y on the stack.
    const float x = as_float(a3(ctx)), y = as_float(stack_arg(rdram, ctx, 0));
    set_v0_u(ctx, create_object(rdram, ctx, s16_arg(a0(ctx)), s16_arg(a1(ctx)), s16_arg(a2(ctx)), x, y));
}

void func_800299C4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr n = a0(ctx);
    // The head is refused because clearing its link would cut off the whole list.
    if (!is_pool_node(n) || n == kWorldListHead) {
        warn("world objects: 0x%08X is not an object, not deleted", n);
        return;
    }
    delete_node(rdram, n);
}

void func_80029C8C(uint8_t* rdram, recomp_context* ctx) { add_held(rdram, s16_arg(a0(ctx))); }

void func_80029ED8(uint8_t* rdram, recomp_context*) { refresh_bar(rdram); }

void func_8002A0F8(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, count_runs(rdram, a0(ctx), s16_arg(a1(ctx))));
}

void func_8002A22C(uint8_t* rdram, recomp_context* ctx) {
    set_v0_u(ctx, move_by_runs(rdram, s16_arg(a0(ctx)), s16_arg(a1(ctx))));
}

// Looks for a cache entry that can be reused: one that is empty or whose kind is no longer on the
// bar. The result is kHeldBarEntries when all of them are still shown.
void func_8002A028(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < kHeldBarEntries; ++i) {
        const int16_t key = HeldKindCacheKeys(rdram, i);
        if (key == 0) return set_v0(ctx, static_cast<int32_t>(i));
        bool present = false;
        for (uint32_t j = 0; j < kHeldBarEntries; ++j) present |= HeldKindBar(rdram, j) == static_cast<uint8_t>(key);
        if (!present) return set_v0(ctx, static_cast<int32_t>(i));
    }
    set_v0(ctx, static_cast<int32_t>(kHeldBarEntries));
}

// Counts single nodes rather than runs, and only held ones. The walk can stop at the first node
// that is not held because held nodes lie together at the front.
void func_800290EC(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t kind = static_cast<uint16_t>(a0(ctx));
    uint16_t n = 0;
    GuestAddr p = load<uint32_t>(rdram, kWorldListHead + WorldObject::next.offset);
    for (uint32_t guard = 0; is_held(rdram, p) && guard < kWorldObjectNodes; ++guard) {
        n += load<uint16_t>(rdram, p + WorldObject::kind.offset) == kind;
        p = load<uint32_t>(rdram, p + WorldObject::next.offset);
    }
    set_v0(ctx, n);
}

// Moves an object to another area without freeing it. The old run is updated while the links and
// ids are still the old ones, and the node is unlinked before the search so that it cannot be
// chosen as its own insertion point.
void func_80029E48(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr n = a0(ctx);
    const int16_t a = s16_arg(a1(ctx)), b = s16_arg(a2(ctx));
    if (!is_pool_node(n) || n == kWorldListHead) {
        warn("world objects: 0x%08X is not an object, not moved", n);
        return;
    }
    const View<WorldObject> v(rdram, n);
    // Leaving the current area's run updates it as deleting does.
    if (CurrentAreaId.is(rdram, v[WorldObject::areaId1], v[WorldObject::areaId2])) leave_area_run(rdram, n);
    unlink(rdram, n);
    link_after(rdram, n, insertion_point(rdram, a, b));
    enter_area_run(rdram, ctx, n, a, b);
    // Written last, since the check for leaving the run and the search both depend on the list as
    // it was.
    v[WorldObject::areaId1] = a;
    v[WorldObject::areaId2] = b;
}

// Starts an animation on an object that has a draw slot; without one the result is -1 and nothing
// changes. It also sets the shared flip value that by_flip in the frame pass later uses for the
// launch direction.
void func_80029538(uint8_t* rdram, recomp_context* ctx) {
    const View<WorldObject> v(rdram, a0(ctx));
    const uint32_t sprite = a1(ctx) & 0xFFFFu, word = a2(ctx) & 0xFFFFu;
    const uint8_t slot = v[WorldObject::drawSlot];
    if (slot >= kDrawSlotCount) return set_v0(ctx, -1);
    const View<WorldObjectDrawSlot> s = WorldObjectDrawSlots(rdram, slot);
    const GuestAddr object = s[WorldObjectDrawSlot::gfxObject];
    const int16_t kind = v[WorldObject::kind];
    // This one case takes the direction from the object's own flag bit 0; the others take it from
    // the character, where a missing character counts as bit 3 clear and gives flip 1.
    if (kind == 16 && sprite == 0x164) {
        ObjectSpriteFlip(rdram) = static_cast<uint8_t>(load<uint32_t>(rdram, object + GfxObject::flags.offset) & 1u);
    } else {
        const GuestAddr actor = CharacterObject(rdram);
        const uint32_t flags = actor == 0 ? 0u : load<uint32_t>(rdram, actor + 4);
        ObjectSpriteFlip(rdram) = (flags & 0x8u) == 0 ? 1 : 0;
    }
    // A word of 0xF updates only the flip and leaves state and sprite alone.
    if (word == 0xF) return;
    const uint32_t variant = (word & 0x8000u) != 0 ? 0x10u : 0u;
    // The low 15 bits become the state and the top bit selects the variant. A word of 0x8005 sets
    // state 5, which the frame pass advances to 6, and adds 0x10 to the flip argument.
    v[WorldObject::state] = static_cast<uint16_t>(word & 0x7FFF);
    set_v0(ctx, call(func_800B1F0C, rdram, ctx,
                     {object, s[WorldObjectDrawSlot::sprite].get(), sprite_id(rdram, kind, sprite),
                      int32_t{layer_class(kind)}, v[WorldObject::x].get(), v[WorldObject::y].get(),
                      ObjectSpriteFlip(rdram).get() | variant}));
}

void func_80029204(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, take_node(rdram)); }

void func_800292B0(uint8_t* rdram, recomp_context* ctx) {
    set_v0_u(ctx, insertion_point(rdram, s16_arg(a0(ctx)), s16_arg(a1(ctx))));
}

// Neither address is checked: a0 must be an unlinked node and a1 one that is in the list.
void func_800291B4(uint8_t* rdram, recomp_context* ctx) { link_after(rdram, a0(ctx), a1(ctx)); }

void func_80029394(uint8_t* rdram, recomp_context* ctx) { unlink(rdram, a0(ctx)); }

void func_800293EC(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, enter_area_run(rdram, ctx, a0(ctx), s16_arg(a1(ctx)), s16_arg(a2(ctx))));
}

// Uses whatever the shared motion values hold at the time, so they have to be set for this object
// beforehand.
void func_800296FC(uint8_t* rdram, recomp_context* ctx) { attach_draw_slot(rdram, ctx, a0(ctx)); }

void func_800294D4(uint8_t*, recomp_context* ctx) { set_v0(ctx, layer_class(s16_arg(a0(ctx)))); }

// Kinds above the table use the shared default; the index has no lower check.
void func_8002BB04(uint8_t* rdram, recomp_context* ctx) {
    const int16_t k = s16_arg(a0(ctx));
    set_f0(ctx, k > kMaxObjectKind ? CarryScaleDefault(rdram).get()
                                   : load<float>(rdram, ObjectKindCarryScale + 4u * static_cast<uint32_t>(k)));
}

void func_8002BB50(uint8_t* rdram, recomp_context* ctx) {
    const int16_t k = s16_arg(a0(ctx));
    set_f0(ctx, k > kMaxObjectKind ? 1.0f : load<float>(rdram, ObjectKindHoldScale + 4u * static_cast<uint32_t>(k)));
}

void func_8002BB9C(uint8_t* rdram, recomp_context* ctx) { set_f0(ctx, settle_speed(rdram, s16_arg(a0(ctx)))); }

// Kinds outside the table, zero and negative ones included, count as not bouncing.
void func_8002BBE8(uint8_t* rdram, recomp_context* ctx) {
    const int16_t k = s16_arg(a0(ctx));
    set_v0(ctx, k > kMaxObjectKind ? 0 : kind_bit(rdram, ObjectKindBounceBits, k));
}

void func_8002BC84(uint8_t* rdram, recomp_context* ctx) {
    const int16_t k = s16_arg(a1(ctx));
    // A kind above the table uses the top bit of the first byte, which is the bit of kind 1.
    const bool point = k > kMaxObjectKind ? (load<uint8_t>(rdram, ObjectKindFilterBits) & 0x80u) != 0
                                          : kind_bit(rdram, ObjectKindFilterBits, k);
    DisplayList list(rdram, a0(ctx));
    list.add(0xBA000C02u, point ? 0x00000000u : 0x00002000u);
}

// The table holds two 16-bit values per kind, with no entry for kind 0. Kind 3 reads offsets 8 and
// 10. The kind is not checked, so it must be at least 1.
void func_8002BD8C(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = static_cast<uint32_t>(s16_arg(a0(ctx)) - 1);
    store<float>(rdram, a1(ctx), static_cast<float>(load<int16_t>(rdram, ObjectKindAngles + 4u * i)));
    store<float>(rdram, a2(ctx), static_cast<float>(load<int16_t>(rdram, ObjectKindAngles + 2u + 4u * i)));
}

// The third argument is a float but arrives as raw bits in a2, since only the first two go in
// float registers. If the divisor were 1000, then 32 and 500 would give 16, and a floor of 20
// would raise that to 20.
void func_80028400(uint8_t* rdram, recomp_context* ctx) {
    const double k = ScaledSpeedDivisor(rdram);
    const float r = static_cast<float>(static_cast<double>(f12(ctx)) / k * static_cast<double>(f14(ctx)));
    const float c = as_float(a2(ctx));
    set_f0(ctx, r < c ? c : r);
}

}  // extern "C"
