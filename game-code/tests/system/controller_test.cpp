/*
 * Covers the path from raw pad samples to per-controller records, and the Controller Pak requests
 * served by the controller thread. The input tests write a sample, run one frame update and read
 * the record: held buttons at 4, newly pressed at 6, repeats at 8, the repeat timer at 0xC and the
 * scaled stick at 0x10 and 0x14. The pak tests post a request, let the thread run once, then poll
 * the matching result. One request has to be served before the next file request is accepted.
 */
#include "game/system/contpak.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/system/thread.h"

using namespace game;
using game::testing::GameTest;

namespace {

class ControllerTest : public GameTest {
protected:
    ControllerTest() {
        run(SysMem_HeapInit);
        run(Thread_Init);
        run(ContThread_InitControllers);
        // The repeat timer falls by this step on each update, so 1.0 makes it count in single
        // frames.
        poke<float>(FrameStep.addr, 1.0f);
    }
    uint32_t record(uint32_t n) { return Controllers.at(n); }
    // Writes the sample the frame update reads, without going through the controller thread. A
    // nonzero error marks a pad that did not answer.
    void sample(uint32_t n, uint16_t buttons, int8_t x = 0, int8_t y = 0, uint8_t error = 0) {
        const uint32_t p = PadSamples.at(n);
        poke<uint16_t>(p, buttons);
        poke<int8_t>(p + 2, x);
        poke<int8_t>(p + 3, y);
        poke<uint8_t>(p + 4, error);
    }
    uint16_t repeat(uint32_t n) { return peek<uint16_t>(record(n) + 8); }
};

TEST_F(ControllerTest, HeldPressedAndRepeatTiming) {
    std::vector<int> repeat_frames;
    for (int frame = 0; frame < 30; ++frame) {
        sample(0, 0x8000);
        run(Update_ControllerRaw);
        if (repeat(0) != 0) repeat_frames.push_back(frame);
        EXPECT_EQ(peek<uint16_t>(record(0) + 4), 0x8000);
        EXPECT_EQ(peek<uint16_t>(record(0) + 6), frame == 0 ? 0x8000 : 0);
    }
    // A new press reports at once and loads the timer with 10. It reaches 0 on frame 10 and drops
    // below on frame 11, which brings the first repeat; later ones follow 6 frames apart.
    EXPECT_EQ(repeat_frames, (std::vector<int>{0, 11, 17, 23, 29}));

    // A second button restarts the delay with both buttons.
    sample(0, 0x8000 | 0x4000);
    run(Update_ControllerRaw);
    // The repeat value carries both held buttons, while the newly pressed field shows only the
    // added 0x4000.
    EXPECT_EQ(repeat(0), 0xC000);
    EXPECT_EQ(peek<uint16_t>(record(0) + 6), 0x4000);
    EXPECT_EQ(peek<float>(record(0) + 0xC), 10.0f);
    // Releasing everything: 0 on that frame and after.
    for (int frame = 0; frame < 15; ++frame) {
        sample(0, 0);
        run(Update_ControllerRaw);
        EXPECT_EQ(repeat(0), 0);
    }
    // At 30 frames per second the timer falls by 2 a frame: the first repeat comes 6 frames on.
    poke<float>(FrameStep.addr, 2.0f);
    repeat_frames.clear();
    for (int frame = 0; frame < 12; ++frame) {
        sample(0, 0x0010);
        run(Update_ControllerRaw);
        if (repeat(0) != 0) repeat_frames.push_back(frame);
    }
    // The timer runs 10, 8, 6, 4, 2, 0, -2 and so fires on frame 6. The following gap shrinks from
    // 6 frames to 3.
    EXPECT_EQ(repeat_frames, (std::vector<int>{0, 6, 9}));
}

TEST_F(ControllerTest, StickScalingAndAbsentControllers) {
    for (uint32_t pad = 0; pad < 4; ++pad) run(Main_SetContRawStickScale, {pad, float_bits(90.0f), float_bits(90.0f)});
    struct Case {
        int8_t raw;
        // The scaled value is raw x range / 80 with no clamping: -128 x 90 / 80 = -144, beyond the
        // range itself.
        float scaled;
    } cases[] = {{80, 90.0f}, {-128, -144.0f}, {0, 0.0f}};
    for (const Case& c : cases) {
        sample(1, 0, c.raw, c.raw);
        run(Update_ControllerRaw);
        EXPECT_EQ(peek<float>(record(1) + 0x10), c.scaled);
        EXPECT_EQ(peek<float>(record(1) + 0x14), c.scaled);
    }
    // An error turns the record's first word into -1 and clears buttons and stick, although the
    // sample still carries values.
    sample(1, 0x1000, 40, 40, 8);
    run(Update_ControllerRaw);
    EXPECT_EQ(peek<uint32_t>(record(1)), 0xFFFFFFFFu);
    EXPECT_EQ(peek<uint16_t>(record(1) + 4), 0);
    EXPECT_EQ(peek<float>(record(1) + 0x10), 0.0f);
    // Setting a range on an absent pad is refused with -1 and leaves the stored 90 untouched.
    EXPECT_EQ(run(Main_SetContRawStickScale, {1u, float_bits(50.0f), float_bits(50.0f)}), -1);
    EXPECT_EQ(peek<float>(record(1) + 0x18), 90.0f);
    // Back again: the default ranges, not the ones set at start-up.
    sample(1, 0, 80, 0);
    run(Update_ControllerRaw);
    EXPECT_EQ(peek<uint32_t>(record(1)), 0u);
    EXPECT_EQ(peek<float>(record(1) + 0x18), 70.0f);
    EXPECT_EQ(peek<float>(record(1) + 0x10), 70.0f);
}

TEST_F(ControllerTest, FrameUpdateAsksTheControllerThreadForAReading) {
    // The thread's message queue lies inside its slot, at 0x82D0. The slot number is known only
    // after the controllers are initialised.
    const uint32_t queue = ThreadSlots.at(peek<uint32_t>(ContThreadSlotId.addr)) + 0x82D0;
    EXPECT_EQ(os.pending(queue), 0);
    run(Update_ControllerRaw);
    EXPECT_EQ(os.pending(queue), 1);
    // With the idle flag at 0 the next update posts no second message, so the count stays at 1.
    poke<uint32_t>(ContSiIdle.addr, 0);
    run(Update_ControllerRaw);
    EXPECT_EQ(os.pending(queue), 1);
    EXPECT_EQ(peek<uint16_t>(ButtonMask_Start.addr), 0x1000);
    EXPECT_EQ(peek<uint16_t>(ButtonMask_CRight.addr), 0x0001);
}

TEST_F(ControllerTest, DirectPollingReadsAndConverts) {
    run(Main_ContInit);
    const int reads = os.cont_reads_started;
    os.pads[2] = {0x0200, 80, -80, 0};
    os.pads[3].error = 8;
    // One call both starts a read and converts the result, with no thread involved. With the
    // default range of 70, raw 80 and -80 become 70.0 and -70.0.
    run(Main_UpdateControllers, {0u});
    EXPECT_EQ(os.cont_reads_started, reads + 1);
    EXPECT_EQ(peek<uint16_t>(record(2) + 4), 0x0200);
    EXPECT_EQ(peek<float>(record(2) + 0x10), 70.0f);
    EXPECT_EQ(peek<float>(record(2) + 0x14), -70.0f);
    EXPECT_EQ(peek<uint32_t>(record(3)), 0xFFFFFFFFu);
    // This changes the default range itself, unlike Main_SetContRawStickScale, which takes a pad
    // number.
    run(Main_SetContStickScale, {35.0f, 35.0f});
    EXPECT_EQ(peek<float>(DefaultStickRangeX.addr), 35.0f);
}

// ---- Controller Pak requests through the controller thread -----------------------------

class ContPakTest : public ControllerTest {
protected:
    static constexpr uint32_t kName = 0x80300000, kExt = 0x80300010, kBuffer = 0x80300100;
    ContPakTest() {
        run(ContPak_SetPfsCodes, {0x3031u, 0x4E545A4Au});
        // Names are a fixed 16 bytes and extensions 4, so both buffers are filled to their full
        // length.
        poke_bytes(kName, std::vector<uint8_t>(16, 'F'));
        poke_bytes(kExt, {'A', 0, 0, 0});
    }
    uint32_t control() { return ThreadControls.at(peek<uint32_t>(ContThreadSlotId.addr)) ? peek<uint32_t>(ThreadControls.at(peek<uint32_t>(ContThreadSlotId.addr))) : 0; }
    // One service: the thread serves one request, then waits for its next message.
    void service() { EXPECT_THROW(run(ContThread, {control()}), game::testing::WouldBlock); }
    void name(char c) { poke_bytes(kName, std::vector<uint8_t>(16, static_cast<uint8_t>(c))); }
};

TEST_F(ContPakTest, FindCreateWriteReadDelete) {
    EXPECT_EQ(run(ContPak_SetFileFindParams, {kName, kExt}), 0);
    // A result of -1 means the request is still waiting for the thread. Once served, the missing
    // file gives code 5, reported as 5 | 0x1000 = 0x1005.
    EXPECT_EQ(run(ContPak_GetFindFileResult), -1);
    service();
    EXPECT_EQ(run(ContPak_GetFindFileResult), 0x1005);

    EXPECT_EQ(run(ContPak_SetOpenFileParams, {kName, kExt, 1000u}), 0);
    service();
    EXPECT_EQ(run(ContPak_GetOpenFileResult), 0);
    EXPECT_EQ(run(ContPak_GetAvailableSlots), 1);
    // Space is handed out in pages of 256 bytes, so 1000 bytes round up to 4 pages.
    EXPECT_EQ(peek<int32_t>(ContPakFreePages.addr), 115 - 4);
    EXPECT_EQ(peek<uint32_t>(ContPakStatus.addr) & kPakStatusTableValid, kPakStatusTableValid);

    // Creating it again: the game's own check answers 9, the file number stays.
    poke<int32_t>(ContPakFileNumber.addr, 7);
    run(ContPak_SetOpenFileParams, {kName, kExt, 1000u});
    service();
    EXPECT_EQ(run(ContPak_GetOpenFileResult), 0x1009);
    EXPECT_EQ(peek<int32_t>(ContPakFileNumber.addr), 7);

    run(ContPak_SetFileFindParams, {kName, kExt});
    service();
    EXPECT_EQ(run(ContPak_GetFindFileResult), 0);

    poke_bytes(kBuffer, {1, 2, 3, 4, 5});
    // File 0, offset 200, length 5. The pak transfers blocks of 32 bytes and 200 is 8 bytes into
    // the block at 192, so a range that starts inside a block has to work too.
    EXPECT_EQ(run(ContPak_SetFileWriteParams, {0u, 200u, 5u, kBuffer}), 0);
    service();
    EXPECT_EQ(run(ContPak_GetWriteFileResult), 0);
    // The buffer is cleared so that the bytes compared below can only come from the read.
    poke_bytes(kBuffer, {0, 0, 0, 0, 0});
    run(ContPak_SetFileReadParams, {0u, 200u, 5u, kBuffer});
    service();
    EXPECT_EQ(run(ContPak_GetReadFileResult), 0);
    EXPECT_EQ(peek_bytes(kBuffer, 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // A library failure reaches the poller as its code | 0x1000.
    run(ContPak_SetFileReadParams, {3u, 0u, 5u, kBuffer});
    service();
    EXPECT_EQ(run(ContPak_GetReadFileResult), 0x1002);

    // Deleting a file number that is not in use fails with code 5. Deleting file 0 then brings the
    // free pages back to 115.
    run(ContPak_SetFileDeleteParams, {5u});
    service();
    EXPECT_EQ(run(ContPak_GetDeleteFileResult), 0x1005);
    run(ContPak_SetFileDeleteParams, {0u});
    service();
    EXPECT_EQ(run(ContPak_GetDeleteFileResult), 0);
    EXPECT_EQ(os.pak_used_notes(), 0);
    EXPECT_EQ(peek<int32_t>(ContPakFreePages.addr), 115);
}

TEST_F(ContPakTest, PostsWhileARequestIsPendingAreRefused) {
    EXPECT_EQ(run(ContPak_SetFileFindParams, {kName, kExt}), 0);
    // The refused read leaves the find in place, and serving that find frees the way for the
    // create below.
    EXPECT_EQ(run(ContPak_SetFileReadParams, {0u, 0u, 4u, kBuffer}), -1);
    service();
    // A pending create holds its parameters: a find posted now would overwrite its name.
    EXPECT_EQ(run(ContPak_SetOpenFileParams, {kName, kExt, 256u}), 0);
    name('G');
    EXPECT_EQ(run(ContPak_SetFileFindParams, {0x80300400u, kExt}), -1);
    // The address still points to the create's name, so the refused find stored none of its own
    // parameters.
    EXPECT_EQ(peek<uint32_t>(ContPakNameAddr.addr), kName);
}

TEST_F(ContPakTest, InitialisationAttemptsAndResults) {
    run(ContPak_SetPakInitializationAttempts, {10});
    // While attempts remain the result is 1; it becomes 0 on success and -1 once they are used up.
    // Success on the first service ends the attempts, so the library is called once, not ten
    // times.
    EXPECT_EQ(run(ContPak_GetPakInitilizationResult), 1);
    service();
    EXPECT_EQ(run(ContPak_GetPakInitilizationResult), 0);
    EXPECT_EQ(os.pfs_init_calls, 1);
    EXPECT_EQ(peek<uint32_t>(ContPakStatus.addr) & (kPakStatusPlugged | kPakStatusTableValid),
              kPakStatusPlugged | kPakStatusTableValid);
    // Asking again clears the success until the next service.
    run(ContPak_SetPakInitializationAttempts, {1});
    EXPECT_EQ(run(ContPak_GetPakInitilizationResult), 1);

    // Without a pak each service uses up one of the three attempts: the result is still 1 after
    // two and turns to -1 on the third. The plugged bits are cleared as well.
    os.pak_inserted = false;
    run(ContPak_SetPakInitializationAttempts, {3});
    service();
    service();
    EXPECT_EQ(run(ContPak_GetPakInitilizationResult), 1);
    service();
    EXPECT_EQ(run(ContPak_GetPakInitilizationResult), -1);
    EXPECT_EQ(peek<uint32_t>(ContPakStatus.addr) & (kPakStatusPlugged | kPakStatusBankPattern), 0u);
    EXPECT_EQ(peek<uint8_t>(ControllerPlugPattern.addr), 0);
}

TEST_F(ContPakTest, InitialisationWithAFileRequestOutstandingNeitherStallsNorErasesIt) {
    // A create is pending when the initialisation is requested.
    ASSERT_EQ(run(ContPak_SetOpenFileParams, {kName, kExt, 300u}), 0);
    run(ContPak_SetPakInitializationAttempts, {10});
    // The initialisation itself waits while the create is pending and leaves it in place.
    EXPECT_EQ(run(ContPak_InitializePak, {0u}), -1);
    EXPECT_EQ(peek<uint32_t>(ContPakRequest.addr) & kPakCreate, kPakCreate);
    // The thread serves the create first, then the initialisation: no service is wasted.
    service();
    EXPECT_EQ(run(ContPak_GetOpenFileResult), 0);
    // The first service went to the create alone, so the initialisation still reports 1 and needs
    // the second service to finish.
    EXPECT_EQ(run(ContPak_GetPakInitilizationResult), 1);
    service();
    EXPECT_EQ(run(ContPak_GetPakInitilizationResult), 0);
}

}  // namespace
