// The menu actor: a Process that stages a single-page choice on the menu screen, reads the
// option chosen back from the screen's cursor and slides the picture to the place it names,
// or starts the event it names.
#ifndef GAME_MENU_ACTOR_H
#define GAME_MENU_ACTOR_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

struct MenuActorData {
    static constexpr uint32_t kSize = 36;
    static constexpr Field<uint32_t> fixed_set{0x00}, character_set{0x04};
    static constexpr Field<int16_t> script_entry{0x08};
    static constexpr Field<int16_t> attribute{0x0A};
    static constexpr Field<uint16_t> flags{0x0C};
    static constexpr Field<uint16_t> state{0x0E};
    static constexpr Field<float> slide_timer{0x10};
    static constexpr Field<uint16_t> direction{0x14};
    static constexpr Field<int16_t> page_mode{0x16}, page_sub_mode{0x18}, start_cursor{0x1A};
    static constexpr Field<int16_t> area_a{0x1C}, area_b{0x1E}, entry_index{0x20}, event{0x22};
};
static_assert(fits<MenuActorData>(MenuActorData::event));

namespace menu_actor_flag {
inline constexpr uint16_t kScriptRunning = 0x1, kSlideRunning = 0x2;
}
inline constexpr uint16_t kMenuActorFinished = 0x8000;

// A multi-part sprite: its two arrays, the part count and the parts drawn.
struct SpriteSet {
    static constexpr uint32_t kSize = 12;
    static constexpr Field<uint32_t> objects{0x00}, records{0x04};
    static constexpr Field<uint16_t> parts{0x08};
    static constexpr Field<int16_t> drawn{0x0A};
};
static_assert(fits<SpriteSet>(SpriteSet::drawn));

// The actor's data word in its Process.
inline constexpr uint32_t kMenuActorDataWord = 0x20C;

// Game data: the script {state, animation}, the destinations {mode, sub-mode, option, area a,
// area b, entry index, event}, the part counts per sprite kind, the slide's constants.
inline constexpr GuestAddr kActorScriptTable = 0x800E2830u, kDestinationTable = 0x800E2848u;
inline constexpr GuestAddr kSpritePartCounts = 0x800D9DD0u;
inline constexpr Global<float> SlideEnd{0x800EF4EC}, SlideShakeEnd{0x800EF4F8};
inline constexpr Global<double> SlideShakeFactor{0x800EF500};
inline constexpr Global<uint32_t> SlidePhaseWord{0x800E2890};  // shared by every menu actor

// Left by the scene routine that sent the player here; the actor reads and clears it.
inline constexpr Global<int16_t> ChoicePageKey{0x8015FB68};
// The area-change request words the actor writes beside NextAreaId.
inline constexpr int32_t kFrameRectTransition = 12;
inline constexpr int16_t kMenuAreaRequest = 0x2;

}  // namespace game

extern "C" {
void func_80080AA0(uint8_t* rdram, recomp_context* ctx);  // init
void func_80080C28(uint8_t* rdram, recomp_context* ctx);  // update
void func_80081FB8(uint8_t* rdram, recomp_context* ctx);  // make a sprite set
void func_80082124(uint8_t* rdram, recomp_context* ctx);  // release a sprite set
void func_80081B00(uint8_t* rdram, recomp_context* ctx);  // first script entry of a state
void func_80081B90(uint8_t* rdram, recomp_context* ctx);  // the page for an area
void func_80081CE8(uint8_t* rdram, recomp_context* ctx);  // the destination of an option
void func_80081204(uint8_t* rdram, recomp_context* ctx);  // step the fixed set
void func_80081260(uint8_t* rdram, recomp_context* ctx);  // script step
void func_80081554(uint8_t* rdram, recomp_context* ctx);  // slide step
void func_80081A60(uint8_t* rdram, recomp_context* ctx);  // draw a set
}

#endif
