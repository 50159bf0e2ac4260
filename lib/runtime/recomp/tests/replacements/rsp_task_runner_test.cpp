// Running non-graphics RSP tasks: the tables, the data-memory layout a microcode starts with, and
// how missing or failing microcode is reported.
#include <gmock/gmock.h>

#include <cstring>

#include "os_test_support.h"
#include "recomp/guest_memory.h"
#include "recomp/rsp.h"

namespace n64os::testing {
namespace {

namespace g = recomp::guest;
using ::testing::HasSubstr;

// The tables are read only after constants_init. Reciprocal entry i matches (2 / (1 + i/512) - 1)
// * 65536 without its fraction: i = 511 gives 64, or 0x0040, and i = 0 would give 65536, so it is
// held at 0xFFFF.
TEST(RspTables, ReciprocalAndInverseSquareRootEntries) {
    recomp::rsp::constants_init();
    EXPECT_EQ(rspReciprocals[0], 0xFFFF);
    EXPECT_EQ(rspReciprocals[1], 0xFF00);
    EXPECT_EQ(rspReciprocals[511], 0x0040);
    EXPECT_EQ(rspInverseSquareRoots[0], 0x6A09);
    EXPECT_EQ(rspInverseSquareRoots[1], 0xFFFF);
    EXPECT_EQ(rspInverseSquareRoots[511], 0x6A64);
}

// What the microcode saw when it was called, plus the exit reason it is to return, which a test
// sets beforehand.
struct MicrocodeRun {
    uint32_t ucode = 0;
    uint32_t dmem_words[16] = {};
    uint8_t first_data_bytes[8] = {};
    int32_t exit_reason = recomp::rsp::exit_reason_break;
};
MicrocodeRun run;

int32_t recording_microcode(uint8_t*, uint32_t ucode) {
    run.ucode = ucode;
    // Copied as host words, so the task's fields compare directly; the bytes below need index b ^
    // 3 to come out in guest order.
    std::memcpy(run.dmem_words, dmem + recomp::rsp::task_record_offset, sizeof(run.dmem_words));
    for (uint32_t b = 0; b < 8; ++b) run.first_data_bytes[b] = dmem[b ^ 3];
    return run.exit_reason;
}

class RspRunnerTest : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        // Also puts the exit reason back to a normal break, so a failure set up by one test does
        // not reach the next.
        run = {};
        // Finds microcode for audio tasks only; other types get nullptr.
        recomp::rsp::set_callbacks({[](const OSTask* task) -> RspMicrocodeFunc {
            return task->type == M_AUDTASK ? recording_microcode : nullptr;
        }});
    }
    void TearDown() override {
        recomp::rsp::set_callbacks({});
        OsTest::TearDown();
    }
};

TEST_F(RspRunnerTest, TaskAndMicrocodeDataAreLaidOutInDataMemory) {
    // Microcode data at 0x800E1234 is read from the 8-byte boundary below it.
    const uint8_t data[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    g::copy_to_guest(rdram, 0x800E1230u, data, sizeof(data));
    OSTask task{};
    task.type = M_AUDTASK;
    task.ucode = 0x80001000u;
    task.ucode_data = 0x800E1234u;
    task.yield_data_size = 0xABCD;
    EXPECT_TRUE(recomp::rsp::run_task(rdram, &task));
    EXPECT_EQ(run.ucode, 0x80001000u);
    EXPECT_EQ(run.dmem_words[0], M_AUDTASK);
    // Word 6 is the task's ucode_data, still the unaligned address: only the read of the data is
    // rounded down, not the record.
    EXPECT_EQ(run.dmem_words[6], 0x800E1234u);
    EXPECT_EQ(run.dmem_words[15], 0xABCDu);
    EXPECT_THAT(run.first_data_bytes, ::testing::ElementsAreArray(data));
}

TEST_F(RspRunnerTest, MissingOrFailingMicrocodeIsReported) {
    OSTask task{};
    task.type = 3;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(recomp::rsp::run_task(rdram, &task));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("No registered RSP ucode for 3 (returned `nullptr`)"));

    task.type = M_AUDTASK;
    task.ucode_data = 0x80100000u;
    // The task type and this exit reason are both 2, so the message below shows the number twice
    // for different reasons.
    run.exit_reason = 2;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(recomp::rsp::run_task(rdram, &task));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("RSP ucode 2 exited unexpectedly. exit_reason: 2"));

}

}  // namespace
}  // namespace n64os::testing
