// The first game code after the entry stub: the boot procedure starts the idle thread, which
// sets up the heap, the thread slots and the ROM-transfer queue, starts the main thread and
// parks at the lowest priority.
#ifndef GAME_BOOT_H
#define GAME_BOOT_H

#include "game/kit/guest.h"

namespace game {

inline constexpr GuestAddr IdleThread = 0x80182650u;
inline constexpr GuestAddr kIdleStackTop = 0x801869C8u;
inline constexpr int32_t kIdleThreadId = 3;
inline constexpr int32_t kBootPriority = 10;
inline constexpr GuestAddr kIdleThreadEntry = 0x800BD76Cu;
inline constexpr GuestAddr kSysMainEntry = 0x80000450u;
inline constexpr GuestAddr MainThreadControl = 0x800F1918u;
inline constexpr GuestAddr PiManagerQueue = 0x80187B30u;
inline constexpr GuestAddr PiManagerBuffer = 0x80187A18u;
inline constexpr uint32_t kPiManagerCapacity = 50;
inline constexpr GuestAddr DmaReplyBuffer = 0x80187B78u;
inline constexpr uint32_t kDmaReplyCapacity = 16;
inline constexpr Global<uint32_t> TextSystemReady{0x8015F808};

}  // namespace game

extern "C" {
void Main_BootProc(uint8_t* rdram, recomp_context* ctx);
void Main_IdleThreadEntry(uint8_t* rdram, recomp_context* ctx);
void Main_Unused(uint8_t* rdram, recomp_context* ctx);
}

#endif
