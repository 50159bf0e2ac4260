// The library replacements: where each finds its guest arguments (registers, stack words, 64-bit
// pairs high word first) and how it leaves its result (sign- or zero-extended v0, 64-bit results in
// v0 and v1, v0 untouched without a result).
#include <gmock/gmock.h>

#include <thread>

#include "n64os/audio.h"
#include "n64os/events.h"
#include "n64os/input.h"
#include "n64os/messages.h"
#include "n64os/threads.h"
#include "n64os/timers.h"
#include "os_test_support.h"
#include "recomp/guest_memory.h"
#include "recomp/library_replacements.h"

namespace n64os::testing {
namespace {

namespace g = recomp::guest;

// Preset for v0 and v1. Its upper half is neither all zeros nor all ones, so a 32-bit result
// written with either extension is told apart from no write.
constexpr gpr untouched = 0x1234567890ABCDEFull;

// Widens through int32_t so that bit 31 fills the upper half, as a 64-bit register holds a 32-bit
// value: 0x80300000 becomes 0xFFFFFFFF80300000, while 0x77 stays 0x77.
gpr sx(uint32_t value) { return static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(value))); }

// Calls the replacements directly on a hand-built register record: a test fills a0 to a3 and the
// stack words, calls, then reads v0 and v1. The record lasts for the whole test, so a register set
// for one call still holds for the next unless something writes it.
class ReplacementsTest : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        recomp_context_init(&ctx);
        stack = alloc(0x100);
        ctx.r29 = sx(static_cast<uint32_t>(stack));
        ctx.r2 = untouched;
        ctx.r3 = untouched;
    }
    // Fills the registers from a0 upwards and takes at most four values. Registers beyond the list
    // keep what they held.
    void args(std::initializer_list<uint32_t> registers) {
        gpr* slots[] = {&ctx.r4, &ctx.r5, &ctx.r6, &ctx.r7};
        size_t i = 0;
        for (uint32_t v : registers) *slots[i++] = sx(v);
    }
    // The caller's outgoing stack words: sp+16, sp+20, ...
    void stack_words(std::initializer_list<uint32_t> words) {
        // The 16 bytes below the first stack word are the calling convention's home space for a0
        // to a3.
        uint32_t at = static_cast<uint32_t>(stack) + 16;
        for (uint32_t w : words) {
            g::store_u32(rdram, at, w);
            at += 4;
        }
    }
    recomp_context ctx;
    int32_t stack = 0;
};

TEST_F(ReplacementsTest, CreateThreadTakesStackTopAndPriorityFromTheStack) {
    int32_t record = alloc(0x1B0);
    register_function(0x80000300, idle_entry);
    args({static_cast<uint32_t>(record), 42, 0x80000300u, 0x77});
    // Fifth and sixth argument: the stack top at sp+16 and the priority at sp+20, where 0xFFFFFFFB
    // is -5. The saved stack pointer is expected 16 bytes below the top.
    stack_words({0x80123400u, 0xFFFFFFFBu});
    osCreateThread_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, untouched);
    EXPECT_EQ(g::load_u32(rdram, static_cast<uint32_t>(record) + 0x14), 42u);
    EXPECT_EQ(g::load_u32(rdram, static_cast<uint32_t>(record) + 0x28), 0x80123400u - 16);

    // The record in a0 serves both getters below.
    args({static_cast<uint32_t>(record)});
    osGetThreadPri_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, sx(0xFFFFFFFBu)) << "priority -5, sign-extended";
    osGetThreadId_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 42u);
}

TEST_F(ReplacementsTest, SetTimerTakesTheCountdownPairAndTheStackWords) {
    int32_t timer = alloc(0x20);
    ctx.r5 = 0xDEAD;  // skipped: the 64-bit countdown starts at the even pair a2/a3
    args({static_cast<uint32_t>(timer), 0xDEAD, 0, 0x00100000});
    // The interval pair comes first, high word 0 and low word 0x00200000 at sp+16 and sp+20, then
    // the queue at sp+24 and the message at sp+28.
    stack_words({0, 0x00200000, 0x80654320u, 0x99});
    // The clock keeps running, so the expiry cannot be compared exactly. Reading the time on both
    // sides of the call brackets it: countdown 0x100000 plus a time between the two readings.
    uint64_t before = osGetTime();
    osSetTimer_recomp(rdram, &ctx);
    uint64_t after = osGetTime();
    EXPECT_EQ(ctx.r2, 0u);
    EXPECT_EQ(g::load_u64(rdram, static_cast<uint32_t>(timer) + 0x08), 0x200000u) << "interval";
    uint64_t expiry = g::load_u64(rdram, static_cast<uint32_t>(timer) + 0x10);
    EXPECT_GE(expiry, before + 0x100000);
    EXPECT_LE(expiry, after + 0x100000);
    EXPECT_EQ(g::load_u32(rdram, static_cast<uint32_t>(timer) + 0x18), 0x80654320u);
    EXPECT_EQ(g::load_u32(rdram, static_cast<uint32_t>(timer) + 0x1C), 0x99u);
}

TEST_F(ReplacementsTest, TimeTravelsAsARegisterPairHighWordFirst) {
    // With the clock held, the time read back is exactly the time set; otherwise ticks passing
    // between the two calls would upset the comparisons.
    hold_time();
    args({1, 0x23456789});
    osSetTime_recomp(rdram, &ctx);
    osGetTime_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 1u);
    EXPECT_EQ(ctx.r3, 0x23456789u);

    // Bit 31 of the low word is set here, so v1 must read 0xFFFFFFFFF0000000 while the high word
    // in v0 stays 2.
    args({2, 0xF0000000u});
    osSetTime_recomp(rdram, &ctx);
    osGetTime_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 2u);
    EXPECT_EQ(ctx.r3 >> 32, 0xFFFFFFFFu) << "the low word is sign-extended in v1";
}

TEST_F(ReplacementsTest, UnsignedResultsAreZeroExtendedOthersSignExtended) {
    // This address comes back untranslated, with bit 31 still set, so a sign-extended result would
    // differ in the upper half.
    args({0xC0000000u});
    osVirtualToPhysical_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0xC0000000u);

    args({0x80000000u});
    osAiSetFrequency_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0x80000000u);
    set_audio_frequency(48000);

    set_audio_callbacks({nullptr, [] { return size_t{0x30000000}; }, nullptr});
    osAiGetLength_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0xC0000000u);  // four bytes a frame, above 2^31 yet zero-extended
    set_audio_callbacks({});

    // The count itself is not predictable; only its clear upper half is checked.
    osGetCount_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2 >> 32, 0u);
    osDpGetStatus_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0x80u);

    args({0x80300000u});
    osViSwapBuffer_recomp(rdram, &ctx);
    osViGetNextFramebuffer_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0xFFFFFFFF80300000ull);

    // The queue has room for one message: the send fills it, and the jam, using the same
    // arguments, finds it full and fails at once instead of blocking.
    int32_t q = create_queue(1);
    args({static_cast<uint32_t>(q), 5, OS_MESG_NOBLOCK});
    osSendMesg_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0u);
    osJamMesg_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, ~gpr{0}) << "-1, sign-extended";
}

TEST_F(ReplacementsTest, AddressTranslationMasksOnlyTheDirectMappedSegments) {
    // Addresses from 0x80000000 to 0xBFFFFFFF keep their low 29 bits. The pair 0xBFFFFFFF and
    // 0xC0000000 tests the upper edge: the first is masked, the second passes through unchanged.
    const std::pair<uint32_t, uint32_t> cases[] = {{0xA4001000u, 0x04001000u},
                                                   {0x80123456u, 0x00123456u},
                                                   {0xBFFFFFFFu, 0x1FFFFFFFu},
                                                   {0xC0000000u, 0xC0000000u},
                                                   {0x00001000u, 0x00001000u}};
    for (auto [in, out] : cases) {
        args({in});
        osVirtualToPhysical_recomp(rdram, &ctx);
        EXPECT_EQ(ctx.r2, out) << std::hex << in;
    }
}

TEST_F(ReplacementsTest, DpStatusTakesClearSetPairs) {
    osDpGetStatus_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0x80u);
    // Command bits 0 and 1 clear and set state bit 0, bits 2 and 3 do so for state bit 1, bits 4
    // and 5 for state bit 2; asking for both changes nothing. The order matters, as a step starts
    // from the state left by the one before: 0x22 sets bits 0 and 2, giving 0x85, and 0x11 clears
    // them again, giving 0x80.
    const std::pair<uint32_t, uint32_t> steps[] = {{0x03, 0x80}, {0x22, 0x85}, {0x11, 0x80}, {0x08, 0x82},
                                                   {0x0C, 0x82}, {0x04, 0x80}, {0x30, 0x80}, {0x20, 0x84}};
    for (auto [command, state] : steps) {
        args({command});
        // Preset again because the status read of the previous step wrote v0.
        ctx.r2 = untouched;
        osDpSetStatus_recomp(rdram, &ctx);
        EXPECT_EQ(ctx.r2, untouched);
        osDpGetStatus_recomp(rdram, &ctx);
        EXPECT_EQ(ctx.r2, state) << "after command 0x" << std::hex << command;
    }
}

TEST_F(ReplacementsTest, ReplacementsWithoutAResultLeaveV0) {
    recomp_func_t* const no_result[] = {
        osYieldThread_recomp,     osSetIntMask_recomp,      __osDisableInt_recomp,     __osRestoreInt_recomp,
        osInvalDCache_recomp,     osInvalICache_recomp,     osWritebackDCache_recomp,  osWritebackDCacheAll_recomp,
        osCreateMutex_recomp,     osLockMutex_recomp,       osUnlockMutex_recomp,      osInitialize_recomp,
        __osInitialize_common_recomp, osSpTaskLoad_recomp, osSpTaskYield_recomp,      __osSpSetPc_recomp,
        osDpSetNextBuffer_recomp, osCreateViManager_recomp, osViSetXScale_recomp,      osViSetYScale_recomp,
        __osViSwapContext_recomp, osSetCount_recomp,        __osTimerInterrupt_recomp, osViBlack_recomp,
        osViRepeatLine_recomp,    osViSetSpecialFeatures_recomp, recomp_set_current_frame_poll_id,
        recomp_measure_latency};
    args({0, 0, 0, 0});
    for (recomp_func_t* f : no_result) {
        ctx.r2 = untouched;
        f(rdram, &ctx);
        EXPECT_EQ(ctx.r2, untouched);
    }
    // Those with a fixed result.
    recomp_func_t* const zero_result[] = {__osSetFpcCsr_recomp, osSpTaskYielded_recomp, osAiGetStatus_recomp,
                                          __osViGetCurrentContext_recomp};
    for (recomp_func_t* f : zero_result) {
        // Starting from the preset shows that the zero is really written, across the full 64 bits.
        ctx.r2 = untouched;
        f(rdram, &ctx);
        EXPECT_EQ(ctx.r2, 0u);
    }
}

TEST_F(ReplacementsTest, YieldDoesNotSwitchThreads) {
    // Static, since the captureless lambdas below could not reach an ordinary local; cleared
    // because it outlives a single run of the test.
    static EventLog log;
    log.clear();
    run_boot([](uint8_t* rdram, recomp_context* ctx) {
        OsTest* t = OsTest::current();
        int32_t q = t->create_queue(1);
        t->start_idle_thread();
        // Started before the yield and therefore ready to run, yet it is expected to log only once
        // the boot thread blocks on the empty queue below.
        osStartThread(rdram, t->create_thread(5, 0, [](uint8_t*, recomp_context*) { log.add("other"); }, 10));
        osYieldThread_recomp(rdram, ctx);
        log.add("after yield");
        osRecvMesg(rdram, q, 0, OS_MESG_BLOCK);
    });
    ASSERT_TRUE(wait_until([] { return log.size() == 2; }));
    EXPECT_THAT(log.entries(), ::testing::ElementsAre("after yield", "other"));
}

// The device table sits in static storage so that the captureless callbacks can read it.
struct Pads {
    static inline input::DeviceInfo devices[4];
};

TEST_F(ReplacementsTest, PadReadWritesOnlyPresentControllers) {
    for (auto& d : Pads::devices) d = {input::DeviceController, input::AccessoryNone};
    Pads::devices[1] = {};
    input::set_callbacks({nullptr,
                          [](int c, uint16_t* buttons, float* x, float* y) {
                              if (Pads::devices[c].device == 0) return false;
                              *buttons = static_cast<uint16_t>(0x1000 + c);
                              *x = 0.5f;
                              *y = -1.0f;
                              return true;
                          },
                          nullptr, [](int c) { return Pads::devices[c]; }});
    int32_t pads = alloc(24);
    // The fill pattern makes an entry that was skipped distinguishable from one written with
    // zeros. There are four entries of 6 bytes.
    g::fill_guest(rdram, static_cast<uint32_t>(pads), 0xAB, 24);
    args({static_cast<uint32_t>(pads)});
    osContGetReadData_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, untouched);
    for (uint32_t i : {0u, 2u, 3u}) {
        uint32_t entry = static_cast<uint32_t>(pads) + 6 * i;
        EXPECT_EQ(g::load_u16(rdram, entry), 0x1000 + i);
        // Stick positions scale by 127 and drop the fraction: 0.5 gives 63.5, stored as 63, and
        // -1.0 gives -127.
        EXPECT_EQ(g::load_u8(rdram, entry + 2), 63);
        EXPECT_EQ(static_cast<int8_t>(g::load_u8(rdram, entry + 3)), -127);
        EXPECT_EQ(g::load_u8(rdram, entry + 4), 0);
    }
    // Bytes 6 to 11 are the entry of controller 1, the absent one.
    for (uint32_t b = 6; b < 12; ++b) EXPECT_EQ(g::load_u8(rdram, static_cast<uint32_t>(pads) + b), 0xAB);

    int32_t pattern = alloc(4);
    int32_t status = alloc(16);
    args({0, static_cast<uint32_t>(pattern), static_cast<uint32_t>(status)});
    osContInit_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0u);
    // One bit per present controller: 0, 2 and 3 are set, 1 is clear.
    EXPECT_EQ(g::load_u8(rdram, static_cast<uint32_t>(pattern)), 0b1101);
    input::set_callbacks({});
}

}  // namespace
}  // namespace n64os::testing
