// The English image's section table and its registration with the runtime.
#include <algorithm>
#include <vector>

#include "game/en/section_table.h"
#include "game/system/functions.h"
#include "game/system/image_registration.h"
#include "recomp/overlays.h"

namespace game {

namespace {

constexpr uint32_t kEntryRom = 0x1000, kEntryRam = 0x80000400, kEntrySize = 0x50;
constexpr uint32_t kMainRom = 0x1050, kMainRam = 0x80000450, kMainSize = 0xF1490;
constexpr uint32_t kEntryIndex = 0, kMainIndex = 1;
constexpr size_t kTotalSections = 2;

#define GAME_FN(addr, name) {addr, name},
constexpr GameFunction kFunctions[] = {GAME_FUNCTION_LIST(GAME_FN)};
#undef GAME_FN

// The English ROM has no code at the four odd one-byte addresses of the Japanese one.
constexpr bool listed(uint32_t vram) {
    for (const GameFunction& f : kFunctions) {
        if (f.vram == vram) return true;
    }
    return false;
}
static_assert(!listed(0x800ECBF5) && !listed(0x800ECC59) && !listed(0x800ECC65) && !listed(0x800ECD25));

struct Tables {
    std::vector<FuncEntry> entry_funcs;
    std::vector<FuncEntry> main_funcs;
    SectionTableEntry sections[2];

    Tables() {
        for (const GameFunction& f : kFunctions) {
            // Sizes as the Japanese table has them: the entry function fills its section, the
            // rest are not hookable.
            if (f.vram < kMainRam) {
                entry_funcs.push_back({f.func, f.vram - kEntryRam, f.vram == kEntryRam ? kEntrySize : 0});
            } else {
                main_funcs.push_back({f.func, f.vram - kMainRam, 0});
            }
        }
        const auto by_offset = [](const FuncEntry& a, const FuncEntry& b) { return a.offset < b.offset; };
        std::sort(entry_funcs.begin(), entry_funcs.end(), by_offset);
        std::sort(main_funcs.begin(), main_funcs.end(), by_offset);
        sections[0] = {kEntryRom, kEntryRam, kEntrySize, entry_funcs.data(), entry_funcs.size(), nullptr, 0, kEntryIndex};
        sections[1] = {kMainRom, kMainRam, kMainSize, main_funcs.data(), main_funcs.size(), nullptr, 0, kMainIndex};
    }
};

}  // namespace

ImageSections en_section_table() {
    static Tables tables;
    return {tables.sections, 2, kTotalSections};
}

void register_image() {
    static const int32_t overlay_sections_by_index[] = {-1};
    const ImageSections sections = en_section_table();
    recomp::overlays::register_overlays({sections.code_sections, sections.num_code_sections, sections.total_num_sections},
                                        {overlay_sections_by_index, 1});
}

}  // namespace game
