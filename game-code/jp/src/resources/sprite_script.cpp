/*
 * Runs the frame script of a sprite: a table whose entries are either pictures with a display time
 * or control operations such as jumps and loops. func_800B407C advances from the current entry to
 * the next picture due and shows it through func_800B47A0, which updates flags, position and
 * clock, applies motion and then loads the image. func_800B2FB0 takes outside commands, some of
 * which move the script past a waiting point. All state lies in the record: frame index, clock,
 * loop counter and flags.
 */
#include "game/resources/sprite_script.h"

#include "game/system/frame_timing.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/resources/sprite_assets.h"
#include "game/resources/sprite_images.h"

using namespace game;

namespace {

// Set in an entry's word, this bit marks a control entry whose low 15 bits are the operation.
// Without it, the word is the picture number that func_800B4F68 loads.
constexpr uint16_t kControl = 0x8000;

uint16_t frame_word(uint8_t* rdram, GuestAddr record, uint32_t index) {
    // Neither the table address nor the index is checked here, so callers must keep the index
    // below sprite_frame_count.
    const GuestAddr frames = View<SpriteRecord>(rdram, record)[SpriteRecord::frames];
    return View<SpriteFrame>(rdram, frames + SpriteFrame::kSize * index)[SpriteFrame::word];
}

View<SpriteFrame> frame_at(uint8_t* rdram, GuestAddr record, uint32_t index) {
    const GuestAddr frames = View<SpriteRecord>(rdram, record)[SpriteRecord::frames];
    return View<SpriteFrame>(rdram, frames + SpriteFrame::kSize * index);
}

float step_factor(uint8_t* rdram, const View<SpriteRecord>& r) {
    // The fixed clock equals a frame step of 1; a frame step of 2 gives a factor of 1.0.
    if (r[SpriteRecord::options] & sprite_option::kFixedClock) return 0.5f;
    return static_cast<float>(static_cast<double>(FrameStep(rdram)) / 2.0);
}

float clamp50(float v) { return v < -50.0f ? -50.0f : (v > 50.0f ? 50.0f : v); }

int32_t skip_past(uint8_t* rdram, recomp_context* ctx, GuestAddr object, GuestAddr record, uint32_t code) {
    return call(func_800B4448, rdram, ctx, {object, record, code});
}

void show(uint8_t* rdram, recomp_context* ctx, GuestAddr object, GuestAddr record, uint32_t palette) {
    call(func_800B47A0, rdram, ctx, {object, record, palette});
}

}  // namespace

extern "C" {

void func_800B407C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), record = a1(ctx);
    const uint32_t palette = a2(ctx) & 0xFFFFu;
    const View<SpriteRecord> r(rdram, record);
    const uint32_t count = sprite_frame_count(rdram, record);
    // The entry to return to if the script runs off its end or finds nothing to show.
    uint32_t fallback = r[SpriteRecord::frame];
    uint32_t passes = 0;
    while (r[SpriteRecord::frame] < count) {
        // Jumps can form a circle without a picture that is due, and this limit is what ends such
        // a run.
        if (++passes > kSpriteScriptPassLimit) {
            warn("sprite script: no frame to show after %u passes", kSpriteScriptPassLimit);
            r[SpriteRecord::frame] = static_cast<uint8_t>(fallback);
            return set_v0(ctx, -1);
        }
        const uint32_t index = r[SpriteRecord::frame];
        const View<SpriteFrame> e = frame_at(rdram, record, index);
        const uint16_t word = e[SpriteFrame::word];
        if (!(word & kControl)) {
            const float time = static_cast<float>(e[SpriteFrame::time].get());
            // The clock carries over what the last picture overran. With a clock of -1 and a time
            // of 3 the sum is 2, so this entry is shown. With -5 the sum is -2, so its time is
            // already used up and the clock becomes -2.
            if (time + r[SpriteRecord::clock] > 0.0f) break;
            r[SpriteRecord::clock] = r[SpriteRecord::clock] + time;
        }
        const uint32_t target = e[SpriteFrame::target];
        switch (word & 0x7FFFu) {
            case 0:
                r[SpriteRecord::frame] = static_cast<uint8_t>(target);
                break;
            case 1:
                // A counter of 0 means the loop has not started. With loops at 2, the first
                // arrival stores 2 and jumps, the second counts to 1 and jumps, and the third
                // reaches 0 and goes on: two jumps back in all. With loops at 0 it jumps on each
                // arrival. The record has one counter, so loops cannot be nested.
                if (r[SpriteRecord::loop_counter] == 0) {
                    r[SpriteRecord::frame] = static_cast<uint8_t>(target);
                    r[SpriteRecord::loop_counter] = e[SpriteFrame::loops].get();
                } else {
                    r[SpriteRecord::loop_counter] = static_cast<uint8_t>(r[SpriteRecord::loop_counter] - 1);
                    if (r[SpriteRecord::loop_counter] == 0) {
                        fallback = index - 1;
                        r[SpriteRecord::frame] = static_cast<uint8_t>(index + 1);
                    } else {
                        r[SpriteRecord::frame] = static_cast<uint8_t>(target);
                    }
                }
                break;
            case 2:
                // The flag records that the script has reached this waiting point; command 1 of
                // func_800B2FB0 tests it and moves the script past the operation.
                r[SpriteRecord::flags] |= sprite_flag::kOp2;
                r[SpriteRecord::frame] = static_cast<uint8_t>(target);
                break;
            case 3:
                r[SpriteRecord::flags] |= sprite_flag::kOp3;
                r[SpriteRecord::frame] = static_cast<uint8_t>(target);
                break;
            case 4:
                // Until command 2 of func_800B2FB0 sets kSkipArmed, this operation takes its jump
                // each time it is reached.
                if (r[SpriteRecord::flags] & sprite_flag::kSkipArmed) {
                    skip_past(rdram, ctx, object, record, 4);
                    r[SpriteRecord::flags] &= static_cast<uint16_t>(~(sprite_flag::kSkipArmed | sprite_flag::kOp4));
                    r[SpriteRecord::frame] = static_cast<uint8_t>(r[SpriteRecord::frame] + 1);
                } else {
                    r[SpriteRecord::flags] |= sprite_flag::kOp4;
                    r[SpriteRecord::frame] = static_cast<uint8_t>(target);
                }
                break;
            default:
                r[SpriteRecord::frame] = static_cast<uint8_t>(index + 1);
                break;
        }
    }
    if (r[SpriteRecord::frame] < count) {
        show(rdram, ctx, object, record, palette);
        return set_v0(ctx, 0);
    }
    r[SpriteRecord::frame] = static_cast<uint8_t>(fallback);
    set_v0(ctx, -1);
}

void func_800B4448(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), record = a1(ctx);
    const uint32_t code = a2(ctx) & 0xFFu;
    const View<SpriteRecord> r(rdram, record);
    const uint32_t count = sprite_frame_count(rdram, record);
    uint32_t index = r[SpriteRecord::frame];
    if (index >= count) return set_v0(ctx, -1);
    // The search includes the current entry. If the operation is at index 6 of 10, the script
    // moves to 7 and shows it; if it is missing or the last entry, the code below settles on a
    // picture and returns -1.
    while (index < count) {
        const uint16_t word = frame_word(rdram, record, index);
        if ((word & kControl) && (word & 0x7FFFu) == code) break;
        ++index;
    }
    ++index;
    if (index < count) {
        r[SpriteRecord::frame] = static_cast<uint8_t>(index);
        // The cast keeps the bits of the stored id, so an area palette held as -32766 is passed on
        // as 0x8002.
        show(rdram, ctx, object, record, static_cast<uint16_t>(r[SpriteRecord::palette_id].get()));
        return set_v0(ctx, 0);
    }
    // Walks back from the end to the last picture entry, stopping at index 0 at the latest.
    index = count - 1;
    while (index > 0 && (frame_word(rdram, record, index) & kControl)) --index;
    r[SpriteRecord::frame] = static_cast<uint8_t>(index);
    set_v0(ctx, -1);
}

void func_800B4680(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr record = a0(ctx);
    const uint32_t code = a1(ctx) & 0xFFu;
    const uint32_t count = sprite_frame_count(rdram, record);
    uint32_t index = View<SpriteRecord>(rdram, record)[SpriteRecord::frame];
    if (index >= count) return set_v0(ctx, -1);
    // Only looks ahead and changes nothing: 1 if the operation lies at or after the current entry,
    // 0 if not.
    for (; index < count; ++index) {
        const uint16_t word = frame_word(rdram, record, index);
        if ((word & kControl) && (word & 0x7FFFu) == code) return set_v0(ctx, 1);
    }
    set_v0(ctx, 0);
}

void func_800B2FB0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), record = a1(ctx);
    const uint32_t command = a2(ctx) & 0xFFu;
    const View<SpriteRecord> r(rdram, record);
    const Ref<uint16_t> flags = r[SpriteRecord::flags];
    switch (command) {
        case 1:
            if (flags & 0x0004u) {
                flags &= uint16_t{0xFFFB};
                r[SpriteRecord::velocity_y] = 0.0f;
                r[SpriteRecord::accel_y] = 0.0f;
            }
            if (flags & sprite_flag::kOp2) {
                flags &= static_cast<uint16_t>(~sprite_flag::kOp2);
                if (skip_past(rdram, ctx, object, record, 2) != 0) return set_v0(ctx, -1);
                show(rdram, ctx, object, record, static_cast<uint16_t>(r[SpriteRecord::palette_id].get()));
            }
            break;
        case 2:
            flags &= uint16_t{0xFF77};  // 0x0008 and 0x0080
            // A result of -1 passes this test too; skip_past then meets the same bad index and the
            // command returns -1 without arming the skip.
            if (call(func_800B4680, rdram, ctx, {record, 3u}) != 0) {
                flags &= static_cast<uint16_t>(~sprite_flag::kOp3);
                if (skip_past(rdram, ctx, object, record, 3) != 0) return set_v0(ctx, -1);
            }
            flags |= sprite_flag::kSkipArmed;
            break;
        case 3: flags |= sprite_flag::kPaused; break;
        case 4: flags &= static_cast<uint16_t>(~sprite_flag::kPaused); break;
        // Commands 5 and 6 change only the record; sprite_post_pass reads the flag from record 0.
        case 5: flags &= static_cast<uint16_t>(~sprite_flag::kHideExtra); break;
        case 6: flags |= sprite_flag::kHideExtra; break;
        default: break;
    }
    set_v0(ctx, 0);
}

void func_800B47A0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), record = a1(ctx);
    const uint32_t palette = a2(ctx) & 0xFFFFu;
    const View<SpriteRecord> r(rdram, record);
    const GuestAddr frame = current_sprite_frame(rdram, record);
    if (frame == 0) return;
    const View<SpriteFrame> e(rdram, frame);
    const View<GfxObject> o(rdram, object);
    const uint16_t ff = e[SpriteFrame::flags];
    const uint8_t options = r[SpriteRecord::options];
    // Frame flags only switch record flags on here: 0x0140 gives 0x0005. They are switched off
    // elsewhere, 0x0001 and 0x0002 by func_800B4AB4 when motion stops and the others by commands 1
    // and 2.
    uint16_t set = 0;
    if (ff & 0x0040u) set |= 0x0001u;
    if (ff & 0x0080u) set |= 0x0002u;
    if (ff & 0x0100u) set |= 0x0004u;
    if ((ff & 0x0200u) && !(options & sprite_option::kBit4)) set |= 0x0008u;
    if ((ff & 0x0800u) && (options & sprite_option::kExtraParts)) set |= 0x0080u;
    r[SpriteRecord::flags] |= set;
    // Each axis moves either by the frame's fixed step, here, or by velocity in func_800B4AB4 when
    // the flag is set. A step of 4 at scale 0.5 moves 2 units.
    if (!(ff & 0x0004u)) {
        const float d = static_cast<float>(e[SpriteFrame::step_x].get()) * o[GfxObject::scale(0)];
        o[GfxObject::pos(0)] = (options & sprite_option::kFlipX) ? o[GfxObject::pos(0)] - d : o[GfxObject::pos(0)] + d;
    }
    if (!(ff & 0x0008u)) {
        const float d = static_cast<float>(e[SpriteFrame::step_y].get()) * o[GfxObject::scale(1)];
        o[GfxObject::pos(1)] = (options & sprite_option::kFlipY) ? o[GfxObject::pos(1)] - d : o[GfxObject::pos(1)] + d;
    }
    r[SpriteRecord::clock] = r[SpriteRecord::clock] + static_cast<float>(e[SpriteFrame::time].get());
    // Has to follow the flag update above, because it may clear motion flags that this frame has
    // just set.
    call(func_800B4AB4, rdram, ctx, {object, record});
    call(func_800B4F68, rdram, ctx, {object, record, palette});
    r[SpriteRecord::flags] &= static_cast<uint16_t>(~sprite_flag::kReported);
}

void func_800B4AB4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), record = a1(ctx);
    const View<SpriteRecord> r(rdram, record);
    const GuestAddr frame = current_sprite_frame(rdram, record);
    const GuestAddr anim = r[SpriteRecord::animation];
    if (frame == 0 || anim == 0) return;
    const uint16_t ff = View<SpriteFrame>(rdram, frame)[SpriteFrame::flags];
    const View<GfxObject> o(rdram, object);
    const uint8_t options = r[SpriteRecord::options];
    const float f = step_factor(rdram, r);
    float vx = r[SpriteRecord::velocity_x], vy = r[SpriteRecord::velocity_y];
    if (ff & 0x0010u) vx = vx + r[SpriteRecord::accel_x] * f;
    // Limits the speed even in frames without acceleration: 49 plus 3 becomes 50.
    vx = clamp50(vx);
    if (ff & 0x0020u) vy = vy + r[SpriteRecord::accel_y] * f;
    vy = clamp50(vy);
    r[SpriteRecord::velocity_x] = vx;
    r[SpriteRecord::velocity_y] = vy;
    if (ff & 0x0004u) o[GfxObject::pos(0)] = o[GfxObject::pos(0)] + vx * f * o[GfxObject::scale(0)];
    if (ff & 0x0008u) o[GfxObject::pos(1)] = o[GfxObject::pos(1)] + vy * f * o[GfxObject::scale(1)];
    const View<SpriteAnimation> a(rdram, anim);
    // Whether the velocity has turned against the direction the animation moves in.
    auto stopped = [](bool flipped, int16_t value, float velocity) {
        // func_800B23C4 negates the velocity of a flipped sprite but leaves the animation's value
        // alone, so the flip is applied here as well. With a value of 5 and no flip, motion has
        // stopped once the velocity is 0 or less; with a flip, once it is 0 or more. A value of 0
        // never counts as stopped.
        const bool forward = (!flipped && value > 0) || (flipped && value < 0);
        const bool backward = (!flipped && value < 0) || (flipped && value > 0);
        return (forward && velocity <= 0.0f) || (backward && velocity >= 0.0f);
    };
    if ((ff & 0x0010u) && stopped(options & sprite_option::kFlipX, a[SpriteAnimation::motion(0)], vx)) {
        r[SpriteRecord::flags] &= uint16_t{0xFFFE};
        r[SpriteRecord::accel_x] = 0.0f;
        r[SpriteRecord::velocity_x] = 0.0f;
    }
    if ((ff & 0x0020u) && stopped(options & sprite_option::kFlipY, a[SpriteAnimation::motion(1)], vy)) {
        r[SpriteRecord::flags] &= uint16_t{0xFFFD};
    }
}

void func_800B5558(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), record = a1(ctx);
    const GuestAddr frame = current_sprite_frame(rdram, record);
    if (frame == 0) return;
    const View<SpriteFrame> e(rdram, frame);
    const View<GfxObject> o(rdram, object);
    // func_800B4F68 calls this first, so the origin is updated even when the picture stays the
    // same.
    o[GfxObject::origin_x] = int32_t{e[SpriteFrame::offset_x].get()};
    o[GfxObject::origin_y] = int32_t{e[SpriteFrame::offset_y].get()};
}

}  // extern "C"
