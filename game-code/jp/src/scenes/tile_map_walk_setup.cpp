/*
 * Prepares a walk over a tile map: it loads the map picked by the next area id, builds the
 * collision record, makes the group and avatar sprites and places the avatar by entry number.
 * func_8004629C drives the helpers, which leave their results in guest scene words instead of
 * returning them. A failed sprite allocation is warned about and leaves null words, and the set-up
 * carries on without that sprite. The start helper has to follow the default scene words, since it
 * may replace one of them. Cells are marked near the end, provided a maze map exists by then.
 */
#include "game/scenes/tile_map_walk_setup.h"

#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/scene_lighting.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_assets.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/zone_map.h"
#include "game/system/sysmem.h"
#include "game/world/character.h"

using namespace game;
using namespace game::tile_walk;

namespace {

float f(uint8_t* rdram, GuestAddr k) { return load<float>(rdram, k); }

// Each corner goes column first, then row, and the maze map's row width comes last. Swapping a
// pair would mark a different part of the map.
void mark(uint8_t* rdram, recomp_context* ctx, uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1, uint32_t value) {
    call(func_80044248, rdram, ctx, {c0, r0, c1, r1, value, kMazeRowBytes});
}

// The tile map and its maze map: with no room the scene keeps no collision record.
void collision_map(uint8_t* rdram, recomp_context* ctx, uint32_t m) {
    const GuestAddr record = make_tile_field(rdram, ctx, kMapBytes, "tile-map walk", "the walk has no walls");
    if (record == 0) return;
    const View<TileField> field(rdram, record);
    const GuestAddr tiles = field[TileField::grid];
    // The table holds one virtual address per map. The two asset bases turn it into the ROM
    // address that the DMA needs.
    const uint32_t rom = static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                                    {ModelAssetRomBase(rdram).get(), ModelAssetVirtualBase(rdram).get(),
                                                     load<uint32_t>(rdram, kTileMaps + 4 * m)}));
    // The tile bytes have to arrive before func_80043F14 runs, because it is handed the record
    // whose grid points at them.
    call(SysMem_DmaCopy, rdram, ctx, {rom, tiles, kMapBytes});
    call(func_80043F14, rdram, ctx, {kColumns, kRows, kTilePatterns, record});
}

void group_sprite(uint8_t* rdram, recomp_context* ctx) {
    SceneGroupParts(rdram) = static_cast<int16_t>(kGroupParts);
    const GuestAddr objects = heap_alloc(rdram, ctx, kGroupParts * kSpriteObjectStride);
    // The second block is asked for only when the first was obtained, so a null records value
    // covers both failures. The branch below then gives back the objects and clears both words,
    // leaving no half-made pair.
    const GuestAddr records = objects != 0 ? heap_alloc(rdram, ctx, kGroupParts * SpriteRecord::kSize) : 0u;
    if (records == 0) {
        warn("tile-map walk: no room for the group sprite; it is not drawn");
        heap_release(rdram, ctx, objects);
        SceneGroupObjects(rdram) = 0u;
        SceneGroupRecords(rdram) = 0u;
        SceneGroupDrawn(rdram) = 0;
        return;
    }
    SceneGroupObjects(rdram) = objects;
    SceneGroupRecords(rdram) = records;
    for (uint32_t i = 0; i < kGroupParts; ++i) {
        const View<GfxObject> o(rdram, objects + kSpriteObjectStride * i);
        call(func_80099E2C, rdram, ctx, {o.addr()});
        o[GfxObject::flags] = 0x40004u;
        o[GfxObject::scale(2)] = f(rdram, 0x800EEEAC);
        o[GfxObject::order_key] = 90;
        o[GfxObject::cameraMask] = 0x20;
    }
    // Both calls receive the addresses of the two scene words, not of the blocks, so the words
    // must be filled in before this point.
    call(func_800B1B3C, rdram, ctx, {SceneGroupObjects.addr, SceneGroupRecords.addr, kGroupParts});
    SceneGroupDrawn(rdram) = static_cast<int16_t>(
        call(func_800B202C, rdram, ctx, {SceneGroupObjects.addr, SceneGroupRecords.addr, 0u, 5u, 0.0f, 0.0f, 0u}));
}

void avatar(uint8_t* rdram, recomp_context* ctx) {
    // One block holds both halves of the avatar: the sprite object at its start and the sprite
    // record at kScenePoolSpriteOffset. They share one lifetime, and a null object word goes with
    // a null record word.
    const GuestAddr pair = heap_alloc(rdram, ctx, kScenePoolSlotStride);
    SceneAvatarObject(rdram) = pair;
    SceneAvatarRecord(rdram) = pair != 0 ? pair + kScenePoolSpriteOffset : 0u;
    if (pair == 0) {
        warn("tile-map walk: no room for the avatar's sprite; it is not drawn");
    } else {
        const View<GfxObject> o(rdram, pair);
        call(func_80099E2C, rdram, ctx, {pair});
        o[GfxObject::pos(2)] = 0.0f;
        o[GfxObject::flags] = 0x40004u;
        o[GfxObject::scale(2)] = f(rdram, 0x800EEEB0);
        o[GfxObject::order_key] = 0;
        store<uint32_t>(rdram, pair + 0x13C, 0u);
        store<uint32_t>(rdram, pair + 0x140, 0u);
        o[GfxObject::cameraMask] = 0x20;
        call(func_800B1B04, rdram, ctx, {pair, pair + kScenePoolSpriteOffset});
        const GuestAddr params = CharacterParamsPointer(rdram);
        // The cast to unsigned stops sign extension: a stored -1 becomes palette 65535 and not
        // 0xFFFFFFFF. Without character parameters, palette 0 is used.
        const uint32_t palette = params != 0 ? static_cast<uint16_t>(load<int16_t>(rdram, params + 2 * kAvatarParam)) : 0u;
        call(func_800B1F0C, rdram, ctx, {pair, pair + kScenePoolSpriteOffset, kAvatarImage, palette, 0.0f, 0.0f, 0u});
    }
    // The image number is recorded even when no sprite could be made.
    SceneStep(rdram) = static_cast<uint16_t>(kAvatarImage & 0xFFFF);
}

// Entries 0 and 1 have built-in places; from 2 on the place comes from the map's entry list. The
// values of entry 0 are set first, so they remain in force when that list is missing.
void start(uint8_t* rdram, uint32_t m, uint32_t e) {
    float heading = -90.0f, x = 110.0f, z = f(rdram, 0x800EEEB4);
    if (e == 1) {
        heading = 90.0f;
        x = 1480.0f;
        z = f(rdram, 0x800EEEB8);
    } else if (e >= 2) {
        const GuestAddr list = load<uint32_t>(rdram, kEntryLists + 4 * m);
        if (list == 0) {
            warn("tile-map walk: map %u has no entry list for entry %u; the walk starts at entry 0", m, e);
        } else {
            // Records are 6 bytes long: unsigned x, unsigned z, signed heading. Entry 2 is the
            // first, so entry 3 is read at list + 6, with its heading at list + 10.
            const GuestAddr r = list + 6 * (e - 2);
            heading = static_cast<float>(load<int16_t>(rdram, r + 4));
            // Listed entries overwrite the 90 that the set-up has just stored here; entries 0 and
            // 1 leave it alone.
            SceneCreatureSoundGap(rdram) = heading;
            x = static_cast<float>(load<uint16_t>(rdram, r));
            z = static_cast<float>(load<uint16_t>(rdram, r + 2));
        }
    }
    SceneAvatarHeading(rdram) = heading;
    SceneAvatarX(rdram) = x;
    SceneAvatarZ(rdram) = z;
}

}  // namespace

extern "C" {

void func_8004629C(uint8_t* rdram, recomp_context* ctx) {
    call(func_800AF060, rdram, ctx, {512});
    call(func_800A41B4, rdram, ctx, {300});
    call(func_800A5624, rdram, ctx, {2, kLights});
    call(func_800A57C4, rdram, ctx, {992, 1000, 0, 0, 0, 0});
    PlacedModelRadius(rdram) = 100.0f;
    ProjectionNear(rdram) = 1;

    // The request bit of the area id is not part of the map number.
    int32_t map = (static_cast<uint16_t>(NextAreaId.b(rdram)) & 0x7FFF) - 1;
    // An id of 0x8003 loses its top bit, becomes 3 and selects map 2. An id of 0 or 0x8000 gives
    // -1 and falls back to map 0.
    if (map < 0) {
        warn("tile-map walk: area (%d, %d) names no map; map 0 is used", NextAreaId.a(rdram).get(), NextAreaId.b(rdram).get());
        map = 0;
    }
    const uint32_t m = static_cast<uint32_t>(map);
    const uint32_t e = static_cast<uint16_t>(AreaEntryIndex(rdram)) & 0x7FFFu;

    collision_map(rdram, ctx, m);
    call(func_800AF92C, rdram, ctx, {kModelList});
    call(func_800AF72C, rdram, ctx, {kModelPack});
    CharacterState(rdram) = 0;
    SceneTurnTotalRight(rdram) = 0.0f;
    SceneTurnTotalLeft(rdram) = 0.0f;
    group_sprite(rdram, ctx);
    avatar(rdram, ctx);

    SceneState(rdram) = 0;
    ScenePitch(rdram) = 0.0f;
    SceneRoll(rdram) = 0.0f;
    SceneAvatarY(rdram) = 20.0f;
    SceneCreatureSoundGap(rdram) = 90.0f;
    start(rdram, m, e);
    SceneTimerB(rdram) = f(rdram, 0x800EEEBC);
    const View<SceneLookAtRecord> look = SceneLookAt(rdram);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        look[SceneLookAtRecord::up(axis)] = axis == 1 ? 1.0f : 0.0f;
        look[SceneLookAtRecord::scale(axis)] = 1.0f;
    }
    CharacterLastAction(rdram) = 0;
    SceneCameraDistance(rdram) = 25.0f;
    SceneTimer(rdram) = 0.0f;

    // Marking writes into the maze map, so both the record and its map pointer must be present.
    if (CurrentTileField(rdram) != 0 && View<TileField>(rdram, CurrentTileField(rdram))[TileField::map] != 0) {
        mark(rdram, ctx, 150, 86, 150, 88, 1);
        mark(rdram, ctx, 9, 65, 9, 67, 2);
        const uint32_t zones = load_byte(rdram, kZoneCounts + m);
        const GuestAddr list = load<uint32_t>(rdram, kZoneLists + 4 * m);
        // A zone is four 16-bit values, 8 bytes in all. Values 1 and 2 are taken by the two fixed
        // marks above, so zone 0 is marked 3 and zone 2 is marked 5. A null list means no zones,
        // whatever the count says.
        for (uint32_t i = 0; i < zones && list != 0; ++i) {
            const GuestAddr z = list + 8 * i;
            mark(rdram, ctx, load<uint16_t>(rdram, z), load<uint16_t>(rdram, z + 2), load<uint16_t>(rdram, z + 4),
                 load<uint16_t>(rdram, z + 6), 3 + i);
        }
    }
    SceneRecord(rdram) = load<uint32_t>(rdram, kSceneWords + 4 * m);
}
}
