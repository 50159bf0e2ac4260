/*
 * Animates the one object the character picks up, lifts, throws or drops, and draws its model.
 * func_8002BE00 starts a pick-up, which goes on to a shake and a flight to the bar; func_8002C0FC
 * starts a lift, which becomes a throw; func_8002C004 starts a drop. func_8002C2F8 then runs once
 * per frame, advancing the state and drawing. All state sits in shared globals, so a pick-up or
 * lift first finishes the object already under way. A nonzero kind means the object has still to
 * be handed over, and clearing it prevents a second hand-over.
 */
#include "game/world/carried_object.h"

#include <cmath>

#include "game/audio/interface.h"
#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/screen_state.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "game/world/world_objects.h"

namespace game {

namespace {

using W = WorldObject;

inline constexpr float kModelDepth = -60.0f;
// A drop ends once Y passes 150, and the object is then placed at Y 120 whatever height it had
// reached.
inline constexpr float kDropLandHeight = 150.0f, kDropLandY = 120.0f;
// Y limits of a throw: below -80 the kind is given back and the model released, below -120 the
// object ends. The cap of -8 limits the fall speed.
inline constexpr float kThrowBackToHeld = -80.0f, kThrowGone = -120.0f, kThrowFallCap = -8.0f;
// Both times count down by FrameStep, so they are in its units and not in calls.
inline constexpr float kLiftTime = 14.0f, kShakeTime = 10.0f;
inline constexpr float kPickupPathTime = 20.0f;
inline constexpr float kBarTargetX = 4.0f, kBarTargetY = -300.0f;
inline constexpr uint32_t kLandSound = 6, kPickupArrivalSound = 20;

float fs(uint8_t* rdram) { return FrameStep(rdram); }

float kind_float(uint8_t* rdram, recomp_func_t* lookup, recomp_context* ctx, int16_t kind) {
    return call_f(lookup, rdram, ctx, {int32_t{kind}});
}

// An invalid kind uses model id 0 instead of reading outside the id table. The caller stores the
// result in CarriedObjectModel, from where release_carried_model gives it up.
GuestAddr compile_model(uint8_t* rdram, recomp_context* ctx, int16_t kind) {
    const uint32_t id = valid_object_kind(kind) ? load<uint16_t>(rdram, ObjectKindModelId + 2u * static_cast<uint32_t>(kind)) : 0u;
    return static_cast<uint32_t>(call(func_800AFB70, rdram, ctx, {id, 1u, 1u}));
}

void emit_camera(uint8_t* rdram, recomp_context* ctx, uint32_t camera) {
    call(func_800AD1E4, rdram, ctx, {MainDisplayListCursor.addr, camera});
}

void rotate(uint8_t* rdram, recomp_context* ctx, recomp_func_t* axis, float degrees) { call(axis, rdram, ctx, {degrees}); }

// Clears the kind last, since the first call still needs it. Callers test for a nonzero kind
// beforehand, so an object is given back once.
void give_back_kind(uint8_t* rdram, recomp_context* ctx) {
    call(func_80029C8C, rdram, ctx, {int32_t{CarriedObjectKind(rdram).get()}});
    call(func_80029ED8, rdram, ctx);
    CarriedObjectKind(rdram) = 0;
}

// Ends a drop, either on landing or early through finish_carried_object. The area, kind and X must
// still be valid here. The kind is not cleared, unlike in give_back_kind.
void land_drop(uint8_t* rdram, recomp_context* ctx) {
    call(func_800298A4, rdram, ctx,
         {int32_t{CurrentAreaId.a(rdram).get()}, int32_t{CurrentAreaId.b(rdram).get()},
          int32_t{CarriedObjectKind(rdram).get()}, CarriedObjectX(rdram).get(), kDropLandY});
    CarryMode(rdram) = carried::kCarryNone;
    CarriedObjectActive(rdram) = 0;
    release_carried_model(rdram, ctx);
}

void clip_to_limits(uint8_t* rdram, recomp_context* ctx) {
    call(func_800AC0A4, rdram, ctx,
         {trunc_w(ClipRect.x_min(rdram)), trunc_w(ClipRect.y_min(rdram)), trunc_w(ClipRect.x_max(rdram)),
          trunc_w(ClipRect.y_max(rdram))});
}

bool step_path(uint8_t* rdram, recomp_context* ctx, float speed) {
    call(func_800C3F2C, rdram, ctx,
         {CarriedObjectPath.addr, CarriedObjectX.addr, CarriedObjectY.addr, ObjectMotionX.addr, speed});
    // Arrival is an exact comparison with 0, so it depends on func_800C3F2C leaving exactly 0 at
    // the end of the path.
    return CarriedObjectPath(rdram)[MoveSegment::remaining] == 0.0f;
}

void path_to(uint8_t* rdram, recomp_context* ctx, float x, float y) {
    // The target comes first and the present position second, both at depth 0.
    call(func_800C3D70, rdram, ctx,
         {x, y, 0.0f, CarriedObjectX(rdram).get(), CarriedObjectY(rdram).get(), 0.0f, CarriedObjectPath.addr});
}

// Returns whether the model is drawn this frame.
bool run_state(uint8_t* rdram, recomp_context* ctx) {
    const float step = fs(rdram);
    switch (CarriedObjectState(rdram)) {
        case carried::kDrop: {
            // This state, the lift and the throw choose their own camera; the later states get
            // theirs from func_8002C2F8.
            emit_camera(rdram, ctx, 3);
            // The position moves by the old speed, and the speed changes afterwards. A Y speed of
            // 9 with step 2 moves the object by 18 before gravity is applied.
            CarriedObjectX(rdram) = CarriedObjectX(rdram) + ObjectMotionX(rdram) * step;
            CarriedObjectY(rdram) = CarriedObjectY(rdram) + ObjectMotionY(rdram) * step;
            // After landing the rest of the case still runs, but the model is gone by then, so
            // func_8002D200 draws nothing.
            if (CarriedObjectY(rdram) > kDropLandHeight) land_drop(rdram, ctx);
            float vy = static_cast<float>(static_cast<double>(ObjectMotionY(rdram)) - static_cast<double>(step) * DropGravity(rdram));
            // Below the floor the speed jumps to a separate value, DropSpeedAfterFloor, and is not
            // simply clamped to the floor.
            if (static_cast<double>(vy) < DropSpeedFloor(rdram)) vy = DropSpeedAfterFloor(rdram);
            ObjectMotionY(rdram) = vy;
            CarriedObjectSpinY(rdram) = CarriedObjectSpinY(rdram) + 10.0f * step;
            // Y is rotated before X. Rotations do not commute, so swapping the two would change
            // the tumble.
            rotate(rdram, ctx, MtxUtil_RotateY, CarriedObjectSpinY(rdram));
            CarriedObjectSpinX(rdram) = CarriedObjectSpinX(rdram) - 14.0f * step;
            rotate(rdram, ctx, MtxUtil_RotateX, CarriedObjectSpinX(rdram));
            return true;
        }
        case carried::kLift: {
            emit_camera(rdram, ctx, 5);
            CarriedObjectTimer(rdram) = CarriedObjectTimer(rdram) - step;
            if (CarriedObjectTimer(rdram) <= 0.0f) {
                // The throw begins on the next frame. Its motion was already set by func_8002C0FC,
                // so nothing but the state changes here.
                CarriedObjectState(rdram) = carried::kThrown;
                const GuestAddr n = CarriedObjectNode(rdram);
                // Others may have deleted the area object meanwhile; a freed node is not deleted twice.
                if (is_pool_node(n) && n != kWorldListHead && load<int16_t>(rdram, n + W::kind.offset) != 0) {
                    call(func_800299C4, rdram, ctx, {n});
                }
                // Forgets the node in either case, since it may be reused for another object once
                // it is freed.
                CarriedObjectNode(rdram) = 0u;
            }
            return false;  // the area object's own sprite shows until it goes
        }
        case carried::kThrown: {
            CarriedObjectScale(rdram) =
                static_cast<float>(static_cast<double>(CarriedObjectScale(rdram)) + static_cast<double>(step) * ThrowScaleRate(rdram));
            CarriedObjectSpinY(rdram) = CarriedObjectSpinY(rdram) + 10.0f * step;
            rotate(rdram, ctx, MtxUtil_RotateY, CarriedObjectSpinY(rdram));
            CarriedObjectSpinX(rdram) = CarriedObjectSpinX(rdram) - 15.0f * step;
            rotate(rdram, ctx, MtxUtil_RotateX, CarriedObjectSpinX(rdram));
            CarriedObjectX(rdram) = CarriedObjectX(rdram) + ObjectMotionX(rdram) * step;
            CarriedObjectY(rdram) = CarriedObjectY(rdram) + ObjectMotionY(rdram) * step;
            // Uses the Y speed from before this frame's gravity: camera 5 while it is positive,
            // camera 3 afterwards.
            emit_camera(rdram, ctx, ObjectMotionY(rdram) > 0.0f ? 5u : 3u);
            float vy = static_cast<float>(static_cast<double>(ObjectMotionY(rdram)) - static_cast<double>(step) * ThrowGravity(rdram));
            if (vy < kThrowFallCap) vy = kThrowFallCap;
            ObjectMotionY(rdram) = vy;
            // The kind test makes this happen once, although Y stays below -80 for several frames.
            // From here to -120 the object moves on without a model.
            if (CarriedObjectY(rdram) < kThrowBackToHeld && CarriedObjectKind(rdram) != 0) {
                give_back_kind(rdram, ctx);
                release_carried_model(rdram, ctx);
            }
            // An inactive object makes func_8002C2F8 return at once, which ends the throw.
            if (CarriedObjectY(rdram) < kThrowGone) CarriedObjectActive(rdram) = 0;
            return true;
        }
        case carried::kPickup: {
            CarriedObjectScale(rdram) =
                static_cast<float>(static_cast<double>(CarriedObjectScale(rdram)) + static_cast<double>(step) * PickupScaleRate(rdram));
            CarriedObjectSpinY(rdram) = CarriedObjectSpinY(rdram) + 15.0f * step;
            rotate(rdram, ctx, MtxUtil_RotateY, CarriedObjectSpinY(rdram));
            CarriedObjectSpinX(rdram) = CarriedObjectSpinX(rdram) - 20.0f * step;
            rotate(rdram, ctx, MtxUtil_RotateX, CarriedObjectSpinX(rdram));
            // On arrival the state changes, but this frame is still drawn with the pick-up's spin.
            if (step_path(rdram, ctx, CarriedObjectPathSpeed(rdram))) {
                call(func_800B9000, rdram, ctx, {kPickupArrivalSound});
                CarriedObjectState(rdram) = carried::kShake;
                CarriedObjectTimer(rdram) = kShakeTime;
                // Passes the X and Z spins by address, so the routine can set the pose for this
                // kind. The two states that follow rotate by these angles and leave the Y spin
                // unused.
                call(func_8002BD8C, rdram, ctx, {int32_t{CarriedObjectKind(rdram).get()}, CarriedObjectSpinX.addr, CarriedObjectSpinZ.addr});
            }
            return true;
        }
        case carried::kShake: {
            // Two separate statements' worth of values, r1 for X and r2 for Y, so the axes shake
            // independently. A value of 21 leaves 5 and gives an offset of -3.
            const int32_t r1 = call(guRandom, rdram, ctx), r2 = call(guRandom, rdram, ctx);
            ViewOffset.x(rdram) = static_cast<float>(rem_s32(r1, 16)) - 8.0f;
            ViewOffset.y(rdram) = static_cast<float>(rem_s32(r2, 16)) - 8.0f;
            clip_to_limits(rdram, ctx);
            rotate(rdram, ctx, MtxUtil_RotateZ, CarriedObjectSpinZ(rdram));
            rotate(rdram, ctx, MtxUtil_RotateX, CarriedObjectSpinX(rdram));
            CarriedObjectTimer(rdram) = CarriedObjectTimer(rdram) - step;
            if (CarriedObjectTimer(rdram) <= 0.0f) {
                // The flight starts wherever the pick-up ended, and the speed of 0 below makes it
                // accelerate from rest.
                path_to(rdram, ctx, kBarTargetX, kBarTargetY);
                CarriedObjectPathSpeed(rdram) = 0.0f;
                CarriedObjectState(rdram) = carried::kToBar;
            }
            return true;
        }
        case carried::kToBar: {
            call(func_80099F90, rdram, ctx, {0.0f, -4.0f});
            clip_to_limits(rdram, ctx);
            rotate(rdram, ctx, MtxUtil_RotateZ, CarriedObjectSpinZ(rdram));
            rotate(rdram, ctx, MtxUtil_RotateX, CarriedObjectSpinX(rdram));
            // The speed rises by 1 per frame up to 8. The next step makes 9, which jumps to 12,
            // and from then on 13 is cut back to 12 each frame.
            CarriedObjectPathSpeed(rdram) = CarriedObjectPathSpeed(rdram) + 1.0f;
            if (CarriedObjectPathSpeed(rdram) > 8.0f) CarriedObjectPathSpeed(rdram) = 12.0f;
            // The kind is handed over on the way, once Y is below CollectHeight, while the model
            // flies on to the end of the path.
            if (CarriedObjectKind(rdram) != 0 && static_cast<double>(CarriedObjectY(rdram)) < CollectHeight(rdram)) {
                give_back_kind(rdram, ctx);
            }
            if (step_path(rdram, ctx, CarriedObjectPathSpeed(rdram) * step)) {
                release_carried_model(rdram, ctx);
                CarriedObjectActive(rdram) = 0;
            }
            return true;
        }
        default:
            // An unknown state keeps the model drawn in place without moving it.
            return true;
    }
}

// Shared start of a pick-up and a lift. It overwrites the kind, so the previous object must be
// finished first. Callers add the state and the model themselves. A drop does not come through
// here and keeps the scale and spins it finds.
void start_common(uint8_t* rdram, recomp_context* ctx, int16_t kind) {
    CarriedObjectKind(rdram) = kind;
    CarriedObjectActive(rdram) = 1;
    CarriedObjectScale(rdram) = kind_float(rdram, func_8002BB04, ctx, kind);
    CarriedObjectSpinZ(rdram) = 0.0f;
    CarriedObjectSpinY(rdram) = 0.0f;
    CarriedObjectSpinX(rdram) = 0.0f;
}

bool area_object(uint8_t* rdram, GuestAddr n, const char* what) {
    // The pool test has to come first, because the kind is read from the node's memory. A kind of
    // 0 marks a node that holds no object.
    if (!is_pool_node(n) || n == kWorldListHead || load<int16_t>(rdram, n + W::kind.offset) == 0) {
        warn("carried object: %s of 0x%08X refused, it is not an object", what, n);
        return false;
    }
    return true;
}

inline constexpr float kCarriedNear = 5.0f, kCarriedFar = 800.0f, kCarriedFovy = 45.0f;
inline constexpr float kScreenWidth = 320.0f, kScreenHeight = 240.0f;
inline constexpr uint32_t kLookAtFloats = 12;

}  // namespace

// Projection and the fixed view every carried-object frame starts from; the view's look-at
// record lives on a guest frame of the caller.
void project_carried_view(uint8_t* rdram, recomp_context* ctx) {
    call(func_800B0E88, rdram, ctx,
         {MainDisplayListCursor.addr, kCarriedFovy, kCarriedNear, kCarriedFar, 1.0f, kScreenWidth, kScreenHeight});
    // The frame holds 12 floats, 48 bytes, and must stay alive until func_800B1250 below has read
    // them through its address.
    StackFrame frame(ctx, 4 * kLookAtFloats);
    const float look[kLookAtFloats] = {0, 0, 0, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f, 0, 1.0f, 0};
    for (uint32_t i = 0; i < kLookAtFloats; ++i) store<float>(rdram, frame.addr(4 * i), look[i]);
    call(func_800B1250, rdram, ctx, {MainDisplayListCursor.addr, frame.base(), 0u});
}

void release_carried_model(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr model = CarriedObjectModel(rdram);
    if (model == 0) return;  // nothing to release: the deferred frees stay as they are
    call(func_8002C270, rdram, ctx, {model});
    call(func_800B0E08, rdram, ctx);
    // Cleared so that a repeated call returns early instead of queueing the same block twice for
    // freeing.
    CarriedObjectModel(rdram) = 0u;
}

// Ends the active object at once, close to the way its own state would have ended it: a drop
// lands, a lifted object is given back and its area node deleted, and the rest give back their
// kind. `keep` is the node the caller is about to use.
void finish_carried_object(uint8_t* rdram, recomp_context* ctx, GuestAddr keep) {
    if (CarriedObjectActive(rdram) != 0) {
        switch (CarriedObjectState(rdram)) {
            case carried::kDrop:
                land_drop(rdram, ctx);
                break;
            case carried::kLift: {
                const GuestAddr n = CarriedObjectNode(rdram);
                // When the lifted node is the one being started again, neither its kind nor its
                // node is given up, since the caller still needs both.
                if (n != keep) {
                    if (CarriedObjectKind(rdram) != 0) give_back_kind(rdram, ctx);
                    if (is_pool_node(n) && n != kWorldListHead && load<int16_t>(rdram, n + W::kind.offset) != 0) {
                        call(func_800299C4, rdram, ctx, {n});
                    }
                }
                CarriedObjectNode(rdram) = 0u;
                break;
            }
            default:
                if (CarriedObjectKind(rdram) != 0) give_back_kind(rdram, ctx);
                break;
        }
        CarriedObjectActive(rdram) = 0;
        // Needed after a landing and after a kept node, where the kind is still set.
        CarriedObjectKind(rdram) = 0;
        release_carried_model(rdram, ctx);
        if (CarryMode(rdram) == carried::kCarryDropping) CarryMode(rdram) = carried::kCarryNone;
    }
    // The held-item preview owns the model while the character shows it.
    if (CarryMode(rdram) == carried::kCarryHeld && CarriedObjectModel(rdram) != 0) {
        release_carried_model(rdram, ctx);
        CarryMode(rdram) = carried::kCarryNone;
    }
}

}  // namespace game

using namespace game;

extern "C" {

void func_8002BE00(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr n = a0(ctx);
    if (!area_object(rdram, n, "pick-up")) return;
    // Comes before anything is read from the node. Passing n keeps it from being deleted when it
    // is also the node of an unfinished lift.
    finish_carried_object(rdram, ctx, n);
    const View<W> v(rdram, n);
    // Kind and position must be copied out now, because the node is deleted further down.
    const int16_t kind = v[W::kind];
    const float x = v[W::x].get() - 1.0f;
    // An X close to 0, measured after the 1 is taken off, is replaced by a fixed starting value.
    CarriedObjectX(rdram) = std::fabs(static_cast<double>(x)) < PickupXThreshold(rdram) ? PickupXNearZero(rdram).get() : x;
    CarriedObjectY(rdram) = v[W::y].get() - 8.0f;
    call(func_800C3D70, rdram, ctx,
         {0.0f, 0.0f, 0.0f, CarriedObjectX(rdram).get(), CarriedObjectY(rdram).get(), 0.0f, CarriedObjectPath.addr});
    // The speed is the whole distance divided by 20: a path of 100 gives 5. It must follow the
    // call above, which sets up the path.
    CarriedObjectPathSpeed(rdram) = CarriedObjectPath(rdram)[MoveSegment::remaining].get() / kPickupPathTime;
    call(func_800299C4, rdram, ctx, {n});
    start_common(rdram, ctx, kind);
    CarriedObjectState(rdram) = carried::kPickup;
    // finish_carried_object has already released the model of an earlier active object, so this
    // does not overwrite one still in use.
    CarriedObjectModel(rdram) = compile_model(rdram, ctx, kind);
}

void func_8002C004(uint8_t* rdram, recomp_context* ctx) {
    const int16_t kind = static_cast<int16_t>(a0(ctx));
    const float x = as_float(a1(ctx));
    // The argument is an X position with 100 as its middle: 100 gives no sideways motion, and 150
    // gives 50 times the factor.
    ObjectMotionX(rdram) = static_cast<float>(static_cast<double>(x - 100.0f) * DropXFactor(rdram));
    ObjectMotionY(rdram) = 9.0f;
    ObjectMotionZ(rdram) = call_f(func_8002BB9C, rdram, ctx, {int32_t{kind}});
    CarriedObjectKind(rdram) = kind;
    // The position is not set here; the drop starts from the X and Y already in the globals.
    CarriedObjectState(rdram) = carried::kDrop;
    CarriedObjectActive(rdram) = 1;
    CarryMode(rdram) = carried::kCarryDropping;
    call(func_800B9000, rdram, ctx, {kLandSound});
    // The preview's model of the kind under the character, when there is one, is the one dropped.
    if (CarriedObjectModel(rdram) == 0) CarriedObjectModel(rdram) = compile_model(rdram, ctx, kind);
}

void func_8002C0FC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr n = a0(ctx);
    const float x = as_float(a1(ctx)), y = as_float(a2(ctx));
    if (!area_object(rdram, n, "lift")) return;
    finish_carried_object(rdram, ctx, n);
    // The node stays in the area during the lift, and run_state deletes it when the timer runs
    // out. Until then its own sprite is what the player sees.
    const int16_t kind = load<int16_t>(rdram, n + W::kind.offset);
    CarriedObjectNode(rdram) = n;
    start_common(rdram, ctx, kind);
    CarriedObjectX(rdram) = x - 1.0f;
    CarriedObjectY(rdram) = y - 8.0f;
    // The sign is turned round, so with a positive factor an object right of the centre is thrown
    // to the left and one on the left to the right.
    ObjectMotionX(rdram) = static_cast<float>(-(static_cast<double>(x) * LiftXFactor(rdram)));
    ObjectMotionY(rdram) = 10.0f;
    ObjectMotionZ(rdram) = call_f(func_8002BB9C, rdram, ctx, {int32_t{kind}});
    // Delays the throw; the motion set above is not applied before the lift ends.
    CarriedObjectTimer(rdram) = kLiftTime;
    CarriedObjectState(rdram) = carried::kLift;
    CarriedObjectModel(rdram) = compile_model(rdram, ctx, kind);
}

// Frees model memory late, using two slots. The slot is the one opposite the present generation:
// generation 4 uses slot 1, generation 5 uses slot 0. The block already waiting there is freed and
// the new one takes its place, so a model lives on until a later call picks the same slot.
void func_8002C270(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx);
    const uint32_t i = (ModelFreeGeneration(rdram) + 1u) & 1u;
    const GuestAddr old = DeferredModelFree(rdram, i);
    if (old != 0) call(SysMem_Free, rdram, ctx, {old});
    DeferredModelFree(rdram, i) = block;
}

// Builds the matrix in a fixed order: identity, move, the rotations inside run_state, then the
// scale. The state therefore has to run between the move and the scale.
void func_8002C2F8(uint8_t* rdram, recomp_context* ctx) {
    if (CarriedObjectActive(rdram) == 0) return;
    project_carried_view(rdram, ctx);
    call(MtxUtil_Identity, rdram, ctx, {0u});
    // Converts the object's units to view units: Y 40 becomes 10, X has its own factor, and the
    // depth is fixed.
    call(MtxUtil_TranslateLocal, rdram, ctx,
         {static_cast<float>(static_cast<double>(CarriedObjectX(rdram)) * CarriedScreenXFactor(rdram)),
          CarriedObjectY(rdram) * 0.25f, kModelDepth});
    // Relies on the numeric order of the states: kPickup, kShake and kToBar emit no camera of
    // their own in run_state.
    if (CarriedObjectState(rdram) >= carried::kPickup) emit_camera(rdram, ctx, 3);
    if (!run_state(rdram, ctx)) return;
    // Read after run_state, which may have changed the scale this frame.
    const float s = CarriedObjectScale(rdram);
    call(MtxUtil_ScaleAxes, rdram, ctx, {s, s, s});
    call(func_8002D200, rdram, ctx);
}

// The model's modes and lights come first: the frame's list is in fill mode where a model
// drawn straight after the frame start lands.
void func_8002D200(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr model = CarriedObjectModel(rdram);
    // The model can be released earlier in the same frame, on landing or on reaching the bar, and
    // then there is nothing to draw.
    if (model == 0) return;
    // Without a frame list (no cursor) only the model's own step runs.
    if (in_console_ram(MainDisplayListCursor(rdram))) {
        // Works on the same cursor that the model call below receives, so these settings come
        // before the model in the list.
        DisplayList list(rdram, MainDisplayListCursor.addr);
        list.add(0x06000000u, CarriedModelSetupList & kPhysicalMask);
        list.add(0xBA000C02u, 0x00002000u);  // bilinear filtering
        list.add(0xBC000002u, 0x80000060u);  // two directional lights
        // The two light records lie 16 bytes apart; the ambient light goes in as the third.
        list.add(0x03860010u, CarriedModelLights);
        list.add(0x03880010u, CarriedModelLights + 16);
        list.add(0x038A0010u, CarriedModelAmbient);
    }
    call(func_800B18C4, rdram, ctx, {MainDisplayListCursor.addr, model, 2u});
}

}  // extern "C"
