// The flight scene: a first-person flight over a tiled ground, steered by the stick, sped up and
// slowed by A and B, ending by hovering at a landmark and entering a button sequence there, by
// losing the last hit, or through the two-choice prompt.
#ifndef GAME_SCENES_FLIGHT_SCENE_H
#define GAME_SCENES_FLIGHT_SCENE_H

#include "game/kit/guest.h"
#include "game/system/mathutil.h"
#include "recomp.h"

namespace game {

// The scene's phase record (SceneRecord in this scene).
struct FlightPhase {
    static constexpr uint32_t kSize = 0x28;
    static constexpr Field<uint16_t> phase{0x0};
    static constexpr Field<float> angle{0x8};
    static constexpr SubRecord<MoveSegment> path{0xC};
};
static_assert(fits<FlightPhase>(FlightPhase::path));

// The ground origin that follows the vehicle (SceneGoalRecord in the flight scenes).
struct GroundScroll {
    static constexpr uint32_t kSize = 0x14;
    static constexpr Field<float> x{0x0}, z{0x4}, x_acc{0x8}, z_acc{0xC}, drift{0x10};
};
static_assert(fits<GroundScroll>(GroundScroll::drift));

namespace flight {
inline constexpr uint16_t kFreeFlight = 0, kHover = 1, kRetry = 2, kFinish = 3, kLeaving = 4;
inline constexpr uint32_t kDrawObjectStride = 280;
inline constexpr uint32_t kForegroundList = 0x01000158u, kVehicleModel = 0x010002D8u, kShooterModel = 0x01000258u;
inline constexpr uint32_t kViewCamera = 5;
inline constexpr uint16_t kSequenceFinished = 0x1, kSequenceMismatch = 0x2, kSequenceMatched = 0x8000;
inline constexpr uint16_t kLevelFlags[3] = {505, 506, 507};
inline constexpr uint16_t kNoLandingFlag = 162;
inline constexpr int16_t kSuccessEvent = 60, kPromptEvent = 55;
inline constexpr GuestAddr kEndWords = 0x8015BAFCu;  // three words cleared when the scene ends
}  // namespace flight

// Game data of the flight scene.
inline constexpr GuestAddr kFlightTurnRates = 0x800EEA00u;  // f32 with flag 507, 506, 505, none
struct StickScale {
    Global<double> pre, positive, other;
};
inline constexpr StickScale FlightStickX{{0x800EEA10}, {0x800EEA18}, {0x800EEA20}};
inline constexpr StickScale FlightStickY{{0x800EEA28}, {0x800EEA30}, {0x800EEA38}};
inline constexpr GuestAddr kFlightGroundOffsets = 0x800EEA40u;  // four f32
inline constexpr Global<double> FlightBumpDecay{0x800EEA50}, FlightBumpRise{0x800EEA58};
inline constexpr Global<double> FlightPitchHigh{0x800EEA60}, FlightPitchLow{0x800EEA68};
inline constexpr Global<float> FlightBumpStart{0x800EEA70};
inline constexpr Global<double> FlightSpeedUp{0x800EEA78}, FlightSpeedDown{0x800EEA80};
inline constexpr Global<double> FlightDrift{0x800EEA88}, FlightDriftX{0x800EEA90};
inline constexpr Global<double> FlightFacingLimit{0x800EEAB0}, FlightFacingStep{0x800EEAB8};
inline constexpr Global<float> LandmarkApproachX{0x800EEAC0}, LandmarkLeaveX{0x800EEAD0}, LandmarkShownX{0x800EEAE0};
inline constexpr Global<float> HoverX{0x800EEAC4};
inline constexpr Global<double> HoverYawLimit{0x800EEAC8}, FlightLeaveSpeedUp{0x800EEAD8};
inline constexpr Global<float> LandmarkPartX0{0x800EEAE4}, LandmarkPartX1{0x800EEAE8};
inline constexpr float kLandmarkY = 312.0f, kLandmarkZ = 3690.0f, kHoverY = 332.0f, kHoverZ = 3730.0f;

namespace flight {
// The stick scaled by the scene's constants, 0 inside the 5.0 dead zone.
float scaled_stick(uint8_t* rdram, float raw, const StickScale& s);
// The skill counter's levels: the first whose threshold v passes, whose flag is clear and for
// which the window opens gets its flag and the announcement.
void skill_levels(uint8_t* rdram, recomp_context* ctx, float v, const float thresholds[3], const uint16_t flags[3],
                  uint32_t text_offset);
// The shake after a strike, and the clip rectangle set from its limits either way.
void shake(uint8_t* rdram, recomp_context* ctx);
}  // namespace flight

}  // namespace game

extern "C" {
void func_80037578(uint8_t* rdram, recomp_context* ctx);  // the flight scene's frame
}

#endif
