#include "game/kit/lookup.h"

namespace recomp::overlays {
// The runtime's lookup; weak, so a program without the runtime links and finds nothing.
[[gnu::weak]] recomp_func_t* find_function(int32_t vram);
}  // namespace recomp::overlays

namespace game {

// Weak: the test kit serves its registry instead.
[[gnu::weak]] recomp_func_t* find_function(uint32_t vram) {
    if (recomp::overlays::find_function == nullptr) return nullptr;
    return recomp::overlays::find_function(static_cast<int32_t>(vram));
}

}  // namespace game
