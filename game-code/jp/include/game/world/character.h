// The pad-driven character: its Process record's fields, its motion record and the globals that
// belong to it (other subsystems read and write several of them at these addresses), and its
// set-up, the init of its Process type.
#ifndef GAME_WORLD_CHARACTER_H
#define GAME_WORLD_CHARACTER_H

#include "game/kit/guest.h"
#include "game/loops/game_state.h"
#include "game/system/mathutil.h"

namespace game {

// What the character keeps behind the Process's own fields.
struct CharacterRecord {
    static constexpr uint32_t kSize = 568;
    static constexpr Field<uint32_t> flags{0x1A8};
    static constexpr Field<float> x{0x1B0}, y{0x1B4}, z{0x1B8};
    static constexpr Field<uint32_t> motion{0x20C};
    static constexpr Field<uint32_t> parts{0x210};        // 3 GfxObjects
    static constexpr Field<uint32_t> partSprites{0x214};  // 3 SpriteRecords
};
static_assert(fits<CharacterRecord>(CharacterRecord::partSprites));

struct CharacterMotion {
    static constexpr uint32_t kSize = 48;
    static constexpr SubRecord<MoveSegment> path{0x00};
    static constexpr Field<float> speed{0x1C};
    static constexpr Field<int16_t> frameCount{0x20};
    static constexpr Field<int16_t> animation{0x22};
    static constexpr Field<int16_t> facing{0x24};
    static constexpr Field<int16_t> pendingAnimation{0x26};
    static constexpr Field<int16_t> barSlot{0x28};
    static constexpr Field<int16_t> stickLatch{0x2A};
    static constexpr Field<int16_t> barWait{0x2C};
};
static_assert(fits<CharacterMotion>(CharacterMotion::barWait));

namespace character_flag {
inline constexpr uint32_t kBusy = 0x01, kSpriteLoaded = 0x02, kRestAnimation = 0x04, kRandomIdle = 0x08,
                          kReloadFacingLeft = 0x10;
}

inline constexpr uint32_t kCharacterParts = 3;

// CharacterState is the area entry's, CharacterBusyFlags (the control flags: bit 1 free walking
// off, bit 2 a label drawn) the event-scene loop's.
inline constexpr Global<int16_t> CharacterMode{0x8018066C};
inline constexpr Global<float> CharacterPositionX{0x80180E60}, CharacterPositionY{0x80180E6C};
inline constexpr Global<float> CharacterSpeedScale{0x80181020};
inline constexpr Global<float> CharacterVelocityX{0x80180DA0}, CharacterVelocityY{0x80180E48};
// What the character asked for last: 0 none, 1 walked to CharacterObject, 2 acted there, 3 went
// to the bar, 4 picked an object up.
inline constexpr Global<int16_t> CharacterLastAction{0x801806C0};
inline constexpr Global<float> CharacterIdleTime{0x80180EF0};
inline constexpr Global<int32_t> CharacterIdleFrames{0x8018064C};
inline constexpr Global<int16_t> LongIdleRequest{0x80180FF6};
inline constexpr Global<int16_t> CharacterInputLock{0x8018126E};
inline constexpr Global<int16_t> CharacterButtonMask{0x801806C8};
inline constexpr Global<uint32_t> HoverObject{0x80180D70};
inline constexpr Global<uint8_t> HoverSearchDelay{0x80180E54};
inline constexpr Global<float> CharacterHomeX{0x80180E78}, CharacterHomeY{0x80180EC4};
inline constexpr Global<int16_t> CharacterPartCount{0x801811A6};
inline constexpr Global<uint32_t> LabelObjects{0x80180CE8};      // balloon, text
inline constexpr Global<uint32_t> LabelTextBuffers{0x80180CD0};  // two 800-byte images
inline constexpr Global<int16_t> LabelId{0x80180654};
inline constexpr Global<int16_t> LabelShowFrames{0x8018065C};
inline constexpr Global<int16_t> LabelBufferIndex{0x8018067C};
inline constexpr Global<float> LabelTextOffset{0x80180D58};
inline constexpr Global<float> LabelWobbleTime{0x80181264};
inline constexpr GuestAddr HotspotHit = 0x801810F8u, TargetHotspotCopy = 0x80181048u;
inline constexpr uint32_t kGeometryQueryBytes = 168;
inline constexpr Global<uint32_t> TargetHotspot{0x801811A8};
inline constexpr Global<uint32_t> TargetObject{0x801811A0};
// The frame's hotspot name block (the scenes reuse the word for their pulse overlay).
inline constexpr Global<uint32_t> SceneHudSprite{0x8018103C};
inline constexpr GlobalRecord<MoveSegment> PickupPath{0x80180D78};
inline constexpr Global<float> PickupSpeed{0x80180D98};
inline constexpr Global<int32_t> CarriedObjectLift{0x801A1B50};

// Game data of the set-up: the balloon image's offset word and the asset it is found from.
inline constexpr GuestAddr kBalloonOffsetWord = 0x809B3C40u;
inline constexpr GuestAddr kBalloonAssetBase = 0x809B1E10u;

inline constexpr uint32_t kLabelTextBytes = 800;

}  // namespace game

extern "C" {
void func_80022150(uint8_t* rdram, recomp_context* ctx);  // the character's init
}

#endif
