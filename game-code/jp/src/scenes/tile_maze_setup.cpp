/*
 * Builds one level of the tile maze, either newly entered or resumed after a meeting.
 * func_80047808 works out the level and the number of items found, then decides whether the goal
 * record from an earlier set-up can be kept. That record carries the tiles, the beacon's place and
 * the spin counter from one set-up to the next, while the other blocks are allocated again. The
 * avatar and beacon are placed before the creature, whose cell is drawn until it is clear of both.
 * Failed allocations are warned about and leave null words, which the maze walk tests before using
 * the parts.
 */
#include "game/scenes/tile_maze_setup.h"

#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/scene_lighting.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_assets.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/tile_map_walk_setup.h"
#include "game/scenes/zone_map.h"
#include "game/system/mathutil.h"
#include "game/system/sysmem.h"
#include "game/world/character.h"

using namespace game;
using namespace game::maze;

namespace {

// The goal record this set-up made and locked; a later level finds it in SceneGoalRecord unless
// another scene has used the word since.
GuestAddr remembered_goal = 0;

// For a non-negative random number the result lies between 0 and n - 1. Each call advances the
// shared random sequence, so adding or reordering draws changes all later picks.
int32_t draw(uint8_t* rdram, recomp_context* ctx, int32_t n) { return static_cast<int32_t>(call(guRandom, rdram, ctx)) % n; }

// Turns a cell number into a world coordinate: the cell's low edge plus a fixed offset. The same
// formula serves both axes.
float reference(int32_t cell) { return static_cast<float>(cell * static_cast<int32_t>(kCell) + static_cast<int32_t>(kCellOffset)); }

// A random cell of the first 3 x 3; level 2 never starts in the corner cell.
void pick_cell(uint8_t* rdram, recomp_context* ctx, uint32_t level, float& x, float& z) {
    int32_t c = draw(rdram, ctx, 3);
    int32_t r = draw(rdram, ctx, 3);
    // Level numbers are zero-based here, so 1 is the second level. When the corner comes up, a
    // third draw moves the pick to (0, 1) or (1, 0). With even draws those two cells have a chance
    // of 1/6 each, and the other six 1/9 each.
    if (level == 1 && c == 0 && r == 0) {
        if (draw(rdram, ctx, 2) == 0) {
            r = 1;
        } else {
            c = 1;
        }
    }
    x = reference(c);
    z = reference(r);
}

// Integer division drops the position within the cell, so a coordinate anywhere inside cell 2
// comes back as reference(2). The value must fit in 16 signed bits, because it is narrowed before
// the division.
float snap(float v) {
    const int32_t i = static_cast<int16_t>(static_cast<int32_t>(v));
    return static_cast<float>(i / static_cast<int32_t>(kCell) * static_cast<int32_t>(kCell) + static_cast<int32_t>(kCellOffset));
}

void lights(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = heap_alloc(rdram, ctx, 64);
    // The word is written before the test, so a failed allocation leaves it null. The walk's
    // lights step returns early on that.
    SceneRecord(rdram) = block;
    if (block == 0) {
        warn("tile maze: no room for the lights; the maze is lit as before");
        return;
    }
    const uint8_t colours[3][3] = {{128, 128, 128}, {0, 0, 127}, {64, 0, 0}};
    for (uint32_t l = 0; l < 3; ++l) {
        for (uint32_t i = 0; i < 3; ++i) {
            store_byte(rdram, block + 8 * l + i, colours[l][i]);
            store_byte(rdram, block + 8 * l + 4 + i, colours[l][i]);
        }
    }
    const uint8_t directions[2][3] = {{89, 80, 0}, {0, 0, 120}};
    for (uint32_t l = 0; l < 2; ++l) {
        for (uint32_t i = 0; i < 3; ++i) store_byte(rdram, block + 0x10 + 0x10 * l + i, directions[l][i]);
    }
    call(func_800A5624, rdram, ctx, {2, block});
}

GuestAddr new_goal(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr goal = static_cast<uint32_t>(call(SysMem_HeapAllocMark, rdram, ctx, {MazeGoal::kSize}));
    if (goal == 0) warn("tile maze: no room for the goal record; the maze has no map");
    SceneGoalRecord(rdram) = goal;
    // A copy is kept on the host side because the guest word may be reused by another scene. Only
    // when the two agree, and are not null, is the record taken as this maze's own.
    remembered_goal = goal;
    return goal;
}

// Needs a non-null goal, since the 4 x 4 tile map lies inside the goal record and not in a block
// of its own. The collision record merely points at it.
void tiles(uint8_t* rdram, recomp_context* ctx, GuestAddr goal, uint32_t level) {
    const GuestAddr record = heap_alloc(rdram, ctx, TileField::kSize);
    CurrentTileField(rdram) = record;
    if (record == 0) {
        warn("tile maze: no room for the collision record; the maze has no walls");
        return;
    }
    const GuestAddr map = goal + MazeGoal::kTiles;
    View<TileField>(rdram, record)[TileField::grid] = map;
    // Cleared first so that the set-up can test afterwards whether the record gained a maze map.
    View<TileField>(rdram, record)[TileField::map] = 0u;
    const GuestAddr layout = level == 0 ? kFirstLayout : kLaterLayout;
    // Two lookups per tile: the layout byte is an index into kTileOfLayout, and the byte found
    // there is the tile stored.
    for (uint32_t i = 0; i < 16; ++i) store_byte(rdram, map + i, load_byte(rdram, kTileOfLayout + load_byte(rdram, layout + i)));
    // One corner is replaced after the layout has been copied: the last tile, 15, on the first
    // level, and tile 0 on later ones. This must come before func_80043F14, which is given the
    // record that points at these tiles.
    if (level == 0) {
        store_byte(rdram, map + 15, kExitTile);
    } else {
        store_byte(rdram, map + 0, kEntryTile);
    }
    call(func_80043F14, rdram, ctx, {4u, 4u, kTilePatterns, record});
}

void avatar(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr pair = heap_alloc(rdram, ctx, kScenePoolSlotStride);
    SceneAvatarObject(rdram) = pair;
    SceneAvatarRecord(rdram) = pair != 0 ? pair + kScenePoolSpriteOffset : 0u;
    if (pair == 0) {
        warn("tile maze: no room for the avatar's sprite; it is not drawn");
    } else {
        const View<GfxObject> o(rdram, pair);
        call(func_80099E2C, rdram, ctx, {pair});
        o[GfxObject::pos(2)] = 0.0f;
        o[GfxObject::flags] = 0x48004u;
        o[GfxObject::alpha] = 127;
        o[GfxObject::scale(2)] = load<float>(rdram, 0x800EEED8);
        o[GfxObject::order_key] = 0;
        store<uint32_t>(rdram, pair + 0x13C, 0u);
        store<uint32_t>(rdram, pair + 0x140, 0u);
        o[GfxObject::cameraMask] = 0x20;
        call(func_800B1B04, rdram, ctx, {pair, pair + kScenePoolSpriteOffset});
        call(func_800B1F0C, rdram, ctx, {pair, pair + kScenePoolSpriteOffset, tile_walk::kAvatarImage, 3u, 0.0f, 0.0f, 0u});
    }
    // Set whether or not the sprite exists, because the walk compares this word with the image it
    // wants next.
    SceneStep(rdram) = static_cast<uint16_t>(tile_walk::kAvatarImage & 0xFFFF);
}

// -1 is the answer for "too far apart", so any other result counts as touching, including a
// distance of 0. Each point is given a radius of 20.
bool touches(uint8_t* rdram, recomp_context* ctx, float x, float z, float ox, float oz) {
    return call_f(MathUtil_GetDistanceIfWithinRadius, rdram, ctx, {x, 0.0f, z, 20.0f, ox, 0.0f, oz, 20.0f}) != -1.0f;
}

}  // namespace

void game::maze::forget_goal() { remembered_goal = 0; }

extern "C" {

void func_80047808(uint8_t* rdram, recomp_context* ctx) {
    call(func_800AF060, rdram, ctx, {12});
    call(func_800A41B4, rdram, ctx, {200});
    PlacedModelRadius(rdram) = 100.0f;
    lights(rdram, ctx);
    call(func_800A57C4, rdram, ctx, {994, 1000, 0, 0, 0, 0});
    ProjectionNear(rdram) = 1;

    // An entry index of 0, with the top bit ignored, starts a new game in the maze: the index
    // becomes 1 and no items are found.
    if ((static_cast<uint16_t>(AreaEntryIndex(rdram)) & 0x7FFFu) == 0) {
        AreaEntryIndex(rdram) = 1;
        SceneFoundCount(rdram) = 0;
    }
    // The stored index counts from 1 and the code below from 0: index 1 gives level 0, index 2
    // gives level 1.
    const uint32_t level = static_cast<uint32_t>(AreaEntryIndex(rdram) - 1) & 0x7FFFu;
    const uint32_t found = SceneFoundCount(rdram);

    const View<SceneLookAtRecord> look = SceneLookAt(rdram);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        look[SceneLookAtRecord::up(axis)] = axis == 1 ? 1.0f : 0.0f;
        look[SceneLookAtRecord::scale(axis)] = 1.0f;
    }
    CharacterLastAction(rdram) = 0;
    // The first wait before the creature is heard is 5 to 9. The walk draws longer gaps of its own
    // later.
    SceneCreatureSoundGap(rdram) = static_cast<float>(draw(rdram, ctx, 5) + 5);
    CharacterPositionY(rdram) = 0.0f;  // the sound's wait, in the same block of words
    SceneFlags(rdram) = 0;
    SceneCameraDistance(rdram) = 25.0f;
    SceneAuxB(rdram) = 0.0f;
    SceneAuxA(rdram) = 0.0f;
    SceneRoll(rdram) = 0.0f;
    ScenePitch(rdram) = 0.0f;
    SceneTimer(rdram) = 0.0f;
    SceneAvatarY(rdram) = 26.0f;

    // A later level takes the goal record level 1 locked; without it (the word names nothing, or
    // another scene's block) it makes one as level 1 does, and its beacon is picked afresh.
    GuestAddr goal = SceneGoalRecord(rdram);
    const bool ours = goal != 0 && goal == remembered_goal;
    bool fresh = false;
    if ((level == 0 && found == 0) || !ours) {
        goal = new_goal(rdram, ctx);
        fresh = true;
    }
    // Items already found mean that the avatar is coming back to a level in progress. It keeps its
    // heading and is moved to the reference point of the cell it stood in.
    if (found != 0) {
        SceneAvatarX(rdram) = snap(SceneAvatarX(rdram));
        SceneAvatarZ(rdram) = snap(SceneAvatarZ(rdram));
    } else if (level == 0) {
        SceneAvatarHeading(rdram) = 0.0f;
        SceneAvatarX(rdram) = load<float>(rdram, 0x800EEED0);
        SceneAvatarZ(rdram) = load<float>(rdram, 0x800EEED4);
    } else {
        float x = 0.0f, z = 0.0f;
        pick_cell(rdram, ctx, level, x, z);
        SceneAvatarX(rdram) = x;
        SceneAvatarZ(rdram) = z;
        // One of four headings: 0, 90, 180 or 270 degrees.
        SceneAvatarHeading(rdram) = static_cast<float>(draw(rdram, ctx, 4)) * 90.0f;
        // The spin action counts this value down. Without a goal record there is no counter, and
        // the walk ends the spin on its first step.
        if (goal != 0) View<MazeGoal>(rdram, goal)[MazeGoal::spin] = kArrivalSpin;
        CharacterLastAction(rdram) = kSpinAction;
    }

    if (goal != 0) {
        tiles(rdram, ctx, goal, level);
        if (const GuestAddr record = CurrentTileField(rdram); record != 0 && View<TileField>(rdram, record)[TileField::map] != 0) {
            if (level == 1) {
                // These marks change the second level's maze map around the gate. With everything
                // found, corners (6, 9) and (7, 9) get value 1; before that, corners (5, 9) and
                // (8, 10) get value 15.
                if (found == kAllFound) {
                    call(func_80044248, rdram, ctx, {6u, 9u, 7u, 9u, 1u, 40u});
                } else {
                    call(func_80044248, rdram, ctx, {5u, 9u, 8u, 10u, 15u, 40u});
                }
            }
        }
    } else {
        CurrentTileField(rdram) = 0u;
    }
    call(func_800AF92C, rdram, ctx, {kModelList});
    call(func_800AF72C, rdram, ctx, {kModelPack});
    avatar(rdram, ctx);

    const GuestAddr lists = heap_alloc(rdram, ctx, 4);
    SceneDisplayLists(rdram) = lists;
    if (lists != 0) store<uint32_t>(rdram, lists, static_cast<uint32_t>(call(func_800AFB70, rdram, ctx, {44u, 1u, 0u})));
    const GuestAddr gate = heap_alloc(rdram, ctx, MazeGate::kSize);
    SceneGate(rdram) = gate;
    if (gate != 0) {
        const View<MazeGate> g(rdram, gate);
        // With the walk's probe cells of 10 units, this place is column 70 / 10 = 7, row 95 / 10 =
        // 9, next to the cells marked above.
        g[MazeGate::x] = 70.0f;
        g[MazeGate::z] = 95.0f;
        g[MazeGate::opening] = 0.0f;
        g[MazeGate::state] = 0;
    }
    if (lists == 0 || gate == 0) warn("tile maze: no room for the gate; it is not there");

    float bx = 0.0f, bz = 0.0f;
    if (level == 1) {
        SceneCatchTarget(rdram) = 0u;
        if (goal != 0) {
            // The walk reads a beacon x of 0 as "no beacon", so the second level has to clear the
            // place left by the first.
            View<MazeGoal>(rdram, goal)[MazeGoal::beacon_x] = 0.0f;
            View<MazeGoal>(rdram, goal)[MazeGoal::beacon_z] = 0.0f;
        }
    } else {
        const GuestAddr beacon = heap_alloc(rdram, ctx, MazeBeacon::kSize);
        SceneCatchTarget(rdram) = beacon;
        // A new place is drawn when nothing has been found or no earlier place can be trusted.
        // Otherwise the one kept in the goal record is used, so the beacon does not move between
        // meetings.
        if (found == 0 || fresh || goal == 0) {
            bx = reference(draw(rdram, ctx, 3));
            bz = reference(draw(rdram, ctx, 3));
            if (goal != 0) {
                View<MazeGoal>(rdram, goal)[MazeGoal::beacon_x] = bx;
                View<MazeGoal>(rdram, goal)[MazeGoal::beacon_z] = bz;
            }
        } else {
            bx = static_cast<float>(static_cast<int32_t>(View<MazeGoal>(rdram, goal)[MazeGoal::beacon_x].get()));
            bz = static_cast<float>(static_cast<int32_t>(View<MazeGoal>(rdram, goal)[MazeGoal::beacon_z].get()));
        }
        if (beacon == 0) {
            warn("tile maze: no room for the beacon; it is not drawn");
        } else {
            const View<MazeBeacon> b(rdram, beacon);
            b[MazeBeacon::x] = static_cast<int16_t>(bx);
            b[MazeBeacon::z] = static_cast<int16_t>(bz);
            const GuestAddr o = beacon + MazeBeacon::kObject;
            call(func_800A424C, rdram, ctx, {o, static_cast<uint32_t>(call(func_800AFB70, rdram, ctx, {61u, 1u, 0u}))});
            const View<GfxObject> obj(rdram, o);
            obj[GfxObject::cameraMask] = 0x20;
            // The bits are added to those func_800A424C left in place. The three colour parts
            // start at 0, and the walk then drives green or blue.
            obj[GfxObject::flags] = obj[GfxObject::flags] | 0xA000u;
            for (uint32_t i = 0; i < 3; ++i) obj[GfxObject::prim_colour(i)] = 0;
        }
    }

    const GuestAddr creature = heap_alloc(rdram, ctx, MazeCreature::kSize);
    SceneCreature(rdram) = creature;
    if (creature == 0) {
        warn("tile maze: no room for the creature; the maze has none");
        // Nothing but the creature is set up after this return, so steps that do not depend on it
        // belong above.
        return;
    }
    const View<MazeCreature> c(rdram, creature);
    float cx = 0.0f, cz = 0.0f;
    // The loop needs the avatar's final position and the beacon's. The first pick touching neither
    // is kept; after 1001 failed picks the last one is used, so the set-up cannot hang.
    for (int tries = 0;; ++tries) {
        pick_cell(rdram, ctx, level, cx, cz);
        const bool clear = !touches(rdram, ctx, cx, cz, SceneAvatarX(rdram), SceneAvatarZ(rdram)) && !touches(rdram, ctx, cx, cz, bx, bz);
        if (clear) break;
        if (tries == 1000) {
            warn("tile maze: no cell away from the avatar and the beacon; the creature is put beside them");
            break;
        }
    }
    c[MazeCreature::x] = static_cast<int16_t>(cx);
    c[MazeCreature::z] = static_cast<int16_t>(cz);
    c[MazeCreature::state] = static_cast<uint8_t>(found == kAllFound ? 2 : 0);
    const GuestAddr o = creature + MazeCreature::kObject;
    call(func_80099E2C, rdram, ctx, {o});
    call(func_800B1B04, rdram, ctx, {o, creature + MazeCreature::kRecord});
    call(func_800B1F0C, rdram, ctx, {o, creature + MazeCreature::kRecord, tile_walk::kAvatarImage, 3u, 0.0f, 0.0f, 0u});
    const View<GfxObject> obj(rdram, o);
    obj[GfxObject::flags] = 0x42004u;
    obj[GfxObject::scale(2)] = load<float>(rdram, 0x800EEEDC);
    obj[GfxObject::cameraMask] = 0x20;
}
}
