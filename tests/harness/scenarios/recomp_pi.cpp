// Cartridge transfers from a game thread: the plain and handle-based ROM paths and the SRAM
// path, each waited for through its completion message; the SRAM write must reach the save
// file by the end of the run.
#include "harness.h"
#include "cart_dma.h"

#include <recomp/guest_memory.h>
#include <recomp/pi.h>

#include <n64os/messages.h>
#include <n64os/threads.h>

#include <filesystem>
#include <fstream>

namespace {

namespace g = recomp::guest;

// The entry starts one game thread, which checks its own fresh registers and then runs four
// transfers in turn: a plain ROM read, a ROM read through the cartridge handle, an SRAM write and
// an SRAM read. All of them share one message block, one queue and one buffer, so each completion
// must be received before the next transfer is set up. After shutdown the save file is read from
// disk to confirm that the SRAM write got there.
constexpr uint32_t thread_entry = 0x80000500u;
constexpr uint32_t thread_record = 0x80200000u;
constexpr uint32_t thread_stack_top = 0x80300000u;
constexpr uint32_t queue = 0x80200200u;
constexpr uint32_t queue_slots = 0x80200240u;
constexpr uint32_t received = 0x80200280u;
constexpr uint32_t io_msg = 0x80200300u;
constexpr uint32_t sram_handle = 0x80200400u;
constexpr uint32_t buffer = 0x80210000u;
constexpr uint32_t data_rom_offset = 0x110000u;
constexpr uint32_t data_size = 0x1000u;
constexpr uint8_t data_seed = 0x33;
constexpr uint32_t sram_word = 0x5AFEC0DEu;
constexpr uint32_t sram_offset = 0x200u;

// Waits for one completion, as the game's PI wrappers do.
bool wait_completion(uint8_t* rdram) {
    // Success takes both a return of 0 and a received message of 0.
    const int32_t r = n64os::osRecvMesg(rdram, static_cast<int32_t>(queue), static_cast<int32_t>(received),
                                        n64os::OS_MESG_BLOCK);
    return r == 0 && g::load_u32(rdram, received) == 0;
}

// Byte 0 of the range must match byte 0 of the pattern, so this suits transfers that begin at the
// start of the data.
bool buffer_holds_data(uint8_t* rdram, uint32_t at, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i)
        if (g::load_u8(rdram, at + i) != harness::pattern_byte(i, data_seed)) return false;
    return true;
}

void epi(uint8_t* rdram, recomp_context* ctx, uint32_t handle, uint32_t device, uint32_t ram, uint32_t size,
         uint32_t direction) {
    // Fills the message block's return queue, RAM address, device address and size, then passes
    // handle, block and direction in a0 to a2. Direction 0 reads into RAM and 1 writes to the
    // device. The device address is relative to the handle's base.
    g::store_u32(rdram, io_msg + 4, queue);
    g::store_u32(rdram, io_msg + 8, ram);
    g::store_u32(rdram, io_msg + 12, device);
    g::store_u32(rdram, io_msg + 16, size);
    ctx->r4 = S32(handle);
    ctx->r5 = S32(io_msg);
    ctx->r6 = direction;
    osEPiStartDma_recomp(rdram, ctx);
}

constexpr uint32_t thread_arg = 0x80123450u;

// A new game thread starts with every register 0 but sp and a0, and FR clear.
void check_fresh_thread_registers(const recomp_context* ctx) {
    // Walks r0 to r31 as one array, which relies on the context keeping them side by side and in
    // order.
    const gpr* regs = &ctx->r0;
    bool others_zero = true;
    for (int r = 0; r < 32; ++r)
        if (r != 4 && r != 29 && regs[r] != 0) others_zero = false;
    HARNESS_CHECK(others_zero, "fresh thread: other registers are 0");
    // The record keeps the stack top less the 16-byte argument area, as the console does.
    HARNESS_CHECK(ctx->r29 == S32(thread_stack_top - 16), "fresh thread: sp from the record");
    HARNESS_CHECK(ctx->r4 == S32(thread_arg), "fresh thread: a0 is the argument");
    // The 32 general registers of 8 bytes fill the first 256 bytes, so offset 260 is the upper
    // half of the first floating-point register, where odd registers live while FR is clear.
    HARNESS_CHECK(ctx->fr_mode == 0 && reinterpret_cast<const uint8_t*>(ctx->f_odd) == reinterpret_cast<const uint8_t*>(ctx) + 260,
                  "fresh thread: FR clear");
}

void transfer_thread(uint8_t* rdram, recomp_context* ctx) {
    // Has to come first, since the calls below put their arguments and results in the same
    // registers.
    check_fresh_thread_registers(ctx);
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(queue), static_cast<int32_t>(queue_slots), 4);

    harness::start_rom_dma(rdram, ctx, io_msg, data_rom_offset, buffer, data_size, queue);
    HARNESS_CHECK(wait_completion(rdram), "plain transfer completion");
    HARNESS_CHECK(buffer_holds_data(rdram, buffer, data_size), "plain transfer data");

    // Handle-based ROM transfer through the cartridge handle.
    osCartRomInit_recomp(rdram, ctx);
    const uint32_t cart = g::from_register(ctx->r2);
    // Clears the plain transfer's data, so the next check can't pass on leftovers.
    g::fill_guest(rdram, buffer, 0, data_size);
    // Starts 0x10 into the data and lands 2 bytes into the buffer, covering a RAM address that
    // isn't 8-byte aligned. The expected pattern therefore begins at index 0x10.
    epi(rdram, ctx, cart, data_rom_offset + 0x10, buffer + 2, 0x100, 0);
    HARNESS_CHECK(wait_completion(rdram), "handle transfer completion");
    for (uint32_t i = 0; i < 0x100; ++i)
        if (g::load_u8(rdram, buffer + 2 + i) != harness::pattern_byte(0x10 + i, data_seed)) {
            // Reports the first mismatch and stops, so one bad transfer doesn't give up to 256
            // failures.
            harness::fail("handle transfer data");
            break;
        }

    // SRAM through a handle with the SRAM base: write, then read back.
    g::store_u32(rdram, sram_handle + 0xC, 0xA8000000u);
    g::store_u32(rdram, buffer, sram_word);
    epi(rdram, ctx, sram_handle, sram_offset, buffer, 4, 1);
    HARNESS_CHECK(wait_completion(rdram), "SRAM write completion");
    // The read-back goes to a separate, cleared word, so the value found there must have come from
    // SRAM.
    g::store_u32(rdram, buffer + 0x20, 0);
    epi(rdram, ctx, sram_handle, sram_offset, buffer + 0x20, 4, 0);
    HARNESS_CHECK(wait_completion(rdram), "SRAM read completion");
    HARNESS_CHECK(g::load_u32(rdram, buffer + 0x20) == sram_word, "SRAM read-back");

    harness::note("[pi] transfers done");
    harness::finish();
    n64os::pause_self(rdram);
}

void pi_entry(uint8_t* rdram, recomp_context*) {
    n64os::osCreateThread(rdram, static_cast<int32_t>(thread_record), 1, static_cast<int32_t>(thread_entry),
                          static_cast<int32_t>(thread_arg),
                          static_cast<int32_t>(thread_stack_top), 10);
    n64os::osStartThread(rdram, static_cast<int32_t>(thread_record));
}

}  // namespace

HARNESS_SCENARIO(recomp_pi) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, pi_entry}, {thread_entry, transfer_thread}};
    s.build_rom = [] { return harness::RomBuilder().pattern(data_rom_offset, data_size, data_seed).build(); };
    s.after_shutdown = [](recomp::StartResult result) {
        // The save write was flushed by shutdown at the latest.
        std::ifstream in(harness::config_dir() / "saves" / "tezo_harness.bin", std::ios::binary);
        std::vector<uint8_t> save((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        HARNESS_CHECK(save.size() == 0x20000, "save file size");
        // Guards the indexing below when the file is missing or short.
        if (save.size() == 0x20000) {
            // Joins the bytes with the highest first: 5A, FE, C0, DE from offset 0x200 on give
            // 0x5AFEC0DE. The widening to 32 bits comes before the shifts, so the top byte can't
            // overflow an int.
            const uint32_t stored = uint32_t{save[sram_offset]} << 24 | uint32_t{save[sram_offset + 1]} << 16 |
                                    uint32_t{save[sram_offset + 2]} << 8 | save[sram_offset + 3];
            HARNESS_CHECK(stored == sram_word, "save file holds the SRAM write in big-endian order");
        }
        return (result == recomp::StartResult::Ok && harness::failure_count() == 0) ? 0 : 1;
    };
    return s;
}
