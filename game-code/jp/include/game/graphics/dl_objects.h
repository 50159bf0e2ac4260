// Objects that draw display lists prepared in guest memory: display-list objects, the
// per-frame pool of prepared lists queued with the current matrix, the object list the game
// loops walk, and the menu's frame objects.
#ifndef GAME_DL_OBJECTS_H
#define GAME_DL_OBJECTS_H

#include "game/graphics/gfx_objects.h"

namespace game {

// A queued display list: the front of a GfxObject with the list where the position lies.
struct DlDrawRecord {
    static constexpr uint32_t kSize = 216;
    static constexpr SubRecord<MtxF> world{0x80};
    static constexpr Field<uint32_t> flags{0xC0};
    static constexpr Field<uint16_t> cameraMask{0xC4};
    static constexpr Field<int32_t> order_key{0xC8};
    static constexpr Field<uint32_t> display_list{0xCC};
};
static_assert(fits<DlDrawRecord>(DlDrawRecord::display_list));

inline constexpr Global<uint32_t> PreparedListPool{0x801A8D74};
inline constexpr uint32_t kPreparedListFlags = 0x84000;
inline constexpr uint32_t kMenuObjectFlags = 0x108;
inline constexpr uint32_t kMenuPieceBlockSize = 360;

}  // namespace game

extern "C" {
void func_800A424C(uint8_t* rdram, recomp_context* ctx);  // prepare a display-list object
void func_800A4ED8(uint8_t* rdram, recomp_context* ctx);  // draw a display-list object
void func_800A4638(uint8_t* rdram, recomp_context* ctx);  // add with the caller's matrix
void func_800A3FC0(uint8_t* rdram, recomp_context* ctx);  // free an object and its buffers
void func_800A4104(uint8_t* rdram, recomp_context* ctx);  // unlink from the object list
void func_800A41B4(uint8_t* rdram, recomp_context* ctx);  // allocate the prepared-list pool
void func_800A42C8(uint8_t* rdram, recomp_context* ctx);  // queue a prepared list
void func_800A4BE4(uint8_t* rdram, recomp_context* ctx);  // draw a prepared list
void func_800A3918(uint8_t* rdram, recomp_context* ctx);  // create a menu object
void func_800A39C4(uint8_t* rdram, recomp_context* ctx);  // frame corners of a menu object
void func_800A4074(uint8_t* rdram, recomp_context* ctx);  // append to the object list
}

#endif
