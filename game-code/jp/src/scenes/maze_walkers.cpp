/*
 * Moves and draws the walkers and sliding gates of a maze, one frame per call. Both kinds are
 * linked lists of records in guest memory, and patrol_walkers and patrol_gates go through them
 * record by record. A walker is copied into a local struct, stepped according to its state, drawn
 * when in view and written back. Gates read the stored walker positions to decide whether to open
 * or stay open. Helpers that turn a point or test its visibility overwrite the game's current
 * matrix, and gate drawing builds on what the visibility test left there.
 */
#include "game/scenes/maze_walkers.h"

#include <cmath>

#include "game/audio/interface.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/scenes/patrolled_maze.h"
#include "game/scenes/positional_sound.h"
#include "game/scenes/zone_map.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

void identity(uint8_t* rdram, recomp_context* ctx) { call(MtxUtil_Identity, rdram, ctx, {0u}); }
void translate(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) {
    // The third float goes as its bit pattern because the MIPS calling convention passes only the
    // first two leading floats in float registers.
    call(MtxUtil_TranslateLocal, rdram, ctx, {x, y, float_bits(z)});
}

// The view-space position of (x, y, z): moved there from identity and combined with the camera
// matrix below the current one.
struct ViewPoint {
    float x, y, z;
};
// Leaves the current matrix moved to (x, y, z) without rotation; gate_frame draws from there after
// its visibility test.
ViewPoint view_point(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) {
    identity(rdram, ctx);
    translate(rdram, ctx, x, y, z);
    // Room on the guest stack for the combined matrix. The frame has to live until the loads below
    // have read row 3, which holds the translation.
    StackFrame frame(ctx, MtxF::kSize);
    const GuestAddr m = frame.addr(0);
    call(func_800C2070, rdram, ctx, {m});
    return {load<float>(rdram, m + MtxF::at(3, 0).offset), load<float>(rdram, m + MtxF::at(3, 1).offset),
            load<float>(rdram, m + MtxF::at(3, 2).offset)};
}

bool free_at(uint8_t* rdram, recomp_context* ctx, float x, float z) { return patrol_cell(rdram, ctx, x, z) == patrol::kOpen; }

// Queues entry `model` of the scene's display lists with the current matrix.
void queue_model(uint8_t* rdram, recomp_context* ctx, uint32_t model) {
    const GuestAddr lists = SceneDisplayLists(rdram);
    if (lists == 0) return;
    call(func_800A42C8, rdram, ctx, {load<uint32_t>(rdram, lists + 4 * model), patrol::kListCamera});
}

// A list that runs past the limit is cut there, and reported once (again for another list).
bool past_limit(uint32_t n, const char* what, GuestAddr head, GuestAddr& warned) {
    // n counts from zero, so kPatrolListLimit records are handled before the cut. The limit also
    // ends the walk if the links form a loop.
    if (n < kPatrolListLimit) return false;
    if (warned != head) warn("patrolled maze: the %s list runs past %u records; the rest is left out", what, kPatrolListLimit);
    warned = head;
    return true;
}
// Heads of the lists last reported. patrol_walkers and walker_near share the walker one, so a long
// list is not reported again for each gate and frame.
GuestAddr warned_walkers = 0, warned_gates = 0;

float distance(uint8_t* rdram, recomp_context* ctx, float ax, float az, float bx, float bz) {
    return call_f(MathUtil_GetDistance2D, rdram, ctx, {ax, az, float_bits(bx), float_bits(bz)});
}

// The walker's locals for one frame, stored back at its end.
struct Walker {
    float x, z, heading, relative, alert_time, junction;
    int32_t image;
    uint16_t state, flags, flip;
};

// Values are matched to Walker by position, so a member added or moved there must be added or
// moved here too; two swapped floats would still compile.
Walker read_walker(const View<PatrolWalker>& w) {
    return {w[PatrolWalker::x],     w[PatrolWalker::z],         w[PatrolWalker::heading], w[PatrolWalker::relative],
            w[PatrolWalker::alert_time], w[PatrolWalker::junction], w[PatrolWalker::image], w[PatrolWalker::state],
            w[PatrolWalker::flags], w[PatrolWalker::flip]};
}

void write_walker(const View<PatrolWalker>& w, const Walker& v) {
    w[PatrolWalker::x] = v.x;
    w[PatrolWalker::z] = v.z;
    w[PatrolWalker::heading] = v.heading;
    w[PatrolWalker::relative] = v.relative;
    w[PatrolWalker::alert_time] = v.alert_time;
    w[PatrolWalker::junction] = v.junction;
    w[PatrolWalker::image] = v.image;
    w[PatrolWalker::state] = v.state;
    w[PatrolWalker::flags] = v.flags;
    w[PatrolWalker::flip] = v.flip;
}

void want_image(Walker& w, int32_t image, uint16_t flip) {
    // The comparison has to come before the assignments. The flag is only ever added here, so a
    // reload asked for earlier stays pending until walker_frame has done it.
    if (w.image != image || w.flip != flip) w.flags |= patrol_walker::kReload;
    w.image = image;
    w.flip = flip;
}

// The image that shows the walker's side to the camera: the camera looks along one of four
// quarters of the avatar's heading; front and back views keep the flip of the last side view.
void face_camera(uint8_t* rdram, recomp_context* ctx, Walker& w, float avatar_heading) {
    // The default covers headings from 225 up to the limit. As an example, avatar heading 100
    // gives quarter 90, and a walker heading of 180 then gives v = 90, the unflipped side view.
    float quarter = 270.0f;
    if (avatar_heading < 45.0f || avatar_heading > WalkerQuarterLimit(rdram)) {
        quarter = 0.0f;
    } else if (avatar_heading < 135.0f) {
        quarter = 90.0f;
    } else if (avatar_heading < 225.0f) {
        quarter = 180.0f;
    }
    float v = w.heading - quarter;
    // Walker heading 0 less quarter 90 is -90, which has to wrap to 270 to match the flipped side
    // view.
    if (v < 0.0f) v = static_cast<float>(v + WalkerViewWrap(rdram));
    // These comparisons are exact: a walker that is not a whole number of quarter turns away from
    // the view matches none of them and keeps its image.
    if (v == 90.0f) {
        want_image(w, patrol_walker::kSide, 0);
    } else if (v == 270.0f) {
        want_image(w, patrol_walker::kSide, 1);
    } else if (v == 0.0f || v == 180.0f) {
        const float depth = view_point(rdram, ctx, w.x, 0.0f, w.z).z;
        // The sign of the depth picks front or back, with the meaning reversed at 180. A depth of
        // exactly zero picks neither and the image stays.
        const bool toward = v == 0.0f ? depth < 0.0f : depth > 0.0f;
        const bool away = v == 0.0f ? depth > 0.0f : depth < 0.0f;
        if (toward) want_image(w, patrol_walker::kFront, w.flip);
        if (away) want_image(w, patrol_walker::kBack, w.flip);
    }
}

// A choice that already names an opening comes back unchanged, so a direction preferred by patrol
// wins over chance; a choice of 0 always starts the draw.
uint16_t draw_choice(uint8_t* rdram, recomp_context* ctx, uint32_t openings, uint32_t choice) {
    // Random picks until one names an opening; openings are never empty here, and a long run
    // of misses falls back to the first opening.
    for (int tries = 0; (choice & openings) == 0; ++tries) {
        if (tries == 64) {
            for (uint32_t c : {patrol_walker::kLeft, patrol_walker::kRight, patrol_walker::kAhead}) {
                if ((openings & c) != 0) return static_cast<uint16_t>(c);
            }
            return 0;
        }
        // A remainder of 2 gives bit 4; if openings lacks that bit, the loop test fails and
        // another is drawn.
        choice = 1u << static_cast<uint32_t>(static_cast<int32_t>(call(guRandom, rdram, ctx)) % 3);
    }
    return static_cast<uint16_t>(choice);
}

// dx and dz run from the avatar to the walker and d is their length, all taken before this frame's
// step. The walker turns round at a wall or else looks for side openings and steps on; after that
// it may go over to alert.
void patrol(uint8_t* rdram, recomp_context* ctx, Walker& w, float dx, float dz, float d) {
    const float avatar_heading = SceneAvatarHeading(rdram);
    // While this sum is not zero, relative keeps its older value, and the alert test further down
    // works with that.
    if (SceneAuxA(rdram) + SceneAuxB(rdram) == 0.0f) {
        w.relative = w.heading - avatar_heading;
        if (w.relative < 0.0f) w.relative = static_cast<float>(w.relative + WalkerRelativeWrap(rdram));
    }
    face_camera(rdram, ctx, w, avatar_heading);
    // Turning the offset by minus the heading expresses it in the walker's own axes, where a step
    // goes along negative z. With heading 0, the walker at z 50 and the avatar at z 20, r.z is 30
    // and stepping lowers z towards the avatar. So positive r.z means the avatar is ahead, and
    // negative r.x means it is on the left.
    const PatrolPoint r = patrol_turned(rdram, ctx, -w.heading, dx, dz);
    const PatrolPoint step = patrol_turned(rdram, ctx, w.heading, 0.0f, -patrol_walker::kStep);

    // The probe looks kWallLook steps ahead, not one. When it meets a cell that is not open, the
    // walker turns round on the spot and takes no step this frame.
    if (!free_at(rdram, ctx, w.x + patrol_walker::kWallLook * step.x, w.z + patrol_walker::kWallLook * step.z)) {
        w.heading -= 180.0f;
        if (w.heading < 0.0f) w.heading = static_cast<float>(w.heading + WalkerWallWrap(rdram));
    } else {
        uint32_t openings = 0;
        const PatrolPoint left = patrol_turned(rdram, ctx, w.heading, patrol_walker::kSideReach, 0.0f);
        const PatrolPoint right = patrol_turned(rdram, ctx, w.heading, -patrol_walker::kSideReach, 0.0f);
        if (free_at(rdram, ctx, w.x + left.x, w.z + left.z)) openings |= patrol_walker::kLeft;
        if (free_at(rdram, ctx, w.x + right.x, w.z + right.z)) openings |= patrol_walker::kRight;
        // Ahead counts only once a side is open, so a plain corridor leaves openings at 0 and is
        // not treated as a junction.
        if (openings != 0 && free_at(rdram, ctx, w.x + patrol_walker::kAheadLook * step.x, w.z + patrol_walker::kAheadLook * step.z)) {
            openings |= patrol_walker::kAhead;
        }
        if (openings == 0) {
            // Leaving the openings behind clears both the count and the decision, so the next
            // junction is decided afresh.
            w.junction = 0.0f;
            w.flags &= static_cast<uint16_t>(~patrol_walker::kDecided);
        } else {
            // Counts the frames spent beside an opening. Passing kJunctionReset starts the count
            // over, which allows another decision where the openings go on for long.
            w.junction += 1.0f;
            if (w.junction > patrol_walker::kJunctionReset) {
                w.flags &= static_cast<uint16_t>(~patrol_walker::kDecided);
                w.junction = 0.0f;
            }
        }
        // Waiting for the count lets the walker get some way into the junction before it turns,
        // and kDecided holds it to one decision until the flag is cleared.
        if (w.junction > patrol_walker::kDecideAfter && (w.flags & patrol_walker::kDecided) == 0) {
            w.flags |= patrol_walker::kDecided;
            uint32_t choice = 0;
            // Going straight on wins when the avatar is in a narrow band ahead. Otherwise, only
            // beyond kChaseFar is an open side towards the avatar preferred; in the remaining
            // cases choice stays 0 and draw_choice picks at random.
            if ((openings & patrol_walker::kAhead) != 0 && std::fabs(r.x) < patrol_walker::kStraightBand && r.z > 0.0f) {
                choice = patrol_walker::kAhead;
            } else if (d > patrol_walker::kChaseFar) {
                if ((openings & patrol_walker::kLeft) != 0 && r.x < -patrol_walker::kSideBand) {
                    choice = patrol_walker::kLeft;
                } else if ((openings & patrol_walker::kRight) != 0 && r.x > patrol_walker::kSideBand) {
                    choice = patrol_walker::kRight;
                }
            }
            choice = draw_choice(rdram, ctx, openings, choice);
            if (choice == patrol_walker::kLeft) {
                w.heading -= 90.0f;
                // From 0 a left turn gives -90, set to 270; from 270 a right turn gives 360, set
                // to 0. Whole quarter headings are what the exact tests in face_camera match.
                if (w.heading < 0.0f) w.heading = 270.0f;
            } else if (choice == patrol_walker::kRight) {
                w.heading += 90.0f;
                if (w.heading >= 360.0f) w.heading = 0.0f;
            }
        }
        // step was worked out before the decision, so a walker that has just turned still moves
        // along its old heading this frame.
        w.x += step.x;
        w.z += step.z;
    }

    if (d < patrol_walker::kAlertNear) {
        bool alert = true;
        // With the fraction dropped, 0 and 180 both leave remainder 0: the walker is in line with
        // the avatar's heading. If the avatar is behind it, it turns round before the alert.
        const int16_t rel = static_cast<int16_t>(trunc_w(w.relative));
        if (rel % 180 == 0) {
            if (r.z < 0.0f) {
                w.heading -= 180.0f;
                if (w.heading < 0.0f) w.heading = static_cast<float>(w.heading + WalkerFacingWrap(rdram));
            }
        } else if (w.junction > 10.0f && w.junction < 14.0f) {
            // Counting in ones from 0, this is reached at 11, 12 and 13. At other counts the
            // walker goes on alert without turning.
            bool settled = false;
            if (r.x < 0.0f) {
                w.heading = static_cast<float>(w.heading - WalkerAlertTurnDown(rdram));
                if (w.heading < 0.0f) {
                    w.heading = 270.0f;
                    settled = true;
                }
            }
            if (!settled) {
                w.heading = static_cast<float>(w.heading + WalkerAlertTurnUp(rdram));
                if (w.heading >= WalkerAlertTurnLimit(rdram)) {
                    w.heading = 0.0f;
                } else {
                    // The alert is put off: the walker stays in its patrolling state and is tested
                    // again next frame with the changed heading. Only a heading that was set to 0
                    // or 270 above lets it through.
                    alert = false;
                }
            }
        }
        if (alert) {
            // The reload is forced and replaces whatever face_camera chose earlier in this frame.
            // alert_time must restart here because stand_alert only adds to it.
            w.flags |= patrol_walker::kReload;
            w.image = patrol_walker::kAlertImage;
            w.alert_time = 0.0f;
            w.state = patrol_walker::kAlert;
        }
    } else if (w.image == patrol_walker::kAlertImage) {
        // The alert image can still be set here only if face_camera found no matching view this
        // frame, so the back view is used until it does.
        w.image = patrol_walker::kBack;
        w.flags |= patrol_walker::kReload;
    }
}

void stand_alert(uint8_t* rdram, Walker& w, float d) {
    // Only the state changes here; patrol replaces the alert image on the next frame.
    if (d > patrol_walker::kAlertFar) {
        w.state = patrol_walker::kPatrolling;
        return;
    }
    bool caught = d < patrol_walker::kCatchNear;
    if (!caught) {
        // The time grows by FrameStep, not by a fixed amount per call. Coming within kCatchNear
        // skips the wait altogether.
        w.alert_time += FrameStep(rdram);
        caught = w.alert_time > patrol_walker::kCatchTime;
    }
    if (caught) {
        SceneFlags(rdram) = static_cast<uint16_t>(SceneFlags(rdram) | patrol::kCaught);
        // walker_frame sees this flag later in the same frame and calls end_caught.
        w.flags |= patrol_walker::kCaughtFlag;
    }
}

// Runs once per catch, since it clears the flag that led here. The state it sets has no branch in
// walker_frame, so the walker stops moving but is still drawn.
void end_caught(uint8_t* rdram, recomp_context* ctx, Walker& w) {
    call(func_800B9000, rdram, ctx, {patrol_walker::kCatchSound});
    w.state = patrol_walker::kFinished;
    AreaTransitionType(rdram) = kFadeTransition;
    // The OR leaves the other bits of NextAreaId as they were.
    NextAreaId.a(rdram) = static_cast<int16_t>(NextAreaId.a(rdram) | kAreaRequest);
    EventNumber(rdram) = patrol::kCaughtEvent;
    const View<TransitionBlock> t = TransitionParams(rdram);
    t[TransitionBlock::word_a] = 255u;
    t[TransitionBlock::word_c] = 0u;
    t[TransitionBlock::word_b] = 0u;
    w.flags &= static_cast<uint16_t>(~patrol_walker::kCaughtFlag);
    call(func_80031728, rdram, ctx);
}

void walker_frame(uint8_t* rdram, recomp_context* ctx, GuestAddr at) {
    const View<PatrolWalker> view(rdram, at);
    // All changes go to this copy. Until write_walker runs at the end, the record still holds the
    // previous values, also for calls made in between.
    Walker w = read_walker(view);
    const GuestAddr object = at + PatrolWalker::kObject, record = at + PatrolWalker::kRecord;
    const float dx = w.x - SceneAvatarX(rdram), dz = w.z - SceneAvatarZ(rdram);
    const float d = std::sqrt(dx * dx + dz * dz);

    if (w.state == patrol_walker::kPatrolling) {
        patrol(rdram, ctx, w, dx, dz, d);
    } else if (w.state == patrol_walker::kAlert) {
        stand_alert(rdram, w, d);
    }
    // Comes after the state step and before the drawing, so an image asked for this frame is
    // loaded before the object is queued.
    if ((w.flags & patrol_walker::kReload) != 0) {
        call(func_800B1F0C, rdram, ctx,
             {object, record, patrol_walker::kBank << 16 | static_cast<uint32_t>(w.image), patrol_walker::kLoadMode, 0.0f, 0.0f, uint32_t{w.flip}});
        w.flags &= static_cast<uint16_t>(~patrol_walker::kReload);
    }
    if ((w.flags & patrol_walker::kCaughtFlag) != 0) end_caught(rdram, ctx, w);

    if (patrol_visible(rdram, ctx, w.x, patrol_walker::kHeight, w.z, patrol_walker::kRadius)) {
        const View<GfxObject> o(rdram, object);
        o[GfxObject::flags] = o[GfxObject::flags] | patrol_walker::kVisibleFlag;
        call(func_800997D8, rdram, ctx, {object});
    }
    // Also called for walkers out of view, which can still be heard: the step sound test below
    // uses the same record.
    call(func_800B26E0, rdram, ctx, {object, record});
    if (d < patrol_walker::kHearing) {
        StackFrame frame(ctx, 8);
        // The call takes the address of a word that holds the record's address, hence the slot on
        // the guest stack.
        store<uint32_t>(rdram, frame.addr(0), record);
        const uint32_t attribute = static_cast<uint32_t>(call(func_800B3434, rdram, ctx, {frame.addr(0), 0u}));
        if ((attribute & 0x4000u) != 0) {
            call(func_8003E568, rdram, ctx,
                 {patrol_walker::kStepSound, float_bits(patrol_walker::kHearing), float_bits(d), float_bits(SceneAvatarHeading(rdram)),
                  float_bits(dx), float_bits(dz)});
        }
    }
    write_walker(view, w);
}

// The first walker within reach of the gate, if any.
bool walker_near(uint8_t* rdram, recomp_context* ctx, float x, float z) {
    uint32_t n = 0;
    for (GuestAddr w = PatrolWalkers(rdram); w != 0; w = View<PatrolWalker>(rdram, w)[PatrolWalker::next], ++n) {
        // A list cut here counts as no walker near, so the gate acts on the records before the
        // limit.
        if (past_limit(n, "walker", PatrolWalkers(rdram), warned_walkers)) return false;
        const View<PatrolWalker> v(rdram, w);
        if (distance(rdram, ctx, v[PatrolWalker::x], v[PatrolWalker::z], x, z) < patrol_gate::kNear) return true;
    }
    return false;
}

void stop_gate_sound(uint8_t* rdram, recomp_context* ctx) { call(func_800220F4, rdram, ctx, {patrol_gate::kSound}); }

// Takes a gate through closed, opening, open and closing. The two movements run to their end once
// started: a gate approached while closing shuts fully and can open again from the next frame.
void gate_frame(uint8_t* rdram, recomp_context* ctx, GuestAddr at) {
    const View<PatrolGate> g(rdram, at);
    const float x = g[PatrolGate::x], z = g[PatrolGate::z];
    const float ax = SceneAvatarX(rdram), az = SceneAvatarZ(rdram);
    const float d = distance(rdram, ctx, ax, az, x, z);
    const uint16_t kind = g[PatrolGate::kind];
    uint16_t state = g[PatrolGate::state];
    float opening = g[PatrolGate::opening];
    bool heard = false;  // a walker moved it: the sound comes from the gate's place

    switch (state) {
    case patrol_gate::kClosed:
        // The avatar opens a gate of either kind and is tested first; a walker opens only
        // kWalkerKind, with the sound placed at the gate.
        if (d < patrol_gate::kNear) {
            state = patrol_gate::kOpening;
            stop_gate_sound(rdram, ctx);
            call(func_800B9000, rdram, ctx, {patrol_gate::kSound});
        } else if (kind == patrol_gate::kWalkerKind && walker_near(rdram, ctx, x, z)) {
            state = patrol_gate::kOpening;
            heard = true;
        }
        break;
    case patrol_gate::kOpening:
        opening += patrol_gate::kRate;
        if (opening >= patrol_gate::kWide) {
            opening = patrol_gate::kWide;
            state = patrol_gate::kOpen;
            stop_gate_sound(rdram, ctx);
        }
        break;
    case patrol_gate::kOpen:
        // A walker holds a gate of any kind open, even one it could not open itself. At exactly
        // kNear the avatar neither opens a closed gate nor lets an open one close.
        if (d > patrol_gate::kNear && !walker_near(rdram, ctx, x, z)) {
            state = patrol_gate::kClosing;
            stop_gate_sound(rdram, ctx);
            heard = true;
        }
        break;
    case patrol_gate::kClosing:
        opening -= patrol_gate::kRate;
        if (opening <= 0.0f) {
            opening = 0.0f;
            state = patrol_gate::kClosed;
            stop_gate_sound(rdram, ctx);
            if (kind == patrol_gate::kBlueKind) CreaturePan(rdram) = int16_t{0};
        }
        break;
    default:
        break;
    }
    g[PatrolGate::state] = state;
    if (heard) {
        const float dx = x - ax, dz = z - az;
        // A gate can start moving far from the avatar, so the distance is capped at the hearing
        // range before it is passed on.
        const float heard_at = d > patrol_gate::kHearing ? patrol_gate::kHearing : d;
        call(func_8003E568, rdram, ctx,
             {patrol_gate::kSound, float_bits(patrol_gate::kHearing), float_bits(heard_at), float_bits(SceneAvatarHeading(rdram)), float_bits(dx),
              float_bits(dz)});
    }

    g[PatrolGate::opening] = opening;
    // State and opening are already stored, so a gate out of view keeps moving and only its
    // drawing is skipped.
    if (!patrol_visible(rdram, ctx, x, 0.0f, z, patrol_gate::kRadius)) return;
    // Builds on the matrix that patrol_visible left at the gate's place; a call that changes the
    // current matrix must not come between them.
    call(MtxUtil_RotateY, rdram, ctx, {g[PatrolGate::angle].get()});
    translate(rdram, ctx, opening, 0.0f, 0.0f);
    queue_model(rdram, ctx, kind);
    // Moves on from the first leaf's place: with opening 10 that leaf is at +10, and -20 puts the
    // second at -10, so the leaves part evenly.
    translate(rdram, ctx, -2.0f * opening, 0.0f, 0.0f);
    queue_model(rdram, ctx, kind == patrol_gate::kBlueKind ? patrol_gate::kBlueLeaf : patrol_gate::kLeaf);
}

}  // namespace

namespace game {

// Rotating first and then moving locally makes the offset turn with the heading, so row 3 ends up
// holding the turned point. Overwrites the current matrix.
PatrolPoint patrol_turned(uint8_t* rdram, recomp_context* ctx, float heading, float x, float z) {
    identity(rdram, ctx);
    call(MtxUtil_RotateY, rdram, ctx, {heading});
    translate(rdram, ctx, x, 0.0f, z);
    const GuestAddr m = MatrixStackCurrent(rdram);
    return {load<float>(rdram, m + MtxF::at(3, 0).offset), load<float>(rdram, m + MtxF::at(3, 2).offset)};
}

uint32_t patrol_cell(uint8_t* rdram, recomp_context* ctx, float x, float z) {
    const GuestAddr record = CurrentTileField(rdram);
    const GuestAddr map = record != 0 ? View<TileField>(rdram, record)[TileField::map].get() : 0u;
    return static_cast<uint32_t>(call(func_800346E4, rdram, ctx,
                                      {map, float_bits(patrol::kCell), float_bits(patrol::kCell), float_bits(x), float_bits(z),
                                       patrol::kMapRowBytes}));
}

bool patrol_visible(uint8_t* rdram, recomp_context* ctx, float x, float y, float z, float radius) {
    const ViewPoint v = view_point(rdram, ctx, x, y, z);
    return call(func_800AF1F0, rdram, ctx, {v.x, v.y, float_bits(v.z), float_bits(radius)}) != 0;
}

void patrol_walkers(uint8_t* rdram, recomp_context* ctx) {
    uint32_t n = 0;
    // The link is read after walker_frame has run, so a record must stay valid through its own
    // frame.
    for (GuestAddr w = PatrolWalkers(rdram); w != 0; w = View<PatrolWalker>(rdram, w)[PatrolWalker::next], ++n) {
        if (past_limit(n, "walker", PatrolWalkers(rdram), warned_walkers)) return;
        walker_frame(rdram, ctx, w);
    }
}

void patrol_gates(uint8_t* rdram, recomp_context* ctx) {
    uint32_t n = 0;
    for (GuestAddr g = PatrolGates(rdram); g != 0; g = View<PatrolGate>(rdram, g)[PatrolGate::next], ++n) {
        if (past_limit(n, "gate", PatrolGates(rdram), warned_gates)) return;
        gate_frame(rdram, ctx, g);
    }
}

}  // namespace game
