/*
 * Prepares the race that func_80042D9C runs: projection range, lights, look-at record, race
 * record, display lists, markers and music. The three heap blocks can fail separately, and each
 * pointer is stored even when it is 0. The race code tests those pointers, so without the race
 * record it does nothing, while missing lists or markers just leave things undrawn. The
 * character's own speed parameter is raised on the way, which carries over to the next race.
 */
#include "game/scenes/circuit_race_setup.h"

#include "game/audio/interface.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/graphics/scene_lighting.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"

using namespace game;

namespace {

constexpr uint32_t kWindowLayerFlags = 0x8240;

// The racer's speed parameter: one above the character's, within the race's limits; each race
// makes the next one faster.
int16_t speed_parameter(uint8_t* rdram) {
    const GuestAddr params = CharacterParamsPointer(rdram);
    if (params == 0) {
        warn("circuit race: no character parameters; the racer gets the slowest speed");
        return static_cast<int16_t>(race::kSlowest);
    }
    // own refers to the character's stored parameter, so assigning to it below changes the
    // character.
    const Ref<int16_t> own(rdram, params + 2 * race::kSpeedParameter);
    int32_t p = own + 1;
    if (p < race::kSlowest) p = race::kSlowest;
    if (p > race::kFastest) p = race::kFastest;
    // p was worked out before this raise, so the raise first shows in the next race. The limits
    // apply to p and not to the stored value.
    own = static_cast<int16_t>(wrap_add(own.get(), race::kFasterEachRace));
    return static_cast<int16_t>(p);
}

}  // namespace

extern "C" {

void func_80048764(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(ctx, 16 + 16);
    const GuestAddr models = frame.addr(16);
    // Copies 16 bytes, eight 16-bit model numbers, to the stack; the display list loop below reads
    // them.
    for (uint32_t i = 0; i < 16; i += 4) store<uint32_t>(rdram, models + i, load<uint32_t>(rdram, race::kModelList + i));
    call(func_800AF060, rdram, ctx, {6});
    call(func_800A41B4, rdram, ctx, {50});
    call(func_800A5624, rdram, ctx, {2, race::kLights});
    ProjectionFar(rdram) = 10000;
    ProjectionNear(rdram) = 4;
    call(func_800A57C4, rdram, ctx, {995, 999, 0, 0, 31, 0});

    SceneStep(rdram) = 0;
    SceneState(rdram) = 1;  // the race begins with camera mode 1
    const View<SceneLookAtRecord> look = SceneLookAt(rdram);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        // The up vector is (0, 1, 0), so the camera stays level.
        look[SceneLookAtRecord::up(axis)] = axis == 1 ? 1.0f : 0.0f;
        look[SceneLookAtRecord::scale(axis)] = 1.0f;
    }
    SceneTimer(rdram) = 0.0f;
    SceneAuxB(rdram) = 0.0f;
    // Starting offset of the mode 1 camera, which the race then runs down to 0.
    SceneAuxA(rdram) = 500.0f;

    // This comes before the heap request, so the stored parameter goes up even if the race record
    // cannot be allocated.
    const int16_t parameter = speed_parameter(rdram);
    const GuestAddr state = heap_alloc(rdram, ctx, RaceState::kSize);
    SceneRecord(rdram) = state;
    if (state == 0) {
        warn("circuit race: no room for the race state; the race does not run");
    } else {
        const View<RaceState> s(rdram, state);
        for (uint32_t i = 0; i < 4; ++i) {
            s[RaceState::angle(i)] = 0.0f;
            s[RaceState::speed(i)] = race::StartSpeed(rdram).get();
        }
        s[RaceState::parameter] = parameter;
    }

    for (uint32_t i = 0; i < 4; ++i) {
        const GuestAddr first = LayerGroups(rdram, 2)[LayerGroup::first];
        if (first == 0) break;
        // The four window objects lie one after another from the first of the group; an empty
        // group ends the loop at once.
        const View<GfxObject> o(rdram, first + GfxObject::kSize * i);
        o[GfxObject::flags] = o[GfxObject::flags] | kWindowLayerFlags;
    }
    if (const GuestAddr layer = LayerGroups(rdram, 0)[LayerGroup::first]; layer != 0) {
        const View<GfxObject> o(rdram, layer);
        if ((o[GfxObject::flags] & gfx_flag::kLayer) != 0) {
            o[GfxObject::flags] = o[GfxObject::flags] | kWindowLayerFlags;
            o[GfxObject::cameraMask] = 16;
            if ((static_cast<uint16_t>(GameStateFlags(rdram)) & 0x200u) != 0) o[GfxObject::flags] = o[GfxObject::flags] | gfx_flag::kHidden;
        }
    }

    const GuestAddr lists = heap_alloc(rdram, ctx, 4 * race::kModels);
    SceneDisplayLists(rdram) = lists;
    if (lists == 0) {
        warn("circuit race: no room for the models' display lists; they are not drawn");
    } else {
        for (uint32_t i = 0; i < race::kModels; ++i) {
            const uint16_t model = load<uint16_t>(rdram, models + 2 * i);
            // 0xFFFF ends the model list early, before it is passed on as a model number.
            if (model == 0xFFFF) break;
            store<uint32_t>(rdram, lists + 4 * i, static_cast<uint32_t>(call(func_800AFB70, rdram, ctx, {uint32_t{model}, 1u, 0u})));
        }
    }

    const GuestAddr markers = heap_alloc(rdram, ctx, race::kMarkers * race::kMarkerSize);
    SceneMarkers(rdram) = markers;
    if (markers == 0) {
        warn("circuit race: no room for the marker records; the race has no markers");
    } else {
        // Distances for the row of five: 2525, 2675, 2825, 2975 and 3125.
        for (uint32_t i = 0; i < 5; ++i) store<float>(rdram, markers + race::kMarkerSize * i, 2525.0f + 150.0f * static_cast<float>(i));
        // Angles for markers 5 to 21, from -20 down to -340 in steps of 20. No marker is placed at
        // 0, near the row of five.
        for (uint32_t k = 1; k <= 17; ++k) store<float>(rdram, markers + race::kMarkerSize * (4 + k), -20.0f * static_cast<float>(k));
    }

    call(func_80044444, rdram, ctx);
    call(AudioGeneral_PlayBGM, rdram, ctx, {race::kMusic});
}
}
