// A save note as the Controller Pak hands it back (any 6,144 bytes at all): its slot summary,
// the slot list and name line drawn from that summary, and the restore of the running game
// from it. Nothing may be read or written outside the buffers: guard bytes around the note,
// the summary and the two name strings must stay, a stray access throws and ends the run as a
// crash, and the restore answers 0 or -1.
//   input: the 6,144 bytes of the note (shorter inputs are padded with zeros). Built twice: with
//   the Japanese image and with the English one.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "fuzz_support.h"
#include "game_guest.h"
#include "game/behaviour/character_state.h"
#include "game/menus/save_screen.h"
#include "game/rules/event_flags.h"
#include "game/system/frame_timing.h"
#include "game/system/os_imports.h"
#include "game/system/sysmem.h"
#include "game/testing/text_fixture.h"
#include "game/text/console.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

constexpr uint32_t kGuard = 64;
// Heap blocks (with room for the guards), where the game's own blocks cannot overlap them.
GuestAddr kNote, kSummary, kTarget, kContext;
constexpr uint8_t kGuardByte = 0xA7;
constexpr GuestAddr kNameStringsEnd = NameString1 + kNameStringBytes;

struct SaveNoteGuest : tezo::fuzz::GameGuest {
    SaveNoteGuest() {
        recomp_context_init(&ctx);
        ctx.r29 = S32(0x80153CA8u);
        run(SysMem_HeapInit);
        run(osCreateMesgQueue_recomp, {DmaReplyQueue, 0x80187B78u, 16u});
        for (auto [block, bytes] : {std::pair{&kNote, kSaveNoteBytes}, {&kSummary, PakSlotSummary::kSize}, {&kTarget, 256u * 168u},
                                    {&kContext, SaveScreenContext::kSize}}) {
            *block = static_cast<GuestAddr>(run(SysMem_HeapAlloc, {bytes + 2 * kGuard})) + kGuard;
        }
        game::testing::RuleData rules;
        use_rule_data(rules);
        run(func_8005D150);
        run(func_8005F01C);
        game::testing::install_text_fixture(rdram, &ctx);
        FrameStep(rdram) = 1.0f;
        run(func_8008EC8C, {256.0f, 168.0f});
        run(func_8008ECAC, {256.0f, 168.0f});
        run(Sys_SwapFrameBuffer, {kTarget});
        run(func_80090728, {uint32_t{kText8BitTarget}});
        for (uint32_t n = 0; n < kNameCharacters; ++n) {
            store_byte(rdram, kNameCharacterTable + 2 * n, static_cast<uint8_t>(0xB0 + n / 94));
            store_byte(rdram, kNameCharacterTable + 2 * n + 1, static_cast<uint8_t>(0xA1 + n % 94));
        }
        run(func_80028468);  // an empty world-object pool
    }
    void guard(GuestAddr at, uint32_t bytes) {
        for (uint32_t i = 0; i < kGuard; ++i) {
            store_byte(rdram, at - kGuard + i, kGuardByte);
            store_byte(rdram, at + bytes + i, kGuardByte);
        }
    }
    void check(GuestAddr at, uint32_t bytes, const char* what) {
        for (uint32_t i = 0; i < kGuard; ++i) {
            if (load_byte(rdram, at - kGuard + i) != kGuardByte || load_byte(rdram, at + bytes + i) != kGuardByte) fail(what);
        }
    }
    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SaveNoteGuest g;
    g.ctx.r29 = S32(0x80153CA8u);
    for (uint32_t i = 0; i < kSaveNoteBytes; ++i) store_byte(g.rdram, kNote + i, i < size ? data[i] : 0);
    g.guard(kNote, kSaveNoteBytes);
    g.guard(kSummary, PakSlotSummary::kSize);
    for (uint32_t i = 0; i < kGuard; ++i) store_byte(g.rdram, kNameStringsEnd + i, kGuardByte);

    // The summary, the slot list with it in slot 0, and its name line.
    g.run(func_8008C0D8, {kSummary});
    g.run(func_8008C558, {kSummary, kNote});
    copy_guest_bytes(g.rdram, PakSlotSummaries.at(0), kSummary, PakSlotSummary::kSize);
    g.run(func_8008B600);
    g.run(func_8008B738, {kContext, View<PakSlotSummary>(g.rdram, kSummary).addr_of(PakSlotSummary::second_name), 1u});
    g.check(kSummary, PakSlotSummary::kSize, "a guard byte around the summary changed");

    // The restore: 0 when the note fits the running game, -1 when it is refused.
    const int32_t restored = g.run(func_8008C634, {kNote, kSummary});
    if (restored != 0 && restored != -1) SaveNoteGuest::fail("the restore answered neither 0 nor -1");
    g.check(kNote, kSaveNoteBytes, "a guard byte around the note changed");
    for (uint32_t i = 0; i < kGuard; ++i) {
        if (load_byte(g.rdram, kNameStringsEnd + i) != kGuardByte) SaveNoteGuest::fail("a name string ran past its 12 bytes");
    }
    return 0;
}
