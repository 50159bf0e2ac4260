/*
 * Creates objects and pooled records that draw through a display list, queues them for the frame
 * and writes their commands. func_800A4638 queues an object, and func_800A42C8 a record from the
 * pool that func_800A41B4 must have made; both store the current matrix first and then call
 * add_to_draw_list. func_800A4ED8 and func_800A4BE4 write the commands for an object or a record
 * and share DlRenderModeMark, which tells whether the modes must be sent again. The other
 * functions build and free heap objects and maintain the linked list that starts at GfxObjectList.
 */
#include "game/graphics/dl_objects.h"

#include "game/graphics/display_list.h"
#include "game/system/frame_timing.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/mips_math.h"
#include "game/kit/log.h"
#include "game/system/scheduler_clients.h"
#include "game/standins.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"

using namespace game;

namespace {

using Object = View<GfxObject>;
using Record = View<DlDrawRecord>;

constexpr uint32_t kPipeSync = 0xE7000000u, kPopMatrix = 0xBD000000u, kCallList = 0x06000000u;
constexpr uint32_t kSetRenderMode = 0xB900031Du;

// The first component ends up in the top byte. Each is held in 16 bits but only the low 8 count,
// so the 0, 0, 0, 255 set by func_800A424C becomes 0x000000FF.
uint32_t prim_colour(const Object& o) {
    uint32_t c = 0;
    for (uint32_t i = 0; i < 4; ++i) c = c << 8 | (static_cast<uint32_t>(o[GfxObject::prim_colour(i)].get()) & 0xFFu);
    return c;
}

// The current matrix as this frame's fixed-point slot and as the world matrix.
void take_current_matrix(uint8_t* rdram, recomp_context* ctx, GuestAddr record) {
    call(MtxUtil_GetCurrentFromMtxF, rdram, ctx, {frame_matrix(rdram, record)});
    // The record can be a GfxObject or a DlDrawRecord, so both must hold the world matrix at the
    // same offset. add_to_draw_list takes the depth from this copy, so it has to be written before
    // the record is queued.
    call(MtxUtil_CopyCurrent, rdram, ctx, {record + GfxObject::world.offset});
}

// An 8 x 8 piece header and texels: cleared, then one row and one column at 0xFF.
GuestAddr write_corner(uint8_t* rdram, GuestAddr at, int32_t x, int32_t y, uint32_t row, uint32_t column) {
    const int16_t header[4] = {static_cast<int16_t>(x), static_cast<int16_t>(y), 8, 8};
    for (uint32_t i = 0; i < 4; ++i) store<int16_t>(rdram, at + 2 * i, header[i]);
    at += 8;
    for (uint32_t i = 0; i < 64; ++i) {
        // For row 0 and column 7, texels 0 to 7 are set, then 15, 23 and so on to 63: the top and
        // right edges.
        const bool edge = i / 8 == row || i % 8 == column;
        store<uint8_t>(rdram, at + i, edge ? 0xFF : 0x00);
    }
    return at + 64;
}

}  // namespace

extern "C" {

void func_800A424C(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    o[GfxObject::flags] = gfx_flag::kDisplayListObject | gfx_flag::kLit;
    o[GfxObject::cameraMask] = 8;
    o[GfxObject::display_list] = a1(ctx);
    o[GfxObject::setup_list] = 0u;
    const int16_t colour[4] = {0, 0, 0, 255};
    for (uint32_t i = 0; i < 4; ++i) o[GfxObject::prim_colour(i)] = colour[i];
    for (uint32_t i = 0; i < 3; ++i) o[GfxObject::dl_word(i)] = 0u;
}

// The matrix command at the start is undone by kPopMatrix at the end, so the two must stay paired.
// kFog is tested first, then kOpaque, then kTranslucent: without fog, an object with both of the
// latter is drawn as opaque. The object's own colour is sent only in the fog and translucent
// cases.
void func_800A4ED8(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a1(ctx));
    const uint32_t flags = o[GfxObject::flags];
    {
        DisplayList list(rdram, a0(ctx));
        list.add(0x01040040u, frame_matrix(rdram, o.addr()) & kPhysicalMask);
        if (o[GfxObject::setup_list] != 0) list.add(kCallList, o[GfxObject::setup_list] & kPhysicalMask);
        list.add(0xB7000000u, 0x2205u);
        if ((flags & gfx_flag::kCullBack) != 0) list.add(0xB6000000u, 0x3000u);
        list.add(0xB9000201u, 0u);
        if ((flags & gfx_flag::kFog) != 0) {
            list.add(0xBA001402u, 0x100000u);
            list.add(0xB7000000u, 0x10000u);
            list.add(0xFA000000u, prim_colour(o));
            list.add(0xFC1218C3u, 0xFFCFFE38u);
            list.add(kSetRenderMode, (flags & gfx_flag::kTranslucent) != 0 ? 0xC8104A50u : 0xC8112078u);
        } else {
            list.add(0xBA001402u, G_CYC_1CYCLE);
            if ((flags & gfx_flag::kOpaque) != 0) {
                list.add(0xFCFFFE24u, 0xFF30F3FFu);
                list.add(kSetRenderMode, 0x0F0A0233u);
            } else if ((flags & gfx_flag::kTranslucent) != 0) {
                list.add(0xFA000000u, prim_colour(o));
                list.add(0xFCFF97FFu, 0xFF2CFE7Fu);
                list.add(kSetRenderMode, 0x00504A50u);
            } else {
                list.add(0xFCFFFE24u, 0xFF30F3FFu);
                list.add(kSetRenderMode, 0x00552078u);
            }
        }
        list.add(0xBA001301u, G_TP_PERSP);
        list.add(0xBA001102u, 0x40000u);
        list.add(0xBA001001u, G_TL_TILE);
        list.add(0xBA000E02u, G_TT_NONE);
        list.add(0xBA000C02u, G_TF_BILERP);
        list.add(kCallList, o[GfxObject::display_list] & kPhysicalMask);
        list.add(kPopMatrix, 0u);
        list.add(kPipeSync, 0u);
    }
    // The modes sent above differ from those of prepared records, so the mark is reset and
    // func_800A4BE4 sends its full set next time.
    DlRenderModeMark(rdram) = -1;
    set_v0(ctx, 0);
}

void func_800A4638(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    // Room is checked before the matrices are stored, so a refused object keeps its old ones.
    if (!draw_list_has_room(rdram, o[GfxObject::flags])) return set_v0(ctx, -1);
    take_current_matrix(rdram, ctx, o.addr());
    if (o[GfxObject::cameraMask] == 0) o[GfxObject::cameraMask] = 8;
    set_v0(ctx, add_to_draw_list(rdram, ctx, o.addr()));
}

void func_800A3FC0(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    // The buffer addresses live in the object, so the buffers go first. Nothing here unlinks the
    // object; one still on the object list must go through func_800A4104 beforehand.
    for (Field<uint32_t> f : {GfxObject::palette, GfxObject::buf_block(0), GfxObject::buf_block(1)}) {
        heap_release(rdram, ctx, o[f]);
    }
    call(SysMem_Free, rdram, ctx, {o.addr()});
}

void func_800A4104(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    const GuestAddr next = o[GfxObject::next];
    if (GfxObjectList(rdram) == o.addr()) {
        GfxObjectList(rdram) = next;
        return;
    }
    // In a list A, B, C, taking out B makes C the next of A and A the prev of C. B ends with both
    // links at 0, so a second call for it changes nothing.
    const GuestAddr prev = o[GfxObject::prev];
    if (prev != 0) Object(rdram, prev)[GfxObject::next] = next;
    if (next != 0) Object(rdram, next)[GfxObject::prev] = prev;
    o[GfxObject::prev] = 0u;
    o[GfxObject::next] = 0u;
}

void func_800A41B4(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = a0(ctx);
    // A request for nothing leaves an earlier pool in use.
    if (n == 0) return set_v0(ctx, -1);
    const GuestAddr pool = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {n * DlDrawRecord::kSize}));
    PreparedListPool(rdram) = pool;
    if (pool == 0) {
        warn("prepared lists: no heap for %u records", n);
        // With capacity 0, func_800A42C8 refuses requests before it touches the null pool.
        PreparedListCapacity(rdram) = 0;
        PreparedListCount(rdram) = 0;
        return set_v0(ctx, -1);
    }
    PreparedListCapacity(rdram) = static_cast<int32_t>(n);
    PreparedListCount(rdram) = 0;
    set_v0_u(ctx, pool);
}

// Pool and draw list are both checked before anything is written, so a refusal returns 0 and uses
// up no record. func_80099768 sets the count back to 0 and the same records are then handed out
// again, so a returned address must not be kept beyond that.
void func_800A42C8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr display_list = a0(ctx);
    const uint16_t mask = static_cast<uint16_t>(a1(ctx));
    const int32_t used = PreparedListCount(rdram);
    if (used >= PreparedListCapacity(rdram) || used < 0) return set_v0(ctx, 0);
    if (!draw_list_has_room(rdram, kPreparedListFlags)) return set_v0(ctx, 0);
    const Record r(rdram, PreparedListPool(rdram) + DlDrawRecord::kSize * static_cast<uint32_t>(used));
    r[DlDrawRecord::flags] = kPreparedListFlags;
    r[DlDrawRecord::cameraMask] = mask;
    r[DlDrawRecord::display_list] = display_list;
    // Ties in depth are decided by the key: a reused record must not bring an old one.
    r[DlDrawRecord::order_key] = 0;
    take_current_matrix(rdram, ctx, r.addr());
    add_to_draw_list(rdram, ctx, r.addr());
    PreparedListCount(rdram) = used + 1;
    set_v0_u(ctx, r.addr());
}

void func_800A4BE4(uint8_t* rdram, recomp_context* ctx) {
    const Record r(rdram, a1(ctx));
    DisplayList list(rdram, a0(ctx));
    list.add(0x01040040u, frame_matrix(rdram, r.addr()) & kPhysicalMask);
    // Records drawn in a row share these modes: the first sends them and sets the mark to 1, and
    // the following ones skip the block. Code that changes the modes in between has to reset the
    // mark.
    if (DlRenderModeMark(rdram) != 1) {
        list.add(0xB7000000u, 0x00012205u);
        list.add(kSetRenderMode, 0xC8112078u);
        list.add(0xBA001402u, 0x00100000u);
        list.add(0xB9000201u, 0u);
        list.add(0xBA001301u, G_TP_PERSP);
        list.add(0xBA001001u, G_TL_TILE);
        list.add(0xBA000E02u, G_TT_NONE);
        list.add(0xBA000C02u, G_TF_BILERP);
        DlRenderModeMark(rdram) = 1;
    }
    list.add(0xFCFFFE04u, 0xFF10F3FFu);
    list.add(kCallList, r[DlDrawRecord::display_list] & kPhysicalMask);
    list.add(kPopMatrix, 0u);
    list.add(kPipeSync, 0u);
    set_v0(ctx, 0);
}

void func_800A3918(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {GfxObject::kSize}));
    if (object == 0) return set_v0(ctx, 0);
    const Object o(rdram, object);
    // This clears the flags, the palette and the block addresses, so it must run before those
    // fields are filled in. func_800A39C4 depends on the cleared block addresses to know that it
    // has to allocate.
    call(func_80099E2C, rdram, ctx, {object});
    const GuestAddr palette = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {512u}));
    if (palette == 0) {
        o[GfxObject::palette] = 0u;
        // The object is given back when its palette cannot be had, so the caller gets a complete
        // object or 0.
        call(SysMem_Free, rdram, ctx, {object});
        return set_v0(ctx, 0);
    }
    o[GfxObject::palette] = palette;
    call(func_80090A38, rdram, ctx, {palette, 256u});
    o[GfxObject::flags] = kMenuObjectFlags;
    set_v0_u(ctx, object);
}

void func_800A39C4(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    const int32_t xl = static_cast<int32_t>(a1(ctx)), ya = static_cast<int32_t>(a2(ctx));
    const int32_t xr = static_cast<int32_t>(a3(ctx)), yb = static_cast<int32_t>(stack_arg(rdram, ctx, 0));
    // Each frame buffer index has its own block, allocated on first use and then rewritten in
    // place until func_800A3FC0 releases it.
    const uint32_t f = FrameBufferIndex(rdram) & 1u;
    if (o[GfxObject::buf_block(f)] == 0) {
        const GuestAddr block = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {kMenuPieceBlockSize}));
        o[GfxObject::buf_block(f)] = block;
        if (block == 0) return set_v0(ctx, -1);
    }
    const GuestAddr block = o[GfxObject::buf_block(f)];
    o[GfxObject::texture] = block;
    GuestAddr at = block;
    // The y values are negated, so yb gives the top. With xl 10, ya 20, xr 110 and yb 60, top is
    // -60, bottom -28 and right 102; taking off 8 keeps the pieces inside the edges at -20 and
    // 110.
    const int32_t top = wrap_sub(0, yb), bottom = wrap_sub(wrap_sub(0, ya), 8), right = wrap_sub(xr, 8);
    at = write_corner(rdram, at, xl, top, 0, 0);
    at = write_corner(rdram, at, right, top, 0, 7);
    at = write_corner(rdram, at, xl, bottom, 7, 0);
    at = write_corner(rdram, at, right, bottom, 7, 7);
    // Each piece takes 8 + 64 = 72 bytes, so these four halfwords start at offset 288 and the
    // block must hold at least 296 bytes.
    for (uint32_t i = 0; i < 4; ++i) store<uint16_t>(rdram, at + 2 * i, 0x8000);
    set_v0(ctx, 0);
}

void func_800A4074(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx);
    const GuestAddr head = GfxObjectList(rdram);
    if (head == 0) {
        GfxObjectList(rdram) = object;
        return;
    }
    // Appending an object that is already listed would close the list into a ring.
    GuestAddr last = 0;
    bool listed = false;
    walk_object_chain(rdram, head, [&](GuestAddr o) {
        listed = listed || o == object;
        last = o;
    });
    if (listed) {
        warn("object list: 0x%08X is already listed", object);
        return;
    }
    // A next link on the last object visited means that the walk was cut short; overwriting it
    // would lose whatever follows.
    if (load<uint32_t>(rdram, last + GfxObject::next.offset) != 0) {
        warn("object list: does not end, 0x%08X not appended", object);
        return;
    }
    // An object taken off the head keeps its next link; brought back, it would make a ring.
    const GuestAddr own_next = load<uint32_t>(rdram, object + GfxObject::next.offset);
    // Only a link back into this list is cleared. An object whose next leads elsewhere brings that
    // chain along behind it.
    if (own_next != 0 && object_chain_contains(rdram, head, own_next)) Object(rdram, object)[GfxObject::next] = 0u;
    Object(rdram, last)[GfxObject::next] = object;
    Object(rdram, object)[GfxObject::prev] = last;
}

}  // extern "C"
