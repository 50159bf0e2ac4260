// The actor commands that show event texts: 0xC004 queues a text's strings to the message
// window; 0xC020 and 0xC021 show and remove the master actor's text sprite, whose lines the
// effects render every frame.
#include <algorithm>

#include "game/events/actor_commands.h"
#include "game/events/event_actors.h"
#include "game/events/event_data.h"
#include "game/events/script.h"
#include "game/events/temp_heap.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/loops/sysmain.h"
#include "game/residents/text_sprites.h"
#include "game/system/string_block.h"
#include "game/system/sysmem.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

constexpr uint32_t kImageBytes = 256 * 168;


// The table set follows the script's first key; a set whose string block is missing shows
// nothing (its asset address holds the compressed block, not the strings).
bool text_set(uint8_t* rdram, GuestAddr& table, GuestAddr& data) {
    // Key 499 selects the first table and string block, key 500 the second.
    const bool second = EventScriptKey(rdram, 0) >= 500;
    table = second ? 0x809968B0u : 0x8097F4D0u;
    data = second ? EventStringBlockB(rdram).get() : EventStringBlockA(rdram).get();
    if (data == 0) warn("event text: its string block is not loaded, nothing shown");
    return data != 0;
}

// Loads text t; the game-heap copy goes to `block` (0 when there was no room).
GuestAddr load_text(uint8_t* rdram, recomp_context* ctx, uint16_t t, GuestAddr& block) {
    GuestAddr table = 0, data = 0;
    // Cleared first, so the caller sees 0 on the early return as well.
    block = 0;
    if (!text_set(rdram, table, data)) return 0;
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr word = frame.addr(16);
    // Zeroed beforehand, so block reads 0 if the loader stores no address there.
    store<uint32_t>(rdram, word, 0u);
    const GuestAddr source = static_cast<uint32_t>(call(func_80096B38, rdram, ctx,
        {load<uint32_t>(rdram, EventAssetArea.rom_word), load<uint32_t>(rdram, EventAssetArea.base_word), table, data, word, uint32_t{t}}));
    block = load<uint32_t>(rdram, word);
    return source;
}

// The addresses of the text's lines into the 64-byte list, at most its 15 with the end 0; the
// block is freed. The walk lists into a scratch list as long as the block could need.
void list_lines(uint8_t* rdram, recomp_context* ctx, GuestAddr source, GuestAddr block, GuestAddr list) {
    // The list is made empty before anything can fail, so the early returns leave a valid list
    // without lines.
    store<uint32_t>(rdram, list, 0u);
    if (block == 0) return;
    // The size is read from the header directly in front of the block, in units of 16 bytes; a
    // negative count is taken as 0.
    const uint32_t bytes = 16u * static_cast<uint32_t>(std::max(0, View<SysMemBlock>(rdram, block - SysMemBlock::kSize)[SysMemBlock::units].get()));
    // One 4-byte address for every 2 bytes of the block, plus two spare. A block of 3 units has 48
    // bytes and gets 4 * (24 + 2) = 104 bytes.
    const uint32_t room = 4u * (bytes / 2u + 2u);
    const GuestAddr scratch = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {room}));
    if (scratch == 0) {
        warn("event text: no room to list its lines, nothing shown");
        // The walk that would have used the block does not run, so the block is released here.
        call(SysMem_Free, rdram, ctx, {block});
        return;
    }
    const int32_t count = call(func_80096D40, rdram, ctx, {source, block, scratch});
    if (count > static_cast<int32_t>(kTextLinesMax)) warn("event text: %d lines, the first %u shown", count, kTextLinesMax);
    // A negative count becomes 0 and a large one is cut: 20 lines give 15, with the closing 0 at
    // byte 60 of the 64-byte list.
    const uint32_t shown = std::min<uint32_t>(static_cast<uint32_t>(std::max(count, 0)), kTextLinesMax);
    for (uint32_t i = 0; i < shown; ++i) store<uint32_t>(rdram, list + 4 * i, load<uint32_t>(rdram, scratch + 4 * i));
    store<uint32_t>(rdram, list + 4 * shown, 0u);
    call(SysMem_Free, rdram, ctx, {scratch});
}

GuestAddr temp_alloc(uint8_t* rdram, recomp_context* ctx, uint32_t bytes) {
    return static_cast<uint32_t>(call(TempHeap_Alloc, rdram, ctx, {bytes}));
}

}  // namespace

extern "C" {

// Command 0xC004: word 2 is the text number. A text that cannot be loaded still answers 0, so it
// counts as a command that was carried out and shows nothing.
void func_80011A0C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 3, cmd::kNotLayer, c)) return set_v0(ctx, -1);
    GuestAddr block = 0;
    const GuestAddr source = load_text(rdram, ctx, c.w[2], block);
    if (block == 0) return set_v0(ctx, 0);
    call(func_80031874, rdram, ctx);
    call(func_80096C6C, rdram, ctx, {source, block});
    call(func_80031B6C, rdram, ctx);
    set_v0(ctx, 0);
}

// A failed allocation answers -1 and frees what this command took.
void func_80013624(uint8_t* rdram, recomp_context* ctx) {
    // Command 0xC020: words 1 and 2 are the position and word 3 is the text number. The first use
    // builds a record and a sprite object; while the body still holds that record, later uses
    // change its position and lines.
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 4, cmd::kMasterOnly | cmd::kBody, c)) return set_v0(ctx, -1);
    const Actor a(rdram, self);
    const Body body = body_of(rdram, a);
    GuestAddr record = body[EventActorBody::text];
    if (record == 0) {
        record = temp_alloc(rdram, ctx, EventTextRecord::kSize);
        // The object is requested only once the record exists, so object == 0 covers both
        // failures, and the record is the one block that may need freeing.
        const GuestAddr object = record != 0 ? temp_alloc(rdram, ctx, EventActor::kSize) : 0;
        if (object == 0) {
            warn("event text sprite: no room for it");
            if (record != 0) call(TempHeap_Free, rdram, ctx, {record});
            return set_v0(ctx, -1);
        }
        const View<EventTextRecord> r(rdram, record);
        r[EventTextRecord::sprite] = object;
        // Zeroed so that the checks further down see them as not yet allocated.
        r[EventTextRecord::list] = 0u;
        r[EventTextRecord::buffer] = 0u;
        // Width and height are stored in the actor-layout position fields before func_8001A690
        // receives the object; the screen position goes into the graphics fields further down.
        store<float>(rdram, object + EventActor::pos(0).offset, kTextSpriteWidth);
        store<float>(rdram, object + EventActor::pos(1).offset, kTextSpriteHeight);
        body[EventActorBody::text] = record;
        body[EventActorBody::parts] = object;
        call(func_8001A690, rdram, ctx, {object});
    }
    const View<EventTextRecord> r(rdram, record);
    const GuestAddr object = r[EventTextRecord::sprite];
    // Clears both image buffers, where they exist, so that nothing of the previous text stays
    // visible under the new one.
    for (uint32_t i = 0; i < 2; ++i) {
        const GuestAddr image = Part(rdram, object)[GfxObject::buf_block(i)];
        if (image != 0)
            for (uint32_t at = 0; at < kImageBytes; at += 4) store<uint32_t>(rdram, image + at, 0u);
    }
    Part(rdram, object)[GfxObject::pos(0)] = c.f(1);
    Part(rdram, object)[GfxObject::pos(1)] = c.f(2);
    // The list and the line buffer are kept from one text to the next and allocated only when
    // absent.
    if (r[EventTextRecord::list] == 0u) r[EventTextRecord::list] = temp_alloc(rdram, ctx, 4 * (kTextLinesMax + 1));
    if (r[EventTextRecord::buffer] == 0u) r[EventTextRecord::buffer] = temp_alloc(rdram, ctx, kTextLineBytes);
    if (r[EventTextRecord::list] == 0u || r[EventTextRecord::buffer] == 0u) {
        warn("event text sprite: no room for its lines");
        // func_8000F53C and 0xC021 call this release whenever kText is set, so the flag is cleared
        // along with it.
        call(func_800B82D8, rdram, ctx, {a.addr()});
        body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kText);
        return set_v0(ctx, -1);
    }
    GuestAddr block = 0;
    const GuestAddr source = load_text(rdram, ctx, c.w[3], block);
    list_lines(rdram, ctx, source, block, r[EventTextRecord::list]);
    // Set even if the text could not be loaded; the list is then empty and the sprite has no
    // lines.
    body[EventActorBody::flags] |= body_flag::kText;
    set_v0(ctx, 0);
}

// Command 0xC021 removes the text sprite. Without a text showing it answers -1, so the release is
// not run a second time.
void func_800139B8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 1, cmd::kMasterOnly | cmd::kBody, c)) return set_v0(ctx, -1);
    const Actor a(rdram, self);
    const Body body = body_of(rdram, a);
    if ((body[EventActorBody::flags] & body_flag::kText) == 0) return set_v0(ctx, -1);
    call(func_800B82D8, rdram, ctx, {a.addr()});
    body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kText);
    set_v0(ctx, 0);
}

}  // extern "C"
