// Area geometry: the current area's regions (exits, walls and marked places, in the area's
// plane), the hit record every search fills, the searches by segment, by a sprite's boxes and
// from an earlier hit, the box-overlap test of two sprites and the push-out of a box from the
// region it touches.
#ifndef GAME_BEHAVIOUR_AREA_GEOMETRY_H
#define GAME_BEHAVIOUR_AREA_GEOMETRY_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// A region is an AreaPolygon record of the area's polygon set (game/loops/area_views.h); its
// word +8 holds the off bit (15), the kind (bits 8-15), the kind-1 value (bits 6-7) and the side
// code (bits 2-5).
inline constexpr uint16_t kRegionOff = 0x8000;
inline constexpr uint16_t kRegionKind0 = 0x0000, kRegionKind1 = 0x0100, kRegionKind2 = 0x0200;
inline constexpr uint16_t kNoRegionShape = 0xFFFF;
// Kind masks of the searches.
inline constexpr uint16_t kFindExits = 0x1, kFindKind1 = 0x2, kFindWalls = 0x4;

// Four f32 {x0, y0, x1, y1}, x0 <= x1 and y0 <= y1.
struct Box {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<float> x0{0x0}, y0{0x4}, x1{0x8}, y1{0xC};
};
static_assert(fits<Box>(Box::y1));
inline constexpr uint32_t kMaxQueryBoxes = 8;

struct RegionHit {
    static constexpr uint32_t kSize = 168;
    static constexpr Field<float> low_x{0x00}, low_y{0x04}, high_x{0x08}, high_y{0x0C};
    static constexpr Field<uint16_t> kind{0x10};  // flags & 0xFF00
    static constexpr Field<uint16_t> flags{0x12};
    static constexpr Field<int16_t> index{0x14};  // -1: no hit
    static constexpr Field<uint8_t> side{0x16};
    // Kind 0: the loaded RegionShape block (0 = none), then the region's +12 and +14.
    static constexpr Field<uint32_t> shape{0x18};
    static constexpr Field<uint16_t> exit_value2{0x1C}, exit_value3{0x1E};
    // Kind 1: the region's +10, +12, +14 and the kind-1 value.
    static constexpr Field<uint16_t> value1{0x18}, value2{0x1A}, value3{0x1C};
    static constexpr Field<uint8_t> kind1_value{0x1E};
    static constexpr GuestAddr box(GuestAddr hit, uint32_t i) { return hit + 0x20 + Box::kSize * i; }
    static constexpr Field<int32_t> box_count{0xA0};
    static constexpr Field<int32_t> touching{0xA4};
};
static_assert(fits<RegionHit>(RegionHit::touching));

inline constexpr uint32_t kRegionShapeBytes = 40;
inline constexpr uint32_t kRegionShapeEntries = 54;
inline constexpr GuestAddr RegionShapeTable = 0x807A7B08u;  // virtual, in the area data segment

// The area's regions (the polygon set of view group 0) and how many there are before the end
// record; 0 regions when the area has none or the set has no end inside its block.
struct AreaRegions {
    GuestAddr list = 0;
    int32_t count = 0;
};
AreaRegions area_regions(uint8_t* rdram);

// Gives back the shape block a kind-0 hit holds and clears its word.
void release_hit_shape(uint8_t* rdram, recomp_context* ctx, GuestAddr hit);

}  // namespace game

extern "C" {
void func_80078628(uint8_t* rdram, recomp_context* ctx);  // search from a region index
void func_800782A8(uint8_t* rdram, recomp_context* ctx);  // search with a segment's box
void func_80077FF0(uint8_t* rdram, recomp_context* ctx);  // search with a sprite's boxes
void func_800783EC(uint8_t* rdram, recomp_context* ctx);  // the next hit
void func_800780C0(uint8_t* rdram, recomp_context* ctx);  // the next hit, boxes moved
void func_80078A8C(uint8_t* rdram, recomp_context* ctx);  // first overlapping pair of two box lists
void func_800784E8(uint8_t* rdram, recomp_context* ctx);  // the boxes of two sprites that overlap
void func_8007959C(uint8_t* rdram, recomp_context* ctx);  // copy a region into a hit
void func_800797F4(uint8_t* rdram, recomp_context* ctx);  // load a region shape
void func_80079404(uint8_t* rdram, recomp_context* ctx);  // fill a hit
void func_8007915C(uint8_t* rdram, recomp_context* ctx);  // push-out from a hit
void func_80078168(uint8_t* rdram, recomp_context* ctx);  // push-out of an object, with its line
void func_80078494(uint8_t* rdram, recomp_context* ctx);  // push-out, ten-word form
}

#endif
