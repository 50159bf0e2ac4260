// The status-screen loop: the information overlay over the background view (11, 26), or, while
// GameStateFlags 0x8000 is set, the parameter inspector: a text panel of the character's 42
// parameters that the pad changes, swung in and out with a rotation.
#ifndef GAME_STATUS_SCREEN_H
#define GAME_STATUS_SCREEN_H

#include "game/graphics/gfx_objects.h"
#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr GlobalRecords<GfxObject, 8> StatusScreenObjects{0x801A99A8};
inline constexpr GuestAddr SavedClipRect = 0x801AA4A8u;  // four floats
inline constexpr uint32_t kCharacterParamCount = 42, kCharacterParamBytes = 84;
inline constexpr GuestAddr ParamSnapshot = 0x801A9950u;
inline constexpr Global<uint32_t> ParamSnapshotPointer{0x800D9F80};
inline constexpr Global<uint32_t> CharacterParamsPointer{0x80180648};
// The inspector's panel: the first object of layer group 3.
inline constexpr GuestAddr InspectorPanel = 0x801A83C0u;
inline constexpr uint32_t kInspectorWidth = 256, kInspectorHeight = 176;
// The panel's value formats (equal, greater, smaller than the snapshot) and markers.
inline constexpr GuestAddr kParamFormatSame = 0x800ED180u, kParamFormatMore = 0x800ED18Cu, kParamFormatLess = 0x800ED198u;
inline constexpr GuestAddr kParamMarkSelected = 0x800ED1A4u, kParamMarkOther = 0x800ED1A8u;

}  // namespace game

extern "C" {
void func_800065BC(uint8_t* rdram, recomp_context* ctx);  // the status-screen loop
void func_800062C0(uint8_t* rdram, recomp_context* ctx);  // the inspector panel's text
}

#endif
