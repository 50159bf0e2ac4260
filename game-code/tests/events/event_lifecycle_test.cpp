/*
 * Follows an event from the creation of its controller to its end or abandonment, running the
 * game's functions on emulated memory. The usual order is create, which lays out the event's
 * memory, then start, which runs the program and publishes the next area and script key, then the
 * re-arm func_8000BB00, which provides the EventProcess, and then passes of func_80002824, which
 * play the script. Process flags, the event number and the event's memory pointers are the shared
 * state through which these steps show their effect. The fixture's image holds the programs and
 * scripts, and one flag decides whether the main program yields events or ends at once.
 */
#include "events/event_test_support.h"
#include "game/audio/sfx.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "game/residents/registry.h"
#include "game/rules/event_flags.h"
#include "game/system/spi.h"
#include "game/world/message_window.h"

using namespace game;
using game::testing::event_rom_of;
using game::testing::EventTest;
using game::testing::RomBuilder;
using game::testing::write_programs;
using game::testing::write_scripts;

namespace {

// In the programs below IF is followed by a flag number, EV by the three key values, and END by an
// area pair; the SEP that closes an EV also carries an area pair. In the scripts EV carries the
// area pair itself.
constexpr uint16_t EV = 0xC000, SEP = 0xC001, IF = 0xC002, ENDIF = 0xC004, END = 0xC006;
constexpr int16_t kEvent = 12;
constexpr int32_t kGoOn = 30;  // the flag that keeps the event going

// Each test starts with event 12 selected but no controller, so it can still change flags, key or
// event number before calling create.
class EventLifecycleTest : public EventTest {
protected:
    EventLifecycleTest() {
        rom_ = RomBuilder(kRomSize);
        // With flag 30 set, event 12 yields key 20, 1, 1 twice, first for area 5, 6 and then for
        // 5, 7. With it clear the block is skipped and the program ends with area 7, 8. Number 13
        // is left out on purpose, for the sequence test.
        write_programs(rom_, {{kEvent, {IF, kGoOn, EV, 20, 1, 1, SEP, 5, 6, EV, 20, 1, 1, SEP, 5, 7, ENDIF, END, 7, 8}}, {14, {END, 1, 1}}});
        write_scripts(rom_, {{20, 1, 1, {0xC018, 3, 0, 0, 0xC00A, 0xE000, 1, 0, 0xC001}}, {21, 0, 0, {0xC009, 0, EV, 9, 9, SEP}}});
        // Different lengths and fill bytes, so that a swapped or cut block shows up in the
        // comparison.
        string_blocks(std::vector<uint8_t>(64, 0xA5), std::vector<uint8_t>(48, 0x5A));
        rom_.bytes(event_rom_of(kEventTables[1].index), {0xFF, 0xFF, 0, 0, 0, 0, 0, 0});  // no second set
        use_rom(rom_);
        run(func_8005F01C);
        EventNumber(rdram) = kEvent;
    }
    void string_blocks(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        rom_.spi_stored(event_rom_of(kEventStringAssetA), a);
        rom_.spi_stored(event_rom_of(kEventStringAssetB), b);
    }
    // Gives 0 on success and -1 when the controller's init refuses, as with no event or no heap
    // room.
    int32_t create(int32_t type) { return run(func_80004654, {type}); }
    // Looked up anew on each call; 0 when there is no controller.
    uint32_t controller() { return static_cast<uint32_t>(run(func_800045AC, {kEventControllerType})); }
    View<Process> proc(uint32_t p) { return View<Process>(rdram, p); }
    // Needs a controller. The pointer is read from the Process each time, so the view is right
    // even after the memory has been laid out again.
    View<EventControlRecord> record() { return View<EventControlRecord>(rdram, proc(controller())[Process::event_data]); }
    // Stays 0 until func_8000BB00 has run; the quiet re-arm func_8000BC7C leaves it 0.
    uint32_t event_process() { return record()[EventControlRecord::process]; }
    bool flag(int32_t f) { return run(func_8005F064, {f}) != 0; }
    void set_flag(int32_t f) { run(func_8005F0DC, {f}); }
    // Gives 0 when the program yields an event and -1 when it ends. A repeated call goes on from
    // where the last one stopped.
    int32_t start() { return run(func_8000BDDC, {controller()}); }
    // One sound request playing, to see whether the sound effects were stopped.
    void play_a_sound() {
        const View<SoundRequest> r = SoundRequests(rdram, 0);
        // The nonzero flags word is what sound_playing() tests, so a request that has been stopped
        // reads as 0 there.
        r[SoundRequest::flags] = 1u;
        r[SoundRequest::slot] = SoundSlots.at(0);
        SoundSlots(rdram, 0)[SoundSlot::handle] = int16_t{-1};
    }
    bool sound_playing() { return SoundRequests(rdram, 0)[SoundRequest::flags] != 0u; }
    int32_t heap_free() { return run(SysMem_GetFreeSpace); }
    // A registered fade made persistent, as an area change leaves the screen effects.
    uint32_t persistent_fade() {
        // Three steps: create the resident, let func_800161E0 mark it persistent, then look up its
        // address. The checks are EXPECTs because the function returns a value.
        EXPECT_EQ(run(func_80015E94, {kResidentFadeOverlay}), 0);
        run(func_800161E0);
        const uint32_t fade = static_cast<uint32_t>(run(func_80016074, {kResidentFadeOverlay}));
        EXPECT_NE(fade, 0u);
        EXPECT_NE(proc(fade)[Process::flags] & process_flag::kPersistent, 0u);
        return fade;
    }

    RomBuilder rom_;
};

// Without an event the init must refuse before it takes any memory.
TEST_F(EventLifecycleTest, NoEventNoController) {
    EventNumber(rdram) = kNoEvent;
    EXPECT_EQ(create(kEventControllerType), -1);
    EXPECT_EQ(controller(), 0u);
    EXPECT_EQ(peek<uint32_t>(EventDataBlocks.addr), 0u);
}

TEST_F(EventLifecycleTest, ControllerInitLaysTheEventsMemoryOut) {
    set_flag(kKeepSoundsFlag);
    // Junk in the slots shows that the init clears them, rather than finding them already 0.
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) poke<uint32_t>(EventActorSlots.at(i), 0x1234u);
    ASSERT_EQ(create(kEventControllerType), 0);
    const uint32_t ctl = controller(), area = peek<uint32_t>(EventDataBlocks.addr);
    ASSERT_NE(area, 0u);
    EXPECT_EQ(peek<uint32_t>(TempHeapBase.addr), area);
    EXPECT_EQ(proc(ctl)[Process::flags], process_flag::kActive | process_flag::kPersistent);
    EXPECT_EQ(record().addr(), area + 16);
    EXPECT_EQ(record()[EventControlRecord::process], 0u);
    EXPECT_EQ(record()[EventControlRecord::bits], 0);
    EXPECT_EQ(record()[EventControlRecord::area_a], -1);
    EXPECT_EQ(record()[EventControlRecord::area_b], -1);
    EXPECT_NE(GameStateFlags(rdram) & kEventEntryPending, 0);
    EXPECT_FALSE(flag(kKeepSoundsFlag));
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) EXPECT_EQ(slot(i), 0u);
    const uint32_t a = peek<uint32_t>(EventStringBlockA.addr), b = peek<uint32_t>(EventStringBlockB.addr);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(peek_bytes(a, 64), std::vector<uint8_t>(64, 0xA5));
    EXPECT_EQ(peek_bytes(b, 48), std::vector<uint8_t>(48, 0x5A));
    // A second controller re-initialises the first: a fresh layout, the new record inactive.
    temp_alloc(100);
    // Creation succeeds, yet controller() is still the first Process; the one just created stays
    // inactive.
    ASSERT_EQ(create(kEventControllerType), 0);
    EXPECT_EQ(controller(), ctl);
    EXPECT_EQ(proc(peek<uint32_t>(LastCreatedProcess.addr))[Process::flags] & process_flag::kActive, 0u);
    EXPECT_EQ(peek<uint32_t>(EventDataBlocks.addr), area);
    EXPECT_EQ(peek<uint32_t>(EventStringBlockA.addr), a);  // loaded once per event
    // The record is back at area + 16 although 100 bytes were allocated after it, so the layout
    // was started over and not continued.
    EXPECT_EQ(record().addr(), area + 16);
}

// A string block that cannot be had (no heap room, no container, a container that does not
// decompress) is left 0 with a warning, and no block stays taken for it.
TEST_F(EventLifecycleTest, AStringBlockThatCannotBeHadIsLeftOutWholly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> container;
    };
    // The second container gives its length as 0x10000000, or 256 MiB, far beyond the heap. The
    // third has a modest length of 16, so that only its tag is wrong.
    const std::vector<Case> cases = {
        {"does not decompress", game::testing::spi_container('0', 200, {0xFF}, {}, {})},
        {"no room in the heap", {'S', 'P', 'I', 'N', 0x10, 0, 0, 0}},
        {"not a container", {'X', 'Y', 'Z', 'N', 0, 0, 0, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round needs a new heap, no Processes and no event area. Otherwise the controller of
        // the round before would be re-initialised, with its string block kept, and the free space
        // would not compare.
        run(SysMem_HeapInit);
        run(func_800044BC);
        poke<uint32_t>(EventDataBlocks.addr, 0u);
        rom_.spi_stored(event_rom_of(kEventStringAssetA), std::vector<uint8_t>(64, 0xA5));
        // The bytes go in as they stand, so the broken container reaches the loader unchanged.
        rom_.bytes(event_rom_of(kEventStringAssetB), c.container);
        use_rom(rom_);
        // Taken after the heap is set up and before create. A block costs its size plus 16 bytes,
        // so the 64-byte string block accounts for 80.
        const int32_t free_before = heap_free();
        const unsigned long warnings = warning_count();
        ASSERT_EQ(create(kEventControllerType), 0);
        EXPECT_NE(peek<uint32_t>(EventStringBlockA.addr), 0u);
        EXPECT_EQ(peek<uint32_t>(EventStringBlockB.addr), 0u);
        EXPECT_GT(warning_count(), warnings);
        // Only the event area and the first block are taken.
        EXPECT_EQ(heap_free(), free_before - static_cast<int32_t>(kEventHeapBytes + 16) - (64 + 16));
    }
}

TEST_F(EventLifecycleTest, WithoutRoomForTheAreaTheInitRefuses) {
    // Takes the heap down to 0x14000 bytes, 81920, or slightly less. The test relies on the event
    // area needing more than that.
    ASSERT_NE(run(SysMem_HeapAllocMark, {static_cast<uint32_t>(heap_free() - 0x14000)}), 0);
    const unsigned long warnings = warning_count();
    EXPECT_EQ(create(kEventControllerType), -1);
    EXPECT_GT(warning_count(), warnings);
    EXPECT_EQ(controller(), 0u);
    EXPECT_EQ(peek<uint32_t>(EventDataBlocks.addr), 0u);
    EXPECT_EQ(GameStateFlags(rdram) & kEventEntryPending, 0);
}

TEST_F(EventLifecycleTest, StartPublishesKeyAndAreaThenPlaysTheScript) {
    MessageWindowState(rdram) = window_state::kShowing;
    // Must be set before start, since the program tests the flag when it runs; without it start
    // would return -1.
    set_flag(kGoOn);
    ASSERT_EQ(create(kEventControllerType), 0);
    ASSERT_EQ(start(), 0);
    // The top bit marks the request: area 5 is stored as 0x8005. The second start below stores a
    // plain 5.
    EXPECT_TRUE(NextAreaId.is(rdram, static_cast<int16_t>(5 | 0x8000), 6));
    EXPECT_EQ(AreaEntryIndex(rdram), 0);
    EXPECT_NE(GameStateFlags(rdram) & game_flag::kEventRunning, 0);
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(EventScriptKey(rdram, k), k == 0 ? 20 : 1);
    EXPECT_EQ(record()[EventControlRecord::bits], control_bit::kProgramLoaded);
    // The re-arm makes the EventProcess; it waits while the event moves the game.
    play_a_sound();
    // Flag 512 is clear here, so the re-arm stops the sound.
    ASSERT_EQ(run(func_8000BB00), 0);
    EXPECT_FALSE(sound_playing());
    const uint32_t p = event_process();
    ASSERT_NE(p, 0u);
    EXPECT_EQ(proc(p)[Process::flags], process_flag::kActive | process_flag::kPersistent);
    run(func_80002824);
    EXPECT_EQ(proc(p)[Process::state], 0u);
    // In the event's area the EventProcess finds the script, spawns, waits and ends.
    GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) & ~game_flag::kEventRunning);
    // Clearing kEventRunning by hand stands for the arrival in the area. The same pass that left
    // the state at 0 above now starts the script.
    run(func_80002824);
    EXPECT_EQ(proc(p)[Process::state], process_state::kRunning);
    EXPECT_NE(find(3), 0u);
    EXPECT_NE(find(kMasterActorId), 0u);
    // At most ten passes, so a script that does not finish fails the next check instead of hanging
    // the test.
    for (int i = 0; i < 10 && (proc(p)[Process::flags] & process_flag::kResident) == 0; ++i) run(func_80002824);
    EXPECT_NE(proc(p)[Process::flags] & process_flag::kResident, 0u);  // left the main pass
    EXPECT_EQ(MessageWindowState(rdram), window_state::kShowing);  // nothing closed the window
    // A further start on the same record runs on from the stop: the next area, no request.
    ASSERT_EQ(start(), 0);
    EXPECT_TRUE(NextAreaId.is(rdram, 5, 7));
    EXPECT_EQ(proc(controller())[Process::state] & process_state::kRunning, process_state::kRunning);
    // The re-arm tears the actors down and puts the EventProcess back in the main pass.
    ASSERT_EQ(run(func_8000BB00), 0);
    EXPECT_EQ(find(3), 0u);
    EXPECT_EQ(find(kMasterActorId), 0u);
    EXPECT_EQ(peek<uint32_t>(EventScriptContext.addr), 0u);
    EXPECT_EQ(proc(p)[Process::state], 0u);
    EXPECT_EQ(proc(p)[Process::flags] & process_flag::kResident, 0u);
}

// Flag 30 is clear, so the first start skips the block and reaches END 7, 8. The flags, window
// state and persistent fade are set up beforehand to show that ending the event resets them.
TEST_F(EventLifecycleTest, AnEndedProgramSendsTheGameBack) {
    ASSERT_EQ(create(kEventControllerType), 0);
    const uint32_t ctl = controller(), fade = persistent_fade();
    AreaTransitionFlags(rdram) = 0x10;
    MessageWindowState(rdram) = window_state::kShowing;
    EXPECT_EQ(start(), -1);
    EXPECT_TRUE(NextAreaId.is(rdram, static_cast<int16_t>(7 | 0x8000), 8));
    EXPECT_EQ(EventNumber(rdram), kNoEvent);
    EXPECT_EQ(AreaTransitionType(rdram), 15);
    EXPECT_EQ(AreaTransitionFlags(rdram), 0);
    EXPECT_EQ(peek<uint32_t>(EventDataBlocks.addr), 0u);
    EXPECT_EQ(peek<uint32_t>(EventStringBlockA.addr), 0u);
    EXPECT_NE(AreaStateFlags(rdram) & event_bit::kEventHeld, 0);
    // Persistence is exchanged for the resident flag: the controller leaves the main pass now but
    // lives until the purge below.
    EXPECT_EQ(proc(ctl)[Process::flags], process_flag::kActive | process_flag::kResident);
    EXPECT_EQ(MessageWindowState(rdram), 0);  // the window closed with the event
    EXPECT_EQ(proc(fade)[Process::flags] & process_flag::kPersistent, 0u);  // the residents go with the event
    // The purge frees the event's memory; the non-persistent Processes go.
    run(func_800BCB54);
    run(func_80004510);
    EXPECT_EQ(controller(), 0u);
    EXPECT_EQ(proc(fade)[Process::flags], 0u);
}

TEST_F(EventLifecycleTest, TheDebugSequenceSkipsMissingNumbersAndGoesOn) {
    AreaStateFlags(rdram) = event_bit::kRunInSequence;
    EventNumber(rdram) = 13;  // missing: 14 plays, and ends
    ASSERT_EQ(create(kEventControllerType), 0);
    // The result is -1 because 14 consists of an END alone. The number has then moved on to 15,
    // and the area is the 1, 1 of that END.
    EXPECT_EQ(start(), -1);
    EXPECT_EQ(EventNumber(rdram), 15);
    EXPECT_TRUE(NextAreaId.is(rdram, static_cast<int16_t>(1 | 0x8000), 1));
    // Past the highest number in either index the search stops.
    run(func_800044BC);
    // The earlier controller and area must be gone, or create would re-initialise instead of
    // starting afresh.
    poke<uint32_t>(EventDataBlocks.addr, 0u);
    EventNumber(rdram) = 15;
    ASSERT_EQ(create(kEventControllerType), 0);
    EXPECT_EQ(start(), -1);
    EXPECT_EQ(EventNumber(rdram), 15);
    // No program was loaded for 15, so the bit that a successful load sets is absent.
    EXPECT_EQ(record()[EventControlRecord::bits], 0);
}

// The program comes from the script with key 21, 0, 0, whose EV names area 9, 9. The current area
// 2, 3 must not turn up as the destination.
TEST_F(EventLifecycleTest, ANegativeEventNumberBuildsFromTheKey) {
    EventNumber(rdram) = -5;
    EventScriptKey(rdram, 0) = 21;
    EventScriptKey(rdram, 1) = 0;
    EventScriptKey(rdram, 2) = 0;
    CurrentAreaId.set(rdram, 2, 3);
    ASSERT_EQ(create(kEventControllerType), 0);
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(NextAreaId.is(rdram, static_cast<int16_t>(9 | 0x8000), 9));
    EXPECT_EQ(EventScriptKey(rdram, 0), 21);
}

TEST_F(EventLifecycleTest, UnloadAbandonsTheEvent) {
    set_flag(kGoOn);
    ASSERT_EQ(create(kEventControllerType), 0);
    ASSERT_EQ(start(), 0);
    ASSERT_EQ(run(func_8000BB00), 0);
    const uint32_t ctl = controller(), p = event_process(), fade = persistent_fade();
    // An argument of 0 leaves the event and the persistent fade as they were; the real controller
    // address then ends both.
    EXPECT_EQ(run(func_8000C3B0, {0u}), 0);
    EXPECT_EQ(EventNumber(rdram), kEvent);
    EXPECT_NE(proc(fade)[Process::flags] & process_flag::kPersistent, 0u);
    EXPECT_EQ(run(func_8000C3B0, {ctl}), 0);
    EXPECT_EQ(EventNumber(rdram), kNoEvent);
    EXPECT_EQ(GameStateFlags(rdram) & game_flag::kEventRunning, 0);
    EXPECT_NE(AreaStateFlags(rdram) & event_bit::kEventHeld, 0);
    EXPECT_EQ(peek<uint32_t>(EventDataBlocks.addr), 0u);
    EXPECT_EQ(proc(ctl)[Process::flags] & (process_flag::kPersistent | process_flag::kResident), process_flag::kResident);
    // Unlike the controller, the EventProcess is not made resident; it only loses persistence and
    // returns to state 0.
    EXPECT_EQ(proc(p)[Process::flags] & (process_flag::kPersistent | process_flag::kResident), 0u);
    EXPECT_EQ(proc(p)[Process::state], 0u);
    EXPECT_EQ(proc(fade)[Process::flags] & process_flag::kPersistent, 0u);
    // With no event an unload does nothing.
    EXPECT_EQ(run(func_8000C3B0, {ctl}), 0);
}

TEST_F(EventLifecycleTest, Flag512KeepsTheSoundsAcrossTheReArm) {
    ASSERT_EQ(create(kEventControllerType), 0);
    // The order matters: the re-arm uses the flag up, so the second round, which does not set it,
    // shows that sounds stop again.
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        play_a_sound();
        if (keep) set_flag(kKeepSoundsFlag);
        ASSERT_EQ(run(func_8000BC7C), 0);
        EXPECT_EQ(sound_playing(), keep);
        EXPECT_FALSE(flag(kKeepSoundsFlag));
    }
    EXPECT_EQ(event_process(), 0u);  // the quiet re-arm makes no EventProcess
    run(func_800044BC);
    EXPECT_EQ(run(func_8000BB00), -1);  // no controller
}

TEST_F(EventLifecycleTest, NoScriptForTheKeyKeepsTheEventProcessLooking) {
    set_flag(kGoOn);
    ASSERT_EQ(create(kEventControllerType), 0);
    ASSERT_EQ(start(), 0);
    ASSERT_EQ(run(func_8000BB00), 0);
    GameStateFlags(rdram) = 0;
    // Changed after start, which writes key 20, 1, 1 itself. With the game state flags at 0 the
    // Process is not merely waiting, so -1 means that the lookup found no script.
    EventScriptKey(rdram, 0) = 99;
    const uint32_t p = event_process();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(run(func_8000DB14, {p}), -1);
    EXPECT_EQ(proc(p)[Process::state], 0u);
}

}  // namespace
