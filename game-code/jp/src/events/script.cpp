// The script interpreter: the start, the per-frame step with its waits (timers, the message
// window, busy actors, screen transitions) and the fetch-and-dispatch loop, and the teardown of
// the script's actors.
#include "game/events/script.h"

#include "game/events/actor_slots.h"
#include "game/events/temp_heap.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/residents/registry.h"
#include "game/residents/text_sprites.h"
#include "game/resources/sprite_assets.h"
#include "game/standins.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/sysmem.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

using Context = View<ScriptContext>;

inline constexpr int16_t kTransitionEnded = 0x0008;

// The view is made on whatever address the global holds, so a context must exist. func_800B5730
// checks this before it calls the parts of the step.
Context context(uint8_t* rdram) { return Context(rdram, EventScriptContext(rdram)); }

void clear_status(const Context& c, uint16_t bits) { c[ScriptContext::status] &= static_cast<uint16_t>(~bits); }

// Takes Z out of the latched presses, so code that reads the latch later in the frame does not see
// it.
void swallow_z(uint8_t* rdram) { LatchedPad0Pressed(rdram) &= static_cast<uint16_t>(~ButtonMask_Z(rdram)); }

bool resident_done(uint8_t* rdram, recomp_context* ctx, int32_t type) {
    const GuestAddr resident = static_cast<uint32_t>(call(func_80016074, rdram, ctx, {type}));
    // A resident that does not exist counts as done, so a wait for it cannot hang.
    return resident == 0 || (View<Process>(rdram, resident)[Process::state] & process_state::kExitFinished) != 0;
}

void end_wait(const Context& c) {
    // The wait's arguments and elapsed time keep their old values; a kind of 0 is what tells
    // func_800B5AF0 that the script may go on.
    c[ScriptContext::wait_kind] = uint16_t{0};
    clear_status(c, script_status::kWaitSet);
}

// A message-mode wait never ends: while the window's text waits, its timer and Z are held back
// so the text stays on screen until the re-arm or the unload cuts the script off.
void hold_message(uint8_t* rdram, recomp_context* ctx) {
    if (call(func_80031AC8, rdram, ctx) == 1) {
        MessageWaitTimer(rdram) = 0.0f;
        swallow_z(rdram);
    }
}

void timed_wait(uint8_t* rdram, const Context& c) {
    const float elapsed = c[ScriptContext::elapsed];
    // The time is tested before it is advanced. With wait_arg 2 and a FrameStep of 2, each call
    // adds 1.0, so a wait begun at 0 ends on the third call.
    if (elapsed >= static_cast<float>(c[ScriptContext::wait_arg].get())) {
        end_wait(c);
    } else {
        c[ScriptContext::elapsed] = static_cast<float>(elapsed + static_cast<double>(FrameStep(rdram)) * 0.5);
    }
}

}  // namespace

extern "C" {

// A start without its context, or without the master actor, answers -1: the EventProcess
// tries again next frame.
void func_800B55B0(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t rom = a0(ctx);
    // A context left from an earlier attempt is used again, so repeated starts do not take more of
    // the heap.
    if (EventScriptContext(rdram) == 0u) {
        EventScriptContext(rdram) = static_cast<uint32_t>(call(TempHeap_Alloc, rdram, ctx, {ScriptContext::kSize}));
        if (EventScriptContext(rdram) == 0u) {
            warn("event script: no room for its context");
            return set_v0(ctx, -1);
        }
    }
    {
        StackFrame window(ctx, 2 * kCommandWindowWords);
        // The master actor is set up by a command put together here and not taken from the script.
        // The unused words of the window are zeroed, and a result of 5 or less counts as failure.
        const uint16_t master[kCommandWindowWords] = {0xC002, kMasterActorId, 0, 0, 0, 0, 0, 0};
        for (uint32_t i = 0; i < kCommandWindowWords; ++i) store<uint16_t>(rdram, window.addr(2 * i), master[i]);
        if (call(func_800B6A00, rdram, ctx, {window.base()}) <= 5) return set_v0(ctx, -1);
    }
    const Context c = context(rdram);
    c[ScriptContext::rom] = rom;
    // The status begins with the bits of transitions already under way, so the script can wait for
    // one that was started before it. The assignment also drops what an earlier run left in the
    // word.
    c[ScriptContext::status] = static_cast<uint16_t>(call(func_800B8398, rdram, ctx));
    c[ScriptContext::wait_kind] = uint16_t{0};
    c[ScriptContext::wait_arg] = uint16_t{0};
    c[ScriptContext::wait_arg2] = uint16_t{0};
    c[ScriptContext::elapsed] = 0.0f;
    // The first step runs at once, so the script's opening commands take effect in the frame of
    // the start unless an actor is busy.
    set_v0(ctx, call(func_800B5730, rdram, ctx) != 0 ? -1 : 0);
}

void func_800B56F0(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, call(func_800B5730, rdram, ctx) != 0 ? -1 : 0); }

// One frame of the script. It answers -1 without a context or once the script has ended, otherwise
// 0. An end reached during the step shows in the status and not in this result.
void func_800B5730(uint8_t* rdram, recomp_context* ctx) {
    if (EventScriptContext(rdram) == 0u) return set_v0(ctx, -1);
    if ((context(rdram)[ScriptContext::status] & script_status::kEnded) != 0) {
        call(func_80031728, rdram, ctx);
        return set_v0(ctx, -1);
    }
    // The order matters: finished transitions are noted first, so a wait on one can end in the
    // same frame, and Z is swallowed before func_800B5AF0 looks for it to cut a timed wait short.
    call(func_800B57B0, rdram, ctx);
    call(func_800B5AA0, rdram, ctx);
    if (call(func_800B5AF0, rdram, ctx) != 0) call(func_800B5FB4, rdram, ctx);
    set_v0(ctx, 0);
}

void func_800B57B0(uint8_t* rdram, recomp_context* ctx) {
    const Context c = context(rdram);
    for (const TransitionWait& w : kTransitionWaits) {
        // Skips transitions that the status does not mark as running, and those whose resident is
        // not finished yet.
        if ((c[ScriptContext::status] & w.status_bit) == 0 || !resident_done(rdram, ctx, w.resident_type)) continue;
        clear_status(c, w.status_bit);
        AreaTransitionType(rdram) = kNoTransition;
        AreaTransitionFlags(rdram) = static_cast<int16_t>(AreaTransitionFlags(rdram) | kTransitionEnded);
    }
}

void func_800B5AA0(uint8_t* rdram, recomp_context*) {
    if ((context(rdram)[ScriptContext::status] & script_status::kSwallowZ) != 0) swallow_z(rdram);
}

void func_800B5AF0(uint8_t* rdram, recomp_context* ctx) {
    // A busy actor holds up everything, the timers included: elapsed does not grow while one is
    // acting.
    if (call(func_800B8104, rdram, ctx) != 0) return set_v0(ctx, 0);
    const Context c = context(rdram);
    const bool message_mode = (c[ScriptContext::status] & script_status::kMessageMode) != 0;
    switch (const uint16_t kind = c[ScriptContext::wait_kind]) {
        case 0:
            break;
        case wait_kind::kTimed:
            if (message_mode) {
                hold_message(rdram, ctx);
            } else {
                timed_wait(rdram, c);
            }
            break;
        // This wait is not affected by message mode. It ends when the status bit for its
        // transition code is gone.
        case wait_kind::kTransition:
            if (call(func_800B5E90, rdram, ctx, {uint32_t{c[ScriptContext::wait_arg].get()}}) != 0) end_wait(c);
            break;
        case wait_kind::kTimedOrZ:
            if (message_mode) {
                hold_message(rdram, ctx);
            } else if ((LatchedPad0Pressed(rdram) & ButtonMask_Z(rdram)) != 0) {
                end_wait(c);
            } else {
                timed_wait(rdram, c);
            }
            break;
        default:
            (void)kind;
            // A kind not known here is dropped, so it cannot stop the script.
            c[ScriptContext::wait_kind] = uint16_t{0};
            break;
    }
    // The kind is read again after the cases, so a wait that has just ended lets the next commands
    // run in this same frame.
    set_v0(ctx, c[ScriptContext::wait_kind] == 0 ? 1 : 0);
}

void func_800B5E90(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t code = static_cast<uint16_t>(a0(ctx));
    for (const TransitionWait& w : kTransitionWaits) {
        if (w.code == code) return set_v0(ctx, (context(rdram)[ScriptContext::status] & w.status_bit) == 0 ? 1 : 0);
    }
    // A code that is not in the table answers 0, the same as a transition still running.
    set_v0(ctx, 0);
}

void func_800B8104(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) {
        const GuestAddr actor = EventActorSlots(rdram, i);
        if (actor == 0) continue;
        const View<EventActor> a(rdram, actor);
        // An actor without a body is not counted as busy. Its flags are read through the body
        // pointer, so this test must come first.
        if (a[EventActor::body] == 0u) continue;
        if ((a[EventActor::state] & actor_state::kBusy) != 0 ||
            (View<EventActorBody>(rdram, a[EventActor::body])[EventActorBody::flags] & body_flag::kActing) != 0) {
            return set_v0(ctx, 1);
        }
    }
    set_v0(ctx, 0);
}

// Inside a run-on group, a command that is left in place (a word that is not run, a handler
// that retries) ends the frame's step: nothing it waits for can change within the frame.
void func_800B5FB4(uint8_t* rdram, recomp_context* ctx) {
    const Context c = context(rdram);
    bool run_on = false;
    StackFrame window(ctx, 2 * kCommandWindowWords);
    for (;;) {
        // The window is fetched again on each pass, because the commands before it have moved the
        // script's position.
        call(SysMem_DmaCopy, rdram, ctx, {c[ScriptContext::rom].get(), window.base(), 2 * kCommandWindowWords});
        const uint16_t opcode = load<uint16_t>(rdram, window.base());
        int32_t consumed = 0;
        if (opcode >= kFirstOpcode && opcode <= kLastOpcode) {
            const ScriptOpcode& op = script_opcode(opcode);
            switch (op.kind) {
                case ScriptOpcode::kInStep:
                    if (opcode == 0xC001) {
                        // The end word takes two passes: the first sets kEndRequested, the second
                        // kEnded. The position stays on the word, so the second pass comes in the
                        // next step that runs commands, or at once inside a run-on group.
                        c[ScriptContext::status] |= (c[ScriptContext::status] & script_status::kEndRequested) != 0 ? script_status::kEnded
                                                                                                                    : script_status::kEndRequested;
                    } else {
                        // 0xC00B opens a run-on group, in which the loop goes on within the frame.
                        // Another one-word command of this kind closes it.
                        run_on = opcode == 0xC00B;
                        consumed = 1;
                    }
                    break;
                case ScriptOpcode::kStays:
                    break;
                case ScriptOpcode::kForward:
                    // The first number passed is the command's length without its opcode. The
                    // receiver is fixed by the table, or taken from the word after the opcode when
                    // the table gives 0.
                    consumed = call(func_800B80A4, rdram, ctx,
                                    {window.base(), uint32_t{op.words} - 1u, uint32_t{op.to != 0 ? op.to : load<uint16_t>(rdram, window.addr(2))}});
                    break;
                case ScriptOpcode::kOwn:
                    consumed = call(op.handler, rdram, ctx, {window.base()});
                    break;
            }
            // Handlers answer in words and the position is in bytes, so 4 words move it by 8. A
            // result of 0 leaves the command in place to be tried again.
            c[ScriptContext::rom] += static_cast<uint32_t>(2 * consumed);
        }
        if ((c[ScriptContext::status] & script_status::kEnded) != 0) return set_v0(ctx, -1);
        if (!run_on) return set_v0(ctx, 0);
        // 0xC001 is excepted because it changes the status although it consumes nothing: its next
        // pass sets kEnded and leaves the loop above.
        if (consumed == 0 && opcode != 0xC001) return set_v0(ctx, 0);
    }
}

// Collects the status bits of the transitions whose resident exists and has not finished its exit,
// the opposite of the test in resident_done.
void func_800B8398(uint8_t* rdram, recomp_context* ctx) {
    uint16_t status = 0;
    for (const TransitionWait& w : kTransitionWaits) {
        const GuestAddr resident = static_cast<uint32_t>(call(func_80016074, rdram, ctx, {w.resident_type}));
        if (resident != 0 && (View<Process>(rdram, resident)[Process::state] & process_state::kExitFinished) == 0) status |= w.status_bit;
    }
    set_v0(ctx, status);
}

void func_800B81B4(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) {
        const GuestAddr actor = EventActorSlots(rdram, i);
        if (actor == 0) continue;
        const View<EventActor> a(rdram, actor);
        const int32_t id = a[EventActor::id];
        // Sprites are given back just for actors that own their figure. The call to func_8000D74C
        // below is made for these and the others alike, and comes last because the body is still
        // read here.
        if (a[EventActor::body] != 0u && owns_its_figure(id)) {
            const View<EventActorBody> body(rdram, a[EventActor::body]);
            call(func_800B1C10, rdram, ctx, {body.addr_of(EventActorBody::parts), body.addr_of(EventActorBody::sprites), uint32_t{body[EventActorBody::part_count].get()}});
            if (id == kMasterActorId && (body[EventActorBody::flags] & body_flag::kText) != 0) call(func_800B82D8, rdram, ctx, {actor});
        }
        call(func_8000D74C, rdram, ctx, {actor});
    }
}

void func_800B82D8(uint8_t* rdram, recomp_context* ctx) {
    const View<EventActorBody> body(rdram, View<EventActor>(rdram, a0(ctx))[EventActor::body]);
    const GuestAddr record = body[EventActorBody::text];
    // No text record means there is nothing to free, which also makes a second call harmless,
    // since the word is zeroed at the end.
    if (record == 0) return;
    const View<EventTextRecord> text(rdram, record);
    const GuestAddr sprite = text[EventTextRecord::sprite];
    if (sprite != 0) {
        call(func_8001AE90, rdram, ctx, {sprite});
        call(TempHeap_Free, rdram, ctx, {sprite});
    }
    body[EventActorBody::parts] = 0u;
    // The three addresses are copied into the list before the loop starts, so freeing one block
    // does not affect reading the next. The record comes last, after the blocks it names.
    for (const GuestAddr block : {text[EventTextRecord::list].get(), text[EventTextRecord::buffer].get(), record}) {
        if (block != 0) call(TempHeap_Free, rdram, ctx, {block});
    }
    body[EventActorBody::text] = 0u;
}

}  // extern "C"
