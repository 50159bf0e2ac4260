// The tile-field walking scene: a walker stepping 10 units at a time and turning in quarter
// turns over the zone map, a camera orbiting it, a hovering sprite circling above it, and the
// exits that the zone ahead opens.
#ifndef GAME_SCENES_TILE_FIELD_WALK_H
#define GAME_SCENES_TILE_FIELD_WALK_H

#include "game/kit/guest.h"
#include "game/scenes/scene_words.h"
#include "recomp.h"

namespace game {

// The walker's ground sprite: its object and record.
inline constexpr const auto& WalkerSprite = SceneAvatarObject;
inline constexpr const auto& WalkerSpriteRecord = SceneAvatarRecord;
// The hovering sprite: the words holding its part arrays, and the parts drawn (-1 none).
inline constexpr const auto& HoverObjects = SceneGroupObjects;
inline constexpr const auto& HoverRecords = SceneGroupRecords;
inline constexpr const auto& HoverParts = SceneGroupParts;
// Degrees the hover turn still rises (A) and falls (B).
inline constexpr const auto& HoverBudgetA = SceneTurnTotalRight;
inline constexpr const auto& HoverBudgetB = SceneTurnTotalLeft;

namespace walk {
// Ground animations in SceneStep, and the sprite images they load.
inline constexpr uint16_t kStanding = 0x27, kWalking = 0x90, kTurning = 0x59;
// Hover identities in CharacterState.
inline constexpr int16_t kIdle = 0, kQuarterTurn = 10, kAboutTurn = 26, kWalkingState = 27;
inline constexpr float kStep = 10.0f, kExitWalk = 50.0f, kTurnRate = 10.0f, kStickPush = 50.0f;
inline constexpr uint8_t kBlocked = 15;
inline constexpr uint32_t kTurnSound = 39;
// Zones 1 and 2 lead here.
inline constexpr int16_t kCommonAreaA = 3, kCommonAreaB = 73;
}  // namespace walk

// Game-data doubles of the scene.
inline constexpr Global<double> WalkYawSnap{0x800EEBF0}, WalkOrbitRadians{0x800EEBF8};
inline constexpr Global<double> HoverBobRateX{0x800EEC00}, HoverBobRateY{0x800EEC08};
inline constexpr Global<double> HoverTurnLimit{0x800EEC10}, HoverTurnDown{0x800EEC18}, HoverTurnUp{0x800EEC30};
inline constexpr Global<double> HoverBudgetALimit{0x800EEC20}, HoverBudgetADown{0x800EEC28};
inline constexpr Global<double> HoverBudgetBLimit{0x800EEC38}, HoverBudgetBDown{0x800EEC40};
inline constexpr Global<double> HoverRandomA{0x800EEC48}, HoverRandomB{0x800EEC50};

}  // namespace game

extern "C" {
void func_8003D180(uint8_t* rdram, recomp_context* ctx);  // the tile field's frame
}

#endif
