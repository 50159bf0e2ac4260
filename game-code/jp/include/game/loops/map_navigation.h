// Map navigation: the frame loop of the two world maps, in which the stick moves a marker
// between the map's locations, each location shows its picture and text, and A or Z leaves
// for the location's area. Also the menu shortcut Process type of the same code module.
#ifndef GAME_MAP_NAVIGATION_H
#define GAME_MAP_NAVIGATION_H

#include "game/graphics/gfx_objects.h"
#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// The loop's state, a guest local of the loop.
struct MapNavState {
    static constexpr uint32_t kSize = 848;
    static constexpr uint32_t sprite = 0x000;  // the picture's sprite record
    static constexpr SubRecord<GfxObject> picture{0x040};
    static constexpr Field<float> phase_timer{0x1A0};
    static constexpr Field<float> picture_target(uint32_t axis) { return {0x1A4 + 4 * axis}; }
    static constexpr Field<float> picture_velocity(uint32_t axis) { return {0x1AC + 4 * axis}; }
    static constexpr Field<float> scale_step{0x1B4};
    static constexpr Field<float> spin_step(uint32_t axis) { return {0x1B8 + 4 * axis}; }  // about X, Y
    static constexpr SubRecord<GfxObject> marker{0x1C8};
    static constexpr Field<float> marker_timer{0x328};
    static constexpr Field<float> marker_pos(uint32_t axis) { return {0x32C + 4 * axis}; }
    static constexpr Field<float> marker_target(uint32_t axis) { return {0x334 + 4 * axis}; }
    static constexpr Field<float> marker_velocity(uint32_t axis) { return {0x33C + 4 * axis}; }
    static constexpr Field<int32_t> current{0x344}, next{0x348};
    static constexpr Field<uint32_t> flags{0x34C};
};
static_assert(fits<MapNavState>(MapNavState::flags));

namespace map_flag {
inline constexpr uint32_t kMoving = 0x1, kStickLocked = 0x2, kTextShown = 0x4, kPlaced = 0x8, kLeaving = 0x8000;
inline constexpr uint32_t kPictureShown = 0x10000, kPictureHidden = 0x20000, kPictureRising = 0x40000, kPictureFlying = 0x80000;
}  // namespace map_flag

// One location of a map; the table ends at a record whose flag word is -2.
struct MapNode {
    static constexpr uint32_t kSize = 48;
    static constexpr Field<int32_t> event_flag{0x00};  // needed to move here, -1 = none
    static constexpr Field<int32_t> picture{0x04};     // -1 = none
    static constexpr Field<int32_t> palette{0x08};
    static constexpr Field<int32_t> event{0x0C};  // EventNumber on leaving, -1 = unchanged
    static constexpr Field<int32_t> neighbour(uint32_t direction) { return {0x10 + 4 * direction}; }
};
static_assert(fits<MapNode>(MapNode::neighbour(7)));
inline constexpr int32_t kMapNodeEnd = -2;

// Stick directions, the index of a node's neighbour words.
enum MapDirection : int32_t { kMapUp, kMapDown, kMapLeft, kMapRight, kMapUpLeft, kMapDownLeft, kMapUpRight, kMapDownRight, kMapNone = -1 };

// The maps' data in the game image and the event assets.
struct MapData {
    GuestAddr nodes, text_offsets, text_base;
    uint32_t blinking_object;  // of view group 0
};
inline constexpr MapData kMapData[2] = {{0x800D9F90u, 0x809975C0u, 0x80997600u, 2}, {0x800DA230u, 0x80997740u, 0x80997770u, 1}};
// The double the picture's third scale factor flies off towards.
inline constexpr Global<double> MapFlyOffScale{0x800ED1D0};

inline constexpr Global<uint32_t> MapNodeText{0x801AA4C0}, MapTextOffsets{0x801AA4C4}, MapTextBase{0x801AA4C8},
    MapNodeTable{0x801AA4CC}, MapPaletteCopies{0x801AA4D0}, MapSavedPalette{0x801AA4D4}, MapPaletteToggle{0x801AA4D8};
inline constexpr Global<int16_t> MapResumeNode{0x801A7294}, MapResumeMap{0x801A72A0};

inline constexpr uint32_t kPaletteBytes = 512;
// Process type whose record stands still while a map is shown.
inline constexpr int32_t kMapFrozenType = 16;

// The direction the stick selects (kMapNone within +-50 on both axes).
MapDirection map_direction(float x, float y);
// The number of node records before the table's end record; 0 for a table whose end lies
// outside memory.
int32_t map_node_count(uint8_t* rdram, GuestAddr table);

}  // namespace game

extern "C" {
void func_800077A0(uint8_t* rdram, recomp_context* ctx);  // the map loop
void func_8000849C(uint8_t* rdram, recomp_context* ctx);  // one map step
void func_80008FF0(uint8_t* rdram, recomp_context* ctx);  // place the marker or start a move
void func_80008F58(uint8_t* rdram, recomp_context* ctx);  // the area of the current node
void func_80009484(uint8_t* rdram, recomp_context* ctx);  // arrival
void func_8000975C(uint8_t* rdram, recomp_context* ctx);  // the picture flies off
void func_800098F0(uint8_t* rdram, recomp_context* ctx);  // the picture's animation
void func_80009C64(uint8_t* rdram, recomp_context* ctx);  // a node's text
void func_80009D34(uint8_t* rdram, recomp_context* ctx);  // flag markers in the palette
void func_80009E5C(uint8_t* rdram, recomp_context* ctx);  // palette switch
void func_80009F10(uint8_t* rdram, recomp_context* ctx);  // the saved palette back
void func_80009F70(uint8_t* rdram, recomp_context* ctx);  // menu shortcut init
void func_80009FA4(uint8_t* rdram, recomp_context* ctx);  // menu shortcut update
}

#endif
