/*
 * Runs one frame of a flying shooting stage and resolves its shots. func_8003B160 copies the
 * vehicle record into locals, sets up the view, draws and tests the targets, steps shots and enemy
 * projectiles, applies the stick, then ends or moves the flight and writes the locals back. Points
 * travel up from the hit test through target() and are added to the parameter once, at the close
 * of the frame. The end goes through SceneFlags: several tests raise kEndRequested, and one later
 * block turns it into kEnded. The view must be set before the targets are walked, because their
 * visibility is judged against it.
 */
#include "game/scenes/target_shooting.h"

#include <algorithm>
#include <cmath>

#include "game/audio/interface.h"
#include "game/behaviour/entry_modes.h"
#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/scene_lighting.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/scenes/flight_helpers.h"
#include "game/scenes/model_viewer.h"
#include "game/scenes/flight_scene.h"
#include "game/scenes/scene_dispatch.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/world/image_blitter.h"
#include "game/world/message_window.h"
#include "game/scenes/shooting_gallery.h"

using namespace game;
using namespace game::flight;
using namespace game::shooting;

namespace {

constexpr GuestAddr kCursor = MainDisplayListCursor.addr;
constexpr StickScale ShootingStickX{{0x800EEB20}, {0x800EEB28}, {0x800EEB30}};
constexpr StickScale ShootingStickY{{0x800EEB38}, {0x800EEB40}, {0x800EEB48}};

// The guest convention passes the first two floats in float registers and the third in an integer
// register, so z goes over as raw bits.
void translate(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) {
    call(MtxUtil_TranslateLocal, rdram, ctx, {x, y, float_bits(z)});
}

// The position and scale fill the four register arguments; the numbers after them travel on the
// guest stack in this order.
void explosion(uint8_t* rdram, recomp_context* ctx, Vec3 at, float scale) {
    call(func_80033D78, rdram, ctx, {at.x, at.y, float_bits(at.z), float_bits(scale), 105u, 481u, 54u, 0u});
}

uint16_t flags(uint8_t* rdram) { return SceneFlags(rdram); }
void raise(uint8_t* rdram, uint16_t bits) { SceneFlags(rdram) = static_cast<uint16_t>(SceneFlags(rdram) | bits); }
// The end runs once: after it ran no target, cone or projectile requests it again.
void request_end(uint8_t* rdram) {
    // The request is only consumed near the end of func_8003B160, so several requests in one frame
    // still give one end.
    if ((flags(rdram) & kEnded) == 0) raise(rdram, kEndRequested);
}

// Stops at zero instead of crossing it: with step 0.2, 0.5 becomes 0.3 and 0.1 becomes 0, not
// -0.1.
float toward_zero(float v, float step) {
    if (v > 0.0f) return std::max(v - step, 0.0f);
    if (v < 0.0f) return std::min(v + step, 0.0f);
    return v;
}

// The camera-space point and the world position of the current matrix.
struct Placed {
    Vec3 world;
    // Camera-space z: points ahead of the camera are negative, so a larger value is nearer.
    float depth;
    bool visible;
};
// Reads the current matrix, so the caller must have finished placing the object but not yet scaled
// it. The world position comes back through guest stack memory because the called routine writes
// to a guest address.
Placed place_here(uint8_t* rdram, recomp_context* ctx, float radius) {
    StackFrame frame(ctx, 16);
    const GuestAddr w = frame.addr(0);
    Placed p{};
    p.visible = visible_here(rdram, ctx, radius, &p.depth);
    call(func_800B1844, rdram, ctx, {w});
    p.world = {load<float>(rdram, w), load<float>(rdram, w + 4), load<float>(rdram, w + 8)};
    return p;
}

// Hands the position to func_8003A52C by guest address, as its fourth argument, and returns the
// points that routine leaves in v0.
int32_t target_hits(uint8_t* rdram, recomp_context* ctx, GuestAddr node, GuestAddr hit, bool visible, Vec3 pos) {
    StackFrame frame(ctx, 16);
    const GuestAddr w = frame.addr(0);
    store<float>(rdram, w, pos.x);
    store<float>(rdram, w + 4, pos.y);
    store<float>(rdram, w + 8, pos.z);
    return call(func_8003A52C, rdram, ctx, {node, hit, visible ? 1u : 0u, w});
}

int32_t stationary_target(uint8_t* rdram, recomp_context* ctx, GuestAddr node, GuestAddr data, bool visible, Vec3 pos) {
    StackFrame frame(ctx, 16);
    const GuestAddr w = frame.addr(0);
    store<float>(rdram, w, pos.x);
    store<float>(rdram, w + 4, pos.y);
    store<float>(rdram, w + 8, pos.z);
    return call(func_8003A7F0, rdram, ctx, {node, data, visible ? 1u : 0u, w});
}

// One target: placed, tested against the shots, flown into, drawn by its distance.
int32_t target(uint8_t* rdram, recomp_context* ctx, GuestAddr node_addr, float t, Vec3 vehicle) {
    const View<TargetNode> node(rdram, node_addr);
    const GuestAddr data = node[TargetNode::data];
    int32_t points = 0;
    uint32_t base = 0;
    float contact = 0.0f;
    Placed p{};
    // Starts from the world origin again, so that nothing of the previous target's placement
    // carries over.
    call(MtxUtil_Identity, rdram, ctx, {0u});
    switch (node[TargetNode::kind].get()) {
    case kOrbiting: {
        if (data == 0) return 0;
        const View<TargetHitRecord> hit(rdram, data);
        // base is the display list index for the far view; the two indices below it are the middle
        // and near views.
        base = 5;
        const bool reversed = hit[TargetHitRecord::direction] != 0;
        // The angle comes straight from the frame count, so no orbit position is stored. With rate
        // 0.5 at frame 90 the arm stands at 45 degrees when direction is nonzero and at -45
        // otherwise.
        const float turn = hit[TargetHitRecord::rate] * t;
        call(MtxUtil_RotateY, rdram, ctx, {reversed ? turn : -turn});
        // Moving after the turn makes place(0) the orbit radius and place(1) the height. Swapping
        // the two steps would spin the target on the spot.
        translate(rdram, ctx, node[TargetNode::place(0)], node[TargetNode::place(1)], 0.0f);
        // The second turn only changes the heading; the half turn added for a reversed orbit makes
        // the model face the way it travels.
        call(MtxUtil_RotateY, rdram, ctx, {hit[TargetHitRecord::base_angle] + (reversed ? 180.0f : 0.0f)});
        p = place_here(rdram, ctx, 40.0f);
        points += target_hits(rdram, ctx, node_addr, data, p.visible, p.world);
        contact = 20.0f;
        break;
    }
    case kStationary:
        translate(rdram, ctx, node[TargetNode::place(0)], node[TargetNode::place(1)], node[TargetNode::place(2)]);
        // One degree for each count of the frame counter.
        call(MtxUtil_RotateY, rdram, ctx, {t});
        p = place_here(rdram, ctx, 40.0f);
        points += stationary_target(rdram, ctx, node_addr, data, p.visible, p.world);
        contact = 30.0f;
        // The state is read after the hit routine has run, so a change made there already shows in
        // this frame.
        base = node[TargetNode::state] == kAlternative ? 11u : 8u;
        // Clearing visible takes a hidden target out of both the contact test and the drawing
        // below.
        if (node[TargetNode::state] == kHidden) p.visible = false;
        break;
    // A target marked kDestroyed ends up here from the next frame on. In the frame of the hit it
    // is still drawn, since its kind was read before.
    default:
        return 0;
    }
    // distance_within reports a miss as -1. The flag and visibility are checked first, so the
    // distance is not worked out for targets that cannot matter.
    if ((flags(rdram) & kEnded) == 0 && p.visible && distance_within(rdram, ctx, p.world, contact, vehicle, 1.0f) != -1.0f) {
        request_end(rdram);
    }
    if (p.visible) {
        // Nearer than 100 units takes base - 2, nearer than 300 base - 1, and farther takes base.
        // An orbiting target at depth -250 gets index 4, which is the word at table + 16.
        const uint32_t index = p.depth > -100.0f ? base - 2 : p.depth > -300.0f ? base - 1 : base;
        const GuestAddr table = SceneDisplayLists(rdram);
        // Without a table the node keeps the list it already had.
        if (table != 0) node[TargetNode::display_list] = load<uint32_t>(rdram, table + 4 * index);
        const float s = node[TargetNode::scale];
        // The scale comes after the tests, so it changes the drawn size but not the visibility or
        // contact distances.
        call(MtxUtil_ScaleAxes, rdram, ctx, {s, s, float_bits(s)});
        call(func_800A4638, rdram, ctx, {node_addr + TargetNode::kObject});
    }
    return points;
}

// Draws the ground image flat under the flight. The caller must have loaded the camera matrix into
// the display list first, because the matrix command here multiplies onto it.
void ground_plane(uint8_t* rdram, recomp_context* ctx, const View<GroundScroll>& g) {
    const GuestAddr image = SceneExtraObjects(rdram);
    if (image == 0) return;
    // A failed push returns at once, before there is anything to pop.
    if (call(MtxUtil_PushIdentity, rdram, ctx) == -1) return;
    translate(rdram, ctx, g[GroundScroll::x], 0.0f, g[GroundScroll::z]);
    // Tips the upright image over so that it lies in the ground plane.
    call(MtxUtil_RotateX, rdram, ctx, {90.0f});
    call(func_8003288C, rdram, ctx, {image});
    // Each frame buffer has its own 64-byte matrix, so the one still being read for the previous
    // frame is not overwritten. Slot 0 lies at the image and slot 1 at +0x40, which leaves +0x80
    // for the float copy.
    const GuestAddr fixed = image + 64u * buffer_slot(rdram);
    call(MtxUtil_GetCurrentFromMtxF, rdram, ctx, {fixed});
    call(MtxUtil_CopyCurrent, rdram, ctx, {image + 0x80});
    {
        DisplayList dl(rdram, kCursor);
        dl.add(0x01000040u, fixed & kPhysicalMask);
        // Render modes persist from whatever was drawn before, so they are set again here ahead of
        // the image's own list.
        dl.add(0xB9000201u, 0u);
        dl.add(0xBA001402u, 0u);
        dl.add(0xB7000000u, 0x00002204u);
        dl.add(0xFCFFFE24u, 0xFF30F3FFu);
        dl.add(0xB900031Du, 0x00552048u);
        dl.add(0xBA001301u, 0x00080000u);
        dl.add(0xBA001102u, 0x00040000u);
        dl.add(0xBA001001u, 0u);
        dl.add(0xBA000E02u, 0u);
        dl.add(0xBA000C02u, 0x00002000u);
        // An image whose command buffers could not be made has no list this frame.
        if (const GuestAddr list = load<uint32_t>(rdram, image + ImageQuad::display_list.offset); list != 0) {
            dl.add(0x06000000u, list & kPhysicalMask);
        }
        // The pipe sync lets drawing finish before later commands change the modes again.
        dl.add(0xE7000000u, 0u);
    }
    call(MtxUtil_Pop, rdram, ctx);
}

void scenery(uint8_t* rdram, recomp_context* ctx) {
    for (GuestAddr n = SceneMarkers(rdram); n != 0; n = load<uint32_t>(rdram, n + SceneryNode::next.offset)) {
        const View<SceneryNode> s(rdram, n);
        call(MtxUtil_Identity, rdram, ctx, {0u});
        translate(rdram, ctx, s[SceneryNode::x], 0.0f, s[SceneryNode::z]);
        // Tested before the turn: rotating an object about its own origin does not move that
        // origin, so objects out of view skip the rotation and the draw.
        if (visible_here(rdram, ctx, 40.0f)) {
            call(MtxUtil_RotateY, rdram, ctx, {s[SceneryNode::angle].get()});
            call(func_800A4638, rdram, ctx, {n + SceneryNode::kObject});
        }
    }
}

// Keeps a single object in use: once it has passed behind the camera it is hidden, and at random
// it is placed ahead again, to fade in as the vehicle closes on it.
void drifting_object(uint8_t* rdram, recomp_context* ctx, const Vec3& vehicle, float yaw, float pitch, int32_t depth) {
    const GuestAddr o = SceneGate(rdram);
    if (o == 0) return;
    const View<GfxObject> obj(rdram, o);
    call(MtxUtil_Identity, rdram, ctx, {0u});
    translate(rdram, ctx, obj[GfxObject::pos(0)], obj[GfxObject::pos(1)], obj[GfxObject::pos(2)]);
    float z = 0.0f;
    // Only the depth is wanted here; the visibility result is dropped.
    visible_here(rdram, ctx, 0.0f, &z);
    if (z > 10.0f) {
        SceneFlags(rdram) = static_cast<uint16_t>(flags(rdram) & ~kDrifterShown);
        // On average one frame in fifty places the object anew; until then it stays hidden.
        if (static_cast<uint32_t>(call(guRandom, rdram, ctx)) % 50u != 0) return;
        // The remainder is signed, so each sideways offset lies between -49 and 49.
        const float a = static_cast<float>(rem_s32(call(guRandom, rdram, ctx), 50));
        const float b = static_cast<float>(rem_s32(call(guRandom, rdram, ctx), 50));
        // The point is given in the vehicle's own frame, where forward is -z. With depth 10 it
        // lies 110 units ahead.
        const Vec3 p = in_frame(rdram, ctx, &vehicle, yaw, pitch, {a, b, static_cast<float>(wrap_sub(-100, depth))});
        obj[GfxObject::pos(0)] = p.x;
        // Keeps the object at height 300 or more, even when the vehicle flies low or points down.
        obj[GfxObject::pos(1)] = std::max(p.y, 300.0f);
        obj[GfxObject::pos(2)] = p.z;
        raise(rdram, kDrifterShown);
    } else if ((flags(rdram) & kDrifterShown) != 0) {
        // The opacity rises as the object nears. With depth 10, a z of -110 gives 0, -50 gives 60
        // and 5 gives 115.
        const float level = std::clamp(static_cast<float>(wrap_add(depth, 100)) + z, 0.0f, 128.0f);
        obj[GfxObject::alpha] = static_cast<int16_t>(trunc_w(level));
        call(func_800997D8, rdram, ctx, {o});
    }
}

// The ground's accumulator of one axis, kept within one 512-unit tile; a wrap leaves the
// remainder for the ground origin.
bool ground_wrap(const Ref<float>& acc, float delta, const Ref<float>& remainder) {
    acc = acc + delta;
    // One subtraction is enough as long as a frame moves less than a tile. At 500 with a delta of
    // 20, the sum 520 wraps to 8, and 8 is also the remainder. Exactly 512 does not wrap.
    if (acc > 512.0f) {
        acc = acc - 512.0f;
    } else if (acc < -512.0f) {
        acc = acc + 512.0f;
    } else {
        return false;
    }
    remainder = acc.get();
    return true;
}

// One axis of the world wrap: the limits and shifts at `limits`.
bool world_wrap(uint8_t* rdram, float& pos, const Ref<float>& ground, GuestAddr limits) {
    if (pos > load<double>(rdram, limits)) {
        pos = static_cast<float>(pos - load<double>(rdram, limits + 8));
        ground = static_cast<float>(ground - load<double>(rdram, limits + 16));
        return true;
    }
    if (pos < load<double>(rdram, limits + 24)) {
        pos = static_cast<float>(pos + load<double>(rdram, limits + 32));
        ground = static_cast<float>(ground + load<double>(rdram, limits + 40));
        return true;
    }
    return false;
}

}  // namespace

extern "C" {

// Works on local copies of the vehicle's state and stores them in one place at the end. Both early
// returns come before a matrix is left on the stack.
void func_8003B160(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr vehicle_rec = SceneViewpoint(rdram), ground_rec = SceneGoalRecord(rdram);
    if (vehicle_rec == 0 || ground_rec == 0) return;
    const View<FlightState> v(rdram, vehicle_rec);
    const View<GroundScroll> g(rdram, ground_rec);
    if (call(MtxUtil_PushIdentity, rdram, ctx) == -1) return;
    int32_t points = 0;

    // The points counter and its levels.
    if (call(func_80031AC8, rdram, ctx) == -2 && MessageAutoAdvance(rdram) != 0) {
        // Counts one point when the frame counter is a multiple of 60. The cap also pulls a total
        // that target points took past 10000 back to 10000.
        if (FrameCounter(rdram) % 60u == 0) set_param(rdram, kPoints, static_cast<int16_t>(std::min(param(rdram, kPoints) + 1, 10000)));
        const float thresholds[3] = {300.0f, 800.0f, ShootingLevel3(rdram)};
        skill_levels(rdram, ctx, static_cast<float>(param(rdram, kPoints)), thresholds, shooting::kLevelFlags, 0x8);
    }
    float level = 0.0f;
    // Tested from the highest level down, so the highest flag that is set decides the value used
    // by the controls below.
    if (flag_set(rdram, ctx, 504)) {
        level = ShootingLevel3Value(rdram);
    } else if (flag_set(rdram, ctx, 503)) {
        level = 800.0f;
    } else if (flag_set(rdram, ctx, 502)) {
        level = 300.0f;
    }
    // Read once, before this frame can end the flight. The ending frame therefore still draws the
    // world and obeys the stick, and both stop from the next frame.
    const bool draw_world = (flags(rdram) & kEnded) == 0;
    const View<ControllerRecord> pad = LatchedPads(rdram, 0);
    const float sx = scaled_stick(rdram, pad[ControllerRecord::stick_x], ShootingStickX);
    const float sy = scaled_stick(rdram, pad[ControllerRecord::stick_y], ShootingStickY);
    // The targets have the opposite sign to the stick, which is why a positive stick lowers roll
    // and pitch further down.
    float tx = -sx, ty = -sy;

    float x = v[FlightState::pos(0)], y = v[FlightState::pos(1)], z = v[FlightState::pos(2)];
    float pitch = v[FlightState::pitch], yaw = v[FlightState::yaw], roll = v[FlightState::roll];
    const int32_t depth = ProjectionNear(rdram);

    // The view on camera 5, kept pushed for the camera-space tests.
    call(MtxUtil_RotateX, rdram, ctx, {-pitch});
    call(MtxUtil_RotateZ, rdram, ctx, {-roll});
    call(MtxUtil_RotateY, rdram, ctx, {-yaw});
    translate(rdram, ctx, -x, -y, -z);
    // The result is kept, because the matching pop at the end may only run if this push worked.
    const bool pushed = call(MtxUtil_PushCopy, rdram, ctx) != -1;
    call(func_800AD680, rdram, ctx, {kViewCamera});
    call(func_800AF184, rdram, ctx, {-40.0f, ShootingFar(rdram).get(), float_bits(45.0f)});
    call(func_80037344, rdram, ctx);
    StackFrame frame(ctx, MtxF::kSize);
    const GuestAddr orientation = frame.addr(0);
    // Holds rotation only, without the position. The shot routine receives it even after the world
    // has stopped being drawn.
    if (call(MtxUtil_PushIdentity, rdram, ctx) != -1) {
        call(MtxUtil_RotateY, rdram, ctx, {yaw});
        call(MtxUtil_RotateZ, rdram, ctx, {roll});
        call(MtxUtil_RotateX, rdram, ctx, {pitch});
        call(MtxUtil_CopyCurrent, rdram, ctx, {orientation});
        call(MtxUtil_Pop, rdram, ctx);
    }
    // The position at the start of the frame; contact tests and the explosion use it even if y is
    // clamped later.
    const Vec3 vehicle{x, y, z};

    if (draw_world) {
        call(func_800AD1E4, rdram, ctx, {kCursor, kViewCamera});
        call(MtxUtil_Identity, rdram, ctx, {0u});
        // Sits one unit beyond the depth distance and shifts by half the pitch against it, so a
        // pitch of 20 lowers it by 10.
        translate(rdram, ctx, 0.0f, -pitch * 0.5f, static_cast<float>(wrap_sub(-1, depth)));
        call(MtxUtil_RotateZ, rdram, ctx, {-roll});
        {
            DisplayList dl(rdram, kCursor);
            dl.add(0x06000000u, kForegroundList);
        }
        call(func_800B18C4, rdram, ctx, {kCursor, kShooterModel, 3u});

        const float t = u32_to_f32(FrameCounter(rdram));
        const GuestAddr anchor = SceneTargetList(rdram);
        // The next link is read after target() has run, so nodes must stay linked. A destroyed
        // target changes only its kind and remains in the list.
        for (GuestAddr n = anchor != 0 ? load<uint32_t>(rdram, anchor + kTargetAnchorFirst) : 0u; n != 0;
             n = load<uint32_t>(rdram, n + TargetNode::next.offset)) {
            points += target(rdram, ctx, n, t, vehicle);
        }

        call(MtxUtil_Identity, rdram, ctx, {0u});
        // Entry 0 of the table is the backdrop; the targets use indices from 3 upward.
        if (const GuestAddr table = SceneDisplayLists(rdram); table != 0) {
            if (const GuestAddr backdrop = load<uint32_t>(rdram, table); backdrop != 0) call(func_800A42C8, rdram, ctx, {backdrop, 0x20u});
        }
        call(func_800A5854, rdram, ctx, {kCursor});
        call(func_800AD1E4, rdram, ctx, {kCursor, kViewCamera});
        {
            DisplayList dl(rdram, kCursor);
            // Loads the camera matrix of this frame's buffer, which ground_plane multiplies its
            // own placement onto.
            dl.add(0x01020040u, (kCamera5Matrix + 64u * buffer_slot(rdram)) & kPhysicalMask);
        }
        ground_plane(rdram, ctx, g);
        scenery(rdram, ctx);
        drifting_object(rdram, ctx, vehicle, yaw, pitch, depth);
    }

    // Shots, enemy projectiles and the effect sprites.
    call(func_8003A0A4, rdram, ctx, {x, y, float_bits(z), orientation});
    // The call stands on the left so that it runs while kStruck is set too. Until that flag is
    // cleared, further strikes cost no hits.
    if (call(func_8003AEB0, rdram, ctx) != 0 && (flags(rdram) & kStruck) == 0) {
        raise(rdram, kStruck);
        const uint16_t hits = v[FlightState::hits];
        // The count is unsigned, so zero is held at zero instead of wrapping to 65535. Going from
        // 1 to 0 requests the end.
        const uint16_t left = hits > 0 ? static_cast<uint16_t>(hits - 1) : uint16_t{0};
        v[FlightState::hits] = left;
        if (left == 0) {
            request_end(rdram);
        } else {
            call(func_800B9000, rdram, ctx, {87u});
        }
        call(func_80035CF8, rdram, ctx);
    }
    call(func_80033EFC, rdram, ctx);

    // Flight controls.
    if (draw_world) {
        // Both the stick's reach and the step grow as the level nears the control base: a gap of 0
        // gives 1, a gap of 1 gives 0.5, and wider gaps stay at 0.5.
        const float k = std::max(1.0f / ((ShootingControlBase(rdram) - level) + 1.0f), 0.5f);
        tx *= k;
        ty *= k;
        // Roll moves by at most k and stops at the target. With k 0.5 and the later relaxation of
        // 0.2, a held stick gains 0.3 a frame.
        if (sx > 0.0f && roll > tx) {
            roll = std::max(roll - k, tx);
        } else if (sx < 0.0f && roll < tx) {
            roll = std::min(roll + k, tx);
        }
        // Uses the roll before it relaxes, so the heading keeps turning for as long as the vehicle
        // is banked.
        yaw = static_cast<float>(yaw + roll * ShootingYawPerRoll(rdram));
        if (yaw > ShootingYawLimit(rdram)) {
            yaw = static_cast<float>(yaw - ShootingYawDown(rdram));
        } else if (yaw < 0.0f) {
            yaw = static_cast<float>(yaw + ShootingYawUp(rdram));
        }
        roll = toward_zero(roll, 0.2f);
        // Pitch cannot be pushed further down at the floor of 130 or further up at the ceiling of
        // 1200; relaxation still applies there.
        if (sy > 0.0f && y > 130.0f && pitch > ty) {
            pitch = std::max(pitch - k, ty);
        } else if (sy < 0.0f && y < 1200.0f && pitch < ty) {
            pitch = std::min(pitch + k, ty);
        }
        // Leaving the height range clamps y and levels the pitch by a full unit a frame instead of
        // the usual amount.
        float relax = ShootingPitchRelax(rdram);
        if (y < 130.0f) {
            y = 130.0f;
            relax = 1.0f;
        } else if (y > 1200.0f) {
            y = 1200.0f;
            relax = 1.0f;
        }
        pitch = toward_zero(pitch, relax);
    }

    // The goal cone over the ground point.
    if (y < ShootingGoalHeight(rdram) && (flags(rdram) & kEndRequested) == 0) {
        const float d = call_f(MathUtil_GetDistance2D, rdram, ctx, {kGoalX, kGoalZ, float_bits(x), float_bits(z)});
        // The allowed distance is 128 at height 130 and shrinks with height. If the slope were
        // 0.5, it would be 78 at height 230.
        if (d < static_cast<float>(128.0 - (y - 130.0f) * ShootingGoalSlope(rdram))) request_end(rdram);
    }
    call(func_80034360, rdram, ctx, {uint32_t{shooting::kPromptEvent}});
    if ((flags(rdram) & kStruck) != 0) shake(rdram, ctx);

    // The end.
    if ((flags(rdram) & kEndRequested) != 0) {
        SceneState(rdram) = static_cast<int16_t>(SceneState(rdram) + 1);
        SceneSpeed(rdram) = 0.0f;
        for (uint32_t i = 0; i < 3; ++i) store<uint32_t>(rdram, kEndWords + 4 * i, 0u);
        call(func_80059D80, rdram, ctx);
        call(func_800B9000, rdram, ctx, {54u});
        // Also stops the points counter, which runs only while this is nonzero.
        MessageAutoAdvance(rdram) = 0;
        explosion(rdram, ctx, in_frame(rdram, ctx, &vehicle, yaw, pitch, {0.0f, 0.0f, static_cast<float>(wrap_sub(-1, depth))}), 3.0f);
        call(func_80031728, rdram, ctx);
        // Clearing the request and setting kEnded together keeps this block from running again.
        // kStruck is set so that the shake follows the explosion.
        SceneFlags(rdram) = static_cast<uint16_t>((flags(rdram) | kEnded | kStruck) & ~kEndRequested);
    }

    // Movement and the wrap of the ground and the world.
    if (SceneSpeed(rdram) != 0.0f) {
        // The null origin makes this a displacement, not a point. A speed of 6 with a frame step
        // of 2 moves 12 units forward.
        const Vec3 d = in_frame(rdram, ctx, nullptr, yaw, pitch, {0.0f, 0.0f, -SceneSpeed(rdram) * FrameStep(rdram)});
        SceneAuxA(rdram) = 0.0f;
        SceneAuxB(rdram) = 0.0f;
        x += d.x;
        const bool x_wrapped = ground_wrap(g[GroundScroll::x_acc], d.x, SceneAuxA(rdram));
        y += d.y;
        z += d.z;
        const bool z_wrapped = ground_wrap(g[GroundScroll::z_acc], d.z, SceneAuxB(rdram));
        // The world wrap comes before the ground origins are set, because those must be based on
        // the wrapped position.
        world_wrap(rdram, x, g[GroundScroll::x], kShootingWrapX);
        world_wrap(rdram, z, g[GroundScroll::z], kShootingWrapZ);
        // Puts the ground origin back on the tile edge: x 1000 with a remainder of 8 gives 992.
        if (x_wrapped) g[GroundScroll::x] = x - SceneAuxA(rdram);
        if (z_wrapped) g[GroundScroll::z] = z - SceneAuxB(rdram);
    }

    v[FlightState::pos(0)] = x;
    v[FlightState::pos(1)] = y;
    v[FlightState::pos(2)] = z;
    v[FlightState::pitch] = pitch;
    v[FlightState::yaw] = yaw;
    v[FlightState::roll] = roll;
    // The parameter is read again here, since the counter at the top may have changed it.
    set_param(rdram, kPoints, static_cast<int16_t>(param(rdram, kPoints) + points));
    // Pops in reverse order, leaving the matrix stack as deep as it was on entry.
    if (pushed) call(MtxUtil_Pop, rdram, ctx);
    call(MtxUtil_Pop, rdram, ctx);
}

// Hit test of an orbiting target. State 0 can be hit, and kBlinking is the pause after an absorbed
// hit, during which shots are not tested. v0 is set to zero first, so the early returns give no
// points.
void func_8003A52C(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, 0);
    const GuestAddr node_addr = a0(ctx), hit_addr = a1(ctx);
    const bool visible = (a2(ctx) & 0xFFFFu) != 0;
    if (node_addr == 0 || hit_addr == 0) return;
    const View<TargetNode> node(rdram, node_addr);
    const View<TargetHitRecord> hit(rdram, hit_addr);
    if (node[TargetNode::state] != 0) {
        if (node[TargetNode::state] != kBlinking) return;
        // Odd counts show 127 and even counts 0. The last count is 10, so the blink ends on 0.
        const int16_t blink = (hit[TargetHitRecord::blink_count] & 1u) != 0 ? int16_t{127} : int16_t{0};
        for (uint32_t i = 0; i < 3; ++i) node[TargetNode::blink(i)] = blink;
        hit[TargetHitRecord::blink_timer] = hit[TargetHitRecord::blink_timer] + FrameStep(rdram);
        // With a frame step of 1 a phase lasts five frames, as the timer must exceed 4. Counts 0
        // to 10 make eleven phases.
        if (hit[TargetHitRecord::blink_timer] > 4.0f) {
            hit[TargetHitRecord::blink_timer] = 0.0f;
            if (hit[TargetHitRecord::blink_count] > 9) {
                hit[TargetHitRecord::blink_count] = 0;
                node[TargetNode::state] = 0;
            } else {
                hit[TargetHitRecord::blink_count] = static_cast<uint16_t>(hit[TargetHitRecord::blink_count] + 1);
            }
        }
        return;
    }
    if (!visible) return;
    const GuestAddr pos = a3(ctx);
    const Vec3 at{load<float>(rdram, pos), load<float>(rdram, pos + 4), load<float>(rdram, pos + 8)};
    // Matching shots are used up by this call, and several arriving together count as one hit.
    if (call(func_80039C5C, rdram, ctx, {at.x, at.y, float_bits(at.z), float_bits(8.0f)}) <= 0) return;
    // With absorbs at 2, two hits only start the blink and the third destroys the target.
    if (hit[TargetHitRecord::absorbs] != 0) {
        call(func_800B9000, rdram, ctx, {87u});
        hit[TargetHitRecord::absorbs] = static_cast<uint16_t>(hit[TargetHitRecord::absorbs] - 1);
        // The state is 0 at this point, so adding one takes the target out of the state that can
        // be hit.
        node[TargetNode::state] = static_cast<uint16_t>(node[TargetNode::state] + 1);
        return set_v0(ctx, 0);
    }
    // Only the kind changes; the node stays linked for the loop that is walking the list.
    node[TargetNode::kind] = kDestroyed;
    set_param(rdram, kDestroyedCount, static_cast<int16_t>(std::min(param(rdram, kDestroyedCount) + 1, 1000)));
    call(func_800B9000, rdram, ctx, {53u});
    explosion(rdram, ctx, at, 1.0f);
    set_v0(ctx, kTargetPoints);
}

// Counts the active shots near a point and switches each one off as it is counted. An empty pool
// or no volley gives 0.
void func_80039C5C(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 at{f12(ctx), f14(ctx), as_float(a2(ctx))};
    const float tolerance = as_float(a3(ctx));
    const GuestAddr block = SceneShotPool(rdram);
    int32_t count = 0;
    if (block != 0 && View<ShotBlock>(rdram, block)[ShotBlock::volley] != 0) {
        for (uint32_t i = 0; i < ShotBlock::kShots; ++i) {
            const GuestAddr shot = block + ShotBlock::shot(i);
            if (load<uint16_t>(rdram, shot + ShotBlock::kActive) == 0) continue;
            const Vec3 s{load<float>(rdram, shot), load<float>(rdram, shot + 4), load<float>(rdram, shot + 8)};
            if (distance_within(rdram, ctx, at, 5.0f, s, 25.0f) == -1.0f) continue;
            // Heights are compared by size without sign. With tolerance 8, a shot at 306 matches a
            // point at 300 and one at 308 does not.
            if (!(std::fabs(std::fabs(at.y) - std::fabs(s.y)) < tolerance)) continue;
            // A shot that has been used cannot also hit a target later in the list.
            store<uint16_t>(rdram, shot + ShotBlock::kActive, 0);
            ++count;
        }
    }
    set_v0(ctx, count);
}

// Sets the start and path of one shot from the vehicle's position and orientation. It does not set
// the active flag.
void func_80039F78(uint8_t* rdram, recomp_context* ctx) {
    const float side = f12(ctx);
    const Vec3 at{f14(ctx), as_float(a2(ctx)), as_float(a3(ctx))};
    const GuestAddr orientation = stack_arg(rdram, ctx, 0), shot = stack_arg(rdram, ctx, 1);
    if (shot == 0 || orientation == 0) return;
    if (call(MtxUtil_PushIdentity, rdram, ctx) == -1) return;
    translate(rdram, ctx, at.x, at.y, at.z);
    call(func_800C1D44, rdram, ctx, {orientation});
    // The aim lies 600 units ahead on the centre line while the start is offset by side, so shots
    // from either side converge on the same point.
    const Vec3 aim = transformed(rdram, ctx, {0.0f, 0.0f, -600.0f});
    const Vec3 start = transformed(rdram, ctx, {side, -3.0f, static_cast<float>(wrap_sub(-1, ProjectionNear(rdram)))});
    call(MtxUtil_Pop, rdram, ctx);
    call(func_800C3D70, rdram, ctx,
         {aim.x, aim.y, float_bits(aim.z), float_bits(start.x), float_bits(start.y), float_bits(start.z), shot + ShotBlock::kPath});
    // The first three floats of a shot are the position that func_80039C5C tests.
    store<float>(rdram, shot, start.x);
    store<float>(rdram, shot + 4, start.y);
    store<float>(rdram, shot + 8, start.z);
}
}
