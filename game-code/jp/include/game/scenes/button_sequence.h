// The button sequence: a fixed series of presses on pad 0, one button word a press, with an
// optional time limit (the record is game::ButtonSequence of game/scenes/scene_dispatch.h).
#ifndef GAME_SCENES_BUTTON_SEQUENCE_H
#define GAME_SCENES_BUTTON_SEQUENCE_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

namespace button_sequence {
inline constexpr uint16_t kFinished = 0x1, kFailed = 0x2, kCompleted = 0x8000;
inline constexpr uint16_t kListEnd = 0xFFFF;
inline constexpr float kNoLimit = 65536.0f;
// The list a caller passes is read up to this many words when its end word is missing.
inline constexpr uint32_t kLongestList = 256;
}  // namespace button_sequence

}  // namespace game

extern "C" {
void func_80048C30(uint8_t* rdram, recomp_context* ctx);  // set a sequence up from a list
void func_80048DC4(uint8_t* rdram, recomp_context* ctx);  // one frame of the sequence
}

#endif
