// tezo-jp and tezo-en: the same program with the variant's registration values.
#include "tezo/game_program.h"

#ifdef TEZO_HAVE_GAME_CODE
#include "game/system/section_table.h"
#include "recomp/overlays.h"
#endif

namespace {

#ifdef TEZO_HAVE_GAME_CODE
// The translated image's section table, registered before anything looks a function up.
const bool image_registered = [] {
    static const int32_t overlay_sections_by_index[] = {-1};
    const game::ImageSections sections = game::jp_section_table();
    recomp::overlays::register_overlays({sections.code_sections, sections.num_code_sections, sections.total_num_sections},
                                        {overlay_sections_by_index, 1});
    return true;
}();
#endif

#ifdef TEZO_ROM_XXH3
constexpr std::optional<uint64_t> kRomHash = uint64_t(TEZO_ROM_XXH3);
#else
constexpr std::optional<uint64_t> kRomHash = std::nullopt;
#endif

}  // namespace

int main(int argc, char** argv) {
    tezo::message_box_command(argc, argv);
#ifdef TEZO_VARIANT_EN
    const tezo::GameVariant variant{"en", "tezo_en", "tezo.en.z64", ".z64", kRomHash, "TEZO_EN_ROM_XXH3"};
#else
    const tezo::GameVariant variant{"jp", "tezo_jp", "tezo.j1.z64", "falvane.jp.z64", kRomHash, "TEZO_JP_ROM_XXH3"};
#endif
    return tezo::run_game_program(variant);
}
