// The save screen's sprite sets (the two indicators and the cursor), its objects' set-up and
// drawing, clearing its text sprite and its feedback sounds.
#include <algorithm>
#include <cmath>

#include "game/audio/interface.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/menus/save_screen.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/residents/text_sprites.h"
#include "game/system/mtxutil.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

using Set = View<SpriteSet>;
using Context = View<SaveScreenContext>;
namespace sf = save_flag;

// Size of one part's entry in a set's records block; a set of 3 parts takes 192 bytes.
constexpr uint32_t kRecordBytes = 64;
constexpr uint16_t kCameraMask = 16;
// Default for objects prepared by func_8008AAA8. The save screen's boxes replace it with 20 after
// the call.
constexpr int32_t kOrderKey = 60;
constexpr uint32_t kIdleIndicator = 0x710227, kTextIndicator = 0x710228;
constexpr uint32_t kIndicatorAnimation = 83;
constexpr float kIndicatorX = 1.0f, kIndicatorY = -53.0f;

// Starts an indicator's animation from its beginning. The result belongs in the set's drawn field:
// a part count, or a negative number for a failed load.
int16_t load_set(uint8_t* rdram, recomp_context* ctx, const Set& s, uint32_t sprite) {
    return static_cast<int16_t>(call(func_800B202C, rdram, ctx,
                                     {s.addr_of(SpriteSet::objects), s.addr_of(SpriteSet::records), sprite, kIndicatorAnimation,
                                      kIndicatorX, kIndicatorY, 0u}));
}
// Does not check the set itself; it is reached through advance, after the caller has tested
// set_ready.
int16_t step_set(uint8_t* rdram, recomp_context* ctx, const Set& s) {
    return static_cast<int16_t>(call(func_800B2748, rdram, ctx, {s.addr_of(SpriteSet::objects), s.addr_of(SpriteSet::records)}));
}
// A set with its arrays and at least one part; the sprite calls write part 0 at least.
// A set whose load failed has no frames to step: it stays as it is and draws nothing.
int16_t advance(uint8_t* rdram, recomp_context* ctx, const View<SpriteSet>& s) {
    return s[SpriteSet::drawn] < 0 ? s[SpriteSet::drawn].get() : step_set(rdram, ctx, s);
}
bool set_ready(const Set& s) { return s[SpriteSet::objects] != 0 && s[SpriteSet::records] != 0 && s[SpriteSet::parts] != 0; }

}  // namespace

extern "C" {

// Allocates both arrays of a set for the parts the sprite table lists. The set ends up either with
// both arrays or, after a failure, with neither and a part count of zero.
void func_8008A964(uint8_t* rdram, recomp_context* ctx) {
    const Set s(rdram, a0(ctx));
    const uint32_t sprite = static_cast<uint16_t>(a1(ctx));
    const uint32_t parts = load_byte(rdram, kSpritePartCounts + sprite);
    s[SpriteSet::parts] = static_cast<uint16_t>(parts);
    // Nothing is drawn from the set until a load has stored a count here.
    s[SpriteSet::drawn] = int16_t{0};
    const GuestAddr records = heap_alloc(rdram, ctx, parts * kRecordBytes);
    // Not tried when the first block failed, so on a failure records is the only block that can
    // need releasing.
    const GuestAddr objects = records == 0 ? 0 : heap_alloc(rdram, ctx, parts * GfxObject::kSize);
    if (parts != 0 && (records == 0 || objects == 0)) {
        // The screen sees a set without arrays and ends; nothing is written through them.
        warn("save screen: no heap for the %u parts of sprite %u", parts, sprite);
        heap_release(rdram, ctx, records);
        s[SpriteSet::objects] = 0u;
        s[SpriteSet::records] = 0u;
        s[SpriteSet::parts] = uint16_t{0};
        return;
    }
    s[SpriteSet::records] = records;
    s[SpriteSet::objects] = objects;
    // A sprite without parts is no failure: the set keeps the two blocks it was given, and there
    // are no objects to prepare.
    if (parts == 0) return;
    call(func_800B1B3C, rdram, ctx, {s.addr_of(SpriteSet::objects), s.addr_of(SpriteSet::records), parts});
    // The final 0 selects the array form of func_8008AAA8, which prepares every part.
    call(func_8008AAA8, rdram, ctx, {objects, parts, 0u});
}

// The third argument selects one of two forms. Nonzero prepares a single box object and ignores
// the count; zero prepares count sprite parts lying one after another.
void func_8008AAA8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr first = a0(ctx);
    const uint32_t count = a1(ctx);
    if (a2(ctx) != 0) {
        const View<GfxObject> o(rdram, first);
        call(func_80099E2C, rdram, ctx, {first});
        // Assigned here, which discards the flags func_80099E2C left. The loop below adds to them
        // instead.
        o[GfxObject::flags] = gfx_flag::kCameraChain;
        o[GfxObject::kind] = int16_t{3};
        o[GfxObject::anchor] = uint16_t{6};
        o[GfxObject::order_key] = kOrderKey;
        o[GfxObject::cameraMask] = kCameraMask;
        o[GfxObject::alpha] = int16_t{128};
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const View<GfxObject> o(rdram, first + GfxObject::kSize * i);
        call(func_80099E2C, rdram, ctx, {o.addr()});
        o[GfxObject::cameraMask] = kCameraMask;
        o[GfxObject::order_key] = kOrderKey;
        o[GfxObject::flags] |= gfx_flag::kScreenPlaced | gfx_flag::kBilinear;
    }
}

void func_8008B108(uint8_t* rdram, recomp_context* ctx) {
    const Set s(rdram, a0(ctx));
    if (!set_ready(s)) return;
    // A failed load (negative) draws nothing; a count past the arrays draws what they hold.
    const int32_t drawn = s[SpriteSet::drawn];
    // Drawn 5 with 3 parts gives 3, and drawn -1 gives 0. The sign has to be tested before the
    // cast, or -1 would become the largest count and all parts would be drawn.
    const uint32_t n = drawn <= 0 ? 0u : std::min<uint32_t>(static_cast<uint32_t>(drawn), s[SpriteSet::parts]);
    for (uint32_t i = 0; i < n; ++i) call(func_8008B18C, rdram, ctx, {s[SpriteSet::objects] + GfxObject::kSize * i});
}

void func_8008B18C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx);
    // The object is drawn from an identity matrix and not from whatever was on top of the stack.
    // The push and the pop must stay paired, or the stack drifts with each object drawn.
    call(MtxUtil_PushIdentity, rdram, ctx);
    call(func_8009A14C, rdram, ctx, {object});
    call(func_800997D8, rdram, ctx, {object});
    call(MtxUtil_Pop, rdram, ctx);
}

// Counterpart of func_8008A964.
void func_8008AA44(uint8_t* rdram, recomp_context* ctx) {
    const Set s(rdram, a0(ctx));
    if (set_ready(s)) {
        // Has to run before the releases, because it is given the addresses of both array pointers
        // and they must still refer to live blocks.
        call(func_800B1C10, rdram, ctx, {s.addr_of(SpriteSet::objects), s.addr_of(SpriteSet::records), uint32_t{s[SpriteSet::parts]}});
    }
    // A set without parts still holds its two (empty) blocks.
    heap_release(rdram, ctx, s[SpriteSet::records]);
    heap_release(rdram, ctx, s[SpriteSet::objects]);
    // With the pointers zeroed set_ready fails, so a later draw or a second call does not use the
    // released blocks.
    s[SpriteSet::records] = 0u;
    s[SpriteSet::objects] = 0u;
}

// Runs early in the frame, so an indicator whose flag is raised here can be drawn in that same
// frame. The shown flag doubles as the animation's state: clear means load from the beginning, set
// means advance.
void func_8008AF5C(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    const Set idle = c[SaveScreenContext::idle_set], text = c[SaveScreenContext::text_set];
    if ((c[SaveScreenContext::flags] & sf::kIdleShown) != 0) {
        if (set_ready(idle)) idle[SpriteSet::drawn] = advance(rdram, ctx, idle);
    } else {
        if (set_ready(idle)) idle[SpriteSet::drawn] = load_set(rdram, ctx, idle, kIdleIndicator);
        // Raised even if the set is not ready or its load failed; the load is then not repeated on
        // each frame.
        c[SaveScreenContext::flags] |= sf::kIdleShown;
    }
    // The text indicator shows only while func_80031AC8 returns -1. Any other result clears its
    // flag, so the next appearance loads the animation afresh, also after an earlier load that
    // failed.
    if (call(func_80031AC8, rdram, ctx) == -1) {
        if ((c[SaveScreenContext::flags] & sf::kTextShown) != 0) {
            if (set_ready(text)) text[SpriteSet::drawn] = advance(rdram, ctx, text);
        } else {
            if (set_ready(text)) text[SpriteSet::drawn] = load_set(rdram, ctx, text, kTextIndicator);
            c[SaveScreenContext::flags] |= sf::kTextShown;
        }
    } else {
        c[SaveScreenContext::flags] &= static_cast<uint16_t>(~sf::kTextShown);
    }
}

// Zeroes both texture buffers at one byte per pixel. The sprite address must be valid, as its size
// fields are read without a check.
void func_8008A674(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr sprite = a0(ctx);
    const float width = load<float>(rdram, sprite + TextSprite::width_in.offset);
    const float height = load<float>(rdram, sprite + TextSprite::height_in.offset);
    const float product = width * height;
    // The range test comes before the cast because converting a negative or oversized float to an
    // integer is undefined; NaN fails both comparisons and gives 0 too. The usual 256 by 168 gives
    // 43008 bytes.
    const uint32_t bytes = product > 0.0f && product < 4194304.0f ? static_cast<uint32_t>(std::ceil(product)) : 0u;
    for (uint32_t i = 0; i < 2; ++i) {
        const GuestAddr texture = load<uint32_t>(rdram, sprite + GfxObject::buf_block(i).offset);
        // A texture the sprite could not get is left alone.
        if (texture == 0) continue;
        // The end is tested as well as the start, and a buffer that ends exactly at kRamEnd is
        // accepted. A rejected buffer does not keep the other one from being cleared.
        if (!in_console_ram(texture) || texture + bytes > kRamEnd) {
            warn("save screen: text texture 0x%08X is not in memory", texture);
            continue;
        }
        recomp::guest::fill_guest(rdram, texture, 0, bytes);
    }
}

void func_8008CE48(uint8_t* rdram, recomp_context* ctx) {
    // Only the low 16 bits count, and they are sign-extended: 0xFFFF reaches both calls as -1.
    const int32_t id = static_cast<int16_t>(a0(ctx));
    call(func_800220F4, rdram, ctx, {id});
    call(func_800B9000, rdram, ctx, {id});
}

}  // extern "C"
