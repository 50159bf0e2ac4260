// Boot: the runtime stores and verifies the generated ROM, copies the first MiB of code to the
// entry point, writes the boot words and runs the entry on the Game Start Thread; closing the
// "window" then shuts everything down cleanly.
#include "harness.h"

#include <recomp/guest_memory.h>
#include <recomp/runtime.h>

#include <n64os/threads.h>

namespace {

namespace g = recomp::guest;

constexpr uint8_t code_seed = 0x5A;

void boot_entry(uint8_t* rdram, recomp_context* ctx) {
    HARNESS_CHECK(!harness::on_main_thread(), "the entry runs on its own thread");
    HARNESS_CHECK(n64os::is_entrypoint_thread(), "the entry runs on the entry thread");
    HARNESS_CHECK(g::load_u32(rdram, 0x80000300u) == 1, "TV type word");
    HARNESS_CHECK(g::load_u32(rdram, 0x80000308u) == 0xB0000000u, "cartridge base word");
    HARNESS_CHECK(g::load_u32(rdram, 0x8000030Cu) == 0, "reset type word");
    HARNESS_CHECK(g::load_u32(rdram, 0x80000318u) == 0x800000u, "memory size word");

    std::vector<uint8_t> code(harness::code_section_size);
    g::copy_from_guest(rdram, code.data(), harness::entry_address, code.size());
    const auto& rom = harness::rom_image();
    HARNESS_CHECK(std::equal(code.begin(), code.end(), rom.begin() + harness::code_rom_offset),
                  "the first MiB of code sits at the entry point");
    // Byte order as the guest sees it: the word at the entry is the ROM's big-endian word.
    HARNESS_CHECK(g::load_u32(rdram, harness::entry_address) ==
                      (uint32_t{rom[0x1000]} << 24 | uint32_t{rom[0x1001]} << 16 | uint32_t{rom[0x1002]} << 8 | rom[0x1003]),
                  "code word order");

    HARNESS_CHECK(ctx->fr_mode == 0, "boot record starts with FR clear");
    osGetMemSize_recomp(rdram, ctx);
    HARNESS_CHECK(ctx->r2 == 0x800000u, "osGetMemSize");
    HARNESS_CHECK(recomp::get_game_status() == recomp::GameStatus::Running, "game status Running");

    harness::note("[boot] entry ran");
    harness::finish();
}

}  // namespace

HARNESS_SCENARIO(boot) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, boot_entry}};
    s.build_rom = [] { return harness::RomBuilder().pattern(harness::code_rom_offset, harness::code_section_size, code_seed).build(); };
    return s;
}
