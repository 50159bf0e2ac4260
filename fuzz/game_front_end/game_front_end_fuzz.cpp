// The front end as a (patched or modded) ROM's data drives it: its menu and note tables, the
// pak character table and the debug code, with the Controller Pak's note records and states as
// the controller thread left them, and a script of pad states. The loop must keep every read
// and write in guest memory (a stray one throws and ends the run as a crash) and end when the
// script has run out.
//   input: the menu table, the note table, the character table, the debug code, the note
//          records, the note states, the pak status, then the pad's held, pressed and repeat
//          words of each frame.
#include "fuzz_support.h"
#include "game_guest.h"
#include "game/system/boot.h"
#include "game/system/contpak.h"
#include "game/system/controller.h"
#include "game/loops/front_end.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/system/os_imports.h"
#include "game/standins.h"
#include "game/loops/sysmain.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"

using namespace game;

namespace {

constexpr uint32_t kMenuBytes = kFrontEndMenuEntries * FrontEndEntry::kSize;
constexpr uint32_t kNoteBytes = kFrontEndNoteEntries * FrontEndEntry::kSize;
constexpr uint32_t kCharBytes = 512, kCodeBytes = 256;
constexpr uint32_t kRecordBytes = kPakNotes * PfsNoteState::kSize;
constexpr int kMaxFrames = 120;
constexpr uint32_t kRetraceRecord = 0x80153E30, kSchedulerCommands = 0x80153E30 + 0x98;

void put(uint8_t* rdram, GuestAddr at, FuzzedDataProvider& in, uint32_t bytes) {
    const std::vector<uint8_t> b = in.ConsumeBytes<uint8_t>(bytes);
    for (uint32_t i = 0; i < bytes; ++i) store_byte(rdram, at + i, i < b.size() ? b[i] : 0);
}

struct FrontEndGuest : tezo::fuzz::GameGuest {
    std::vector<uint8_t> start;  // guest memory after the start-up
    FrontEndGuest() {
        recomp_context_init(&ctx);
        ctx.r29 = S32(0x80153CA8u);
        run(SysMem_HeapInit);
        run(Thread_Init);
        run(osCreateMesgQueue_recomp, {DmaReplyQueue, 0x80187B78u, 16u});
        run(Thread_CreateSimple, {0x80000450u, MainThreadControl, kBootPriority});
        store<uint8_t>(rdram, MainThreadControl, 0);
        GfxSetupPending(rdram) = -1;
        use_rule_data();
        sysmain_startup(rdram, &ctx, MainThreadControl);
        start.assign(rdram, rdram + (kRamEnd - 0x80000000u));
    }
    uint32_t queue() const { return ThreadSlots.at(0) + 0x82D0; }
    uint32_t frame_word() { return load<uint32_t>(rdram, ThreadSlots.at(0) + 0x82EC); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FrontEndGuest g;
    FuzzedDataProvider in(data, size);
    std::copy(g.start.begin(), g.start.end(), g.rdram);
    standins::reset();
    put(g.rdram, FrontEndMenuTable, in, kMenuBytes);
    put(g.rdram, FrontEndNoteTable, in, kNoteBytes);
    put(g.rdram, PakCharTable, in, kCharBytes);
    put(g.rdram, DebugCodeTable, in, kCodeBytes);
    put(g.rdram, ContPakNoteRecords.addr, in, kRecordBytes);
    // Everything is taken from the front, in the order the seeds write it.
    auto bytes = [&](size_t n) {
        std::vector<uint8_t> b = in.ConsumeBytes<uint8_t>(n);
        b.resize(n, 0);
        return b;
    };
    const std::vector<uint8_t> states = bytes(kPakNotes);
    for (uint32_t n = 0; n < kPakNotes; ++n) ContPakNoteState(g.rdram, n) = states[n] == 0 ? 0 : kPakNoteMissing;
    const std::vector<uint8_t> pak = bytes(2);
    ContPakStatus(g.rdram) = pak[0];
    ControllerPlugPattern(g.rdram) = pak[1];

    // The scheduler's side: a task's reply while one is in flight, else the next frame's retrace
    // with the next pad state; the loop is ended once the script has run out.
    int frames = 0;
    g.os.on_block = [&](uint32_t queue) {
        if (queue != g.queue()) return;
        if (g.frame_word() != 0) {
            store<int32_t>(g.rdram, kSchedulerCommands + 8, 0);
            for (uint32_t k = 0; k < 2; ++k) store<uint32_t>(g.rdram, ThreadSlots.at(0) + 0x8000 + 88 * k + 4, 0);
            g.os.send(queue, ThreadSlots.at(0) + 0x80BC, false);
            return;
        }
        if (++frames > kMaxFrames || in.remaining_bytes() == 0) FrontEndDone(g.rdram) = 1;
        const View<ControllerRecord> pad = Controllers(g.rdram, 0);
        pad[ControllerRecord::absent] = 0u;
        const std::vector<uint8_t> w = bytes(6);
        pad[ControllerRecord::held] = static_cast<uint16_t>(w[0] << 8 | w[1]);
        pad[ControllerRecord::pressed] = static_cast<uint16_t>(w[2] << 8 | w[3]);
        pad[ControllerRecord::repeat] = static_cast<uint16_t>(w[4] << 8 | w[5]);
        g.os.send(queue, kRetraceRecord, false);
    };
    g.run(func_8000A2C0, {MainThreadControl});
    g.os.on_block = nullptr;
    return 0;
}
