// Traps and status-register access of translated code.
#include <recomp.h>

#include <n64os/error_handling.h>

#include <cstdio>

extern "C" void switch_error(const char* function_name, uint32_t vram, uint32_t jump_table) {
    std::printf("Switch-case out of bounds in %s at 0x%08X for jump table at 0x%08X\n", function_name, vram, jump_table);
    // Flushed first, so the message is out however the exit call ends the process.
    std::fflush(stdout);
    n64os::error_handling::quick_exit(__FILE__, __LINE__, __func__, 1);
}

extern "C" void do_break(uint32_t vram) {
    std::printf("Encountered break at original vram 0x%08X\n", vram);
    std::fflush(stdout);
    n64os::error_handling::quick_exit(__FILE__, __LINE__, __func__, 1);
}

extern "C" void cop0_status_write(recomp_context* ctx, gpr value) {
    const uint32_t new_status = static_cast<uint32_t>(value);
    uint32_t changed = new_status ^ ctx->cop0_status;
    // FR is the one bit acted on. It moves the base of the odd registers: 260 with FR clear is the
    // upper word of slot 0, 264 with FR set is the start of slot 1, which gives odd registers
    // slots of their own.
    if (changed & RECOMP_STATUS_FR) {
        const uint32_t fr = (new_status & RECOMP_STATUS_FR) ? 1u : 0u;
        ctx->f_odd = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(ctx) + 260 + 4 * fr);
        ctx->fr_mode = static_cast<uint8_t>(fr);
        changed &= ~RECOMP_STATUS_FR;
    }
    // FR is already masked out here, so a write that flips FR together with another bit still
    // exits.
    if (changed != 0) {
        std::printf("Unhandled status register bits changed: 0x%08X\n", changed);
        std::fflush(stdout);
        n64os::error_handling::quick_exit(__FILE__, __LINE__, __func__, 1);
    }
    ctx->cop0_status = new_status;
}

extern "C" gpr cop0_status_read(recomp_context* ctx) { return S32(ctx->cop0_status); }
