/*
 * Runs one frame of the maze: camera and lights, then beacon, avatar, tiles, creature and gate,
 * and last the probe ahead, the action's step, movement and stick input. CharacterLastAction ties
 * the steps together, since it decides whether the stick is read, whether the maze is probed and
 * how the camera distance changes. The drawing helpers overwrite the current matrix, so
 * func_80040D08 saves the view first, and helpers that need it load it again. SceneTimer,
 * SceneAuxA and SceneAuxB hold the walking distance and the two turns still to be made, which
 * later frames use up. Area changes are requested through NextAreaId.
 */
#include "game/scenes/tile_maze_walk.h"

#include <algorithm>
#include <cmath>

#include "game/audio/interface.h"
#include "game/graphics/cameras.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/scene_lighting.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/zone_map.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"

using namespace game;
using namespace game::maze;

namespace {

constexpr GuestAddr kCursor = MainDisplayListCursor.addr;
// Distances are in world units and the turn rate is in degrees per frame, not scaled by FrameStep.
// A quarter turn therefore takes 9 frames.
constexpr float kProbeCell = 10.0f, kTile = 200.0f, kAhead = 4.0f, kStickPush = 50.0f, kTurnRate = 10.0f;
constexpr uint32_t kMazeRowBytes = 40, kTilesPerSide = 4;

// A full matrix stack is reported once, not every frame it stays full.
bool warned_stack_full = false;

float sine(uint8_t* rdram, recomp_context* ctx, float a) { return call_f(MathUtil_Sinf, rdram, ctx, {a}); }
float cosine(uint8_t* rdram, recomp_context* ctx, float a) { return call_f(MathUtil_Cosf, rdram, ctx, {a}); }
void identity(uint8_t* rdram, recomp_context* ctx) { call(MtxUtil_Identity, rdram, ctx, {0u}); }
void rotate_x(uint8_t* rdram, recomp_context* ctx, float a) { call(MtxUtil_RotateX, rdram, ctx, {a}); }
void rotate_y(uint8_t* rdram, recomp_context* ctx, float a) { call(MtxUtil_RotateY, rdram, ctx, {a}); }
void translate(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) { call(MtxUtil_TranslateLocal, rdram, ctx, {x, y, z}); }

// The current matrix's translation, through a guest scratch vector.
struct Vec3f {
    float x, y, z;
};
// Each call overwrites the 12 bytes at scratch, which is why the result is returned as a host copy
// that outlives the next call.
Vec3f translation(uint8_t* rdram, recomp_context* ctx, GuestAddr scratch) {
    call(func_800B1844, rdram, ctx, {scratch});
    return {load<float>(rdram, scratch), load<float>(rdram, scratch + 4), load<float>(rdram, scratch + 8)};
}

// FrameCounter times n, wrapping, as the unsigned number it is.
double frames_times(uint8_t* rdram, uint32_t n, uint32_t plus = 0) {
    return static_cast<double>(FrameCounter(rdram).get() * n + plus);
}
// The product is formed in double precision and narrowed afterwards, as a large frame count would
// lose detail in a float.
float wave(double frames, const Global<double>& rate, uint8_t* rdram) { return static_cast<float>(frames * rate(rdram)); }

// A pulse between -1 and 1: the rising wave while the gate wave is up, the falling one negated otherwise.
float pulse(uint8_t* rdram, recomp_context* ctx, double frames, const Global<double>& gate, const Global<double>& rise,
            const Global<double>& fall) {
    if (sine(rdram, ctx, wave(frames, gate, rdram)) > 0.0f) return sine(rdram, ctx, wave(frames, rise, rdram));
    return -sine(rdram, ctx, wave(frames, fall, rdram));
}

bool has_avatar(uint8_t* rdram) { return SceneAvatarObject(rdram) != 0 && SceneAvatarRecord(rdram) != 0; }

// Loads avatar image n (kept in SceneStep whether or not the avatar could be made).
void avatar_image(uint8_t* rdram, recomp_context* ctx, uint16_t n, uint32_t mirror = 0) {
    // The number is stored first because walk_and_turn and input compare against it to avoid
    // loading the same image again.
    SceneStep(rdram) = n;
    if (!has_avatar(rdram)) return;
    call(func_800B1F0C, rdram, ctx,
         {SceneAvatarObject(rdram).get(), SceneAvatarRecord(rdram).get(), 0x10000u + n, 3u, 0u, 0u, mirror});
}

// Places the eye behind the avatar, at the same height and looking at it. With heading 0 and
// distance 25 the eye is at z + 25 and looks towards -z, which is also the walking direction.
// Reducing the distance therefore closes in on the avatar.
void camera(uint8_t* rdram, recomp_context* ctx) {
    const float a = static_cast<float>(static_cast<double>(SceneAvatarHeading(rdram)) * MazeOrbitRadians(rdram));
    const float x = SceneAvatarX(rdram), y = SceneAvatarY(rdram), z = SceneAvatarZ(rdram), d = SceneCameraDistance(rdram);
    const View<SceneLookAtRecord> look = SceneLookAt(rdram);
    look[SceneLookAtRecord::at(0)] = x;
    look[SceneLookAtRecord::at(1)] = y;
    look[SceneLookAtRecord::at(2)] = z;
    look[SceneLookAtRecord::eye(0)] = x + d * sine(rdram, ctx, a);
    look[SceneLookAtRecord::eye(1)] = y;
    look[SceneLookAtRecord::eye(2)] = z + d * cosine(rdram, ctx, a);
}

// The two directional lights circle at their own rates; no lights block, no lights.
void lights(uint8_t* rdram, recomp_context* ctx, GuestAddr scratch) {
    const GuestAddr block = SceneRecord(rdram);
    if (block == 0) return;
    struct Circle {
        uint32_t yaw, pitch;
        float up, ahead;
    };
    // Yaw and pitch are degrees per frame: after 10 frames the first light has turned 20 and 30,
    // the second 30 and 40. Each starts from an offset of 127 along one axis, so its direction
    // keeps that length and fits a signed byte.
    const Circle circles[2] = {{2, 3, 0.0f, 127.0f}, {3, 4, 127.0f, 0.0f}};
    const View<MazeLights> l(rdram, block);
    for (uint32_t light = 0; light < 2; ++light) {
        const Circle& c = circles[light];
        // Without a fresh identity the second light would inherit the rotation and offset of the
        // first.
        identity(rdram, ctx);
        rotate_y(rdram, ctx, static_cast<float>(frames_times(rdram, c.yaw)));
        rotate_x(rdram, ctx, static_cast<float>(frames_times(rdram, c.pitch)));
        translate(rdram, ctx, 0.0f, c.up, c.ahead);
        const Vec3f d = translation(rdram, ctx, scratch);
        const float v[3] = {d.x, d.y, d.z};
        for (uint32_t axis = 0; axis < 3; ++axis) l[MazeLights::direction(light, axis)] = static_cast<int8_t>(trunc_w(v[axis]));
    }
    call(func_800A5624, rdram, ctx, {2u, block});
}

// Asks for the next level. The raised entry index tells the set-up which one, for example 1
// becomes 2, and the cleared count makes it pick a new starting cell. The goal record stays
// allocated, since it carries the spin counter across.
void reach_goal(uint8_t* rdram, recomp_context* ctx, GuestAddr goal) {
    const View<TransitionBlock> t = TransitionParams(rdram);
    for (Field<uint32_t> w : {TransitionBlock::word_a, TransitionBlock::word_b, TransitionBlock::word_c}) {
        t[w] = static_cast<uint32_t>(call(guRandom, rdram, ctx)) & 0xFFu;
    }
    NextAreaId.set(rdram, static_cast<int16_t>(kAreaRequest | kLevelArea), kMazeAreaB);
    AreaEntryIndex(rdram) = static_cast<int16_t>(AreaEntryIndex(rdram) + 1);
    SceneFoundCount(rdram) = 0;
    View<MazeGoal>(rdram, goal)[MazeGoal::spin] = kGoalSpin;
    CharacterLastAction(rdram) = kGoal;
    call(func_800B9000, rdram, ctx, {kGoalSound});
}

// The beacon pulses, turns green with every item found and, reached then, leads to the next level.
void beacon(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr goal = SceneGoalRecord(rdram), record = SceneCatchTarget(rdram);
    if (goal == 0 || record == 0) return;
    const float bx = View<MazeGoal>(rdram, goal)[MazeGoal::beacon_x];
    // The second level's set-up stores an x of 0 to say that there is no beacon.
    if (bx == 0.0f) return;
    const float bz = static_cast<float>(View<MazeBeacon>(rdram, record)[MazeBeacon::z].get());
    const GuestAddr b = record + MazeBeacon::kObject;
    const View<GfxObject> o(rdram, b);

    const double fc = frames_times(rdram, 1), fc2 = frames_times(rdram, 2), fc3 = frames_times(rdram, 3);
    const float alpha = pulse(rdram, ctx, fc, BeaconAlphaGate, BeaconAlphaRise, BeaconAlphaFall);
    o[GfxObject::prim_colour(3)] = static_cast<int16_t>((trunc_w(127.0f * alpha) & 0xFF) + 100);
    if (SceneFoundCount(rdram) == kAllFound) {
        const float g = pulse(rdram, ctx, fc2, BeaconGreenGate, BeaconGreenRise, BeaconGreenFall);
        // Negative pulses wrap into the byte instead of being clamped: g = -0.5 gives -127, whose
        // low byte is 129.
        o[GfxObject::prim_colour(1)] = static_cast<int16_t>(trunc_w(255.0f * g) & 0xFF);
        if (CharacterLastAction(rdram) != kGoalHeld) {
            const float d = call_f(MathUtil_GetDistance2D, rdram, ctx, {SceneAvatarX(rdram).get(), SceneAvatarZ(rdram).get(), bx, bz});
            if (d < 10.0f) reach_goal(rdram, ctx, goal);
        }
    } else {
        const float blue = pulse(rdram, ctx, fc2, BeaconBlueGate, BeaconBlueRise, BeaconBlueFall);
        o[GfxObject::prim_colour(2)] = static_cast<int16_t>(trunc_w(255.0f * blue) & 0xFF);
    }

    // The order matters: placing first and turning afterwards spins the beacon about its own
    // centre, not about the maze's origin.
    identity(rdram, ctx);
    translate(rdram, ctx, bx, 22.0f, bz);
    rotate_y(rdram, ctx, static_cast<float>(fc2));
    // The added 180 shifts the phase of the vertical swell against the other two. Each scale stays
    // between 0.5 and 1.5.
    const double swell_y = frames_times(rdram, 3, 180);
    const float sx = static_cast<float>(1.0 + 0.5 * static_cast<double>(sine(rdram, ctx, wave(fc3, BeaconSwellX, rdram))));
    const float sy = static_cast<float>(1.0 + 0.5 * static_cast<double>(sine(rdram, ctx, wave(swell_y, BeaconSwellY, rdram))));
    const float sz = static_cast<float>(1.0 + 0.5 * static_cast<double>(sine(rdram, ctx, wave(fc3, BeaconSwellZ, rdram))));
    call(MtxUtil_ScaleAxes, rdram, ctx, {sx, sy, sz});
    call(func_800A4638, rdram, ctx, {b});
}

void draw_avatar(uint8_t* rdram, recomp_context* ctx) {
    if (!has_avatar(rdram)) return;
    // While a meeting is under way the eye is at the avatar's position, so the sprite is left out,
    // but its record is still handed on each frame.
    if (CharacterLastAction(rdram) != kMet) {
        identity(rdram, ctx);
        // 26 is the avatar height chosen by the set-up, so the sprite normally stands at 0. When
        // the goal action raises the avatar to 31, it is drawn at 5.
        translate(rdram, ctx, SceneAvatarX(rdram), SceneAvatarY(rdram) - 26.0f, SceneAvatarZ(rdram));
        call(func_800997D8, rdram, ctx, {SceneAvatarObject(rdram).get()});
        call(func_800B26E0, rdram, ctx, {SceneAvatarObject(rdram).get(), SceneAvatarRecord(rdram).get()});
    }
    call(func_80033C60, rdram, ctx, {SceneAvatarRecord(rdram).get()});
}

void tiles(uint8_t* rdram, recomp_context* ctx, GuestAddr view) {
    // The helpers before this one left their own object matrix current, so the view has to be
    // loaded again.
    call(MtxUtil_SetCurrent, rdram, ctx, {view});
    const GuestAddr field = CurrentTileField(rdram);
    if (field == 0) return;
    const GuestAddr map = View<TileField>(rdram, field)[TileField::grid];
    if (map == 0) return;
    call(func_800349C0, rdram, ctx,
         {map, kTile, kTile, SceneAvatarX(rdram).get(), SceneAvatarZ(rdram).get(), kTilesPerSide, kTilesPerSide});
}

// The creature: drawn, met up close, and heard louder the nearer it is and panned to its side.
void creature(uint8_t* rdram, recomp_context* ctx, GuestAddr scratch) {
    const GuestAddr c = SceneCreature(rdram);
    if (c == 0) return;
    const View<MazeCreature> cr(rdram, c);
    if (cr[MazeCreature::state] == kCreatureGone) return;
    const float cx = static_cast<float>(cr[MazeCreature::x].get()), cz = static_cast<float>(cr[MazeCreature::z].get());
    identity(rdram, ctx);
    translate(rdram, ctx, cx, 0.0f, cz);
    call(func_800997D8, rdram, ctx, {c + MazeCreature::kObject});
    call(func_800B26E0, rdram, ctx, {c + MazeCreature::kObject, c + MazeCreature::kRecord});

    const float rx = cx - SceneAvatarX(rdram), rz = cz - SceneAvatarZ(rdram);
    const float dist = std::sqrt(rx * rx + rz * rz);
    // Requiring the roaming state makes this fire once. The timer of 100 keeps the avatar walking
    // while state_step draws the camera in.
    if (cr[MazeCreature::state] == kCreatureRoaming && dist < 50.0f) {
        cr[MazeCreature::state] = kCreatureMet;
        SceneTimer(rdram) = 100.0f;
        CharacterLastAction(rdram) = kApproach;
    }
    int32_t v = 0;
    if (dist <= 400.0f) {
        // At distance 400 the volume is 8192, at 200 it is 20992. From distance 16 inwards the sum
        // reaches 32768, which does not fit a signed 16-bit value, so it is held at 0x7FFF. Beyond
        // 400 the volume is 0.
        v = trunc_w((400.0f - dist) * 64.0f + 8192.0f);
        if ((v & 0x8000) != 0) v = 0x7FFF;
    }
    CreatureVolume(rdram) = static_cast<int16_t>(v);

    identity(rdram, ctx);
    // Turning by the negative heading expresses the creature's offset in the avatar's own frame,
    // so x becomes the distance to the side. It maps to a pan of 0 to 127, with straight ahead at
    // 63.
    rotate_y(rdram, ctx, -SceneAvatarHeading(rdram));
    translate(rdram, ctx, rx, 0.0f, rz);
    const float p = std::clamp(translation(rdram, ctx, scratch).x, -127.0f, 127.0f);
    CreaturePan(rdram) = static_cast<int16_t>(trunc_w((p + 127.0f) * 0.5f));

    const int32_t volume = CreatureVolume(rdram), pan = CreaturePan(rdram);
    // A zero answer adds to the wait, and once the wait exceeds the gap the call with 0 as first
    // argument is made. A non-zero answer clears the wait and draws a new gap of 10 to 19.
    if (call(func_80031C90, rdram, ctx, {1u, kCreatureSound, volume, pan}) == 0) {
        CreatureSoundWaited(rdram) = CreatureSoundWaited(rdram) + FrameStep(rdram);
        if (SceneCreatureSoundGap(rdram) < CreatureSoundWaited(rdram)) call(func_80031C90, rdram, ctx, {0u, kCreatureSound, volume, pan});
    } else {
        SceneCreatureSoundGap(rdram) = static_cast<float>(10 + static_cast<int32_t>(call(guRandom, rdram, ctx)) % 10);
        CreatureSoundWaited(rdram) = 0.0f;
    }
}

// The level-2 gate opens for the avatar once every item is found and shuts behind it.
void gate(uint8_t* rdram, recomp_context* ctx, GuestAddr view, GuestAddr scratch) {
    if (AreaEntryIndex(rdram) != kGateLevel) return;
    const GuestAddr g = SceneGate(rdram);
    if (g == 0) return;
    const View<MazeGate> gr(rdram, g);
    const float gx = gr[MazeGate::x], gz = gr[MazeGate::z];
    float opening = gr[MazeGate::opening];
    uint16_t state = gr[MazeGate::state];
    const float d = call_f(MathUtil_GetDistance2D, rdram, ctx, {SceneAvatarX(rdram).get(), SceneAvatarZ(rdram).get(), gx, gz});
    // Four states in a ring. The opening changes by 2 per frame, so the full 30 takes 15 frames. A
    // closing gate does not react to the avatar until it is shut again, and at a distance of
    // exactly 30 it neither starts to open nor to close.
    switch (state) {
    case kGateShut:
        if (SceneFoundCount(rdram) == kAllFound && d < 30.0f) {
            state = kGateOpening;
            call(func_800220F4, rdram, ctx, {kGateSound});
            call(func_800B9000, rdram, ctx, {kGateSound});
        }
        break;
    case kGateOpening:
        opening += 2.0f;
        if (opening >= 30.0f) {
            opening = 30.0f;
            state = kGateOpen;
        }
        break;
    case kGateOpen:
        if (d > 30.0f) state = kGateClosing;
        break;
    case kGateClosing:
        opening -= 2.0f;
        if (opening <= 0.0f) {
            opening = 0.0f;
            state = kGateShut;
        }
        break;
    default:
        break;
    }
    call(MtxUtil_SetCurrent, rdram, ctx, {view});
    translate(rdram, ctx, gx, 0.0f, gz);
    // With the view loaded, this is the gate's position as the camera sees it, which the
    // visibility test below needs.
    const Vec3f q = translation(rdram, ctx, scratch);
    // Stored before the early returns, so the gate keeps moving while it is out of view or has no
    // display list.
    gr[MazeGate::opening] = opening;
    gr[MazeGate::state] = state;
    if (call(func_800AF1F0, rdram, ctx, {q.x, q.y, q.z, 20.0f}) == 0) return;
    const GuestAddr lists = SceneDisplayLists(rdram);
    if (lists == 0) return;
    identity(rdram, ctx);
    // The gate slides along x: the opening is added to its resting place.
    translate(rdram, ctx, gx + opening, 0.0f, gz);
    call(func_800A42C8, rdram, ctx, {load<uint32_t>(rdram, lists), kListCamera});
}

// The exit cell: the goal record goes with the next purge, and the area change brings event 57.
void leave(uint8_t* rdram, recomp_context* ctx) {
    if (const GuestAddr goal = SceneGoalRecord(rdram); goal != 0) call(func_800BCCE4, rdram, ctx, {goal});
    // The guest word still holds the old address. Clearing the host copy stops the next set-up
    // from taking that released record for its own.
    forget_goal();
    CharacterLastAction(rdram) = kLeaving;
    SceneTimer(rdram) = 70.0f;
    AreaTransitionType(rdram) = 15;
    NextAreaId.a(rdram) = static_cast<int16_t>(NextAreaId.a(rdram) | kAreaRequest);
    EventNumber(rdram) = kExitEvent;
}

// The approach ends up close: the creature shows its met image and the meeting area is asked for.
void met(uint8_t* rdram, recomp_context* ctx) {
    SceneCameraDistance(rdram) = 1.0f;
    SceneTimer(rdram) = 0.0f;
    CharacterLastAction(rdram) = kMet;
    if (const GuestAddr c = SceneCreature(rdram); c != 0) {
        call(func_800B1F0C, rdram, ctx, {c + MazeCreature::kObject, c + MazeCreature::kRecord, kMetImage, 3u, 0u, 0u, 0u});
    }
    // Ten per level plus the items found so far: level 1 with 2 found gives 2, level 2 with 3
    // found gives 13. It must be worked out before the count goes up.
    SceneSelection(rdram) = wrap_sub(wrap_add(wrap_mul(AreaEntryIndex(rdram), 10), SceneFoundCount(rdram)), 10);
    // The raised count also tells the set-up, on return, to keep the avatar where it was.
    SceneFoundCount(rdram) = static_cast<uint8_t>(SceneFoundCount(rdram) + 1);
    NextAreaId.set(rdram, static_cast<int16_t>(kAreaRequest | kMeetingArea), kMazeAreaB);
}

void spin(uint8_t* rdram, recomp_context* ctx) {
    SceneAvatarHeading(rdram) = SceneAvatarHeading(rdram) + 10.0f;
    const GuestAddr goal = SceneGoalRecord(rdram);
    if (goal == 0) {
        CharacterLastAction(rdram) = kFree;  // no counter to spin down: the spin ends at once
        call(func_800220F4, rdram, ctx, {kGoalSound});
        return;
    }
    const View<MazeGoal> g(rdram, goal);
    // The end is recognised by an exact 0, so starting values must be multiples of 10; another
    // value would step past 0 and wrap. A start of 360 would last 36 frames.
    g[MazeGoal::spin] = static_cast<uint16_t>(g[MazeGoal::spin] - 10);
    if (g[MazeGoal::spin] == 0) {
        CharacterLastAction(rdram) = kFree;
        call(func_800220F4, rdram, ctx, {kGoalSound});
    }
}

void state_step(uint8_t* rdram, recomp_context* ctx, uint32_t hit) {
    switch (CharacterLastAction(rdram)) {
    case kFree:
        // What remains after free, wall and exit cells is a cell with something to meet. Its value
        // is kept in SceneCellValue; an approach started by the creature leaves that word alone.
        if (hit != kFreeCell && hit != kWallCell) {
            CharacterLastAction(rdram) = kApproach;
            SceneTimer(rdram) = 50.0f;
            SceneCellValue(rdram) = static_cast<uint16_t>(hit);
        }
        break;
    case kApproach:
        // From the usual distance of 25 this takes 12 frames: 25 - 12 x 2 = 1, and met then stops
        // the walk.
        SceneCameraDistance(rdram) = SceneCameraDistance(rdram) - 2.0f;
        if (SceneCameraDistance(rdram) <= 1.0f) met(rdram, ctx);
        break;
    case kMet:
        SceneCameraDistance(rdram) = static_cast<float>(static_cast<double>(SceneCameraDistance(rdram)) + MazeEyeRetreat(rdram));
        break;
    case kLeaving:
        SceneCameraDistance(rdram) = static_cast<float>(static_cast<double>(SceneCameraDistance(rdram)) + 1.0);
        break;
    case kGoal:
        // The rise follows FrameStep, while the turn in spin is a fixed 10 degrees per frame.
        SceneAvatarY(rdram) = static_cast<float>(static_cast<double>(SceneAvatarY(rdram)) + static_cast<double>(FrameStep(rdram)) * 0.5);
        spin(rdram, ctx);
        break;
    case kSpin:
        spin(rdram, ctx);
        break;
    default:
        break;
    }
}

// A share of `left` no larger than `rate`, taken off it.
float take(float& left, float rate) {
    // With a rate of 10, a remainder of 25 yields 10 and leaves 15, while a remainder of 7 yields
    // 7 and leaves exactly 0. Callers rely on that exact 0 to detect the end of a move.
    if (rate <= left) {
        left -= rate;
        return rate;
    }
    const float all = left;
    left = 0.0f;
    return all;
}

void walk_and_turn(uint8_t* rdram, recomp_context* ctx, uint32_t hit, float dx, float dz) {
    if (float left = SceneTimer(rdram); left != 0.0f) {
        // A wall ahead cancels the rest of the walk. With nothing left, take returns 0 and the
        // position below does not change.
        if (hit == kWallCell) {
            avatar_image(rdram, ctx, kStanding);
            SceneTimer(rdram) = 0.0f;
            left = 0.0f;
        } else if (SceneStep(rdram) != kWalking) {
            avatar_image(rdram, ctx, kWalking);
        }
        const float step = take(left, FrameStep(rdram));
        SceneTimer(rdram) = left;
        // dx and dz form a vector of length 1, so the step is the distance covered.
        SceneAvatarX(rdram) = SceneAvatarX(rdram) + step * dx;
        SceneAvatarZ(rdram) = SceneAvatarZ(rdram) + step * dz;
    }
    if (float left = SceneAuxA(rdram); left != 0.0f) {
        if (SceneStep(rdram) != kTurning) avatar_image(rdram, ctx, kTurning);
        const float t = take(left, kTurnRate);
        SceneAuxA(rdram) = left;
        SceneAvatarHeading(rdram) = SceneAvatarHeading(rdram) + t;
    }
    if (float left = SceneAuxB(rdram); left != 0.0f) {
        // The opposite turn uses the same image, mirrored.
        if (SceneStep(rdram) != kTurning) avatar_image(rdram, ctx, kTurning, 1);
        const float t = take(left, kTurnRate);
        SceneAuxB(rdram) = left;
        SceneAvatarHeading(rdram) = SceneAvatarHeading(rdram) - t;
    }
    const float h = SceneAvatarHeading(rdram);
    // One correction per frame is enough for turns of 10 degrees. At rest, 0 and 360 replace each
    // other on successive frames; both face the same way, so do not test the heading for one of
    // them.
    if (h >= 360.0f) {
        SceneAvatarHeading(rdram) = h - 360.0f;
    } else if (h <= 0.0f) {
        SceneAvatarHeading(rdram) = h + 360.0f;
    }
}

// New moves from the stick: a walk goes on while the last one ends, the rest start from rest.
void input(uint8_t* rdram, recomp_context* ctx, float sx, float sy, uint32_t hit) {
    // Runs after the movement step, so a move begun here first shows in the next frame. During
    // other actions the stick counts as centred.
    if (CharacterLastAction(rdram) != kFree) sx = sy = 0.0f;
    float t = SceneAuxA(rdram) + SceneAuxB(rdram);
    // Adding the next 10 units before the last walk has run out keeps the timer above 0, so the
    // walk image is not swapped for the standing one between steps.
    if (t == 0.0f && SceneTimer(rdram) <= FrameStep(rdram) && sy > kStickPush && hit != kWallCell) {
        SceneTimer(rdram) = SceneTimer(rdram) + 10.0f;
    }
    t += SceneTimer(rdram);
    if (t == 0.0f && SceneStep(rdram) != kStanding && sy < kStickPush && std::fabs(sx) < kStickPush) avatar_image(rdram, ctx, kStanding);
    if (t == 0.0f && sx > kStickPush) {
        SceneAuxB(rdram) = 90.0f;
        SceneTurnTotalRight(rdram) = SceneTurnTotalRight(rdram) + 90.0f;
        // Adding the running total makes t non-zero, which blocks the left turn and the about-turn
        // below in this frame.
        t += SceneTurnTotalRight(rdram);
    }
    if (t == 0.0f && sx < -kStickPush) {
        SceneAuxA(rdram) = 90.0f;
        SceneTurnTotalLeft(rdram) = SceneTurnTotalLeft(rdram) + 90.0f;
        t += SceneTurnTotalLeft(rdram);
    }
    // Pulling back turns the avatar right round, using the same counter as a left turn: 18 frames
    // at 10 degrees each.
    if (t == 0.0f && sy < -kStickPush) SceneAuxA(rdram) = 180.0f;
}

}  // namespace

extern "C" {

void func_80040D08(uint8_t* rdram, recomp_context* ctx) {
    // Guest stack space: 16 bytes for the stick values, one matrix for the view, and 16 bytes of
    // scratch for translations.
    StackFrame frame(ctx, 16 + MtxF::kSize + 16);
    const GuestAddr stick = frame.addr(0), view = frame.addr(16), scratch = frame.addr(16 + MtxF::kSize);

    float sx = 0.0f, sy = 0.0f;
    if (CharacterLastAction(rdram) == kFree) {
        sx = LatchedPad0StickX(rdram);
        sy = LatchedPad0StickY(rdram);
        if (SceneTimer(rdram) == 0.0f) {
            store<float>(rdram, stick, sx);
            store<float>(rdram, stick + 4, sy);
            // The values go through guest memory because the routine takes pointers, and they are
            // read back from the same place. This happens only while no walk is in progress.
            call(func_80034048, rdram, ctx, {stick, stick + 4});
            sx = load<float>(rdram, stick);
            sy = load<float>(rdram, stick + 4);
        }
    }

    camera(rdram, ctx);
    // A successful push is matched by the pop at the end, so a return added in between would have
    // to pop as well. This return needs none, because nothing was pushed.
    if (call(MtxUtil_PushIdentity, rdram, ctx) == -1) {
        if (!warned_stack_full) warn("tile maze: the matrix stack is full; the frame is skipped");
        warned_stack_full = true;
        return;
    }
    rotate_x(rdram, ctx, ScenePitch(rdram));
    call(func_800B1250, rdram, ctx, {kCursor, SceneLookAt.addr, 1u});
    // Must be copied before the helpers run, since lights already replaces the current matrix.
    call(MtxUtil_CopyCurrent, rdram, ctx, {view});
    call(func_800AD680, rdram, ctx, {kViewCamera});
    call(func_800AF184, rdram, ctx, {-40.0f, 220.0f, 45.0f});

    lights(rdram, ctx, scratch);
    beacon(rdram, ctx);
    draw_avatar(rdram, ctx);
    tiles(rdram, ctx, view);
    creature(rdram, ctx, scratch);
    gate(rdram, ctx, view, scratch);

    identity(rdram, ctx);
    rotate_y(rdram, ctx, SceneAvatarHeading(rdram));
    // One unit forward in the avatar's frame: heading 0 gives (0, 0, -1), heading 90 gives (-1, 0,
    // 0).
    translate(rdram, ctx, 0.0f, 0.0f, -1.0f);
    const Vec3f ahead = translation(rdram, ctx, scratch);

    uint32_t hit = kFreeCell;
    if (CharacterLastAction(rdram) == kFree) {
        const GuestAddr field = CurrentTileField(rdram);
        const GuestAddr map = field != 0 ? View<TileField>(rdram, field)[TileField::map].get() : 0u;
        // Looks 4 units ahead of the avatar, so a wall is noticed before it is entered. In other
        // actions hit stays kFreeCell, and walls do not stop the avatar.
        hit = static_cast<uint32_t>(call(func_800346E4, rdram, ctx,
                                         {map, kProbeCell, kProbeCell, SceneAvatarX(rdram) + kAhead * ahead.x,
                                          SceneAvatarZ(rdram) + kAhead * ahead.z, kMazeRowBytes, kMazeRowBytes}));
        // Has to come before state_step: with the action still free, the exit cell would be
        // treated there as a meeting.
        if (hit == kExitCell) leave(rdram, ctx);
    }
    state_step(rdram, ctx, hit);
    walk_and_turn(rdram, ctx, hit, ahead.x, ahead.z);
    input(rdram, ctx, sx, sy, hit);
    call(MtxUtil_Pop, rdram, ctx);
}
}
