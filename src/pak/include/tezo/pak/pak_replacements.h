// The console library's Controller Pak calls, served from the file-backed images of
// ControllerPaks. Each has the translated-function signature: guest arguments in a0-a3 and the
// words at sp+16 onward, the result code (pak_image.h) in v0.
//
// A guest address argument that does not lie in guest memory is refused with kBadRange and
// nothing is transferred.
#pragma once

#include <cstdint>

#include "recomp.h"

namespace tezo::pak {

// The 5-bit check value of a pak address (its low 11 bits).
uint8_t address_crc(uint32_t address);
// The 8-bit check value of a 32-byte data block.
uint8_t data_crc(const uint8_t* block32);

}  // namespace tezo::pak

extern "C" {
void osPfsInit_recomp(uint8_t* rdram, recomp_context* ctx);
void osPfsIsPlug_recomp(uint8_t* rdram, recomp_context* ctx);
void osPfsChecker_recomp(uint8_t* rdram, recomp_context* ctx);
void osPfsFreeBlocks_recomp(uint8_t* rdram, recomp_context* ctx);
void osPfsNumFiles_recomp(uint8_t* rdram, recomp_context* ctx);
void osPfsFindFile_recomp(uint8_t* rdram, recomp_context* ctx);
void osPfsFileState_recomp(uint8_t* rdram, recomp_context* ctx);
void osPfsAllocateFile_recomp(uint8_t* rdram, recomp_context* ctx);
void osPfsReadWriteFile_recomp(uint8_t* rdram, recomp_context* ctx);
void osPfsDeleteFile_recomp(uint8_t* rdram, recomp_context* ctx);
void osPfsGetLabel_recomp(uint8_t* rdram, recomp_context* ctx);
void osPfsSetLabel_recomp(uint8_t* rdram, recomp_context* ctx);
void __osPfsSelectBank_recomp(uint8_t* rdram, recomp_context* ctx);
void __osPfsRWInode_recomp(uint8_t* rdram, recomp_context* ctx);
void __osContRamRead_recomp(uint8_t* rdram, recomp_context* ctx);
void __osContRamWrite_recomp(uint8_t* rdram, recomp_context* ctx);
void __osContAddressCrc_recomp(uint8_t* rdram, recomp_context* ctx);
void __osContDataCrc_recomp(uint8_t* rdram, recomp_context* ctx);
}
