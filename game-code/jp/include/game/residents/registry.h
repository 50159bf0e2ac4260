// The resident registry: eight slots naming long-lived processes (the resident text sprite and
// the screen effects), found by type, asked whether busy, made persistent across mode changes
// and updated once a frame in a pass of their own.
#ifndef GAME_RESIDENTS_REGISTRY_H
#define GAME_RESIDENTS_REGISTRY_H

#include "game/kit/guest.h"
#include "game/loops/process.h"
#include "recomp.h"

namespace game {

inline constexpr GlobalArray<uint32_t, 8> ResidentRegistry{0x8015BAD0};
// The registry slot being filled (or last looked at); a resident init stores itself through it.
inline constexpr Global<uint32_t> ResidentSlotCursor{0x8015BAC8};

// Set in GameStateFlags only while registration creates the process.
inline constexpr int16_t kResidentCreationFlag = 0x0800;

inline constexpr int32_t kResidentTextSprite = 1, kResidentCaptureLayer = 11, kResidentFrameRect = 12,
                         kResidentTransitionViews = 13, kResidentClipRect = 14, kResidentFadeOverlay = 15;

// Where a resident init stores its record: the slot the cursor names. A cursor that names no
// slot (an effect created outside registration) is refused with a warning.
void store_through_slot_cursor(uint8_t* rdram, GuestAddr record);

// The registered process of a type, or 0.
GuestAddr find_resident(uint8_t* rdram, recomp_context* ctx, int32_t type);

// Arming an effect: busy, and neither finished nor held.
inline void arm_resident(const View<Process>& p) {
    p[Process::state] = (p[Process::state] & ~(process_state::kExitFinished | process_state::kHold)) | process_state::kRunning;
}

// Draws an object where it stands: identity, the object's place, the draw lists.
void draw_in_place(uint8_t* rdram, recomp_context* ctx, GuestAddr object);

}  // namespace game

extern "C" {
void func_80015E50(uint8_t* rdram, recomp_context* ctx);  // empty the registry
void func_80015E94(uint8_t* rdram, recomp_context* ctx);  // register a new process of a type
void func_80015FB4(uint8_t* rdram, recomp_context* ctx);  // unregister a type
void func_80016074(uint8_t* rdram, recomp_context* ctx);  // find a type
void func_80016138(uint8_t* rdram, recomp_context* ctx);  // busy query
void func_800161E0(uint8_t* rdram, recomp_context* ctx);  // residents persistent
void func_80016264(uint8_t* rdram, recomp_context* ctx);  // residents transient, captures unlocked
void func_8001635C(uint8_t* rdram, recomp_context* ctx);  // the resident pass
}

#endif
