// The HUD around the message window: its blocks and objects built on every area entry (the
// window's own, the status panel with its icons and numbers, the icon panel, the held-object
// bar with its arrows, counter and percentage), and the per-frame drawers of each panel.
#ifndef GAME_WORLD_HUD_H
#define GAME_WORLD_HUD_H

#include "game/kit/guest.h"

namespace game {

// ROM data, by virtual address in the window asset segment.
inline constexpr GuestAddr HudImageTable = 0x809B3C30u;
inline constexpr GuestAddr kHudAssetBase = 0x809B1E10u;
inline constexpr GuestAddr HudPalette = 0x809B3E00u;
inline constexpr GuestAddr HudIconPalette = 0x809B4000u;
inline constexpr uint32_t kHudPaletteBytes = 512, kIconPaletteBytes = 192;
struct HudImageEntry {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<uint32_t> offset{0};
    static constexpr Field<uint16_t> width{4}, height{6};
};
static_assert(fits<HudImageEntry>(HudImageEntry::height));
inline constexpr uint32_t kHudBarFrameEntry = 1, kHudGlyphEntry = 3, kHudDigitSizeEntry = 13, kHudIconEntry = 53;

// Game data.
inline constexpr GuestAddr kTextObjectX = 0x800DB870u;       // 3 floats
inline constexpr GuestAddr kTextObjectWidth = 0x800DB87Cu;   // 3 bytes
inline constexpr GuestAddr kKindImageEntry = 0x800DB910u;    // byte per kind - 1
inline constexpr GuestAddr kNumberFormats[3] = {0x800EE7A0u, 0x800EE7A4u, 0x800EE7A8u};  // 3, 4, 5 digits

// Blocks and objects.
inline constexpr Global<uint32_t> ArrowObjects{0x801824D8}, ArrowSprites{0x801824F8};
inline constexpr Global<uint32_t> StaticPairWord{0x80181688};
inline constexpr GuestAddr kBalloonObject = 0x801816E8u, kBarFrameObject = 0x80181848u;
inline constexpr Global<uint32_t> DigitObject{0x801816C0}, DigitGlyphs{0x801895F8};
inline constexpr uint32_t kGlyphBlockBytes = 1424, kGlyphStride = 128, kGlyphTexels = 8, kGlyphCount = 11;
inline constexpr uint16_t kLeadingZeroGlyph = 10;
inline constexpr Global<uint32_t> BarSlotWord{0x80181694};
inline constexpr GuestAddr kBarSlotObjects = 0x801819D0u;
inline constexpr Global<uint32_t> KindImageCache{0x80187B54};
inline constexpr uint32_t kKindImageBytes = 272;
inline constexpr Global<uint32_t> CounterObject{0x801829BC}, PercentObject{0x801849C4}, DebugNumberObject{0x801AB444};
inline constexpr Global<uint32_t> IconObjectA{0x80182644}, IconObjectB{0x80182648};
inline constexpr Global<int16_t> IconFrameA{0x801825A4}, IconFrameB{0x801825AC};
inline constexpr Global<float> IconTimerA{0x801825B4}, IconTimerB{0x801825BC};
inline constexpr Global<int16_t> IconStepsA{0x801825C4}, IconStepsB{0x801825CC};
inline constexpr Global<int16_t> DigitValueShown{0x801895F0};
inline constexpr Global<int32_t> CounterShown{0x801825D4};
inline constexpr Global<int16_t> PercentShown{0x801825E0};
inline constexpr Global<int32_t> DebugNumberShown{0x801AB448};
inline constexpr Global<float> BarScroll{0x801887E0};
inline constexpr Global<uint16_t> BarArrowFlags{0x80182588};
inline constexpr int32_t kCounterMax = 99999;

namespace arrow_flag {
inline constexpr uint16_t kRight = 0x01, kRightEnd = 0x02, kRightHeld = 0x04, kLeft = 0x08, kLeftEnd = 0x10,
                          kLeftHeld = 0x20;
}
inline constexpr uint32_t kStatusLayer = 8, kBarLayer = 9, kIconLayer = 11;

}  // namespace game

extern "C" {
void func_8002F5C4(uint8_t* rdram, recomp_context* ctx);  // build the HUD for a window style
void func_8002EC90(uint8_t* rdram, recomp_context* ctx);  // window background
void func_8002DC14(uint8_t* rdram, recomp_context* ctx);  // status panel
void func_8002E414(uint8_t* rdram, recomp_context* ctx);  // icon panel
void func_8002ED14(uint8_t* rdram, recomp_context* ctx);  // held-object bar panel
void func_8002D3B0(uint8_t* rdram, recomp_context* ctx);  // icon frame for a value
void func_8002D798(uint8_t* rdram, recomp_context* ctx);  // number image
void func_8002D598(uint8_t* rdram, recomp_context* ctx);  // digit object parts
void func_80030438(uint8_t* rdram, recomp_context* ctx);  // colour cycle
void func_8002EAF0(uint8_t* rdram, recomp_context* ctx);  // bar scroll step
}

#endif
