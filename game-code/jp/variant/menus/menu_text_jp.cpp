// The Japanese image's menu page text: two-byte characters 12 pixels wide, so labels shift
// half of that a character and the item's name is centred on x = 81.
#include "game/menus/menu_screen.h"

using namespace game;

namespace {

constexpr MenuTextLayout kLayout{6, 0x800EF250u, 81, 6, 0};

}  // namespace

extern "C" {

void func_8007D538(uint8_t* rdram, recomp_context* ctx) { draw_menu_text(rdram, ctx, kLayout); }

void func_8007E94C(uint8_t* rdram, recomp_context* ctx) { draw_menu_labels(rdram, ctx, kLayout); }

}  // extern "C"
