// tezo-jp and tezo-en: the same program with the variant's registration values.
#include "tezo/game_program.h"
#include "tezo/game_variants.h"

#ifdef TEZO_HAVE_GAME_CODE
#include "game/system/image_registration.h"
#endif

namespace {

#ifdef TEZO_HAVE_GAME_CODE
// The program's own image (game_jp or game_en) registers its section table before anything
// looks a function up. Called from here: a static initialiser alone in the image library would
// be dropped at link time.
const bool image_registered = [] {
    game::register_image();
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
    const tezo::GameVariant variant = tezo::en_game_variant(kRomHash);
#else
    const tezo::GameVariant variant = tezo::jp_game_variant(kRomHash);
#endif
    return tezo::run_game_program(variant);
}
