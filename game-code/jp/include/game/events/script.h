// The event script: a stream of 16-bit command words in the ROM, fetched 16 bytes at a time as
// each command runs. The interpreter gives it one command (or one run-on group) per ready
// frame; the commands drive the event actors through their rings, pace the script with waits,
// start screen transitions, play music and sounds and set event flags.
#ifndef GAME_EVENTS_SCRIPT_H
#define GAME_EVENTS_SCRIPT_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// The script's context, from the event's temporary heap (its address in EventScriptContext).
struct ScriptContext {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<uint32_t> rom{0x0};  // the next word to run
    static constexpr Field<uint16_t> status{0x4};
    static constexpr Field<uint16_t> wait_kind{0x6};
    static constexpr Field<uint16_t> wait_arg{0x8};
    static constexpr Field<uint16_t> wait_arg2{0xA};
    static constexpr Field<float> elapsed{0xC};
};
static_assert(fits<ScriptContext>(ScriptContext::elapsed));

namespace script_status {
inline constexpr uint16_t kEndRequested = 0x1, kEnded = 0x2, kWaitFade = 0x10, kWaitClip = 0x20, kWaitCapture = 0x40,
                          kWaitFrameRect = 0x80, kWaitSet = 0x100, kSwallowZ = 0x200, kMessageMode = 0x400;
}

namespace wait_kind {
inline constexpr uint16_t kTimed = 0xE000, kTransition = 0xE006, kMasterActor = 0xE007, kTimedOrZ = 0xE011;
}

// The command window: the eight words fetched for one command.
inline constexpr uint32_t kCommandWindowWords = 8;
inline constexpr uint16_t kFirstOpcode = 0xC000, kLastOpcode = 0xC031;

// What an opcode is: run by the step itself (end, run-on), never run (the script stays on it),
// forwarded whole to an actor (w[1], or a fixed id when `to` is non-zero), or run by its
// handler. `words` is what it consumes when it runs whole.
struct ScriptOpcode {
    enum Kind : uint8_t { kInStep, kStays, kForward, kOwn } kind;
    uint16_t words;
    uint16_t to;
    recomp_func_t* handler;
};
// The entry of an opcode in 0xC000-0xC031.
const ScriptOpcode& script_opcode(uint16_t opcode);

// The transition residents and their wait bits, in the order the overlay step tests them.
struct TransitionWait {
    uint16_t status_bit;
    int32_t resident_type;
    uint16_t code;
};
inline constexpr TransitionWait kTransitionWaits[] = {{script_status::kWaitFade, 15, 0xE100},
                                                      {script_status::kWaitClip, 14, 0xE101},
                                                      {script_status::kWaitCapture, 11, 0xE102},
                                                      {script_status::kWaitFrameRect, 12, 0xE103}};

// The tally 0xC023 pays out.
inline constexpr Global<uint32_t> ScriptTally{0x8015F86C};
// Horizontal offset of the clip-rectangle centre, in the game's read-only data.
inline constexpr GuestAddr kClipCentreOffset = 0x800EFA58u;

}  // namespace game

extern "C" {
// The interpreter.
void func_800B55B0(uint8_t* rdram, recomp_context* ctx);  // start the script at ROM a0
void func_800B56F0(uint8_t* rdram, recomp_context* ctx);  // one frame
void func_800B5730(uint8_t* rdram, recomp_context* ctx);  // frame body
void func_800B57B0(uint8_t* rdram, recomp_context* ctx);  // overlay step
void func_800B5AA0(uint8_t* rdram, recomp_context* ctx);  // Z swallow
void func_800B5AF0(uint8_t* rdram, recomp_context* ctx);  // readiness
void func_800B5E90(uint8_t* rdram, recomp_context* ctx);  // transition a0 done
void func_800B8104(uint8_t* rdram, recomp_context* ctx);  // any actor busy
void func_800B5FB4(uint8_t* rdram, recomp_context* ctx);  // command step
void func_800B8398(uint8_t* rdram, recomp_context* ctx);  // initial status
void func_800B81B4(uint8_t* rdram, recomp_context* ctx);  // actor teardown
void func_800B82D8(uint8_t* rdram, recomp_context* ctx);  // free the master actor's text
// The commands (a0 = the command window; v0 = words consumed).
void func_800B80A4(uint8_t* rdram, recomp_context* ctx);  // forward a1 words to actor a2
void func_800B69C4(uint8_t* rdram, recomp_context* ctx);  // 0xC000 area pair
void func_800B6A00(uint8_t* rdram, recomp_context* ctx);  // 0xC002 find or spawn
void func_800B7510(uint8_t* rdram, recomp_context* ctx);  // 0xC007 music
void func_800B7678(uint8_t* rdram, recomp_context* ctx);  // 0xC008 sound effect
void func_800B7788(uint8_t* rdram, recomp_context* ctx);  // 0xC009 nothing
void func_800B77D8(uint8_t* rdram, recomp_context* ctx);  // 0xC00A wait
void func_800B7B94(uint8_t* rdram, recomp_context* ctx);  // 0xC012 dismiss
void func_800B7C4C(uint8_t* rdram, recomp_context* ctx);  // 0xC018 find or spawn
void func_800B7D20(uint8_t* rdram, recomp_context* ctx);  // 0xC017 event flag
void func_800B7DCC(uint8_t* rdram, recomp_context* ctx);  // 0xC023 payout
void func_800B7EA4(uint8_t* rdram, recomp_context* ctx);  // 0xC024 held object
void func_800B79FC(uint8_t* rdram, recomp_context* ctx);  // 0xC027 limited forward
void func_800B7F2C(uint8_t* rdram, recomp_context* ctx);  // 0xC02A Z button
void func_800B7FCC(uint8_t* rdram, recomp_context* ctx);  // 0xC02B counter
void func_800B8038(uint8_t* rdram, recomp_context* ctx);  // 0xC02E close the window
void func_800B75EC(uint8_t* rdram, recomp_context* ctx);  // 0xC02F music volume ramp
// The screen transitions.
void func_800B6B18(uint8_t* rdram, recomp_context* ctx);  // 0xC006
void func_800B6CC8(uint8_t* rdram, recomp_context* ctx);  // E100 fade (a0 = the eight words)
void func_800B6E04(uint8_t* rdram, recomp_context* ctx);  // E101 clip rectangle
void func_800B73DC(uint8_t* rdram, recomp_context* ctx);  // E102 capture
void func_800B749C(uint8_t* rdram, recomp_context* ctx);  // E103 capture
}

#endif
