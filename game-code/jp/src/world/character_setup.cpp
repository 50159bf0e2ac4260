/*
 * Sets up the character: func_80022150 gives the character globals their start values, allocates
 * the name label, then the motion record, the sprite parts and the part sprites, and stores those
 * three addresses in the caller's record. The label is optional, so its failure just leaves its
 * globals at 0. A failure of one of the other three blocks goes to give_up, which releases what
 * was allocated and returns -1. The globals come first because the record's position is read back
 * from them.
 */
#include "game/world/character.h"

#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/area_entry.h"
#include "game/loops/event_scene.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_assets.h"
#include "game/system/controller.h"
#include "game/system/spi.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "game/world/carried_object.h"
#include "game/world/hud.h"

namespace game {

namespace {

using R = CharacterRecord;
using M = CharacterMotion;
using O = GfxObject;

// The speed scale of 40 doubles as a wait: state_hidden counts it down by the frame step and ends
// once it is below zero, so with a step of 1 the character appears at the 41st update.
inline constexpr float kStartX = 16.0f, kStartY = 48.0f, kStartSpeedScale = 40.0f;
inline constexpr int16_t kHiddenState = 40;
inline constexpr uint32_t kLabelBlocks = 2 * kLabelTextBytes;  // 1,600
inline constexpr uint32_t kLabelObjectsBytes = 2 * O::kSize;    // 704
inline constexpr uint32_t kPartsBytes = kCharacterParts * O::kSize;
inline constexpr uint32_t kPartSpritesBytes = kCharacterParts * SpriteRecord::kSize;
inline constexpr uint32_t kLabelFlags = 0x4C, kPartFlags = 0x48;
inline constexpr int32_t kLabelOrderKey = 80, kPartOrderKey = 90;
inline constexpr uint16_t kCharacterCameraMask = 0x20;
inline constexpr int16_t kLabelWidth = 80, kLabelTextHeight = 10, kBalloonHeight = 26;
inline constexpr uint32_t kCharacterPalette = 5;

// Turns an address in the window data's virtual range into the ROM address the loaders take, using
// the ROM base and virtual base that window data has at the moment.
uint32_t rom_of(uint8_t* rdram, recomp_context* ctx, GuestAddr virt) {
    return static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                      {WindowDataRomBase(rdram).get(), WindowDataVirtualBase(rdram).get(), virt}));
}

void init_globals(uint8_t* rdram) {
    CharacterSpeedScale(rdram) = kStartSpeedScale;
    CharacterPositionX(rdram) = kStartX;
    CharacterPositionY(rdram) = kStartY;
    CharacterMode(rdram) = 0;
    CarryMode(rdram) = carried::kCarryNone;
    CharacterIdleFrames(rdram) = 0;
    LabelId(rdram) = 0;
    LabelShowFrames(rdram) = 0;
    LabelBufferIndex(rdram) = 0;
    HoverSearchDelay(rdram) = 0;
    CharacterBusyFlags(rdram) = 0;
    CharacterInputLock(rdram) = 0;
    DeferredModelFree(rdram, 0) = 0u;
    DeferredModelFree(rdram, 1) = 0u;
    // In this state reload_and_draw draws no parts; state_hidden leads on to state 41, where the
    // character fades in.
    CharacterState(rdram) = kHiddenState;
    LabelTextOffset(rdram) = 0.0f;
    CharacterVelocityX(rdram) = 0.0f;
    CharacterVelocityY(rdram) = 0.0f;
    HoverObject(rdram) = 0u;
    // Collected once from the mask globals, so a later change of one of them does not reach this
    // word by itself.
    CharacterButtonMask(rdram) = static_cast<int16_t>(ButtonMask_B(rdram) | ButtonMask_A(rdram) | ButtonMask_CUp(rdram) |
                                                      ButtonMask_CDown(rdram) | ButtonMask_CLeft(rdram) |
                                                      ButtonMask_CRight(rdram) | ButtonMask_R(rdram) | ButtonMask_Z(rdram));
}

// The balloon's image comes from the window data: its offset word, then the compressed image.
// Without it the balloon has no image and shows nothing.
void load_balloon(uint8_t* rdram, recomp_context* ctx, GuestAddr balloon) {
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, kBalloonOffsetWord), SharedScratch, 8u});
    // Eight bytes were copied but just the first word is used. It is an offset from
    // kBalloonAssetBase: 0x100 means the image starts at kBalloonAssetBase + 0x100, which needs
    // its own translation to ROM.
    const uint32_t rom = rom_of(rdram, ctx, kBalloonAssetBase + load<uint32_t>(rdram, SharedScratch));
    // A negative result means no usable header. Otherwise it is the byte count handed to the
    // decompressor, and the size in SpiCurrentHeader may be read after this call.
    const int32_t bytes = call(Spi_GetHeader, rdram, ctx, {rom});
    if (bytes < 0) {
        warn("character: the name balloon's image has no valid header, the balloon is left empty");
        return;
    }
    const uint32_t size = SpiCurrentHeader(rdram)[SpiHeader::size];
    const GuestAddr image = heap_alloc(rdram, ctx, size);
    if (image == 0) {
        warn("character: no room for the name balloon's image (%u bytes), the balloon is left empty", size);
        return;
    }
    if (call(Spi_DecompressAsset, rdram, ctx, {rom, static_cast<uint32_t>(bytes), image}) < 0) {
        warn("character: the name balloon's image cannot be decompressed, the balloon is left empty");
        heap_release(rdram, ctx, image);
        return;
    }
    // Stored last, so no failure above leaves the balloon pointing at a released block.
    store<uint32_t>(rdram, balloon + O::texture.offset, image);
}

// Object 0 is the balloon and object 1 the text. An origin of -40 is minus half the width of 80,
// which centres both on the label's position.
void init_label(uint8_t* rdram, recomp_context* ctx, GuestAddr objects) {
    for (uint32_t i = 0; i < 2; ++i) {
        const View<O> o(rdram, objects + O::kSize * i);
        call(func_80099E2C, rdram, ctx, {o.addr()});
        o[O::origin_x] = -40;
        o[O::origin_y] = 12;
        o[O::order_key] = kLabelOrderKey;
        o[O::flags] = kLabelFlags;
        o[O::cameraMask] = kCharacterCameraMask;
    }
    const View<O> text(rdram, objects + O::kSize);
    text[O::size_w] = kLabelWidth;
    text[O::size_h] = kLabelTextHeight;
    text[O::palette] = TextPalette.addr;
    text[O::kind] = 1;
    const View<O> balloon(rdram, objects);
    balloon[O::size_w] = kLabelWidth;
    balloon[O::size_h] = kBalloonHeight;
    const GuestAddr window = StaticPairWord(rdram);
    // The palette is borrowed from the object StaticPairWord points at, so give_up releases the
    // balloon's texture but not its palette.
    balloon[O::palette] = in_console_ram(window) ? load<uint32_t>(rdram, window + O::palette.offset) : 0u;
    // Added to the flags from the loop above, which therefore has to run first.
    balloon[O::flags] = balloon[O::flags].get() | gfx_flag::kPieces;
    load_balloon(rdram, ctx, objects);
}

// What a failed set-up leaves: no block named by a global of the character.
void give_up(uint8_t* rdram, recomp_context* ctx, GuestAddr record, const char* what) {
    const View<R> r(rdram, record);
    // Zeroing the fields matters beyond this call: func_80023ED4 tests all three and does nothing
    // for a character without them.
    for (const Field<uint32_t> f : {R::motion, R::parts, R::partSprites}) {
        heap_release(rdram, ctx, r[f]);
        r[f] = 0u;
    }
    // The image is reachable just through the first label object, so it goes before the block that
    // holds its address.
    if (LabelObjects(rdram) != 0) heap_release(rdram, ctx, load<uint32_t>(rdram, LabelObjects(rdram) + O::texture.offset));
    heap_release(rdram, ctx, LabelObjects(rdram));
    heap_release(rdram, ctx, LabelTextBuffers(rdram));
    LabelObjects(rdram) = 0u;
    LabelTextBuffers(rdram) = 0u;
    warn("character: no room for its %s, there is no character", what);
    set_v0(ctx, -1);
}

}  // namespace

}  // namespace game

using namespace game;

extern "C" {

// Takes the record in a0 and returns 0 in v0, or -1 when there is no character. The label globals
// and record pointers are overwritten without a release, so blocks of an earlier set-up must be
// gone by then.
void func_80022150(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr record = a0(ctx);
    const View<R> r(rdram, record);
    init_globals(rdram);

    // Without the label's blocks the character goes without a label.
    LabelTextBuffers(rdram) = heap_alloc(rdram, ctx, kLabelBlocks);
    // Skipped when the text buffers failed, so the one test of LabelObjects below covers both
    // allocations.
    LabelObjects(rdram) = LabelTextBuffers(rdram) == 0 ? 0u : heap_alloc(rdram, ctx, kLabelObjectsBytes);
    if (LabelObjects(rdram) == 0) {
        warn("character: no room for the name label, it is not shown");
        heap_release(rdram, ctx, LabelTextBuffers(rdram));
        LabelTextBuffers(rdram) = 0u;
    } else {
        init_label(rdram, ctx, LabelObjects(rdram));
    }

    // Cleared before the first allocation, so give_up finds either a block of this set-up or 0 and
    // not a leftover address.
    r[R::motion] = 0u;
    r[R::parts] = 0u;
    r[R::partSprites] = 0u;
    const GuestAddr motion = heap_alloc(rdram, ctx, M::kSize);
    if (motion == 0) return give_up(rdram, ctx, record, "motion record");
    const View<M> m(rdram, motion);
    m[M::speed] = 0.0f;
    m[M::path][MoveSegment::remaining] = 0.0f;
    m[M::animation] = 0;
    m[M::frameCount] = 0;
    m[M::facing] = 0;
    r[R::motion] = motion;
    r[R::parts] = heap_alloc(rdram, ctx, kPartsBytes);
    if (r[R::parts] == 0u) return give_up(rdram, ctx, record, "sprite parts");
    r[R::partSprites] = heap_alloc(rdram, ctx, kPartSpritesBytes);
    if (r[R::partSprites] == 0u) return give_up(rdram, ctx, record, "part sprites");
    // Set already because the last call below loads animation 0; reload_and_draw loads again once
    // something clears the flag.
    r[R::flags] = character_flag::kSpriteLoaded;
    r[R::x] = CharacterPositionX(rdram).get();
    r[R::y] = CharacterPositionY(rdram).get();

    for (uint32_t i = 0; i < kCharacterParts; ++i) {
        const View<O> p(rdram, r[R::parts] + O::kSize * i);
        // The general object set-up goes first, so that it cannot overwrite the values given
        // below.
        call(func_80099E2C, rdram, ctx, {p.addr()});
        p[O::pos(2)] = 0.0f;
        p[O::flags] = kPartFlags;
        p[O::order_key] = kPartOrderKey;
        p[O::chunk_bands] = 0u;
        p[O::chunk_map] = 0u;
        p[O::cameraMask] = kCharacterCameraMask;
    }
    // The sprite functions get the addresses of the two pointer fields in the record, not the
    // addresses of the blocks.
    const GuestAddr parts = r.addr_of(R::parts), sprites = r.addr_of(R::partSprites);
    call(func_800B1B3C, rdram, ctx, {parts, sprites, kCharacterParts});
    CharacterPartCount(rdram) = static_cast<int16_t>(
        call(func_800B202C, rdram, ctx, {parts, sprites, 0u, kCharacterPalette, kStartX, kStartY, 0u}));
    set_v0(ctx, 0);
}

}  // extern "C"
