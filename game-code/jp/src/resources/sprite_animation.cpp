/*
 * Steps sprite animations frame by frame and answers queries about the current frame: its flags,
 * hit boxes and bounds. A sprite is a set of parts, each pairing a graphics object with a sprite
 * record, and most operations come as a version for one pair and one for a whole sprite. An
 * operation that returns -1 sets the record's kFailed flag, and the loop over all parts skips such
 * records from then on. The queries read the frame that stepping last selected.
 */
#include "game/resources/sprite_animation.h"

#include "game/system/frame_timing.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/kit/log.h"
#include "game/resources/sprite_assets.h"
#include "game/resources/sprite_images.h"
#include "game/resources/sprite_script.h"
#include "game/system/sysmem.h"

using namespace game;

namespace {

// One pair through `f`; -1 marks the record failed.
int32_t on_pair(uint8_t* rdram, recomp_context* ctx, recomp_func_t* f, GuestAddr object, GuestAddr record,
                std::initializer_list<Arg> extra) {
    // At most one extra argument is passed on; further ones in the list would be ignored.
    int32_t result = 0;
    if (extra.size() == 0) {
        result = call(f, rdram, ctx, {object, record});
    } else {
        result = call(f, rdram, ctx, {object, record, *extra.begin()});
    }
    // func_800B2A34 also returns -1 when an animation has run out, so this flag marks finished
    // parts as well as broken ones.
    if (result == -1) View<SpriteRecord>(rdram, record)[SpriteRecord::flags] |= sprite_flag::kFailed;
    return result;
}

// Every part not yet failed through `f`, then the post-pass.
int32_t on_parts(uint8_t* rdram, recomp_context* ctx, recomp_func_t* f, GuestAddr objects_word, GuestAddr records_word,
                 std::initializer_list<Arg> extra) {
    const SpriteParts parts = sprite_parts(rdram, objects_word, records_word);
    // Part 0's record determines the number of parts for the whole sprite.
    const uint32_t count = sprite_part_count(rdram, parts.record(0));
    for (uint32_t i = 0; i < count; ++i) {
        if (View<SpriteRecord>(rdram, parts.record(i))[SpriteRecord::flags] & sprite_flag::kFailed) continue;
        // The result is dropped on purpose of the loop: a failure is already in the record's
        // flags, and one failed part does not keep the others from running.
        on_pair(rdram, ctx, f, parts.object(i), parts.record(i), extra);
    }
    return sprite_post_pass(rdram, parts, count);
}

// Flags of the frame the record stands on, 0 when it has no current frame. A caller cannot tell
// that case from a frame without flags.
uint16_t frame_flags(uint8_t* rdram, GuestAddr record) {
    const GuestAddr frame = current_sprite_frame(rdram, record);
    return frame ? View<SpriteFrame>(rdram, frame)[SpriteFrame::flags].get() : uint16_t{0};
}

// The record a part query runs on: part 0, or with selector bit 2 the first extra part;
// 0 with the query's answer in `answer` when there is none.
GuestAddr queried_record(uint8_t* rdram, GuestAddr records_word, uint32_t selector, uint32_t& answer) {
    // The argument is the address of a word that holds the record pointer, not the record itself.
    const GuestAddr record0 = load<uint32_t>(rdram, records_word);
    answer = 0;
    if (!(selector & 0x4u)) return record0;
    const View<SpriteRecord> r0(rdram, record0);
    if (!(r0[SpriteRecord::options] & sprite_option::kExtraParts)) return 0;
    const GuestAddr header = r0[SpriteRecord::header];
    if (header == 0) return 0;
    const View<SpriteHeader> h(rdram, header);
    if (h[SpriteHeader::extra_parts] == 0) {
        // This answer tells a sprite that allows extra parts but has none apart from one that does
        // not use them, which gives 0.
        answer = 0x1000;
        return 0;
    }
    // Extra parts follow the base parts in the record array, so with 3 base parts the first extra
    // one is record 3.
    return record0 + SpriteRecord::kSize * h[SpriteHeader::base_parts];
}

}  // namespace

extern "C" {

// Advances one part by one step. Returns 0 while the animation goes on or is paused, and -1 when
// it is over or the next frame could not be set up.
void func_800B2A34(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), record = a1(ctx);
    const View<SpriteRecord> r(rdram, record);
    const uint32_t count = sprite_frame_count(rdram, record);
    const GuestAddr animation = r[SpriteRecord::animation], frames = r[SpriteRecord::frames];
    if ((animation != 0 && !in_console_ram(animation)) || (frames != 0 && !in_console_ram(frames))) {
        warn("sprite record 0x%08X: its animation (0x%08X) or frames (0x%08X) lie outside memory; the part stops",
             record, animation, frames);
    }
    // Also covers a count of 0, so `count - 1` below cannot wrap around.
    if (r[SpriteRecord::frame] >= count) return set_v0(ctx, -1);
    if (r[SpriteRecord::flags] & sprite_flag::kPaused) return set_v0(ctx, 0);
    if (r[SpriteRecord::clock] > 0.0f) {
        // With kFrameStops the clock is not run down, so a frame with time left is held for as
        // long as the flag is set.
        if (!(r[SpriteRecord::flags] & sprite_flag::kFrameStops)) {
            // The clock loses half of FrameStep per call, or a fixed 0.5. With a FrameStep of 2, a
            // clock of 3.0 moves on at the third call; with the fixed step it takes six.
            const double step = (r[SpriteRecord::options] & sprite_option::kFixedClock)
                                    ? 0.5
                                    : static_cast<double>(FrameStep(rdram)) / 2.0;
            r[SpriteRecord::clock] = static_cast<float>(static_cast<double>(r[SpriteRecord::clock]) - step);
        }
        // Tested again because the subtraction may have used up the frame's time; in that case
        // control falls through to the next frame within the same call.
        if (r[SpriteRecord::clock] > 0.0f) {
            call(func_800B4AB4, rdram, ctx, {object, record});
            call(func_800B5558, rdram, ctx, {object, record});
            return set_v0(ctx, 0);
        }
    }
    const uint32_t next = r[SpriteRecord::frame] + 1u;
    if (next < count) {
        r[SpriteRecord::frame] = static_cast<uint8_t>(next);
        // The cast drops the sign, so an id of -1 is passed as 0xFFFF and not as a 32-bit -1.
        const uint32_t palette = static_cast<uint16_t>(r[SpriteRecord::palette_id].get());
        return set_v0(ctx, call(func_800B407C, rdram, ctx, {object, record, palette}) == -1 ? -1 : 0);
    }
    // Reached from the last frame, which stays selected, so queries still find a valid frame after
    // the animation ends.
    r[SpriteRecord::frame] = static_cast<uint8_t>(count - 1);
    set_v0(ctx, -1);
}

// Steps a single pair. Success is reported as 1, where func_800B2A34 itself gives 0.
void func_800B26E0(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, on_pair(rdram, ctx, func_800B2A34, a0(ctx), a1(ctx), {}) == -1 ? -1 : 1);
}

// Steps a whole sprite. The result comes from the post-pass, not from the individual parts.
void func_800B2748(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, on_parts(rdram, ctx, func_800B2A34, a0(ctx), a1(ctx), {}));
}

// Same scheme as func_800B26E0 with another operation, which takes the low byte of the third
// argument.
void func_800B2C4C(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, on_pair(rdram, ctx, func_800B2FB0, a0(ctx), a1(ctx), {a2(ctx) & 0xFFu}) == -1 ? -1 : 1);
}

void func_800B2CBC(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, on_parts(rdram, ctx, func_800B2FB0, a0(ctx), a1(ctx), {a2(ctx) & 0xFFu}));
}

void func_800B3590(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, frame_flags(rdram, a0(ctx))); }

void func_800B3314(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, frame_flags(rdram, a0(ctx))); }

// Reports a frame's flags once: the first call returns them and sets kReported, and further calls
// return 0 while that bit is set. The bit is set even if the flags were 0.
void func_800B351C(uint8_t* rdram, recomp_context* ctx) {
    const View<SpriteRecord> r(rdram, a0(ctx));
    if (r[SpriteRecord::flags] & sprite_flag::kReported) return set_v0(ctx, 0);
    r[SpriteRecord::flags] |= sprite_flag::kReported;
    set_v0_u(ctx, frame_flags(rdram, r.addr()));
}

// Reading this way changes nothing, so it can be repeated; func_800B3434 selects the record alike
// but reports once.
void func_800B334C(uint8_t* rdram, recomp_context* ctx) {
    uint32_t answer = 0;
    const GuestAddr record = queried_record(rdram, a0(ctx), a1(ctx) & 0xFFu, answer);
    set_v0_u(ctx, record ? static_cast<uint32_t>(call(func_800B3590, rdram, ctx, {record})) : answer);
}

void func_800B3434(uint8_t* rdram, recomp_context* ctx) {
    uint32_t answer = 0;
    const GuestAddr record = queried_record(rdram, a0(ctx), a1(ctx) & 0xFFu, answer);
    set_v0_u(ctx, record ? static_cast<uint32_t>(call(func_800B351C, rdram, ctx, {record})) : answer);
}

// The low bit of the second argument picks one of two attributes; a record without an animation
// gives 0.
void func_800B32E4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr record0 = load<uint32_t>(rdram, a0(ctx));
    const uint32_t which = a1(ctx) & 1u;
    const GuestAddr anim = View<SpriteRecord>(rdram, record0)[SpriteRecord::animation];
    set_v0_u(ctx, anim ? View<SpriteAnimation>(rdram, anim)[SpriteAnimation::attribute(which)].get() : 0u);
}

// Reads a sprite's header by id into a temporary on the guest stack and copies out three
// attributes. An output address of 0 skips that value; on failure nothing is written and the
// result is -1.
void func_800B3230(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr out0 = a0(ctx), out1 = a1(ctx), out2 = a2(ctx);
    const uint32_t id = a3(ctx);
    // The first 16 bytes are the argument area that the MIPS calling convention reserves for a
    // called function, so the header starts after them.
    StackFrame frame(ctx, 16 + SpriteHeader::kSize);
    const View<SpriteHeader> h(rdram, frame.addr(16));
    if (call(func_800B3EC0, rdram, ctx, {h.addr(), id}) != 0) return set_v0(ctx, -1);
    if (out0 != 0) store<uint16_t>(rdram, out0, h[SpriteHeader::attribute0]);
    if (out1 != 0) store<int16_t>(rdram, out1, h[SpriteHeader::attribute1]);
    if (out2 != 0) store<int16_t>(rdram, out2, h[SpriteHeader::attribute2]);
    set_v0(ctx, 0);
}

// Writes the current frame's boxes of one kind, placed at the object's position, and returns how
// many. Each takes 16 bytes at `out`, which the caller must have sized, as no limit is passed in.
// Having no boxes and failing to read them both return 0.
void func_800B35D4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr out = a0(ctx), object = a1(ctx), record = a2(ctx);
    const uint32_t kind = a3(ctx);
    const GuestAddr frame = current_sprite_frame(rdram, record);
    if (kind > 3 || frame == 0) return set_v0(ctx, 0);
    const View<SpriteFrame> e(rdram, frame);
    const uint16_t set_index = e[SpriteFrame::box_set];
    // 0xFFFF marks a frame without a box set and must not be used as an index.
    if (set_index == 0xFFFF) return set_v0(ctx, 0);
    StackFrame locals(ctx, 16 + SpriteBoxSet::kSize);
    const View<SpriteBoxSet> set(rdram, locals.addr(16));
    if (!sprite_read(rdram, ctx, SpriteAssetTables(rdram, kSpriteBoxSets) + SpriteBoxSet::kSize * set_index, set.addr(),
                     SpriteBoxSet::kSize)) {
        return set_v0(ctx, 0);
    }
    const uint32_t n = set[SpriteBoxSet::count(kind)];
    if (n == 0) return set_v0(ctx, 0);
    uint32_t skip = 0;
    // The four kinds lie one after another, so the boxes of earlier kinds are skipped: with counts
    // 2, 1 and 3, kind 2 starts after 3 boxes.
    for (uint32_t k = 0; k < kind; ++k) skip += SpriteBox::kSize * set[SpriteBoxSet::count(k)];
    const GuestAddr boxes = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {n * SpriteBox::kSize}));
    if (boxes == 0) {
        warn("sprite hit boxes: no heap for %u boxes", n);
        return set_v0(ctx, 0);
    }
    if (!sprite_read(rdram, ctx, SpriteAssetTables(rdram, kSpriteBoxData) + set[SpriteBoxSet::offset] + skip, boxes,
                     n * SpriteBox::kSize)) {
        call(SysMem_Free, rdram, ctx, {boxes});
        return set_v0(ctx, 0);
    }
    const View<GfxObject> o(rdram, object);
    const float x = o[GfxObject::pos(0)], y = o[GfxObject::pos(1)];
    const uint16_t ff = e[SpriteFrame::flags];
    const uint8_t options = View<SpriteRecord>(rdram, record)[SpriteRecord::options];
    // Frame and record can each mirror an axis, and two mirrors cancel out, so only a difference
    // between the bits flips it.
    const bool same_x = ((ff ^ options) & 0x1u) == 0, same_y = ((ff ^ options) & 0x2u) == 0;
    for (uint32_t i = 0; i < n; ++i) {
        const View<SpriteBox> b(rdram, boxes + SpriteBox::kSize * i);
        const float l = b[SpriteBox::left], t = b[SpriteBox::top], rr = b[SpriteBox::right], bb = b[SpriteBox::bottom];
        const GuestAddr dst = out + 16 * i;
        // Mirroring swaps and negates the edges, which keeps the smaller value first. At x = 100
        // with left -4 and right 10 the span is 96 to 110, mirrored 90 to 104.
        store<float>(rdram, dst + 0, same_x ? x + l : x - rr);
        store<float>(rdram, dst + 8, same_x ? x + rr : x - l);
        store<float>(rdram, dst + 4, same_y ? y + t : y - bb);
        store<float>(rdram, dst + 12, same_y ? y + bb : y - t);
    }
    call(SysMem_Free, rdram, ctx, {boxes});
    set_v0_u(ctx, n);
}

// Computes the rectangle around all parts and stores it as min x, min y, max x, max y. Parts
// marked as failed count too; without parts the start values are written unchanged.
void func_800B3A24(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr out = a0(ctx);
    const SpriteParts parts = sprite_parts(rdram, a1(ctx), a2(ctx));
    const uint32_t count = sprite_part_count(rdram, parts.record(0));
    float min_x = SpriteBoundsStart(rdram), min_y = min_x, max_x = -32768.0f, max_y = -32768.0f;
    auto lower = [](float& m, float v) { m = v < m ? v : m; };
    auto raise = [](float& m, float v) { m = v > m ? v : m; };
    for (uint32_t i = 0; i < count; ++i) {
        const View<GfxObject> o(rdram, parts.object(i));
        const float x = o[GfxObject::pos(0)], y = o[GfxObject::pos(1)];
        const float sx = o[GfxObject::scale(0)], sy = o[GfxObject::scale(1)];
        const int32_t w = o[GfxObject::size_w], h = o[GfxObject::size_h];
        const int32_t ox = o[GfxObject::origin_x], oy = o[GfxObject::origin_y];
        const uint32_t flags = o[GfxObject::flags];
        if (!(flags & gfx_flag::kMirror)) {
            lower(min_x, x + static_cast<float>(ox) * sx);
            // The far edge is origin plus width, scaled: x = 100, origin -4, width 16 and scale 2
            // span 92 to 124. Mirrored, the offsets are subtracted, so near and far trade places
            // and the span is 76 to 108.
            raise(max_x, x + static_cast<float>(wrap_add(w, ox)) * sx);
        } else {
            raise(max_x, x - static_cast<float>(ox) * sx);
            lower(min_x, x - static_cast<float>(wrap_add(w, ox)) * sx);
        }
        if (!(flags & gfx_flag::kFlip)) {
            // Vertically the origin is the upper bound and the height extends downward: y = 50,
            // origin 10, height 16 and scale 1 span 44 to 60, flipped 40 to 56.
            lower(min_y, y + static_cast<float>(wrap_sub(oy, h)) * sy);
            raise(max_y, y + static_cast<float>(oy) * sy);
        } else {
            raise(max_y, y - static_cast<float>(wrap_sub(oy, h)) * sy);
            lower(min_y, y - static_cast<float>(oy) * sy);
        }
    }
    const float values[4] = {min_x, min_y, max_x, max_y};
    for (uint32_t i = 0; i < 4; ++i) store<float>(rdram, out + 4 * i, values[i]);
    set_v0(ctx, 0);
}

// Applies one palette to the whole sprite. Unlike on_parts it does not skip failed records, and
// the results of the loads are not looked at.
void func_800B3DBC(uint8_t* rdram, recomp_context* ctx) {
    const SpriteParts parts = sprite_parts(rdram, a0(ctx), a1(ctx));
    const uint32_t palette = a2(ctx) & 0xFFFFu;
    const uint32_t count = sprite_part_count(rdram, parts.record(0));
    for (uint32_t i = 0; i < count; ++i) call(LoadPalette, rdram, ctx, {parts.object(i), parts.record(i), palette});
}

}  // extern "C"
