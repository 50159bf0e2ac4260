// Screen layers: the sixteen layer objects in four groups, their moves and scroll limits,
// flags and camera masks, palette conversion, and the loading of layer sets from the ROM.
#ifndef GAME_LAYERS_H
#define GAME_LAYERS_H

#include "game/graphics/gfx_objects.h"

namespace game {

inline constexpr uint32_t kLayerCount = 16;
inline constexpr GlobalRecords<GfxObject, kLayerCount> LayerObjects{0x801A7340};

struct LayerGroup {
    static constexpr uint32_t kSize = 12;
    static constexpr Field<uint32_t> first{0x0};
};
inline constexpr GlobalRecords<LayerGroup, 4> LayerGroups{0x801A8C18};

struct LayerMove {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<float> delta(uint32_t axis) { return {4 * axis}; }
    static constexpr Field<uint32_t> clamp_flags{0xC};
};
inline constexpr GlobalRecords<LayerMove, kLayerCount> LayerMoves{0x801A8C70};
inline constexpr uint32_t kClampedRight = 0x1, kClampedLeft = 0x2;

// Scroll-limit constants of the game data.
inline constexpr Global<double> LayerLeftLimit{0x800EF8D0}, LayerRightLimit{0x800EF8D8};

// Where a layer set's stream and image data lie in the ROM, as the main thread's start-up sets
// them: stream bases, and virtual/ROM base pairs, for layers 0-7 and 8-15.
inline constexpr Global<uint32_t> AreaLayerStreamRom{0x800F193C}, WindowLayerStreamRom{0x80153DB0};
inline constexpr Global<uint32_t> AreaDataRomBase{0x80153E2C}, AreaDataVirtualBase{0x801540D8};
inline constexpr Global<uint32_t> WindowDataRomBase{0x801560E0}, WindowDataVirtualBase{0x801560E8};
inline constexpr uint32_t kLayerSetOwner = 0x20000000;

struct LayerSetHeader {
    static constexpr uint32_t kSize = 32;
    static constexpr Field<uint32_t> image{0x04};
    static constexpr Field<uint32_t> sub_areas{0x08};
    static constexpr Field<uint32_t> palettes{0x0C};
    static constexpr Field<uint32_t> stream_offset{0x10};
};

}  // namespace game

extern "C" {
void func_800A6440(uint8_t* rdram, recomp_context* ctx);  // initialise the layer objects
void func_800AC890(uint8_t* rdram, recomp_context* ctx);  // clear the layer moves
void func_800A6514(uint8_t* rdram, recomp_context* ctx);  // initialise a loaded layer
void func_800A7160(uint8_t* rdram, recomp_context* ctx);  // place a layer by index
void func_800A7230(uint8_t* rdram, recomp_context* ctx);  // place a layer object
void func_800A6F20(uint8_t* rdram, recomp_context* ctx);  // camera mask of a group
void func_800AC920(uint8_t* rdram, recomp_context* ctx);  // record a layer move
void func_800AC978(uint8_t* rdram, recomp_context* ctx);  // horizontal scroll clamp
void func_800ACB48(uint8_t* rdram, recomp_context* ctx);  // move group 0 by its moves
void func_800AC7F8(uint8_t* rdram, recomp_context* ctx);  // convert palettes
void func_800A6670(uint8_t* rdram, recomp_context* ctx);  // repoint a group
void func_800A72BC(uint8_t* rdram, recomp_context* ctx);  // add a layer to the draw list
void func_800ACC34(uint8_t* rdram, recomp_context* ctx);  // move a layer
void func_800ACD90(uint8_t* rdram, recomp_context* ctx);  // read a layer's position
void func_800A7050(uint8_t* rdram, recomp_context* ctx);  // set layer flags
void func_800A70D8(uint8_t* rdram, recomp_context* ctx);  // clear layer flags
void func_800A66EC(uint8_t* rdram, recomp_context* ctx);  // load a layer set
}

#endif
