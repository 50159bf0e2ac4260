/*
 * Prints two text screens: a single page of frame, heap and flag-word figures, and a viewer for
 * one event flag that keeps the main thread in its own loop until Start or Z is pressed. The
 * viewer first waits until no graphics task is outstanding, then makes one pass per retrace
 * message. A pass latches the pads, aims the text console at the framebuffer, prints the flag's
 * number and state, and acts on A or B. The raw pads are updated at the end of a pass, after the
 * latched copy has been used.
 */
#include "game/world/debug_overlays.h"

#include "game/events/event_data.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/residents/text_sprites.h"
#include "game/rules/event_flags.h"
#include "game/standins.h"
#include "game/system/boot.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/text/console.h"
#include "game/text/stacks.h"
#include "game/world/frame_services.h"

#include <bit>

using namespace game;
namespace fmt = game::overlay_format;

namespace {

inline constexpr uint32_t kFlagWordCount = 8;
inline constexpr uint16_t kViewerClearedFlags = 0x4E8;

void print(uint8_t* rdram, recomp_context* ctx, std::initializer_list<Arg> args) { call(func_8008ECE4, rdram, ctx, args); }
void cursor(uint8_t* rdram, recomp_context* ctx, int32_t column, int32_t row) { call(func_8008EAA8, rdram, ctx, {column, row}); }

// The message that arrives next on a thread slot's queue.
int16_t receive(uint8_t* rdram, recomp_context* ctx, uint32_t slot) {
    StackFrame frame(ctx, 8);
    call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, frame.base(), 1u});
    return View<SysMessage>(rdram, load<uint32_t>(rdram, frame.base()))[SysMessage::type];
}

// The graphics tasks still in flight are waited for, so the viewer draws over a finished picture.
void drain_frame(uint8_t* rdram, recomp_context* ctx) {
    const View<ThreadControl> main(rdram, MainThreadControl);
    const View<ThreadSlot> slot(rdram, main[ThreadControl::slot_address]);
    // Sampled before the loop, because the loop counts the word down to zero and the question
    // could not be answered afterwards.
    const bool in_flight = static_cast<int32_t>(slot[ThreadSlot::frame_word].get()) > 0;
    // The word is read as signed, so a value with its top bit set ends the wait instead of
    // counting as a huge backlog. With 2 tasks outstanding, two kMsgSerial messages are needed;
    // other message types are taken off the queue and dropped.
    while (static_cast<int32_t>(slot[ThreadSlot::frame_word].get()) >= 1) {
        if (receive(rdram, ctx, main[ThreadControl::slot]) == kMsgSerial) {
            call(func_80099520, rdram, ctx);
            slot[ThreadSlot::frame_word] -= 1u;
        }
    }
    if (in_flight) {
        call(func_80098820, rdram, ctx);
        call(func_80098868, rdram, ctx);
    }
}

// The flag number at the event program's cursor; 0 when there is no controller record.
uint32_t flag_under_test(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr controller = static_cast<uint32_t>(call(func_800045AC, rdram, ctx, {kEventControllerType}));
    if (controller == 0) return 0;
    // Both this address and the controller can be 0, and both cases give flag 0, which the viewer
    // then shows and passes on like any other number.
    const GuestAddr rec = View<Process>(rdram, controller)[Process::event_data];
    if (rec == 0) return 0;
    return load<uint16_t>(rdram, View<EventControlRecord>(rdram, rec)[EventControlRecord::cursor]);
}

}  // namespace

extern "C" {

void func_80033788(uint8_t* rdram, recomp_context* ctx) {
    call(func_8001AB84, rdram, ctx);
    cursor(rdram, ctx, 0, 0);
    // The number goes to the formatter as a double split into two words, high half first: a step
    // of 1.0 is passed as 0x3FF00000 and 0.
    const uint64_t step = std::bit_cast<uint64_t>(static_cast<double>(FrameStep(rdram).get()));
    print(rdram, ctx, {fmt::kFrame, FrameCounter(rdram).get(), static_cast<uint32_t>(step >> 32), static_cast<uint32_t>(step)});
    const uint32_t locked = static_cast<uint32_t>(call(SysMem_GetLockedSize, rdram, ctx));
    const uint32_t unlocked = static_cast<uint32_t>(call(SysMem_GetUnlockedSize, rdram, ctx));
    print(rdram, ctx, {fmt::kHeapUsed, locked, unlocked});
    // The count shown is the one the previous free-space query recorded.
    const uint32_t blocks = SysMemBlockCount(rdram);
    const uint32_t free_bytes = static_cast<uint32_t>(call(SysMem_GetFreeSpace, rdram, ctx));
    print(rdram, ctx, {fmt::kHeapFree, free_bytes, blocks});
    print(rdram, ctx, {fmt::kFlagsTitle});
    for (uint32_t i = 0; i < kFlagWordCount; ++i) {
        print(rdram, ctx, {fmt::kFlagWord, i, uint32_t{load<uint16_t>(rdram, GameStateWords.at(i))}});
        // Breaks the eight words into two rows of four.
        if (i == 3 || i == 7) print(rdram, ctx, {fmt::kLineEnd});
    }
    call(func_8001AC74, rdram, ctx);
}

void func_800338D0(uint8_t* rdram, recomp_context* ctx) {
    drain_frame(rdram, ctx);
    for (uint32_t exit = 0; exit == 0;) {
        // Anything but a retrace is discarded, which holds the viewer to one pass per retrace.
        while (receive(rdram, ctx, MainThreadSlotId(rdram)) != kMsgRetrace) {
        }
        call(func_80032604, rdram, ctx);
        call(func_80096474, rdram, ctx);
        // Fetched again on each pass, since the displayed buffer can change between retraces.
        TextTargetBuffer(rdram) = static_cast<uint32_t>(call(osViGetCurrentFramebuffer_recomp, rdram, ctx));
        call(func_8008EC8C, rdram, ctx, {320.0f, 240.0f});
        call(func_8008ECAC, rdram, ctx, {320.0f, 240.0f});
        call(func_80090754, rdram, ctx, {uint32_t{kViewerClearedFlags}});
        call(func_80090728, rdram, ctx, {uint32_t{kTextFont6x12}});
        cursor(rdram, ctx, 10, 10);
        const uint32_t flag = flag_under_test(rdram, ctx);
        TextColorIndex(rdram) = 255;
        TextAltColorIndex(rdram) = 16;
        print(rdram, ctx, {fmt::kFlagNumber, flag});
        cursor(rdram, ctx, 10, 11);
        print(rdram, ctx, {call(func_8005F064, rdram, ctx, {flag}) != 0 ? fmt::kFlagSet : fmt::kFlagClear});
        print(rdram, ctx, {fmt::kFlagState});
        cursor(rdram, ctx, 10, 12);
        print(rdram, ctx, {fmt::kFlagKeys});
        const uint16_t pressed = LatchedPad0Pressed(rdram);
        // A wins when both buttons are pressed together. The state was printed above, so a change
        // made here shows on the next pass.
        if ((pressed & ButtonMask_A(rdram)) != 0) {
            call(func_8005F0DC, rdram, ctx, {flag});
        } else if ((pressed & ButtonMask_B(rdram)) != 0) {
            call(func_8005F268, rdram, ctx, {flag});
        }
        call(func_800967D8, rdram, ctx);
        if ((pressed & (ButtonMask_Start(rdram) | ButtonMask_Z(rdram))) != 0) exit += 1;
        // Runs on the leaving pass too, because exit is tested at the loop head.
        call(Update_ControllerRaw, rdram, ctx, {MainThreadSlotId(rdram).get()});
    }
}

}  // extern "C"
