#include "game/scenes/scene_start.h"

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/lookup.h"
#include "game/resources/model_matrices.h"
#include "game/scenes/scene_dispatch.h"

using namespace game;

namespace {

// The last table entry that named no translated function: a ROM whose table names a routine the
// port lacks is reported once, not at every entry of the area.
GuestAddr last_refused = 0;

}  // namespace

extern "C" {

// The index is kept as an unsigned halfword, so bit 15 addresses entries 32768 and up.
void func_80043DC0(uint8_t* rdram, recomp_context* ctx) {
    SceneRoutineIndex(rdram) = static_cast<uint16_t>(a0(ctx));
    const uint32_t index = SceneRoutineIndex(rdram);
    const GuestAddr entry = load<uint32_t>(rdram, kSceneRoutineTable + 4 * index);
    recomp_func_t* setup = find_function(entry);
    if (setup == nullptr) {
        if (entry != last_refused) {
            warn("scene routine %u names set-up 0x%08X, which is no translated function; the scene is not set up", index,
                 entry);
            last_refused = entry;
        }
        // The set-up would have made the area's matrix pool; the frames still need one, and the
        // previous area's went with the heap purge.
        call(func_800AF060, rdram, ctx, {kSceneFallbackPool});
        return;
    }
    last_refused = 0;
    call(setup, rdram, ctx);
}
}
