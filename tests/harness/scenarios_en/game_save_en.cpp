// The English image's names through a Controller Pak save on the port's pak images: one run
// puts a new game's two names and options into a block (the options page's new-game commit's
// name and option steps) and writes it into a note it creates on channel 0's blank image; the
// next run (a new process on the same configuration folder) reads the note back into a slot
// summary and applies it, the names as text again.
// GAME_SAVE_EN_MODE selects "save" or "load".
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"

#include <recomp/guest_memory.h>

#include "game/kit/call.h"
#include "game/menus/save_screen.h"
#include "game/system/section_table.h"
#include "tezo/pak/controller_paks.h"
#include "tezo/pak/pak_replacements.h"

namespace {

namespace g = recomp::guest;
using namespace game;

constexpr uint32_t kRecord = 0x80200000u, kName = 0x80200100u, kExt = 0x80200120u, kNote = 0x80200130u;
constexpr uint32_t kSummary = 0x80200200u, kBlock = 0x80210000u, kStack = 0x80300000u;
constexpr uint32_t kCompany = 0x3031;
constexpr uint32_t kGame = 0x4E545A4A;

// English names: entry n of the name table starts with 'A' + n for the letters.
const uint8_t kNameA[7] = {0, 11, 4, 23, 0, 13, 3};  // "ALEXAND"
const uint8_t kNameB[7] = {1, 14, 1, 0xFF, 0xFF, 0xFF, 0xFF};  // "BOB"

void write_name_table(uint8_t* rdram) {
    for (uint32_t n = 0; n < kNameCharacters; ++n) {
        g::store_u8(rdram, kNameCharacterTable + 2 * n, static_cast<uint8_t>(n < 26 ? 'A' + n : 0x80 + n));
        g::store_u8(rdram, kNameCharacterTable + 2 * n + 1, 0);
    }
}

std::string guest_text(uint8_t* rdram, uint32_t at) {
    std::string s;
    for (uint32_t i = 0; i < 16; ++i) {
        const uint8_t c = g::load_u8(rdram, at + i);
        if (c == 0) break;
        s += static_cast<char>(c);
    }
    return s;
}

void save_entry(uint8_t* rdram, recomp_context* ctx) {
    const char* mode = std::getenv("GAME_SAVE_EN_MODE");
    const bool save = mode && std::strcmp(mode, "save") == 0;
    // The entry runs without the game's boot: a stack of its own for the calls' frames.
    ctx->r29 = S32(kStack);
    write_name_table(rdram);
    g::copy_to_guest(rdram, kName, "FALVANE DATA    ", 16);
    g::copy_to_guest(rdram, kExt, "\0\0\0\0", 4);
    HARNESS_CHECK(call(osPfsInit_recomp, rdram, ctx, {0u, kRecord, 0u}) == 0, "osPfsInit");
    if (save) {
        // The working summary of a new game: flags, the two names, options codes 1, 0, 2.
        g::fill_guest(rdram, kSummary, 0, 22);
        g::store_u16(rdram, kSummary, 0x8000);
        for (uint32_t i = 0; i < 7; ++i) {
            g::store_u8(rdram, kSummary + 2 + i, kNameA[i]);
            g::store_u8(rdram, kSummary + 9 + i, kNameB[i]);
        }
        g::store_u8(rdram, kSummary + 0x13, 1);
        g::store_u8(rdram, kSummary + 0x15, 2);
        // The new game's block as the commit leaves it for the names: name bytes 0xFF, the rest
        // empty (the harness has no world or character state for the game-state packer).
        g::fill_guest(rdram, kBlock, 0, kSaveNoteBytes);
        g::fill_guest(rdram, kBlock, kNameEnd, 10);
        call(func_8008C4AC, rdram, ctx, {kBlock, kSummary});
        call(func_8008C528, rdram, ctx, {kBlock, kSummary});
        HARNESS_CHECK(call(osPfsAllocateFile_recomp, rdram, ctx, {kRecord, kCompany, kGame, kName, kExt, kSaveNoteBytes, kNote}) == 0,
                      "osPfsAllocateFile");
        HARNESS_CHECK(call(osPfsReadWriteFile_recomp, rdram, ctx, {kRecord, g::load_u32(rdram, kNote), 1u, 0u, kSaveNoteBytes, kBlock}) == 0,
                      "osPfsReadWriteFile write");
        harness::note("[save] new game written");
    } else {
        HARNESS_CHECK(call(osPfsFindFile_recomp, rdram, ctx, {kRecord, kCompany, kGame, kName, kExt, kNote}) == 0, "osPfsFindFile");
        g::fill_guest(rdram, kBlock, 0, kSaveNoteBytes);
        HARNESS_CHECK(call(osPfsReadWriteFile_recomp, rdram, ctx, {kRecord, g::load_u32(rdram, kNote), 0u, 0u, kSaveNoteBytes, kBlock}) == 0,
                      "osPfsReadWriteFile read");
        g::fill_guest(rdram, kSummary, 0, 22);
        g::store_u16(rdram, kSummary, 0x8000);
        call(func_8008C558, rdram, ctx, {kSummary, kBlock});
        call(func_8008C6E0, rdram, ctx, {kSummary});
        const std::string a = guest_text(rdram, NameString1), b = guest_text(rdram, NameString2);
        harness::note("[save] summary flags " + std::to_string(g::load_u16(rdram, kSummary)) + " option codes " +
                      std::to_string(g::load_u8(rdram, kSummary + 0x13)) + std::to_string(g::load_u8(rdram, kSummary + 0x14)) +
                      std::to_string(g::load_u8(rdram, kSummary + 0x15)));
        harness::note("[save] names " + a + "/" + b);
        HARNESS_CHECK(a == "ALEXAND" && b == "BOB", "the names read back");
    }
    harness::finish();
}

}  // namespace

HARNESS_SCENARIO(game_save_en) {
    harness::Scenario s;
    for (const game::GameFunction& f : game::jp_functions()) {
        if (f.vram != harness::entry_address) s.functions.push_back({f.vram, f.func});
    }
    s.functions.push_back({harness::entry_address, save_entry});
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        tezo::pak::ControllerPaks::instance().use_folder(dir);
        return harness::store_rom(dir, rom);
    };
    return s;
}
