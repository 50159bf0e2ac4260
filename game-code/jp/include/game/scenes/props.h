// The prop list: the area's animated multi-part sprites, their kind lookup, per-frame update
// (bobbing, the image cycle, the timed run) and sprite switch.
#ifndef GAME_SCENES_PROPS_H
#define GAME_SCENES_PROPS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

struct Prop {
    static constexpr uint32_t kSize = 72;
    static constexpr Field<uint8_t> flags{0x00};
    static constexpr Field<int16_t> area_a{0x02}, area_b{0x04}, id{0x06};
    static constexpr Field<int16_t> group{0x08}, image{0x0A}, type{0x0C}, counter{0x0E};
    static constexpr Field<float> phase{0x10}, x{0x14}, y{0x18}, home_x{0x1C}, home_y{0x20};
    static constexpr Field<uint32_t> objects{0x24}, records{0x28};
    static constexpr Field<int16_t> animation{0x2C};
    static constexpr Field<int32_t> parts{0x30}, eight{0x34}, order_key{0x38}, alpha{0x3C};
    static constexpr Field<uint32_t> prev{0x40}, next{0x44};
};
static_assert(fits<Prop>(Prop::next));

struct PropTemplate {
    static constexpr uint32_t kSize = 32;
    static constexpr Field<int16_t> group{0x0}, image{0x2}, type{0x4};
    static constexpr Field<uint32_t> objects{0x8}, records{0xC};
    static constexpr Field<int16_t> animation{0x10};
    static constexpr Field<int32_t> eight{0x14}, order_key{0x18}, alpha{0x1C};
};
static_assert(fits<PropTemplate>(PropTemplate::alpha));

inline constexpr Global<uint32_t> PropListHead{0x8018165C};
inline constexpr GuestAddr kPropPartCounts = 0x800D9DD0u;
inline constexpr GuestAddr kPropKindTable = 0x800E3B8Cu;
inline constexpr uint32_t kPropKindEntrySize = 18;

namespace prop {
inline constexpr uint8_t kSkipStep = 0x1, kEnded = 0x2, kCycleArmed = 0x4, kCycleStep = 0x8;
inline constexpr int16_t kIdle = -1, kInert = 0, kBobbing = 1, kCycle = 2, kTimedRun = 3;
inline constexpr int16_t kImageRest = 580, kImageRising = 582, kImageTop = 583;
inline constexpr int16_t kTimedRunFrames = 600;
}  // namespace prop

}  // namespace game

extern "C" {
void func_8008250C(uint8_t* rdram, recomp_context* ctx);  // is a definition a prop here, its parts
void func_80082958(uint8_t* rdram, recomp_context* ctx);  // the props' frame
void func_80082D18(uint8_t* rdram, recomp_context* ctx);  // switch a prop's sprite
void func_80082C04(uint8_t* rdram, recomp_context* ctx);  // the bobbing step (prop_list)
void func_80082DD4(uint8_t* rdram, recomp_context* ctx);  // draw one prop (prop_list)
}

#endif
