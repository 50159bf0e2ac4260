/*
 * Runs the map screen, where a marker travels between linked nodes, the reached node's picture
 * rises and spins, and A or Z leaves for the area behind that node. The loop waits for scheduler
 * messages. A retrace message leads to a frame, whose map step steers, moves the marker or counts
 * down a departure, then blinks one layer and draws. Navigation state sits in the loop's guest
 * stack frame and is passed on by address, while the node table, text block and palette copies are
 * reached through guest globals. Palette copies belong to the loaded view: they are made after it
 * is in place and dropped before it is released. Helpers call one another partly through the
 * exported functions at the end, so both routes must keep the same behaviour.
 */
#include "game/loops/map_navigation.h"
#include "game/scenes/props.h"
#include "game/scenes/scene_dispatch.h"

#include <cmath>

#include "game/loops/area_views.h"
#include "game/audio/interface.h"
#include "game/system/controller.h"
#include "game/loops/frame_loop.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/graphics/layers.h"
#include "game/loops/main_loop.h"
#include "game/system/mtxutil.h"
#include "game/system/os_imports.h"
#include "game/loops/process.h"
#include "game/rules/event_flags.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/resources/sprite_assets.h"
#include "game/events/event_data.h"
#include "game/residents/registry.h"
#include "game/residents/screen_capture.h"
#include "game/standins.h"
#include "game/world/world_object_frame.h"
#include "game/world/debug_overlays.h"
#include "game/loops/status_screen.h"
#include "game/loops/sysmain.h"
#include "game/system/sysmem.h"
#include "recomp/guest_memory.h"
#include "game/world/frame_services.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

using State = View<MapNavState>;
using Object = View<GfxObject>;

constexpr float kStickThreshold = 50.0f;
// Length of a marker move in frame steps. Velocity is distance divided by this, so a target 40
// units away is approached at 5 units per step.
constexpr float kMoveSteps = 8.0f;
constexpr float kMarkerYOffset = 6.0f;
// The leave countdown starts at 30 and the text goes once fewer than 13 steps remain. The last
// value counts the final steps of a marker move, in which the old picture is no longer drawn.
constexpr float kLeaveSteps = 30.0f, kTextDropSteps = 13.0f, kHideBeforeArrival = 4.0f;
// Phase lengths in frame steps. They share one timer in the state, so the picture can be in only
// one timed phase at once.
constexpr float kRiseSteps = 10.0f, kStillSteps = 120.0f, kFlySteps = 30.0f, kFlownSteps = 400.0f;
constexpr float kPictureLift = 16.0f, kFullScale = 1.5f, kFlyTargetX = 0.0f, kFlyTargetY = 12.0f;
constexpr float kSpinX = 1.0f, kSpinY = 2.0f;
constexpr int32_t kPictureOrder = 60, kMarkerOrder = 60;
constexpr uint16_t kMapCameraMask = 0x20;
constexpr uint32_t kPictureSpriteKind = 0x245;
constexpr int32_t kCaptureTransition = 11;
constexpr int16_t kCaptureFlag = 0x4;
constexpr uint32_t kLayersPerGroup = 4;
// With a step of 4, a full fade between 0 and 175 takes about 44 frame steps in either direction.
constexpr int16_t kBlinkTop = 175, kBlinkStep = 4;
constexpr Field<int16_t> kAlphaStep{0x120};  // a blinking layer's alpha change per frame step
// Palette entries: the blinking band (240-247), its alternative (232-239) and the flag marks.
constexpr uint32_t kAltBand = 0x1D0, kBlinkBand = 0x1E0, kFlagBand = 0x1F0, kBandEntries = 8;
// A node's text is one message-window string block; larger ones are not texts.
constexpr uint32_t kMaxNodeText = 0x10000;

// The menu shortcut: the event-scene area it opens and the state bit of its press.
constexpr int16_t kShortcutArea[2] = {11, 24};
constexpr uint32_t kShortcutPressed = 0x1;
constexpr int32_t kEventResident = 3;
constexpr uint32_t kShortcutCaptureFlags = 0x48;
constexpr uint16_t kShortcutCameraMask = 16;

float frame_step(uint8_t* rdram) { return FrameStep(rdram); }

// The group's first object is looked up again at each call, so the address stays right after a
// view reload. The index is not range-checked here.
GuestAddr group0_object(uint8_t* rdram, uint32_t i) { return LayerGroups(rdram, 0)[LayerGroup::first] + GfxObject::kSize * i; }

// The node record n of `table`, or 0 when the table has no such record.
GuestAddr node_at(uint8_t* rdram, GuestAddr table, int32_t n) {
    // The zero test comes first because counting walks the table's records from its address up to
    // the end record. Each lookup repeats that walk.
    if (table == 0 || n < 0 || n >= map_node_count(rdram, table)) return 0;
    return table + MapNode::kSize * static_cast<uint32_t>(n);
}

// The map point n of view group 0's polygon set, or 0.
GuestAddr point_at(uint8_t* rdram, int32_t n) {
    const GuestAddr set = group0_polygons(rdram);
    if (set == 0 || n < 0 || n >= polygon_count(rdram, set)) return 0;
    return set + AreaPolygon::kSize * static_cast<uint32_t>(n);
}

// A node the marker can stand on: a record of the current map's table with a map point.
bool node_placeable(uint8_t* rdram, int32_t n) { return node_at(rdram, MapNodeTable(rdram), n) != 0 && point_at(rdram, n) != 0; }

// The marker's spot on map point `point`: the rectangle's centre, 6.0 lower.
void spot(uint8_t* rdram, GuestAddr point, float& x, float& y) {
    const View<AreaPolygon> p(rdram, point);
    // The sums are halved as doubles, so odd sums keep their half. Edges 10 and 21 give x = 15.5,
    // and edges 40 and 60 give y = 50 + 6 = 56.
    const int32_t sx = p[AreaPolygon::h(0)] + p[AreaPolygon::h(2)], sy = p[AreaPolygon::h(1)] + p[AreaPolygon::h(3)];
    x = static_cast<float>(static_cast<double>(sx) * 0.5);
    y = static_cast<float>(static_cast<double>(sy) * 0.5 + kMarkerYOffset);
}

// Puts the marker at rest on node n: position equals target, the timer is 0 and current equals
// next. The caller must have checked node_placeable first, since the point address is used here
// without a test.
void place_on(uint8_t* rdram, const State& s, int32_t n) {
    float x = 0, y = 0;
    spot(rdram, point_at(rdram, n), x, y);
    s[MapNavState::marker_pos(0)] = x;
    s[MapNavState::marker_pos(1)] = y;
    s[MapNavState::marker_target(0)] = x;
    s[MapNavState::marker_target(1)] = y;
    s[MapNavState::marker_timer] = 0.0f;
    s[MapNavState::current] = n;
    s[MapNavState::next] = n;
}

// Works in two modes. With both ids -1 it starts a timed move towards the node in next. Otherwise
// it places the marker at once, on the point leading to area (a1, a2), else on the remembered
// node, else on node 0.
void place_marker(uint8_t* rdram, const State& s, int32_t a1, int32_t a2) {
    const GuestAddr set = group0_polygons(rdram);
    if (set == 0) return;
    if (a1 == -1 && a2 == -1) {
        const int32_t next = s[MapNavState::next];
        const GuestAddr point = point_at(rdram, next);
        if (point == 0) {
            // Nothing has been written at this point, so position, target and timer keep their old
            // values.
            warn("map: node %d has no map point; the marker stays", next);
            return;
        }
        float x = 0, y = 0;
        spot(rdram, point, x, y);
        s[MapNavState::marker_target(0)] = x;
        s[MapNavState::marker_target(1)] = y;
        // The timer and the velocity must use the same step count, or the marker would stop short
        // of the target or run past it before the arrival snaps it into place.
        s[MapNavState::marker_timer] = kMoveSteps;
        for (uint32_t axis = 0; axis < 2; ++axis) {
            s[MapNavState::marker_velocity(axis)] = (s[MapNavState::marker_target(axis)] - s[MapNavState::marker_pos(axis)]) / kMoveSteps;
        }
        return;
    }
    const int32_t points = polygon_count(rdram, set);
    for (int32_t i = 0; i < points; ++i) {
        const View<AreaPolygon> p(rdram, set + AreaPolygon::kSize * static_cast<uint32_t>(i));
        // The ids arrive as sign-extended 32-bit values and are cut to 16 bits to match the stored
        // form: -2 is compared as 0xFFFE.
        if (p[AreaPolygon::area1] != static_cast<uint16_t>(a1) || p[AreaPolygon::area2] != static_cast<uint16_t>(a2)) continue;
        // A matching point without a node record ends the search. Later points are not tried, and
        // the resume node below decides instead.
        if (!node_placeable(rdram, i)) break;
        return place_on(rdram, s, i);
    }
    // The remembered node number only has meaning on the map it was saved on. On another map it is
    // reset to 0 before use.
    if (MapResumeMap(rdram) != CurrentAreaId.b(rdram)) MapResumeNode(rdram) = int16_t{0};
    int32_t n = MapResumeNode(rdram);
    if (!node_placeable(rdram, n)) {
        warn("map: resume node %d is not on this map; node 0 instead", n);
        n = 0;
        if (!node_placeable(rdram, n)) {
            warn("map: node 0 is not on this map either; the marker is not placed");
            return;
        }
    }
    place_on(rdram, s, n);
}

// Clearing the word after the free makes repeated calls harmless, which leave_countdown relies on
// when it calls this on several steps in a row.
void release_node_text(uint8_t* rdram, recomp_context* ctx) {
    if (MapNodeText(rdram) == 0) return;
    call(SysMem_Free, rdram, ctx, {MapNodeText(rdram).get()});
    MapNodeText(rdram) = 0u;
}

// Reads node n's text from ROM into a new heap block. The caller owns the block and must free it;
// 0 means there is no text, whatever the cause.
GuestAddr node_text(uint8_t* rdram, recomp_context* ctx, int32_t n) {
    if (node_at(rdram, MapNodeTable(rdram), n) == 0) return 0;
    const GuestAddr rom = load<uint32_t>(rdram, EventAssetArea.rom_word), base = load<uint32_t>(rdram, EventAssetArea.base_word);
    auto rom_of = [&](GuestAddr virt) { return static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx, {virt, base, rom})); };
    // The table holds one 32-bit offset per text, and a text ends where the next begins. For node
    // 3 the two words at +12 and +16 are read, so the last node needs a word after its own.
    const GuestAddr offsets = MapTextOffsets(rdram) + 4 * static_cast<uint32_t>(n);
    // ROM positions are worked out relative to the start of the event assets, so an address below
    // that start has no valid translation.
    if (offsets < base || MapTextBase(rdram) < base) {
        warn("map: text table 0x%08X lies outside the event assets", offsets);
        return 0;
    }
    // The copy writes to a guest address, so the two offsets need scratch space on the guest stack
    // rather than in a host variable.
    StackFrame frame(ctx, 0x18);
    const GuestAddr pair = frame.addr(0x10);
    if (call(SysMem_DmaCopy, rdram, ctx, {rom_of(offsets), pair, 8u}) != 0) return 0;
    const uint32_t start = load<uint32_t>(rdram, pair), end = load<uint32_t>(rdram, pair + 4);
    // The order test comes first, so the unsigned subtraction cannot wrap. Offsets 0x40 and 0x90
    // give a text of 0x50 bytes.
    if (end <= start || end - start > kMaxNodeText) {
        warn("map: text of node %d runs from 0x%X to 0x%X; no text", n, start, end);
        return 0;
    }
    const GuestAddr block = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {end - start}));
    if (block == 0) return 0;
    if (call(SysMem_DmaCopy, rdram, ctx, {rom_of(MapTextBase(rdram) + start), block, end - start}) != 0) {
        warn("map: text of node %d could not be read", n);
        // The block has not been handed to anyone yet, so it must be freed here or it would be
        // lost.
        call(SysMem_Free, rdram, ctx, {block});
        return 0;
    }
    return block;
}

// ---- palettes ----------------------------------------------------------------------------

// The palette count of view group 0 when `block` holds that many palettes; else 0.
uint32_t usable_palettes(uint8_t* rdram, GuestAddr block, uint32_t per_palette) {
    // The count comes from the group's first object, whichever block is being tested. The caller's
    // bytes per palette decide whether one set or two must fit.
    const int32_t count = Object(rdram, group0_object(rdram, 0))[GfxObject::palette_count];
    if (count <= 0 || block == 0) return 0;
    uint32_t room = heap_block_room(rdram, block);
    // When the heap reports no room for the address, the limit becomes the distance to the end of
    // console RAM. An address outside RAM gets 0, and then no count fits.
    if (room == 0) room = in_console_ram(block) ? kRamEnd - block : 0;
    // The product is taken in 64 bits, so a large count cannot wrap round to a small size and pass
    // the test.
    if (uint64_t{static_cast<uint32_t>(count)} * per_palette > room) {
        warn("map: %d palettes do not fit the block at 0x%08X", count, block);
        return 0;
    }
    return static_cast<uint32_t>(count);
}

void point_group0_at(uint8_t* rdram, GuestAddr palettes) {
    // The four layers share one palette block, so they have to be switched together.
    for (uint32_t i = 0; i < kLayersPerGroup; ++i) Object(rdram, group0_object(rdram, i))[GfxObject::palette] = palettes;
}

// Two copies of view group 0's palettes, for the blinking band; none (no colour cycling, the
// word 0) for a view without palettes or without heap for them.
void prepare_palettes(uint8_t* rdram, recomp_context* ctx) {
    // The original address is saved before anything else changes, because func_80009F10 later
    // points the group back at it. The copies word is set to 0 at once, so an early return leaves
    // swapping and dropping with nothing to do.
    const Object first(rdram, group0_object(rdram, 0));
    const GuestAddr saved = first[GfxObject::palette];
    MapSavedPalette(rdram) = saved;
    MapPaletteCopies(rdram) = 0u;
    const uint32_t count = usable_palettes(rdram, saved, kPaletteBytes);
    if (count == 0) return;
    // Size in bytes of one full set. The heap block holds two sets back to back, and the second
    // starts at this offset.
    const uint32_t half = count * kPaletteBytes;
    const GuestAddr copies = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {2 * half}));
    if (copies == 0) {
        warn("map: no heap for the palette copies; the map's colours stay still");
        return;
    }
    first[GfxObject::palette] = copies;
    MapPaletteCopies(rdram) = copies;
    // The copy length is given in 16-bit units, hence half / 2 here and a plain entry count for
    // the band below.
    call(SysMem_Copy16, rdram, ctx, {copies, saved, half / 2});
    call(SysMem_Copy16, rdram, ctx, {copies + half, saved, half / 2});
    // Only the second copy is changed: its blinking band takes the eight alternative colours from
    // the first copy. Switching the group between the copies then changes those colours without
    // rewriting a palette. The band offsets are in bytes, so entry 240 lies at 0x1E0.
    call(SysMem_Copy16, rdram, ctx, {copies + half + kBlinkBand, copies + kAltBand, kBandEntries});
    MapPaletteToggle(rdram) = 0u;
    // func_80009D34 works on the block the first object points at, so the pointer is aimed at each
    // copy in turn. This must follow the band copy, since the flag marks take their colours from
    // each copy's own blinking band.
    first[GfxObject::palette] = copies;
    call(func_80009D34, rdram, ctx, {MapNodeTable(rdram).get()});
    first[GfxObject::palette] = copies + half;
    call(func_80009D34, rdram, ctx, {MapNodeTable(rdram).get()});
    // With the toggle at 0 this points all four layers at the first copy, replacing the temporary
    // pointer to the second. It also flips the toggle, which is set back to 0 afterwards.
    call(func_80009E5C, rdram, ctx);
    MapPaletteToggle(rdram) = 0u;
}

// Group 0 back on its own palettes and the copies freed; the word 0 after.
void drop_palette_copies(uint8_t* rdram, recomp_context* ctx) {
    if (MapPaletteCopies(rdram) == 0) return;
    // The layers must leave the copies before the block is freed, or they would go on using
    // released memory.
    call(func_80009F10, rdram, ctx);
    call(SysMem_Free, rdram, ctx, {MapPaletteCopies(rdram).get()});
    MapPaletteCopies(rdram) = 0u;
}

// ---- the picture ---------------------------------------------------------------------------

void advance(const State& s, Field<float> value, Field<float> step, float frames) { s[value] = s[value] + s[step] * frames; }

void advance_object(const Object& o, Field<float> value, const State& s, Field<float> step, float frames) {
    o[value] = o[value] + s[step] * frames;
}

void move_picture(const State& s, const Object& pic, float fs) {
    for (uint32_t axis = 0; axis < 2; ++axis) advance_object(pic, GfxObject::pos(axis), s, MapNavState::picture_velocity(axis), fs);
}

void picture_to_target(const State& s, const Object& pic) {
    for (uint32_t axis = 0; axis < 2; ++axis) pic[GfxObject::pos(axis)] = s[MapNavState::picture_target(axis)].get();
}

void spin(const State& s, const Object& pic, float fs) {
    for (uint32_t axis = 0; axis < 2; ++axis) advance_object(pic, GfxObject::rot(axis), s, MapNavState::spin_step(axis), fs);
}

// Advances the picture by one frame. After arrival it rises for 10 steps, holds still for 120 and
// then spins without limit. A departure replaces this with a 30-step flight and a wait. The timer
// is tested before it is reduced, so a phase ends on the call after it runs out.
void animate_picture(uint8_t* rdram, const State& s) {
    const Object pic = s[MapNavState::picture];
    const float fs = frame_step(rdram);
    const uint32_t flags = s[MapNavState::flags];
    const bool running = s[MapNavState::phase_timer] > 0.0f;
    if ((flags & map_flag::kPictureRising) != 0) {
        if (running) {
            move_picture(s, pic, fs);
            advance_object(pic, GfxObject::scale(2), s, MapNavState::scale_step, fs);
            s[MapNavState::phase_timer] = s[MapNavState::phase_timer] - fs;
        } else {
            // Frame steps need not add up to exactly 10, so position and scale are set to their
            // final values instead of being left where the additions ended.
            picture_to_target(s, pic);
            pic[GfxObject::scale(2)] = kFullScale;
            s[MapNavState::flags] = flags & ~map_flag::kPictureRising;
            s[MapNavState::phase_timer] = kStillSteps;
        }
    } else if ((flags & map_flag::kPictureFlying) != 0) {
        if (running) {
            move_picture(s, pic, fs);
            spin(s, pic, fs);
            advance_object(pic, GfxObject::scale(2), s, MapNavState::scale_step, fs);
            s[MapNavState::phase_timer] = s[MapNavState::phase_timer] - fs;
        } else {
            picture_to_target(s, pic);
            // The flight aims for a full turn of 360 degrees, which looks the same as 0. Setting 0
            // removes the rounding left by the steps.
            pic[GfxObject::rot(0)] = 0.0f;
            pic[GfxObject::rot(1)] = 0.0f;
            s[MapNavState::flags] = flags & ~map_flag::kPictureFlying;
            // While this wait runs the picture is not turned. That matters because spin_step still
            // holds the fast rates of the flight.
            s[MapNavState::phase_timer] = kFlownSteps;
        }
    } else if (running) {
        s[MapNavState::phase_timer] = s[MapNavState::phase_timer] - fs;
    } else {
        // Reached only when neither motion flag is set and the timer has run out, which after a
        // rise means the hold is over.
        spin(s, pic, fs);
    }
}

// Starts the flight from wherever the picture is now, so it also works from the middle of a spin.
// Position, scale and both angles are given rates that reach their goals in the same 30 steps.
void fly_off(uint8_t* rdram, const State& s) {
    const Object pic = s[MapNavState::picture];
    s[MapNavState::flags] |= map_flag::kPictureFlying;
    s[MapNavState::picture_target(0)] = kFlyTargetX;
    s[MapNavState::picture_target(1)] = kFlyTargetY;
    s[MapNavState::phase_timer] = kFlySteps;
    for (uint32_t axis = 0; axis < 2; ++axis) {
        s[MapNavState::picture_velocity(axis)] = (s[MapNavState::picture_target(axis)] - pic[GfxObject::pos(axis)]) / kFlySteps;
    }
    // The rate is the remaining scale change over 30 steps, computed in double and rounded to
    // float once at the end.
    s[MapNavState::scale_step] =
        static_cast<float>((MapFlyOffScale(rdram) - static_cast<double>(pic[GfxObject::scale(2)].get())) / static_cast<double>(kFlySteps));
    for (uint32_t axis = 0; axis < 2; ++axis) {
        // Whole degrees, the turn's sign kept, so the fly-off ends upright.
        const float r = static_cast<float>(std::fmod(std::trunc(static_cast<double>(pic[GfxObject::rot(axis)].get())), 360.0));
        pic[GfxObject::rot(axis)] = r;
        // An angle of 725.6 becomes 725, then 5, and turns 355 / 30, about 11.83 degrees per step.
        // An angle of -30.5 becomes -30 and turns 390 / 30 = 13 per step. Both reach 360 together.
        s[MapNavState::spin_step(axis)] = static_cast<float>((360.0 - r) / static_cast<double>(kFlySteps));
    }
}

// Sets up the picture of the node just reached. Current and the marker position must already be
// final, because the node is looked up from the one and the picture starts at the other.
void arrive(uint8_t* rdram, recomp_context* ctx, const State& s, GuestAddr table) {
    const Object pic = s[MapNavState::picture];
    const GuestAddr sprite = s.addr() + MapNavState::sprite;
    // The old picture uses the same object and sprite record as the new one, so it is dealt with
    // before they are set up again.
    if ((s[MapNavState::flags] & map_flag::kPictureHidden) != 0) {
        call(func_800B1BC8, rdram, ctx, {pic.addr(), sprite});
        s[MapNavState::flags] = s[MapNavState::flags] & ~map_flag::kPictureHidden;
    }
    const GuestAddr node = node_at(rdram, table, s[MapNavState::current]);
    if (node == 0) return;
    const View<MapNode> n(rdram, node);
    const int32_t picture = n[MapNode::picture];
    // -1 marks a node without a picture. The shown flag is not set, so nothing is started for it.
    if (picture == -1) return;
    s[MapNavState::flags] |= map_flag::kPictureShown | map_flag::kPictureRising;
    call(func_800B1B04, rdram, ctx, {pic.addr(), sprite});
    // The sprite id carries the picture number in its upper 16 bits and the kind in the lower:
    // picture 3 gives 0x00030245.
    call(func_800B1F0C, rdram, ctx,
         {pic.addr(), sprite, (static_cast<uint32_t>(picture) << 16) | kPictureSpriteKind, n[MapNode::palette].get(), float_bits(0.0f),
          float_bits(0.0f), 0u});
    pic[GfxObject::flags] = (pic[GfxObject::flags] & ~0x848u) | gfx_flag::kKeepRotation | gfx_flag::kBilinear;
    for (uint32_t axis = 0; axis < 3; ++axis) pic[GfxObject::rot(axis)] = 0.0f;
    pic[GfxObject::order_key] = kPictureOrder;
    pic[GfxObject::cameraMask] = kMapCameraMask;
    const float mx = s[MapNavState::marker_pos(0)], my = s[MapNavState::marker_pos(1)];
    pic[GfxObject::pos(0)] = mx;
    pic[GfxObject::pos(1)] = my;
    // The picture starts at the marker and ends 16 units further along y. Over 10 steps that is
    // 1.6 per step, while x has no distance to cover.
    s[MapNavState::picture_target(0)] = mx;
    s[MapNavState::picture_target(1)] = my + kPictureLift;
    s[MapNavState::phase_timer] = kRiseSteps;
    for (uint32_t axis = 0; axis < 2; ++axis) {
        s[MapNavState::picture_velocity(axis)] = (s[MapNavState::picture_target(axis)] - pic[GfxObject::pos(axis)]) / kRiseSteps;
    }
    pic[GfxObject::scale(2)] = 0.0f;
    // Equals 0.15 per step, from scale 0 to 1.5 in 10 steps. The numbers repeat kFullScale and
    // kRiseSteps, so a change to either constant has to be made here as well.
    s[MapNavState::scale_step] = static_cast<float>(1.5 / 10.0);
    s[MapNavState::spin_step(0)] = kSpinX;
    s[MapNavState::spin_step(1)] = kSpinY;
}

// ---- the map step --------------------------------------------------------------------------

bool entering_area(uint8_t* rdram) { return (GameStateFlags(rdram) & game_flag::kTransitionRunning) != 0; }

// Runs in place of steering and moving once a departure has begun. It counts marker_timer down
// from 30, drops the text on the way and requests the area change at 0.
void leave_countdown(uint8_t* rdram, recomp_context* ctx, const State& s) {
    const float timer = s[MapNavState::marker_timer];
    if (timer > 0.0f) {
        // True on every remaining step below 13, not just once. From the second pass on there is
        // no text block left to free.
        if (timer < kTextDropSteps) {
            call(func_80031914, rdram, ctx);
            release_node_text(rdram, ctx);
        }
        s[MapNavState::marker_timer] = timer - frame_step(rdram);
        return;
    }
    // The timer stays at 0, so later calls come back here and store the same request again until
    // the loop ends.
    s[MapNavState::marker_timer] = 0.0f;
    const int32_t current = s[MapNavState::current];
    // Saved for the way back: place_marker uses this node when no map point leads to the area the
    // player returns from.
    MapResumeNode(rdram) = static_cast<int16_t>(current);
    MapResumeMap(rdram) = CurrentAreaId.b(rdram).get();
    // Fills in the next area and its entry index from the current node's map point.
    call(func_80008F58, rdram, ctx, {s.addr()});
    const GuestAddr node = node_at(rdram, MapNodeTable(rdram), current);
    // An event of -1 leaves the present event number as it was.
    if (node != 0 && View<MapNode>(rdram, node)[MapNode::event] != -1) {
        EventNumber(rdram) = static_cast<int16_t>(View<MapNode>(rdram, node)[MapNode::event].get());
    }
    AreaTransitionFlags(rdram) |= kCaptureFlag;
    AreaTransitionType(rdram) = kCaptureTransition;
    s[MapNavState::picture][GfxObject::flags] |= gfx_flag::kScreenPlaced;
}

// Takes one stick direction and, if the current node has an open neighbour there, starts the move.
// Every refusal returns before the state is changed, so the marker stays at rest.
void steer(uint8_t* rdram, recomp_context* ctx, const State& s) {
    const MapDirection d = map_direction(LatchedPad0StickX(rdram), LatchedPad0StickY(rdram));
    if (d == kMapNone) return;
    const GuestAddr table = MapNodeTable(rdram);
    const GuestAddr here = node_at(rdram, table, s[MapNavState::current]);
    if (here == 0) return;
    const int32_t target = View<MapNode>(rdram, here)[MapNode::neighbour(d)];
    if (target == -1) return;
    if (!node_placeable(rdram, target)) {
        warn("map: neighbour %d of node %d is not on this map", target, s[MapNavState::current].get());
        return;
    }
    const int32_t flag = View<MapNode>(rdram, node_at(rdram, table, target))[MapNode::event_flag];
    // A target with an event flag can be entered only once that flag is set; -1 means it is open
    // from the start.
    if (flag != -1 && call(func_8005F064, rdram, ctx, {flag}) == 0) return;
    // Must be stored before the call below, which gets -1, -1 and therefore reads next to find the
    // target.
    s[MapNavState::next] = target;
    s[MapNavState::flags] |= map_flag::kMoving | map_flag::kStickLocked;
    call(func_80008FF0, rdram, ctx, {s.addr(), -1, -1});
    // The message is closed at once, but its heap block is kept until the marker arrives and
    // release_node_text frees it.
    if (MapNodeText(rdram) != 0) {
        call(func_80031BB0, rdram, ctx);
        s[MapNavState::flags] = s[MapNavState::flags] & ~map_flag::kTextShown;
    }
}

// Called while current and next differ. It moves the marker until the timer has run out, and the
// call after that performs the arrival.
void move_marker(uint8_t* rdram, recomp_context* ctx, const State& s) {
    const float timer = s[MapNavState::marker_timer];
    if (timer <= 0.0f) {
        s[MapNavState::marker_timer] = 0.0f;
        // Snaps to the exact target, since uneven frame steps can leave the sum slightly off.
        for (uint32_t axis = 0; axis < 2; ++axis) s[MapNavState::marker_pos(axis)] = s[MapNavState::marker_target(axis)].get();
        // Making the two equal stops further calls from map_step. It must come before
        // func_80009484 and the text lookup, which both use current.
        s[MapNavState::current] = s[MapNavState::next].get();
        s[MapNavState::flags] = s[MapNavState::flags] & ~map_flag::kMoving;
        call(func_80009484, rdram, ctx, {s.addr(), MapNodeTable(rdram).get()});
        // The old block is freed before the new one is allocated, so only one node text is held at
        // a time.
        release_node_text(rdram, ctx);
        MapNodeText(rdram) = static_cast<uint32_t>(call(func_80009C64, rdram, ctx, {s[MapNavState::current].get()}));
        if (MapNodeText(rdram) != 0) {
            call(func_800319B0, rdram, ctx, {MapNodeText(rdram).get()});
            s[MapNavState::flags] |= map_flag::kTextShown;
        }
        return;
    }
    const float fs = frame_step(rdram);
    for (uint32_t axis = 0; axis < 2; ++axis) advance(s, MapNavState::marker_pos(axis), MapNavState::marker_velocity(axis), fs);
    const uint32_t flags = s[MapNavState::flags];
    // Trading the shown flag for the hidden one stops the drawing right away. The hidden flag
    // tells the arrival that the old picture still has to be dealt with.
    if ((flags & map_flag::kPictureShown) != 0 && timer < kHideBeforeArrival) {
        s[MapNavState::flags] = (flags & ~map_flag::kPictureShown) | map_flag::kPictureHidden;
    }
    s[MapNavState::marker_timer] = timer - fs;
}

uint32_t blinking_object(uint8_t* rdram) { return kMapData[CurrentAreaId.b(rdram) == 2 ? 1 : 0].blinking_object; }

// Fades one layer up and down between 0 and 175. The step is scaled by the frame step: alpha 100
// with step -4 and a frame step of 2 gives 92.
void blink(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, group0_object(rdram, blinking_object(rdram)));
    const float next = static_cast<float>(o[GfxObject::alpha].get()) + static_cast<float>(o[kAlphaStep].get()) * frame_step(rdram);
    // The palettes are switched at the bottom of the fade, when the layer's alpha is 0, so its
    // change of colours does not show as a jump.
    if (next < 0.0f) {
        o[GfxObject::alpha] = int16_t{0};
        o[kAlphaStep] = kBlinkStep;
        call(func_80009E5C, rdram, ctx);
    } else if (next > static_cast<float>(kBlinkTop)) {
        o[GfxObject::alpha] = kBlinkTop;
        o[kAlphaStep] = static_cast<int16_t>(-kBlinkStep);
    } else {
        o[GfxObject::alpha] = static_cast<int16_t>(next);
    }
}

void draw_marker_and_picture(uint8_t* rdram, recomp_context* ctx, const State& s) {
    const Object marker = s[MapNavState::marker];
    for (uint32_t axis = 0; axis < 2; ++axis) marker[GfxObject::pos(axis)] = s[MapNavState::marker_pos(axis)].get();
    draw_object(rdram, ctx, marker.addr());
    // Animation sits behind this test too, so the picture's timer and rotation stand still while
    // it is not shown.
    if ((s[MapNavState::flags] & map_flag::kPictureShown) == 0) return;
    // Done before the matrices are built, so this frame already uses the new position and angles.
    call(func_800098F0, rdram, ctx, {s.addr()});
    const Object pic = s[MapNavState::picture];
    // Every push needs the matching pop below, or this picture's rotation would carry over to
    // later drawing.
    call(MtxUtil_PushIdentity, rdram, ctx);
    call(func_8009A14C, rdram, ctx, {pic.addr()});
    call(MtxUtil_RotateZ, rdram, ctx, {pic[GfxObject::rot(2)].get()});
    call(MtxUtil_RotateY, rdram, ctx, {pic[GfxObject::rot(1)].get()});
    call(MtxUtil_RotateX, rdram, ctx, {pic[GfxObject::rot(0)].get()});
    call(func_800997D8, rdram, ctx, {pic.addr()});
    call(MtxUtil_Pop, rdram, ctx);
}

// One frame of the map. The order matters: steering first lets a move begin in the same frame, and
// drawing last shows the result. Once kLeaving is set, input is no longer read.
void map_step(uint8_t* rdram, recomp_context* ctx, const State& s) {
    if ((s[MapNavState::flags] & map_flag::kLeaving) == 0) {
        const uint32_t f = s[MapNavState::flags];
        if ((f & map_flag::kPlaced) != 0 && (f & (map_flag::kMoving | map_flag::kStickLocked)) == 0 && !entering_area(rdram)) {
            steer(rdram, ctx, s);
        }
        if (s[MapNavState::current] != s[MapNavState::next]) move_marker(rdram, ctx, s);
        // The stick is released only after both the move and the picture's rise are over, so
        // holding it does not skip past a node before its picture is up.
        if ((s[MapNavState::flags] & (map_flag::kMoving | map_flag::kPictureRising)) == 0) {
            s[MapNavState::flags] = s[MapNavState::flags] & ~map_flag::kStickLocked;
        }
        // Repeats the placement made at start once the entry transition is over, and then sets
        // kPlaced so that it happens once. Steering waits for that flag.
        if ((s[MapNavState::flags] & map_flag::kPlaced) == 0 && !entering_area(rdram)) {
            call(func_80031874, rdram, ctx);
            call(func_80008FF0, rdram, ctx, {s.addr(), int32_t{PreviousAreaId.a(rdram).get()}, int32_t{PreviousAreaId.b(rdram).get()}});
            // A finished move onto the placed node: the next step runs its arrival.
            s[MapNavState::current] = s[MapNavState::next] == 0 ? 1 : 0;
            s[MapNavState::flags] |= map_flag::kMoving | map_flag::kStickLocked | map_flag::kPlaced;
        }
        if ((s[MapNavState::flags] & map_flag::kTextShown) != 0) MessageWaitTimer(rdram) = 0.0f;
        const uint32_t busy = map_flag::kMoving | map_flag::kPictureRising | map_flag::kPictureFlying;
        // A departure is accepted only with marker and picture at rest, because fly_off replaces
        // the shared timer and rates.
        if ((s[MapNavState::flags] & busy) == 0 && s[MapNavState::current] == s[MapNavState::next] && !entering_area(rdram) &&
            (LatchedPad0Pressed(rdram) & (ButtonMask_A(rdram) | ButtonMask_Z(rdram))) != 0) {
            s[MapNavState::flags] |= map_flag::kLeaving;
            // The marker's timer is reused for the countdown. This works because move_marker is
            // not called again after kLeaving is set.
            s[MapNavState::marker_timer] = kLeaveSteps;
            call(func_8000975C, rdram, ctx, {s.addr()});
            call(func_80031BB0, rdram, ctx);
            call(func_80031728, rdram, ctx);
        }
    } else {
        leave_countdown(rdram, ctx, s);
    }
    // Both run during the countdown as well, which is what carries the fly-off forward after input
    // has stopped.
    blink(rdram, ctx);
    draw_marker_and_picture(rdram, ctx, s);
}

// ---- the loop ------------------------------------------------------------------------------

struct LoopFrame {
    // Byte offsets in the loop's guest stack frame: the navigation state, room for one saved
    // graphics object, and the received message word. Each starts where the one before ends, so a
    // size change moves the rest.
    static constexpr uint32_t state = 0x10;
    static constexpr uint32_t view_copy = state + MapNavState::kSize;
    static constexpr uint32_t received = view_copy + GfxObject::kSize;
    static constexpr uint32_t kSize = received + 8;
};

// Owns the map's stack frame and message handling for one stay on the map. Everything runs on the
// calling thread, and run returns only after frame has seen an area change.
class MapLoop {
public:
    MapLoop(uint8_t* rdram, recomp_context* ctx, GuestAddr control)
        : rdram_(rdram), ctx_(ctx), frame_(ctx, LoopFrame::kSize), t_(rdram, ctx, control, frame_.addr(LoopFrame::received)),
          s_(rdram, frame_.addr(LoopFrame::state)) {}

    void run();

private:
    int32_t fn(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call(f, rdram_, ctx_, args); }
    void start();
    void frame();
    void task_done();
    void view_reload();

    uint8_t* rdram_;
    recomp_context* ctx_;
    // Must be declared before t_ and s_: members are built in declaration order, and both take
    // addresses inside this frame.
    StackFrame frame_;
    MainThread t_;
    State s_;
    // Set by frame and tested by run before it waits for another message, so the finished loop
    // does not block on the queue.
    bool leaving_ = false;
};

void MapLoop::start() {
    const GuestAddr frozen = static_cast<uint32_t>(fn(func_800045AC, {kMapFrozenType}));
    if (frozen != 0) View<Process>(rdram_, frozen)[Process::flags] |= process_flag::kResident;
    const int16_t map = CurrentAreaId.b(rdram_);
    // Map ids 1 and 2 pick entries 0 and 1. Any other id leaves the three table words as they
    // were.
    if (map == 1 || map == 2) {
        const MapData& d = kMapData[map - 1];
        MapNodeTable(rdram_) = d.nodes;
        MapTextOffsets(rdram_) = d.text_offsets;
        MapTextBase(rdram_) = d.text_base;
    }
    // Starts at 0 so that the first release does not try to free an address left from earlier.
    MapNodeText(rdram_) = 0u;
    s_[MapNavState::current] = 0;
    s_[MapNavState::next] = 0;
    s_[MapNavState::flags] = 0u;
    for (uint32_t axis = 0; axis < 2; ++axis) {
        s_[MapNavState::marker_pos(axis)] = 0.0f;
        s_[MapNavState::marker_target(axis)] = 0.0f;
        s_[MapNavState::marker_velocity(axis)] = 0.0f;
    }
    fn(func_80099E2C, {s_.addr_of(MapNavState::picture)});
    // Uses the area just left, so the marker appears at the point leading back to it. Since flags
    // is 0 here, map_step places it again after the transition.
    fn(func_80008FF0, {s_.addr(), int32_t{PreviousAreaId.a(rdram_).get()}, int32_t{PreviousAreaId.b(rdram_).get()}});
    prepare_palettes(rdram_, ctx_);

    // The marker is a plain white 10 by 10 square without a texture. Its position is not set here,
    // because it is copied from the state each time it is drawn.
    const Object marker = s_[MapNavState::marker];
    fn(func_80099E2C, {marker.addr()});
    marker[GfxObject::flags] |= gfx_flag::kCameraChain;
    marker[GfxObject::size_w] = int16_t{10};
    marker[GfxObject::size_h] = int16_t{10};
    marker[GfxObject::anchor] = uint16_t{4};
    marker[GfxObject::kind] = kKindUntextured;
    for (uint32_t i = 0; i < 3; ++i) marker[GfxObject::colour(i)] = int16_t{255};
    marker[GfxObject::alpha] = kBlinkTop;
    marker[GfxObject::order_key] = kMarkerOrder;
    marker[GfxObject::cameraMask] = kMapCameraMask;
}

void MapLoop::frame() {
    FrameStartStamp(rdram_) = FrameCounter(rdram_).get();
    begin_frame_list(rdram_, ctx_);
    if ((GameStateFlags(rdram_) & game_flag::kDebugOverlay) != 0) fn(func_80033788);
    fn(func_80032604);
    fn(func_8000262C, {LayerObjects.at(0), LayerObjects.at(4)});
    fn(func_80002824);
    fn(func_8000849C, {s_.addr()});
    fn(func_800305A4);
    fn(func_8002A39C);
    fn(func_80082958);
    // The result is kept until the area check is done. The task is then counted even when the loop
    // is about to leave, so the drain in run waits for it too.
    const bool queued = finish_mode_frame(rdram_, ctx_, t_);
    if (fn(func_800020A8, {0u}) == kAreaChanged) {
        GameStateFlags(rdram_) |= game_flag::kAreaEntryPending;
        leaving_ = true;
    }
    if (queued) t_.task_queued();
}

// The count is tested first, so a message with no task in flight does not lower it.
void MapLoop::task_done() {
    if (t_.tasks_in_flight() != 0) {
        t_.task_done();
        stamp_retrace_time(rdram_, ctx_);
    }
    if ((GameStateFlags(rdram_) & game_flag::kStatusScreen) == 0) return;
    fn(func_800065BC, {t_.control()});
    // A selection that differs from the current area becomes the next area, with the request bit
    // added to its first id. An unchanged selection requests nothing.
    if (CurrentAreaId.a(rdram_) != AreaSelectId.a(rdram_) || CurrentAreaId.b(rdram_) != AreaSelectId.b(rdram_)) {
        NextAreaId.set(rdram_, static_cast<int16_t>(AreaSelectId.a(rdram_) | kAreaRequest), AreaSelectId.b(rdram_));
    }
}

// The view of ViewRequestAreaId in place of the map's, at the same position. The group goes
// back to its own palettes before the release (which frees only its own blocks), and the new
// view gets fresh copies.
void MapLoop::view_reload() {
    // Waits for the tasks in flight, which may still be using the palettes and objects about to be
    // replaced.
    t_.drain();
    drop_palette_copies(rdram_, ctx_);
    fn(func_80005460);
    const GuestAddr copy = frame_.addr(LoopFrame::view_copy);
    // Loading overwrites the group's objects, so the first one is saved whole beforehand. Only its
    // x and y position are put back.
    fn(SysMem_Copy8, {copy, group0_object(rdram_, 0), GfxObject::kSize});
    const bool loaded = fn(func_80005124, {int32_t{ViewRequestAreaId.a(rdram_).get()}, int32_t{ViewRequestAreaId.b(rdram_).get()}}) == 0;
    const Object first(rdram_, group0_object(rdram_, 0));
    for (uint32_t axis = 0; axis < 2; ++axis) first[GfxObject::pos(axis)] = load<float>(rdram_, copy + GfxObject::pos(axis).offset);
    // After a failed load the copies word stays 0, and blinking then goes on without switching
    // palettes.
    if (loaded) prepare_palettes(rdram_, ctx_);
    // Both ids get the same value, so the reload does not look like a request to change area.
    NextAreaId.copy_from(rdram_, ViewRequestAreaId);
    CurrentAreaId.copy_from(rdram_, ViewRequestAreaId);
    t_.clear_tasks();
    t_.empty_queue();
    t_.reset_timing();
    t_.clear_control_word();
}

void MapLoop::run() {
    start();
    for (;;) {
        if (leaving_) {
            // Frees the copies only after the last graphics task is done, since that task may
            // still read them.
            t_.drain();
            drop_palette_copies(rdram_, ctx_);
            return;
        }
        switch (t_.receive()) {
            case kMsgRetrace:
                // At most two tasks are kept in flight. A retrace that finds two, or a pending
                // area entry, is skipped, and the next one tries again.
                if ((GameStateFlags(rdram_) & game_flag::kAreaEntryPending) == 0 && t_.tasks_in_flight() < 2) frame();
                break;
            case kMsgTaskDone: task_done(); break;
            case kMsgPreNmi:
                fn(func_800029BC);
                game_pause_self(rdram_);
                break;
            case kMsgModeChange: view_reload(); break;
            default: break;
        }
    }
}

}  // namespace

namespace game {

// Resolves the vertical axis first, then merges the horizontal one into it. The limits are
// exclusive: (60, 70) is up-right, (60, 10) is right and (50, 0) is no direction.
MapDirection map_direction(float x, float y) {
    const double dx = x, dy = y;
    MapDirection d = dy > kStickThreshold ? kMapUp : dy < -kStickThreshold ? kMapDown : kMapNone;
    if (dx > kStickThreshold) {
        d = d == kMapUp ? kMapUpRight : d == kMapDown ? kMapDownRight : kMapRight;
    } else if (dx < -kStickThreshold) {
        d = d == kMapUp ? kMapUpLeft : d == kMapDown ? kMapDownLeft : kMapLeft;
    }
    return d;
}

// Counts records up to, but not including, the one whose event_flag is kMapNodeEnd. Both ends of a
// record must lie in console RAM before it is read, so a table without an end mark stops at the
// edge of memory and counts as empty.
int32_t map_node_count(uint8_t* rdram, GuestAddr table) {
    for (uint32_t n = 0;; ++n) {
        const GuestAddr at = table + MapNode::kSize * n;
        if (!in_console_ram(at) || !in_console_ram(at + MapNode::kSize - 1)) {
            warn("map: node table at 0x%08X has no end record", table);
            return 0;
        }
        if (View<MapNode>(rdram, at)[MapNode::event_flag] == kMapNodeEnd) return static_cast<int32_t>(n);
    }
}

}  // namespace game

extern "C" {

void func_800077A0(uint8_t* rdram, recomp_context* ctx) { MapLoop(rdram, ctx, a0(ctx)).run(); }

void func_8000849C(uint8_t* rdram, recomp_context* ctx) { map_step(rdram, ctx, State(rdram, a0(ctx))); }

void func_80008FF0(uint8_t* rdram, recomp_context* ctx) {
    place_marker(rdram, State(rdram, a0(ctx)), static_cast<int32_t>(a1(ctx)), static_cast<int32_t>(a2(ctx)));
}

// Turns the current node's map point into a request for the next area. It returns 0 on success; on
// -1 the next area and entry index are left untouched.
void func_80008F58(uint8_t* rdram, recomp_context* ctx) {
    if (group0_polygons(rdram) == 0) return set_v0(ctx, -1);
    const int32_t current = State(rdram, a0(ctx))[MapNavState::current];
    const GuestAddr point = point_at(rdram, current);
    if (point == 0) {
        warn("map: node %d has no map point; the area stays", current);
        return set_v0(ctx, -1);
    }
    const View<AreaPolygon> p(rdram, point);
    NextAreaId.set(rdram, static_cast<int16_t>(p[AreaPolygon::area1].get()), static_cast<int16_t>(p[AreaPolygon::area2].get()));
    AreaEntryIndex(rdram) = static_cast<int16_t>(p[AreaPolygon::entry].get());
    set_v0(ctx, 0);
}

void func_80009484(uint8_t* rdram, recomp_context* ctx) { arrive(rdram, ctx, State(rdram, a0(ctx)), a1(ctx)); }

void func_8000975C(uint8_t* rdram, recomp_context* ctx) { fly_off(rdram, State(rdram, a0(ctx))); }

void func_800098F0(uint8_t* rdram, recomp_context* ctx) { animate_picture(rdram, State(rdram, a0(ctx))); }

void func_80009C64(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, node_text(rdram, ctx, static_cast<int32_t>(a0(ctx)))); }

// Colours the flag marks in the palette the group's first object points at now. A set flag copies
// the blinking band's colours and a clear one writes 0. The caller must aim that pointer at the
// right copy beforehand.
void func_80009D34(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr table = a0(ctx);
    const GuestAddr block = Object(rdram, group0_object(rdram, 0))[GfxObject::palette];
    if (usable_palettes(rdram, block, kPaletteBytes) == 0) return;
    const int32_t nodes = table == 0 ? 0 : map_node_count(rdram, table);
    for (int32_t i = 0; i < nodes; ++i) {
        const int32_t flag = View<MapNode>(rdram, table + MapNode::kSize * static_cast<uint32_t>(i))[MapNode::event_flag];
        if (flag == -1) continue;
        const bool set = call(func_8005F064, rdram, ctx, {flag}) != 0;
        for (uint32_t k = 0; k < kBandEntries; ++k) {
            store<uint16_t>(rdram, block + kFlagBand + 2 * k, set ? load<uint16_t>(rdram, block + kBlinkBand + 2 * k) : uint16_t{0});
        }
    }
}

void func_80009E5C(uint8_t* rdram, recomp_context*) {
    const GuestAddr copies = MapPaletteCopies(rdram);
    if (copies == 0) return;
    // Asks for twice the palette size, because this one block holds both sets.
    const uint32_t count = usable_palettes(rdram, copies, 2 * kPaletteBytes);
    if (count == 0) return;
    // Toggle 0 selects the first set and 1 the second, and the flip below prepares the other for
    // the next call.
    point_group0_at(rdram, MapPaletteToggle(rdram) == 0 ? copies : copies + count * kPaletteBytes);
    MapPaletteToggle(rdram) = MapPaletteToggle(rdram) ^ 1u;
}

// Only moves the pointers back. Freeing the copies is left to the caller, which must do it
// afterwards.
void func_80009F10(uint8_t* rdram, recomp_context*) {
    if (MapPaletteCopies(rdram) != 0) point_group0_at(rdram, MapSavedPalette(rdram));
}

void func_80009F70(uint8_t* rdram, recomp_context* ctx) {
    GameStateFlags(rdram) |= game_flag::kNoPause;
    View<Process>(rdram, a0(ctx))[Process::state] = 0u;
    set_v0(ctx, 0);
}

// Runs the Start shortcut of the opening event. The first accepted press sets up the area change,
// fade and cameras in one go, and from then on each call only draws this process's object.
void func_80009FA4(uint8_t* rdram, recomp_context* ctx) {
    const View<Process> self(rdram, a0(ctx));
    const int32_t transition = AreaTransitionType(rdram);
    const GuestAddr resident = transition == kNoTransition ? 0 : static_cast<uint32_t>(call(func_80016074, rdram, ctx, {transition}));
    // A transition whose process is still running blocks the shortcut, so the settings below do
    // not overwrite one in progress.
    const bool resident_idle = resident == 0 || (View<Process>(rdram, resident)[Process::state] & process_state::kRunning) == 0;
    if (PreviousEventNumber(rdram) == kOpeningEvent && resident_idle && (self[Process::state] & kShortcutPressed) == 0 &&
        (LatchedPad0Pressed(rdram) & ButtonMask_Start(rdram)) != 0) {
        call(func_800198F8, rdram, ctx, {self.addr(), 0u});
        const GuestAddr events = static_cast<uint32_t>(call(func_800045AC, rdram, ctx, {kEventResident}));
        if (events != 0) {
            View<Process>(rdram, events)[Process::state] |= process_state::kRunning;
            call(func_8000BB00, rdram, ctx);
            call(func_8000C3B0, rdram, ctx, {events});
        }
        NextAreaId.set(rdram, kShortcutArea[0], kShortcutArea[1]);
        // Makes the press count once, because the condition above requires this bit to be clear.
        self[Process::state] |= kShortcutPressed;
        AreaTransitionType(rdram) = kFadeTransition;
        AreaTransitionFlags(rdram) = 0;
        const View<TransitionBlock> t = TransitionParams(rdram);
        t[TransitionBlock::fade_speed] = -4.0f;
        t[TransitionBlock::width] = 320;
        t[TransitionBlock::height] = 240;
        t[TransitionBlock::start] = 0.0f;
        t[TransitionBlock::steps] = 10.0f;
        t[TransitionBlock::end] = 0.0f;
        call(func_80022124, rdram, ctx);
        call(AudioGeneral_BGMFadeOut, rdram, ctx, {64u});
        const View<GfxObject> o = self[Process::object];
        // The largest signed 32-bit value, so no other order key can lie beyond this object's.
        o[GfxObject::order_key] = 0x7FFFFFFF;
        o[GfxObject::flags] |= kShortcutCaptureFlags;
        o[GfxObject::cameraMask] = kShortcutCameraMask;
        const GuestAddr fade = static_cast<uint32_t>(call(func_80016074, rdram, ctx, {kFadeTransition}));
        // The fade object gets the same camera mask as this process's object, so the same cameras
        // draw both.
        if (fade != 0) View<Process>(rdram, fade)[Process::object][GfxObject::cameraMask] = kShortcutCameraMask;
        Cameras(rdram, 4)[CameraRecord::scissor_req(1)] = 2.0f;
        Cameras(rdram, 4)[CameraRecord::scissor_req(3)] = 225.0f;
        for (uint32_t c : {3u, 5u}) {
            Cameras(rdram, c)[CameraRecord::scissor_req(1)] = 0.0f;
            Cameras(rdram, c)[CameraRecord::scissor_req(3)] = 1.0f;
        }
    }
    // Tested after the block above, so the object is already drawn on the call that accepts the
    // press.
    if ((self[Process::state] & kShortcutPressed) != 0) draw_object(rdram, ctx, self.addr());
    set_v0(ctx, 0);
}

}  // extern "C"
