// Stand-ins of the save screen: it finishes on its second frame.
#include "game/loops/event_scene.h"
#include "game/loops/game_state.h"
#include "game/kit/call.h"
#include "game/standins.h"

using namespace game;
using game::standins::record;

namespace {
// Calls of func_80083700 it takes to finish the screen after func_800831E0: the first raises the
// counter to 1 and sets no flag, the second reaches 2 and sets kSaveDone.
constexpr int kScreenFrames = 2;
int g_screen_frames = 0;
}  // namespace

extern "C" {
void func_80083EAC(uint8_t*, recomp_context*) { record("pak summaries reset"); }
void func_80083F28(uint8_t*, recomp_context* ctx) { set_v0(ctx, game::standins::answers().flagged_event); }

void func_800831E0(uint8_t* rdram, recomp_context*) {
    record("save init", static_cast<uint16_t>(GameStateFlags(rdram).get()), static_cast<uint16_t>(MenuScreenMode.b(rdram).get()));
    // A kSaveDone left by an earlier visit has to go here, or the screen would read as finished
    // before its first frame.
    MenuModeFlags(rdram) = static_cast<int16_t>((MenuModeFlags(rdram) & ~(menu_flag::kSaveDone | kMenuSkipSave)) | menu_flag::kNoAreaView);
    // The counter lives outside guest memory, so nothing but this line restarts it for the next
    // visit.
    g_screen_frames = 0;
}
void func_80083700(uint8_t* rdram, recomp_context*) {
    record("save frame");
    if (++g_screen_frames >= kScreenFrames) MenuModeFlags(rdram) |= menu_flag::kSaveDone;
}
void func_80083AD0(uint8_t*, recomp_context*) { record("save teardown"); }
void func_80083E28(uint8_t*, recomp_context* ctx) {
    record("save mode change");
    set_v0(ctx, 0);
}

}
