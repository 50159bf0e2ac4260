/*
 * Builds the linked list of an area's props from its placement entries, then moves, draws and
 * flags them. func_800821A0 has func_8008250C fill a scratch template for each entry and copies it
 * into a heap block of its own. func_80082DD4 advances a prop's animation and draws its parts,
 * func_80082C04 bobs it, and the last two functions reach props by id. PropListHead is the shared
 * way in, and each prop holds the addresses of its object and record buffers.
 */
#include "game/scenes/prop_list.h"

#include "game/behaviour/area_routines.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"

using namespace game;

namespace {

using PropView = View<Prop>;

// Both fields must carry the mark; one alone can be an ordinary value.
bool is_end(uint8_t* rdram, GuestAddr entry) {
    const View<PropPlacement> e(rdram, entry);
    return e[PropPlacement::end_a] == prop::kPlacementEnd && e[PropPlacement::end_b] == prop::kPlacementEnd;
}

// The first prop of the list with the id, or 0.
GuestAddr first_with_id(uint8_t* rdram, int16_t id) {
    for (GuestAddr at = PropListHead(rdram); at != 0; at = PropView(rdram, at)[Prop::next]) {
        if (PropView(rdram, at)[Prop::id] == id) return at;
    }
    return 0;
}

}  // namespace

extern "C" {

void func_800821A0(uint8_t* rdram, recomp_context* ctx) {
    // Cleared first, so that an area without placements ends up with an empty list rather than the
    // previous one.
    PropListHead(rdram) = 0u;
    GuestAddr entry = LayerObjects(rdram, 0)[GfxObject::data144];
    if (entry == 0 || is_end(rdram, entry)) return;
    // A list in a heap block (the area's data) ends with its block at the latest.
    const uint32_t room = heap_block_room(rdram, entry);
    // A room of 0 means no block size is known for the entry; the limit then stays 0 and only the
    // end entry stops the loop.
    const GuestAddr limit = room != 0 ? entry + room : 0u;
    StackFrame frame(ctx, 16 + PropTemplate::kSize);
    const GuestAddr scratch = frame.addr(16);
    GuestAddr last = 0;
    for (;; entry += PropPlacement::kSize) {
        // The whole entry has to fit, and this is checked before is_end reads from it.
        if (limit != 0 && entry + PropPlacement::kSize > limit) {
            warn("props: placement list has no end entry inside its block; the props up to there are kept");
            break;
        }
        if (is_end(rdram, entry)) break;
        // A 0 means the entry makes no prop here. The loop still steps to the next entry, and the
        // list is left as it was.
        if (call(func_8008250C, rdram, ctx, {entry, scratch}) == 0) continue;
        const View<PropTemplate> tpl(rdram, scratch);
        const GuestAddr at = heap_alloc(rdram, ctx, Prop::kSize);
        if (at == 0) {
            warn("props: no room for another prop; the area keeps the props made so far");
            // func_8008250C has already allocated both buffers and no prop has taken them over, so
            // they are given back here, the later one first.
            heap_release(rdram, ctx, tpl[PropTemplate::records]);
            heap_release(rdram, ctx, tpl[PropTemplate::objects]);
            break;
        }
        const PropView p(rdram, at);
        if (PropListHead(rdram) == 0) {
            PropListHead(rdram) = at;
        } else {
            // The head is set from the first prop on, so last is a real prop whenever this branch
            // runs.
            PropView(rdram, last)[Prop::next] = at;
        }
        p[Prop::next] = 0u;
        p[Prop::prev] = last;
        last = at;
        const View<PropPlacement> e(rdram, entry);
        p[Prop::area_a] = CurrentAreaId.a(rdram).get();
        p[Prop::area_b] = CurrentAreaId.b(rdram).get();
        p[Prop::flags] = 0;
        // The id is bits 2 to 5 of the flags, from 0 to 15: flags of 0x2C give 11. Ids may repeat
        // within the list.
        p[Prop::id] = static_cast<int16_t>((e[PropPlacement::flags] & 0x3Cu) >> 2);
        p[Prop::x] = p[Prop::home_x] = static_cast<float>(e[PropPlacement::x].get());
        p[Prop::y] = p[Prop::home_y] = static_cast<float>(e[PropPlacement::y].get());
        p[Prop::phase] = 0.0f;
        p[Prop::group] = tpl[PropTemplate::group].get();
        p[Prop::image] = tpl[PropTemplate::image].get();
        p[Prop::type] = tpl[PropTemplate::type].get();
        p[Prop::counter] = 0;
        p[Prop::animation] = tpl[PropTemplate::animation].get();
        p[Prop::objects] = tpl[PropTemplate::objects].get();
        p[Prop::records] = tpl[PropTemplate::records].get();
        p[Prop::eight] = tpl[PropTemplate::eight].get();
        p[Prop::order_key] = tpl[PropTemplate::order_key].get();
        p[Prop::alpha] = tpl[PropTemplate::alpha].get();
        // An inert prop stays in the list but gets no image, and its part count of 0 means nothing
        // to draw.
        if (p[Prop::type] == prop::kInert) {
            p[Prop::parts] = 0;
            continue;
        }
        // Group 2 with image 5 gives 0x00020005. The casts to 16 bits stop a negative image from
        // spilling its sign into the group half.
        const uint32_t id = static_cast<uint32_t>(static_cast<uint16_t>(p[Prop::group].get())) << 16 |
                            static_cast<uint16_t>(p[Prop::image].get());
        const int32_t parts = call(func_800B202C, rdram, ctx,
                                   {p.addr_of(Prop::objects), p.addr_of(Prop::records), id,
                                    static_cast<uint32_t>(static_cast<uint16_t>(p[Prop::animation].get())),
                                    p[Prop::x].get(), p[Prop::y].get(), 0u});
        p[Prop::parts] = parts;
        call(func_8005A5F4, rdram, ctx, {p.addr_of(Prop::records), 0u});
        // The first func_80082DD4 call sees this flag and leaves the animation where it is, so the
        // opening image is drawn before it advances.
        p[Prop::flags] = static_cast<uint8_t>(p[Prop::flags] | prop::kSkipStep);
        // When the image can't be set up the prop is kept as inert. Its part count is then -1, and
        // the drawing loop runs zero times.
        if (parts == -1) p[Prop::type] = prop::kInert;
    }
}

void func_80082C04(uint8_t* rdram, recomp_context* ctx) {
    const PropView p(rdram, a0(ctx));
    double phase = static_cast<double>(p[Prop::phase]) + static_cast<double>(FrameStep(rdram)) * 1.5;
    // One subtraction per call keeps the phase from growing without end.
    if (phase >= prop::BobLimit(rdram)) phase -= prop::BobReduce(rdram);
    p[Prop::phase] = static_cast<float>(phase);
    const float angle = static_cast<float>(phase * prop::BobFactor(rdram));
    const double sine = call_f(MathUtil_Sinf, rdram, ctx, {angle});
    // Worked out from home_y rather than the current y, so errors don't add up. For a sine between
    // -1 and 1 the prop moves from 3.5 below home_y to 2.5 above it.
    p[Prop::y] = static_cast<float>(static_cast<double>(p[Prop::home_y]) + 3.0 * sine - 0.5);
}

void func_80082DD4(uint8_t* rdram, recomp_context* ctx) {
    const PropView p(rdram, a0(ctx));
    if ((p[Prop::flags] & prop::kSkipStep) != 0) {
        p[Prop::flags] = static_cast<uint8_t>(p[Prop::flags] & ~prop::kSkipStep);
    } else {
        const int32_t parts = call(func_800B2748, rdram, ctx, {p.addr_of(Prop::objects), p.addr_of(Prop::records)});
        if (parts == -1) {
            // The part count is left alone when the animation ends, so the last image goes on
            // being drawn until another is chosen.
            p[Prop::flags] = static_cast<uint8_t>(p[Prop::flags] | prop::kEnded);
        } else {
            p[Prop::parts] = parts;
            call(func_8005A5F4, rdram, ctx, {p.addr_of(Prop::records), 0u});
        }
    }
    // Hiding skips just the draw call below; the animation and the object fields are still brought
    // up to date.
    const bool hidden = (static_cast<uint16_t>(GameStateFlags(rdram)) & prop::kHiddenUnderFlag) != 0;
    const GuestAddr objects = p[Prop::objects];
    for (int32_t i = 0; i < p[Prop::parts]; ++i) {
        const View<GfxObject> o(rdram, objects + static_cast<uint32_t>(i) * kSpriteObjectStride);
        o[GfxObject::pos(0)] = p[Prop::x].get();
        o[GfxObject::pos(1)] = p[Prop::y].get();
        o[GfxObject::pos(2)] = 0.0f;
        o[GfxObject::scale(0)] = 1.0f;
        o[GfxObject::scale(1)] = 1.0f;
        o[GfxObject::alpha] = static_cast<int16_t>(p[Prop::alpha].get());
        o[GfxObject::order_key] = p[Prop::order_key].get();
        // A failed push added nothing, so leaving the loop before the pop keeps the stack
        // balanced.
        if (call(MtxUtil_PushIdentity, rdram, ctx) == -1) break;  // the stack is full: the rest wait a frame
        call(func_8009A14C, rdram, ctx, {o.addr()});
        if (!hidden) call(func_800997D8, rdram, ctx, {o.addr()});
        call(MtxUtil_Pop, rdram, ctx);
    }
}

void func_8008308C(uint8_t* rdram, recomp_context* ctx) {
    const int16_t id = static_cast<int16_t>(a0(ctx));
    for (GuestAddr at = PropListHead(rdram); at != 0;) {
        const PropView p(rdram, at);
        // Every idle prop with the id is started, whereas func_8008312C changes the first match
        // alone. A prop already in its timed run keeps its counter, so a repeated call doesn't
        // prolong it.
        if (p[Prop::id] == id && p[Prop::type] == prop::kIdle) {
            p[Prop::type] = prop::kTimedRun;
            p[Prop::counter] = 0;
        }
        at = p[Prop::next];
    }
}

void func_8008312C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr at = first_with_id(rdram, static_cast<int16_t>(a0(ctx)));
    if (at == 0) return;
    const PropView p(rdram, at);
    const uint8_t mask = static_cast<uint8_t>(a1(ctx));
    // The mask may cover several bits. With flags 0x05 and mask 0x04, a zero third argument leaves
    // 0x01.
    p[Prop::flags] = static_cast<uint8_t>(a2(ctx) != 0 ? (p[Prop::flags] | mask) : (p[Prop::flags] & ~mask));
}
}
