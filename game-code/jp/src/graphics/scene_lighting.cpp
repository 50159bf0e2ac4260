/*
 * Stores the scene's lights and fog and later writes them out as display-list commands.
 * func_800A5624 and func_800A57C4 fill the shared globals and each raise a flag; func_800A5854
 * emits only the parts whose flag is set. The flags are not cleared here, so stored settings are
 * emitted again on each later call.
 */
#include "game/graphics/scene_lighting.h"

#include <algorithm>

#include "game/graphics/display_list.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"

using namespace game;

namespace {

// Light records the count loads: one more than the lights, never fewer than one.
uint32_t loaded_lights(int32_t n) { return static_cast<uint32_t>(std::max(n, 1)); }

}  // namespace

extern "C" {

void func_800A5624(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = static_cast<int32_t>(a0(ctx));
    const GuestAddr source = a1(ctx);
    // Refused before anything is stored, so the earlier lights stay in force.
    if (n > static_cast<int32_t>(kMaxSceneLights)) return set_v0(ctx, -1);
    SceneLightCount(rdram) = n;
    // Eight leading bytes plus 16 per light: three lights copy 56 bytes, and zero still copies one
    // record. A negative count copies nothing, and func_800A5854 then skips the lights.
    if (n >= 0) call(SysMem_Copy8, rdram, ctx, {SceneLights, source, 8 + 16 * loaded_lights(n)});
    SceneLightingFlags(rdram) |= kSceneLightsSet;
    set_v0(ctx, 0);
}

void func_800A57C4(uint8_t* rdram, recomp_context* ctx) {
    int32_t near = std::min(static_cast<int32_t>(a0(ctx)), 999);
    const int32_t far = std::min(static_cast<int32_t>(a1(ctx)), 999);
    // func_800A5854 divides by far minus near, so they must differ. The test follows the limit
    // because that can make them equal: 1200 and 1000 both become 999, and near ends as 998.
    if (near == far) near = wrap_sub(far, 1);
    FogNear(rdram) = near;
    FogFar(rdram) = far;
    const uint32_t colour[4] = {a2(ctx), a3(ctx), stack_arg(rdram, ctx, 0), stack_arg(rdram, ctx, 1)};
    for (uint32_t i = 0; i < 4; ++i) FogColour(rdram, i) = static_cast<int32_t>(colour[i]);
    SceneLightingFlags(rdram) |= kSceneFogSet;
    set_v0(ctx, 0);
}

void func_800A5854(uint8_t* rdram, recomp_context* ctx) {
    DisplayList list(rdram, a0(ctx));
    const uint32_t flags = SceneLightingFlags(rdram);
    const int32_t n = SceneLightCount(rdram);
    if ((flags & kSceneLightsSet) != 0 && n >= 0 && n <= static_cast<int32_t>(kMaxSceneLights)) {
        const uint32_t lights = loaded_lights(n);
        auto light_slot = [](uint32_t i) { return 0x03000010u | (0x86u + 2 * (i - 1)) << 16; };
        list.add(0xBC000002u, 0x80000000u + (lights + 1) * 32);
        for (uint32_t i = 1; i <= lights; ++i) list.add(light_slot(i), SceneLights + 8 + 16 * (i - 1));
        // The leading record goes in the slot after the last light; with two lights that is slot
        // 3.
        list.add(light_slot(lights + 1), SceneLights);
    }
    if ((flags & kSceneFogSet) != 0) {
        const int32_t near = FogNear(rdram), far = FogFar(rdram);
        const int32_t range = wrap_sub(far, near);
        const uint32_t multiplier = static_cast<uint32_t>(div_s32(128000, range)) & 0xFFFFu;
        // For near 900 and far 980 the range is 80, the multiplier 1600 and the offset -1280,
        // which is kept as 0xFB00 in its 16-bit half.
        const uint32_t offset = static_cast<uint32_t>(div_s32(wrap_mul(wrap_sub(500, near), 256), range)) & 0xFFFFu;
        list.add(0xBC000008u, multiplier << 16 | offset);
        uint32_t colour = 0;
        for (uint32_t i = 0; i < 4; ++i) colour = colour << 8 | (static_cast<uint32_t>(FogColour(rdram, i).get()) & 0xFFu);
        list.add(0xF8000000u, colour);
    }
    list.add(0xE7000000u, 0u);
}

}  // extern "C"
