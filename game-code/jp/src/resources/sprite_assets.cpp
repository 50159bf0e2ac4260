/*
 * Loads sprites from ROM into heap blocks held by records and graphics objects, and releases them
 * again. func_800B1A50 must store the table addresses first. A load then looks up the sprite id in
 * the header table, reads the sprite's part numbers and hands one part at a time to func_800B23C4,
 * which reads the animation and its frames and starts the frame script. Blocks are allocated only
 * where a record's word is zero, so new records need a reset before their first load. Failures are
 * kept as kFailed in a record's flags and returned as -1 in v0.
 */
#include "game/resources/sprite_assets.h"

#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/resources/sprite_script.h"
#include "game/system/sysmem.h"

using namespace game;

namespace {

uint32_t table(uint8_t* rdram, SpriteTable t) { return SpriteAssetTables(rdram, t); }

// Zeroes the block addresses without releasing them, so on a loaded pair it has to follow
// free_pair or the blocks are lost. The ids become -1 so that the next frame shown loads its
// picture and palette afresh.
void reset_pair(uint8_t* rdram, GuestAddr object, GuestAddr record) {
    if (object != 0) {
        const View<GfxObject> o(rdram, object);
        for (uint32_t i = 0; i < 3; ++i) o[GfxObject::buf_block(i)] = 0u;
    }
    if (record != 0) {
        const View<SpriteRecord> r(rdram, record);
        for (uint32_t i = 0; i < 3; ++i) r[SpriteRecord::palette_buffer(i)] = 0u;
        r[SpriteRecord::header] = 0u;
        r[SpriteRecord::animation] = 0u;
        r[SpriteRecord::frames] = 0u;
        r[SpriteRecord::image_id] = int16_t{-1};
        r[SpriteRecord::palette_id] = int16_t{-1};
        r[SpriteRecord::flags] = uint16_t{0};
        r[SpriteRecord::image_slot] = uint8_t{0};
        r[SpriteRecord::palette_slot] = uint8_t{0};
    }
}

// Releases the blocks the pair owns. The object's texture and palette words are left out because
// they point to one of these buffers or into another object's palettes, so releasing them too
// would free a block twice. The addresses stay in place, which is why a reset has to follow.
void free_pair(uint8_t* rdram, recomp_context* ctx, GuestAddr object, GuestAddr record) {
    if (object != 0) {
        const View<GfxObject> o(rdram, object);
        for (uint32_t i = 0; i < 3; ++i) heap_release(rdram, ctx, o[GfxObject::buf_block(i)]);
    }
    if (record != 0) {
        const View<SpriteRecord> r(rdram, record);
        for (uint32_t i = 0; i < 3; ++i) heap_release(rdram, ctx, r[SpriteRecord::palette_buffer(i)]);
        heap_release(rdram, ctx, r[SpriteRecord::header]);
        heap_release(rdram, ctx, r[SpriteRecord::animation]);
        heap_release(rdram, ctx, r[SpriteRecord::frames]);
    }
}

// The record's header copy, allocated on its first load; 0 when the heap has none.
GuestAddr header_copy(uint8_t* rdram, recomp_context* ctx, GuestAddr record) {
    const Ref<uint32_t> word = View<SpriteRecord>(rdram, record)[SpriteRecord::header];
    if (word == 0u) word = heap_alloc(rdram, ctx, SpriteHeader::kSize);
    if (word == 0u) warn("sprite: no heap for a header copy");
    return word;
}

// Call this after func_800B23C4 has returned for the record, since a set-up that gets far enough
// zeroes the flags.
void mark_failed(uint8_t* rdram, GuestAddr record) {
    View<SpriteRecord>(rdram, record)[SpriteRecord::flags] |= sprite_flag::kFailed;
}

// The fields the loaders share after the header lookup.
struct LoadArgs {
    uint32_t palette;
    uint32_t x, y;  // float bits
    uint32_t options;
};
LoadArgs load_args(uint8_t* rdram, recomp_context* ctx) {
    return {a3(ctx) & 0xFFFFu, stack_arg(rdram, ctx, 0), stack_arg(rdram, ctx, 1), stack_arg(rdram, ctx, 2) & 0xFFu};
}

int32_t set_up_part(uint8_t* rdram, recomp_context* ctx, GuestAddr object, GuestAddr record, uint32_t animation,
                    const LoadArgs& a) {
    return call(func_800B23C4, rdram, ctx, {object, record, animation, a.palette, a.x, a.y, a.options});
}

}  // namespace

namespace game {

uint32_t sprite_rom(uint8_t* rdram, recomp_context* ctx, GuestAddr virt) {
    return static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                      {SpriteAssetRomBase(rdram).get(), SpriteAssetVirtualBase(rdram).get(), virt}));
}

bool sprite_read(uint8_t* rdram, recomp_context* ctx, GuestAddr virt, GuestAddr dst, uint32_t size) {
    if (virt < SpriteAssetVirtualBase(rdram)) {
        warn("sprite: address 0x%08X lies outside the sprite area", virt);
        return false;
    }
    if (call(SysMem_DmaCopy, rdram, ctx, {sprite_rom(rdram, ctx, virt), dst, size}) != 0) {
        warn("sprite: read of 0x%X bytes at 0x%08X refused", size, virt);
        return false;
    }
    return true;
}

// A result of 0 means there is no frame to draw, and the functions that show frames then leave the
// object alone.
GuestAddr current_sprite_frame(uint8_t* rdram, GuestAddr record) {
    const View<SpriteRecord> r(rdram, record);
    const uint32_t index = r[SpriteRecord::frame];
    const GuestAddr frames = r[SpriteRecord::frames];
    if (frames == 0 || index >= kMaxSpriteFrames) return 0;
    return frames + SpriteFrame::kSize * index;
}

uint32_t sprite_frame_count(uint8_t* rdram, GuestAddr record) {
    const GuestAddr animation = View<SpriteRecord>(rdram, record)[SpriteRecord::animation];
    const GuestAddr frames = View<SpriteRecord>(rdram, record)[SpriteRecord::frames];
    // A record whose sprite never loaded may hold anything in these words: none of its frames.
    if (!in_console_ram(animation) || !in_console_ram(frames)) return 0;
    // Clamped so that loops up to this count stay inside the frame block. With 0 the script
    // functions return -1 and keep the frame index.
    const uint32_t count = View<SpriteAnimation>(rdram, animation)[SpriteAnimation::frame_count];
    return count < kMaxSpriteFrames ? count : kMaxSpriteFrames;
}

SpriteParts sprite_parts(uint8_t* rdram, GuestAddr objects_word, GuestAddr records_word) {
    return {load<uint32_t>(rdram, objects_word), load<uint32_t>(rdram, records_word)};
}

uint32_t sprite_part_count(uint8_t* rdram, GuestAddr record0) {
    const View<SpriteRecord> r(rdram, record0);
    const GuestAddr header = r[SpriteRecord::header];
    if (header == 0) return 0;
    const View<SpriteHeader> h(rdram, header);
    // Takes the options from record 0, where func_800B23C4 stored them, so it depends on an
    // earlier load. With 4 base and 2 extra parts the sum is 6 if kExtraParts is set, otherwise 4.
    uint32_t count = h[SpriteHeader::base_parts];
    if (r[SpriteRecord::options] & sprite_option::kExtraParts) count += h[SpriteHeader::extra_parts];
    return count < kMaxSpriteParts ? count : kMaxSpriteParts;
}

// Has to run after the set-up of all parts, because that set-up clears both the record flags and
// kHidden. The result is -1 when no part loaded, which includes a count of 0; otherwise it is the
// full count. With 3 parts and one failure it returns 3 and hides the failed one.
int32_t sprite_post_pass(uint8_t* rdram, const SpriteParts& parts, uint32_t count) {
    uint32_t failed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (View<SpriteRecord>(rdram, parts.record(i))[SpriteRecord::flags] & sprite_flag::kFailed) ++failed;
    }
    if (failed == count) return -1;
    const View<SpriteRecord> r0(rdram, parts.record(0));
    if ((r0[SpriteRecord::options] & sprite_option::kExtraParts) && (r0[SpriteRecord::flags] & sprite_flag::kHideExtra)) {
        // The number of base parts is also the index of the first extra part: base parts 0 to 3
        // put it at 4.
        const uint32_t extra = View<SpriteHeader>(rdram, r0[SpriteRecord::header])[SpriteHeader::base_parts];
        View<GfxObject>(rdram, parts.object(extra))[GfxObject::flags] |= gfx_flag::kHidden;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (View<SpriteRecord>(rdram, parts.record(i))[SpriteRecord::flags] & sprite_flag::kFailed) {
            View<GfxObject>(rdram, parts.object(i))[GfxObject::flags] |= gfx_flag::kHidden;
        }
    }
    return static_cast<int32_t>(count);
}

}  // namespace game

extern "C" {

void func_800B1A50(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t regs[4] = {a0(ctx), a1(ctx), a2(ctx), a3(ctx)};
    // Words 0 to 3 come from the registers and words 4 to 8 from stack arguments 0 to 4, which
    // leaves stack argument 5 for the image options.
    for (uint32_t i = 0; i < 9; ++i) SpriteAssetTables(rdram, i) = i < 4 ? regs[i] : stack_arg(rdram, ctx, i - 4);
    SpriteImageOptions(rdram) = static_cast<uint16_t>(stack_arg(rdram, ctx, 5));
    const View<SpriteHeader> cache = SpriteHeaderCache(rdram);
    // This id marks the cache as empty, so the next ordinary lookup reads the table from ROM.
    cache[SpriteHeader::id] = 0xFFFFFFFFu;
    for (uint32_t off = 4; off < SpriteHeader::kSize; off += 4) store<uint32_t>(rdram, cache.addr() + off, 0u);
}

// Copies the header with the wanted id to dst and returns 0, or returns -1 and leaves dst as it
// was. The cache holds only the last header found; a miss reads the whole table into a temporary
// block.
void func_800B3EC0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr dst = a0(ctx);
    const uint32_t id = a1(ctx);
    const View<SpriteHeader> cache = SpriteHeaderCache(rdram);
    if (cache[SpriteHeader::id] == id) {
        recomp::guest::copy_within_guest(rdram, dst, cache.addr(), SpriteHeader::kSize);
        return set_v0(ctx, 0);
    }
    // The part lists begin where the header table ends, so the distance between them is the
    // table's size.
    const uint32_t size = table(rdram, kSpritePartLists) - table(rdram, kSpriteHeaders);
    const uint32_t n = size / SpriteHeader::kSize;
    const GuestAddr copy = n ? heap_alloc(rdram, ctx, size) : 0;
    if (copy == 0) {
        warn("sprite: header table of 0x%X bytes could not be read", size);
        return set_v0(ctx, -1);
    }
    int32_t result = -1;
    if (sprite_read(rdram, ctx, table(rdram, kSpriteHeaders), copy, size)) {
        // The table must be sorted by rising id, because the scan stops at the first id that is
        // not smaller. With ids 3, 7 and 9, a search for 7 stops at index 1 and matches; a search
        // for 8 stops at 9 and fails.
        uint32_t i = 0;
        while (i < n && load<uint32_t>(rdram, copy + SpriteHeader::kSize * i) < id) ++i;
        if (i < n && load<uint32_t>(rdram, copy + SpriteHeader::kSize * i) == id) {
            const GuestAddr found = copy + SpriteHeader::kSize * i;
            recomp::guest::copy_within_guest(rdram, dst, found, SpriteHeader::kSize);
            recomp::guest::copy_within_guest(rdram, cache.addr(), found, SpriteHeader::kSize);
            result = 0;
        }
    }
    heap_release(rdram, ctx, copy);
    set_v0(ctx, result);
}

void func_800B1E58(uint8_t* rdram, recomp_context* ctx) { reset_pair(rdram, a0(ctx), a1(ctx)); }

void func_800B1B04(uint8_t* rdram, recomp_context* ctx) { reset_pair(rdram, a0(ctx), a1(ctx)); }

void func_800B1B3C(uint8_t* rdram, recomp_context* ctx) {
    const SpriteParts parts = sprite_parts(rdram, a0(ctx), a1(ctx));
    // The count is signed, so zero or a negative value does nothing.
    for (int32_t i = static_cast<int32_t>(a2(ctx)) - 1; i >= 0; --i) {
        call(func_800B1E58, rdram, ctx, {parts.object(uint32_t(i)), parts.record(uint32_t(i))});
    }
}

void func_800B1CD4(uint8_t* rdram, recomp_context* ctx) { free_pair(rdram, ctx, a0(ctx), a1(ctx)); }

void func_800B1BC8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), record = a1(ctx);
    // Release comes before reset, because the reset wipes the addresses that the release needs.
    call(func_800B1CD4, rdram, ctx, {object, record});
    call(func_800B1E58, rdram, ctx, {object, record});
}

void func_800B1C10(uint8_t* rdram, recomp_context* ctx) {
    const SpriteParts parts = sprite_parts(rdram, a0(ctx), a1(ctx));
    for (int32_t i = static_cast<int32_t>(a2(ctx)) - 1; i >= 0; --i) {
        call(func_800B1BC8, rdram, ctx, {parts.object(uint32_t(i)), parts.record(uint32_t(i))});
    }
}

// Loads a sprite as a single part: it uses just the first number in the part list and returns 1 on
// success.
void func_800B1F0C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), record = a1(ctx);
    const uint32_t id = a2(ctx);
    const LoadArgs args = load_args(rdram, ctx);
    const GuestAddr header = header_copy(rdram, ctx, record);
    if (header == 0) {
        mark_failed(rdram, record);
        return set_v0(ctx, -1);
    }
    if (call(func_800B3EC0, rdram, ctx, {header, id}) != 0) return set_v0(ctx, -1);
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr index = frame.addr(16);
    store<uint16_t>(rdram, index, uint16_t{0xFFFF});
    const GuestAddr list = table(rdram, kSpritePartLists) + View<SpriteHeader>(rdram, header)[SpriteHeader::part_list];
    // The order of the two tests matters: the part is set up only with a number that was really
    // read.
    if (!sprite_read(rdram, ctx, list, index, 2) ||
        set_up_part(rdram, ctx, object, record, load<uint16_t>(rdram, index), args) != 0) {
        mark_failed(rdram, record);
        return set_v0(ctx, -1);
    }
    set_v0(ctx, 1);
}

void func_800B202C(uint8_t* rdram, recomp_context* ctx) {
    const SpriteParts parts = sprite_parts(rdram, a0(ctx), a1(ctx));
    const uint32_t id = a2(ctx);
    const LoadArgs args = load_args(rdram, ctx);
    const GuestAddr record0 = parts.record(0);
    const GuestAddr header = header_copy(rdram, ctx, record0);
    if (header == 0) {
        mark_failed(rdram, record0);
        return set_v0(ctx, -1);
    }
    if (call(func_800B3EC0, rdram, ctx, {header, id}) != 0) return set_v0(ctx, -1);
    const View<SpriteHeader> h(rdram, header);
    uint32_t count = h[SpriteHeader::base_parts];
    if (args.options & sprite_option::kExtraParts) count += h[SpriteHeader::extra_parts];
    // This check has to precede the read, since the stack buffer has room for kMaxSpriteParts
    // two-byte numbers. Five parts need 10 bytes.
    if (count == 0 || count > kMaxSpriteParts) {
        warn("sprite 0x%08X: %u parts refused", id, count);
        mark_failed(rdram, record0);
        return set_v0(ctx, -1);
    }
    StackFrame frame(ctx, 16 + 2 * kMaxSpriteParts);
    const GuestAddr indices = frame.addr(16);
    const GuestAddr list = table(rdram, kSpritePartLists) + h[SpriteHeader::part_list];
    if (!sprite_read(rdram, ctx, list, indices, 2 * count)) {
        mark_failed(rdram, record0);
        return set_v0(ctx, -1);
    }
    for (uint32_t i = 0; i < count; ++i) {
        // A part that fails is only marked, so the others still load; sprite_post_pass hides it
        // afterwards.
        if (set_up_part(rdram, ctx, parts.object(i), parts.record(i), load<uint16_t>(rdram, indices + 2 * i), args) != 0) {
            mark_failed(rdram, parts.record(i));
        }
    }
    set_v0(ctx, sprite_post_pass(rdram, parts, count));
}

void func_800B23C4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), record = a1(ctx);
    const uint32_t animation = a2(ctx) & 0xFFFFu;
    const uint32_t palette = a3(ctx) & 0xFFFFu;
    const float x = as_float(stack_arg(rdram, ctx, 0)), y = as_float(stack_arg(rdram, ctx, 1));
    const uint8_t options = static_cast<uint8_t>(stack_arg(rdram, ctx, 2));
    const View<SpriteRecord> r(rdram, record);
    // Stored before anything can fail, because sprite_post_pass and sprite_part_count read the
    // options from record 0 even when that part did not load.
    r[SpriteRecord::options] = options;
    // Blocks from an earlier load are reused. If only one of the two allocations succeeds, its
    // address stays in the record, where free_pair finds it.
    if (r[SpriteRecord::animation] == 0u) r[SpriteRecord::animation] = heap_alloc(rdram, ctx, SpriteAnimation::kSize);
    if (r[SpriteRecord::frames] == 0u) r[SpriteRecord::frames] = heap_alloc(rdram, ctx, kSpriteFrameTableSize);
    const GuestAddr anim = r[SpriteRecord::animation], frames = r[SpriteRecord::frames];
    if (anim == 0 || frames == 0) {
        warn("sprite: no heap for animation %u", animation);
        return set_v0(ctx, -1);
    }
    if (!sprite_read(rdram, ctx, table(rdram, kSpriteAnimations) + SpriteAnimation::kSize * animation, anim,
                     SpriteAnimation::kSize)) {
        return set_v0(ctx, -1);
    }
    const View<SpriteAnimation> a(rdram, anim);
    const uint32_t count = a[SpriteAnimation::frame_count];
    if (count == 0 || count > kMaxSpriteFrames) {
        warn("sprite animation %u: %u frames refused", animation, count);
        return set_v0(ctx, -1);
    }
    // The frames word is a byte offset into the frame tables, so it is added unscaled, unlike the
    // animation number above.
    if (!sprite_read(rdram, ctx, table(rdram, kSpriteFrameTables) + a[SpriteAnimation::frames], frames,
                     SpriteFrame::kSize * count)) {
        return set_v0(ctx, -1);
    }
    r[SpriteRecord::frame] = uint8_t{0};
    float motion[4];
    for (uint32_t i = 0; i < 4; ++i) {
        motion[i] = static_cast<float>(static_cast<double>(a[SpriteAnimation::motion(i)].get()) * SpriteMotionScale(rdram, i));
    }
    // Elements 0 and 2 are velocity and acceleration along x, 1 and 3 along y. Both change sign,
    // so a flipped sprite moves in mirror image.
    if (options & sprite_option::kFlipX) motion[0] = -motion[0], motion[2] = -motion[2];
    if (options & sprite_option::kFlipY) motion[1] = -motion[1], motion[3] = -motion[3];
    r[SpriteRecord::velocity_x] = motion[0];
    r[SpriteRecord::velocity_y] = motion[1];
    r[SpriteRecord::accel_x] = motion[2];
    r[SpriteRecord::accel_y] = motion[3];
    r[SpriteRecord::clock] = 0.0f;
    r[SpriteRecord::loop_counter] = uint8_t{0};
    // Clears kFailed and the script state left by an earlier load, before the script below sets
    // flags of its own.
    r[SpriteRecord::flags] = uint16_t{0};
    const View<GfxObject> o(rdram, object);
    // The position has to be in place before the script starts, because showing the first frame
    // can already move the object.
    o[GfxObject::pos(0)] = x;
    o[GfxObject::pos(1)] = y;
    o[GfxObject::flags] &= ~gfx_flag::kHidden;
    set_v0(ctx, call(func_800B407C, rdram, ctx, {object, record, palette}) == 0 ? 0 : -1);
}

}  // extern "C"
