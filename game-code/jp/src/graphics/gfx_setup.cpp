/*
 * Brings up the video mode and frame buffers, opens and closes the main display list and flips the
 * buffers. func_800BDC70 must run first; after that a frame is opened by func_800BE510, closed by
 * Main_GfxFullSync and flipped by func_800BDE6C. FrameBufferIndex ties these together, since it
 * selects the shown buffer, the drawn buffer and the display list buffer. Commands are appended
 * through the word MainDisplayListCursor, whose address is passed from one function to the next.
 */
#include "game/graphics/gfx_setup.h"

#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/system/frame_timing.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/graphics/layers.h"
#include "game/resources/model_matrices.h"
#include "game/system/mtxutil.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/graphics/screen_state.h"
#include "game/standins.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"

using namespace game;

namespace {

constexpr uint32_t kFrameScratchBase = 1512;
constexpr uint32_t kDefaultFeatures = 0x4A;  // gamma off, gamma dither off, dither filter on

// Meant for addresses from 0x80000000 up: 0x80200000 becomes 0x00200000, while a lower one would
// wrap.
constexpr uint32_t physical(GuestAddr a) { return a - 0x80000000u; }

constexpr uint32_t kPipeSync = 0xE7000000u;
constexpr uint32_t kCallList = 0x06000000u;
constexpr uint32_t kStaticListA = 0x01000058u, kStaticListB = 0x01000080u;
constexpr uint32_t kSetColourImage = 0xFF10013Fu;

void set_buffers_for_index(uint8_t* rdram, uint16_t index) {
    ShownFrameBuffer(rdram) = index == 1 ? kColourBuffer0 : kColourBuffer1;
    DrawFrameBuffer(rdram) = index == 1 ? kColourBuffer1 : kColourBuffer0;
}

// The special-feature pairs: each code sets its bit and clears its partner.
uint32_t feature_partner(uint32_t code) {
    switch (code) {
        case 0x01: return 0x02;
        case 0x02: return 0x01;
        case 0x04: return 0x08;
        case 0x08: return 0x04;
        case 0x10: return 0x20;
        case 0x20: return 0x10;
        case 0x40: return 0x80;
        case 0x80: return 0x40;
        default: return 0;
    }
}

}  // namespace

namespace game {
// The end address does not count as inside, so a cursor that has just filled a buffer is not
// reported as being in it. The lower bound is tested first because the unsigned difference would
// wrap for a smaller address.
GuestAddr display_list_buffer_of(GuestAddr addr) {
    for (GuestAddr buffer : {kDisplayListBufferA, kDisplayListBufferB}) {
        if (addr >= buffer && addr - buffer < kDisplayListBufferSize) return buffer;
    }
    return 0;
}
}  // namespace game

extern "C" {

void func_800BD8D4(uint8_t* rdram, recomp_context* ctx) {
    DepthImage(rdram) = kDepthImageAddress;
    ViModeIndex(rdram) = static_cast<int32_t>(a0(ctx));
    ViSpecialFeatures(rdram) = kDefaultFeatures;
    StaticListsSize(rdram) = kStaticDisplayListsSize;
    StaticListsBase(rdram) = StaticDisplayLists;
    StaticListsEnd(rdram) = StaticDisplayLists + kStaticDisplayListsSize;
    call(osPiStartDma_recomp, rdram, ctx,
         {DmaIoMessage, 0u, 0u, kStaticDisplayListsRom, StaticDisplayLists, kStaticDisplayListsSize, DmaReplyQueue});
    // Waits until the copy has arrived, because the display lists of later frames call into this
    // memory.
    call(osRecvMesg_recomp, rdram, ctx, {DmaReplyQueue, 0u, kBlock});
    CameraSetupWord(rdram) = 0u;
    FrameCycle3(rdram) = 0;
}

// An argument of -1 leaves that setting and its stored value as they are.
void func_800BD9D0(uint8_t* rdram, recomp_context* ctx) {
    const int32_t mode = static_cast<int32_t>(a0(ctx));
    const uint32_t features = a1(ctx);
    if (mode != -1) {
        ViModeIndex(rdram) = mode;
        call(osViSetMode_recomp, rdram, ctx, {kViModeTable + kViModeSize * static_cast<uint32_t>(mode)});
    }
    if (features != 0xFFFFFFFFu) {
        ViSpecialFeatures(rdram) = features;
        call(osViSetSpecialFeatures_recomp, rdram, ctx, {features});
    }
}

void func_800BDA58(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = a0(ctx);
    const uint32_t partner = feature_partner(code);
    // With features 0x4A, code 0x01 clears 0x02 and gives 0x49. A code without a partner, such as
    // two bits at once, changes nothing, but the current features are still sent again.
    if (partner != 0) ViSpecialFeatures(rdram) = (ViSpecialFeatures(rdram) & ~partner) | code;
    call(func_800BD9D0, rdram, ctx, {-1, ViSpecialFeatures(rdram).get()});
}

void func_800BDC70(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mode = a0(ctx), scratch = a1(ctx), matrices = a2(ctx);
    const bool first = GfxSetupPending(rdram) != 0;
    // This sets the default features that the next call applies, so the order matters. Later calls
    // of this function skip the steps under first, but still reset the matrix stack, the retrace
    // ring and the frame counter.
    if (first) call(func_800BD8D4, rdram, ctx, {mode});
    call(func_800BD9D0, rdram, ctx, {mode, ViSpecialFeatures(rdram).get()});
    if (first) {
        FrameBufferIndex(rdram) = 0;
        RetraceTime(rdram) = uint64_t{0};
        FlipInterval(rdram) = 0u;
        FlipPending(rdram) = 1;
        set_buffers_for_index(rdram, 0);
        DrawListFlags(rdram) = 0u;
    }
    call(func_8008E630, rdram, ctx);
    call(Sys_SwapFrameBuffer, rdram, ctx, {ShownFrameBuffer(rdram).get()});
    call(MtxUtil_InitStack, rdram, ctx);
    RetraceCountRing(rdram, 0) = 1.0f;
    RetraceCountRing(rdram, 1) = 1.0f;
    FrameStep(rdram) = 1.0f;
    RetraceCountRingIndex(rdram) = 0;
    FrameCounter(rdram) = 0u;
    call(func_80099660, rdram, ctx, {scratch + kFrameScratchBase});
    if (matrices != 0) call(func_800AF060, rdram, ctx, {matrices});
    call(func_800A6440, rdram, ctx);
    call(func_800AC890, rdram, ctx);
    call(func_800ABAC8, rdram, ctx);
    call(func_800ACE50, rdram, ctx);
    GfxSetupPending(rdram) = 0;
}

void Main_GfxInit(uint8_t* rdram, recomp_context*) {
    // A refusal left from the last frame would make each DisplayList on these buffers drop its
    // commands, so it is lifted before anything is added.
    start_frame_list();
    FrameCycle3(rdram) = (FrameCycle3(rdram) + 1) % 3;
    // func_800BDE6C toggles the index, so successive frames write to different buffers and the
    // previous frame's list stays intact.
    const GuestAddr buffer = FrameBufferIndex(rdram) == 1 ? kDisplayListBufferA : kDisplayListBufferB;
    MainDisplayListBuffer(rdram) = buffer;
    MainDisplayListStart(rdram) = buffer;
    MainDisplayListCursor(rdram) = buffer;
}

void Main_GfxSetSegments(uint8_t* rdram, recomp_context* ctx) {
    DisplayList list(rdram, a0(ctx));
    list.add(0xBC000006u, 0u);
    // The base addresses must be set before the two calls below, which name the static lists by
    // segment address and not by physical address.
    list.add(0xBC000406u, physical(StaticListsBase(rdram)));
    list.add(0xBC000806u, physical(MainDisplayListBuffer(rdram)));
    list.add(0xBC000C06u, physical(DrawFrameBuffer(rdram)));
    list.add(kCallList, kStaticListA);
    list.add(kCallList, kStaticListB);
    list.add(kPipeSync, 0u);
}

void Main_GfxClearScreen(uint8_t* rdram, recomp_context* ctx) {
    DisplayList list(rdram, a0(ctx));
    const uint32_t depth = DepthImage(rdram) & 0x1FFFFFFFu;
    list.add(0xBA001402u, 0x00300000u);
    list.add(0xB900031Du, 0x0F0A4000u);
    // The fill goes into the depth image, which serves as colour image for this purpose and is
    // still set as such on return. Drawing needs the colour image set again, as func_800BE684
    // does.
    list.add(kSetColourImage, depth);
    list.add(0xF7000000u, 0xFFFCFFFCu);
    list.add(0xF64FC3BCu, 0u);
    list.add(kPipeSync, 0u);
    list.add(0xFE000000u, depth);
    list.add(kPipeSync, 0u);
}

void Main_GfxFullSync(uint8_t* rdram, recomp_context*) {
    // A refused frame gets no closing commands; CreateGfxTask drops it.
    if (frame_list_refused()) return;
    const GuestAddr cursor = MainDisplayListCursor(rdram);
    // Taken from the start of the list and not from its cursor, so a cursor past the end is still
    // measured against its own buffer. The two commands need 16 bytes: a cursor at size - 16 just
    // fits, one at size - 8 is refused.
    const GuestAddr buffer = display_list_buffer_of(MainDisplayListStart(rdram));
    // The closing commands go in whole or not at all.
    if (buffer != 0 && (cursor < buffer || cursor - buffer > kDisplayListBufferSize - 16)) {
        warn("frame display list has no room for its closing commands (cursor 0x%08X); frame dropped", cursor);
        refuse_frame_list();
        return;
    }
    DisplayList list(rdram, MainDisplayListCursor.addr);
    list.add(0xE9000000u, 0u);
    list.add(0xB8000000u, 0u);
}

void func_800BE510(uint8_t* rdram, recomp_context* ctx) {
    // Under O32 only the first two floats arrive in f12 and f14; the third comes as raw bits in
    // a2.
    const float angle = f12(ctx), near = f14(ctx), far = as_float(a2(ctx));
    call(Main_GfxInit, rdram, ctx);
    // Each part gets the address of the cursor word, not the cursor, so it continues where the one
    // before stopped. Main_GfxInit has to point that word at this frame's buffer first.
    for (recomp_func_t* part : {Main_GfxSetSegments, Main_GfxClearScreen, func_800ABC30, func_800AC524}) {
        call(part, rdram, ctx, {MainDisplayListCursor.addr});
    }
    call(func_800B0E88, rdram, ctx,
         {MainDisplayListCursor.addr, float_bits(angle), float_bits(near), float_bits(far), float_bits(1.0f),
          float_bits(320.0f), float_bits(240.0f)});
    const float params[6] = {angle, near, far, 1.0f, 320.0f, 240.0f};
    for (uint32_t i = 0; i < 6; ++i) ProjectionParams(rdram, i) = params[i];
    // Uses the same angle as the projection above, so that ViewOffset.z agrees with it.
    call(func_80099FB0, rdram, ctx, {angle});
}

void func_800BE684(uint8_t* rdram, recomp_context* ctx) {
    {
        // A DisplayList reads the cursor word once, when it is constructed. This one is therefore
        // closed before Main_GfxClearScreen opens its own, and a new one is opened after that.
        DisplayList list(rdram, MainDisplayListCursor.addr);
        list.add(kCallList, kStaticListB);
        list.add(kCallList, kStaticListA);
        list.add(kPipeSync, 0u);
    }
    call(Main_GfxClearScreen, rdram, ctx, {MainDisplayListCursor.addr});
    DisplayList list(rdram, MainDisplayListCursor.addr);
    list.add(kSetColourImage, physical(DrawFrameBuffer(rdram)));
}

void func_800BDE6C(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t flags = a0(ctx);
    call(osWritebackDCacheAll_recomp, rdram, ctx);
    if ((flags & 0x4u) != 0) call(func_800BE068, rdram, ctx);
    if ((flags & 0x2u) != 0) call(func_800BE08C, rdram, ctx);
    FlipPending(rdram) = 0;
    call(osGetTime_recomp, rdram, ctx);
    // The 64-bit time comes back in two registers, the high half in r2 and the low half in r3.
    const uint64_t now = (static_cast<uint64_t>(static_cast<uint32_t>(ctx->r2)) << 32) | static_cast<uint32_t>(ctx->r3);
    FlipInterval(rdram) = static_cast<uint32_t>(now - RetraceTime(rdram));
    // Going from index 0 to 1 turns buffer 0 from the drawn into the shown one, and buffer 1
    // becomes the next to draw into.
    const uint16_t index = static_cast<uint16_t>(FrameBufferIndex(rdram) ^ 1u);
    FrameBufferIndex(rdram) = index;
    set_buffers_for_index(rdram, index);
    call(Sys_SwapFrameBuffer, rdram, ctx, {ShownFrameBuffer(rdram).get()});
    call(osGetTime_recomp, rdram, ctx);
    // The clock is read again after the swap, so the next FlipInterval runs from the end of this
    // flip to the start of the next and leaves out the time spent here.
    RetraceTime(rdram) = (static_cast<uint64_t>(static_cast<uint32_t>(ctx->r2)) << 32) | static_cast<uint32_t>(ctx->r3);
    const int32_t slot = RetraceCountRingIndex(rdram);
    RetraceCountRing(rdram, static_cast<uint32_t>(slot) & 1u) = 1.0f;
    RetraceCountRingIndex(rdram) = slot == 0 ? 1 : 0;
}

void func_800BE068(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, FlipPending(rdram)); }
void func_800BE4EC(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, FlipPending(rdram)); }

void func_800BE08C(uint8_t* rdram, recomp_context* ctx) {
    // The data cache is written back first, because the video hardware reads the picture from
    // memory and would miss pixels still held in the cache.
    call(osWritebackDCacheAll_recomp, rdram, ctx);
    call(osViSwapBuffer_recomp, rdram, ctx, {ShownFrameBuffer(rdram).get()});
}

// Shows the buffer being drawn into, without changing FrameBufferIndex, so drawing goes on in the
// same buffer.
void func_800BE0C4(uint8_t* rdram, recomp_context* ctx) {
    call(osWritebackDCacheAll_recomp, rdram, ctx);
    call(osViSwapBuffer_recomp, rdram, ctx, {DrawFrameBuffer(rdram).get()});
}

}  // extern "C"
