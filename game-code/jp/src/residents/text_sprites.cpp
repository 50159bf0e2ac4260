/*
 * Creates, opens, closes, draws and frees sprites whose textures are written by the text console.
 * A resident sprite has one texture, which stays shown; a plain one has a pair, and opening it
 * selects the texture for the current frame buffer. Text goes between an opening and a closing
 * call that take the sprite's own text state, so the calls must come in pairs. A sprite that got
 * no memory has a zero state word, which makes opening and closing do nothing.
 */
#include "game/residents/text_sprites.h"

#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/residents/registry.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/text/console.h"
#include "game/text/stacks.h"
#include "recomp/guest_memory.h"

using namespace game;

namespace {

using Sprite = View<TextSprite>;

constexpr uint16_t kTextFlagsCleared = 0xE8;
constexpr uint16_t kResidentTextFlags = kTextFont6x12 | kText8BitTarget;
constexpr uint16_t kPlainTextFlags = kTextFont12x14 | kText8BitTarget;
constexpr int32_t kNormalColour = 255, kAltColour = 16;
// No texture this large fits the game heap; a larger request is refused before it is made.
constexpr int64_t kLargestTexture = 0x200000;

// The block words a sprite may hold, in the order they are freed.
constexpr Field<uint32_t> kOwnedWords[] = {TextSprite::text_state, GfxObject::buf_block(0), GfxObject::buf_block(1),
                                           GfxObject::palette};

GuestAddr zeroed_block(uint8_t* rdram, recomp_context* ctx, int64_t bytes) {
    // The size is 64 bits wide so that a huge product is seen as it is: 100000 x 100000 is
    // 10000000000 and is refused here, where 32 bits would have wrapped to some smaller number.
    if (bytes <= 0 || bytes > kLargestTexture) return 0;
    const GuestAddr block = heap_alloc(rdram, ctx, static_cast<uint32_t>(bytes));
    if (block != 0) recomp::guest::fill_guest(rdram, block, 0, static_cast<uint32_t>(bytes));
    return block;
}

// The object words a failed creation gives back, in a record whose offsets are the object's.
void release_words(uint8_t* rdram, recomp_context* ctx, const Sprite& s) {
    const View<GfxObject> o = s[TextSprite::object];
    for (const Field<uint32_t> f : kOwnedWords) {
        // Each field offset is applied to the sprite's own address, which lets one table cover
        // both sprite and object words.
        const Ref<uint32_t> word(rdram, s.addr() + f.offset);
        heap_release(rdram, ctx, word);
        word = 0u;
    }
    // The texture is released apart from the table because it owns a block only in a resident
    // sprite. Zeroing the word also makes the draw function skip the sprite.
    heap_release(rdram, ctx, o[GfxObject::texture]);
    o[GfxObject::texture] = 0u;
}

// Allocates the state, texture(s) and palette; false (everything given back) when the heap is
// short. The resident sprite's texture is the one shown; a plain sprite's are the frame pair.
bool allocate(uint8_t* rdram, recomp_context* ctx, const Sprite& s, bool resident, int32_t width, int32_t height) {
    const View<GfxObject> o = s[TextSprite::object];
    // The state word is what has_blocks tests later, so it must end up zero if any other block is
    // missing; release_words sees to that.
    s[TextSprite::text_state] = heap_alloc(rdram, ctx, TextState::kSize);
    const int64_t bytes = static_cast<int64_t>(width) * height;
    if (resident) {
        o[GfxObject::texture] = zeroed_block(rdram, ctx, bytes);
    } else {
        o[GfxObject::buf_block(0)] = zeroed_block(rdram, ctx, bytes);
        o[GfxObject::buf_block(1)] = zeroed_block(rdram, ctx, bytes);
    }
    // Two bytes per entry. The requests are all made before any is tested, since a zero word is
    // harmless to the release that follows a failure.
    o[GfxObject::palette] = heap_alloc(rdram, ctx, 2 * kTextSpritePaletteEntries);
    const bool complete = s[TextSprite::text_state] != 0 && o[GfxObject::palette] != 0 &&
                          (resident ? o[GfxObject::texture] != 0 : o[GfxObject::buf_block(0)] != 0 && o[GfxObject::buf_block(1)] != 0);
    if (!complete) {
        warn("text sprite 0x%08X: no room for its %d x %d texture, state or palette; it stays empty", s.addr(), width, height);
        release_words(rdram, ctx, s);
    }
    return complete;
}

// A sprite whose creation found no room has no state: its brackets are skipped whole.
bool has_blocks(const Sprite& s) { return s[TextSprite::text_state] != 0; }

// Opens a sprite for text. The two calls are mirrored in end(): the one taking the text state is
// the inner pair, so it comes second here and first there.
void begin(uint8_t* rdram, recomp_context* ctx, const Sprite& s) {
    call(func_80096474, rdram, ctx);
    call(func_800962B0, rdram, ctx, {s[TextSprite::text_state].get()});
}

void end(uint8_t* rdram, recomp_context* ctx, const Sprite& s) {
    call(func_80096374, rdram, ctx, {s[TextSprite::text_state].get()});
    call(func_800967D8, rdram, ctx);
}

// The palette entry of a sprite, or 0 when it has no palette or the index is past it.
GuestAddr palette_entry(uint8_t* rdram, GuestAddr sprite, uint32_t index) {
    const GuestAddr palette = View<GfxObject>(rdram, sprite)[GfxObject::palette];
    if (palette == 0) return 0;
    // The index is unsigned, so a negative number from the guest becomes a very large one and is
    // refused by the same test. Index 3 gives the address 6 bytes into the palette.
    if (index >= kTextSpritePaletteEntries) {
        warn("text sprite 0x%08X: palette entry %u is past its %u entries; nothing set", sprite, index, kTextSpritePaletteEntries);
        return 0;
    }
    return palette + 2 * index;
}

}  // namespace

extern "C" {

void func_8001A690(uint8_t* rdram, recomp_context* ctx) {
    const Sprite s(rdram, a0(ctx));
    const View<GfxObject> o = s[TextSprite::object];
    // Cleared first and set to running further down for a resident alone, which is how the draw
    // function later tells the two kinds apart.
    s[TextSprite::state] = 0u;
    s[TextSprite::word_1ac] = 0u;
    s[TextSprite::float_1ec] = 0.0f;
    s[TextSprite::float_1e8] = 0.0f;
    // The object's fields are filled in after this call, so the values below are the ones that
    // stand.
    call(func_80099E2C, rdram, ctx, {o.addr()});
    for (uint32_t axis = 0; axis < 3; ++axis) {
        o[GfxObject::pos(axis)] = 0.0f;
        o[GfxObject::rot(axis)] = 0.0f;
    }
    o[GfxObject::origin_x] = 0;
    o[GfxObject::origin_y] = 0;
    o[GfxObject::scale(0)] = 1.0f;
    o[GfxObject::scale(1)] = 1.0f;
    o[GfxObject::alpha] = int16_t{255};
    o[GfxObject::kind] = kKindIndexed8;
    o[GfxObject::order_key] = 0x7FFFFFFF;
    o[GfxObject::flags] = kTextSpriteFlags;
    o[GfxObject::anchor] = uint16_t{4};

    // The flag is raised by the registry around the creation of a resident, so the same init
    // serves both kinds without an argument.
    const bool resident = (GameStateFlags(rdram) & kResidentCreationFlag) != 0;
    int32_t width = kResidentTextWidth, height = kResidentTextHeight;
    if (resident) {
        s[TextSprite::state] = process_state::kRunning;
    } else {
        // A plain sprite brings its size in as floats in its own record, so the caller must have
        // written them before this runs. Saturation keeps a value beyond 32 bits from turning into
        // an arbitrary size.
        width = trunc_w_saturate(s[TextSprite::width_in]);
        height = trunc_w_saturate(s[TextSprite::height_in]);
    }
    o[GfxObject::size_w] = static_cast<int16_t>(width);
    o[GfxObject::size_h] = static_cast<int16_t>(height);

    // All text setup is skipped without memory. The function still returns 0, and the sprite is
    // left as an empty one.
    if (allocate(rdram, ctx, s, resident, width, height)) {
        call(func_80090A38, rdram, ctx, {o[GfxObject::palette].get(), kTextSpritePaletteEntries});
        // This opening leaves out the call that takes the text state, because that block is newly
        // allocated and nothing has been put in it yet. The closing end() is the ordinary one.
        call(func_80096474, rdram, ctx);
        call(Sys_SwapFrameBuffer, rdram, ctx, {o[GfxObject::texture].get()});
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        call(func_8008EC8C, rdram, ctx, {w, h});
        call(func_8008ECAC, rdram, ctx, {w, h});
        TextAltColorIndex(rdram) = kAltColour;
        TextColorIndex(rdram) = kNormalColour;
        call(func_80090754, rdram, ctx, {uint32_t{kTextFlagsCleared}});
        call(func_80090728, rdram, ctx, {uint32_t{resident ? kResidentTextFlags : kPlainTextFlags}});
        call(func_8008EAA8, rdram, ctx, {0, 0});
        end(rdram, ctx, s);
    }
    // Done even when the allocation failed, so a lookup can find the empty resident; its users
    // test has_blocks before touching the state.
    if (resident) store_through_slot_cursor(rdram, s.addr());
    set_v0(ctx, 0);
}

void func_8001ABEC(uint8_t* rdram, recomp_context* ctx) {
    const Sprite s(rdram, a0(ctx));
    // An empty sprite reports success like a usable one, so a caller needs no check of its own.
    if (!has_blocks(s)) return set_v0(ctx, 0);
    begin(rdram, ctx, s);
    // The texture of this frame's buffer: the two alternate from frame to frame.
    const View<GfxObject> o = s[TextSprite::object];
    const GuestAddr texture = o[GfxObject::buf_block(FrameBufferIndex(rdram) & 1u)];
    call(Sys_SwapFrameBuffer, rdram, ctx, {texture});
    // The chosen buffer becomes the shown texture, so from now on the word repeats one of the pair
    // and owns nothing itself.
    o[GfxObject::texture] = texture;
    set_v0(ctx, 0);
}

void func_8001ACDC(uint8_t* rdram, recomp_context* ctx) {
    const Sprite s(rdram, a0(ctx));
    // Must follow func_8001ABEC on the same sprite. Both make the same has_blocks test, so an
    // empty sprite skips the opening and the closing alike.
    if (has_blocks(s)) end(rdram, ctx, s);
    set_v0(ctx, 0);
}

void func_8001AB84(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr sprite = find_resident(rdram, ctx, kResidentTextSprite);
    if (sprite == 0) return set_v0(ctx, -1);
    const Sprite s(rdram, sprite);
    // No texture is switched here, unlike for a plain sprite, because the resident has just one.
    // The -1 above means that no resident is registered; an empty one gives 0.
    if (has_blocks(s)) begin(rdram, ctx, s);
    set_v0(ctx, 0);
}

void func_8001AC74(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr sprite = find_resident(rdram, ctx, kResidentTextSprite);
    if (sprite == 0) return set_v0(ctx, -1);
    const Sprite s(rdram, sprite);
    // Closes what func_8001AB84 opened, after looking the resident up afresh, so it must still be
    // registered.
    if (has_blocks(s)) end(rdram, ctx, s);
    set_v0(ctx, 0);
}

void func_8001ADBC(uint8_t* rdram, recomp_context* ctx) {
    const Sprite s(rdram, a0(ctx));
    const View<GfxObject> o = s[TextSprite::object];
    const bool resident = (s[TextSprite::state] & process_state::kRunning) != 0;
    // The resident is drawn only while the debug overlay flag is up; plain sprites ignore that
    // flag.
    if (resident && (GameStateFlags(rdram) & game_flag::kDebugOverlay) == 0) return set_v0(ctx, 0);
    // Nothing to show before a texture is chosen, or for a sprite that found no room.
    if (o[GfxObject::texture] == 0 || o[GfxObject::palette] == 0) return set_v0(ctx, 0);
    call(MtxUtil_PushIdentity, rdram, ctx);
    call(func_8009A14C, rdram, ctx, {o.addr()});
    // The rotations sit between the two object calls and run Z, Y, X. Matrix products depend on
    // their order, so swapping them would turn a sprite with more than one angle differently.
    call(MtxUtil_RotateZ, rdram, ctx, {o[GfxObject::rot(2)].get()});
    call(MtxUtil_RotateY, rdram, ctx, {o[GfxObject::rot(1)].get()});
    call(MtxUtil_RotateX, rdram, ctx, {o[GfxObject::rot(0)].get()});
    call(func_800997D8, rdram, ctx, {o.addr()});
    call(MtxUtil_Pop, rdram, ctx);
    set_v0(ctx, 0);
}

void func_8001AE90(uint8_t* rdram, recomp_context* ctx) {
    const Sprite s(rdram, a0(ctx));
    // The texture word is not in the table: for a plain sprite it repeats one of the buffer pair,
    // and freeing it too would free that block twice.
    for (const Field<uint32_t> f : kOwnedWords) {
        const Ref<uint32_t> word(rdram, s.addr() + f.offset);
        if (word == 0) continue;
        call(SysMem_Free, rdram, ctx, {word.get()});
        // Zeroing the word lets a second call pass over it, and a zero state makes later opening
        // and closing calls do nothing.
        word = 0u;
    }
}

void func_8001AD24(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t c = a0(ctx) & 0xFFFFu;
    const uint32_t index = a1(ctx);
    const GuestAddr sprite = find_resident(rdram, ctx, kResidentTextSprite);
    if (sprite == 0) return set_v0(ctx, -1);
    const GuestAddr entry = palette_entry(rdram, sprite, index);
    // Rotates the 16-bit colour left by one, so the top bit moves to the bottom: 0x8000 becomes
    // 0x0001 and 0xFC00 becomes 0xF801.
    if (entry != 0) store<uint16_t>(rdram, entry, static_cast<uint16_t>(((c << 1) | (c >> 15)) & 0xFFFFu));
    // The sprite's address is returned even when the index was refused and nothing was stored.
    set_v0_u(ctx, sprite);
}

void func_8001AD98(uint8_t* rdram, recomp_context* ctx) {
    // Takes the sprite, the colour and then the index, and stores the colour unrotated, so it must
    // already be in the palette's own bit order.
    const GuestAddr entry = palette_entry(rdram, a0(ctx), a2(ctx));
    if (entry != 0) store<uint16_t>(rdram, entry, static_cast<uint16_t>(a1(ctx)));
}

}  // extern "C"
