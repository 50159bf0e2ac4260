/*
 * Runs one frame of first-person flight. func_80037578 reads the pad, draws the scene, then
 * steers, probes for obstacles, moves the vehicle and steps the landing phase. Position and angles
 * are worked on in a Locals copy and stored back at the end, so the drawing done before the
 * movement uses the position the frame began with. The helpers communicate through SceneFlags:
 * take_hit sets kStruck, which shuts off input until shake clears it, kHovering takes the controls
 * away, and kEndRequested is consumed near the end of the frame.
 */
#include "game/scenes/flight_scene.h"

#include <algorithm>
#include <cmath>

#include "game/audio/interface.h"
#include "game/behaviour/entry_modes.h"
#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/screen_state.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/rules/event_flags.h"
#include "game/scenes/flight_helpers.h"
#include "game/scenes/model_viewer.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/zone_map.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/world/character.h"
#include "game/world/message_window.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/button_sequence.h"

using namespace game;
using namespace game::flight;

namespace game::flight {

// Scales a raw stick value in double precision, with separate factors for positive and
// non-positive input. The dead zone is applied after scaling: a result of 4.9 or -4.9 becomes 0,
// while exactly 5 passes through.
float scaled_stick(uint8_t* rdram, float raw, const StickScale& s) {
    double v = static_cast<double>(raw) * s.pre(rdram);
    v = v <= 0.0 ? v * s.other(rdram) : v * s.positive(rdram);
    const float out = static_cast<float>(v);
    return std::fabs(out) < 5.0f ? 0.0f : out;
}

// Awards at most one level per call, taking the lowest threshold that v exceeds and whose flag is
// still clear. With thresholds 500, 1000 and 1800, a value of 1200 can earn the first or second
// level but not the third, and exactly 500 earns nothing.
void skill_levels(uint8_t* rdram, recomp_context* ctx, float v, const float thresholds[3], const uint16_t flags[3],
                  uint32_t text_offset) {
    for (uint32_t i = 0; i < 3; ++i) {
        if (!(v > thresholds[i]) || flag_set(rdram, ctx, flags[i])) continue;
        // A nonzero result skips this level without passing its flag on to func_8005F0DC, so a
        // later call can try it again.
        if (call(func_80031874, rdram, ctx) != 0) continue;
        call(func_8005F0DC, rdram, ctx, {uint32_t{flags[i]}});
        call(func_800B9000, rdram, ctx, {103u});
        call(func_800319B0, rdram, ctx, {scene_text_at(rdram, text_offset)});
        call(func_80031B6C, rdram, ctx);
        return;
    }
}

// Called on every frame that ends with kStruck set. SceneCameraDistance serves as the elapsed time
// here, and clearing kStruck once it passes 10 is what gives the player input back.
void shake(uint8_t* rdram, recomp_context* ctx) {
    const Ref<float> timer = SceneCameraDistance(rdram);
    timer = timer + FrameStep(rdram);
    if (timer > 10.0f) {
        // The shake ends on a fixed offset of (0, -4), so the last random displacement does not
        // stay on screen. The timer returns to zero for the next hit.
        call(func_80099F90, rdram, ctx, {0.0f, -4.0f});
        timer = 0.0f;
        SceneFlags(rdram) = static_cast<uint16_t>(SceneFlags(rdram) & ~kStruck);
    } else {
        // Each axis draws its own random number, and subtracting 8 centres the result: a remainder
        // of 3 becomes an offset of -5.
        const int32_t a = rem_s32(call(guRandom, rdram, ctx), 16), b = rem_s32(call(guRandom, rdram, ctx), 16);
        call(func_80099F90, rdram, ctx, {static_cast<float>(a) - 8.0f, static_cast<float>(b) - 8.0f});
    }
    call(func_800AC0A4, rdram, ctx,
         {trunc_w(ClipRect.x_min(rdram).get()), trunc_w(ClipRect.y_min(rdram).get()), trunc_w(ClipRect.x_max(rdram).get()),
          trunc_w(ClipRect.y_max(rdram).get())});
}

}  // namespace game::flight

namespace {

constexpr GuestAddr kCursor = MainDisplayListCursor.addr;

// Working copy of the vehicle's pose for one frame. Changes reach the guest record only when
// func_80037578 stores them back, so a pose value written directly to the record in mid-frame
// would be overwritten. carried and roll pass through unchanged.
struct Locals {
    float x, y, z, pitch, yaw, carried, roll;
};

void translate(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) {
    // Under the MIPS calling convention only the first two float arguments travel in float
    // registers here. The third goes in an integer register, so it is passed as raw bits.
    call(MtxUtil_TranslateLocal, rdram, ctx, {x, y, float_bits(z)});
}

// The flags are tested from 507 down, so the highest one set decides the rate. The fourth table
// entry applies when none of the three is set.
float turn_rate(uint8_t* rdram, recomp_context* ctx) {
    if (flag_set(rdram, ctx, 507)) return load<float>(rdram, kFlightTurnRates);
    if (flag_set(rdram, ctx, 506)) return load<float>(rdram, kFlightTurnRates + 4);
    if (flag_set(rdram, ctx, 505)) return load<float>(rdram, kFlightTurnRates + 8);
    return load<float>(rdram, kFlightTurnRates + 12);
}

// A hit by the ground, a wall or the scene's geometry: the vehicle stops and shakes, and the
// last hit requests the end.
void take_hit(uint8_t* rdram, recomp_context* ctx, const View<FlightState>& v) {
    SceneSpeed(rdram) = 0.0f;
    SceneFlags(rdram) = static_cast<uint16_t>(SceneFlags(rdram) | kStruck);
    call(func_800B9000, rdram, ctx, {22u});
    const uint16_t hits = v[FlightState::hits];
    // Stops at zero, because subtracting from an unsigned 0 would wrap to 65535 and hand out a
    // huge supply of hits.
    const uint16_t left = hits > 0 ? static_cast<uint16_t>(hits - 1) : uint16_t{0};
    v[FlightState::hits] = left;
    // kHovering is set along with the end request so that stick and speed keys stay dead once the
    // last hit is used up.
    if (left == 0) SceneFlags(rdram) = static_cast<uint16_t>(SceneFlags(rdram) | kHovering | kEndRequested);
    call(func_80035CF8, rdram, ctx);
}

// Moves v towards zero by step without crossing it: 0.3 with a step of 0.5 gives 0, not -0.2.
// Without the clamp the value would swing around zero forever.
float toward_zero(float v, float step) {
    if (v > 0.0f) return std::max(v - step, 0.0f);
    if (v < 0.0f) return std::min(v + step, 0.0f);
    return v;
}

// Advances the landing sequence after the frame's movement. phase is the caller's local copy,
// stored back at the end of the frame. A finished approach runs free flight, hover, finish,
// leaving; a failed button sequence goes through kRetry back to free flight.
void step_phase(uint8_t* rdram, recomp_context* ctx, const View<FlightPhase>& ph, uint16_t& phase, Locals& l, uint16_t pressed) {
    const Vec3 pos{l.x, l.y, l.z};
    switch (phase) {
    case kFreeFlight: {
        if (flag_set(rdram, ctx, kNoLandingFlag) || NextAreaId.a(rdram) < 0) break;
        // Adding 45 turns a window on both sides of zero into one comparison against 90. A yaw of
        // 30 gives 75 and passes, a yaw of 60 gives 105 and fails; sums above the limit are first
        // brought down by one step.
        double facing = static_cast<double>(l.yaw + 45.0f);
        if (facing > FlightFacingLimit(rdram)) facing -= FlightFacingStep(rdram);
        if (call(func_80031AC8, rdram, ctx) != -2) break;
        // A result of -1 is treated as out of range, so landing starts only near the approach
        // point. kRetry reads the same value the opposite way, to detect that the vehicle has
        // left.
        if (distance_within(rdram, ctx, pos, 50.0f, {LandmarkApproachX(rdram), kLandmarkY, kLandmarkZ}, 10.0f) == -1.0f) break;
        if (!(static_cast<float>(facing) < 90.0f)) break;
        call(func_80031874, rdram, ctx);
        MessageTimerEnabled(rdram) = 0;
        call(func_800319B0, rdram, ctx, {scene_text_at(rdram, 0x8)});
        call(func_80048F40, rdram, ctx, {SceneTargetList(rdram).get()});
        // From the next frame on, this flag zeroes the stick and blocks the speed keys, leaving
        // the hover path in charge of the position.
        SceneFlags(rdram) = static_cast<uint16_t>(SceneFlags(rdram) | kHovering);
        SceneSpeed(rdram) = 0.0f;
        // Prepares the path record from the current position and the hover point; the kHover phase
        // then steps along it once per frame.
        call(func_800C3D70, rdram, ctx,
             {HoverX(rdram).get(), kHoverY, float_bits(kHoverZ), float_bits(l.x), float_bits(l.y), float_bits(l.z),
              ph.addr_of(FlightPhase::path)});
        phase = kHover;
        break;
    }
    case kHover: {
        {
            // func_800C3F2C takes guest addresses for the coordinates, so they are placed on the
            // guest stack for the call and read back afterwards. The result replaces the position
            // that this frame's movement produced.
            StackFrame frame(ctx, 16);
            const GuestAddr p = frame.addr(0);
            store<float>(rdram, p, l.x);
            store<float>(rdram, p + 4, l.y);
            store<float>(rdram, p + 8, l.z);
            call(func_800C3F2C, rdram, ctx, {ph.addr_of(FlightPhase::path), p, p + 4, p + 8, float_bits(1.0f)});
            l.x = load<float>(rdram, p);
            l.y = load<float>(rdram, p + 4);
            l.z = load<float>(rdram, p + 8);
        }
        // Back to facing the landmark: the short way only from under 50 degrees.
        if (l.yaw > 0.0f && l.yaw < 50.0f) {
            // One degree per frame: 49 counts down to 0, while 50 counts up until it reaches the
            // limit and is then set to 0. The clamp keeps a fraction such as 0.4 from going
            // negative.
            l.yaw = std::max(l.yaw - 1.0f, 0.0f);
        } else if (l.yaw != 0.0f) {
            l.yaw += 1.0f;
            if (l.yaw >= HoverYawLimit(rdram)) l.yaw = 0.0f;
        }
        if (pressed != 0) call(func_800B9000, rdram, ctx, {34u});
        const uint16_t status = static_cast<uint16_t>(call(func_80048DC4, rdram, ctx, {SceneTargetList(rdram).get()}));
        if ((status & kSequenceFinished) == 0) break;
        MessageTimerEnabled(rdram) = 1;
        call(func_80031B6C, rdram, ctx);
        MessageWaitTimer(rdram) = kMessageTextEnd;
        // A mismatch outranks a match if both bits are set. Success leaves kHovering on, so the
        // player has no control during kFinish and kLeaving; failure clears it and returns the
        // controls.
        if ((status & kSequenceMismatch) == 0 && (status & kSequenceMatched) != 0) {
            call(func_800319B0, rdram, ctx, {scene_text_at(rdram, 0xC)});
            call(func_800B9000, rdram, ctx, {12u});
            phase = kFinish;
        } else if ((status & kSequenceMismatch) != 0) {
            call(func_800319B0, rdram, ctx, {scene_text_at(rdram, 0x10)});
            SceneFlags(rdram) = static_cast<uint16_t>(SceneFlags(rdram) & ~kHovering);
            phase = kRetry;
        }
        break;
    }
    case kRetry:
        // Free flight resumes only once the vehicle is out of range of the leave point. Until then
        // the landing prompt cannot start again straight after a failed attempt.
        if (distance_within(rdram, ctx, pos, 50.0f, {LandmarkLeaveX(rdram), kLandmarkY, kLandmarkZ}, 100.0f) == -1.0f) phase = kFreeFlight;
        break;
    case kFinish:
        // The angle doubles as the timer of this phase and as the rotation draw_landmark gives the
        // two parts, so the transition waits until they have turned past 80 degrees.
        ph[FlightPhase::angle] = ph[FlightPhase::angle] + FrameStep(rdram);
        if (ph[FlightPhase::angle] > 80.0f) {
            for (uint32_t i = 0; i < 3; ++i) store<uint32_t>(rdram, kEndWords + 4 * i, 0u);
            // Setting the top bit makes the signed id negative, for example 0x0012 becomes 0x8012.
            // A negative id keeps free flight from starting a landing and makes func_80037578
            // ignore the buttons.
            NextAreaId.a(rdram) = static_cast<int16_t>(static_cast<uint16_t>(NextAreaId.a(rdram)) | 0x8000u);
            EventNumber(rdram) = kSuccessEvent;
            AreaTransitionType(rdram) = kFadeTransition;
            MessageWaitTimer(rdram) = kMessageTextEnd;
            MessageAutoAdvance(rdram) = 0;
            phase = kLeaving;
        }
        break;
    case kLeaving:
        SceneSpeed(rdram) = static_cast<float>(std::min(SceneSpeed(rdram) + FlightLeaveSpeedUp(rdram), 1.0));
        break;
    default:
        break;
    }
}

// Draws two parts that turn in opposite directions by the same angle. Nothing is drawn if the view
// test on the landmark's transformed position returns zero or the display list table is null; a
// null entry skips only that part.
void draw_landmark(uint8_t* rdram, recomp_context* ctx, GuestAddr view, float angle) {
    call(MtxUtil_SetCurrent, rdram, ctx, {view});
    const Vec3 at = transformed(rdram, ctx, {LandmarkShownX(rdram), kLandmarkY, kLandmarkZ});
    if (call(func_800AF1F0, rdram, ctx, {at.x, at.y, float_bits(at.z), float_bits(120.0f)}) == 0) return;
    const GuestAddr table = SceneDisplayLists(rdram);
    if (table == 0) return;
    const float xs[2] = {LandmarkPartX0(rdram), LandmarkPartX1(rdram)};
    for (uint32_t i = 0; i < 2; ++i) {
        // The view is loaded again for each part, since translation and rotation build on the
        // current matrix and the second part would otherwise inherit the first one's placement.
        call(MtxUtil_SetCurrent, rdram, ctx, {view});
        translate(rdram, ctx, xs[i], kLandmarkY, kLandmarkZ);
        call(MtxUtil_RotateY, rdram, ctx, {i == 0 ? angle : -angle});
        const GuestAddr dl = load<uint32_t>(rdram, table + 4 * i);
        if (dl != 0) call(func_800A42C8, rdram, ctx, {dl, 0x20u});
    }
}

}  // namespace

extern "C" {

void func_80037578(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr vehicle_rec = SceneViewpoint(rdram), phase_rec = SceneRecord(rdram), ground_rec = SceneGoalRecord(rdram);
    // A set-up that could not build the vehicle, its phase or its ground leaves nothing to fly.
    if (vehicle_rec == 0 || phase_rec == 0 || ground_rec == 0) return;
    const View<FlightState> v(rdram, vehicle_rec);
    const View<FlightPhase> ph(rdram, phase_rec);
    const View<GroundScroll> g(rdram, ground_rec);
    const float step = FrameStep(rdram);

    // The skill counter and its levels.
    if (call(func_80031AC8, rdram, ctx) == -2 && MessageAutoAdvance(rdram) != 0) {
        // Counts only while the vehicle is moving, and only on frames whose counter is a multiple
        // of 60. The total is capped at 10000, well inside the signed 16-bit parameter.
        if (SceneSpeed(rdram) != 0.0f && FrameCounter(rdram) % 60u == 0) {
            set_param(rdram, kSkill, static_cast<int16_t>(std::min(param(rdram, kSkill) + 1, 10000)));
        }
        static constexpr float kThresholds[3] = {500.0f, 1000.0f, 1800.0f};
        skill_levels(rdram, ctx, static_cast<float>(param(rdram, kSkill)), kThresholds, kLevelFlags, 0x14);
    }
    // The turn rate and camera 5's clip limits.
    const float s = turn_rate(rdram, ctx);
    const View<CameraRecord> cam = Cameras(rdram, kViewCamera);
    cam[CameraRecord::scissor_req(1)] = 42.0f;
    cam[CameraRecord::scissor_req(3)] = 151.0f;
    // Input.
    float sx = 0.0f, sy = 0.0f;
    uint16_t held = 0, pressed = 0;
    // Stick and buttons are ignored while the bump timer runs or the vehicle is shaking. Once the
    // area id is negative, the stick is still read but held and pressed stay zero.
    if (SceneTimer(rdram) == 0.0f && (SceneFlags(rdram) & kStruck) == 0) {
        const View<ControllerRecord> pad = LatchedPads(rdram, 0);
        sx = scaled_stick(rdram, pad[ControllerRecord::stick_x], FlightStickX);
        sy = scaled_stick(rdram, pad[ControllerRecord::stick_y], FlightStickY);
        if (NextAreaId.a(rdram) >= 0) {
            held = pad[ControllerRecord::held];
            pressed = pad[ControllerRecord::pressed];
        }
    }
    // A failed push leaves before anything is drawn or moved. After this point there is no early
    // return, because the pop at the end must match this push.
    if (call(MtxUtil_PushIdentity, rdram, ctx) == -1) return;
    uint16_t phase = ph[FlightPhase::phase];
    if ((SceneFlags(rdram) & kHovering) != 0) sx = sy = 0.0f;
    Locals l{v[FlightState::pos(0)], v[FlightState::pos(1)], v[FlightState::pos(2)], v[FlightState::pitch],
             v[FlightState::yaw], v[FlightState::carried], v[FlightState::roll]};
    const int32_t depth = ProjectionNear(rdram);
    StackFrame frame(ctx, MtxF::kSize);
    const GuestAddr view = frame.addr(0);
    // The view on camera 5.
    call(MtxUtil_RotateX, rdram, ctx, {-l.pitch});
    call(MtxUtil_RotateZ, rdram, ctx, {-l.roll});
    call(MtxUtil_RotateY, rdram, ctx, {-l.yaw});
    translate(rdram, ctx, -l.x, -l.y, -l.z);
    call(MtxUtil_CopyCurrent, rdram, ctx, {view});
    call(func_800AD680, rdram, ctx, {kViewCamera});
    call(MtxUtil_Identity, rdram, ctx, {0u});
    call(func_800AD1E4, rdram, ctx, {kCursor, kViewCamera});
    // The vehicle in the foreground.
    translate(rdram, ctx, 0.0f, 0.0f, static_cast<float>(wrap_sub(-1, depth)));
    {
        DisplayList dl(rdram, kCursor);
        dl.add(0x06000000u, kForegroundList);
    }
    call(func_800B18C4, rdram, ctx, {kCursor, kVehicleModel, 3u});
    // The heading indicator and the overlay.
    if (const GuestAddr heading = HeadingSprite(rdram); heading != 0) {
        call(MtxUtil_Identity, rdram, ctx, {0u});
        call(func_8009A14C, rdram, ctx, {heading});
        call(MtxUtil_RotateZ, rdram, ctx, {l.yaw});
        call(func_800997D8, rdram, ctx, {heading});
    }
    call(func_80037344, rdram, ctx);
    // The world: pickups and the tiles around the vehicle.
    call(MtxUtil_SetCurrent, rdram, ctx, {view});
    call(func_800AF184, rdram, ctx, {-300.0f, 2400.0f, float_bits(40.0f)});
    call(func_80034F90, rdram, ctx, {l.x, l.y, float_bits(l.z)});
    if (const GuestAddr field = CurrentTileField(rdram); field != 0) {
        call(func_800349C0, rdram, ctx,
             {load<uint32_t>(rdram, field), float_bits(800.0f), float_bits(800.0f), float_bits(l.x), float_bits(l.z), 10u, 10u});
    }
    // The ground quads.
    if (const GuestAddr quads = SceneExtraObjects(rdram); quads != 0) {
        const float gx = g[GroundScroll::x], gz = g[GroundScroll::z];
        const float c[4] = {load<float>(rdram, kFlightGroundOffsets), load<float>(rdram, kFlightGroundOffsets + 4),
                            load<float>(rdram, kFlightGroundOffsets + 8), load<float>(rdram, kFlightGroundOffsets + 12)};
        const Vec3 at[4] = {{gx - 400.0f, 400.0f, gz - 400.0f},
                            {gx - 400.0f, 400.0f, gz + c[0]},
                            {gx + c[1], 400.0f, gz - 400.0f},
                            {gx + c[2], 400.0f, gz + c[3]}};
        for (uint32_t i = 0; i < 4; ++i) {
            call(MtxUtil_Identity, rdram, ctx, {0u});
            translate(rdram, ctx, at[i].x, at[i].y, at[i].z);
            call(func_800A4638, rdram, ctx, {quads + kDrawObjectStride * i});
        }
    }
    // The bump timer runs out.
    {
        // Runs towards zero from either side and stops there exactly, which the input test relies
        // on when it compares the timer with 0. It is stepped before the probes, so a new bump
        // acts at full strength in this frame's movement.
        const Ref<float> bump = SceneTimer(rdram);
        if (bump > 0.0f) {
            bump = static_cast<float>(std::max(bump - FlightBumpDecay(rdram), 0.0));
        } else if (bump < 0.0f) {
            bump = static_cast<float>(std::min(bump + FlightBumpRise(rdram), 0.0));
        }
    }
    // Steering.
    l.yaw -= sx * s;
    // Pushing up against the ceiling is ignored. The exact comparison works because the movement
    // step assigns 360 itself when the height reaches it.
    if (l.y == 360.0f && l.pitch >= 0.0f && sy < 0.0f) sy = 0.0f;
    l.pitch -= sy * s;
    if (l.pitch > FlightPitchHigh(rdram)) {
        l.pitch = 82.0f;
    } else if (l.pitch < FlightPitchLow(rdram)) {
        l.pitch = -82.0f;
    }
    // The probes ahead, only while moving.
    const Vec3 ahead = in_frame(rdram, ctx, nullptr, l.yaw, l.pitch, {0.0f, 0.0f, -10.0f});
    // The centre probe lies 20 units ahead and the side probes 10 ahead and 8 across. The last two
    // stay at the vehicle's own x and z, 10 above and below the height of the centre probe; in
    // level flight that is 10 above and below the vehicle.
    const Vec3 f{2.0f * ahead.x, 2.0f * ahead.y, 2.0f * ahead.z};
    if (SceneSpeed(rdram) != 0.0f) {
        const Vec3 r = in_frame(rdram, ctx, nullptr, l.yaw, l.pitch, {8.0f, 0.0f, -10.0f});
        const Vec3 lf = in_frame(rdram, ctx, nullptr, l.yaw, l.pitch, {-8.0f, 0.0f, -10.0f});
        const Vec3 probes[5] = {{l.x + f.x, l.y + f.y, l.z + f.z},
                                {l.x + r.x, l.y + r.y, l.z + r.z},
                                {l.x + lf.x, l.y + lf.y, l.z + lf.z},
                                {l.x, l.y + f.y + 10.0f, l.z},
                                {l.x, l.y + f.y - 10.0f, l.z}};
        // The search stops at the first blocked probe, so several blocked at once still cost a
        // single hit. take_hit zeroes the speed, which also keeps the probes off while the vehicle
        // shakes.
        if (std::any_of(std::begin(probes), std::end(probes), [&](const Vec3& p) { return blocked(rdram, ctx, p); })) {
            take_hit(rdram, ctx, v);
            SceneTimer(rdram) = FlightBumpStart(rdram);
        }
    }
    // Movement.
    {
        // The bump timer is subtracted from the speed. After a hit the speed is 0, so a timer of 1
        // gives a local z of +step and the vehicle is thrown backwards. The same x and z movement
        // is added to the accumulators that move the ground.
        const Vec3 d = in_frame(rdram, ctx, nullptr, l.yaw, l.pitch, {0.0f, 0.0f, -(SceneSpeed(rdram) - SceneTimer(rdram)) * step});
        l.x += d.x;
        g[GroundScroll::x_acc] = g[GroundScroll::x_acc] + d.x;
        l.z += d.z;
        g[GroundScroll::z_acc] = g[GroundScroll::z_acc] + d.z;
        l.y += d.y;
        if (l.y >= 360.0f) {
            l.y = 360.0f;
            if (l.pitch > 0.0f) l.pitch = std::max(l.pitch - 1.0f, 0.0f);
        }
    }
    // Debug: hits never run out.
    if ((static_cast<uint16_t>(GameStateFlags(rdram)) & 0x4000u) != 0) v[FlightState::hits] = 10;
    // Pitch relaxes without the stick.
    if (sx + sy == 0.0f) l.pitch = toward_zero(l.pitch, 0.5f);
    // The floor.
    if (l.y < 5.0f && (SceneFlags(rdram) & kStruck) == 0) {
        take_hit(rdram, ctx, v);
        SceneTimer(rdram) = 1.0f;
    }
    // Speed keys.
    if ((SceneFlags(rdram) & kHovering) == 0) {
        // A wins when both buttons are held, and the clamps keep the speed between 0 and 1.
        if ((held & ButtonMask_A(rdram)) != 0) {
            SceneSpeed(rdram) = static_cast<float>(std::min(SceneSpeed(rdram) + FlightSpeedUp(rdram), 1.0));
        } else if ((held & ButtonMask_B(rdram)) != 0) {
            SceneSpeed(rdram) = static_cast<float>(std::max(SceneSpeed(rdram) - FlightSpeedDown(rdram), 0.0));
        }
    }
    // Ground drift and the snap of the ground origin to its 50-unit steps.
    g[GroundScroll::drift] = static_cast<float>(g[GroundScroll::drift] + FlightDrift(rdram));
    g[GroundScroll::x] = static_cast<float>(g[GroundScroll::x] + FlightDriftX(rdram));
    // The drift counter and the origin step back by 50 together, so the ground slides and then
    // repeats instead of wandering off. A drift of 50.3 continues from 0.3.
    if (g[GroundScroll::drift] > 50.0f) {
        g[GroundScroll::drift] = g[GroundScroll::drift] - 50.0f;
        g[GroundScroll::x] = g[GroundScroll::x] - 50.0f;
    }
    const std::pair<Field<float>, Field<float>> axes[2] = {{GroundScroll::x_acc, GroundScroll::x}, {GroundScroll::z_acc, GroundScroll::z}};
    for (const auto& [acc, origin] : axes) {
        // The origin follows the vehicle in steps of 50 and the remainder is kept: an accumulator
        // of 52 moves the origin by 50 and leaves 2, so no distance is lost.
        if (g[acc] > 50.0f) {
            g[origin] = g[origin] + 50.0f;
            g[acc] = g[acc] - 50.0f;
        } else if (g[acc] < -50.0f) {
            g[origin] = g[origin] - 50.0f;
            g[acc] = g[acc] + 50.0f;
        }
    }
    // The phase.
    step_phase(rdram, ctx, ph, phase, l, pressed);
    // The landmark.
    draw_landmark(rdram, ctx, view, ph[FlightPhase::angle]);
    // The creature.
    if (const int32_t r = call(func_80035D78, rdram, ctx); r != 0) {
        SceneSpeed(rdram) = 0.0f;
        SceneFlags(rdram) = static_cast<uint16_t>(SceneFlags(rdram) | kStruck | (r == 2 ? kEndRequested : 0));
    }
    // The launched object, and the prompt where launching is allowed.
    const uint16_t m = phase == kRetry ? uint16_t{0} : phase;
    call(func_8003547C, rdram, ctx, {uint32_t{m}});
    if (m == 0) call(func_80034360, rdram, ctx, {uint32_t{kPromptEvent}});
    // Shaking.
    if ((SceneFlags(rdram) & kStruck) != 0) shake(rdram, ctx);
    // The end.
    if ((SceneFlags(rdram) & kEndRequested) != 0) {
        // The request is cleared before it is acted on, so each one runs the ending calls once.
        // Zeroing MessageAutoAdvance also stops the skill counter at the top of the frame.
        SceneFlags(rdram) = static_cast<uint16_t>(SceneFlags(rdram) & ~kEndRequested);
        call(func_80059D80, rdram, ctx);
        MessageAutoAdvance(rdram) = 0;
        call(func_80031728, rdram, ctx);
    }
    l.yaw = call_f(func_80033CF0, rdram, ctx, {l.yaw});
    // Stores the working copy back for the next frame. The hit count is not part of it, because
    // take_hit writes that field directly.
    v[FlightState::pos(0)] = l.x;
    v[FlightState::pos(1)] = l.y;
    v[FlightState::pos(2)] = l.z;
    v[FlightState::pitch] = l.pitch;
    v[FlightState::yaw] = l.yaw;
    v[FlightState::carried] = l.carried;
    v[FlightState::roll] = l.roll;
    ph[FlightPhase::phase] = phase;
    call(MtxUtil_Pop, rdram, ctx);
}
}
