// The debug menu's item handlers: each prints its value behind its label every frame and, while
// its item is under the cursor, edits it with the pad; two only ask for their item's page.
#include <algorithm>

#include "game/debug/debug_menu.h"
#include "game/debug/page_kit.h"
#include "game/behaviour/character_state.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/rules/event_flags.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/text/console.h"

using namespace game;
using game::debug_page::print;

namespace {

// Flag numbers start at 1 and the last one is included, so the loop and the clamps below cover 512
// flags.
constexpr int32_t kFlagFirst = 1, kFlagLast = 512;
constexpr uint32_t kAltMicrocode = 0x40;
constexpr int16_t kEventSwitchA = 0x1000, kEventSwitchB = 0x2000;
constexpr int32_t kOpening = 500;
constexpr int32_t kMoneyStep = 5000, kKeyMax = 4999;

// Pad 0 as the handlers read it.
struct Keys {
    uint8_t* rdram;
    // repeat() reads the auto-repeat latch and suits values that keep changing while a key is
    // held; press() reads the newly pressed latch and suits single actions.
    bool repeat(const Global<uint16_t>& mask) const { return (LatchedPad0Repeat(rdram) & mask(rdram)) != 0; }
    bool press(const Global<uint16_t>& mask) const { return (LatchedPad0Pressed(rdram) & mask(rdram)) != 0; }
};

// Value changes by button: each key that fires adds its step, in the order given.
struct Step {
    const Global<uint16_t>& mask;
    int32_t delta;
};
// Keys add up within one call: with steps of 1 on A and 10 on C-down, both firing turn 5 into 16,
// and A with B cancel out. The sum wraps at 32 bits and has no limits of its own, so callers must
// narrow or clamp it.
int32_t stepped(const Keys& k, int32_t value, std::initializer_list<Step> steps) {
    for (const Step& s : steps) {
        if (k.repeat(s.mask)) value = wrap_add(value, s.delta);
    }
    return value;
}


// show_debug_list passes 0 for the item under the cursor and -1 for the others; a running page
// always gets 0 and so counts as under the cursor.
bool under_cursor(const recomp_context* ctx) { return static_cast<int32_t>(a1(ctx)) >= 0; }

// A switch handler: the keys toggle `bit` of GameStateFlags; the text says which way it stands.
void flag_switch(uint8_t* rdram, recomp_context* ctx, int16_t bit, bool b_too, GuestAddr on, GuestAddr off) {
    const Keys k{rdram};
    // A and B firing together still toggle once, because both feed one condition. The text is
    // chosen afterwards and so shows the new state.
    if (under_cursor(ctx) && (k.repeat(ButtonMask_A) || (b_too && k.repeat(ButtonMask_B)))) GameStateFlags(rdram) ^= bit;
    print(rdram, ctx, {(GameStateFlags(rdram) & bit) != 0 ? on : off});
    set_v0(ctx, 0);
}

// A VI feature handler: the keys switch the feature with the code pair (off when it is on).
void vi_feature(uint8_t* rdram, recomp_context* ctx, uint32_t bit, uint32_t on_code, uint32_t off_code, GuestAddr on, GuestAddr off) {
    const Keys k{rdram};
    if (under_cursor(ctx) && (k.repeat(ButtonMask_A) || k.repeat(ButtonMask_B))) {
        // Turning on and off are separate codes, not one toggle: bit 0x04, for instance, uses 4
        // for on and 8 for off. The text below reads the feature word again after the call.
        call(func_800BDA58, rdram, ctx, {(ViSpecialFeatures(rdram) & bit) != 0 ? off_code : on_code});
    }
    print(rdram, ctx, {(ViSpecialFeatures(rdram) & bit) != 0 ? on : off});
    set_v0(ctx, 0);
}

}  // namespace

extern "C" {

// A nonzero result is what makes show_debug_list start the item's page. It uses press(), so
// holding A does not ask again on repeat.
void func_8001CD4C(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, under_cursor(ctx) && Keys{rdram}.press(ButtonMask_A) ? 1 : 0); }

// The cursor is not tested here; show_debug_list ignores the result of an item that is not under
// the cursor.
void func_8001CF0C(uint8_t* rdram, recomp_context* ctx) {
    const Keys k{rdram};
    set_v0(ctx, k.press(ButtonMask_Start) || k.press(ButtonMask_A) ? 1 : 0);
}

void func_8001C2AC(uint8_t* rdram, recomp_context* ctx) {
    const Keys k{rdram};
    int32_t first = AreaSelectId.a(rdram), second = AreaSelectId.b(rdram);
    if (under_cursor(ctx)) {
        first = stepped(k, first, {{ButtonMask_A, 1}, {ButtonMask_B, -1}});
        second = stepped(k, second, {{ButtonMask_CDown, 1}, {ButtonMask_CLeft, -1}, {ButtonMask_CRight, 10}, {ButtonMask_CUp, -10}});
        if (k.press(ButtonMask_Z)) {
            AreaExitWord(rdram) = 0;
            AreaEntryIndex(rdram) = 0;
        }
        // With left and right pressed together the bit ends up set, since the setting line runs
        // second.
        if (k.press(ButtonMask_DLeft)) SystemFlags(rdram) &= ~kAltMicrocode;
        if (k.press(ButtonMask_DRight)) SystemFlags(rdram) |= kAltMicrocode;
        // The preset comes after the steps and replaces whatever they produced in the same frame.
        if (k.press(ButtonMask_R)) first = 12, second = 1;
    }
    // From the status screen an area must be chosen; from the start (0, 0) means none.
    const int16_t floor = (GameStateFlags(rdram) & game_flag::kStatusScreen) != 0 ? 1 : 0;
    // Narrowing comes before the lower limit, so stepping up from 32767 wraps to -32768 and lands
    // on the floor. The limit is applied on every call, even away from the cursor: an id of 0
    // becomes 1 as soon as the status screen flag is set.
    const int16_t a = static_cast<int16_t>(first), b = static_cast<int16_t>(second);
    AreaSelectId.set(rdram, a < 1 ? floor : a, b < 1 ? floor : b);
    print(rdram, ctx, {0x800ED89Cu, int32_t{AreaSelectId.a(rdram)}, int32_t{AreaSelectId.b(rdram)}, int32_t{AreaEntryIndex(rdram)}});
    set_v0(ctx, 0);
}

void func_8001C5E0(uint8_t* rdram, recomp_context* ctx) {
    const Keys k{rdram};
    int32_t event = EventNumber(rdram);
    if (under_cursor(ctx)) {
        event = stepped(k, event, {{ButtonMask_A, 1}, {ButtonMask_B, -1}, {ButtonMask_CDown, 10}, {ButtonMask_CLeft, -10},
                                   {ButtonMask_CRight, 100}, {ButtonMask_CUp, -100}});
        // R compares the number after the steps above: 500 becomes kNoEvent, and anything else
        // becomes 500. It works on repeat, so holding R keeps alternating.
        if (k.repeat(ButtonMask_R)) event = event == kOpening ? kNoEvent : kOpening;
        if (k.press(ButtonMask_Z)) AreaStateFlags(rdram) ^= kEventSwitchA;
        if (k.press(ButtonMask_DRight)) AreaStateFlags(rdram) ^= kEventSwitchB;
    }
    // The value is cut to 16 bits before the limit is applied: 32767 stepped by 100 is 32867,
    // which wraps to -32669 and is raised to kNoEvent.
    EventNumber(rdram) = static_cast<int16_t>(std::max<int32_t>(static_cast<int16_t>(event), kNoEvent));
    const int16_t flags = AreaStateFlags(rdram);
    print(rdram, ctx, {(flags & kEventSwitchB) != 0 ? 0x800ED8B0u : 0x800ED8B4u});
    const int32_t shown = EventNumber(rdram);
    // Switch A takes priority over the special texts, so -1 and kNoEvent are then printed as plain
    // numbers.
    if ((flags & kEventSwitchA) != 0) {
        print(rdram, ctx, {0x800ED8B8u, shown});
    } else if (shown == -1) {
        print(rdram, ctx, {0x800ED8E0u});
    } else if (shown == kNoEvent) {
        print(rdram, ctx, {0x800ED8F4u});
    } else {
        print(rdram, ctx, {0x800ED8CCu, shown});
    }
    set_v0(ctx, 0);
}

void func_8001C94C(uint8_t* rdram, recomp_context* ctx) {
    const Keys k{rdram};
    int32_t ids[3] = {EventScriptKey(rdram, 0), EventScriptKey(rdram, 1), EventScriptKey(rdram, 2)};
    if (under_cursor(ctx)) {
        ids[0] = stepped(k, ids[0], {{ButtonMask_A, 1}, {ButtonMask_B, -1}});
        ids[1] = stepped(k, ids[1], {{ButtonMask_CDown, 1}, {ButtonMask_CLeft, -1}});
        ids[2] = stepped(k, ids[2], {{ButtonMask_CRight, 1}, {ButtonMask_CUp, -1}});
        // R jumps between the two ends of the range split at kOpening: a first key below 500
        // becomes 500, and 500 or more becomes 1.
        if (k.press(ButtonMask_R)) ids[0] = static_cast<int16_t>(ids[0]) < kOpening ? kOpening : 1;
    }
    // All three keys are written back on every call, so a negative one is raised to 0 even when
    // the item is not under the cursor.
    for (uint32_t i = 0; i < 3; ++i) EventScriptKey(rdram, i) = static_cast<int16_t>(std::max<int32_t>(static_cast<int16_t>(ids[i]), 0));
    print(rdram, ctx, {0x800ED908u, int32_t{EventScriptKey(rdram, 0)}, int32_t{EventScriptKey(rdram, 1)}, int32_t{EventScriptKey(rdram, 2)}});
    set_v0(ctx, 0);
}

void func_8001CBAC(uint8_t* rdram, recomp_context* ctx) { flag_switch(rdram, ctx, game_flag::kDebugOverlay, true, 0x800ED91Cu, 0x800ED924u); }
void func_8001CC7C(uint8_t* rdram, recomp_context* ctx) { flag_switch(rdram, ctx, game_flag::kDebugMode, true, 0x800ED92Cu, 0x800ED934u); }
void func_8001CD9C(uint8_t* rdram, recomp_context* ctx) { flag_switch(rdram, ctx, game_flag::kReenterArea, false, 0x800ED93Cu, 0x800ED944u); }
void func_8001CE54(uint8_t* rdram, recomp_context* ctx) { flag_switch(rdram, ctx, game_flag::kTextReady, false, 0x800ED94Cu, 0x800ED954u); }

void func_8001E980(uint8_t* rdram, recomp_context* ctx) {
    const Keys k{rdram};
    if (under_cursor(ctx)) {
        const int32_t index = stepped(k, ViModeIndex(rdram), {{ButtonMask_DLeft, -1}, {ButtonMask_DRight, 1}});
        ViModeIndex(rdram) = std::clamp(index, 0, 3);
        // This call is made on every frame the item is under the cursor, whether or not the index
        // changed.
        call(func_800BD9D0, rdram, ctx, {ViModeIndex(rdram).get(), -1});
    }
    constexpr GuestAddr kTexts[4] = {0x800EDA84u, 0x800EDAA4u, 0x800EDAC4u, 0x800EDAE4u};
    const int32_t shown = ViModeIndex(rdram);
    // The index is clamped only under the cursor, so this test keeps a stored value outside 0 to 3
    // from reading past kTexts; nothing is printed then.
    if (shown >= 0 && shown <= 3) print(rdram, ctx, {kTexts[shown]});
    set_v0(ctx, 0);
}

void func_8001EB14(uint8_t* rdram, recomp_context* ctx) { vi_feature(rdram, ctx, 0x01, 1, 2, 0x800EDB04u, 0x800EDB0Cu); }
void func_8001EBF8(uint8_t* rdram, recomp_context* ctx) { vi_feature(rdram, ctx, 0x04, 4, 8, 0x800EDB14u, 0x800EDB1Cu); }
void func_8001ECDC(uint8_t* rdram, recomp_context* ctx) { vi_feature(rdram, ctx, 0x10, 16, 32, 0x800EDB24u, 0x800EDB2Cu); }

// Unlike the other feature handlers, this one ignores both cursor and keys and sends code 64 on
// every call.
void func_8001EDC0(uint8_t* rdram, recomp_context* ctx) {
    call(func_800BDA58, rdram, ctx, {64u});
    print(rdram, ctx, {(ViSpecialFeatures(rdram) & 0x40u) != 0 ? 0x800EDB34u : 0x800EDB3Cu});
    set_v0(ctx, 0);
}

void func_8001EE30(uint8_t* rdram, recomp_context* ctx) {
    const Keys k{rdram};
    if (under_cursor(ctx)) {
        const int32_t n = stepped(k, DebugFlagNumber(rdram), {{ButtonMask_A, 1}, {ButtonMask_B, -1}, {ButtonMask_CDown, 10},
                                                             {ButtonMask_CLeft, -10}, {ButtonMask_CRight, 100}, {ButtonMask_CUp, -100}});
        DebugFlagNumber(rdram) = std::clamp(n, kFlagFirst, kFlagLast);
        const int32_t flag = DebugFlagNumber(rdram);
        // Z picks the opposite action from the flag's present state: func_8005F268 if it tests
        // nonzero, func_8005F0DC otherwise.
        if (k.press(ButtonMask_Z)) call(call(func_8005F064, rdram, ctx, {flag}) != 0 ? func_8005F268 : func_8005F0DC, rdram, ctx, {flag});
        if (k.repeat(ButtonMask_R)) {
            // R runs after Z and applies func_8005F268 to the whole range, so it overrides a flag
            // just changed by Z.
            for (int32_t f = kFlagFirst; f <= kFlagLast; ++f) call(func_8005F268, rdram, ctx, {f});
        }
    }
    // The stored number is clamped only under the cursor, so the display uses a clamped copy: a
    // stored 0 is shown and looked up as flag 1 without being changed.
    const int32_t shown = std::clamp<int32_t>(DebugFlagNumber(rdram), kFlagFirst, kFlagLast);
    print(rdram, ctx, {0x800EDB44u, shown});
    print(rdram, ctx, {call(func_8005F064, rdram, ctx, {shown}) != 0 ? 0x800EDB50u : 0x800EDB54u});
    set_v0(ctx, 0);
}

void func_8001F104(uint8_t* rdram, recomp_context* ctx) {
    const Keys k{rdram};
    if (under_cursor(ctx)) {
        const int32_t key = stepped(k, static_cast<int32_t>(CharacterResetWord(rdram).get()),
                                    {{ButtonMask_A, 1}, {ButtonMask_B, -1}, {ButtonMask_CDown, 10}, {ButtonMask_CLeft, -10},
                                     {ButtonMask_CRight, 100}, {ButtonMask_CUp, -100}});
        if (k.repeat(ButtonMask_DLeft)) CounterTotal(rdram) += kMoneyStep;
        if (k.repeat(ButtonMask_DRight)) CounterTotal(rdram) += kMoneyStep;
        CharacterResetWord(rdram) = static_cast<uint32_t>(std::clamp(key, 0, kKeyMax));
        // A key of 0 stores nothing, leaving the target halfword as it was. Any other key is
        // stored again on each frame under the cursor, and at most 4999 it fits in 16 bits.
        if (CharacterResetWord(rdram) != 0) {
            const GuestAddr target = PendingKeyTable(rdram);
            // PendingKeyTable yields an address read from game memory, so it is checked before
            // anything is written through it.
            if (in_console_ram(target)) {
                store<int16_t>(rdram, target, static_cast<int16_t>(CharacterResetWord(rdram).get()));
            } else {
                warn("debug menu: the reaction key's word 0x%08X names no memory; not stored", target);
            }
        }
    }
    print(rdram, ctx, {0x800EDB58u, static_cast<int32_t>(CharacterResetWord(rdram).get()), CounterTotal(rdram).get()});
    set_v0(ctx, 0);
}

}  // extern "C"
