// The carried object: the one world object shown as a 3D model while it travels between the
// character, the area and the held-object bar (dropped, lifted and thrown, or picked up and flown
// into the bar), its three starters, its frame and the model's display list.
#ifndef GAME_WORLD_CARRIED_OBJECT_H
#define GAME_WORLD_CARRIED_OBJECT_H

#include "game/kit/guest.h"
#include "game/system/mathutil.h"

namespace game {

// CarriedObjectActive and CarriedObjectModel are declared with the world objects (the area
// entry clears them).
inline constexpr Global<int16_t> CarriedObjectState{0x8018163C};
inline constexpr Global<int16_t> CarriedObjectKind{0x80181644};
inline constexpr Global<float> CarriedObjectX{0x80181618}, CarriedObjectY{0x80181624};
inline constexpr Global<float> CarriedObjectScale{0x801815D0};
inline constexpr Global<float> CarriedObjectSpinX{0x801812A0}, CarriedObjectSpinY{0x80181354},
    CarriedObjectSpinZ{0x801813C8};
inline constexpr Global<float> CarriedObjectTimer{0x80181650};
inline constexpr Global<uint32_t> CarriedObjectNode{0x80181658};
inline constexpr GlobalRecord<MoveSegment> CarriedObjectPath{0x801A3090};
inline constexpr Global<float> CarriedObjectPathSpeed{0x801A3088};
// 0 nothing carried, 1 held by the character (or its preview), 2 being dropped.
inline constexpr Global<uint8_t> CarryMode{0x801811AE};
inline constexpr GlobalArray<uint32_t, 2> DeferredModelFree{0x80181668};

namespace carried {
inline constexpr int16_t kDrop = 1, kLift = 2, kThrown = 3, kPickup = 10, kShake = 11, kToBar = 13;
inline constexpr uint8_t kCarryNone = 0, kCarryHeld = 1, kCarryDropping = 2;
}  // namespace carried

// Game data the frames are tuned with.
inline constexpr Global<double> PickupXThreshold{0x800EE6F8};
inline constexpr Global<float> PickupXNearZero{0x800EE700};
inline constexpr Global<double> DropXFactor{0x800EE708}, LiftXFactor{0x800EE710}, CarriedScreenXFactor{0x800EE720};
inline constexpr Global<double> DropGravity{0x800EE760}, DropSpeedFloor{0x800EE768};
inline constexpr Global<float> DropSpeedAfterFloor{0x800EE770};
inline constexpr Global<double> ThrowScaleRate{0x800EE778}, ThrowGravity{0x800EE780}, PickupScaleRate{0x800EE788},
    CollectHeight{0x800EE798};

// Stops whatever the carried object or the held-item preview is doing, so a new start does not
// lose it: a kind not yet back in the held list joins it (a lift's area object goes too, unless
// it is `keep`), a drop lands as its area object, and the model is released.
void finish_carried_object(uint8_t* rdram, recomp_context* ctx, GuestAddr keep = 0);
// The projection and the fixed view the carried object and the preview are drawn with.
void project_carried_view(uint8_t* rdram, recomp_context* ctx);
// The model's three release steps: queue the block, flip the deferred frees, forget it.
void release_carried_model(uint8_t* rdram, recomp_context* ctx);

}  // namespace game

extern "C" {
void func_8002BE00(uint8_t* rdram, recomp_context* ctx);  // pick an area object up into the bar
void func_8002C004(uint8_t* rdram, recomp_context* ctx);  // drop a held object
void func_8002C0FC(uint8_t* rdram, recomp_context* ctx);  // lift an area object and throw it
void func_8002C2F8(uint8_t* rdram, recomp_context* ctx);  // the frame
void func_8002D200(uint8_t* rdram, recomp_context* ctx);  // the model's display list
void func_8002C270(uint8_t* rdram, recomp_context* ctx);  // free a block one frame later
}

#endif
