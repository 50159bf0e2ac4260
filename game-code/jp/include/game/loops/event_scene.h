// The event-scene loop: the menu screen or the save screen over the area's view and a
// background view of their own, with the world, the Processes and the message window running,
// until the screen reports that it has finished.
#ifndef GAME_EVENT_SCENE_H
#define GAME_EVENT_SCENE_H

#include "game/graphics/gfx_objects.h"
#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Eight objects: 0-3 serve as layer group 0, 4-7 as group 1 while the loop runs.
inline constexpr GlobalRecords<GfxObject, 8> EventSceneObjects{0x801A8E50};
inline constexpr Global<uint8_t> CharacterBusyFlags{0x8018125A};

namespace menu_flag {
inline constexpr int16_t kNoAreaView = 0x0001, kMenuDone = 0x0002, kSaveDone = 0x0008;
inline constexpr int16_t kSaveScreen = static_cast<int16_t>(0x8000);
}  // namespace menu_flag

}  // namespace game

extern "C" {
void func_80005880(uint8_t* rdram, recomp_context* ctx);  // the event-scene loop
}

#endif
