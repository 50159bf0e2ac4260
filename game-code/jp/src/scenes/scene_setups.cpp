/*
 * Builds a scene in which a walker moves over an 8 by 8 tile field. The area's entry index picks a
 * variant, two variants share a layout, and the layout number indexes the tables of grids,
 * rectangles, items, markers, figures and exits. Each builder copies its table data into fresh
 * heap records and publishes the pointer in a scene word. A failed allocation is logged and that
 * part left out, while the rest of the set-up goes on. The field has to exist before its zones are
 * filled.
 */
#include "game/scenes/scene_setups.h"

#include "game/audio/interface.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/graphics/scene_lighting.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_assets.h"
#include "game/scenes/model_viewer.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/tile_field_walk.h"
#include "game/scenes/zone_map.h"
#include "game/system/sysmem.h"
#include "game/world/character.h"
#include "game/world/message_window.h"

using namespace game;
using namespace game::tile_layout;

namespace {

constexpr uint32_t kMatrices = 12, kDrawRecords = 200, kGridBytes = 64, kZoneRowBytes = 80;
// A copy takes 40 bytes although the texts start 24 apart, so each buffer also receives the first
// 16 bytes of what follows: text 1 covers bytes 24 to 63, and text 2 starts at 48.
constexpr uint32_t kTexts = 8, kTextBytes = 40, kTextStride = 24;
// Flags the message window's objects get in this scene.
constexpr uint32_t kWindowFlags = 0x8240u;

// Copies `size` bytes from the model asset area into guest memory.
void asset_copy(uint8_t* rdram, recomp_context* ctx, GuestAddr from, GuestAddr to, uint32_t size) {
    // `from` is an address in the asset area's virtual range; the ROM base and virtual base turn
    // it into the ROM address that the DMA call takes.
    const uint32_t rom = static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                                    {ModelAssetRomBase(rdram).get(), ModelAssetVirtualBase(rdram).get(), from}));
    call(SysMem_DmaCopy, rdram, ctx, {rom, to, size});
}

// Expects `count` objects lying back to back from `first`. The flags are added to those already
// set, and a null `first` means there is nothing to mark.
void flag_objects(uint8_t* rdram, GuestAddr first, uint32_t count) {
    if (first == 0) return;
    for (uint32_t i = 0; i < count; ++i) {
        const View<GfxObject> o(rdram, first + GfxObject::kSize * i);
        o[GfxObject::flags] = o[GfxObject::flags] | kWindowFlags;
    }
}

void build_field(uint8_t* rdram, recomp_context* ctx, uint32_t layout) {
    if (layout >= kLayouts) {
        // Clears the pointer rather than leaving it, so that a field from an earlier area is not
        // taken for this one's.
        CurrentTileField(rdram) = 0u;
        return;
    }
    const GuestAddr field = heap_alloc(rdram, ctx, TileField::kSize);
    CurrentTileField(rdram) = field;
    if (field == 0) {
        warn("tile field: no room for its record; the walker stays blocked");
        return;
    }
    const View<TileField> f(rdram, field);
    const GuestAddr grid = heap_alloc(rdram, ctx, kGridBytes);
    // Both pointers are written before the grid is tested, so a record left without a grid holds 0
    // in them and not old heap contents.
    f[TileField::grid] = grid;
    f[TileField::map] = 0u;
    if (grid == 0) {
        warn("tile field: no room for its grid; the walker stays blocked");
        return;
    }
    for (uint32_t i = 0; i < kGridBytes; ++i) store_byte(rdram, grid + i, 0);
    // kGrids is a table of addresses, one word per layout. The 64 bytes copied are one byte for
    // each tile of the 8 by 8 field given to the next call.
    asset_copy(rdram, ctx, load<uint32_t>(rdram, kGrids + 4 * layout), grid, kGridBytes);
    call(func_80043F14, rdram, ctx, {8u, 8u, kMaskTable, field});
}

void fill_zone(uint8_t* rdram, recomp_context* ctx, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t v) {
    call(func_80044248, rdram, ctx, {x0, y0, x1, y1, v, kZoneRowBytes});
}

// Each rectangle is four unsigned halfwords: x0, y0, x1, y1. Its zone value is its position plus
// one, so the third one, at list + 16, is filled with 3 and the loop never writes 0. Reordering
// the table would therefore renumber the zones.
void fill_rectangles(uint8_t* rdram, recomp_context* ctx, uint32_t layout) {
    const uint32_t count = load_byte(rdram, kRectangleCounts + layout);
    const GuestAddr list = load<uint32_t>(rdram, kRectangles + 4 * layout);
    for (uint32_t i = 0; i < count; ++i) {
        const GuestAddr r = list + 8 * i;
        fill_zone(rdram, ctx, load<uint16_t>(rdram, r), load<uint16_t>(rdram, r + 2), load<uint16_t>(rdram, r + 4),
                  load<uint16_t>(rdram, r + 6), i + 1);
    }
}

void build_walker(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr o = heap_alloc(rdram, ctx, GfxObject::kSize);
    const GuestAddr r = o != 0 ? heap_alloc(rdram, ctx, SpriteRecord::kSize) : 0u;
    // One test covers both failures, because the record is not requested when the object could not
    // be had. An object without its record is given back and both scene words become 0, so no
    // half-built pair is left behind.
    if (r == 0) {
        heap_release(rdram, ctx, o);
        WalkerSprite(rdram) = 0u;
        WalkerSpriteRecord(rdram) = 0u;
        warn("tile field: no room for the walker's sprite; it is not drawn");
        return;
    }
    WalkerSprite(rdram) = o;
    WalkerSpriteRecord(rdram) = r;
    call(func_80099E2C, rdram, ctx, {o});
    const View<GfxObject> obj(rdram, o);
    obj[GfxObject::pos(2)] = 0.0f;
    obj[GfxObject::flags] = 0x40004u;
    obj[GfxObject::scale(2)] = WalkerDepthScale(rdram).get();
    obj[GfxObject::order_key] = 0;
    obj[GfxObject::chunk_bands] = 0u;
    obj[GfxObject::chunk_map] = 0u;
    obj[GfxObject::cameraMask] = 32;
    call(func_800B1B04, rdram, ctx, {o, r});
    // The sprite record must already be attached by the call before. The walker starts with image
    // kStanding of group 1, matching the SceneStep that func_80046980 sets.
    call(func_800B1F0C, rdram, ctx, {o, r, 1u << 16 | walk::kStanding, 3u, 0.0f, 0.0f, 0u});
}

// Turns 8-byte source entries into a linked list. The first two coordinates are unsigned
// halfwords, the third is signed, and the last halfword becomes the id.
void build_items(uint8_t* rdram, recomp_context* ctx, uint32_t layout) {
    const uint32_t count = load_byte(rdram, kItemCounts + layout);
    if (count == 0) return;
    const GuestAddr src = load<uint32_t>(rdram, kItems + 4 * layout);
    const GuestAddr list = heap_alloc(rdram, ctx, count * SceneItem::kSize);
    SceneGate(rdram) = list;
    if (list == 0) {
        warn("tile field: no room for its %u items; left out", count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const GuestAddr s = src + 8 * i;
        const View<SceneItem> it(rdram, list + SceneItem::kSize * i);
        it[SceneItem::pos(0)] = static_cast<float>(load<uint16_t>(rdram, s));
        it[SceneItem::pos(1)] = static_cast<float>(load<uint16_t>(rdram, s + 2));
        it[SceneItem::pos(2)] = static_cast<float>(load<int16_t>(rdram, s + 4));
        it[SceneItem::value] = 0.0f;
        it[SceneItem::state] = 0;
        it[SceneItem::id] = load<uint16_t>(rdram, s + 6);
        // The records are contiguous, so the next one is simply one size further on. With three
        // items, the first two point ahead and the third holds 0, which ends the list.
        it[SceneItem::next] = i + 1 < count ? it.addr() + SceneItem::kSize : 0u;
    }
}

void build_markers(uint8_t* rdram, recomp_context* ctx, uint32_t layout) {
    const uint32_t count = load_byte(rdram, kMarkerCounts + layout);
    // Cleared first, so that both a layout without markers and a failed allocation leave the word
    // at 0.
    SceneCreature(rdram) = 0u;
    if (count == 0) return;
    const GuestAddr src = load<uint32_t>(rdram, kMarkers + 4 * layout);
    // One record more than there are markers, for the end mark: unlike items, markers carry no
    // links, and a reader stops at kind kEnd. With three markers the fourth record gets only its
    // kind written.
    const GuestAddr list = heap_alloc(rdram, ctx, count * SceneMarker::kSize + SceneMarker::kSize);
    if (list == 0) {
        warn("tile field: no room for its %u markers; left out", count);
        return;
    }
    SceneCreature(rdram) = list;
    for (uint32_t i = 0; i < count; ++i) {
        const GuestAddr s = src + 8 * i;
        const View<SceneMarker> m(rdram, list + SceneMarker::kSize * i);
        m[SceneMarker::a] = static_cast<float>(load<uint16_t>(rdram, s));
        m[SceneMarker::b] = static_cast<float>(load<uint16_t>(rdram, s + 2));
        m[SceneMarker::c] = static_cast<float>(load<int16_t>(rdram, s + 4));
        // Stored kinds start 6 above the table's: a source value of 2 becomes 8. Only the low byte
        // is kept.
        m[SceneMarker::kind] = static_cast<uint8_t>(load<uint16_t>(rdram, s + 6) + 6);
    }
    View<SceneMarker>(rdram, list + SceneMarker::kSize * count)[SceneMarker::kind] = SceneMarker::kEnd;
}

// Each figure carries its drawing object and sprite record inside its own record, so a single
// allocation covers them all and they share one lifetime. The source entries are 6 bytes, three
// signed halfwords for the position.
void build_figures(uint8_t* rdram, recomp_context* ctx, uint32_t layout) {
    const uint32_t count = load_byte(rdram, kFigureCounts + layout);
    SceneMarkers(rdram) = 0u;
    if (count == 0) return;
    const GuestAddr src = load<uint32_t>(rdram, kFigures + 4 * layout);
    const GuestAddr list = heap_alloc(rdram, ctx, count * SceneFigure::kSize);
    if (list == 0) {
        warn("tile field: no room for its %u figures; left out", count);
        return;
    }
    SceneMarkers(rdram) = list;
    for (uint32_t i = 0; i < count; ++i) {
        const GuestAddr s = src + 6 * i;
        const View<SceneFigure> fig(rdram, list + SceneFigure::kSize * i);
        for (uint32_t axis = 0; axis < 3; ++axis) fig[SceneFigure::pos(axis)] = static_cast<float>(load<int16_t>(rdram, s + 2 * axis));
        const GuestAddr o = fig.addr() + SceneFigure::kObject, r = fig.addr() + SceneFigure::kRecord;
        call(func_80099E2C, rdram, ctx, {o});
        call(func_800B1B04, rdram, ctx, {o, r});
        call(func_800B1F0C, rdram, ctx, {o, r, 61u << 16 | 101u, 28u, 0.0f, 0.0f, 0u});
        fig[SceneFigure::half1C] = 0;
        fig[SceneFigure::half20] = 0;
        fig[SceneFigure::half1E] = 0;
        fig[SceneFigure::word14] = 0u;
        fig[SceneFigure::word0C] = 0u;
        // The same image number as in the call above; the two have to be changed together.
        fig[SceneFigure::image] = 101u;
        const View<GfxObject> obj(rdram, o);
        // The flags are read back and extended, so whatever the set-up calls put there is kept.
        obj[GfxObject::flags] = obj[GfxObject::flags] | 0x2004u;
        obj[GfxObject::scale(2)] = FigureDepthScale(rdram).get();
        obj[GfxObject::cameraMask] = 32;
        fig[SceneFigure::next] = i + 1 < count ? fig.addr() + SceneFigure::kSize : 0u;
    }
}

void build_texts(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr table = heap_alloc(rdram, ctx, 4 * kTexts);
    SceneTextTable(rdram) = table;
    if (table == 0) {
        warn("tile field: no room for its text table; no texts");
        return;
    }
    for (uint32_t i = 0; i < kTexts; ++i) {
        const GuestAddr text = heap_alloc(rdram, ctx, kTextBytes);
        // Stored before the test, so a text that found no room has a 0 entry, which scene_text
        // passes on. The loop then continues, because later texts may still fit.
        store<uint32_t>(rdram, table + 4 * i, text);
        if (text == 0) {
            warn("tile field: no room for text %u; left out", i);
            continue;
        }
        // The qualifier matters: inside this unnamed namespace, plain kTexts is the count of eight
        // and hides the address of the same name.
        asset_copy(rdram, ctx, tile_layout::kTexts + kTextStride * i, text, kTextBytes);
    }
}

}  // namespace

extern "C" {

void func_80046980(uint8_t* rdram, recomp_context* ctx) {
    // Bit 15 is dropped and the remaining number halved: 0x8005 gives variant 5 and layout 2.
    // Variants 14 and 15 both use layout 7, and 16 is the first with no layout.
    const uint32_t variant = static_cast<uint16_t>(AreaEntryIndex(rdram)) & 0x7FFFu;
    const uint32_t layout = variant >> 1;
    // The layout tables hold eight layouts; past them the scene has no field (the walker is
    // blocked everywhere) and none of the layout's lists.
    const bool known = layout < kLayouts;
    if (!known) warn("tile field: variant %u names layout %u, past the game data's %u; the field stays empty", variant, layout, kLayouts);

    // Makes the area's matrix pool. func_80043DC0 makes one itself only when it finds no set-up
    // routine, so this one has to.
    call(func_800AF060, rdram, ctx, {kMatrices});
    call(func_800A41B4, rdram, ctx, {kDrawRecords});
    call(func_800A5624, rdram, ctx, {2u, kLights});
    PlacedModelRadius(rdram) = 100.0f;
    ProjectionNear(rdram) = 2;

    SceneFlags(rdram) = uint16_t{0};
    flag_objects(rdram, LayerGroups(rdram, 2)[LayerGroup::first], 4);
    flag_objects(rdram, MessageTextObjects(rdram), 3);

    build_field(rdram, ctx, layout);
    call(func_800AF92C, rdram, ctx, {kModelPack});
    call(func_800AF72C, rdram, ctx, {kTilePack});
    build_walker(rdram, ctx);

    SceneState(rdram) = 0;
    SceneStep(rdram) = walk::kStanding;
    LabelShowFrames(rdram) = 0;
    SceneAuxB(rdram) = 0.0f;
    SceneAuxA(rdram) = 0.0f;
    SceneTurnX(rdram) = 0.0f;
    SceneTurnZ(rdram) = 0.0f;
    ScenePosY(rdram) = kWalkerY;
    // Only variant 0 sets a start position and heading. The others keep the X, Z and turn already
    // in these words, so those must be in place before this runs.
    if (variant == 0) {
        SceneTurnY(rdram) = 0.0f;
        ScenePosX(rdram) = kStartX;
        ScenePosZ(rdram) = StartZ(rdram).get();
    }
    SceneSpeed(rdram) = Speed(rdram).get();
    const View<SceneLookAtRecord> look(rdram, SceneLookAt.addr);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        look[SceneLookAtRecord::scale(axis)] = 1.0f;
        // Gives the up vector (0, 1, 0).
        look[SceneLookAtRecord::up(axis)] = axis == 1 ? 1.0f : 0.0f;
    }
    SceneCameraDistance(rdram) = 1.0f;
    // Variant 0 starts still; the others walk in from their entrance before the pad counts.
    CharacterLastAction(rdram) = variant == 0 ? int16_t{0} : int16_t{4};
    SceneTimer(rdram) = variant == 0 ? 0.0f : 70.0f;

    if (known) {
        fill_rectangles(rdram, ctx, layout);
        // Keyed on the variant and not the layout, since variant 15 shares layout 7 but does not
        // get this extra zone. It comes after the layout's own rectangles and uses the same value
        // as the third of them.
        if (variant == 14) fill_zone(rdram, ctx, 20, 145, 20, 148, 3);
        SceneRecord(rdram) = load<uint32_t>(rdram, kExitTables + 4 * layout);
    } else {
        SceneRecord(rdram) = 0u;
    }

    const GuestAddr models = heap_alloc(rdram, ctx, 4 * 8);
    SceneDisplayLists(rdram) = models;
    if (models == 0) {
        warn("tile field: no room for its model table; no models");
    } else {
        for (uint32_t i = 0; i < 8; ++i) {
            // Each entry keeps the word returned for its model, in the order of kModels, so a
            // model is later found by its position in that list.
            store<uint32_t>(rdram, models + 4 * i,
                            static_cast<uint32_t>(call(func_800AFB70, rdram, ctx, {uint32_t{kModels[i]}, 1u, 0u})));
        }
    }
    if (known) {
        build_items(rdram, ctx, layout);
        build_markers(rdram, ctx, layout);
        build_figures(rdram, ctx, layout);
    } else {
        // Without a layout the builders that normally reset these words do not run, so they are
        // cleared here.
        SceneCreature(rdram) = 0u;
        SceneMarkers(rdram) = 0u;
    }
    build_texts(rdram, ctx);
    call(func_800220F4, rdram, ctx, {63u});
}
}
