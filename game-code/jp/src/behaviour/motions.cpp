/*
 * Starts sprite animations on the character or another actor and, in the blocking routines, waits
 * for them to finish. The two starters share one sequence: read the sprite header, fall back to a
 * substitute if it cannot be read, load the parts, clear the flags of the last motion, then set
 * those the new header asks for. The blocking routines start a motion and then give up one frame
 * at a time while they poll the actor's flags.
 */
#include "game/behaviour/motions.h"

#include "game/audio/interface.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
namespace flag = actor_flag;

constexpr uint32_t kFlagFacesPlusX = 0x01;  // loader flag byte: the sprite drawn facing +x
constexpr uint32_t kShowFrame = 2;
constexpr uint16_t kHoldBit = 0x8000;
// The character's mask is the common one plus bit 0x10000000, which func_8004F3E8 leaves alone on
// the actors it is given.
constexpr uint32_t kStartCleared = 0x702, kMotionStartCleared = 0x10000702;
constexpr double kGlideMoves = 34.0;

int16_t motion_variant(uint8_t* rdram) { return load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * kParamMotionVariant); }

// Loads sprite `id` onto every part of `a` at its position and takes the position back from
// the first part, as the loader may place it.
void load_sprite(uint8_t* rdram, recomp_context* ctx, const Actor& a, uint32_t id, int32_t variant, uint32_t flag_byte) {
    if (!actor_has_parts(a)) {
        // A sprite set without parts (none in its size table) has nothing to load onto.
        a[BehaviourActor::motion_result] = int16_t{-1};
        return;
    }
    // The mirrored flag works in reverse here: the facing bit is added when the actor is not
    // mirrored.
    if (!actor_flag_set(a, flag::kMirrored)) flag_byte |= kFlagFacesPlusX;
    const int32_t parts = call(func_800B202C, rdram, ctx,
                               {a.addr_of(BehaviourActor::gfx_objects), a.addr_of(BehaviourActor::sprites), id, variant,
                                a[BehaviourActor::x].get(), a[BehaviourActor::y].get(), flag_byte & 0xFFu});
    a[BehaviourActor::motion_result] = static_cast<int16_t>(parts);
    call(func_8005A5F4, rdram, ctx, {a.addr_of(BehaviourActor::sprites), a.addr()});
    const GuestAddr first = a[BehaviourActor::gfx_objects];
    // Without a first part the actor keeps the position it had before the load.
    if (first == 0) return;
    const View<GfxObject> o(rdram, first);
    a[BehaviourActor::x] = o[GfxObject::pos(0)].get();
    a[BehaviourActor::y] = o[GfxObject::pos(1)].get();
}

// The flags an animation's header gives once it has started.
void take_header(uint8_t* rdram, recomp_context* ctx, const Actor& a, uint16_t h, uint16_t word) {
    // The hold bit in the motion word matters for a multi-part sprite on an actor with parts. It
    // sets kHoldFrames and skips the call that is otherwise made with kShowFrame.
    if ((h & kHeaderMultiPart) && actor_has_parts(a)) {
        if (word & kHoldBit) {
            set_actor_flags(a, flag::kHoldFrames);
        } else {
            call(func_800B2CBC, rdram, ctx, {a.addr_of(BehaviourActor::gfx_objects), a.addr_of(BehaviourActor::sprites), kShowFrame});
        }
    }
    const uint32_t kind = header_kind(h);
    if (kind == 1) set_actor_flags(a, flag::kAnimationKind1);
    // Kinds 2 and 3 share one flag, so later code cannot tell them apart by it; kind 0 sets
    // neither.
    if (kind == 2 || kind == 3) set_actor_flags(a, flag::kAnimationKind2);
    set_actor_flags(a, flag::kStepped);
}

void wait_frame(uint8_t* rdram, recomp_context* ctx, GuestAddr descriptor) { call(func_800499B0, rdram, ctx, {descriptor}); }

// Takes the variant from the character's parameters and sends a flag byte of 0. The descriptor
// goes along as a fourth argument, which func_8004EF90 does not read.
void start_motion(uint8_t* rdram, recomp_context* ctx, int32_t motion, GuestAddr descriptor) {
    call(func_8004EF90, rdram, ctx, {motion, int32_t{motion_variant(rdram)}, 0, descriptor});
}

}  // namespace

namespace game {

bool sprite_header(uint8_t* rdram, recomp_context* ctx, uint32_t id, uint16_t& attribute) {
    // The first 16 bytes are the argument area that the MIPS calling convention lets a callee
    // write to, so the result halfword sits above them.
    StackFrame frame(ctx, 16 + 8);
    store<uint16_t>(rdram, frame.addr(16), 0);
    // On failure the caller's attribute is left untouched, so callers set it to 0 themselves.
    if (call(func_800B3230, rdram, ctx, {frame.addr(16), 0u, 0u, id}) == -1) return false;
    attribute = load<uint16_t>(rdram, frame.addr(16));
    return true;
}

}  // namespace game

extern "C" {

// Does nothing without a character. Otherwise it starts the motion, and for four motion numbers it
// also sets up a glide.
void func_8004EF90(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr character = CharacterObject(rdram);
    if (character == 0) return;
    const Actor c(rdram, character);
    auto word = static_cast<uint16_t>(a0(ctx));
    int32_t variant = static_cast<int16_t>(a1(ctx));
    const uint32_t flag_byte = a2(ctx) & 0xFFu;
    uint32_t id = sprite_id(kCharacterSpriteSet, word);
    c[BehaviourActor::motion_once] = 0u;
    FrameStartStamp(rdram) = FrameCounter(rdram).get();
    // An attribute that cannot be read is taken as 0, so no kind or posture comes of it.
    uint16_t h = 0;
    if (!sprite_header(rdram, ctx, id, h)) {
        // The word changes along with the sprite, so the actor records the substitute motion and
        // not the one asked for.
        word = kSubstituteMotion;
        h = 0;
        if (!sprite_header(rdram, ctx, sprite_id(kCharacterSpriteSet, kSubstituteMotion), h)) h = 0;
        id = kSubstituteSprite;
        variant = kSubstituteVariant;
    }
    // Comes after the fallback so that this area's variant also replaces the substitute's.
    if (CurrentAreaId.is(rdram, 10, 7)) variant = 3;
    load_sprite(rdram, ctx, c, id, variant, flag_byte);
    // Stored with its high bits, so code that compares motion numbers masks it first.
    c[BehaviourActor::motion] = word;
    // The old flags must go before take_header sets the new ones; the other way round could wipe a
    // flag just set.
    clear_actor_flags(c, kMotionStartCleared);
    take_header(rdram, ctx, c, h, word);
    // Without the high bits, 0x8065 still counts as 101.
    const uint32_t n = word & 0x1FFFu;
    if (n >= 101 && n <= 104) {
        c[BehaviourActor::order_key] = 99u;
        // Read after load_sprite, which may have moved the actor.
        const float x = c[BehaviourActor::x];
        const double xd = x;
        // Snaps to one of three places. The limits belong to the upper side: -50 goes to 0 and 50
        // goes to 100.
        const float target = xd < -50.0 ? -100.0f : (xd < 50.0 ? 0.0f : 100.0f);
        c[BehaviourActor::glide_target] = target;
        // Spreads the distance over 34 moves: from x = 34 the target is 0 and the velocity is -1
        // per move.
        c[BehaviourActor::glide_velocity] = static_cast<float>(static_cast<double>(target - x) / kGlideMoves);
        c[BehaviourActor::glide_delay] = 0u;
    }
}

// The counterpart of func_8004EF90 for an actor and sprite set given by the caller, with no glide
// and no change of variant by area.
void func_8004F3E8(uint8_t* rdram, recomp_context* ctx) {
    const Actor a(rdram, a0(ctx));
    const auto set = static_cast<int16_t>(a1(ctx));
    const auto word = static_cast<uint16_t>(a2(ctx));
    int32_t variant = static_cast<int32_t>(a3(ctx));
    const uint32_t flag_byte = stack_arg(rdram, ctx, 0) & 0xFFu;
    uint32_t id = sprite_id(set, word);
    uint16_t h = 0;
    if (!sprite_header(rdram, ctx, id, h)) {
        // Unlike the character's starter, this keeps the requested word and takes the attribute as
        // 0, so the substitute sprite sets no kind flag.
        id = kSubstituteSprite;
        variant = kSubstituteVariant;
        h = 0;
    }
    load_sprite(rdram, ctx, a, id, variant, flag_byte);
    a[BehaviourActor::motion] = word;
    clear_actor_flags(a, kStartCleared);
    take_header(rdram, ctx, a, h, word);
}

void func_80050A24(uint8_t* rdram, recomp_context* ctx) {
    // Arguments are copied out first, because the call below reuses the argument registers.
    const GuestAddr descriptor = a0(ctx), actor = a1(ctx);
    const auto set = static_cast<int16_t>(a2(ctx));
    const uint32_t variant = a3(ctx);
    const auto word = static_cast<int16_t>(stack_arg(rdram, ctx, 0));
    const uint32_t flag_byte = stack_arg(rdram, ctx, 1) & 0xFFu;
    call(func_8004F3E8, rdram, ctx, {actor, int32_t{set}, int32_t{word}, variant, flag_byte});
    const Actor a(rdram, actor);
    while (!actor_flag_set(a, flag::kAnimationEnded)) wait_frame(rdram, ctx, descriptor);
}

void func_800507AC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr descriptor = a0(ctx);
    const auto motion = static_cast<int16_t>(a1(ctx));
    if (motion == 207) {
        call(func_800B9000, rdram, ctx, {115});
        call(func_800B9000, rdram, ctx, {7});
    }
    start_motion(rdram, ctx, motion, descriptor);
    for (;;) {
        // Looked up again on each pass, since the character object may change during a frame wait.
        const Actor c(rdram, CharacterObject(rdram));
        if (actor_flag_set(c, flag::kAnimationEnded)) return;
        if ((c[BehaviourActor::motion] & 0x1FFFu) == 233) {
            const GuestAddr record0 = c[BehaviourActor::sprites];
            // Motion 233 shifts the character by 4 on each pass while its first sprite record is
            // at frame 2 or lower. An unmirrored sprite faces +x and moves by -4, so the step goes
            // backwards.
            if (record0 != 0 && View<SpriteRecord>(rdram, record0)[SpriteRecord::frame] <= 2) {
                const double step = actor_flag_set(c, flag::kMirrored) ? 4.0 : -4.0;
                c[BehaviourActor::x] = static_cast<float>(static_cast<double>(c[BehaviourActor::x].get()) + step);
                call(func_8005D07C, rdram, ctx, {c.addr(), 0.0f, 0.0f});
            }
        }
        wait_frame(rdram, ctx, descriptor);
    }
}

// Plays a motion that a bump can cut short. After a bump it plays 207 and then 208, each to its
// end, before the last call.
void func_8005092C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr descriptor = a0(ctx);
    start_motion(rdram, ctx, static_cast<int16_t>(a1(ctx)), descriptor);
    auto flags = [&] { return Actor(rdram, CharacterObject(rdram))[BehaviourActor::flags].get(); };
    while ((flags() & (flag::kAnimationEnded | flag::kBump)) == 0) wait_frame(rdram, ctx, descriptor);
    // A bump wins even if the animation ended on the same frame.
    if ((flags() & flag::kBump) == 0) return;
    call(func_800507AC, rdram, ctx, {descriptor, 207});
    call(func_800507AC, rdram, ctx, {descriptor, 208});
    call(func_80052508, rdram, ctx, {descriptor, -10, 0});
}

// The number is compared without masking, so a word with the hold bit set, such as 0x8063 for 99,
// gives 0.
void func_8004F66C(uint8_t*, recomp_context* ctx) {
    switch (static_cast<int16_t>(a0(ctx))) {
        case 99: case 113: case 115: case 117: case 171: case 172:
            return set_v0(ctx, 1);
        default:
            return set_v0(ctx, 0);
    }
}

// Also unmasked. func_80056B74 clears the object target for these same four numbers and for 289.
void func_8004FA58(uint8_t*, recomp_context* ctx) {
    switch (static_cast<int16_t>(a0(ctx))) {
        case 119: case 121: case 122: case 123:
            return set_v0(ctx, 1);
        default:
            return set_v0(ctx, 0);
    }
}

// These three do nothing and leave v0 as it was, so a caller gets no answer from them.
void func_8004FAA0(uint8_t*, recomp_context*) {}
void func_8005274C(uint8_t*, recomp_context*) {}
void func_800527B4(uint8_t*, recomp_context*) {}

}  // extern "C"
