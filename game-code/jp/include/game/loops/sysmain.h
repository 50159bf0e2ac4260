// The start of the translated game: the entry (BSS, stack, boot procedure) and SysMain, which
// brings every game service up in a fixed order, writes the game-wide start values and then
// runs the endless mode loop: front end, optional debug start, main game loop.
#ifndef GAME_SYSMAIN_H
#define GAME_SYSMAIN_H

#include "game/kit/guest.h"
#include "game/graphics/layers.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_assets.h"
#include "recomp.h"

namespace game {

inline constexpr GuestAddr kBssStart = 0x800F18E0u;
inline constexpr uint32_t kBssSize = 0xC07B8;
inline constexpr GuestAddr kBootStackTop = 0x801849C0u;
inline constexpr GuestAddr kMainBootProc = 0x800BD6F0u;
inline constexpr uint32_t kFrameBufferBytes = 320 * 240 * 2;

// The game code of every Controller Pak note the game makes or looks for; the publisher's code
// beside it is a build setting (TEZO_PAK_COMPANY_CODE).
inline constexpr uint32_t kPakGameCode = 0x4E545A4A;  // "NTZJ"

// The asset segments: ROM start and virtual base, and the words the game keeps them in.
struct AssetSegment {
    GuestAddr rom_word, base_word;
    uint32_t rom, base;
};
inline constexpr AssetSegment SpriteAssetArea{SpriteAssetRomBase.addr, SpriteAssetVirtualBase.addr, 0x000F27E0, 0x80400000};
inline constexpr AssetSegment AreaImageSegment{AreaDataRomBase.addr, AreaDataVirtualBase.addr, 0x00492860, 0x807A0080};
inline constexpr AssetSegment WindowImageSegment{WindowDataRomBase.addr, WindowDataVirtualBase.addr, 0x0069A970, 0x809A8190};
inline constexpr AssetSegment EventAssetArea{0x801829B8, 0x801849C0, 0x00639B20, 0x80947340};
inline constexpr AssetSegment ModelAssetArea{ModelAssetRomBase.addr, ModelAssetVirtualBase.addr, 0x006E3A40, 0x809F1260};
inline constexpr GuestAddr kStartupFont = 0x80999AA0u;  // Spi container in the event assets

// SysMain's one-time start-up on the thread of `control`; returns the thread's slot. Scenarios
// that run their own frame loop after the game's start-up call it too.
uint32_t sysmain_startup(uint8_t* rdram, recomp_context* ctx, GuestAddr control);

}  // namespace game

extern "C" {
void recomp_entrypoint(uint8_t* rdram, recomp_context* ctx);
void SysMain(uint8_t* rdram, recomp_context* ctx);
}

#endif
