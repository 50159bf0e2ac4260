// Models of the model asset area: the texture and vertex loaders, the compiler that turns a
// model's record stream into an F3D display list (with smoothed normals for lit models), the
// two pack loaders and the double-buffered free lists of blocks a list may still be drawing.
#ifndef GAME_MODEL_RESOURCES_H
#define GAME_MODEL_RESOURCES_H

#include "game/kit/guest.h"

namespace game {

// The asset area: ROM base and virtual base, written by SysMain.
inline constexpr Global<uint32_t> ModelAssetRomBase{0x8015FB78};
inline constexpr Global<uint32_t> ModelAssetVirtualBase{0x8015FB80};

// Model record streams by model id (u16), in the game image.
inline constexpr GuestAddr ModelTable = 0x800E4110u;
inline constexpr GuestAddr kModelTextureTable = 0x80A04CE0u;  // virtual
inline constexpr GuestAddr kModelVertexTable = 0x80A225B0u;   // virtual
inline constexpr Global<uint32_t> ModelTextureTableWord{0x8015FB88};
inline constexpr Global<uint32_t> ModelVertexTableWord{0x8015FBA8};
inline constexpr Global<uint32_t> AssetOffsetWord{0x801705B0};
// The scratch area that word opens (at least 104 bytes), used in turn by the message window's
// text copy, the sprite-bounds queries and the HUD build; nothing in it outlives another user.
inline constexpr GuestAddr SharedScratch = AssetOffsetWord.addr;
inline constexpr uint32_t kSharedScratchSize = 104;

// The scratch region shared by the limited decoder, the packs and the compiler.
inline constexpr uint32_t kScratchBufferSize = 0x10100;
inline constexpr GuestAddr kScratchBufferEnd = 0x801604A8u + kScratchBufferSize;  // 0x801705A8
inline constexpr GuestAddr kModelStream = 0x801684A8u;  // the compiler's record stream
inline constexpr uint32_t kCompileVertexLimit = kModelStream - 0x801604A8u;  // 0x8000

// Game-image doubles: the normals' length and the vertex entries per uncompressed byte.
inline constexpr Global<double> NormalLength{0x800EF928};
inline constexpr Global<double> VertexEntriesPerByte{0x800EF930};

// Pack results.
inline constexpr Global<uint32_t> ModelDataPack{0x801601D4};
inline constexpr Global<uint16_t> ModelDataPackCount{0x801601D8};
inline constexpr Global<uint32_t> ModelListPack{0x801601C8};
inline constexpr Global<uint16_t> ModelListPackCount{0x801601D0};

// The console vertex as the loader fills it.
struct ConsoleVertex {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<int16_t> pos(uint32_t axis) { return {2 * axis}; }
    static constexpr Field<uint16_t> unset{6};  // 1 until the first normal component is written
    static constexpr Field<int16_t> s{8}, t{10};
    static constexpr Field<int8_t> c(uint32_t i) { return {12 + i}; }
};
static_assert(fits<ConsoleVertex>(ConsoleVertex::c(3)));

// Free lists: a node (and a header) is {block, next node}.
struct FreeListNode {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<uint32_t> block{0x0};
    static constexpr Field<uint32_t> next{0x4};
};
static_assert(fits<FreeListNode>(FreeListNode::next));

inline constexpr Global<uint8_t> ModelFreeGeneration{0x80160448};
inline constexpr GuestAddr kTextureFreeLists = 0x8015FB90u;  // generation 0, generation 1 at +8
inline constexpr Global<uint32_t> TextureFreeTail{0x8015FBA4};
inline constexpr GuestAddr kVertexFreeLists = 0x8015FBB0u;
inline constexpr Global<uint32_t> VertexFreeTail{0x8015FBC0};

// The model free lists as the pool allocation leaves them: generation 0, all lists empty.
void reset_model_free_lists(uint8_t* rdram);

// Puts a model block on the current generation's texture free list, so the flip that makes this
// generation current again frees it (with the textures queued beside it), not the caller now:
// frames already handed to the renderer may still draw it.
void defer_model_free(uint8_t* rdram, recomp_context* ctx, GuestAddr block);

}  // namespace game

extern "C" {
void func_800AF72C(uint8_t* rdram, recomp_context* ctx);  // load a model data pack
void func_800AF92C(uint8_t* rdram, recomp_context* ctx);  // compile a model list
void func_800AFB70(uint8_t* rdram, recomp_context* ctx);  // compile one model
void func_800B08FC(uint8_t* rdram, recomp_context* ctx);  // load a texture
void func_800B0A3C(uint8_t* rdram, recomp_context* ctx);  // load a vertex block
void func_800AFAB0(uint8_t* rdram, recomp_context* ctx);  // write one normal component
void func_800B0D30(uint8_t* rdram, recomp_context* ctx);  // free a free list
void func_800B0E08(uint8_t* rdram, recomp_context* ctx);  // flip the free-list generation
}

#endif
