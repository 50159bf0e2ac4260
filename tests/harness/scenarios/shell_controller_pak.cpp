// The Controller Pak through the port shell: one run of the game creates a note on channel 0's
// image and writes a save into it; a second run (a new process on the same configuration
// folder) finds the note and reads the save back. SHELL_PAK_MODE selects "write" or "read".
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"

#include <recomp/guest_memory.h>

#include "tezo/pak/controller_paks.h"
#include "tezo/pak/pak_replacements.h"

namespace {

namespace g = recomp::guest;

constexpr uint32_t kRecord = 0x80200000u;
constexpr uint32_t kName = 0x80200100u;
constexpr uint32_t kExt = 0x80200120u;
constexpr uint32_t kNote = 0x80200130u;
constexpr uint32_t kFree = 0x80200134u;
constexpr uint32_t kBuffer = 0x80210000u;
constexpr uint32_t kStack = 0x80300000u;
constexpr uint32_t kCompany = 0x3431;
constexpr uint32_t kGame = 0x4E545A4A;  // "NTZJ"
constexpr uint32_t kSaveSize = 600;

uint8_t save_byte(uint32_t i) { return uint8_t(i * 31 + 7); }

int32_t call(recomp_func_t* fn, uint8_t* rdram, recomp_context* ctx, std::initializer_list<uint32_t> args) {
    gpr* regs[4] = {&ctx->r4, &ctx->r5, &ctx->r6, &ctx->r7};
    ctx->r29 = S32(kStack);
    int i = 0;
    for (uint32_t a : args) {
        if (i < 4)
            *regs[i] = S32(a);
        else
            g::store_u32(rdram, kStack + 16 + 4 * uint32_t(i - 4), a);
        ++i;
    }
    fn(rdram, ctx);
    return int32_t(ctx->r2);
}

void pak_entry(uint8_t* rdram, recomp_context* ctx) {
    const char* mode = std::getenv("SHELL_PAK_MODE");
    const bool write = mode && std::strcmp(mode, "write") == 0;
    g::copy_to_guest(rdram, kName, "FALVANE DATA    ", 16);
    g::copy_to_guest(rdram, kExt, "A   ", 4);

    HARNESS_CHECK(call(osPfsInit_recomp, rdram, ctx, {0, kRecord, 0}) == 0, "osPfsInit");
    if (write) {
        HARNESS_CHECK(call(osPfsAllocateFile_recomp, rdram, ctx, {kRecord, kCompany, kGame, kName, kExt, kSaveSize, kNote}) == 0,
                      "osPfsAllocateFile");
        for (uint32_t i = 0; i < kSaveSize; ++i) g::store_u8(rdram, kBuffer + i, save_byte(i));
        HARNESS_CHECK(call(osPfsReadWriteFile_recomp, rdram, ctx, {kRecord, g::load_u32(rdram, kNote), 1, 0, kSaveSize, kBuffer}) == 0,
                      "osPfsReadWriteFile write");
        // Past the note's three pages: refused, nothing written.
        HARNESS_CHECK(call(osPfsReadWriteFile_recomp, rdram, ctx, {kRecord, g::load_u32(rdram, kNote), 1, 700, 100, kBuffer}) == 5,
                      "a write past the note is refused");
    } else {
        HARNESS_CHECK(call(osPfsFindFile_recomp, rdram, ctx, {kRecord, kCompany, kGame, kName, kExt, kNote}) == 0,
                      "osPfsFindFile");
        g::fill_guest(rdram, kBuffer, 0, kSaveSize);
        HARNESS_CHECK(call(osPfsReadWriteFile_recomp, rdram, ctx, {kRecord, g::load_u32(rdram, kNote), 0, 0, kSaveSize, kBuffer}) == 0,
                      "osPfsReadWriteFile read");
        bool same = true;
        for (uint32_t i = 0; i < kSaveSize; ++i) same = same && g::load_u8(rdram, kBuffer + i) == save_byte(i);
        HARNESS_CHECK(same, "the save written by the first run reads back");
        if (same) harness::note("[pak] save read back");
    }
    HARNESS_CHECK(call(osPfsFreeBlocks_recomp, rdram, ctx, {kRecord, kFree}) == 0, "osPfsFreeBlocks");
    harness::note("[pak] free bytes " + std::to_string(g::load_u32(rdram, kFree)));
    harness::finish();
}

}  // namespace

HARNESS_SCENARIO(shell_controller_pak) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, pak_entry}};
    // The images live in the run's configuration folder, as the game program hands it down.
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        tezo::pak::ControllerPaks::instance().use_folder(dir);
        return harness::store_rom(dir, rom);
    };
    return s;
}
