// The event script's commands: most pass a whole command on to an actor's ring; the script's own
// end it, pace it, play music and sounds, set event flags and adjust the game's counters.
#include "game/events/script.h"

#include "game/audio/interface.h"
#include "game/events/actor_slots.h"
#include "game/events/event_actors.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/rules/event_flags.h"
#include "game/standins.h"
#include "game/world/world_objects.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

// Reads a command's halfwords in place from guest memory, so index i sits 2 * i bytes in: index 0
// is the opcode and operands start at 1. The s() form sign-extends, so 0xFFFF reads as -1 there
// and as 65535 through the brackets.
struct Window {
    uint8_t* rdram;
    GuestAddr addr;
    uint16_t operator[](uint32_t i) const { return load<uint16_t>(rdram, addr + 2 * i); }
    int16_t s(uint32_t i) const { return static_cast<int16_t>((*this)[i]); }
};

Window window(uint8_t* rdram, recomp_context* ctx) { return {rdram, a0(ctx)}; }

GuestAddr find(uint8_t* rdram, recomp_context* ctx, uint16_t id) { return static_cast<uint32_t>(call(func_8000D688, rdram, ctx, {uint32_t{id}})); }

// Queues `words` halfwords starting at `from` for actor `id`. The guest call reports success as 0,
// which is turned into true here.
bool append(uint8_t* rdram, recomp_context* ctx, uint16_t id, uint32_t words, GuestAddr from) {
    return call(func_8000D934, rdram, ctx, {uint32_t{id}, words, from}) == 0;
}

// The command reaches only a new actor, as its first command.
int32_t find_or_spawn(uint8_t* rdram, recomp_context* ctx, uint32_t words, bool reset_fade) {
    const Window w = window(rdram, ctx);
    const GuestAddr actor = find(rdram, ctx, w[1]);
    if (actor != 0) {
        // An actor that already exists is not sent the command. With reset_fade set, ids 0x4000 to
        // 0x7FFF get func_80015B6C instead, and the full length is still returned.
        if (reset_fade && w[1] >= 0x4000 && w[1] <= 0x7FFF) call(func_80015B6C, rdram, ctx, {actor});
        return static_cast<int32_t>(words);
    }
    // A nonzero result means that no actor was made, so nothing is appended and 1 is returned
    // instead of the command's length.
    if (call(func_8000D5A8, rdram, ctx, {uint32_t{w[1]}}) != 0) return 1;
    return append(rdram, ctx, w[1], words, w.addr) ? static_cast<int32_t>(words) : 1;
}

constexpr ScriptOpcode kEndOp{ScriptOpcode::kInStep, 0, 0, nullptr};
constexpr ScriptOpcode kRunOn{ScriptOpcode::kInStep, 1, 0, nullptr};
constexpr ScriptOpcode kStays{ScriptOpcode::kStays, 0, 0, nullptr};
// A nonzero `to` names a fixed actor, as the entries for kMasterActorId and kViewActorId do; the
// other entries leave it 0.
constexpr ScriptOpcode fwd(uint16_t words, uint16_t to = 0) { return {ScriptOpcode::kForward, words, to, nullptr}; }
constexpr ScriptOpcode own(uint16_t words, recomp_func_t* handler) { return {ScriptOpcode::kOwn, words, 0, handler}; }

// The position in this table is the opcode, counted from kFirstOpcode, so entries must stay in
// order: one inserted or dropped shifts all that follow. The word counts of own() entries match
// what their handlers return on success. An entry missing at the end would be zero-filled without
// a compile error.
const ScriptOpcode kOpcodes[kLastOpcode - kFirstOpcode + 1] = {
    own(3, func_800B69C4),  // C000
    kEndOp,                 // C001 end
    own(6, func_800B6A00),  // C002
    fwd(6), fwd(3), fwd(3),
    own(8, func_800B6B18),  // C006
    own(3, func_800B7510),  // C007
    own(4, func_800B7678),  // C008
    own(2, func_800B7788),  // C009
    own(4, func_800B77D8),  // C00A
    kRunOn, kRunOn,         // C00B, C00C run-on
    kStays, kStays, kStays, // C00D-C00F
    fwd(4),                 // C010
    kStays,                 // C011
    own(3, func_800B7B94),  // C012
    kStays, kStays,         // C013, C014
    fwd(5), fwd(4),
    own(3, func_800B7D20),  // C017
    own(4, func_800B7C4C),  // C018
    fwd(5), fwd(3), fwd(4), fwd(5), fwd(3), fwd(6), fwd(3),
    fwd(4, kMasterActorId), fwd(1, kMasterActorId),  // C020, C021
    fwd(7),
    own(3, func_800B7DCC),  // C023
    own(3, func_800B7EA4),  // C024
    fwd(3), fwd(5),
    own(4, func_800B79FC),  // C027
    fwd(7, kViewActorId),   // C028
    fwd(5),
    own(2, func_800B7F2C),  // C02A
    own(2, func_800B7FCC),  // C02B
    fwd(3, kViewActorId),   // C02C
    fwd(4),
    own(1, func_800B8038),  // C02E
    own(4, func_800B75EC),  // C02F
    fwd(8), fwd(4),
};

}  // namespace

namespace game {

// The range test has to come before the subtraction, which would otherwise index outside the
// table. Opcodes outside the range are answered with the same kStays entry that several slots
// inside it use.
const ScriptOpcode& script_opcode(uint16_t opcode) {
    if (opcode < kFirstOpcode || opcode > kLastOpcode) return kStays;
    return kOpcodes[opcode - kFirstOpcode];
}

}  // namespace game

extern "C" {

// Appends a whole command to the actor in a2. a1 is one less than the command's length, so a1 = 5
// sends 6 words and returns 6; a failed append returns 1.
void func_800B80A4(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = a1(ctx);
    set_v0(ctx, append(rdram, ctx, static_cast<uint16_t>(a2(ctx)), n + 1, a0(ctx)) ? static_cast<int32_t>(n + 1) : 1);
}

void func_800B69C4(uint8_t* rdram, recomp_context* ctx) {
    const Window w = window(rdram, ctx);
    ViewRequestAreaId.set(rdram, w.s(1), w.s(2));
    set_v0(ctx, 3);
}

// Returns 6 both when a new actor takes the command and when the actor already exists, and 1 when
// the spawn or the append fails.
void func_800B6A00(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, find_or_spawn(rdram, ctx, 6, true)); }

void func_800B7C4C(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, find_or_spawn(rdram, ctx, 4, false)); }

// Word 1 is a track number unless it is 0x8000 (stop) or 0x8001 (fade out). Word 2 matters just
// for the fade, where it is doubled, so 30 is passed as 60. The length is 3 in all three cases.
void func_800B7510(uint8_t* rdram, recomp_context* ctx) {
    const Window w = window(rdram, ctx);
    if (w[1] == 0x8000) {
        call(AudioMgr_StopMusic, rdram, ctx);
    } else if (w[1] == 0x8001) {
        call(AudioGeneral_BGMFadeOut, rdram, ctx, {2u * w[2]});
    } else {
        call(AudioGeneral_PlayBGM, rdram, ctx, {uint32_t{w[1]}});
    }
    set_v0(ctx, 3);
}

// 0xFFFF asks for a default: volume 0x7FFF, pan 64. Otherwise the pan keeps its low byte, so
// 0x0140 becomes 0x40. A volume of 0 takes the other call, which gets word 1 alone.
void func_800B7678(uint8_t* rdram, recomp_context* ctx) {
    const Window w = window(rdram, ctx);
    const uint32_t volume = w[2] == 0xFFFF ? 0x7FFFu : w[2];
    const uint32_t pan = w[3] == 0xFFFF ? 64u : (w[3] & 0xFFu);
    if (volume != 0) {
        call(func_8002206C, rdram, ctx, {uint32_t{w[1]}, volume, pan});
    } else {
        call(func_800220F4, rdram, ctx, {uint32_t{w[1]}});
    }
    set_v0(ctx, 4);
}

// Has no effect beyond stepping over its two words.
void func_800B7788(uint8_t*, recomp_context* ctx) { set_v0(ctx, 2); }

// Sets up a wait and has three outcomes: 4 when the wait is set, 0 when the target actor is busy,
// 1 when the kind is below 0xE000, the actor is missing or its ring refuses the command. kWaitSet
// is raised on the first outcome alone.
void func_800B77D8(uint8_t* rdram, recomp_context* ctx) {
    const Window w = window(rdram, ctx);
    const uint16_t kind = w[1];
    if (kind <= 0xDFFF) return set_v0(ctx, 1);
    const View<ScriptContext> c(rdram, EventScriptContext(rdram));
    c[ScriptContext::wait_kind] = kind;
    c[ScriptContext::wait_arg] = w[2];
    c[ScriptContext::wait_arg2] = w[3];
    if (kind == wait_kind::kTimed || kind == wait_kind::kTimedOrZ) {
        // Timed kinds count from zero again. A time of 0 additionally turns on kMessageMode.
        c[ScriptContext::elapsed] = 0.0f;
        if (w[2] == 0) c[ScriptContext::status] |= script_status::kMessageMode;
    } else if ((kind >= 0xE001 && kind <= 0xE003) || (kind >= 0xE007 && kind <= 0xE010)) {
        // An actor's wait: the actor runs it, and the script is held while the actor is busy.
        c[ScriptContext::wait_kind] = uint16_t{0};
        const GuestAddr actor = find(rdram, ctx, w[2]);
        if (actor == 0) return set_v0(ctx, 1);
        // The busy test comes before the append, so running the command again while the actor is
        // busy does not queue it a second time.
        if ((View<EventActor>(rdram, actor)[EventActor::state] & actor_state::kBusy) != 0) return set_v0(ctx, 0);
        if (!append(rdram, ctx, w[2], 4, w.addr)) return set_v0(ctx, 1);
    }
    c[ScriptContext::status] |= script_status::kWaitSet;
    set_v0(ctx, 4);
}

// Queues the command first and marks the actor retired afterwards, so the actor still receives it.
// The actor is taken from EventActorLastSlot, which must be read right after the append, before
// another lookup can change it. If the append fails, no actor is marked.
void func_800B7B94(uint8_t* rdram, recomp_context* ctx) {
    const Window w = window(rdram, ctx);
    if (!append(rdram, ctx, w[1], 3, w.addr)) return set_v0(ctx, 1);
    const GuestAddr actor = load<uint32_t>(rdram, EventActorLastSlot(rdram));
    View<EventActor>(rdram, actor)[EventActor::state] |= actor_state::kRetired;
    set_v0(ctx, 3);
}

// Word 2 chooses between two calls that take the same id: nonzero goes to func_8005F0DC, zero to
// func_8005F268.
void func_800B7D20(uint8_t* rdram, recomp_context* ctx) {
    const Window w = window(rdram, ctx);
    call(w[2] != 0 ? func_8005F0DC : func_8005F268, rdram, ctx, {uint32_t{w[1]}});
    set_v0(ctx, 3);
}

// Turns the tally into a pending amount at 300 a point, or 400 when word 1 is nonzero: a tally of
// 5 adds 1500 or 2000. Clearing the tally afterwards keeps a repeat of the command from adding it
// again.
void func_800B7DCC(uint8_t* rdram, recomp_context* ctx) {
    const Window w = window(rdram, ctx);
    CounterPending(rdram) += static_cast<int32_t>(ScriptTally(rdram) * (w[1] != 0 ? 400u : 300u));
    ScriptTally(rdram) = 0u;
    set_v0(ctx, 3);
}

void func_800B7EA4(uint8_t* rdram, recomp_context* ctx) {
    const Window w = window(rdram, ctx);
    // The operand is 2 higher than the value passed on: 5 becomes 3, and 1 becomes -1. The result
    // is cut back to 16 bits before it is widened.
    call(func_80029C8C, rdram, ctx, {int32_t{static_cast<int16_t>(w.s(1) - 2)}});
    call(func_80029ED8, rdram, ctx);
    set_v0(ctx, 3);
}

void func_800B79FC(uint8_t* rdram, recomp_context* ctx) {
    const Window w = window(rdram, ctx);
    const uint16_t sub = w[1];
    // Accepts 0xE000 to 0xE003 and 0xE008 to 0xE00C; anything else returns 1 before an actor is
    // looked up.
    if (sub <= 0xDFFF || sub > 0xE00C || (sub >= 0xE004 && sub <= 0xE007)) return set_v0(ctx, 1);
    const GuestAddr actor = find(rdram, ctx, w[2]);
    if (actor == 0) return set_v0(ctx, 1);
    const View<EventActor> a(rdram, actor);
    // At most two of these commands may be outstanding on an actor. With a count of 0 or 1 the
    // command is queued; at 2 the handler returns 0 and queues nothing. The count rises after a
    // successful append, so a refused command does not use up a place.
    if (a[EventActor::limited_outstanding] >= 2.0f) return set_v0(ctx, 0);
    if (!append(rdram, ctx, w[2], 4, w.addr)) return set_v0(ctx, 1);
    a[EventActor::limited_outstanding] = a[EventActor::limited_outstanding] + 1.0f;
    set_v0(ctx, 4);
}

// The operand works in reverse: 0 sets kSwallowZ and a nonzero value clears it.
void func_800B7F2C(uint8_t* rdram, recomp_context* ctx) {
    const Window w = window(rdram, ctx);
    const View<ScriptContext> c(rdram, EventScriptContext(rdram));
    if (w[1] != 0) {
        c[ScriptContext::status] &= static_cast<uint16_t>(~script_status::kSwallowZ);
    } else {
        c[ScriptContext::status] |= script_status::kSwallowZ;
    }
    set_v0(ctx, 2);
}

// The operand is signed, so the command can also lower the pending amount: 0xFFF6 adds -10.
void func_800B7FCC(uint8_t* rdram, recomp_context* ctx) {
    CounterPending(rdram) += int32_t{window(rdram, ctx).s(1)};
    set_v0(ctx, 2);
}

// Builds a four-word 0xC00A wait on the master actor in a stack frame and runs the wait handler on
// it as if the script had held it. The handler's own result is replaced by 1, because this command
// takes one word in the script and not four.
void func_800B8038(uint8_t* rdram, recomp_context* ctx) {
    call(func_80031728, rdram, ctx);
    StackFrame words(ctx, 2 * kCommandWindowWords);
    const uint16_t wait[4] = {0xC00A, wait_kind::kMasterActor, kMasterActorId, 0xFFFF};
    for (uint32_t i = 0; i < 4; ++i) store<uint16_t>(rdram, words.addr(2 * i), wait[i]);
    call(func_800B77D8, rdram, ctx, {words.base()});
    set_v0(ctx, 1);
}

// Word 1 is passed signed, word 2 doubled and word 3 as it stands.
void func_800B75EC(uint8_t* rdram, recomp_context* ctx) {
    const Window w = window(rdram, ctx);
    call(func_80021FF8, rdram, ctx, {int32_t{w.s(1)}, 2u * w[2], uint32_t{w[3]}});
    set_v0(ctx, 4);
}

}  // extern "C"
