/*
 * Puts the picture and palette of a record's current frame on its graphics object. func_800B4F68
 * sets origin, size and draw flags, loads the picture if its number changed and then calls
 * LoadPalette. Both loaders fill a new heap block before releasing an old one, so a failed load
 * leaves the previous picture or palette in use. Buffers sit in rings of three per pair, and the
 * slot numbers in the record say which one is replaced next.
 */
#include "game/resources/sprite_images.h"

#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/system/spi.h"
#include "game/resources/sprite_assets.h"
#include "game/resources/sprite_script.h"
#include "game/system/sysmem.h"
#include "game/graphics/layers.h"

using namespace game;

namespace {

constexpr uint16_t kAreaPalette = 0x8000;

uint8_t slot_of(const Ref<uint8_t>& slot) {
    // A slot byte outside 0 to 2 counts as 0, which keeps the index within the three buffers.
    const uint8_t s = slot;
    return s < 3 ? s : 0;
}

// Loads image `n` into a new heap block; 0 when anything fails (the caller keeps the old one).
GuestAddr load_image(uint8_t* rdram, recomp_context* ctx, uint32_t n, GuestAddr data, uint32_t w, uint32_t h, bool coded) {
    // Raw pictures take one byte per pixel, so 16 by 8 is a read of 128 bytes. Zero pixels also
    // covers an entry that could not be read.
    const uint32_t pixels = w * h;
    if (pixels == 0) return 0;
    if (data < SpriteAssetVirtualBase(rdram)) {
        warn("sprite image %u: data 0x%08X lies outside the sprite area", n, data);
        return 0;
    }
    const uint32_t rom = sprite_rom(rdram, ctx, data);
    if (!coded) {
        const GuestAddr block = heap_alloc(rdram, ctx, pixels);
        if (block != 0 && call(SysMem_DmaCopy, rdram, ctx, {rom, block, pixels}) == 0) return block;
        heap_release(rdram, ctx, block);
        warn("sprite image %u could not be loaded", n);
        return 0;
    }
    const int32_t got = call(Spi_GetHeader, rdram, ctx, {rom});
    // The size comes from a shared header that Spi_GetHeader fills, so it has to be read before
    // another asset is looked up.
    const uint32_t size = SpiCurrentHeader(rdram)[SpiHeader::size];
    if (got == -1 || size < pixels) {
        warn("sprite image %u at ROM 0x%08X: %s", n, rom, got == -1 ? "no asset container" : "smaller than its size");
        return 0;
    }
    // Allocates the container's size, not w * h, because the unpacked data may be larger than the
    // picture.
    const GuestAddr block = heap_alloc(rdram, ctx, size);
    if (block == 0 || call(Spi_DecompressAsset, rdram, ctx, {rom, got, block}) != 0) {
        heap_release(rdram, ctx, block);
        warn("sprite image %u at ROM 0x%08X could not be loaded", n, rom);
        return 0;
    }
    return block;
}

}  // namespace

extern "C" {

void func_800B4F68(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), record = a1(ctx);
    const uint32_t palette = a2(ctx) & 0xFFFFu;
    call(func_800B5558, rdram, ctx, {object, record});
    const GuestAddr frame = current_sprite_frame(rdram, record);
    if (frame == 0) return;
    const View<SpriteRecord> r(rdram, record);
    const View<GfxObject> o(rdram, object);
    const View<SpriteFrame> e(rdram, frame);
    const uint16_t n = e[SpriteFrame::word];
    StackFrame locals(ctx, 16 + SpriteImageEntry::kSize);
    const View<SpriteImageEntry> entry(rdram, locals.addr(16));
    // The result of the read below is not tested. Zeroes here give a width and height of 0 if it
    // is refused, and load_image then returns 0.
    for (uint32_t off = 0; off < SpriteImageEntry::kSize; off += 4) store<uint32_t>(rdram, entry.addr() + off, 0u);
    sprite_read(rdram, ctx, SpriteAssetTables(rdram, kSpriteImageEntries) + SpriteImageEntry::kSize * n, entry.addr(),
                SpriteImageEntry::kSize);
    const uint32_t w = entry[SpriteImageEntry::width], h = entry[SpriteImageEntry::height];
    o[GfxObject::anchor] = uint16_t{0};
    o[GfxObject::size_w] = static_cast<int16_t>(w);
    o[GfxObject::size_h] = static_cast<int16_t>(h);
    const uint16_t ff = e[SpriteFrame::flags];
    const uint8_t options = r[SpriteRecord::options];
    const uint16_t image_options = SpriteImageOptions(rdram);
    uint32_t flags = o[GfxObject::flags] & ~(gfx_flag::kMirror | gfx_flag::kFlip | gfx_flag::kHidden | gfx_flag::kPieces);
    // Frame and record flips combine by exclusive or: with bit 0 set in both, they cancel and the
    // picture is not mirrored.
    if (((ff ^ options) & 0x1u) != 0) flags |= gfx_flag::kMirror;
    if (((ff ^ options) & 0x2u) != 0) flags |= gfx_flag::kFlip;
    if (ff & 0x0400u) flags |= gfx_flag::kHidden;
    if (image_options & 0x1u) flags |= gfx_flag::kPieces;
    o[GfxObject::flags] = flags;
    o[GfxObject::kind] = int16_t{1};
    // Both sides are signed 16-bit, so number 0x9000 compares as -28672 on each. Frames that
    // repeat a picture skip the load.
    if (static_cast<int16_t>(n) != r[SpriteRecord::image_id]) {
        const bool coded = (image_options & 0x2u) != 0;
        const GuestAddr data = SpriteAssetTables(rdram, kSpriteImageData) + entry[SpriteImageEntry::offset];
        const GuestAddr image = load_image(rdram, ctx, n, data, w, h, coded);
        if (image != 0) {
            const uint8_t slot = slot_of(r[SpriteRecord::image_slot]);
            heap_release(rdram, ctx, o[GfxObject::buf_block(slot)]);
            o[GfxObject::buf_block(slot)] = image;
            o[GfxObject::texture] = image;
            // The raw path keeps refilling one slot.
            if (coded) r[SpriteRecord::image_slot] = static_cast<uint8_t>((slot + 1) % 3);
            // Stored only on success, so after a failure the next frame shown with this number
            // tries again.
            r[SpriteRecord::image_id] = static_cast<int16_t>(n);
        }
    }
    call(LoadPalette, rdram, ctx, {object, record, palette});
}

void LoadPalette(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), record = a1(ctx);
    const uint16_t p = static_cast<uint16_t>(a2(ctx));
    const View<SpriteRecord> r(rdram, record);
    const View<GfxObject> o(rdram, object);
    if (static_cast<int16_t>(p) == r[SpriteRecord::palette_id]) return;
    if (p & kAreaPalette) {
        // The low 15 bits select one of the palettes of the first object in layer group 0: 0x8002
        // means index 2.
        const uint32_t index = p & 0x7FFFu;
        const GuestAddr view = LayerGroups(rdram, 0)[LayerGroup::first];
        const View<GfxObject> first(rdram, view);
        const GuestAddr block = view ? first[GfxObject::palette].get() : 0u;
        const int32_t count = view ? first[GfxObject::palette_count].get() : 0;
        if (block == 0 || static_cast<int32_t>(index) >= count) {
            warn("sprite palette 0x%04X: the area view has %d palettes", p, count);
            return;
        }
        // This palette is borrowed. It is not entered in palette_buffer, so free_pair does not
        // release it.
        o[GfxObject::palette] = block + kSpritePaletteSize * index;
        r[SpriteRecord::palette_id] = static_cast<int16_t>(p);
        return;
    }
    const GuestAddr buffer = heap_alloc(rdram, ctx, kSpritePaletteSize);
    if (buffer == 0 ||
        !sprite_read(rdram, ctx, SpriteAssetTables(rdram, kSpritePalettes) + kSpritePaletteSize * p, buffer, kSpritePaletteSize)) {
        heap_release(rdram, ctx, buffer);
        warn("sprite palette %u could not be loaded", p);
        return;
    }
    const uint8_t slot = slot_of(r[SpriteRecord::palette_slot]);
    heap_release(rdram, ctx, r[SpriteRecord::palette_buffer(slot)]);
    r[SpriteRecord::palette_buffer(slot)] = buffer;
    o[GfxObject::palette] = buffer;
    // Slots are used in the order 0, 1, 2, 0, so a palette buffer is released on the third load
    // after its own.
    r[SpriteRecord::palette_slot] = static_cast<uint8_t>((slot + 1) % 3);
    r[SpriteRecord::palette_id] = static_cast<int16_t>(p);
}

}  // extern "C"
