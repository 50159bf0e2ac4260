// The two displays that follow the character: the name label (a wobbling balloon with the name
// of what it stands on) and the held-item preview (the spinning model of the bar slot's kind).
#ifndef GAME_WORLD_CHARACTER_LABEL_H
#define GAME_WORLD_CHARACTER_LABEL_H

#include "game/kit/guest.h"

namespace game {

// Game data: the kind names, the label's format and the constants the two displays move by.
inline constexpr GuestAddr KindNameTable = 0x800DBE08u;  // text address per kind
inline constexpr GuestAddr LabelFormat = 0x800EE320u;
inline constexpr Global<double> PreviewBobRate{0x800EE328}, PreviewScreenXFactor{0x800EE330},
    PreviewSpinZRate{0x800EE338}, PreviewSpinZWrap{0x800EE340}, PreviewSpinYWrap{0x800EE348},
    PreviewTiltRate{0x800EE350};
inline constexpr Global<double> BalloonScalePerChar{0x800EE358}, LabelWobbleX{0x800EE360}, LabelWobbleY{0x800EE368},
    LabelLeftEdge{0x800EE370}, LabelRightEdge{0x800EE378}, LabelMirroredX{0x800EE380}, BalloonPulseRate{0x800EE388},
    BalloonPulseDepth{0x800EE390};

inline constexpr int16_t kLabelShowFrames = 120;

}  // namespace game

extern "C" {
void func_80022EE4(uint8_t* rdram, recomp_context* ctx);  // the name label
void func_80022918(uint8_t* rdram, recomp_context* ctx);  // the held-item preview
}

#endif
