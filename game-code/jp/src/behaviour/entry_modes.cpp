/*
 * Decides how and where the character is placed when an area is entered. func_80059C3C looks up an
 * entry point for a pair of keys, and func_80059D48 falls back to normal placement. func_80059D80
 * sets up a forced return, whose mode survives that fallback.
 */
#include "game/behaviour/entry_modes.h"

#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/character_state.h"
#include "game/events/script.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/menus/menu_actor.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

constexpr uint16_t kTransitionChoiceBit = 0x8;

void reset_entry_mode(uint8_t* rdram) {
    // A forced return (or a lost fight) keeps its mode until the character has been placed.
    if (CharacterPlacementMode(rdram) != kPlacementReturn) CharacterPlacementMode(rdram) = kPlacementNormal;
    CharacterStartMotion(rdram) = kStartMotion;
}

}  // namespace

extern "C" {

// Prepares the event, area, transition and placement state together and only then calls
// func_80031914.
void func_80059D80(uint8_t* rdram, recomp_context* ctx) {
    EventNumber(rdram) = kReturnEvent;
    CurrentAreaId.set(rdram, kReturnAreaA, kReturnAreaB);
    AreaTransitionType(rdram) = kReturnTransition;
    // Removes the choice bit alone; the other transition flags keep their values.
    AreaTransitionFlags(rdram) = static_cast<int16_t>(AreaTransitionFlags(rdram) & ~kTransitionChoiceBit);
    TransitionFadeSpeed(rdram) = kReturnTransitionParam;
    CharacterPlacementMode(rdram) = kPlacementReturn;
    CharacterStartMotion(rdram) = kStartMotion;
    ScriptTally(rdram) = 0u;
    ChoicePageKey(rdram) = int16_t{0};
    call(func_80031914, rdram, ctx);
}

void func_80059D48(uint8_t* rdram, recomp_context*) { reset_entry_mode(rdram); }

void func_80059C3C(uint8_t* rdram, recomp_context* ctx) {
    // The keys are bytes: a wider value matches nothing.
    const uint32_t k1 = a0(ctx), k2 = a1(ctx);
    // Entries are three bytes, two keys and an index, and a zero key ends the table. All three
    // bytes must lie in memory before they are read.
    for (GuestAddr e = EntryPointTable;; e += 3) {
        if (!in_console_ram(e) || !in_console_ram(e + 2)) {
            warn("entry points: the table does not end inside memory");
            break;
        }
        const uint8_t b1 = load_byte(rdram, e), b2 = load_byte(rdram, e + 1);
        if (b1 == 0 || b2 == 0) break;
        if (b1 == k1 && b2 == k2) {
            const uint8_t index = load_byte(rdram, e + 2);
            AreaEntryIndex(rdram) = static_cast<int16_t>(index);
            CharacterEntryPoint(rdram) = index;
            // A match replaces any placement mode, including a pending return, because it leaves
            // before the reset below.
            CharacterPlacementMode(rdram) = kPlacementAtEntry;
            CharacterStartMotion(rdram) = kStartMotion;
            return;
        }
    }
    // Reached when no entry matched or the table ran out of memory.
    reset_entry_mode(rdram);
}

}  // extern "C"
