// A cartridge read from a game thread as the game's PI wrappers make one.
#ifndef HARNESS_CART_DMA_H
#define HARNESS_CART_DMA_H

#include <recomp.h>
#include <recomp/guest_memory.h>
#include <recomp/pi.h>

#include <cstdint>

namespace harness {

// osPiStartDma of `size` bytes from ROM offset `rom_offset` to guest `ram`, posting to `queue`
// when done: arguments in a0-a3 and on the stack, for which the stack pointer drops by 0x20.
inline void start_rom_dma(uint8_t* rdram, recomp_context* ctx, uint32_t io_msg, uint32_t rom_offset, uint32_t ram,
                          uint32_t size, uint32_t queue) {
    namespace g = recomp::guest;
    const uint32_t sp = g::from_register(ctx->r29) - 0x20;
    ctx->r29 = S32(sp);
    ctx->r4 = S32(io_msg);
    ctx->r5 = 0;
    ctx->r6 = 0;
    ctx->r7 = S32(0xB0000000u + rom_offset);
    g::store_u32(rdram, sp + 16, ram);
    g::store_u32(rdram, sp + 20, size);
    g::store_u32(rdram, sp + 24, queue);
    osPiStartDma_recomp(rdram, ctx);
}

}  // namespace harness

#endif
