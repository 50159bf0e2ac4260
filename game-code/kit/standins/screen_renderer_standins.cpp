// Stand-ins of the screen-placed renderers: they draw nothing and say so once.
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/screen_renderers.h"

using namespace game;

namespace {
void not_drawn(const char* what) {
    static bool said = false;
    if (!said) warn("%s are not drawn yet", what);
    said = true;
}
}  // namespace

extern "C" {
void func_800A735C(uint8_t*, recomp_context* ctx) { not_drawn("screen layers"), set_v0(ctx, 0); }
}
