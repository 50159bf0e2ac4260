// World objects: the fixed pool of nodes, the one list sorted by area (held objects first, the
// current area's run behind AreaObjectList), the held-object bar, the five draw slots of the
// current area and the per-kind lookups.
#ifndef GAME_WORLD_WORLD_OBJECTS_H
#define GAME_WORLD_WORLD_OBJECTS_H

#include "game/kit/guest.h"

namespace game {

struct WorldObject {
    static constexpr uint32_t kSize = 40;
    static constexpr Field<int16_t> kind{0x00};
    static constexpr Field<int16_t> areaId1{0x02};
    static constexpr Field<int16_t> areaId2{0x04};
    static constexpr Field<uint16_t> state{0x06};
    static constexpr Field<float> x{0x08};
    static constexpr Field<float> y{0x0C};
    static constexpr Field<uint8_t> drawSlot{0x10};
    static constexpr Field<uint32_t> prev{0x14};
    static constexpr Field<uint32_t> next{0x18};
};
static_assert(fits<WorldObject>(WorldObject::next));

struct WorldObjectDrawSlot {
    static constexpr uint32_t kSize = 32;
    static constexpr Field<float> velocityX{0x00};
    static constexpr Field<float> velocityY{0x04};
    static constexpr Field<float> settleSpeed{0x08};
    static constexpr Field<float> spin{0x10};
    static constexpr Field<uint8_t> motionMode{0x14};
    static constexpr Field<uint32_t> gfxObject{0x18};
    static constexpr Field<uint32_t> sprite{0x1C};
};
static_assert(fits<WorldObjectDrawSlot>(WorldObjectDrawSlot::sprite));

inline constexpr uint32_t kWorldObjectNodes = 70;
inline constexpr uint32_t kDrawSlotCount = 5;
inline constexpr uint8_t kNoDrawSlot = 255;
inline constexpr int16_t kHeldArea = -2;
// Kinds the count table has a byte for: 1-40 in the table proper, 41 in the byte after it.
inline constexpr int16_t kMaxObjectKind = 41;
inline constexpr uint32_t kHeldBarEntries = 8;

inline constexpr GlobalRecords<WorldObject, kWorldObjectNodes> WorldObjectPool{0x801A2578};
inline constexpr GuestAddr kWorldListHead = 0x801A2578u;
inline constexpr GlobalArray<uint8_t, kWorldObjectNodes> WorldObjectNodeUsed{0x80189AB0};
inline constexpr Global<uint32_t> AreaObjectList{0x801A306C};
inline constexpr Global<int16_t> AreaObjectCount{0x801A1B48};
inline constexpr Global<uint32_t> HeldListCursor{0x801A3074};
inline constexpr GlobalArray<uint8_t, kHeldBarEntries> HeldKindBar{0x80189B00};
// Index = kind; the byte for kind 41 (0x801A1B41) is free in the game's layout and kept here.
inline constexpr GlobalArray<uint8_t, kMaxObjectKind + 1> WorldObjectKindCounts{0x801A1B18};
inline constexpr GlobalRecords<WorldObjectDrawSlot, kDrawSlotCount> WorldObjectDrawSlots{0x801A24D8};
inline constexpr GlobalArray<uint8_t, kDrawSlotCount> DrawSlotInUse{0x801A1B0C};
inline constexpr Global<float> ObjectMotionX{0x80189618}, ObjectMotionY{0x8018961C}, ObjectMotionZ{0x80189620};
inline constexpr Global<uint8_t> ObjectSpriteFlip{0x801A3084};
// The bar drawing's kind-cache keys, which the first-missing-kind search reads.
inline constexpr GlobalArray<int16_t, kHeldBarEntries> HeldKindCacheKeys{0x80182590};
inline constexpr Global<int16_t> CarriedObjectActive{0x80181630};
inline constexpr Global<uint32_t> CarriedObjectModel{0x801A307C};
// What the carried-object model is drawn with (game data): its set-up list, the ambient colour
// and two directional lights of 16 bytes each.
inline constexpr GuestAddr CarriedModelSetupList = 0x800DB808u;
inline constexpr GuestAddr CarriedModelAmbient = 0x800DB7E0u, CarriedModelLights = 0x800DB7E8u;

// Game data read by kind.
inline constexpr GuestAddr StartingHeldKinds = 0x800DB7CCu;
inline constexpr uint32_t kStartingHeldKinds = 9;
inline constexpr GuestAddr ObjectKindSpriteBank = 0x800DB8E3u;
inline constexpr GuestAddr ObjectKindModelId = 0x800DB88Eu;
inline constexpr GuestAddr ObjectKindSound = 0x800DB79Fu;
inline constexpr GuestAddr ObjectKindCarryScale = 0x800DB938u;
inline constexpr GuestAddr ObjectKindHoldScale = 0x800DB9E0u;
inline constexpr GuestAddr ObjectKindSettleSpeed = 0x800DBB30u;
inline constexpr GuestAddr ObjectKindAngles = 0x800DBA8Cu;
inline constexpr GuestAddr ObjectKindBounceBits = 0x800DBEB4u;
inline constexpr GuestAddr ObjectKindFilterBits = 0x800DBEBCu;
inline constexpr Global<float> CarryScaleDefault{0x800EE6F0};
inline constexpr Global<double> ScaledSpeedDivisor{0x800EE5C0};

// Whether a kind has a count byte; any other kind would count into the words beside the table.
inline bool valid_object_kind(int32_t kind) { return kind >= 1 && kind <= kMaxObjectKind; }
inline bool is_held(uint8_t* rdram, GuestAddr node) {
    return node != 0 && load<int16_t>(rdram, node + WorldObject::areaId1.offset) == kHeldArea;
}
// Whether an address is a node of the pool (the head included).
bool is_pool_node(GuestAddr node);

}  // namespace game

extern "C" {
void func_80028468(uint8_t* rdram, recomp_context* ctx);  // reset pool, lists and counts
void func_8002856C(uint8_t* rdram, recomp_context* ctx);  // set-up: 0 boot, 1 area entry
void func_800298A4(uint8_t* rdram, recomp_context* ctx);  // create an object
void func_800299C4(uint8_t* rdram, recomp_context* ctx);  // delete an object
void func_80029C8C(uint8_t* rdram, recomp_context* ctx);  // add a held object of a kind
void func_80029ED8(uint8_t* rdram, recomp_context* ctx);  // refresh the bar
void func_8002A0F8(uint8_t* rdram, recomp_context* ctx);  // count held kind runs
void func_8002A22C(uint8_t* rdram, recomp_context* ctx);  // move from the cursor by kind runs
void func_8002A028(uint8_t* rdram, recomp_context* ctx);  // first cached kind missing from the bar
void func_800290EC(uint8_t* rdram, recomp_context* ctx);  // held objects of a kind
void func_80029E48(uint8_t* rdram, recomp_context* ctx);  // move a node to another area
void func_80029538(uint8_t* rdram, recomp_context* ctx);  // set sprite and state
void func_80029204(uint8_t* rdram, recomp_context* ctx);  // take a free node
void func_800292B0(uint8_t* rdram, recomp_context* ctx);  // insertion point
void func_800291B4(uint8_t* rdram, recomp_context* ctx);  // link after
void func_80029394(uint8_t* rdram, recomp_context* ctx);  // unlink
void func_800293EC(uint8_t* rdram, recomp_context* ctx);  // enter the area run
void func_800296FC(uint8_t* rdram, recomp_context* ctx);  // attach a draw slot
void func_800294D4(uint8_t* rdram, recomp_context* ctx);  // sprite layer class
void func_8002BB04(uint8_t* rdram, recomp_context* ctx);  // carry scale
void func_8002BB50(uint8_t* rdram, recomp_context* ctx);  // hold scale
void func_8002BB9C(uint8_t* rdram, recomp_context* ctx);  // settle speed
void func_8002BBE8(uint8_t* rdram, recomp_context* ctx);  // bounce bit
void func_8002BC84(uint8_t* rdram, recomp_context* ctx);  // texture-filter command
void func_8002BD8C(uint8_t* rdram, recomp_context* ctx);  // the two angles
void func_80028400(uint8_t* rdram, recomp_context* ctx);  // scaled speed
}

#endif
