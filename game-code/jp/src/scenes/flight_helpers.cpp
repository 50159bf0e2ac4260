/*
 * Runs the moving parts of a flight scene: pickups, an object launched from the vehicle that comes
 * back to it, a creature that wanders or pursues, and an overlay that pulses when few hits are
 * left. The launched object, the creature and the overlay each have a record, which is read,
 * advanced, drawn and stored back. They share the vehicle's FlightState: the creature takes hits
 * from it and the overlay reads them. Pickups and the creature both ask func_80034E9C whether they
 * were caught, and both can start the jingle through FlightJingle, LabelId and SceneAuxA.
 */
#include "game/scenes/flight_helpers.h"

#include <algorithm>
#include <cmath>

#include "game/audio/interface.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_matrices.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/rules/event_flags.h"
#include "game/scenes/scene_dispatch.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/world/character.h"
#include "game/world/message_window.h"
#include "game/scenes/scene_3d_helpers.h"

using namespace game;
using flight::Vec3;

namespace game::flight {

// Finds where the local point p lands under the current matrix: a copy is moved by p and its
// translation row, at 0x30 to 0x38, is read back. A refused push gives (0, 0, 0).
Vec3 transformed(uint8_t* rdram, recomp_context* ctx, Vec3 p) {
    if (call(MtxUtil_PushCopy, rdram, ctx) == -1) return {};
    // The first two floats travel in float registers and the third in an integer register, so z is
    // passed as its bits.
    call(MtxUtil_TranslateLocal, rdram, ctx, {p.x, p.y, float_bits(p.z)});
    const GuestAddr m = MatrixStackCurrent(rdram);
    const Vec3 out{load<float>(rdram, m + 0x30), load<float>(rdram, m + 0x34), load<float>(rdram, m + 0x38)};
    call(MtxUtil_Pop, rdram, ctx);
    return out;
}

// Takes p out of a frame placed at at and turned by yaw, then pitch. With at null the point is
// only turned, which is what directions and velocities need.
Vec3 in_frame(uint8_t* rdram, recomp_context* ctx, const Vec3* at, float yaw, float pitch, Vec3 p) {
    if (call(MtxUtil_PushIdentity, rdram, ctx) == -1) return {};
    if (at != nullptr) call(MtxUtil_TranslateLocal, rdram, ctx, {at->x, at->y, float_bits(at->z)});
    call(MtxUtil_RotateY, rdram, ctx, {yaw});
    call(MtxUtil_RotateX, rdram, ctx, {pitch});
    const Vec3 out = transformed(rdram, ctx, p);
    call(MtxUtil_Pop, rdram, ctx);
    return out;
}

bool blocked(uint8_t* rdram, recomp_context* ctx, Vec3 p) {
    return call(func_80034CA0, rdram, ctx, {p.x, p.y, float_bits(p.z)}) != 0;
}

// Callers here read a result of -1 as out of reach, so it has to be ruled out before the value is
// used as a distance.
float distance_within(uint8_t* rdram, recomp_context* ctx, Vec3 a, float ra, Vec3 b, float rb) {
    return call_f(MathUtil_GetDistanceIfWithinRadius, rdram, ctx,
                  {a.x, a.y, float_bits(a.z), float_bits(ra), float_bits(b.x), float_bits(b.y), float_bits(b.z), float_bits(rb)});
}

// The tested sphere sits at the translation of the matrix that func_800C2070 writes, so the
// object's own placement must be made first. depth is optional and is filled whatever the answer.
bool visible_here(uint8_t* rdram, recomp_context* ctx, float radius, float* depth) {
    StackFrame frame(ctx, MtxF::kSize);
    const GuestAddr m = frame.addr(0);
    call(func_800C2070, rdram, ctx, {m});
    const float x = load<float>(rdram, m + 0x30), y = load<float>(rdram, m + 0x34), z = load<float>(rdram, m + 0x38);
    if (depth != nullptr) *depth = z;
    return call(func_800AF1F0, rdram, ctx, {x, y, float_bits(z), float_bits(radius)}) != 0;
}

bool flag_set(uint8_t* rdram, recomp_context* ctx, uint32_t flag) { return call(func_8005F064, rdram, ctx, {flag}) != 0; }

// The offset is in bytes, so text 11 is at offset 44. Without a table the result is 0.
GuestAddr scene_text_at(uint8_t* rdram, uint32_t byte_offset) {
    const GuestAddr table = SceneTextTable(rdram);
    return table != 0 ? load<uint32_t>(rdram, table + byte_offset) : 0u;
}

// offset is in bytes here and in set_param. Without a parameter table reads give 0 and writes are
// dropped.
int16_t param(uint8_t* rdram, uint32_t offset) {
    const GuestAddr p = CharacterParamsPointer(rdram);
    return p != 0 ? load<int16_t>(rdram, p + offset) : int16_t{0};
}

void set_param(uint8_t* rdram, uint32_t offset, int16_t v) {
    const GuestAddr p = CharacterParamsPointer(rdram);
    if (p != 0) store<int16_t>(rdram, p + offset, v);
}

}  // namespace game::flight

namespace {

using namespace game::flight;

uint32_t random_below(uint8_t* rdram, recomp_context* ctx, uint32_t n) {
    // Taking the remainder as unsigned keeps the result between 0 and n - 1; n must not be 0.
    return static_cast<uint32_t>(call(guRandom, rdram, ctx)) % n;
}

GuestAddr scene_model(uint8_t* rdram, uint32_t index) {
    const GuestAddr table = SceneDisplayLists(rdram);
    return table != 0 ? load<uint32_t>(rdram, table + 4 * index) : 0u;
}

void queue_model(uint8_t* rdram, recomp_context* ctx, uint32_t index) {
    const GuestAddr dl = scene_model(rdram, index);
    if (dl != 0) call(func_800A42C8, rdram, ctx, {dl, 32u});
}

void translate(uint8_t* rdram, recomp_context* ctx, Vec3 p) { call(MtxUtil_TranslateLocal, rdram, ctx, {p.x, p.y, float_bits(p.z)}); }

Vec3 vehicle_position(const View<FlightState>& v) { return {v[FlightState::pos(0)], v[FlightState::pos(1)], v[FlightState::pos(2)]}; }

// Picks the message for a collected flag. Flags outside the list share text 11 and add 5000 to the
// pending counter. Clearing SceneAuxA at the end makes jingle wait its full time after the music
// fades.
void pickup_text(uint8_t* rdram, recomp_context* ctx, uint16_t flag) {
    uint32_t text = 11;
    switch (flag) {
    case 12: text = 10; break;
    case 167: text = 6; break;
    case 168: text = 7; break;
    case 169: text = 8; break;
    case 171: text = 9; break;
    default: CounterPending(rdram) = wrap_add(CounterPending(rdram), 5000); break;
    }
    call(func_800B9000, rdram, ctx, {133u});
    call(func_800319B0, rdram, ctx, {scene_text_at(rdram, 4 * text)});
    call(func_80031B6C, rdram, ctx);
    call(AudioGeneral_BGMFadeOut, rdram, ctx, {20u});
    SceneAuxA(rdram) = 0.0f;
}

// Plays a tune after a pickup in two stages. Stage 1 waits until SceneAuxA passes 10, then starts
// the tune; stage 2 lets it play for the length in SceneAuxB, 300 or 120, and then starts music 21
// again. Stage 0 is idle.
void jingle(uint8_t* rdram, recomp_context* ctx) {
    const float step = FrameStep(rdram);
    if (FlightJingle(rdram) == 1) {
        SceneAuxA(rdram) = SceneAuxA(rdram) + step;
        if (SceneAuxA(rdram) > 10.0f) {
            FlightJingle(rdram) = 2;
            SceneAuxA(rdram) = 0.0f;
            const bool last = LabelId(rdram) == flight::kLastPickupFlag;
            call(AudioGeneral_PlayBGM, rdram, ctx, {last ? 34u : 74u});
            SceneAuxB(rdram) = last ? 300.0f : 120.0f;
        }
    } else if (FlightJingle(rdram) == 2) {
        SceneAuxA(rdram) = SceneAuxA(rdram) + step;
        if (SceneAuxA(rdram) > SceneAuxB(rdram)) {
            call(AudioGeneral_PlayBGM, rdram, ctx, {21u});
            FlightJingle(rdram) = 0;
        }
    }
}

bool caught(uint8_t* rdram, recomp_context* ctx, Vec3 p, float reach) {
    return call(func_80034E9C, rdram, ctx, {p.x, p.y, float_bits(p.z), float_bits(reach)}) != 0;
}

// The vehicle's frame turned by its yaw then pitch, as a matrix pushed on the stack.
bool push_vehicle_frame(uint8_t* rdram, recomp_context* ctx, const View<FlightState>& v) {
    if (call(MtxUtil_PushIdentity, rdram, ctx) == -1) return false;
    translate(rdram, ctx, vehicle_position(v));
    call(MtxUtil_RotateY, rdram, ctx, {v[FlightState::yaw].get()});
    call(MtxUtil_RotateX, rdram, ctx, {v[FlightState::pitch].get()});
    return true;
}

void step_overlay_bump(uint8_t* rdram, recomp_context* ctx) { call(func_80035CF8, rdram, ctx); }

}  // namespace

extern "C" {

// Draws the pickups not yet taken and collects those touched by the vehicle or caught by the
// launched object. The vehicle's position comes in f12, f14 and, as float bits, a2.
void func_80034F90(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 vehicle{f12(ctx), f14(ctx), as_float(a2(ctx))};
    if (call(MtxUtil_PushCopy, rdram, ctx) == -1) return;
    const GuestAddr places = SceneGate(rdram);
    for (uint32_t i = 0; i < kPickups && places != 0; ++i) {
        // Each place is 16 bytes: x, y, z and a yaw in degrees.
        const GuestAddr place = places + 16 * i;
        const uint16_t flag = load<uint16_t>(rdram, kPickupFlags + 2 * i);
        if (flag_set(rdram, ctx, flag)) continue;
        // The last pickup stays hidden and cannot be taken until its own flag has been set.
        if (flag == kLastPickupFlag && !flag_set(rdram, ctx, kLastPickupShown)) continue;
        const Vec3 p{load<float>(rdram, place), load<float>(rdram, place + 4), load<float>(rdram, place + 8)};
        call(MtxUtil_Identity, rdram, ctx, {0u});
        translate(rdram, ctx, p);
        call(MtxUtil_RotateY, rdram, ctx, {load<float>(rdram, place + 12)});
        // This gates the drawing alone; a pickup out of view can still be collected below.
        if (visible_here(rdram, ctx, 40.0f)) {
            // Adds the frame counter to the placed yaw, so the model spins by one degree per
            // count.
            call(MtxUtil_RotateY, rdram, ctx, {u32_to_f32(FrameCounter(rdram))});
            queue_model(rdram, ctx, load_byte(rdram, kPickupModels + i));
        }
        // The test point lies 10 above the pickup's base.
        const Vec3 at{p.x, p.y + 10.0f, p.z};
        const bool collected = caught(rdram, ctx, at, 10.0f) || distance_within(rdram, ctx, at, 2.0f, vehicle, 30.0f) != -1.0f;
        if (!collected) continue;
        // LabelId keeps the flag because jingle later chooses its tune by it; the flag set on the
        // next line makes later calls skip this pickup.
        LabelId(rdram) = static_cast<int16_t>(flag);
        call(func_8005F0DC, rdram, ctx, {uint32_t{flag}});
        FlightJingle(rdram) = 1;
        // The jingle is started either way; the message and the music fade depend on this answer.
        if (call(func_80031874, rdram, ctx) == 0) pickup_text(rdram, ctx, flag);
    }
    // Called even if no pickup was touched or there are no places, since a tune already started
    // still has to run out.
    jingle(rdram, ctx);
    call(MtxUtil_Pop, rdram, ctx);
}

// Steps the launched object: state 0 is ready, 1 flies out, 3 and 5 play an image through, 4 and 6
// change the image, and 7 returns to the vehicle. A nonzero a0 prevents a launch but does not stop
// an object already under way.
void func_8003547C(uint8_t* rdram, recomp_context* ctx) {
    const int16_t refused = static_cast<int16_t>(a0(ctx));
    const GuestAddr rec = SceneCatchTarget(rdram), vehicle_rec = SceneViewpoint(rdram);
    if (rec == 0 || vehicle_rec == 0) return;
    const View<LaunchedObject> o(rdram, rec);
    const View<FlightState> v(rdram, vehicle_rec);
    // b is where the sprite is drawn, and a is the point tested for height and obstacles. Both
    // move by the same velocity, so the gap set at launch stays the same in flight.
    Vec3 b{o[LaunchedObject::drawn(0)], o[LaunchedObject::drawn(1)], o[LaunchedObject::drawn(2)]};
    Vec3 a{o[LaunchedObject::lead(0)], o[LaunchedObject::lead(1)], o[LaunchedObject::lead(2)]};
    float timer = o[LaunchedObject::timer];
    uint8_t state = o[LaunchedObject::state];
    bool reload = false;
    uint32_t image = 0;
    const float k = static_cast<float>(ProjectionNear(rdram).get());
    const float step = FrameStep(rdram);
    auto velocity = [&] { return Vec3{o[LaunchedObject::velocity(0)], o[LaunchedObject::velocity(1)], o[LaunchedObject::velocity(2)]}; };
    auto show = [&](uint32_t n) {
        image = n;
        reload = true;
    };
    switch (state) {
    case 0: {
        const uint16_t pressed = LatchedPads(rdram, 0)[ControllerRecord::pressed];
        if ((pressed & ButtonMask_Z(rdram)) == 0 || refused != 0 || MessageAutoAdvance(rdram) == 0) break;
        call(func_800B9000, rdram, ctx, {67u});
        timer = 0.0f;
        show(486);
        if (!push_vehicle_frame(rdram, ctx, v)) break;
        // The near distance k is added so that the object starts beyond the near plane: with k = 4
        // it is 7 in front of the vehicle.
        a = transformed(rdram, ctx, {0.0f, 0.0f, -3.0f - k});
        b = transformed(rdram, ctx, {0.0f, -20.0f, -3.0f - k});
        call(MtxUtil_Pop, rdram, ctx);
        // The velocity is turned into world axes once, so later turns of the vehicle do not bend
        // the flight.
        const Vec3 vel = in_frame(rdram, ctx, nullptr, v[FlightState::yaw], v[FlightState::pitch], {0.0f, LaunchRise(rdram), -2.5f});
        o[LaunchedObject::velocity(0)] = vel.x;
        o[LaunchedObject::velocity(1)] = vel.y;
        o[LaunchedObject::velocity(2)] = vel.z;
        state = 1;
        break;
    }
    case 1: {
        timer += step;
        const Vec3 vel = velocity();
        // Looks four step units ahead, about 10 at the forward speed of 2.5, so the object stops
        // before it enters an obstacle.
        const Vec3 ahead{a.x + 4.0f * vel.x, a.y + 4.0f * vel.y, a.z + 4.0f * vel.z};
        // The flight ends after 60 step units, roughly 150 forward, or at the height limits or an
        // obstacle. The positions are not advanced in that call.
        if (timer > 60.0f || a.y > LaunchCeiling(rdram) || a.y < 5.0f || blocked(rdram, ctx, ahead)) {
            state = 5;
            show(488);
        } else {
            b = {b.x + vel.x * step, b.y + vel.y * step, b.z + vel.z * step};
            a = {a.x + vel.x * step, a.y + vel.y * step, a.z + vel.z * step};
        }
        break;
    }
    case 2:
        call(func_800220F4, rdram, ctx, {67u});
        show(487);
        state = 3;
        break;
    case 4:
        show(489);
        state = 7;
        break;
    case 5:
        call(func_800220F4, rdram, ctx, {67u});
        break;
    case 6:
        show(490);
        state = 7;
        break;
    case 7: {
        if (!push_vehicle_frame(rdram, ctx, v)) break;
        // Worked out again on each call because the vehicle keeps moving while the object comes
        // back.
        const Vec3 home = transformed(rdram, ctx, {0.0f, -20.0f, -k});
        call(MtxUtil_Pop, rdram, ctx);
        const Vec3 d{home.x - b.x, home.y - b.y, home.z - b.z};
        const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Anything under 10 counts as home, which also keeps s away from 0 in the division below.
        if (s < 10.0f) {
            state = 0;
        } else {
            // Scales the offset to 2.5 per step unit: with s = 100 and step = 2, f is 0.05 and the
            // object moves 5.
            const float f = 2.5f / s * step;
            b = {b.x + d.x * f, b.y + d.y * f, b.z + d.z * f};
        }
        break;
    }
    default:
        break;
    }
    if (state != 0) {
        const GuestAddr obj = rec + LaunchedObject::kObject, spr = rec + LaunchedObject::kSprite;
        // The image is loaded on a change of image alone; loading it on each call would keep
        // restarting the animation. 105 goes in the upper half of the argument and the image
        // number in the lower.
        if (reload) call(func_800B1F0C, rdram, ctx, {obj, spr, 105u << 16 | image, 54u, 0.0f, 0.0f, 0u});
        call(MtxUtil_Identity, rdram, ctx, {0u});
        translate(rdram, ctx, b);
        call(func_800997D8, rdram, ctx, {obj});
        // When the animation reports its end the state goes up by one. That is how 3 becomes 4 and
        // 5 becomes 6, as neither case changes the state itself.
        if (call(func_800B26E0, rdram, ctx, {obj, spr}) == -1) state = static_cast<uint8_t>(state + 1);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        o[LaunchedObject::drawn(i)] = i == 0 ? b.x : i == 1 ? b.y : b.z;
        o[LaunchedObject::lead(i)] = i == 0 ? a.x : i == 1 ? a.y : a.z;
    }
    o[LaunchedObject::timer] = timer;
    o[LaunchedObject::state] = state;
}

// Moves the creature and returns 0, 1 when it has hit the vehicle, or 2 when that hit leaves none.
// State 0 looks for a place to enter, state 1 flies freely, and state 2, which kind 0 alone can
// reach, pursues the vehicle.
void func_80035D78(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, 0);
    const GuestAddr rec = SceneShotPool(rdram), vehicle_rec = SceneViewpoint(rdram);
    if (rec == 0 || vehicle_rec == 0) return;
    const View<Creature> c(rdram, rec);
    const View<FlightState> v(rdram, vehicle_rec);
    const Vec3 vehicle = vehicle_position(v);
    Vec3 p{c[Creature::pos(0)], c[Creature::pos(1)], c[Creature::pos(2)]};
    float pitch = c[Creature::pitch], yaw = c[Creature::yaw], speed = c[Creature::speed], turn = c[Creature::turn];
    float anim = c[Creature::anim_timer], cooldown = c[Creature::cooldown], sound_timer = c[Creature::sound_timer];
    float wander = c[Creature::wander];
    uint8_t frame = c[Creature::frame], state = c[Creature::state], kind = c[Creature::kind], entered = c[Creature::entered];
    const float step = FrameStep(rdram);
    int32_t result = 0;
    // Measured once, before any move, and used below for the dash, the contact test and the
    // volume. It is -1 when out of reach.
    const float d = distance_within(rdram, ctx, p, 1500.0f, vehicle, 1.0f);

    if (state == 0) {
        kind = static_cast<uint8_t>(random_below(rdram, ctx, 2));
        Vec3 place = vehicle;
        if (call(MtxUtil_PushIdentity, rdram, ctx) != -1) {
            translate(rdram, ctx, vehicle);
            if (kind == 0) {
                call(MtxUtil_RotateY, rdram, ctx, {static_cast<float>(random_below(rdram, ctx, 360))});
                place = transformed(rdram, ctx, {0.0f, 0.0f, 1400.0f});
            } else {
                // Kind 0 may enter from any direction at 1400, while kind 1 enters at 1000 within
                // a range of 181 whole degrees tied to the vehicle's heading.
                const double turn_by = static_cast<double>(random_below(rdram, ctx, 181)) - CreatureEntryAngleA(rdram);
                call(MtxUtil_RotateY, rdram, ctx, {static_cast<float>(v[FlightState::yaw] + turn_by + CreatureEntryAngleB(rdram))});
                place = transformed(rdram, ctx, {0.0f, 0.0f, 1000.0f});
            }
            call(MtxUtil_Pop, rdram, ctx);
        }
        float dy = static_cast<float>(static_cast<int32_t>(random_below(rdram, ctx, 161)) - 80);
        // A height outside the limits is mirrored to the other side of the vehicle: at height 30
        // an offset of -50 would give -20, so it becomes +50 and the creature enters at 80.
        if (place.y + dy > CreatureEntryHeight(rdram) || place.y + dy < 10.0f) dy = -dy;
        p = {place.x, place.y + dy, place.z};
        // The place and the points 4 above and below it must be free. Otherwise the state stays 0
        // and the next call draws a new place.
        if (!blocked(rdram, ctx, p) && !blocked(rdram, ctx, {p.x, p.y + 4.0f, p.z}) && !blocked(rdram, ctx, {p.x, p.y - 4.0f, p.z})) {
            speed = 1.0f;
            pitch = 0.0f;
            anim = 0.0f;
            turn = 0.0f;
            entered = 0;
            frame = 0;
            yaw = static_cast<float>(random_below(rdram, ctx, 360));
            state = 1;
        }
    } else {
        // Height limits.
        Vec3 f = in_frame(rdram, ctx, nullptr, yaw, pitch, {0.0f, 0.0f, 1.0f});
        // Looks 10 units along the flight direction, so the creature levels out before it crosses
        // a limit.
        const float next_y = p.y + 10.0f * f.y;
        if (next_y >= 10.0f) {
            if (next_y > CreatureHeightLimit(rdram)) {
                p.y = 360.0f;
                pitch = 0.0f;
            }
        } else {
            p.y = 10.0f;
            pitch = 0.0f;
        }
        // Slowing down.
        if (cooldown == 0.0f && speed > 1.0f) {
            speed = static_cast<float>(speed - CreatureDeceleration(rdram));
            if (speed < 1.0f) speed = 1.0f;
        }
        auto turn_away = [&] { turn = random_below(rdram, ctx, 10) < 6 ? -92.0f : 92.0f; };
        // Limits a fast creature to 1 while more than 30 of the cooldown is left. As contact sets
        // it to 60, the creature lingers for the first half and then darts off.
        auto stride = [&] { return speed > 2.0f && cooldown > 30.0f ? 1.0f : speed; };
        // Moving.
        if (kind == 0) {
            const bool wall = blocked(rdram, ctx, {p.x + 12.0f * f.x, p.y + 12.0f * f.y, p.z + 12.0f * f.z});
            // A turn starts only when none is pending, so a creature still facing the wall does
            // not draw a new direction on each call.
            if (wall && turn == 0.0f) {
                wander = 0.0f;
                pitch = 0.0f;
                p.y -= 1.5f * f.y;
                state = 1;
                turn_away();
            } else if (state == 1 && !wall) {
                speed = 3.0f;
                const float s = stride();
                p = {p.x + s * f.x, p.y + s * f.y, p.z + s * f.z};
                wander += step;
                // Flying freely for more than 500 step units starts the pursuit; meeting a wall or
                // the vehicle sets the count back to 0.
                if (wander > 500.0f) state = 2;
            } else if (state == 2) {
                if (call(MtxUtil_PushIdentity, rdram, ctx) != -1) {
                    call(MtxUtil_RotateY, rdram, ctx, {-yaw});
                    // The offset from the vehicle to the creature, in the creature's own axes. A z
                    // of 0 or less therefore means the vehicle is ahead; with x = 30 it lies to
                    // the -x side, and yaw drops by 2.
                    const Vec3 l = transformed(rdram, ctx, {p.x - vehicle.x, p.y - vehicle.y, p.z - vehicle.z});
                    call(MtxUtil_Pop, rdram, ctx);
                    if (l.z <= 0.0f) {
                        if (l.x > 10.0f) yaw -= 2.0f;
                        if (l.x < -10.0f) yaw += 2.0f;
                    } else {
                        yaw += 2.0f;
                    }
                    // Pitch changes by 2 up to 20 either way. Within 10 of the vehicle's height it
                    // eases back to 0, and the min and max stop it from overshooting.
                    if (l.y > 10.0f) {
                        pitch = std::min(pitch + 2.0f, 20.0f);
                    } else if (l.y < -10.0f) {
                        pitch = std::max(pitch - 2.0f, -20.0f);
                    } else if (pitch > 0.0f) {
                        pitch = std::max(pitch - 2.0f, 0.0f);
                    } else if (pitch < 0.0f) {
                        pitch = std::min(pitch + 2.0f, 0.0f);
                    }
                }
                // Pursuit moves 2.5 per call and ignores speed.
                const Vec3 m = in_frame(rdram, ctx, nullptr, yaw, pitch, {0.0f, 0.0f, 2.5f});
                p = {p.x + m.x, p.y + m.y, p.z + m.z};
            }
        } else {
            const bool wall = blocked(rdram, ctx, {p.x + 10.0f * f.x, p.y + 10.0f * f.y, p.z + 10.0f * f.z});
            if (wall && turn == 0.0f) {
                p.y -= 2.0f * f.y;
                turn_away();
            } else if (!wall) {
                // Values 95 to 99 out of 100 start a dash, so a slow creature near the vehicle has
                // a 5 percent chance per call.
                if (speed == 1.0f && d < 180.0f && random_below(rdram, ctx, 100) > 94) speed = 3.0f;
                const float s = stride();
                p = {p.x + s * f.x, p.y + s * f.y, p.z + s * f.z};
                pitch = 0.0f;
                yaw = static_cast<float>(yaw + (static_cast<double>(random_below(rdram, ctx, 21)) - 10.0) * CreatureYawFactor(rdram));
            }
        }
        // Animation.
        const float g = std::max(2.0f - speed, 0.0f);
        anim += step;
        if (5.0f * g <= anim) {
            anim = 0.0f;
            frame = static_cast<uint8_t>(frame + 1 > 11 ? 0 : frame + 1);
        }
        // The pending turn, 10 degrees a frame.
        if (turn != 0.0f) {
            // The remainder is applied in one go so that turn ends at exactly 0: -92 takes nine
            // steps of 10 and then the last -2.
            if (turn > -10.0f && turn < 10.0f) {
                yaw += turn;
                turn = 0.0f;
            } else {
                const float by = turn > 0.0f ? 10.0f : -10.0f;
                yaw += by;
                turn -= by;
            }
        }
        // Drawing.
        call(MtxUtil_Identity, rdram, ctx, {0u});
        translate(rdram, ctx, p);
        if (visible_here(rdram, ctx, 40.0f)) {
            call(MtxUtil_RotateY, rdram, ctx, {yaw});
            call(MtxUtil_RotateX, rdram, ctx, {pitch});
            call(MtxUtil_ScaleAxes, rdram, ctx, {0.5f, 0.5f, float_bits(0.5f)});
            // The models of kind 1 start 7 entries after those of kind 0, and both use the same
            // frame table.
            queue_model(rdram, ctx, 7u * kind + load_byte(rdram, kCreatureFrames + (frame % 12)));
        }
        // Contact, by the distance measured before this frame's move.
        if (d == -1.0f) {
            // Out of reach, the creature is given up and the next call lets a new one enter.
            state = 0;
        } else if (d < 40.0f && cooldown == 0.0f && (SceneFlags(rdram) & kEndRequested) == 0) {
            wander = 0.0f;
            state = 1;
            cooldown = 60.0f;
            turn = yaw - call_f(func_80033CF0, rdram, ctx, {v[FlightState::yaw] - 180.0f});
            speed = 3.0f;
            call(func_800B9000, rdram, ctx, {22u});
            // Called before the hits are lowered, since the bump depends on how many there were at
            // contact.
            step_overlay_bump(rdram, ctx);
            // A vehicle already out of hits keeps 0 rather than wrapping round.
            const uint16_t hits = v[FlightState::hits];
            const uint16_t left = hits > 0 ? static_cast<uint16_t>(hits - 1) : uint16_t{0};
            v[FlightState::hits] = left;
            result = left == 0 ? 2 : 1;
        }
        // Caught by the launched object.
        if (caught(rdram, ctx, p, 15.0f)) {
            call(func_800B9000, rdram, ctx, {kind == 0 ? 65u : 127u});
            set_param(rdram, kSkill, static_cast<int16_t>(param(rdram, kSkill) + 60));
            // The next call chooses a new kind and place.
            state = 0;
            if (flag_set(rdram, ctx, kTallyFlag)) {
                CharacterIdleFrames(rdram) = wrap_add(CharacterIdleFrames(rdram), 1);
                set_param(rdram, kTally, static_cast<int16_t>(param(rdram, kTally) + 1));
                // The tally is held at 51 from here on, and the done flag lets the reward start
                // once.
                if (param(rdram, kTally) > 50) {
                    if (!flag_set(rdram, ctx, kTallyDoneFlag)) {
                        FlightJingle(rdram) = 1;
                        // 300 is already past the wait of 10 in jingle, so the tune starts on its
                        // next call; the LabelId set below selects the longer one.
                        SceneAuxA(rdram) = 300.0f;
                        LabelId(rdram) = static_cast<int16_t>(kLastPickupFlag);
                        call(func_8005F0DC, rdram, ctx, {uint32_t{kTallyDoneFlag}});
                    }
                    set_param(rdram, kTally, 51);
                }
            }
        }
        // Wrap and the creature's call.
        yaw = call_f(func_80033CF0, rdram, ctx, {yaw});
        sound_timer += step;
        if (sound_timer > 120.0f) {
            const float dist = d >= 800.0f ? 1200.0f : d;
            // Nearer is louder: at 400 the volume is 800 * 21 + 8192 = 24992, and from 800 on it
            // stays at 8192. At 0 it would be 33392, which the limit below cuts to 32767.
            int32_t volume = trunc_w((1200.0f - dist) * 21.0f + 8192.0f);
            if (volume > 0x7FFF) volume = 0x7FFF;
            call(func_800220F4, rdram, ctx, {126u});
            call(func_80031C90, rdram, ctx, {0x100u, 126u, volume, 64});
            sound_timer = 0.0f;
        }
    }
    // Ends at exactly 0, because the tests above compare the cooldown with 0. It also runs down
    // while the creature is waiting to enter.
    if (cooldown != 0.0f) cooldown = std::max(cooldown - step, 0.0f);

    for (uint32_t i = 0; i < 3; ++i) c[Creature::pos(i)] = i == 0 ? p.x : i == 1 ? p.y : p.z;
    c[Creature::pitch] = pitch;
    c[Creature::yaw] = yaw;
    c[Creature::speed] = speed;
    c[Creature::turn] = turn;
    c[Creature::anim_timer] = anim;
    c[Creature::cooldown] = cooldown;
    c[Creature::sound_timer] = sound_timer;
    c[Creature::wander] = wander;
    c[Creature::frame] = frame;
    c[Creature::state] = state;
    c[Creature::kind] = kind;
    c[Creature::entered] = entered;
    set_v0(ctx, result);
}

// Pulses the overlay once the vehicle is down to 3 hits. Phase 0 waits for that, then phases 1 and
// 2 raise and lower the level in turn; no phase here leads back to 0.
void func_80037344(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr rec = SceneHudSprite(rdram), vehicle_rec = SceneViewpoint(rdram);
    if (rec == 0 || vehicle_rec == 0) return;
    const View<PulseOverlay> o(rdram, rec);
    const uint16_t hits = View<FlightState>(rdram, vehicle_rec)[FlightState::hits];
    // Below 2 hits the pulse runs twice as fast: a rise from 0 to 255 takes about 21 step units
    // instead of 42.5.
    const float rate = (hits < 2 ? 12.0f : 6.0f) * FrameStep(rdram);
    float level = o[PulseOverlay::level];
    switch (o[PulseOverlay::phase].get()) {
    case 0:
        if (hits <= 3) o[PulseOverlay::phase] = 1;
        break;
    case 1:
        level += rate;
        if (level >= 255.0f) {
            level = 255.0f;
            o[PulseOverlay::phase] = 2;
        }
        break;
    case 2:
        level -= rate;
        if (level <= 0.0f) {
            // The sound marks the low point of each pulse.
            call(func_800B9000, rdram, ctx, {42u});
            level = 0.0f;
            o[PulseOverlay::phase] = 1;
        }
        break;
    default:
        break;
    }
    // The level is kept as a float so that fractions of the rate are not lost; the sprite gets the
    // whole part.
    o[PulseOverlay::level] = level;
    o[PulseOverlay::alpha] = static_cast<int16_t>(trunc_w(level) & 0xFF);
    call(MtxUtil_Identity, rdram, ctx, {0u});
    call(func_8009A14C, rdram, ctx, {rec + PulseOverlay::kObject});
    call(func_800997D8, rdram, ctx, {rec + PulseOverlay::kObject});
}

void func_80035CF8(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    const GuestAddr rec = SceneHudSprite(rdram), vehicle_rec = SceneViewpoint(rdram);
    if (rec == 0 || vehicle_rec == 0) return;
    const View<PulseOverlay> o(rdram, rec);
    // With 4 or more hits, contact brightens the overlay by 30. At 4 the bump still happens, then
    // the creature takes one hit, and func_80037344 finds 3 and leaves phase 0.
    if (View<FlightState>(rdram, vehicle_rec)[FlightState::hits] >= 4) {
        o[PulseOverlay::alpha] = static_cast<int16_t>(o[PulseOverlay::alpha] + 30);
        o[PulseOverlay::level] = o[PulseOverlay::level] + 30.0f;
    }
}
}
