/*
 * Builds and draws the heads-up display: the bar of held kinds with its arrows, counter and
 * percentage, and the status or icon panel with digits and two animated icons. The build comes
 * first; it allocates objects and images, stores their addresses in globals and records the values
 * they show. The panel routines then move the objects with their panel, redraw a number image when
 * its value differs from the recorded one, and draw. An address of 0 marks a part that could not
 * be allocated, and drawing skips it. The bar's scroll value is shared by the bar, its arrows and
 * the background routine.
 */
#include "game/world/hud.h"

#include <algorithm>

#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_records.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/spi.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "game/text/stacks.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"

namespace game {

namespace {

using O = GfxObject;

inline constexpr uint16_t kHudCameraMask = 8;
inline constexpr uint32_t kDigitPartsBytes = 40;  // three 12-byte parts and the end mark
inline constexpr float kTextObjectY = -87.0f;

// ---- reading the HUD data -------------------------------------------------------------------

uint32_t rom_of(uint8_t* rdram, recomp_context* ctx, GuestAddr virt) {
    return static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                      {WindowDataRomBase(rdram).get(), WindowDataVirtualBase(rdram).get(), virt}));
}

// Holds a ROM address already resolved, so the result stays usable after the scratch area has been
// overwritten by the next lookup.
struct ImageEntry {
    uint32_t rom;
    uint16_t width, height;
};

// Entry `e` of the image table, staged through the shared scratch area.
ImageEntry image_entry(uint8_t* rdram, recomp_context* ctx, uint32_t e) {
    // Eight bytes are staged and copied out into the result at once, because each lookup uses the
    // same scratch area.
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, HudImageTable + HudImageEntry::kSize * e), SharedScratch, 8u});
    const View<HudImageEntry> v(rdram, SharedScratch);
    return {rom_of(rdram, ctx, kHudAssetBase + v[HudImageEntry::offset]), v[HudImageEntry::width], v[HudImageEntry::height]};
}

// Decompresses an image into `dest` when it fits `room` bytes there; with dest 0 into a new
// block of its own size. The block (or dest), or 0 with a warning.
GuestAddr load_image(uint8_t* rdram, recomp_context* ctx, uint32_t e, GuestAddr dest, uint32_t room) {
    const ImageEntry entry = image_entry(rdram, ctx, e);
    // A negative result means no usable header; otherwise the number is handed on to the
    // decompressor below.
    const int32_t bytes = call(Spi_GetHeader, rdram, ctx, {entry.rom});
    if (bytes < 0) {
        warn("HUD: image %u has no valid header, not loaded", e);
        return 0;
    }
    const uint32_t size = SpiCurrentHeader(rdram)[SpiHeader::size];
    GuestAddr block = dest;
    // An image of exactly `room` bytes still fits. The test comes before decompression, so an
    // oversized image leaves the destination untouched.
    if (dest != 0 && size > room) {
        warn("HUD: image %u needs %u bytes, its place holds %u; not loaded", e, size, room);
        return 0;
    }
    if (dest == 0) {
        block = heap_alloc(rdram, ctx, size);
        if (block == 0) {
            warn("HUD: no room for image %u (%u bytes)", e, size);
            return 0;
        }
    }
    if (call(Spi_DecompressAsset, rdram, ctx, {entry.rom, static_cast<uint32_t>(bytes), block}) < 0) {
        warn("HUD: image %u cannot be decompressed", e);
        // A block is released here when this call allocated it; a destination passed in stays with
        // the caller.
        if (dest == 0) heap_release(rdram, ctx, block);
        return 0;
    }
    return block;
}

// A failed allocation is reported and returned as 0, which callers store or test, so one missing
// part does not stop the rest of the build.
GuestAddr alloc_or_warn(uint8_t* rdram, recomp_context* ctx, uint32_t bytes, const char* what) {
    const GuestAddr b = heap_alloc(rdram, ctx, bytes);
    if (b == 0) warn("HUD: no room for the %s (%u bytes), it is not shown", what, bytes);
    return b;
}

// Without a parameter record the value is 0. Offsets 0 and 2 drive the two icons and 0x40 the
// three digits.
int16_t param(uint8_t* rdram, uint32_t offset) {
    const GuestAddr p = CharacterParamsPointer(rdram);
    return p == 0 ? int16_t{0} : load<int16_t>(rdram, p + offset);
}
int16_t rule_node_value(uint8_t* rdram) {
    const GuestAddr p = RuleNodeBuffer(rdram);
    return p == 0 ? int16_t{0} : load<int16_t>(rdram, p);
}

// ---- objects --------------------------------------------------------------------------------

void init_object(uint8_t* rdram, recomp_context* ctx, GuestAddr o, uint32_t flags, int32_t order, GuestAddr palette) {
    // Runs before the stores so that the fields set below have the last word.
    call(func_80099E2C, rdram, ctx, {o});
    store<uint32_t>(rdram, o + O::flags.offset, flags);
    store<int32_t>(rdram, o + O::order_key.offset, order);
    store<uint32_t>(rdram, o + O::palette.offset, palette);
    store<uint16_t>(rdram, o + O::cameraMask.offset, kHudCameraMask);
}
void set_pos(uint8_t* rdram, GuestAddr o, float x, float y) {
    store<float>(rdram, o + O::pos(0).offset, x);
    store<float>(rdram, o + O::pos(1).offset, y);
}
void set_y(uint8_t* rdram, GuestAddr o, float y) {
    // Accepts 0, unlike set_pos and set_size, because the panels move their objects without first
    // checking that they were built.
    if (o != 0) store<float>(rdram, o + O::pos(1).offset, y);
}
void set_size(uint8_t* rdram, GuestAddr o, uint16_t w, uint16_t h) {
    store<int16_t>(rdram, o + O::size_w.offset, static_cast<int16_t>(w));
    store<int16_t>(rdram, o + O::size_h.offset, static_cast<int16_t>(h));
}
GuestAddr image_of(uint8_t* rdram, GuestAddr o) { return o == 0 ? 0 : load<uint32_t>(rdram, o + O::texture.offset); }

void draw_object(uint8_t* rdram, recomp_context* ctx, GuestAddr o) {
    // The texture is tested too, so an icon whose image failed to load is skipped rather than
    // drawn from address 0.
    if (o == 0 || image_of(rdram, o) == 0) return;
    // Starts from identity, so a transform left by the previous object does not carry over into
    // this one.
    call(MtxUtil_Identity, rdram, ctx, {0u});
    call(func_8009A14C, rdram, ctx, {o});
    call(func_800997D8, rdram, ctx, {o});
}

void place_layer(uint8_t* rdram, recomp_context* ctx, uint32_t layer) {
    const GuestAddr l = LayerObjects.at(layer);
    call(func_800A7160, rdram, ctx, {layer});
    // The turn order Z, Y, X matters: rotations do not commute, so another order would tilt a
    // layer differently once two angles are non-zero.
    call(MtxUtil_RotateZ, rdram, ctx, {load<float>(rdram, l + O::rot(2).offset)});
    call(MtxUtil_RotateY, rdram, ctx, {load<float>(rdram, l + O::rot(1).offset)});
    call(MtxUtil_RotateX, rdram, ctx, {load<float>(rdram, l + O::rot(0).offset)});
    call(func_800A72BC, rdram, ctx, {layer});
}

// ---- numbers and icons ----------------------------------------------------------------------

void number_image(uint8_t* rdram, recomp_context* ctx, uint32_t n, GuestAddr image, int32_t value, int32_t colour) {
    // Renders a number as console text into an image of n character cells, 8 by 8 pixels each at
    // one byte a pixel. The console has to be set up, aimed at the image and closed again in this
    // order.
    if (image == 0) return;
    call(func_80096474, rdram, ctx);
    call(func_80090754, rdram, ctx, {0xB0u});
    call(func_80090728, rdram, ctx, {0x408u});
    call(func_8008EAA8, rdram, ctx, {0, 0});
    call(Sys_SwapFrameBuffer, rdram, ctx, {image});
    // Wipes the former digits. Five cells take 64 * 5 = 320 bytes and four take 256, so the image
    // must have been allocated for at least this n.
    for (uint32_t off = 0; off < 64 * n; off += 4) store<uint32_t>(rdram, image + off, 0u);
    TextColorIndex(rdram) = colour;
    TextAltColorIndex(rdram) = 0;
    const float w = static_cast<float>(8 * n);
    call(func_8008EC8C, rdram, ctx, {w, 8.0f});
    call(func_8008ECAC, rdram, ctx, {w, 8.0f});
    // Formats exist for widths 3, 4 and 5; another width leaves the image blank.
    if (n >= 3 && n <= 5) call(func_8008ECE4, rdram, ctx, {kNumberFormats[n - 3], value});
    call(func_800967D8, rdram, ctx);
}

// Higher values give lower frames: 121 and up is frame 0, 61 to 120 is 1, and exactly 0 is 3. What
// is left, 1 to 60 and also negative values, is frame 2.
int16_t icon_frame_of(int16_t value) {
    if (value > 120) return 0;
    if (value > 60) return 1;
    if (value == 0) return 3;
    return 2;
}

int16_t icon_frame(uint8_t* rdram, recomp_context* ctx, GuestAddr icon, int16_t shown, int16_t value) {
    const int16_t frame = icon_frame_of(value);
    // A negative `shown` means nothing is loaded yet and forces the load. The frame is returned
    // even without an object, so the caller can record it either way.
    if (icon == 0 || (shown >= 0 && shown == frame)) return frame;
    const GuestAddr palette = load<uint32_t>(rdram, icon + O::palette.offset);
    // The animation rotates this palette in place, so it is read afresh from ROM; otherwise the
    // new image would start with its colours shifted.
    if (palette != 0) call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, HudIconPalette), palette, kIconPaletteBytes});
    // The old image goes first, so the heap need not hold both. The texture is 0 in between, and
    // the object does not point at released memory while the load runs.
    heap_release(rdram, ctx, image_of(rdram, icon));
    store<uint32_t>(rdram, icon + O::texture.offset, 0u);
    store<uint32_t>(rdram, icon + O::texture.offset,
                    load_image(rdram, ctx, kHudIconEntry + static_cast<uint32_t>(frame), 0, 0));
    return frame;
}

// Rotates the 16-bit colours from first to last, both included, by one place; the order of the two
// bounds sets the direction. Entries 1 to 3 holding a, b, c become b, c, a with (1, 3), and c, a,
// b with (3, 1).
void colour_cycle(uint8_t* rdram, GuestAddr palette, int32_t first, int32_t last) {
    if (palette == 0 || first == last) return;
    const auto at = [&](int32_t i) { return palette + 2u * static_cast<uint32_t>(i); };
    // The first colour is overwritten by the first move, so it is kept here and put back at the
    // far end.
    const uint16_t kept = load<uint16_t>(rdram, at(first));
    if (first < last) {
        for (int32_t i = first; i < last; ++i) store<uint16_t>(rdram, at(i), load<uint16_t>(rdram, at(i + 1)));
    } else {
        for (int32_t i = first; i > last; --i) store<uint16_t>(rdram, at(i), load<uint16_t>(rdram, at(i - 1)));
    }
    store<uint16_t>(rdram, at(last), kept);
}

void digit_parts(uint8_t* rdram) {
    const uint16_t v = static_cast<uint16_t>(param(rdram, 0x40));
    const GuestAddr object = DigitObject(rdram), glyphs = DigitGlyphs(rdram);
    const GuestAddr parts = image_of(rdram, object);
    if (parts != 0 && glyphs != 0) {
        // Three digits are shown, so higher ones fall away: 1234 gives 2, 3, 4. The value was made
        // unsigned first, which keeps the digits from being negative: -1 is 65535 and gives 5, 3,
        // 5.
        const uint32_t m = v % 1000u;
        const uint32_t digits[3] = {m / 100, (m / 10) % 10, m % 10};
        bool leading = true;
        for (uint32_t i = 0; i < 3; ++i) {
            // Stays true up to the first non-zero digit. For 7 the first two places take the
            // leading-zero glyph, for 205 the middle zero is an ordinary 0, and for 0 all three
            // places take the leading-zero glyph.
            leading = leading && digits[i] == 0;
            const uint32_t glyph = leading ? kLeadingZeroGlyph : digits[i];
            store<uint32_t>(rdram, parts + 12 * i + 8, glyphs + kGlyphStride * glyph + kGlyphTexels);
        }
    }
    // Recorded even when there is nothing to draw on, so the status panel does not come back here
    // on each frame for the same value.
    DigitValueShown(rdram) = static_cast<int16_t>(v);
}

// Bundles the globals of one icon with the offset of its value in the character parameters, so
// that one routine can animate both icons.
struct Icon {
    Global<uint32_t> object;
    Global<int16_t> frame;
    Global<float> timer;
    Global<int16_t> steps;
    uint32_t param_offset;
};
inline constexpr Icon kIconA{IconObjectA, IconFrameA, IconTimerA, IconStepsA, 0};
inline constexpr Icon kIconB{IconObjectB, IconFrameB, IconTimerB, IconStepsB, 2};

void animate_icon(uint8_t* rdram, recomp_context* ctx, const Icon& icon) {
    const GuestAddr o = icon.object(rdram);
    if (o == 0) return;
    const GuestAddr palette = load<uint32_t>(rdram, o + O::palette.offset);
    icon.timer(rdram) += FrameStep(rdram);
    const int16_t frame = icon.frame(rdram);
    // Frames 0 and 1 advance once per 4 units of frame time and the others once per 2, so the
    // colours run twice as fast for values of 60 or less.
    const float period = frame <= 1 ? 4.0f : 2.0f;
    // Each range is 31 colours long: 1 to 31 for frame 0, 33 to 63 for frame 1, and 65 to 95 for
    // frames 2 and 3. Entries 0, 32 and 64 are not moved.
    const int32_t first = frame == 0 ? 1 : frame == 1 ? 33 : 65, last = first + 30;
    // A frame step far beyond any real one would spin here: the cycle runs a bounded number
    // of times and the rest of the timer is dropped.
    for (int guard = 0; icon.timer(rdram) >= period; ++guard) {
        if (guard == 256) {
            icon.timer(rdram) = 0.0f;
            break;
        }
        colour_cycle(rdram, palette, first, last);
        // The remainder is carried over to keep the pace even: with a period of 4, a timer at 5.5
        // leaves 1.5 for the next frame.
        icon.timer(rdram) -= period;
        icon.steps(rdram) += 1;
    }
    // After 31 steps a range of 31 colours is back in its starting order, so the value is looked
    // at again once per full turn. The image is reloaded there if its frame has changed.
    if (icon.steps(rdram) > 30) {
        icon.steps(rdram) = 0;
        icon.frame(rdram) = icon_frame(rdram, ctx, o, frame, param(rdram, icon.param_offset));
    }
    draw_object(rdram, ctx, o);
}

// Moves the scroll 2 units per frame step towards 0 and returns the x offset for the slots. Each
// call advances it, so a second call within one frame would double the speed.
float bar_scroll(uint8_t* rdram, recomp_context* ctx) {
    const float s = BarScroll(rdram);
    if (s < 0.0f) {
        BarScroll(rdram) = s + 2.0f * FrameStep(rdram);
        if (BarScroll(rdram) >= 0.0f) {
            BarScroll(rdram) = 0.0f;
            // The list moves on when the slide has ended. By then the slots have shifted almost 16
            // units, one slot width, so the new list at offset 0 continues the picture without a
            // jump.
            HeldListCursor(rdram) = static_cast<uint32_t>(call(func_8002A22C, rdram, ctx, {0, 1}));
            call(func_80029ED8, rdram, ctx);
            return 0.0f;
        }
        // Sliding left, the offset grows away from 0: a scroll of -14 gives -2 and a scroll of -2
        // gives -14.
        return -16.0f - BarScroll(rdram);
    }
    if (s > 0.0f) {
        BarScroll(rdram) = s - 2.0f * FrameStep(rdram);
        if (BarScroll(rdram) <= 0.0f) {
            BarScroll(rdram) = 0.0f;
            return 0.0f;
        }
        // In this direction the offset shrinks towards 0, from -14 at a scroll of 14, and the list
        // is not changed here when it arrives.
        return -BarScroll(rdram);
    }
    return 0.0f;
}

// ---- the build ------------------------------------------------------------------------------

void window_style(uint8_t* rdram, int16_t style) {
    struct Row {
        uint8_t rest;
        uint16_t options;
    };
    static constexpr Row kRows[5] = {{0, 3}, {10, 1}, {10, 1}, {20, 4}, {30, 0}};
    // A style outside 0 to 4 is treated as style 0.
    const Row r = style >= 0 && style <= 4 ? kRows[style] : kRows[0];
    MessageWindowState(rdram) = int16_t{r.rest};
    MessageRestState(rdram) = r.rest;
    MessageWindowOptions(rdram) = r.options;
    // Rest state 0, used by style 0 and by the fallback, makes the background layer fully opaque.
    if (r.rest == 0) store<int16_t>(rdram, LayerObjects.at(kBackgroundLayer) + O::alpha.offset, 255);
    MessageWindowOptionsCopy(rdram) = r.options;
}

void build_window_blocks(uint8_t* rdram, recomp_context* ctx) {
    static constexpr uint32_t kTextureBytes[3] = {6656, 3328, 2496};
    for (uint32_t t = 0; t < 3; ++t) {
        // Each block is allocated on its own; a failure leaves 0 in that word and the remaining
        // ones are still tried.
        store<uint32_t>(rdram, kMessageTextureWords[t], alloc_or_warn(rdram, ctx, kTextureBytes[t], "text texture"));
    }
    MessageTextImage(rdram) = alloc_or_warn(rdram, ctx, kMessageImageBytes, "typing image");
    MessageTextBuffer(rdram) = alloc_or_warn(rdram, ctx, kMessageBufferSize, "text buffer");
    // The three text objects share one block, so they exist together or not at all.
    const GuestAddr objects = alloc_or_warn(rdram, ctx, 3 * O::kSize, "text objects");
    MessageTextObjects(rdram) = objects;
    for (uint32_t i = 0; objects != 0 && i < 3; ++i) {
        const GuestAddr o = objects + O::kSize * i;
        init_object(rdram, ctx, o, 0x8048, 190, TextPalette.addr);
        set_pos(rdram, o, load<float>(rdram, kTextObjectX + 4 * i), kTextObjectY);
        set_size(rdram, o, load<uint8_t>(rdram, kTextObjectWidth + i), 26);
        store<int16_t>(rdram, o + O::kind.offset, 1);
    }
}

void build_arrows(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr objects = alloc_or_warn(rdram, ctx, 2 * O::kSize, "bar arrows");
    const GuestAddr sprites = objects == 0 ? 0 : alloc_or_warn(rdram, ctx, 2 * SpriteRecord::kSize, "bar arrows");
    // Objects and sprite records are useful only as a pair. If the second block fails, the first
    // is given back and both globals become 0.
    if (sprites == 0) heap_release(rdram, ctx, objects);
    ArrowObjects(rdram) = sprites == 0 ? 0u : objects;
    ArrowSprites(rdram) = sprites;
    for (uint32_t i = 0; sprites != 0 && i < 2; ++i) {
        const GuestAddr o = objects + O::kSize * i;
        init_object(rdram, ctx, o, 0x148, 200, 0);
        // Ties object i to record i. The index matches the one used for drawing, 0 for the right
        // arrow and 1 for the left.
        call(func_800B1B04, rdram, ctx, {o, sprites + SpriteRecord::kSize * i});
    }
}

// Returns an object that owns an 8-pixel-high image, or 0 with nothing left allocated. The byte
// count has to match what number_image clears: 320 for a width of 40 and 256 for 32.
GuestAddr number_object(uint8_t* rdram, recomp_context* ctx, uint32_t image_bytes, uint16_t w, int32_t order,
                        float x, float y, const char* what) {
    const GuestAddr o = alloc_or_warn(rdram, ctx, O::kSize, what);
    const GuestAddr image = o == 0 ? 0 : alloc_or_warn(rdram, ctx, image_bytes, what);
    if (image == 0) {
        heap_release(rdram, ctx, o);
        return 0;
    }
    init_object(rdram, ctx, o, 0x48, order, TextPalette.addr);
    set_pos(rdram, o, x, y);
    set_size(rdram, o, w, 8);
    store<int16_t>(rdram, o + O::kind.offset, 1);
    store<uint32_t>(rdram, o + O::texture.offset, image);
    return o;
}

// The build and the bar panel both compare and draw this capped number, so a total that rises
// further above the cap causes no redraw.
int32_t shown_counter(uint8_t* rdram) { return std::min(CounterTotal(rdram).get(), kCounterMax); }

void build(uint8_t* rdram, recomp_context* ctx, int16_t style) {
    // Goes first, because the choice for icon B further down reads the window options set here.
    window_style(rdram, style);
    build_arrows(rdram, ctx);
    build_window_blocks(rdram, ctx);

    // The HUD palette, shared by the balloon, the bar, its slots and the digits.
    StaticPairWord(rdram) = kBalloonObject;
    const GuestAddr palette = alloc_or_warn(rdram, ctx, kHudPaletteBytes, "HUD palette");
    if (palette != 0) call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, HudPalette), palette, kHudPaletteBytes});
    // Stored even when it is 0, so the object does not keep a palette address from an earlier
    // build.
    store<uint32_t>(rdram, kBalloonObject + O::palette.offset, palette);
    init_object(rdram, ctx, kBarFrameObject, 0x148, 150, palette);
    const ImageEntry frame = image_entry(rdram, ctx, kHudBarFrameEntry);
    // Only x is settled here; the bar panel rewrites y from its slide each time it runs.
    set_pos(rdram, kBarFrameObject, -4.0f, load<float>(rdram, kBarFrameObject + O::pos(1).offset));
    set_size(rdram, kBarFrameObject, frame.width, frame.height);
    store<uint32_t>(rdram, kBarFrameObject + O::texture.offset, load_image(rdram, ctx, kHudBarFrameEntry, 0, 0));

    // The status panel's three digits: a part list over the glyph block.
    const GuestAddr digit = alloc_or_warn(rdram, ctx, O::kSize, "digit object");
    // Each allocation is tried only after the one before it succeeded, so a non-zero `parts`
    // proves that all three blocks exist.
    const GuestAddr glyphs = digit == 0 ? 0 : alloc_or_warn(rdram, ctx, kGlyphBlockBytes, "digit glyphs");
    const GuestAddr parts = glyphs == 0 ? 0 : alloc_or_warn(rdram, ctx, kDigitPartsBytes, "digit parts");
    if (parts == 0) {
        heap_release(rdram, ctx, glyphs);
        heap_release(rdram, ctx, digit);
    }
    DigitObject(rdram) = parts == 0 ? 0u : digit;
    DigitGlyphs(rdram) = parts == 0 ? 0u : glyphs;
    if (parts != 0) {
        init_object(rdram, ctx, digit, 0x1148, 190, palette);
        set_pos(rdram, digit, -16.0f, 114.0f);
        store<float>(rdram, digit + O::pos(2).offset, 0.0f);
        // This table entry is read for its width and height alone; its image is not loaded here.
        const ImageEntry size = image_entry(rdram, ctx, kHudDigitSizeEntry);
        set_size(rdram, digit, size.width, size.height);
        store<int16_t>(rdram, digit + O::alpha.offset, 255);
        for (uint32_t i = 0; i < 3; ++i) {
            const GuestAddr p = parts + 12 * i;
            // The three parts start 8 apart, at 0, 8 and 16. The address at +8 is filled in by
            // digit_parts at the end of this block.
            store<int16_t>(rdram, p + 0, static_cast<int16_t>(8 * i));
            store<int16_t>(rdram, p + 2, 0);
            store<int16_t>(rdram, p + 4, 8);
            store<int16_t>(rdram, p + 6, 16);
            store<uint32_t>(rdram, p + 8, 0u);
        }
        // Closes the list directly after three parts of 12 bytes, at byte 36.
        store<uint16_t>(rdram, parts + 36, 0x8000);
        store<uint32_t>(rdram, digit + O::texture.offset, parts);
        for (uint32_t k = 0; k < kGlyphCount; ++k) {
            // Glyph k's texels run from +8 of its 128 bytes, so its image may use the block's end.
            load_image(rdram, ctx, kHudGlyphEntry + k, glyphs + kGlyphStride * k, kGlyphBlockBytes - kGlyphStride * k);
        }
        // Needs the two digit globals and the object's texture, which are all stored above; before
        // that it would write no glyph addresses.
        digit_parts(rdram);
    }

    // The bar's eight slots and the cache of kind images they show.
    BarSlotWord(rdram) = kBarSlotObjects;
    // One block holds an image place for each bar entry. Place j belongs to the kind in key j, and
    // key 0 means the place is empty.
    KindImageCache(rdram) = alloc_or_warn(rdram, ctx, kHeldBarEntries * kKindImageBytes, "kind images");
    for (uint32_t i = 0; i < kHeldBarEntries; ++i) {
        init_object(rdram, ctx, kBarSlotObjects + O::kSize * i, 0x148, 160, palette);
        HeldKindCacheKeys(rdram, i) = 0;
    }

    CounterObject(rdram) = number_object(rdram, ctx, 320, 40, 190, -88.0f, 0.0f, "counter");
    // The value is recorded together with its first drawing, so the bar panel redraws it only
    // after a change.
    CounterShown(rdram) = shown_counter(rdram);
    number_image(rdram, ctx, 5, image_of(rdram, CounterObject(rdram)), CounterShown(rdram), 255);
    PercentObject(rdram) = number_object(rdram, ctx, 256, 32, 190, -88.0f, 0.0f, "percentage");
    PercentShown(rdram) = CompletionPercent(rdram).get();
    number_image(rdram, ctx, 4, image_of(rdram, PercentObject(rdram)), PercentShown(rdram), 255);
    DebugNumberObject(rdram) = number_object(rdram, ctx, 256, 32, 191, 95.0f, 99.0f, "debug number");
    DebugNumberShown(rdram) = rule_node_value(rdram);
    number_image(rdram, ctx, 4, image_of(rdram, DebugNumberObject(rdram)), DebugNumberShown(rdram), 255);

    // The parameter icons: A with the ROM's palette, B with a copy of it.
    const float icon_x[2] = {-103.0f, 52.0f};
    GuestAddr icon_palette[2] = {0, 0};
    for (uint32_t i = 0; i < 2; ++i) {
        const Icon& icon = i == 0 ? kIconA : kIconB;
        const GuestAddr o = alloc_or_warn(rdram, ctx, O::kSize, "parameter icon");
        // Each icon needs a palette of its own, because the animation rotates the colours in place
        // and the two icons can run at different speeds.
        icon_palette[i] = o == 0 ? 0 : alloc_or_warn(rdram, ctx, kIconPaletteBytes, "parameter icon");
        // An icon without a palette is given up as a whole, and its global becomes 0.
        if (icon_palette[i] == 0) heap_release(rdram, ctx, o);
        icon.object(rdram) = icon_palette[i] == 0 ? 0u : o;
    }
    if (icon_palette[0] != 0) call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, HudIconPalette), icon_palette[0], kIconPaletteBytes});
    if (icon_palette[1] != 0) {
        // Copying from icon A saves a second ROM read. If A could not be built, B reads the ROM
        // palette itself.
        if (icon_palette[0] != 0) call(SysMem_Copy8, rdram, ctx, {icon_palette[1], icon_palette[0], kIconPaletteBytes});
        else call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, HudIconPalette), icon_palette[1], kIconPaletteBytes});
    }
    for (uint32_t i = 0; i < 2; ++i) {
        const Icon& icon = i == 0 ? kIconA : kIconB;
        const GuestAddr o = icon.object(rdram);
        if (o != 0) {
            init_object(rdram, ctx, o, 0x148, 190, icon_palette[i]);
            set_pos(rdram, o, icon_x[i], 111.0f);
        }
        // -1 stands for no frame shown yet. The calls after this loop also pass -1, so each icon
        // that exists gets its first image loaded.
        icon.frame(rdram) = -1;
    }
    IconFrameA(rdram) = icon_frame(rdram, ctx, IconObjectA(rdram), -1, param(rdram, 0));
    // With the icon panel chosen, 999 lies above 120 and starts icon B on frame 0. After its first
    // full colour turn, the animation goes by the parameter instead.
    const int16_t b = (MessageWindowOptions(rdram) & window_option::kIconPanel) != 0 ? int16_t{999} : param(rdram, 2);
    IconFrameB(rdram) = icon_frame(rdram, ctx, IconObjectB(rdram), -1, b);

    const int16_t a1 = CurrentAreaId.a(rdram), a2 = CurrentAreaId.b(rdram);
    MessageAutoAdvance(rdram) = a1 == 7 && a2 <= 2 ? 1 : 0;
    IconStepsA(rdram) = 0;
    IconStepsB(rdram) = 0;
    MessageRingRead(rdram) = 0;
    MessageRingWrite(rdram) = 0;
    BarArrowFlags(rdram) = 0;
    MessageCloseRequest(rdram) = 0;
    IconTimerA(rdram) = 0.0f;
    IconTimerB(rdram) = 0.0f;
    MessagePendingCount(rdram) = 0;
    BarScroll(rdram) = 0.0f;
    MessageTimerEnabled(rdram) = 1;
    // The timer is kept while an amount is still pending, so a rebuild does not set back a count
    // in progress.
    if (CounterPending(rdram) == 0) CounterTickTimer(rdram) = 0.0f;
    for (uint32_t i = 0; i < kMessageRingSize; ++i) MessageTextRing(rdram, i) = 0u;
    for (uint32_t i = 0; i < kHeldBarEntries; ++i) HeldKindCacheKeys(rdram, i) = 0;
    const GuestAddr background = LayerObjects.at(kBackgroundLayer);
    // Adds one bit and leaves the layer's other flags as they were.
    store<uint32_t>(rdram, background + O::flags.offset, load<uint32_t>(rdram, background + O::flags.offset) | 0x8000u);
}

// ---- the panels -----------------------------------------------------------------------------

void status_panel(uint8_t* rdram, recomp_context* ctx) {
    const int16_t s = StatusPanelSlide(rdram);
    // A slide of 26 is the position at which this panel is not drawn. With the icon panel option
    // set, the icons belong to the other routine. Both exits lie before the matrix push, so push
    // and pop stay paired.
    if (s == 26 || (MessageWindowOptions(rdram) & window_option::kIconPanel) != 0) return;
    const float y = static_cast<float>(s);
    store<float>(rdram, LayerObjects.at(kStatusLayer) + O::pos(1).offset, y);
    // The slide is added to each object's rest height: at 10 the digits stand at 124, the debug
    // number at 109 and the icons at 121.
    set_y(rdram, DigitObject(rdram), y + 114.0f);
    set_y(rdram, DebugNumberObject(rdram), y + 99.0f);
    set_y(rdram, IconObjectA(rdram), y + 111.0f);
    set_y(rdram, IconObjectB(rdram), y + 111.0f);
    call(MtxUtil_PushIdentity, rdram, ctx);
    place_layer(rdram, ctx, kStatusLayer);
    if (param(rdram, 0x40) != DigitValueShown(rdram)) digit_parts(rdram);
    draw_object(rdram, ctx, DigitObject(rdram));
    // Outside debug mode the number is neither redrawn nor shown. Its recorded value may then lag
    // behind, and the comparison below catches up when the mode comes on.
    if ((GameStateFlags(rdram) & game_flag::kDebugMode) != 0) {
        const int16_t v = rule_node_value(rdram);
        if (v != DebugNumberShown(rdram)) {
            number_image(rdram, ctx, 4, image_of(rdram, DebugNumberObject(rdram)), v, 255);
            DebugNumberShown(rdram) = v;
        }
        draw_object(rdram, ctx, DebugNumberObject(rdram));
    }
    animate_icon(rdram, ctx, kIconA);
    animate_icon(rdram, ctx, kIconB);
    call(MtxUtil_Pop, rdram, ctx);
}

void icon_panel(uint8_t* rdram, recomp_context* ctx) {
    // The opposite of the status panel's test, so for given options just one of the two routines
    // animates the shared icons in a frame.
    if ((MessageWindowOptions(rdram) & window_option::kIconPanel) == 0) return;
    // Undoes any slide the status panel left behind. The digits are put back to their rest height
    // as well, though this panel does not draw them.
    store<float>(rdram, LayerObjects.at(kStatusLayer) + O::pos(1).offset, 0.0f);
    set_y(rdram, DigitObject(rdram), 114.0f);
    set_y(rdram, IconObjectA(rdram), 111.0f);
    set_y(rdram, IconObjectB(rdram), 111.0f);
    call(MtxUtil_PushIdentity, rdram, ctx);
    place_layer(rdram, ctx, kIconLayer);
    animate_icon(rdram, ctx, kIconA);
    animate_icon(rdram, ctx, kIconB);
    call(MtxUtil_Pop, rdram, ctx);
}

// The cache index holding a kind's image, loading it when missing; -1 when it cannot be shown.
int32_t cached_kind(uint8_t* rdram, recomp_context* ctx, uint8_t kind) {
    // A kind already in the cache is reused without touching the ROM. Callers pass a non-zero
    // kind, since key 0 would match an empty place.
    for (uint32_t j = 0; j < kHeldBarEntries; ++j) {
        if (HeldKindCacheKeys(rdram, j) == int16_t{kind}) return static_cast<int32_t>(j);
    }
    const GuestAddr cache = KindImageCache(rdram);
    if (cache == 0) return -1;
    const int32_t j = call(func_8002A028, rdram, ctx);
    // The index is checked before use, because it selects both the key to write and the address
    // the image is unpacked to.
    if (j < 0 || j >= static_cast<int32_t>(kHeldBarEntries)) {
        warn("HUD: no free place for the image of kind %u", kind);
        return -1;
    }
    // The table starts with kind 1, so kind 1 reads byte 0; kind 0 would read the byte before the
    // table.
    const uint32_t entry = load<uint8_t>(rdram, kKindImageEntry + kind - 1u);
    if (load_image(rdram, ctx, entry, cache + kKindImageBytes * static_cast<uint32_t>(j), kKindImageBytes) == 0) {
        // The entry's bytes are another kind's image or part of one: it is left empty (key 0),
        // so the slot shows nothing instead, and a later frame tries the kind again.
        HeldKindCacheKeys(rdram, static_cast<uint32_t>(j)) = 0;
        return -1;
    }
    // The key is written once the image is complete, so a key never names a kind whose load
    // failed.
    HeldKindCacheKeys(rdram, static_cast<uint32_t>(j)) = int16_t{kind};
    return j;
}

// Runs one arrow through its states in the shared flags. A scroll in its direction sets the shown
// bit and starts sprite 321 or 319. When the scroll is back at 0 and the arrow is not held, the
// end bit is set and sprite 322 or 320 starts. Both bits fall when that object's animation reports
// a negative result.
void arrow(uint8_t* rdram, recomp_context* ctx, uint32_t which, float x, float y) {
    const GuestAddr objects = ArrowObjects(rdram), sprites = ArrowSprites(rdram);
    const bool right = which == 0;
    const uint16_t shown = right ? arrow_flag::kRight : arrow_flag::kLeft;
    const uint16_t end = right ? arrow_flag::kRightEnd : arrow_flag::kLeftEnd;
    const uint16_t held = right ? arrow_flag::kRightHeld : arrow_flag::kLeftHeld;
    const float scroll = BarScroll(rdram);
    const uint16_t flags = BarArrowFlags(rdram);
    int32_t sprite = -1;
    // The shown bit keeps the sprite from being started again on each frame of the same scroll.
    if ((right ? scroll < 0.0f : scroll > 0.0f) && (flags & shown) == 0) {
        BarArrowFlags(rdram) = flags | shown;
        sprite = right ? 321 : 319;
    } else if (scroll == 0.0f && (flags & shown) != 0 && (flags & (held | end)) == 0) {
        BarArrowFlags(rdram) = flags | end;
        sprite = right ? 322 : 320;
    }
    if (objects == 0 || sprites == 0) return;
    const GuestAddr o = objects + O::kSize * which, r = sprites + SpriteRecord::kSize * which;
    // Called when the state has just changed; on other frames the sprite already running is
    // carried on below.
    if (sprite >= 0) call(func_800B1F0C, rdram, ctx, {o, r, sprite, 65, x, y, 0u});
    if ((BarArrowFlags(rdram) & shown) == 0) return;
    draw_object(rdram, ctx, o);
    // Clears shown and end together so that the next scroll can start the arrow afresh; the held
    // bit is left alone.
    if (call(func_800B26E0, rdram, ctx, {o, r}) < 0) BarArrowFlags(rdram) &= static_cast<uint16_t>(~(shown | end));
}

void bar_panel(uint8_t* rdram, recomp_context* ctx) {
    const int16_t s = BarPanelSlide(rdram);
    const float y = static_cast<float>(s);
    // Positions are updated before the test that can leave the routine, so the objects follow the
    // slide even while the bar is not drawn.
    store<float>(rdram, LayerObjects.at(kBarLayer) + O::pos(1).offset, y);
    store<float>(rdram, kBarFrameObject + O::pos(1).offset, y - 80.0f);
    for (uint32_t i = 0; ArrowObjects(rdram) != 0u && i < 2; ++i) set_y(rdram, ArrowObjects(rdram) + O::kSize * i, y - 74.0f);
    set_y(rdram, CounterObject(rdram), y - 83.0f);
    set_y(rdram, PercentObject(rdram), y - 95.0f);
    // Nothing is drawn once the window state has reached kReady, or when the slide stands at -33.
    // The scroll does not advance on this path either.
    if (MessageWindowState(rdram) >= window_state::kReady || s == -33) return;

    call(MtxUtil_PushIdentity, rdram, ctx);
    place_layer(rdram, ctx, kBarLayer);
    draw_object(rdram, ctx, kBarFrameObject);
    // Has to run before the slots are read: when a slide ends, it updates the list and sets the
    // scroll to 0, which the slot count depends on.
    const float x = bar_scroll(rdram, ctx);
    call(MtxUtil_Identity, rdram, ctx, {0u});
    // Starts the slots at the frame's own place, -4 across and 80 below the slide, with the scroll
    // offset and the view offset added by hand because the matrix was just reset.
    call(MtxUtil_TranslateLocal, rdram, ctx,
         {x - 4.0f + ViewOffset.x(rdram), y + ViewOffset.y(rdram) - 80.0f, ViewOffset.z(rdram).get()});
    // During a slide one slot is partly out at one end and another partly in, so an eighth is
    // needed; at rest seven are drawn.
    const uint32_t slots = BarScroll(rdram) != 0.0f ? 8 : 7;
    for (uint32_t i = 0; i < slots; ++i) {
        const uint8_t kind = HeldKindBar(rdram, i);
        if (kind != 0) {
            const int32_t j = cached_kind(rdram, ctx, kind);
            if (j >= 0) {
                const GuestAddr o = kBarSlotObjects + O::kSize * i;
                // Set again on each frame, because a kind can sit at a different place in the
                // cache than it did before.
                store<uint32_t>(rdram, o + O::texture.offset, KindImageCache(rdram) + kKindImageBytes * static_cast<uint32_t>(j));
                // Drawn without draw_object, which resets the matrix and would lose the
                // translation built up from slot to slot.
                call(func_800997D8, rdram, ctx, {o});
            }
        }
        // Steps 16 to the right for empty slots too, so a missing kind leaves a gap and the later
        // ones keep their places.
        call(MtxUtil_TranslateLocal, rdram, ctx, {16.0f, 0.0f, 0u});
    }
    arrow(rdram, ctx, 0, 112.0f, y - 74.0f);
    arrow(rdram, ctx, 1, -24.0f, y - 74.0f);
    const int32_t v = shown_counter(rdram);
    // Rendering text into an image takes several console calls, so it is done only when the capped
    // number has changed.
    if (v != CounterShown(rdram)) {
        number_image(rdram, ctx, 5, image_of(rdram, CounterObject(rdram)), v, 255);
        CounterShown(rdram) = v;
    }
    draw_object(rdram, ctx, CounterObject(rdram));
    const int16_t percent = CompletionPercent(rdram).get();
    if (percent != PercentShown(rdram)) {
        number_image(rdram, ctx, 4, image_of(rdram, PercentObject(rdram)), percent, 255);
        PercentShown(rdram) = percent;
    }
    draw_object(rdram, ctx, PercentObject(rdram));
    call(MtxUtil_Pop, rdram, ctx);
}

void background(uint8_t* rdram, recomp_context* ctx) {
    call(MtxUtil_PushIdentity, rdram, ctx);
    place_layer(rdram, ctx, kBackgroundLayer);
    call(MtxUtil_Pop, rdram, ctx);
    // Keeps a slide going on frames where this routine runs in place of the bar panel; the offset
    // is not needed. Calling both in one frame would advance the scroll twice.
    bar_scroll(rdram, ctx);
}

}  // namespace

}  // namespace game

using namespace game;

extern "C" {

// The style is taken from the low 16 bits of the first argument register, as a signed number.
void func_8002F5C4(uint8_t* rdram, recomp_context* ctx) { build(rdram, ctx, static_cast<int16_t>(a0(ctx))); }
void func_8002EC90(uint8_t* rdram, recomp_context* ctx) { background(rdram, ctx); }
void func_8002DC14(uint8_t* rdram, recomp_context* ctx) { status_panel(rdram, ctx); }
void func_8002E414(uint8_t* rdram, recomp_context* ctx) { icon_panel(rdram, ctx); }
void func_8002ED14(uint8_t* rdram, recomp_context* ctx) { bar_panel(rdram, ctx); }

void func_8002D3B0(uint8_t* rdram, recomp_context* ctx) {
    // Takes the object, the frame now shown and the value, and returns the new frame. Storing that
    // frame is left to the caller, as the build and the animation do.
    set_v0(ctx, icon_frame(rdram, ctx, a0(ctx), static_cast<int16_t>(a1(ctx)), static_cast<int16_t>(a2(ctx))));
}

void func_8002D798(uint8_t* rdram, recomp_context* ctx) {
    // Takes the cell count, image, value and colour in that order; an image address of 0 makes the
    // call do nothing.
    number_image(rdram, ctx, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx)), static_cast<int32_t>(a3(ctx)));
}

void func_8002D598(uint8_t* rdram, recomp_context*) { digit_parts(rdram); }

void func_80030438(uint8_t* rdram, recomp_context* ctx) {
    // The bounds are colour indexes, not addresses, and may be given in descending order to turn
    // the range the other way.
    colour_cycle(rdram, a0(ctx), static_cast<int32_t>(a1(ctx)), static_cast<int32_t>(a2(ctx)));
}

// The offset is a float, so it goes back in the floating-point result register.
void func_8002EAF0(uint8_t* rdram, recomp_context* ctx) { set_f0(ctx, bar_scroll(rdram, ctx)); }

}  // extern "C"
