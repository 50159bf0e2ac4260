/*
 * Turns the two global draw lists into display-list commands, once for each camera. func_8009A664
 * sorts the lists by rank, then goes through the cameras from the last to the first and hands both
 * lists to draw_list. That switches lighting, drops objects whose camera mask does not match and
 * lets draw_object choose a renderer from the flags and kind. The command cursor, render flags and
 * render mode mark live in guest memory and are shared with the renderers, so they are set before
 * each list is drawn. func_8009A084 stands apart and writes only a depth value.
 */
#include "game/graphics/render_pass.h"

#include <algorithm>

#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/graphics/layers.h"
#include "game/graphics/quad_renderers.h"
#include "game/graphics/scene_lighting.h"
#include "game/system/scheduler_clients.h"
#include "game/graphics/screen_renderers.h"
#include "game/graphics/screen_state.h"

using namespace game;

namespace {

using Camera = View<CameraRecord>;
using List = GlobalRecords<DrawListEntry, kDrawListCapacity>;

// Unknown equals neither state, so the first object drawn after it always produces a lighting
// command.
enum class Lighting { Unknown, On, Off };

// Opens a DisplayList for a single command, so none is held open here while a renderer works from
// the same cursor word.
void emit(uint8_t* rdram, GuestAddr cursor_word, uint32_t w0, uint32_t w1) {
    DisplayList list(rdram, cursor_word);
    list.add(w0, w1);
}

// Limits a count from guest memory to the list's capacity, so the loops below cannot index past
// it; -3 becomes 0.
int32_t listed(uint8_t* rdram, const Global<int32_t>& count) {
    const int32_t n = count(rdram);
    if (n < 0 || n > kDrawListCapacity) {
        warn("draw list count %d is out of range", n);
        return std::clamp(n, 0, kDrawListCapacity);
    }
    return n;
}

// Writes each entry's object into the entry at its drawing position.
void order(uint8_t* rdram, const List& list, int32_t count, bool reversed) {
    for (int32_t i = 0; i < count; ++i) {
        const View<DrawListEntry> entry = list(rdram, static_cast<uint32_t>(i));
        const int32_t rank = entry[DrawListEntry::rank];
        // With five entries, rank 1 goes to position 1, or to position 3 when reversed.
        const int32_t p = reversed ? count - 1 - rank : rank;
        if (p < 0 || p >= count) {
            warn("draw list entry %d has rank %d of %d", i, rank, count);
            continue;
        }
        // The sort needs no scratch memory: object is only read and slot_object only written, so
        // an entry overwritten early still yields its own object later.
        list(rdram, static_cast<uint32_t>(p))[DrawListEntry::slot_object] = entry[DrawListEntry::object].get();
    }
}

struct ScreenArgs {
    float dx, dy, sx, sy;
};

ScreenArgs screen_args(const Camera& r) {
    // A viewport centred on (320, 240) gives no offset. A centre of (480, 360) gives dx 80 and dy
    // -60; dy is negated because the screen renderers subtract it from the middle row.
    return {static_cast<float>(static_cast<double>(r[CameraRecord::vp_center_x] - 320.0f) * 0.5),
            static_cast<float>(static_cast<double>(-(r[CameraRecord::vp_center_y] - 240.0f)) * 0.5),
            r[CameraRecord::vp_width] / 320.0f, r[CameraRecord::vp_height] / 240.0f};
}

void call_screen(recomp_func_t* f, uint8_t* rdram, recomp_context* ctx, GuestAddr cursor_word, GuestAddr object,
                 const Camera& r) {
    // The floats travel as raw bits. The first four values arrive in a0 to a3, the scales and the
    // camera as stack arguments 0 to 2, which is how place_on_screen reads them.
    const ScreenArgs s = screen_args(r);
    call(f, rdram, ctx, {cursor_word, object, float_bits(s.dx), float_bits(s.dy), float_bits(s.sx), float_bits(s.sy), r.addr()});
}

void draw_object(uint8_t* rdram, recomp_context* ctx, GuestAddr cursor_word, GuestAddr o, uint32_t e, const Camera& r) {
    // The tests form a priority order: an object with several of these flags takes the first
    // matching branch, and kind matters only when the first three fail.
    const int16_t kind = load<int16_t>(rdram, o + GfxObject::kind.offset);
    if ((e & gfx_flag::kPreparedList) != 0) {
        call(func_800A4BE4, rdram, ctx, {cursor_word, o, r.addr()});
    } else if ((e & gfx_flag::kDisplayListObject) != 0) {
        call(func_800A4ED8, rdram, ctx, {cursor_word, o, r.addr()});
    } else if ((e & gfx_flag::kLayer) != 0) {
        DlRenderModeMark(rdram) = -1;
        if ((e & gfx_flag::kScreenPlaced) != 0) {
            call_screen(func_800A9564, rdram, ctx, cursor_word, o, r);
        } else {
            call(func_800A735C, rdram, ctx, {cursor_word, o, r.addr()});
        }
    } else if (kind == kKindUntextured) {
        const GuestAddr camera = (e & gfx_flag::kCameraChain) != 0 ? r.addr() : 0u;
        walk_object_chain(rdram, o, [&](GuestAddr x) { call(func_8009B530, rdram, ctx, {cursor_word, x, camera}); });
    } else {
        DlRenderModeMark(rdram) = -1;
        const bool pieces = (e & gfx_flag::kPieces) != 0;
        if ((e & gfx_flag::kScreenPlaced) != 0) {
            // The renderer is picked once, from the flags of the first object, and then used for
            // each object the chain walk hands over.
            recomp_func_t* f = pieces ? func_800A19B0 : func_8009DB6C;
            walk_object_chain(rdram, o, [&](GuestAddr x) { call_screen(f, rdram, ctx, cursor_word, x, r); });
        } else {
            recomp_func_t* f = pieces ? func_8009FC68 : func_8009B530;
            walk_object_chain(rdram, o, [&](GuestAddr x) { call(f, rdram, ctx, {cursor_word, x, r.addr()}); });
        }
    }
}

void draw_list(uint8_t* rdram, recomp_context* ctx, GuestAddr cursor_word, const List& list, int32_t count,
               const Camera& r, Lighting& lighting) {
    const uint32_t camera_bit = r[CameraRecord::camera_bit];
    for (int32_t p = 0; p < count; ++p) {
        const GuestAddr o = list(rdram, static_cast<uint32_t>(p))[DrawListEntry::slot_object];
        if (!recomp::guest::is_valid_range(o, GfxObject::kSize)) {
            warn("draw list holds 0x%08X, not an object", o);
            continue;
        }
        const uint32_t e = effective_flags(rdram, o);
        // A command is written only when the state changes, so a run of lit objects costs one.
        if ((e & gfx_flag::kLit) != 0 && lighting != Lighting::On) {
            emit(rdram, cursor_word, 0xB7000000u, 0x00020000u);
            lighting = Lighting::On;
        } else if ((e & gfx_flag::kLit) == 0 && lighting != Lighting::Off) {
            emit(rdram, cursor_word, 0xB6000000u, 0x00020000u);
            lighting = Lighting::Off;
        }
        // This test follows the lighting switch, so an object this camera does not see may still
        // change the state; the tracked value and the list stay in step either way.
        if ((camera_bit & load<uint16_t>(rdram, o + GfxObject::cameraMask.offset)) == 0) continue;
        draw_object(rdram, ctx, cursor_word, o, e, r);
    }
}

}  // namespace

extern "C" {

void func_8009A664(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor_word = a0(ctx);
    const int32_t count1 = listed(rdram, DrawListCount1), count2 = listed(rdram, DrawListCount2);
    if (count1 == 0 && count2 == 0) return;
    order(rdram, DrawList1, count1, (DrawListFlags(rdram) & kDrawListFlagReverse) != 0);
    // The second list is always reversed, while the first follows a flag.
    order(rdram, DrawList2, count2, true);
    call(func_800A5854, rdram, ctx, {cursor_word});
    for (int32_t c = static_cast<int32_t>(kCameraCount) - 1; c >= 0; --c) {
        const Camera r = Cameras(rdram, static_cast<uint32_t>(c));
        call(func_800AD1E4, rdram, ctx, {cursor_word, c});
        RenderFlagsOr(rdram) = DrawListFlags(rdram) | r[CameraRecord::flags_forced];
        RenderFlagsAnd(rdram) = DrawListFlagMask(rdram) & r[CameraRecord::flags_allowed];
        emit(rdram, cursor_word, 0x01020040u, frame_matrix(rdram, r.addr()) & kPhysicalMask);
        // Starts afresh for each camera but carries over from the first list to the second.
        Lighting lighting = Lighting::Unknown;
        DlRenderModeMark(rdram) = -1;
        draw_list(rdram, ctx, cursor_word, DrawList1, count1, r, lighting);
        DlRenderModeMark(rdram) = -1;
        draw_list(rdram, ctx, cursor_word, DrawList2, count2, r, lighting);
    }
    // With both counts at zero, another call returns early until new entries are listed.
    DrawListCount1(rdram) = 0;
    DrawListCount2(rdram) = 0;
    emit(rdram, cursor_word, 0x03800010u, FullScreenViewport);
    call(func_800AC524, rdram, ctx, {cursor_word});
}

void func_8009A084(uint8_t* rdram, recomp_context* ctx) {
    // The fraction is dropped and the low 16 bits go into the upper half of the word: 300.7
    // becomes 0x012C0000.
    const int32_t depth = trunc_w(as_float(a1(ctx)));
    DisplayList list(rdram, a0(ctx));
    list.add(0xB9000201u, 0x00000004u);
    list.add(0xEE000000u, (static_cast<uint32_t>(depth) & 0xFFFFu) << 16);
    set_v0(ctx, 0);
}

}  // extern "C"
