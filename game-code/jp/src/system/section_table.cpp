#include "game/system/section_table.h"

#include <vector>

#include "game/system/functions.h"

namespace game {

namespace {

constexpr uint32_t kEntryRom = 0x1000, kEntryRam = 0x80000400, kEntrySize = 0x50;
constexpr uint32_t kMainRom = 0x1050, kMainRam = 0x80000450, kMainSize = 0xF1490;
constexpr size_t kTotalSections = 26;

#define GAME_FN(addr, name) {addr, name},
constexpr GameFunction kFunctions[] = {GAME_FUNCTION_LIST(GAME_FN)};
#undef GAME_FN

struct Tables {
    std::vector<FuncEntry> entry_funcs;
    std::vector<FuncEntry> main_funcs;
    SectionTableEntry sections[2];

    Tables() {
        for (const GameFunction& f : kFunctions) {
            // The size is the MIPS code a hook regenerates. Known only for the entry function,
            // which fills its section; 0 (not hookable) for the rest, console library functions
            // the runtime replaces among them.
            if (f.vram < kMainRam) {
                entry_funcs.push_back({f.func, f.vram - kEntryRam, f.vram == kEntryRam ? kEntrySize : 0});
            } else {
                main_funcs.push_back({f.func, f.vram - kMainRam, 0});
            }
        }
        sections[0] = {kEntryRom, kEntryRam, kEntrySize, entry_funcs.data(), entry_funcs.size(), nullptr, 0, 3};
        sections[1] = {kMainRom, kMainRam, kMainSize, main_funcs.data(), main_funcs.size(), nullptr, 0, 5};
    }
};

}  // namespace

std::span<const GameFunction> jp_functions() { return kFunctions; }

ImageSections jp_section_table() {
    static Tables tables;
    return {tables.sections, 2, kTotalSections};
}

}  // namespace game
