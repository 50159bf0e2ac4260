/*
 * Brings the game up from its entry point and then repeats its outermost loop for good.
 * recomp_entrypoint clears the bss, sets the boot stack and enters the boot procedure. SysMain
 * runs sysmain_startup once, which starts the system services and writes the first values of the
 * shared game state, and then keeps choosing an event and area for func_80000C90 to run. The order
 * within the start-up matters, because some later steps overwrite values that earlier ones
 * cleared.
 */
#include "game/loops/sysmain.h"

#include "game/debug/debug_menu.h"

#include "game/loops/area_entry.h"
#include "game/behaviour/character_state.h"
#include "game/events/script.h"
#include "game/rules/event_flags.h"
#include "game/system/boot.h"
#include "game/system/contpak.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/loops/front_end.h"
#include "game/loops/game_state.h"
#include "game/menus/save_screen.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/text/glyph_raster.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/graphics/layers.h"
#include "game/loops/map_navigation.h"
#include "game/loops/main_loop.h"
#include "game/menus/menu_screen.h"
#include "game/system/os_imports.h"
#include "game/loops/process.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/system/spi.h"
#include "game/audio/manager.h"
#include "game/standins.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "game/text/format.h"
#include "game/system/thread.h"
#include "game/world/message_window.h"
#include "recomp/guest_memory.h"
#include "game/world/hud.h"
#include "game/world/world_objects.h"

namespace game {

namespace {

// A wrong publisher code hides the notes existing paks hold.
#ifndef GAME_PAK_COMPANY_CODE
#error "GAME_PAK_COMPANY_CODE comes from the TEZO_PAK_COMPANY_CODE build setting"
#endif
inline constexpr uint32_t kPakCompanyCode = GAME_PAK_COMPANY_CODE;

// Start values of the words other subsystems own.
inline constexpr GuestAddr kFixedTextA = 0x800D9EE4u, kFixedTextB = 0x800D9EF0u;
// Ends of the image tables of the two view-image segments.
inline constexpr GuestAddr kAreaImageTableEnd = 0x807A1A20u, kWindowImageTableEnd = 0x809A8230u;

// Turns an address inside a segment's guest image into its ROM address, using the segment's ROM
// start and guest base.
uint32_t rom_of(uint8_t* rdram, recomp_context* ctx, const AssetSegment& s, GuestAddr v) {
    return static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx, {s.rom, s.base, v}));
}

// Zeroes the first 8 bytes by hand, then copies the buffer onto itself 8 bytes further on, so each
// unit repeats the one before. This relies on the copy running upwards in 8-byte units. The count
// is one less than the buffer holds: 64 bytes would take 7 copies after the first unit.
void clear_frame_buffers(uint8_t* rdram, recomp_context* ctx) {
    store<int16_t>(rdram, kColourBuffer1 + 6, 0);
    for (uint32_t off : {4u, 2u, 0u}) store<int16_t>(rdram, kColourBuffer1 + off, load<int16_t>(rdram, kColourBuffer1 + 6));
    call(SysMem_Copy64, rdram, ctx, {kColourBuffer1 + 8, kColourBuffer1, kFrameBufferBytes / 8 - 1});
    // Buffer 1 goes to the display only after it is cleared, and buffer 0 is then filled from it.
    call(osViSwapBuffer_recomp, rdram, ctx, {kColourBuffer1});
    call(SysMem_Copy64, rdram, ctx, {kColourBuffer0, kColourBuffer1, kFrameBufferBytes / 8});
}

// The start-up font: a locked block holding the decompressed font, its address in both font
// words. Without a block, a header or a decoded font both words are 0 and the 12-row
// rasterisers draw nothing.
void load_startup_font(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t rom = rom_of(rdram, ctx, EventAssetArea, kStartupFont);
    // Holds the ROM address only while the font loads; the end of the function overwrites it on
    // every path.
    FontData12Row(rdram) = rom;
    const int32_t bytes = call(Spi_GetHeader, rdram, ctx, {rom});
    GuestAddr block = 0;
    if (bytes < 0) {
        warn("start-up font: no Spi container at ROM 0x%08X", rom);
    } else {
        // The size comes from the header that Spi_GetHeader has just read, so it is valid only
        // after a non-negative answer.
        const uint32_t size = SpiCurrentHeader(rdram)[SpiHeader::size];
        block = static_cast<uint32_t>(call(SysMem_HeapAllocMark, rdram, ctx, {size}));
        if (block == 0) {
            warn("start-up font: no room for its %u bytes", size);
        } else if (call(Spi_DecompressAsset, rdram, ctx, {rom, static_cast<uint32_t>(bytes), block}) < 0) {
            warn("start-up font: cannot be decompressed");
            call(func_800BCB10, rdram, ctx, {block});
            // Zeroed so that neither font word ends up pointing at a partly decoded font.
            block = 0;
        }
    }
    FontData12x12(rdram) = block;
    FontData12Row(rdram) = block;
}

// Must run before sysmain_startup sets script keys 0 and 1 to 1, since the loop here puts every
// key back to 0.
void write_start_values(uint8_t* rdram) {
    CurrentAreaId.set(rdram, 1, 1);
    AreaSelectId.set(rdram, 1, 1);
    MenuScreenMode.set(rdram, 1, 2);
    EventNumber(rdram) = kNoEvent;
    PreviousEventNumber(rdram) = kNoEvent;
    for (uint32_t k = 0; k < EventScriptKey.kCount; ++k) EventScriptKey(rdram, k) = 0;
    MenuRememberedEntry(rdram) = int8_t{0};
    EventDataBlocks(rdram) = 0u;
    for (uint32_t i = 0; i < GameStateWords.kCount; ++i) GameStateWords(rdram, i) = 0;
}

void write_text_variables(uint8_t* rdram) {
    const View<TextVariable> v0 = TextVariableTable(rdram, 0), v1 = TextVariableTable(rdram, 1),
                             v2 = TextVariableTable(rdram, 2);
    v0[TextVariable::text] = kFixedTextA;
    v0[TextVariable::mode] = kVariableFixed;
    v1[TextVariable::text] = kFixedTextB;
    v1[TextVariable::mode] = kVariableFixed;
    v2[TextVariable::mode] = kVariableNumber;
    // Variable 2 stores the tally's address rather than its value, so later changes of the tally
    // need no new table entry.
    v2[TextVariable::number_address] = ScriptTally.addr;
    v2[TextVariable::length] = 4;
    ScriptTally(rdram) = 0u;
}

void write_transition_params(uint8_t* rdram) {
    reset_transition_params(rdram);
}

}  // namespace

// Meant to run once, ahead of SysMain's loop. Returns the main thread's slot index, read from its
// control block, which SysMain needs to reach the thread's frame word.
uint32_t sysmain_startup(uint8_t* rdram, recomp_context* ctx, GuestAddr control) {
    const uint32_t slot = load<uint8_t>(rdram, control + ThreadControl::slot.offset);
    MainThreadSlotId(rdram) = slot;
    call(InitScheduler, rdram, ctx, {0u, 1u});
    call(ContThread_InitControllers, rdram, ctx);
    call(CreateSchedulerThread, rdram, ctx);
    call(func_800985BC, rdram, ctx, {slot});
    const View<ThreadSlot> s = ThreadSlots(rdram, slot);
    for (uint32_t i = 0; i < 2; ++i) s.at(ThreadSlot::replies, i)[SysMessage::type] = int16_t{2};

    clear_frame_buffers(rdram, ctx);
    call(func_8008E5A0, rdram, ctx);
    call(AudioMgr_InitThread, rdram, ctx);

    // Publishes each segment's ROM start and base in guest memory for code that reads them there;
    // rom_of works from the host constants and does not depend on these words.
    for (const AssetSegment& seg : {SpriteAssetArea, AreaImageSegment, WindowImageSegment, EventAssetArea, ModelAssetArea}) {
        store<uint32_t>(rdram, seg.rom_word, seg.rom);
        store<uint32_t>(rdram, seg.base_word, seg.base);
    }
    // Each layer stream is taken to begin where its segment's image table ends.
    AreaLayerStreamRom(rdram) = rom_of(rdram, ctx, AreaImageSegment, kAreaImageTableEnd);
    WindowLayerStreamRom(rdram) = rom_of(rdram, ctx, WindowImageSegment, kWindowImageTableEnd);
    call(func_800B1A50, rdram, ctx,
         {0x80400000u, 0x80409B40u, 0x8040A9A0u, 0x80412A40u, 0x804412E0u, 0x8044AB00u, 0x8078D1C0u, 0x807991C0u,
          0x8079A730u, 3u});

    ProjectionNear(rdram) = 5;
    ProjectionFar(rdram) = 200;
    ProjectionFov(rdram) = 90.0f;
    // The first three entries repeat the field of view, near and far values set just above, so a
    // change to one has to be made in both places.
    const float params[6] = {90.0f, 5.0f, 200.0f, 1.0f, 320.0f, 240.0f};
    for (uint32_t i = 0; i < 6; ++i) ProjectionParams(rdram, i) = params[i];
    call(func_800BDC70, rdram, ctx, {0u, 60u, 100u, 1u});
    GfxBufferIndex(rdram) = 0;
    for (uint32_t pad = 0; pad < kControllerCount; ++pad) {
        // The stick scales travel as raw float bits in integer arguments: 90.0 is passed as
        // 0x42B40000.
        call(Main_SetContRawStickScale, rdram, ctx, {pad, float_bits(90.0f), float_bits(90.0f)});
    }
    call(func_80083EAC, rdram, ctx);

    write_start_values(rdram);
    // Frees every process slot before the first process can be created.
    call(func_800044BC, rdram, ctx);
    FrameRectTransitionArg(rdram) = 8u;
    EventScriptContext(rdram) = 0u;
    GameStateFlags(rdram) |= game_flag::kStarted;

    load_startup_font(rdram, ctx);
    GameStateFlags(rdram) |= game_flag::kAreaEntryPending;

    EventCounter(rdram) = 0u;
    call(func_800BD620, rdram, ctx, {1u});
    DmaModeFlags(rdram) = 0u;
    call(func_8005D150, rdram, ctx);
    call(func_8005F01C, rdram, ctx);
    call(func_8002856C, rdram, ctx, {0u});

    write_text_variables(rdram);
    StatusPanelSlide(rdram) = 26;
    BarPanelSlide(rdram) = -33;
    AreaWindowStyle(rdram) = 0;
    GameStateFlags(rdram) |= game_flag::kTextReady;
    CounterTotal(rdram) = 5000;
    CounterPending(rdram) = 0;
    MapResumeNode(rdram) = 0;
    MapResumeMap(rdram) = 1;
    // Replaces the zeros that write_start_values put in these two keys.
    EventScriptKey(rdram, 1) = 1;
    EventScriptKey(rdram, 0) = 1;
    write_transition_params(rdram);
    store<int16_t>(rdram, ModeChangeMessage, kMsgModeChange);
    call(ContPak_SetPfsCodes, rdram, ctx, {kPakCompanyCode, kPakGameCode});
    return slot;
}

}  // namespace game

using namespace game;

extern "C" {

void recomp_entrypoint(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t off = 0; off < kBssSize; off += 8) store<uint64_t>(rdram, kBssStart + off, 0);
    // Sign-extended because MIPS registers hold 32-bit addresses that way: one starting with 0x80
    // has its upper half filled with ones.
    ctx->r29 = S32(kBootStackTop);
    call_address(kMainBootProc, rdram, ctx);
}

// Never returns. When func_80000C90 comes back, the next round starts again at func_8000A2C0
// without repeating the start-up.
void SysMain(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr control = a0(ctx);
    const uint32_t slot = sysmain_startup(rdram, ctx, control);
    const View<ThreadSlot> s = ThreadSlots(rdram, slot);
    for (;;) {
        s[ThreadSlot::frame_word] = 0u;
        call(func_8000A2C0, rdram, ctx, {control});
        if (DebugStartFlag(rdram) == 0) {
            EventNumber(rdram) = kOpeningEvent;
        } else {
            s[ThreadSlot::frame_word] = 0u;
            call(func_80002F20, rdram, ctx);
            // Area 0,0 serves as a "nothing chosen" marker. If it is still there after
            // func_8001AFA0, the opening event is used with area 1,1; otherwise the chosen area
            // and the current event number stand.
            CurrentAreaId.set(rdram, 0, 0);
            call(func_8001AFA0, rdram, ctx, {control});
            if (CurrentAreaId.is(rdram, 0, 0)) {
                EventNumber(rdram) = kOpeningEvent;
                CurrentAreaId.set(rdram, 1, 1);
            }
        }
        // Each half is corrected by itself, so 0,5 becomes 1,5 and func_80000C90 is not entered
        // with a zero left by the choice above.
        if (CurrentAreaId.a(rdram) == 0) CurrentAreaId.a(rdram) = 1;
        if (CurrentAreaId.b(rdram) == 0) CurrentAreaId.b(rdram) = 1;
        CurrentBgmId(rdram) = -1;
        call(func_80098820, rdram, ctx);
        call(func_80098868, rdram, ctx);
        call(func_800C0A40, rdram, ctx);
        call(func_800BCB54, rdram, ctx);
        s[ThreadSlot::frame_word] = 0u;
        call(func_80000C90, rdram, ctx, {control});
    }
}

}  // extern "C"
