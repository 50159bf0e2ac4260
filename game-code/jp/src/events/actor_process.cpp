// The event actor's process: init, and the update that takes the body back from a behaving
// actor, removes a released figure, steps the watched action, runs the queued commands and then
// moves and draws the figure.
#include "game/behaviour/event_system_actors.h"
#include "game/events/actor_commands.h"
#include "game/events/event_actors.h"
#include "game/events/script.h"
#include "game/events/temp_heap.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

// One row of the command table: the word that selects the command, the function that runs it, and
// whether the pass stops afterwards.
struct Handler {
    uint16_t opcode;
    recomp_func_t* fn;
    // When true, the command loop stops after this handler, and the words queued behind it stay in
    // the ring for the next update.
    bool ends_pass;
};
constexpr Handler kHandlers[] = {
    {0xC002, func_800111E8, false}, {0xC003, func_8001173C, false}, {0xC004, func_80011A0C, false},
    {0xC005, func_800131F4, false}, {0xC00A, func_80011B88, true},  {0xC010, func_80012164, true},
    {0xC012, func_800123AC, true},  {0xC015, func_80011F7C, false}, {0xC016, func_80012068, false},
    {0xC018, func_800124B8, false}, {0xC019, func_80012634, false}, {0xC01A, func_8001292C, false},
    {0xC01B, func_80013474, false}, {0xC01C, func_80012798, false}, {0xC01D, func_800129FC, false},
    {0xC01E, func_80012E7C, false}, {0xC01F, func_80013398, false}, {0xC020, func_80013624, false},
    {0xC021, func_800139B8, true},  {0xC022, func_80013AFC, false}, {0xC025, func_80013F04, false},
    {0xC026, func_800140D8, false}, {0xC027, func_80014228, true},  {0xC028, func_80015C30, false},
    {0xC029, func_800145D4, false}, {0xC02C, func_80015D74, false}, {0xC02D, func_80014A80, false},
    {0xC030, func_80013C90, false}, {0xC031, func_80013FEC, false},
};
// Linear search of the table; null means the word has no handler and the caller has to consume it
// itself.
const Handler* handler_of(uint16_t word) {
    for (const Handler& h : kHandlers)
        if (h.opcode == word) return &h;
    return nullptr;
}

constexpr uint16_t kSetUpOpcode = 0xC002;

// A word no handler takes is counted and consumed, so the pass goes on past it.
void skip_unhandled(uint8_t* rdram, recomp_context* ctx, GuestAddr actor) {
    EventCounter(rdram) += 1u;
    // The discarded word needs a guest address to be written to, so it lands in a stack slot above
    // the first 16 bytes, which are left for the callee's arguments.
    StackFrame frame(ctx, 16 + 8);
    call(func_8000DA44, rdram, ctx, {actor, 1u, frame.addr(16)});
}

}  // namespace

namespace game {

// A sprite figure lent to a behaving actor also has a bound record and may have a kind of
// 3-41 (its own id): it is told apart by its held flag, so it still comes back.
bool is_world_figure(uint8_t* rdram, GuestAddr body) {
    const Body b(rdram, body);
    return is_world_figure_kind(b[EventActorBody::kind]) && b[EventActorBody::bound] != 0u &&
           (b[EventActorBody::flags] & body_flag::kActing) == 0;
}

}  // namespace game

extern "C" {

// Init takes no id argument: it reads EventActorSpawnId, which func_8000D5A8 sets just before it
// creates the process. Answers -1 when the event heap has no room for the command ring, otherwise
// 0.
void func_8000DDE0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Actor a(rdram, self);
    a[EventActor::state] = 0u;
    a[EventActor::id] = EventActorSpawnId(rdram).get();
    a[EventActor::last_command] = int16_t{-1};
    const uint32_t ring = static_cast<uint32_t>(call(TempHeap_Alloc, rdram, ctx, {kRingBytes}));
    a[EventActor::ring] = ring;
    if (ring == 0) return set_v0(ctx, -1);
    a[EventActor::body] = 0u;
    // Sets both ring cursors to zero, so the queue starts empty.
    call(func_8000D90C, rdram, ctx, {a.addr()});
    a[EventActor::limited_outstanding] = 0.0f;
    set_v0(ctx, 0);
}

// A missing body or a world figure skips the take-back, the release check and the drawing, but its
// queued commands still run. The answer is 0 except when a second set-up command is met, which
// gives -1.
void func_8000DE84(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr actor = a0(ctx);
    const Actor a(rdram, actor);
    int32_t result = 0;
    // Starts open so that an actor without a body can still run the 0xC002 or 0xC018 that gives it
    // one.
    bool gate = true;
    if (a[EventActor::body] != 0u && !is_world_figure(rdram, a[EventActor::body])) {
        // While the figure is still lent out the update ends here: nothing is moved or drawn and
        // the commands wait in the ring.
        if ((body_of(rdram, a)[EventActorBody::flags] & body_flag::kActing) != 0 && call(func_8000E524, rdram, ctx, {actor}) == -1) {
            return set_v0(ctx, 0);
        }
        // -1 means that func_8000D74C has been called to free the actor's body and ring, so
        // nothing below may touch them.
        if (call(func_8000E678, rdram, ctx, {actor}) == -1) return set_v0(ctx, 0);
        // A zero answer holds back the queued commands for this pass; the move and draw step after
        // the loop still runs.
        gate = call(func_8000E9F8, rdram, ctx, {actor}) != 0;
    }
    // The peek does not advance the read cursor. The loop moves on because the handler or
    // skip_unhandled takes the words out of the ring.
    for (bool stop = false; gate && !stop;) {
        uint16_t word = 0;
        if (!event_ring_peek(rdram, actor, word)) break;
        const Handler* h = handler_of(word);
        if (h == nullptr) {
            skip_unhandled(rdram, ctx, actor);
            continue;
        }
        // Running set-up again would reset the body and forget its part pointers without freeing
        // them. The word is not consumed, so later passes also stop at it while kSetUp stays set.
        if (word == kSetUpOpcode && (a[EventActor::state] & actor_state::kSetUp) != 0) {
            result = -1;
            break;
        }
        call(h->fn, rdram, ctx, {actor});
        stop = h->ends_pass;
    }
    // The body is tested afresh because the commands just run may have made one, or turned it into
    // a world figure.
    if (a[EventActor::body] != 0u && !is_world_figure(rdram, a[EventActor::body])) call(func_8000E7E4, rdram, ctx, {actor});
    set_v0(ctx, result);
}

// Takes a lent figure back. If func_8004A054 answers 0 nothing is changed and -1 ends the caller's
// update, so the question is put again at the next one.
void func_8000E524(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Actor a(rdram, self);
    const Body body = body_of(rdram, a);
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr drawn = frame.addr(16);
    // Zeroed first, so drawn_parts becomes 0 and not leftover stack data if the callee writes no
    // count.
    store<int16_t>(rdram, drawn, int16_t{0});
    if (call(func_8004A054, rdram, ctx, {body[EventActorBody::bound].get(), drawn}) == 0) return set_v0(ctx, -1);
    if (call(func_80031AC8, rdram, ctx) != -2) {
        if (has_parts(body) && body[EventActorBody::sprites] != 0u) {
            call(func_800B2CBC, rdram, ctx, {body.addr_of(EventActorBody::parts), body.addr_of(EventActorBody::sprites), 2u});
        }
        call(func_80031728, rdram, ctx);
        body[EventActorBody::action] = uint16_t{0xE007};
        a[EventActor::state] |= actor_state::kBusy;
    }
    body[EventActorBody::drawn_parts] = static_cast<int32_t>(load<int16_t>(rdram, drawn));
    // bound and kActing must both be cleared. With a kind of 3-41, a bound record left behind and
    // kActing off, is_world_figure would answer true and the update would stop drawing this
    // figure.
    body[EventActorBody::bound] = 0u;
    // Saved by func_80012164 from the first part before the hand-off; every part gets that same
    // key back.
    const int32_t key = body[EventActorBody::held_order_key];
    for_each_part(rdram, body, [&](const Part& p) { p[GfxObject::order_key] = key; });
    body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kActing);
    set_v0(ctx, 0);
}

// Answers -1 when the actor has been torn down and must not be used again, otherwise 0. The id
// range decides what ends an actor: kRetired for a layer actor, kReleased for a sprite figure,
// while a released model actor is just made transparent.
void func_8000E678(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr actor = a0(ctx);
    const Actor a(rdram, actor);
    const int32_t id = a[EventActor::id];
    const Body body = body_of(rdram, a);
    const uint16_t flags = body[EventActorBody::flags];
    if (is_layer_actor(id)) {
        if ((a[EventActor::state] & actor_state::kRetired) == 0) return set_v0(ctx, 0);
        call(func_8000D74C, rdram, ctx, {actor});
        return set_v0(ctx, -1);
    }
    if (is_model_actor(id)) {
        // The model actor keeps its slot and body. kReleased is not cleared here, so its alpha is
        // zeroed again at each update while the flag stays set.
        if ((flags & body_flag::kReleased) != 0) call(func_80015BD0, rdram, ctx, {actor});
        return set_v0(ctx, 0);
    }
    if ((flags & body_flag::kReleased) != 0) {
        call(func_8000F53C, rdram, ctx, {actor});
        return set_v0(ctx, -1);
    }
    if ((flags & body_flag::kAnimating) != 0) call(func_8000F598, rdram, ctx, {actor});
    set_v0(ctx, 0);
}

// The master actor's text sprite goes with it, as the event's teardown frees it.
void func_8000F53C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr actor = a0(ctx);
    const Body body = body_of(rdram, Actor(rdram, actor));
    if ((body[EventActorBody::flags] & body_flag::kText) != 0) call(func_800B82D8, rdram, ctx, {actor});
    if (has_parts(body) && body[EventActorBody::sprites] != 0u) {
        call(func_800B1C10, rdram, ctx,
             {body.addr_of(EventActorBody::parts), body.addr_of(EventActorBody::sprites), uint32_t{body[EventActorBody::part_count].get()}});
    }
    // Has to come last: it frees the body, through which the text sprite and the parts are
    // reached.
    call(func_8000D74C, rdram, ctx, {actor});
}

// Steps the sprite animation. A negative answer ends it: kAnimating is cleared and drawn_parts
// keeps its last count, so the final frame's parts remain.
void func_8000F598(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Body body = body_of(rdram, Actor(rdram, self));
    if (!has_parts(body) || body[EventActorBody::sprites] == 0u) return;
    const int32_t drawn = call(func_800B2748, rdram, ctx, {body.addr_of(EventActorBody::parts), body.addr_of(EventActorBody::sprites)});
    if (drawn < 0) {
        body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kAnimating);
    } else {
        body[EventActorBody::drawn_parts] = drawn;
    }
}

// Alpha is held twice, as a float in the body and as an integer in the first part, and both are
// set here. Zeroing the speed keeps a running fade from bringing the figure back.
void func_80015BD0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Body body = body_of(rdram, Actor(rdram, self));
    body[EventActorBody::alpha] = 0.0f;
    body[EventActorBody::alpha_speed] = 0.0f;
    if (has_parts(body)) first_part(rdram, body)[GfxObject::alpha] = int16_t{0};
}

// Resets a new or reused body. The parts, sprites and text pointers are overwritten, not freed, so
// whatever they own must be released beforehand.
void func_8000E3D4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Body b(rdram, self);
    b[EventActorBody::flags] = uint16_t{0};
    // 0xFFFF is the kind that set_up_sprite_figure treats as a figure without sprite parts.
    b[EventActorBody::kind] = uint16_t{0xFFFF};
    b[EventActorBody::palette] = int16_t{-1};
    b[EventActorBody::part_count] = uint16_t{0};
    b[EventActorBody::drawn_parts] = 0;
    b[EventActorBody::parts] = 0u;
    b[EventActorBody::sprites] = 0u;
    b[EventActorBody::depth] = 0.0f;
    b[EventActorBody::alpha] = 255.0f;
    b[EventActorBody::alpha_speed] = 0.0f;
    b[EventActorBody::text] = 0u;
    b[EventActorBody::motion_attribute] = uint16_t{0};
    b[EventActorBody::action] = uint16_t{0};
    b[EventActorBody::action_word] = uint16_t{0};
    b[EventActorBody::action_target] = uint16_t{0};
    b[EventActorBody::action_falling] = uint16_t{0};
    b[EventActorBody::bound] = 0u;
    // Current and target values are zeroed together, so the body starts at rest with nothing to
    // accelerate towards.
    for (uint32_t axis = 0; axis < 3; ++axis) {
        b[EventActorBody::spin(axis)] = 0.0f;
        b[EventActorBody::velocity(axis)] = 0.0f;
        b[EventActorBody::target_velocity(axis)] = 0.0f;
        b[EventActorBody::velocity_acceleration(axis)] = 0.0f;
        b[EventActorBody::target_spin(axis)] = 0.0f;
        b[EventActorBody::spin_acceleration(axis)] = 0.0f;
    }
}

}  // extern "C"
