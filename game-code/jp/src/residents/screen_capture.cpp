/*
 * Copies a 16-bit picture from RAM into a block of its own, cut into tiles, and builds the list of
 * tile records that describes it. The two entry points differ in the source: one asks for the
 * current framebuffer, the other takes an address. Both hand over to one routine that sets up the
 * object, allocates picture and list together or not at all, and stores them in the object's first
 * buffer word and its texture word. A third function frees those two blocks.
 */
#include "game/residents/screen_capture.h"

#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/system/os_imports.h"
#include "game/system/sysmem.h"
#include "recomp/guest_memory.h"

using namespace game;

namespace {

constexpr GuestAddr kSourceLow = 0x80000000u, kSourceHigh = 0x803FFFFFu;
constexpr uint32_t kSourceBytes = kCaptureWidth * kCaptureHeight * 2;
constexpr uint32_t kRowBytes = kCaptureWidth * 2;

GuestAddr allocate(uint8_t* rdram, recomp_context* ctx, bool locked, uint32_t bytes) {
    return static_cast<uint32_t>(call(locked ? SysMem_HeapAllocMark : SysMem_HeapAlloc, rdram, ctx, {bytes}));
}

// The whole picture must lie in the console's RAM; any other source is read as black.
bool source_in_ram(GuestAddr source) {
    // The upper bound is tested by subtraction because source plus the picture size could wrap
    // round 32 bits. The last byte may fall exactly on kSourceHigh, hence the minus one.
    return source >= kSourceLow && source <= kSourceHigh && kSourceHigh - source >= kSourceBytes - 1;
}

// The lock value picks the allocator for both blocks. With a null given_source the framebuffer is
// asked for after the allocations have succeeded.
void capture(uint8_t* rdram, recomp_context* ctx, GuestAddr object, uint32_t lock, const GuestAddr* given_source) {
    const View<GfxObject> o(rdram, object);
    call(func_80099E2C, rdram, ctx, {object});
    o[GfxObject::kind] = kKindRgba16;
    // The capture bits are added to whatever flags the object holds after the call above, while
    // kind and camera mask are replaced.
    o[GfxObject::flags] |= kCaptureFlags;
    o[GfxObject::cameraMask] = kCaptureCameraMask;
    // Any other lock value leaves the object set up but with no picture: no block is requested and
    // the block words are not written here.
    if (lock != kCapturePlain && lock != kCaptureLocked) return;

    const bool locked = lock == kCaptureLocked;
    const GuestAddr image = allocate(rdram, ctx, locked, kCaptureImageBytes);
    // The list is requested only once the picture has its block, so a zero list covers both
    // failures and just the picture may need giving back.
    const GuestAddr list = image == 0 ? 0 : allocate(rdram, ctx, locked, kCaptureListBytes);
    if (list == 0) {
        warn("screen capture into 0x%08X: no room for its %u-byte picture; nothing captured", object, kCaptureImageBytes + kCaptureListBytes);
        if (image != 0) call(func_800BCB10, rdram, ctx, {image});
        return;
    }
    o[GfxObject::buf_block(0)] = image;
    o[GfxObject::texture] = list;
    recomp::guest::fill_guest(rdram, image, 0, kCaptureImageBytes);

    GuestAddr source = given_source != nullptr ? *given_source : static_cast<uint32_t>(call(osViGetCurrentFramebuffer_recomp, rdram, ctx));
    // The picture was zeroed just above, so copying it onto itself yields black without a separate
    // path.
    if (!source_in_ram(source)) source = image;

    GuestAddr write = image;
    GuestAddr record = list;
    for (uint32_t r = 0; r < kCaptureTileRows; ++r) {
        // Tile coordinates are measured from the middle of the picture: the first row starts at
        // -120 plus the view offset, the first column at -160. The sum is cut to a whole number
        // once per row, so tiles in a row share one top.
        const int32_t top = trunc_w(static_cast<float>(static_cast<int32_t>(r * kCaptureTileHeight) - 120) + ViewOffset.y(rdram));
        for (uint32_t c = 0; c < kCaptureTileColumns; ++c, record += CaptureTile::kSize) {
            const View<CaptureTile> tile(rdram, record);
            tile[CaptureTile::x] = static_cast<int16_t>(c * kCaptureTileWidth - 160);
            tile[CaptureTile::y] = static_cast<int16_t>(top);
            tile[CaptureTile::width] = static_cast<int16_t>(kCaptureTileWidth);
            tile[CaptureTile::height] = static_cast<int16_t>(kCaptureTileHeight);
            // Each tile's pixels lie together, row after row, so the write position simply runs on
            // from tile to tile and is the start of the next one here.
            tile[CaptureTile::pixels] = write;
            // A bottom tile that reaches past the picture copies fewer rows, though its record
            // keeps the full height.
            for (uint32_t t = 0; t < kCaptureTileHeight && r * kCaptureTileHeight + t < kCaptureHeight; ++t) {
                GuestAddr from = source + (r * kCaptureTileHeight + t) * kRowBytes + c * kCaptureTileWidth * 2;
                for (uint32_t x = 0; x < kCaptureTileWidth; ++x, from += 2, write += 2) {
                    store<uint16_t>(rdram, write, load<uint16_t>(rdram, from));
                }
            }
        }
    }
    // After the loops the record address is one past the last tile, so the two end marks need four
    // more bytes inside kCaptureListBytes.
    store<int16_t>(rdram, record, kCaptureListEnd);
    store<int16_t>(rdram, record + 2, kCaptureListEnd);
}

}  // namespace

extern "C" {

void func_800198F8(uint8_t* rdram, recomp_context* ctx) { capture(rdram, ctx, a0(ctx), a1(ctx), nullptr); }

void func_80019C20(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr source = a2(ctx);
    capture(rdram, ctx, a0(ctx), a1(ctx), &source);
}

void func_80019F4C(uint8_t* rdram, recomp_context* ctx) {
    const View<GfxObject> o(rdram, a0(ctx));
    for (const GuestAddr block : {o[GfxObject::buf_block(0)].get(), o[GfxObject::texture].get()}) {
        // A zero word means no block and is skipped, so an object holding neither block can be
        // passed.
        if (block != 0) call(func_800BCB10, rdram, ctx, {block});
    }
}

}  // extern "C"
