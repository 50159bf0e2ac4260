// The commands that build, lend and release an actor's figure: 0xC002 by id range (sprite
// parts, a model actor's own object and node chain, a layer object), 0xC018 a world-object
// figure, 0xC010 the hand-off to a behaving actor and 0xC012 the release.
#include "game/behaviour/event_system_actors.h"
#include "game/events/actor_commands.h"
#include "game/events/event_actors.h"
#include "game/events/temp_heap.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_assets.h"
#include "game/system/sysmem.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

// Parameters are 16-bit, so number 33 lies at byte 33 * 2 = 66 = 0x42.
constexpr uint32_t kDefaultPaletteParam = 0x42;  // the character's parameter 33
constexpr float kViewFogFar = 996.0f;
constexpr uint16_t kFigureCameraMask = 32;
// Counts the first node too, so a chain cut short here holds exactly 64 nodes.
constexpr uint32_t kMaxModelNodes = 64;  // more than any model has: a list without its end stops there

GuestAddr temp_alloc(uint8_t* rdram, recomp_context* ctx, uint32_t bytes) {
    return static_cast<uint32_t>(call(TempHeap_Alloc, rdram, ctx, {bytes}));
}
// A null block is ignored, which lets a failure path hand back several blocks without asking which
// of them were allocated.
void temp_free(uint8_t* rdram, recomp_context* ctx, GuestAddr block) {
    if (block != 0) call(TempHeap_Free, rdram, ctx, {block});
}

// The body, made and reset when the actor has none; 0 when the event heap has no room.
GuestAddr fresh_body(uint8_t* rdram, recomp_context* ctx, const Actor& a) {
    if (a[EventActor::body] == 0u) {
        const GuestAddr body = temp_alloc(rdram, ctx, EventActorBody::kSize);
        if (body == 0) {
            warn("event actor %d: no room for its body", a[EventActor::id].get());
            return 0;
        }
        a[EventActor::body] = body;
    }
    // A reused body is reset just like a new one, so a command finds the same starting values in
    // both cases.
    call(func_8000E3D4, rdram, ctx, {a[EventActor::body].get()});
    return a[EventActor::body];
}

GuestAddr first_layer_object(uint8_t* rdram) { return LayerGroups(rdram, 0)[LayerGroup::first]; }

// Allocates no parts: the body points at an object that already exists in layer group 0, picked by
// id. Id 0x8002 gives the object two GfxObject sizes after the first. result is written only on
// failure.
void set_up_layer_object(uint8_t* rdram, const Actor& a, const Body& body, uint16_t kind, int32_t& result) {
    body[EventActorBody::kind] = kind;
    body[EventActorBody::part_count] = uint16_t{1};
    body[EventActorBody::sprites] = 0u;
    body[EventActorBody::flags] = body_flag::kShown;
    const GuestAddr first = first_layer_object(rdram);
    const GuestAddr object = first == 0 ? 0 : first + GfxObject::kSize * static_cast<uint32_t>(a[EventActor::id] - 0x8000);
    body[EventActorBody::parts] = object;
    // Checked before the position and palette are written, so an object that is not a layer is
    // left unchanged.
    if (object == 0 || (Part(rdram, object)[GfxObject::flags] & gfx_flag::kLayer) == 0) {
        result = -1;
        return;
    }
    const Part p(rdram, object);
    for (uint32_t axis = 0; axis < 3; ++axis) p[GfxObject::pos(axis)] = a[EventActor::pos(axis)].get();
    // A palette of 0xFFFF in the command keeps the one the layer object already has.
    if (a[EventActor::palette] != 0xFFFF) p[GfxObject::palette_base] = static_cast<int16_t>(a[EventActor::palette].get());
}

// Sprite parts on the ground: drawn flat, 4 units higher per unit of depth, ordered by 60 - z.
// Without room for both part arrays the figure has no parts.
void set_up_sprite_figure(uint8_t* rdram, recomp_context* ctx, const Actor& a, const Body& body, uint16_t kind) {
    body[EventActorBody::flags] = uint16_t{0};
    body[EventActorBody::kind] = kind;
    // This kind has one nominal part but no arrays, so nothing is allocated for it and nothing is
    // drawn.
    if (kind == 0xFFFF) {
        body[EventActorBody::part_count] = uint16_t{1};
        body[EventActorBody::drawn_parts] = 0;
        body[EventActorBody::parts] = 0u;
        body[EventActorBody::sprites] = 0u;
    } else {
        // The part count comes from a byte table indexed by actor id, not from the command. A
        // count of 0 gives a figure without parts and no warning.
        const uint32_t n = load<uint8_t>(rdram, ActorPartCounts + static_cast<uint32_t>(a[EventActor::id].get()));
        // Both blocks are requested before either is checked; if one is missing the other is freed
        // below, so a failure keeps no memory.
        const GuestAddr parts = temp_alloc(rdram, ctx, n * GfxObject::kSize), sprites = temp_alloc(rdram, ctx, n * SpriteRecord::kSize);
        if (n == 0 || parts == 0 || sprites == 0) {
            if (n != 0) warn("event actor %d: no room for its %u parts", a[EventActor::id].get(), n);
            temp_free(rdram, ctx, parts);
            temp_free(rdram, ctx, sprites);
            body[EventActorBody::part_count] = uint16_t{0};
        } else {
            body[EventActorBody::part_count] = static_cast<uint16_t>(n);
            body[EventActorBody::parts] = parts;
            body[EventActorBody::sprites] = sprites;
            // Receives the addresses of the two pointer fields, not of the arrays, so the fields
            // must be filled in first.
            call(func_800B1B3C, rdram, ctx, {body.addr_of(EventActorBody::parts), body.addr_of(EventActorBody::sprites), n});
            const float x = a[EventActor::pos(0)], y = a[EventActor::pos(1)], z = a[EventActor::pos(2)];
            const float ground = AreaReferenceZ(rdram);
            for (uint32_t i = 0; i < n; ++i) {
                const Part p(rdram, parts + GfxObject::kSize * i);
                // Called before the fields are written, so the values set below are the ones that
                // stay in the object.
                call(func_80099E2C, rdram, ctx, {p.addr()});
                p[GfxObject::pos(0)] = x;
                // With y 100, a reference of 20 and z 5 the part is placed at 100 + 20 + 5 * 4 =
                // 140. y + ground is rounded to float before it is widened to double, so moving
                // the casts can change the last bits of the result.
                p[GfxObject::pos(1)] = static_cast<float>(static_cast<double>(y + ground) + static_cast<double>(z) * 4.0);
                // The key is truncated towards zero: z 5 gives 55 and z 5.5 gives 54, so a larger
                // z has a lower key.
                p[GfxObject::order_key] = trunc_w(60.0f - z);
                p[GfxObject::pos(2)] = 0.0f;
                p[GfxObject::flags] = gfx_flag::kScreenPlaced | gfx_flag::kBilinear;
                p[GfxObject::cameraMask] = kFigureCameraMask;
            }
        }
    }
    // The palette is the command's own unless that is 0xFFFF; then it is the character's
    // parameter, or -1 when no character parameters are present.
    const uint16_t palette = a[EventActor::palette];
    if (palette != 0xFFFF) {
        body[EventActorBody::palette] = static_cast<int16_t>(palette);
    } else {
        const GuestAddr params = CharacterParamsPointer(rdram);
        body[EventActorBody::palette] = params != 0 ? load<int16_t>(rdram, params + kDefaultPaletteParam) : int16_t{-1};
    }
}

// A model entry lies in the game's memory (the lists are game data).
bool entry_in_ram(GuestAddr entry) { return in_console_ram(entry) && in_console_ram(entry + ModelEntry::kSize - 1); }

// One node of a model's chain, or 0 when its heap has no room.
GuestAddr model_node(uint8_t* rdram, recomp_context* ctx, GuestAddr entry, bool event_heap) {
    // The heap depends on who frees the node. The first node is kept in the body's sprites field,
    // which func_8000D74C gives back with TempHeap_Free, so it must come from the event heap;
    // later nodes are taken from the game heap.
    const GuestAddr node = event_heap ? temp_alloc(rdram, ctx, ModelNode::kSize)
                                      : static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {ModelNode::kSize}));
    if (node == 0) {
        warn("event model: no room for a node, the chain ends");
        return 0;
    }
    const View<ModelNode> m(rdram, node);
    const int32_t model = View<ModelEntry>(rdram, entry)[ModelEntry::model];
    m[ModelNode::model] = model;
    m[ModelNode::entry] = entry;
    m[ModelNode::list] = static_cast<uint32_t>(call(func_800AFB70, rdram, ctx, {static_cast<uint32_t>(model), 1u, 1u}));
    // Ends the chain at this node until the caller links another, so the chain is valid at each
    // step.
    m[ModelNode::next] = 0u;
    return node;
}

}  // namespace

extern "C" {

// Command 0xC002: word 1 is the kind, words 2 to 4 the position and word 5 the palette. The
// position and palette go into the actor first, because the set-up helpers read them from there.
void func_800111E8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 6, cmd::kRecords, c)) return set_v0(ctx, -1);
    const Actor a(rdram, self);
    for (uint32_t axis = 0; axis < 3; ++axis) a[EventActor::pos(axis)] = c.f(2 + axis);
    a[EventActor::palette] = c.w[5];
    const GuestAddr body_addr = fresh_body(rdram, ctx, a);
    if (body_addr == 0) return set_v0(ctx, -1);
    const Body body(rdram, body_addr);
    const int32_t id = a[EventActor::id];
    int32_t result = 0;
    if (is_layer_actor(id)) {
        set_up_layer_object(rdram, a, body, c.w[1], result);
        if (result != 0) return set_v0(ctx, result);
    } else if (is_model_actor(id)) {
        body[EventActorBody::kind] = c.w[1];
        body[EventActorBody::part_count] = uint16_t{1};
        body[EventActorBody::parts] = 0u;
        body[EventActorBody::sprites] = 0u;
        body[EventActorBody::flags] = body_flag::kShown;
        // Makes the actor's own object the figure, and so has to follow the lines above, which
        // clear parts and sprites.
        call(func_80014C70, rdram, ctx, {a.addr()});
    } else {
        set_up_sprite_figure(rdram, ctx, a, body, c.w[1]);
    }
    // Set only on success, so a failed set-up can be queued again. A sprite figure that found no
    // room for its parts still counts as set up.
    a[EventActor::state] |= actor_state::kSetUp;
    set_v0(ctx, 0);
}

// The actor doubles as its own graphics object, so parts points at the actor itself and not at a
// separate heap block. Pivot and view actors get fog and colour values but no nodes; ids with a
// drawn model get a node chain in sprites.
void func_80014C70(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Actor a(rdram, self);
    const Body body = body_of(rdram, a);
    const Part own(rdram, a.addr());
    body[EventActorBody::parts] = a.addr();
    call(func_80099E2C, rdram, ctx, {a.addr()});
    for (uint32_t axis = 0; axis < 3; ++axis) own[GfxObject::pos(axis)] = a[EventActor::pos(axis)].get();
    const int32_t id = a[EventActor::id];
    // These two return before the entry lists are read, so sprites stays 0 for them.
    if (id == kPivotActorId || id == kViewActorId) {
        a[EventActor::fog_near] = DefaultFogNear(rdram).get();
        a[EventActor::fog_far] = kViewFogFar;
        for (uint32_t i = 0; i < 3; ++i) own[GfxObject::colour(i)] = int16_t{0};
        own[GfxObject::alpha] = int16_t{255};
        return;
    }
    if (!is_drawn_model(id)) return;
    // One 4-byte list address per id, counted from kPivotActorId: the id two above it reads the
    // word at offset 8.
    GuestAddr entry = load<uint32_t>(rdram, ModelEntryLists + 4u * static_cast<uint32_t>(id - kPivotActorId));
    // With a bad address sprites stays 0, and the caller still completes the set-up.
    if (!entry_in_ram(entry)) {
        warn("event model 0x%04X: entry list at 0x%08X is not in memory, nothing drawn", id, entry);
        return;
    }
    GuestAddr node = model_node(rdram, ctx, entry, true);
    body[EventActorBody::sprites] = node;
    // n is the number of nodes already made. With three entries before the end marker, the node
    // above is the first, n = 1 and n = 2 add two more, and n = 3 meets the marker and stops.
    for (uint32_t n = 1; node != 0; ++n) {
        entry += ModelEntry::kSize;
        if (!entry_in_ram(entry) || View<ModelEntry>(rdram, entry)[ModelEntry::model] == kModelEntryEnd) break;
        if (n == kMaxModelNodes) {
            warn("event model 0x%04X: entry list without its end, %u nodes kept", id, kMaxModelNodes);
            break;
        }
        const GuestAddr next = model_node(rdram, ctx, entry, false);
        // Linked before moving on. When no node could be made this stores 0, which closes the
        // chain and also ends the loop.
        View<ModelNode>(rdram, node)[ModelNode::next] = next;
        node = next;
    }
}

// The opposite of func_80015BD0: full alpha in the body and in the first part, with any fade
// stopped. Unlike that one it accepts an actor without a body.
void func_80015B6C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Actor a(rdram, self);
    if (a[EventActor::body] == 0u) return;
    const Body body = body_of(rdram, a);
    body[EventActorBody::alpha] = 255.0f;
    body[EventActorBody::alpha_speed] = 0.0f;
    if (has_parts(body)) first_part(rdram, body)[GfxObject::alpha] = int16_t{255};
}

// Command 0xC018: word 1 is the kind, words 2 and 3 are x and y. The figure is a record from
// func_800298A4 kept in bound; the body gets no parts of its own, and kSetUp is not set.
void func_800124B8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 4, cmd::kNotLayer | cmd::kRecords, c)) return set_v0(ctx, -1);
    const Actor a(rdram, self);
    // The area's reference is added here, so both the actor's stored y and the y passed for the
    // object already contain it.
    const float x = c.f(2), y = c.f(3) + AreaReferenceZ(rdram);
    a[EventActor::pos(0)] = x;
    a[EventActor::pos(1)] = y;
    const GuestAddr body_addr = fresh_body(rdram, ctx, a);
    if (body_addr == 0) return set_v0(ctx, -1);
    const Body body(rdram, body_addr);
    body[EventActorBody::flags] = uint16_t{0};
    body[EventActorBody::kind] = c.w[1];
    // The kind is passed less 2, so 5 becomes 3, and the coordinates are passed as raw float bits.
    body[EventActorBody::bound] = static_cast<uint32_t>(call(func_800298A4, rdram, ctx,
        {static_cast<int32_t>(CurrentAreaId.a(rdram)), static_cast<int32_t>(CurrentAreaId.b(rdram)),
         static_cast<int32_t>(static_cast<int16_t>(c.w[1] - 2)), float_bits(x), float_bits(y)}));
    set_v0(ctx, 0);
}

// Command 0xC010 lends the actor's parts to a behaving actor. From then on func_8000E524 asks at
// each update whether they can be taken back.
void func_80012164(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 4, cmd::kNotLayer | cmd::kBody | cmd::kParts, c)) return set_v0(ctx, -1);
    const Body body = body_of(rdram, Actor(rdram, self));
    const uint16_t attribute = body[EventActorBody::motion_attribute];
    static constexpr uint32_t kModes[4] = {1, 2, 0, 0};
    // Bit 0x10 overrides the rest and gives mode 3. Otherwise bits 0x60 choose: 0x00 gives 1, 0x20
    // gives 2, and 0x40 or 0x60 gives 0.
    const uint32_t mode = (attribute & 0x10) != 0 ? 3 : kModes[(attribute & 0x60) >> 5];
    const Part first = first_part(rdram, body);
    const GuestAddr layer = first_layer_object(rdram);
    // With words 2 and 3 both zero the first part is made relative to the first layer object: x
    // 300 with the layer at -20 becomes 320.
    if (c.w[2] == 0 && c.w[3] == 0 && layer != 0) {
        first[GfxObject::pos(0)] -= Part(rdram, layer)[GfxObject::pos(0)];
        first[GfxObject::pos(1)] -= Part(rdram, layer)[GfxObject::pos(1)];
    }
    // Kept for func_8000E524, which writes it back to the parts when the figure returns.
    body[EventActorBody::held_order_key] = first[GfxObject::order_key].get();
    const GuestAddr sprites = body[EventActorBody::sprites];
    // 1 when there are no sprite records or the low bit of the first one's first byte is clear, 0
    // when that bit is set.
    const uint32_t facing = sprites == 0 || (load<uint8_t>(rdram, sprites) & 1u) == 0 ? 1u : 0u;
    const GuestAddr behaving = static_cast<uint32_t>(call(func_80049A00, rdram, ctx,
        {body[EventActorBody::parts].get(), sprites, static_cast<int32_t>(c.s(1)), uint32_t{c.w[2]}, uint32_t{c.w[3]},
         body[EventActorBody::drawn_parts].get(), facing, mode, static_cast<int32_t>(body[EventActorBody::palette].get())}));
    body[EventActorBody::bound] = behaving;
    // Without a behaving actor the flag stays off, and the figure goes on being updated by this
    // actor.
    if (behaving != 0) body[EventActorBody::flags] |= body_flag::kActing;
    set_v0(ctx, 0);
}

// Command 0xC012 just marks the body. A sprite figure is taken down at a later update, when
// func_8000E678 sees the flag, so this handler can still use the body.
void func_800123AC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 3, cmd::kNotLayer | cmd::kBody, c)) return set_v0(ctx, -1);
    const Body body = body_of(rdram, Actor(rdram, self));
    body[EventActorBody::flags] |= body_flag::kReleased;
    const uint16_t kind = body[EventActorBody::kind];
    const GuestAddr bound = body[EventActorBody::bound];
    // For these kinds bound may be a world object or a lent figure's behaving record, so it is
    // passed on only if it is found in the area's object list.
    if (kind >= 3 && kind < 42 && call(func_80014B5C, rdram, ctx, {bound}) == 1) call(func_800299C4, rdram, ctx, {bound});
    set_v0(ctx, 0);
}

// A run's nodes need not lie side by side in the pool, and a figure's node may have gone to
// another list since: the run is walked by its links.
void func_80014B5C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr wanted = a0(ctx);
    GuestAddr node = AreaObjectList(rdram);
    // Bounded by the object count as well as by the null link, so links that form a loop cannot
    // hang it. A wanted address of 0 gives 0, since the walk stops at the first null node.
    for (int32_t i = 0; i < AreaObjectCount(rdram) && node != 0; ++i) {
        if (node == wanted) return set_v0(ctx, 1);
        node = View<WorldObject>(rdram, node)[WorldObject::next];
    }
    set_v0(ctx, 0);
}

}  // extern "C"
