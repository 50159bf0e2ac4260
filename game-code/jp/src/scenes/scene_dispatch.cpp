/*
 * Runs the current area's per-frame routine by looking its guest address up in a table, and
 * supplies helpers for scenes: angle wrapping, easing to zero, sprite sounds, a pool of effect
 * sprites and a prompt answered with A or B. Arguments and results pass through the guest
 * registers in the context, while lasting state sits in guest memory. func_80043E20 has to build
 * the sprite pool before func_80033D78 can hand out slots from it. The prompt advances by at most
 * one state per call and keeps its place in SceneState.
 */
#include "game/scenes/scene_dispatch.h"

#include "game/audio/interface.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/lookup.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/rules/event_flags.h"
#include "game/system/controller.h"
#include "game/world/character.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

// The last table entry that named no translated function (an empty one, 0, among them): one
// warning per bad entry in a row, not one a frame.
bool refusing = false;
GuestAddr last_refused = 0;

// The pool starts with one in-use byte per slot; the objects follow at kScenePoolObjects, each
// with its sprite record kScenePoolSpriteOffset bytes in.
GuestAddr slot_object(GuestAddr pool, uint32_t n) { return pool + kScenePoolObjects + kScenePoolSlotStride * n; }

// Reads as no buttons at all while bit 0x400 of the game state flags is set, so the prompt can
// neither open nor be answered then.
uint16_t prompt_pad(uint8_t* rdram) {
    if ((static_cast<uint16_t>(GameStateFlags(rdram)) & 0x400u) != 0) return 0;
    return LatchedPads(rdram, 0)[ControllerRecord::pressed];
}

// Gives 0 when the table could not be allocated; an entry may itself be 0 when only that text was
// left out.
GuestAddr scene_text(uint8_t* rdram, uint32_t i) {
    const GuestAddr table = SceneTextTable(rdram);
    return table != 0 ? load<uint32_t>(rdram, table + 4 * i) : 0u;
}

}  // namespace

extern "C" {

void func_80034310(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = SceneRoutineIndex(rdram);
    const GuestAddr entry = load<uint32_t>(rdram, kSceneUpdateTable + 4 * index);
    recomp_func_t* routine = find_function(entry);
    if (routine == nullptr) {
        // The flag is needed beside the address: last_refused starts at 0, so an empty entry would
        // otherwise look already reported. A successful frame clears the flag, and the same bad
        // entry is then reported again.
        if (!refusing || entry != last_refused) {
            warn("scene routine %u names 0x%08X, which is no translated function; its frame is skipped", index, entry);
            refusing = true;
            last_refused = entry;
        }
        return;
    }
    refusing = false;
    call(routine, rdram, ctx);
}

// Applies at most one correction per call. The limit itself already wraps, and values from 0 up to
// just below it come back unchanged. The work is done in double and rounded to float only for the
// result.
void func_80033CF0(uint8_t* rdram, recomp_context* ctx) {
    const double x = f12(ctx);
    double r = x;
    if (x >= AngleWrapLimit(rdram)) {
        r = x - AngleWrapDown(rdram);
    } else if (x < 0.0) {
        r = x + AngleWrapUp(rdram);
    }
    set_f0(ctx, static_cast<float>(r));
}

void func_80034230(uint8_t* rdram, recomp_context* ctx) {
    const Ref<float> value(rdram, a0(ctx));
    const float step = as_float(a1(ctx));
    float x = value;
    if (x > 0.0f) {
        x -= step;
        if (x < 0.0f) x = 0.0f;
    } else if (x < 0.0f) {
        x += step;
        if (x > 0.0f) x = 0.0f;
    }
    value = x;
}

void func_80033C60(uint8_t* rdram, recomp_context* ctx) {
    // The sprite queries take the address of a word holding the record.
    StackFrame frame(ctx, 8);
    const GuestAddr word = frame.addr(0);
    store<uint32_t>(rdram, word, a0(ctx));
    const uint32_t attribute = static_cast<uint32_t>(call(func_800B3434, rdram, ctx, {word, 0u}));
    // Bit 0x4000 of the attribute stands for entry 0 and bit 0x8000 for entry 1, so one sprite can
    // start two sounds in a call. The low halfword of the second query is the sound number.
    for (uint32_t entry = 0; entry < 2; ++entry) {
        if ((attribute & (0x4000u << entry)) == 0) continue;
        const uint32_t sound = static_cast<uint32_t>(call(func_800B32E4, rdram, ctx, {word, entry})) & 0xFFFFu;
        call(func_800B9000, rdram, ctx, {sound});
    }
}

void func_80043E20(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr pool = heap_alloc(rdram, ctx, kScenePoolSize);
    // Stored before the test on purpose: a failed allocation leaves 0 here, which func_80033D78
    // answers with -1.
    SceneSpritePool(rdram) = pool;
    if (pool == 0) {
        warn("scene sprite pool: no room for its %u bytes; the scene shows no effects", kScenePoolSize);
        return;
    }
    for (uint32_t n = 0; n < kScenePoolSlots; ++n) {
        const GuestAddr o = slot_object(pool, n);
        call(func_80099E2C, rdram, ctx, {o});
        call(func_800B1B04, rdram, ctx, {o, o + kScenePoolSpriteOffset});
        const View<GfxObject> obj(rdram, o);
        obj[GfxObject::flags] = 0x40004u;
        obj[GfxObject::order_key] = 90;
        obj[GfxObject::cameraMask] = 32;
        // Marks the slot free. Without this, leftover heap contents could make a slot look taken.
        store_byte(rdram, pool + n, 0);
    }
}

// Claims the first free slot, starts a sprite in it and returns the slot number, or -1 when there
// is no pool or every slot is taken. The caller needs that number only if it moves the sprite or
// frees it early.
void func_80033D78(uint8_t* rdram, recomp_context* ctx) {
    const float x = f12(ctx), y = f14(ctx), z = as_float(a2(ctx));
    // Kept as raw float bits and stored unconverted at 0xFC, where func_80033EFC loads it as a
    // float and scales all three axes by it.
    const uint32_t depth_scale = a3(ctx);
    const uint32_t group = stack_arg(rdram, ctx, 0) & 0xFFFFu, image = stack_arg(rdram, ctx, 1) & 0xFFFFu;
    const uint32_t mode = stack_arg(rdram, ctx, 2) & 0xFFFFu, flag = stack_arg(rdram, ctx, 3) & 0xFFu;
    const GuestAddr pool = SceneSpritePool(rdram);
    if (pool == 0) return set_v0(ctx, -1);
    uint32_t n = 0;
    while (n < kScenePoolSlots && load_byte(rdram, pool + n) != 0) ++n;
    if (n == kScenePoolSlots) return set_v0(ctx, -1);
    store_byte(rdram, pool + n, 1);
    const GuestAddr o = slot_object(pool, n);
    const View<GfxObject> obj(rdram, o);
    obj[GfxObject::pos(0)] = x;
    obj[GfxObject::pos(1)] = y;
    obj[GfxObject::pos(2)] = z;
    store<uint32_t>(rdram, o + 0xFC, depth_scale);
    // Group and image share one word, group in the upper half: group 105 with image 481 gives
    // 0x006901E1.
    call(func_800B1F0C, rdram, ctx, {o, o + kScenePoolSpriteOffset, group << 16 | image, mode, x, y, flag});
    set_v0(ctx, static_cast<int32_t>(n));
}

void func_80034360(uint8_t* rdram, recomp_context* ctx) {
    const int16_t event = static_cast<int16_t>(a0(ctx));
    const uint16_t pad = prompt_pad(rdram);
    const Ref<int16_t> state = SceneState(rdram);
    switch (static_cast<int16_t>(state)) {
    case prompt::kIdle:
        if ((pad & ButtonMask_R(rdram)) != 0 && call(func_80031874, rdram, ctx) == 0) {
            MessageTimerEnabled(rdram) = 0;
            call(func_800319B0, rdram, ctx, {scene_text(rdram, 0)});
            call(func_800B9000, rdram, ctx, {111u});
            state = prompt::kAsked;
        }
        break;
    case prompt::kAsked:
        MessageWaitTimer(rdram) = 0.0f;
        // B is tested first, so pressing A and B in the same frame cancels.
        if ((pad & ButtonMask_B(rdram)) != 0) {
            call(func_800B9000, rdram, ctx, {38u});
            call(func_80031728, rdram, ctx);
            MessageTimerEnabled(rdram) = 1;
            state = prompt::kIdle;
        } else if ((pad & ButtonMask_A(rdram)) != 0) {
            MessageAutoAdvance(rdram) = 0;
            call(func_800B9000, rdram, ctx, {37u});
            MessageTimerEnabled(rdram) = 1;
            call(func_800319B0, rdram, ctx, {scene_text(rdram, 1)});
            // Has to follow the call that opens the second text and the reset to 0 above, since
            // this is the value the timer must leave the state with.
            MessageWaitTimer(rdram) = kMessageTextEnd;
            state = prompt::kAnswered;
            // The reward is the flight scene's catch tally, kept in the character's idle frames.
            if (CurrentAreaId.b(rdram) != prompt::kNoRewardArea &&
                call(func_8005F064, rdram, ctx, {prompt::kRewardFlag}) != 0) {
                // Each catch is worth 1000, so a tally of 7 adds 7000 to what is already pending.
                // The sum and product wrap as the guest's 32-bit arithmetic does.
                CounterPending(rdram) = wrap_add(CounterPending(rdram), wrap_mul(1000, CharacterIdleFrames(rdram).get()));
            }
        }
        break;
    case prompt::kAnswered:
        if (call(func_80031AC8, rdram, ctx) == 0) {
            // Reached only once func_80031AC8 returns 0; until then the state repeats each call.
            // Setting bit 15 keeps the area number below it, so area 5 becomes 0x8005. Nothing in
            // this switch leaves kDone, which keeps the transition from being requested twice.
            call(func_80031728, rdram, ctx);
            NextAreaId.a(rdram) = static_cast<int16_t>(static_cast<uint16_t>(NextAreaId.a(rdram)) | 0x8000u);
            AreaTransitionType(rdram) = 15;
            EventNumber(rdram) = event;
            state = prompt::kDone;
        }
        break;
    default:
        break;
    }
}

void func_80044444(uint8_t* rdram, recomp_context* ctx) {
    // One allocation the size of a pool slot holds both the object and its sprite record, at the
    // same offset as in the pool, but no in-use byte belongs to it.
    const GuestAddr o = heap_alloc(rdram, ctx, kScenePoolSlotStride);
    HeadingSprite(rdram) = o;
    if (o == 0) {
        warn("heading sprite: no room for its %u bytes; it is not drawn", kScenePoolSlotStride);
        return;
    }
    call(func_80099E2C, rdram, ctx, {o});
    call(func_800B1B04, rdram, ctx, {o, o + kScenePoolSpriteOffset});
    const View<GfxObject> obj(rdram, o);
    obj[GfxObject::flags] = 0x8214u;
    call(func_800B1F0C, rdram, ctx, {o, o + kScenePoolSpriteOffset, 174u << 16 | 592u, 0x8000u, 0.0f, 0.0f, 0u});
    // The largest value a signed halfword can hold.
    obj[GfxObject::order_key] = 0x7FFF;
    obj[GfxObject::cameraMask] = 16;
    obj[GfxObject::alpha] = 255;
    obj[GfxObject::pos(0)] = -109.0f;
    obj[GfxObject::pos(1)] = -61.0f;
}

// Rewinds a button sequence to its start; a null pointer is ignored.
void func_80048F40(uint8_t* rdram, recomp_context* ctx) {
    if (a0(ctx) == 0) return;
    const View<ButtonSequence> s(rdram, a0(ctx));
    s[ButtonSequence::status] = 0;
    s[ButtonSequence::position] = 0;
    s[ButtonSequence::elapsed] = 0.0f;
}
}
