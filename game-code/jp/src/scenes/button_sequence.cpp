/*
 * Compares the player's button presses with a list of button masks, one entry for each call that
 * sees a new press. func_80048C30 copies the list to the heap and prepares the record;
 * func_80048DC4 then advances it and returns its status bits. A wrong press marks the sequence as
 * failed but lets it run on to its last entry, and completion is granted there if nothing has
 * failed.
 */
#include "game/scenes/button_sequence.h"

#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/scenes/scene_dispatch.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"

using namespace game;
using namespace game::button_sequence;

extern "C" {

// Returns 0 when the sequence is ready, -1 for a null record or list or a full heap, and -2 for an
// empty list. The limit arrives as float bits in a2 and is stored before the list is examined.
void func_80048C30(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr record = a0(ctx), list = a1(ctx);
    if (record == 0 || list == 0) return set_v0(ctx, -1);
    const View<ButtonSequence> s(rdram, record);
    s[ButtonSequence::limit] = as_float(a2(ctx));
    uint32_t count = 0;
    while (count < kLongestList && load<uint16_t>(rdram, list + 2 * count) != kListEnd) ++count;
    if (count == 0) return set_v0(ctx, -2);
    if (count == kLongestList) warn("button sequence: list 0x%08X has no end within %u presses; its first %u are used", list, count, count);
    // The end mark is not copied, since count bounds the reads from here on.
    const GuestAddr presses = heap_alloc(rdram, ctx, 2 * count);
    if (presses == 0) {
        // A sequence that can never be pressed: finished and failed from the start.
        warn("button sequence: no room for its %u presses; it counts as failed", count);
        s[ButtonSequence::presses] = 0u;
        s[ButtonSequence::count] = 0;
        s[ButtonSequence::position] = 0;
        s[ButtonSequence::elapsed] = 0.0f;
        s[ButtonSequence::status] = kFinished | kFailed;
        return set_v0(ctx, -1);
    }
    for (uint32_t i = 0; i < count; ++i) store<uint16_t>(rdram, presses + 2 * i, load<uint16_t>(rdram, list + 2 * i));
    s[ButtonSequence::presses] = presses;
    s[ButtonSequence::count] = static_cast<int16_t>(count);
    call(func_80048F40, rdram, ctx, {record});
    set_v0(ctx, 0);
}

// The time-out is checked before the pad: a last press in the frame the time runs out is too late.
void func_80048DC4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr record = a0(ctx);
    if (record == 0) return set_v0(ctx, 0);
    const View<ButtonSequence> s(rdram, record);
    uint16_t status = s[ButtonSequence::status];
    const float limit = s[ButtonSequence::limit];
    if (limit != kNoLimit) {
        const float elapsed = s[ButtonSequence::elapsed] + FrameStep(rdram);
        s[ButtonSequence::elapsed] = elapsed;
        // The comparison is strict, so an elapsed time equal to the limit is still in time.
        if (elapsed > limit) status = static_cast<uint16_t>(status | kFinished | kFailed);
    }
    const uint16_t pressed = LatchedPads(rdram, 0)[ControllerRecord::pressed];
    const GuestAddr presses = s[ButtonSequence::presses];
    const uint16_t length = static_cast<uint16_t>(s[ButtonSequence::count].get());
    uint16_t position = static_cast<uint16_t>(s[ButtonSequence::position].get());
    if (pressed != 0 && (status & kFinished) == 0 && presses != 0 && position < length) {
        // The whole mask must match, so two buttons pressed in one frame fit only an entry with
        // both bits. For a list A, B, A the presses A, A, A fail at the second, and the third ends
        // with finished and failed set.
        if (load<uint16_t>(rdram, presses + 2u * position) != pressed) status = static_cast<uint16_t>(status | kFailed);
        ++position;
        if (position >= length) {
            status = static_cast<uint16_t>(status | kFinished);
            if ((status & kFailed) == 0) status = static_cast<uint16_t>(status | kCompleted);
        }
        s[ButtonSequence::position] = static_cast<int16_t>(position);
    }
    s[ButtonSequence::status] = status;
    set_v0(ctx, static_cast<int16_t>(status));
}
}
