// Parallel-interface (cartridge) transfers as the game's library calls them: served at once on
// the calling game thread, completion posted through the external message queue.
#ifndef RECOMP_PI_H
#define RECOMP_PI_H

#include <cstdint>

#include <recomp.h>

namespace recomp {

// Physical address map of handle-based transfers.
inline constexpr uint32_t pi_sram_base = 0x08000000u;

// Guest addresses of the two PI handles, just past the console's 8 MiB.
inline constexpr uint32_t cart_handle_address = 0x80800000u;
inline constexpr uint32_t drive_handle_address = 0x8080005Cu;

// General PI transfer by physical address (direction 0 reads from the device).
void do_dma(uint8_t* rdram, int32_t queue, uint64_t ram_address, uint32_t physical_address, uint32_t size,
            uint32_t direction);

}  // namespace recomp

extern "C" {
void osPiStartDma_recomp(uint8_t* rdram, recomp_context* ctx);
void osEPiStartDma_recomp(uint8_t* rdram, recomp_context* ctx);
void osEPiReadIo_recomp(uint8_t* rdram, recomp_context* ctx);
void osCartRomInit_recomp(uint8_t* rdram, recomp_context* ctx);
void osDriveRomInit_recomp(uint8_t* rdram, recomp_context* ctx);
void osPiGetStatus_recomp(uint8_t* rdram, recomp_context* ctx);
void osCreatePiManager_recomp(uint8_t* rdram, recomp_context* ctx);
void __osPiGetAccess_recomp(uint8_t* rdram, recomp_context* ctx);
void __osPiRelAccess_recomp(uint8_t* rdram, recomp_context* ctx);
void osPiRawStartDma_recomp(uint8_t* rdram, recomp_context* ctx);
void osEPiRawStartDma_recomp(uint8_t* rdram, recomp_context* ctx);
}

#endif
