// The game heap (16-byte units, first fit, merging, lock bit and purge), the memory copy and
// compare loops, and SysMem_DmaCopy, the one road from the cartridge into RAM.
#ifndef GAME_SYSMEM_H
#define GAME_SYSMEM_H

#include "game/kit/guest.h"

namespace game {

// Header in front of every heap block; the caller's address is the header + 16.
struct SysMemBlock {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<uint32_t> prev{0x0};   // the first block points at itself
    static constexpr Field<uint32_t> next{0x4};   // the last block points at the arena end
    static constexpr Field<int32_t> units{0x8};   // 16-byte units, header included
    static constexpr Field<uint32_t> flags{0xC};
};
static_assert(fits<SysMemBlock>(SysMemBlock::flags));

inline constexpr uint32_t kBlockUsed = 0x1;
inline constexpr uint32_t kBlockLocked = 0x2;

inline constexpr GuestAddr kHeapArenaStart = 0x80225800u;
inline constexpr GuestAddr kHeapArenaEnd = 0x803DA7F0u;
inline constexpr uint32_t kHeapArenaUnits = (kHeapArenaEnd - kHeapArenaStart) / 16;  // 111871

inline constexpr Global<uint32_t> SysMemHeapHead{0x801825DC};
inline constexpr Global<uint32_t> SysMemHeapEnd{0x801825E8};
inline constexpr Global<uint16_t> SysMemBlockCount{0x80182638};
inline constexpr Global<uint32_t> DmaModeFlags{0x80182640};

// 64 KiB scratch array; the bounce buffer of SysMem_DmaCopy starts at its first 16-byte
// boundary. Spi decodes into the array itself.
inline constexpr GuestAddr ScratchBuffer64K = 0x801604A8u;
inline constexpr GuestAddr kDmaBounceBuffer = 0x801604B0u;
inline constexpr uint32_t kDmaBounceSize = 0x10000;

// The one I/O request record and the completion queue of every game PI transfer.
inline constexpr GuestAddr DmaIoMessage = 0x80187B58u;
inline constexpr GuestAddr DmaReplyQueue = 0x80187BC0u;

// Bytes from addr to the end of the used heap block holding it; 0 when no used block does.
uint32_t heap_block_room(uint8_t* rdram, GuestAddr addr);

}  // namespace game

extern "C" {
void SysMem_HeapInit(uint8_t* rdram, recomp_context* ctx);
void SysMem_HeapAlloc(uint8_t* rdram, recomp_context* ctx);
void SysMem_HeapAllocMark(uint8_t* rdram, recomp_context* ctx);
void SysMem_Free(uint8_t* rdram, recomp_context* ctx);
void SysMem_MarkHeap(uint8_t* rdram, recomp_context* ctx);
void func_800BCCE4(uint8_t* rdram, recomp_context* ctx);  // unlock a used block
void func_800BCB10(uint8_t* rdram, recomp_context* ctx);  // unlock, then free
void func_800BCB54(uint8_t* rdram, recomp_context* ctx);  // purge unlocked blocks
void func_800BCBF8(uint8_t* rdram, recomp_context* ctx);  // free every used block
void SysMem_GetUnlockedSize(uint8_t* rdram, recomp_context* ctx);
void SysMem_GetLockedSize(uint8_t* rdram, recomp_context* ctx);
void SysMem_GetFreeSpace(uint8_t* rdram, recomp_context* ctx);
void SysMem_Copy8(uint8_t* rdram, recomp_context* ctx);
void SysMem_Copy16(uint8_t* rdram, recomp_context* ctx);
void SysMem_Copy32(uint8_t* rdram, recomp_context* ctx);
void SysMem_Copy64(uint8_t* rdram, recomp_context* ctx);
void SysMem_Bcmp(uint8_t* rdram, recomp_context* ctx);
void func_800BCF78(uint8_t* rdram, recomp_context* ctx);  // zero 2n - 2 words
void SysMem_GetPhysicalAddressFromVirtual(uint8_t* rdram, recomp_context* ctx);
void SysMem_DmaCopy(uint8_t* rdram, recomp_context* ctx);
void func_800BD620(uint8_t* rdram, recomp_context* ctx);  // set DmaModeFlags bits
void func_800BD664(uint8_t* rdram, recomp_context* ctx);  // clear DmaModeFlags bits
void func_800BD6B0(uint8_t* rdram, recomp_context* ctx);  // set DmaModeFlags
void func_800BD6C8(uint8_t* rdram, recomp_context* ctx);  // read DmaModeFlags
}

#endif
