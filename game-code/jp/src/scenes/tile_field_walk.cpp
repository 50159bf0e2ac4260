/*
 * Runs one frame of a walk over a tile field, moving in fixed steps and turns. func_8003D180
 * places the camera, draws the walker, the hovering object and the tiles, looks up the zone just
 * ahead, spends the pending move, and reads the stick for a new one only when none is left.
 * SceneTimer holds the distance still to walk, and SceneAuxA and SceneAuxB the degrees still to
 * turn. Drawing comes before movement, so a change of position shows in the next frame. Once an
 * exit has started, CharacterLastAction is nonzero and the stick is ignored.
 */
#include "game/scenes/tile_field_walk.h"

#include <cmath>

#include "game/audio/interface.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"
#include "game/graphics/cameras.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/menus/menu_actor.h"
#include "game/resources/model_matrices.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/scenes/model_viewer.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/zone_map.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/world/character.h"
#include "game/scenes/scene_3d_helpers.h"

using namespace game;

namespace {

constexpr GuestAddr kCursor = MainDisplayListCursor.addr;
constexpr uint32_t kViewCamera = 5;
// Lengths are in world units. A tile spans 20 zone cells, and the zone lookup reaches 4 units
// ahead, less than one cell.
constexpr float kCell = 10.0f, kTile = 200.0f, kAhead = 4.0f, kHoverY = 20.0f, kHoverRate = 2.0f;
constexpr uint32_t kZoneRowBytes = 80, kTilesPerSide = 8;

// A layout without an exit table is reported once, not every frame the walker faces its zone.
bool warned_no_exit_table = false;

float sinf_(uint8_t* rdram, recomp_context* ctx, float a) { return call_f(MathUtil_Sinf, rdram, ctx, {a}); }
float cosf_(uint8_t* rdram, recomp_context* ctx, float a) { return call_f(MathUtil_Cosf, rdram, ctx, {a}); }

void translate(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) {
    call(MtxUtil_TranslateLocal, rdram, ctx, {x, y, float_bits(z)});
}

// The loader mode the walker's ground animations load with: the character's parameter +0x42.
uint32_t walker_mode(uint8_t* rdram) {
    const GuestAddr params = CharacterParamsPointer(rdram);
    // Sign-extended first, so a stored -1 is passed as 0xFFFFFFFF and not as 0xFFFF.
    return params != 0 ? static_cast<uint32_t>(static_cast<int32_t>(load<int16_t>(rdram, params + 0x42))) : 0u;
}

bool has_walker(uint8_t* rdram) { return WalkerSprite(rdram) != 0 && WalkerSpriteRecord(rdram) != 0; }
bool has_hover(uint8_t* rdram) { return HoverObjects(rdram) != 0 && HoverRecords(rdram) != 0; }

// Records the animation even when there is no walker, because func_8003D180 compares SceneStep to
// decide whether a change is due.
void ground_animation(uint8_t* rdram, recomp_context* ctx, uint16_t animation, uint32_t mirror) {
    SceneStep(rdram) = animation;
    if (!has_walker(rdram)) return;
    // The animation number sits in the low half of the third argument, below a fixed 1: animation
    // 3 is passed as 0x10003.
    call(func_800B1F0C, rdram, ctx,
         {WalkerSprite(rdram).get(), WalkerSpriteRecord(rdram).get(), 1u << 16 | animation, walker_mode(rdram), 0.0f, 0.0f, mirror});
}

// Puts the eye on a circle around the walker. At yaw 0 it stands at z + d and looks toward -z, the
// same way forward() faces, so the camera stays behind the walker. The matrix is saved in view for
// later use.
void camera(uint8_t* rdram, recomp_context* ctx, float x, float y, float z, GuestAddr view) {
    const float d = SceneCameraDistance(rdram);
    const float a = static_cast<float>(SceneTurnY(rdram) * WalkOrbitRadians(rdram));
    const View<SceneLookAtRecord> look(rdram, SceneLookAt.addr);
    look[SceneLookAtRecord::eye(0)] = d * sinf_(rdram, ctx, a) + x;
    look[SceneLookAtRecord::eye(1)] = y;
    look[SceneLookAtRecord::eye(2)] = d * cosf_(rdram, ctx, a) + z;
    look[SceneLookAtRecord::at(0)] = x;
    look[SceneLookAtRecord::at(1)] = y;
    look[SceneLookAtRecord::at(2)] = z;
    call(func_800B1250, rdram, ctx, {kCursor, SceneLookAt.addr, 0u});
    call(MtxUtil_CopyCurrent, rdram, ctx, {view});
    call(func_800AD680, rdram, ctx, {kViewCamera});
}

void draw_walker(uint8_t* rdram, recomp_context* ctx, float x, float z) {
    if (!has_walker(rdram)) return;
    call(MtxUtil_Identity, rdram, ctx, {0u});
    translate(rdram, ctx, x, 0.0f, z);
    call(func_800997D8, rdram, ctx, {WalkerSprite(rdram).get()});
    call(func_800B26E0, rdram, ctx, {WalkerSprite(rdram).get(), WalkerSpriteRecord(rdram).get()});
    call(func_80033C60, rdram, ctx, {WalkerSpriteRecord(rdram).get()});
}

void draw_hover(uint8_t* rdram, recomp_context* ctx, float x, float z) {
    if (!has_hover(rdram)) return;
    const double t = static_cast<double>(FrameCounter(rdram).get());
    call(MtxUtil_Identity, rdram, ctx, {0u});
    translate(rdram, ctx, x, kHoverY, z);
    // CharacterPositionX serves as the object's heading in degrees here; hover_budgets turns it.
    call(MtxUtil_RotateY, rdram, ctx, {CharacterPositionX(rdram).get()});
    // The sideways offset swings between 6 and 10, and the height between 15 and 25 around
    // kHoverY.
    const float bx = 2.0f * sinf_(rdram, ctx, static_cast<float>(t * HoverBobRateX(rdram))) + 8.0f;
    const float by = 5.0f * cosf_(rdram, ctx, static_cast<float>(3.0 * t * HoverBobRateY(rdram)));
    // Applied after the rotation, so the offset circles the walker as the heading changes.
    translate(rdram, ctx, bx, by, 0.0f);
    const GuestAddr objects = HoverObjects(rdram);
    // HoverParts was set at the end of the previous frame. A count of -1 draws nothing.
    for (int32_t i = 0; i < HoverParts(rdram); ++i) {
        call(func_800997D8, rdram, ctx, {objects + GfxObject::kSize * static_cast<uint32_t>(i)});
    }
}

// Spends the degrees the object still has to turn, two a frame: budget A raises the heading and
// budget B lowers it. A quarter turn of 90 takes 45 frames.
void hover_budgets(uint8_t* rdram, recomp_context* ctx) {
    float turn = CharacterPositionX(rdram), a = HoverBudgetA(rdram), b = HoverBudgetB(rdram);
    if (a > 0.0f) {
        turn += kHoverRate;
        if (turn > HoverTurnLimit(rdram)) turn = static_cast<float>(turn - HoverTurnDown(rdram));
        a -= kHoverRate;
        // An odd remainder such as 1 would drop to -1, so it is held at zero. Otherwise the sum
        // tested below might not come to rest.
        if (a < 0.0f) a = 0.0f;
        if (a >= HoverBudgetALimit(rdram)) a = static_cast<float>(a - HoverBudgetADown(rdram));
    }
    if (b > 0.0f) {
        turn -= kHoverRate;
        if (turn < 0.0f) turn = static_cast<float>(turn + HoverTurnUp(rdram));
        b -= kHoverRate;
        if (b < 0.0f) b = 0.0f;
        if (b >= HoverBudgetBLimit(rdram)) b = static_cast<float>(b - HoverBudgetBDown(rdram));
    }
    // At rest, about one frame in 250 starts a small turn of its own.
    if (a + b == 0.0f && static_cast<int32_t>(call(guRandom, rdram, ctx)) % 250 == 0) {
        // Only a remainder of 2 picks budget A; the other remainders, negative ones included, pick
        // B.
        if (static_cast<int32_t>(call(guRandom, rdram, ctx)) % 3 > 1) {
            a = static_cast<float>(a + HoverRandomA(rdram));
        } else {
            b = static_cast<float>(b + HoverRandomB(rdram));
        }
    }
    CharacterPositionX(rdram) = turn;
    HoverBudgetA(rdram) = a;
    HoverBudgetB(rdram) = b;
}

// The unit vector the yaw faces, in the ground plane.
std::pair<float, float> forward(uint8_t* rdram, recomp_context* ctx) {
    if (call(MtxUtil_PushIdentity, rdram, ctx) == -1) return {0.0f, 0.0f};
    call(MtxUtil_RotateY, rdram, ctx, {SceneTurnY(rdram).get()});
    translate(rdram, ctx, 0.0f, 0.0f, -1.0f);
    const GuestAddr m = MatrixStackCurrent(rdram);
    const std::pair<float, float> f{load<float>(rdram, m + MtxF::at(3, 0).offset), load<float>(rdram, m + MtxF::at(3, 2).offset)};
    call(MtxUtil_Pop, rdram, ctx);
    return f;
}

// Looks up the zone a little ahead of the walker, not under it: at x 98 facing +x it asks for x
// 102.
uint32_t zone_ahead(uint8_t* rdram, recomp_context* ctx, float x, float z, float fx, float fz) {
    const GuestAddr field = CurrentTileField(rdram);
    const GuestAddr map = field != 0 ? View<TileField>(rdram, field)[TileField::map].get() : 0u;
    return static_cast<uint32_t>(call(func_800346E4, rdram, ctx,
                                      {map, float_bits(kCell), float_bits(kCell), float_bits(x + kAhead * fx),
                                       float_bits(z + kAhead * fz), kZoneRowBytes}));
}

// Starts the exit the zone opens; false when it opens none.
bool start_exit(uint8_t* rdram, uint32_t zone) {
    if (zone == 1 || zone == 2) {
        NextAreaId.set(rdram, static_cast<int16_t>(0x8000 | walk::kCommonAreaA), walk::kCommonAreaB);
        ChoicePageKey(rdram) = zone == 1 ? int16_t{1} : int16_t{0};
    } else {
        const GuestAddr table = SceneRecord(rdram);
        if (table == 0) {
            if (!warned_no_exit_table) warn("tile field: zone %u ahead but the layout has no exit table; no exit", zone);
            warned_no_exit_table = true;
            return false;
        }
        // Entries are three bytes each, two for the area and one for the entry index. Zone 5 reads
        // from table + 6.
        const GuestAddr e = table + 3 * (zone - 3);
        // The area byte is joined with the top bit, so 0x12 is stored as 0x8012.
        NextAreaId.set(rdram, static_cast<int16_t>(0x8000 | load_byte(rdram, e)), static_cast<int16_t>(load_byte(rdram, e + 1)));
        AreaEntryIndex(rdram) = static_cast<int16_t>(load_byte(rdram, e + 2));
        CharacterPlacementMode(rdram) = 1;
        CharacterStartOrderKey(rdram) = 60u;
    }
    // Reached only when an exit was found; a missing table returns before the transition is set,
    // and the walker stays free to move.
    AreaTransitionType(rdram) = 15;
    return true;
}

// changed is only ever raised, so several state changes in one frame lead to a single animation
// load at the end.
void set_hover_state(uint8_t* rdram, int16_t state, bool& changed) {
    if (CharacterState(rdram) == state) return;
    CharacterState(rdram) = state;
    changed = true;
}

}  // namespace

extern "C" {

void func_8003D180(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(ctx, 16 + MtxF::kSize);
    const GuestAddr stick = frame.addr(0), view = frame.addr(16);
    float sx = 0.0f, sy = 0.0f;
    // After an exit has started the stick stays at zero, so the final walk cannot be steered.
    if (CharacterLastAction(rdram) == 0) {
        sx = LatchedPad0StickX(rdram);
        sy = LatchedPad0StickY(rdram);
        // The filter works in place on guest memory, so both values pass through the stack frame.
        // It is skipped while a step is being walked.
        if (SceneTimer(rdram) == 0.0f) {
            store<float>(rdram, stick, sx);
            store<float>(rdram, stick + 4, sy);
            call(func_80034048, rdram, ctx, {stick, stick + 4});
            sx = load<float>(rdram, stick);
            sy = load<float>(rdram, stick + 4);
        }
    }

    // With no turn pending, a yaw off the quarter grid is pulled to a lower quarter: 179 divides
    // to 1. The fraction is cut first, so 90.5 counts as 90 and is left alone.
    if (SceneAuxA(rdram) + SceneAuxB(rdram) == 0.0f) {
        const int16_t whole = static_cast<int16_t>(trunc_w(SceneTurnY(rdram)));
        if (whole % 90 != 0) SceneTurnY(rdram) = static_cast<float>((whole / 90) * WalkYawSnap(rdram));
    }

    float x = ScenePosX(rdram), z = ScenePosZ(rdram);
    const float y = ScenePosY(rdram);
    const bool pushed = call(MtxUtil_PushCopy, rdram, ctx) != -1;
    camera(rdram, ctx, x, y, z, view);
    draw_walker(rdram, ctx, x, z);
    draw_hover(rdram, ctx, x, z);
    // Runs after the object is drawn, so its new heading shows in the next frame.
    hover_budgets(rdram, ctx);

    call(func_800AF184, rdram, ctx, {-50.0f, 220.0f, float_bits(45.0f)});
    // Drawing the walker and the hovering object replaced the current matrix, so the saved view is
    // put back before the tiles are drawn.
    call(MtxUtil_SetCurrent, rdram, ctx, {view});
    const GuestAddr field = CurrentTileField(rdram);
    if (field != 0) {
        call(func_800349C0, rdram, ctx,
             {View<TileField>(rdram, field)[TileField::grid].get(), float_bits(kTile), float_bits(kTile), float_bits(x),
              float_bits(z), kTilesPerSide, kTilesPerSide});
    }

    const auto [fx, fz] = forward(rdram, ctx);
    // Looked up once from the position before this frame's movement; the exit, the blocked walk
    // and the new step all use this result.
    const uint32_t zone = zone_ahead(rdram, ctx, x, z, fx, fz);
    if (CharacterLastAction(rdram) == 0) {
        // start_exit comes last because it changes the next area. Only its success locks the
        // walker and starts the walk out.
        if (zone != 0 && zone != walk::kBlocked && start_exit(rdram, zone)) {
            CharacterLastAction(rdram) = static_cast<int16_t>(CharacterLastAction(rdram) + 1);
            SceneTimer(rdram) = walk::kExitWalk;
        }
    } else {
        // The camera falls back one unit a frame while the walker leaves.
        SceneCameraDistance(rdram) = SceneCameraDistance(rdram) + 1.0f;
    }

    float left = SceneTimer(rdram);
    if (left != 0.0f) {
        // A blocked zone drops the remaining distance, so the step below becomes 0 and the walker
        // stops where it is.
        if (zone == walk::kBlocked) {
            ground_animation(rdram, ctx, walk::kStanding, 0);
            left = 0.0f;
        } else if (SceneStep(rdram) != walk::kWalking) {
            ground_animation(rdram, ctx, walk::kWalking, 0);
        }
        float step = 2.0f;
        // The last step takes what is left: a distance of 5 is walked as 2, 2 and 1.
        if (left < 2.0f) {
            step = left;
            left = 0.0f;
        } else {
            left -= 2.0f;
        }
        x += fx * step;
        z += fz * step;
        SceneTimer(rdram) = left;
    }

    float turn = SceneAuxA(rdram);
    if (turn != 0.0f) {
        if (SceneStep(rdram) != walk::kTurning) ground_animation(rdram, ctx, walk::kTurning, 0);
        // The last part of a turn is cut to the remainder, so the turn ends on its exact angle.
        const float step = turn >= walk::kTurnRate ? walk::kTurnRate : turn;
        SceneAuxA(rdram) = turn >= walk::kTurnRate ? turn - walk::kTurnRate : 0.0f;
        float yaw = SceneTurnY(rdram) + step;
        // Turning this way keeps the yaw below 360.
        if (yaw >= 360.0f) yaw -= 360.0f;
        SceneTurnY(rdram) = yaw;
    }
    turn = SceneAuxB(rdram);
    if (turn != 0.0f) {
        // Uses the same turning animation as the other direction, but mirrored.
        if (SceneStep(rdram) != walk::kTurning) ground_animation(rdram, ctx, walk::kTurning, 1);
        const float step = turn >= walk::kTurnRate ? walk::kTurnRate : turn;
        SceneAuxB(rdram) = turn >= walk::kTurnRate ? turn - walk::kTurnRate : 0.0f;
        float yaw = SceneTurnY(rdram) - step;
        // Zero wraps as well, so a turn from 90 ends at 360 and not at 0; both are on the quarter
        // grid.
        if (yaw <= 0.0f) yaw += 360.0f;
        SceneTurnY(rdram) = yaw;
    }
    ScenePosX(rdram) = x;
    ScenePosZ(rdram) = z;

    // New moves start only from rest.
    bool changed = false;
    uint32_t mirror = 0;
    // The three amounts do not go below zero, so a zero sum means that no walk or turn is pending.
    if (SceneAuxA(rdram) + SceneAuxB(rdram) + SceneTimer(rdram) == 0.0f) {
        const float push = walk::kStickPush;
        // Standing returns only when the stick is not asking for another step or side turn, so a
        // held walk does not flicker between animations.
        if (SceneStep(rdram) != walk::kStanding && sy < push && std::fabs(sx) < push) {
            ground_animation(rdram, ctx, walk::kStanding, 0);
        }
        // One move starts per frame, tried in the order forward, back, right, left. If the way
        // ahead is blocked, a forward push falls through to the sideways tests.
        bool started = false;
        if (sy > push && zone != walk::kBlocked) {
            SceneTimer(rdram) = walk::kStep;
            started = true;
        }
        if (!started && sy < -push) {
            SceneAuxA(rdram) = 180.0f;
            started = true;
            if (CharacterState(rdram) != walk::kAboutTurn) {
                set_hover_state(rdram, walk::kAboutTurn, changed);
                call(func_800B9000, rdram, ctx, {walk::kTurnSound});
            }
        }
        if (!started && sx > push) {
            SceneAuxB(rdram) = 90.0f;
            // The object's heading changes against the walker's yaw: the yaw falls by 90 while
            // budget A raises the heading by 90.
            HoverBudgetA(rdram) = HoverBudgetA(rdram) + 90.0f;
            started = true;
            if (CharacterState(rdram) != walk::kQuarterTurn) {
                set_hover_state(rdram, walk::kQuarterTurn, changed);
                call(func_800B9000, rdram, ctx, {walk::kTurnSound});
            }
        }
        if (!started && sx < -push) {
            SceneAuxA(rdram) = 90.0f;
            HoverBudgetB(rdram) = HoverBudgetB(rdram) + 90.0f;
            mirror = 1;
            if (CharacterState(rdram) != walk::kQuarterTurn) {
                set_hover_state(rdram, walk::kQuarterTurn, changed);
                call(func_800B9000, rdram, ctx, {walk::kTurnSound});
            }
        }
    }

    const bool hover = has_hover(rdram);
    // Passes the addresses of the two pointers, not their values. A negative result sends the
    // state back to idle below.
    int32_t n = hover ? call(func_800B2748, rdram, ctx, {HoverObjects.addr, HoverRecords.addr}) : 0;
    // Includes a step that was started just above, so the state follows it in this same frame.
    const bool walking = SceneTimer(rdram) != 0.0f;
    const int16_t state = CharacterState(rdram);
    if (n < 0) {
        set_hover_state(rdram, walk::kIdle, changed);
    } else if (state == walk::kWalkingState && !walking) {
        set_hover_state(rdram, walk::kIdle, changed);
    } else if (state != walk::kWalkingState && walking) {
        set_hover_state(rdram, walk::kWalkingState, changed);
    } else if (SceneAuxA(rdram) + SceneAuxB(rdram) == 0.0f && state == walk::kAboutTurn) {
        set_hover_state(rdram, walk::kIdle, changed);
    }
    // Catches the case where the object's animation ended during a walk: the chain above chose
    // idle, and this returns it to walking.
    if (walking && CharacterState(rdram) == walk::kIdle) set_hover_state(rdram, walk::kWalkingState, changed);
    if (hover) {
        // A new state loads its animation here, and the part count from that load replaces the one
        // from the advance.
        if (changed) {
            n = call(func_800B202C, rdram, ctx,
                     {HoverObjects.addr, HoverRecords.addr, static_cast<uint32_t>(static_cast<int32_t>(CharacterState(rdram))), 5u,
                      0.0f, 0.0f, mirror});
        }
        HoverParts(rdram) = static_cast<int16_t>(n);
    } else {
        // Without the object the count is -1, so the drawing loop has nothing to run over.
        HoverParts(rdram) = -1;
    }

    // Matches the push before the camera was set; a push that failed must not be popped.
    if (pushed) call(MtxUtil_Pop, rdram, ctx);
}
}
