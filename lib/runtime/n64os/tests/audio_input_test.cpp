// The audio interface (frequency, buffers in sample order, the reported remaining amount) and the
// controller interface (detection, pad reads, channel count, rumble).
#include <gmock/gmock.h>

#include <vector>

#include "n64os/audio.h"
#include "n64os/input.h"
#include "n64os/messages.h"
#include "os_test_support.h"
#include "recomp/guest_memory.h"

namespace n64os::testing {
namespace {

namespace g = recomp::guest;

// Checks the audio and controller functions against recording callbacks that stand in for the
// port. Each test sets what the port shall answer, calls the OS functions, and compares the
// results, the guest memory and the recorded calls. The callbacks capture nothing, so they share
// state with the tests through the globals audio_seen and input_seen. The fixtures clear that
// state before they install the callbacks and take the callbacks away again afterwards, so no test
// sees another's recordings.
struct AudioSeen {
    std::vector<int16_t> samples;
    int queue_calls = 0;
    uint32_t frequency = 0;
    size_t frames = 0;
};
AudioSeen audio_seen;

// The count is in samples, not in bytes or frames. Each queued buffer replaces the recorded
// samples, so these show the latest call, while queue_calls keeps adding up.
audio_callbacks_t recording_audio() {
    return {[](int16_t* samples, size_t count) {
                audio_seen.queue_calls++;
                audio_seen.samples.assign(samples, samples + count);
            },
            [] { return audio_seen.frames; }, [](uint32_t hz) { audio_seen.frequency = hz; }};
}

class AudioTest : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        audio_seen = {};
        set_audio_callbacks(recording_audio());
    }
    void TearDown() override {
        // With the callbacks gone first, nothing init_audio() does can reach the recorder.
        set_audio_callbacks({});
        init_audio();
        OsTest::TearDown();
    }
};

// The port's answer is already the lead the game sizes its frames by: four bytes a frame, nothing
// withheld on top, at any rate.
TEST_F(AudioTest, RemainingBytesAreThePortsLeadInBytes) {
    struct Case {
        size_t frames;
        uint32_t rate;
        uint32_t expected;
    };
    // 2048 frames at 4 bytes make 8192, and the differing rates leave the factor alone. The last
    // case overflows: 2^40 frames are 2^42 bytes, which cut to 32 bits would read as 0, so the
    // answer has to stick at the maximum.
    const Case cases[] = {{2048, 48000, 8192}, {100, 22050, 400}, {0, 32000, 0}, {size_t{1} << 40, 48000, UINT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        audio_seen.frames = c.frames;
        set_audio_frequency(c.rate);
        EXPECT_EQ(audio_seen.frequency, c.rate);
        EXPECT_EQ(get_remaining_audio_bytes(), c.expected);
    }
    // The recorder still holds 2^40 frames here, so a callback left in place would answer
    // UINT32_MAX instead of 100.
    set_audio_callbacks({});
    EXPECT_EQ(get_remaining_audio_bytes(), 100u) << "without a callback 100 bytes are assumed";
}

TEST_F(AudioTest, BuffersReachThePortInSampleOrder) {
    int32_t buffer = alloc(16);
    // The fifth sample lies behind the part that gets queued, so reading too far would show up as
    // 32767.
    const int16_t samples[] = {1000, -1000, 1, -1, 32767};
    for (uint32_t i = 0; i < 5; ++i)
        g::store_u16(rdram, static_cast<uint32_t>(buffer) + 2 * i, static_cast<uint16_t>(samples[i]));
    queue_audio_buffer(rdram, static_cast<uint32_t>(buffer), 1);
    EXPECT_EQ(audio_seen.queue_calls, 0) << "fewer than 2 bytes queue nothing";
    // 9 bytes hold four whole samples; the odd byte is dropped.
    queue_audio_buffer(rdram, static_cast<uint32_t>(buffer), 9);
    EXPECT_THAT(audio_seen.samples, ::testing::ElementsAre(1000, -1000, 1, -1));
    // 64 bytes from 0x9FFFFFF0 would end 48 bytes past 0xA0000000; such a range must throw.
    EXPECT_THROW(queue_audio_buffer(rdram, 0x9FFFFFF0u, 64), g::GuestAccessError);
}

// The devices, stick values and buttons are answers a test sets; polls and rumble record what the
// runtime called.
struct InputSeen {
    input::DeviceInfo devices[4];
    float x = 0, y = 0;
    uint16_t buttons = 0;
    int polls = 0;
    std::vector<std::pair<int, bool>> rumble;
};
InputSeen input_seen;

// Buttons are offset by the controller number, so with 0x8000 set controller 1 answers 0x8001 and
// mixed-up channels can be told apart. An absent device returns false and leaves the outputs
// unwritten.
input::callbacks_t recording_input() {
    return {[] { input_seen.polls++; },
            [](int controller, uint16_t* buttons, float* x, float* y) {
                if (input_seen.devices[controller].device == input::DeviceNone) return false;
                *buttons = static_cast<uint16_t>(input_seen.buttons + controller);
                *x = input_seen.x;
                *y = input_seen.y;
                return true;
            },
            [](int controller, bool on) { input_seen.rumble.push_back({controller, on}); },
            [](int controller) { return input_seen.devices[controller]; }};
}

class InputTest : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        input_seen = {};
        input::set_callbacks(recording_input());
        status = alloc(16);
        pattern = 0;
    }
    void TearDown() override {
        input::set_callbacks({});
        OsTest::TearDown();
    }
    // A status record takes 4 bytes with the error in the last one, so record 2 has its error at
    // offset 11.
    uint8_t error_of(int i) { return g::load_u8(rdram, static_cast<uint32_t>(status) + 4 * i + 3); }
    int32_t status = 0;
    uint8_t pattern = 0;
};

TEST_F(InputTest, DetectionFillsStatusRecordsAndTheBitPattern) {
    input_seen.devices[0] = {input::DeviceController, input::AccessoryControllerPak};
    input_seen.devices[2] = {input::DeviceController, input::AccessoryNone};
    // Type 7 is a device the runtime has no controller type for: it still sets bit 3 of the
    // pattern, but its type field becomes 0.
    input_seen.devices[3] = {7, input::AccessoryNone};
    // The 0xEE filling tells a field that was never written from one written as 0.
    g::fill_guest(rdram, static_cast<uint32_t>(status), 0xEE, 16);
    EXPECT_EQ(osContInit(rdram, 0, &pattern, status), 0);
    EXPECT_EQ(pattern, 0b1101);
    EXPECT_EQ(g::load_u16(rdram, static_cast<uint32_t>(status)), CONT_TYPE_NORMAL);
    EXPECT_EQ(g::load_u8(rdram, static_cast<uint32_t>(status) + 2), 1);
    EXPECT_EQ(error_of(0), 0);
    EXPECT_EQ(error_of(1), CONT_NO_RESPONSE_ERROR);
    EXPECT_EQ(g::load_u16(rdram, static_cast<uint32_t>(status) + 4), 0xEEEE) << "absent: only the error byte";
    EXPECT_EQ(g::load_u8(rdram, static_cast<uint32_t>(status) + 10), 0);
    EXPECT_EQ(g::load_u16(rdram, static_cast<uint32_t>(status) + 12), 0) << "another device is not a controller";

    input::set_callbacks({});
    osContGetQuery(rdram, status);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(error_of(i), CONT_NO_RESPONSE_ERROR);
}

TEST_F(InputTest, PadReadsScaleSticksAndFollowTheChannelCount) {
    for (auto& d : input_seen.devices) d = {input::DeviceController, input::AccessoryNone};
    input_seen.devices[1] = {};
    input_seen.buttons = 0x8000;
    struct Axis {
        float value;
        int8_t expected;
    };
    // Values are scaled by 127 and truncated: 0.999 gives 126.87 and so 126. Beyond full
    // deflection the result is clamped to the int8_t range, hence -128 for -5.0 but -127 for -1.0.
    const Axis axes[] = {{1.0f, 127}, {-1.0f, -127}, {0.999f, 126}, {0.0f, 0}, {5.0f, 127}, {-5.0f, -128}};
    for (const Axis& a : axes) {
        SCOPED_TRACE(a.value);
        input_seen.x = a.value;
        input_seen.y = -a.value;
        ControllerPad pads[MAXCONTROLLERS];
        osContGetReadData(pads);
        EXPECT_EQ(pads[0].stick_x, a.expected);
        EXPECT_EQ(pads[0].button, 0x8000);
        EXPECT_EQ(pads[0].err_no, 0);
        EXPECT_EQ(pads[1].err_no, CONT_NO_RESPONSE_ERROR);
    }
    osContSetCh(rdram, 2);
    ControllerPad pads[MAXCONTROLLERS];
    // A marker that survives only if the read stops before the third pad.
    pads[2].err_no = 0x55;
    osContGetReadData(pads);
    EXPECT_EQ(pads[2].err_no, 0x55) << "only two channels are read";
    // More channels than there are controllers are capped at four.
    osContSetCh(rdram, 9);
    EXPECT_EQ(get_max_controllers(), 4);
}

TEST_F(InputTest, ReadStartsPollAndPostTheSiMessage) {
    int32_t q = create_queue(4);
    osSetEventMesg(rdram, OS_EVENT_SI, q, 0x33);
    EXPECT_EQ(osContStartReadData(rdram, 0), 0);
    EXPECT_EQ(input_seen.polls, 1);
    EXPECT_EQ(osContStartQuery(rdram, 0), 0);
    EXPECT_EQ(osRecvMesg(rdram, q, 0, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(osRecvMesg(rdram, q, 0, OS_MESG_NOBLOCK), 0);
    // The empty queue proves that the two start calls posted one message each.
    EXPECT_EQ(osRecvMesg(rdram, q, 0, OS_MESG_NOBLOCK), -1);
}

TEST_F(InputTest, MotorNeedsARumblePak) {
    struct Case {
        input::DeviceInfo device;
        int32_t result;
    };
    const Case cases[] = {{{input::DeviceController, input::AccessoryRumblePak}, 0},
                          {{input::DeviceController, input::AccessoryNone}, PFS_ERR_NOPACK},
                          {{input::DeviceController, input::AccessoryControllerPak}, PFS_ERR_DEVICE},
                          {{input::DeviceNone, input::AccessoryNone}, PFS_ERR_CONTRFAIL}};
    int32_t pak = alloc(0x68);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        input_seen.devices[1] = c.device;
        EXPECT_EQ(osMotorInit(rdram, 0x801234, pak, 1), c.result);
        // The queue and the byte at 0x65 are checked in every case, so they must be written even
        // when the init fails.
        EXPECT_EQ(g::load_u32(rdram, static_cast<uint32_t>(pak) + 4), 0x801234u);
        EXPECT_EQ(g::load_u8(rdram, static_cast<uint32_t>(pak) + 0x65), 0xFF);
        input_seen.rumble.clear();
        // After a failed init the pak record must be refused, and no rumble call may reach the
        // port.
        EXPECT_EQ(osMotorStart(rdram, pak), c.result == 0 ? 0 : PFS_ERR_INVALID);
        EXPECT_EQ(osMotorAccess(rdram, pak, 0), c.result == 0 ? 0 : PFS_ERR_INVALID);
        if (c.result == 0) {
            // The motor calls get just the pak record, so channel 1 has to come from what
            // osMotorInit set up.
            EXPECT_THAT(input_seen.rumble, ::testing::ElementsAre(std::pair{1, true}, std::pair{1, false}));
        } else {
            EXPECT_TRUE(input_seen.rumble.empty());
        }
    }
    input::set_callbacks({});
    EXPECT_EQ(osMotorInit(rdram, 0, pak, 0), PFS_ERR_CONTRFAIL);
}

}  // namespace
}  // namespace n64os::testing
