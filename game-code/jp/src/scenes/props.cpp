/*
 * Makes the template for a new prop and runs the props frame by frame. func_8008250C looks an
 * entry up in the kind table and allocates its part buffers, which then belong to the caller.
 * func_80082958 walks the list, advances each prop by its type and hands those with a positive
 * type to func_80082DD4 to be drawn. func_80082D18 changes a prop's image, and the flag byte
 * carries step requests and the end of an animation between these functions.
 */
#include "game/scenes/props.h"

#include "game/behaviour/area_routines.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/resources/sprite_assets.h"
#include "game/system/frame_timing.h"

using namespace game;

namespace {

using PropView = View<Prop>;

void switch_image(uint8_t* rdram, recomp_context* ctx, const PropView& p, int16_t image) {
    call(func_80082D18, rdram, ctx, {p.addr(), static_cast<int32_t>(image)});
}

}  // namespace

extern "C" {

void func_8008250C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr definition = a0(ctx);
    const View<PropTemplate> tpl(rdram, a1(ctx));
    const uint16_t f = load<uint16_t>(rdram, definition + 8);
    // Entries with the top bit clear and any of the next seven bits set make no prop: 0x0100 is
    // turned away, while 0x0028 passes with id 10, and 0x8100 passes as well.
    if ((f & 0x8000u) == 0 && (f & 0x7F00u) != 0) return set_v0(ctx, 0);
    const int16_t id = static_cast<int16_t>((f >> 2) & 0xFu);
    const int16_t area_a = CurrentAreaId.a(rdram), area_b = CurrentAreaId.b(rdram);
    GuestAddr e = kPropKindTable;
    for (;; e += kPropKindEntrySize) {
        const int16_t first = load<int16_t>(rdram, e);
        if (first == -1) return set_v0(ctx, 0);
        // A row applies only if both area numbers and the id agree. The search relies on a row
        // that starts with -1 to end it.
        if (first == area_a && load<int16_t>(rdram, e + 2) == area_b && load<int16_t>(rdram, e + 4) == id) break;
    }
    const int16_t group = load<int16_t>(rdram, e + 6);
    const uint32_t n = load_byte(rdram, kPropPartCounts + static_cast<uint16_t>(group));
    tpl[PropTemplate::group] = group;
    tpl[PropTemplate::image] = load<int16_t>(rdram, e + 8);
    const GuestAddr objects = heap_alloc(rdram, ctx, n * kSpriteObjectStride);
    // Records are not tried once the objects have failed, so the single test below covers both
    // failures. A group with no parts passes it whatever the allocations return.
    const GuestAddr records = objects != 0 ? heap_alloc(rdram, ctx, n * SpriteRecord::kSize) : 0u;
    if (n != 0 && records == 0) {
        warn("prop %d of area (%d, %d): no room for its %u parts; left out", id, area_a, area_b, n);
        heap_release(rdram, ctx, objects);
        return set_v0(ctx, 0);
    }
    // Both addresses must be in the template before func_800B1B3C, which is given the places they
    // are stored rather than the buffers.
    tpl[PropTemplate::objects] = objects;
    tpl[PropTemplate::records] = records;
    tpl[PropTemplate::animation] = load<int16_t>(rdram, e + 10);
    tpl[PropTemplate::order_key] = load<int16_t>(rdram, e + 12);
    tpl[PropTemplate::type] = load<int16_t>(rdram, e + 14);
    call(func_800B1B3C, rdram, ctx, {tpl.addr_of(PropTemplate::objects), tpl.addr_of(PropTemplate::records), n});
    tpl[PropTemplate::eight] = 8;
    tpl[PropTemplate::alpha] = load<int16_t>(rdram, e + 16);
    for (uint32_t i = 0; i < n; ++i) {
        const GuestAddr o = objects + i * kSpriteObjectStride;
        call(func_80099E2C, rdram, ctx, {o});
        // Set after func_80099E2C so that these values are the ones that stay. Position, scale and
        // alpha are written again at each draw by func_80082DD4, but not flags and cameraMask.
        const View<GfxObject> obj(rdram, o);
        obj[GfxObject::pos(2)] = 0.0f;
        obj[GfxObject::scale(0)] = 1.0f;
        obj[GfxObject::scale(1)] = 1.0f;
        obj[GfxObject::alpha] = 255;
        obj[GfxObject::flags] = 8u;
        obj[GfxObject::cameraMask] = 32;
    }
    // The template's address doubles as the success result, since 0 means no prop.
    set_v0_u(ctx, tpl.addr());
}

void func_80082958(uint8_t* rdram, recomp_context* ctx) {
    for (GuestAddr at = PropListHead(rdram); at != 0;) {
        const PropView p(rdram, at);
        // A reference into the prop, not a copy: switch_image clears kEnded in the same byte, and
        // the updates after it have to start from that new value.
        const Ref<uint8_t> flags = p[Prop::flags];
        switch (static_cast<int16_t>(p[Prop::type])) {
        case prop::kBobbing:
            call(func_80082C04, rdram, ctx, {at});
            break;
        case prop::kCycle: {
            // A step needs both bits. Acting on it clears kCycleStep but leaves kCycleArmed, so
            // each further step takes just a new request.
            const bool step = (flags & prop::kCycleStep) != 0 && (flags & prop::kCycleArmed) != 0;
            switch (static_cast<int16_t>(p[Prop::image])) {
            case prop::kImageRest:
                if (step) {
                    switch_image(rdram, ctx, p, prop::kImageRising);
                    flags = static_cast<uint8_t>(flags & ~prop::kCycleStep);
                }
                break;
            case prop::kImageRising:
                if (step) {
                    switch_image(rdram, ctx, p, prop::kImageTop);
                    flags = static_cast<uint8_t>(flags & ~prop::kCycleStep);
                    p[Prop::counter] = 0;
                }
                break;
            case prop::kImageTop:
                // The top image leaves by itself when func_80082DD4 reports its animation ended. A
                // step requested meanwhile isn't cleared here, so it takes effect at rest.
                if ((flags & prop::kEnded) != 0) switch_image(rdram, ctx, p, prop::kImageRest);
                break;
            default:
                break;
            }
            break;
        }
        case prop::kTimedRun:
            // func_8008308C starts the run with the counter at 0. Whole frame steps are added, so
            // a FrameStep of 2 counts by 2, and the pass after the counter goes beyond the limit
            // returns the prop to idle.
            if (p[Prop::counter] <= prop::kTimedRunFrames) {
                p[Prop::counter] = static_cast<int16_t>(p[Prop::counter] + trunc_w(FrameStep(rdram).get()));
            } else {
                p[Prop::type] = prop::kIdle;
            }
            break;
        default:
            break;
        }
        // The type is read afresh, so a run that ended just above is already judged as idle.
        if (p[Prop::type] > 0) call(func_80082DD4, rdram, ctx, {at});
        at = p[Prop::next];
    }
}

void func_80082D18(uint8_t* rdram, recomp_context* ctx) {
    const PropView p(rdram, a0(ctx));
    const int16_t image = static_cast<int16_t>(a1(ctx));
    const uint32_t id = static_cast<uint32_t>(static_cast<uint16_t>(p[Prop::group].get())) << 16 | static_cast<uint16_t>(image);
    const int32_t parts = call(func_800B202C, rdram, ctx,
                               {p.addr_of(Prop::objects), p.addr_of(Prop::records), id,
                                static_cast<uint32_t>(static_cast<uint16_t>(p[Prop::animation].get())),
                                p[Prop::x].get(), p[Prop::y].get(), 0u});
    // On failure the old image and part count remain and the prop keeps its look, unlike in
    // func_800821A0, where a failed setup makes it inert.
    if (parts != -1) {
        p[Prop::parts] = parts;
        p[Prop::image] = image;
        call(func_8005A5F4, rdram, ctx, {p.addr_of(Prop::records)});
    }
    // Cleared in either case, so an end noted for the earlier animation isn't taken for the end of
    // the new one.
    p[Prop::flags] = static_cast<uint8_t>(p[Prop::flags] & ~prop::kEnded);
}
}
