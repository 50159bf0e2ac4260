// Area views: the layered picture of an area in a layer group (up to four layer objects with
// their images, palettes and the area's polygon set), loaded from image sets named in a view
// section, released, swapped between groups 0 and 1, and the two polygon-set queries.
#ifndef GAME_AREA_VIEWS_H
#define GAME_AREA_VIEWS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// One image set of the AreaImageTable or the WindowImageTable.
struct AreaImageRecord {
    static constexpr uint32_t kSize = 32;
    static constexpr Field<int16_t> id1{0x00}, id2{0x02};
    static constexpr Field<uint32_t> image{0x04};     // virtual address of the coded image, 0 ends the table
    static constexpr Field<uint32_t> polygons{0x08};  // virtual address of the polygon set, 0 = none
    static constexpr Field<uint32_t> palettes{0x0C};
    static constexpr Field<uint32_t> layer_offset{0x10};  // 16-bit units from the table's end
};
static_assert(fits<AreaImageRecord>(AreaImageRecord::layer_offset));

inline constexpr uint32_t kAreaImageTableBytes = 6560;
inline constexpr uint32_t kWindowImageTableBytes = 160;

// 16-byte records of a polygon set, ended by a record whose first two words are both 0x8000.
struct AreaPolygon {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<int16_t> h(uint32_t i) { return {2 * i}; }
    static constexpr Field<uint16_t> kind{0x8};
    static constexpr Field<uint16_t> area1{0xA}, area2{0xC}, entry{0xE};  // map points
};
static_assert(fits<AreaPolygon>(AreaPolygon::entry));
inline constexpr uint16_t kPolygonKindMask = 0x7F00, kReferenceLine = 0x0300, kEntryPoint = 0x4000;

struct AreaPlacement {
    static constexpr uint32_t kSize = 30;
    static constexpr Field<float> entry_x{0x00}, entry_depth{0x04};
    static constexpr Field<float> first(uint32_t axis) { return {0x08 + 4 * axis}; }
    static constexpr Field<float> second(uint32_t axis) { return {0x10 + 4 * axis}; }
    static constexpr Field<uint16_t> low{0x18}, value{0x1A}, high{0x1C};
};
static_assert(fits<AreaPlacement>(AreaPlacement::high));

inline constexpr Global<float> AreaReferenceZ{0x801A8E38};
inline constexpr Global<int16_t> AreaEntryIndex{0x801A7268};

// The result of the section loader for a set that is missing (or cannot be loaded whole).
inline constexpr int32_t kViewSetMissing = 1;

// Number of 16-byte records before the end record of the polygon set at `set`, never past
// the heap block holding it; -1 when the set has no end record inside its block.
int32_t polygon_count(uint8_t* rdram, GuestAddr set);
// The polygon set of view group 0's first object (0 when none).
GuestAddr group0_polygons(uint8_t* rdram);
// Whether group `g` (0 or 1) holds a view.
bool group_holds_view(uint8_t* rdram, uint32_t g);

}  // namespace game

extern "C" {
void func_80004CD4(uint8_t* rdram, recomp_context* ctx);  // load a view section
void func_80005124(uint8_t* rdram, recomp_context* ctx);  // load an area's view into group 0
void func_800051D4(uint8_t* rdram, recomp_context* ctx);  // the same into group 1
void func_80005460(uint8_t* rdram, recomp_context* ctx);  // release group 0
void func_800055DC(uint8_t* rdram, recomp_context* ctx);  // release group 1
void func_80005284(uint8_t* rdram, recomp_context* ctx);  // swap groups 0 and 1
void func_80005758(uint8_t* rdram, recomp_context* ctx);  // does group 0 hold a view
void func_800057E8(uint8_t* rdram, recomp_context* ctx);  // does group 1 hold a view
void func_80004ADC(uint8_t* rdram, recomp_context* ctx);  // AreaReferenceZ from group 0
void func_800047C8(uint8_t* rdram, recomp_context* ctx);  // entry point of group 0
}

#endif
