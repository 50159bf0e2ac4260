// The English image's menu page text: one-byte characters about 6 pixels wide, so labels shift
// 3 pixels a character, the label before the item's name is the English ROM's own text, and the
// name starts at x = 38 whatever its length.
#include "game/menus/menu_screen.h"

using namespace game;

namespace {

constexpr MenuTextLayout kLayout{3, 0x800E7180u, 0, 0, 38};

}  // namespace

extern "C" {

void func_8007D538(uint8_t* rdram, recomp_context* ctx) { draw_menu_text(rdram, ctx, kLayout); }

void func_8007E94C(uint8_t* rdram, recomp_context* ctx) { draw_menu_labels(rdram, ctx, kLayout); }

}  // extern "C"
