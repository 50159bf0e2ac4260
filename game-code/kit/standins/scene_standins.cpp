// Stand-ins of the scene routine start, the props' build and the prop services of the scene set
// pieces, which the frame loops, the area entry and the props' frame run; and the stick filter
// and the tile block drawer the tile-field scene walks and draws with.
#include <cmath>

#include <algorithm>

#include "game/behaviour/area_routines.h"
#include "game/behaviour/character_state.h"
#include "game/events/script.h"
#include "game/menus/menu_actor.h"
#include "game/scenes/flight_helpers.h"
#include "game/scenes/zone_map.h"
#include "game/system/mathutil.h"
#include "game/world/message_window.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/lookup.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/scenes/props.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/zone_map.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"

using namespace game;
using game::standins::record;

namespace {

// The bobbing constants of the game data.
constexpr Global<double> BobLimit{0x800EF510}, BobReduce{0x800EF518}, BobFactor{0x800EF520};
// The stick pushes already passed on: 0x1 back, 0x2 left, 0x4 right.
constexpr Global<uint8_t> StickLatch{0x801A72AE};
constexpr float kStickPush = 50.0f;

// A push keeps its value on the frame it starts and reads 0.0 while it is held.
void latch(uint8_t* rdram, float& v, bool pushed, uint8_t bit) {
    uint8_t l = StickLatch(rdram);
    if (!pushed) {
        l = static_cast<uint8_t>(l & ~bit);
    } else if ((l & bit) != 0) {
        v = 0.0f;
    } else {
        l = static_cast<uint8_t>(l | bit);
    }
    StickLatch(rdram) = l;
}

}  // namespace

extern "C" {
void func_800821A0(uint8_t*, recomp_context*) { record("build props"); }
// Bits of a prop's flag byte, set or cleared: only recorded.
void func_8008312C(uint8_t*, recomp_context* ctx) { record("prop bits", a0(ctx), a1(ctx), a2(ctx)); }
// Stores the index and runs its set-up from the ROM's SceneRoutineTable through the non-fatal
// lookup; an entry naming no translated function is warned about and set up nothing. A scene
// routine sets up its own matrix pool; without one the frames still need a pool.
void func_80043DC0(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t index = static_cast<uint16_t>(a0(ctx));
    record("start scene routine", index);
    SceneRoutineIndex(rdram) = index;
    const GuestAddr entry = load<uint32_t>(rdram, kSceneRoutineTable + 4u * index);
    recomp_func_t* setup = entry != 0 ? find_function(entry) : nullptr;
    if (setup == nullptr) {
        if (entry != 0) warn("scene routine %u names set-up 0x%08X, which is no translated function; not set up", index, entry);
        call(func_800AF060, rdram, ctx, {60u});
        return;
    }
    call(setup, rdram, ctx);
}
// Starting the props of an id only records it.
void func_8008308C(uint8_t*, recomp_context* ctx) { record("start props", a0(ctx)); }

void func_80082C04(uint8_t* rdram, recomp_context* ctx) {
    const View<Prop> p(rdram, a0(ctx));
    float phase = p[Prop::phase] + FrameStep(rdram) * 1.5f;
    if (phase >= BobLimit(rdram)) phase = static_cast<float>(phase - BobReduce(rdram));
    p[Prop::phase] = phase;
    p[Prop::y] = static_cast<float>(p[Prop::home_y] + 3.0 * std::sin(phase * BobFactor(rdram)) - 0.5);
}

void func_80082DD4(uint8_t* rdram, recomp_context* ctx) {
    const View<Prop> p(rdram, a0(ctx));
    record("draw prop", p.addr());
    if ((p[Prop::flags] & prop::kSkipStep) != 0) {
        p[Prop::flags] = static_cast<uint8_t>(p[Prop::flags] & ~prop::kSkipStep);
    } else {
        const int32_t answer = call(func_800B2748, rdram, ctx, {p.addr_of(Prop::objects), p.addr_of(Prop::records)});
        if (answer == -1) {
            p[Prop::flags] = static_cast<uint8_t>(p[Prop::flags] | prop::kEnded);
        } else {
            p[Prop::parts] = answer;
            call(func_8005A5F4, rdram, ctx, {p.addr_of(Prop::records)});
        }
    }
    const GuestAddr objects = p[Prop::objects];
    for (int32_t i = 0; i < p[Prop::parts]; ++i) {
        const View<GfxObject> o(rdram, objects + static_cast<uint32_t>(i) * kSpriteObjectStride);
        o[GfxObject::pos(0)] = p[Prop::x].get();
        o[GfxObject::pos(1)] = p[Prop::y].get();
        o[GfxObject::pos(2)] = 0.0f;
        for (uint32_t axis = 0; axis < 3; ++axis) o[GfxObject::scale(axis)] = 1.0f;
        o[GfxObject::alpha] = static_cast<int16_t>(p[Prop::alpha].get());
        o[GfxObject::order_key] = p[Prop::order_key].get();
        if ((static_cast<uint16_t>(GameStateFlags(rdram)) & 0x200u) == 0) call(func_800997D8, rdram, ctx, {o.addr()});
    }
}

// The collision probe: blocked where the fixture says so.
void func_80034CA0(uint8_t*, recomp_context* ctx) {
    const float x = f12(ctx), y = f14(ctx), z = as_float(a2(ctx));
    set_v0(ctx, standins::answers().blocked && standins::answers().blocked(x, y, z) ? 1 : 0);
}

// The catch test: the launched object in flight for more than 5 steps, its drawn point within
// 15 + reach of the point, is caught.
void func_80034E9C(uint8_t* rdram, recomp_context* ctx) {
    const float x = f12(ctx), y = f14(ctx), z = as_float(a2(ctx)), reach = as_float(a3(ctx));
    set_v0(ctx, 0);
    const GuestAddr rec = SceneCatchTarget(rdram);
    if (rec == 0) return;
    const View<LaunchedObject> o(rdram, rec);
    if (o[LaunchedObject::state] != 1 || !(o[LaunchedObject::timer] > 5.0f)) return;
    const float dx = o[LaunchedObject::drawn(0)] - x, dy = o[LaunchedObject::drawn(1)] - y, dz = o[LaunchedObject::drawn(2)] - z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > 15.0f + reach) return;
    o[LaunchedObject::state] = 2;
    set_v0(ctx, 1);
}

// The button sequence answers the fixture's statuses in turn, then 0 (still matching).
void func_80048DC4(uint8_t*, recomp_context* ctx) {
    standins::record("step sequence", a0(ctx));
    std::vector<uint16_t>& statuses = standins::answers().sequence_statuses;
    uint16_t status = 0;
    if (!statuses.empty()) {
        status = statuses.front();
        statuses.erase(statuses.begin());
    }
    set_v0_u(ctx, status);
}

void func_80033EFC(uint8_t*, recomp_context*) { standins::record("effect sprites"); }

void func_8003AEB0(uint8_t*, recomp_context* ctx) {
    standins::record("projectiles");
    set_v0(ctx, standins::answers().projectile_strike ? 1 : 0);
}

void func_8003A0A4(uint8_t*, recomp_context* ctx) {
    standins::record("shots", float_bits(f12(ctx)), float_bits(f14(ctx)), a2(ctx));
}

void func_8003A7F0(uint8_t*, recomp_context* ctx) {
    standins::record("stationary target", a0(ctx), a1(ctx), a2(ctx) & 0xFFFFu);
    set_v0(ctx, (a2(ctx) & 0xFFFFu) != 0 ? standins::answers().target_points : 0);
}

void func_80034048(uint8_t* rdram, recomp_context* ctx) {
    const Ref<float> rx(rdram, a0(ctx)), ry(rdram, a1(ctx));
    float x = rx, y = ry;
    if (std::fabs(x) > kStickPush && y < 0.0f) y = 0.0f;
    latch(rdram, y, y < -kStickPush, 0x1);
    latch(rdram, x, x < -kStickPush, 0x2);
    latch(rdram, x, x > kStickPush, 0x4);
    rx = x;
    ry = y;
}

// The tile under the point and its eight neighbours, those inside the grid.
void func_800349C0(uint8_t* rdram, recomp_context* ctx) {
    const float width = as_float(a1(ctx)), depth = as_float(a2(ctx)), x = as_float(a3(ctx));
    const float z = as_float(stack_arg(rdram, ctx, 0));
    const int32_t across = static_cast<int32_t>(stack_arg(rdram, ctx, 1)), down = static_cast<int32_t>(stack_arg(rdram, ctx, 2));
    standins::record("draw tiles", a0(ctx), across, down);
    TileDrawWidth(rdram) = width;
    TileDrawDepth(rdram) = depth;
    TileDrawRow(rdram) = static_cast<uint32_t>(across);
    TileDrawGrid(rdram) = a0(ctx);
    if (!(width > 0.0f) || !(depth > 0.0f) || a0(ctx) == 0) return;
    const int32_t c = trunc_w(x / width), r = trunc_w(z / depth);
    for (int32_t row = r - 1; row <= r + 1; ++row) {
        for (int32_t col = c - 1; col <= c + 1; ++col) {
            if (row < 0 || col < 0 || row >= down || col >= across) continue;
            call(func_800345E0, rdram, ctx, {static_cast<uint32_t>(col), static_cast<uint32_t>(row)});
        }
    }
}
}
