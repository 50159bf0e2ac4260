// Stand-in of the message window.
#include "game/kit/call.h"
#include "game/kit/guest.h"
#include "game/standins.h"

using namespace game;

namespace game::standins {
// One list for the whole program, made on the first call. reset() does not empty it; a caller
// clears it through the returned reference.
std::vector<uint32_t>& message_window_texts() {
    static std::vector<uint32_t> texts;
    return texts;
}
}  // namespace game::standins

extern "C" {

void func_800319B0(uint8_t*, recomp_context* ctx) {
    // Keeps the text's guest address, not its characters, and skips address 0.
    if (a0(ctx) != 0 && game::standins::recording()) game::standins::message_window_texts().push_back(a0(ctx));
    set_v0(ctx, 0);
}

}  // extern "C"

