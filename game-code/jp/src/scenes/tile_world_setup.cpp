/*
 * Builds two 3D scenes in guest memory: func_80044530 sets up the tile world and func_80045318 the
 * shooting scene. Both allocate their records from the guest heap, fill in starting values and
 * publish the addresses in scene slots; a failed allocation is logged and set-up goes on without
 * that record. Some slots change meaning with the scene: SceneShotPool holds the creature or the
 * shots, SceneTargetList the landing sequence or the target chain. Order matters: the model table
 * must exist before objects take display lists from it, and the viewpoint before the ground point
 * that copies its position.
 */
#include "game/scenes/tile_world_setup.h"

#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/graphics/scene_lighting.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_assets.h"
#include "game/scenes/button_sequence.h"
#include "game/scenes/flight_scene.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/tile_maze_setup.h"
#include "game/scenes/zone_map.h"
#include "game/system/sysmem.h"
#include "game/world/character.h"
#include "game/world/image_blitter.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

constexpr uint32_t kWindowFlags = 0x8240u;
// This value ends a model list, so it cannot serve as a model number.
constexpr uint16_t kModelListEnd = 0xFFFF;
constexpr uint32_t kViewCamera = 5;
// A viewport record's depth scale and translation halfwords, and the shooting scene's values.
constexpr uint32_t kViewportDepthScale = 0x4, kViewportDepthTranslation = 0xC;
constexpr int16_t kShootingDepthScale = 0x155, kShootingDepthTranslation = 0x1FF;

// The viewpoint record both scenes start from (the flight scenes' vehicle).
constexpr uint16_t kStartHits = 10;

// The HUD sprite has the layout of the flight scenes' overlay.
using HudSprite = PulseOverlay;
// Words the set-up clears that the frames do not name: the halfword beside the phase, the byte
// beside the launched object's state.
constexpr Field<uint16_t> kPhaseNeighbour{0x2};
constexpr Field<uint8_t> kLaunchedNeighbour{0x1C9};
// Both neighbours are given as literal offsets, so the build stops here if the fields beside them
// move: the phase is a halfword (+2), the state a byte (+1).
static_assert(kPhaseNeighbour.offset == FlightPhase::phase.offset + 2 && kLaunchedNeighbour.offset == LaunchedObject::state.offset + 1);

// Zeroes `size` bytes of a block (size a multiple of 4).
void clear(uint8_t* rdram, GuestAddr block, uint32_t size) {
    // Whole words are stored, so a size that is not a multiple of 4 would write past the block:
    // size 6 would clear 8 bytes.
    for (uint32_t i = 0; i < size; i += 4) store<uint32_t>(rdram, block + i, 0u);
}

// Copies `size` bytes from the model asset area into guest memory; false when the copy is refused.
bool asset_copy(uint8_t* rdram, recomp_context* ctx, GuestAddr from, GuestAddr to, uint32_t size) {
    // The source is a virtual address within the asset area. It is first turned into a ROM address
    // by way of the area's ROM and virtual bases, because the DMA copy reads from ROM; a result of
    // 0 from the copy means success.
    const uint32_t rom = static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                                    {ModelAssetRomBase(rdram).get(), ModelAssetVirtualBase(rdram).get(), from}));
    return call(SysMem_DmaCopy, rdram, ctx, {rom, to, size}) == 0;
}

// Adds the window flags to a run of consecutive objects and keeps the bits they already have. A
// first address of 0 means there is no run, and nothing is touched.
void flag_objects(uint8_t* rdram, GuestAddr first, uint32_t count) {
    if (first == 0) return;
    for (uint32_t i = 0; i < count; ++i) {
        const View<GfxObject> o(rdram, first + GfxObject::kSize * i);
        o[GfxObject::flags] = o[GfxObject::flags] | kWindowFlags;
    }
}

// The window layers go on top of the scene; a screen-layer background (the area view) too, and
// it is hidden while the game state asks for it.
void layers(uint8_t* rdram) {
    flag_objects(rdram, LayerGroups(rdram, 2)[LayerGroup::first], 4);
    const GuestAddr first = LayerGroups(rdram, 0)[LayerGroup::first];
    if (first == 0) return;
    const View<GfxObject> o(rdram, first);
    // Group 0 may start with something other than a screen layer; such an object keeps its flags
    // and camera mask.
    if ((o[GfxObject::flags] & gfx_flag::kLayer) == 0) return;
    o[GfxObject::flags] = o[GfxObject::flags] | kWindowFlags;
    o[GfxObject::cameraMask] = 0x10;
    // Only the setting of the hidden bit happens here. With bit 0x200 of the game state clear, the
    // bit stays as the object had it.
    if ((static_cast<uint16_t>(GameStateFlags(rdram)) & 0x200u) != 0) o[GfxObject::flags] = o[GfxObject::flags] | gfx_flag::kHidden;
}

// The scene's model table: the list's models compiled in order up to its end word, never more
// than the table holds; entries past the list stay 0.
void model_table(uint8_t* rdram, recomp_context* ctx, const char* scene, GuestAddr list, uint32_t entries) {
    const GuestAddr table = heap_alloc(rdram, ctx, 4 * entries);
    // The slot is written before the check, so a failed allocation leaves 0 there. ground_quads
    // and prepared_object test for that 0 and then pass display list 0.
    SceneDisplayLists(rdram) = table;
    if (table == 0) {
        warn("%s: no room for its model table; no models are drawn", scene);
        return;
    }
    clear(rdram, table, 4 * entries);
    uint32_t i = 0;
    for (; i < entries; ++i) {
        // List entries are halfwords and table entries words, so entry 3 is read at list + 6 and
        // its compiled list stored at table + 12.
        const uint16_t model = load<uint16_t>(rdram, list + 2 * i);
        if (model == kModelListEnd) break;
        store<uint32_t>(rdram, table + 4 * i, static_cast<uint32_t>(call(func_800AFB70, rdram, ctx, {uint32_t{model}, 1u, 0u})));
    }
    // A list that fills the table exactly has its end word one place after the last entry used:
    // with 4 entries it is the halfword at list + 8. That one extra read tells a full list from
    // one that runs on, and only the latter is reported.
    if (i == entries && load<uint16_t>(rdram, list + 2 * i) != kModelListEnd) {
        warn("%s: model list 0x%08X has no end within its %u entries; the first %u are used", scene, list, entries, entries);
    }
}

// The scene's text blocks, each copied whole from the asset area (zeroed when the copy fails).
void text_blocks(uint8_t* rdram, recomp_context* ctx, const char* scene, const GuestAddr* sources, uint32_t count, uint32_t bytes) {
    const GuestAddr table = heap_alloc(rdram, ctx, 4 * count);
    SceneTextTable(rdram) = table;
    if (table == 0) {
        warn("%s: no room for its text table; no texts", scene);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const GuestAddr block = heap_alloc(rdram, ctx, bytes);
        // Stored before the check, so a text without room gets a 0 entry and the later texts keep
        // their own index. As this happens on every pass, the table needs no clearing beforehand.
        store<uint32_t>(rdram, table + 4 * i, block);
        if (block == 0) {
            warn("%s: no room for text %u; left out", scene, i);
            continue;
        }
        clear(rdram, block, bytes);
        if (!asset_copy(rdram, ctx, sources[i], block, bytes)) {
            warn("%s: text %u at 0x%08X could not be read; it is empty", scene, i, sources[i]);
            // Cleared a second time so that the block is all zero whatever a refused copy did to
            // it.
            clear(rdram, block, bytes);
        }
    }
}

// Starting values common to both scenes. The message auto-advance is the one that starts at 1
// instead of 0.
void reset_scalars(uint8_t* rdram) {
    SceneState(rdram) = 0;
    MessageAutoAdvance(rdram) = 1;
    SceneFlags(rdram) = 0;
    SceneCameraDistance(rdram) = 0.0f;
}

// Allocates the viewpoint and publishes it in SceneViewpoint, where ground_point picks it up
// later; both set-ups ignore the returned address. Pitch, roll and the carried value start at 0,
// while position and yaw come from the caller.
GuestAddr viewpoint(uint8_t* rdram, recomp_context* ctx, const char* scene, float x, float y, float z, float yaw) {
    const GuestAddr v = heap_alloc(rdram, ctx, FlightState::kSize);
    SceneViewpoint(rdram) = v;
    if (v == 0) {
        warn("%s: no room for the viewpoint; the scene does not run", scene);
        return 0;
    }
    const View<FlightState> s(rdram, v);
    s[FlightState::pos(0)] = x;
    s[FlightState::pos(1)] = y;
    s[FlightState::pos(2)] = z;
    s[FlightState::pitch] = 0.0f;
    s[FlightState::yaw] = yaw;
    s[FlightState::carried] = 0.0f;
    s[FlightState::roll] = 0.0f;
    s[FlightState::hits] = kStartHits;
    return v;
}

// The ground point starts under the viewpoint.
void ground_point(uint8_t* rdram, recomp_context* ctx, const char* scene) {
    const GuestAddr g = heap_alloc(rdram, ctx, GroundScroll::kSize);
    SceneGoalRecord(rdram) = g;
    if (g == 0) {
        warn("%s: no room for the ground point; the scene does not run", scene);
        return;
    }
    const View<GroundScroll> ground(rdram, g);
    const GuestAddr v = SceneViewpoint(rdram);
    // Only x and z are taken over; the viewpoint's height has no counterpart here. If the
    // viewpoint could not be allocated the point starts at 0, 0, so this must run after
    // viewpoint() for the scene's own start to count.
    ground[GroundScroll::x] = v != 0 ? View<FlightState>(rdram, v)[FlightState::pos(0)].get() : 0.0f;
    ground[GroundScroll::z] = v != 0 ? View<FlightState>(rdram, v)[FlightState::pos(2)].get() : 0.0f;
    ground[GroundScroll::x_acc] = 0.0f;
    ground[GroundScroll::z_acc] = 0.0f;
}

// The screen sprite of the HUD.
void hud_sprite(uint8_t* rdram, recomp_context* ctx, const char* scene, uint32_t image, int16_t alpha, float x, float y) {
    // A single allocation holds the fade values, the graphics object and its sprite record; the
    // object and the sprite are addressed by fixed offsets inside it and live as long as the
    // block.
    const GuestAddr s = heap_alloc(rdram, ctx, HudSprite::kSize);
    SceneHudSprite(rdram) = s;
    if (s == 0) {
        warn("%s: no room for the HUD sprite; it is not drawn", scene);
        return;
    }
    const View<HudSprite> hud(rdram, s);
    hud[HudSprite::phase] = 0;
    hud[HudSprite::level] = 0.0f;
    const GuestAddr o = s + HudSprite::kObject, r = s + HudSprite::kSprite;
    call(func_80099E2C, rdram, ctx, {o});
    call(func_800B1B04, rdram, ctx, {o, r});
    const View<GfxObject> obj(rdram, o);
    // Assigned rather than ORed in, so whatever the two calls before it left in the flags is
    // replaced. It has to stay after them.
    obj[GfxObject::flags] = 0x8214u;
    call(func_800B1F0C, rdram, ctx, {o, r, image, 0x8000u, 0.0f, 0.0f, 0u});
    obj[GfxObject::order_key] = 0x7FFF;
    obj[GfxObject::cameraMask] = 0x10;
    // The tile world passes alpha 0 and the shooting scene 0xFF, so the same sprite record starts
    // out transparent in the one and opaque in the other.
    obj[GfxObject::alpha] = alpha;
    obj[GfxObject::pos(0)] = x;
    obj[GfxObject::pos(1)] = y;
}

// ---- the tile world ----

constexpr const char* kTileWorld = "tile world";

// Allocates the phase record and puts it in SceneRecord. Every field written here has to be,
// because a heap block may still carry old bytes.
void counter_record(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr r = heap_alloc(rdram, ctx, FlightPhase::kSize);
    SceneRecord(rdram) = r;
    if (r == 0) {
        warn("tile world: no room for its phase record; the scene does not run");
        return;
    }
    const View<FlightPhase> p(rdram, r);
    p[FlightPhase::phase] = 0;
    p[kPhaseNeighbour] = 0;
    p[FlightPhase::angle] = 0.0f;
}

// One layer of the collision bitmap: 10 x 10 strips of 16 rows by one halfword column; a strip
// that cannot be read is left clear.
void bitmap_layer(uint8_t* rdram, recomp_context* ctx, GuestAddr bitmap, GuestAddr buffer, uint32_t layer) {
    using namespace tile_world;
    // kStripLists holds one pointer per layer, and each points to that layer's list of strip
    // addresses.
    const GuestAddr list = load<uint32_t>(rdram, kStripLists + 4 * layer);
    constexpr uint32_t kStrips = kStripsASide * kStripsASide;
    // Both the first and the last byte of the list must lie in console memory: 100 strip addresses
    // take 400 bytes, so the last one is list + 399. Without this, a bad pointer would have the
    // loops below read strip addresses from outside memory.
    if (!in_console_ram(list) || !in_console_ram(list + 4 * kStrips - 1)) {
        warn("tile world: layer %u's strip list 0x%08X is not in memory; the layer stays clear", layer, list);
        return;
    }
    const GuestAddr base = bitmap + kOccupancyLayerBytes * layer;
    for (uint32_t j = 0; j < kStripsASide; ++j) {
        for (uint32_t k = 0; k < kStripsASide; ++k) {
            const GuestAddr from = load<uint32_t>(rdram, list + 4 * (kStripsASide * j + k));
            // Skipping is enough for a clear strip, because collision_map zeroes the whole bitmap
            // before the first layer is filled. The buffer may then hold anything, and the next
            // strip overwrites it.
            if (!asset_copy(rdram, ctx, from, buffer, kStripBytes)) continue;
            for (uint32_t m = 0; m < kStripRows; ++m) {
                // j picks a band of 16 rows, m the row inside the band and k the halfword column.
                // For j = 2, k = 3, m = 5 the strip is list entry 23, and its sixth halfword goes
                // to row 16 * 2 + 5 = 37, byte 6 of that row.
                const GuestAddr to = base + kStripRows * kOccupancyRowBytes * j + kOccupancyRowBytes * m + 2 * k;
                store<uint16_t>(rdram, to, load<uint16_t>(rdram, buffer + 2 * m));
            }
        }
    }
}

// The tile map and the collision bitmap. Without the tile map there is no record (the tile drawer
// reads the map); without the bitmap or its strip buffer nothing is occupied.
void collision_map(uint8_t* rdram, recomp_context* ctx) {
    using namespace tile_world;
    const GuestAddr record = make_tile_field(rdram, ctx, kMapBytes, "tile world", "no tiles and no walls");
    if (record == 0) return;
    const View<TileField> field(rdram, record);
    const GuestAddr tiles = field[TileField::grid];
    // A tile map that cannot be read is empty (tile 0 everywhere) rather than the heap's old bytes.
    for (uint32_t i = 0; i < kMapBytes; ++i) store_byte(rdram, tiles + i, 0);
    if (!asset_copy(rdram, ctx, kTileMap, tiles, kMapBytes)) warn("tile world: the tile map could not be read");

    constexpr uint32_t kBitmapBytes = kOccupancyLayers * kOccupancyLayerBytes;
    const GuestAddr bitmap = heap_alloc(rdram, ctx, kBitmapBytes);
    // The buffer is requested only when the bitmap was obtained, so the one test for 0 below
    // covers both failures. A bitmap that got no buffer is given back.
    const GuestAddr buffer = bitmap != 0 ? heap_alloc(rdram, ctx, kStripBytes) : 0u;
    if (buffer == 0) {
        warn("tile world: no room for the collision bitmap; nothing is in the way");
        heap_release(rdram, ctx, bitmap);
        return;
    }
    clear(rdram, bitmap, kBitmapBytes);
    // All layers share the one strip buffer, which is needed only while they are being filled and
    // is released straight afterwards.
    for (uint32_t layer = 0; layer < kOccupancyLayers; ++layer) bitmap_layer(rdram, ctx, bitmap, buffer, layer);
    heap_release(rdram, ctx, buffer);
    // The bitmap is attached to the field last, once its layers are complete. The early return
    // above leaves this field as make_tile_field set it up.
    field[TileField::map] = bitmap;
}

// The landing sequence; its masks go through a local copy that always ends.
void landing_sequence(uint8_t* rdram, recomp_context* ctx) {
    using namespace tile_world;
    const GuestAddr record = heap_alloc(rdram, ctx, ButtonSequence::kSize);
    SceneTargetList(rdram) = record;
    if (record == 0) {
        warn("tile world: no room for the landing sequence; the landing cannot be made");
        return;
    }
    // Room for kButtonWords halfword masks and one more for the end word.
    StackFrame frame(ctx, 2 * (kButtonWords + 1));
    const GuestAddr masks = frame.addr(0);
    for (uint32_t i = 0; i < kButtonWords; ++i) store<uint16_t>(rdram, masks + 2 * i, load<uint16_t>(rdram, kButtonMasks + 2 * i));
    // The end word is written at a fixed place after the copied masks, so the list handed over
    // ends there even if the source table carries no end word of its own.
    store<uint16_t>(rdram, masks + 2 * kButtonWords, button_sequence::kListEnd);
    // The limit is passed as the bit pattern of the float, not as a number converted to an
    // integer.
    call(func_80048C30, rdram, ctx, {record, masks, float_bits(kSequenceLimit)});
}

// The four ground quads, all of one model. Only the first carries flag 0x200, as the game
// leaves it.
void ground_quads(uint8_t* rdram, recomp_context* ctx) {
    using namespace tile_world;
    const GuestAddr quads = heap_alloc(rdram, ctx, kGroundObjects * flight::kDrawObjectStride);
    SceneExtraObjects(rdram) = quads;
    if (quads == 0) {
        warn("tile world: no room for the ground quads; the ground is not drawn");
        return;
    }
    const GuestAddr table = SceneDisplayLists(rdram);
    // The ground's display list comes out of the scene's model table, so model_table must have
    // run. Without a table the quads are still set up, with list 0.
    const uint32_t list = table != 0 ? load<uint32_t>(rdram, table + 4 * kGroundModel) : 0u;
    for (uint32_t i = 0; i < kGroundObjects; ++i) {
        const GuestAddr q = quads + flight::kDrawObjectStride * i;
        call(func_800A424C, rdram, ctx, {q, list});
        const View<GfxObject> o(rdram, q);
        o[GfxObject::cameraMask] = 0x20;
        // ORed in to keep the flags that func_800A424C has given the object.
        o[GfxObject::flags] = o[GfxObject::flags] | gfx_flag::kFog;
    }
    const View<GfxObject> first(rdram, quads);
    first[GfxObject::flags] = first[GfxObject::flags] | gfx_flag::kPrimDepth;
}

void pickup_places(uint8_t* rdram, recomp_context* ctx) {
    using namespace tile_world;
    const GuestAddr places = heap_alloc(rdram, ctx, flight::kPickups * PickupPlace::kSize);
    SceneGate(rdram) = places;
    if (places == 0) {
        warn("tile world: no room for the pickup places; there are no pickups");
        return;
    }
    for (uint32_t p = 0; p < flight::kPickups; ++p) {
        const View<PickupPlace> place(rdram, places + PickupPlace::kSize * p);
        // An entry is four signed halfwords, 8 bytes, widened to floats: value 3 of pickup 2 is
        // read at offset 8 * 2 + 2 * 3 = 22.
        for (uint32_t i = 0; i < 4; ++i) place[PickupPlace::value(i)] = static_cast<float>(load<int16_t>(rdram, kPickupTable + 8 * p + 2 * i));
    }
}

// Object and sprite record share the launched object's own allocation. The object's fields are set
// after the two calls, so the values written here are the ones that stand. Unlike the HUD sprite
// and the shots, it gets no func_800B1F0C call with an image here.
void launched_object(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr l = heap_alloc(rdram, ctx, LaunchedObject::kSize);
    SceneCatchTarget(rdram) = l;
    if (l == 0) {
        warn("tile world: no room for the launched object; it is not there");
        return;
    }
    const View<LaunchedObject> obj(rdram, l);
    for (uint32_t axis = 0; axis < 3; ++axis) obj[LaunchedObject::lead(axis)] = 0.0f;
    obj[LaunchedObject::state] = 0;
    obj[kLaunchedNeighbour] = 0;
    const GuestAddr o = l + LaunchedObject::kObject;
    call(func_80099E2C, rdram, ctx, {o});
    call(func_800B1B04, rdram, ctx, {o, l + LaunchedObject::kSprite});
    const View<GfxObject> g(rdram, o);
    g[GfxObject::scale(2)] = 0.5f;
    g[GfxObject::flags] = 0x40004u;
    g[GfxObject::order_key] = 0x5A;
    g[GfxObject::cameraMask] = 0x20;
}

void creature(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr c = heap_alloc(rdram, ctx, Creature::kSize);
    // The creature lives in the slot that shot_pool uses in the shooting scene, so a reader of
    // SceneShotPool must know which scene is running before it picks a layout.
    SceneShotPool(rdram) = c;
    if (c == 0) {
        warn("tile world: no room for the creature; it does not come");
        return;
    }
    const View<Creature> cr(rdram, c);
    for (uint32_t axis = 0; axis < 3; ++axis) cr[Creature::pos(axis)] = 0.0f;
    cr[Creature::pitch] = 0.0f;
    cr[Creature::yaw] = 0.0f;
    cr[Creature::turn] = 0.0f;
    cr[Creature::cooldown] = 0.0f;
    cr[Creature::sound_timer] = 0.0f;
    cr[Creature::wander] = 0.0f;
    cr[Creature::state] = 0;
}

// ---- the shooting scene ----

constexpr const char* kShooting = "shooting scene";

void camera_viewport(uint8_t* rdram) {
    const View<CameraRecord> c = Cameras(rdram, kViewCamera);
    c[CameraRecord::vp_width] = 320.0f;
    c[CameraRecord::vp_height] = 240.0f;
    for (uint32_t buffer = 0; buffer < 2; ++buffer) {
        const GuestAddr vp = c.addr() + CameraRecord::viewport(buffer);
        // Screen depth runs from translation minus scale to translation plus scale: 511 - 341 =
        // 170 up to 511 + 341 = 852, a part of the full 0 to 1023. Both viewport records get the
        // same values, so the range does not change between frames.
        store<int16_t>(rdram, vp + kViewportDepthScale, kShootingDepthScale);
        store<int16_t>(rdram, vp + kViewportDepthTranslation, kShootingDepthTranslation);
    }
}

void shot_pool(uint8_t* rdram, recomp_context* ctx) {
    using namespace shooting_setup;
    const GuestAddr pool = heap_alloc(rdram, ctx, ShotPool::kSize);
    SceneShotPool(rdram) = pool;
    if (pool == 0) {
        warn("shooting scene: no room for the shot pool; nothing can be fired");
        return;
    }
    const View<ShotPool> p(rdram, pool);
    p[ShotPool::timer] = 0.0f;
    p[ShotPool::burst] = 0;
    for (uint32_t i = 0; i < ShotPool::kShots; ++i) {
        // The shots lie back to back from the start of the pool, so shot i is found by its stride
        // alone. Each is marked inactive, but its object and image are prepared now.
        const GuestAddr s = pool + SceneShot::kSize * i;
        View<SceneShot>(rdram, s)[SceneShot::active] = 0;
        // The sprite record follows directly after the graphics object inside the shot.
        const GuestAddr o = s + SceneShot::kObject, r = o + GfxObject::kSize;
        call(func_80099E2C, rdram, ctx, {o});
        const View<GfxObject> g(rdram, o);
        g[GfxObject::flags] = 0x42004u;
        g[GfxObject::order_key] = 0x5A;
        g[GfxObject::cameraMask] = 0x20;
        g[GfxObject::scale(2)] = ShotDepthScale(rdram).get();
        call(func_800B1B04, rdram, ctx, {o, r});
        // The last argument alternates with the index: shots 0, 2, 4 pass 0 and shots 1, 3, 5 pass
        // 1.
        call(func_800B1F0C, rdram, ctx, {o, r, kShotImage, 0x36u, 0.0f, 0.0f, i & 1u});
    }
}

// A chain node's prepared-list object of a model-table entry.
void prepared_object(uint8_t* rdram, recomp_context* ctx, GuestAddr o, uint32_t model) {
    const GuestAddr table = SceneDisplayLists(rdram);
    call(func_800A424C, rdram, ctx, {o, table != 0 ? load<uint32_t>(rdram, table + 4 * model) : 0u});
    const View<GfxObject> g(rdram, o);
    g[GfxObject::cameraMask] = 0x20;
    g[GfxObject::flags] = g[GfxObject::flags] | gfx_flag::kFog;
}

// Returns a zeroed node, or 0 when the heap is full. target_chain relies on the zeros: kind 0
// marks a node no target has filled yet, and next 0 ends the chain.
GuestAddr new_node(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr n = heap_alloc(rdram, ctx, TargetNode::kSize);
    if (n == 0) {
        warn("shooting scene: no room for another target; the chain ends there");
        return 0;
    }
    clear(rdram, n, TargetNode::kSize);
    return n;
}

// Whether a placement table entry at `at` lies within the table's room; the first past it ends
// the table with a warning.
bool within(GuestAddr at, uint32_t entry, GuestAddr end, const char* table) {
    // The whole entry has to fit, not just its start. With 8-byte entries and an end 24 bytes in,
    // the entry at 16 passes (16 + 8 = 24) and the one at 24 ends the table.
    if (at + entry <= end) return true;
    warn("shooting scene: the %s table has no end before 0x%08X; it ends there", table, end);
    return false;
}

// The orbiting targets, then the stationary ones. Each orbiting target is followed by a fresh
// node that the next target fills; one that no target fills is taken out of the chain again.
void target_chain(uint8_t* rdram, recomp_context* ctx) {
    using namespace shooting_setup;
    // The head is a node in front of the first target. It holds no target itself, which is why its
    // kind stays 0, and it gives the first real node a predecessor like any other.
    const GuestAddr head = heap_alloc(rdram, ctx, kTargetHeadSize);
    SceneTargetList(rdram) = head;
    if (head == 0) {
        warn("shooting scene: no room for the target chain; there are no targets");
        return;
    }
    clear(rdram, head, kTargetHeadSize);
    GuestAddr prev = head, node = new_node(rdram, ctx);
    View<TargetNode>(rdram, head)[TargetNode::next] = node;
    View<TargetNode>(rdram, head)[TargetNode::kind] = 0;

    // The start of the stationary table is the limit of this one. The loop also ends on an angle
    // of 0, so an orbiting target cannot have that angle, and when no node is left to fill.
    for (GuestAddr e = kOrbitingTable; node != 0 && within(e, kOrbitingEntry, kStationaryTable, "orbiting target"); e += kOrbitingEntry) {
        const int16_t angle = load<int16_t>(rdram, e);
        if (angle == 0) break;
        // The record is allocated before the node is touched. If there is no room, the node keeps
        // kind 0 and the clean-up at the end can recognise it as unfilled.
        const GuestAddr block = heap_alloc(rdram, ctx, TargetHitRecord::kSize);
        if (block == 0) {
            warn("shooting scene: no room for an orbiting target's record; the rest of them are left out");
            break;
        }
        const int16_t x = load<int16_t>(rdram, e + 2);
        const View<TargetHitRecord> hit(rdram, block);
        hit[TargetHitRecord::rate] = static_cast<float>(static_cast<double>(angle) * OrbitRateFactor(rdram));
        hit[TargetHitRecord::blink_timer] = 0.0f;
        // The sign of x chooses the side of the orbit the target starts on: x = -200 gives 180
        // degrees, x = 200 gives 0. The signed x is also kept in the node's place.
        hit[TargetHitRecord::base_angle] = x < 0 ? 180.0f : 0.0f;
        hit[TargetHitRecord::direction] = load_byte(rdram, e + 6);
        hit[TargetHitRecord::blink_count] = 0;
        hit[TargetHitRecord::absorbs] = 1;
        const View<TargetNode> n(rdram, node);
        n[TargetNode::kind] = shooting::kOrbiting;
        n[TargetNode::state] = 0;
        n[TargetNode::place(0)] = static_cast<float>(x);
        n[TargetNode::place(1)] = static_cast<float>(load<int16_t>(rdram, e + 4));
        n[TargetNode::scale] = OrbitingScale(rdram).get();
        n[TargetNode::data] = block;
        prepared_object(rdram, ctx, node + TargetNode::kObject, kTargetModel);
        // prev now names the node just filled, and node a fresh one, while n still views the
        // filled node, so the link is written there. If new_node fails, this next becomes 0, the
        // chain ends here and the stationary loop is skipped too.
        prev = node;
        node = new_node(rdram, ctx);
        n[TargetNode::next] = node;
    }

    // Carries on with the node left over from the orbiting loop, or with the head's first node if
    // there were no orbiting targets. An x of 0 ends this table, so no stationary target can stand
    // at x = 0.
    for (GuestAddr e = kStationaryTable; node != 0 && within(e, kPlaceEntry, kMarkerTable, "stationary target"); e += kPlaceEntry) {
        const int16_t x = load<int16_t>(rdram, e);
        if (x == 0) break;
        const GuestAddr block = heap_alloc(rdram, ctx, TargetBlock::kSize);
        if (block == 0) {
            warn("shooting scene: no room for a stationary target's record; the chain ends there");
            break;
        }
        const View<TargetBlock> b(rdram, block);
        b[TargetBlock::timer] = 0.0f;
        b[TargetBlock::flash] = 0;
        b[TargetBlock::hits] = kStationaryHits;
        b[TargetBlock::cooldown] = 0;
        const View<TargetNode> n(rdram, node);
        n[TargetNode::kind] = shooting::kStationary;
        n[TargetNode::state] = shooting::kTargetReady;
        for (uint32_t axis = 0; axis < 3; ++axis) n[TargetNode::place(axis)] = static_cast<float>(load<int16_t>(rdram, e + 2 * axis));
        n[TargetNode::scale] = StationaryScale(rdram).get();
        n[TargetNode::data] = block;
        prepared_object(rdram, ctx, node + TargetNode::kObject, kTargetModel);
        prev = node;
        const GuestAddr next = e + kPlaceEntry;
        // Looks one entry ahead, so a new node is allocated only when another target follows. With
        // two targets and then an end entry, the first allocates a node for the second, and the
        // second finds the 0 and gets next = 0.
        const bool more = within(next, kPlaceEntry, kMarkerTable, "stationary target") && load<int16_t>(rdram, next) != 0;
        node = more ? new_node(rdram, ctx) : 0u;
        n[TargetNode::next] = node;
        if (!more) break;
    }

    // A node left unfilled (no stationary target followed, or its record had no room) leaves
    // the chain.
    if (node != 0 && View<TargetNode>(rdram, node)[TargetNode::kind] == 0) {
        View<TargetNode>(rdram, prev)[TargetNode::next] = 0u;
        heap_release(rdram, ctx, node);
    }
}

void marker_chain(uint8_t* rdram, recomp_context* ctx) {
    using namespace shooting_setup;
    // Set to 0 first, so an empty table or a failure on the first marker leaves an empty chain
    // rather than an old address.
    SceneMarkers(rdram) = 0u;
    GuestAddr prev = 0;
    for (GuestAddr e = kMarkerTable; within(e, kPlaceEntry, kMarkerTableEnd, "marker"); e += kPlaceEntry) {
        if (load<int16_t>(rdram, e) == 0) break;
        const GuestAddr m = heap_alloc(rdram, ctx, MarkerNode::kSize);
        if (m == 0) {
            warn("shooting scene: no room for another marker; the chain ends there");
            break;
        }
        const View<MarkerNode> node(rdram, m);
        for (uint32_t i = 0; i < 3; ++i) node[MarkerNode::place(i)] = static_cast<float>(load<int16_t>(rdram, e + 2 * i));
        // Each marker ends the chain until a later one is linked behind it, so running out of room
        // midway still leaves a properly ended chain.
        node[MarkerNode::next] = 0u;
        prepared_object(rdram, ctx, m + MarkerNode::kObject, kMarkerModel);
        // Unlike the targets, the markers have no head node: the first goes into the slot itself
        // and later ones into the previous marker's next.
        if (prev == 0) {
            SceneMarkers(rdram) = m;
        } else {
            View<MarkerNode>(rdram, prev)[MarkerNode::next] = m;
        }
        prev = m;
    }
}

void ground_image(uint8_t* rdram, recomp_context* ctx) {
    using namespace shooting_setup;
    const GuestAddr q = heap_alloc(rdram, ctx, ImageQuad::kSize);
    SceneExtraObjects(rdram) = q;
    if (q == 0) {
        warn("shooting scene: no room for the ground image; the ground is not drawn");
        return;
    }
    // The texture number is cut to its low 16 bits before widening, so a negative constant is not
    // sign-extended: -1 would be passed as 0xFFFF.
    const uint32_t texture = static_cast<uint32_t>(call(func_800B08FC, rdram, ctx, {uint32_t{static_cast<uint16_t>(kGroundTexture)}, 0u}));
    call(func_8003276C, rdram, ctx, {q, -0x2000, -0x2000, 0x2000, 0x2000, texture, 32.0f, 32.0f});
    call(func_80032844, rdram, ctx, {q, 0.05f, 0.05f});
    const View<ImageQuad> image(rdram, q);
    image[ImageQuad::cameraMask] = 0x20;
    // Takes out the lit bit and adds the primitive depth bit, leaving the other flags as the calls
    // above set them. It therefore has to come after those calls.
    image[ImageQuad::flags] = (image[ImageQuad::flags] & ~gfx_flag::kLit) | gfx_flag::kPrimDepth;
}

void missile_table(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr t = heap_alloc(rdram, ctx, MissileTable::kSize);
    SceneMissileTable(rdram) = t;
    if (t == 0) {
        warn("shooting scene: no room for the missile table; the targets do not fire");
        return;
    }
    // A missile's entry is a single byte. They are cleared one at a time because clear() works in
    // whole words and needs a size that is a multiple of 4.
    for (uint32_t j = 0; j < MissileTable::kMissiles; ++j) store_byte(rdram, t + j, 0);
}

// The object and its sprite record share one pool-slot-sized block, published in SceneGate, the
// slot that holds the pickup places in the tile world. It starts at x = 0, z = 0 and a y of 300.
void drifting_object(uint8_t* rdram, recomp_context* ctx) {
    using namespace shooting_setup;
    const GuestAddr o = heap_alloc(rdram, ctx, kScenePoolSlotStride);
    SceneGate(rdram) = o;
    if (o == 0) {
        warn("shooting scene: no room for the drifting object; it is not there");
        return;
    }
    call(func_80099E2C, rdram, ctx, {o});
    const View<GfxObject> g(rdram, o);
    g[GfxObject::pos(2)] = 0.0f;
    g[GfxObject::pos(0)] = 0.0f;
    g[GfxObject::pos(1)] = 300.0f;
    g[GfxObject::flags] = 0x48004u;
    g[GfxObject::order_key] = 0x5A;
    g[GfxObject::cameraMask] = 0x20;
    g[GfxObject::scale(2)] = DrifterDepthScale(rdram).get();
    const GuestAddr r = o + kScenePoolSpriteOffset;
    call(func_800B1B04, rdram, ctx, {o, r});
    call(func_800B1F0C, rdram, ctx, {o, r, kDrifterImage, 0x55u, 0.0f, 0.0f, 0u});
}

}  // namespace

extern "C" {

// Sets up the tile world. model_table comes before ground_quads, which takes its display list from
// it, and viewpoint comes before ground_point. None of the steps reports failure to this function,
// so it runs to its end whatever could not be allocated.
void func_80044530(uint8_t* rdram, recomp_context* ctx) {
    using namespace tile_world;
    call(func_800AF060, rdram, ctx, {kMatrices});
    call(func_800A41B4, rdram, ctx, {kDrawRecords});
    call(func_800A5624, rdram, ctx, {2u, kLights});
    call(func_800A57C4, rdram, ctx, {995, 1000, 0, 0, 0x7F, 0xFF});
    ProjectionFar(rdram) = 1600;
    ProjectionNear(rdram) = 4;
    PlacedModelRadius(rdram) = 400.0f;
    layers(rdram);
    model_table(rdram, ctx, kTileWorld, kModelList, kModels);
    GuestAddr paths[kPaths];
    // The text addresses are stored in guest memory here, so they are first gathered into the host
    // array that text_blocks expects.
    for (uint32_t i = 0; i < kPaths; ++i) paths[i] = load<uint32_t>(rdram, kPathList + 4 * i);
    text_blocks(rdram, ctx, kTileWorld, paths, kPaths, kPathBytes);

    const int16_t area = CurrentAreaId.b(rdram);
    if (area == kIdleResetArea) CharacterIdleFrames(rdram) = 0;
    reset_scalars(rdram);
    SceneAuxA(rdram) = 0.0f;
    SceneTimer(rdram) = 0.0f;
    SceneTimerB(rdram) = 0.0f;
    SceneFoundCount(rdram) = 0;
    // One area has its own start: height 324, yaw 180 and a scene timer of 0. Every other area
    // takes the second start, with height 360 and yaw 270.
    if (area == kFirstPlaceArea) {
        viewpoint(rdram, ctx, kTileWorld, FirstStartX(rdram), 324.0f, FirstStartZ(rdram), 180.0f);
    } else {
        viewpoint(rdram, ctx, kTileWorld, SecondStartX(rdram), 360.0f, SecondStartZ(rdram), 270.0f);
        // Replaces the 0 stored above, so this has to stay after the timers are reset. A timer of
        // -1 sets the second start apart from the first.
        SceneTimer(rdram) = -1.0f;
    }

    counter_record(rdram, ctx);
    call(func_800AF92C, rdram, ctx, {kModelPack});
    call(func_800AF72C, rdram, ctx, {kTilePack});
    collision_map(rdram, ctx);
    landing_sequence(rdram, ctx);
    ground_quads(rdram, ctx);
    ground_point(rdram, ctx, kTileWorld);
    pickup_places(rdram, ctx);
    launched_object(rdram, ctx);
    creature(rdram, ctx);
    call(func_80044444, rdram, ctx);
    hud_sprite(rdram, ctx, kTileWorld, kHudImage, 0, -24.0f, 66.0f);
}

// Sets up the shooting scene in the same pattern as the tile world, but with its own field of
// view, near and far distances and viewport depth range. The text addresses already are a host
// array, so they go to text_blocks directly.
void func_80045318(uint8_t* rdram, recomp_context* ctx) {
    using namespace shooting_setup;
    call(func_800AF060, rdram, ctx, {kMatrices});
    call(func_800A41B4, rdram, ctx, {kDrawRecords});
    call(func_800A5624, rdram, ctx, {2u, kLights});
    call(func_800A57C4, rdram, ctx, {994, 1000, 0, 0xC0, 0xFF, 0xFF});
    ProjectionFov(rdram) = 60.0f;
    ProjectionFar(rdram) = 1500;
    ProjectionNear(rdram) = 20;
    reset_scalars(rdram);
    camera_viewport(rdram);
    layers(rdram);
    // Three message text objects get the same flags as the window layers, which layers() does not
    // do for them.
    flag_objects(rdram, MessageTextObjects(rdram), 3);
    call(func_80043E20, rdram, ctx);
    viewpoint(rdram, ctx, kShooting, kViewpointX, kViewpointY, kViewpointZ, 0.0f);
    // Written after reset_scalars, which leaves this timer alone; the tile world starts it at 0
    // instead.
    SceneTimerB(rdram) = 1.5f;
    // Must come before target_chain and marker_chain, as their objects look up display lists in
    // this table while they are being built.
    model_table(rdram, ctx, kShooting, kModelList, kModels);
    text_blocks(rdram, ctx, kShooting, kPaths, 3, kPathBytes);

    shot_pool(rdram, ctx);
    target_chain(rdram, ctx);
    marker_chain(rdram, ctx);
    ground_image(rdram, ctx);
    ground_point(rdram, ctx, kShooting);
    missile_table(rdram, ctx);
    drifting_object(rdram, ctx);
    hud_sprite(rdram, ctx, kShooting, kHudImage, 0xFF, 88.0f, -54.0f);
}
}
