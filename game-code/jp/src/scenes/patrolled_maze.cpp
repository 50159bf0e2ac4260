/*
 * Runs one frame of a maze seen from behind the avatar. The frame reads the stick, sets the
 * camera, draws the scene, and only then advances the action state and spends the moves, so camera
 * and avatar show the position the last frame left. Moves are budgets in shared scene values:
 * SceneTimer holds the distance still to walk, SceneAuxA and SceneAuxB the degrees still to turn.
 * The action state and the stick fill them, turn() and walk() drain them, and a budget of exactly
 * 0 is the signal that a move is over.
 */
#include "game/scenes/patrolled_maze.h"

#include <cmath>

#include "game/audio/interface.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"
#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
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
#include "game/scenes/maze_walkers.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/zone_map.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/world/message_window.h"

using namespace game;
using namespace game::patrol;

namespace {

// This is the address of the cursor variable, not the list position it holds.
constexpr GuestAddr kCursor = MainDisplayListCursor.addr;

// Reported once, not every frame the maze meets them (a list again when it is another list).
bool warned_stack = false;
// Holds the address of the last list warned about. 0 can stand for "none yet" because
// draw_decorations returns on a null list before it compares.
GuestAddr warned_decorations = 0;

void identity(uint8_t* rdram, recomp_context* ctx) { call(MtxUtil_Identity, rdram, ctx, {0u}); }
// By the MIPS O32 convention only the first two leading floats travel in float registers. The
// third goes in an integer register, so z is passed as its bits.
void translate(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) {
    call(MtxUtil_TranslateLocal, rdram, ctx, {x, y, float_bits(z)});
}

void warn_once(bool& warned, const char* text) {
    if (!warned) warn("patrolled maze: %s", text);
    warned = true;
}

bool has_avatar(uint8_t* rdram) { return SceneAvatarObject(rdram) != 0 && SceneAvatarRecord(rdram) != 0; }

// SceneStep is written even when there is no avatar, so callers that compare it with the wanted
// image don't ask again each frame. The image id has 1 in its upper half and the image in the
// lower: image 5 becomes 0x10005.
void avatar_image(uint8_t* rdram, recomp_context* ctx, uint16_t image, uint32_t flip) {
    SceneStep(rdram) = image;
    if (!has_avatar(rdram)) return;
    call(func_800B1F0C, rdram, ctx,
         {SceneAvatarObject(rdram).get(), SceneAvatarRecord(rdram).get(), 1u << 16 | image, 3u, 0.0f, 0.0f, flip});
}

// Pad 0's stick while the avatar is free; a held push beyond 50 sideways or backward counts
// for one frame only, and only between walks.
std::pair<float, float> stick(uint8_t* rdram, recomp_context* ctx) {
    // Zeros keep new moves from starting while the avatar is caught or in a scripted state;
    // budgets already filled still run out in turn() and walk().
    if (PatrolActionState(rdram) != kFree || (SceneFlags(rdram) & kCaught) != 0) return {0.0f, 0.0f};
    float sx = LatchedPad0StickX(rdram), sy = LatchedPad0StickY(rdram);
    if (SceneTimer(rdram) == 0.0f) {
        // func_80034048 changes both values in place through guest addresses, so they need a spot
        // in guest memory for the call. It also keeps a memory between calls, which stays
        // untouched while a walk is under way.
        StackFrame frame(ctx, 8);
        store<float>(rdram, frame.addr(0), sx);
        store<float>(rdram, frame.addr(4), sy);
        call(func_80034048, rdram, ctx, {frame.addr(0), frame.addr(4)});
        sx = load<float>(rdram, frame.addr(0));
        sy = load<float>(rdram, frame.addr(4));
    }
    return {sx, sy};
}

// The view from behind the avatar, lifted 12 units; `base` keeps it for the floor.
void camera(uint8_t* rdram, recomp_context* ctx, GuestAddr base) {
    const float x = SceneAvatarX(rdram), y = SceneAvatarY(rdram), z = SceneAvatarZ(rdram);
    // The same heading turns (0, -1) into the walking direction in func_8003E700. At heading 0 the
    // eye stands d units from the avatar along +z, opposite to that starting vector.
    const float a = static_cast<float>(SceneAvatarHeading(rdram) * PatrolCameraRadians(rdram));
    const float d = SceneCameraDistance(rdram);
    const View<SceneLookAtRecord> look = SceneLookAt(rdram);
    look[SceneLookAtRecord::at(0)] = x;
    look[SceneLookAtRecord::at(1)] = y;
    look[SceneLookAtRecord::at(2)] = z;
    look[SceneLookAtRecord::eye(0)] = x + d * call_f(MathUtil_Sinf, rdram, ctx, {a});
    look[SceneLookAtRecord::eye(1)] = y;
    look[SceneLookAtRecord::eye(2)] = z + d * call_f(MathUtil_Cosf, rdram, ctx, {a});
    call(func_800B1250, rdram, ctx, {kCursor, look.addr(), 0u});
    translate(rdram, ctx, 0.0f, kCameraLift, 0.0f);
    // Copied after the lift, so draw_floor gets the lifted view back once other drawing has
    // replaced the current matrix.
    call(MtxUtil_CopyCurrent, rdram, ctx, {base});
    call(func_800AD680, rdram, ctx, {kViewCamera});
}

void fog_and_overlay(uint8_t* rdram, recomp_context* ctx) {
    if (CreaturePan(rdram) == 0) {
        call(func_800A57C4, rdram, ctx, {994, 1000, 0, 0, 0, 0});
        return;
    }
    call(func_800A57C4, rdram, ctx, {994, 1000, 0, 0, 128, 0});
    identity(rdram, ctx);
    call(func_800AD1E4, rdram, ctx, {kCursor, kViewCamera});
    // The view looks down -z, so a near distance of 10 gives z = -11, one unit beyond the near
    // plane: close in front, but not clipped by it.
    translate(rdram, ctx, 0.0f, PatrolOverlayHeight(rdram), static_cast<float>(wrap_sub(-1, ProjectionNear(rdram))));
    {
        DisplayList dl(rdram, kCursor);
        dl.add(0x06000000u, kOverlayList);
    }
    call(func_800B18C4, rdram, ctx, {kCursor, kOverlayModel, 3u});
}

void draw_avatar(uint8_t* rdram, recomp_context* ctx) {
    if (!has_avatar(rdram)) return;
    const GuestAddr object = SceneAvatarObject(rdram), record = SceneAvatarRecord(rdram);
    identity(rdram, ctx);
    // The height is fixed at 0 here, whereas the camera follows SceneAvatarY.
    translate(rdram, ctx, SceneAvatarX(rdram), 0.0f, SceneAvatarZ(rdram));
    View<GfxObject>(rdram, object)[GfxObject::alpha] = int16_t{128};
    call(func_800997D8, rdram, ctx, {object});
    call(func_800B26E0, rdram, ctx, {object, record});
    call(func_80033C60, rdram, ctx, {record});
}

void draw_floor(uint8_t* rdram, recomp_context* ctx, GuestAddr base) {
    // The avatar, walkers and overlay have set matrices of their own by now, so the saved view
    // must be put back before the tiles are placed.
    call(MtxUtil_SetCurrent, rdram, ctx, {base});
    const GuestAddr record = CurrentTileField(rdram);
    if (record == 0) return;
    const GuestAddr tiles = View<TileField>(rdram, record)[TileField::grid];
    if (tiles == 0) return;
    // The first argument is an integer, so under O32 the floats after it go as bits too. Four
    // arguments fit the registers; z and the two side lengths are read from the stack by
    // func_800349C0, which draws up to 3 by 3 tiles around the avatar.
    call(func_800349C0, rdram, ctx,
         {tiles, float_bits(kTile), float_bits(kTile), float_bits(SceneAvatarX(rdram)), float_bits(SceneAvatarZ(rdram)), kTilesPerSide,
          kTilesPerSide});
}

void draw_decorations(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr list = PatrolDecorations(rdram), lists = SceneDisplayLists(rdram);
    if (list == 0) return;
    for (uint32_t i = 0;; ++i) {
        // Checked before the record is read, so a list without an end never leads past
        // kPatrolListLimit records. Those already drawn stay.
        if (i == kPatrolListLimit) {
            if (warned_decorations != list) {
                warn("patrolled maze: the decoration list has no end within %u records; the rest is left out", kPatrolListLimit);
            }
            warned_decorations = list;
            return;
        }
        const View<PatrolDecoration> d(rdram, list + PatrolDecoration::kSize * i);
        const uint32_t model = d[PatrolDecoration::model];
        // Must come before the drawing below, since the end mark is not an index into the display
        // lists.
        if (model == kDecorationEnd) return;
        if (!patrol_visible(rdram, ctx, d[PatrolDecoration::x], 0.0f, d[PatrolDecoration::z], kDecorationRadius)) continue;
        // No position is set here: the rotation acts on the matrix that patrol_visible leaves
        // current, so the visibility call can't be moved or skipped for records that are drawn.
        call(MtxUtil_RotateY, rdram, ctx, {d[PatrolDecoration::angle].get()});
        // Display list addresses take four bytes each, so model 3 is read at lists + 12.
        if (lists != 0) call(func_800A42C8, rdram, ctx, {load<uint32_t>(rdram, lists + 4 * model), kListCamera});
    }
}

void leave_maze(uint8_t* rdram) {
    PatrolActionState(rdram) = kLeaving;
    SceneTimer(rdram) = kExitWalk;
    AreaTransitionType(rdram) = kFadeTransition;
    // The target already in NextAreaId is kept and only gains the request bit; enter_side_area
    // overwrites both halves instead.
    NextAreaId.a(rdram) = static_cast<int16_t>(NextAreaId.a(rdram) | kAreaRequest);
    EventNumber(rdram) = kExitEvent;
    const View<TransitionBlock> t = TransitionParams(rdram);
    t[TransitionBlock::word_c] = 255u;
    t[TransitionBlock::word_b] = 255u;
    t[TransitionBlock::word_a] = 255u;
}

// The side area's entry point comes from the cell's destination record.
void enter_side_area(uint8_t* rdram) {
    PatrolActionState(rdram) = kAway;
    AreaTransitionType(rdram) = kNoTransition;
    AreaTransitionFlags(rdram) = static_cast<int16_t>(AreaTransitionFlags(rdram) | kSideAreaFlag);
    NextAreaId.set(rdram, static_cast<int16_t>(kAreaRequest | kSideAreaA), kSideAreaB);
    const GuestAddr table = PatrolCells(rdram);
    const uint32_t value = SceneCellValue(rdram);
    // Cell values count from 1: value 3 uses record 2. Value 0 must be caught here, because value
    // - 1 would wrap around to a huge index.
    if (table == 0 || value == 0) {
        warn("patrolled maze: marked cell %u has no destination record; the entry point is kept", value);
    } else {
        const View<PatrolDestination> d(rdram, table + PatrolDestination::kSize * (value - 1));
        AreaEntryIndex(rdram) = static_cast<int16_t>(d[PatrolDestination::entry].get());
    }
    CharacterPlacementMode(rdram) = uint8_t{1};
    CharacterStartOrderKey(rdram) = 60u;
}

// Back from the side area: the message of the entry point, one text for each pair.
void show_return_message(uint8_t* rdram, recomp_context* ctx) {
    // Control returns to the player before the message is looked up, so a missing text can't leave
    // the maze stuck in kBack.
    PatrolActionState(rdram) = kFree;
    const GuestAddr table = PatrolMessages(rdram);
    // Entry points 6 and 7 both give index 3, the pointer 12 bytes into the table.
    const int32_t index = AreaEntryIndex(rdram) / 2;
    if (table == 0 || index < 0) {
        warn("patrolled maze: no message for entry point %d; none shown", AreaEntryIndex(rdram).get());
        return;
    }
    call(func_80031728, rdram, ctx);
    call(func_80031874, rdram, ctx);
    call(func_80031B6C, rdram, ctx);
    call(func_800319B0, rdram, ctx, {load<uint32_t>(rdram, table + 4 * static_cast<uint32_t>(index))});
}

// The side trip runs kFree, kEntering, kTurningBack, kAway; kBack returns to kFree. This runs
// before turn() and walk(), so a budget filled here is first spent in the same frame, and its end
// is noticed in the frame after it reaches 0.
void action_step(uint8_t* rdram, recomp_context* ctx, uint32_t ahead) {
    switch (PatrolActionState(rdram)) {
    case kFree:
        if (ahead != kOpen && ahead != kWall) {
            PatrolActionState(rdram) = kEntering;
            // The walk is set, not added to, so the avatar goes exactly kCellWalk further,
            // whatever was left of the last step. From the next frame on the cell ahead counts as
            // open, so nothing cuts this walk short.
            SceneTimer(rdram) = kCellWalk;
            SceneCellValue(rdram) = static_cast<uint16_t>(ahead);
        }
        break;
    case kEntering:
        if (SceneTimer(rdram) == 0.0f) {
            call(func_800B9000, rdram, ctx, {kTurnBackSound});
            PatrolActionState(rdram) = kTurningBack;
            // At 10 degrees a frame the about-turn takes 18 frames; the next action_step then
            // finds 0 and enters the side area.
            SceneAuxA(rdram) = 180.0f;
        }
        break;
    case kTurningBack:
        if (SceneAuxA(rdram) == 0.0f) enter_side_area(rdram);
        break;
    case kBack:
        if (SceneTimer(rdram) == 0.0f) show_return_message(rdram, ctx);
        break;
    case kLeaving:
        // The camera drops back one unit for each frame, regardless of FrameStep, while the exit
        // walk carries the avatar on.
        SceneCameraDistance(rdram) = SceneCameraDistance(rdram) + 1.0f;
        break;
    default:
        break;
    }
}

// New moves start only when the last one is done: a forward push adds a walk as the last one
// runs out, a sideways push a quarter turn, a backward push an about-turn.
void stick_moves(uint8_t* rdram, recomp_context* ctx, float sx, float sy) {
    const float turning = SceneAuxA(rdram) + SceneAuxB(rdram);
    // The walk is topped up when no more than one frame's worth is left, so a held push walks on
    // without a stop. Adding keeps the remainder: with 1 unit left the budget becomes kStepLength
    // + 1, and the total stays a whole number of steps.
    if (turning == 0.0f && !(SceneTimer(rdram) > FrameStep(rdram)) && sy > kStickPush) {
        SceneTimer(rdram) = SceneTimer(rdram) + kStepLength;
    }
    // The sum is 0 only when nothing is under way. Each branch raises s as it starts a move, which
    // shuts the later ones out: at most one move begins per frame, with forward first, then right,
    // left and back.
    float s = turning + SceneTimer(rdram);
    if (s == 0.0f && sx > kStickPush) {
        SceneAuxB(rdram) = 90.0f;
        SceneTurnTotalRight(rdram) = SceneTurnTotalRight(rdram) + 90.0f;
        s = 90.0f;
    }
    if (s == 0.0f && sx < -kStickPush) {
        SceneAuxA(rdram) = 90.0f;
        SceneTurnTotalLeft(rdram) = SceneTurnTotalLeft(rdram) + 90.0f;
        s = 90.0f;
    }
    if (s == 0.0f && sy < -kStickPush) {
        // The about-turn shares the left-turn budget but adds nothing to SceneTurnTotalLeft.
        SceneAuxA(rdram) = 180.0f;
        s = 180.0f;
    }
    // The SceneStep check sets the standing image once rather than in every idle frame.
    if (s == 0.0f && SceneStep(rdram) != kStanding && sy < kStickPush && std::fabs(sx) < kStickPush) {
        avatar_image(rdram, ctx, kStanding, 0);
    }
}

// Takes up to 10 degrees a frame off a turn budget.
float turn_step(const Ref<float>& budget) {
    const float left = budget;
    if (left >= kTurnRate) {
        budget = left - kTurnRate;
        return kTurnRate;
    }
    // A rest below the rate is used up whole, leaving exactly 0. The equality tests on the budgets
    // depend on that.
    budget = 0.0f;
    return left;
}

void turn(uint8_t* rdram, recomp_context* ctx) {
    float heading = SceneAvatarHeading(rdram);
    if (SceneAuxA(rdram) != 0.0f) {
        if (SceneStep(rdram) != kTurning) avatar_image(rdram, ctx, kTurning, 0);
        heading += turn_step(SceneAuxA(rdram));
    }
    if (SceneAuxB(rdram) != 0.0f) {
        // A right turn shows the same image as a left turn, with the flip argument set.
        if (SceneStep(rdram) != kTurning) avatar_image(rdram, ctx, kTurning, 1);
        heading -= turn_step(SceneAuxB(rdram));
    }
    // One correction is enough for a heading that starts in range, as a frame turns it by at most
    // 10 degrees: 355 + 10 becomes 5, and 5 - 10 becomes 355.
    if (heading >= 360.0f) {
        heading -= 360.0f;
    } else if (heading < 0.0f) {
        heading += 360.0f;
    }
    SceneAvatarHeading(rdram) = heading;
}

void walk(uint8_t* rdram, recomp_context* ctx, uint32_t ahead, PatrolPoint f) {
    if (SceneTimer(rdram) == 0.0f) return;
    // A wall throws the rest of the walk away. The code below then reads 0 left, so the step is 0
    // and the avatar stays put.
    if (ahead == kWall) {
        avatar_image(rdram, ctx, kStanding, 0);
        SceneTimer(rdram) = 0.0f;
    } else if (SceneStep(rdram) != kWalking) {
        avatar_image(rdram, ctx, kWalking, 0);
    }
    const float left = SceneTimer(rdram), frame = FrameStep(rdram);
    float step = left;
    // The last step is cut to what is left, so the distance comes out the same at any frame rate.
    // With 3 units left and a FrameStep of 2, the avatar moves 2, then 1, and the timer lands on
    // exactly 0.
    if (left >= frame) {
        step = frame;
        SceneTimer(rdram) = left - frame;
    } else {
        SceneTimer(rdram) = 0.0f;
    }
    SceneAvatarX(rdram) = SceneAvatarX(rdram) + step * f.x;
    SceneAvatarZ(rdram) = SceneAvatarZ(rdram) + step * f.z;
}

}  // namespace

extern "C" {

void func_8003E700(uint8_t* rdram, recomp_context* ctx) {
    const auto [sx, sy] = stick(rdram, ctx);
    // This frame holds the view matrix that camera() saves, and must last until draw_floor has
    // used it.
    StackFrame frame(ctx, MtxF::kSize);
    const GuestAddr base = frame.addr(0);
    camera(rdram, ctx, base);
    // Nothing was pushed, so there is nothing to pop. Leaving here also skips the moves: state and
    // budgets wait unchanged for the next frame.
    if (call(MtxUtil_PushCopy, rdram, ctx) == -1) {
        warn_once(warned_stack, "the matrix stack is full; the frame is left out");
        return;
    }
    fog_and_overlay(rdram, ctx);
    draw_avatar(rdram, ctx);
    call(func_800AF184, rdram, ctx, {-40.0f, 240.0f, float_bits(45.0f)});
    patrol_walkers(rdram, ctx);
    patrol_gates(rdram, ctx);
    draw_floor(rdram, ctx, base);
    draw_decorations(rdram, ctx);

    const PatrolPoint f = patrol_turned(rdram, ctx, SceneAvatarHeading(rdram), 0.0f, -1.0f);
    uint32_t ahead = kOpen;
    // The maze ahead is looked up only while the avatar is free and not turning. In every other
    // case kOpen stands, so scripted walks pass walls and marked cells.
    if (PatrolActionState(rdram) == kFree && SceneAuxA(rdram) + SceneAuxB(rdram) == 0.0f) {
        ahead = patrol_cell(rdram, ctx, SceneAvatarX(rdram) + kAhead * f.x, SceneAvatarZ(rdram) + kAhead * f.z);
        // Has to happen before action_step: the state is then no longer kFree, so the exit isn't
        // mistaken for a marked cell. The camera also starts to drop back in this same frame.
        if (ahead == kExit) leave_maze(rdram);
    }
    action_step(rdram, ctx, ahead);
    stick_moves(rdram, ctx, sx, sy);
    turn(rdram, ctx);
    walk(rdram, ctx, ahead, f);
    call(MtxUtil_Pop, rdram, ctx);
}
}
