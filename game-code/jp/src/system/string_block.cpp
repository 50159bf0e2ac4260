/*
 * Loads one block of strings into a heap buffer and turns its contents into string addresses.
 * func_80096B38 finds the block's bounds in an offset table, allocates the buffer, fills it from
 * RAM or ROM and hands its address back through a caller's word. func_80096C6C and func_80096D40
 * walk such a buffer and free it, so a loaded buffer can be walked once. The addresses they report
 * are source plus offset, since the buffer itself is gone when they return.
 */
#include "game/system/string_block.h"

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/standins.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

// Room of a heap buffer, from its block header: the walk never leaves it, even for a block
// that lacks its end byte.
GuestAddr buffer_end(uint8_t* rdram, GuestAddr buffer) {
    // The header sits 16 bytes before the data and its units count includes it: 3 units leave 32
    // bytes of strings.
    const View<SysMemBlock> header(rdram, buffer - 16);
    return header.addr() + 16 * static_cast<uint32_t>(header[SysMemBlock::units].get());
}

// Calls emit(offset) for every string of the block, as the game's walk finds them, then
// frees the buffer. A buffer of 0 (the load found no room) has nothing to walk.
template <typename Emit>
void walk_block(uint8_t* rdram, recomp_context* ctx, GuestAddr buffer, Emit emit) {
    if (buffer == 0) return;
    const GuestAddr end = buffer_end(rdram, buffer);
    // Reading past the block gives -1, which stops both inner loops and then the walk.
    auto byte_at = [&](uint32_t p) -> int { return buffer + p < end ? load_byte(rdram, buffer + p) : -1; };
    uint32_t p = 0;
    for (;;) {
        // For bytes 'A' 'B' 0 0 'C' 0 and the end byte, this emits 0, skips to the zero at 2,
        // skips padding to 4, emits 4, then stops at 6.
        emit(p);
        do ++p;
        while (byte_at(p) > 0);
        do ++p;
        while (byte_at(p) == 0);
        if (byte_at(p) == kBlockEnd || byte_at(p) < 0) break;
    }
    call(SysMem_Free, rdram, ctx, {buffer});
}

}  // namespace

extern "C" {

void func_80096B38(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t rom_base = a0(ctx), virtual_base = a1(ctx), table = a2(ctx), data_base = a3(ctx);
    const GuestAddr buffer_word = stack_arg(rdram, ctx, 0);
    const uint32_t block = stack_arg(rdram, ctx, 1);

    StackFrame frame(ctx, 16 + 8);
    const GuestAddr bounds = frame.addr(16);
    const uint32_t entry = static_cast<uint32_t>(
        call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx, {table + 4 * block, virtual_base, rom_base}));
    // Two neighbouring words give the bounds: block 3 reads words 3 and 4, so the last block needs
    // a closing offset after its own.
    call(SysMem_DmaCopy, rdram, ctx, {entry, bounds, 8u});
    const uint32_t start = load<uint32_t>(rdram, bounds), end = load<uint32_t>(rdram, bounds + 4);
    const uint32_t size = end - start;

    const bool in_ram = data_base >= 0x80000000u && data_base < kRamEnd;
    const uint32_t source = in_ram ? data_base + start
                                   : static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                                                {data_base + start, virtual_base, rom_base}));
    const GuestAddr buffer = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {size}));
    if (buffer == 0) {
        warn("string block %u: no heap for %u bytes, nothing loaded", block, size);
    } else if (in_ram) {
        call(SysMem_Copy8, rdram, ctx, {buffer, source, size});
    } else {
        call(SysMem_DmaCopy, rdram, ctx, {source, buffer, size});
    }
    // Stored even when it is 0, because the walkers take 0 as nothing to walk.
    store<uint32_t>(rdram, buffer_word, buffer);
    set_v0_u(ctx, source);
}

void func_80096C6C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr source = a0(ctx), buffer = a1(ctx);
    walk_block(rdram, ctx, buffer, [&](uint32_t offset) { call(func_800319B0, rdram, ctx, {source + offset}); });
}

// The table is closed with a 0 after every entry, so it needs one word more than there are
// strings; two strings write three words. With no buffer it holds just the 0 and the count is 0.
void func_80096D40(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr source = a0(ctx), buffer = a1(ctx), table = a2(ctx);
    int32_t count = 0;
    store<uint32_t>(rdram, table, 0u);
    walk_block(rdram, ctx, buffer, [&](uint32_t offset) {
        store<uint32_t>(rdram, table + 4 * static_cast<uint32_t>(count), source + offset);
        ++count;
        store<uint32_t>(rdram, table + 4 * static_cast<uint32_t>(count), 0u);
    });
    set_v0(ctx, count);
}

// The number's text in a new heap block of length + 1 bytes; 0 when the heap has no room.
void func_80096E58(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t number = a0(ctx), length = a1(ctx);
    const GuestAddr block = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {length + 1}));
    if (block != 0) call(func_8008ED4C, rdram, ctx, {block, kNumberFormat, number});
    set_v0_u(ctx, block);
}

// Spills the four register arguments into the home slots the MIPS calling convention reserves at
// the caller's sp, where they join any stack arguments in one run of words.
void func_80096EB0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr home = sp(ctx);
    store<uint32_t>(rdram, home, a0(ctx));
    store<uint32_t>(rdram, home + 4, a1(ctx));
    store<uint32_t>(rdram, home + 8, a2(ctx));
    store<uint32_t>(rdram, home + 12, a3(ctx));
    DebugPrintRequested(rdram) = 1u;
}

}  // extern "C"
