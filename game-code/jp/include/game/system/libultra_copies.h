// The game image's own copies of console-library internals. The public library calls that
// used them land in the runtime's replacements, so nothing in the game calls these; they stay
// reachable by guest address (mods). The Controller Pak page routines address 32-byte blocks
// with the console's page-table values, which the runtime's pak images do not share: they
// refuse instead of writing whole pages into 32-byte buffers.
#ifndef GAME_LIBULTRA_COPIES_H
#define GAME_LIBULTRA_COPIES_H

#include "game/kit/guest.h"

namespace game {

inline constexpr GuestAddr FixedUpTask = 0x801AFB00u;
inline constexpr GuestAddr ContCommandBlock = 0x801AFB40u;
inline constexpr Global<uint32_t> ContCommandStatus{0x801AFB7C};
inline constexpr Global<uint8_t> ContCommandChannels{0x801AFB81};
inline constexpr GuestAddr PakCommandBlock = 0x801AFBD0u;
inline constexpr Global<uint32_t> PakCommandStatus{0x801AFC0C};
inline constexpr GlobalArray<uint32_t, 32> HwInterruptTable{0x800ECD20};
inline constexpr uint32_t kSerialBlockSize = 64;

// What the refused page routines answer: the pak is inconsistent with what they expect.
inline constexpr int32_t kPfsRefused = 3;

}  // namespace game

extern "C" {
void func_800C4468(uint8_t* rdram, recomp_context* ctx);  // video manager thread
void func_800C4E40(uint8_t* rdram, recomp_context* ctx);  // RSP task address fix-up
void func_800C56FC(uint8_t* rdram, recomp_context* ctx);  // controller read block
void __osPackResetData(uint8_t* rdram, recomp_context* ctx);
void func_800CE7B0(uint8_t* rdram, recomp_context* ctx);  // pak block-write block
void func_800CF5D4(uint8_t* rdram, recomp_context* ctx);  // pak block-read block
void __osPfsDeclearPage(uint8_t* rdram, recomp_context* ctx);
void __osClearPage(uint8_t* rdram, recomp_context* ctx);
void __osPfsReleasePages(uint8_t* rdram, recomp_context* ctx);
void __osBlockSum(uint8_t* rdram, recomp_context* ctx);
void func_800C71E8(uint8_t* rdram, recomp_context* ctx);  // next page of a chain
void bcopy_recomp(uint8_t* rdram, recomp_context* ctx);
void __osSumcalc(uint8_t* rdram, recomp_context* ctx);
void __osIdCheckSum(uint8_t* rdram, recomp_context* ctx);
void bzero_recomp(uint8_t* rdram, recomp_context* ctx);
void __osSetHWIntrRoutine(uint8_t* rdram, recomp_context* ctx);
}

#endif
